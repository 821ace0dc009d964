// The frame's found table: view buttons and their sparkle, the tick column,
// previous and next, in-cell editors and the global-edit row.
#include "bw_admin_page.h"

#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QSignalBlocker>

#include "bw_ask_user.h"
#include "bw_found_item.h"
#include "bw_view_button.h"

namespace
{
// The cell that keeps a row's view id: the row's id cell when it has one (a
// cell more per row in the view column cost every find of thousands of
// rows), else the view cell.
QTableWidgetItem* view_id_cell(const QTableWidget& table, int row, int view_column)
{
    if (QTableWidgetItem* id = table.item(row, 0))
        return id;
    // Null when the row has neither cell; set_view_button() then puts a new cell in the view
    // column, and view_button() makes no button.
    return table.item(row, view_column);
}
} // namespace

// Only records the id in the row; the button itself is left to view_button(), so filling thousands
// of rows creates no widgets here. A row outside the table is ignored.
void bw_admin_page::set_view_button(int row, const QString& id)
{
    if (!found_table || row < 0 || row >= found_table->rowCount())
        return;
    // The id is no cell edit: the pages' cell-changed handlers stay quiet.
    const QSignalBlocker quiet(found_table);
    if (QTableWidgetItem* cell = view_id_cell(*found_table, row, frame.view_column))
        cell->setData(view_id_role, id);
    else
    {
        cell = new bw_found_item();
        cell->setData(view_id_role, id);
        // The table owns the cell from here on.
        found_table->setItem(row, frame.view_column, cell);
    }
    // A row filled again keeps its button, which now opens the new id.
    if (auto* button = qobject_cast<bw_view_button*>(found_table->cellWidget(row, frame.view_column)))
        button->id = id;
}

// Hands back the row's button, making it on first need from the id that set_view_button() stored.
// The result is null for a row outside the table or one without a stored id, so callers must test
// it. Painting asks for the rows in view and the sparkle for the first rows; rows nobody asks
// about cost no widget.
bw_view_button* bw_admin_page::view_button(int row)
{
    if (!found_table || row < 0 || row >= found_table->rowCount())
        return nullptr;
    if (auto* button = qobject_cast<bw_view_button*>(found_table->cellWidget(row, frame.view_column)))
        return button;
    const QTableWidgetItem* cell = view_id_cell(*found_table, row, frame.view_column);
    const QVariant id = cell ? cell->data(view_id_role) : QVariant();
    // Invalid means no id was ever stored here. An id stored as empty text is still a valid
    // QVariant and gets its button.
    if (!id.isValid())
        return nullptr;
    auto* button = new bw_view_button(QString(), found_table, id.toString());
    button->setFocusPolicy(Qt::NoFocus);
    // Sized to its cell before the table shows it, so showing skips the
    // button's costly size hint; the table sets the cell's geometry anyway.
    button->resize(found_table->columnWidth(frame.view_column), found_table->rowHeight(row));
    connect(button, &bw_view_button::view_user_signal, this, &bw_admin_page::view_button_slot);
    // The table takes ownership of the button, so removeCellWidget() later disposes of it.
    found_table->setCellWidget(row, frame.view_column, button);
    // A persistent index follows its row through sorting and turns invalid when the row goes, so
    // drop_view_buttons() finds the button's cell without walking the table.
    view_button_cells.append(QPersistentModelIndex(found_table->model()->index(row, frame.view_column)));
    return button;
}

// Takes off the buttons made by view_button() but leaves the stored ids, so a later paint makes
// buttons again for the rows in view.
void bw_admin_page::drop_view_buttons()
{
    if (view_button_cells.isEmpty() || !found_table)
        return;
    // The sparkle was given these very buttons, so it has to stop before they go.
    stop_sparkle();
    const QList<QPersistentModelIndex> cells = view_button_cells;
    view_button_cells.clear();
    for (const QPersistentModelIndex& cell : cells)
    {
        // Rows may have been removed, or the cell given another widget, since the button was made;
        // such cells are left alone.
        if (cell.isValid() && qobject_cast<bw_view_button*>(found_table->cellWidget(cell.row(), cell.column())))
            found_table->removeCellWidget(cell.row(), cell.column());
    }
}

// Makes the missing buttons just before the table's viewport paints, which covers scrolling,
// resizing and sorting without separate handlers. The event is passed on, so the table still
// paints itself.
bool bw_admin_page::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && found_table && watched == found_table->viewport())
        make_shown_view_buttons();
    return QWidget::eventFilter(watched, event);
}

// Relies on eventFilter() having checked found_table. Rows whose button exists cost just a lookup,
// so running this on each viewport paint stays cheap.
void bw_admin_page::make_shown_view_buttons()
{
    if (found_table->rowCount() == 0 || found_table->isColumnHidden(frame.view_column))
        return;
    QHeaderView* rows = found_table->verticalHeader();
    const int first = rows->visualIndexAt(0);
    // No row lies at the top edge of the viewport, so none is in view.
    if (first < 0)
        return;
    int last = rows->visualIndexAt(found_table->viewport()->height() - 1);
    // The rows end above the viewport's bottom edge. With 5 rows of 30 pixels in a viewport 400
    // high, pixel 399 hits no row and last becomes 4.
    if (last < 0)
        last = rows->count() - 1;
    for (int visual = first; visual <= last; ++visual)
    {
        // The walk goes by position on screen, while cells and widgets are addressed by logical
        // row; the two differ once header sections are moved.
        const int row = rows->logicalIndex(visual);
        if (!rows->isSectionHidden(row))
            view_button(row);
    }
}

// Animates the view buttons of at most the first 20 rows, creating those not painted yet. Rows
// without an id have no button and are left out.
void bw_admin_page::sparkle_view_buttons()
{
    if (!found_table)
        return;
    QList<QWidget*> buttons;
    const int rows = qMin(20, found_table->rowCount());
    for (int row = 0; row < rows; ++row)
    {
        if (QWidget* button = view_button(row))
            buttons.append(button);
    }
    if (!sparkle)
        sparkle = new bw_sparkle(this);
    // An earlier run may still hold buttons of the previous list.
    sparkle->stop();
    sparkle->start_buttons(buttons);
}

// Use this for in-cell editors rather than the table's own setCellWidget():
// remove_all_cell_widgets() finds just the cells noted here. The table owns the widget afterwards.
void bw_admin_page::set_cell_widget(int row, int column, QWidget* widget)
{
    if (!found_table)
        return;
    found_table->setCellWidget(row, column, widget);
    cell_widget_cells.append(QPersistentModelIndex(found_table->model()->index(row, column)));
}

// Closes the in-cell editors placed by set_cell_widget(). View buttons are kept in a list of their
// own and stay.
void bw_admin_page::remove_all_cell_widgets()
{
    stop_sparkle();
    const QList<QPersistentModelIndex> cells = cell_widget_cells;
    // Emptied even when there is no table, so no stale cells wait for the next one.
    cell_widget_cells.clear();
    if (!found_table)
        return;
    for (const QPersistentModelIndex& cell : cells)
    {
        if (cell.isValid() && found_table->cellWidget(cell.row(), cell.column()))
            found_table->removeCellWidget(cell.row(), cell.column());
    }
}

// Holds sorting off for the life of the object, so that writing to cells does not move rows under
// a running loop. It also watches whether something the order depends on changes, which decides if
// the destructor must sort again. With hold false, no table, or sorting already off, it does
// nothing at either end.
bw_admin_page::sort_pause::sort_pause(QTableWidget* table, bool hold) : table(table)
{
    held = hold && table && table->isSortingEnabled();
    if (!held)
        return;
    table->setSortingEnabled(false);
    QAbstractItemModel* model = table->model();
    const int column = table->horizontalHeader()->sortIndicatorSection();
    watches.append(QObject::connect(model, &QAbstractItemModel::dataChanged,
                                    [this, column](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                                        // Only a change that spans the sort column can upset the
                                        // order. With sorting by column 3, a change over columns 2
                                        // to 4 counts and one in column 5 does not.
                                        if (column >= top_left.column() && column <= bottom_right.column())
                                            order_touched = true;
                                    }));
    // Added, removed or rearranged rows may leave the order wrong whatever their columns, so these
    // count without a closer look.
    auto touched = [this] { order_touched = true; };
    watches.append(QObject::connect(model, &QAbstractItemModel::rowsInserted, touched));
    watches.append(QObject::connect(model, &QAbstractItemModel::rowsRemoved, touched));
    watches.append(QObject::connect(model, &QAbstractItemModel::rowsMoved, touched));
    watches.append(QObject::connect(model, &QAbstractItemModel::layoutChanged, touched));
    watches.append(QObject::connect(model, &QAbstractItemModel::modelReset, touched));
}

bw_admin_page::sort_pause::~sort_pause()
{
    // The watches go first, since turning sorting on below may itself rearrange the model.
    for (const QMetaObject::Connection& watch : watches)
        QObject::disconnect(watch);
    if (!held || !table)
        return;
    QHeaderView* header = table->horizontalHeader();
    const int column = header->sortIndicatorSection();
    if (order_touched || column < 0)
    {
        // Turned on again, the table sorts itself by the header's indicator.
        table->setSortingEnabled(true);
        return;
    }
    // Nothing the order depends on changed.
    resume_sorting_in_order(table);
}

void bw_admin_page::resume_sorting_in_order(QTableWidget* table)
{
    // Sorting is turned on under an indicator of no column at all (below -1,
    // which the table does not sort by), and the indicator put back quietly,
    // which sorts nothing.
    QHeaderView* header = table->horizontalHeader();
    // Both are read before the indicator is overwritten, as they are needed to restore it.
    const int column = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const QSignalBlocker quiet(header);
    header->setSortIndicator(-2, order);
    table->setSortingEnabled(true);
    // Sorting is on by now, so an unblocked indicator change would sort at once; the blocker has
    // to last beyond this line.
    header->setSortIndicator(column, order);
}

// A click on any header closes the in-cell editors; a click on column 1 also ticks or unticks the
// whole table and sorts by frame.tick_sort_column.
void bw_admin_page::header_clicked(int index)
{
    remove_all_cell_widgets();
    if (index != 1 || !found_table || found_table->rowCount() == 0)
        return;
    // With sorting on, a changed tick could move its row during the loop, so that some rows are
    // met twice and others missed.
    found_table->setSortingEnabled(false);
    // The values are those of Qt::CheckState: 0 is unchecked, 2 is checked. The new state follows
    // the last header click, not the ticks now in the rows.
    tick_state = tick_state == 0 ? 2 : 0;
    for (int row = 0; row < found_table->rowCount(); ++row)
    {
        // A cell without flags cannot be ticked by the user, so its state is left; rows_in_range()
        // passes over such rows too.
        QTableWidgetItem* tick = found_table->item(row, 1);
        if (tick && tick->flags() != Qt::NoItemFlags)
            tick->setCheckState(Qt::CheckState(tick_state));
    }
    // Turning sorting on sorts by the indicator: setting it first sorts once.
    found_table->horizontalHeader()->setSortIndicator(frame.tick_sort_column, Qt::AscendingOrder);
    found_table->setSortingEnabled(true);
}

// Opens a record, whether from a view button or from previous and next. When these walk
// navigation_list, the text passed is a position in that list, not a bwid.
void bw_admin_page::view_button_slot(QString bwid)
{
    stop_sparkle();
    // While this is set, global_edit_button_slot() refuses to start.
    filling = true;
    // Has to come before the controls are cleared, while they still hold what the user entered.
    check_for_save(true);
    for (bw_form_control& control : individual_group)
        control.clear();
    display_individual(bwid);
    release_notice_if_left();
}

// Scans the id column for an exact match and gives the first such row, or -1 when there is no
// table or no match. The previous and next steps count on that -1.
int bw_admin_page::found_row_of(const QString& bwid) const
{
    if (!found_table)
        return -1;
    for (int row = 0; row < found_table->rowCount(); ++row)
    {
        const QTableWidgetItem* item = found_table->item(row, 0);
        if (item && item->text() == bwid)
            return row;
    }
    return -1;
}

// Takes a cell out and puts it back in the same place, so the table notes its present position and
// the next write to it need not search the whole table. The row is found through a map from id
// cell to row, built in one pass and reused until rows move.
void bw_admin_page::seat_found_cell(QTableWidgetItem* cell, const QTableWidgetItem* id_cell)
{
    // With sorting on, putting the cell back could move its row: the write keeps its scan.
    if (!found_table || !cell || !id_cell || found_table->isSortingEnabled())
        return;
    QAbstractItemModel* model = found_table->model();
    // Connected once per model; a new table brings a new model, which gets its own connections and
    // a fresh map.
    if (id_cell_rows_model != model)
    {
        id_cell_rows_model = model;
        id_cell_rows_stale = true;
        auto stale = [this] { id_cell_rows_stale = true; };
        connect(model, &QAbstractItemModel::layoutChanged, this, stale);
        connect(model, &QAbstractItemModel::rowsInserted, this, stale);
        connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(model, &QAbstractItemModel::rowsMoved, this, stale);
        connect(model, &QAbstractItemModel::modelReset, this, stale);
    }
    if (id_cell_rows_stale)
    {
        id_cell_rows.clear();
        id_cell_rows.reserve(found_table->rowCount());
        for (int row = 0; row < found_table->rowCount(); ++row)
        {
            if (const QTableWidgetItem* id = found_table->item(row, 0))
                id_cell_rows.insert(id, row);
        }
        id_cell_rows_stale = false;
    }
    const int row = id_cell_rows.value(id_cell, -1);
    // Replacing an id cell does not mark the map stale, so the entry is checked against the table.
    // The mapped pointers are just compared, not followed, so an entry for a deleted cell does no
    // harm.
    if (row < 0 || found_table->item(row, 0) != id_cell)
        return;
    int column = -1;
    for (int c = 0; c < found_table->columnCount() && column < 0; ++c)
    {
        if (found_table->item(row, c) == cell)
            column = c;
    }
    if (column < 0)
        return;
    // The same cell taken out and put back: nothing changes that anyone hears of.
    const QSignalBlocker quiet(model);
    QTableWidgetItem* taken = found_table->takeItem(row, column);
    found_table->setItem(row, column, taken);
}

// Steps back through navigation_list when it has entries, else through the table in its present
// row order, wrapping from first to last. Nothing happens when no record is shown or there are
// fewer than two to step between.
void bw_admin_page::display_previous_record(bool)
{
    stop_sparkle();
    const QString bwid = shown_bwid();
    if (current_index < 0 || bwid.isEmpty())
        return;
    if (!navigation_list.isEmpty())
    {
        if (navigation_list.size() < 2)
            return;
        int position = navigation_position >= 0 ? navigation_position : navigation_list.indexOf(bwid);
        // Covers both the first entry and a record not found (-1). Of 5 entries, position 0 leads
        // to 4 and position 3 to 2.
        position = position <= 0 ? navigation_list.size() - 1 : position - 1;
        view_button_slot(QString::number(position));
        return;
    }
    if (!found_table || found_table->rowCount() < 2)
        return;
    int row = found_row_of(bwid);
    // The same wrap for table rows; a shown record that is not in the table leads to the last row.
    row = row <= 0 ? found_table->rowCount() - 1 : row - 1;
    if (const QTableWidgetItem* item = found_table->item(row, 0))
        view_button_slot(item->text());
}

void bw_admin_page::display_next_record(bool)
{
    stop_sparkle();
    const QString bwid = shown_bwid();
    if (current_index < 0 || bwid.isEmpty())
        return;
    if (!navigation_list.isEmpty())
    {
        if (navigation_list.size() < 2)
            return;
        int position = navigation_position >= 0 ? navigation_position : navigation_list.indexOf(bwid);
        // The mirror of the previous step: a record not found or the last entry leads to 0. Of 5
        // entries, position 4 leads to 0 and position 3 to 4.
        position = position < 0 || position >= navigation_list.size() - 1 ? 0 : position + 1;
        view_button_slot(QString::number(position));
        return;
    }
    if (!found_table || found_table->rowCount() < 2)
        return;
    int row = found_row_of(bwid);
    row = row < 0 || row >= found_table->rowCount() - 1 ? 0 : row + 1;
    if (const QTableWidgetItem* item = found_table->item(row, 0))
        view_button_slot(item->text());
}

// Collects the bwids a global edit may touch, in row order: the ticked rows, or every tickable row
// when selected is false. If positions is given, one number is appended per bwid, so the two lists
// run in parallel when it starts empty; -1 stands for an id cell that is no bw_found_item.
QStringList bw_admin_page::rows_in_range(bool selected, QVector<int>* positions) const
{
    QStringList bwids;
    if (!found_table)
        return bwids;
    const int rows = found_table->rowCount();
    bwids.reserve(rows);
    for (int row = 0; row < rows; ++row)
    {
        const QTableWidgetItem* tick = found_table->item(row, 1);
        // Rows that cannot be ticked stay out of the range even when it is the whole table.
        if (!tick || tick->flags() == Qt::NoItemFlags)
            continue;
        if (selected && tick->checkState() != Qt::Checked)
            continue;
        const QTableWidgetItem* id = found_table->item(row, 0);
        if (!id)
            continue;
        // The type is checked first because static_cast itself checks nothing.
        const auto* found = id->type() == bw_found_item::item_type ? static_cast<const bw_found_item*>(id) : nullptr;
        const QString* kept = found ? found->shown_text() : nullptr;
        const QString copied = kept ? QString() : id->text();
        // A reference either to the text the cell keeps or to the local copy, so a kept text is
        // not built anew for each row. The copy must live as long as the reference.
        const QString& bwid = kept ? *kept : copied;
        if (bwid.isEmpty())
            continue;
        bwids.append(bwid);
        if (positions)
            positions->append(found ? found->list_position() : -1);
    }
    return bwids;
}

// Shows the one value control that belongs to the chosen action. An action without an entry in
// global_edit_value_of needs no value and leaves them all hidden.
void bw_admin_page::global_edit_what_change(int)
{
    if (!global_edit_what_to_change.combo_box)
        return;
    const QString action = global_edit_what_to_change.combo_box->currentData().toString();
    if (action.isEmpty())
        return;
    for (bw_form_control& control : global_edit_values)
        control.hide_and_disable();
    if (global_edit_value_of.contains(action))
        global_edit_values[global_edit_value_of.value(action)].show_and_enable();
}

// Runs a global edit: collect the records, ask, apply, then ask whether to save. An early return
// leaves the remaining steps undone, so a "no" to the first question changes no record here.
void bw_admin_page::global_edit_button_slot(bool)
{
    if (filling || read_only)
        return;
    stop_sparkle();
    remove_all_cell_widgets();
    if (!global_edit_what_to_change.combo_box || !global_edit_range.combo_box)
        return;
    const QString action = global_edit_what_to_change.combo_box->currentData().toString();
    const QString range = global_edit_range.combo_box->currentData().toString();
    if (action.isEmpty() || range.isEmpty())
        return;
    const bool selected = range == QLatin1String("selected");
    // True means the action was dealt with there, and the common path must not run as well.
    if (global_edit_other(action, selected))
        return;

    QVector<int> positions;
    const QStringList in_range = rows_in_range(selected, &positions);
    const QStringList bwids = global_edit_targets(in_range);
    // A page's own rule may have put other bwids in range: no hints then.
    if (!bwids.isSharedWith(in_range))
        positions.clear();
    if (bwids.isEmpty())
    {
        // Nothing ticked in a filled table gets a different message from a table with nothing in
        // it.
        const bool rows = found_table && found_table->rowCount() > 0;
        emit msg_display(page_spec.get_tag(selected && rows ? frame.empty_selection_key : frame.empty_find_key));
        return;
    }
    // One record has questions of its own: "1 account will be changed.",
    // "1 user was changed."
    auto counted = [this](int count, const QString& key) {
        // Without a "_one" text for the key, a count of 1 falls back to the number followed by the
        // general text.
        const QString one = count == 1 ? page_spec.get_tag(key + QStringLiteral("_one")) : QString();
        return one.isEmpty() ? QString::number(count) + QLatin1Char(' ') + page_spec.get_tag(key) : one;
    };
    QString value;
    // Both questions name the value they store, as the person sees it, on a line of their own.
    QString value_named;
    if (global_edit_value_of.contains(action))
    {
        const bw_form_control& control = global_edit_values.at(global_edit_value_of.value(action));
        QString shown;
        if (control.combo_box)
        {
            value = control.combo_box->currentData().toString();
            shown = control.combo_box->currentText();
        }
        else if (control.spin_box)
        {
            value = QString::number(control.spin_box->value());
            shown = control.spin_box->text();
        }
        else if (control.check_box)
            value = control.check_box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (control.date_edit && control.date_edit->date() != bw_form_control::no_date())
        {
            // Stored in a fixed form whatever the display format: 5 March 2024 becomes 20240305.
            value = control.date_edit->date().toString(QStringLiteral("yyyyMMdd"));
            shown = control.date_edit->text();
        }
        const QString named = page_spec.get_tag(QStringLiteral("global_edit_value_named"));
        if (!shown.simplified().isEmpty() && !named.isEmpty())
            value_named = QString(named)
                              .replace(QStringLiteral("__what__"), global_edit_what_to_change.combo_box->currentText())
                              .replace(QStringLiteral("__value__"), shown.simplified())
                              .prepend(QLatin1Char('\n'));
    }
    emit msg_display(QString());
    if (!ask_question(counted(int(bwids.size()), frame.affected_key) + value_named))
        return;
    // An action that takes a value goes no further with an empty one.
    if (global_edit_value_of.contains(action) && value.isEmpty())
        return;
    global_edit_notes.clear();
    int changed = 0;
    {
        // The block ends the pause before the next question, so the table is sorted again by the
        // time the user reads it. A single record is edited without a pause.
        const sort_pause pause(found_table, bwids.size() > 1);
        // Valid just for this call: either parallel to bwids or empty, and cleared afterwards so
        // that no later code reads old hints.
        range_positions = positions;
        changed = global_edit_apply(action, value, bwids);
        range_positions.clear();
    }
    // A negative count ends the edit with no further message or question; 0 is reported as nothing
    // changed.
    if (changed < 0)
        return;
    if (changed == 0)
    {
        emit msg_display(global_edit_notes + page_spec.get_tag(frame.none_affected_key));
        return;
    }
    emit msg_display(QString());
    if (ask_question(counted(changed, frame.save_question_key) + value_named))
        check_for_save(false);
    // Comes after the question and the save so that the notes are the last message emitted here.
    if (!global_edit_notes.isEmpty())
        emit msg_display(global_edit_notes);
}

// Builds the export text, one line per row with tabs between fields. Unlike rows_in_range(), it
// includes rows that cannot be ticked when selected is false.
QString bw_admin_page::found_list_text(bool selected, const QList<int>& columns, const QString& header) const
{
    QString text;
    if (!found_table)
        return text;
    for (int row = 0; row < found_table->rowCount(); ++row)
    {
        const QTableWidgetItem* tick = found_table->item(row, 1);
        if (selected && (!tick || tick->checkState() != Qt::Checked))
            continue;
        QStringList fields;
        for (int column : columns)
        {
            const QTableWidgetItem* item = found_table->item(row, column);
            // A missing cell gives an empty field, so later fields keep their column.
            fields.append(item ? item->text() : QString());
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    // The header is added only when there are rows, so an empty result tells the caller there is
    // nothing to export.
    if (!text.isEmpty())
        text.prepend(header + QStringLiteral("\n\n"));
    return text;
}

// False means the write failed. Cancelling the dialog returns true with file empty, so callers
// must look at file to tell a cancel from a finished export.
bool bw_admin_page::save_export(const QString& text, QString& file)
{
    file = bw_ask_user::current().save_file_name(
        this, page_spec.get_tag(QStringLiteral("export_list.save_as_title")),
        bw_tag_record::folder_path(1) + page_spec.get_tag(QStringLiteral("export_list.default_name")),
        page_spec.get_tag(QStringLiteral("export_list.filter")));
    if (file.isEmpty())
        return true;
    return bw_tag_record::write_file_atomically(file, text.toUtf8());
}

// Builds the text only; whether the name is acceptable is for the caller to decide. A name of
// nothing but spaces counts as empty.
QString bw_admin_page::name_length_message(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return page_spec.get_tag(QStringLiteral("name_empty_warning"));
    return page_spec.get_tag(QStringLiteral("name_length_warning")) + QLatin1Char(' ') + name;
}

// Fills rows only on success. False covers a cancelled dialog, which gives no message, and the
// failures, which have already emitted theirs.
bool bw_admin_page::read_import_file(QString& folder, bw_text_import::rules rule_set, QList<QStringList>& rows)
{
    QString file_name = bw_ask_user::current().open_file_name(
        this, page_spec.get_tag(QStringLiteral("import_dialog_title")), folder,
        page_spec.get_tag(QStringLiteral("import_dialog_file_spec")));
    if (file_name.isEmpty())
        return false;
    file_name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The folder keeps its final slash: "C:\lists\a.txt" gives "C:/lists/". It is updated before
    // the file is opened, so the caller gets the new folder even if the import then fails.
    folder = file_name.left(file_name.lastIndexOf(QLatin1Char('/')) + 1);

    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly))
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("problem_opening_file")));
        return false;
    }
    // Refused before reading, so that a huge file never enters memory.
    if (file.size() > bw_text_import::max_file_bytes)
    {
        emit msg_display(page_spec.get_tag(bw_text_import::too_large_key));
        return false;
    }
    // The file may grow after the size check, so the read is capped too; the one extra byte lets
    // an exceeded limit still show.
    const bw_text_import::result imported = bw_text_import::parse(file.read(bw_text_import::max_file_bytes + 1), rule_set);
    if (!imported.ok)
    {
        emit msg_display(page_spec.get_tag(imported.error_key));
        return false;
    }
    rows = imported.rows;
    return true;
}
