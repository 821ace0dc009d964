/*
 * Runs a moving tint from a timer: a start method loads the list and sets the mode, each tick
 * restores the current entry and tints the next, and stop restores the entries and empties the
 * lists. Both modes share pass and position, which hold the progress of the run. Tree items are
 * looked up again by row numbers for each tint, so the pointers in items only serve as a count.
 */
#include "bw_sparkle.h"

#include "bw_view_button.h"

#include <QAbstractItemModel>

namespace
{

// The model index of an item in its tree, found by rows, so the item is only
// asked about its place while it surely lives.
QModelIndex index_of(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (tree == nullptr || item == nullptr || item->treeWidget() != tree)
        return QModelIndex();
    QList<int> rows;
    for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent())
    {
        QTreeWidgetItem* parent = at->parent();
        const int row = parent != nullptr ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at);
        if (row < 0)
            return QModelIndex();
        // The walk goes upwards, so prepending gives the path from the top: the third child of the
        // second top-level item becomes 1, 2.
        rows.prepend(row);
    }
    QModelIndex index;
    // Each index is the parent of the next; the invalid one at the start stands for the root.
    for (const int row : qAsConst(rows))
        index = tree->model()->index(row, 0, index);
    return index;
}

} // namespace

bw_sparkle::bw_sparkle(QObject* parent) : QObject(parent)
{
    // Entry 0 is the resting colour, put back behind the moving tint; the number of entries sets
    // the number of passes.
    colours = {QColor("#ffffff"), QColor("#e8e8ff"), QColor("#e0ffe0"), QColor("#ffffd0")};
    // One space clears any earlier sheet.
    style_sheets = QStringList{" ", "QCommandLinkButton { background-color: #e8e8ff; border-style: outset; }",
                    "QCommandLinkButton { background-color: #e0ffe0; border-style: outset; }",
                    "QCommandLinkButton { background-color: #ffffd0; border-style: outset; }"};
    mode = 0;
    stop();
    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer.data(), &QTimer::timeout, this, &bw_sparkle::timer_slot);
}

void bw_sparkle::start_items(QList<QTreeWidgetItem*> list)
{
    if (list.isEmpty())
        return;
    // Also disconnects the watches on the trees of an earlier run.
    forget_items();
    mode = 1;
    items = list;
    for (QTreeWidgetItem* item : list)
    {
        // A null or detached item still gets an entry in all three lists, so one position fits
        // them all; tinting passes it over.
        QTreeWidget* tree = item != nullptr ? item->treeWidget() : nullptr;
        item_trees.append(tree);
        item_indexes.append(index_of(tree, item));
        // A reset deletes every item at once: the run ends with it.
        if (tree != nullptr && (item_trees.indexOf(tree) == item_trees.size() - 1))
            tree_watches.append(connect(tree->model(), &QAbstractItemModel::modelAboutToBeReset, this,
                                        &bw_sparkle::tree_reset));
    }
    if (timer != nullptr)
        timer->start();
}

void bw_sparkle::start_buttons(QList<QWidget*> list)
{
    if (list.isEmpty())
        return;
    mode = 2;
    buttons.clear();
    for (QWidget* button : list)
        buttons.append(button);
    if (timer != nullptr)
        timer->start();
}

void bw_sparkle::stop()
{
    if (timer != nullptr)
        timer->stop();
    // The tinting looks entries up in the lists, so it has to come before they are emptied.
    for (int i = 0; i < items.size(); ++i)
        tint_item(i, colours.value(0));
    for (int i = 0; i < buttons.size(); ++i)
        tint_button(i, " ");
    pass = 0;
    position = 0;
    forget_items();
    buttons.clear();
}

void bw_sparkle::tree_reset()
{
    // Nothing is tinted back: the items are on their way out.
    if (timer != nullptr)
        timer->stop();
    pass = 0;
    position = 0;
    forget_items();
}

void bw_sparkle::forget_items()
{
    // Without this, a later reset of a tree from an old run would end the new one.
    for (const QMetaObject::Connection& watch : qAsConst(tree_watches))
        disconnect(watch);
    tree_watches.clear();
    items.clear();
    item_trees.clear();
    item_indexes.clear();
}

QTreeWidgetItem* bw_sparkle::item_at(int index) const
{
    QTreeWidget* tree = item_trees.value(index);
    const QPersistentModelIndex at = item_indexes.value(index);
    if (tree == nullptr || !at.isValid() || at.model() != tree->model())
        return nullptr;
    // The rows are read afresh because a persistent index follows its item: a new item inserted
    // above moves it from row 2 to row 3.
    QList<int> rows;
    for (QModelIndex i = at; i.isValid(); i = i.parent())
        rows.prepend(i.row());
    QTreeWidgetItem* item = tree->topLevelItem(rows.value(0, -1));
    for (int i = 1; item != nullptr && i < rows.size(); ++i)
        item = item->child(rows.at(i));
    return item;
}

void bw_sparkle::timer_slot()
{
    if (mode == 1)
    {
        tint_item(position, colours.value(0));
        ++position;
        if (position >= items.size())
        {
            position = 0;
            ++pass;
            // With two items and four colours, a pass takes two ticks, so pass reaches 4 on the
            // eighth tick and the run ends.
            if (pass >= colours.size())
            {
                stop();
                return;
            }
        }
        tint_item(position, colours.value(pass));
    }
    else if (mode == 2)
    {
        tint_button(position, " ");
        ++position;
        if (position >= buttons.size())
        {
            position = 0;
            ++pass;
            if (pass >= style_sheets.size())
            {
                stop();
                return;
            }
        }
        tint_button(position, style_sheets.value(pass));
    }
}

void bw_sparkle::tint_item(int index, const QColor& colour)
{
    if (index < 0 || index >= items.size())
        return;
    // A changed background makes the tree emit itemChanged, so slots connected to that signal also
    // run during a sparkle.
    if (QTreeWidgetItem* item = item_at(index))
        item->setBackground(0, colour);
}

void bw_sparkle::tint_button(int index, const QString& style_sheet)
{
    if (index < 0 || index >= buttons.size())
        return;
    // The cast gives null for a deleted button and for a widget of another class, and both are
    // passed over.
    bw_view_button* button = qobject_cast<bw_view_button*>(buttons.at(index).data());
    if (button != nullptr)
        button->setStyleSheet(style_sheet);
}
