#pragma once

#include <QByteArray>
#include <QPixmap>

// Decodes image bytes that came with content or from a chosen file. The size
// in the header is read first: an image claiming more than 100 megapixels is
// logged and not decoded, so a small file cannot make us allocate gigabytes.
class bw_safe_image
{
public:
    static constexpr qint64 max_pixels = 100000000;

    // True, and logged, when the header claims too many pixels.
    static bool refused(const QByteArray& bytes);
    // A null pixmap for refused or undecodable bytes.
    static QPixmap decode(const QByteArray& bytes);
};
