#include "bw_page_accounts.h"

bw_page_accounts::bw_page_accounts(QWidget* parent, QString spec, QString display_settings)
    : QWidget(parent), page_spec(spec)
{
    display_record.data = bw_tag_record(display_settings).get_tag(QStringLiteral("account_dl"));
}

bool bw_page_accounts::check_for_save(bool)
{
    // No changes are queued yet, so nothing is ever sent.
    return false;
}

void bw_page_accounts::clear_page()
{
}

void bw_page_accounts::set_up_for_user(QString, int, QString, bw_table*)
{
}

QString bw_page_accounts::display_settings()
{
    return QStringLiteral("<account_dl>") + display_record.data + QStringLiteral("</account_dl>\n");
}

void bw_page_accounts::sparkle_view_buttons()
{
}

void bw_page_accounts::update_data(QStringList, QStringList)
{
}

void bw_page_accounts::view_button_slot(QString)
{
}

void bw_page_accounts::data_available_slot(QString, QString)
{
}
