#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class bw_encrypt;

// The envelope of every message on the local link:
// "<bw_message>" + the text enciphered with the default keys + "</bw_message><bwend>".
class bw_local_envelope
{
public:
    static QByteArray wrap(bw_encrypt& cipher, const QString& message_text);
    // Cuts the complete messages out of the buffer and deciphers them; what
    // follows the last complete message stays in the buffer. A message that
    // does not decipher is left out.
    static QStringList take_messages(QByteArray& buffer, bw_encrypt& cipher);
    // The cmd element of a deciphered message.
    static QString command_name(const QString& message_text);
    // The log line for a message whose command the receiver does not know:
    // the prefix and the command name only, since anyone on the machine can
    // send to the link and the text may hold anything.
    static QString unrecognised_log_text(const QString& prefix, const QString& message_text);
};
