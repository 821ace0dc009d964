#include "bw_build_link_reader.h"

#include "bw_encrypt.h"
#include "bw_tag_record.h"

bool bw_build_link_reader::append(const QByteArray& bytes, qint64 limit)
{
    if (buffer.size() + qint64(bytes.size()) > limit)
        return false;
    buffer.append(bytes);
    return true;
}

QStringList bw_build_link_reader::take_messages(bw_encrypt& cipher)
{
    QStringList messages;
    const QStringList pieces =
        bw_tag_record::split_messages(buffer, QStringLiteral("<bwend>"), QStringLiteral("bw_message"), searched);
    for (const QString& piece : pieces)
    {
        bool ok = false;
        // Decoded only now that the message is whole.
        const QByteArray plain = cipher.decrypt(piece.toUtf8(), &ok);
        if (ok)
            messages.append(bw_tag_record::utf8_text(plain));
    }
    return messages;
}
