// The user groups page's set-up for the logged-on user: rights, levels, the
// account, group and linkable content lists, and clearing the page.
#include "bw_page_user_groups.h"

#include <QComboBox>
#include <QTableWidget>

#include "bw_account_filter.h"
#include "bw_table.h"

namespace
{
// Prepares the page for one user and takes it back to an empty state afterwards. The user's type
// and rights are read first, then the accounts, groups and content are loaded into lists and
// combos, and the first find runs on the result. Account names have to be loaded before the
// groups, because each group entry stores its accounts as display text. The table pointers are
// borrowed from the caller and dropped when the page is cleared, together with the lists built
// from them.
void first_entry(bw_form_control& control)
{
    if (control.combo_box && control.combo_box->count() > 0)
        control.combo_box->setCurrentIndex(0);
}

void empty_combo(bw_form_control& control)
{
    if (control.combo_box)
        control.combo_box->clear();
}

void empty_list(bw_form_control& control)
{
    if (!control.list_table)
        return;
    // The items are cleared and the rows removed, but the column headings stay.
    control.list_table->clearContents();
    control.list_table->setRowCount(0);
}
} // namespace

// Turns a record into the form the find works on, with lower-case copies made once here rather
// than at every find. account_names must already be filled. A missing status becomes -2, below the
// range the status filter accepts, so such a group shows up only when no status is chosen.
user_group_entry bw_page_user_groups::read_group(const QString& record_text) const
{
    const bw_tag_record record(record_text);
    user_group_entry entry;
    entry.bwid = record.get_tag(QStringLiteral("bwid"));
    entry.status = int(record.get_tag_int(QStringLiteral("status"), -2));
    entry.name = record.get_tag(QStringLiteral("name"));
    entry.name_lower = entry.name.toLower();
    entry.description = record.get_tag(QStringLiteral("description"));
    entry.description_lower = entry.description.toLower();
    entry.account_id = record.get_tag(QStringLiteral("account_id"));
    entry.account_shown = user_group_entry::accounts_text(entry.account_id, account_names, page_spec);
    entry.linked_content = record.get_tag(QStringLiteral("linked_content"));
    return entry;
}

// Gives the position in group_list, or a negative number when the group is not there. It relies on
// group_positions having been rebuilt since the list last changed.
int bw_page_user_groups::group_index(const QString& bwid) const
{
    return group_positions.find(group_list, bwid);
}

void bw_page_user_groups::set_up_for_user(QString settings, int user_type_in, QString user_details,
                                          bw_table* accounts, bw_table* usergroups, bw_table* content_records)
{
    const bool was_filling = filling;
    // Filling the combos and lists below sets off their change signals, and the flag keeps these
    // from being recorded as edits.
    filling = true;
    stop_sparkle();
    database_settings.data = settings;

    // Each set-up substitutes into a fresh copy, so a second server's titles replace the first's.
    QString text = page_text_original;
    // Each key stands in the page text between double underscores, so "__tutor_title__" becomes
    // the title from the settings. This comes before the labels and messages are read from
    // page_spec below.
    for (const char* key : {"guest_title", "user_title", "tutor_title", "learning_manager_title"})
        text.replace(QStringLiteral("__") + QLatin1String(key) + QStringLiteral("__"),
                     database_settings.get_tag(QLatin1String(key)));
    page_spec.data = text;

    logged_on_user.data = user_details;
    user_type = user_type_in;
    read_only = logged_on_user.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;
    const bool locked = save_locked();
    set_create_enabled(!locked);
    set_save_buttons_enabled(!locked);
    own_account = logged_on_user.get_tag(QStringLiteral("account_id"));

    accounts_table = accounts;
    groups_table = usergroups;
    // The base page's stored table and groups_table must point to the same table.
    stored_table = usergroups;
    content_table = content_records;
    // The right matters for types 3 and 4: with it their highest find level is 3, without it 2.
    // Type 5 gets 3 either way.
    const bool global_edit = logged_on_user.get_tag_int(QStringLiteral("edit_rs.global_edit")) == 1;
    // Types 0 and 1 keep the constructed maximum, also after another user's log-on.
    if (user_type <= 2)
        max_find_detail = 1;
    else if (user_type == 3 || user_type == 4)
        max_find_detail = global_edit ? 3 : 2;
    else if (user_type == 5)
        max_find_detail = 3;

    find_advanced_detail = int(display_record.get_tag_int(QStringLiteral("find_advanced_detail"), 0));
    individual_display_level = int(display_record.get_tag_int(QStringLiteral("individual_display_level"), 0));
    const QString import_folder = display_record.get_tag(QStringLiteral("last_import_directory"));
    if (!import_folder.isEmpty())
        last_import_directory = import_folder;
    apply_find_detail_level();
    apply_individual_display_level();

    if (history_button)
        history_button->setVisible(logged_on_user.get_tag_int(QStringLiteral("edit_rs.view_change_history")) == 1
                                   || user_type == 5);
    individual_change_history.date_format = database_settings.get_tag(QStringLiteral("date_format_long_no_day"));
    for (bw_form_control* control : {&global_edit_what_to_change, &global_edit_status, &find_ug_status})
        first_entry(*control);

    // The order counts: fill_group_list builds its display texts from the account_names filled
    // here.
    fill_account_choices();
    fill_group_list();
    fill_content_choices();
    if (create_table && create_table->rowCount() == 0)
        create_table->setRowCount(1);

    // The flag is put back before the find, which raises and lowers it itself. The find needs the
    // finished group_list, so it stands after all the filling.
    filling = was_filling;
    find_user_groups_slot();
    resume_lost_saves();
}

void bw_page_user_groups::fill_account_choices()
{
    account_names.clear();
    account_list.clear();
    QStringList records;
    if (accounts_table)
    {
        for (qint64 row = 0; row < accounts_table->row_count; ++row)
        {
            const QString record_text = accounts_table->get_record_at(row);
            const bw_tag_record record(record_text);
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
                continue;
            // Names are kept for every account that has a bwid, whatever the user's type, so that
            // a group can show the names of accounts the user is not offered.
            account_names.insert(bwid, record.get_tag(QStringLiteral("name")));
            records.append(record_text);
        }
    }
    for (bw_form_control* control : {&find_ug_accounts, &global_edit_account, &create_account_menu})
        empty_combo(*control);

    QStringList offered;
    for (const account_entry& account : account_entry::light_list(records))
    {
        // This comes before the own-account test, so below type 4 the list also holds the accounts
        // passed on the way. user_cell_clicked, which offers this list, turns those types away.
        account_list.append(account);
        const QString item = QStringLiteral("<bwid>") + account.bwid + QStringLiteral("</bwid><name>") + account.name
                             + QStringLiteral("</name>");
        if (user_type >= 4)
        {
            for (bw_form_control* control : {&find_ug_accounts, &global_edit_account, &create_account_menu})
            {
                if (control->combo_box)
                    control->combo_box->addItem(account.name, account.bwid);
            }
            offered.append(item);
            continue;
        }
        // Below type 4 only the user's own account, and the walk ends there.
        if (!bw_account_filter::field_is(account.bwid, own_account, bw_account_filter::empty_id::matches_all))
            continue;
        // global_edit_account is left out, so below type 4 the bulk account change has no account
        // to offer.
        for (bw_form_control* control : {&find_ug_accounts, &create_account_menu})
        {
            if (control->combo_box)
                control->combo_box->addItem(account.name, account.bwid);
        }
        offered.append(item);
        break;
    }
    // From type 4 up nothing is preselected, so the account of a new group has to be picked. Below
    // that the single own account is chosen, or -1 if the menu is empty.
    if (create_account_menu.combo_box)
        create_account_menu.combo_box->setCurrentIndex(user_type >= 4 ? -1 : (create_account_menu.combo_box->count() > 0 ? 0 : -1));
    first_entry(find_ug_accounts);
    // Administrators see every account's groups: their find starts on "any"
    // (the filter is hidden at the first find level, and a preset account
    // would hide the other accounts' groups without a word).
    if (user_type >= 4 && find_ug_accounts.combo_box)
    {
        QComboBox* combo = find_ug_accounts.combo_box;
        // The accounts may already include any_account, so the entry is added at the top only when
        // it is missing. The find turns this value into an empty account, which means no filter.
        int any = combo->findData(QStringLiteral("any_account"));
        if (any < 0)
        {
            combo->insertItem(0, page_spec.get_tag(QStringLiteral("find_ug_any_account_label")), QStringLiteral("any_account"));
            any = 0;
        }
        combo->setCurrentIndex(any);
    }
    first_entry(global_edit_account);
    individual_accounts_box.fill_list(offered, QStringLiteral("bwid"));
}

void bw_page_user_groups::fill_group_list()
{
    // Both are emptied before the early return, so a page without a table does not keep positions
    // that point into an old list.
    group_list.clear();
    group_positions.clear();
    if (!groups_table)
        return;
    if (groups_table->row_count > 1000)
        emit text_pulse(page_spec.get_tag(QStringLiteral("preparing_user_groups_table")));
    group_list.reserve(int(groups_table->row_count));
    for (qint64 row = 0; row < groups_table->row_count; ++row)
    {
        const QString record_text = groups_table->get_record_at(row);
        // Below type 4 a group is kept when the user's account is among its accounts, so shared
        // groups are listed too; row_locked and display_individual then decide whether they can be
        // edited.
        if (user_type < 4
            && !bw_account_filter::record_in_list(record_text, own_account, bw_account_filter::empty_id::matches_all))
            continue;
        group_list.append(read_group(record_text));
    }
    // Built once the list is complete, because the positions are indexes into it.
    group_positions.rebuild(group_list);
}

// Says whether groups may be linked to a content item. The record is taken by value because the
// lender's access is written into it, which must not reach the caller's copy. The account test
// uses the item's own accounts, as lending changes just the access tags.
bool bw_page_user_groups::linkable_content(bw_tag_record record, const bw_tag_record& lender) const
{
    static const QStringList access_keys = {QStringLiteral("candidate_access"), QStringLiteral("tutor_access"),
                                            QStringLiteral("learning_manager_access")};
    if (user_type < 4 && !bw_account_filter::record_in_list(record.data, own_account, bw_account_filter::empty_id::matches_all))
        return false;
    // Access lent by another item is that item's.
    if (!lender.data.isEmpty())
    {
        // All three tags are replaced, even by an empty one, so none of the item's own access is
        // mixed with the lender's.
        for (const QString& key : access_keys)
            record.set_tag(key, lender.get_tag(key));
    }
    // One role is enough: tutor_access.available set to see_usergroup_membership makes the item
    // linkable whatever the other two say.
    for (const QString& key : access_keys)
    {
        if (record.get_tag(key + QStringLiteral(".available")) == QLatin1String("see_usergroup_membership"))
            return true;
    }
    return false;
}

void bw_page_user_groups::fill_content_choices()
{
    QList<QPair<QString, bw_tag_record>> items;
    if (content_table)
    {
        for (qint64 row = 0; row < content_table->row_count; ++row)
        {
            const bw_tag_record record(content_table->get_record_at(row));
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            if (!bwid.isEmpty())
                items.append({bwid, record});
        }
    }
    QHash<QString, int> first_of;
    // Walking backwards lets the first of several equal ids win, since each insert replaces the
    // one before: with the same bwid at 2 and 5, 5 goes in first and 2 then overwrites it.
    for (int i = items.size() - 1; i >= 0; --i)
        first_of.insert(items.at(i).first, i);

    QStringList linkable;
    for (const auto& item : items)
    {
        const QString lender = item.second.get_tag(QStringLiteral("access_borrow"));
        // No lender, or one that is not in the table, both end at constEnd. An empty record is
        // then passed, and the item is judged by its own access. Borrowing goes one step: a
        // lender's own access_borrow is not followed.
        const auto source = lender.isEmpty() ? first_of.constEnd() : first_of.constFind(lender);
        if (linkable_content(item.second, source == first_of.constEnd() ? bw_tag_record() : items.at(*source).second))
            linkable.append(QStringLiteral("<name>") + item.second.get_tag(QStringLiteral("name"))
                            + QStringLiteral("</name><bwid>") + item.first + QStringLiteral("</bwid>"));
    }
    // Each text starts with the name, so this sorts by name. Capitals come before small letters:
    // "Zoology" stands ahead of "algebra".
    linkable.sort(Qt::CaseSensitive);

    if (QComboBox* combo = find_ug_linked_content.combo_box)
    {
        combo->clear();
        // The entry has no data, which the find reads as an empty id and so as no filter on linked
        // content.
        combo->addItem(page_spec.get_tag(QStringLiteral("find_linked_content_dnm")), QVariant());
    }
    empty_combo(global_edit_linked_content);
    for (const QString& text : linkable)
    {
        const bw_tag_record entry(text);
        for (QComboBox* combo : {find_ug_linked_content.combo_box.data(), global_edit_linked_content.combo_box.data()})
        {
            if (combo)
                combo->addItem(entry.get_tag(QStringLiteral("name")), entry.get_tag(QStringLiteral("bwid")));
        }
    }
    individual_linked_content_box.fill_list(linkable, QStringLiteral("bwid"));
}

void bw_page_user_groups::clear_page()
{
    find_advanced_detail = int(display_record.get_tag_int(QStringLiteral("find_advanced_detail"), 0));
    individual_display_level = int(display_record.get_tag_int(QStringLiteral("individual_display_level"), 0));
    bw_admin_page::clear_page();
    shown_record.data.clear();
    // Back to the text with its placeholders, so that no title from the last user's settings stays
    // on.
    page_spec.data = page_text_original;
    own_account.clear();
    cell_editor.reset();
    if (create_table)
    {
        create_table->clearContents();
        // One blank row is left ready in the create table, as after set-up.
        create_table->setRowCount(1);
    }
    for (bw_form_control* control : {&find_ug_name, &find_ug_description, &find_ug_status, &find_ug_accounts,
                                     &find_ug_linked_content, &find_ug_any_text})
        control->clear();
    for (bw_form_control* control : {&global_edit_account, &global_edit_status, &global_edit_linked_content})
        control->clear();
    first_entry(global_edit_what_to_change);
    // The tables belong to the caller and may not outlast this user's session here, so no pointer
    // to them is kept.
    accounts_table = nullptr;
    groups_table = nullptr;
    content_table = nullptr;
    account_names.clear();
    // A find after the clear finds nothing and reads no forgotten table.
    group_list.clear();
    group_positions.clear();
    account_list.clear();
    empty_list(individual_accounts_box);
    empty_list(individual_linked_content_box);
    // The frame closes every tab but the find tab; the create tab stays open.
    if (tab_widget && tab_widget->count() > 2)
        tab_widget->setTabEnabled(2, true);
}
