// The categories table of the settings tab and the category tick boxes under
// the tree: display, in-cell editors, screen membership and the changes sent.
#include "bw_edit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include "bw_check_box.h"
#include "bw_free_text.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_table_widget.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"

namespace
{

// Ids past this number are kept in categories_beyond_table and rejoined by read_category_order(),
// so a long list loses nothing when its order is sent.
const int table_rows = 100;

// After clearContents() a position holds no item, so one is created on demand. setItem() hands it
// to the table, which deletes it later.
QTableWidgetItem* cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item)
    {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

// The item itself stays, with its alignment. Without flags, categories_cell_clicked() ignores it.
// The text changes raise cellChanged, so the caller sets updating beforehand.
void clear_cell(QTableWidgetItem* item)
{
    item->setFlags(Qt::NoItemFlags);
    item->setText(QString());
    item->setToolTip(QString());
}

// The ids of the screens of the next version: the children of the first top-level item.
QStringList next_version_screens(QTreeWidget* tree, bool* found = nullptr)
{
    QStringList ids;
    QTreeWidgetItem* top = tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    // An empty result can mean no top item or a version without screens. The found flag tells the
    // two apart, which matters to category_tick_box_slot().
    if (found)
        *found = top != nullptr;
    if (top)
        for (int i = 0; i < top->childCount(); ++i)
            if (auto* item = dynamic_cast<bw_tree_item*>(top->child(i)))
                ids << item->id;
    return ids;
}

} // namespace

// Turns a stored value into what its cell shows. For cat_type, "2" gives the third name, "abc"
// gives the first because it counts as 0, and a number past the list gives an empty text. Elements
// without a rule here come back unchanged.
QString bw_edit::category_field_text(const QString& element, const QString& value) const
{
    bool number = false;
    const qint64 n = value.toLongLong(&number, 10);
    if (element == QLatin1String("cat_type"))
    {
        const qint64 type = number ? n : 0;
        const QStringList type_names = text(QStringLiteral("category_types")).split(QLatin1Char(','));
        // The range is checked on the 64-bit value before narrowing, so a huge number cannot wrap
        // round to a valid index.
        return type >= 0 && type < type_names.size() ? type_names.at(static_cast<int>(type)) : QString();
    }
    if (element == QLatin1String("force"))
        return QString::number(number ? n : 0);
    if (element == QLatin1String("s_list"))
    {
        // Ids that are no longer screens of the next version are not counted: "a,b,c" shows 2 once
        // b is gone from the tree.
        const QStringList next_screens = next_version_screens(tree);
        int count = 0;
        for (const QString& screen : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            count += next_screens.contains(screen) ? 1 : 0;
        return QString::number(count);
    }
    return value;
}

// Refills the table from record_text and then rebuilds the tick boxes from the same text.
// cellChanged is disconnected while the cells are written, otherwise category_text_changed() would
// take each write in the name and text columns for typing.
void bw_edit::display_categories(QString record_text, bool scroll_to_top)
{
    // 1.
    QTableWidget* table = categories_table;
    if (!tree || !table)
        return;
    const bool locked = rules_locked();
    const bw_tag_record record(record_text);

    // 2, 3.
    const QStringList next_screens = next_version_screens(tree);
    QStringList ids = record.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
    // Taken before ids is cut down in the next statement. With 130 ids, 30 land here; with 100 or
    // fewer, mid() gives an empty list and the overflow label is hidden.
    categories_beyond_table = ids.mid(table_rows);
    ids = ids.mid(0, table_rows);
    if (categories_overflow_label)
        categories_overflow_label->setVisible(!categories_beyond_table.isEmpty());

    // 4.
    disconnect(table, &QTableWidget::cellChanged, this, &bw_edit::category_text_changed);
    // Drops the old items, so flags, ticks and tooltips of the previous record cannot linger;
    // cell() makes fresh ones below.
    table->clearContents();
    table->verticalHeader()->restoreState(categories_row_order);
    // Set after the restore, because a saved header state carries its own movable setting and
    // would overwrite this one.
    table->verticalHeader()->setSectionsMovable(!locked);
    if (scroll_to_top)
        table->scrollToTop();

    const QStringList type_names = text(QStringLiteral("category_types")).split(QLatin1Char(','));
    // Tooltips are separated by a marker instead of a comma, so a tip may contain commas itself.
    const QStringList type_tips = text(QStringLiteral("category_types_tooltips")).split(QStringLiteral("<bw>"));
    const Qt::ItemFlags default_flags = QTableWidgetItem().flags();

    // 5.
    for (int i = 0; i < ids.size(); ++i)
    {
        const QString& id = ids.at(i);
        // The tag found under the id is a record of its own, from which the fields below are read.
        const bw_tag_record category(record.get_tag(QStringLiteral("bwcats.") + id));
        const int type = static_cast<int>(category.get_tag_int(QStringLiteral("cat_type"), 0));
        // Column 0 ties the row to its category: the click, text and count methods read the id
        // from here, and an empty one means the row has none yet.
        cell(table, i, 0)->setText(id);
        cell(table, i, 0)->setFlags(Qt::NoItemFlags);

        QTableWidgetItem* name = cell(table, i, 1);
        name->setText(category.get_tag(QStringLiteral("cat_name")));
        name->setCheckState(Qt::Checked);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // ItemIsEditable also marks the row as holding a category; categories_cell_clicked()
        // compares it with the tick to detect adding and removing. When locked, the cell stays
        // enabled, so a click can still tint the screens of the category.
        name->setFlags(locked ? Qt::ItemIsEnabled : Qt::ItemIsUserCheckable | Qt::ItemIsEditable | Qt::ItemIsEnabled);

        // The type is chosen in its combo box, never typed.
        QTableWidgetItem* type_cell = cell(table, i, 2);
        type_cell->setText(category_field_text(QStringLiteral("cat_type"), category.get_tag(QStringLiteral("cat_type"))));
        if (type >= 0 && type < type_tips.size())
            type_cell->setToolTip(type_tips.at(type));
        type_cell->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        type_cell->setTextAlignment(Qt::AlignCenter);

        // Same counting rule as category_field_text() uses for s_list, but with the screen ids
        // gathered once before the loop instead of once per row.
        int count = 0;
        for (const QString& screen : category.get_tag_list_skip_empty(QStringLiteral("s_list"), QStringLiteral(",")))
            count += next_screens.contains(screen) ? 1 : 0;
        cell(table, i, 3)->setText(QString::number(count));
        cell(table, i, 3)->setToolTip(text(QStringLiteral("cat_number_tooltip")));
        cell(table, i, 3)->setFlags(Qt::NoItemFlags);
        cell(table, i, 3)->setTextAlignment(Qt::AlignCenter);

        cell(table, i, 4)->setText(category_field_text(QStringLiteral("force"), category.get_tag(QStringLiteral("force"))));
        cell(table, i, 4)->setToolTip(text(QStringLiteral("cat_force_tooltip")));
        // Types 1 and 3 close the number, types 2 and 3 close the text. So type 0 leaves both
        // open, type 1 just the text, type 2 just the number, and type 3 neither. cat_type_edit()
        // applies the same rule and must change along with this.
        cell(table, i, 4)->setFlags(!locked && type != 1 && type != 3 ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        cell(table, i, 4)->setTextAlignment(Qt::AlignCenter);

        cell(table, i, 5)->setText(category.get_tag(QStringLiteral("text")));
        cell(table, i, 5)->setToolTip(text(QStringLiteral("cat_text_tooltip")));
        cell(table, i, 5)->setFlags(!locked && type != 2 && type != 3 ? default_flags : Qt::NoItemFlags);
        cell(table, i, 5)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    // 6.
    for (int i = ids.size(); i < table_rows; ++i)
    {
        // Also creates the items of the unused rows, which a click looks up with item() and would
        // otherwise find null.
        for (int c = 0; c < table->columnCount(); ++c)
            cell(table, i, c)->setFlags(Qt::NoItemFlags);
        QTableWidgetItem* name = cell(table, i, 1);
        name->setCheckState(Qt::Unchecked);
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Checkable but not editable is the state of a free row: ticking it is what creates a
        // category.
        name->setFlags(locked ? Qt::NoItemFlags : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        for (int c = 2; c <= 4; ++c)
            cell(table, i, c)->setTextAlignment(Qt::AlignCenter);
    }

    // The type column as wide as its texts and its choice.
    if (categories_table)
    {
        QList<int> needed = column_needs(categories_table);
        // The column must fit the type names on offer as well as those now shown, since the combo
        // box opens inside the cell.
        if (needed.size() > 2)
            needed[2] = qMax(needed.at(2), choice_width(categories_table, type_names, false));
        categories_table->fit_columns(needed, 100);
    }

    // 7.
    connect(table, &QTableWidget::cellChanged, this, &bw_edit::category_text_changed);
    display_category_tick_boxes(record_text);
}

// Rewrites the count column alone, so names, texts, flags and row order stay as they are.
void bw_edit::show_category_counts(const QString& record_text)
{
    QTableWidget* table = categories_table;
    if (!tree || !table)
        return;
    const bw_tag_record record(record_text);
    for (int row = 0; row < table->rowCount(); ++row)
    {
        QTableWidgetItem* id = table->item(row, 0);
        QTableWidgetItem* count = table->item(row, 3);
        // Free rows have no id and keep their empty count.
        if (!id || !count || id->text().isEmpty())
            continue;
        const QString screens = record.get_tag(QStringLiteral("bwcats.") + id->text() + QStringLiteral(".s_list"));
        // Keeps the table from emitting cellChanged for a count the program wrote. The view still
        // repaints, as the model's own signals are not blocked.
        const QSignalBlocker blocker(table);
        count->setText(category_field_text(QStringLiteral("s_list"), screens));
    }
}

// Replaces all boxes in the area under the tree. They start unticked; update_categories() ticks
// them for the current tree item.
void bw_edit::display_category_tick_boxes(QString record_text)
{
    // 1.
    QWidget* inner = categories_area ? categories_area->widget() : nullptr;
    QLayout* layout = inner ? inner->layout() : nullptr;
    if (!layout)
        return;

    // 2.
    while (QLayoutItem* item = layout->takeAt(0))
    {
        // Deletion waits for the event loop, so a box whose signal is still being handled survives
        // until the handler returns.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() gives up ownership of the layout item. The stretch at the end has no widget,
        // but its item is freed here as well.
        delete item;
    }
    // The old boxes still exist until the event loop deletes them; clearing the list keeps
    // update_categories() from setting them meanwhile.
    category_tick_boxes.clear();

    // 3, 4.
    const bw_tag_record record(record_text);
    // Uses the whole list without the row limit of the table, so categories beyond the table get a
    // box too.
    const QStringList ids = record.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
    for (const QString& id : ids)
    {
        const bw_tag_record category(record.get_tag(QStringLiteral("bwcats.") + id));
        // An id that is listed but has no record gets no box.
        if (category.is_empty())
            continue;
        // The id goes along as the key by which update_categories() matches box and category. The
        // parent widget owns the box.
        auto* box = new bw_check_box(category.get_tag(QStringLiteral("cat_name")), inner, id, Qt::Unchecked);
        // On the box's plain ground: a transparent sheet hides an unticked square.
        box->setStyleSheet(QString());
        connect(box, &bw_check_box::state_value_changed, this, &bw_edit::category_tick_box_slot);
        category_tick_boxes << box;
        layout->addWidget(box);
    }
    // Added anew on each rebuild, since the loop above removed the previous stretch with the
    // boxes.
    if (auto* box_layout = qobject_cast<QBoxLayout*>(layout))
        box_layout->addStretch();
}

// Sets the tick boxes to the categories of the current tree item. While updating is set,
// category_tick_box_slot() returns at once, so ticks placed here are not sent back as the user's
// choice.
void bw_edit::update_categories()
{
    // 1, 2. Tints and ticks change tree items, which is no rename; the flag
    // goes back to what it was, so a read-only view keeps it set.
    if (!tree)
        return;
    const bool was_updating = updating;
    updating = true;
    if (sparkle)
        sparkle->stop();
    auto* item = dynamic_cast<bw_tree_item*>(tree->currentItem());
    // Other items, such as a version heading, belong to no category list; the boxes stay as they
    // are.
    if (!item || (item->item_type != e_tree_item_type::screen && item->item_type != e_tree_item_type::old_version_screen))
    {
        updating = was_updating;
        return;
    }

    // 4.
    bw_tag_record cats;
    // Stays false for a screen of an old version: its membership is shown but cannot be changed.
    bool enabled = false;
    if (item->item_type == e_tree_item_type::screen)
    {
        // Ticks sent and not yet confirmed stay shown.
        cats = bw_tag_record(authored_record().get_tag(QStringLiteral("bwcats")));
        enabled = !read_only;
    }
    else if (version_entry* entry = find_version(item->value))
        cats = bw_tag_record(entry->data.get_tag(QStringLiteral("bwcats")));
    // The pointers become null when a box is deleted elsewhere, hence the test before use.
    for (const QPointer<bw_check_box>& box : qAsConst(category_tick_boxes))
        if (box)
            box->setEnabled(enabled);

    // 5.
    for (const QString& id : cats.get_tag_list_skip_empty(QStringLiteral("cat_list"), QStringLiteral(",")))
    {
        const QStringList screens =
            cats.get_tag_list_skip_empty(id + QStringLiteral(".s_list"), QStringLiteral(","));
        for (const QPointer<bw_check_box>& box : qAsConst(category_tick_boxes))
            if (box && box->key == id)
                box->setChecked(screens.contains(item->id));
    }

    // 6.
    updating = was_updating;
}

// Applies one tick to the selected screens of the next version, not just the current one. With the
// list "a,b" and b and c selected, ticking gives "a,b,c" and unticking gives "a".
void bw_edit::category_tick_box_slot(QString cat_id, int state)
{
    // 1, 2.
    if (updating || !tree)
        return;
    QStringList selected;
    for (QTreeWidgetItem* tree_item : tree->selectedItems())
        if (auto* item = dynamic_cast<bw_tree_item*>(tree_item))
            if (item->item_type == e_tree_item_type::screen)
                selected << item->id;

    // 3. From the list as last sent, so a second tick before the first is confirmed keeps the first.
    const bw_tag_record category(authored_record().get_tag(QStringLiteral("bwcats.") + cat_id));
    if (category.is_empty())
    {
        bw_tag_record().write_log(e_log_level(1), QStringLiteral("Category discovered to be empty: ") + cat_id,
                                  e_log_category(0));
        return;
    }

    // 4.
    QStringList screens = category.get_tag_list_skip_empty(QStringLiteral("s_list"), QStringLiteral(","));
    for (const QString& id : qAsConst(selected))
    {
        // The test for an id already present keeps duplicates out; removeAll() on unticking clears
        // any that were stored before.
        if (state != 0 && !screens.contains(id))
            screens << id;
        else if (state == 0)
            screens.removeAll(id);
    }

    // 5. Ids of screens deleted meanwhile leave the list.
    bool found = false;
    // Without a top item the id list is empty and the filter below would drop every screen,
    // sending an empty membership. The found flag stops that case.
    const QStringList next_screens = next_version_screens(tree, &found);
    if (!found)
    {
        bw_tag_record().write_log(e_log_level(1),
                                  QStringLiteral("category_tick_box_slot failed to find the top level tree item."),
                                  e_log_category(0));
        return;
    }
    QStringList kept;
    for (const QString& id : qAsConst(screens))
        if (next_screens.contains(id))
            kept << id;

    // 6.
    send_content_change(QStringLiteral("bwcats.") + cat_id + QStringLiteral(".s_list"), kept.join(QLatin1Char(',')));
}

// Tints the screens of one category under the version now shown. If the category lists any,
// screens outside it get an empty brush, which removes the tint of a category clicked earlier.
void bw_edit::display_screens_of_category(QString cat_id)
{
    // 1. A tinted item is no renamed item.
    if (!tree)
        return;
    const bool was_updating = updating;
    updating = true;
    if (sparkle)
        sparkle->stop();

    // 2.
    QTreeWidgetItem* top = nullptr;
    // Ends at the first match, because the loop condition also tests top.
    for (int i = 0; i < tree->topLevelItemCount() && !top; ++i)
        if (auto* item = dynamic_cast<bw_tree_item*>(tree->topLevelItem(i)))
            if (item->value == version_shown)
                top = item;
    if (!top)
    {
        updating = was_updating;
        return;
    }

    // 3.
    const QString key = QStringLiteral("bwcats.") + cat_id + QStringLiteral(".s_list");
    QStringList screens;
    // A value of -1 selects the current content; other values look up the data kept with that
    // version.
    if (version_shown == -1)
        screens = content_record.get_tag_list_skip_empty(key, QStringLiteral(","));
    else if (version_entry* entry = find_version(version_shown))
        screens = entry->data.get_tag_list_skip_empty(key, QStringLiteral(","));

    // 4.
    if (!screens.isEmpty())
        for (int i = 0; i < top->childCount(); ++i)
            if (auto* item = dynamic_cast<bw_tree_item*>(top->child(i)))
                item->setBackground(0, screens.contains(item->id) ? QBrush(QColor(QStringLiteral("#ddddff"))) : QBrush());
    updating = was_updating;
}

// Handles clicks in the table: it assigns an id to a fresh row, tints the screens, and then adds
// or removes a category (column 1) or opens an editor (columns 2 and 4). Column 5 needs nothing
// more here, its edits arriving through category_text_changed().
void bw_edit::categories_cell_clicked(int row, int column)
{
    // 1.
    QTableWidget* table = categories_table;
    if (!table)
        return;
    remove_all_cell_widgets();

    // 2.
    QTableWidgetItem* clicked = table->item(row, column);
    QTableWidgetItem* id_cell = table->item(row, 0);
    // Cells without flags are closed to clicks, such as the number of a type 1 category or columns
    // 2 to 5 of a free row.
    if (!clicked || clicked->flags() == Qt::NoItemFlags || !id_cell)
        return;
    // The id must exist before a tick is handled, because it forms the key of the record sent
    // below.
    if (id_cell->text().isEmpty())
        id_cell->setText(bw_tag_record::unique_id(QStringLiteral("cat")));
    const QString id = id_cell->text();

    // 3, 4.
    display_screens_of_category(id);
    if (rules_locked())
        return;

    if (column == 1)
    {
        // Qt toggles the check box before it reports the click, so this is already the new state.
        // Ticked without being editable means add, editable without a tick means remove; in the
        // other two cases the click changed nothing.
        const bool ticked = clicked->checkState() == Qt::Checked;
        const bool named = clicked->flags().testFlag(Qt::ItemIsEditable);
        const bool was_updating = updating;
        if (ticked && !named)
        {
            // Stops category_text_changed() from sending the default name as typed text. It must
            // be put back before read_category_order(), which does nothing while updating is set.
            updating = true;
            const QStringList type_names = text(QStringLiteral("category_types")).split(QLatin1Char(','));
            const QStringList type_tips = text(QStringLiteral("category_types_tooltips")).split(QStringLiteral("<bw>"));
            clicked->setText(text(QStringLiteral("category_default_name")));
            clicked->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            cell(table, row, 2)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // value() gives an empty text if the list has no such entry, where at() would assert.
            cell(table, row, 2)->setText(type_names.value(0));
            cell(table, row, 2)->setToolTip(type_tips.value(0));
            cell(table, row, 3)->setText(QStringLiteral("0"));
            cell(table, row, 3)->setToolTip(text(QStringLiteral("cat_number_tooltip")));
            cell(table, row, 4)->setFlags(Qt::ItemIsEnabled);
            cell(table, row, 4)->setText(QStringLiteral("0"));
            cell(table, row, 4)->setToolTip(text(QStringLiteral("cat_force_tooltip")));
            cell(table, row, 5)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            cell(table, row, 5)->setText(QString());
            cell(table, row, 5)->setToolTip(text(QStringLiteral("cat_text_tooltip")));
            updating = was_updating;
            // The new category goes out as one change with all its fields; read_category_order()
            // then adds its id to the list.
            send_content_change(QStringLiteral("bwcats.") + id,
                                QStringLiteral("<cat_name>") + text(QStringLiteral("category_default_name"))
                                    + QStringLiteral("</cat_name><force>0</force><cat_type>0</cat_type><s_list>"
                                                     "</s_list><text></text>"));
        }
        else if (!ticked && named)
        {
            updating = true;
            clicked->setText(QString());
            // Losing the editable flag turns the row back into a free one. Its id stays in column
            // 0, so ticking it again reuses that id.
            clicked->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            for (int c = 2; c <= 5; ++c)
                clear_cell(cell(table, row, c));
            updating = was_updating;
            // Categories added or changed and not yet confirmed stay in what is sent.
            bw_tag_record cats(authored_record().get_tag(QStringLiteral("bwcats")));
            cats.remove_tag(id);
            send_content_change(QStringLiteral("bwcats"), cats.data);
        }
        // Runs after both adding and removing, since those sends leave cat_list itself untouched.
        // A click that changed nothing sends nothing, as the list then matches.
        read_category_order();
        return;
    }

    if (column == 2)
    {
        // Each entry carries its type number and the category id as a small record, for example
        // <s>2</s> followed by the id, so cat_type_edit() need not look them up in the table.
        auto* combo = new QComboBox;
        const QStringList type_names = text(QStringLiteral("category_types")).split(QLatin1Char(','));
        for (int i = 0; i < type_names.size(); ++i)
            combo->addItem(type_names.at(i), QStringLiteral("<s>") + QString::number(i) + QStringLiteral("</s><bwid>")
                                                 + id + QStringLiteral("</bwid>"));
        // Done before the signal is connected, so showing the present type does not count as a
        // choice. A text that matches no entry gives -1, which leaves the combo without a
        // selection.
        combo->setCurrentIndex(combo->findText(clicked->text(), Qt::MatchExactly | Qt::MatchCaseSensitive));
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_edit::cat_type_edit);
        cat_type_editor.editor_row = row;
        cat_type_editor.editor_column = 2;
        cat_type_editor.combo_editor = combo;
        table->setCellWidget(row, 2, combo);
        combo->showPopup();
    }
    else if (column == 4)
    {
        auto* spin = new QSpinBox;
        // setValue() clamps to this range: a stored 15000 would appear as 10000. As the signal is
        // connected later, that alone sends nothing.
        spin->setRange(0, 10000);
        bool ok = false;
        const int number = clicked->text().toInt(&ok, 10);
        spin->setValue(ok ? number : 0);
        cat_force_editor.editor_row = row;
        cat_force_editor.editor_column = 4;
        cat_force_editor.spin_editor = spin;
        // Remembered for cat_force_select_edit(), whose signal delivers just the number.
        cat_force_editor.record_id = id;
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &bw_edit::cat_force_select_edit);
        table->setCellWidget(row, 4, spin);
    }
}

void bw_edit::cat_type_edit(int selection)
{
    QTableWidget* table = categories_table;
    if (cat_type_editor.editor_row < 0 || !table || updating || user_read_only)
        return;
    auto* combo = qobject_cast<QComboBox*>(cat_type_editor.combo_editor.data());
    // With selection -1 there is no data, so nothing is sent, but the editor is still removed
    // below.
    const QString data = combo ? combo->itemData(selection).toString() : QString();
    if (!data.isEmpty())
    {
        const bw_tag_record entry(data);
        const int type = entry.get_tag(QStringLiteral("s")).toInt();
        send_content_change(QStringLiteral("bwcats.") + entry.get_tag(QStringLiteral("bwid")) + QStringLiteral(".cat_type"),
                            QString::number(type));
        const int row = cat_type_editor.editor_row;
        cell(table, row, 2)->setText(combo->itemText(selection));
        cell(table, row, 2)->setToolTip(
            text(QStringLiteral("category_types_tooltips")).split(QStringLiteral("<bw>")).value(type));
        // Both cells are opened first and then closed by type, so a change from 3 to 1 reopens the
        // text and leaves the number closed.
        cell(table, row, 4)->setFlags(Qt::ItemIsEnabled);
        cell(table, row, 5)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        if (type == 1 || type == 3)
            cell(table, row, 4)->setFlags(Qt::NoItemFlags);
        if (type == 2 || type == 3)
            cell(table, row, 5)->setFlags(Qt::NoItemFlags);
    }
    // The combo box is still emitting its signal here, so its removal is postponed.
    QTimer::singleShot(bw_time_scale::ms(250), this, &bw_edit::remove_all_cell_widgets);
}

// The key is built from the id stored when the spin box was opened, for the category that was
// clicked.
void bw_edit::cat_force_select_edit(int value)
{
    send_number_choice(categories_table, cat_force_editor,
                       QStringLiteral("bwcats.") + cat_force_editor.record_id + QStringLiteral(".force"), value);
}

// Sends names (column 1) and texts (column 5) typed in place. Toggling a tick raises this signal
// too, but with the text unchanged, so it is not sent as an edit.
void bw_edit::category_text_changed(int row, int column)
{
    QTableWidget* table = categories_table;
    if (updating || user_read_only || !table || (column != 1 && column != 5))
        return;
    QTableWidgetItem* item = table->item(row, column);
    QTableWidgetItem* id_cell = table->item(row, 0);
    if (!item || !id_cell || id_cell->text().isEmpty())
        return;
    // Trims both ends and reduces inner white space to single blanks: "  Red   team " is stored as
    // "Red team".
    const QString typed = item->text().simplified();
    const QString key = QStringLiteral("bwcats.") + id_cell->text()
                        + (column == 1 ? QStringLiteral(".cat_name") : QStringLiteral(".text"));
    // Compared with the content as last sent, so an edit still awaiting confirmation is not sent
    // twice.
    const QString stored = authored_record().get_tag(key);
    if (typed != stored && cell_text_acceptable(table, item, typed, stored))
        send_content_change(key, typed);
}

// The positions are ignored because the whole order is read again from the table.
void bw_edit::category_row_moved(int, int, int)
{
    if (!updating && !user_read_only)
        read_category_order();
}

void bw_edit::read_category_order()
{
    QTableWidget* table = categories_table;
    if (updating || user_read_only || !table)
        return;
    // Ids that did not fit in the table follow the shown ones in their old order. With 102
    // categories, the two hidden ones stay at the end however the rows are dragged.
    const QString list = (ticked_ids_in_shown_order(table) + categories_beyond_table).join(QLatin1Char(','));
    if (list != authored_record().get_tag(QStringLiteral("bwcats.cat_list")))
        send_content_change(QStringLiteral("bwcats.cat_list"), list);
}
