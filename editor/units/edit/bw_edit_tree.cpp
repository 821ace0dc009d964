// The versions and screens tree: activation, ticks, renaming, reordering,
// old versions from their files, and switching tabs.
#include "bw_edit.h"

void bw_edit::tree_item_activated(QTreeWidgetItem*, QTreeWidgetItem*) {}
void bw_edit::tree_item_clicked(QTreeWidgetItem*, int) {}
void bw_edit::tree_item_changed(QTreeWidgetItem*, int) {}
void bw_edit::tree_selection_changed()
{
    update_categories();
}
void bw_edit::drop_slot(bw_tree_item*) {}
void bw_edit::screens_tab_changed(int) {}
void bw_edit::unique_id_slot(QString) {}
QString bw_edit::display_in_tree(int, QTreeWidgetItem*)
{
    return QString();
}
void bw_edit::downloaded_version_ready(QString) {}
void bw_edit::set_screen_item_icon(bw_tag_record, QTreeWidgetItem*) {}
void bw_edit::sparkle_screen_items() {}
void bw_edit::remove_screen(QString) {}
QString bw_edit::unique_screen_name(QString name, int)
{
    return name;
}
QString bw_edit::version_file_path(int) const
{
    return QString();
}
void bw_edit::version_layout_of_tabs() {}
void bw_edit::show_screen_item(bw_screen*) {}
void bw_edit::detach_all_screens() {}
void bw_edit::set_tabs_enabled(bool, bool, bool, bool) {}
bool bw_edit::ask(const QString&)
{
    return false;
}
void bw_edit::warn(const QString&) {}
