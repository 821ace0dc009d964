#pragma once

#include "bw_connect.h"
#include "bw_table.h"
#include "bw_test_reply.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class bw_test_database;
class bw_test_server;

// A connection whose clock a test can move.
class sync_test_connect : public bw_connect
{
    Q_OBJECT

public:
    using bw_connect::bw_connect;
    // The first connection of the test server on the given port, its local
    // copies in the folder (which ends with "/").
    sync_test_connect(quint16 port, const QString& folder);
    QDateTime now;      // null: the real clock
    // The real clock moved on by this many seconds (when `now` is null).
    qint64 clock_ahead_seconds = 0;
    // The connection's timers and pauses, divided by this (1: as given).
    int timer_divisor = 1;

protected:
    QDateTime current_time() const override;
    int timer_interval(int milliseconds) const override;
};

// What the synchronisation tests share: connections to the test server, the
// local tables read back, and comparisons with the server's data.
class bw_sync_fixture
{
public:
    // The connection texts of the installed application specification.
    static QString connection_strings();
    static QString connection_record(quint16 port, const QString& name = QStringLiteral("sync test"));

    // Runs the event loop until the condition holds or the time is up.
    static bool wait_for(const std::function<bool()>& condition, int milliseconds = 20000);

    // Logs on and waits until the download has ended (or the connection dropped).
    static bool log_on_and_sync(bw_connect& connection, int milliseconds = 60000);

    // Every record of a table, read by a table of our own opened on its folder: bwid -> record.
    // rows_used counts the rows that hold a record.
    static QMap<QString, QString> local_records(const QString& local_folder, const QString& table_type,
                                                qint64* rows_used = nullptr);
    // Empty when the local tables hold exactly the server's records; else what differs.
    static QString compare_with_server(const QString& local_folder, const bw_test_database& database);
    // Empty when the connection's database settings are the server's (the
    // server's version, which the log-on reply brings, aside); else both.
    static QString compare_settings(const bw_connect& connection, const bw_test_database& database);

    // The sync log stored in cache.bwc, deciphered.
    static QString stored_sync_log(bw_connect& connection);
    // table name -> max, as cache.bwc holds it (-2 when the table is not there).
    static qint64 stored_max(bw_connect& connection, const QString& table_name);

    // Lines of the editor's log (category 0) written since the last call.
    static void start_editor_log();
    static QString editor_log();

    // A record of the users table with that id and a few fields.
    static QString user_record(const QString& bwid, const QString& first_name);

    // Every file under a folder, with its size and last change, to see that nothing else moved.
    static QStringList file_listing(const QString& folder);

    // A synchronisation script of our own on the test server, for the order of
    // chunks that is hardest on crash safety: a whole download sends the sync
    // positions and the settings first and the blocks after them, dealt into
    // `packs` packs; "sync_database" answers with the changes after the
    // editor's positions (all of them for a table it has no position for).
    static void install_positions_first_script(bw_test_server& server, int packs);
    // The two replies that announce a download of `count` packs.
    static bw_test_reply packs_announced(int count);
};
