#include "bw_page_analysis.h"

bw_page_analysis::bw_page_analysis(QWidget* parent, QString spec)
    : QTabWidget(parent), page_spec(spec)
{
}

void bw_page_analysis::clear_page()
{
}

void bw_page_analysis::set_up_for_user(QString, QString, int, bw_table*)
{
}

void bw_page_analysis::data_available_slot(QString, QString)
{
}
