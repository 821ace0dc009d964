// The index and free-rows files: reading and checking them, rebuilding them
// from the blocks, and saving them.
#include "bw_table.h"
#include "table_files.h"

#include <QBitArray>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace
{
// Byte for byte what QDataStream writes for the hash, which is walked from its
// last entry back to its first; collecting the entries forwards first is much
// cheaper than stepping a hash backwards.
QByteArray serialise_index(const QHash<QString, qint64>& index)
{
    std::vector<QHash<QString, qint64>::const_iterator> entries;
    entries.reserve(size_t(index.size()));
    qint64 total = 4;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
    {
        entries.push_back(it);
        total += 4 + 2 * qint64(it.key().size()) + 8;
    }
    QByteArray bytes(int(total), Qt::Uninitialized);
    char* out = bytes.data();
    qToBigEndian<quint32>(quint32(index.size()), out);
    out += 4;
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
    {
        const QString& key = (*entry).key();
        qToBigEndian<quint32>(key.isNull() ? 0xFFFFFFFFu : quint32(key.size()) * 2, out);
        out += 4;
        const ushort* units = key.utf16();
        for (int i = 0; i < key.size(); ++i)
        {
            out[2 * i] = char(units[i] >> 8);
            out[2 * i + 1] = char(units[i] & 0xff);
        }
        out += 2 * key.size();
        qToBigEndian<qint64>((*entry).value(), out);
        out += 8;
    }
    return bytes;
}

QByteArray serialise_free_rows(const QList<qint64>& free_rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << free_rows;
    return bytes;
}
}

// Which rows are taken, while the index and free-rows files are checked: a
// bit per row where the table is of a usual size, a set beyond that.
class bw_table::row_set
{
public:
    explicit row_set(qint64 rows) : use_bits(rows <= (qint64(1) << 28))
    {
        if (use_bits)
            bits.resize(int(rows));
    }
    bool contains(qint64 row) const { return use_bits ? bits.testBit(int(row)) : set.contains(row); }
    void insert(qint64 row)
    {
        if (use_bits)
            bits.setBit(int(row));
        else
            set.insert(row);
    }

private:
    bool use_bits;
    QBitArray bits;
    QSet<qint64> set;
};

// The index file: a quint32 count, then per entry a QString (quint32 byte
// length, UTF-16 big-endian) and a qint64 row. Every count and length is
// checked against what is left of the file before anything is allocated.
bool bw_table::read_index_files(QString& problem)
{
    problem.clear();
    index.clear();
    free_rows.clear();
    free_rows_file_current = false;
    const QString path = base_path + index_suffix;
    if (!QFileInfo::exists(path))
        return false;
    problem = QStringLiteral("The hash file was found but could not be read: ") + base_path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() < 4)
        return false;
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    const quint32 count = qFromBigEndian<quint32>(at);
    at += 4;
    if (qint64(count) * 12 > end - at)
        return false;
    QHash<QString, qint64> read_index;
    read_index.reserve(int(count));
    row_set rows(row_count);
    // Opening has read the last block already, so its rows are checked for
    // free: an indexed row must hold a line.
    const qint64 last_start = current_block >= 0 ? current_block * lines_per_block : row_count;
    for (quint32 i = 0; i < count; ++i)
    {
        if (end - at < 4)
            return false;
        const quint32 length = qFromBigEndian<quint32>(at);
        at += 4;
        if (length == 0 || length == 0xFFFFFFFFu || (length & 1u) || qint64(length) + 8 > end - at)
            return false;
        QString key(int(length / 2), Qt::Uninitialized);
        qFromBigEndian<ushort>(at, key.size(), key.data());
        at += length;
        const qint64 row = qFromBigEndian<qint64>(at);
        at += 8;
        if (row < 0 || row >= row_count || rows.contains(row) || read_index.contains(key))
            return false;
        if (row >= last_start && lines.at(int(row - last_start)).isEmpty())
        {
            problem = QStringLiteral("The hash file names an empty row and has been recreated: ") + base_path
                      + QStringLiteral(" Row: ") + QString::number(row);
            return false;
        }
        read_index.insert(key, row);
        rows.insert(row);
    }
    if (at != end)
        return false;
    if (!read_free_rows_file(rows, problem))
        return false;
    index = read_index;
    problem.clear();
    return true;
}

// The free-rows file: a quint32 count and as many qint64 rows, nothing more;
// none of them may be indexed. A missing file is an empty list.
bool bw_table::read_free_rows_file(const row_set& indexed_rows, QString& problem)
{
    const QString path = base_path + free_rows_suffix;
    if (!QFileInfo::exists(path))
        return true;
    problem = QStringLiteral("The hash file failed a check of unused rows and has been recreated: ") + base_path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        problem = QStringLiteral("The unused file was found but could not be read: ") + base_path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() < 4)
        return false;
    const quint32 count = qFromBigEndian<quint32>(bytes.constData());
    if (qint64(count) * 8 != bytes.size() - 4)
        return false;
    QList<qint64> rows;
    rows.reserve(int(count));
    row_set seen(row_count);
    const qint64 last_start = current_block >= 0 ? current_block * lines_per_block : row_count;
    for (quint32 i = 0; i < count; ++i)
    {
        const qint64 row = qFromBigEndian<qint64>(bytes.constData() + 4 + 8 * i);
        if (row < 0 || row >= row_count || seen.contains(row) || indexed_rows.contains(row))
            return false;
        if (row >= last_start && !lines.at(int(row - last_start)).isEmpty())
            return false;
        seen.insert(row);
        rows.append(row);
    }
    free_rows = rows;
    free_rows_file_current = true;
    return true;
}

// Rebuilding reads every block: an empty line is a free row, a line with a
// bwid goes into the index, a line that decodes to no bwid is cleared.
// Lines that cannot be deciphered are left as they are, neither indexed nor
// free, so nothing unreadable is ever overwritten. An id found on two rows
// keeps the row that known_rows (the index before the rebuild) gives it, else
// its first row: the index knew the last write acknowledged for it.
void bw_table::rebuild(const QHash<QString, qint64>& known_rows)
{
    index.clear();
    free_rows.clear();
    free_rows_file_current = false;
    bool complete = drop_index_file();
    // Rows of blocks already passed that lost their id to a later row.
    QList<qint64> clear_later;
    for (qint64 j = 0; j < block_count; ++j)
    {
        if (!read_file(j))
        {
            complete = false;
            continue;
        }
        const bool last = j == block_count - 1;
        bool changed = false;
        if (!last && lines.size() != lines_per_block)
        {
            log(log_critical, QStringLiteral("Chunk ") + QString::number(j) + QStringLiteral(" in table: ") + base_path
                                  + QStringLiteral(" is not the correct size. It should be: ")
                                  + QString::number(lines_per_block) + QStringLiteral(", but it is: ")
                                  + QString::number(lines.size()));
            while (lines.size() < lines_per_block)
            {
                lines.append(QString());
                changed = true;
            }
        }
        if (lines.size() > lines_per_block)
            log(log_critical, QStringLiteral("Lines beyond the block size are ignored in chunk ") + QString::number(j)
                                  + QStringLiteral(" of table: ") + base_path);
        if (keep_decoded)
            while (decoded_lines.size() < lines.size())
                decoded_lines.append(QString());
        auto clear_line = [&](int k) {
            lines[k] = QString();
            if (keep_decoded)
                decoded_lines[k] = QString();
            free_rows.append(j * lines_per_block + k);
            changed = true;
        };
        const int usable = int(qMin<qint64>(lines.size(), lines_per_block));
        for (int k = 0; k < usable; ++k)
        {
            const qint64 row = j * lines_per_block + k;
            if (lines.at(k).isEmpty())
            {
                free_rows.append(row);
                continue;
            }
            bool ok = true;
            const QString decoded = decode_line(lines.at(k), &ok);
            if (!ok)
            {
                log(log_critical, QStringLiteral("Line in table could not be deciphered and is left as it is. Path: ")
                                      + base_path + QStringLiteral(" Row: ") + QString::number(row));
                continue;
            }
            const QString bwid = decoded.isEmpty() ? QString() : bw_tag_record(decoded).get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
            {
                // Records hold passwords: the log gets the line's length, never its text.
                if (!decoded.isEmpty())
                    log(log_critical, QStringLiteral("Line in table found without bwid. Path: ") + base_path
                                          + QStringLiteral(" Row: ") + QString::number(row)
                                          + QStringLiteral(" Line length: ") + QString::number(decoded.size()));
                clear_line(k);
                continue;
            }
            const auto found = index.find(bwid);
            if (found != index.end())
            {
                qint64 cleared = row;
                if (known_rows.value(bwid, -1) == row)
                {
                    cleared = found.value();
                    found.value() = row;
                    if (keep_decoded)
                        decoded_lines[k] = decoded;
                }
                log(log_critical, QStringLiteral("Line in table repeats a bwid already found and is cleared. Path: ")
                                      + base_path + QStringLiteral(" Row: ") + QString::number(cleared)
                                      + QStringLiteral(" bwid: ") + bwid);
                if (cleared / lines_per_block == j)
                    clear_line(int(cleared - j * lines_per_block));
                else
                    clear_later.append(cleared);
                continue;
            }
            index.insert(bwid, row);
            if (keep_decoded)
                decoded_lines[k] = decoded;
        }
        if (changed && !store_current_block(true))
            complete = false;
    }
    std::sort(clear_later.begin(), clear_later.end());
    for (int i = 0; i < clear_later.size();)
    {
        const qint64 j = clear_later.at(i) / lines_per_block;
        if (!read_file(j))
        {
            // Left as it is, its row is neither indexed nor free.
            complete = false;
            while (i < clear_later.size() && clear_later.at(i) / lines_per_block == j)
                ++i;
            continue;
        }
        for (; i < clear_later.size() && clear_later.at(i) / lines_per_block == j; ++i)
        {
            const int k = int(clear_later.at(i) - j * lines_per_block);
            lines[k] = QString();
            if (keep_decoded && k < decoded_lines.size())
                decoded_lines[k] = QString();
            free_rows.append(clear_later.at(i));
        }
        if (!store_current_block(true))
            complete = false;
    }
    index_from_blocks = true;
    block_writes_at_rebuild = block_writes;
    // While a block cannot be read or written, the index stays unwritten so
    // that the next opening looks at the blocks again. Inside a batch it is
    // written by end_batch, once the batch's blocks are durable.
    if (complete && unreadable_blocks.isEmpty())
    {
        if (!batch)
            save_index_files();
    }
    else
        log(log_critical, QStringLiteral("Table rebuilt without saving its index, a block could not be read or written: ")
                              + base_path);
}

// A row that does not hold what the index or the free list says shows that
// the index file was trusted wrongly: the index and free rows are made again
// from the blocks. False when that cannot help: the table is closed, its
// batch has failed, or nothing was written since the index was last made
// from the blocks.
bool bw_table::rebuild_at_use(qint64 row)
{
    if (closed || (batch && batch_failed))
        return false;
    if (index_from_blocks && block_writes == block_writes_at_rebuild)
        return false;
    if (!flush_dirty_block())
        return false;
    log(log_critical, QStringLiteral("Table row does not match its hash file, which is rebuilt from the blocks: ")
                          + base_path + QStringLiteral(" Row: ") + QString::number(row));
    rebuild_from_files();
    return true;
}

// The blocks counted and read again, the rows the index knew kept.
void bw_table::rebuild_from_files()
{
    const QHash<QString, qint64> known_rows = index;
    current_block = -1;
    lines.clear();
    decoded_lines.clear();
    layouts.clear();
    unreadable_blocks.clear();
    count_rows();
    rebuild(known_rows);
}

bool bw_table::save_hash()
{
    if (closed)
        return false;
    if (!flush_dirty_block())
        return false;
    return save_index_files();
}

bool bw_table::drop_index_file()
{
    index_file_current = false;
    if (table_files::remove_file_durably(base_path + index_suffix, folder))
        return true;
    log(log_critical, QStringLiteral("Table could not remove its index file: ") + base_path + index_suffix);
    return false;
}

// Free rows first, index last: an index file on disk always stands for a
// table whose blocks and free-rows file are already in place. Neither rename
// needs its folder synced: the blocks are durable already, and an index file
// that a crash takes away only means a rebuild.
bool bw_table::save_index_files()
{
    // An index made without some block's lines would hide its records for
    // good; without an index file the next opening looks at the blocks again.
    if (!unreadable_blocks.isEmpty())
        return true;
    if (!free_rows_file_current)
    {
        const QByteArray bytes = serialise_free_rows(free_rows);
        if (!table_files::write_whole_file(base_path + free_rows_suffix, table_files::bytes_content(bytes)))
        {
            log(log_critical,
                QStringLiteral("Table save_hash asked to write an unused rows file that could not be written ")
                    + base_path + free_rows_suffix);
            return false;
        }
        free_rows_file_current = true;
    }
    const QByteArray bytes = serialise_index(index);
    if (!table_files::write_whole_file(base_path + index_suffix, table_files::bytes_content(bytes)))
    {
        log(log_critical, QStringLiteral("Table save_hash asked to write a hash file that could not be written ")
                              + base_path + index_suffix);
        return false;
    }
    index_file_current = true;
    return true;
}
