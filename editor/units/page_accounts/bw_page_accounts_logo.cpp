// The accounts page's fav icon and logo: loading, removing and showing them.
#include "bw_page_accounts.h"

void bw_page_accounts::change_fav_icon() {}
void bw_page_accounts::change_logo() {}
void bw_page_accounts::show_fav_icon(QString) {}
void bw_page_accounts::show_logo(QString) {}
