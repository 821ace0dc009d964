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
    if (!buffer.contains("<bwend>"))
        return messages;
    const QStringList pieces = bw_tag_record::split_messages(buffer, QStringLiteral("<bwend>"), QStringLiteral("bw_message"));
    for (const QString& piece : pieces)
    {
        bool ok = false;
        const QString text = cipher.decrypt_text(piece.toUtf8(), &ok);
        if (ok)
            messages.append(text);
    }
    return messages;
}

QString bw_local_envelope::command_name(const QString& message_text)
{
    return bw_tag_record(message_text).get_tag(QStringLiteral("cmd"));
}

QString bw_local_envelope::unrecognised_log_text(const QString& prefix, const QString& message_text)
{
    return prefix + command_name(message_text).left(100);
}
