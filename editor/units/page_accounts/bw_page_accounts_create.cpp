// The accounts page's create tab: typed and imported accounts, their checks and the create command.
#include "bw_page_accounts.h"

#include <QBrush>
#include <QDateEdit>
#include <QGridLayout>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>

#include "bw_free_text.h"
#include "bw_text_import.h"
#include "e_form_control_type.h"

namespace
{
// Turns rows typed or imported into the create table into one command that creates all the
// accounts. The table's cells are the only store: clicks, cell moves and imports fill or lengthen
// it, and the check reads from it and writes corrected text and error marks back.
// create_accounts_slot() sends the command only when create_command_text() finds no fault in any
// row, and disables the table and its buttons. new_accounts_feedback() then empties the table and
// enables them again if the user's rights allow it.
enum create_column
{
    // The values start at 2 because the bwid column and a blank one come first. They must follow
    // the header order in build_create_tab().
    name_column = 2,
    users_column = 3,
    results_column = 4,
    id_number_column = 5
};

// Limits only the growth by clicks and cell moves; import_rows() sets the row count directly and
// may go beyond it.
const int max_grown_rows = 1000;

// A cell without an item reads as empty. Outer spaces go and inner runs shrink to one, so "  North
// School " becomes "North School".
QString cell_text(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().simplified() : QString();
}

// The text is used only for a newly made item; an existing cell keeps what it holds, even when
// that is empty. The table owns the new item.
QTableWidgetItem* item_at(QTableWidget* table, int row, int column, const QString& text = QString())
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
    {
        item = new QTableWidgetItem(text);
        table->setItem(row, column, item);
    }
    return item;
}

// Background and tooltip are set together, so a call with the clear brush and an empty tooltip
// wipes an earlier error.
void mark(QTableWidgetItem* item, const QBrush& background, const QString& tool_tip)
{
    item->setBackground(background);
    item->setToolTip(tool_tip);
}

// Decimal digits with an optional sign, within the 32-bit signed range.
bool whole_number(const QString& text)
{
    int start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    // Refuses an empty text and a lone sign.
    if (text.size() <= start)
        return false;
    for (int i = start; i < text.size(); ++i)
    {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    // The digits alone do not show an overflow: "2147483647" passes, while "2147483648" gets this
    // far and fails in toInt().
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// The value goes in unescaped, so free text has to pass bw_free_text::acceptable() before the
// result may be sent.
QString element_line(const QString& key, const QString& value)
{
    return QStringLiteral("\t<") + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QStringLiteral(">\n");
}
} // namespace

void bw_page_accounts::build_create_tab()
{
    create_tab = new QWidget(this);
    auto* grid = new QGridLayout(create_tab);
    const QStringList headers{QStringLiteral("bwid"), QStringLiteral(" "),
                              page_spec.get_tag(QStringLiteral("table_header_name")),
                              page_spec.get_tag(QStringLiteral("create_table_header_users")),
                              page_spec.get_tag(QStringLiteral("create_table_header_results")),
                              page_spec.get_tag(QStringLiteral("table_header_id_number"))};
    create_table = new bw_table_widget(1, headers.size(), create_tab, headers, 6,
                                       page_spec.get_tag(QStringLiteral("accounts_table_widths")));
    create_table->setRowCount(1);
    grid->addWidget(create_table, 0, 0, 1, 4);
    import_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_import_button_label")), create_tab);
    import_button->setToolTip(page_spec.get_tag(QStringLiteral("create_import_button_tooltip")));
    grid->addWidget(import_button, 1, 0);
    create_end_date = place_control(e_form_control_type::date_edit, grid, QStringLiteral("create_import_end_date"), 1, 1, 1);
    create_button = new QPushButton(page_spec.get_tag(QStringLiteral("create_button_label")), create_tab);
    create_button->setToolTip(page_spec.get_tag(QStringLiteral("create_button_tooltip")));
    grid->addWidget(create_button, 1, 3);
    // Without focus, a click on a button leaves a cell editor open in the table, which is why
    // create_accounts_slot() moves the current cell before it reads the rows.
    for (QPushButton* button : {import_button.data(), create_button.data()})
        button->setFocusPolicy(Qt::NoFocus);
    connect(create_table.data(), &QTableWidget::cellClicked, this, &bw_page_accounts::create_cell_clicked);
    connect(create_table.data(), &QTableWidget::currentCellChanged, this, &bw_page_accounts::create_table_cell_move);
    connect(import_button.data(), &QPushButton::clicked, this, &bw_page_accounts::create_import_slot);
    connect(create_button.data(), &QPushButton::clicked, this, &bw_page_accounts::create_accounts_slot);
}

// A click in any column prepares the row. Rows reached by keyboard get no zeros here, but
// create_command_text() supplies them for missing cells.
void bw_page_accounts::create_cell_clicked(int row, int)
{
    if (!create_table || row < 0 || row >= create_table->rowCount())
        return;
    // The numbers start at 0 so that a typed name alone makes a valid row.
    item_at(create_table, row, users_column, QStringLiteral("0"));
    item_at(create_table, row, results_column, QStringLiteral("0"));
    if (row == create_table->rowCount() - 1 && create_table->rowCount() < max_grown_rows)
        create_table->setRowCount(create_table->rowCount() + 1);
}

// Keeps a free row below the current one for keyboard moves too. With 3 rows, pressing the mouse
// in row 2 makes it current and adds a fourth; the click that follows finds row 2 no longer last
// and adds none.
void bw_page_accounts::create_table_cell_move(int new_row, int, int, int)
{
    if (create_table && new_row >= 0 && new_row == create_table->rowCount() - 1
        && create_table->rowCount() < max_grown_rows)
        create_table->setRowCount(create_table->rowCount() + 1);
}

// Checks all rows instead of stopping at the first fault, so that one attempt marks everything to
// be corrected. The result is all or nothing: one faulty row withholds the whole command.
QString bw_page_accounts::create_command_text()
{
    if (!create_table)
        return QString();
    // Names are compared in lower case, and a set spares a walk through account_list for each row.
    QSet<QString> existing;
    for (const account_entry& entry : account_list)
        existing.insert(entry.name_lower);
    const QBrush clear(Qt::transparent);
    const QBrush error(QColor(QStringLiteral("#ff8888")));
    const QString free_text_warning = page_spec.get_tag(QStringLiteral("free_text_warning"));
    // One end date serves every row, so 31 January 2030 goes into each account as 20300131.
    const QString expiry = create_end_date.date_edit
                               ? create_end_date.date_edit->date().toString(QStringLiteral("yyyyMMdd"))
                               : QString();
    bool names_long_enough = true;
    bool names_unique = true;
    bool users_valid = true;
    bool results_valid = true;
    bool texts_acceptable = true;
    QSet<QString> batch;
    QString body;
    for (int row = 0; row < create_table->rowCount(); ++row)
    {
        QString name = cell_text(create_table, row, name_column);
        const QString id_number = cell_text(create_table, row, id_number_column);
        // The numbers do not count here: a row that was only clicked holds zeros and must pass as
        // blank. Its old error colour is cleared, and no items are made for it.
        if (name.isEmpty() && id_number.isEmpty())
        {
            for (int column : {int(name_column), int(id_number_column)})
            {
                if (QTableWidgetItem* item = create_table->item(row, column))
                    item->setBackground(clear);
            }
            continue;
        }
        QTableWidgetItem* name_cell = item_at(create_table, row, name_column);
        // Only a missing cell becomes "0". A cell that exists but is empty, as an import can leave
        // it, stays empty and fails whole_number().
        QTableWidgetItem* users_cell = item_at(create_table, row, users_column, QStringLiteral("0"));
        QTableWidgetItem* results_cell = item_at(create_table, row, results_column, QStringLiteral("0"));
        QTableWidgetItem* id_cell = item_at(create_table, row, id_number_column);
        const QString users_value = users_cell->text().simplified();
        const QString results_value = results_cell->text().simplified();

        const bool long_enough = name.size() >= 2;
        if (long_enough)
            mark(name_cell, clear, QString());
        else
        {
            mark(name_cell, error, page_spec.get_tag(QStringLiteral("name_too_short_warning")));
            names_long_enough = false;
        }
        // The name can be empty here, when the row has only an id number, and then there is no
        // first character to change.
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        // The tidied texts go back into the cells, so the table shows what the command carries:
        // "north" is shown and sent as "North".
        name_cell->setText(name);
        id_cell->setText(id_number);
        mark(id_cell, clear, QString());

        const bool users_ok = whole_number(users_value);
        mark(users_cell, users_ok ? clear : error,
             users_ok ? QString() : page_spec.get_tag(QStringLiteral("create_number_of_users_warning")));
        users_valid = users_valid && users_ok;
        const bool results_ok = whole_number(results_value);
        mark(results_cell, results_ok ? clear : error,
             results_ok ? QString() : page_spec.get_tag(QStringLiteral("create_number_of_results_warning")));
        results_valid = results_valid && results_ok;

        if (long_enough)
        {
            // With "North" and "NORTH" in the table, both become "north": the first row passes and
            // the second is marked as a repeat within the list. A name that an account already has
            // gets the other message.
            const QString lower = name.toLower();
            if (existing.contains(lower))
            {
                mark(name_cell, error, page_spec.get_tag(QStringLiteral("create_name_not_unique_warning")));
                names_unique = false;
            }
            else if (batch.contains(lower))
            {
                mark(name_cell, error, page_spec.get_tag(QStringLiteral("create_name_not_unique_in_list_warning")));
                names_unique = false;
            }
            batch.insert(lower);
        }

        // Both go into the command as they stand.
        if (!bw_free_text::acceptable(name))
        {
            // A cell holds one tooltip, so this warning replaces a uniqueness warning set just
            // above.
            mark(name_cell, error, free_text_warning);
            texts_acceptable = false;
        }
        if (!bw_free_text::acceptable(id_number))
        {
            mark(id_cell, error, free_text_warning);
            texts_acceptable = false;
        }

        // Uniqueness and free text are not tested here because their flags discard the whole body
        // after the loop.
        if (long_enough && users_ok && results_ok)
        {
            // Name, id number and the two numbers come from the row and the expiry from the date
            // control; the remaining four values are the same for each new account.
            body += QStringLiteral("<account>") + element_line(QStringLiteral("name"), name)
                    + element_line(QStringLiteral("id_number"), id_number)
                    + element_line(QStringLiteral("expiry"), expiry)
                    + element_line(QStringLiteral("maximum_users"), users_value)
                    + element_line(QStringLiteral("maximum_logged_on_users"), QStringLiteral("10"))
                    + element_line(QStringLiteral("result_credits"), results_value)
                    + element_line(QStringLiteral("number_of_users"), QStringLiteral("0"))
                    + element_line(QStringLiteral("number_of_results"), QStringLiteral("0"))
                    + element_line(QStringLiteral("status"), QStringLiteral("1")) + QStringLiteral("</account>");
        }
    }
    if (!names_long_enough || !names_unique || !users_valid || !results_valid || !texts_acceptable)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_problems_warning")));
        return QString();
    }
    // With no fault found, the body is empty only if every row was blank.
    if (body.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_no_accounts_warning")));
        return QString();
    }
    return QStringLiteral("<cmd>editor_new_accounts</cmd>") + body;
}

void bw_page_accounts::create_accounts_slot()
{
    if (read_only || save_locked() || !create_table)
        return;
    if (create_table->rowCount() > 0)
    {
        // Moving the current cell commits a cell being typed into.
        create_table->setCurrentCell(0, users_column);
        // Two moves are needed because setting the cell that is already current changes nothing.
        // If the users cell is being edited, only this second call leaves it.
        create_table->setCurrentCell(0, name_column);
    }
    const QString command = create_command_text();
    if (command.isEmpty())
        return;
    // Disabled before sending, so the same rows cannot be sent again while the answer is awaited.
    set_create_enabled(false);
    emit call_to_connection_signal(command, 20000);
}

void bw_page_accounts::create_import_slot()
{
    // save_locked() is also true for a read-only page, so this test covers both cases.
    if (!create_table || save_locked())
        return;
    QList<QStringList> rows;
    if (read_import_file(last_import_directory, bw_text_import::rules::frame, rows))
        import_rows(rows);
}

void bw_page_accounts::import_rows(const QList<QStringList>& rows)
{
    if (!create_table || rows.isEmpty())
        return;
    // The imported rows go after the last row holding a name or a number of users.
    int last_used = create_table->rowCount() - 1;
    // Ends at -1 when no row is used, and the import then starts at row 0.
    for (; last_used >= 0; --last_used)
    {
        if (!cell_text(create_table, last_used, name_column).isEmpty()
            || !cell_text(create_table, last_used, users_column).isEmpty())
            break;
    }
    const QBrush error(QColor(QStringLiteral("#ff8888")));
    const QString free_text_warning = page_spec.get_tag(QStringLiteral("free_text_warning"));
    // Keeps the table's signals from create_table_cell_move(), which could otherwise add rows
    // during the filling.
    const QSignalBlocker quiet(create_table);
    // Blank rows at the end are reused or cut off. With 5 rows, the last used being row 2, four
    // imported rows give 3 + 4 = 7 rows and fill rows 3 to 6.
    create_table->setRowCount(last_used + 1 + rows.size());
    for (int k = 0; k < rows.size(); ++k)
    {
        const int row = last_used + 1 + k;
        // takeItem() hands the item over to the caller, so it must be deleted here; a null one
        // does no harm. This also removes old marks from reused rows.
        for (int column = 0; column < create_table->columnCount(); ++column)
            delete create_table->takeItem(row, column);
        // A lone name leaves an empty users cell, which the create check reports.
        for (int column : {int(name_column), int(users_column)})
        {
            // Columns 2 and 3 take values 0 and 1 of the imported row. A missing value gives an
            // empty text, a long one is cut, and further values are ignored.
            const QString text = rows.at(k).value(column - name_column).left(bw_text_import::max_cell_length);
            auto* item = new QTableWidgetItem(text);
            if (!bw_free_text::acceptable(text))
                mark(item, error, free_text_warning);
            create_table->setItem(row, column, item);
        }
    }
}

void bw_page_accounts::new_accounts_feedback(const QString& data)
{
    if (create_table)
    {
        // clearContents() keeps the headers and removes the items together with their marks; one
        // blank row is left for typing.
        create_table->clearContents();
        create_table->setRowCount(1);
    }
    // Open again, unless the rights bar creating (a feedback nobody asked for).
    set_create_enabled(!save_locked());
    const QString count = bw_tag_record(data).get_tag(QStringLiteral("account_counter"));
    // A count of 1 has its own message; any other is put in front of the general one, as in "12"
    // followed by the text.
    if (count.trimmed() == QLatin1String("1"))
        emit msg_display(page_spec.get_tag(QStringLiteral("create_one_account_created_message")));
    else
        emit msg_display(count + QLatin1Char(' ') + page_spec.get_tag(QStringLiteral("create_all_accounts_created_message")));
}
