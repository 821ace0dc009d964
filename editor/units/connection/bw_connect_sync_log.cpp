// The sync log and its files: cache.bwc with the positions of the tables it
// vouches for, unsettled.bwc with the tables left out to be asked for whole,
// and the check numbers of changed objects.

#include "bw_connect.h"

#include <QFile>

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
    {
        text += QStringLiteral("<sync_log>\n<db_name>") + entry.db_name + QStringLiteral("</db_name>\n<table_name>")
                + entry.table_name + QStringLiteral("</table_name>\n<max>") + QString::number(entry.max)
                + QStringLiteral("</max>\n<min>") + QString::number(entry.min) + QStringLiteral("</min>\n</sync_log>\n");
    }
    text += QStringLiteral("<last_sync>") + current_time().toString(QStringLiteral("yyyyMMddhhmmss"))
            + QStringLiteral("</last_sync>\n");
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

// cache_record and cache.bwc. A table whose blocks or positions came in a
// download that has not ended whole is left out, so that after a crash the
// next log-on asks for it again instead of trusting half-written blocks.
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
    const QString path = local_data.local_folder + QStringLiteral("cache.bwc");
    if (!bw_tag_record::write_file_atomically(path, cipher.encrypt_text(local_data.cache_record.data).toUtf8(), true))
        log_line(QStringLiteral("unable to open file for writing: ") + path);

    // The tables left out are named beside it, so that the next log-on, in
    // this run or the next, asks for them whole.
    const QString unsettled = local_data.local_folder + unsettled_file_name;
    if (unsettled_tables.isEmpty())
    {
        if (QFile::exists(unsettled))
            QFile::remove(unsettled);
    }
    else if (!bw_tag_record::write_file_atomically(
                 unsettled,
                 cipher.encrypt_text(QStringLiteral("<unsettled_tables>") + unsettled_tables.join(QLatin1Char(','))
                                     + QStringLiteral("</unsettled_tables>"))
                     .toUtf8(),
                 true))
        log_line(QStringLiteral("unable to open file for writing: ") + unsettled);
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
    if (local_data.local_folder.isEmpty())
        return;
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + unsettled_file_name);
    if (stored.is_empty())
        return;
    const bw_tag_record names(cipher.decrypt_text(stored.data.toUtf8()));
    for (const QString& name : names.get_tag(QStringLiteral("unsettled_tables")).split(QLatin1Char(',')))
        if (sync_table_entry::is_data_type(name) && !unsettled_tables.contains(name))
            unsettled_tables.append(name);
}
