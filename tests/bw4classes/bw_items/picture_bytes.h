#pragma once

// A plain picture of the given size, encoded in the given format ("PNG",
// "JPEG", "BMP", ...), as a file of that kind holds it.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray picture_bytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
