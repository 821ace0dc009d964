#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QtGlobal>

inline QByteArray png_chunk(const QByteArray& kind, const QByteArray& data)
{
    QByteArray result;
    QDataStream s(&result, QIODevice::WriteOnly);
    s << quint32(data.size());
    const QByteArray body = kind + data;
    result += body;
    quint32 crc = 0xffffffffu;
    for (char c : body)
    {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray tail;
    QDataStream t(&tail, QIODevice::WriteOnly);
    t << crc;
    return result + tail;
}

inline QByteArray png_header(quint32 width, quint32 height, quint8 depth, quint8 colour_type)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << width << height << depth << colour_type << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header);
}

// A PNG whose header claims a huge picture; its pixels never follow. Readers
// must refuse it from the header alone.
inline QByteArray bomb_png()
{
    return png_header(20000, 20000, 8, 6) + png_chunk("IDAT", QByteArray(16, '\0')) + png_chunk("IEND", {});
}

// A whole, valid black-and-white PNG of 20000 by 20000 pixels in about 60 KB:
// it decodes, so only a reader that refuses it from its header keeps its
// 400 megapixels out of memory.
inline QByteArray large_real_png()
{
    static QByteArray made;
    if (!made.isEmpty())
        return made;
    const int width = 20000;
    const int height = 20000;
    const QByteArray rows = QByteArray((width / 8 + 1) * height, '\0');
    // qCompress puts the length in front of a zlib stream.
    const QByteArray zlib = qCompress(rows, 9).mid(4);
    made = png_header(width, height, 1, 0) + png_chunk("IDAT", zlib) + png_chunk("IEND", {});
    return made;
}
