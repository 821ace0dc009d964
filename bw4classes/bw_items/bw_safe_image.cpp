#include "bw_safe_image.h"

#include "bw_tag_record.h"

#include <QBuffer>
#include <QImageReader>

bool bw_safe_image::refused(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return false;
    if (static_cast<qint64>(size.width()) * size.height() <= max_pixels)
        return false;
    bw_tag_record log;
    log.write_log(log_warning,
                  "image of " + QString::number(size.width()) + " by " + QString::number(size.height())
                      + " pixels refused before decoding.",
                  log_editor);
    return true;
}

QPixmap bw_safe_image::decode(const QByteArray& bytes)
{
    QPixmap pixmap;
    if (bytes.isEmpty() || refused(bytes))
        return pixmap;
    pixmap.loadFromData(bytes);
    return pixmap;
}
