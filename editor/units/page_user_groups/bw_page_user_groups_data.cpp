// The user groups page's pushed table changes and its replies from the server.
#include "bw_page_user_groups.h"
#include "bw_table.h"

#include <QComboBox>
#include <QTableWidget>

// Keeps the page's group list, found table, view tab and account lists in step with the changes
// the server pushes, and handles its replies. update_data takes each batch: group changes go to
// apply_pushed_group, while account and content changes first go to the lists that offer those
// records. Stored values always enter the group list, but a control or found cell with an unsent
// edit keeps that edit. The filling flag is raised during such writes and put back to its earlier
// value afterwards, so calls can nest. The remaining methods tell the base page which controls,
// captions, names and tables belong to a key or record.
void bw_page_user_groups::refresh_found_cell(int column, QString bwid, QString text)
{
    const bool was_filling = filling;
    filling = true;
    stop_sparkle();
    // A group that is not among the found rows gives a negative row, and only the flag is touched.
    const int row = found_row_of(bwid);
    QTableWidgetItem* cell = row >= 0 ? found_table->item(row, column) : nullptr;
    if (cell && cell->text() != text)
    {
        cell->setText(text);
        if (column == 4)
        {
            // A locked row stays locked whatever its accounts now show.
            const int index = group_index(bwid);
            const bool locked = index >= 0 && row_locked(group_list.at(index));
            // The cell is disabled when it shows the label for several accounts, since the in-cell
            // combo edits a single one. Flags are set again with each new text, so a group going
            // from several accounts to one becomes editable unless its row is locked.
            cell->setFlags(locked || text == page_spec.get_tag(QStringLiteral("multiple_accounts_label"))
                               ? Qt::NoItemFlags
                               : Qt::ItemIsEnabled);
        }
    }
    filling = was_filling;
}

// Applies the keys of one change in turn. A deletion or a creation ends the work, because it
// concerns the whole record; other keys update one field each, and those without a branch here
// reach only shown_record.
void bw_page_user_groups::apply_pushed_group(const bw_pushed_change& change)
{
    const QString& bwid = change.bwid;
    const bool shown = !bwid.isEmpty() && bwid == shown_bwid();
    for (const QString& key : change.keys())
    {
        if (key == QLatin1String("delete_record"))
        {
            const int index = group_index(bwid);
            // The name is looked up before the record is reported deleted; a group not in the list
            // is reported by its bwid.
            record_deleted(bwid, index >= 0 ? group_list.at(index).name : bwid);
            drop_found_row(bwid);
            return;
        }
        const QString value = change.value(key);
        // Done before the list lookup and before unsent edits are considered, so shown_record
        // holds the stored value even when the control goes on showing the user's own.
        if (shown)
            shown_record.set_tag(key, value);
        if (key == QLatin1String("create"))
        {
            const user_group_entry entry = read_group(change.data.data);
            // Without a bwid the entry could not be found again, so it is not added.
            if (entry.bwid.isEmpty())
                return;
            group_positions.put(group_list, entry);
            return;
        }
        // Looked up afresh for each key. A change to a group not in the list has no entry to
        // update.
        const int index = group_index(bwid);
        if (index < 0)
            continue;
        user_group_entry& entry = group_list[index];
        // An edit of the key not sent yet stays in its control and its found cell.
        const bool kept = keep_unsent_edit(bwid, key, value);
        const bool show = shown && !kept;
        if (key == QLatin1String("status"))
        {
            bool ok = false;
            entry.status = value.toInt(&ok);
            // toInt leaves 0 on failure, so text that is not a number is stored as -2 to keep it
            // apart from a real status 0.
            if (!ok)
                entry.status = -2;
            if (show)
                individual_status.set_value(QString(), value);
        }
        else if (key == QLatin1String("name"))
        {
            entry.name = value;
            // The lower-case copy must follow the name, because creating groups compares new names
            // with it.
            entry.name_lower = value.toLower();
            if (!kept)
                refresh_found_cell(2, bwid, value);
            if (show)
                individual_name.set_value(QString(), value);
            // As the field shows it: an edit kept over the pushed name stays in the heading too.
            if (shown)
                show_title(with_unsent_edits(bwid, shown_record).get_tag(QStringLiteral("name")));
        }
        else if (key == QLatin1String("description"))
        {
            entry.description = value;
            entry.description_lower = value.toLower();
            if (!kept)
                refresh_found_cell(3, bwid, value);
            if (show)
                individual_description.set_value(QString(), value);
        }
        else if (key == QLatin1String("account_id"))
        {
            entry.account_id = value;
            // The shown text is worked out from the ids and account_names, so the names must be
            // current before this runs.
            entry.account_shown = user_group_entry::accounts_text(value, account_names, page_spec);
            if (!kept)
                refresh_found_cell(4, bwid, entry.account_shown);
            // A list edit not sent yet was merged with the pushed rows: the ticks show what a save sends.
            if (show)
                individual_accounts_box.set_value(QString(), with_unsent_edits(bwid, shown_record).get_tag(key),
                                                  QStringLiteral("a"));
        }
        else if (key == QLatin1String("linked_content"))
        {
            entry.linked_content = value;
            if (show)
                individual_linked_content_box.set_value(QString(), with_unsent_edits(bwid, shown_record).get_tag(key),
                                                        QStringLiteral("c"));
        }
    }
}

// Takes the two lists as pairs by position, in the order received; entries beyond the shorter list
// are ignored.
void bw_page_user_groups::update_data(QStringList type_list, QStringList data_list)
{
    // Restored, not cleared: this can run inside the question of a save that a
    // find or a view started, and the controls filled next must not count as edits.
    const bool was_filling = filling;
    filling = true;
    const int n = qMin(type_list.size(), data_list.size());
    for (int i = 0; i < n; ++i)
    {
        const QString& type = type_list.at(i);
        const bw_pushed_change change(data_list.at(i));
        const QString& bwid = change.bwid;
        if (type == QLatin1String("usergroups"))
        {
            apply_pushed_group(change);
            continue;
        }
        // Tables other than these three do not concern this page.
        if (type != QLatin1String("accounts") && type != QLatin1String("content_records"))
            continue;
        // Every list offering the record follows its deletion and its name.
        if (follow_offered_record(type, change))
            continue;
        for (const QString& key : change.keys())
        {
            // For a new account, the name is taken from the whole change at once, so the remaining
            // keys are not needed.
            if (key == QLatin1String("create") && type == QLatin1String("accounts"))
            {
                account_names.insert(bwid, change.value(QStringLiteral("name")));
                break;
            }
            // Only a changed account name needs more work here; content records are left to the
            // offering lists.
            if (key != QLatin1String("name") || type == QLatin1String("content_records"))
                continue;
            const QString name = change.value(key);
            account_names.insert(bwid, name);
            for (account_entry& account : account_list)
            {
                if (account.bwid == bwid)
                    account.name = name;
            }
            // The tags around the bwid prevent partial matches: "<a>1</a>" is not found in
            // "<a>12</a>".
            const QString mark = QStringLiteral("<a>") + bwid + QStringLiteral("</a>");
            for (user_group_entry& entry : group_list)
            {
                // Only a group with exactly this one account shows its name. A group holding
                // "<a>12</a><a>15</a>" is passed over, as its cell does not show a single account
                // name.
                if (!entry.account_id.contains(mark) || entry.account_id.count(QLatin1String("<a>")) != 1)
                    continue;
                entry.account_shown = name;
                refresh_found_cell(4, entry.bwid, name);
            }
        }
    }
    set_save_buttons_enabled(!save_locked());
    filling = was_filling;
    tell_kept_edits();
}

namespace
{
// Ties each record key to its control in the view tab. The map holds member pointers rather than
// controls, so one static copy serves every instance of the page.
const QHash<QString, bw_form_control bw_page_user_groups::*>& group_controls()
{
    static const QHash<QString, bw_form_control bw_page_user_groups::*> controls = {
        {QStringLiteral("name"), &bw_page_user_groups::individual_name},
        {QStringLiteral("description"), &bw_page_user_groups::individual_description},
        {QStringLiteral("status"), &bw_page_user_groups::individual_status},
        {QStringLiteral("account_id"), &bw_page_user_groups::individual_accounts_box},
        {QStringLiteral("linked_content"), &bw_page_user_groups::individual_linked_content_box}};
    return controls;
}
} // namespace

// Gives a pointer to this page's own member, or null for a key without a view control; callers
// must test it.
const bw_form_control* bw_page_user_groups::view_control(const QString& key) const
{
    const auto control = group_controls().constFind(key);
    return control == group_controls().constEnd() ? nullptr : &(this->*control.value());
}

QStringList bw_page_user_groups::named_keys() const
{
    QStringList keys = group_controls().keys();
    // QHash returns its keys in no fixed order; sorting gives the same order on each call.
    keys.sort();
    return keys;
}

QStringList bw_page_user_groups::view_keys() const
{
    return named_keys();
}

// Two keys differ from the names their captions are filed under, so they are translated before
// asking the base page.
QString bw_page_user_groups::field_caption(const QString& key) const
{
    if (key == QLatin1String("account_id"))
        return bw_admin_page::field_caption(QStringLiteral("accounts_box"));
    if (key == QLatin1String("linked_content"))
        return bw_admin_page::field_caption(QStringLiteral("linked_content_box"));
    return bw_admin_page::field_caption(key);
}

void bw_page_user_groups::data_available_slot(QString type, QString data)
{
    if (type == QLatin1String("change_history_data"))
        show_change_history_data(data);
    else if (type == QLatin1String("new_user_groups_feedback"))
    {
        if (create_table)
        {
            // clearContents removes the items but keeps the rows, so the count is then cut to one
            // blank row for the next entry.
            create_table->clearContents();
            create_table->setRowCount(1);
        }
        // Open again, unless the rights bar creating (a feedback nobody asked for).
        set_create_enabled(!save_locked());
        // The counter is compared as text: "1" picks the singular message, and anything else is
        // put in front of the plural one.
        const QString count = bw_tag_record(data).get_tag(QStringLiteral("group_counter"));
        if (count.trimmed() == QLatin1String("1"))
            emit msg_display(page_spec.get_tag(QStringLiteral("create_one_user_group_created_message")));
        else
            emit msg_display(count + QLatin1Char(' ')
                             + page_spec.get_tag(QStringLiteral("create_all_user_groups_created_message")));
    }
}

// Writes the group list's value back to the found cell. Pushed values enter that list even while
// an edit is kept, so this shows the latest stored one. Keys without a found column do nothing.
void bw_page_user_groups::show_stored_found_cell(const QString& bwid, const QString& key)
{
    const int index = group_index(bwid);
    if (index < 0)
        return;
    const user_group_entry& entry = group_list.at(index);
    if (key == QLatin1String("name"))
        refresh_found_cell(2, bwid, entry.name);
    else if (key == QLatin1String("description"))
        refresh_found_cell(3, bwid, entry.description);
    else if (key == QLatin1String("account_id"))
        refresh_found_cell(4, bwid, entry.account_shown);
}

// Refills one view control from the stored record with edits still unsent laid over it. The two
// list controls come first because their set_value also needs the tag of a single row, "a" or "c".
void bw_page_user_groups::show_stored_key(const QString& key)
{
    const bw_tag_record shown = with_unsent_edits(shown_bwid(), shown_record);
    if (key == QLatin1String("account_id"))
        individual_accounts_box.set_value(QString(), shown.get_tag(key), QStringLiteral("a"));
    else if (key == QLatin1String("linked_content"))
        individual_linked_content_box.set_value(QString(), shown.get_tag(key), QStringLiteral("c"));
    else if (const bw_form_control* control = view_control(key))
        bw_form_control(*control).set_value(QString(), shown.get_tag(key));
    if (key == QLatin1String("name"))
        show_title(shown.get_tag(key));
}

QString bw_page_user_groups::record_name(const QString& bwid) const
{
    const int index = group_index(bwid);
    return index >= 0 ? group_list.at(index).name : QString();
}

// The pointers lead to members of this page, so they must not be deleted or kept beyond its life.
// A table that no control here offers gives an empty list.
QList<bw_form_control*> bw_page_user_groups::offering_lists(const QString& table)
{
    if (table == QLatin1String("accounts"))
        return {&find_ug_accounts, &global_edit_account, &individual_accounts_box, &create_account_menu};
    if (table == QLatin1String("content_records"))
        return {&find_ug_linked_content, &global_edit_linked_content, &individual_linked_content_box};
    return {};
}

QString bw_page_user_groups::offered_record_gone(const QString& table, const QString& bwid)
{
    if (table != QLatin1String("accounts"))
        return QString();
    // The found table's in-cell menu is made from this list.
    for (int i = account_list.size() - 1; i >= 0; --i)
    {
        if (account_list.at(i).bwid == bwid)
            account_list.removeAt(i);
    }
    // The name stays in account_names after the account is gone, so it can still be returned here.
    // An unknown bwid gives an empty string.
    return account_names.value(bwid);
}

// Decides which lists take up a new record. Content has to pass linkable_content first, while
// accounts follow the base page's decision.
QList<bw_form_control*> bw_page_user_groups::offered_record_created(const QString& table, const bw_tag_record& record)
{
    if (table == QLatin1String("content_records"))
    {
        // The local copy holds the record whole; a push may carry less.
        const QString stored = content_table ? content_table->get_record(record.get_tag(QStringLiteral("bwid"))) : QString();
        const bw_tag_record item(stored.isEmpty() ? record.data : stored);
        const QString lender = item.get_tag(QStringLiteral("access_borrow"));
        // Without a lender, or without the local table, the source is an empty record.
        const bw_tag_record source(content_table && !lender.isEmpty() ? content_table->get_record(lender) : QString());
        return linkable_content(item, source) ? offering_lists(table) : QList<bw_form_control*>();
    }
    const QList<bw_form_control*> lists = bw_admin_page::offered_record_created(table, record);
    // The account joins the in-cell menu's list only if the base page offers it in the other
    // lists, so both show the same choice.
    if (!lists.isEmpty())
        account_list.append(account_entry::light(record.data));
    return lists;
}

// Maps a table name to the connection's table, which this page does not own. The result is null
// for an unknown name, and also when the table has gone, since the members are QPointers.
bw_table* bw_page_user_groups::offered_table(const QString& table) const
{
    if (table == QLatin1String("accounts"))
        return accounts_table;
    if (table == QLatin1String("usergroups"))
        return groups_table;
    return table == QLatin1String("content_records") ? content_table.data() : nullptr;
}
