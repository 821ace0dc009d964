#include "bw_safe_image.h"

#include "bw_image_work.h"
#include "bw_tag_record.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace
{
void log_refusal(const QString& what)
{
    bw_tag_record log;
    log.write_log(log_warning, what, log_editor);
}

// Checks what the reader's header says, and with the bytes at hand the work
// their decoding would take; logs and answers false for a format, a size or
// a work we do not decode.
bool acceptable(QImageReader& reader, const QByteArray* bytes = nullptr)
{
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return true;
    if (!bw_safe_image::raster_format(format))
    {
        log_refusal("image in the format " + QString::fromLatin1(format) + " refused: only raster pictures are drawn.");
        return false;
    }
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > bw_safe_image::max_pixels)
    {
        log_refusal("image of " + QString::number(size.width()) + " by " + QString::number(size.height())
                    + " pixels refused before decoding.");
        return false;
    }
    if (!bytes)
        return true;
    const QString excess = bw_image_work::excess(*bytes);
    if (excess.isEmpty())
        return true;
    log_refusal(excess);
    return false;
}
} // namespace

bool bw_safe_image::raster_format(const QByteArray& format)
{
    const QByteArray lower = format.toLower();
    return lower == "png" || lower == "jpeg" || lower == "jpg" || lower == "gif" || lower == "bmp"
           || lower == "ico";
}

bool bw_safe_image::refused(const QByteArray& bytes)
{
    // The reader unpacks a PNG's text with its header.
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return !acceptable(reader, &bytes);
}

QImage bw_safe_image::decode_image(const QByteArray& bytes, const QSize& at_most)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked first: the icon reader forgets its format once asked for the size.
    const bool known = !reader.format().isEmpty();
    if (!acceptable(reader, &bytes) || !known)
        return QImage();
    const QSize size = reader.size();
    if (at_most.isValid() && size.isValid()
        && (size.width() > at_most.width() || size.height() > at_most.height()))
        reader.setScaledSize(size.scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    // A header without a size is shrunk after decoding.
    if (at_most.isValid() && !image.isNull()
        && (image.width() > at_most.width() || image.height() > at_most.height()))
        return image.scaled(image.size().scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QPixmap bw_safe_image::load_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    return decode(file.readAll());
}

QPixmap bw_safe_image::decode(const QByteArray& bytes)
{
    const QImage image = decode_image(bytes);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

bool bw_safe_image::file_size(const QString& path, QSize& size)
{
    if (!QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    if (reader.format().isEmpty() || !acceptable(reader))
        return false;
    const QSize header = reader.size();
    if (!header.isValid() || header.isEmpty())
        return false;
    size = header;
    return true;
}
