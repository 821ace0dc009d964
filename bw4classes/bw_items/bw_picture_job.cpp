#include "bw_picture_job.h"

#include "bw_image_worker.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"

#include <QFile>

void bw_picture_job::decode(quint64 set, const QString& text, const cancel_flag& cancelled, const QSize& at_most)
{
    if (cancelled->load())
    {
        emit decoded(set, text, QImage(), true, QSize());
        return;
    }
    bw_image_worker::set_cancel_flag(cancelled.get());
    const QString path = bw_picture_fetch::path_of_key(text);
    if (bw_picture_fetch::header_only(text))
    {
        QSize size;
        if (!bw_safe_image::file_size(path, size))
            size = QSize();
        bw_image_worker::set_cancel_flag(nullptr);
        emit decoded(set, text, QImage(), false, size);
        return;
    }
    QByteArray bytes;
    if (path.isEmpty())
        bytes = QByteArray::fromBase64(text.toLatin1());
    else if (QFile file(path); file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage image = bw_safe_image::decode_image(bytes, at_most);
    bw_image_worker::set_cancel_flag(nullptr);
    // The window makes a pixmap of it without converting it again.
    if (!image.isNull())
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    emit decoded(set, text, image, image.isNull() && cancelled->load(), image.size());
}
