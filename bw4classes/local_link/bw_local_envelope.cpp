/*
 * Builds and opens the envelopes of the local link. wrap puts the marker text around one
 * enciphered message, and take_messages undoes it for each message that end_found has shown to be
 * complete. The remaining functions turn a deciphered message into log text that carries no more
 * than its command name. Nothing is kept between calls: the buffer and the search position belong
 * to the caller.
 */
#include "bw_local_envelope.h"

#include "bw_encrypt.h"
#include "bw_tag_record.h"

QByteArray bw_local_envelope::wrap(bw_encrypt& cipher, const QString& message_text)
{
    return QByteArrayLiteral("<bw_message>") + cipher.encrypt_text(message_text).toUtf8()
           + QByteArrayLiteral("</bw_message><bwend>");
}

QStringList bw_local_envelope::take_messages(QByteArray& buffer, bw_encrypt& cipher)
{
    QStringList messages;
    // Without an end marker the buffer is left untouched, so a half-received message can grow with
    // the next read.
    if (!buffer.contains("<bwend>"))
        return messages;
    const QStringList pieces = bw_tag_record::split_messages(buffer, QStringLiteral("<bwend>"), QStringLiteral("bw_message"));
    for (const QString& piece : pieces)
    {
        bool ok = false;
        const QByteArray plain = cipher.decrypt(piece.toUtf8(), &ok);
        if (ok)
            messages.append(bw_tag_record::utf8_text(plain));
    }
    return messages;
}

bool bw_local_envelope::end_found(const QByteArrayMatcher& end_matcher, const QByteArray& buffer, int& searched)
{
    // A marker may straddle the old end: step back its length less one.
    const int back = end_matcher.pattern().size() - 1;
    // With the seven-byte "<bwend>", back is 6: a buffer searched up to 100 resumes at 94, so a
    // marker whose first six bytes ended the last read is found. On a hit searched does not move;
    // connection_handler::receive sets it back to 0.
    const int from = (searched > buffer.size() || searched <= back) ? 0 : searched - back;
    if (end_matcher.indexIn(buffer, from) >= 0)
        return true;
    searched = buffer.size();
    return false;
}

QString bw_local_envelope::command_name(const QString& message_text)
{
    return bw_tag_record(message_text).get_tag(QStringLiteral("cmd"));
}

QString bw_local_envelope::log_name(const QString& command)
{
    bool plain = !command.isEmpty() && command.size() <= logged_name_length;
    for (int i = 0; plain && i < command.size(); ++i)
    {
        // Only ASCII letters pass; an accented letter makes the whole name show as a length.
        const ushort c = command.at(i).unicode();
        plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    if (plain)
        return command;
    return QStringLiteral("a command name of ") + QString::number(command.size()) + QStringLiteral(" characters");
}

QString bw_local_envelope::unrecognised_log_text(const QString& prefix, const QString& message_text)
{
    return prefix + log_name(command_name(message_text));
}
