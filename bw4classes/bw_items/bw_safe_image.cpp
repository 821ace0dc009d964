#include "bw_safe_image.h"

#include "bw_tag_record.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace
{
void log_refusal(const QString& what)
{
    bw_tag_record log;
    log.write_log(log_warning, what, log_editor);
}

// Checks what the reader's header says; logs and answers false for a format
// or a size we do not decode.
bool acceptable(QImageReader& reader)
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
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() <= bw_safe_image::max_pixels)
        return true;
    log_refusal("image of " + QString::number(size.width()) + " by " + QString::number(size.height())
                + " pixels refused before decoding.");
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
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return !acceptable(reader);
}

QImage bw_safe_image::decode_image(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!acceptable(reader) || reader.format().isEmpty())
        return QImage();
    return reader.read();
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
