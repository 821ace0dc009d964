#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>

// An item of the content editor's tree of versions and screens. Its item type
// (an e_tree_item_type of the content editor) decides what the user may do with it.
class bw_tree_item : public QTreeWidgetItem
{
public:
    QString id;
    int value = 0;
    int item_type = 0;

    bw_tree_item(QIcon icon, QString text, QString tooltip, QString id, int value, int item_type);

    // Qt's own type() keeps the value given at construction; item_type and the
    // flags follow this call.
    void set_item_type(int item_type);

    static Qt::ItemFlags flags_for_type(int item_type);
};
