#include "bw_tree_item.h"

bw_tree_item::bw_tree_item(QIcon icon, QString text, QString tooltip, QString id_in, int value_in,
                           int item_type_in)
    : QTreeWidgetItem(item_type_in), id(id_in), value(value_in), item_type(item_type_in)
{
    setFlags(flags_for_type(item_type));
    setIcon(0, icon);
    setText(0, text.simplified());
    setToolTip(0, tooltip);
}

void bw_tree_item::set_item_type(int item_type_in)
{
    item_type = item_type_in;
    setFlags(flags_for_type(item_type));
}

Qt::ItemFlags bw_tree_item::flags_for_type(int item_type)
{
    switch (item_type)
    {
    case 2: // a screen of the next version: renamed, moved and dropped on
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
               | Qt::ItemIsEnabled;
    case 5: // a screen of an old version: only dragged
        return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    }
}
