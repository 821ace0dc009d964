// The users page's found-table editing: typed names, usernames and passwords,
// the in-cell type combo, the checks before a save and the tab change.
#include "bw_page_users.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "bw_free_text.h"
#include "bw_time_scale.h"
#include "bw_table.h"

namespace
{
// Turns signals from the found table into queued changes. cellChanged leads to user_cell_changed,
// which tidies and checks typed text, while cellClicked leads to user_cell_clicked, which opens a
// combo in column 6 whose choice goes to user_type_edit. Accepted values are queued under the bwid
// found in column 0, and check_queue_entry tests usernames and passwords again on a queue entry.
// The shared filling flag separates writes made by code from typing, and cell_editor remembers the
// open combo so that it can be removed. The look-ups by field key near the end depend on
// field_keys matching the order of individual_controls.
const QString masked = QStringLiteral("****");

// The password column: typed through a password-echo editor and always
// painted masked, so a typed password is never drawn.
class password_delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell's value is ignored, so an empty password and a long one are both drawn as four
    // asterisks.
    QString displayText(const QVariant&, const QLocale&) const override { return masked; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setEchoMode(QLineEdit::Password);
        return editor;
    }

    // Leaves the editor blank instead of loading the cell's text. Otherwise the asterisks would
    // already be in the editor, and typing after them would make them part of the password.
    void setEditorData(QWidget*, const QModelIndex&) const override {}

    // Writing to the model raises cellChanged, so user_cell_changed checks and queues the password
    // and, for a user in user_list, puts the mask back in the cell.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // An editor left empty changes nothing.
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && !line->text().isEmpty())
            model->setData(index, line->text(), Qt::EditRole);
    }
};

// Lower-cases as well as removing spaces: "Ann Lee" becomes "annlee". Callers pass simplified
// text, in which tabs and line breaks have already become spaces, so removing that one character
// is enough.
QString without_blanks(const QString& text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char(' '));
    return out;
}

// The position of a key is also the index of its control in individual_controls, so "username"
// means control 4. A key inserted or moved here without the same change there would pair every
// later key with the wrong control.
const QStringList field_keys = {
    QStringLiteral("title"),          QStringLiteral("first_name"),   QStringLiteral("middle_name"),
    QStringLiteral("last_name"),      QStringLiteral("username"),     QStringLiteral("password"),
    QStringLiteral("user_type"),      QStringLiteral("status"),       QStringLiteral("account_id"),
    QStringLiteral("extra_time"),     QStringLiteral("user_email_address"), QStringLiteral("studentno"),
    QStringLiteral("user_groups"),    QStringLiteral("linked_content"), QStringLiteral("edit_rs"),
    QStringLiteral("email_results_to"), QStringLiteral("address"),    QStringLiteral("town"),
    QStringLiteral("county"),         QStringLiteral("postcode"),     QStringLiteral("gender"),
    QStringLiteral("dob"),            QStringLiteral("regdate"),      QStringLiteral("other_menu_1"),
    QStringLiteral("other_line_1"),   QStringLiteral("other_line_2"), QStringLiteral("other_line_3"),
    QStringLiteral("other_menu_2")};
} // namespace

// Lists the user types that the combo in column 6 offers, highest first. Types 4 and 5 may give
// their own type, types 2 and 3 only lower ones; any other type gets an empty list and so an empty
// combo.
QList<int> bw_page_users::cell_types(int logged_on_type)
{
    // A learning manager gives tutor and candidate here, not learning manager.
    switch (logged_on_type)
    {
    case 2:
        return {1};
    case 3:
        return {2, 1};
    case 4:
        return {4, 3, 2, 1};
    case 5:
        return {5, 4, 3, 2, 1};
    default:
        return {};
    }
}

// Gives null for an unknown key and for a key beyond the controls that exist. The pointer leads
// into individual_controls itself, so it must not be kept across a change to that container.
bw_form_control* bw_page_users::individual_control(const QString& key)
{
    // individual_controls is in the view tab's row order.
    const int index = field_keys.indexOf(key);
    if (index < 0 || index >= individual_controls.size())
        return nullptr;
    return &individual_controls[index];
}

void bw_page_users::install_cell_editors()
{
    if (!found_table)
        return;
    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // freed. Call this once per table: a second call would connect both slots again and handle
    // each edit twice.
    found_table->setItemDelegateForColumn(5, new password_delegate(found_table));
    connect(found_table.data(), &QTableWidget::cellChanged, this, &bw_page_users::user_cell_changed);
    connect(found_table.data(), &QTableWidget::cellClicked, this, &bw_page_users::user_cell_clicked);
}

// Writes a cell without the write being taken for typing, since setText raises cellChanged at once
// and user_cell_changed returns while filling is set. The former value of filling is put back, not
// false, so a call made during a larger fill does not end that fill's protection.
void bw_page_users::restore_cell(int row, int column, const QString& text)
{
    QTableWidgetItem* cell = found_table ? found_table->item(row, column) : nullptr;
    if (!cell)
        return;
    const bool was_filling = filling;
    filling = true;
    cell->setText(text);
    filling = was_filling;
}

// Covers only the columns whose stored text can be shown as it is. The type needs a title looked
// up and is handled in show_stored_found_cell; a password gives -1, so its mask stays.
int bw_page_users::found_column_of(const QString& key)
{
    if (key == QLatin1String("first_name"))
        return 2;
    if (key == QLatin1String("last_name"))
        return 3;
    if (key == QLatin1String("username"))
        return 4;
    return -1;
}

// With "Ann" stored, typing "Anna" queues a change and typing "Ann" again withdraws it. Without
// the withdrawal the earlier "Anna" would still be sent.
void bw_page_users::queue_found_cell(const QString& bwid, const QString& key, const QString& value,
                                     const QString& stored)
{
    // Typed back to the stored value (a colleague's, pushed over this edit): nothing to send.
    if (value == stored)
        withdraw_queued_change(bwid, key);
    else
        add_change_to_queue(bwid, key, value);
}

// Handles one changed cell by column: 2 and 3 are names, 4 the username, 5 the password. Changes
// in other columns, such as a tick in column 1, queue nothing. The stored pointer leads into
// user_list and is good only while that list is unchanged.
void bw_page_users::user_cell_changed(int row, int column)
{
    if (filling || read_only || !found_table)
        return;
    stop_sparkle();
    QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    // Changes are keyed by bwid and not by row, because sorting can move a user to another row. A
    // row without an id has nothing to queue under.
    if (!cell || !id || id->text().isEmpty())
        return;
    const QString bwid = id->text();
    const QString text = cell->text().simplified();
    const int index = user_index(bwid);
    const user_record* stored = index >= 0 ? &user_list.at(index) : nullptr;

    if (column == 2 || column == 3)
    {
        const bool first = column == 2;
        if (!bw_free_text::acceptable(text))
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
            if (stored)
                restore_cell(row, column, first ? stored->first_name : stored->last_name);
            return;
        }
        QString name = text;
        // Only the first letter is raised, so "mcDonald" is queued as "McDonald". The test is
        // needed because an empty name has no character 0.
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        if (stored)
            queue_found_cell(bwid, first ? QStringLiteral("first_name") : QStringLiteral("last_name"), name,
                             first ? stored->first_name : stored->last_name);
        else
            add_change_to_queue(bwid, first ? QStringLiteral("first_name") : QStringLiteral("last_name"), name);
    }
    else if (column == 4)
    {
        const QString candidate = without_blanks(text);
        const QString stored_name = stored ? stored->username : QString();
        // The length is taken after blanks are removed: "a b c" becomes "abc", three characters,
        // and is refused. A user without a stored record gets an empty cell back.
        if (candidate.size() < 4)
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("username_length_warning")) + QLatin1Char(' ')
                             + candidate);
            restore_cell(row, column, stored_name);
            return;
        }
        // Typing "Ann Lee" writes "annlee" into the cell, and that write calls this method again
        // before setText returns. The inner call makes the remaining checks and queues the name,
        // so this one must stop here or the name would be handled twice. "annlee" normalises to
        // itself, which ends the recursion.
        if (candidate != cell->text())
        {
            // Not under filling: the normalised text arrives here again.
            cell->setText(candidate);
            return;
        }
        if (!bw_free_text::acceptable(candidate))
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
            restore_cell(row, column, stored_name);
            return;
        }
        // The user's own record is skipped by bwid, so typing the stored username back passes and
        // reaches queue_found_cell, which withdraws the change.
        for (const user_record& other : user_list)
        {
            if (other.username == candidate && other.bwid != bwid)
            {
                emit msg_display(page_spec.get_tag(QStringLiteral("username_not_unique_warning")) + QLatin1Char(' ')
                                 + other.first_name + QLatin1Char(' ') + other.last_name);
                restore_cell(row, column, stored_name);
                return;
            }
        }
        if (stored)
            queue_found_cell(bwid, QStringLiteral("username"), candidate, stored_name);
        else
            add_change_to_queue(bwid, QStringLiteral("username"), candidate);
    }
    else if (column == 5)
    {
        // The typed text is copied first because restore_cell overwrites the cell with the mask.
        // Masking comes before the checks, so a refused password needs no further clean-up. Text
        // equal to the mask is not a new password and is ignored.
        const QString typed = cell->text();
        const QString candidate = without_blanks(text);
        if (stored)
            restore_cell(row, column, masked);
        if (typed == masked)
            return;
        if (candidate.size() < 4)
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("password_length_warning")));
            return;
        }
        if (!bw_free_text::acceptable(candidate))
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
            return;
        }
        // Queued as it will be stored, whatever capitals or blanks were typed.
        add_change_to_queue(bwid, QStringLiteral("password"), candidate);
    }
}

// Each click first removes an open combo, whichever column was clicked, so no more than one type
// combo is open at a time.
void bw_page_users::user_cell_clicked(int row, int column)
{
    remove_all_cell_widgets();
    if (filling || read_only || row < 0 || column != 6 || !found_table)
        return;
    const QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    // The find gives locked cells no flags at all, which is what is tested here. An unlocked type
    // cell is enabled but not editable, so this click is its way to be changed.
    if (!cell || cell->flags() == Qt::NoItemFlags || !id)
        return;
    const QString bwid = id->text();
    auto* combo = new QComboBox();
    // Each entry carries its type and user: type 2 for bwid 17 is stored as
    // "<s>2</s><bwid>17</bwid>". user_type_edit can then tell whose type was chosen without
    // reading the id from the table.
    for (int type : cell_types(user_type))
    {
        if (type_titles.size() > type)
            combo->addItem(type_titles.at(type), QStringLiteral("<s>") + QString::number(type)
                                                     + QStringLiteral("</s><bwid>") + bwid + QStringLiteral("</bwid>"));
    }
    // The present type is selected before the signal is connected, so that opening the combo does
    // not count as a choice. A title that is not on offer gives -1, which leaves nothing selected.
    combo->setCurrentIndex(combo->findText(cell->text()));
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_users::user_type_edit);
    cell_editor.editor_row = row;
    cell_editor.editor_column = 6;
    cell_editor.combo_editor = combo;
    set_cell_widget(row, 6, combo);
    if (isVisible())
        combo->showPopup();
}

// Takes a choice from the open combo, checks it, shows it in the cell and queues it. A refusal
// returns early and keeps the combo; the other ways through end in its delayed removal.
void bw_page_users::user_type_edit(int selection)
{
    if (cell_editor.editor_row < 0)
        return;
    stop_sparkle();
    auto* combo = qobject_cast<QComboBox*>(cell_editor.combo_editor.data());
    if (!filling && !read_only && combo && found_table && selection >= 0)
    {
        const QString data = combo->itemData(selection).toString();
        const bw_tag_record choice(data);
        const QString bwid = choice.get_tag(QStringLiteral("bwid"));
        const int chosen = int(choice.get_tag_int(QStringLiteral("s"), 0));
        if (!data.isEmpty())
        {
            const int index = user_index(bwid);
            // Unless the logged-on type is 5, a user cannot cross between types up to 3 and types
            // above 3. Going from 2 to 3 passes, since both are at most 3; going from 3 to 4 is
            // refused.
            if (user_type != 5 && index >= 0 && (user_list.at(index).user_type <= 3) != (chosen <= 3))
            {
                // The combo stays for another choice.
                emit msg_display(page_spec.get_tag(QStringLiteral("incompatible_user_type_warning")));
                return;
            }
            QTableWidgetItem* cell = found_table->item(cell_editor.editor_row, cell_editor.editor_column);
            const QString text = combo->itemText(selection);
            // A missing type tag reads as 0 and fails the range test. Choosing the title already
            // shown queues nothing.
            if (chosen >= 1 && chosen <= 5 && !bwid.isEmpty() && cell && cell->text() != text)
            {
                // Here restore_cell writes the new title, not an old one; it is used because it
                // keeps user_cell_changed from reacting.
                restore_cell(cell_editor.editor_row, cell_editor.editor_column, text);
                add_change_to_queue(bwid, QStringLiteral("user_type"), QString::number(chosen));
            }
        }
    }
    // The choice comes from the combo's own signal: it goes later.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_users::remove_all_cell_widgets);
}

// Clears the widgets of both tables, but leaves the last column of create_table alone.
void bw_page_users::remove_all_cell_widgets()
{
    bw_admin_page::remove_all_cell_widgets();
    if (create_table)
    {
        const int last = create_table->columnCount() - 1;
        for (int row = 0; row < create_table->rowCount(); ++row)
        {
            for (int column = 0; column < last; ++column)
            {
                if (create_table->cellWidget(row, column))
                    create_table->removeCellWidget(row, column);
            }
        }
    }
    // deleteLater keeps the combo alive until control is back in the event loop, so a signal of
    // its own that is still being handled can finish. The reset comes last because it forgets the
    // pointer.
    if (cell_editor.combo_editor)
        cell_editor.combo_editor->deleteLater();
    cell_editor.reset();
}

void bw_page_users::commit_cell_edits()
{
    // Moving the current cell ends an open edit, so its value is queued before the queue is read.
    if (found_table && found_table->rowCount() > 0)
    {
        // Two moves are needed: if cell (0, 5) is already current, the first changes nothing and
        // the second still moves away from it.
        found_table->setCurrentCell(0, 5);
        found_table->setCurrentCell(0, 6);
    }
}

// Puts the stored names, username and type title back into the rows of the found users. Column 5
// is left out, since it shows the mask whatever was queued.
void bw_page_users::queue_dropped()
{
    // An edit typed into a cell went with the queue, whichever row it was on.
    remove_all_cell_widgets();
    for (const user_record& user : user_list)
    {
        if (!found_items.contains(user.bwid))
            continue;
        refresh_found_cell(2, user.bwid, user.first_name);
        refresh_found_cell(3, user.bwid, user.last_name);
        refresh_found_cell(4, user.bwid, user.username);
        if (user.user_type >= 0 && user.user_type < type_titles.size())
            refresh_found_cell(6, user.bwid, type_titles.at(user.user_type));
    }
}

// Repeats the checks made while typing, because user_list may have changed since the value was
// queued. Only the failing tag is dropped; the entry's other changes stay.
void bw_page_users::check_queue_entry(change_queue_entry& entry)
{
    if (entry.change_list.contains(QLatin1String("username")))
    {
        // Read before any drop, as both the comparison and the warning still need the name after
        // its tag has gone.
        const QString name = entry.change_data.get_tag(QStringLiteral("username"));
        if (name.size() < 4)
        {
            drop_queued_tag(entry, QStringLiteral("username"));
            emit msg_display(page_spec.get_tag(QStringLiteral("username_length_warning")) + QLatin1Char(' ') + name);
        }
        else
        {
            bool dropped = false;
            for (const user_record& other : user_list)
            {
                // The loop goes on after the first match, so each other user with this name gets a
                // message, while the tag is dropped just once.
                if (other.username != name || other.bwid == entry.bwid)
                    continue;
                if (!dropped)
                    drop_queued_tag(entry, QStringLiteral("username"));
                dropped = true;
                emit msg_display(page_spec.get_tag(QStringLiteral("username_not_unique_warning")) + QLatin1Char(' ')
                                 + other.first_name + QLatin1Char(' ') + other.last_name);
            }
        }
    }
    if (entry.change_list.contains(QLatin1String("password"))
        && entry.change_data.get_tag(QStringLiteral("password")).size() < 4)
    {
        drop_queued_tag(entry, QStringLiteral("password"));
        emit msg_display(page_spec.get_tag(QStringLiteral("password_length_warning")));
    }
}

void bw_page_users::set_save_buttons_enabled(bool enabled)
{
    bw_admin_page::set_save_buttons_enabled(enabled);
    for (QPushButton* button : {save_as_button.data(), email_button.data()})
    {
        if (button)
            button->setEnabled(enabled);
    }
}

void bw_page_users::sending_changes()
{
    // Saving comes back with the server's echo of the change.
    set_save_buttons_enabled(false);
}

QString bw_page_users::shown_bwid() const
{
    return shown_record.get_tag(QStringLiteral("bwid"));
}

QString bw_page_users::shown_value(const QString& key) const
{
    return shown_record.get_tag(key);
}

// The read-only counterpart of individual_control; both must keep the same index rule and bounds.
const bw_form_control* bw_page_users::view_control(const QString& key) const
{
    const int index = field_keys.indexOf(key);
    return index >= 0 && index < individual_controls.size() ? &individual_controls.at(index) : nullptr;
}

// Gives only the keys that have a control: with 20 controls the list runs from "title" to
// "postcode".
QStringList bw_page_users::view_keys() const
{
    return field_keys.mid(0, individual_controls.size());
}

QStringList bw_page_users::view_inputs_without_key() const
{
    // The results list's filters start from the database's settings.
    QStringList names;
    for (const bw_form_control& filter : results_filters)
        if (const QWidget* widget = control_widget(filter))
            names.append(widget->objectName());
    return names;
}

// An empty caption counts as missing, so the base page's caption is used then too.
QString bw_page_users::field_caption(const QString& key) const
{
    const bw_form_control* control = view_control(key);
    const QString caption = control ? control_caption(*control) : QString();
    return caption.isEmpty() ? bw_admin_page::field_caption(key) : caption;
}

// The tab's number is ignored, so every tab change runs the save check. The change history is
// cleared only after that check.
void bw_page_users::users_tab_changed(int)
{
    stop_sparkle();
    check_for_save(true);
    clear_change_history();
}

void bw_page_users::show_stored_key(const QString& key)
{
    show_individual_value(key);
    show_heading();
}

// Redraws one found cell from user_list. The type is stored as a number and shown as a title; a
// number with no title leaves the cell as it is.
void bw_page_users::show_stored_found_cell(const QString& bwid, const QString& key)
{
    const int index = user_index(bwid);
    if (index < 0)
        return;
    const user_record& user = user_list.at(index);
    if (key == QLatin1String("user_type"))
    {
        if (user.user_type >= 0 && user.user_type < type_titles.size())
            refresh_found_cell(6, bwid, type_titles.at(user.user_type));
        return;
    }
    const int column = found_column_of(key);
    // found_column_of gives 2, 3 or 4 here, so the last case is the username.
    if (column >= 0)
        refresh_found_cell(column, bwid, column == 2 ? user.first_name : column == 3 ? user.last_name : user.username);
}

// Unlike view_keys, this includes keys that have no control.
QStringList bw_page_users::named_keys() const
{
    return field_keys;
}

// Gives "Ann Lee (alee)". Simplifying the joined names drops the spare blank when one is missing,
// as in "Lee (alee)".
QString bw_page_users::record_name(const QString& bwid) const
{
    const int index = user_index(bwid);
    if (index < 0)
        return QString();
    const user_record& user = user_list.at(index);
    return (user.first_name + QLatin1Char(' ') + user.last_name).simplified() + QStringLiteral(" (") + user.username
           + QLatin1Char(')');
}
