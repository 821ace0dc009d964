// The users page's create tab: the create table's rows and type cells, the
// import of a text file, the creation command and the server's feedback.
#include "bw_page_users.h"

#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "bw_free_text.h"
#include "bw_table.h"
#include "bw_time_scale.h"

namespace
{
// Fills, checks and sends the table of users to be created. Rows come from typing, where moving
// into the last row adds another, or from a text file placed below the last used row. The send
// reads the rows from top to bottom, writes the tidied values back, marks what fails and builds
// one command text, which goes out only if no row failed. The table and its buttons then stay
// disabled until the server's reply arrives, which refills the table with the users it returned or
// resets it to one row. The five user types are the indexes 1 to 5 of type_titles, so the code
// that opens the type menu or sends needs at least six titles.
const int password_column = 5;
const int type_column = 6;
const int max_typed_rows = 1000;
const int max_feedback_users = 50000;

// Password cells keep the text typed and show asterisks, also while typed.
class masked_delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the painted text changes: 'abcd' shows as '****' while the item keeps 'abcd', which is
    // what cell_text reads later.
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return QString(value.toString().size(), QLatin1Char('*'));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cast gives null for an editor that is not a line edit, and that editor is returned
        // as it is.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }
};

// A type cell that only shows its title: the combo edits it.
QTableWidgetItem* type_cell(const QString& title)
{
    auto* cell = new QTableWidgetItem(title);
    // setFlags replaces the default flags, so the cell can be neither typed in nor selected. It
    // stays enabled so that it can still become the current cell, which is what opens the combo.
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setTextAlignment(Qt::AlignCenter);
    return cell;
}

QString compact(const QString& text)
{
    // simplified turns tabs and line breaks into spaces first, so removing the spaces takes out
    // all white space: ' Ann  Smith ' becomes 'annsmith'. Passwords pass through here too, so they
    // are sent in lower case.
    QString out = text.simplified().toLower();
    out.remove(QLatin1Char(' '));
    return out;
}

QString capitalised(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Only the first letter changes, so 'ann' becomes 'Ann' and 'mcDonald' becomes 'McDonald'.
    return text.left(1).toUpper() + text.mid(1);
}

QString cell_text(const QTableWidget* table, int row, int column)
{
    // A cell that was never filled has no item and reads as empty text, so callers need no null
    // check.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void mark_cell(QTableWidgetItem* cell, const QString& tool_tip, const QBrush& background)
{
    // The cell must exist. A transparent background with an empty tip is how an earlier mark is
    // taken off.
    cell->setBackground(background);
    cell->setToolTip(tool_tip);
}
} // namespace

namespace
{
// New users of a type start from the type's template in the database settings.
QString creation_template_key(int type)
{
    // The numbers are the type_titles indexes that create_users_slot finds by comparing titles, so
    // a reordering of the titles would pair users with the wrong template.
    switch (type)
    {
    case 1:
        return QStringLiteral("candidate_template");
    case 2:
        return QStringLiteral("tutor_template");
    case 3:
        return QStringLiteral("learning_manager_template");
    case 4:
        return QStringLiteral("database_manager_template");
    case 5:
        return QStringLiteral("super_user_template");
    default:
        return QString();
    }
}
} // namespace

void bw_page_users::connect_create_tab()
{
    if (!create_table)
        return;
    // One row to type into from the start: cell moves are what add rows.
    create_table->setRowCount(1);
    // The table does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    create_table->setItemDelegateForColumn(password_column, new masked_delegate(create_table));
    connect(create_table.data(), &QTableWidget::currentCellChanged, this, &bw_page_users::create_table_cell_move);
    if (import_button)
        connect(import_button.data(), &QPushButton::clicked, this, &bw_page_users::create_import_slot);
    if (create_button)
        connect(create_button.data(), &QPushButton::clicked, this, &bw_page_users::create_users_slot);
}

void bw_page_users::create_table_cell_move(int new_row, int new_column, int, int)
{
    // The guard on six titles keeps the indexes 1 to 5 present for the default type and the menu.
    if (!create_table || type_titles.size() < 6)
        return;
    remove_all_cell_widgets();
    const int rows = create_table->rowCount();
    // With 1 row, entering row 0 makes 2 rows; with 999, entering row 998 makes 1000, and from
    // there typing adds no more. The limit does not apply to imported rows.
    if (new_row == rows - 1 && rows < max_typed_rows)
    {
        create_table->setRowCount(rows + 1);
        create_table->setItem(rows, type_column, type_cell(type_titles.value(1)));
    }
    // The row is negative when the table loses its current cell. Moves to other columns have
    // already done their work above: closing the editor and adding the row.
    if (new_column != type_column || new_row < 0)
        return;
    if (cell_editor.is_open())
        remove_all_cell_widgets();
    const QTableWidgetItem* cell = create_table->item(new_row, type_column);
    const QString current = cell ? cell->text() : type_titles.value(1);

    auto* combo = new QComboBox(create_table);
    for (int type : offered_types(user_type))
        combo->addItem(type_titles.value(type));
    // The menu holds only the types this person may give, so the cell's title may be absent from
    // it. The combo then stays on its first item, and the cell keeps its title until a choice is
    // made.
    const int index = combo->findText(current, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
    // Connected after the current title is selected, so that preselecting it does not count as a
    // choice.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_users::create_user_type_edit);
    cell_editor.editor_row = new_row;
    cell_editor.editor_column = type_column;
    cell_editor.combo_editor = combo;
    // The table takes ownership of the combo here. The row, column and pointer noted above let
    // create_user_type_edit find the cell to write to.
    create_table->setCellWidget(new_row, type_column, combo);
    if (isVisible())
        combo->showPopup();
}

void bw_page_users::create_user_type_edit(int selection)
{
    if (cell_editor.editor_row < 0 || !create_table)
        return;
    auto* combo = qobject_cast<QComboBox*>(cell_editor.combo_editor.data());
    // A read-only page drops the choice but still closes the combo below. The row is checked again
    // because the table may have shrunk since the combo opened.
    if (!read_only && combo && selection >= 0 && cell_editor.editor_row < create_table->rowCount())
    {
        QTableWidgetItem* cell = create_table->item(cell_editor.editor_row, cell_editor.editor_column);
        if (!cell)
        {
            cell = type_cell(QString());
            create_table->setItem(cell_editor.editor_row, cell_editor.editor_column, cell);
        }
        cell->setText(combo->itemText(selection));
    }
    // The choice comes from the combo's own signal: it goes later.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_page_users::remove_all_cell_widgets);
}

void bw_page_users::create_import_slot()
{
    if (!create_table)
        return;
    // Nothing in the table has been touched yet, so a read that fails or is given up leaves the
    // typed rows as they were.
    QList<QStringList> imported;
    if (!read_import_file(last_import_directory, bw_text_import::rules::users, imported))
        return;

    remove_all_cell_widgets();
    // Looks upwards for the last row with a name, username or password. Type and email do not
    // count, since an added row has a type from the start. If all rows are blank the result is -1
    // and the import begins at row 0.
    int last_used = create_table->rowCount() - 1;
    for (; last_used >= 0; --last_used)
    {
        if (!cell_text(create_table, last_used, 2).simplified().isEmpty()
            || !cell_text(create_table, last_used, 3).simplified().isEmpty()
            || !compact(cell_text(create_table, last_used, 4)).isEmpty()
            || !compact(cell_text(create_table, last_used, password_column)).isEmpty())
            break;
    }
    // Changing the row count can move the current cell, which would otherwise run
    // create_table_cell_move in the middle of the fill.
    const QSignalBlocker quiet(create_table);
    // With 5 rows, the last text in row 2 and 4 users imported, the table gets 2 + 1 + 4 = 7 rows
    // and the users go into rows 3 to 6. Blank rows at the bottom are reused instead of being left
    // as a gap.
    create_table->setRowCount(last_used + 1 + imported.size());
    for (int k = 0; k < imported.size(); ++k)
    {
        const QStringList& fields = imported.at(k);
        const int row = last_used + 1 + k;
        // Rows below the last used one may hold marks or old cells.
        for (int column = 0; column < create_table->columnCount(); ++column)
            delete create_table->takeItem(row, column);
        // Fields 0 to 3 go to columns 2 to 5. A line with too few fields gives empty cells, which
        // the check before sending marks where a value is required.
        for (int column = 2; column <= 5; ++column)
            create_table->setItem(row, column, new QTableWidgetItem(fields.value(column - 2)));
        QString title = type_titles.value(1);
        if (fields.size() > 4)
        {
            for (int i = 0; i < type_titles.size() && i <= 5; ++i)
            {
                if (type_titles.at(i).startsWith(fields.at(4)))
                {
                    title = type_titles.at(i);
                    break;
                }
            }
        }
        auto* type = new QTableWidgetItem(title);
        type->setTextAlignment(Qt::AlignCenter);
        create_table->setItem(row, type_column, type);
        create_table->setItem(row, 7, new QTableWidgetItem(fields.value(5)));
    }
}

void bw_page_users::create_users_slot()
{
    if (read_only || type_titles.size() < 6 || !create_table)
        return;
    // Two moves are needed: if the current cell is already (0, 2), the first changes nothing and
    // only the second ends the edit. They also close an open type combo, through
    // create_table_cell_move.
    if (create_table->rowCount() > 0)
    {
        // Moving the current cell ends an edit in progress, so its text is read.
        create_table->setCurrentCell(0, 2);
        create_table->setCurrentCell(0, 3);
    }
    const QString account =
        create_account_menu.combo_box ? create_account_menu.combo_box->currentData().toString() : QString();
    if (account.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_select_account_warning")));
        return;
    }
    // An account can be offered in the menu while the local accounts table has no record of it.
    // Without the record its limit is unknown, so the send stops here.
    const bw_tag_record account_record(accounts_table ? accounts_table->get_record(account) : QString());
    if (account_record.data.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_select_account_sync_warning")));
        return;
    }
    // The counts are local copies, raised by one for each new username before the comparison. With
    // a maximum of 10 and 9 users, the first row passes at 10 and the second stops the send at 11.
    const qint64 account_maximum = account_record.get_tag_int(QStringLiteral("maximum_users"), 0);
    qint64 account_count = account_record.get_tag_int(QStringLiteral("number_of_users"), 0);
    const qint64 database_maximum = database_settings.get_tag_int(QStringLiteral("maximum_users"), 0);
    qint64 database_count = database_settings.get_tag_int(QStringLiteral("number_of_users"), 0);

    // Holds pointers into user_list, so the list must not change while the rows are checked. If
    // two users share a name, the first one is reported.
    QHash<QString, const user_record*> known;
    for (const user_record& user : user_list)
    {
        if (!known.contains(user.username))
            known.insert(user.username, &user);
    }
    const QBrush passing(Qt::transparent);
    const QBrush failing(Qt::yellow);
    const QBrush clash(QColor(QStringLiteral("#ff8888")));
    // A failing row only clears this flag and the loop goes on, so that one attempt marks the
    // problems of the whole table.
    bool ok = true;
    QSet<QString> batch;
    QString blocks;

    for (int row = 0; row < create_table->rowCount(); ++row)
    {
        const QString first = cell_text(create_table, row, 2).simplified();
        const QString last = cell_text(create_table, row, 3).simplified();
        const QString username = compact(cell_text(create_table, row, 4));
        const QString password = compact(cell_text(create_table, row, password_column));
        const QString email = compact(cell_text(create_table, row, 7));
        // A row without names and username counts as blank even if it has a type, password or
        // email. It is skipped, and the colours of an earlier attempt are removed.
        if (first.isEmpty() && last.isEmpty() && username.isEmpty())
        {
            for (int column = 2; column <= type_column; ++column)
            {
                if (QTableWidgetItem* cell = create_table->item(row, column))
                    cell->setBackground(passing);
            }
            continue;
        }
        // From here on the items of columns 2 to 7 exist, so the code below uses them without null
        // checks. A missing type cell gets the default type.
        for (int column = 2; column <= 7; ++column)
        {
            if (!create_table->item(row, column))
                create_table->setItem(row, column,
                                      new QTableWidgetItem(column == type_column ? type_titles.value(1) : QString()));
        }
        const QString type_text = create_table->item(row, type_column)->text().simplified();

        // Each field: its value written back, whether it passes and the key of its failure.
        struct field
        {
            int column;
            QString value;
            bool long_enough;
            const char* short_key;
        };
        // Lengths are measured after tidying, so 'a b' is a username of 2 characters and fails the
        // minimum of 4. The email has no minimum and its empty key is not looked up.
        const field fields[] = {
            {2, capitalised(first), first.size() >= 2, "first_name_too_short_warning"},
            {3, capitalised(last), last.size() >= 2, "last_name_too_short_warning"},
            {4, username, username.size() >= 4, "username_too_short_warning"},
            {password_column, password, password.size() >= 4, "password_too_short_warning"},
            {7, email, true, ""}};
        for (const field& f : fields)
        {
            QTableWidgetItem* cell = create_table->item(row, f.column);
            // The email cell keeps what was typed, while the check and the command use the
            // compacted form.
            if (f.column != 7)
                cell->setText(f.value);
            // Length is tested first, so a value that is both too short and not acceptable as text
            // shows the length message.
            if (!f.long_enough)
            {
                mark_cell(cell, page_spec.get_tag(QLatin1String(f.short_key)), failing);
                ok = false;
            }
            else if (!bw_free_text::acceptable(f.value))
            {
                mark_cell(cell, page_spec.get_tag(QStringLiteral("free_text_warning")), failing);
                ok = false;
            }
            else
                mark_cell(cell, QString(), passing);
        }
        // Zero means that no title from 1 to 5 equals the cell's text; title 0 is not accepted as
        // a type.
        int type = 0;
        for (int i = 1; i <= 5; ++i)
        {
            if (type_titles.at(i) == type_text)
            {
                type = i;
                break;
            }
        }
        QTableWidgetItem* type_item = create_table->item(row, type_column);
        if (type == 0)
        {
            mark_cell(type_item, page_spec.get_tag(QStringLiteral("user_type_unrecognized_warning")), failing);
            ok = false;
        }
        else
            mark_cell(type_item, QString(), passing);

        // The short username is already marked and ok is false, so the row needs no test for
        // duplicates, no count and no block.
        if (username.size() < 4)
            continue;
        QTableWidgetItem* name_cell = create_table->item(row, 4);
        if (const user_record* holder = known.value(username, nullptr))
        {
            mark_cell(name_cell,
                      page_spec.get_tag(QStringLiteral("username_not_unique_warning")) + QLatin1Char(' ')
                          + holder->first_name + QLatin1Char(' ') + holder->last_name,
                      clash);
            ok = false;
            continue;
        }
        // Of two rows with the same username, the lower one is marked, since the upper one was
        // entered in the set first.
        if (batch.contains(username))
        {
            mark_cell(name_cell, page_spec.get_tag(QStringLiteral("username_not_unique_warning_row")), clash);
            ok = false;
            continue;
        }
        if (bw_free_text::acceptable(username))
            mark_cell(name_cell, QString(), passing);
        batch.insert(username);
        // A maximum of 0 means no limit.
        if (++account_count > account_maximum && account_maximum > 0)
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("too_many_users_warning")));
            return;
        }
        if (++database_count > database_maximum && database_maximum > 0)
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("too_many_db_users_warning")));
            return;
        }
        // The user element stays open here, because the type's template has to go inside it before
        // the closing tag.
        blocks += QStringLiteral("<user>\n\t<username>") + username + QStringLiteral("</username>\n\t<password>")
                  + password + QStringLiteral("</password>\n\t<first_name>") + capitalised(first)
                  + QStringLiteral("</first_name>\n\t<last_name>") + capitalised(last)
                  + QStringLiteral("</last_name>\n\t<account_id>") + account
                  + QStringLiteral("</account_id>\t<user_email_address>") + email
                  + QStringLiteral("</user_email_address>");
        // This leaves the element open, but ok is already false for such a row, so the text is not
        // sent.
        if (type == 0)
            continue;
        const QString template_text = database_settings.get_tag(creation_template_key(type));
        if (template_text.isEmpty())
        {
            emit msg_display(QStringLiteral("User template missing from database"));
            return;
        }
        blocks += template_text + QStringLiteral("</user>");
    }

    // Tested before the empty text, so that a table with only failing rows reports its problems
    // and not a lack of users. Past this point, an empty text means that all rows were blank.
    if (!ok)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_problems_warning")));
        return;
    }
    if (blocks.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_no_users_warning")));
        return;
    }
    // Keeps the rows as sent and prevents a second send while the server works;
    // show_new_users_feedback enables the three again. The casts give the list one common pointer
    // type.
    for (QWidget* widget : {static_cast<QWidget*>(create_table.data()), static_cast<QWidget*>(import_button.data()),
                            static_cast<QWidget*>(create_button.data())})
    {
        if (widget)
            widget->setEnabled(false);
    }
    if (create_email_users.check_box && create_email_users.check_box->isChecked())
        blocks.prepend(QStringLiteral("<email_users>1</email_users>"));
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_new_users</cmd>") + blocks, 20000);
}

void bw_page_users::show_new_users_feedback(QString data)
{
    if (!create_table)
        return;
    remove_all_cell_widgets();
    // Clearing and resizing can move the current cell, which would add a row or open a combo while
    // the reply is being shown.
    const QSignalBlocker quiet(create_table);
    create_table->clearContents();
    const bw_tag_record reply(data);
    QStringList returned;
    qint64 position = 0;
    // The loop ends when a read leaves the position where it was. The text is not the test, so an
    // empty user element still gives a row.
    while (returned.size() < max_feedback_users)
    {
        const qint64 before = position;
        const QString user = reply.read_tag_at(position, QStringLiteral("user"));
        if (position == before)
            break;
        returned.append(user);
    }
    if (returned.isEmpty())
    {
        // No returned users means that all were created, and the table goes back to a single row
        // with the default type.
        create_table->setRowCount(1);
        create_table->setItem(0, type_column, type_cell(type_titles.value(1)));
        emit msg_display(page_spec.get_tag(QStringLiteral("create_all_users_created_message")));
    }
    else
    {
        create_table->setRowCount(returned.size());
        for (int row = 0; row < returned.size(); ++row)
        {
            const bw_tag_record user(returned.at(row));
            const char* keys[] = {"first_name", "last_name", "username", "password"};
            for (int column = 2; column <= password_column; ++column)
                create_table->setItem(row, column, new QTableWidgetItem(user.get_tag(QLatin1String(keys[column - 2]))));
            create_table->setItem(row, 7, new QTableWidgetItem(user.get_tag(QStringLiteral("user_email_address"))));
            qint64 type = user.get_tag_int(QStringLiteral("user_type"), 1);
            // A type of zero, below zero or past the last title falls back to 1, so the cell shows
            // a title that the next send can match.
            if (type < 1 || type >= type_titles.size())
                type = 1;
            QTableWidgetItem* cell = type_cell(type_titles.value(int(type)));
            if (user.get_tag(QStringLiteral("warning")) == QLatin1String("username_not_unique"))
                mark_cell(cell, page_spec.get_tag(QStringLiteral("username_not_unique_warning_server")),
                          QBrush(QColor(QStringLiteral("#ff8888"))));
            create_table->setItem(row, type_column, cell);
        }
        emit msg_display(page_spec.get_tag(QStringLiteral("create_some_not_created_message")));
    }
    for (QWidget* widget : {static_cast<QWidget*>(create_table.data()), static_cast<QWidget*>(import_button.data()),
                            static_cast<QWidget*>(create_button.data())})
    {
        if (widget)
            widget->setEnabled(true);
    }
}
