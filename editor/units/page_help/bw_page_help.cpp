#include "bw_page_help.h"

bw_page_help::bw_page_help(QWidget* parent, QString spec, QString display_settings)
    : bw_splitter(parent), page_spec(spec)
{
    saved_sizes = bw_tag_record(display_settings).get_tag(QStringLiteral("help_splitter"));
}

QString bw_page_help::display_settings()
{
    return QStringLiteral("<help_splitter>") + saved_sizes + QStringLiteral("</help_splitter>");
}

void bw_page_help::show_topic(QString)
{
    // The page has no contents and search tabs yet, so there is no topic to show.
}
