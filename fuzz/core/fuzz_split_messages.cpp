// Message splitting on any byte stream: fed whole and fed in chunks whose
// sizes the input's first byte chooses, with or without the search position
// kept, it gives the same messages and keeps the same bytes; taken as bytes,
// the messages are those bytes of the same messages.
#include "bw_message_split.h"
#include "bw_tag_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0] % 17;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const QString marker = QStringLiteral("<bwend>");
    const QString tag = QStringLiteral("bw_message");

    QByteArray whole = stream;
    const QStringList at_once = bw_tag_record::split_messages(whole, marker, tag);

    QByteArray buffer;
    QStringList in_chunks;
    QByteArray kept;
    QStringList kept_in_chunks;
    qint64 searched = 0;
    for (int at = 0; at < stream.size(); at += step)
    {
        buffer += stream.mid(at, step);
        in_chunks += bw_tag_record::split_messages(buffer, marker, tag);
        // The same with the search position kept between reads.
        kept += stream.mid(at, step);
        kept_in_chunks += bw_tag_record::split_messages(kept, marker, tag, searched);
        if (searched != kept.size())
            std::abort();
    }
    if (in_chunks != at_once || buffer != whole || kept_in_chunks != at_once || kept != whole)
        std::abort();
    if (whole.contains(marker.toUtf8()))
        std::abort();

    QByteArray as_bytes = stream;
    qint64 bytes_searched = 0;
    const QList<QByteArray> pieces =
        bw_message_split::split(as_bytes, marker.toUtf8(), tag.toUtf8(), bytes_searched);
    if (pieces.size() != at_once.size() || as_bytes != whole)
        std::abort();
    for (int i = 0; i < pieces.size(); ++i)
        if (bw_tag_record::utf8_text(pieces.at(i)) != at_once.at(i))
            std::abort();
    return 0;
}
