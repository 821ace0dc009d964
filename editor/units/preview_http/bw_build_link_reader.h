#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

class bw_encrypt;

// The build link's bytes of one connection, cut into deciphered messages.
// The end marker is sought in new bytes only, so a large build reply that
// comes in many reads costs time in proportion to its size.
class bw_build_link_reader
{
public:
    // False when the bytes would take the buffer past limit (the link is then
    // to be dropped); nothing is kept.
    bool append(const QByteArray& bytes, qint64 limit);
    // The complete messages so far, deciphered with the default keys, in
    // order; what follows the last one stays. A message that does not
    // decipher is left out.
    QStringList take_messages(bw_encrypt& cipher);
    qint64 size() const { return buffer.size(); }

private:
    QByteArray buffer;
    qint64 searched = 0;
};
