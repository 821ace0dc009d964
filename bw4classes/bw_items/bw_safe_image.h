#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Decodes image bytes that came with content, from a server or from a chosen
// file. Only the raster formats the built pages show are decoded: a drawing
// format such as SVG costs work that its size does not bound (a few kilobytes
// can take seconds and hundreds of megabytes to draw). The size in the header
// is read first: an image claiming more than 100 megapixels is logged and not
// decoded, so a small file cannot make us allocate gigabytes.
class bw_safe_image
{
public:
    static constexpr qint64 max_pixels = 100000000;

    // The image reader's format names of the pictures the pages use.
    static bool raster_format(const QByteArray& format);
    // True, and logged, when the bytes are an image in another format or the
    // header claims too many pixels. Bytes no reader knows are not refused
    // here; decoding them gives nothing.
    static bool refused(const QByteArray& bytes);
    // A null pixmap or image for refused or undecodable bytes.
    static QPixmap decode(const QByteArray& bytes);
    static QImage decode_image(const QByteArray& bytes);
    // The size an image file's header gives, read without decoding it. False
    // when the file is missing, not a raster picture, or over the bound.
    static bool file_size(const QString& path, QSize& size);
};
