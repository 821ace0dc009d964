#pragma once

#include <QByteArray>
#include <QString>

// Writes a screen file as the older editor did, for the readers to be tested
// against: each character moved back by the scramble offset, one character
// that the reader drops, UTF-8, Base64 in lines of 76. The text must be Latin-1.
inline QByteArray old_format_file(const QString& plain, int offset)
{
    QString scrambled;
    scrambled.reserve(plain.size() + 1);
    for (QChar c : plain)
        scrambled.append(QChar(ushort((c.unicode() - offset) & 0xFF)));
    scrambled.append(QLatin1Char('x'));
    const QByteArray base64 = scrambled.toUtf8().toBase64();
    QByteArray lines;
    for (int i = 0; i < base64.size(); i += 76)
        lines += base64.mid(i, 76) + "\r\n";
    return lines;
}
