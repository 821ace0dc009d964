/*
 * Sends synchronisation updates about record changes to the test server's logged-on sessions. A
 * change already made is echoed to its sender and, when the switch kept in a child object of the
 * server is on, to the other sessions too. Deletions and creations are first made in the server's
 * database, whose returned log number is turned into one update that goes to every logged-on
 * session, whatever the switch says.
 */
#include "bw_test_server_relay.h"

#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

bw_test_server_relay::bw_test_server_relay(bw_test_server& server) : QObject(&server)
{
    setObjectName(QStringLiteral("bw_test_server_relay"));
}

bw_test_server_relay& bw_test_server_relay::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_relay*>(QStringLiteral("bw_test_server_relay"),
                                                        Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_relay(server);
    return *own;
}

void bw_test_server_relay::push_update(bw_test_server& server, const QString& update, const QString& sender_session)
{
    server.push(update, sender_session);
    auto* own = server.findChild<bw_test_server_relay*>(QStringLiteral("bw_test_server_relay"),
                                                        Qt::FindDirectChildrenOnly);
    // The object is looked up here without of(), so a server whose relaying was never set up gains
    // no child and acts as if `on` were false.
    if (!own || !own->on)
        return;
    for (const bw_test_session& session : server.sessions())
    {
        // The sender had its copy from the push above and would otherwise get the update twice.
        if (session.logged_on && session.session_id != sender_session)
            server.push(update, session.session_id);
    }
}

void bw_test_server_relay::delete_record(bw_test_server& server, const QString& table_type, const QString& bwid)
{
    push_to_all(server, table_type, server.database().remove(table_type, bwid));
}

void bw_test_server_relay::create_record(bw_test_server& server, const QString& table_type, const QString& record)
{
    push_to_all(server, table_type, server.database().create(table_type, record));
}

void bw_test_server_relay::push_to_all(bw_test_server& server, const QString& table_type, qint64 logged)
{
    const QString update = bw_test_pack_builder::sync_update_message(server.database(), table_type, {logged});
    for (const bw_test_session& session : server.sessions())
    {
        if (session.logged_on)
            server.push(update, session.session_id);
    }
}
