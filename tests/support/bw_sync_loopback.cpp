/*
 * Starts a test server with known records, logs an editor connection on to it in a fresh folder
 * and confirms that the first sync left both equal. Members stay set after a failure, so stop also
 * clears a start that went wrong.
 */
#include "bw_sync_loopback.h"

QString bw_sync_loopback::start_synced(int accounts)
{
    server = std::make_unique<bw_test_server>();
    if (!server->start())
        return QStringLiteral("the test server did not start");
    bw_test_database& db = server->database();
    for (int i = 1; i <= 300; ++i)
        db.create(QStringLiteral("users"),
                  bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    for (int i = 1; i <= accounts; ++i)
        db.create(QStringLiteral("accounts"), QStringLiteral("<bwid>ac-%1</bwid><name>Account %1</name><status>1</status>").arg(i));
    for (int i = 1; i <= 120; ++i)
        db.create(QStringLiteral("usergroups"), QStringLiteral("<bwid>ug-%1</bwid><name>Group %1</name><status>1</status>").arg(i));
    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    if (!bw_sync_fixture::log_on_and_sync(*c))
        return QStringLiteral("the log-on did not end synchronised");
    const QString differs = bw_sync_fixture::compare_with_server(c->local_data.local_folder, db);
    if (!differs.isEmpty())
        return QStringLiteral("the first sync differs from the server: ") + differs;
    return QString();
}

void bw_sync_loopback::stop()
{
    // The connection works on both the server and the folder, so it goes first; resetting an empty
    // pointer does nothing.
    c.reset();
    server.reset();
    folder.reset();
}
