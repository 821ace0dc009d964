// The content page's log-on set-up, pushed table changes and replies.
#include "bw_page_content.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

#include "bw_account_filter.h"
#include "bw_edit.h"
#include "bw_pushed_change.h"
#include "bw_screen_tree.h"
#include "bw_shown_text.h"
#include "bw_table.h"
#include "e_content_status.h"
#include "e_content_type.h"

namespace
{
// Upper bound on the keys apply_pushed_content reads from one pushed change. Its loop normally
// ends at the first empty key, so the bound matters for a longer list, whose keys after the 500th
// are not applied.
const int max_keys_per_change = 500;

// A key fit for a log line: never a value, and nothing that could forge a line.
QString loggable(const QString& key)
{
    // The cut to 60 characters comes before the replacement, so the work stays small however long
    // the pushed key is. Spaces and line breaks become question marks: a key of "a b" is logged as
    // "a?b".
    QString shown = key.left(60);
    for (QChar& c : shown)
    {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('-')))
            c = QLatin1Char('?');
    }
    return shown;
}

void log_skip(const QString& text)
{
    bw_tag_record().write_log(log_warning, text, log_editor);
}

// Each of these elements holds the bwid of the item to borrow from. The order is part of the
// contract: apply_pushed_content uses the position of a key in this list to pick the matching
// combo from a parallel array, so a key added or moved here must be added or moved there too.
const QStringList borrow_keys = {QStringLiteral("availability_borrow"),  QStringLiteral("access_borrow"),
                                 QStringLiteral("advanced_borrow"),      QStringLiteral("pass_categories_borrow"),
                                 QStringLiteral("pass_rules_borrow"),    QStringLiteral("options_and_buttons_borrow")};

// Gives the record elements that one borrow key covers. The last return is the fallback, so an
// unknown key would be taken for options_and_buttons_borrow, and callers must pass a member of
// borrow_keys. The rules group does not list bwcats, which callers copy in a step of their own.
QStringList borrowed_keys(const QString& borrow_key)
{
    if (borrow_key == QLatin1String("availability_borrow"))
        return {QStringLiteral("availability")};
    if (borrow_key == QLatin1String("access_borrow"))
        return {QStringLiteral("guest_access"), QStringLiteral("candidate_access"), QStringLiteral("tutor_access"),
                QStringLiteral("learning_manager_access"), QStringLiteral("higher_access")};
    if (borrow_key == QLatin1String("advanced_borrow"))
        return {QStringLiteral("resume"), QStringLiteral("proxy"), QStringLiteral("valid_for_type"),
                QStringLiteral("valid_for"), QStringLiteral("valid_until"), QStringLiteral("valid_from")};
    if (borrow_key == QLatin1String("pass_categories_borrow"))
        return {QStringLiteral("pass_category")};
    if (borrow_key == QLatin1String("pass_rules_borrow"))
        return {QStringLiteral("pass_rules")};
    return {QStringLiteral("options_and_buttons")};
}

// The lender's categories, each keeping the borrower's own screens.
QString merged_categories(const bw_tag_record& lender, const bw_tag_record& borrower)
{
    // Starts as a copy of the lender's categories, so names, types and texts come from the lender
    // and just the screen lists are exchanged below.
    bw_tag_record cats(lender.get_tag(QStringLiteral("bwcats")));
    const bw_tag_record own(borrower.get_tag(QStringLiteral("bwcats")));
    for (const QString& id : cats.get_tag_list_skip_empty(QStringLiteral("cat_list"), QStringLiteral(",")))
    {
        // The id is about to become part of an element name, so one that is not a plain key is
        // passed over and its category stays as the lender has it.
        if (!bw_admin_page::plain_key(id))
            continue;
        // A category the borrower does not have gives an empty list, which still replaces the
        // lender's. With lender categories a (screens 1,2) and b (screen 3), and a borrower whose
        // a holds screen 7, the result is a with 7 and b with none.
        const QStringList screens =
            own.get_tag_list_skip_empty(id + QStringLiteral(".s_list"), QStringLiteral(","));
        // An id that stands in cat_list without an element of its own must not gain one that holds
        // nothing but an s_list.
        if (!cats.get_tag(id).isNull())
            cats.set_tag(id + QStringLiteral(".s_list"), screens.join(QLatin1Char(',')));
    }
    return cats.data;
}
} // namespace

QString bw_page_content::user_account() const
{
    return logged_on_user.get_tag(QStringLiteral("account_id"));
}

// User types 4 and up pass without their account being looked at. Lower types pass when their own
// account id is in the list, and the filter is asked to let an empty id match nothing.
bool bw_page_content::passes_account_filter(const QString& account_list) const
{
    return user_type >= 4
           || bw_account_filter::in_list(account_list, user_account(), bw_account_filter::empty_id::matches_nothing);
}

void bw_page_content::set_edit_lock()
{
    // read_only locks every user type, while cannot_edit_content gives way to type 5: with that
    // right set to 1, a type 4 user is locked and a type 5 user is not. read_only must therefore
    // be set before this runs, as set_up_for_user does.
    const bool lock = read_only
                      || (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_content")) == 1 && user_type < 5);
    // The state is set in both directions, so a call after the rights or the controls have changed
    // also releases a lock. The buttons may not exist yet, hence the null checks. The two create
    // buttons are not handled here but in set_up_for_user.
    for (QPushButton* button : {access_save_button.data(), individual_save_button.data(), save_button.data()})
    {
        if (button)
            button->setDisabled(lock);
    }
    if (editor && editor->save_button)
        editor->save_button->setDisabled(lock);
}

// Rebuilds the page for a user in a fixed order: settings and rights first, then the content list
// and its borrowed values, then accounts and groups, then the controls and the editor that offer
// them. filling is held on throughout so that filled controls do not count as edits, and goes back
// to its earlier value just before the first find. A null table simply leaves its list empty.
void bw_page_content::set_up_for_user(QString settings, int user_type_in, QString user_details,
                                      bw_table* content_records, bw_table* content_edit, bw_table* usergroups,
                                      bw_table* accounts)
{
    ++list_changes;
    const bool was_filling = filling;
    filling = true;
    database_settings.data = settings;
    individual_pass_category.settings.data = settings;
    logged_on_user.data = user_details;
    user_type = user_type_in;
    type_names.clear();
    // The position in type_names is the kind itself, 0 to 4, so later code can look a name up by
    // c_type directly.
    for (int kind = 0; kind <= 4; ++kind)
        type_names.append(page_spec.get_tag(content_kinds::name_key(kind)));
    status_names.clear();
    // Statuses start at -1, so a name stands at status + 1: status -1 is at position 0 and status
    // 2 at position 3. Lookups must add the one, as the pushed status branch does.
    for (int status = -1; status <= 2; ++status)
        status_names.append(page_spec.get_tag(content_states::name_key(status)));

    read_only = logged_on_user.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;
    // The same condition as in set_edit_lock, here for the create buttons. A change to the rule
    // has to be made in both places.
    const bool lock = read_only
                      || (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_content")) == 1 && user_type < 5);
    set_edit_lock();
    for (QPushButton* button : {find_create_button.data(), view_create_button.data()})
    {
        if (button)
            button->setDisabled(lock);
    }

    content_table = content_records;
    stored_table = content_records;
    usergroups_table = usergroups;
    accounts_table = accounts;
    if (editor)
        editor->set_editable(server_connection);

    // Type 5 gets find detail 3 outright, type 4 gets it with the global_edit right and otherwise
    // stops at 2. Other types leave both limits as they were. The limits have to be settled before
    // the two apply calls below.
    if (user_type == 4)
    {
        max_find_detail = logged_on_user.get_tag_int(QStringLiteral("edit_rs.global_edit")) == 1 ? 3 : 2;
        max_individual_display = 4;
    }
    else if (user_type == 5)
    {
        max_find_detail = 3;
        max_individual_display = 4;
    }
    apply_find_detail_level();
    apply_individual_display_level();
    if (tab_widget)
    {
        // Starts at 1 so that the first tab, where the find is made, stays usable. The others wait
        // until there is something to show.
        for (int tab = 1; tab < tab_widget->count(); ++tab)
            tab_widget->setTabEnabled(tab, false);
    }
    // Leaving a disabled tab asks the save question, and a record shown in
    // its event loop ends filling: the lists below are filled as before.
    filling = true;
    if (history_button)
        history_button->setVisible(logged_on_user.get_tag_int(QStringLiteral("edit_rs.view_change_history")) == 1
                                   || user_type == 5);
    individual_change_history.date_format = database_settings.get_tag(QStringLiteral("date_format_long_no_day"));

    for (bw_form_control* control : {&global_edit_range, &global_edit_status, &global_edit_development_status,
                                     &find_status, &find_development_status})
    {
        if (control->combo_box && control->combo_box->count() > 0)
            control->combo_box->setCurrentIndex(0);
    }
    if (global_edit_type.combo_box && global_edit_type.combo_box->count() > 1)
        global_edit_type.combo_box->setCurrentIndex(1);

    // Content list.
    content_list.clear();
    // Becomes the list of ids handed to the editor's set-up at the end of this method. It starts
    // with one fixed id that does not come from the table.
    QStringList ids{QStringLiteral("bw_special_template")};
    if (content_table)
    {
        // Reading more than 1000 rows can take noticeable time, so the person is told before the
        // loop starts.
        if (content_table->row_count > 1000)
            emit text_pulse(page_spec.get_tag(QStringLiteral("preparing_content_table")));
        for (qint64 row = 0; row < content_table->row_count; ++row)
        {
            content_entry entry;
            if (!entry.read_record(content_table->get_record_at(row)))
                continue;
            // The id is taken before the account filter, so the editor's list also holds items
            // this user may not see. Moving this line below the filter would narrow what the
            // editor is told exists.
            ids.append(entry.bwid);
            if (!passes_account_filter(entry.account_id))
                continue;
            content_list.append(entry);
        }
    }

    // Runs once, when the list is complete and before anything below looks an item up by its bwid.
    // Items created later go in through content_positions.put.
    index_content_list();

    // Lenders, then borrowers. With no lender the editor's source of a previous log-on must not stay.
    // Lenders are found by bwid through a hash: a scan per borrow key grew with the square of the list.
    QHash<QString, int> lenders;
    // Marks lenders by list position. The borrow loop skips these, so an item that lends does not
    // itself take borrowed values and what it hands on is its own: there are no chains of
    // borrowing.
    QVector<bool> lending(content_list.size(), false);
    for (int i = 0; i < content_list.size(); ++i)
    {
        const content_entry& entry = content_list.at(i);
        if (content_kinds::has_screens(entry.c_type) && entry.record.get_tag_int(QStringLiteral("lend_settings")) == 1)
        {
            lending[i] = true;
            // With a duplicate bwid the first entry stays the lender, since a plain insert would
            // let the later one replace it.
            if (!lenders.contains(entry.bwid))
                lenders.insert(entry.bwid, i);
        }
    }
    // Can run before the borrow loop because that loop leaves lenders unchanged, so the record the
    // editor copies here does not go out of date a moment later.
    choose_editor_lender();
    // Without a lender there is nothing to copy, and the whole walk is skipped.
    for (int i = 0; lenders.size() > 0 && i < content_list.size(); ++i)
    {
        content_entry& entry = content_list[i];
        if (!content_kinds::has_screens(entry.c_type) || lending.at(i))
            continue;
        for (const QString& borrow_key : borrow_keys)
        {
            const QString lender_id = entry.record.get_tag(borrow_key);
            // An id of three characters or fewer stands for not borrowing, so an empty value or
            // "0" stops here. The pushed-change code uses the same limit, and the two must agree
            // on when an item borrows.
            if (lender_id.size() <= 3)
                continue;
            const int lender = lenders.value(lender_id, -1);
            // The id may name an item that no longer lends or that the account filter kept out of
            // the list. The borrower then keeps its own values for this group.
            if (lender < 0)
                continue;
            // Safe to hold as a reference while the entry is written: a lender is never the entry
            // being changed, because lenders were skipped above.
            const bw_tag_record& from = content_list.at(lender).record;
            // The copies go into the list's record and not into the table. The item's own values
            // stay in the table, and apply_pushed_content reads them back from there when the item
            // stops borrowing.
            for (const QString& key : borrowed_keys(borrow_key))
                entry.record.set_tag(key, from.get_tag(key));
            // Rules refer to categories through their cat element, so the rules would point at
            // nothing known unless the lender's categories came along.
            if (borrow_key == QLatin1String("pass_rules_borrow"))
                entry.record.set_tag(QStringLiteral("bwcats"), merged_categories(from, entry.record));
        }
    }

    // Accounts.
    account_names.clear();
    account_list.clear();
    QStringList sorted_accounts;
    if (accounts_table)
    {
        for (qint64 row = 0; row < accounts_table->row_count; ++row)
        {
            const bw_tag_record record(accounts_table->get_record_at(row));
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
                continue;
            const QString name = record.get_tag(QStringLiteral("name"));
            account_names.insert(bwid, name);
            // Special accounts get a space in front of their name in the sort key. A space sorts
            // before letters and digits, so a special "Zeta" comes ahead of an ordinary "Alpha".
            const bool special = record.get_tag_int(QStringLiteral("special")) == 1;
            // The name goes in front of the record so that a plain string sort orders the records
            // by name. The comparison is by character code, so capitals come before small letters.
            sorted_accounts.append(QStringLiteral("<a_name>") + (special ? QStringLiteral(" ") : QString()) + name
                                   + QStringLiteral("</a_name>") + record.data);
        }
    }
    sorted_accounts.sort();
    // Both combos are emptied here, but just find_account gets the any-account entry: a global
    // edit has to name a real account.
    for (bw_form_control* control : {&find_account, &global_edit_account})
    {
        if (control->combo_box)
            control->combo_box->clear();
    }
    // An "any account" entry first: the find after log-on lists every account's items.
    if (find_account.combo_box)
        find_account.combo_box->addItem(page_spec.get_tag(QStringLiteral("find_account_any")),
                                        QStringLiteral("any_account"));
    QStringList offered;
    for (const QString& text : sorted_accounts)
    {
        bw_tag_record record(text);
        // The sort key has done its work and must not travel on in the light copy kept in
        // account_list.
        record.remove_tag(QStringLiteral("a_name"));
        const account_entry account = account_entry::light(record.data);
        // The entry is kept before the role is looked at, so account_list holds accounts that are
        // not offered to this user in the combos.
        account_list.append(account);
        // Types 4 and up are offered each account in both combos. A lower type gets its own
        // account in find_account and nothing in global_edit_account; other accounts leave the
        // loop by the continue below and so stay out of the offered list too.
        if (user_type >= 4)
        {
            if (find_account.combo_box)
                find_account.combo_box->addItem(account.name, account.bwid);
            if (global_edit_account.combo_box)
                global_edit_account.combo_box->addItem(account.name, account.bwid);
        }
        else if (bw_account_filter::is_account(record.data, user_account(),
                                               bw_account_filter::empty_id::matches_nothing))
        {
            if (find_account.combo_box)
                find_account.combo_box->addItem(account.name, account.bwid);
        }
        else
            continue;
        // Collects the same accounts the person may choose, in the same order, as the rows
        // set_up_individual puts into the view tab's accounts list.
        offered.append(QStringLiteral("<bwid>") + account.bwid + QStringLiteral("</bwid><name>") + account.name
                       + QStringLiteral("</name>"));
    }

    // User groups: active ones, by name.
    user_group_list.clear();
    QStringList groups;
    if (usergroups_table)
    {
        for (qint64 row = 0; row < usergroups_table->row_count; ++row)
        {
            const bw_tag_record record(usergroups_table->get_record_at(row));
            if (record.is_empty() || record.get_tag(QStringLiteral("bwid")).isEmpty())
                continue;
            if (user_type < 4
                && !bw_account_filter::in_list(record.get_tag(QStringLiteral("account_id")), user_account(),
                                               bw_account_filter::empty_id::matches_nothing))
                continue;
            if (record.get_tag_int(QStringLiteral("status")) != 1)
                continue;
            // Same sorting trick as for the accounts. The sort element need not be removed here,
            // since the entries built below copy single elements and drop the rest of the text.
            groups.append(QStringLiteral("<sort>") + record.get_tag(QStringLiteral("name")) + QStringLiteral("</sort>")
                          + record.data);
        }
    }
    groups.sort();
    for (const QString& text : groups)
    {
        const bw_tag_record record(text);
        user_group_entry group;
        group.bwid = record.get_tag(QStringLiteral("bwid"));
        group.name = record.get_tag(QStringLiteral("name"));
        group.account_id = record.get_tag(QStringLiteral("account_id"));
        group.account_shown = accounts_text(group.account_id);
        group.linked_content = record.get_tag(QStringLiteral("linked_content"));
        user_group_list.append(group);
    }

    for (bw_form_control* control : {&find_account, &global_edit_account})
    {
        if (control->combo_box && control->combo_box->count() > 0)
            control->combo_box->setCurrentIndex(0);
    }

    // Availability choices, by role.
    if (find_availability.combo_box)
    {
        // The order in which entries are added fixes their data: 0 for the first entry, then three
        // per role counted on from 1.
        QComboBox* combo = find_availability.combo_box;
        combo->clear();
        combo->addItem(page_spec.get_tag(QStringLiteral("find_availability_dnm")), QStringLiteral("0"));
        const QStringList titles = {QStringLiteral("user_title"), QStringLiteral("tutor_title"),
                                    QStringLiteral("learning_manager_title")};
        const QStringList tails = {QString(), QStringLiteral("find_availability_sel"),
                                   QStringLiteral("find_availability_ug")};
        // The data works out as role * 3 + tail + 1. The tutor title (role 1) with the user-group
        // tail (2) gives 6, and the nine combinations run from 1 to 9. Reordering titles or tails
        // would change what a number selects.
        int data = 1;
        for (const QString& title : titles)
        {
            for (const QString& tail : tails)
            {
                combo->addItem(database_settings.get_tag(title) + (tail.isEmpty() ? QString() : page_spec.get_tag(tail)),
                               QString::number(data++));
            }
        }
        combo->setCurrentIndex(0);
    }

    // Needs the offered accounts and the finished content list, so it cannot move up. The borrow
    // combos follow for the same reason.
    set_up_individual(offered);
    fill_borrow_combos();
    if (editor)
    {
        editor->set_up_for_user(user_type, user_details, settings, content_edit, ids);
        // Its set-up cleared the title its question boxes give after the
        // application's: the page's, which names the connection.
        editor->title_text = connection_name;
    }
    set_up_results();
    filling = was_filling;
    find_content_slot();
    resume_lost_saves();
}

// Brings one column of an item's rows in the found table up to date after a pushed change. Signals
// are blocked and filling is set, so that writing the cells is not taken for an edit by the
// person; filling then goes back to what it was, as a caller may still be in the middle of its own
// fill.
void bw_page_content::refresh_found_rows(int column, QString bwid, QString text)
{
    const bool was_filling = filling;
    filling = true;
    stop_sparkle();
    if (found_table)
    {
        const QSignalBlocker quiet(found_table);
        const int index = content_index(bwid);
        // The index gives the cells of each row that shows the item, so the table is not searched.
        // An item that is not in the found list yields no rows and nothing happens.
        for (const QVector<QTableWidgetItem*>& cells : found_row_index().value(bwid))
        {
            // The kind is also shown as an icon in the name column. This comes before the text
            // comparison, so the icon is renewed even where the text of column 3 is already right.
            if (column == 3 && index >= 0)
            {
                seat_found_cell(cells.at(2), cells.at(0));
                cells.at(2)->setIcon(kind_icon(content_list.at(index).c_type));
            }
            QTableWidgetItem* cell = cells.value(column);
            // A column outside the row's cells yields null here instead of failing, and a cell
            // with the right text is left alone.
            if (!cell || cell->text() == text)
                continue;
            seat_found_cell(cell, cells.at(0));
            cell->setText(text);
            // In the account column, an item with several accounts shows a label and gets no flags
            // at all, so it cannot be used. With a single account the cell is enabled again, which
            // matters when a push goes from several accounts to one.
            if (column == 5)
                cell->setFlags(text == page_spec.get_tag(QStringLiteral("multiple_accounts_label")) ? Qt::NoItemFlags
                                                                                                    : Qt::ItemIsEnabled);
        }
    }
    filling = was_filling;
}

// Applies one pushed change to one content item. The change carries the bwid, the list of changed
// keys and a record with their new values. For each key the stored entry is updated first, then it
// is decided whether an unsent edit of this person holds the field, and then the found table and
// the shown controls follow. Refills of long lists are just flagged here and carried out once by
// update_data.
void bw_page_content::apply_pushed_content(const bw_tag_record& change)
{
    const bw_tag_record record(change.get_tag(QStringLiteral("data_changed")));
    const QString bwid = change.get_tag(QStringLiteral("bwid"));
    const bw_tag_record tags(change.get_tag(QStringLiteral("tags_changed")));
    const bool shown = current_index >= 0 && current_index < content_list.size()
                       && content_list.at(current_index).bwid == bwid && !bwid.isEmpty();
    const int pushed_index = content_index(bwid);
    // The shown item's unsent edits are taken now; another item's, only if a notice needs them.
    const QScopedValueRollback<bw_tag_record> before(
        before_push, shown ? with_unsent_edits(bwid, content_list.at(current_index).record)
                     : pushed_index >= 0 ? content_list.at(pushed_index).record : bw_tag_record());
    const QScopedValueRollback<QString> before_bwid(before_push_bwid, pushed_index >= 0 ? bwid : QString());
    int position = 0;
    for (int n = 0; n < max_keys_per_change; ++n)
    {
        // position is advanced by the call, so each pass reads the next key, and it must not be
        // reset within the loop.
        const QString key = tags.read_tag_at(QStringLiteral("tag"), position);
        if (key.isEmpty())
            break;
        // The key will be used as an element name in several records. A bad one is logged and
        // skipped, and the remaining keys of the change still apply.
        if (!plain_key(key))
        {
            log_skip(QStringLiteral("Content page: pushed change of ") + loggable(bwid)
                     + QStringLiteral(" skips a key that is no element name: ") + loggable(key));
            continue;
        }
        const QString value = record.get_tag(key);
        // A key of a group the item borrows shows the lender's value: the
        // item's own value, kept in the table, shows again once it stops.
        const bool borrowed = borrowed_from_lender(bwid, key);
        // The editor works on its own copy of the shown record, so both copies take the value. If
        // just the list were updated, the editor would go on with the old one.
        if (shown && !borrowed)
        {
            content_list[current_index].record.set_tag(key, value);
            if (editor)
            {
                editor->content_record.set_tag(key, value);
                // The publish menu names the item's kind.
                if (key == QLatin1String("c_type"))
                    editor->create_publish_menu();
            }
        }
        // A creation carries the whole record, so it is read in one go and the loop ends: further
        // keys of the change have nothing to add.
        if (key == QLatin1String("create"))
        {
            content_entry entry;
            if (!entry.read_record(record.data, false))
            {
                log_skip(QStringLiteral("Content page: pushed creation without a bwid skipped"));
                break;
            }
            // A new item of an account this user does not see must not enter the list, as at
            // log-on.
            if (user_type < 4 && !passes_account_filter(entry.account_id))
                break;
            // Hands over the list together with the entry, so that the list and the lookup by bwid
            // stay in step. Appending to content_list directly would leave content_index unaware
            // of the item.
            content_positions.put(content_list, entry);
            // A course takes what was made since log-on, here or elsewhere.
            refill_choice_lists = true;
            break;
        }
        // Looked up for each key. An item that is not in the list, for instance one the account
        // filter kept out, has nothing to update, and its keys pass by.
        const int index = content_index(bwid);
        if (index < 0)
            continue;
        content_entry& entry = content_list[index];
        if (!borrowed)
            entry.record.set_tag(key, value);
        // For a borrowed key the record still holds the lender's value, so the pushed value itself
        // is used for the comparisons below. Otherwise it is read back from the record just
        // written.
        const QString stored = borrowed ? value : entry.record.get_tag(key);
        if (key == QLatin1String("delete_record"))
        {
            refill_choice_lists = true;
            // Read before record_deleted, because the entry may not be there to ask afterwards.
            const bool lends = entry.record.get_tag_int(QStringLiteral("lend_settings")) == 1;
            record_deleted(bwid, entry.name);
            // A lender deleted is offered to borrow from no more.
            if (lends)
                fill_borrow_combos();
            // Nothing is left to update for a deleted item. The scoped rollbacks at the top put
            // before_push and before_push_bwid back on this path as well.
            return;
        }
        // The echo of this editor's own save of rules or categories.
        const auto sent = sent_unconfirmed.constFind(bwid);
        if (!row_list_element(key.section(QLatin1Char('.'), 0, 0)).isEmpty() && sent != sent_unconfirmed.constEnd()
            && sent->contains(key)
            && QString(sent->value(key)).remove(QLatin1Char('\n')) == QString(stored).remove(QLatin1Char('\n')))
            echoed_row_keys.append(bwid + QLatin1Char('\n') + key);
        // An edit of the key not sent yet stays in its control and its found cells.
        const bool kept = keep_unsent_edit(bwid, key, stored) || keep_access_choice(bwid, key, stored);
        // Deliberately has the member's name, so the calls in the branches below go through it and
        // skip the found table when the person's own edit is kept. Calling the member directly
        // from a branch would write the pushed text over that edit.
        auto refresh_found_rows = [this, kept](int column, const QString& id, const QString& text) {
            if (!kept)
                this->refresh_found_rows(column, id, text);
        };
        if (key == QLatin1String("name"))
        {
            entry.name = stored;
            entry.name_lower = stored.toLower();
            refresh_found_rows(2, bwid, stored);
            // The lists are in name order: a new name may move the item.
            if (content_kinds::has_screens(entry.c_type))
                refill_choice_lists = true;
            if (shown)
            {
                // As the field shows it: an edit kept over the pushed name stays in the headings too.
                const QString heading = kept ? with_unsent_edits(bwid, entry.record).get_tag(key) : stored;
                for (QLabel* label : {title_label.data(), access_title_label.data(), results_title_label.data()})
                {
                    if (label)
                        label->setText(heading);
                }
                if (editor && editor->tree)
                    editor->tree->setHeaderLabel(heading);
            }
        }
        else if (key == QLatin1String("status"))
        {
            // A missing status reads as -2, which lies outside the range tested next, so the found
            // cell keeps its text instead of showing a wrong name.
            entry.status = int(entry.record.get_tag_int(QStringLiteral("status"), -2));
            if (entry.status >= -1 && entry.status <= 2)
                refresh_found_rows(4, bwid, status_names.value(entry.status + 1));
            // Once after the whole push: a push of many statuses would refill the lists per key.
            refill_choice_lists = true;
        }
        else if (key == QLatin1String("c_type"))
        {
            entry.c_type = int(entry.record.get_tag_int(QStringLiteral("c_type"), 0));
            refill_choice_lists = true;
            if (entry.c_type >= 0 && entry.c_type <= 4)
                refresh_found_rows(3, bwid, type_names.value(entry.c_type));
        }
        else if (key == QLatin1String("account_id"))
        {
            entry.account_id = stored;
            refresh_found_rows(5, bwid, accounts_text(stored));
        }
        else if (key == QLatin1String("linked_content"))
            entry.linked_content = stored;
        else if (key == QLatin1String("description"))
            entry.description = stored;
        else if (key == QLatin1String("development_status"))
            entry.development_status = stored;
        else if (key == QLatin1String("lend_settings"))
        {
            // The item has begun or ceased to be a source for others, so the combos that offer
            // lenders are rebuilt before the page adapts to the setting.
            fill_borrow_combos();
            apply_lend_settings();
        }
        else if (borrow_keys.contains(key))
        {
            // The settings shown are the lender's while the item borrows, and
            // its own stored ones again once it stops: the lender's copies
            // must not stay as if they were its own.
            QStringList copied = borrowed_keys(key);
            // The categories go with the rules, here as at log-on, because rules refer to them.
            if (key == QLatin1String("pass_rules_borrow"))
                copied.append(QStringLiteral("bwcats"));
            // Three cases follow. A known lender gives its values; a value of three characters or
            // fewer means borrowing has ended and the item's own values come back from the table;
            // a longer id that is not in the list changes nothing.
            const int lender = stored.size() > 3 ? content_index(stored) : -1;
            if (lender >= 0)
            {
                // A copy, not a reference, so writing into the entry cannot alter what is being
                // read, whichever item the id names.
                const bw_tag_record from = content_list.at(lender).record;
                for (const QString& borrowed : copied)
                    entry.record.set_tag(borrowed, from.get_tag(borrowed));
            }
            else if (stored.size() <= 3 && content_table)
            {
                const bw_tag_record own(content_table->get_record(bwid));
                for (const QString& borrowed : copied)
                    entry.record.set_tag(borrowed, own.get_tag(borrowed));
            }
            // A colleague's borrow takes the group's values from the lender: this
            // person's unsent edits of it are not sent, and that is told.
            const int queued = kept || stored.size() <= 3 ? -1 : queued_position(bwid);
            // There is nothing to drop when the person's own choice of lender is kept, when
            // borrowing has ended, or when no change of this item is queued; queued is -1 in those
            // cases.
            if (queued >= 0)
            {
                // Each key taken out of the queued change is noted, so that the person can be told
                // afterwards which edits will not be sent.
                for (const QString& dropped : drop_borrowed_access(change_queue[queued]))
                    note_change(bwid, dropped, QString(), QStringLiteral("borrowed_under_edit_warning"));
                // A change with no keys left would be an empty save, so it leaves the queue.
                if (change_queue.at(queued).change_list.isEmpty())
                    change_queue.removeAt(queued);
            }
            if (!shown)
                continue;
            // Stands in the order of borrow_keys, whose position picks the control below. The two
            // lists must have the same length and order.
            bw_form_control* controls[] = {&individual_availability_borrow,   &individual_access_borrow,
                                           &individual_advanced_borrow,       &individual_pass_categories_borrow,
                                           &individual_pass_rules_borrow,     &individual_options_and_buttons_borrow};
            if (!kept)
                show_borrow(*controls[borrow_keys.indexOf(key)], stored);
            // A kept choice stays shown: the redisplay would show the stored one.
            redisplay_shown = redisplay_shown || !kept;
            continue;
        }
        // The last step for ordinary keys. The editor is offered the key first, and the view tab
        // shows it if the editor does not. Kept edits and borrowed groups are left out, since
        // their controls rightly show something other than the pushed value.
        if (shown && !kept && !borrowed && !show_pushed_editor_key(key, stored))
            show_pushed_key(key);
    }
}

// Tells whether the item takes this key from another item at present. That needs an item with
// screens, a borrow key with an id longer than three characters, and a lender that is in the list.
// If the lender is missing, the item counts as showing its own value.
bool bw_page_content::borrowed_from_lender(const QString& bwid, const QString& key) const
{
    const int index = content_index(bwid);
    if (index < 0 || !content_kinds::has_screens(content_list.at(index).c_type))
        return false;
    for (const QString& borrow_key : borrow_keys)
    {
        const QString lender = content_list.at(index).record.get_tag(borrow_key);
        if (lender.size() <= 3 || content_index(lender) < 0)
            continue;
        for (const QString& group : borrowed_keys(borrow_key))
        {
            // The dot is what keeps neighbours apart: within valid_for, "valid_for.x" belongs to
            // the group, while "valid_for_type" is an element of its own and would match a bare
            // prefix test by mistake.
            if (key == group || key.startsWith(group + QLatin1Char('.')))
                return true;
        }
    }
    return false;
}

// Lays the person's unsent edits over the stored record, then puts the stored values back for
// groups the item borrows. For those the stored record holds the lender's value, which is what the
// screen shows, so an unsent edit must not cover it.
bw_tag_record bw_page_content::record_as_shown(const content_entry& entry) const
{
    bw_tag_record shown = with_unsent_edits(entry.bwid, entry.record);
    for (const QString& borrow_key : borrow_keys)
    {
        for (const QString& group : borrowed_keys(borrow_key))
        {
            if (borrowed_from_lender(entry.bwid, group) && shown.get_tag(group) != entry.record.get_tag(group))
                shown.set_tag(group, entry.record.get_tag(group));
        }
    }
    return shown;
}

// Takes a batch of pushed changes, with the type in one list and the data at the same position in
// the other. Changes are applied in order; costly follow-up work such as refilling lists, choosing
// the editor's lender and showing the item again is flagged on the way and done once after the
// loop. Notices and publishing come last, after filling is back at its earlier value.
void bw_page_content::update_data(QStringList type_list, QStringList data_list)
{
    ++list_changes;
    // Restored, not cleared: a call in the middle of showing an item must not
    // let the controls being emptied for it count as edits.
    const bool was_filling = filling;
    filling = true;
    type_names.clear();
    for (int kind = 0; kind <= 4; ++kind)
        type_names.append(page_spec.get_tag(content_kinds::name_key(kind)));
    status_names.clear();
    for (int status = -1; status <= 2; ++status)
        status_names.append(page_spec.get_tag(content_states::name_key(status)));

    // If the lists differ in length, the surplus entries have no partner and are ignored.
    const int n = qMin(type_list.size(), data_list.size());
    // Lives until the method returns, so the follow-up work after the loop is covered as well. A
    // single change does not ask for the pause.
    const sort_pause pause(found_table, n > 1);
    bool lender_moved = false;
    for (int i = 0; i < n; ++i)
    {
        const QString& type = type_list.at(i);
        const bw_tag_record change(data_list.at(i));
        if (type == QLatin1String("content_records"))
        {
            // The editor's source of results rules to copy follows the item it names
            // and every item that starts or stops lending, once for the whole batch.
            const QString tags = change.get_tag(QStringLiteral("tags_changed"));
            // Worked out before the change is applied, while lender_record still names the old
            // source. The flag stays set once raised. The search includes the enclosing tags, so a
            // key that merely contains "lend_settings" does not match. A creation counts because
            // the new item may already lend.
            lender_moved = lender_moved
                           || (editor && change.get_tag(QStringLiteral("bwid")) == editor->lender_record.get_tag(QStringLiteral("bwid")))
                           || tags.contains(QLatin1String("<tag>lend_settings</tag>"))
                           || tags.contains(QLatin1String("<tag>create</tag>"));
            apply_pushed_content(change);
        }
        else if (type == QLatin1String("accounts"))
        {
            // Every list offering the account follows its deletion and its name.
            const bw_pushed_change pushed(data_list.at(i));
            // True means the change has been dealt with there, and nothing below may run on it as
            // well.
            if (follow_offered_record(type, pushed))
                continue;
            const QString& bwid = pushed.bwid;
            const QStringList keys = pushed.keys();
            // keys.value(0) is an empty string for a change without keys, so an empty list needs
            // no test of its own.
            if (keys.value(0) == QLatin1String("create") && !bwid.isEmpty())
                account_names.insert(bwid, pushed.value(QStringLiteral("name")));
            if (!keys.contains(QStringLiteral("name")) || bwid.isEmpty())
                continue;
            const QString name = pushed.value(QStringLiteral("name"));
            account_names.insert(bwid, name);
            // Matches items that belong to exactly this one account, such as "<a>12</a>" for the
            // bwid 12. An item with more accounts has a longer account_id, and its cell does not
            // show the single name.
            const QString element = QStringLiteral("<a>") + bwid + QStringLiteral("</a>");
            for (const content_entry& entry : content_list)
            {
                if (entry.account_id == element)
                    refresh_found_rows(5, entry.bwid, name);
            }
        }
        else if (type == QLatin1String("usergroups"))
        {
            const bw_pushed_change pushed(data_list.at(i));
            if (follow_offered_record(type, pushed))
                continue;
            const bw_tag_record& data = pushed.data;
            for (user_group_entry& group : user_group_list)
            {
                // The first group with the bwid takes the changes and the loop ends after it. A
                // group that is not in the list, because it was inactive or of another account at
                // log-on, is not added here.
                if (group.bwid != pushed.bwid)
                    continue;
                for (const QString& key : pushed.keys())
                {
                    if (key == QLatin1String("status"))
                        group.status = int(data.get_tag_int(QStringLiteral("status"), -2));
                    else if (key == QLatin1String("name"))
                        group.name = data.get_tag(key);
                    else if (key == QLatin1String("account_id"))
                    {
                        group.account_id = data.get_tag(key);
                        group.account_shown = accounts_text(group.account_id);
                    }
                    else if (key == QLatin1String("linked_content"))
                        group.linked_content = data.get_tag(key);
                }
                break;
            }
        }
        else if (type == QLatin1String("content_edit"))
        {
            if (editor)
                editor->update_content_edit(data_list.at(i));
        }
        else if (type == QLatin1String("settings"))
        {
            // The settings exist three times: on the page, in the pass-category table and in the
            // editor. A key has to reach each of them, or the parts of the page would work with
            // different values.
            const bw_pushed_change pushed(data_list.at(i));
            const bw_tag_record& data = pushed.data;
            for (const QString& key : pushed.keys())
            {
                database_settings.set_tag(key, data.get_tag(key));
                // The pass-category table paints its cells from its own copy of the colours.
                individual_pass_category.settings.set_tag(key, data.get_tag(key));
                if (editor)
                    editor->database_settings.set_tag(key, data.get_tag(key));
            }
        }
    }
    if (refill_choice_lists)
    {
        // Cleared before the work, so that a request raised during the refill is not lost.
        refill_choice_lists = false;
        fill_content_choice_lists();
        if (current_index >= 0 && current_index < content_list.size())
        {
            // The ticks as the person left them: unsent edits over the stored record.
            const bw_tag_record record = with_unsent_edits(shown_bwid(), content_list.at(current_index).record);
            // Refilled lists have to be ticked again. Each role's list takes its ids from that
            // role's dependent_content, and the course list below takes them from linked_content.
            for (int role = 0; role < 3; ++role)
                show_choice_ticks(roles[role].content_box,
                                  record.get_tag(role_prefixes.at(role) + QStringLiteral(".dependent_content")));
            show_choice_ticks(individual_course_content_box, record.get_tag(QStringLiteral("linked_content")));
        }
    }
    // Waits for the end of the batch, when the list holds the final lend settings and records.
    if (lender_moved)
        choose_editor_lender();
    remove_orphan_rows();
    set_edit_lock();
    // Runs while filling is still on, so that rebuilding the shown item's controls does not queue
    // edits. The flag is cleared afterwards, even when no item is shown.
    if (redisplay_shown && current_index >= 0 && current_index < content_list.size())
        display_individual(content_list.at(current_index).bwid);
    redisplay_shown = false;
    filling = was_filling;
    tell_kept_edits();
    if (editor)
        editor->publish_after_save();
}

namespace
{
// The view tab's controls of the record's own keys.
const QHash<QString, bw_form_control bw_page_content::*>& own_controls()
{
    // Built on the first call and shared from then on. The values are pointers to members, not to
    // controls, so the table does not depend on a particular page object and view_control applies
    // it to its own.
    static const QHash<QString, bw_form_control bw_page_content::*> controls = {
        {QStringLiteral("name"), &bw_page_content::individual_name},
        {QStringLiteral("sort_order"), &bw_page_content::individual_sort_order},
        {QStringLiteral("development_status"), &bw_page_content::individual_development_status},
        {QStringLiteral("status"), &bw_page_content::individual_status},
        {QStringLiteral("c_type"), &bw_page_content::individual_type},
        {QStringLiteral("description"), &bw_page_content::individual_description},
        {QStringLiteral("notes"), &bw_page_content::individual_notes},
        {QStringLiteral("account_id"), &bw_page_content::individual_accounts_box},
        {QStringLiteral("linked_content"), &bw_page_content::individual_course_content_box},
        {QStringLiteral("proxy"), &bw_page_content::individual_proxy},
        {QStringLiteral("valid_for_type"), &bw_page_content::individual_valid_for_type},
        {QStringLiteral("valid_for"), &bw_page_content::individual_valid_for},
        {QStringLiteral("lend_settings"), &bw_page_content::individual_lend_settings},
        {QStringLiteral("advanced_borrow"), &bw_page_content::individual_advanced_borrow},
        {QStringLiteral("pass_categories_borrow"), &bw_page_content::individual_pass_categories_borrow},
        {QStringLiteral("availability_borrow"), &bw_page_content::individual_availability_borrow},
        {QStringLiteral("access_borrow"), &bw_page_content::individual_access_borrow},
        {QStringLiteral("pass_rules_borrow"), &bw_page_content::individual_pass_rules_borrow},
        {QStringLiteral("options_and_buttons_borrow"), &bw_page_content::individual_options_and_buttons_borrow},
        {QStringLiteral("valid_from"), &bw_page_content::individual_valid_from},
        {QStringLiteral("valid_until"), &bw_page_content::individual_valid_until}};
    return controls;
}

// The position is the day's index into available_days, available_starts and available_ends,
// counted from Sunday as 0. Reordering the keys would attach values to the wrong day.
const QStringList day_keys = {QStringLiteral("sun"), QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                              QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat")};
} // namespace

// Lists the keys the page can name a control for: the view tab's own, the role access keys, the
// day keys and the editor's settings. Sorting is needed because a hash returns its keys in no
// fixed order.
QStringList bw_page_content::named_keys() const
{
    QStringList keys = own_controls().keys();
    keys.sort();
    keys += role_access_keys();
    for (const QString& day : day_keys)
    {
        // Gives three keys per day, for example "availability.mon", "availability.mon_start" and
        // "availability.mon_end", the forms view_control takes apart again.
        for (const char* part : {"", "_start", "_end"})
            keys.append(QStringLiteral("availability.") + day + QLatin1String(part));
    }
    keys += bw_edit::setting_keys();
    return keys;
}

// Finds the control that shows a record key by trying the view tab's table, the role tabs, the day
// controls and finally the editor. Null means that no control shows the key, and callers have to
// test for it. The result points into the page or the editor and is not the caller's to delete.
const bw_form_control* bw_page_content::view_control(const QString& key) const
{
    const auto own = own_controls().constFind(key);
    if (own != own_controls().constEnd())
        return &(this->*own.value());

    if (const bw_form_control* control = access_control(key))
        return control;
    if (key.startsWith(QLatin1String("availability.")))
    {
        // 13 is the length of "availability.". For "availability.mon_start" the rest is
        // "mon_start", which splits into day "mon" (index 1) and part "start", so the result is
        // available_starts at 1.
        const QString rest = key.mid(13);
        const int day = day_keys.indexOf(rest.section(QLatin1Char('_'), 0, 0));
        const QString part = rest.section(QLatin1Char('_'), 1);
        // An unknown part also lands on available_ends here; the condition below turns it away, so
        // neither of the two statements works without the other.
        const QVector<bw_form_control>& list = part.isEmpty() ? available_days
                                               : part == QLatin1String("start") ? available_starts
                                                                                 : available_ends;
        // The size is checked too, as the lists can be shorter than the seven days.
        if (day >= 0 && day < list.size() && (part.isEmpty() || part == QLatin1String("start") || part == QLatin1String("end")))
            return &list.at(day);
        return nullptr;
    }
    return editor ? editor->setting_control(key) : nullptr;
}

namespace
{
// Each access key of a role and the control of the role's tab that shows it:
// some controls show two keys at once.
const QHash<QString, bw_form_control bw_page_content::role_access_controls::*>& access_fields()
{
    using r = bw_page_content::role_access_controls;
    // The keys stand without the role in front, so one table serves the three roles. Where two or
    // more keys share a control, changing one of them means working the control's value out from
    // its partners as well, as access_value_as_shown does.
    static const QHash<QString, bw_form_control r::*> fields = {
        {QStringLiteral("view"), &r::available},
        {QStringLiteral("available"), &r::available},
        {QStringLiteral("view_result"), &r::view_result},
        {QStringLiteral("allow_results_step_through"), &r::view_result},
        {QStringLiteral("verification_password"), &r::verification_options},
        {QStringLiteral("verification_id_line"), &r::verification_options},
        {QStringLiteral("access_problem_demand_explanation"), &r::override_options},
        {QStringLiteral("access_problem_block_verification_password"), &r::override_options},
        {QStringLiteral("dependent_content"), &r::content_box},
        {QStringLiteral("pdf_display_results_text"), &r::pdf_display_results_text},
        {QStringLiteral("pdf_results_text_detail"), &r::pdf_results_text_detail},
        {QStringLiteral("verification"), &r::verification},
        {QStringLiteral("access_problem_override_verification"), &r::ap_override},
        {QStringLiteral("pdf_results_certificate"), &r::pdf_certificate},
        {QStringLiteral("dependent"), &r::dependent},
        {QStringLiteral("dependent_time_number"), &r::dependent_time_number},
        {QStringLiteral("dependent_level"), &r::dependent_level},
        {QStringLiteral("dependent_time_period"), &r::dependent_time_period},
        {QStringLiteral("external_approval"), &r::external_access},
        {QStringLiteral("external_host"), &r::external_access},
        {QStringLiteral("external_system_name"), &r::external_access},
        {QStringLiteral("external_call"), &r::external_access},
        {QStringLiteral("external_port"), &r::external_access},
        {QStringLiteral("external_id"), &r::external_access},
        {QStringLiteral("external_response_tag"), &r::external_access},
        {QStringLiteral("external_yes_tag"), &r::external_access},
        {QStringLiteral("external_feedback_tag"), &r::external_access},
        {QStringLiteral("external_result"), &r::external_result},
        {QStringLiteral("external_result_call"), &r::external_result},
        {QStringLiteral("external_result_yes_tag"), &r::external_result},
        {QStringLiteral("external_amend"), &r::external_amend},
        {QStringLiteral("external_amend_call"), &r::external_amend},
        {QStringLiteral("external_amend_yes_tag"), &r::external_amend}};
    return fields;
}
} // namespace

// Joins each role prefix to each field of the table, then sorts, since the hash order is not fixed
// and callers should get the same list on each run.
QStringList bw_page_content::role_access_keys()
{
    QStringList keys;
    for (const QString& role : role_prefixes)
    {
        for (const QString& field : access_fields().keys())
            keys.append(role + QLatin1Char('.') + field);
    }
    keys.sort();
    return keys;
}

// Splits a key into role and field and gives the control on that role's tab, or null. role_of_key
// is optional and is written on success alone, so a caller's starting value of -1 survives a
// failed lookup.
const bw_form_control* bw_page_content::access_control(const QString& key, int* role_of_key) const
{
    const int role = role_prefixes.indexOf(key.section(QLatin1Char('.'), 0, 0));
    const auto field = access_fields().constFind(key.section(QLatin1Char('.'), 1));
    // Exactly one dot is required. A deeper key would leave a remainder after the first dot that
    // is no field name, and a key without a dot has no field.
    if (role < 0 || role >= 3 || key.count(QLatin1Char('.')) != 1 || field == access_fields().constEnd())
        return nullptr;
    if (role_of_key)
        *role_of_key = role;
    return &(roles[role].*field.value());
}

// Gives the text a role tab would show if the key had this value. Since some controls combine two
// keys, the value is put into a copy of the shown record and the control's value is worked out
// from there, so that the partner key counts with its current value.
QString bw_page_content::access_value_as_shown(const QString& key, const QString& value) const
{
    int role = -1;
    const bw_form_control* control = access_control(key, &role);
    if (!control)
        return QString();
    // The control's value as the key and its partner make it.
    bw_tag_record record = record_as_shown();
    record.set_tag(key, value);
    const QString p = role_prefixes.at(role) + QLatin1Char('.');
    auto v = [&](const char* name) { return record.get_tag(p + QLatin1String(name)); };
    const QString field = key.section(QLatin1Char('.'), 1);
    QString shown = value;
    // Each combined control has its own rule. A view of "no" wins over whatever available holds;
    // step-through of "yes" wins over view_result; the other two join their halves with an
    // underscore, so "yes" and "no" become "yes_no", which must equal the data of a combo entry.
    if (control == &roles[role].available)
        shown = v("view") == QLatin1String("no") ? QStringLiteral("view_unseen") : v("available");
    else if (control == &roles[role].view_result)
        shown = v("allow_results_step_through") == QLatin1String("yes") ? QStringLiteral("yes_and_step") : v("view_result");
    else if (control == &roles[role].verification_options)
        shown = v("verification_password") + QLatin1Char('_') + v("verification_id_line");
    else if (control == &roles[role].override_options)
        shown = v("access_problem_demand_explanation") + QLatin1Char('_')
                + v("access_problem_block_verification_password");
    else if (field == QLatin1String("dependent_content"))
        return bw_admin_page::value_as_shown(key, value);
    // The combo's data is the stored form and its text is what the person reads. A value without
    // an entry gets a general wording, so the raw value is not shown.
    if (control->combo_box)
    {
        const int index = control->combo_box->findData(shown);
        if (index >= 0)
            return control->combo_box->itemText(index);
        return page_spec.get_tag(QStringLiteral("pushed_value_unlisted"));
    }
    return bw_admin_page::value_as_shown(key, shown);
}

QStringList bw_page_content::view_keys() const
{
    // The view tab's own keys and each day's availability and times.
    QStringList keys = own_controls().keys();
    keys.sort();
    for (const QString& day : day_keys)
    {
        for (const char* part : {"", "_start", "_end"})
            keys.append(QStringLiteral("availability.") + day + QLatin1String(part));
    }
    return keys;
}

// The item that notices are about. That is the one named by noted_bwid when it differs from the
// shown item, otherwise the shown item. Null means neither is in the list. The pointer leads into
// content_list, so it must not be kept across a change to that list.
const content_entry* bw_page_content::noted_entry() const
{
    if (!noted_bwid.isEmpty() && noted_bwid != shown_bwid())
    {
        const int index = content_index(noted_bwid);
        return index >= 0 ? &content_list.at(index) : nullptr;
    }
    if (current_index >= 0 && current_index < content_list.size())
        return &content_list.at(current_index);
    return nullptr;
}

bw_tag_record bw_page_content::record_as_shown() const
{
    if (const content_entry* entry = noted_entry())
        return with_unsent_edits(entry->bwid, entry->record);
    // The noted item is another one and is not in the list. An empty record is returned because
    // the editor's record below belongs to a different item and would give wrong names.
    if (!noted_bwid.isEmpty() && noted_bwid != shown_bwid())
        return bw_tag_record();
    return editor ? editor->content_record : bw_tag_record();
}

namespace
{
// A column's title as the table shows it; the definition's when the table is not built.
QString column_title(const QTableWidget* table, int column, const QStringList& titles)
{
    // A built table's own header wins. Where it is missing or blank, the title comes from the
    // definition, and a column beyond that list gives an empty string.
    const QTableWidgetItem* header = table ? table->horizontalHeaderItem(column) : nullptr;
    return header && !header->text().isEmpty() ? header->text().simplified() : titles.value(column).simplified();
}

// A table of the editor's settings tab whose rows are elements of one record
// element, listed in order by id: the results rules and the categories.
struct row_table
{
    QString element;       // the record element that holds the rows
    QString list;          // its element that lists their ids
    QString label;         // the table's label
    QString headers;       // its column titles, comma-separated
    QString row;           // how a notice names a row, and names it by number
    QString unnamed_row;
    QString removed_row;   // a row without a name that no list holds any more
    QString own_name;      // the row's element that names it
    // The position is the table column, and an empty string marks a column that shows no element
    // by name. In the rules table "comp" stands at 5, so a change to pass_rules.<id>.comp is named
    // by the title of column 5.
    QStringList columns;   // the row's element shown in each column
};

const row_table* row_table_of(const QString& element)
{
    static const row_table rules{QStringLiteral("pass_rules"),
                                 QStringLiteral("rule_list"),
                                 QStringLiteral("rrule_label.text_label"),
                                 QStringLiteral("rrule_headers"),
                                 QStringLiteral("pushed_rule"),
                                 QStringLiteral("pushed_rule_unnamed"),
                                 QStringLiteral("pushed_rule_removed"),
                                 QStringLiteral("text"),
                                 {QString(), QString(), QStringLiteral("rule_type"), QString(), QStringLiteral("cat"),
                                  QStringLiteral("comp"), QStringLiteral("num"), QStringLiteral("level"),
                                  QStringLiteral("try_again"), QStringLiteral("text")}};
    static const row_table categories{QStringLiteral("bwcats"),
                                      QStringLiteral("cat_list"),
                                      QStringLiteral("category_label.text_label"),
                                      QStringLiteral("category_headers"),
                                      QStringLiteral("pushed_category"),
                                      QStringLiteral("pushed_category_unnamed"),
                                      QStringLiteral("pushed_category_removed"),
                                      QStringLiteral("cat_name"),
                                      {QString(), QStringLiteral("cat_name"), QStringLiteral("cat_type"),
                                       QStringLiteral("s_list"), QStringLiteral("force"), QStringLiteral("text")}};
    // The tables are static, so the returned pointer stays valid. Null tells callers that the
    // element is not kept as rows.
    if (element == rules.element)
        return &rules;
    if (element == categories.element)
        return &categories;
    return nullptr;
}
} // namespace

// The text by which a person knows a row. A rule is described by the editor, a category has its
// cat_name. An empty result means the row has no name in this record, and callers then try another
// record or the row's number.
QString bw_page_content::editor_row_as_shown(const bw_tag_record& record, const QString& element,
                                            const QString& id) const
{
    if (!editor)
        return QString();
    if (element == QLatin1String("pass_rules"))
        return editor->rule_as_shown(record, id);
    return record.get_tag(element + QLatin1Char('.') + id + QStringLiteral(".cat_name")).simplified();
}

// Builds a caption for keys inside the pass-category, rules and categories tables, from a row part
// and, for a three-part key, a column part. An empty result tells field_caption that the key
// belongs to no such table, or that there is no editor to describe the row, and it goes on to its
// other ways.
QString bw_page_content::table_field_caption(const QString& key) const
{
    const QStringList path = key.split(QLatin1Char('.'));
    if (path.first() == QLatin1String("pass_category"))
    {
        // "level_3" gives 3. Text that is no number gives 0, which is outside 1 to 5 and so falls
        // back to the table's general label.
        const int level = path.size() > 1 && path.at(1).startsWith(QLatin1String("level_")) ? path.at(1).mid(6).toInt() : 0;
        if (path.size() == 1 || level < 1 || level > 5)
            return page_spec.get_tag(QStringLiteral("individual_pass_category_label.text_label")).simplified();
        // A clash on the level's text itself names the level by its number.
        const QString name = path.size() == 3 && path.at(2) == QLatin1String("result_description")
                                 ? QString()
                                 : record_as_shown()
                                       .get_tag(path.mid(0, 2).join(QLatin1Char('.')) + QStringLiteral(".result_description"))
                                       .simplified();
        QString row = page_spec.get_tag(name.isEmpty() ? QStringLiteral("pushed_pass_category_unnamed")
                                                       : QStringLiteral("pushed_pass_category"));
        // The name is put in last, so a name that happens to contain the level marker is shown as
        // it is.
        row.replace(QStringLiteral("__level__"), QString::number(level)).replace(QStringLiteral("__name__"), name);
        // Just a three-part key such as pass_category.level_2.x names a single field. Shorter
        // keys, and fields that have no column, are told by the row alone.
        const int column = path.size() == 3 ? pass_category_column(path.at(2)) : -1;
        if (column < 0)
            return row;
        const QStringList titles = page_spec.get_tag(QStringLiteral("individual_pass_category.header_labels"))
                                       .split(QStringLiteral("<bw>"));
        return page_spec.get_tag(QStringLiteral("pushed_field_of"))
            .replace(QStringLiteral("__column__"),
                     column_title(individual_pass_category.pass_category_table, column, titles))
            .replace(QStringLiteral("__row__"), row);
    }
    const row_table* rows = row_table_of(path.first());
    if (!rows || !editor)
        return QString();
    // A change to the whole element or to its list of ids concerns no single row, so the table's
    // label is used.
    if (path.size() == 1 || path.at(1) == rows->list)
        return page_spec.get_tag(rows->label).simplified();
    const QString id = path.at(1);
    const QString row_key = rows->element + QLatin1Char('.') + id;
    bw_tag_record record = record_as_shown();
    // A row this person removed is named as the stored record has it; one a
    // colleague's save removed, as the screen showed it before that save.
    const content_entry* noted = noted_entry();
    if (record.get_tag(row_key).isEmpty() && noted)
        record = noted->record;
    // before_push_bwid is set just while a push is being applied to a listed item, so the record
    // from before the push is consulted for that item and no other.
    if (editor_row_as_shown(record, rows->element, id).isEmpty() && noted && noted->bwid == before_push_bwid)
    {
        // For the shown item before_push already contains the unsent edits, because
        // apply_pushed_content put them in. For another item it holds the bare record, and they
        // are added here.
        const bw_tag_record before =
            noted->bwid == shown_bwid() ? before_push : with_unsent_edits(noted->bwid, before_push);
        if (!editor_row_as_shown(before, rows->element, id).isEmpty())
            record = before;
    }
    const QString element = path.size() == 3 ? path.at(2) : QString();
    // A clash on the row's own name names it otherwise: a rule by its condition, a category by the
    // name it had before this person changed it (by its number where that is not known).
    if (element == rows->own_name)
    {
        QString before;
        for (const change_queue_entry& entry : change_queue)
        {
            if (rows->element == QLatin1String("bwcats") && entry.bwid == shown_bwid())
                before = entry.base_values.value(key);
        }
        record.set_tag(row_key + QLatin1Char('.') + element, before);
    }
    const QString name = editor_row_as_shown(record, rows->element, id);
    // indexOf gives -1 for an id that is not listed, so number becomes 0 and the removed wording
    // is chosen for a row without a name. In a list a,b,c the id b gives 2.
    const int number = record.get_tag_list_skip_empty(rows->element + QLatin1Char('.') + rows->list,
                                                      QStringLiteral(",")).indexOf(id) + 1;
    QString row = page_spec.get_tag(!name.isEmpty() ? rows->row : number > 0 ? rows->unnamed_row : rows->removed_row);
    row.replace(QStringLiteral("__name__"), name).replace(QStringLiteral("__number__"), QString::number(number));
    // The test for an empty element is needed: the column lists contain empty strings, so looking
    // one up would find column 0 and name a column the key does not mean.
    const int column = element.isEmpty() ? -1 : rows->columns.indexOf(element);
    if (column < 0)
        return row;
    QTableWidget* table = rows->element == QLatin1String("pass_rules") ? editor->results_rules_table.data()
                                                                        : editor->categories_table.data();
    return page_spec.get_tag(QStringLiteral("pushed_field_of"))
        .replace(QStringLiteral("__column__"),
                 column_title(table, column, page_spec.get_tag(rows->headers).split(QLatin1Char(','))))
        .replace(QStringLiteral("__row__"), row);
}

// The counterpart of table_field_caption for values. A single field is turned into the text its
// cell would show; a whole table, a list of ids or one row is turned into the names of the rows
// concerned, joined by commas. Without an editor the rules and categories give an empty string.
QString bw_page_content::table_value_as_shown(const QString& key, const QString& value) const
{
    const QStringList path = key.split(QLatin1Char('.'));
    if (path.first() == QLatin1String("pass_category"))
    {
        if (path.size() == 3)
            return pass_category_value_as_shown(path.at(2), value);
        if (path.size() == 2)
            return bw_tag_record(value).get_tag(QStringLiteral("result_description"));
        // Levels by their result texts.
        const bw_tag_record levels(value);
        QStringList names;
        // Levels without a result text are left out, so the list can be shorter than five.
        for (int level = 1; level <= 5; ++level)
        {
            const QString name =
                levels.get_tag(QStringLiteral("level_") + QString::number(level) + QStringLiteral(".result_description"));
            if (!name.isEmpty())
                names.append(name);
        }
        return names.join(QStringLiteral(", "));
    }
    const row_table* rows = row_table_of(path.first());
    if (!rows || !editor)
        return QString();
    bw_tag_record record = record_as_shown();
    if (path.size() == 3)
        return rows->element == QLatin1String("pass_rules") ? editor->rule_field_text(record, path.at(2), value)
                                                            : editor->category_field_text(path.at(2), value);
    // Rows by their names, in the list's order.
    QStringList ids;
    // The way to the ids depends on the key. For the whole element the value replaces it in the
    // copy and the list is read from there; for the list element the value is the list itself;
    // otherwise the value is one row and the key's second part is its id.
    if (path.size() == 1)
    {
        record.set_tag(rows->element, value);
        ids = record.get_tag_list_skip_empty(rows->element + QLatin1Char('.') + rows->list, QStringLiteral(","));
    }
    else if (path.at(1) == rows->list)
        ids = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    else
    {
        record.set_tag(key, value);
        ids = QStringList{path.at(1)};
    }
    // A second source for names: a row the value mentions may be missing from the record as shown
    // while the stored record still knows it.
    const bw_tag_record stored =
        current_index >= 0 && current_index < content_list.size() ? content_list.at(current_index).record : record;
    QStringList names;
    for (int i = 0; i < ids.size(); ++i)
    {
        QString name = editor_row_as_shown(record, rows->element, ids.at(i));
        if (name.isEmpty())
            name = editor_row_as_shown(stored, rows->element, ids.at(i));
        // A row known by no name is told by its place in the list.
        if (name.isEmpty())
            name = page_spec.get_tag(rows->unnamed_row).replace(QStringLiteral("__number__"), QString::number(i + 1));
        names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

// Chooses how to word a value, from the most specific way to the general one: tables, role tabs,
// the screen selection, combos, then the base class. The order matters because a table or role key
// needs more than its own control to be worded.
QString bw_page_content::value_as_shown(const QString& key, const QString& value) const
{
    const QString top = key.section(QLatin1Char('.'), 0, 0);
    if (top == QLatin1String("pass_category") || (row_table_of(top) && editor))
        return table_value_as_shown(key, value);
    if (access_control(key))
        return access_value_as_shown(key, value);
    if (key == QLatin1String("screen_selection_type") && editor)
        return editor->screen_selection_text(value);
    const bw_form_control* control = view_control(key);
    // The data is not among the combo's entries, so there is no text for it. Without this test the
    // raw value would go on to the base class.
    if (control && control->combo_box && control->combo_box->findData(value) < 0)
        return page_spec.get_tag(QStringLiteral("pushed_value_unlisted"));
    return bw_admin_page::value_as_shown(key, value);
}

// Chooses how to name a field, in an order similar to value_as_shown. Each way that yields nothing
// lets the next one try, and the base class has the last word.
QString bw_page_content::field_caption(const QString& key) const
{
    const QString in_table = table_field_caption(key);
    if (!in_table.isEmpty())
        return in_table;
    int role = -1;
    if (const bw_form_control* control = access_control(key, &role))
    {
        // The same controls stand on each role's tab: the tab is named too.
        const QString tab = individual_access_tabs.tab_widget && role < individual_access_tabs.tab_widget->count()
                                ? individual_access_tabs.tab_widget->tabText(role).remove(QLatin1Char('&')).simplified()
                                : QString();
        return page_spec.get_tag(QStringLiteral("pushed_role_field"))
            .replace(QStringLiteral("__field__"), control_caption(*control))
            .replace(QStringLiteral("__role__"), tab);
    }
    // This number is chosen through a radio button, whose text serves as the caption once the
    // shortcut mark is taken out.
    if (key == QLatin1String("random_select_number") && editor && editor->randomly_select_screens.radio_button)
        return editor->randomly_select_screens.radio_button->text().remove(QLatin1Char('&')).simplified();
    // The part before the underscore is the day's own key: "availability.mon_start" leads to
    // "availability.mon". If either control is missing, the general ways below are used.
    if (key.startsWith(QLatin1String("availability.")) && key.contains(QLatin1Char('_')))
    {
        // The hours have no caption of their own: their day's and their tip.
        const bw_form_control* day = view_control(key.section(QLatin1Char('_'), 0, 0));
        const bw_form_control* hours = view_control(key);
        const QWidget* edit = hours ? hours->time_edit.data() : nullptr;
        if (day && edit)
            return page_spec.get_tag(QStringLiteral("pushed_day_hours"))
                .replace(QStringLiteral("__day__"), control_caption(*day))
                .replace(QStringLiteral("__hours__"), edit->toolTip().simplified());
    }
    // Keys whose caption is filed under another control's name. valid_for shares the caption of
    // valid_for_type.
    static const QHash<QString, QString> controls = {{QStringLiteral("account_id"), QStringLiteral("accounts_box")},
                                                     {QStringLiteral("c_type"), QStringLiteral("type")},
                                                     {QStringLiteral("valid_for"), QStringLiteral("valid_for_type")},
                                                     {QStringLiteral("linked_content"), QStringLiteral("course_content_box")}};
    const QString control = controls.value(key);
    if (!control.isEmpty())
    {
        const QString prefix = QStringLiteral("individual_") + control;
        // The caption is filed under .label for some controls and .list_label for others, so both
        // are tried.
        QString caption = page_spec.get_tag(prefix + QStringLiteral(".label")).simplified();
        if (caption.isEmpty())
            caption = page_spec.get_tag(prefix + QStringLiteral(".list_label")).simplified();
        if (!caption.isEmpty())
            return caption;
    }
    return bw_admin_page::field_caption(key);
}

// Receives replies by type and passes each to its part of the page. A type that is not listed here
// is ignored.
void bw_page_content::data_available_slot(QString type, QString data)
{
    if (type == QLatin1String("change_history_data"))
        show_change_history_data(data);
    else if (type == QLatin1String("new_content_feedback"))
    {
        // Enabled before the reply is examined, so that the person can try again after a reply
        // that could not be used.
        for (QPushButton* button : {find_create_button.data(), view_create_button.data()})
        {
            if (button)
                button->setEnabled(true);
        }
        const bw_tag_record created(data);
        // The record's name, at the top or in a data_changed element.
        QString name = created.get_tag(QStringLiteral("name"));
        if (name.isEmpty())
            name = bw_tag_record(created.get_tag(QStringLiteral("data_changed"))).get_tag(QStringLiteral("name"));
        if (name.isEmpty())
        {
            // Nothing to find by: the found list stays as it is.
            emit msg_display(page_spec.get_tag(QStringLiteral("create_content_unusable_reply_warning")));
            return;
        }
        emit msg_display(page_spec.get_tag(QStringLiteral("create_content_created_message")));
        if (find_name.line_edit)
            find_name.line_edit->setText(name);
        // The other search fields are emptied and the combos set back to their first entry,
        // because a filter left over from an earlier search could hide the item just created.
        for (bw_form_control* control : {&find_description, &find_any_text})
        {
            if (control->line_edit)
                control->line_edit->clear();
        }
        for (bw_form_control* control : {&find_type, &find_account, &find_availability, &find_status,
                                         &find_development_status})
        {
            if (control->combo_box && control->combo_box->count() > 0)
                control->combo_box->setCurrentIndex(0);
        }
        if (tab_widget)
            tab_widget->setCurrentIndex(0);
        find_content_slot();
        // The name was filled in for this one find. It is removed afterwards so that the person's
        // next search does not start with it.
        if (find_name.line_edit)
            find_name.line_edit->clear();
    }
    else if (type == QLatin1String("upload_complete"))
        upload_complete();
    else if (type == QLatin1String("upload_failed"))
        upload_failed();
    else if (type == QLatin1String("new_preview_feedback"))
        emit msg_display(page_spec.get_tag(QStringLiteral("publish.preview_confirm")));
    else if (type == QLatin1String("new_version_feedback"))
    {
        // Publishing works for an item whose status is not 1, but the person is told so in the
        // same message.
        QString addition;
        if (current_index >= 0 && current_index < content_list.size() && content_list.at(current_index).status != 1)
            addition = QStringLiteral("\n\n") + page_spec.get_tag(QStringLiteral("publish.publish_but_inactive_warning"));
        emit msg_display(page_spec.get_tag(QStringLiteral("publish.publish_confirm")) + addition);
        // Asked for after the message has been given, for this reply alone.
        emit call_to_sync_update();
    }
    else if (type == QLatin1String("content_download"))
    {
        if (editor)
            editor->downloaded_version_ready(data);
    }
    else if (type == QLatin1String("report_file"))
        show_report_file(data);
}

// Fills the view tab's lists and labels that depend on the settings, the role titles and the
// offered accounts. set_up_for_user calls it once the accounts have been read, with the accounts
// this user may choose.
void bw_page_content::set_up_individual(const QStringList& offered)
{
    // Row 0 is the any-account row that the accounts slot keeps exclusive.
    individual_accounts_box.fill_list(QStringList{QStringLiteral("<bwid>any_account</bwid><name>")
                                                  + page_spec.get_tag(QStringLiteral("individual_any_account_label"))
                                                  + QStringLiteral("</name>")}
                                          + offered,
                                      QStringLiteral("bwid"));

    const QStringList titles = {database_settings.get_tag(QStringLiteral("user_title")),
                                database_settings.get_tag(QStringLiteral("tutor_title")),
                                database_settings.get_tag(QStringLiteral("learning_manager_title"))};
    // More than two tabs are needed, because the loop names tabs 0, 1 and 2.
    if (individual_access_tabs.tab_widget && individual_access_tabs.tab_widget->count() > 2)
    {
        for (int role = 0; role < 3; ++role)
            individual_access_tabs.tab_widget->setTabText(role, titles.at(role));
    }
    // The verification combos offer two roles beyond the three that have a tab. The order fixes
    // the data: 0 is none and a title stands for its position + 1, so the database manager title
    // is 4.
    const QStringList all_titles = titles
                                   + QStringList{database_settings.get_tag(QStringLiteral("database_manager_title")),
                                                 database_settings.get_tag(QStringLiteral("super_user_title"))};
    for (int role = 0; role < 3; ++role)
    {
        const QList<QPair<bw_form_control*, QString>> combos = {{&roles[role].verification, QStringLiteral("by_label")},
                                                                {&roles[role].ap_override, QStringLiteral("needs_label")}};
        for (const auto& combo : combos)
        {
            QComboBox* box = combo.first->combo_box;
            if (!box)
                continue;
            // Cleared first, as this set-up runs again at a later log-on and would otherwise add
            // the entries twice.
            box->clear();
            box->addItem(page_spec.get_tag(QStringLiteral("verification_none")), QStringLiteral("0"));
            for (int title = 0; title < all_titles.size(); ++title)
                box->addItem(page_spec.get_tag(combo.second) + QLatin1Char(' ') + all_titles.at(title),
                             QString::number(title + 1));
        }
        if (roles[role].verification.combo_box)
            roles[role].verification.combo_box->setToolTip(
                page_spec.get_tag(QStringLiteral("individual_ca_verification.tool_tip"))
                    .replace(QStringLiteral("__user_title__"), titles.at(role)));
    }

    if (QComboBox* box = individual_valid_for_type.combo_box)
    {
        box->clear();
        const QStringList keys = {QStringLiteral("valid_for_type_forever"), QStringLiteral("valid_for_type_for"),
                                  QStringLiteral("valid_for_type_until"), QStringLiteral("valid_for_type_for_default"),
                                  QStringLiteral("valid_for_type_until_default")};
        // The data is the position in keys, 0 for forever up to 4 for the default end date. The
        // order must stay, since a stored value is matched against it.
        for (int kind = 0; kind < keys.size(); ++kind)
            box->addItem(page_spec.get_tag(keys.at(kind)), QString::number(kind));
    }
    const QString date_format = database_settings.get_tag(QStringLiteral("date_format_short"));
    // Turns a setting written as year, month and day without separators into the short display
    // format. An empty or malformed setting gives an invalid date, whose text is empty, so the
    // label then shows its wording alone.
    auto settings_date = [&](const char* key) {
        return QDate::fromString(database_settings.get_tag(QString::fromLatin1(key)), QStringLiteral("yyyyMMdd"))
            .toString(date_format);
    };
    // The number of days is the server's setting: plain text.
    const QString default_days = database_settings.get_tag(QStringLiteral("default_valid_for"));
    bw_shown_text::set_label(valid_for_days_label.text_label,
                             default_days + QLatin1Char(' ')
                                 + page_spec.get_tag(default_days.trimmed() == QLatin1String("1")
                                                         ? QStringLiteral("valid_for_day_label")
                                                         : QStringLiteral("valid_for_days_label")),
                             bw_shown_text::outside_text);
    if (valid_from_default_label.text_label)
        valid_from_default_label.text_label->setText(page_spec.get_tag(QStringLiteral("valid_for_from_label"))
                                                     + QLatin1Char(' ') + settings_date("default_valid_from"));
    if (valid_until_default_label.text_label)
        valid_until_default_label.text_label->setText(page_spec.get_tag(QStringLiteral("valid_for_until_label"))
                                                      + QLatin1Char(' ') + settings_date("default_valid_until"));

    fill_content_choice_lists();
    // markers, boxes, controls and titles are read with the same role index. An entry moved in one
    // of them has to move in the others, or a checkbox would carry another role's title.
    const QStringList markers = {QStringLiteral("__user_title__"), QStringLiteral("__tutor_title__"),
                                 QStringLiteral("__learning_manager_title__")};
    const QStringList boxes = {QStringLiteral("individual_course_c_availability"),
                               QStringLiteral("individual_course_m_availability"),
                               QStringLiteral("individual_course_s_availability")};
    bw_form_control* controls[] = {&individual_course_c_availability, &individual_course_m_availability,
                                   &individual_course_s_availability};
    for (int role = 0; role < 3; ++role)
    {
        QCheckBox* box = controls[role]->check_box;
        if (!box)
            continue;
        box->setText(page_spec.get_tag(boxes.at(role) + QStringLiteral(".check_box_label"))
                         .replace(markers.at(role), titles.at(role)));
        box->setToolTip(page_spec.get_tag(boxes.at(role) + QStringLiteral(".tool_tip"))
                            .replace(markers.at(role), titles.at(role)));
    }
}

// Puts the stored value of a key back on the screen. The editor's copy of the record is corrected
// first, so that whatever then shows the key does not find the old value there. With no item shown
// it does nothing.
void bw_page_content::show_stored_key(const QString& key)
{
    if (current_index < 0 || current_index >= content_list.size())
        return;
    if (editor)
        editor->content_record.set_tag(key, content_list.at(current_index).record.get_tag(key));
    if (!show_pushed_editor_key(key, content_list.at(current_index).record.get_tag(key)))
        show_pushed_key(key);
}

// An empty string means the item is not in the list.
QString bw_page_content::record_name(const QString& bwid) const
{
    const int index = content_index(bwid);
    return index >= 0 ? content_list.at(index).name : QString();
}

// The controls that offer records of a table and have to follow a name change or deletion there.
// Accounts stand in three of them; no control here offers records of another table.
QList<bw_form_control*> bw_page_content::offering_lists(const QString& table)
{
    if (table == QLatin1String("accounts"))
        return {&find_account, &global_edit_account, &individual_accounts_box};
    return {};
}

// Takes a deleted account or group out of the page's lists and returns its last known name, or an
// empty string if it was not known. The loops run from the end, so that removing an entry does not
// shift one that has yet to be looked at.
QString bw_page_content::offered_record_gone(const QString& table, const QString& bwid)
{
    QString name;
    if (table == QLatin1String("accounts"))
    {
        // The found table's in-cell menu is made from this list.
        for (int i = account_list.size() - 1; i >= 0; --i)
        {
            if (account_list.at(i).bwid == bwid)
                account_list.removeAt(i);
        }
        // The name is read but stays in account_names, so it can still be looked up by bwid after
        // the deletion.
        name = account_names.value(bwid);
    }
    else if (table == QLatin1String("usergroups"))
    {
        for (int i = user_group_list.size() - 1; i >= 0; --i)
        {
            if (user_group_list.at(i).bwid != bwid)
                continue;
            name = user_group_list.at(i).name;
            user_group_list.removeAt(i);
        }
    }
    return name;
}

// Adds a record created since log-on and returns the controls that now offer it. For groups that
// list is empty, since no control holds them, and the entry goes into user_group_list alone.
// Accounts go through the base class first.
QList<bw_form_control*> bw_page_content::offered_record_created(const QString& table, const bw_tag_record& record)
{
    if (table == QLatin1String("usergroups"))
    {
        // As at log-on: active groups of the accounts the person sees, for the linked groups window.
        const QString account_id = record.get_tag(QStringLiteral("account_id"));
        // The same tests as at log-on: status 1, and for user types below 4 an account the person
        // belongs to. If one side changes, the other has to follow, or a group would appear or
        // vanish at the next log-on.
        if (record.get_tag_int(QStringLiteral("status")) != 1
            || (user_type < 4
                && !bw_account_filter::in_list(account_id, user_account(), bw_account_filter::empty_id::matches_nothing)))
            return {};
        user_group_entry group;
        group.bwid = record.get_tag(QStringLiteral("bwid"));
        group.name = record.get_tag(QStringLiteral("name"));
        group.account_id = account_id;
        group.account_shown = accounts_text(account_id);
        group.linked_content = record.get_tag(QStringLiteral("linked_content"));
        user_group_list.append(group);
        return {};
    }
    const QList<bw_form_control*> lists = bw_admin_page::offered_record_created(table, record);
    // An empty result means the account was offered nowhere, and then it stays out of account_list
    // too. A new account goes to the end of the list, whereas the log-on order is by name.
    if (!lists.isEmpty())
        account_list.append(account_entry::light(record.data));
    return lists;
}

// Maps a table's name to the table given at log-on. Null covers both an unknown name and a table
// that was not given.
bw_table* bw_page_content::offered_table(const QString& table) const
{
    if (table == QLatin1String("accounts"))
        return accounts_table;
    if (table == QLatin1String("usergroups"))
        return usergroups_table;
    return table == QLatin1String("content_records") ? content_table.data() : nullptr;
}

// Chooses the item whose rules the editor can copy. The editor gets copies of the record and the
// name, which do not follow later changes by themselves, so update_data calls this again whenever
// a batch may have touched a lender.
void bw_page_content::choose_editor_lender()
{
    if (!editor)
        return;
    // The last lender in list order; one deleted on the server is offered no more.
    editor->lender_record = bw_tag_record();
    editor->lender_name.clear();
    // There is no early exit: each later match replaces the one before. If nothing matches, the
    // cleared values stay and the editor has no source.
    for (const content_entry& entry : qAsConst(content_list))
    {
        if (content_kinds::has_screens(entry.c_type) && entry.record.get_tag_int(QStringLiteral("lend_settings")) == 1
            && !deleted_records.contains(entry.bwid))
        {
            editor->lender_record = entry.record;
            editor->lender_name = entry.name;
        }
    }
}
