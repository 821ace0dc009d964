// Synchronisation, packs and chunks: the chunks of a pack into the tables and
// the sync log, held and missing changes, and the replies that bring changes.

#include "bw_connect.h"

#include "bw_table.h"
#include "bw_wire.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringRef>
#include <QTimer>
#include <QVector>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
const QByteArray table_separator_bytes = QByteArrayLiteral("bwv66qk\n\n");
const QByteArray cipher_marker_bytes = QByteArrayLiteral("bw8e334bjn");

// Bounds of one pack and of the sync log.
constexpr int max_chunks_per_pack = 10000;
constexpr int max_items_per_chunk = 10000;
constexpr int max_tags_per_change = 500;
constexpr int max_missing_data_chunks = 200;
constexpr int reprocess_span = 199;
constexpr int max_changed_objects = 10;
// A table counts its block files up to this number.
constexpr qint64 max_block_number = 999999;
// Missing change numbers across the whole sync log. A server loses a few
// changes at a time; a gap wider than what is left of this is a table that
// cannot catch up change by change, and is downloaded whole instead.
constexpr qint64 max_missing_numbers = 2000;
// Held changes across the whole sync log; each keeps its chunk text.
constexpr int max_held_changes = 10000;
// New server database names one pack may bring into the sync log: a
// connection speaks for one server database, a few more allow for a rename.
constexpr int max_new_db_names_per_pack = 4;
// Numbers one missing_sync_data request asks for: as many as one
// sync_missing_data reply is read for.
constexpr int missing_request_batch = 200;
// An inflated pack may not exceed this; the length a pack claims is not
// trusted. A pack carries whole blocks of at most 1000 lines (100 for most
// tables) of records of a few KB, so real packs are a few MB; 128 MB leaves
// room for blocks of large records while one pack, taken at a few times its
// size, stays well under a GB.
constexpr qint64 max_pack_bytes = 128LL * 1024 * 1024;
// A server database name is written into cache.bwc between its tags.
constexpr int max_db_name_length = 200;
constexpr int max_id_length = 200;


const QStringList& table_types()
{
    return sync_table_entry::table_types();
}

bool is_table_type(const QString& type)
{
    return table_types().contains(type);
}

bool is_data_type(const QString& type)
{
    return sync_table_entry::is_data_type(type);
}

sync_table_entry* find_entry(QList<sync_table_entry>& list, const QString& table_name, const QString& db_name)
{
    return sync_table_entry::find(list, table_name, db_name);
}

qint64 lines_per_block(const QString& table_type)
{
    return table_type == QLatin1String("accounts") ? 1000 : 100;
}

// Element names, and dotted paths of them, as the records use them.
// Neither may break the tagged text it travels in or the comma-joined list of
// changed objects; an object's key ("bw_object-" + UUID + "." + key) holds
// "-", and a screen template's id is the name its author typed, blanks and all.
bool plain_text(const QString& text)
{
    for (const QChar ch : text)
        if (ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch == QLatin1Char(',') || ch.category() == QChar::Other_Control)
            return false;
    return true;
}

bool is_plain_tag(const QString& tag)
{
    if (tag.isEmpty() || tag.size() > 200 || !plain_text(tag))
        return false;
    for (const QString& part : tag.split(QLatin1Char('.')))
    {
        // No change may move a record to another id.
        if (part.isEmpty() || part == QLatin1String("bwid"))
            return false;
        for (const QChar ch : part)
            if (ch.isSpace())
                return false;
    }
    return true;
}

// Record ids become table keys and entries of the comma-joined changed-object list.
bool is_plain_id(const QString& id)
{
    return !id.isEmpty() && id.size() <= max_id_length && plain_text(id) && !id.contains(QLatin1Char('/'))
           && !id.contains(QLatin1Char('\\'));
}

bool is_plain_db_name(const QString& name)
{
    if (name.size() > max_db_name_length)
        return false;
    for (const QChar ch : name)
        if (ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch.category() == QChar::Other_Control)
            return false;
    return true;
}

// What a log line may show of a name that came from the server.
QString loggable(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{0,64}$"));
    if (pattern.match(name).hasMatch())
        return name;
    return QStringLiteral("(%1 characters)").arg(name.size());
}

// Where the value of an element stands in bytes.
struct byte_span
{
    int begin = -1;
    int end = -1;
    int after = -1;       // just past the closing tag
    bool found() const { return begin >= 0; }
};

// The first `key` element within data[from, to), found as the tagged text
// finds it: the first opening tag, then the first closing tag after it.
byte_span find_bytes(const QByteArray& data, const QByteArray& key, int from, int to)
{
    byte_span span;
    const QByteArray open = '<' + key + '>';
    const QByteArray close = "</" + key + '>';
    const int at = bw_wire::find_in(data, open, from, to);
    if (at < 0)
        return span;
    const int end = bw_wire::find_in(data, close, at + open.size(), to);
    if (end < 0)
        return span;
    span.begin = at + open.size();
    span.end = end;
    span.after = end + close.size();
    return span;
}

QByteArray span_bytes(const QByteArray& data, const byte_span& span)
{
    if (!span.found())
        return QByteArray();
    return QByteArray::fromRawData(data.constData() + span.begin, span.end - span.begin);
}

QString span_text(const QByteArray& data, const byte_span& span)
{
    if (!span.found())
        return QString();
    return bw_tag_record::utf8_text(data.constData() + span.begin, span.end - span.begin);
}

// One chunk of an inflated pack, looked at in place.
struct chunk_bytes
{
    const QByteArray& pack;
    int begin;
    int end;

    byte_span find(const char* key) const { return find_bytes(pack, QByteArray(key), begin, end); }
    QString text(const char* key) const { return span_text(pack, find(key)); }
    QByteArray bytes(const char* key) const { return span_bytes(pack, find(key)); }
    qint64 integer(const char* key, qint64 default_value) const
    {
        bool ok = false;
        const qint64 value = text(key).toLongLong(&ok, 10);
        return ok ? value : default_value;
    }
};

// qUncompress's format (four bytes of claimed length, then a zlib stream),
// inflated with a cap on what it may grow to. As with qUncompress the claimed
// length is only a hint, but one above the cap is refused at once.
QByteArray inflate_pack(const QByteArray& packed, qint64 cap)
{
    if (packed.size() < 5)
        return QByteArray();
    const quint32 claimed = (quint32(uchar(packed[0])) << 24) | (quint32(uchar(packed[1])) << 16)
                            | (quint32(uchar(packed[2])) << 8) | quint32(uchar(packed[3]));
    if (qint64(claimed) > cap)
        return QByteArray();

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out;
    // Reserved whole: growing by copies would hold the pack twice, and pages
    // of a claim larger than the stream are never touched.
    out.reserve(int(claimed));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + 4));
    stream.avail_in = uInt(packed.size() - 4);
    char buffer[65536];
    int status = Z_OK;
    bool failed = false;
    while (status != Z_STREAM_END)
    {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
        {
            failed = true;
            break;
        }
        const qint64 produced = qint64(sizeof(buffer)) - stream.avail_out;
        if (out.size() + produced > cap)
        {
            failed = true;
            break;
        }
        out.append(buffer, int(produced));
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
        {
            failed = true;      // the stream ends before its end mark
            break;
        }
    }
    inflateEnd(&stream);
    if (failed)
        return QByteArray();
    return out;
}


sync_log_item* find_item(sync_table_entry& entry, qint64 log_number)
{
    for (sync_log_item& item : entry.items)
        if (item.log_number == log_number)
            return &item;
    return nullptr;
}

// One change number of one table, as requests and answers name it.
QString number_key(const QString& table_name, const QString& db_name, qint64 number)
{
    return table_name + QLatin1Char(' ') + db_name + QLatin1Char(' ') + QString::number(number);
}

// The numbers the given missing_sync_data requests asked for.
QSet<QString> numbers_waiting(const QList<QList<sync_table_entry>>& requests)
{
    QSet<QString> keys;
    for (const QList<sync_table_entry>& request : requests)
        for (const sync_table_entry& numbers : request)
            for (const sync_log_item& n : numbers.items)
                keys.insert(number_key(numbers.table_name, numbers.db_name, n.log_number));
    return keys;
}

// Items at or below max are applied or superseded.
void drop_settled_items(sync_table_entry& entry)
{
    entry.items.erase(std::remove_if(entry.items.begin(), entry.items.end(),
                                     [&entry](const sync_log_item& item) { return item.log_number <= entry.max; }),
                      entry.items.end());
}

// Every number between max and the last held change that has no item yet is
// missing; the caller has checked that they fit. Gives how many were added.
qint64 note_missing(sync_table_entry& entry, const QDateTime& now)
{
    qint64 highest = entry.max;
    for (const sync_log_item& item : entry.items)
        if (!item.missing)
            highest = qMax(highest, item.log_number);
    const qint64 last = highest - 1;
    if (last <= entry.max)
        return 0;
    // Most calls find every number already there.
    qint64 known_in_gap = 0;
    for (const sync_log_item& item : entry.items)
        if (item.log_number > entry.max && item.log_number <= last)
            ++known_in_gap;
    if (known_in_gap >= last - entry.max)
        return 0;
    QSet<qint64> known;
    for (const sync_log_item& item : entry.items)
        known.insert(item.log_number);
    qint64 added = 0;
    for (qint64 number = entry.max + 1; number <= last; ++number)
    {
        if (known.contains(number))
            continue;
        sync_log_item item;
        item.log_number = number;
        item.missing = true;
        item.time = now;
        entry.items.append(item);
        ++added;
    }
    return added;
}

// How many numbers holding this change would add as missing.
qint64 missing_if_held(const sync_table_entry& entry, qint64 log_num)
{
    qint64 top = log_num;
    bool own_item = false;
    for (const sync_log_item& item : entry.items)
    {
        if (!item.missing)
            top = qMax(top, item.log_number);
        own_item = own_item || item.log_number == log_num;
    }
    qint64 known = 0;
    for (const sync_log_item& item : entry.items)
        if (item.log_number > entry.max && item.log_number < top)
            ++known;
    qint64 fresh = top - entry.max - 1 - known;
    if (!own_item && log_num < top)
        --fresh;
    return qMax<qint64>(0, fresh);
}


// This unit's log lines: warnings of the editor's own log.
void write_warning(const QString& text)
{
    bw_tag_record().write_log(::log_warning, text, log_editor);
}

QPointer<bw_table>* table_of(bw_connect& c, const QString& table_type)
{
    if (table_type == QLatin1String("accounts"))
        return &c.accounts_table;
    if (table_type == QLatin1String("content_records"))
        return &c.content_records_table;
    if (table_type == QLatin1String("content_edit"))
        return &c.content_edit_table;
    if (table_type == QLatin1String("usergroups"))
        return &c.usergroups_table;
    if (table_type == QLatin1String("users"))
        return &c.users_table;
    return nullptr;
}




// The record id of a held change, from its chunk text.
QString held_change_id_of(const QString& chunk_text)
{
    return bw_tag_record(chunk_text).get_tag(QStringLiteral("bwid"));
}

QString held_change_id(const sync_log_item& item)
{
    return held_change_id_of(item.chunk_text);
}

// A change item applied to a record's text: the record as it becomes, and
// whether the change removes it. Tags that are not plain element names are
// passed over; `bwid` names the record in the warning, none when empty.
QString record_after_change(const QString& record, const QString& item_text, const QString& bwid, bool* removal)
{
    const bw_tag_record item(item_text);
    const bw_tag_record tags(item.get_tag(QStringLiteral("tags_changed")));
    const bw_tag_record data_changed(item.get_tag(QStringLiteral("data_changed")));
    bw_tag_record changed(record);
    *removal = false;
    qint64 position = 0;
    for (int n = 0; n < max_tags_per_change; ++n)
    {
        const QString tag = tags.read_tag_at(position, QStringLiteral("tag"));
        if (tag.isEmpty())
            break;
        if (tag == QLatin1String("create"))
        {
            changed.data = data_changed.data;
            break;
        }
        if (tag == QLatin1String("delete_record"))
        {
            *removal = true;
            break;
        }
        if (!is_plain_tag(tag))
        {
            if (!bwid.isEmpty())
                write_warning(QStringLiteral("Sync change tag passed over, not a plain element name, record: ")
                              + loggable(bwid));
            continue;
        }
        changed.set_tag(tag, data_changed.get_tag(tag));
    }
    return changed.data;
}

// Whether a record as a block holds it has a change item in it already: the
// change would leave it as it is (never where it deletes the record).
bool record_holds_item(const QString& record, const QString& item_text)
{
    bool removal = false;
    const QString after = record_after_change(record, item_text, QString(), &removal);
    return !removal && after.trimmed() == record.trimmed();
}

// The same for a held change, from its chunk text.
bool record_holds_change(const QString& record, const QString& chunk_text)
{
    return record_holds_item(record, bw_tag_record(chunk_text).get_tag(QStringLiteral("bw_sync_data")));
}

// A settings record of 40 characters or fewer is none. The server's version,
// which the log-on reply brings, is kept beside the record and is not one.
bool no_settings_record(const QString& record)
{
    bw_tag_record held(record);
    held.remove_tag(QStringLiteral("server_version_number"));
    return held.data.size() <= 40;
}

enum class apply_result
{
    applied,        // written, removed, or the settings replaced
    passed_over,    // nothing to do for it here; its number still counts
    failed          // not written; its number does not count and the change is held
};

// One pack on its way into the tables: the pairs for data_change_signal and
// the tables that are in batch mode.
class pack_processor
{
public:
    pack_processor(bw_connect& connection, const QDateTime& now) : c(connection), now(now) {}

    QStringList types;
    QStringList data;
    QStringList downloaded_here;    // tables whose blocks or positions this pack brought
    QStringList new_db_names;       // server database names this pack brought into the sync log
    QStringList blocks_here;        // tables this pack wrote blocks of

    bool table_chunk(const chunk_bytes& chunk);
    void sync_chunk(const chunk_bytes& chunk);
    // A change applied to its record whatever its number.
    void replay(const QString& sync_type, const QString& item_text);
    void announce_table(const chunk_bytes& chunk);
    void end_batches();

private:
    bool write_block(const QString& table_type, qint64 t_num, const QByteArray& table_data,
                     const QVector<byte_span>& lines);
    void sync_positions(const QString& table_type, const QString& sync_position);
    void keep_later_rows(const QString& table_type, qint64 t_num, const QVector<QString>& line_ids);
    QString settings_over_record(const QString& record);
    apply_result apply_change(const QString& sync_type, const QString& item_text, const QString& bwid);
    void hold_change(sync_table_entry& entry, const QString& sync_type, const QString& db,
                     const QString& item_text, qint64 log_num);
    void count_pending();
    void give_up(sync_table_entry& entry);
    bw_table* batch_table(const QString& table_type);
    void note_changed_object(const QString& bwid, const QString& record);

    bw_connect& c;
    QDateTime now;
    QList<QPointer<bw_table>> batch_tables;
    // Held and missing changes across the sync log while a sync chunk is read.
    qint64 missing_total = 0;
    qint64 held_total = 0;
    QStringList given_up;           // "table db" of entries given up in this pack, logged once
};

bool pack_processor::table_chunk(const chunk_bytes& chunk)
{
    const QString table_type = chunk.text("table_type");
    const qint64 t_num = chunk.integer("t_num", -10);
    // The table of the chunk is closed while its files change under it; a
    // chunk that is refused leaves it as it is.
    const auto close_its_table = [&]() {
        if (is_table_type(table_type))
            c.close_table(table_type);
    };

    if (t_num >= 0)
    {
        if (!is_table_type(table_type))
        {
            write_warning(QStringLiteral("table_type not recognized in process download package: ")
                          + loggable(table_type));
            return false;
        }
        if (t_num > max_block_number)
        {
            write_warning(QStringLiteral("t_num incorrect in process download package ") + QString::number(t_num));
            return false;
        }
        // Looked at in place: a block is large, and most lines are stored as they came.
        const byte_span data_span = chunk.find("table_data");
        QVector<byte_span> lines;
        const int data_end = data_span.found() ? data_span.end : 0;
        for (int at = data_span.found() ? data_span.begin : 0;;)
        {
            const int cut = bw_wire::find_in(chunk.pack, table_separator_bytes, at, data_end);
            byte_span line;
            line.begin = at;
            line.end = cut < 0 ? data_end : cut;
            lines.append(line);
            if (cut < 0 || lines.size() > lines_per_block(table_type))
                break;
            at = cut + table_separator_bytes.size();
        }
        if (lines.size() > lines_per_block(table_type))
        {
            write_warning(QStringLiteral("Block with too many lines in process download package: ") + table_type
                          + QStringLiteral(" block ") + QString::number(t_num) + QStringLiteral(" lines ")
                          + QString::number(lines.size()));
            return false;
        }
        close_its_table();
        return write_block(table_type, t_num, chunk.pack, lines);
    }
    if (t_num == -30)
    {
        close_its_table();
        const QString record = chunk.text("table_data");
        c.store_db_settings(c.synchronising && c.whole_download_running && c.download_pack_running
                                ? settings_over_record(record)
                                : record);
        return true;
    }
    if (t_num == -20)
    {
        close_its_table();
        sync_positions(table_type, chunk.text("sync_position"));
        return true;
    }
    write_warning(QStringLiteral("t_num incorrect in process download package ") + QString::number(t_num));
    return false;
}

// A table chunk that went in names its table once per pack; its change text is
// the chunk's first bw_sync_data value, which a table chunk normally lacks, so
// the pair tells the pages which table to look at again.
void pack_processor::announce_table(const chunk_bytes& chunk)
{
    const QString table_type = chunk.text("table_type");
    if (!is_data_type(table_type) || types.contains(table_type))
        return;
    types.append(table_type);
    data.append(chunk.text("bw_sync_data"));
}

// Encoded lengths, for reserving a block's storage once.
qint64 base64_length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

bool pack_processor::write_block(const QString& table_type, qint64 t_num, const QByteArray& pack,
                                 const QVector<byte_span>& lines)
{
    const QString folder = c.local_data.local_folder + table_type + QStringLiteral("/");
    c.unsettle_table(table_type, true, true);
    downloaded_here.append(table_type);
    blocks_here.append(table_type);

    const auto stored_as_it_came = [&pack](const byte_span& line) {
        return line.begin == line.end
               || (line.end - line.begin >= cipher_marker_bytes.size()
                   && std::memcmp(pack.constData() + line.begin, cipher_marker_bytes.constData(),
                                  size_t(cipher_marker_bytes.size())) == 0);
    };
    // The block is built once as the bytes of its file: a text copy of it, or
    // storage grown by copies, would hold it several times over. Reserved for
    // the longest form a line can take; pages never written cost nothing.
    qint64 bound = 0;
    for (const byte_span& line : lines)
        bound += table_separator_bytes.size() + cipher_marker_bytes.size()
                 + base64_length(base64_length(line.end - line.begin));
    if (bound > std::numeric_limits<int>::max() - 64)
    {
        write_warning(QStringLiteral("Block too large in process download package: ") + table_type);
        return false;
    }
    // The records of changes held while this table comes whole, as this
    // block holds them: the block was written after the change came, but
    // the server may have built it before.
    const bool whole_pack = c.synchronising && c.whole_download_running && c.download_pack_running;
    QSet<QString> held_ids;
    QHash<QString, QString> records_here;
    if (whole_pack)
        for (const sync_table_entry& entry : qAsConst(c.local_data.sync_list))
            if (entry.table_name == table_type)
            {
                for (const sync_log_item& item : entry.items)
                    if (!item.missing)
                        held_ids.insert(held_change_id(item));
                const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
                for (const QString& item_text : c.whole_download_applied.value(key))
                    held_ids.insert(bw_tag_record(item_text).get_tag(QStringLiteral("bwid")));
                for (const QString& chunk_text : c.replay_after_download.value(key))
                    held_ids.insert(held_change_id_of(chunk_text));
            }
    // The id of every line, in a whole download: a record it brought in
    // another block keeps only this later row.
    QVector<QString> line_ids(whole_pack ? lines.size() : 0);
    const auto note_id = [&](int i, const QByteArray& plain) {
        if (!whole_pack || plain.isEmpty())
            return;
        const QString record = QString::fromUtf8(plain);
        const QString id = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        line_ids[i] = id;
        if (held_ids.contains(id))
            records_here.insert(id, record);
    };
    QByteArray stored;
    stored.reserve(int(bound));
    for (int i = 0; i < lines.size(); ++i)
    {
        const byte_span& line = lines.at(i);
        const QByteArray bytes = span_bytes(pack, line);
        if (i > 0)
            stored += table_separator_bytes;
        if (stored_as_it_came(line))
        {
            stored += bytes;
            if (whole_pack && !bytes.isEmpty())
                note_id(i, c.cipher.decrypt(bytes.mid(cipher_marker_bytes.size())));
            continue;
        }
        // A plain line holds "<bwid>"; any other is base64 of the record's UTF-8.
        const QByteArray plain =
            bw_wire::find_in(bytes, QByteArrayLiteral("<bwid>"), 0) >= 0 ? bytes : QByteArray::fromBase64(bytes);
        note_id(i, plain);
        // A line that decodes to nothing is a free row and stays empty.
        if (!plain.isEmpty())
            stored += cipher_marker_bytes + c.cipher.encrypt(plain);
    }

    // Written whole and durably, the index file removed first so that the
    // next opening rebuilds the index and the free rows from the blocks.
    if (!bw_table::replace_block_file(folder, t_num, stored))
    {
        write_warning(QStringLiteral("unable to open file for writing: ") + folder + table_type
                      + QString::number(t_num) + QStringLiteral(".bwdb"));
        return false;
    }
    if (whole_pack)
    {
        // Changes applied since the download was asked for may be newer
        // than this block, which the server built from its table then or
        // later. Unless the download's position for the table says where
        // the blocks stand, the table goes back to what the editor had seen
        // when it asked, and the changes after are asked for again at the
        // download's end, to be applied over the blocks in order.
        for (sync_table_entry& entry : c.local_data.sync_list)
        {
            const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
            if (entry.table_name != table_type || c.whole_download_positioned.contains(key))
                continue;
            const qint64 seen = c.whole_request_seen.value(key, -1);
            if (entry.max <= seen)
                continue;
            qint64& reached = c.whole_download_reached[key];
            reached = qMax(reached, entry.max);
            entry.max = seen;
        }
        QList<qint64>& brought = c.whole_download_blocks[table_type];
        if (!brought.contains(t_num))
            brought.append(t_num);
        keep_later_rows(table_type, t_num, line_ids);
        // A held change is in the block only where the block's record holds
        // its values. Where it does not, the block is older than the change:
        // the server's log brings that change and every one after it again,
        // to be applied over the block in order, once the download is in.
        if (!records_here.isEmpty())
            for (sync_table_entry& entry : c.local_data.sync_list)
            {
                if (entry.table_name != table_type)
                    continue;
                const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
                qint64 floor = -1;
                for (sync_log_item& item : entry.items)
                {
                    if (item.missing)
                        continue;
                    const auto record = records_here.constFind(held_change_id(item));
                    if (record == records_here.cend())
                        continue;
                    item.in_later_block = record_holds_change(*record, item.chunk_text);
                    if (item.in_later_block)
                        floor = qMax(floor, item.log_number);
                    else
                        c.whole_download_ask_from[key] = qMin(c.whole_download_ask_from.value(key, item.log_number),
                                                              item.log_number);
                }
                // The same for a change applied before the block came: a
                // position the download brings later would cover it.
                const QMap<qint64, QString> applied = c.whole_download_applied.value(key);
                for (auto it = applied.cbegin(); it != applied.cend(); ++it)
                {
                    const auto record = records_here.constFind(bw_tag_record(it.value()).get_tag(QStringLiteral("bwid")));
                    if (record == records_here.cend())
                        continue;
                    if (record_holds_item(*record, it.value()))
                        floor = qMax(floor, it.key());
                    else
                        c.whole_download_ask_from[key] = qMin(c.whole_download_ask_from.value(key, it.key()), it.key());
                }
                // And for a change a position before this block kept to be
                // replayed over it: the block may be newer than the change.
                const QMap<qint64, QString> replays = c.replay_after_download.value(key);
                for (auto it = replays.cbegin(); it != replays.cend(); ++it)
                {
                    const auto record = records_here.constFind(held_change_id_of(it.value()));
                    if (record != records_here.cend() && !record_holds_change(*record, it.value()))
                        c.whole_download_ask_from[key] = qMin(c.whole_download_ask_from.value(key, it.key()), it.key());
                }
                // A block sent again is measured afresh.
                if (floor >= 0)
                    c.whole_download_floor[key][t_num] = floor;
                else
                    c.whole_download_floor[key].remove(t_num);
            }
    }
    return true;
}

// Within one whole download a record met in two blocks keeps only the row of
// the block that came later: the server built it later. The other row is
// emptied in its block file.
void pack_processor::keep_later_rows(const QString& table_type, qint64 t_num, const QVector<QString>& line_ids)
{
    QHash<QString, QPair<qint64, int>>& rows = c.whole_download_rows[table_type];
    // A block sent again replaces what it brought before.
    for (auto it = rows.begin(); it != rows.end();)
        it = it.value().first == t_num ? rows.erase(it) : std::next(it);
    QMap<qint64, QList<int>> emptied;
    for (int i = 0; i < line_ids.size(); ++i)
    {
        const QString& id = line_ids.at(i);
        if (id.isEmpty())
            continue;
        const auto found = rows.constFind(id);
        if (found != rows.cend())
        {
            if (found.value().first == t_num)
                continue;
            emptied[found.value().first].append(found.value().second);
        }
        rows.insert(id, qMakePair(t_num, i));
    }
    const QString folder = c.local_data.local_folder + table_type + QStringLiteral("/");
    for (auto it = emptied.cbegin(); it != emptied.cend(); ++it)
    {
        QFile file(folder + table_type + QString::number(it.key()) + QStringLiteral(".bwdb"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray old_block = file.readAll();
        file.close();
        QList<QByteArray> block_lines;
        for (int at = 0;;)
        {
            const int cut = old_block.indexOf(table_separator_bytes, at);
            block_lines.append(old_block.mid(at, cut < 0 ? -1 : cut - at));
            if (cut < 0)
                break;
            at = cut + table_separator_bytes.size();
        }
        for (const int line : it.value())
            if (line < block_lines.size())
                block_lines[line].clear();
        if (!bw_table::replace_block_file(folder, it.key(), block_lines.join(table_separator_bytes)))
            write_warning(QStringLiteral("unable to open file for writing: ") + folder + table_type
                          + QString::number(it.key()) + QStringLiteral(".bwdb"));
    }
}

// The settings record of a whole download is built by the server after the
// request, but perhaps before settings changes applied here since, which it
// would undo. Those changes go in again over it, in log order, before it is
// stored (a record that holds them stays as it is). A record older than one
// of them may lack changes between it and the position that never came here
// too: its floor (the request's position, or the last of those changes it
// holds before the first it lacks) is kept, and the download's end asks for
// what is missing above it.
QString pack_processor::settings_over_record(const QString& record)
{
    QString result = record;
    for (const sync_table_entry& entry : qAsConst(c.local_data.sync_list))
    {
        if (entry.table_name != QLatin1String("settings"))
            continue;
        const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
        const qint64 seen = c.whole_request_seen.value(key, -1);
        qint64 floor = seen;
        bool older = false;
        const QMap<qint64, QString> applied = c.whole_download_applied.value(key);
        for (auto it = applied.cbegin(); it != applied.cend(); ++it)
        {
            if (it.key() <= seen)
                continue;
            if (!older && record_holds_item(record, it.value()))
                floor = it.key();
            else
                older = true;
        }
        if (!older)
        {
            c.whole_download_floor[key].remove(-30);
            continue;
        }
        c.whole_download_floor[key][-30] = floor;
        for (auto it = applied.cbegin(); it != applied.cend(); ++it)
        {
            if (it.key() <= floor)
                continue;
            // As a pushed settings change is applied.
            if (no_settings_record(result) && !it.value().contains(QLatin1String("<tag>create</tag>")))
                continue;
            bool removal = false;
            const QString changed = record_after_change(result, it.value(), QStringLiteral("settings"), &removal);
            if (!removal)
                result = changed;
        }
    }
    return result;
}

void pack_processor::sync_positions(const QString& table_type, const QString& sync_position)
{
    QList<sync_table_entry>& list = c.local_data.sync_list;
    const bool own_table = is_data_type(table_type);
    // Left out of the sync log with nothing of a download on its way to it.
    const auto given_up = [this](const QString& type) {
        return c.unsettled_tables.contains(type) && !c.downloaded_tables.contains(type);
    };
    // Given up since the request: a position that says the table is
    // unchanged leaves it given up.
    const bool own_given_up = own_table && given_up(table_type);
    // Changes held for the table stay held: the new positions decide which of them are still to come.
    QList<sync_table_entry> replaced;
    for (const sync_table_entry& entry : list)
        if (entry.table_name == table_type)
            replaced.append(entry);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&table_type](const sync_table_entry& entry) { return entry.table_name == table_type; }),
               list.end());
    // A position alone pushed for a table given up brings none of its
    // records: the table stays given up, for a whole download to bring.
    const bool whole_pack = c.synchronising && c.whole_download_running && c.download_pack_running;
    if (own_table && !(own_given_up && !whole_pack && !blocks_here.contains(table_type)))
    {
        c.unsettle_table(table_type, true, false);
        downloaded_here.append(table_type);
    }

    const bool in_download = c.synchronising && c.whole_download_running && c.download_pack_running;
    // Only the chunk's own table is what the download brings; the entries it
    // holds for other tables move their positions and nothing else.
    bool own_moved = false;
    bool own_named = false;
    for (const sync_table_entry& entry : c.parse_sync_log(sync_position))
    {
        if (!is_data_type(entry.table_name) || !is_plain_db_name(entry.db_name))
        {
            write_warning(QStringLiteral("Sync position passed over in process download package: ")
                          + loggable(entry.table_name));
            continue;
        }
        if (entry.table_name == table_type)
        {
            own_named = true;
            const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
            own_moved = own_moved || c.whole_request_positions.value(key, -2) != entry.max;
        }
        sync_table_entry* existing = find_entry(list, entry.table_name, entry.db_name);
        const sync_table_entry* was = existing ? existing : find_entry(replaced, entry.table_name, entry.db_name);
        const qint64 from = was ? was->max : -1;
        const bool other_moved = entry.table_name != table_type && !given_up(entry.table_name) && entry.max > from;
        // The chunk's own table moved ahead: outside a whole download, blocks
        // beside the position of a table held here are not the whole table
        // (the blocks it did not send stay as they were), so they bring no
        // more than a position alone.
        const bool own_moved_alone = entry.table_name == table_type && !own_given_up && entry.max > from
                                     && (!blocks_here.contains(table_type) || (!in_download && was));
        // Outside the download's own packs such a position brings none of
        // the changes before it: they are asked for as a gap is.
        const bool ask_between = (other_moved || own_moved_alone) && !in_download;
        if (entry.table_name != table_type && !ask_between && !given_up(entry.table_name))
        {
            c.unsettle_table(entry.table_name, true, false);
            downloaded_here.append(entry.table_name);
        }
        if (other_moved && in_download)
        {
            const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
            if (!c.whole_download_moved_from.contains(key))
                c.whole_download_moved_from.insert(key, from);
        }
        if (in_download)
            c.whole_download_positioned.insert(entry.table_name + QLatin1Char(' ') + entry.db_name);
        // A position older than where the table stood, in a whole download
        // or not: the changes since are asked for again, up to where it
        // stood, so that they go in again over the records in log order.
        if (was && was->max > entry.max && ((c.synchronising && c.whole_download_running) || !given_up(entry.table_name)))
        {
            qint64& reached = c.whole_download_reached[entry.table_name + QLatin1Char(' ') + entry.db_name];
            reached = qMax(reached, was->max);
        }
        // Held changes the position covers whose records came in blocks
        // before them: the blocks lack them, so they are applied after.
        // Only changes the editor first saw after the download was asked
        // for can be newer than its blocks: the server built them after
        // every change it had sent before. And a change older than one of
        // its record's that a later block holds is in that block too.
        // The same for a table whose blocks the download brought before its
        // position came in another table's chunk: its blocks may be older.
        const auto keep_for_replay = [&](sync_table_entry& target) {
            if (!in_download
                || (target.table_name != table_type && c.whole_download_blocks.value(target.table_name).isEmpty()))
                return;
            const QString key = target.table_name + QLatin1Char(' ') + target.db_name;
            const qint64 seen_before = c.whole_request_seen.value(key, -1);
            QHash<QString, qint64> covered;
            for (const sync_log_item& item : qAsConst(target.items))
                if (item.in_later_block && !item.missing)
                {
                    const QString id = held_change_id(item);
                    covered.insert(id, qMax(covered.value(id, -1), item.log_number));
                }
            QMap<qint64, QString>& replay = c.replay_after_download[key];
            QSet<qint64>& known = c.whole_download_known[key];
            for (const sync_log_item& item : qAsConst(target.items))
            {
                if (item.log_number > target.max || item.log_number <= seen_before || item.missing
                    || item.chunk_text.isEmpty())
                    continue;
                known.insert(item.log_number);
                if (!item.in_later_block && item.log_number > covered.value(held_change_id(item), -1))
                    replay.insert(item.log_number, item.chunk_text);
            }
        };
        if (existing)
        {
            existing->max = entry.max;
            existing->min = entry.min;
            keep_for_replay(*existing);
            drop_settled_items(*existing);
        }
        else if (list.size() < sync_table_entry::max_entries)
        {
            list.append(entry);
            existing = &list.last();
            const sync_table_entry* before = find_entry(replaced, entry.table_name, entry.db_name);
            if (before)
            {
                existing->items = before->items;
                keep_for_replay(*existing);
                drop_settled_items(*existing);
            }
        }
        if (existing && ask_between)
            c.ask_from(*existing, from);
    }
    // A position alone brings the table empty, unless the table was settled
    // and its position has not moved: then nothing of it changed on the
    // server (a trimmed log moves only its min). Only the running download's
    // own packs bring anything; a push in the middle of it does not.
    const bool position_alone_brings = own_moved || !own_named;
    if (own_table && position_alone_brings && in_download && !c.whole_download_blocks.contains(table_type))
        c.whole_download_blocks.insert(table_type, QList<qint64>());
    if (own_given_up && !position_alone_brings && in_download && !c.whole_download_blocks.contains(table_type))
        c.downloaded_tables.removeAll(table_type);
    c.store_sync_log();
}

int entry_index(const QList<sync_table_entry>& list, const QString& table_name, const QString& db_name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].table_name == table_name && list[i].db_name == db_name)
            return i;
    return -1;
}

void pack_processor::sync_chunk(const chunk_bytes& chunk)
{
    const QString sync_type = chunk.text("sync_type");
    const QString db = chunk.text("bw_db_name");
    if (!is_data_type(sync_type) || !is_plain_db_name(db))
    {
        write_warning(QStringLiteral("Sync chunk passed over, data type or database name not recognized: ")
                      + loggable(sync_type));
        return;
    }

    QList<sync_table_entry>& list = c.local_data.sync_list;
    if (entry_index(list, sync_type, db) < 0)
    {
        if (list.size() >= sync_table_entry::max_entries)
        {
            write_warning(QStringLiteral("Sync chunk passed over, the sync log is full: ") + sync_type);
            return;
        }
        const bool known_db = std::any_of(list.cbegin(), list.cend(),
                                          [&db](const sync_table_entry& e) { return e.db_name == db; });
        if (!known_db)
        {
            if (new_db_names.size() >= max_new_db_names_per_pack)
            {
                write_warning(QStringLiteral("Sync chunk passed over, the pack names too many new databases: ")
                              + sync_type);
                return;
            }
            new_db_names.append(db);
        }
        sync_table_entry fresh;
        fresh.table_name = sync_type;
        fresh.db_name = db;
        list.append(fresh);
    }

    count_pending();
    int position = chunk.begin;
    for (int n = 0; n < max_items_per_chunk; ++n)
    {
        const byte_span item_span = find_bytes(chunk.pack, QByteArrayLiteral("bw_sync_data"), position, chunk.end);
        if (!item_span.found() || item_span.begin == item_span.end)
            break;
        position = item_span.after;
        const QString item_text = span_text(chunk.pack, item_span);
        // Looked up for every change: a slot of a signal may have changed the list.
        const int index = entry_index(list, sync_type, db);
        if (index < 0)
            break;
        const bw_tag_record item(item_text);
        const QString bwid = item.get_tag(QStringLiteral("bwid"));
        if (bwid.isEmpty())
            continue;
        if (bwid == QLatin1String("min"))
        {
            sync_table_entry& entry = list[index];
            entry.min = item.get_tag_int(QStringLiteral("min"), 0);
            // The server's log begins past the changes this table still
            // lacks: they can only come with the table whole.
            if (entry.min > entry.max + 1 && is_table_type(sync_type) && !c.unsettled_tables.contains(sync_type)
                && !(c.synchronising && c.whole_download_running))
            {
                write_warning(QStringLiteral("Sync log of ") + sync_type + QStringLiteral(" at ") + loggable(db)
                              + QStringLiteral(" begins past the last change applied here."));
                give_up(entry);
            }
            continue;
        }
        const qint64 log_num = item.get_tag_int(QStringLiteral("log_num"), -1);
        const qint64 max = list[index].max;
        if (log_num <= max)
        {
            write_warning(QStringLiteral("Sync change dropped, its number is already applied: ") + sync_type
                          + QStringLiteral(" at ") + loggable(db) + QStringLiteral(" number ") + QString::number(log_num)
                          + QStringLiteral(" max ") + QString::number(max));
            continue;
        }
        // The next change too waits while its table comes whole: the blocks
        // on their way are older and would write over it.
        const bool waits = c.awaiting_whole_download(sync_type);
        if (log_num == max + 1 && !waits)
        {
            if (apply_change(sync_type, item_text, bwid) != apply_result::failed)
            {
                const int after = entry_index(list, sync_type, db);
                if (after >= 0)
                    list[after].max = log_num;
                if (c.synchronising && c.whole_download_running
                    && (is_table_type(sync_type) || sync_type == QLatin1String("settings")))
                    c.whole_download_applied[sync_type + QLatin1Char(' ') + db].insert(log_num, item_text);
                continue;
            }
        }
        else if (log_num != max + 1)
        {
            write_warning(QStringLiteral("Sync log number for ") + sync_type + QStringLiteral(" at ") + loggable(db)
                          + QStringLiteral(" is: ") + QString::number(log_num)
                          + QStringLiteral(" - it should be equal to this max plus 1: ") + QString::number(max)
                          + QStringLiteral("\n"));
        }
        const int held = entry_index(list, sync_type, db);
        if (held >= 0)
            hold_change(list[held], sync_type, db, item_text, log_num);
    }
    const int index = entry_index(list, sync_type, db);
    if (index >= 0)
        drop_settled_items(list[index]);

    // The changes are on disk before the sync log says they are applied.
    end_batches();
    c.store_sync_log();
}

void pack_processor::count_pending()
{
    missing_total = 0;
    held_total = 0;
    for (const sync_table_entry& entry : c.local_data.sync_list)
        for (const sync_log_item& item : entry.items)
            ++(item.missing ? missing_total : held_total);
}

// A gap too wide to fill change by change: the table is left out of the sync
// log and asked for whole, and its pending changes go.
void pack_processor::give_up(sync_table_entry& entry)
{
    for (const sync_log_item& item : entry.items)
        --(item.missing ? missing_total : held_total);
    entry.items.clear();
    const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
    if (!given_up.contains(key))
    {
        given_up.append(key);
        write_warning(QStringLiteral("Sync changes for ") + entry.table_name + QStringLiteral(" at ")
                      + loggable(entry.db_name)
                      + QStringLiteral(" leave too many missing; the table is asked for whole."));
    }
    c.unsettle_table(entry.table_name, false, true);
}

void pack_processor::hold_change(sync_table_entry& entry, const QString& sync_type, const QString& db,
                                 const QString& item_text, qint64 log_num)
{
    sync_log_item* own = find_item(entry, log_num);
    // While a whole download runs, a gap waits for its end: the download
    // may bring the table's position, and giving the table up now would
    // lose the changes held for it. The download's end asks for the gap.
    const bool awaiting = c.synchronising && c.whole_download_running;
    const qint64 fresh_missing = awaiting ? 0 : missing_if_held(entry, log_num);
    if (fresh_missing > max_missing_numbers - missing_total || (!own && held_total >= max_held_changes))
    {
        give_up(entry);
        return;
    }
    const QString chunk_text = QStringLiteral("<bw_chunk><transfer>sync</transfer><sync_type>") + sync_type
                               + QStringLiteral("</sync_type><bw_db_name>") + db
                               + QStringLiteral("</bw_db_name><bw_sync_data>") + item_text
                               + QStringLiteral("</bw_sync_data></bw_chunk>");
    if (own)
    {
        if (own->missing)
        {
            --missing_total;
            ++held_total;
        }
        own->chunk_text = chunk_text;
        own->missing = false;
        own->time = QDateTime();
    }
    else
    {
        sync_log_item item;
        item.log_number = log_num;
        item.chunk_text = chunk_text;
        entry.items.append(item);
        ++held_total;
    }

    if (!awaiting)
        missing_total += note_missing(entry, now);
}

bw_table* pack_processor::batch_table(const QString& table_type)
{
    QPointer<bw_table>* member = table_of(c, table_type);
    if (!member || member->isNull())
        return nullptr;
    bw_table* table = member->data();
    for (const QPointer<bw_table>& t : batch_tables)
        if (t.data() == table)
            return table;
    table->begin_batch();
    batch_tables.append(QPointer<bw_table>(table));
    return table;
}

void pack_processor::end_batches()
{
    for (const QPointer<bw_table>& table : batch_tables)
    {
        if (table.isNull() || table->end_batch())
            continue;
        // Not on disk whole: the sync log stops vouching for it, and the next
        // log-on fetches the table again.
        for (const QString& type : table_types())
        {
            QPointer<bw_table>* member = table_of(c, type);
            if (member && member->data() == table.data())
                c.unsettle_table(type, false, false);
        }
    }
    batch_tables.clear();
}

void pack_processor::note_changed_object(const QString& bwid, const QString& record)
{
    QStringList& ids = c.local_data.changed_object_bwid_list;
    QStringList& records = c.local_data.changed_object_list;
    if (ids.contains(bwid))
        return;
    ids.prepend(bwid);
    records.prepend(record);
    while (ids.size() > max_changed_objects)
        ids.removeLast();
    while (records.size() > max_changed_objects)
        records.removeLast();
}

apply_result pack_processor::apply_change(const QString& sync_type, const QString& item_text, const QString& bwid)
{
    const bool settings = sync_type == QLatin1String("settings");
    bw_table* table = nullptr;
    QString record;
    if (settings)
        record = c.local_data.db_settings.data;
    else
    {
        table = batch_table(sync_type);
        if (!table)
            return apply_result::failed;    // held until the table opens
        if (!is_plain_id(bwid))
        {
            write_warning(QStringLiteral("Sync change passed over, its record id is not a plain id: ") + sync_type);
            return apply_result::passed_over;
        }
        record = table->get_record(bwid);
    }

    // A record not held here takes only its creation. A table gives none for
    // an id it lacks; a record it holds counts however short it is (an
    // account of a name alone): its changes would otherwise never be applied
    // nor shown.
    const bool absent = settings ? no_settings_record(record) : record.isEmpty();
    if (absent && !item_text.contains(QLatin1String("<tag>create</tag>")))
        return apply_result::passed_over;

    bool removal = false;
    const bw_tag_record changed(record_after_change(record, item_text, bwid, &removal));

    if (settings)
    {
        if (removal)
            return apply_result::passed_over;
        c.store_db_settings(changed.data);
        types.append(sync_type);
        data.append(item_text);
        return apply_result::applied;
    }

    if (removal)
    {
        if (!table->remove_record(bwid))
            return apply_result::passed_over;
    }
    else
    {
        if (bw_tag_record(changed.data).get_tag(QStringLiteral("bwid")) != bwid)
        {
            write_warning(QStringLiteral("Sync change refused, it would store the record under another id: ") + bwid);
            return apply_result::passed_over;
        }
        if (table->write_record(changed.data).isEmpty())
        {
            write_warning(QStringLiteral("Sync change could not be written and is held: ") + bwid);
            return apply_result::failed;
        }
        note_changed_object(bwid, changed.data);
    }
    types.append(sync_type);
    data.append(item_text);

    if (sync_type == QLatin1String("users") && bwid == c.user_details.get_tag(QStringLiteral("bwid"))
        && bw_tag_record(changed.data).get_tag_int(QStringLiteral("status"), 1) != 1)
    {
        // The logged-on user was made inactive: what is written so far goes to disk first.
        end_batches();
        emit c.warning_message(c.connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                               + c.string_for(QStringLiteral("status_changed_warning")) + QStringLiteral(" ")
                               + c.connection_record.get_tag(QStringLiteral("address")));
        c.change_state(6);
    }
    return apply_result::applied;
}

void pack_processor::replay(const QString& sync_type, const QString& item_text)
{
    const QString bwid = bw_tag_record(item_text).get_tag(QStringLiteral("bwid"));
    if (!bwid.isEmpty() && bwid != QLatin1String("min"))
        apply_change(sync_type, item_text, bwid);
}

// Settings have no table; the others must be open for a change to go in.
bool table_open(bw_connect& c, const QString& data_type)
{
    QPointer<bw_table>* table = table_of(c, data_type);
    return !table || !table->isNull();
}

// The chunk texts from max + 1 on, in number order, up to the first missing one.
QString held_changes_text(bw_connect& c, bool open_tables_only)
{
    QString text;
    for (sync_table_entry& entry : c.local_data.sync_list)
    {
        if (open_tables_only && !table_open(c, entry.table_name))
            continue;
        for (qint64 number = entry.max + 1; number <= entry.max + reprocess_span; ++number)
        {
            const sync_log_item* item = find_item(entry, number);
            if (!item)
                continue;
            if (item->missing)
                break;
            text += item->chunk_text;
        }
    }
    return text;
}

void reprocess(bw_connect& c, const QString& text)
{
    ++c.reprocess_depth;
    c.process_download_package(QString::fromLatin1(qCompress(text.toUtf8(), 1).toBase64()));
    --c.reprocess_depth;
    // Only what the processing applied leaves the lists.
    for (sync_table_entry& entry : c.local_data.sync_list)
        drop_settled_items(entry);
}

// Held changes whose turn has come, until none moves.
void apply_ready_changes(bw_connect& c)
{
    for (int round = 0; round < max_chunks_per_pack; ++round)
    {
        QList<qint64> before;
        // Only changes that can go in now: the next number of an entry is held
        // and its table is open.
        bool ready = false;
        for (sync_table_entry& entry : c.local_data.sync_list)
        {
            before.append(entry.max);
            const sync_log_item* item = find_item(entry, entry.max + 1);
            if (item && !item->missing && !item->chunk_text.isEmpty() && table_open(c, entry.table_name))
                ready = true;
        }
        if (!ready)
            return;
        reprocess(c, held_changes_text(c, true));
        bool moved = false;
        for (int i = 0; i < c.local_data.sync_list.size() && i < before.size(); ++i)
            if (c.local_data.sync_list[i].max != before[i])
                moved = true;
        if (!moved)
            return;
    }
}
}

void bw_connect::apply_held_changes()
{
    apply_ready_changes(*this);
}

void bw_connect::replay_changes_over_blocks()
{
    const QHash<QString, QMap<qint64, QString>> replays = replay_after_download;
    replay_after_download.clear();
    pack_processor pack(*this, current_time());
    for (auto it = replays.cbegin(); it != replays.cend(); ++it)
    {
        const QString table = it.key().left(it.key().indexOf(QLatin1Char(' ')));
        // Only over a table the download settled.
        if (unsettled_tables.contains(table))
            continue;
        for (const QString& chunk_text : it.value())
        {
            const bw_tag_record chunk(chunk_text);
            pack.replay(chunk.get_tag(QStringLiteral("sync_type")), chunk.get_tag(QStringLiteral("bw_sync_data")));
        }
    }
    pack.end_batches();
    if (!pack.types.isEmpty())
        emit data_change_signal(pack.types, pack.data);
}

// ---------------------------------------------------------------------------
// Packs.

bool bw_connect::process_download_package(QString bw_data)
{
    return process_pack_bytes(bw_data.toLatin1());
}

// The pack is inflated into bytes and its chunks are taken from them one at a
// time: only a sync chunk becomes text, and a table block goes to its file
// from the bytes.
bool bw_connect::process_pack_bytes(const QByteArray& bw_data)
{
    if (guard_local("process_download_package"))
        return false;

    QByteArray inflated;
    {
        const QByteArray packed = QByteArray::fromBase64(bw_data);
        inflated = inflate_pack(packed, max_pack_bytes);
    }
    if (inflated.isEmpty())
    {
        write_warning(QStringLiteral("process_download_package sent NULL data or data that failed to uncompress. "
                                   "Original data: ")
                    + QString::number(bw_data.size()) + QStringLiteral(" characters"));
        return false;
    }
    choose_local_folder();
    if (local_data.local_folder.isEmpty())
    {
        // Never into the current folder.
        write_warning(QStringLiteral("process_download_package refused: the connection has no local folder."));
        return false;
    }

    pack_processor pack(*this, current_time());
    bool result = true;
    int position = 0;
    for (int n = 0; n < max_chunks_per_pack && result; ++n)
    {
        const byte_span span = find_bytes(inflated, QByteArrayLiteral("bw_chunk"), position, inflated.size());
        if (!span.found() || span.begin == span.end)
            break;
        position = span.after;
        const chunk_bytes chunk{inflated, span.begin, span.end};
        const QString transfer = chunk.text("transfer");
        if (transfer == QLatin1String("table"))
        {
            result = pack.table_chunk(chunk);
            if (result)
                pack.announce_table(chunk);
        }
        else if (transfer == QLatin1String("sync"))
            pack.sync_chunk(chunk);
        else
        {
            write_warning(QStringLiteral("Transfer type in data download processing not recognized: ")
                        + loggable(transfer));
            result = false;
        }
    }
    inflated.clear();
    pack.end_batches();
    // Blocks and positions that came outside a download are on disk now; their
    // tables open again, or the changes after them would wait for a download.
    if (!synchronising)
    {
        // Not one the pack gave up again (a position too far ahead of it).
        QStringList settled;
        for (const QString& type : qAsConst(pack.downloaded_here))
            if (downloaded_tables.contains(type))
                settled.append(type);
        settle_tables(settled);
        for (const QString& type : qAsConst(pack.downloaded_here))
            open_table(type);
    }

    if (!pack.types.isEmpty())
        emit data_change_signal(pack.types, pack.data);
    if (!result)
        ++wrong_pack_count;
    if (reprocess_depth == 0)
        apply_held_changes();
    return result;
}

// ---------------------------------------------------------------------------
// Replies.

// A pack reply taken from the message's bytes: the pack is read where it
// stands, and only the rest of the message becomes text.
void bw_connect::pack_reply(int reply_type, const QByteArray& bytes, int begin, int end)
{
    int value_begin = 0;
    int value_end = 0;
    int element_begin = 0;
    int element_end = 0;
    QByteArray pack;
    QString rest;
    if (bw_wire::element_range(bytes, begin, end, QByteArrayLiteral("<bw_data>"), QByteArrayLiteral("</bw_data>"),
                               &value_begin, &value_end, &element_begin, &element_end))
    {
        pack = QByteArray::fromRawData(bytes.constData() + value_begin, value_end - value_begin);
        rest = bw_tag_record::utf8_text(bytes.constData() + begin, element_begin - begin)
               + bw_tag_record::utf8_text(bytes.constData() + element_end, end - element_end);
    }
    else
        rest = bw_tag_record::utf8_text(bytes.constData() + begin, end - begin);
    if (reply_type == reply_sync_update)
        sync_update(pack);
    else if (reply_type == reply_data_package)
        data_package(bw_tag_record(rest).get_tag_int(QStringLiteral("pack_number"), -1), pack);
}

void bw_connect::sync_update_reply(const bw_tag_record& reply)
{
    sync_update(reply.get_tag(QStringLiteral("bw_data")).toLatin1());
}

void bw_connect::sync_update(const QByteArray& bw_data)
{
    process_pack_bytes(bw_data);
    ask_for_missing_changes();
    ask_for_unsettled_tables();
}

void bw_connect::ask_from(sync_table_entry& entry, qint64 from)
{
    const qint64 top = entry.max;
    entry.max = from;
    if (!note_missing_up_to(entry, top))
        downloaded_tables.removeAll(entry.table_name);
}

bool bw_connect::note_missing_up_to(sync_table_entry& entry, qint64 top)
{
    if (top <= entry.max)
        return true;
    if (top - entry.max > max_missing_numbers)
    {
        entry.items.clear();
        unsettle_table(entry.table_name, false, true);
        return false;
    }
    for (qint64 number = entry.max + 1; number <= top; ++number)
    {
        if (find_item(entry, number))
            continue;
        sync_log_item fresh;
        fresh.log_number = number;
        fresh.missing = true;
        fresh.time = current_time();
        entry.items.append(fresh);
    }
    return true;
}

void bw_connect::ask_for_missing_changes()
{
    // Held changes whose gap was not noted while their table was on its way
    // whole; a table still given up waits for its whole download.
    for (sync_table_entry& entry : local_data.sync_list)
    {
        if (unsettled_tables.contains(entry.table_name))
            continue;
        // Changes a whole download's older position took back are asked for again.
        const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
        const qint64 reached = whole_download_reached.contains(key) ? whole_download_reached.take(key) : entry.max;
        if (!note_missing_up_to(entry, reached))
            continue;
        qint64 highest = -1;
        qint64 missing = 0;
        for (const sync_log_item& item : entry.items)
        {
            if (!item.missing)
                highest = qMax(highest, item.log_number);
            else
                ++missing;
        }
        if (highest <= entry.max + 1)
            continue;
        if (missing + missing_if_held(entry, highest) > max_missing_numbers)
        {
            // A whole download under way may bring the table's position: the
            // held changes wait for it, and its end looks at the gap again.
            if (synchronising && whole_download_running)
                continue;
            entry.items.clear();
            unsettle_table(entry.table_name, false, true);
            continue;
        }
        note_missing(entry, current_time());
    }

    // Missing numbers go in requests of a bounded size, each entry's numbers
    // split over them as they fall. A number a request still waiting asked
    // for is not asked again beside it: its answer may yet come, and two
    // requests for one number would make a later answer to either look like
    // the answer to both.
    QList<QList<sync_table_entry>> asked_before;
    for (const asked_request& r : qAsConst(requests_waiting))
        if (r.kind == asked_kind::missing)
            asked_before.append(r.numbers);
    const QSet<QString> waiting = numbers_waiting(asked_before);
    QStringList requests;
    QList<QList<sync_table_entry>> asked;
    QString request;
    QList<sync_table_entry> asked_in_request;
    int in_request = 0;
    for (sync_table_entry& entry : local_data.sync_list)
    {
        // A table given up comes whole: its numbers are not asked for.
        if (unsettled_tables.contains(entry.table_name))
            continue;
        QStringList numbers;
        sync_table_entry numbers_asked;
        const auto end_list = [&]() {
            if (numbers.isEmpty())
                return;
            request += QStringLiteral("<miss_list><table_name>") + entry.table_name
                       + QStringLiteral("</table_name><bw_db_name>") + entry.db_name
                       + QStringLiteral("</bw_db_name><missing>") + numbers.join(QLatin1Char(','))
                       + QStringLiteral("</missing></miss_list>");
            numbers.clear();
            numbers_asked.table_name = entry.table_name;
            numbers_asked.db_name = entry.db_name;
            asked_in_request.append(numbers_asked);
            numbers_asked.items.clear();
        };
        for (sync_log_item& item : entry.items)
        {
            if (!item.missing || waiting.contains(number_key(entry.table_name, entry.db_name, item.log_number)))
                continue;
            numbers.append(QString::number(item.log_number));
            sync_log_item number;
            number.log_number = item.log_number;
            numbers_asked.items.append(number);
            ++item.request_count;
            if (++in_request == missing_request_batch)
            {
                end_list();
                requests.append(request);
                asked.append(asked_in_request);
                request.clear();
                asked_in_request.clear();
                in_request = 0;
            }
        }
        end_list();
    }
    if (!request.isEmpty())
    {
        requests.append(request);
        asked.append(asked_in_request);
    }
    for (int i = 0; i < requests.size(); ++i)
    {
        // Behind a stay_alive when the last request told apart was one of
        // these: its answer is then known to have come whole before this
        // one's begins.
        if (last_asked_missing)
            send(QStringLiteral("<cmd>stay_alive</cmd>"), 20000);
        numbers_being_asked = asked.at(i);
        send(QStringLiteral("<cmd>missing_sync_data</cmd>") + requests.at(i), 20000);
        numbers_being_asked.clear();
    }
}

bool bw_connect::ask_again_for_missing_changes()
{
    for (sync_table_entry& entry : local_data.sync_list)
    {
        if (unsettled_tables.contains(entry.table_name))
            continue;
        const bool exhausted = std::any_of(entry.items.cbegin(), entry.items.cend(), [](const sync_log_item& item) {
            return item.missing && item.request_count >= max_missing_asks;
        });
        if (!exhausted)
            continue;
        write_warning(QStringLiteral("Sync changes for ") + entry.table_name + QStringLiteral(" at ")
                      + loggable(entry.db_name)
                      + QStringLiteral(" were asked for again and not sent; the table is asked for whole."));
        entry.items.clear();
        unsettle_table(entry.table_name, false, true);
    }
    const int before = missing_requests_sent;
    const bool any_missing = std::any_of(local_data.sync_list.cbegin(), local_data.sync_list.cend(),
                                         [this](const sync_table_entry& entry) {
                                             return !unsettled_tables.contains(entry.table_name)
                                                    && std::any_of(entry.items.cbegin(), entry.items.cend(),
                                                                   [](const sync_log_item& item) { return item.missing; });
                                         });
    if (any_missing)
        ask_for_missing_changes();
    ask_for_unsettled_tables();
    return any_missing && missing_requests_sent > before;
}

bool bw_connect::missing_request_refused()
{
    // Replies come in the order of the requests: the error answers the
    // oldest request still waiting.
    asked_request refused;
    if (!take_first_reply({asked_kind::missing}, &refused))
        return false;
    const QList<sync_table_entry>& asked = refused.numbers;
    bool still_missing = false;
    for (const sync_table_entry& numbers : asked)
    {
        sync_table_entry* entry = find_entry(local_data.sync_list, numbers.table_name, numbers.db_name);
        for (const sync_log_item& n : numbers.items)
        {
            const sync_log_item* own = entry ? find_item(*entry, n.log_number) : nullptr;
            still_missing = still_missing || (own && own->missing);
        }
    }
    if (still_missing)
    {
        write_warning(QStringLiteral("A request for missing sync changes was refused; it is made again after a pause."));
        ask_again_after_pause();
    }
    return true;
}

void bw_connect::ask_again_after_pause()
{
    if (missing_ask_pending)
        return;
    missing_ask_pending = true;
    QTimer::singleShot(missing_ask_pause(), this, [this]() {
        missing_ask_pending = false;
        // A download running now asks for what is missing at its end.
        if (state == connected && !synchronising)
            ask_again_for_missing_changes();
    });
}

void bw_connect::sync_missing_data_reply(const bw_tag_record& reply)
{
    // What the reply names.
    QSet<QString> named;
    qint64 position = 0;
    for (int n = 0; n < max_missing_data_chunks; ++n)
    {
        const QString chunk_text = reply.read_tag_at(position, QStringLiteral("bw_chunk"));
        if (chunk_text.isEmpty())
            break;
        const bw_tag_record chunk(chunk_text);
        const QString table_name = chunk.get_tag(QStringLiteral("sync_type"));
        const QString db_name = chunk.get_tag(QStringLiteral("bw_db_name"));
        const qint64 log_num = chunk.get_tag_int(QStringLiteral("log_num"), -1);
        named.insert(number_key(table_name, db_name, log_num));
        sync_table_entry* entry = find_entry(local_data.sync_list, table_name, db_name);
        if (!entry)
            continue;
        sync_log_item* item = find_item(*entry, log_num);
        if (!item)
            continue;
        item->chunk_text = QStringLiteral("<bw_chunk>") + chunk_text + QStringLiteral("</bw_chunk>");
        item->missing = false;
        item->request_count = 0;
    }

    // Replies come in the order of the requests: the reply answers the
    // oldest request waiting when that is a missing_sync_data and the reply
    // names some of its numbers, or none at all (the server has none of
    // them). Otherwise it is the rest or a repeat of an answer already
    // taken, or one nobody asked for: what it brings is taken all the same.
    bool answers_oldest = !requests_waiting.isEmpty() && requests_waiting.first().kind == asked_kind::missing;
    if (answers_oldest && !named.isEmpty())
    {
        answers_oldest = false;
        for (const sync_table_entry& numbers : requests_waiting.first().numbers)
            for (const sync_log_item& n : numbers.items)
                answers_oldest = answers_oldest || named.contains(number_key(numbers.table_name, numbers.db_name, n.log_number));
    }
    asked_request answered;
    if (answers_oldest && take_first_reply({asked_kind::missing}, &answered))
    {
        const QList<sync_table_entry>& asked = answered.numbers;
        // Numbers the answer left out: with others of the request named, the
        // answer may go on in another reply, and they are asked for again
        // after a pause (a bounded number of times); an answer that names
        // none of them says the server no longer has them.
        bool left_out = false;
        for (const sync_table_entry& numbers : asked)
        {
            sync_table_entry* entry = find_entry(local_data.sync_list, numbers.table_name, numbers.db_name);
            if (!entry)
                continue;
            const bool lost = std::any_of(numbers.items.cbegin(), numbers.items.cend(), [entry](const sync_log_item& n) {
                const sync_log_item* own = find_item(*entry, n.log_number);
                return own && own->missing;
            });
            if (!lost)
                continue;
            if (!named.isEmpty())
            {
                left_out = true;
                continue;
            }
            // A whole download under way may bring the table yet; if it does
            // not, its end asks for the gap again.
            if (awaiting_whole_download(entry->table_name) || (synchronising && whole_download_running))
            {
                // Its position is on its way: the changes after the gap are
                // held for it, and what is at or below it goes then. The
                // gap's top is kept: with no change held above it, nothing
                // else would say how far the table lacks changes.
                const QString key = entry->table_name + QLatin1Char(' ') + entry->db_name;
                for (const sync_log_item& item : qAsConst(entry->items))
                    if (item.missing)
                        gaps_after_download[key] = qMax(gaps_after_download.value(key, -1), item.log_number);
                entry->items.erase(std::remove_if(entry->items.begin(), entry->items.end(),
                                                  [](const sync_log_item& item) { return item.missing; }),
                                   entry->items.end());
                continue;
            }
            write_warning(QStringLiteral("Sync changes for ") + entry->table_name + QStringLiteral(" at ")
                          + loggable(entry->db_name)
                          + QStringLiteral(" were asked for and not sent; the table is asked for whole."));
            entry->items.clear();
            unsettle_table(entry->table_name, false, true);
        }
        if (left_out)
            ask_again_after_pause();
    }
    reprocess(*this, held_changes_text(*this, false));
    // One pass takes 199 numbers a table: the held changes after them go on.
    apply_held_changes();
    ask_for_unsettled_tables();
}
