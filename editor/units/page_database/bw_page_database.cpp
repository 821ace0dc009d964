#include "bw_page_database.h"

bw_page_database::bw_page_database(QWidget* parent, QString spec)
    : QScrollArea(parent), page_spec(spec)
{
}

bool bw_page_database::check_for_save(bool)
{
    // There is no settings form yet, so nothing can have changed.
    return false;
}

void bw_page_database::update_settings(QString settings_text, bool, QString)
{
    settings.data = settings_text;
}
