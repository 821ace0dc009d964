#include "bw_screen_tree.h"

#include "bw_tree_item.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaMethod>

namespace
{

// The parent lives in a library above this one, so its slots are found by
// signature at run time; a parent without one of them just misses that signal.
void connect_to_parent(QObject* tree, const char* signal, QObject* parent, const char* slot)
{
    if (parent == nullptr)
        return;
    const QMetaObject* own = tree->metaObject();
    const QMetaObject* theirs = parent->metaObject();
    const int signal_index = own->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    const int slot_index = theirs->indexOfSlot(QMetaObject::normalizedSignature(slot).constData());
    if (signal_index < 0 || slot_index < 0)
        return;
    QObject::connect(tree, own->method(signal_index), parent, theirs->method(slot_index));
}

} // namespace

bw_screen_tree::bw_screen_tree(QWidget* parent) : QTreeWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(1);
    setAcceptDrops(true);
    setDragEnabled(true);
    setMinimumHeight(150);
    setMinimumWidth(120);
    setContextMenuPolicy(Qt::CustomContextMenu);

    connect_to_parent(this, "currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)", parent,
                      "tree_item_activated(QTreeWidgetItem*,QTreeWidgetItem*)");
    connect_to_parent(this, "itemClicked(QTreeWidgetItem*,int)", parent, "tree_item_clicked(QTreeWidgetItem*,int)");
    connect_to_parent(this, "itemChanged(QTreeWidgetItem*,int)", parent, "tree_item_changed(QTreeWidgetItem*,int)");
    connect_to_parent(this, "itemSelectionChanged()", parent, "tree_selection_changed()");
    connect_to_parent(this, "customContextMenuRequested(const QPoint&)", parent, "tree_content_menu(const QPoint&)");
    connect_to_parent(this, "drop_signal(bw_tree_item*)", parent, "drop_slot(bw_tree_item*)");
}

void bw_screen_tree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() != this)
    {
        event->ignore();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
    event->accept();
}

void bw_screen_tree::dropEvent(QDropEvent* event)
{
    // Ignored in every case, so the drag moves and copies nothing; only the
    // view's drag state is ended, as the base class would.
    event->ignore();
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    bw_tree_item* target = dynamic_cast<bw_tree_item*>(itemAt(event->pos()));
    if (target != nullptr)
        emit drop_signal(target);
}
