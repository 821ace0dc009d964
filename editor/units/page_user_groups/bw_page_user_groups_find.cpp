// The user groups page's find, its found table (typed names and descriptions,
// the in-cell account combo), showing one group and its view-tab fields.
#include "bw_page_user_groups.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include "bw_free_text.h"
#include "bw_table.h"
#include "bw_time_scale.h"

namespace
{
// Tests the loaded groups against the find fields, draws the matches as table rows, and turns
// edits made in those rows or on the view tab into changes to be saved. The slots write no record
// themselves: table edits go to add_change_to_queue and view-tab edits to
// record_individual_change. Both sides share the filling flag, raised while code sets widgets so
// that the change slots ignore the signals this causes. The found table can be sorted, so a row's
// place says nothing about group_list, and the cell slots identify a group by the bwid in column
// 0.
QString combo_data(const bw_form_control& control)
{
    return control.combo_box ? control.combo_box->currentData().toString() : QString();
}

QString upper_first(QString text)
{
    // An empty string has no character 0 to read, so it goes back unchanged.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

const QString any_account_only = QStringLiteral("<a>any_account</a>");
} // namespace

void bw_page_user_groups::find_button_slot(bool)
{
    find_user_groups_slot();
}

// A locked row gets no tick box and no editable cells. The cannot_edit_user_groups right does not
// bind type 5, but read_only binds every type. Below type 4, a group open to any account or shown
// with the multiple-accounts label is locked too, since a change to it would reach beyond one
// account.
bool bw_page_user_groups::row_locked(const user_group_entry& entry) const
{
    if (read_only)
        return true;
    if (logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_user_groups")) == 1 && user_type != 5)
        return true;
    return user_type < 4
           && (entry.account_id == any_account_only
               || entry.account_shown == page_spec.get_tag(QStringLiteral("multiple_accounts_label")));
}

void bw_page_user_groups::find_user_groups_slot()
{
    // Raised before anything is cleared, so that emptying the view tab is not recorded as the
    // user's edit. check_for_save also has to come before shown_record is emptied.
    filling = true;
    check_for_save(true);
    stop_sparkle();
    if (tab_widget)
        tab_widget->setTabEnabled(1, false);
    shown_record.data.clear();
    clear_view_tab();

    auto line_text = [](const bw_form_control& control) {
        return control.line_edit ? control.line_edit->text().simplified().toLower() : QString();
    };
    const QString name = line_text(find_ug_name);
    const QString description = line_text(find_ug_description);
    bool ok = false;
    // A status entry whose data is not a number gives -2, which the test below (status >= -1)
    // reads as no status filter. A chosen 0 keeps groups with status 0 and passes over those read
    // without a status, which carry -2.
    int status = combo_data(find_ug_status).toShort(&ok);
    if (!ok)
        status = -2;
    QString account = combo_data(find_ug_accounts);
    if (account == QLatin1String("any_account"))
        account.clear();
    const QString linked = combo_data(find_ug_linked_content);
    const QString any_text = find_ug_any_text.line_edit ? find_ug_any_text.line_edit->text().trimmed().toLower()
                                                        : QString();
    // The id is matched together with its tags, so that one id cannot match inside a longer one:
    // "<a>12</a>" is not found in "<a>123</a>", though "12" alone would be.
    const QString account_mark = QStringLiteral("<a>") + account + QStringLiteral("</a>");
    const QString linked_mark = QStringLiteral("<c>") + linked + QStringLiteral("</c>");

    QList<int> found;
    for (int i = 0; i < group_list.size(); ++i)
    {
        const user_group_entry& entry = group_list.at(i);
        if (entry.bwid.isEmpty() || deleted_records.contains(entry.bwid))
            continue;
        if (status >= -1 && entry.status != status)
            continue;
        if (!name.isEmpty() && !entry.name_lower.contains(name))
            continue;
        if (!description.isEmpty() && !entry.description_lower.contains(description))
            continue;
        if (!account.isEmpty() && !entry.account_id.contains(account_mark))
            continue;
        if (!linked.isEmpty() && !entry.linked_content.contains(linked_mark))
            continue;
        // Without the table (after a clear) an any-text find finds nothing.
        if (!any_text.isEmpty() && !stored_record(entry.bwid).toLower().contains(any_text))
            continue;
        found.append(i);
    }
    set_found_number(found.size());
    // The found number is the full count of matches, while rows is how many of them are drawn. The
    // loop below reads found.at(row), so rows must not exceed found.size().
    const int rows = found_rows(found.size());

    if (found_table)
    {
        // Setting items emits the table's change signals; blocking them spares a call to the slots
        // for every cell drawn.
        const QSignalBlocker quiet(found_table);
        empty_found_table(rows);
        const QString multiple = page_spec.get_tag(QStringLiteral("multiple_accounts_label"));
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        for (int row = 0; row < rows; ++row)
        {
            const user_group_entry& entry = group_list.at(found.at(row));
            const bool locked = row_locked(entry);
            // Column 0 carries the bwid that user_cell_changed and user_cell_clicked read back, so
            // it has to be filled for each row and stay out of the user's reach.
            auto* id = new QTableWidgetItem(entry.bwid);
            id->setFlags(Qt::NoItemFlags);
            found_table->setItem(row, 0, id);
            auto* tick = new QTableWidgetItem();
            tick->setTextAlignment(Qt::AlignCenter);
            if (locked)
                tick->setFlags(Qt::NoItemFlags);
            else
            {
                tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                tick->setCheckState(Qt::Unchecked);
            }
            found_table->setItem(row, 1, tick);
            for (int column : {2, 3})
            {
                auto* item = new QTableWidgetItem(column == 2 ? entry.name : entry.description);
                item->setTextAlignment(left);
                if (locked)
                    item->setFlags(Qt::NoItemFlags);
                found_table->setItem(row, column, item);
            }
            auto* accounts = new QTableWidgetItem(entry.account_shown);
            accounts->setTextAlignment(left);
            // The condition covers both tests: a locked row or a multiple-accounts text gives no
            // flags, which user_cell_clicked takes as "no combo here". Otherwise the cell is
            // enabled but not editable, so the account is changed through the combo and not by
            // typing.
            accounts->setFlags(locked || entry.account_shown == multiple ? Qt::NoItemFlags : Qt::ItemIsEnabled);
            found_table->setItem(row, 4, accounts);
            set_view_button(row, entry.bwid);
        }
        // Sorting is switched on after the last row is filled. While it is on, setting an item in
        // the sort column can move the row, and the remaining columns would then land in another
        // group's row.
        found_table->setSortingEnabled(true);
    }
    filling = false;
}

void bw_page_user_groups::commit_cell_edits()
{
    // Moving the current cell ends an open edit, so its text is queued before the queue is read.
    if (found_table && found_table->rowCount() > 0)
    {
        // Two moves make sure that one of them changes the current cell: if it already stands at
        // column 5 of the first row, the first call moves nothing and the second does.
        found_table->setCurrentCell(0, 5);
        found_table->setCurrentCell(0, 6);
    }
}

// Handles typed names (column 2) and descriptions (column 3). Changes made by code are kept out by
// filling, and a row without a bwid is ignored because the change could not be tied to a group.
void bw_page_user_groups::user_cell_changed(int row, int column)
{
    if (filling || read_only || !found_table)
        return;
    stop_sparkle();
    QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    if (!cell || !id || id->text().isEmpty() || (column != 2 && column != 3))
        return;
    const QString bwid = id->text();
    const QString text = cell->text().simplified();
    if (!bw_free_text::acceptable(text))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        const int index = group_index(bwid);
        if (index >= 0)
        {
            // Refused text is replaced by what group_list holds. The flag is up around setText
            // because that call emits the same change signal and would bring this slot in again.
            const bool was_filling = filling;
            filling = true;
            cell->setText(column == 2 ? group_list.at(index).name : group_list.at(index).description);
            filling = was_filling;
        }
        return;
    }
    // The queued text has its spaces collapsed and its first letter raised: "algebra   group" is
    // queued as "Algebra group".
    add_change_to_queue(bwid, column == 2 ? QStringLiteral("name") : QStringLiteral("description"),
                        upper_first(text));
}

void bw_page_user_groups::user_cell_clicked(int row, int column)
{
    // Any editor still open is closed first, whichever cell was clicked, so that cell_editor
    // describes one combo at a time.
    remove_all_cell_widgets();
    if (filling || read_only || column != 4 || user_type < 4 || !found_table)
        return;
    const QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    if (!cell || cell->flags() == Qt::NoItemFlags || !id)
        return;
    auto* combo = new QComboBox();
    // Each choice carries both the account's and the group's bwid, so account_edit can queue the
    // change without looking the group up by row.
    for (const account_entry& account : account_list)
        combo->addItem(account.name, QStringLiteral("<account_bwid>") + account.bwid + QStringLiteral("</account_bwid><bwid>")
                                         + id->text() + QStringLiteral("</bwid>"));
    // The current account is selected before the signal is connected, otherwise opening the editor
    // would itself count as a choice. A text that matches no account gives -1 and leaves the combo
    // without a selection.
    combo->setCurrentIndex(combo->findText(cell->text(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_user_groups::account_edit);
    cell_editor.editor_row = row;
    cell_editor.editor_column = 4;
    cell_editor.combo_editor = combo;
    set_cell_widget(row, 4, combo);
    if (isVisible())
        combo->showPopup();
}

// Queues the account picked in the cell's combo. Picking the account already shown changes
// nothing, and one no longer in account_names is ignored. The queued value is a whole new account
// list with one entry, such as "<a>a7</a>", not an addition to the old one.
void bw_page_user_groups::account_edit(int selection)
{
    if (cell_editor.editor_row < 0)
        return;
    stop_sparkle();
    auto* combo = qobject_cast<QComboBox*>(cell_editor.combo_editor.data());
    if (!filling && !read_only && combo && found_table && selection >= 0)
    {
        const bw_tag_record choice(combo->itemData(selection).toString());
        const QString group = choice.get_tag(QStringLiteral("bwid"));
        const QString account = choice.get_tag(QStringLiteral("account_bwid"));
        const QString text = combo->itemText(selection);
        QTableWidgetItem* cell = found_table->item(cell_editor.editor_row, cell_editor.editor_column);
        if (account_names.contains(account) && !group.isEmpty() && cell && cell->text() != text)
        {
            const bool was_filling = filling;
            filling = true;
            cell->setText(text);
            filling = was_filling;
            add_change_to_queue(group, QStringLiteral("account_id"),
                                QStringLiteral("<a>") + account + QStringLiteral("</a>"));
        }
    }
    // The choice comes from the combo's own signal: it goes later.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_user_groups::remove_all_cell_widgets);
}

void bw_page_user_groups::remove_all_cell_widgets()
{
    bw_admin_page::remove_all_cell_widgets();
    // deleteLater lets a combo that is still handling its own event finish before it goes. The
    // reset follows, since it drops the reference needed here; afterwards account_edit finds no
    // editor row and returns.
    if (cell_editor.combo_editor)
        cell_editor.combo_editor->deleteLater();
    cell_editor.reset();
}

// Drops a queued name shorter than two characters and tells the user: "A" is dropped, "AB" stays.
// Entries that do not change the name pass untouched, so a missing name is not mistaken for a
// short one.
void bw_page_user_groups::check_queue_entry(change_queue_entry& entry)
{
    if (!entry.change_list.contains(QLatin1String("<tag>name</tag>")))
        return;
    const QString name = entry.change_data.get_tag(QStringLiteral("name"));
    if (name.size() >= 2)
        return;
    drop_queued_tag(entry, QStringLiteral("name"));
    emit msg_display(name_length_message(name));
}

void bw_page_user_groups::display_individual(QString bwid)
{
    filling = true;
    stop_sparkle();
    // Must run before shown_record is replaced below, while the page still holds the group that
    // any unsaved edits belong to.
    check_for_save(true);
    open_view_tab();
    clear_change_history();
    shown_record.data = stored_record(bwid);
    const int index = group_index(bwid);
    // A stored group that is missing from group_list still counts as shown and gets position 0; -1
    // is kept for a bwid with no record at all.
    current_index = index >= 0 ? index : (shown_record.data.isEmpty() ? -1 : 0);

    const QString accounts = shown_record.get_tag(QStringLiteral("account_id"));
    // The lock is judged on the stored accounts, not on unsent edits. Below type 4,
    // "<a>a1</a><a>a2</a>" holds two "<a>" marks and so locks the whole group.
    const bool locked = read_only
                        || logged_on_user.get_tag_int(QStringLiteral("edit_rs.cannot_edit_user_groups")) == 1
                        || (user_type < 4
                            && (accounts == any_account_only || accounts.count(QLatin1String("<a>")) > 1));
    // A save on its way stays shown: the screen stands on what it sends.
    const bw_tag_record shown = with_unsent_edits(bwid, shown_record);
    const QString name = shown.get_tag(QStringLiteral("name"));
    show_title(name);
    individual_name.set_value(QString(), name);
    individual_description.set_value(QString(), shown.get_tag(QStringLiteral("description")));
    individual_status.set_value(QString(), shown.get_tag(QStringLiteral("status")));
    individual_accounts_box.set_value(QString(), shown.get_tag(QStringLiteral("account_id")), QStringLiteral("a"));
    individual_linked_content_box.set_value(QString(), shown.get_tag(QStringLiteral("linked_content")),
                                            QStringLiteral("c"));
    for (bw_form_control& control : individual_group)
        control.set_disabled(locked);
    // Has to follow the loop, where an unlocked group would enable its controls: below type 4 the
    // accounts stay fixed even when the rest can be edited.
    if (user_type < 4)
        individual_accounts_box.set_disabled(true);
    if (individual_save_button)
        individual_save_button->setDisabled(locked);
    apply_individual_display_level();
    if (tab_widget)
        tab_widget->setCurrentIndex(1);
    filling = false;
}

void bw_page_user_groups::display_previous_group(bool clicked)
{
    display_previous_record(clicked);
}

void bw_page_user_groups::display_next_group(bool clicked)
{
    display_next_record(clicked);
}

// Refused text is reported and not recorded, and the field is left as typed. Accepted text is
// recorded with its first letter raised.
void bw_page_user_groups::ic_name_slot(QString text)
{
    if (filling)
        return;
    if (!bw_free_text::acceptable(text))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        return;
    }
    record_individual_change(QStringLiteral("name"), upper_first(text));
}

void bw_page_user_groups::ic_description_slot(QString text)
{
    if (filling)
        return;
    if (!bw_free_text::acceptable(text))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        return;
    }
    record_individual_change(QStringLiteral("description"), upper_first(text));
}

// The number itself is not used, just whether the entry's data is one, so a choice without a
// numeric status records nothing. A negative index, which a combo sends when it loses its
// selection, is ignored.
void bw_page_user_groups::ic_status_slot(int index)
{
    if (filling || !individual_status.combo_box || index < 0)
        return;
    const QString value = individual_status.combo_box->itemData(index).toString();
    bool ok = false;
    value.toInt(&ok);
    if (ok)
        record_individual_change(QStringLiteral("status"), value);
}

// Rebuilds the whole account list from the ticks rather than adding or removing the one row that
// changed. With nothing ticked, an empty value is recorded.
void bw_page_user_groups::ic_account_id_slot(int row, int)
{
    QTableWidget* box = individual_accounts_box.list_table;
    if (filling || !box)
        return;
    QString value;
    int any_row = -1;
    for (int r = 0; r < box->rowCount(); ++r)
    {
        const QTableWidgetItem* code = box->item(r, 0);
        const QTableWidgetItem* tick = box->item(r, 1);
        if (!code || !tick || code->text().isEmpty())
            continue;
        if (code->text() == QLatin1String("any_account"))
            any_row = r;
        if (tick->checkState() == Qt::Checked)
            value += QStringLiteral("<a>") + code->text() + QStringLiteral("</a>");
    }
    if (value.contains(any_account_only))
    {
        // The any-account row stands alone.
        value = any_account_only;
        // Clearing a tick emits the signal that leads back here, so the flag keeps the slot from
        // running again for each row.
        filling = true;
        for (int r = 0; r < box->rowCount(); ++r)
        {
            QTableWidgetItem* tick = box->item(r, 1);
            if (r != any_row && tick && tick->checkState() != Qt::Unchecked)
                tick->setCheckState(Qt::Unchecked);
        }
        filling = false;
        // The warning is for a tick the user sees vanish. With any_account ticked, ticking a3
        // clears a3 again and warns; ticking any_account itself clears the others without a
        // message.
        if (row != any_row)
            emit msg_display(page_spec.get_tag(QStringLiteral("any_account_exclusive_warning")));
    }
    record_individual_change(QStringLiteral("account_id"), value);
}

// Records the full set of ticked content, so unticking a row removes its link by leaving it out of
// the new value.
void bw_page_user_groups::ic_linked_content_slot(int, int)
{
    QTableWidget* box = individual_linked_content_box.list_table;
    if (filling || !box)
        return;
    QString value;
    for (int r = 0; r < box->rowCount(); ++r)
    {
        const QTableWidgetItem* code = box->item(r, 0);
        const QTableWidgetItem* tick = box->item(r, 1);
        if (code && tick && !code->text().isEmpty() && tick->checkState() == Qt::Checked)
            value += QStringLiteral("<c>") + code->text() + QStringLiteral("</c>");
    }
    record_individual_change(QStringLiteral("linked_content"), value);
}
