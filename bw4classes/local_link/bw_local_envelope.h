#pragma once

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QString>
#include <QStringList>

class bw_encrypt;

// The envelope of every message on the local link:
// "<bw_message>" + the text enciphered with the default keys + "</bw_message><bwend>".
class bw_local_envelope
{
public:
    // The most a command name may be to appear in a log line.
    static constexpr int logged_name_length = 40;

    static QByteArray wrap(bw_encrypt& cipher, const QString& message_text);
    // Cuts the complete messages out of the buffer and deciphers them; what
    // follows the last complete message stays in the buffer. A message that
    // does not decipher is left out.
    static QStringList take_messages(QByteArray& buffer, bw_encrypt& cipher);
    // Whether the buffer holds the end marker, searching only what came since
    // the last search: searched is where the last one stopped (0 for a fresh
    // buffer) and moves on, so a message read in many pieces costs time in
    // proportion to its size. A buffer shorter than searched is searched whole.
    static bool end_found(const QByteArrayMatcher& end_matcher, const QByteArray& buffer, int& searched);
    // The cmd element of a deciphered message.
    static QString command_name(const QString& message_text);
    // A command name as a log line may show it: the name when it is at most
    // logged_name_length of [A-Za-z0-9_], else only its length, so that a
    // sender cannot put line breaks or other text into the log.
    static QString log_name(const QString& command);
    // The log line for a message whose command the receiver does not know:
    // the prefix and the command's log name, never the rest of the text.
    static QString unrecognised_log_text(const QString& prefix, const QString& message_text);
};
