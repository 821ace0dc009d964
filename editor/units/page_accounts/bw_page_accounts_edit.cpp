// The accounts page's editing in the found table: names and id numbers typed
// into their cells, the in-cell expiry editor, the name check and what a save
// keeps of the queue.
#include "bw_page_accounts.h"

#include <QDateEdit>
#include <QTableWidget>

#include "bw_free_text.h"

namespace
{
QString upper_first(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString tag_text(const QString& key)
{
    return QStringLiteral("<tag>") + key + QStringLiteral("</tag>");
}
} // namespace

QDateEdit* bw_page_accounts::expiry_editor() const
{
    return qobject_cast<QDateEdit*>(cell_editor.combo_editor.data());
}

void bw_page_accounts::user_cell_changed(int row, int column)
{
    if (filling || read_only || !found_table)
        return;
    QTableWidgetItem* cell = found_table->item(row, column);
    const QTableWidgetItem* id = found_table->item(row, 0);
    if (!cell || !id || id->text().isEmpty() || (column != 2 && column != 5))
        return;
    const QString bwid = id->text();
    const QString text = cell->text().simplified();
    if (!bw_free_text::acceptable(text))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
        const int index = account_index(bwid);
        if (index >= 0)
        {
            const bool was_filling = filling;
            filling = true;
            cell->setText(column == 2 ? account_list.at(index).name : account_list.at(index).id_number);
            filling = was_filling;
        }
        return;
    }
    if (column == 2)
    {
        if (check_account_name(bwid, text, row))
            add_change_to_queue(bwid, QStringLiteral("name"), upper_first(text));
        return;
    }
    add_change_to_queue(bwid, QStringLiteral("id_number"), text);
}

void bw_page_accounts::user_cell_clicked(int row, int column)
{
    remove_all_cell_widgets();
    if (filling || read_only || column != 6 || !found_table)
        return;
    const QTableWidgetItem* cell = found_table->item(row, column);
    if (!cell || cell->flags() == Qt::NoItemFlags)
        return;
    auto* editor = new bw_date_edit();
    // An expiry set today would end the account at once: tomorrow is the first day offered.
    editor->setMinimumDate(today().addDays(1));
    editor->setMaximumDate(QDateTime::fromString(QStringLiteral("21000101000000"), QStringLiteral("yyyyMMddhhmmss")).date());
    editor->setDisplayFormat(page_spec.get_tag(QStringLiteral("expiry_display_format")));
    editor->setDate(QDate::fromString(cell->text(), QStringLiteral("yyyy-MM-dd")));
    // The global edit's expiry takes the same dates.
    editor->set_refusal_text(page_spec.get_tag(QStringLiteral("global_edit_expiry_date.refusal_text")));
    connect(editor, &bw_date_edit::typed_date_refused, this, &bw_admin_page::msg_display);
    connect(editor, &QDateEdit::dateChanged, this, &bw_page_accounts::account_expiry_edit_slot);
    connect(editor, &QDateEdit::editingFinished, this, &bw_page_accounts::remove_all_cell_widgets);
    cell_editor.editor_row = row;
    cell_editor.editor_column = 6;
    cell_editor.combo_editor = editor;
    set_cell_widget(row, 6, editor);
}

void bw_page_accounts::account_expiry_edit_slot(QDate selection)
{
    if (cell_editor.editor_row < 0)
        return;
    stop_sparkle();
    if (filling || read_only || !found_table || !selection.isValid())
        return;
    const int row = cell_editor.editor_row;
    const QTableWidgetItem* id = found_table->item(row, 0);
    QTableWidgetItem* cell = found_table->item(row, 6);
    if (!id || id->text().isEmpty() || !cell)
        return;
    add_change_to_queue(id->text(), QStringLiteral("expiry"), selection.toString(QStringLiteral("yyyyMMdd")));
    const bool was_filling = filling;
    filling = true;
    cell->setText(selection.toString(QStringLiteral("yyyy-MM-dd")));
    filling = was_filling;
}

void bw_page_accounts::remove_all_cell_widgets()
{
    QPointer<QWidget> editor = cell_editor.combo_editor;
    cell_editor.reset();
    bw_admin_page::remove_all_cell_widgets();
    // Its own editingFinished can lead here: the editor goes once control is back in the loop.
    if (editor)
        editor->deleteLater();
}

void bw_page_accounts::commit_cell_edits()
{
    // Moving the current cell ends an open edit, so its text is queued before the queue is read.
    // A locked first row takes no current cell: no current cell at all ends the edit as well.
    if (found_table && found_table->rowCount() > 0)
    {
        found_table->setCurrentIndex(QModelIndex());
        found_table->setCurrentCell(0, 6);
        found_table->setCurrentCell(0, 5);
    }
}

bool bw_page_accounts::check_account_name(QString bwid, QString name, int row)
{
    const QString lower = name.toLower();
    bool valid = true;
    if (name.size() < 2)
    {
        valid = false;
        emit msg_display(name_length_message(name));
    }
    else
    {
        for (const account_entry& entry : account_list)
        {
            if (entry.bwid != bwid && !entry.bwid.isEmpty() && entry.name_lower == lower)
            {
                valid = false;
                emit msg_display(page_spec.get_tag(QStringLiteral("name_not_unique_warning")));
                break;
            }
        }
    }
    if (!valid && row >= 0 && found_table)
    {
        const int index = account_index(bwid);
        QTableWidgetItem* cell = found_table->item(row, 2);
        if (index >= 0 && cell)
        {
            const bool was_filling = filling;
            filling = true;
            cell->setText(account_list.at(index).name);
            filling = was_filling;
        }
    }
    return valid;
}

void bw_page_accounts::check_queue_entry(change_queue_entry& entry)
{
    if (entry.change_list.contains(tag_text(QStringLiteral("name")))
        && !check_account_name(entry.bwid, entry.change_data.get_tag(QStringLiteral("name")), -1))
        drop_queued_tag(entry, QStringLiteral("name"));

    const int index = account_index(entry.bwid);
    if (index < 0)
        return;
    drop_values_held(entry, account_list.at(index).record);
}
