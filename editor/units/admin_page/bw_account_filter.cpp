/*
 * Decides by exact comparison whether an account id fits a list, a record or a field, with the
 * caller choosing what an empty id means. A list's open-to-all mark is tested first, so such a
 * list passes even an empty id that otherwise matches nothing.
 */
#include "bw_account_filter.h"

#include "bw_tag_record.h"

bool bw_account_filter::in_list(const QString& account_list, const QString& account_id, empty_id empty)
{
    if (account_list.contains(QLatin1String("<a>any_account</a>")))
        return true;
    if (account_id.isEmpty())
        return empty == empty_id::matches_all;
    // The marks around the id make the match whole: id 12 is not found in a list holding only 123.
    return account_list.contains(QLatin1String("<a>") + account_id + QLatin1String("</a>"));
}

bool bw_account_filter::record_in_list(const QString& record, const QString& account_id, empty_id empty)
{
    return in_list(bw_tag_record(record).get_tag(QStringLiteral("account_id")), account_id, empty);
}

bool bw_account_filter::is_account(const QString& account_record, const QString& account_id, empty_id empty)
{
    if (account_id.isEmpty())
        return empty == empty_id::matches_all;
    return bw_tag_record(account_record).get_tag(QStringLiteral("bwid")) == account_id;
}

bool bw_account_filter::field_is(const QString& field, const QString& account_id, empty_id empty)
{
    if (account_id.isEmpty())
        return empty == empty_id::matches_all;
    return field == account_id;
}
