#include "bw_page_accounts.h"

namespace
{
bw_admin_page::frame_names accounts_frame()
{
    bw_admin_page::frame_names names;
    names.root_element = QStringLiteral("account_dl");
    names.change_command = QStringLiteral("editor_accounts_change");
    names.block_element = QStringLiteral("account");
    names.history_type = QStringLiteral("accounts");
    names.history_timeout = 40000;
    names.no_selection_key = QStringLiteral("no_selected_account_warning");
    names.top_find_level = 2;
    names.view_column = 7;
    names.default_individual_maximum = 1;
    return names;
}
} // namespace

bw_page_accounts::bw_page_accounts(QWidget* parent, QString spec, QString display_settings)
    : bw_admin_page(parent, spec, display_settings, accounts_frame())
{
}

void bw_page_accounts::set_up_for_user(QString, int, QString, bw_table*)
{
}
