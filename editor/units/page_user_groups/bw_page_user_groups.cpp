#include "bw_page_user_groups.h"

bw_page_user_groups::bw_page_user_groups(QWidget* parent, QString spec, QString display_settings)
    : QWidget(parent), page_spec(spec)
{
    display_record.data = bw_tag_record(display_settings).get_tag(QStringLiteral("user_groups_dl"));
}

bool bw_page_user_groups::check_for_save(bool)
{
    // No changes are queued yet, so nothing is ever sent.
    return false;
}

void bw_page_user_groups::clear_page()
{
}

void bw_page_user_groups::set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*)
{
}

QString bw_page_user_groups::display_settings()
{
    return QStringLiteral("<user_groups_dl>") + display_record.data + QStringLiteral("</user_groups_dl>\n");
}

void bw_page_user_groups::sparkle_view_buttons()
{
}

void bw_page_user_groups::update_data(QStringList, QStringList)
{
}

void bw_page_user_groups::data_available_slot(QString, QString)
{
}
