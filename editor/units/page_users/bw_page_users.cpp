#include "bw_page_users.h"

bw_page_users::bw_page_users(QWidget* parent, QString spec, QString display_settings)
    : QWidget(parent), page_spec(spec)
{
    display_record.data = bw_tag_record(display_settings).get_tag(QStringLiteral("users_dl"));
}

bool bw_page_users::check_for_save(bool)
{
    // No changes are queued yet, so nothing is ever sent.
    return false;
}

void bw_page_users::clear_page()
{
}

void bw_page_users::set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*, bw_table*)
{
}

QString bw_page_users::display_settings()
{
    return QStringLiteral("<users_dl>") + display_record.data + QStringLiteral("</users_dl>\n");
}

void bw_page_users::sparkle_view_buttons()
{
}

void bw_page_users::update_data(QStringList, QStringList)
{
}

void bw_page_users::view_button_slot(QString)
{
}

void bw_page_users::data_available_slot(QString, QString)
{
}

void bw_page_users::live_user_info_slot(QString, QString)
{
}
