// The accounts page's global-edit operations and the export of the found list.
#include "bw_page_accounts.h"

QStringList bw_page_accounts::global_edit_targets(const QStringList& bwids) const
{
    return bwids;
}

int bw_page_accounts::global_edit_apply(const QString&, const QString&, const QStringList&)
{
    return 0;
}

bool bw_page_accounts::global_edit_other(const QString& action, bool)
{
    return action == QLatin1String("export_list_as_text");
}

void bw_page_accounts::export_list(bool) {}
