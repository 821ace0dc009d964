// Reading blocks and records: whole blocks, single lines by their offsets,
// and the checks of a row against what the index says.
#include "bw_table.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace
{
// Where the next separator starts, or -1. Every separator holds a line feed,
// which memchr finds fast; enciphered and base64 lines hold none.
int find_separator(const QByteArray& bytes, int from)
{
    const char* const data = bytes.constData();
    const int size = bytes.size();
    int at = from + 7;
    while (at < size)
    {
        const void* hit = std::memchr(data + at, '\n', size_t(size - at));
        if (!hit)
            return -1;
        const int feed = int(static_cast<const char*>(hit) - data);
        if (feed - 7 >= from && feed + 1 < size && data[feed + 1] == '\n' && std::memcmp(data + feed - 7, "bwv66qk", 7) == 0)
            return feed - 7;
        at = feed + 1;
    }
    return -1;
}
}

bool bw_table::read_file(qint64 block)
{
    if (block == current_block)
        return true;
    flush_dirty_block();
    current_block = -1;
    lines.clear();
    decoded_lines.clear();
    if (block < 0)
        return false;
    const QString path = block_path(block);
    if (!QFileInfo::exists(path))
    {
        unreadable_blocks.remove(block);
        layouts.remove(block);
        current_block = block;
        return true;
    }
    QFile file(path);
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok)
    {
        bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok)
    {
        log(log_critical, QStringLiteral("Table read_file asked to read a file that could not be read ") + base_path
                              + QString::number(block));
        unreadable_blocks.insert(block);
        layouts.remove(block);
        return false;
    }
    unreadable_blocks.remove(block);
    // Read as bytes, not as text: a record's "\r\n" is part of it, and a NUL
    // or a leading byte-order mark is kept.
    block_layout layout;
    layout.file_size = bytes.size();
    int start = 0;
    for (;;)
    {
        const int end = find_separator(bytes, start);
        layout.starts.append(start);
        if (end < 0)
        {
            lines.append(bw_tag_record::utf8_text(bytes.constData() + start, bytes.size() - start));
            break;
        }
        lines.append(bw_tag_record::utf8_text(bytes.constData() + start, end - start));
        start = end + line_separator.size();
    }
    layouts.insert(block, layout);
    if (keep_decoded)
        for (int i = 0; i < lines.size(); ++i)
            decoded_lines.append(QString());
    current_block = block;
    return true;
}

// Reads one line of a block that is not current, using the offsets found when
// the block was last read or written. 1: read; 0: not possible, read the
// block instead; -1: the block has no such line.
int bw_table::read_line_direct(qint64 block, qint64 line, QString& stored)
{
    const auto it = layouts.constFind(block);
    if (it == layouts.constEnd())
        return 0;
    const block_layout& layout = it.value();
    if (line >= layout.starts.size())
        return -1;
    const qint64 start = layout.starts.at(int(line));
    const qint64 end = line + 1 < layout.starts.size() ? layout.starts.at(int(line) + 1) - line_separator.size()
                                                       : layout.file_size;
    QFile file(block_path(block));
    if (!file.open(QIODevice::ReadOnly) || file.size() != layout.file_size || !file.seek(start))
        return 0;
    const QByteArray bytes = file.read(end - start);
    if (bytes.size() != end - start)
        return 0;
    stored = bw_tag_record::utf8_text(bytes);
    return 1;
}

// The index file is trusted at opening without reading the blocks, so every
// read checks that the row holds what the index says; when it does not, the
// index is made again from the blocks and the read tried once more.
QString bw_table::get_record(QString bwid)
{
    for (bool retried = false;; retried = true)
    {
        const auto it = index.constFind(bwid);
        if (it == index.constEnd())
            return QString();
        line_state state = line_state::not_read;
        const QString record = record_at(it.value(), false, state);
        if (state == line_state::not_read)
            return QString();
        if (bwid_of(record) == bwid)
            return record;
        // Never another id's record.
        if (retried || !rebuild_at_use(it.value()))
            return QString();
    }
}

QString bw_table::get_record_at(qint64 row)
{
    for (bool retried = false;; retried = true)
    {
        line_state state = line_state::not_read;
        const QString record = record_at(row, true, state);
        bool matches = state != line_state::missing;
        if (matches && !record.isEmpty())
        {
            const QString bwid = bwid_of(record);
            matches = !bwid.isEmpty() && index.value(bwid, -1) == row;
        }
        if (matches || retried || !rebuild_at_use(row))
            return record;
    }
}

// Walking the rows reads whole blocks; a lookup by id reads just its line
// when the block's layout is known.
QString bw_table::record_at(qint64 row, bool whole_block, line_state& state)
{
    state = line_state::not_read;
    if (row < 0)
        return QString();
    if (row >= row_count)
    {
        log(log_critical, QStringLiteral("Table asked for a record beyond the maximum number of records: ") + base_path
                              + QStringLiteral(" Row: ") + QString::number(row));
        return QString();
    }
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    // Made only when logged: every read of a record passes here.
    const auto beyond = [&] {
        return QStringLiteral("Table asked for a record beyond the number of lines in the block: ") + base_path
               + QStringLiteral(" Line number: ") + QString::number(line) + QStringLiteral(" Block number: ")
               + QString::number(block) + QStringLiteral(" Row number: ") + QString::number(row);
    };
    // A second lookup in the same block reads the block whole: opening an
    // item looks up its records one after the other, mostly block by block.
    if (block != current_block && !whole_block && block != last_direct_block)
    {
        last_direct_block = block;
        QString stored;
        const int found = read_line_direct(block, line, stored);
        if (found == 1)
        {
            state = line_state::read;
            return decode_field(stored);
        }
        if (found == -1)
        {
            log(log_critical, beyond());
            state = line_state::missing;
            return QString();
        }
    }
    if (!read_file(block))
        return QString();
    if (line >= lines.size())
    {
        log(log_critical, beyond());
        state = line_state::missing;
        return QString();
    }
    state = line_state::read;
    if (!keep_decoded)
        return decode_field(lines.at(int(line)));
    while (decoded_lines.size() < lines.size())
        decoded_lines.append(QString());
    QString& decoded = decoded_lines[int(line)];
    if (decoded.isEmpty())
        decoded = decode_field(lines.at(int(line)));
    return decoded;
}

// Makes the row's block current and says whether its line holds that id's record.
bw_table::row_check bw_table::check_row(qint64 row, const QString& bwid)
{
    if (row < 0 || row >= row_count)
        return row_check::missing;
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    if (!read_file(block))
        return row_check::not_read;
    if (line >= lines.size())
        return row_check::missing;
    if (lines.at(int(line)).isEmpty())
        return row_check::empty;
    return stored_bwid(int(line)) == bwid ? row_check::holds_id : row_check::other_record;
}

// The bwid of a line of the current block.
QString bw_table::stored_bwid(int line)
{
    if (keep_decoded && line < decoded_lines.size() && !decoded_lines.at(line).isEmpty())
        return bwid_of(decoded_lines.at(line));
    return bwid_of(decode_field(lines.at(line)));
}
