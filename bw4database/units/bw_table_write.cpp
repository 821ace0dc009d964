// Writing and removing records, and writing blocks.
#include "bw_table.h"
#include "table_files.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace
{
// The lines joined by the separator, as UTF-8; notes where each line starts.
table_files::content lines_content(const QStringList& lines, const QByteArray& separator, QVector<qint64>& starts,
                                   qint64& size)
{
    return [&lines, &separator, &starts, &size](QIODevice& device) {
        starts.clear();
        starts.reserve(lines.size());
        size = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
            {
                if (device.write(separator) != separator.size())
                    return false;
                size += separator.size();
            }
            starts.append(size);
            const QByteArray bytes = lines.at(i).toUtf8();
            if (device.write(bytes) != bytes.size())
                return false;
            size += bytes.size();
        }
        return true;
    };
}
}

QString bw_table::write_record(QString record)
{
    if (closed)
    {
        log(log_critical, QStringLiteral("Table asked to write after it was closed: ") + base_path);
        return QString();
    }
    if (batch && batch_failed)
        return QString();
    QString bwid = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    if (bwid.isEmpty())
    {
        bwid = bw_tag_record::unique_id(id_prefix);
        record = QStringLiteral("\n<bwid>") + bwid + QStringLiteral("</bwid>\n") + record;
    }
    // A plain line is stored as it stands: the separator would split its
    // block, and the marker would make it read back as enciphered. The log
    // gets the length only; records hold passwords.
    if (encoding == encryption_plain)
    {
        QString reason;
        if (record.contains(QLatin1String(line_separator.constData(), line_separator.size())))
            reason = QStringLiteral("the block separator");
        else if (marker_matcher.indexIn(record) >= 0)
            reason = QStringLiteral("the cipher marker");
        if (!reason.isEmpty())
        {
            log(log_critical, QStringLiteral("Table refused a plain record that holds ") + reason + QStringLiteral(": ")
                                  + base_path + QStringLiteral(" Record length: ") + QString::number(record.size()));
            return QString();
        }
    }
    const QString encoded = encode_field(record);
    if (encoded.isEmpty())
    {
        log(log_critical, QStringLiteral("Table could not encode a record and did not write it: ") + base_path);
        return QString();
    }

    bool is_new = true;
    bool from_free_list = false;
    qint64 row = 0;
    qint64 line = 0;
    // The row must be what the index or the free list says it is: the line
    // of this id, or an empty line (or the next line of its block) for a new
    // record. Anything else rebuilds the index from the blocks, once; a free
    // row that is still unusable after that is dropped from the free list.
    for (bool retried = false;;)
    {
        const auto known = index.constFind(bwid);
        is_new = known == index.constEnd();
        from_free_list = is_new && !free_rows.isEmpty();
        row = !is_new ? known.value() : (from_free_list ? free_rows.first() : row_count);
        const qint64 block = row / lines_per_block;
        line = row - block * lines_per_block;
        bool usable = false;
        if (is_new)
        {
            if (!read_file(block))
            {
                log(log_critical, QStringLiteral("Table did not write to a block that could not be read: ") + base_path
                                      + QString::number(block));
                return QString();
            }
            usable = line == lines.size() || (line < lines.size() && lines.at(int(line)).isEmpty());
        }
        else
        {
            const row_check check = check_row(row, bwid);
            if (check == row_check::not_read)
            {
                log(log_critical, QStringLiteral("Table did not write to a block that could not be read: ") + base_path
                                      + QString::number(block));
                return QString();
            }
            // An empty line on the id's own row is still its row and can take it.
            usable = check == row_check::holds_id || (retried && check == row_check::empty);
        }
        // Making a block current may have written the batch's previous block.
        if (batch && batch_failed)
            return QString();
        if (usable)
            break;
        if (!retried)
        {
            retried = true;
            if (rebuild_at_use(row))
                continue;
            if (batch && batch_failed)
                return QString();
            if (!is_new)
                continue;   // once more without a rebuild, so an empty own row is taken
        }
        if (from_free_list)
        {
            log(log_critical, QStringLiteral("Table dropped a free row that does not hold an empty line: ") + base_path
                                  + QStringLiteral(" Row: ") + QString::number(row));
            free_rows.removeFirst();
            free_rows_file_current = false;
            continue;
        }
        log(log_critical, QStringLiteral("Table attempted to write to a block beyond its current size: ") + base_path);
        return QString();
    }

    if (is_new && index_file_current && !drop_index_file())
    {
        log(log_critical, QStringLiteral("Table could not remove its index file before a write: ") + base_path);
        return QString();
    }

    if (keep_decoded)
        while (decoded_lines.size() < lines.size())
            decoded_lines.append(QString());
    const bool appended = line == lines.size();
    QString old_line;
    QString old_decoded;
    if (!appended)
    {
        old_line = lines.at(int(line));
        lines[int(line)] = encoded;
        if (keep_decoded)
        {
            old_decoded = decoded_lines.at(int(line));
            decoded_lines[int(line)] = record;
        }
    }
    else
    {
        lines.append(encoded);
        if (keep_decoded)
            decoded_lines.append(record);
    }
    if (is_new)
    {
        index.insert(bwid, row);
        if (from_free_list)
        {
            free_rows.removeFirst();
            free_rows_file_current = false;
        }
        else
            ++row_count;
    }

    if (batch)
    {
        block_dirty = true;
        return bwid;
    }
    if (!store_current_block(true))
    {
        if (appended)
        {
            lines.removeLast();
            if (keep_decoded)
                decoded_lines.removeLast();
        }
        else
        {
            lines[int(line)] = old_line;
            if (keep_decoded)
                decoded_lines[int(line)] = old_decoded;
        }
        if (is_new)
        {
            index.remove(bwid);
            if (from_free_list)
                free_rows.prepend(row);
            else
                --row_count;
        }
        if (!index_file_current)
            save_index_files();
        return QString();
    }
    if (blocks_past_gap)
        take_in_blocks_past_gap();
    if (!index_file_current && !save_index_files())
        return QString();
    return bwid;
}

bool bw_table::remove_record(QString bwid)
{
    for (bool retried = false;; retried = true)
    {
        const auto it = index.constFind(bwid);
        if (it == index.constEnd())
            return false;
        const qint64 row = it.value();
        if (closed || (batch && batch_failed))
            return remove_record_at(row, bwid);
        const row_check check = check_row(row, bwid);
        if (check == row_check::holds_id)
            return remove_record_at(row, bwid);
        if (check == row_check::not_read)
            return false;
        // The row is not this id's: clearing it could take another record.
        if (retried || !rebuild_at_use(row))
            return false;
    }
}

bool bw_table::remove_record_at(qint64 row)
{
    return remove_record_at(row, QString());
}

bool bw_table::remove_record_at(qint64 row, QString bwid)
{
    if (closed)
    {
        log(log_critical, QStringLiteral("Table asked to delete after it was closed: ") + base_path);
        return false;
    }
    if (batch && batch_failed)
        return false;
    if (row < 0)
        return false;
    if (row >= row_count)
    {
        log(log_critical, QStringLiteral("Table asked to delete a record beyond the maximum number of records: ")
                              + base_path);
        return false;
    }
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    if (!read_file(block) || (batch && batch_failed))
        return false;
    if (line >= lines.size())
    {
        log(log_critical, QStringLiteral("Table asked for a record beyond the number of lines in the block: ")
                              + base_path);
        return false;
    }
    // An empty line is already a free row; freeing it again would hand it out twice.
    if (lines.at(int(line)).isEmpty())
        return false;

    // Only ids that really point at this row leave the index: a wrong bwid
    // must not unhook a record that lives elsewhere.
    QStringList ids;
    if (!bwid.isEmpty() && index.value(bwid, -1) == row)
        ids.append(bwid);
    const QString stored_id = bw_tag_record(decode_field(lines.at(int(line)))).get_tag(QStringLiteral("bwid"));
    if (!stored_id.isEmpty() && stored_id != bwid && index.value(stored_id, -1) == row)
        ids.append(stored_id);

    if (index_file_current && !drop_index_file())
    {
        log(log_critical, QStringLiteral("Table could not remove its index file before a removal: ") + base_path);
        return false;
    }

    const QString old_line = lines.at(int(line));
    const QString old_decoded = keep_decoded && line < decoded_lines.size() ? decoded_lines.at(int(line)) : QString();
    for (const QString& id : ids)
        index.remove(id);
    lines[int(line)] = QString();
    if (keep_decoded && line < decoded_lines.size())
        decoded_lines[int(line)] = QString();
    free_rows.append(row);
    free_rows_file_current = false;

    if (batch)
    {
        block_dirty = true;
        return true;
    }
    if (!store_current_block(true))
    {
        lines[int(line)] = old_line;
        if (keep_decoded && line < decoded_lines.size())
            decoded_lines[int(line)] = old_decoded;
        for (const QString& id : ids)
            index.insert(id, row);
        free_rows.removeLast();
        save_index_files();
        return false;
    }
    return save_index_files();
}

bool bw_table::write_block()
{
    if (closed || current_block < 0)
        return false;
    if (index_file_current && !drop_index_file())
        return false;
    if (!store_current_block(!batch))
        return false;
    block_dirty = false;
    return save_hash();
}

// Writes the current block whole. Inside a batch a new block file is synced,
// and the folder, once at the end; a block file that already holds records is
// always synced before it replaces the old one.
bool bw_table::store_current_block(bool durable)
{
    if (current_block < 0)
        return false;
    block_layout layout;
    const table_files::content content = lines_content(lines, line_separator, layout.starts, layout.file_size);
    const QString path = block_path(current_block);
    bool stored = false;
    if (durable)
        stored = table_files::write_whole_file(path, content) && table_files::sync_folder(folder);
    else if (QFileInfo::exists(path))
        stored = table_files::write_whole_file(path, content);
    else
    {
        stored = table_files::write_new_file_unsynced(path, content);
        if (stored)
            unsynced_files.append(path);
    }
    if (!stored)
    {
        log(log_critical, QStringLiteral("Table write_block asked to write a file that could not be written: ")
                              + base_path + QString::number(current_block));
        layouts.remove(current_block);
        return false;
    }
    layouts.insert(current_block, layout);
    if (current_block >= block_count)
    {
        block_count = current_block + 1;
        // Block files past a missing number (a download cut off leaves
        // them) were out of sight; now that the gap is filled the next
        // opening counts them, so the index must hold their records too.
        if (QFileInfo::exists(block_path(block_count)))
            blocks_past_gap = true;
    }
    ++block_writes;
    return true;
}

void bw_table::take_in_blocks_past_gap()
{
    blocks_past_gap = false;
    log(log_critical, QStringLiteral("Block files past a missing number join the table once the gap is filled: ")
                          + base_path);
    rebuild_from_files();
}

bool bw_table::flush_dirty_block()
{
    if (!block_dirty)
        return true;
    block_dirty = false;
    if (store_current_block(false))
        return true;
    batch_failed = true;
    return false;
}

bool bw_table::replace_block_file(QString folder_name, qint64 block, QString table_data)
{
    return replace_block_file(folder_name, block, table_data.toUtf8());
}

// The block as UTF-8 bytes: a pack's block never needs a text copy of itself.
bool bw_table::replace_block_file(QString folder_name, qint64 block, const QByteArray& bytes)
{
    const QString table = folder_without_slash(folder_name);
    if (block < 0 || !table_files::make_folder(table))
        return false;
    const QString base = table + QLatin1Char('/') + QFileInfo(table).fileName();
    if (!table_files::remove_file_durably(base + index_suffix, table))
        return false;
    return table_files::write_whole_file(base + QString::number(block) + QStringLiteral(".bwdb"),
                                         table_files::bytes_content(bytes))
           && table_files::sync_folder(table);
}

QList<qint64> bw_table::block_files_except(QString folder_name, const QList<qint64>& kept)
{
    QList<qint64> found;
    const QString table = folder_without_slash(folder_name);
    const QString name = QFileInfo(table).fileName();
    const QString extension = QStringLiteral(".bwdb");
    const QSet<qint64> kept_set(kept.cbegin(), kept.cend());
    const QStringList files = QDir(table).entryList({name + QStringLiteral("*") + extension}, QDir::Files);
    for (const QString& file : files)
    {
        const QString digits = file.mid(name.size(), file.size() - name.size() - extension.size());
        bool ok = !digits.isEmpty();
        for (const QChar ch : digits)
            ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        const qint64 number = ok ? digits.toLongLong(&ok) : -1;
        if (ok && !kept_set.contains(number))
            found.append(number);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool bw_table::remove_block_files_except(QString folder_name, const QList<qint64>& kept)
{
    return remove_block_files(folder_name, block_files_except(folder_name, kept));
}

bool bw_table::remove_block_files(QString folder_name, QList<qint64> blocks,
                                  const std::function<void(qint64)>& removed)
{
    if (blocks.isEmpty())
        return true;
    const QString table = folder_without_slash(folder_name);
    const QString base = table + QLatin1Char('/') + QFileInfo(table).fileName();
    if (!table_files::remove_file_durably(base + index_suffix, table))
        return false;
    // From the last, so that the blocks left are numbered without a gap.
    std::sort(blocks.begin(), blocks.end());
    for (int i = blocks.size() - 1; i >= 0; --i)
    {
        if (!table_files::remove_file_durably(base + QString::number(blocks.at(i)) + QStringLiteral(".bwdb"), table))
            return false;
        if (removed)
            removed(blocks.at(i));
    }
    return true;
}
