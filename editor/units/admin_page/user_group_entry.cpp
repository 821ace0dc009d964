/*
 * Chooses the text of an account column by counting the opening tags in the account list.
 */
#include "user_group_entry.h"

#include "bw_tag_record.h"

QString user_group_entry::accounts_text(const QString& account_list, const QHash<QString, QString>& account_names,
                                        const bw_tag_record& page_spec)
{
    const int count = account_list.count(QLatin1String("<a>"));
    if (count == 0)
        return page_spec.get_tag(QStringLiteral("no_accounts_label"));
    if (count > 1)
        return page_spec.get_tag(QStringLiteral("multiple_accounts_label"));
    QString id = account_list;
    // With one element, "<a>x7</a>" is cut down to "x7"; an id missing from the names gives an
    // empty text.
    id.remove(QStringLiteral("<a>"));
    id.remove(QStringLiteral("</a>"));
    return account_names.value(id);
}
