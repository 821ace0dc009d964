// A download killed at random moments: a child process logs on to the test
// server and is killed while its packs come in; a new log-on on the same
// folder must then bring the tables to exactly the server's data.
#include "bw_sync_fixture.h"
#include "bw_test_database.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
const QString users = QStringLiteral("users");

void fill_logged(bw_test_database& db, const QString& type, int count, const QString& prefix)
{
    for (int i = 0; i < count; ++i)
        db.create(type, QStringLiteral("<bwid>%1-%2</bwid><name>%3 %2</name><status>1</status><notes>%4</notes>")
                            .arg(prefix)
                            .arg(i)
                            .arg(type)
                            .arg(QString(300, QLatin1Char('n'))));
}
}

class tst_sync_crash : public QObject
{
    Q_OBJECT

private slots:
    void killed_download_is_redone_data();
    void killed_download_is_redone();
    void killed_between_the_sync_log_files_data();
    void killed_between_the_sync_log_files();
    void killed_in_a_whole_download_of_one_table_data();
    void killed_in_a_whole_download_of_one_table();

private:
    // Starts the child and kills it `delay_ms` after the server is asked for
    // pack `kill_at` (or at once when it logs on, for -1). True when killed.
    bool run_child_and_kill(bw_test_server& server, const QString& folder, int kill_at, int delay_ms);
};

bool tst_sync_crash::run_child_and_kill(bw_test_server& server, const QString& folder, int kill_at, int delay_ms)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool killed = false;
    const QMetaObject::Connection watch =
        connect(&server, &bw_test_server::request_received, this, [&](const bw_test_request& r) {
            const bool now = kill_at < 0 ? r.command.endsWith(QLatin1String("_log_on"))
                                         : r.command == QLatin1String("send_pack")
                                               && r.get(QStringLiteral("pack_number")).toInt() == kill_at;
            if (!now || killed)
                return;
            killed = true;
            QTimer::singleShot(delay_ms, &child, [&child]() { child.kill(); });
        });
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sync_crash_child"),
                {QString::number(server.port()), folder});
    const bool started = child.waitForStarted(10000);
    bw_sync_fixture::wait_for([&child]() { return child.state() == QProcess::NotRunning; }, 120000);
    disconnect(watch);
    return started && killed && child.exitStatus() == QProcess::CrashExit;
}

void tst_sync_crash::killed_download_is_redone_data()
{
    QTest::addColumn<int>("kills");
    QTest::addColumn<bool>("changes_between");
    QTest::addColumn<bool>("positions_first");

    QTest::newRow("one kill") << 1 << false << false;
    QTest::newRow("one kill, then changes on the server") << 1 << true << false;
    QTest::newRow("killed again while the redo runs") << 3 << true << false;
    QTest::newRow("many kills in a row") << 6 << false << false;
    QTest::newRow("positions before the blocks, one kill") << 1 << false << true;
    QTest::newRow("positions before the blocks, killed again and again") << 5 << true << true;
}

void tst_sync_crash::killed_download_is_redone()
{
    QFETCH(int, kills);
    QFETCH(bool, changes_between);
    QFETCH(bool, positions_first);

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);

    bw_test_server server;
    QVERIFY(server.start());
    bw_test_database& db = server.database();
    fill_logged(db, users, 700, QStringLiteral("u"));
    fill_logged(db, QStringLiteral("content_records"), 150, QStringLiteral("c"));
    fill_logged(db, QStringLiteral("accounts"), 40, QStringLiteral("ac"));
    server.sync().packs = 8;
    if (positions_first)
        bw_sync_fixture::install_positions_first_script(server, 8);

    QTemporaryDir folder;
    const QString connection_folder = folder.path() + QLatin1Char('/');
    for (int k = 0; k < kills; ++k)
    {
        // Mostly the moment a pack is asked for (the one before it just taken
        // in), otherwise a few milliseconds later, in the middle of the next.
        // With the positions first, the packs that matter most are those
        // after the positions and before the last block.
        const int kill_at = positions_first ? int(random.bounded(2, 7)) : int(random.bounded(-1, 8));
        const int delay = random.bounded(2) == 0 ? 0 : int(random.bounded(1, 6));
        qInfo("kill %d: at pack %d after %d ms", k, kill_at, delay);
        // A child that finished before the kill landed has simply synchronised.
        const bool killed = run_child_and_kill(server, connection_folder, kill_at, delay);
        qInfo("kill %d: %s", k, killed ? "killed" : "finished first");
        if (changes_between)
        {
            db.change(users, QStringLiteral("u-%1").arg(random.bounded(700)), {QStringLiteral("name")},
                      QStringLiteral("<name>changed %1</name>").arg(k));
            db.create(users, QStringLiteral("<bwid>u-late-%1</bwid><name>late</name>").arg(k));
            db.remove(QStringLiteral("content_records"), QStringLiteral("c-%1").arg(k));
        }
    }

    sync_test_connect c(server.port(), connection_folder);
    QVERIFY(bw_sync_fixture::log_on_and_sync(c, 120000));
    QCOMPARE(bw_sync_fixture::compare_with_server(c.local_data.local_folder, db), QString());
    for (const QString& type : bw_test_database::table_types())
    {
        // A table that never changed may have no position at all.
        const qint64 stored = bw_sync_fixture::stored_max(c, type);
        QCOMPARE(stored == -2 ? qint64(-1) : stored, db.max(type));
    }
}

void tst_sync_crash::killed_between_the_sync_log_files_data()
{
    QTest::addColumn<bool>("give_up");
    QTest::addColumn<int>("step");
    QTest::newRow("a give-up, after the first file") << true << 1;
    QTest::newRow("a give-up, after the second file") << true << 2;
    QTest::newRow("a whole download's first block, after the first file") << false << 1;
    QTest::newRow("a whole download's first block, after the second file") << false << 2;
}

// The sync log is two files: cache.bwc, the positions of the tables it
// vouches for, and unsettled.bwc, the tables left out to be asked for whole.
// A child leaves the users table out (it gives it up, or a whole download
// brings its first block) and is killed right after the first or the second
// file is written: the next log-on still asks for the table whole.
void tst_sync_crash::killed_between_the_sync_log_files()
{
    QFETCH(bool, give_up);
    QFETCH(int, step);

    bw_test_server server;
    QVERIFY(server.start());
    bw_test_database& db = server.database();
    fill_logged(db, users, 300, QStringLiteral("u"));
    server.sync().packs = 2;
    QTemporaryDir folder;
    const QString connection_folder = folder.path() + QLatin1Char('/');
    QString local_folder;
    {
        sync_test_connect first(server.port(), connection_folder);
        QVERIFY(bw_sync_fixture::log_on_and_sync(first));
        QCOMPARE(bw_sync_fixture::stored_max(first, users), db.max(users));
        local_folder = first.local_data.local_folder;
    }
    for (int i = 250; i < 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    // Without its settings the local copy is asked for whole.
    if (!give_up)
        QVERIFY(QFile::remove(local_folder + QStringLiteral("db.bweset")));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool pushed = false;
    connect(&child, &QProcess::readyReadStandardOutput, this, [&]() {
        if (!child.readAllStandardOutput().contains("synced") || !give_up || pushed)
            return;
        pushed = true;
        // A change far past the last: too wide a gap to fill, the table is given up.
        const bw_test_change far{users, db.max(users) + 2002, QStringLiteral("u-1"), {QStringLiteral("name")},
                                 QStringLiteral("<name>far</name>")};
        server.push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                    + bw_test_pack_builder::pack(
                        {bw_test_pack_builder::sync_chunk(users, db.db_name, {far.item()})})
                    + QStringLiteral("</bw_data>"),
                    server.last_session().session_id);
    });
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sync_crash_child"),
                {QString::number(server.port()), connection_folder, users, QString::number(step)});
    QVERIFY(child.waitForStarted(10000));
    bw_sync_fixture::wait_for([&child]() { return child.state() == QProcess::NotRunning; }, 60000);
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(pushed, give_up);

    const int whole_before = server.count(QStringLiteral("send_whole_database"));
    const int sync_before = server.count(QStringLiteral("sync_database"));
    sync_test_connect next(server.port(), connection_folder);
    QVERIFY(bw_sync_fixture::log_on_and_sync(next, 60000));
    QCOMPARE(server.count(QStringLiteral("send_whole_database")), whole_before + 1);
    QCOMPARE(server.count(QStringLiteral("sync_database")), sync_before);
    // The table left out sends no position, whatever cache.bwc still held:
    // a server that reads the sent log would pass it over.
    const QString sent_log =
        server.requests_for(QStringLiteral("send_whole_database")).last().get(QStringLiteral("editor_sync_data"));
    QVERIFY2(!sent_log.contains(QStringLiteral("<table_name>users</table_name>")), qPrintable(sent_log));
    QCOMPARE(bw_sync_fixture::compare_with_server(next.local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(next, users), db.max(users));
    QVERIFY(next.unsettled_tables.isEmpty());
}

void tst_sync_crash::killed_in_a_whole_download_of_one_table_data()
{
    QTest::addColumn<QString>("stop");     // where the child dies: "pack", "stale_block" or "settled"
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("emptied");     // every user deleted on the server
    QTest::newRow("killed while its packs come") << "pack" << 0 << false;
    QTest::newRow("killed after the first stale block goes") << "stale_block" << 1 << false;
    QTest::newRow("emptied on the server, brought as a position alone, killed after the first stale block goes")
        << "stale_block" << 1 << true;
    QTest::newRow("killed just after the table settles, after the first file") << "settled" << 1 << false;
    QTest::newRow("killed just after the table settles, after the second file") << "settled" << 2 << false;
}

// A copy of every table gives users up; the server answers the whole download
// with users alone. Killed during that download, at the removal of the stale
// blocks, or as users settles, the next log-on ends equal to the server, and
// the tables the download did not bring keep every record throughout.
void tst_sync_crash::killed_in_a_whole_download_of_one_table()
{
    QFETCH(QString, stop);
    QFETCH(int, step);
    QFETCH(bool, emptied);

    bw_test_server server;
    QVERIFY(server.start());
    bw_test_database& db = server.database();
    fill_logged(db, users, 300, QStringLiteral("u"));
    fill_logged(db, QStringLiteral("accounts"), 40, QStringLiteral("ac"));
    fill_logged(db, QStringLiteral("usergroups"), 120, QStringLiteral("ug"));
    server.sync().packs = 4;
    QTemporaryDir folder;
    const QString connection_folder = folder.path() + QLatin1Char('/');
    {
        sync_test_connect first(server.port(), connection_folder);
        QVERIFY(bw_sync_fixture::log_on_and_sync(first));
        QCOMPARE(bw_sync_fixture::compare_with_server(first.local_data.local_folder, db), QString());
    }
    for (int i = emptied ? 0 : 100; i < 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    server.sync().whole_tables = QStringList{users};

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool pushed = false;
    connect(&child, &QProcess::readyReadStandardOutput, this, [&]() {
        if (!child.readAllStandardOutput().contains("synced") || pushed)
            return;
        pushed = true;
        // A change far past the last: too wide a gap to fill, users is given up.
        const bw_test_change far{users, db.max(users) + 2002, QStringLiteral("u-1"), {QStringLiteral("name")},
                                 QStringLiteral("<name>far</name>")};
        server.push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                        + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(users, db.db_name, {far.item()})})
                        + QStringLiteral("</bw_data>"),
                    server.last_session().session_id);
    });
    const QMetaObject::Connection watch =
        connect(&server, &bw_test_server::request_received, this, [&](const bw_test_request& r) {
            if (stop == QLatin1String("pack") && pushed && r.command == QLatin1String("send_pack")
                && r.get(QStringLiteral("pack_number")).toInt() == 1)
                child.kill();
        });
    // A child stopped at the pack gets a stop it never reaches.
    const bool at_pack = stop == QLatin1String("pack");
    QStringList arguments{QString::number(server.port()), connection_folder, users, QString::number(at_pack ? 99 : step)};
    if (!at_pack)
        arguments.append(stop);
    const int whole_at_start = server.count(QStringLiteral("send_whole_database"));
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sync_crash_child"), arguments);
    QVERIFY(child.waitForStarted(10000));
    bw_sync_fixture::wait_for([&child]() { return child.state() == QProcess::NotRunning; }, 60000);
    disconnect(watch);
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(pushed);
    QCOMPARE(server.count(QStringLiteral("send_whole_database")), whole_at_start + 1);

    const int whole_before = server.count(QStringLiteral("send_whole_database"));
    const int sync_before = server.count(QStringLiteral("sync_database"));
    sync_test_connect next(server.port(), connection_folder);
    QVERIFY(bw_sync_fixture::log_on_and_sync(next, 60000));
    if (stop == QLatin1String("settled"))
    {
        // The table's entry is kept, or the table is asked for whole.
        const bool whole = server.count(QStringLiteral("send_whole_database")) == whole_before + 1;
        QVERIFY(whole
                || (server.count(QStringLiteral("sync_database")) == sync_before + 1
                    && server.requests_for(QStringLiteral("sync_database"))
                           .last()
                           .message.contains(QStringLiteral("<table_name>users</table_name>"))));
    }
    else
        QCOMPARE(server.count(QStringLiteral("send_whole_database")), whole_before + 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(next.local_data.local_folder, db), QString());
    for (const QString& type : bw_test_database::table_types())
    {
        const qint64 stored = bw_sync_fixture::stored_max(next, type);
        QCOMPARE(stored == -2 ? qint64(-1) : stored, db.max(type));
    }
    QVERIFY(next.unsettled_tables.isEmpty());
}

QTEST_MAIN(tst_sync_crash)
#include "tst_sync_crash.moc"
