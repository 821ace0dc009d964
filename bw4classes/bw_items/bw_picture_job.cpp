#include "bw_picture_job.h"

#include "bw_image_worker.h"
#include "bw_safe_image.h"

void bw_picture_job::decode(quint64 set, const QString& text, const cancel_flag& cancelled)
{
    if (cancelled->load())
    {
        emit decoded(set, text, QImage(), true);
        return;
    }
    bw_image_worker::set_cancel_flag(cancelled.get());
    QImage image = bw_safe_image::decode_image(QByteArray::fromBase64(text.toLatin1()));
    bw_image_worker::set_cancel_flag(nullptr);
    // The window makes a pixmap of it without converting it again.
    if (!image.isNull())
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    emit decoded(set, text, image, image.isNull() && cancelled->load());
}
