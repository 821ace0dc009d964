#include "bw_page_users.h"

namespace
{
bw_admin_page::frame_names users_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("users_dl");
    names.change_command = QStringLiteral("editor_users_change");
    names.block_element = QStringLiteral("user");
    names.history_type = QStringLiteral("users");
    names.history_timeout = 40000;
    names.no_selection_key = QStringLiteral("no_selected_user_warning");
    names.top_find_level = 4;
    names.view_column = 8;
    names.default_individual_maximum = 2;
    return names;
}
} // namespace

bw_page_users::bw_page_users(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, users_frame())
{
}

void bw_page_users::set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*, bw_table*)
{
}

void bw_page_users::live_user_info_slot(QString, QString)
{
}
