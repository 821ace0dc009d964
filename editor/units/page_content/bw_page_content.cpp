#include "bw_page_content.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "bw_edit.h"

bw_page_content::bw_page_content(QWidget* parent, QString spec, QString display_settings)
    : QWidget(parent), page_spec(spec)
{
    display_record.data = bw_tag_record(display_settings).get_tag(QStringLiteral("content_dl"));
    last_content_tab = static_cast<int>(display_record.get_tag_int(QStringLiteral("last_content_tab"), 3));

    tab_widget = new QTabWidget(this);
    editor = new bw_edit(this, spec, display_record.get_tag(QStringLiteral("screens_tab")));
    tab_widget->addTab(editor, QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tab_widget);

    // The page speaks for its editor.
    connect(editor, &bw_edit::call_to_connection_signal, this, &bw_page_content::call_to_connection_signal);
    connect(editor, &bw_edit::msg_display, this, &bw_page_content::msg_display);
    connect(editor, &bw_edit::show_progress, this, &bw_page_content::show_progress);
    connect(editor, &bw_edit::move_progress, this, &bw_page_content::move_progress);
}

void bw_page_content::clear_page()
{
    current_index = -1;
}

void bw_page_content::set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*, bw_table*)
{
}

QString bw_page_content::display_settings()
{
    return QStringLiteral("<content_dl>") + display_record.data + QStringLiteral("</content_dl>\n");
}

void bw_page_content::sparkle_view_buttons()
{
}

bool bw_page_content::check_for_save(bool)
{
    // No changes are queued yet, so nothing is ever sent.
    return false;
}

void bw_page_content::update_data(QStringList, QStringList)
{
}

void bw_page_content::display_previous_content(bool)
{
}

void bw_page_content::data_available_slot(QString, QString)
{
}

void bw_page_content::upload_update(int)
{
}
