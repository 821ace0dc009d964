#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

// A PNG whose header claims a huge picture; its pixels never follow. Readers
// must refuse it from the header alone.
inline QByteArray bomb_png()
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << quint32(20000) << quint32(20000) << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    auto chunk = [](QByteArray kind, QByteArray data) {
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
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, '\0'))
           + chunk("IEND", {});
}
