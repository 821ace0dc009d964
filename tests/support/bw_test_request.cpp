/*
 * Looks values up in a received request: header searches ignore case and take the first match,
 * while tag values are read from the deciphered command text.
 */
#include "bw_test_request.h"

#include "bw_tag_record.h"

QByteArray bw_test_request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool bw_test_request::has_header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString bw_test_request::get(const QString& key) const
{
    return bw_tag_record(message).get_tag(key);
}

QHash<QString, qint64> bw_test_request::sync_positions(const QString& db_name) const
{
    QHash<QString, qint64> positions;
    const bw_tag_record sent(get(QStringLiteral("editor_sync_data")));
    qint64 position = 0;
    // At most 500 entries are read, and the loop relies on read_tag_at moving `position` past each
    // one. Entries of other databases are skipped; a table named twice keeps its last max.
    for (int i = 0; i < 500; ++i)
    {
        const bw_tag_record entry(sent.read_tag_at(position, QStringLiteral("sync_log")));
        if (entry.is_empty())
            break;
        if (entry.get_tag(QStringLiteral("db_name")) == db_name)
            positions.insert(entry.get_tag(QStringLiteral("table_name")), entry.get_tag_int(QStringLiteral("max"), -1));
    }
    return positions;
}
