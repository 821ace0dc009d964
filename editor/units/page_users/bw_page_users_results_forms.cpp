// Placeholders for the result panels' change links and forms until result changes come in.
#include "bw_page_users.h"

bool bw_page_users::build_amend_form(result_panel&, int, const result_entry&, const content_entry&, bool, int&)
{
    return false;
}

bool bw_page_users::build_cancel_resurrect_forms(result_panel&, int, const result_entry&, bool, int&)
{
    return false;
}
