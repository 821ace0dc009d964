// The accounts page's create tab: typed and imported accounts, their checks and the create command.
#include "bw_page_accounts.h"

void bw_page_accounts::build_create_tab() {}
void bw_page_accounts::create_cell_clicked(int, int) {}
void bw_page_accounts::create_table_cell_move(int, int, int, int) {}
void bw_page_accounts::create_accounts_slot() {}
void bw_page_accounts::create_import_slot() {}
void bw_page_accounts::import_rows(const QList<QStringList>&) {}

QString bw_page_accounts::create_command_text()
{
    return QString();
}

void bw_page_accounts::new_accounts_feedback(const QString&) {}
