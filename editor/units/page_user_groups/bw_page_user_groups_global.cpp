// The user groups page's global-edit operations and the export of the found list.
#include "bw_page_user_groups.h"

#include "bw_table.h"

// Narrows a bulk edit to the groups the user may change, works out a new value for each and queues
// it, and sends the found rows to a tab-separated export. Changes pass through
// add_change_to_queue, so the records read here are not altered on the spot. The export is a
// separate branch that queues nothing.
QStringList bw_page_user_groups::global_edit_targets(const QStringList& bwids) const
{
    if (user_type >= 4)
        return bwids;
    // Below type 4 only groups of the user's own account alone.
    const QString own = QStringLiteral("<a>") + own_account + QStringLiteral("</a>");
    QStringList kept;
    for (const QString& bwid : bwids)
    {
        // The whole list must equal the own account: "<a>a1</a><a>a2</a>" is dropped for a user of
        // a1, and so is a group without a record.
        if (bw_tag_record(stored_record(bwid)).get_tag(QStringLiteral("account_id")) == own)
            kept.append(bwid);
    }
    return kept;
}

// Returns -1 when the edit cannot start (no value, no groups table, unknown content), 0 for an
// unknown action or when no group needs changing, and otherwise the number of groups queued.
// Groups that already have the wanted value are not queued or counted.
int bw_page_user_groups::global_edit_apply(const QString& action, const QString& value, const QStringList& bwids)
{
    if (value.isEmpty() || !groups_table)
        return -1;
    QString content_accounts;
    if (action == QLatin1String("add_linked_content"))
    {
        const QString content = content_table ? content_table->get_record(value) : QString();
        if (content.isEmpty())
            return -1;
        content_accounts = bw_tag_record(content).get_tag(QStringLiteral("account_id"));
    }
    const QString link = QStringLiteral("<c>") + value + QStringLiteral("</c>");
    int changed = 0;
    for (const QString& bwid : bwids)
    {
        const bw_tag_record record(groups_table->get_record(bwid));
        if (record.data.isEmpty())
            continue;
        QString key;
        QString new_value;
        if (action == QLatin1String("set_status"))
        {
            if (record.get_tag(QStringLiteral("status")) == value)
                continue;
            key = QStringLiteral("status");
            new_value = value;
        }
        else if (action == QLatin1String("set_account"))
        {
            // Replaces the group's whole account list with this one account.
            new_value = QStringLiteral("<a>") + value + QStringLiteral("</a>");
            if (record.get_tag(QStringLiteral("account_id")) == new_value)
                continue;
            key = QStringLiteral("account_id");
        }
        else if (action == QLatin1String("add_linked_content"))
        {
            const QString links = record.get_tag(QStringLiteral("linked_content"));
            // The content's account list must appear in the group's as one unbroken piece of text:
            // "<a>a1</a>" is found in "<a>a1</a><a>a2</a>". A link already there is not added
            // twice.
            if (!record.get_tag(QStringLiteral("account_id")).contains(content_accounts) || links.contains(link))
                continue;
            key = QStringLiteral("linked_content");
            new_value = links + link;
        }
        else if (action == QLatin1String("remove_linked_content"))
        {
            new_value = record.get_tag(QStringLiteral("linked_content"));
            if (!new_value.contains(link))
                continue;
            new_value.remove(link);
            key = QStringLiteral("linked_content");
        }
        else
            return 0;
        add_change_to_queue(bwid, key, new_value);
        ++changed;
    }
    return changed;
}

// True means the action was recognised, even if there was nothing to export or saving failed.
bool bw_page_user_groups::global_edit_other(const QString& action, bool selected)
{
    if (action != QLatin1String("export_list_as_text"))
        return false;
    export_list(selected);
    return true;
}

void bw_page_user_groups::export_list(bool selected)
{
    // The three column numbers and the three headings must stay in the same order.
    const QString text = found_list_text(selected, {2, 3, 4}, QStringLiteral("Name\tDescription\tAccount"));
    if (text.isEmpty())
        return;
    QString file;
    if (!save_export(text, file))
        emit msg_display(page_spec.get_tag(QStringLiteral("problem_opening_file")));
}
