#include "bw_build_link_reader.h"

#include "bw_encrypt.h"
#include "bw_message_split.h"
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
    // Deciphered from the bytes as they came: cipher text of the buffer's
    // size (at most bw_server::build_buffer_limit) deciphers to three
    // quarters of it and less, so no array or text made on the way comes
    // near the toolkit's 2 GiB ceiling; as text first it would.
    const QList<QByteArray> pieces =
        bw_message_split::split(buffer, QByteArrayLiteral("<bwend>"), QByteArrayLiteral("bw_message"), searched);
    for (const QByteArray& piece : pieces)
    {
        bool ok = false;
        const QByteArray plain = cipher.decrypt(piece, &ok);
        if (ok)
            messages.append(bw_tag_record::utf8_text(plain));
    }
    return messages;
}
