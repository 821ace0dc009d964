#include "bw_page_user_groups.h"

namespace
{
bw_admin_page::frame_names user_groups_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("user_groups_dl");
    names.change_command = QStringLiteral("editor_user_groups_change");
    names.block_element = QStringLiteral("group");
    names.history_type = QStringLiteral("usergroups");
    names.history_timeout = 20000;
    names.no_selection_key = QStringLiteral("no_selected_user_group_warning");
    names.top_find_level = 3;
    names.view_column = 5;
    names.default_individual_maximum = 1;
    return names;
}
} // namespace

bw_page_user_groups::bw_page_user_groups(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, user_groups_frame())
{
}

void bw_page_user_groups::set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*)
{
}
