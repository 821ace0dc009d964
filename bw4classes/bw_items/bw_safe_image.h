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
// decoded, so a small file cannot make us allocate gigabytes. Then the work
// and memory the bytes ask of the decoder are read from them (bw_image_work):
// scans repeated over every block, data far past the last row, a canvas
// larger than the picture shown are refused, so a small file cannot hold the
// editor for seconds, or take a gigabyte behind a small size, either.
class bw_safe_image
{
public:
    static constexpr qint64 max_pixels = 100000000;

    // The image reader's format names of the pictures the pages use.
    static bool raster_format(const QByteArray& format);
    // True, and logged, when the bytes are an image in another format, the
    // header claims too many pixels or the data too much work. Bytes no reader
    // knows are not refused here; decoding them gives nothing.
    static bool refused(const QByteArray& bytes);
    // A null pixmap or image for refused or undecodable bytes. With at_most,
    // a larger picture is decoded straight into that size, its aspect kept.
    // again is set when a null image was not refused for good (a cancel, a
    // worker ended from outside or at its backstop): asked for again later.
    static QPixmap decode(const QByteArray& bytes);
    static QImage decode_image(const QByteArray& bytes, const QSize& at_most = QSize(), bool* again = nullptr);
    // The picture of an image text as stored in an object's data (the
    // base64 of the file): from the set fetched for the build under way
    // (bw_picture_fetch), else decoded here and now, at most at_most.
    static QPixmap picture_of_text(const QString& text, const QSize& at_most = QSize());
    // A picture file of a style folder: from the set fetched for the build
    // under way, else read and decoded as above.
    static QPixmap load_file(const QString& path);
    // The size an image file decodes to, read without decoding it or
    // unpacking its text. False when the file is missing, not a raster
    // picture, or refused as decode_image refuses it.
    static bool file_size(const QString& path, QSize& size);
};
