// The users page's pushed table changes: users, user groups, accounts, content and settings.
#include "bw_page_users.h"

#include "bw_account_filter.h"
#include "bw_table.h"

#include <QLabel>
#include <QTableWidget>

namespace
{
// Applies the changes the server pushes to the page's own copies of users, accounts, content and
// settings, and to the controls that show them. update_data pairs each table name with its change
// and hands users to apply_pushed_user; other tables except settings first go through
// follow_offered_record, and what is left is stored key by key. An edit waiting in change_queue
// wins over a pushed value on screen, while the stored copies take the server's value. The filling
// flag is set while controls are filled and afterwards put back to its earlier value. The last
// methods tell which lists offer a table's records and where a new record belongs. The keys listed
// here have no copy in the user entry, so a change to one only refreshes its control.
const QStringList plain_fields = {
    QStringLiteral("title"),        QStringLiteral("middle_name"),  QStringLiteral("extra_time"),
    QStringLiteral("user_email_address"), QStringLiteral("studentno"), QStringLiteral("address"),
    QStringLiteral("town"),         QStringLiteral("county"),       QStringLiteral("postcode"),
    QStringLiteral("gender"),       QStringLiteral("dob"),          QStringLiteral("regdate"),
    QStringLiteral("other_menu_1"), QStringLiteral("other_line_1"), QStringLiteral("other_line_2"),
    QStringLiteral("other_line_3"), QStringLiteral("other_menu_2")};
} // namespace

void bw_page_users::refresh_found_cell(int column, QString bwid, QString text)
{
    const bool was_filling = filling;
    filling = true;
    stop_sparkle();
    QTableWidgetItem* id = found_table ? found_items.value(bwid) : nullptr;
    // The item is used only while it sits in the found table and still carries this id; otherwise
    // the user is not among the results and nothing is changed. The row is asked of the item, so
    // it is right after the rows have moved.
    if (id && id->tableWidget() == found_table && id->text() == bwid)
    {
        QTableWidgetItem* cell = found_table->item(id->row(), column);
        if (cell && cell->text() != text)
            cell->setText(text);
    }
    filling = was_filling;
}

void bw_page_users::show_heading()
{
    // As the fields show the user: an edit kept over a pushed value stays in the heading too.
    const bw_tag_record shown = with_unsent_edits(shown_bwid(), shown_record);
    // Gives 'Ann Smith (asmith)' for first name Ann, last name Smith and username asmith.
    show_title(shown.get_tag(QStringLiteral("first_name")) + QLatin1Char(' ')
               + shown.get_tag(QStringLiteral("last_name")) + QStringLiteral(" (")
               + shown.get_tag(QStringLiteral("username")) + QLatin1Char(')'));
}

void bw_page_users::apply_pushed_user(const bw_pushed_change& change)
{
    const QString& bwid = change.bwid;
    // With no user in view shown_bwid is empty too, so an empty id must be ruled out or it would
    // match.
    const bool shown = !bwid.isEmpty() && bwid == shown_bwid();
    for (const QString& key : change.keys())
    {
        if (key == QLatin1String("delete_record"))
        {
            // The name is looked up before record_deleted runs. It comes from the shown record,
            // else from the list, else the id stands in for it. A deletion ends the loop, as other
            // keys no longer matter.
            const int index = user_index(bwid);
            const QString name = shown ? shown_record.get_tag(QStringLiteral("username"))
                                 : index >= 0 ? user_list.at(index).username : bwid;
            record_deleted(bwid, name);
            drop_found_row(bwid);
            return;
        }
        const QString value = change.value(key);
        // Done before the list is searched and even when an unsent edit is kept: this record holds
        // the server's values, and edits are laid over it, as in show_heading.
        if (shown)
            shown_record.set_tag(key, value);
        if (key == QLatin1String("create"))
        {
            // A creation carries the record whole, so it is read in one go and the remaining keys
            // are skipped. One without an id cannot be stored and is ignored.
            user_record user = read_user(change.data.data);
            if (user.bwid.isEmpty())
                return;
            user_positions.put(user_list, user);
            return;
        }
        const int index = user_index(bwid);
        // A user not in the list has no entry or cells to update, but the shown record above has
        // already taken the value.
        if (index < 0)
            continue;
        user_record& user = user_list[index];
        // An edit of the key not sent yet stays in its control and its found cell.
        const bool kept = keep_unsent_edit(bwid, key, value);
        // Refreshes a control only if this user is in view and has no unsent edit of the key, so
        // that typing is not overwritten.
        auto set_shown = [this, shown, kept, &key]() {
            if (!shown || kept)
                return;
            show_individual_value(key);
        };
        if (key == QLatin1String("user_type"))
        {
            // Text that is not a number gives type 0. A number outside the titles is stored but
            // leaves the found cell as it was, since there is no title to show.
            bool ok = false;
            user.user_type = value.toInt(&ok);
            if (!ok)
                user.user_type = 0;
            if (user.user_type >= 0 && user.user_type < type_titles.size() && !kept)
                refresh_found_cell(6, bwid, type_titles.at(user.user_type));
            set_shown();
            // The lists offered by type follow it, ticked as the controls show them.
            if (shown && !kept)
            {
                // The choices are rebuilt first and the values shown after, because a value can
                // only be ticked once its choice is in the list.
                fill_linked_content_options(shown_record.get_tag(QStringLiteral("account_id")), user.user_type);
                filter_privilege_options(user.user_type);
                show_individual_value(QStringLiteral("linked_content"));
                show_individual_value(QStringLiteral("edit_rs"));
            }
        }
        else if (key == QLatin1String("status"))
        {
            // An unreadable status becomes -2, which keeps it apart from a real status of 0.
            // Content entries use the same default.
            bool ok = false;
            user.status = value.toInt(&ok);
            if (!ok)
                user.status = -2;
            set_shown();
        }
        else if (key == QLatin1String("first_name") || key == QLatin1String("last_name")
                 || key == QLatin1String("username"))
        {
            // Columns of the found table: 2 first name, 3 last name, 4 username. The lower-case
            // copies of the names must change together with the names.
            int column = 4;
            if (key == QLatin1String("first_name"))
            {
                user.first_name = value;
                user.first_name_lower = value.toLower();
                column = 2;
            }
            else if (key == QLatin1String("last_name"))
            {
                user.last_name = value;
                user.last_name_lower = value.toLower();
                column = 3;
            }
            else
                user.username = value;
            if (!kept)
                refresh_found_cell(column, bwid, value);
            set_shown();
            // Runs even when an edit is kept, since show_heading puts unsent edits over the record
            // and the typed name stays.
            if (shown)
                show_heading();
        }
        else if (key == QLatin1String("user_groups"))
        {
            user.user_groups = value;
            // A group of another account the record now holds is offered, so that it shows.
            if (shown && !kept)
                fill_group_options(shown_record.get_tag(QStringLiteral("account_id")));
            set_shown();
        }
        else if (key == QLatin1String("account_id"))
        {
            user.account_id = value;
            // An account id that is not known yet gives an empty name.
            user.account_name = account_names.value(value);
            // The user left the organization of the groups this person ticked and did not save.
            if (!kept)
                drop_unsent_groups_outside(bwid, value, user.user_groups);
            set_shown();
            if (shown && !kept)
            {
                // The groups and linked content offered are the new account's.
                fill_group_options(value);
                fill_linked_content_options(value, int(shown_record.get_tag_int(QStringLiteral("user_type"), 0)));
                show_individual_value(QStringLiteral("user_groups"));
                show_individual_value(QStringLiteral("linked_content"));
                // Which content is the user's follows the account.
                display_results();
            }
        }
        else if (key == QLatin1String("linked_content"))
        {
            // Kept with the entry, so a find by the saved value finds the user.
            user.linked_content = value;
            // A link to content the account does not offer that the record now holds is offered, so that it shows.
            if (shown && !kept)
                fill_linked_content_options(shown_record.get_tag(QStringLiteral("account_id")),
                                            int(shown_record.get_tag_int(QStringLiteral("user_type"), 0)));
            set_shown();
        }
        else if (key == QLatin1String("studentno"))
        {
            // Both copies change together, so the lower-case one does not lag behind the number
            // itself.
            user.studentno = value;
            user.studentno_lower = value.toLower();
            set_shown();
        }
        else if (key.contains(QLatin1String("edit_rs")))
        {
            // Matches any key that contains this text, and all of them are shown by the one
            // control.
            if (shown && !kept)
                show_individual_value(QStringLiteral("edit_rs"));
        }
        else if (key == QLatin1String("email_results_to") || plain_fields.contains(key))
            set_shown();
    }
}

void bw_page_users::update_data(QStringList type_list, QStringList data_list)
{
    // Restored, not cleared: this can run inside the question of a save that a
    // find or a view started, and the controls filled next must not count as edits.
    const bool was_filling = filling;
    filling = true;
    // The lists are matched by position, and entries without a partner in the other list are
    // ignored.
    const int n = qMin(type_list.size(), data_list.size());
    for (int i = 0; i < n; ++i)
    {
        const QString& type = type_list.at(i);
        const bw_pushed_change change(data_list.at(i));
        if (type == QLatin1String("users"))
        {
            apply_pushed_user(change);
            continue;
        }
        const QString& bwid = change.bwid;
        // Every list offering the record follows its deletion and its name.
        if (type != QLatin1String("settings") && follow_offered_record(type, change))
            continue;
        for (const QString& key : change.keys())
        {
            const QString value = change.value(key);
            // Changes to user groups are dealt with before this loop, so there is nothing to store
            // here.
            if (type == QLatin1String("usergroups"))
                break;
            else if (type == QLatin1String("accounts"))
            {
                // A creation has the name inside the whole record; a later change has it as the
                // value of its own key. Other keys of an account are not kept on this page.
                const bool create = key == QLatin1String("create");
                if (!create && key != QLatin1String("name"))
                    continue;
                account_names.insert(bwid, create ? change.data.get_tag(QStringLiteral("name")) : value);
                if (create)
                    break;
            }
            else if (type == QLatin1String("content_records"))
            {
                if (key == QLatin1String("create"))
                    break;
                // The record and the fields unpacked from it are both updated, as other code may
                // read either one. Ids are unique in the list, so the search stops at the first
                // match.
                for (content_entry& entry : content_list)
                {
                    if (entry.bwid != bwid)
                        continue;
                    entry.record.set_tag(key, value);
                    if (key == QLatin1String("name"))
                    {
                        entry.name = value;
                        entry.name_lower = value.toLower();
                    }
                    else if (key == QLatin1String("description"))
                        entry.description = value;
                    else if (key == QLatin1String("account_id"))
                        entry.account_id = value;
                    else if (key == QLatin1String("linked_content"))
                        entry.linked_content = value;
                    else if (key == QLatin1String("status"))
                        entry.status = int(entry.record.get_tag_int(QStringLiteral("status"), -2));
                    else if (key == QLatin1String("c_type"))
                        entry.c_type = int(entry.record.get_tag_int(QStringLiteral("c_type"), 0));
                    break;
                }
            }
            else if (type == QLatin1String("settings"))
                database_settings.set_tag(key, value);
            else
                break;
        }
    }
    // Reached after the whole batch, so the buttons, the confirmations and the notice about kept
    // edits are handled once and not per change.
    set_save_buttons_enabled(!read_only);
    // Put back before the two calls below, so they run under the state the caller had.
    filling = was_filling;
    confirm_template_saves();
    tell_kept_edits();
}

void bw_page_users::drop_unsent_groups_outside(const QString& bwid, const QString& account, const QString& stored)
{
    const int position = queued_position(bwid);
    const QString key = QStringLiteral("user_groups");
    // Only a queued edit of the groups can hold ticks to drop. Without the groups table the
    // accounts of the groups cannot be looked up, so the edit is left alone.
    if (position < 0 || !groups_table || !queued_keys(change_queue.at(position)).contains(key))
        return;
    change_queue_entry& entry = change_queue[position];
    QStringList before, mine;
    QString tag;
    // What the user held is the value the edit started from, if the queue recorded it, else the
    // value stored now. Comparing the edit with it shows which ticks were added.
    bw_three_way_merge::read_list(key, entry.base_values.contains(key) ? entry.base_values.value(key) : stored, before,
                                  tag);
    bw_three_way_merge::read_list(key, entry.change_data.get_tag(key), mine, tag);
    QStringList kept;
    QString dropped;
    for (const QString& group : qAsConst(mine))
    {
        // If the user held A and the edit adds B and C, with B in the new account and C only in
        // the old one, A and B are kept and C is dropped. A group without a local record is kept
        // too, as its account is unknown.
        const QString record = groups_table->get_record(group);
        // Only a tick this person added goes: what the user held stays as the server has it.
        if (before.contains(group) || record.isEmpty()
            || bw_account_filter::record_in_list(record, account, bw_account_filter::empty_id::matches_all))
            kept.append(group);
        else
            dropped += QStringLiteral("<g>") + group + QStringLiteral("</g>");
    }
    if (dropped.isEmpty())
        return;
    QString rows;
    for (const QString& group : qAsConst(kept))
        rows += QStringLiteral("<g>") + group + QStringLiteral("</g>");
    QStringList stored_rows;
    bw_three_way_merge::read_list(key, stored, stored_rows, tag);
    // If what is left equals the stored groups, nothing remains to be saved and the key leaves the
    // queue. With A stored, a remaining A and B is still an edit, while A alone is not. The
    // comparison follows the order of the lists.
    if (kept == stored_rows || (kept.isEmpty() && stored.trimmed().isEmpty()))
    {
        // When the call returns true the whole entry is removed. The reference to it is invalid
        // from then on and must not be used below.
        if (drop_queued_tag(entry, key))
            change_queue.removeAt(position);
    }
    else
        entry.change_data.set_tag(key, rows);
    // The groups as a list's value: the notice names each as the lists and the local copy know it.
    note_change(bwid, key, dropped, QStringLiteral("groups_of_another_account_warning"));
}

QList<bw_form_control*> bw_page_users::offering_lists(const QString& table)
{
    // The pointers lead to controls that belong to the page, so callers must not delete them. An
    // unknown table gives an empty list.
    QList<bw_form_control*> lists;
    QString key;
    if (table == QLatin1String("accounts"))
    {
        lists = {&find_accounts, &global_edit_account, &create_account_menu};
        key = QStringLiteral("account_id");
    }
    else if (table == QLatin1String("usergroups"))
    {
        lists = {&find_user_group, &global_edit_user_groups};
        key = QStringLiteral("user_groups");
    }
    else if (table == QLatin1String("content_records"))
    {
        lists = {&find_linked_content, &global_edit_linked_content};
        key = QStringLiteral("linked_content");
    }
    // The control of the single user's view is added only if it exists, so the result holds no
    // null pointer from here.
    if (bw_form_control* control = key.isEmpty() ? nullptr : individual_control(key))
        lists.append(control);
    return lists;
}

QString bw_page_users::offered_record_gone(const QString& table, const QString& bwid)
{
    // Reads the last known name from the page's own copies and removes nothing. User groups have
    // no such copy here and give an empty name, as does an id that is not found.
    if (table == QLatin1String("accounts"))
        return account_names.value(bwid);
    if (table == QLatin1String("content_records"))
    {
        const int index = content_index(bwid);
        return index >= 0 ? content_list.at(index).name : QString();
    }
    return QString();
}

QList<bw_form_control*> bw_page_users::offered_record_created(const QString& table, const bw_tag_record& record)
{
    // A new account joins the four account menus whatever the person's type.
    if (table == QLatin1String("accounts"))
        return offering_lists(table);
    // Groups and content of other accounts are no list's below type 4, as at log-on.
    if (user_type < 4
        && !bw_account_filter::record_in_list(record.data, user_account(), bw_account_filter::empty_id::matches_all))
        return {};
    // With no user in view there is no account to compare with, so the control of the single view
    // is left out.
    const bool viewed = !shown_bwid().isEmpty();
    const QString account = shown_record.get_tag(QStringLiteral("account_id"));
    QList<bw_form_control*> lists;
    if (table == QLatin1String("usergroups"))
    {
        lists = {&find_user_group, &global_edit_user_groups};
        // The view ticks the groups of the shown user's account.
        if (viewed && bw_account_filter::record_in_list(record.data, account, bw_account_filter::empty_id::matches_all))
            lists.append(individual_control(QStringLiteral("user_groups")));
        return lists;
    }
    if (table != QLatin1String("content_records"))
        return {};
    // The entry is refused if it cannot be read or if its id is already in content_list; otherwise
    // a repeated push would list the same content twice.
    content_entry entry;
    const QString bwid = record.get_tag(QStringLiteral("bwid"));
    // The local copy holds the record whole; a push may carry less.
    if (!entry.read_record(content_table && !content_table->get_record(bwid).isEmpty() ? content_table->get_record(bwid)
                                                                                        : record.data)
        || content_index(bwid) >= 0)
        return {};
    // Must come before the insertion, because the list stores a copy of the entry and would miss
    // settings filled in later.
    take_lent_settings(entry, lender_positions());
    // In its place: the results and the lists read the items in this order.
    const QString order = content_order(entry.record);
    // Searches from the end and relies on the list being in order already. With keys a, c, c and a
    // new b, the position goes from 3 to 1, between a and the first c. A key equal to one present
    // goes after it.
    int at = content_list.size();
    while (at > 0 && QString::compare(content_order(content_list.at(at - 1).record), order, Qt::CaseSensitive) > 0)
        --at;
    content_list.insert(at, entry);
    // The entry is in content_list by now whatever these tests say; they only decide which menus
    // offer it.
    if (linked_one_by_one(entry))
        lists = {&find_linked_content, &global_edit_linked_content};
    // The single view has its own test, based on the account and type of the user shown and not on
    // those of the person logged on.
    if (viewed
        && offered_to_link(entry, account,
                           individual_access_key(int(shown_record.get_tag_int(QStringLiteral("user_type"), 0)))))
        lists.append(individual_control(QStringLiteral("linked_content")));
    return lists;
}

bw_table* bw_page_users::offered_table(const QString& table) const
{
    // Null comes back for any other table name, and also while the page has no such table, so
    // callers must check the result.
    if (table == QLatin1String("accounts"))
        return accounts_table;
    if (table == QLatin1String("usergroups"))
        return groups_table;
    return table == QLatin1String("content_records") ? content_table.data() : nullptr;
}
