#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

class QTreeWidgetItem;
class QWidget;

// Draws the eye to a list of tree items or view buttons: a tint runs down the
// list, one entry per 100 ms tick, once in each look, and then all rests again.
// The run outlives the ticks of the caller, so it never trusts its entries:
// buttons are guarded, and a tree item is reached only through a persistent
// index of its tree's model, never by its address: a tree may be cleared in
// the middle of a run and a new item made where an old one was. A reset of a
// tree ends the run; an item taken out is passed over.
class bw_sparkle : public QObject
{
    Q_OBJECT

public:
    QList<QTreeWidgetItem*> items;
    QList<QPointer<QTreeWidget>> item_trees; // the tree of each entry of items when the run started
    QList<QPersistentModelIndex> item_indexes; // where each entry of items is in its tree now
    QList<QPointer<QWidget>> buttons;
    int pass = 0;
    int position = 0;
    QPointer<QTimer> timer;
    QList<QColor> colours;
    QStringList style_sheets;
    int mode = 0; // 0 idle, 1 tree items, 2 buttons

    explicit bw_sparkle(QObject* parent);

    void start_items(QList<QTreeWidgetItem*> list);
    void start_buttons(QList<QWidget*> list);
    void stop();

private slots:
    void timer_slot();

private:
    void tree_reset();
    void forget_items();
    QTreeWidgetItem* item_at(int index) const;
    void tint_item(int index, const QColor& colour);
    void tint_button(int index, const QString& style_sheet);

    QList<QMetaObject::Connection> tree_watches;
};
