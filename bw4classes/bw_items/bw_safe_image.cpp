/*
 * Turns picture bytes, base64 texts and files into images, pixmaps or header sizes. The pixmap
 * loaders that take a path or a text look in the fetch in scope first; on a miss they end in
 * decode_image, which asks the worker. A refusal's reason is logged, and the caller gets a null
 * picture or false.
 */
#include "bw_safe_image.h"

#include "bw_image_decoder.h"
#include "bw_image_work.h"
#include "bw_image_worker.h"
#include "bw_picture_fetch.h"
#include "bw_tag_record.h"
#include "bw_window_work.h"

#include <QFile>
#include <QFileInfo>

namespace
{
void log_refusal(const QString& what)
{
    // An empty reason means nothing was refused, so callers pass theirs on unchecked.
    if (what.isEmpty())
        return;
    bw_tag_record log;
    log.write_log(log_warning, what, log_editor);
}
} // namespace

bool bw_safe_image::raster_format(const QByteArray& format)
{
    return bw_image_decoder::raster_format(format);
}

bool bw_safe_image::refused(const QByteArray& bytes)
{
    const QString why = bw_image_decoder::refusal(bytes);
    log_refusal(why);
    return !why.isEmpty();
}

QImage bw_safe_image::decode_image(const QByteArray& bytes, const QSize& at_most, bool* again)
{
    const bw_window_work::path step("bw_safe_image::decode_image");
    // Set before the early return, so that empty bytes leave it false too.
    if (again)
        *again = false;
    if (bytes.isEmpty())
        return QImage();
    bw_image_worker::answer result;
    // Only an unavailable worker leads to decoding here; after any other outcome its answer
    // stands, null image included.
    if (bw_image_worker::decode(bytes, at_most, result)
        == bw_image_worker::outcome::unavailable)
        result.image = bw_image_decoder::decode(bytes, at_most, &result.refusal);
    log_refusal(result.refusal);
    if (again)
        *again = result.image.isNull() && result.again;
    return result.image;
}

QPixmap bw_safe_image::load_file(const QString& path)
{
    const bw_window_work::path step("bw_safe_image::load_file");
    QPixmap picture;
    // A picture refused in the set is found as a null pixmap and returned as such, not read and
    // decoded a second time.
    if (const bw_picture_fetch* fetch = bw_picture_fetch::in_scope();
        fetch && fetch->find(bw_picture_fetch::file_key(path), picture))
        return picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    return decode(file.readAll());
}

QPixmap bw_safe_image::picture_of_text(const QString& text, const QSize& at_most)
{
    const bw_window_work::path step("bw_safe_image::picture_of_text");
    QPixmap picture;
    // at_most plays no part in a hit: the picture comes at the size the fetch holds.
    if (const bw_picture_fetch* fetch = bw_picture_fetch::in_scope(); fetch && fetch->find(text, picture))
        return picture;
    const QImage image = decode_image(QByteArray::fromBase64(text.toLatin1()), at_most);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap bw_safe_image::decode(const QByteArray& bytes)
{
    const QImage image = decode_image(bytes);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

bool bw_safe_image::file_size(const QString& path, QSize& size)
{
    const bw_window_work::path step("bw_safe_image::file_size");
    // Checked before opening, as opening a pipe could block.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    bw_image_worker::answer result;
    bool known = false;
    if (bw_image_worker::header_size(bytes, result)
        == bw_image_worker::outcome::unavailable)
        known = bw_image_decoder::header_size(bytes, result.size, &result.refusal);
    else
        known = result.size.isValid();
    log_refusal(result.refusal);
    // A size of 0 by 10 is valid but empty, so it passes the test above and fails here. On false,
    // the caller's size is left untouched.
    if (!known || result.size.isEmpty())
        return false;
    size = result.size;
    return true;
}
