#include "bw_sparkle.h"

#include "bw_view_button.h"

#include <QSet>
#include <QTreeWidgetItemIterator>

namespace
{

// Compares addresses only: an item deleted with its tree is never dereferenced.
bool tree_holds(QTreeWidget* tree, const QTreeWidgetItem* item)
{
    if (tree == nullptr || item == nullptr)
        return false;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
    {
        if (*it == item)
            return true;
    }
    return false;
}

} // namespace

bw_sparkle::bw_sparkle(QObject* parent) : QObject(parent)
{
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
    mode = 1;
    items = list;
    item_trees.clear();
    for (QTreeWidgetItem* item : list)
        item_trees.append(item != nullptr ? item->treeWidget() : nullptr);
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
    for (int i = 0; i < items.size(); ++i)
        tint_item(i, colours.value(0));
    for (int i = 0; i < buttons.size(); ++i)
        tint_button(i, " ");
    pass = 0;
    position = 0;
    items.clear();
    item_trees.clear();
    buttons.clear();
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
    QTreeWidgetItem* item = items.at(index);
    if (!tree_holds(item_trees.value(index), item))
        return;
    item->setBackground(0, colour);
}

void bw_sparkle::tint_button(int index, const QString& style_sheet)
{
    if (index < 0 || index >= buttons.size())
        return;
    bw_view_button* button = qobject_cast<bw_view_button*>(buttons.at(index).data());
    if (button != nullptr)
        button->setStyleSheet(style_sheet);
}
