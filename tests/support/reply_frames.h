#pragma once

// Replies framed as a server frames them, for the programs that feed bytes to a
// connection without a server: the reply tests, the reply fuzz target and the
// reply bench. Needs only the cipher, not QtTest.

#include "bw_encrypt.h"

#include <QByteArray>
#include <QString>

// A key of the given length whose bytes follow (i * step + seed) mod 256.
inline QByteArray patterned_key(int length, int seed, int step)
{
    QByteArray key;
    for (int i = 0; i < length; ++i)
        key += char((i * step + seed) % 256);
    return key;
}

// The key as the server sends it: hex bytes separated by spaces.
inline QByteArray hex_of(const QByteArray& key)
{
    QByteArray hex;
    for (int i = 0; i < key.size(); ++i)
    {
        if (i)
            hex += ' ';
        hex += QByteArray::number(uchar(key.at(i)), 16);
    }
    return hex;
}

// A message body under the session keys.
inline QByteArray session_key_body(bw_encrypt& cipher, const QString& text, const QByteArray& key_a,
                                   const QByteArray& key_b)
{
    return cipher.encrypt((QStringLiteral("<bw_msg>") + text + QStringLiteral("</bw_msg>")).toUtf8(), key_a, key_b);
}

// A message body under the default keys, after the given prefix; with keys, it
// hands over the session keys as the given hex texts.
inline QByteArray default_key_body(bw_encrypt& cipher, const QString& prefix, const QString& text,
                                   const QByteArray& a_hex, const QByteArray& b_hex, bool keys = true)
{
    QString inner = prefix + QStringLiteral("<bw_msg>") + text;
    if (keys)
        inner += QStringLiteral("<qqverk>") + QString::fromLatin1(cipher.encrypt(a_hex))
                 + QStringLiteral("</qqverk><qqhozk>") + QString::fromLatin1(cipher.encrypt(b_hex))
                 + QStringLiteral("</qqhozk>");
    inner += QStringLiteral("</bw_msg>");
    return cipher.encrypt_text(inner).toUtf8();
}

// A connection record for port 1 on loopback, where nobody answers.
inline QString unanswered_record(const QString& name)
{
    return QStringLiteral("<connection_name>") + name
           + QStringLiteral("</connection_name><address>127.0.0.1</address>"
                            "<port>1</port><username>u</username><password>p</password>");
}
