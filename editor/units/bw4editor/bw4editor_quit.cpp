// The quit sequence: saving the layout and connections, logging off every
// connection and ending the event loop once they are down.
#include "bw4editor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include "bw_connect.h"
#include "bw_dock.h"
#include "bw_message.h"
#include "bw_quit_progress.h"
#include "bw_server.h"

void bw4editor::closeEvent(QCloseEvent* event)
{
    // The window itself never closes: the quit sequence ends the event loop.
    event->ignore();
    // A failed start ends on its own and must not save what it never read;
    // a quit already under way has written the configuration once.
    if (quitting || exit_status != 0)
        return;

    bool just_sent = false;
    for (bw_dock* dock : docks)
        if (dock->check_for_save(true))
            just_sent = true;
    if (just_sent) {
        QTimer::singleShot(500, this, &bw4editor::quit_action);
        return;
    }
    quitting = true;

    if (message_box)
        message_box->show_text(QString());
    if (local_server)
        local_server->close();

    if (windowState() & Qt::WindowMaximized) {
        configuration.set_tag_int(QStringLiteral("window_maximized"), 1);
    } else {
        configuration.set_tag_int(QStringLiteral("window_maximized"), 0);
        configuration.set_tag_int(QStringLiteral("window_width"), width());
        configuration.set_tag_int(QStringLiteral("window_height"), height());
        configuration.set_tag_int(QStringLiteral("window_left"), pos().x());
        configuration.set_tag_int(QStringLiteral("window_top"), pos().y());
    }
    configuration.set_tag(QStringLiteral("all_docks"), dock_layout_text());
    configuration.set_tag(QStringLiteral("db_connections"), connection_list_text());
    write_configuration();

    for (bw_connect* connection : connections) {
        if (connection->local_data.is_local)
            continue;
        connect(connection, &bw_connect::connection_update, this, &bw4editor::try_quit);
        // A deleted connection finishes its own log-off; logging it off for
        // quit would make an ordinary connection of it again.
        if (connection->state == deleted || connection->state == disconnecting_for_delete)
            continue;
        connection->change_state(disconnected_for_quit);
    }
    for (bw_dock* dock : docks)
        dock->get_connection_state();
    try_quit();

    auto* progress = new bw_quit_progress(this, specification.get_tag(QStringLiteral("quit_progress_dialog_title")));
    progress->setModal(true);
    progress->show();
}

QString bw4editor::dock_layout_text()
{
    QString text;
    if (docks.isEmpty())
        return text;
    bw_dock* base = docks.first();
    text = QStringLiteral("<base_dock_last_connection>") + base->connection_id +
           QStringLiteral("</base_dock_last_connection>") + QStringLiteral("\n<base_dock_display>\n") +
           base->display_settings() + QStringLiteral("\n</base_dock_display>");
    for (int n = 1; n < docks.size(); ++n) {
        bw_dock* dock = docks.at(n);
        text += QStringLiteral("\n<bw_dock>");
        if (dock->isFloating()) {
            text += QStringLiteral("<docked>0</docked><height>") + QString::number(dock->height()) +
                    QStringLiteral("</height><width>") + QString::number(dock->width()) +
                    QStringLiteral("</width><x>") + QString::number(dock->pos().x()) + QStringLiteral("</x><y>") +
                    QString::number(dock->pos().y()) + QStringLiteral("</y>");
        } else {
            text += QStringLiteral("<docked>1</docked>");
        }
        text += QStringLiteral("\n<last_connection>") + dock->connection_id + QStringLiteral("</last_connection>") +
                QStringLiteral("\n<dock_display>\n") + dock->display_settings() +
                QStringLiteral("\n</dock_display>") + QStringLiteral("\n</bw_dock>");
        dock->show_first_page();
    }
    return text;
}

QString bw4editor::connection_list_text()
{
    QString text = QStringLiteral("\n");
    for (bw_connect* connection : connections) {
        // One still logging off for delete is on its way to deleted.
        if (connection->state == deleted || connection->state == disconnecting_for_delete ||
            connection->local_data.is_local)
            continue;
        bw_tag_record& record = connection->connection_record;
        if (connection->local_data.db_settings.get_tag_int(QStringLiteral("editor_do_not_save_password")) == 1 &&
            !record.get_tag(QStringLiteral("username")).contains(QStringLiteral("(s)")))
            record.set_tag(QStringLiteral("remember_password"), QStringLiteral("1"));
        if (record.get_tag_int(QStringLiteral("remember_password")) == 1)
            record.set_tag(QStringLiteral("password"), QString());
        text += QStringLiteral("<connection>") + record.data + QStringLiteral("</connection>\n");
    }
    return text;
}

void bw4editor::write_configuration()
{
    if (configuration_unreadable) {
        bw_tag_record().write_log(
            log_warning, QStringLiteral("configuration.bwc was not written: the stored one did not decipher"),
            log_editor);
        return;
    }
    bw_tag_record::write_file_atomically(data_folder + QStringLiteral("configuration.bwc"),
                                         cipher.encrypt_text(configuration.data).toUtf8());
}

void bw4editor::try_quit()
{
    // Only the editor that holds the local server owns the paste file; a
    // start that failed may stand beside one that runs.
    if (local_server)
        delete_paste_file();
    for (bw_connect* connection : connections) {
        if (connection->local_data.is_local)
            continue;
        switch (connection->state) {
        case disconnecting_for_delete:
        case disconnecting_for_quit:
        case disconnecting:
        case connecting:
        case connected:
            return;
        default:
            break;
        }
    }
    qInstallMessageHandler(nullptr);
    QTimer::singleShot(100, this, &bw4editor::end_event_loop);
}

void bw4editor::end_event_loop()
{
    // Events also run before the program entry's event loop starts (while it
    // waits for the window to be shown), and an exit asked for then would be
    // forgotten by the loop; the program entry looks at this flag first.
    loop_end_requested = true;
    QCoreApplication::exit(exit_status);
}
