// The accounts page's pushed table changes, its found cells refreshed by them
// and the replies it receives from the server.
#include "bw_page_accounts.h"

#include "bw_account_picture.h"
#include "bw_table.h"

#include <QLabel>
#include <QTableWidget>

namespace
{
// Text that is not a whole number, an empty string included, counts as 0. For an expiry that means
// none: refresh_found_cell and colour_expiry both take 0 or less as an account without a date.
qint64 number_of(const QString& value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : 0;
}
} // namespace

// Writes a pushed or stored value into the account's found row. Column 6 turns a stored date into
// its dashed form, or into the no-expiry label when the number is 0 or less; other columns show
// the text as given. An account without a row or cell is left alone.
void bw_page_accounts::refresh_found_cell(int column, QString bwid, QString text)
{
    stop_sparkle();
    const int row = found_row_of(bwid);
    QTableWidgetItem* cell = row >= 0 && found_table ? found_table->item(row, column) : nullptr;
    if (!cell)
        return;
    QString shown = text;
    if (column == 6 && number_of(text) <= 0)
        shown = page_spec.get_tag(QStringLiteral("no_expiry_label"));
    else if (column == 6)
    {
        // The later dash goes in first, so position 4 has not moved yet: 20250314 becomes
        // 202503-14, then 2025-03-14. In the other order the result would be 2025-0-314. The size
        // checks keep insert from padding a shorter value with spaces.
        if (shown.size() > 6)
            shown.insert(6, QLatin1Char('-'));
        if (shown.size() > 4)
            shown.insert(4, QLatin1Char('-'));
    }
    // user_cell_changed ignores changes while this is set, so the refresh is not queued as a
    // user's edit. The former value is put back because update_data calls in here with it already
    // set.
    const bool was_filling = filling;
    filling = true;
    if (cell->text() != shown)
        cell->setText(shown);
    // The in-cell editor has written the date already: its colour waits for this echo.
    if (column == 6)
        colour_expiry(cell, number_of(text));
    filling = was_filling;
}

namespace
{
using account_control = bw_form_control bw_page_accounts::*;

// The view tab's control of each key that a pushed change shows.
const QHash<QString, account_control>& pushed_controls()
{
    // Built once and shared by the lookups and key lists below, so a key added here gains its
    // control, its place in view_keys and named_keys, and its display of pushed values together.
    // The entries are pointers to members, applied to a page with ->*.
    static const QHash<QString, account_control> controls = {
        {QStringLiteral("status"), &bw_page_accounts::individual_status},
        {QStringLiteral("name"), &bw_page_accounts::individual_name},
        {QStringLiteral("id_number"), &bw_page_accounts::individual_id_number},
        {QStringLiteral("expiry"), &bw_page_accounts::individual_expiry},
        {QStringLiteral("maximum_users"), &bw_page_accounts::individual_max_users},
        {QStringLiteral("maximum_logged_on_users"), &bw_page_accounts::individual_max_logged_on_users},
        {QStringLiteral("result_credits"), &bw_page_accounts::individual_results_credits},
        {QStringLiteral("service_display_name"), &bw_page_accounts::individual_service_display_name},
        {QStringLiteral("email_results_to"), &bw_page_accounts::individual_email_results_list},
        {QStringLiteral("payment_method"), &bw_page_accounts::individual_payment_method},
        {QStringLiteral("address_1"), &bw_page_accounts::individual_address_1},
        {QStringLiteral("address_2"), &bw_page_accounts::individual_address_2},
        {QStringLiteral("address_3"), &bw_page_accounts::individual_address_3}};
    return controls;
}
} // namespace

const bw_form_control* bw_page_accounts::view_control(const QString& key) const
{
    // The reason for new credits is typed beside them and sent with them.
    if (key == QLatin1String("result_credits_log_entry"))
        return &individual_log_entry;
    const account_control control = pushed_controls().value(key, nullptr);
    return control ? &(this->*control) : nullptr;
}

// The order is that of the hash and not fixed. The credits' reason is left out although
// view_control knows it; view_inputs_without_key names its widget instead.
QStringList bw_page_accounts::view_keys() const
{
    return pushed_controls().keys();
}

QStringList bw_page_accounts::view_inputs_without_key() const
{
    // The reason typed for new result credits goes to the log with them.
    const QWidget* reason = control_widget(individual_log_entry);
    return reason ? QStringList{reason->objectName()} : QStringList();
}

namespace
{
// The pictures of an account, named by the page's own texts: their stored
// form is base64 nobody reads.
struct picture_key
{
    const char* key;
    const char* label;
    // Tag of the text shown for a stored picture. Null where the value can be read as it is, as an
    // icon's name can; value_as_shown tests for that.
    const char* new_value;
    const char* none;
};
const picture_key picture_keys[] = {
    {"logo_data", "pushed_logo_label", "pushed_value_new_logo", "pushed_value_no_logo"},
    {"fav_icon_data", "pushed_fav_icon_label", "pushed_value_new_fav_icon", "pushed_value_no_fav_icon"},
    {"fav_icon_name", "pushed_fav_icon_name_label", nullptr, "pushed_value_no_fav_icon"}};

const picture_key* picture_of(const QString& key)
{
    for (const picture_key& picture : picture_keys)
    {
        if (key == QLatin1String(picture.key))
            return &picture;
    }
    return nullptr;
}
} // namespace

QStringList bw_page_accounts::named_keys() const
{
    QStringList keys = pushed_controls().keys();
    keys.append(QStringLiteral("result_credits_log_entry"));
    // Sorted because a QHash gives its keys in no fixed order. The picture keys are appended
    // afterwards and so stay last, in the order of their array.
    keys.sort();
    for (const picture_key& picture : picture_keys)
        keys.append(QLatin1String(picture.key));
    return keys;
}

QString bw_page_accounts::field_caption(const QString& key) const
{
    if (const picture_key* picture = picture_of(key))
        return page_spec.get_tag(QLatin1String(picture->label));
    return bw_admin_page::field_caption(key);
}

// A filled logo_data reads as the pushed_value_new_logo text and an empty one as
// pushed_value_no_logo, while a fav_icon_name of shop.ico stays shop.ico. Keys that are no
// picture's go to the base page.
QString bw_page_accounts::value_as_shown(const QString& key, const QString& value) const
{
    const picture_key* picture = picture_of(key);
    if (!picture)
        return bw_admin_page::value_as_shown(key, value);
    // The name that change_fav_icon queues for a removed icon counts as no picture, just as blank
    // text does.
    if (value.trimmed().isEmpty() || value == bw_account_picture::no_fav_icon().name)
        return page_spec.get_tag(QLatin1String(picture->none));
    return picture->new_value ? page_spec.get_tag(QLatin1String(picture->new_value)) : value;
}

// Needs a valid current_index and an entry that already holds the new value, because the count
// line is built from the entry and not from the value passed. Both callers see to that. A key with
// neither a control nor a branch here, such as fav_icon_data, changes nothing on the tab.
void bw_page_accounts::show_pushed_value(const QString& key, const QString& value)
{
    const QHash<QString, account_control>& controls = pushed_controls();
    if (controls.contains(key))
    {
        QString shown = value;
        if (key == QLatin1String("payment_method") && shown.isEmpty())
            shown = QStringLiteral("0");
        (this->*controls.value(key)).set_value(QString(), shown);
        if (key == QLatin1String("name"))
            show_title(value);
        return;
    }
    if (key == QLatin1String("number_of_users") || key == QLatin1String("number_of_results"))
    {
        individual_number_of_users.set_value(QString(), count_line(account_list.at(current_index)));
    }
    else if (key == QLatin1String("fav_icon_name"))
        show_fav_icon(value);
    else if (key == QLatin1String("logo_data"))
        show_logo(value);
}

// Takes the keys in turn: each value goes to the record, then to the entry's typed copy, then to
// the found cell and the view tab. A delete_record or create key ends the whole change, so keys
// after it are not applied.
void bw_page_accounts::apply_pushed_account(const bw_pushed_change& change)
{
    const QString& bwid = change.bwid;
    const bool shown = !bwid.isEmpty() && bwid == shown_bwid();
    for (const QString& key : change.keys())
    {
        if (key == QLatin1String("delete_record"))
        {
            const int index = account_index(bwid);
            record_deleted(bwid, index >= 0 ? account_list.at(index).record.get_tag(QStringLiteral("name")) : bwid);
            drop_found_row(bwid);
            return;
        }
        const QString value = change.value(key);
        // Done before the test that skips special accounts, so the shown record takes the value
        // even when it is a special one. The write further down leaves this entry out, as it has
        // the value by then.
        if (shown)
            account_list[current_index].record.set_tag(key, value);
        if (key == QLatin1String("create"))
        {
            // Listed by the next find. A listed account is replaced, as another
            // change of it would be, so a special one is left as it is.
            const account_entry created = account_entry::full(change.data.data, false);
            const int listed = account_index(created.bwid);
            if (listed < 0 || !account_list.at(listed).special)
                account_positions.put(account_list, created);
            return;
        }
        const int index = account_index(bwid);
        if (index < 0 || account_list.at(index).special)
            continue;
        account_entry& entry = account_list[index];
        if (!(shown && index == current_index))
            entry.record.set_tag(key, value);
        // An edit of the key not sent yet stays in its control and its found cell.
        const bool kept = keep_unsent_edit(bwid, key, value);
        // Hides the member of the same name, so that each refresh below respects a kept edit. Only
        // the display is held back: the record and the typed fields take the server's value in
        // either case.
        auto refresh_found_cell = [this, kept](int column, const QString& id, const QString& text) {
            if (!kept)
                this->refresh_found_cell(column, id, text);
        };
        if (key == QLatin1String("status"))
        {
            bool ok = false;
            entry.status = value.toInt(&ok);
            // The find takes a filter below -1 as no filter, so no status filter can pick an entry
            // marked -2; it turns up only in a find without one.
            if (!ok)
                entry.status = -2;
        }
        else if (key == QLatin1String("name"))
        {
            entry.name = value;
            // check_account_name and the find compare against the lower-case copy, so it must
            // change with the name.
            entry.name_lower = value.toLower();
            refresh_found_cell(2, bwid, value);
        }
        else if (key == QLatin1String("id_number"))
        {
            entry.id_number = value;
            entry.id_number_lower = value.toLower();
            refresh_found_cell(5, bwid, value);
        }
        else if (key == QLatin1String("expiry"))
        {
            entry.expiry = number_of(value);
            refresh_found_cell(6, bwid, value);
        }
        else if (key == QLatin1String("maximum_users"))
            entry.maximum_users = number_of(value);
        else if (key == QLatin1String("maximum_logged_on_users"))
            entry.maximum_logged_on_users = number_of(value);
        else if (key == QLatin1String("result_credits"))
            entry.result_credits = number_of(value);
        else if (key == QLatin1String("number_of_users"))
        {
            entry.number_of_users = number_of(value);
            refresh_found_cell(3, bwid, value);
        }
        else if (key == QLatin1String("number_of_results"))
        {
            entry.number_of_results = number_of(value);
            refresh_found_cell(4, bwid, value);
        }
        if (shown && index == current_index && !kept)
            show_pushed_value(key, value);
        else if (shown && index == current_index && key == QLatin1String("name"))
        {
            // An edit kept over the pushed name stays in the heading, as in its field.
            show_title(with_unsent_edits(bwid, entry.record).get_tag(QStringLiteral("name")));
        }
    }
}

void bw_page_accounts::update_data(QStringList type_list, QStringList data_list)
{
    // Restored, not cleared: this can run inside the question of a save that a
    // find or a view started, and the controls filled next must not count as edits.
    const bool was_filling = filling;
    filling = true;
    const int n = qMin(type_list.size(), data_list.size());
    for (int i = 0; i < n; ++i)
    {
        if (type_list.at(i) != QLatin1String("accounts"))
            continue;
        apply_pushed_account(bw_pushed_change(data_list.at(i)));
    }
    set_save_buttons_enabled(!save_locked());
    filling = was_filling;
    // Runs once after the whole batch, with filling restored, rather than for each kept key.
    tell_kept_edits();
}

void bw_page_accounts::data_available_slot(QString type, QString data)
{
    if (type == QLatin1String("change_history_data"))
        show_change_history_data(data);
    else if (type == QLatin1String("new_accounts_feedback"))
        new_accounts_feedback(data);
}

// Puts the record's own value back into the cell, without the unsent edits that show_stored_key
// lays over it. Only the keys of the three columns edited in the table have a cell here; another
// key changes nothing.
void bw_page_accounts::show_stored_found_cell(const QString& bwid, const QString& key)
{
    const int index = account_index(bwid);
    if (index < 0 || account_list.at(index).special)
        return;
    static const QHash<QString, int> columns = {
        {QStringLiteral("name"), 2}, {QStringLiteral("id_number"), 5}, {QStringLiteral("expiry"), 6}};
    const int column = columns.value(key, -1);
    if (column >= 0)
        refresh_found_cell(column, bwid, account_list.at(index).record.get_tag(key));
}

// The range check gives show_pushed_value the valid index it relies on. Unsent edits are laid over
// the stored record first, so a typed value not sent yet wins over the stored one.
void bw_page_accounts::show_stored_key(const QString& key)
{
    if (current_index >= 0 && current_index < account_list.size())
        show_pushed_value(key, with_unsent_edits(shown_bwid(), account_list.at(current_index).record).get_tag(key));
}

QString bw_page_accounts::record_name(const QString& bwid) const
{
    const int index = account_index(bwid);
    return index >= 0 ? account_list.at(index).record.get_tag(QStringLiteral("name")) : QString();
}
