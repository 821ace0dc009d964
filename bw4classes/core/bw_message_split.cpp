#include "bw_message_split.h"

#include "bw_tag_record.h"

QList<QByteArray> bw_message_split::split(QByteArray& buffer, const QByteArray& marker, const QByteArray& tag,
                                         qint64& searched)
{
    QList<QByteArray> messages;
    if (marker.isEmpty())
        return messages;
    if (searched < 0 || searched > buffer.size())
        searched = 0;
    // A marker may straddle the end of what was searched before.
    const int search_from = static_cast<int>(qMax<qint64>(0, searched - (marker.size() - 1)));
    if (buffer.indexOf(marker, search_from) < 0)
    {
        searched = buffer.size();
        return messages; // no complete message yet
    }
    // Searching back from the end stops at the latest marker, at worst at the
    // one just found, so only new bytes are scanned.
    const int last = buffer.lastIndexOf(marker);
    // Views into the buffer, not copies: a message may be hundreds of MB.
    const QByteArray complete = QByteArray::fromRawData(buffer.constData(), last);

    const QByteArray open_tag = "<" + tag + ">";
    const QByteArray close_tag = "</" + tag + ">";
    int from = 0;
    while (from <= complete.size())
    {
        int piece_end = complete.indexOf(marker, from);
        if (piece_end < 0)
            piece_end = complete.size();
        const QByteArray piece = QByteArray::fromRawData(complete.constData() + from, piece_end - from);
        int position = 0;
        bool any = false;
        bool broken = false;
        for (;;)
        {
            const int open = piece.indexOf(open_tag, position);
            if (open < 0)
                break;
            const int value_start = open + open_tag.size();
            const int close = piece.indexOf(close_tag, value_start);
            if (close < 0)
            {
                broken = true;
                break;
            }
            any = true;
            // Empty elements carry nothing; skipping them keeps the stream moving.
            if (close > value_start)
                messages += QByteArray(piece.constData() + value_start, close - value_start);
            position = close + close_tag.size();
        }
        if (broken || (!any && !piece.trimmed().isEmpty()))
        {
            bw_tag_record log;
            log.write_log(log_warning,
                          QStringLiteral("A received message could not be read and was dropped. Its length in bytes: ") +
                              QString::number(piece.size()),
                          log_shared_classes);
        }
        from = piece_end + marker.size();
    }
    buffer.remove(0, last + marker.size());
    searched = buffer.size();
    return messages;
}
