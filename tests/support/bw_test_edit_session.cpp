// The shared editor-test session: server contents, log-on and the page.
#include "bw_test_edit_session.h"

#include "bw_edit.h"
#include "bw_test_database.h"

QString bw_test_edit_session::default_user()
{
    return QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name><last_name>Lee</last_name>"
                          "<username>ann</username>");
}

bool bw_test_edit_session::start_server(const QString& record, const QStringList& screens,
                                        const QString& user_details)
{
    // Replaces any server of an earlier call, so records never carry over from one start to the
    // next.
    server = std::make_unique<bw_test_server>();
    if (!server->start())
        return false;
    server->log_on().user_details = user_details.isEmpty() ? default_user() : user_details;
    bw_test_database& db = server->database();
    // set_record does not log, so the tables keep a max of -1 and the records reach the editor by
    // the whole download, not as changes.
    db.set_record(QStringLiteral("content_records"), record);
    for (const QString& s : screens)
        db.set_record(QStringLiteral("content_edit"), s);
    server->sync().packs = 1;
    return true;
}

bool bw_test_edit_session::open_page(const QString& spec, const QString& display, bool with_replies, QSize size)
{
    // show_page uses the page without a check, and log_on makes it only once the synchronisation
    // has succeeded.
    if (!log_on(spec, display, with_replies))
        return false;
    show_page(size);
    return true;
}

bool bw_test_edit_session::log_on(const QString& spec, const QString& display, bool with_replies)
{
    // The folder comes first because the connection is given its path; start_server must have made
    // the server by now.
    folder = std::make_unique<QTemporaryDir>();
    connection = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    if (!bw_sync_fixture::log_on_and_sync(*connection))
        return false;
    // Made after the download, so the page receives none of its signals and takes the data from
    // the connection's tables in show().
    page = new_page(spec, display, with_replies);
    return true;
}

std::unique_ptr<bw_test_content_page> bw_test_edit_session::new_page(const QString& spec, const QString& display,
                                                                      bool with_replies) const
{
    auto made = std::make_unique<bw_test_content_page>(spec, display, QStringLiteral("Content"));
    made->editable = true;
    // Without replies the page stands alone: its calls do not reach the connection, and neither
    // replies nor data changes come back to it.
    if (with_replies)
    {
        QObject::connect(made.get(), &bw_test_content_page::call_to_connection_signal, connection.get(),
                         &bw_connect::send);
        QObject::connect(connection.get(), &bw_connect::data_available_signal, made.get(),
                         &bw_test_content_page::data_available_slot);
        QObject::connect(connection.get(), &bw_connect::data_change_signal, made.get(),
                         &bw_test_content_page::update_data);
    }
    return made;
}

void bw_test_edit_session::show_page(QSize size)
{
    show(*page, size);
}

void bw_test_edit_session::show(bw_test_content_page& shown, QSize size) const
{
    shown.editor->data_folder = connection->local_data.local_folder;
    // As the dock sets it for a server's connection.
    shown.editor->server_connection = true;
    // Everything passed here is read from the connection as it is now, so a page shown later
    // starts with the changes received in between.
    shown.set_up_for_user(connection->local_data.db_settings.data, connection->user_type,
                          connection->user_details.data, connection->content_records_table,
                          connection->content_edit_table);
    shown.resize(size);
    shown.show();
}

std::unique_ptr<bw_test_content_page> bw_test_edit_session::another_view(const QString& spec, QSize size) const
{
    // Always wired for replies, so this view and a first page wired the same way both hear each
    // signal of the one connection. The caller owns the view.
    std::unique_ptr<bw_test_content_page> view = new_page(spec, QString(), true);
    show(*view, size);
    return view;
}

void bw_test_edit_session::close_session()
{
    // Users go before what they use: the page before its connection, the connection before its
    // server, and the folder last, since QTemporaryDir deletes the local copies with it. Resetting
    // an empty pointer does nothing, so a second call is harmless.
    page.reset();
    connection.reset();
    server.reset();
    folder.reset();
}
