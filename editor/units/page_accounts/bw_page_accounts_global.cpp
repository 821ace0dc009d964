// The accounts page's global-edit operations and the export of the found list.
#include "bw_page_accounts.h"

namespace
{
// The record key each operation sets; empty for an operation the page does not know.
QString key_of(const QString& action)
{
    if (action == QLatin1String("set_status"))
        return QStringLiteral("status");
    if (action == QLatin1String("set_result_credits"))
        return QStringLiteral("result_credits");
    if (action == QLatin1String("set_max_users"))
        return QStringLiteral("maximum_users");
    if (action == QLatin1String("set_max_logged_on_users"))
        return QStringLiteral("maximum_logged_on_users");
    if (action == QLatin1String("set_expiry"))
        return QStringLiteral("expiry");
    return QString();
}
} // namespace

QStringList bw_page_accounts::global_edit_targets(const QStringList& bwids) const
{
    // Locked rows are out already: their tick items carry no flags.
    return bwids;
}

int bw_page_accounts::global_edit_apply(const QString& action, const QString& value, const QStringList& bwids)
{
    const QString key = key_of(action);
    if (key.isEmpty())
        return 0;
    int changed = 0;
    for (const QString& bwid : bwids)
    {
        const int index = account_index(bwid);
        if (index < 0 || account_list.at(index).special || account_list.at(index).record.get_tag(key) == value)
            continue;
        add_change_to_queue(bwid, key, value);
        ++changed;
    }
    return changed;
}

bool bw_page_accounts::global_edit_other(const QString& action, bool selected)
{
    if (action != QLatin1String("export_list_as_text"))
        return false;
    export_list(selected);
    return true;
}

void bw_page_accounts::export_list(bool selected)
{
    QString text =
        found_list_text(selected, {2, 3, 4, 5, 6}, QStringLiteral("Name\tUsers\tResults\tID Number\tExpiry"));
    if (text.isEmpty())
        return;
    // The file keeps its own form of an account without an expiry, 0, whatever
    // words the table shows for it; the expiry is each line's last field.
    const QString no_expiry =
        QLatin1Char('\t') + page_spec.get_tag(QStringLiteral("no_expiry_label")) + QLatin1Char('\n');
    text.replace(no_expiry, QStringLiteral("\t0\n"));
    QString file;
    if (!save_export(text, file))
        emit msg_display(page_spec.get_tag(QStringLiteral("problem_opening_file")));
}
