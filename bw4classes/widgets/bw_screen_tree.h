#pragma once

#include <QTreeWidget>

class bw_tree_item;

// The tree of versions and screens. It never moves items itself: a drop only
// names the target item, and the parent rearranges the tree.
class bw_screen_tree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit bw_screen_tree(QWidget* parent);

signals:
    void drop_signal(bw_tree_item* item);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
