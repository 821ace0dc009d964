/*
 * Turns account records into entries whose fields are parsed once, and answers finds from those
 * fields. A full entry keeps the record text and the lower-cased search keys; a light one fills
 * neither, so on it the text finds match nothing but an empty find text. The sorted list is made
 * of light entries and so needs each record's text beside them.
 */
#include "account_entry.h"

#include <algorithm>

namespace
{
qint64 number(const bw_tag_record& record, const char* key)
{
    return record.get_tag_int(QLatin1String(key), 0);
}
} // namespace

account_entry account_entry::full(const QString& record_text, bool at_set_up)
{
    account_entry entry;
    entry.record.data = record_text;
    const bw_tag_record& record = entry.record;
    entry.bwid = record.get_tag(QStringLiteral("bwid"));
    entry.name = record.get_tag(QStringLiteral("name"));
    entry.name_lower = entry.name.toLower();
    entry.id_number = record.get_tag(QStringLiteral("id_number"));
    entry.id_number_lower = entry.id_number.toLower();
    entry.expiry = number(record, "expiry");
    entry.maximum_users = number(record, "maximum_users");
    entry.result_credits = number(record, "result_credits");
    entry.maximum_logged_on_users = number(record, "maximum_logged_on_users");
    entry.number_of_users = number(record, "number_of_users");
    entry.number_of_results = number(record, "number_of_results");
    // At set-up a special account gets status 1 even if its record stores another. With at_set_up
    // false a stored special of 1 is ignored and the status is read as usual. A missing status
    // gives -2, the field's own starting value.
    entry.special = at_set_up && record.get_tag_int(QStringLiteral("special")) == 1;
    entry.status = entry.special ? 1 : int(record.get_tag_int(QStringLiteral("status"), -2));
    return entry;
}

account_entry account_entry::light(const QString& record_text)
{
    const bw_tag_record record(record_text);
    account_entry entry;
    entry.bwid = record.get_tag(QStringLiteral("bwid"));
    entry.name = record.get_tag(QStringLiteral("name"));
    entry.status = int(record.get_tag_int(QStringLiteral("status"), -2));
    entry.special = record.get_tag_int(QStringLiteral("special")) == 1;
    return entry;
}

QList<account_entry> account_entry::light_list(const QStringList& record_texts)
{
    // A light entry does not hold its record, so the text travels beside it to settle equal names.
    struct keyed
    {
        account_entry entry;
        QString text;
    };
    QList<keyed> items;
    for (const QString& text : record_texts)
    {
        account_entry entry = light(text);
        if (!entry.bwid.isEmpty())
            items.append({entry, text});
    }
    std::stable_sort(items.begin(), items.end(), [](const keyed& a, const keyed& b) {
        if (a.entry.special != b.entry.special)
            return a.entry.special;
        const int names = QString::compare(a.entry.name, b.entry.name, Qt::CaseSensitive);
        if (names != 0)
            return names < 0;
        return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
    });
    QList<account_entry> entries;
    entries.reserve(items.size());
    for (const keyed& item : items)
        entries.append(item.entry);
    return entries;
}

bool account_entry::name_matches(const QString& find_text) const
{
    return name_lower.contains(find_text.simplified().toLower());
}

bool account_entry::id_number_matches(const QString& find_text) const
{
    return id_number_lower.contains(find_text.simplified().toLower());
}

bool account_entry::status_matches(int wanted) const
{
    return status == wanted;
}

bool account_entry::any_text_matches(const QString& find_text) const
{
    // Only the ends are trimmed, while name_matches also folds inner runs of spaces to one. The
    // whole record is searched, element names included.
    return record.data.toLower().contains(find_text.trimmed().toLower());
}

QString account_entry::users_shown() const
{
    return QString::number(number_of_users);
}

QString account_entry::results_shown() const
{
    return QString::number(number_of_results);
}

QString account_entry::expiry_shown() const
{
    // The later dash goes in first, so that it does not shift the earlier place: 20250131 becomes
    // 202501-31, then 2025-01-31. An absent expiry, 0, is too short for either and shows as 0.
    QString digits = QString::number(expiry);
    if (digits.size() > 6)
        digits.insert(6, QLatin1Char('-'));
    if (digits.size() > 4)
        digits.insert(4, QLatin1Char('-'));
    return digits;
}
