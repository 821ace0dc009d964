// The user groups page's create tab: table growth, creating groups and importing them from a text file.
#include "bw_page_user_groups.h"

#include <QBrush>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSet>
#include <QTableWidget>

#include "bw_ask_user.h"
#include "bw_free_text.h"
#include "bw_text_import.h"

namespace
{
// Grows the create table, fills it from an imported file and turns its rows into one command that
// creates groups. Column 2 holds the name and column 3 the description, whether typed or imported.
// Creating checks every row, marks the cells at fault and sends nothing while an error stands; a
// name already in the group list only brings up a question. Once the command is sent, creating
// stays disabled until data_available_slot handles the server's feedback, which also empties the
// table.
QString upper_first(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Returns the cell's item, first making an empty one where the table has none, so callers can mark
// or fill it without a null check. The table owns the new item.
QTableWidgetItem* item_at(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
    {
        item = new QTableWidgetItem();
        table->setItem(row, column, item);
    }
    return item;
}

void mark(QTableWidgetItem* item, const QBrush& background, const QString& tool_tip)
{
    item->setBackground(background);
    item->setToolTip(tool_tip);
}
} // namespace

// Keeps a spare row at the end: with 10 rows, entering row 9 makes an eleventh. Growth stops at
// 1000 rows.
void bw_page_user_groups::create_cell_clicked(int row, int)
{
    if (create_table && row == create_table->rowCount() - 1 && create_table->rowCount() < 1000)
        create_table->setRowCount(create_table->rowCount() + 1);
}

// Reaching the last row by keyboard grows the table just as a click does.
void bw_page_user_groups::create_table_cell_move(int new_row, int new_column, int, int)
{
    create_cell_clicked(new_row, new_column);
}

void bw_page_user_groups::create_user_groups_slot()
{
    if (save_locked() || !create_table)
        return;
    if (create_table->rowCount() > 0)
    {
        // Moving the current cell commits a cell being typed into.
        create_table->setCurrentCell(0, 3);
        create_table->setCurrentCell(0, 2);
    }
    const QString account = create_account_menu.combo_box ? create_account_menu.combo_box->currentData().toString()
                                                           : QString();
    // A missing combo box gives an empty account too, so it ends here as if none had been chosen.
    if (account.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_select_account_warning")));
        return;
    }

    QSet<QString> existing;
    // A group deleted on the server frees its name.
    for (const user_group_entry& entry : group_list)
    {
        if (!deleted_records.contains(entry.bwid))
            existing.insert(entry.name_lower);
    }
    const QBrush clear(Qt::transparent);
    const QBrush error(QColor(QStringLiteral("#ff8888")));
    const QString free_text_warning = page_spec.get_tag(QStringLiteral("free_text_warning"));
    bool problems = false;
    bool duplicate = false;
    QString body;
    for (int row = 0; row < create_table->rowCount(); ++row)
    {
        QTableWidgetItem* name_cell = create_table->item(row, 2);
        QTableWidgetItem* description_cell = create_table->item(row, 3);
        QString name = name_cell ? name_cell->text().simplified() : QString();
        QString description = description_cell ? description_cell->text().simplified() : QString();
        // A row blank in both columns is skipped, but loses any mark left from an earlier attempt.
        if (name.isEmpty() && description.isEmpty())
        {
            for (QTableWidgetItem* item : {name_cell, description_cell})
            {
                if (item)
                    mark(item, clear, QString());
            }
            continue;
        }
        // Only one of the two cells may exist here, and both are written below.
        name_cell = item_at(create_table, row, 2);
        description_cell = item_at(create_table, row, 3);
        if (name.size() >= 2)
            mark(name_cell, clear, QString());
        else
        {
            mark(name_cell, error, page_spec.get_tag(QStringLiteral("name_too_short_warning")));
            problems = true;
        }
        mark(description_cell, clear, QString());
        // The tidied text is written back to the cells, so the user sees what is sent: "  sales
        // team " becomes "Sales team".
        name = upper_first(name);
        description = upper_first(description);
        name_cell->setText(name);
        description_cell->setText(description);
        // Both go into the command as they stand.
        if (!bw_free_text::acceptable(name))
        {
            mark(name_cell, error, free_text_warning);
            problems = true;
        }
        if (!bw_free_text::acceptable(description))
        {
            mark(description_cell, error, free_text_warning);
            problems = true;
        }
        // A row with too short a name has already set problems, so the name comparison and the
        // command text are pointless for it.
        if (name.size() < 2)
            continue;
        // Both sides are lower case, so "Sales" matches an existing "SALES".
        if (existing.contains(name.toLower()))
        {
            mark(name_cell, QBrush(Qt::yellow), page_spec.get_tag(QStringLiteral("create_name_not_unique_warning")));
            duplicate = true;
        }
        body += QStringLiteral("<user_group>\n\t<name>") + name + QStringLiteral("</name>\n\t<description>") + description
                + QStringLiteral("</description>\n\t<account_id><a>") + account
                + QStringLiteral("</a></account_id>\n\t<status>1</status>\n</user_group>");
    }
    // Tested before the duplicate question, so the user is not asked to confirm a list that would
    // be refused anyway.
    if (problems)
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_problems_warning")));
        return;
    }
    if (duplicate)
    {
        emit msg_display(QString());
        if (!bw_ask_user::current().warning_question(this, question_title(),
                                                     page_spec.get_tag(QStringLiteral("create_problem_not_unique"))))
            return;
    }
    // Reached with an empty body when every row was blank.
    if (body.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("create_no_user_groups_warning")));
        return;
    }
    set_create_enabled(false);
    emit call_to_connection_signal(QStringLiteral("<cmd>editor_new_user_groups</cmd>") + body, 20000);
}

void bw_page_user_groups::create_import_slot()
{
    if (!create_table || save_locked())
        return;
    QList<QStringList> rows;
    if (read_import_file(last_import_directory, bw_text_import::rules::frame, rows))
        import_rows(rows);
}

// Requires create_table to exist; create_import_slot checks that before calling.
void bw_page_user_groups::import_rows(const QList<QStringList>& rows)
{
    // The imported rows replace every row after the last one with a name or a description.
    int last_used = create_table->rowCount() - 1;
    for (; last_used >= 0; --last_used)
    {
        const QTableWidgetItem* name = create_table->item(last_used, 2);
        const QTableWidgetItem* description = create_table->item(last_used, 3);
        if ((name && !name->text().simplified().isEmpty())
            || (description && !description->text().simplified().isEmpty()))
            break;
    }
    // Resizing and filling would otherwise emit the table's change signals for each cell.
    const QSignalBlocker quiet(create_table);
    // With the last used row at 1 and three imported rows, the table gets 2 + 3 = 5 rows and the
    // import fills rows 2 to 4. In an unused table last_used ends at -1, so the import starts at
    // row 0.
    create_table->setRowCount(last_used + 1 + rows.size());
    for (int k = 0; k < rows.size(); ++k)
    {
        const int row = last_used + 1 + k;
        // takeItem hands ownership to the caller, so the old item must be deleted here; deleting
        // the null of an empty cell does nothing.
        for (int column = 0; column < create_table->columnCount(); ++column)
            delete create_table->takeItem(row, column);
        // value() gives an empty string for a column the imported row lacks, where at() would be
        // out of range.
        create_table->setItem(row, 2, new QTableWidgetItem(rows.at(k).value(0)));
        create_table->setItem(row, 3, new QTableWidgetItem(rows.at(k).value(1)));
    }
}
