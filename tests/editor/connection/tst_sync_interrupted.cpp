// Downloads and gaps that a server interrupts, over loopback against the
// test server: a position pushed too far ahead of the editor's, a download
// failed by wrong packs, stopped by an error or by a closed connection, and
// the log-on that follows in the same run. Each ends with the local tables
// equal to the server's, or with the table given up and asked for whole.
#include "bw_sync_fixture.h"
#include "bw_sync_loopback.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString users = QStringLiteral("users");
const QString groups = QStringLiteral("usergroups");

constexpr int max_missing_numbers = 2000;
}

// The server, the folder and the editor connection (`server`, `folder`, `c`)
// come from the shared loopback start.
class tst_sync_interrupted : public QObject, private bw_sync_loopback
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void position_too_far_ahead_gives_the_table_up_data();
    void position_too_far_ahead_gives_the_table_up();
    void download_cut_off_leaves_its_tables_given_up_data();
    void download_cut_off_leaves_its_tables_given_up();
};

// 300 users and 120 user groups, synced into a new folder.
void tst_sync_interrupted::init()
{
    QCOMPARE(start_synced(0), QString());
}

void tst_sync_interrupted::cleanup()
{
    stop();
}

void tst_sync_interrupted::position_too_far_ahead_gives_the_table_up_data()
{
    QTest::addColumn<bool>("with_block");
    QTest::newRow("block 0 pushed with a position past a gap too wide") << true;
    QTest::newRow("a position pushed alone past a gap too wide") << false;
}

// 250 users deleted and more changes than a gap may hold made on the server,
// none pushed; then its new position comes outside a download: the changes
// between cannot be asked for one by one, so users is given up and asked for
// whole, never settled again with its stale blocks.
void tst_sync_interrupted::position_too_far_ahead_gives_the_table_up()
{
    QFETCH(bool, with_block);
    bw_test_database& db = server->database();
    for (int i = 51; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    for (int i = 0; i <= max_missing_numbers; ++i)
        db.change(users, QStringLiteral("u-%1").arg(1 + i % 50), {QStringLiteral("first_name")},
                  QStringLiteral("<first_name>Far %1</first_name>").arg(i));
    server->sync().trimmed_below[users] = db.max(users);
    bw_test_pack_builder builder(&server->cipher());
    QStringList chunks;
    if (with_block)
        chunks << bw_test_pack_builder::table_chunk(users, 0, builder.block(db, users, 0, bw_test_sync::line_form::enciphered));
    chunks << bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)));
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>") + bw_test_pack_builder::pack(chunks)
                         + QStringLiteral("</bw_data>")));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) > whole_before && !c->synchronising
               && server->idle() && c->unsettled_tables.isEmpty();
    }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 50);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
}

void tst_sync_interrupted::download_cut_off_leaves_its_tables_given_up_data()
{
    QTest::addColumn<QString>("cut");
    QTest::newRow("an error instead of the second pack") << QStringLiteral("error");
    QTest::newRow("wrong pack numbers until the download fails") << QStringLiteral("wrong");
}

// 250 users deleted on the server; the log-on's download brings users block 0
// and is then cut off, and the user logs on again in the same run. That
// download brings only the user groups: users, whose other blocks are stale,
// stays given up (named in unsettled.bwc, out of cache.bwc) for the next
// log-on to ask for whole, not settled by what the cut-off download brought.
void tst_sync_interrupted::download_cut_off_leaves_its_tables_given_up()
{
    QFETCH(QString, cut);
    bw_test_database& db = server->database();
    for (int i = 51; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    c->change_state(6);
    QVERIFY(bw_sync_fixture::wait_for([&]() { return c->state == disconnected; }));
    bw_test_pack_builder builder(&server->cipher());
    const QString first = QStringLiteral("<cmd>data_package</cmd><pack_number>0</pack_number><bw_data>")
                          + bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(
                              users, 0, builder.block(db, users, 0, bw_test_sync::line_form::enciphered))})
                          + QStringLiteral("</bw_data>");
    server->queue_reply(QStringLiteral("sync_database"),
                        bw_test_reply::of({QStringLiteral("<cmd>sync_request_being_prepared</cmd>"),
                                           QStringLiteral("<cmd>download_packets_available</cmd><number_of_packs>2</number_of_packs>")}));
    server->queue_reply(QStringLiteral("send_pack"), bw_test_reply::message(first));
    for (int i = 0; i < (cut == QLatin1String("error") ? 1 : 6); ++i)
        server->queue_reply(QStringLiteral("send_pack"),
                            bw_test_reply::message(cut == QLatin1String("error")
                                                       ? QStringLiteral("<cmd>error</cmd><explanation>stopped</explanation>")
                                                       : QString(first).replace(QStringLiteral("<pack_number>0<"),
                                                                                QStringLiteral("<pack_number>5<"))));
    QVERIFY(!bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(c->unsettled_tables.contains(users));

    server->sync().whole_tables = QStringList{groups};
    QVERIFY(bw_sync_fixture::wait_for([&]() { return c->state == disconnected; }));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return !c->synchronising && server->idle(); }));
    QVERIFY2(c->unsettled_tables.contains(users), qPrintable(c->unsettled_tables.join(QLatin1Char(','))));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(-2));

    // The next log-on asks for it whole and brings it.
    server->sync().whole_tables.clear();
    c->change_state(6);
    QVERIFY(bw_sync_fixture::wait_for([&]() { return c->state == disconnected; }));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return !c->synchronising && server->idle() && c->unsettled_tables.isEmpty(); }));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

QTEST_MAIN(tst_sync_interrupted)
#include "tst_sync_interrupted.moc"
