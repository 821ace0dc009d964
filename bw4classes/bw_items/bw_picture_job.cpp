#include "bw_picture_job.h"

#include "bw_image_worker.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace
{
// Pixels that came straight from the worker's socket are slow to read the
// first time on some machines (a fault per page: about 0.2 s for a picture
// of 6000 by 4000), and that first read would be the window's first paint.
// A byte a page is read here instead, on the fetch's thread.
void read_through(const QImage& image)
{
    const volatile uchar* bits = image.constBits();
    const qsizetype size = image.sizeInBytes();
    for (qsizetype at = 0; at < size; at += 4096)
        static_cast<void>(bits[at]);
}

// Scaled smoothly as an item shows it, and read through.
QImage shown_at(const QImage& image, const QSize& size, int mode)
{
    QImage one = image.scaled(size, static_cast<Qt::AspectRatioMode>(mode), Qt::SmoothTransformation);
    read_through(one);
    return one;
}
} // namespace

void bw_picture_job::yield_to_the_window()
{
    // The worker is not lowered with the thread: beside busy programs a
    // lowered worker left large pictures missing at its backstop.
    bw_image_worker::start_workers_at_this_priority();
#ifdef Q_OS_LINUX
    // Linux weighs each thread by its own nice value.
    static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10));
#endif
}

void bw_picture_job::hash(quint64 set, quint64 batch, const QVector<QStringView>& texts)
{
    QVector<quint64> keys;
    keys.reserve(texts.size());
    for (const QStringView text : texts)
        keys.append(bw_picture_fetch::fingerprint(text));
    emit hashed(set, batch, keys);
}

void bw_picture_job::decode_shown(quint64 set, name named, const QString& text, const cancel_flag& cancelled,
                                  const QSize& at_most, const QVector<QSize>& sizes, const QVector<int>& modes,
                                  const QImage& from)
{
    QImage image = from;
    if (image.isNull())
    {
        QImage decoded_here;
        const QMetaObject::Connection taken =
            connect(this, &bw_picture_job::decoded, this,
                    [&decoded_here](quint64, name, const QImage& picture) { decoded_here = picture; },
                    Qt::DirectConnection);
        decode(set, named, text, cancelled, at_most);
        disconnect(taken);
        image = decoded_here;
    }
    QVector<QImage> shown;
    for (int i = 0; i < sizes.size() && !image.isNull() && !cancelled->load(); ++i)
        shown.append(shown_at(image, sizes.at(i), modes.value(i)));
    emit scaled(set, named, sizes, modes, shown);
}

void bw_picture_job::scale(quint64 ticket, const QImage& from, const QSize& size, int mode,
                           const cancel_flag& cancelled)
{
    // Replaced or dropped while it waited: not scaled.
    if (cancelled->load())
        return;
    emit rescaled(ticket, shown_at(from, size, mode));
}

void bw_picture_job::decode(quint64 set, name named, const QString& text, const cancel_flag& cancelled,
                            const QSize& at_most)
{
    if (cancelled->load())
    {
        emit decoded(set, named, QImage(), true, QSize());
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
        emit decoded(set, named, QImage(), false, size);
        return;
    }
    QByteArray bytes;
    if (path.isEmpty())
        bytes = QByteArray::fromBase64(text.toLatin1());
    else if (QFile file(path); file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    bool again = false;
    QImage image = bw_safe_image::decode_image(bytes, at_most, &again);
    bw_image_worker::set_cancel_flag(nullptr);
    // The window makes a pixmap of it without converting it again.
    if (!image.isNull())
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    read_through(image);
    // A picture not decoded for a reason that does not last comes with no
    // size, as one that never came: the set does not keep it, and it is
    // asked for again when it is next shown.
    emit decoded(set, named, image, image.isNull() && (again || cancelled->load()), again ? QSize() : image.size());
}
