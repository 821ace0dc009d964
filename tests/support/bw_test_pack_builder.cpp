/*
 * Builds the compressed packs and messages of a sync download for tests. Records from a test
 * database become lines, lines become table chunks, and chunks are joined, compressed and put in
 * base64 as packs. A pack is what qCompress makes: four bytes with the inflated size, high byte
 * first, then a zlib stream. Two methods write that form directly through zlib, so that a pack
 * with a very large inflated size can be made without holding its whole text in memory.
 */
#include "bw_test_pack_builder.h"

#include "bw_encrypt.h"

#include <QtEndian>

#include <algorithm>

#include <zlib.h>

namespace
{
// Stands between the lines of a table chunk, with none after the last.
const QString table_separator = QStringLiteral("bwv66qk\n\n");
// Put before an enciphered line; plain and base64 lines go without it.
const QString cipher_marker = QStringLiteral("bw8e334bjn");

// The value is not escaped, which is what lets one element be nested in another. A value that
// holds its own closing tag would end the element early.
QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// Deal `pieces` chunks in order into `pack_count` packs, at least one chunk
// each while chunks last; `chunk(j)` makes chunk j only when its pack is built.
template <typename make_chunk>
QStringList deal_packs(int pieces, int pack_count, make_chunk chunk)
{
    QStringList packs;
    if (pieces == 0)
        return packs;
    // Needs at least one piece, as the check above ensures, since qBound's lower limit may not
    // exceed its upper one. A pack_count of 0 becomes 1, and 10 packs for 3 pieces become 3.
    const int count = qBound(1, pack_count, pieces);
    for (int i = 0; i < count; ++i)
    {
        // Seven pieces in three packs are split as 0-2, 2-4 and 4-7, giving 2, 2 and 3 chunks.
        // Each pack starts where the one before ended, so no chunk is lost or repeated. The
        // product is taken in 64 bits so that it cannot overflow an int.
        const int from = int(qint64(i) * pieces / count);
        const int to = int(qint64(i + 1) * pieces / count);
        QString text;
        for (int j = from; j < to; ++j)
            text += chunk(j);
        packs.append(bw_test_pack_builder::pack_text(text));
    }
    return packs;
}
}

// The pointer is kept, so the cipher has to outlive any use of the enciphered line form; the other
// forms do not touch it.
bw_test_pack_builder::bw_test_pack_builder(bw_encrypt* c)
    : cipher(c)
{
}

QString bw_test_pack_builder::pack(const QStringList& chunks, int level)
{
    // No separator is needed, as each chunk brings its own opening and closing tags.
    return pack_text(chunks.join(QString()), level);
}

QString bw_test_pack_builder::pack_text(const QString& text, int level)
{
    // The size that qCompress puts in front counts UTF-8 bytes, not characters.
    return QString::fromLatin1(qCompress(text.toUtf8(), level).toBase64());
}

QString bw_test_pack_builder::unpack(const QString& pack)
{
    // qUncompress returns an empty array for data it cannot inflate, so a damaged pack comes back
    // as an empty string.
    return QString::fromUtf8(qUncompress(QByteArray::fromBase64(pack.toLatin1())));
}

QString bw_test_pack_builder::with_claimed_size(const QString& pack, quint32 claimed)
{
    QByteArray bytes = QByteArray::fromBase64(pack.toLatin1());
    // Too short to hold a size field, so there is nothing to overwrite.
    if (bytes.size() < 4)
        return pack;
    // Replaces the size field alone; the zlib stream behind it still inflates to its real length.
    qToBigEndian(claimed, reinterpret_cast<uchar*>(bytes.data()));
    return QString::fromLatin1(bytes.toBase64());
}

QString bw_test_pack_builder::bomb(qint64 inflated)
{
    const QByteArray unit = QByteArrayLiteral("<bw_chunk><transfer>sync</transfer><sync_type>users</sync_type></bw_chunk>");
    QByteArray block;
    // Filled with whole units, so repeating the block continues the text without a break. It ends
    // up at 1 MiB or less than one unit above.
    while (block.size() < 1024 * 1024)
        block += unit;
    QByteArray out(4, '\0');
    // The field has 32 bits, so a larger size is written as 0xffffffff.
    qToBigEndian(quint32(qMin<qint64>(inflated, 0xffffffffLL)), reinterpret_cast<uchar*>(out.data()));
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray buffer(64 * 1024, '\0');
    qint64 left = inflated;
    int flush = Z_NO_FLUSH;
    do
    {
        // The last round may take part of a block, so the text can end in the middle of a chunk. A
        // size of 0 finishes at once with an empty stream.
        const qint64 take = qMin<qint64>(left, block.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
        z.avail_in = uInt(take);
        // A full output buffer means deflate may have more to give. Room left over means it has
        // taken all the input and, on the last round, ended the stream.
        do
        {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return QString::fromLatin1(out.toBase64());
}

QString bw_test_pack_builder::inflating_pack(qint64 inflated, const QString& table_type, int record_size)
{
    const int lines_per_block = 100;
    // The length of a record in base64, where each started group of three bytes takes four
    // characters: 100 bytes give 102 / 3 * 4 = 136.
    const qint64 line_size = (qint64(record_size) + 2) / 3 * 4;
    // Counts the lines alone, so tags and separators come on top and the inflated size is only
    // near the one asked for. With 136 characters a line, 1000000 gives 73 blocks. At least one
    // block is made.
    const qint64 blocks = qMax<qint64>(1, inflated / (line_size * lines_per_block));
    // Holds the place of the size field, which is filled in at the end, when the real total is
    // known.
    QByteArray out(4, '\0');
    z_stream z{};
    deflateInit(&z, 6);
    QByteArray buffer(64 * 1024, '\0');
    qint64 total = 0;
    const auto feed = [&](const QByteArray& bytes, bool last) {
        // Counts the bytes before compression, which is what the size field has to state.
        total += bytes.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        do
        {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    };
    const QString filler(record_size, QLatin1Char('x'));
    for (qint64 b = 0; b < blocks; ++b)
    {
        QStringList lines;
        for (int i = 0; i < lines_per_block; ++i)
        {
            // Block and line number together keep the id unique within the pack.
            const QString id = QStringLiteral("u-%1-%2").arg(b).arg(i);
            QString record = element(QStringLiteral("bwid"), id) + QStringLiteral("<first_name>");
            // The 13 is the length of the closing tag. For record_size 100, "u-0-0" makes the
            // start 30 characters long, so 57 of filler complete it. The lower limit of 0 matters
            // because left() returns the whole string for a negative length; a record_size too
            // small for the tags gives a longer record without filler.
            record += filler.left(qMax(0, record_size - record.size() - 13)) + QStringLiteral("</first_name>");
            lines.append(QString::fromLatin1(record.toUtf8().toBase64()));
        }
        // Each block is compressed and dropped before the next is made, so memory holds one block
        // of text at a time.
        feed(table_chunk(table_type, b, lines).toUtf8(), false);
    }
    // Adds no text; it makes deflate write out what it still holds and end the stream.
    feed(QByteArray(), true);
    deflateEnd(&z);
    qToBigEndian(quint32(qMin<qint64>(total, 0xffffffffLL)), reinterpret_cast<uchar*>(out.data()));
    return QString::fromLatin1(out.toBase64());
}

QString bw_test_pack_builder::scattered_sync_update(const QString& table_type, int db_names, qint64 log_num)
{
    QStringList chunks;
    // Each database name gets a chunk of its own with a single change: db_0 gets record u-0, db_1
    // gets u-1, all with the same log number.
    for (int i = 0; i < db_names; ++i)
        chunks.append(sync_chunk(table_type, QStringLiteral("db_%1").arg(i),
                                 {element(QStringLiteral("bwid"), QStringLiteral("u-%1").arg(i))
                                  + element(QStringLiteral("log_num"), QString::number(log_num))
                                  + element(QStringLiteral("tags_changed"), element(QStringLiteral("tag"), QStringLiteral("first_name")))
                                  + element(QStringLiteral("data_changed"), element(QStringLiteral("first_name"), QStringLiteral("x")))}));
    // The command stays outside as readable text; the chunks alone are compressed.
    return QStringLiteral("<cmd>sync_update</cmd>") + element(QStringLiteral("bw_data"), pack(chunks));
}

QString bw_test_pack_builder::table_chunk(const QString& table_type, qint64 t_num, const QStringList& lines)
{
    // For table data, t_num is the block's number from 0 up. Negative numbers mark the special
    // chunks made below.
    return QStringLiteral("<bw_chunk>") + element(QStringLiteral("transfer"), QStringLiteral("table"))
           + element(QStringLiteral("table_type"), table_type) + element(QStringLiteral("t_num"), QString::number(t_num))
           + element(QStringLiteral("table_data"), lines.join(table_separator)) + QStringLiteral("</bw_chunk>");
}

QString bw_test_pack_builder::settings_chunk(const QString& settings_record)
{
    // whole_download uses the same -30 to tell its settings piece from table blocks, so both
    // places must agree.
    return table_chunk(QStringLiteral("settings"), -30, {settings_record});
}

QString bw_test_pack_builder::position_chunk(const QString& table_type, const QString& sync_log_text)
{
    // Carries sync_position where a table block has table_data; -20 is also the number
    // whole_download uses for its position pieces.
    return QStringLiteral("<bw_chunk>") + element(QStringLiteral("transfer"), QStringLiteral("table"))
           + element(QStringLiteral("table_type"), table_type) + element(QStringLiteral("t_num"), QStringLiteral("-20"))
           + element(QStringLiteral("sync_position"), sync_log_text) + QStringLiteral("</bw_chunk>");
}

QString bw_test_pack_builder::sync_log_entry(const QString& db_name, const QString& table_name, qint64 max,
                                             qint64 min)
{
    // Ends with a line break, so entries can be put one after another to form a longer log.
    return QStringLiteral("<sync_log>\n") + element(QStringLiteral("db_name"), db_name) + QLatin1Char('\n')
           + element(QStringLiteral("table_name"), table_name) + QLatin1Char('\n')
           + element(QStringLiteral("max"), QString::number(max)) + QLatin1Char('\n')
           + element(QStringLiteral("min"), QString::number(min)) + QStringLiteral("\n</sync_log>\n");
}

QString bw_test_pack_builder::sync_chunk(const QString& sync_type, const QString& db_name, const QStringList& items)
{
    QString text = QStringLiteral("<bw_chunk>") + element(QStringLiteral("transfer"), QStringLiteral("sync"))
                   + element(QStringLiteral("sync_type"), sync_type) + element(QStringLiteral("bw_db_name"), db_name);
    // Each item gets its own bw_sync_data element; an empty list leaves a chunk that names its
    // table and database but holds no change.
    for (const QString& item : items)
        text += element(QStringLiteral("bw_sync_data"), item);
    return text + QStringLiteral("</bw_chunk>");
}

QString bw_test_pack_builder::min_item(qint64 min)
{
    // Here bwid holds the word "min" instead of a record's id. The item comes without a
    // bw_sync_data element, which sync_chunk adds.
    return element(QStringLiteral("bwid"), QStringLiteral("min")) + element(QStringLiteral("min"), QString::number(min));
}

QString bw_test_pack_builder::line(const QString& record, bw_test_sync::line_form form) const
{
    switch (form)
    {
    case bw_test_sync::line_form::plain:
        return record;
    case bw_test_sync::line_form::base64:
        return QString::fromLatin1(record.toUtf8().toBase64());
    case bw_test_sync::line_form::enciphered:
        return cipher_marker + cipher->encrypt_text(record);
    }
    // Reached only with a value outside the named forms; the record then goes out plain.
    return record;
}

QList<QStringList> bw_test_pack_builder::blocks(const bw_test_database& db, const QString& table_type,
                                                bw_test_sync::line_form form) const
{
    QList<QStringList> result;
    const int per_block = bw_test_database::lines_per_block(table_type);
    // With 250 records and 100 lines to a block this makes blocks 0, 1 and 2, the last with 50
    // lines. An empty table gives none. The block size must be above 0, or the loop would not end.
    for (int n = 0; n * per_block < db.count(table_type); ++n)
        result.append(block(db, table_type, n, form));
    return result;
}

QStringList bw_test_pack_builder::whole_download(const bw_test_database& db, int pack_count,
                                                 const bw_test_sync& script) const
{
    // Chunks are made one pack at a time, so a large download never sits in
    // memory as text all at once.
    struct piece
    {
        QString table;
        qint64 t_num;
    };
    // Lists what to send as table names and numbers only; the text is made from them in the
    // function handed to deal_packs.
    QList<piece> pieces;
    // An empty whole_tables list means that all tables are sent.
    const auto sent = [&script](const QString& table) {
        return script.whole_tables.isEmpty() || script.whole_tables.contains(table);
    };
    const bool settings_sent = sent(QStringLiteral("settings"));
    if (script.settings_chunk && settings_sent)
        pieces.append({QStringLiteral("settings"), -30});
    QStringList types = bw_test_database::table_types();
    types.erase(std::remove_if(types.begin(), types.end(), [&sent](const QString& t) { return !sent(t); }),
                types.end());
    for (const QString& t : qAsConst(types))
    {
        const int per_block = bw_test_database::lines_per_block(t);
        // A table listed in positions_alone sends no records, but its position can still be sent
        // below.
        const int count = script.positions_alone.contains(t) ? 0 : db.count(t);
        for (int n = 0; n * per_block < count; ++n)
            pieces.append({t, n});
    }
    // Positions are listed after all table blocks, and dealing keeps the order, so they arrive
    // last. The whole-log form needs a single position piece, filed under the first table sent, or
    // under settings when no table is left.
    const bool whole_log = script.positions == bw_test_sync::position_form::whole_log;
    if (script.position_chunks && whole_log)
        pieces.append({types.isEmpty() ? QStringLiteral("settings") : types.first(), -20});
    else if (script.position_chunks)
    {
        for (const QString& t : qAsConst(types))
            pieces.append({t, -20});
        // Settings get a position only if they are sent and have a log number; the tables above
        // get theirs without that condition.
        if (db.max(QStringLiteral("settings")) >= 0 && settings_sent)
            pieces.append({QStringLiteral("settings"), -20});
    }
    // Captures local variables by reference, which works because deal_packs makes all chunks
    // before it returns.
    return deal_packs(pieces.size(), pack_count, [&](int j) {
        const piece& p = pieces.at(j);
        if (p.t_num == -30)
            return settings_chunk(db.settings);
        if (p.t_num == -20 && whole_log)
        {
            QString log;
            QStringList logged = bw_test_database::table_types();
            logged.append(QStringLiteral("settings"));
            // The log covers tables that are not being sent as well. One without a log number is
            // skipped, unless it is the table this chunk is filed under.
            for (const QString& t : qAsConst(logged))
                if (db.max(t) >= 0 || t == p.table)
                    log += sync_log_entry(db.db_name, t, db.max(t));
            return position_chunk(p.table, log);
        }
        if (p.t_num == -20)
            return position_chunk(p.table, sync_log_entry(db.db_name, p.table, db.max(p.table)));
        // The special numbers are dealt with above, so t_num is a real block number here.
        return table_chunk(p.table, p.t_num, block(db, p.table, p.t_num, script.lines));
    });
}

QStringList bw_test_pack_builder::deal(const QStringList& chunks, int pack_count)
{
    // Splits chunks made beforehand by the same rule as a whole download.
    return deal_packs(chunks.size(), pack_count, [&](int j) { return chunks.at(j); });
}

QStringList bw_test_pack_builder::block(const bw_test_database& db, const QString& table_type, qint64 number,
                                        bw_test_sync::line_form form) const
{
    const int per_block = bw_test_database::lines_per_block(table_type);
    // mid() stops at the end of the list, so the last block may be short, and a number past the
    // end gives no lines.
    const QStringList ids = db.bwids(table_type).mid(int(number * per_block), per_block);
    QStringList lines;
    lines.reserve(ids.size());
    for (const QString& id : ids)
        lines.append(line(db.record(table_type, id), form));
    return lines;
}

QString bw_test_pack_builder::sync_chunk_of(const bw_test_database& db, const QString& table_type,
                                            const QList<qint64>& log_nums)
{
    QStringList items;
    for (const qint64 n : log_nums)
    {
        const bw_test_change c = db.change_at(table_type, n);
        // A negative log_num means the database has no such change, so that number adds no item.
        // The others keep the order given.
        if (c.log_num >= 0)
            items.append(c.item());
    }
    return sync_chunk(table_type, db.db_name, items);
}

QString bw_test_pack_builder::sync_update_message(const bw_test_database& db, const QString& table_type,
                                                  const QList<qint64>& log_nums)
{
    // Same message form as scattered_sync_update, but with one chunk holding changes taken from
    // the database.
    return QStringLiteral("<cmd>sync_update</cmd>")
           + element(QStringLiteral("bw_data"), pack({sync_chunk_of(db, table_type, log_nums)}));
}
