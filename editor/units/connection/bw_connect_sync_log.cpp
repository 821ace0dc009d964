// The sync log and its files: cache.bwc with the positions of the tables it
// vouches for, unsettled.bwc with the tables left out to be asked for whole,
// and the check numbers of changed objects.

#include "bw_connect.h"

#include "bw_table.h"

#include <QFile>
#include <QSet>

namespace
{
// Beside cache.bwc: the tables it leaves out.
const QString unsettled_file_name = QStringLiteral("unsettled.bwc");

// The check number folds back into 900000002 .. 1000000000 whenever it passes 1000000000.
quint64 fold(quint64 value)
{
    if (value > 1000000000ULL)
        value = ((value - 1000000001ULL) % 99999999ULL) + 900000002ULL;
    return value;
}

QString entry_text(const sync_table_entry& entry)
{
    return QStringLiteral("<sync_log>\n<db_name>") + entry.db_name + QStringLiteral("</db_name>\n<table_name>")
           + entry.table_name + QStringLiteral("</table_name>\n<max>") + QString::number(entry.max)
           + QStringLiteral("</max>\n<min>") + QString::number(entry.min) + QStringLiteral("</min>\n</sync_log>\n");
}

bool same_names(const QStringList& a, const QStringList& b)
{
    return QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}
}

// ---------------------------------------------------------------------------
// The sync log text and the check numbers.

QList<sync_table_entry> bw_connect::parse_sync_log(QString text)
{
    QList<sync_table_entry> list;
    const bw_tag_record record(text);
    qint64 position = 0;
    for (int n = 0; n < sync_table_entry::max_entries; ++n)
    {
        const QString element = record.read_tag_at(position, QStringLiteral("sync_log"));
        if (element.isEmpty())
            break;
        const bw_tag_record entry_record(element);
        sync_table_entry entry;
        entry.db_name = entry_record.get_tag(QStringLiteral("db_name"));
        entry.table_name = entry_record.get_tag(QStringLiteral("table_name"));
        entry.max = entry_record.get_tag_int(QStringLiteral("max"), -1);
        entry.min = entry_record.get_tag_int(QStringLiteral("min"), 0);
        if (sync_table_entry::find(list, entry.table_name, entry.db_name))
            continue;
        list.append(entry);
    }
    return list;
}

QString bw_connect::sync_log_text(const QList<sync_table_entry>& list)
{
    QString text;
    for (const sync_table_entry& entry : list)
        text += entry_text(entry);
    text += QStringLiteral("<last_sync>") + current_time().toString(QStringLiteral("yyyyMMddhhmmss"))
            + QStringLiteral("</last_sync>\n");
    return text;
}

QString bw_connect::settled_sync_log() const
{
    if (local_data.cache_record.data.isEmpty())
        return QString();
    QString text;
    for (const sync_table_entry& entry : local_data.sync_list)
        if (!unsettled_tables.contains(entry.table_name))
            text += entry_text(entry);
    const QString last_sync = local_data.cache_record.get_tag(QStringLiteral("last_sync"));
    if (!last_sync.isEmpty())
        text += QStringLiteral("<last_sync>") + last_sync + QStringLiteral("</last_sync>\n");
    return text;
}

QString bw_connect::check_total(QString record, QStringList keys)
{
    const bw_tag_record source(record);
    quint64 value = 1;
    for (const QString& key : keys)
    {
        const QByteArray bytes = source.get_tag(key).toUtf8();
        for (const char byte : bytes)
        {
            const uchar b = uchar(byte);
            if (b >= 1 && b <= 127)
                value = fold(value * b);
        }
    }
    return QString::number(value);
}

QString bw_connect::check_s_total(QString record, QStringList keys)
{
    const bw_tag_record source(record);
    quint64 value = 1;
    for (const QString& key : keys)
    {
        qint64 position = 0;
        for (int n = 0; n < 100; ++n)
        {
            const QString element = source.read_tag_at(position, key);
            if (element.isEmpty())
                break;
            const QByteArray bytes = element.toUtf8();
            for (const char byte : bytes)
            {
                const uchar b = uchar(byte);
                if (b >= 1 && b <= 127)
                    value = fold(value + b);
            }
        }
    }
    return QString::number(value);
}

// The tables named in unsettled.bwc.
QStringList bw_connect::stored_unsettled_tables()
{
    QStringList names;
    if (local_data.local_folder.isEmpty())
        return names;
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + unsettled_file_name);
    if (stored.is_empty())
        return names;
    const bw_tag_record text(cipher.decrypt_text(stored.data.toUtf8()));
    for (const QString& name : text.get_tag(QStringLiteral("unsettled_tables")).split(QLatin1Char(',')))
        if (sync_table_entry::is_data_type(name) && !names.contains(name))
            names.append(name);
    return names;
}

bool bw_connect::write_unsettled_tables(const QStringList& names)
{
    const QString path = local_data.local_folder + unsettled_file_name;
    if (names.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    return bw_tag_record::write_file_atomically(
        path,
        cipher.encrypt_text(QStringLiteral("<unsettled_tables>") + names.join(QLatin1Char(','))
                            + QStringLiteral("</unsettled_tables>"))
            .toUtf8(),
        true);
}

// cache_record and cache.bwc. A table whose blocks or positions came in a
// download that has not ended whole is left out, so that after a crash the
// next log-on asks for it again instead of trusting half-written blocks; the
// tables left out are named in unsettled.bwc beside it, so that the next
// log-on, in this run or the next, asks for them whole.
//
// A table leaves cache.bwc only once unsettled.bwc names it, and leaves
// unsettled.bwc only once cache.bwc holds it again: killed between the
// writes, the next log-on finds the table in one or the other.
void bw_connect::store_sync_log()
{
    QList<sync_table_entry> settled;
    for (const sync_table_entry& entry : local_data.sync_list)
        if (!unsettled_tables.contains(entry.table_name))
            settled.append(entry);
    local_data.cache_record.data = sync_log_text(settled);
    if (local_data.local_folder.isEmpty())
        return;
    bw_tag_record::make_folder(local_data.local_folder);

    const QStringList on_disk = stored_unsettled_tables();
    QStringList named = unsettled_tables;
    for (const QString& name : on_disk)
        if (!named.contains(name))
            named.append(name);
    int step = 0;
    if (!same_names(named, on_disk))
    {
        if (!write_unsettled_tables(named))
        {
            // cache.bwc keeps the tables it holds rather than lose them.
            log_line(QStringLiteral("unable to open file for writing: ") + local_data.local_folder + unsettled_file_name);
            return;
        }
        sync_log_file_written(unsettled_file_name, ++step);
    }
    const QString path = local_data.local_folder + QStringLiteral("cache.bwc");
    if (!bw_tag_record::write_file_atomically(path, cipher.encrypt_text(local_data.cache_record.data).toUtf8(), true))
    {
        log_line(QStringLiteral("unable to open file for writing: ") + path);
        return;
    }
    sync_log_file_written(QStringLiteral("cache.bwc"), ++step);
    if (!same_names(unsettled_tables, named))
    {
        if (write_unsettled_tables(unsettled_tables))
            sync_log_file_written(unsettled_file_name, ++step);
        else
            log_line(QStringLiteral("unable to open file for writing: ") + local_data.local_folder + unsettled_file_name);
    }
}

void bw_connect::sync_log_file_written(const QString& file_name, int step)
{
    Q_UNUSED(file_name)
    Q_UNUSED(step)
}

void bw_connect::stale_block_removed(const QString& table_type, qint64 block)
{
    Q_UNUSED(table_type)
    Q_UNUSED(block)
}

QList<qint64> bw_connect::list_block_files(const QString& folder, const QList<qint64>& kept)
{
    return bw_table::block_files_except(folder, kept);
}

// Leaves a table out of cache.bwc; with `downloaded` the end of the download
// that brings its blocks or positions settles it again.
void bw_connect::unsettle_table(const QString& table_type, bool downloaded, bool save_now)
{
    if (downloaded && !downloaded_tables.contains(table_type))
        downloaded_tables.append(table_type);
    if (unsettled_tables.contains(table_type))
        return;
    unsettled_tables.append(table_type);
    if (save_now)
        store_sync_log();
}

// The blocks and positions of the given tables are all on disk.
void bw_connect::settle_tables(const QStringList& tables)
{
    bool changed = false;
    for (const QString& table : tables)
    {
        changed = unsettled_tables.removeAll(table) > 0 || changed;
        downloaded_tables.removeAll(table);
    }
    if (changed)
        store_sync_log();
}

void bw_connect::load_unsettled_tables()
{
    for (const QString& name : stored_unsettled_tables())
        if (!unsettled_tables.contains(name))
            unsettled_tables.append(name);
}
