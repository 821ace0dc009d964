#pragma once

#include <QObject>
#include <QString>

class bw_test_server;

// Relaying of the administration pages' changes, as a server serving several
// editors does: with `on`, the synchronisation update that echoes a change to
// its sender also goes to every other logged-on session. Off, only the sender
// hears of its change. The setting lives in one child object of the server
// (of()).
class bw_test_server_relay : public QObject
{
    Q_OBJECT

public:
    bool on = false;

    static bw_test_server_relay& of(bw_test_server& server);

    // Pushes a change's synchronisation update to the sender's session and,
    // when relaying, to each other logged-on session.
    static void push_update(bw_test_server& server, const QString& update, const QString& sender_session);

    // Deletes a record on the server, as a colleague's deletion does, and
    // pushes its "delete_record" change to every logged-on session.
    static void delete_record(bw_test_server& server, const QString& table_type, const QString& bwid);

    // Creates a record on the server, as a colleague's new record, and
    // pushes its change to every logged-on session.
    static void create_record(bw_test_server& server, const QString& table_type, const QString& record);

private:
    explicit bw_test_server_relay(bw_test_server& server);
    // The change logged as `logged` pushed to every logged-on session.
    static void push_to_all(bw_test_server& server, const QString& table_type, qint64 logged);
};
