/*
 * Builds three log viewers from one spec, each in its own tab. Their commands and messages go out
 * again as the page's own signals, so a listener needs to connect only to the page. Clearing
 * resets the viewers in place, which keeps those connections.
 */
#include "bw_page_logs.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "bw_log_view.h"
#include "bw_table_widget.h"

bw_page_logs::bw_page_logs(QWidget* parent, QString spec)
    : QWidget(parent), page_spec(spec)
{
    tabs = new QTabWidget(this);
    const QString tab_label = page_spec.get_tag(QStringLiteral("logs_tab_label"));
    for (int i = 0; i < 3; ++i)
    {
        auto* view = new bw_log_view(tabs, spec, i);
        connect(view, &bw_log_view::call_to_connection_signal, this, &bw_page_logs::call_to_connection_signal);
        connect(view, &bw_log_view::msg_display, this, &bw_page_logs::msg_display);
        // Numbered, so that three open logs can be told apart.
        tabs->addTab(view, tab_label + QLatin1Char(' ') + QString::number(i + 1));
        log_views.append(view);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
}

void bw_page_logs::clear_page()
{
    for (const QPointer<bw_log_view>& view : qAsConst(log_views))
    {
        // The list holds guarded pointers, so a viewer deleted elsewhere reads as null.
        if (!view)
            continue;
        // A box that is missing or empty has no first entry to go back to.
        if (view->log_type.combo_box && view->log_type.combo_box->count() > 0)
            view->log_type.combo_box->setCurrentIndex(0);
        view->filter_control.clear();
        view->view_tick.clear();
        // The rows stay, emptied; the filter in force and the day lists stay too.
        if (view->table)
            view->table->clearContents();
    }
}
