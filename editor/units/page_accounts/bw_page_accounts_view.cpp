// The accounts page's view tab: one account's fields, previous and next, display levels and the change history.
#include "bw_page_accounts.h"

void bw_page_accounts::build_view_tab() {}

void bw_page_accounts::display_individual(QString)
{
    filling = false;
}

void bw_page_accounts::display_previous_account(bool clicked)
{
    display_previous_record(clicked);
}

void bw_page_accounts::display_next_account(bool clicked)
{
    display_next_record(clicked);
}

void bw_page_accounts::apply_individual_display_level()
{
    bw_admin_page::apply_individual_display_level();
}

void bw_page_accounts::ic_name_slot(QString) {}
void bw_page_accounts::ic_id_number_slot(QString) {}
void bw_page_accounts::ic_status_slot(int) {}
void bw_page_accounts::ic_expiry_slot(QDate) {}
void bw_page_accounts::ic_max_users_slot(int) {}
void bw_page_accounts::ic_max_logged_on_users_slot(int) {}
void bw_page_accounts::ic_max_results_slot(int) {}
void bw_page_accounts::ic_service_display_name_slot(QString) {}
void bw_page_accounts::ic_email_slot(QString) {}
void bw_page_accounts::ic_payment_method_slot(int) {}
void bw_page_accounts::ic_address_1_slot(QString) {}
void bw_page_accounts::ic_address_2_slot(QString) {}
void bw_page_accounts::ic_address_3_slot(QString) {}

void bw_page_accounts::show_change_history_data(const QString&) {}
