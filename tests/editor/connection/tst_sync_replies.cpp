// Replies a server may send during synchronisation, over loopback against
// the test server: a whole download started again, block numbers left out,
// blocks beside a moved position, refused and split answers to
// missing_sync_data, a table given up at the end of a whole download, a
// download built pack by pack, a log that begins past the editor's position.
// Each ends with the local tables equal to the server's.
#include "bw_sync_fixture.h"
#include "bw_sync_loopback.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_users_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
const QString users = QStringLiteral("users");
const QString accounts = QStringLiteral("accounts");
const QString groups = QStringLiteral("usergroups");

constexpr int max_missing_numbers = 2000;

QString data_package(int number, const QString& pack)
{
    return QStringLiteral("<cmd>data_package</cmd><pack_number>%1</pack_number><bw_data>%2</bw_data>")
        .arg(number)
        .arg(pack);
}

bw_test_reply download_started(int packs)
{
    return bw_test_reply::of({QStringLiteral("<cmd>sync_request_being_prepared</cmd>"),
                              QStringLiteral("<cmd>download_packets_available</cmd><number_of_packs>%1</number_of_packs>")
                                  .arg(packs)});
}

QString change_item(const QString& bwid, qint64 log_num)
{
    return QStringLiteral("<bwid>%1</bwid><log_num>%2</log_num><tags_changed><tag>first_name</tag></tags_changed>"
                          "<data_changed><first_name>Far</first_name></data_changed>")
        .arg(bwid)
        .arg(log_num);
}
}

// The server, the folder and the editor connection (`server`, `folder`, `c`)
// come from the shared loopback start.
class tst_sync_replies : public QObject, private bw_sync_loopback
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void whole_download_started_again_forgets_what_it_brought();
    void block_number_left_out_keeps_the_numbering();
    void blocks_beside_a_moved_position_ask_for_the_gap_data();
    void blocks_beside_a_moved_position_ask_for_the_gap();
    void refused_missing_request_is_asked_again_data();
    void refused_missing_request_is_asked_again();
    void missing_answer_in_two_replies_data();
    void missing_answer_in_two_replies();
    void given_up_table_is_not_asked_change_by_change();
    void table_given_up_at_the_end_of_a_whole_download_comes_whole();
    void download_built_pack_by_pack_keeps_pushed_changes();
    void min_past_the_position_gives_the_table_up();
    void whole_download_started_again_replays_nothing_of_the_first_start();
    void answers_told_apart_data();
    void answers_told_apart();
    void change_applied_before_blocks_without_a_position_comes_again();
    void change_pushed_after_its_block_was_built_is_kept_data();
    void change_pushed_after_its_block_was_built_is_kept();
    void record_created_while_its_table_comes_with_no_block_is_kept();
    void error_while_a_pack_waits_ends_the_download();
    void pack_left_unanswered_behind_a_push_ends_the_download();
    void pack_never_sent_after_another_answer_data();
    void pack_never_sent_after_another_answer();
    void record_in_two_blocks_keeps_the_later_row();
    void settings_change_during_a_whole_download_is_kept_data();
    void settings_change_during_a_whole_download_is_kept();
    void settings_change_without_a_record_makes_none();
    void min_one_past_the_position_data();
    void min_one_past_the_position();

private:
    // A change far past the last: users is given up and asked for whole.
    bool push_users_gap();
    QString users_block(qint64 number) const;
    // The first request for pack 1 makes the server change u-5 and push it.
    void push_u5_before_pack_1(qint64* pushed);
    // The whole download after `whole_before` ends with u-5 as pushed, every
    // table settled and equal to the server's.
    void check_pushed_u5_kept(int whole_before, const qint64& pushed);
};

// 300 users, 40 accounts and 120 user groups, synced into a new folder.
void tst_sync_replies::init()
{
    QCOMPARE(start_synced(40), QString());
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 300);
    bw_sync_fixture::start_editor_log();
}

void tst_sync_replies::cleanup()
{
    stop();
}

bool tst_sync_replies::push_users_gap()
{
    return server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                        + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                            users, server->database().db_name,
                            {change_item(QStringLiteral("u-1"), server->database().max(users) + max_missing_numbers + 2)})})
                        + QStringLiteral("</bw_data>"));
}

QString tst_sync_replies::users_block(qint64 number) const
{
    bw_test_pack_builder builder(&server->cipher());
    return bw_test_pack_builder::table_chunk(
        users, number, builder.block(server->database(), users, number, bw_test_sync::line_form::enciphered));
}

void tst_sync_replies::push_u5_before_pack_1(qint64* pushed)
{
    connect(server.get(), &bw_test_server::request_received, this, [this, pushed](const bw_test_request& r) {
        if (*pushed >= 0 || r.command != QLatin1String("send_pack") || r.get(QStringLiteral("pack_number")) != QLatin1String("1"))
            return;
        bw_test_database& db = server->database();
        *pushed = db.change(users, QStringLiteral("u-5"), {QStringLiteral("first_name")},
                            QStringLiteral("<first_name>Pushed</first_name>"));
        server->push(bw_test_pack_builder::sync_update_message(db, users, {*pushed}));
    });
}

void tst_sync_replies::check_pushed_u5_kept(int whole_before, const qint64& pushed)
{
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && pushed >= 0
               && !c->synchronising && server->idle() && server->count(QStringLiteral("send_status_info")) >= 2;
    }));
    QVERIFY(c->users_table);
    QVERIFY(c->users_table->get_record(QStringLiteral("u-5")).contains(QStringLiteral("Pushed")));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), pushed);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, server->database()), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

// The server starts its whole download of users again after the first pack
// (its users shrank from 300 to 50 in between): the blocks 1 and 2 of the
// first start are not what the download brought, and go.
void tst_sync_replies::whole_download_started_again_forgets_what_it_brought()
{
    bw_test_database& db = server->database();
    const QString position_first =
        bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)));
    server->set_packs({bw_test_pack_builder::pack({users_block(0), users_block(1), users_block(2)}),
                       bw_test_pack_builder::pack({position_first})});
    QStringList second;
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (second.isEmpty() && n == 1)
        {
            for (int i = 51; i <= 300; ++i)
                db.remove(users, QStringLiteral("u-%1").arg(i));
            second = QStringList{bw_test_pack_builder::pack({users_block(0)}),
                                 bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(
                                     users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)))})};
            return download_started(second.size());
        }
        const QStringList& packs = second.isEmpty() ? server->packs() : second;
        return bw_test_reply::message(data_package(n, packs.value(n)));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !second.isEmpty()
               && !c->synchronising && server->count(QStringLiteral("send_status_info")) >= 2;
    }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 50);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QVERIFY(c->unsettled_tables.isEmpty());
}

// Blocks 0 and 2 come, 1 does not (its rows were deleted): an empty block 1
// keeps block 2 where a reader finds it.
void tst_sync_replies::block_number_left_out_keeps_the_numbering()
{
    bw_test_database& db = server->database();
    const QString block_two = users_block(2);
    for (int i = 101; i <= 200; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    server->set_packs({bw_test_pack_builder::pack({users_block(0), block_two}),
                       bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(
                           users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)))})});
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising
               && server->count(QStringLiteral("send_status_info")) >= 2;
    }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 200);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->users_table && !c->users_table->get_record(QStringLiteral("u-300")).isEmpty());
    QVERIFY(c->unsettled_tables.isEmpty());
    // A fresh start reads the same.
    c.reset();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_replies::blocks_beside_a_moved_position_ask_for_the_gap_data()
{
    QTest::addColumn<bool>("pushed");
    QTest::newRow("pushed: block 0 and a position 251 numbers ahead") << true;
    QTest::newRow("the answer to sync_database: block 0 and a position 251 numbers ahead") << false;
}

// 250 users deleted and one changed on the server, then block 0 and the new
// position arrive outside a whole download: the deletions are asked for,
// not taken as made.
void tst_sync_replies::blocks_beside_a_moved_position_ask_for_the_gap()
{
    QFETCH(bool, pushed);
    bw_test_database& db = server->database();
    if (!pushed)
        c.reset();
    for (int i = 51; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    db.change(users, QStringLiteral("u-5"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Moved</first_name>"));
    const QString pack = bw_test_pack_builder::pack(
        {users_block(0),
         bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)))});
    if (pushed)
        QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>") + pack + QStringLiteral("</bw_data>")));
    else
    {
        server->set_packs({pack});
        c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
        QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    }
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("missing_sync_data")) > 0 && !c->synchronising
               && bw_sync_fixture::stored_max(*c, users) == db.max(users);
    }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 50);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

void tst_sync_replies::refused_missing_request_is_asked_again_data()
{
    QTest::addColumn<int>("refusals");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("whole");
    QTest::newRow("refused once, then answered") << 1 << 2 << false;
    QTest::newRow("refused every time: the table comes whole") << 10 << 3 << true;
}

// A missing_sync_data answered with "error" is asked for again after a pause,
// a bounded number of times, then the table is asked for whole; the warning
// that the changes have been asked for again comes only when they were.
void tst_sync_replies::refused_missing_request_is_asked_again()
{
    QFETCH(int, refusals);
    QFETCH(int, requests);
    QFETCH(bool, whole);
    bw_test_database& db = server->database();
    c->timer_divisor = 100;
    QList<qint64> numbers;
    for (int i = 0; i < 20; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 9), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    for (int i = 0; i < refusals; ++i)
        server->queue_reply(QStringLiteral("missing_sync_data"),
                            bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>busy</explanation>")));
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QStringList shown;
    const QMetaObject::Connection watch =
        connect(c.get(), &bw_connect::warning_message, this, [&shown](const QString& w) { shown.append(w); });
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, numbers.mid(15))));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("missing_sync_data")) == requests && !c->synchronising
               && server->count(QStringLiteral("send_whole_database")) == whole_before + (whole ? 1 : 0)
               && bw_sync_fixture::stored_max(*c, users) == db.max(users);
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
    QTest::qWait(50);
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), requests);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
    // Each refusal's text reaches the person.
    disconnect(watch);
    QCOMPARE(shown.filter(QStringLiteral("busy")).size(), std::min(refusals, requests));

    // Nothing missing is left: 121 s later nothing claims to have been asked for again.
    QStringList warnings;
    connect(c.get(), &bw_connect::warning_message, this, [&](const QString& w) { warnings.append(w); });
    c->now = QDateTime::currentDateTime().addSecs(121);
    c->activity_timer_slot();
    c->now = QDateTime();
    const QString problem = bw_tag_record(bw_sync_fixture::connection_strings()).get_tag(QStringLiteral("sync_problem_warning"));
    QVERIFY(!warnings.join(QString()).contains(problem));
}

void tst_sync_replies::missing_answer_in_two_replies_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("answered in one reply") << false;
    QTest::newRow("answered in two replies") << true;
}

// An answer that comes in two replies is not taken for changes the server
// has lost: the table is not downloaded whole.
void tst_sync_replies::missing_answer_in_two_replies()
{
    QFETCH(bool, split);
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    for (int i = 0; i < 12; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 7), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    // One chunk a change, as a server answers.
    const auto answer = [&](const QList<qint64>& part) {
        QString text = QStringLiteral("<cmd>sync_missing_data</cmd>");
        for (const qint64 n : part)
            text += bw_test_pack_builder::sync_chunk_of(db, users, {n});
        return text;
    };
    const QList<qint64> missing = numbers.mid(0, 10);
    const QString first = answer(missing.mid(0, split ? 5 : 10));
    const QString second = answer(missing.mid(5));
    server->queue_reply(QStringLiteral("missing_sync_data"),
                        split ? bw_test_reply::of({first, second}) : bw_test_reply::message(first));
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, numbers.mid(10))));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_sync_fixture::stored_max(*c, users) == db.max(users) && !c->synchronising && server->idle();
    }));
    QTest::qWait(50);
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before);
    // The rest comes before the pause is over: nothing is asked again.
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

// Users has missing numbers asked for and unanswered when a push under
// another database name gives users up: its numbers are not asked again.
void tst_sync_replies::given_up_table_is_not_asked_change_by_change()
{
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    for (int i = 0; i < 6; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    server->queue_reply(QStringLiteral("missing_sync_data"), bw_test_reply::none());
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, numbers.mid(5))));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->count(QStringLiteral("missing_sync_data")) == 1; }));
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             users, QStringLiteral("other_db"), {change_item(QStringLiteral("u-1"), max_missing_numbers + 5)})})
                         + QStringLiteral("</bw_data>")));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising
               && server->idle();
    }));
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// Users given up and brought whole; its position chunk holds the whole log,
// with accounts more than 2,000 changes ahead of the editor: accounts is
// given up by the end of the download and asked for whole in the same session.
void tst_sync_replies::table_given_up_at_the_end_of_a_whole_download_comes_whole()
{
    bw_test_database& db = server->database();
    for (int i = 0; i <= max_missing_numbers; ++i)
        db.change(accounts, QStringLiteral("ac-%1").arg(1 + i % 40), {QStringLiteral("name")},
                  QStringLiteral("<name>Unpushed %1</name>").arg(i));
    server->sync().whole_tables = QStringList{users};
    server->sync().positions = bw_test_sync::position_form::whole_log;
    int whole_asked = 0;
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (r.command == QLatin1String("send_whole_database") && ++whole_asked == 2)
            server->sync().whole_tables = QStringList{accounts};
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 2 && !c->synchronising
               && server->idle() && c->unsettled_tables.isEmpty();
    }));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(*c, accounts), db.max(accounts));
    QVERIFY(c->accounts_table && c->accounts_table->get_record(QStringLiteral("ac-1")).contains(QStringLiteral("Unpushed")));
}

// The server builds each pack when it is asked for: a change to u-5, whose
// block came in the first pack, is pushed before the second, which carries
// the position past it. The change is applied over the older block.
void tst_sync_replies::download_built_pack_by_pack_keeps_pushed_changes()
{
    bw_test_database& db = server->database();
    server->set_packs({bw_test_pack_builder::pack({users_block(0), users_block(1), users_block(2)}), QString()});
    qint64 pushed = -1;
    push_u5_before_pack_1(&pushed);
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        const QString pack = n == 0 ? server->packs().value(0)
                                    : bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(
                                          users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)))});
        return bw_test_reply::message(data_package(n, pack));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    check_pushed_u5_kept(whole_before, pushed);
}

// 250 users deleted on the server, its log trimmed past them and no newer
// change: a "min" item past the editor's position says the deletions are
// gone from the log, and users comes whole.
void tst_sync_replies::min_past_the_position_gives_the_table_up()
{
    bw_test_database& db = server->database();
    for (int i = 51; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    server->sync().trimmed_below.insert(users, db.max(users) + 1);
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             users, db.db_name, {bw_test_pack_builder::min_item(db.max(users) + 1)})})
                         + QStringLiteral("</bw_data>")));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising
               && server->idle() && c->unsettled_tables.isEmpty();
    }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 50);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// A change to u-5 pushed after the first start's blocks, which its position
// then covers, is to be applied over those blocks; the server starts again
// with blocks that hold a later change to u-5: the first change is not
// applied over them.
void tst_sync_replies::whole_download_started_again_replays_nothing_of_the_first_start()
{
    bw_test_database& db = server->database();
    server->set_packs({bw_test_pack_builder::pack({users_block(0), users_block(1), users_block(2)}), QString(), QString()});
    const auto position = [&]() {
        return bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(
            users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users)))});
    };
    QStringList second;
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (second.isEmpty() && r.command == QLatin1String("send_pack") && r.get(QStringLiteral("pack_number")) == QLatin1String("1"))
        {
            const qint64 pushed = db.change(users, QStringLiteral("u-5"), {QStringLiteral("first_name")},
                                            QStringLiteral("<first_name>Pushed</first_name>"));
            server->push(bw_test_pack_builder::sync_update_message(db, users, {pushed}));
        }
    });
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (!second.isEmpty())
            return bw_test_reply::message(data_package(n, second.value(n)));
        if (n == 2)
        {
            db.change(users, QStringLiteral("u-5"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Later</first_name>"));
            second = QStringList{bw_test_pack_builder::pack({users_block(0), users_block(1), users_block(2)}), position()};
            return download_started(second.size());
        }
        return bw_test_reply::message(data_package(n, n == 0 ? server->packs().value(0) : position()));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !second.isEmpty()
               && !c->synchronising && server->idle() && server->count(QStringLiteral("send_status_info")) >= 2;
    }));
    QVERIFY(c->users_table);
    QVERIFY(c->users_table->get_record(QStringLiteral("u-5")).contains(QStringLiteral("Later")));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

void tst_sync_replies::answers_told_apart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("whole");
    // How the server answers the first request (200 numbers of users) and
    // the second (the other 50), sent one after the other.
    QTest::newRow("an answer without any number sent twice, the second request refused")
        << QStringLiteral("none, twice") << QStringLiteral("refused") << true;
    QTest::newRow("an answer split over two replies, the second request refused")
        << QStringLiteral("split") << QStringLiteral("refused") << false;
    QTest::newRow("an answer sent twice, the second request refused")
        << QStringLiteral("twice") << QStringLiteral("refused") << false;
    QTest::newRow("an answer nobody asked for before the first answer, the second request refused")
        << QStringLiteral("unasked first") << QStringLiteral("refused") << false;
    QTest::newRow("the first request refused, the second answered")
        << QStringLiteral("refused") << QStringLiteral("whole") << false;
}

// Replies come in the order of the requests, but an answer to
// missing_sync_data may come twice, in two replies, or unasked: none of
// these is taken for the answer to the next request, so that request's
// refusal is not taken for a failure of the download a lost change started.
// The session goes on connected and ends with the server's tables.
void tst_sync_replies::answers_told_apart()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, whole);
    bw_test_database& db = server->database();
    c->timer_divisor = 100;
    const qint64 applied = db.max(users);
    QList<qint64> numbers;
    for (int i = 0; i < 251; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 50), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    const auto answer = [&](const QList<qint64>& part) {
        QString text = QStringLiteral("<cmd>sync_missing_data</cmd>");
        for (const qint64 n : part)
            text += bw_test_pack_builder::sync_chunk_of(db, users, {n});
        return text;
    };
    const QString refused = QStringLiteral("<cmd>error</cmd><explanation>busy</explanation>");
    const QList<qint64> asked_first = numbers.mid(0, 200);
    const auto reply_for = [&](const QString& how, const QList<qint64>& asked) {
        if (how == QLatin1String("none, twice"))
            return bw_test_reply::of({answer({}), answer({})});
        if (how == QLatin1String("split"))
            return bw_test_reply::of({answer(asked.mid(0, 100)), answer(asked.mid(100))});
        if (how == QLatin1String("twice"))
            return bw_test_reply::of({answer(asked), answer(asked)});
        if (how == QLatin1String("refused"))
            return bw_test_reply::message(refused);
        return bw_test_reply::message(answer(asked));
    };
    int asked = 0;
    server->set_handler(QStringLiteral("missing_sync_data"), [&](const bw_test_request& r) {
        ++asked;
        if (asked == 1)
        {
            if (first == QLatin1String("unasked first"))
            {
                // A change the editor has, sent before the answer.
                server->push(answer({applied}));
                return reply_for(QStringLiteral("whole"), asked_first);
            }
            return reply_for(first, asked_first);
        }
        if (asked == 2)
            return reply_for(second, numbers.mid(200, 50));
        return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>") + server->missing_chunks(r).join(QString()));
    });
    QStringList warnings;
    connect(c.get(), &bw_connect::warning_message, this, [&](const QString& w) { warnings.append(w); });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, numbers.mid(250))));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return asked >= 2 && server->idle() && !c->synchronising && !c->missing_ask_pending
               && (c->state != connected || bw_sync_fixture::stored_max(*c, users) == db.max(users));
    }));
    QTest::qWait(50);
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising && !c->missing_ask_pending; }));
    QVERIFY2(c->state == connected, qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + (whole ? 1 : 0));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}


// Accounts comes whole; while its download runs a change to u-5 is pushed and
// applied (users is settled), then users' blocks come in the same download,
// built before the change and without users' position: the change is asked
// for again and applied over them.
void tst_sync_replies::change_applied_before_blocks_without_a_position_comes_again()
{
    bw_test_database& db = server->database();
    bw_test_pack_builder builder(&server->cipher());
    server->set_packs({bw_test_pack_builder::pack(
                           {bw_test_pack_builder::table_chunk(accounts, 0, builder.block(db, accounts, 0, bw_test_sync::line_form::enciphered)),
                            bw_test_pack_builder::position_chunk(
                                accounts, bw_test_pack_builder::sync_log_entry(db.db_name, accounts, db.max(accounts)))}),
                       bw_test_pack_builder::pack({users_block(0), users_block(1), users_block(2)})});
    qint64 pushed = -1;
    push_u5_before_pack_1(&pushed);
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             accounts, db.db_name,
                             {change_item(QStringLiteral("ac-1"), db.max(accounts) + max_missing_numbers + 2)})})
                         + QStringLiteral("</bw_data>")));
    check_pushed_u5_kept(whole_before, pushed);
}

void tst_sync_replies::change_pushed_after_its_block_was_built_is_kept_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("u-150 changed") << QStringLiteral("changed");
    QTest::newRow("u-150 deleted") << QStringLiteral("deleted");
    QTest::newRow("u-150 changed, then u-151 changed") << QStringLiteral("changed, then another");
    // Only the creation is pushed, and the log is trimmed below it: the
    // blocks lack the new user, so they are older than its creation, and
    // nothing says they are not older than the change to u-150 too.
    QTest::newRow("u-150 changed unpushed, then a user created, the log trimmed below it")
        << QStringLiteral("changed unpushed, then created");
    // Block 2 is built after a pushed change to u-250 and holds it; block 1
    // was built before u-150's change. The new user is in neither: it says
    // nothing of which block it would stand in, and block 1 lacks a change.
    QTest::newRow("u-150 changed unpushed, u-250 changed before block 2 was built, then a user created, the log trimmed")
        << QStringLiteral("changed unpushed, another before block 2, then created");
}

// The server builds each pack when it is asked for. It builds users' block 1
// for pack 1, then u-150 changes (or goes) and the change is pushed before
// pack 1 is sent; the last pack's position covers the change. The editor sees
// the change, then a block whose u-150 lacks it: the change still ends in the
// table. A change never pushed, made between the block and a pushed one,
// ends there too: the server's log decides, and a log trimmed past it
// brings the table whole again.
void tst_sync_replies::change_pushed_after_its_block_was_built_is_kept()
{
    QFETCH(QString, change);
    bw_test_database& db = server->database();
    c->timer_divisor = 100;
    server->set_packs({QString(), QString(), QString()});
    const bool unpushed = change.startsWith(QLatin1String("changed unpushed"));
    qint64 pushed = -1;
    QString block_2;
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (n == 2)
        {
            // A later download builds its blocks afresh, the new user's too.
            QStringList last = {block_2.isEmpty() ? users_block(2) : block_2};
            if (block_2.isEmpty() && db.count(users) > 300)
                last.append(users_block(3));
            block_2.clear();
            last.append(bw_test_pack_builder::position_chunk(
                users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users))));
            return bw_test_reply::message(data_package(n, bw_test_pack_builder::pack(last)));
        }
        const QString pack = bw_test_pack_builder::pack({users_block(n)});
        if (n == 1 && pushed < 0)
        {
            // Block 2 too is built before the change, so that no record moves between blocks.
            block_2 = users_block(2);
            QList<qint64> numbers;
            if (unpushed)
            {
                db.change(users, QStringLiteral("u-150"), {QStringLiteral("first_name")},
                          QStringLiteral("<first_name>Never pushed</first_name>"));
                if (change.contains(QLatin1String("before block 2")))
                {
                    numbers.append(db.change(users, QStringLiteral("u-250"), {QStringLiteral("first_name")},
                                             QStringLiteral("<first_name>Before block 2</first_name>")));
                    block_2 = users_block(2);
                }
                numbers.append(db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-new"), QStringLiteral("New"))));
                server->sync().trimmed_below.insert(users, numbers.last());
            }
            else
                numbers.append(change == QLatin1String("deleted")
                                   ? db.remove(users, QStringLiteral("u-150"))
                                   : db.change(users, QStringLiteral("u-150"), {QStringLiteral("first_name")},
                                               QStringLiteral("<first_name>Pushed</first_name>")));
            if (change == QLatin1String("changed, then another"))
                numbers.append(db.change(users, QStringLiteral("u-151"), {QStringLiteral("first_name")},
                                         QStringLiteral("<first_name>Pushed too</first_name>")));
            pushed = numbers.last();
            server->push(bw_test_pack_builder::sync_update_message(db, users, numbers));
        }
        return bw_test_reply::message(data_package(n, pack));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) > whole_before && pushed >= 0 && !c->synchronising
               && server->idle() && bw_sync_fixture::stored_max(*c, users) == db.max(users) && c->unsettled_tables.isEmpty();
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), pushed);
    QVERIFY(c->users_table);
    if (change == QLatin1String("deleted"))
        QVERIFY(c->users_table->get_record(QStringLiteral("u-150")).isEmpty());
    else if (unpushed)
        QVERIFY(c->users_table->get_record(QStringLiteral("u-150")).contains(QStringLiteral("Never pushed")));
    else
        QVERIFY(c->users_table->get_record(QStringLiteral("u-150")).contains(QStringLiteral("Pushed")));
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + (unpushed ? 2 : 1));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), db.count(users));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
    QCOMPARE(c->state, connected);
}

// Accounts is emptied on the server. The server lays out a whole download
// of users that brings accounts whole too, with no block, as it stands then,
// and builds each pack when it is asked for. Before pack 1 an account is
// created and pushed; accounts is settled here, so the editor applies the
// creation at once. Pack 1, built after it, holds accounts' position, which
// covers the creation: the table came whole and empty as laid out before the
// account was made, and the account still ends in it.
void tst_sync_replies::record_created_while_its_table_comes_with_no_block_is_kept()
{
    bw_test_database& db = server->database();
    QList<qint64> removals;
    for (const QString& id : db.bwids(accounts))
        removals.append(db.remove(accounts, id));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, accounts, removals)));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(*c, accounts) == db.max(accounts); }));
    QVERIFY(bw_sync_fixture::local_records(c->local_data.local_folder, accounts).isEmpty());

    server->set_packs({QString(), QString()});
    qint64 created = -1;
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (n == 0)
            return bw_test_reply::message(data_package(n, bw_test_pack_builder::pack({users_block(0), users_block(1)})));
        if (created < 0)
        {
            created = db.create(accounts, QStringLiteral("<bwid>ac-new</bwid><name>Made during the download</name>"
                                                         "<status>1</status>"));
            server->push(bw_test_pack_builder::sync_update_message(db, accounts, {created}));
        }
        return bw_test_reply::message(data_package(
            n, bw_test_pack_builder::pack(
                   {users_block(2),
                    bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db.db_name, users, db.max(users))),
                    bw_test_pack_builder::position_chunk(
                        accounts, bw_test_pack_builder::sync_log_entry(db.db_name, accounts, db.max(accounts)))})));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) > whole_before && created >= 0 && !c->synchronising
               && server->idle() && bw_sync_fixture::stored_max(*c, accounts) == db.max(accounts)
               && c->unsettled_tables.isEmpty();
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
    QVERIFY(c->accounts_table);
    QVERIFY(c->accounts_table->get_record(QStringLiteral("ac-new")).contains(QStringLiteral("Made during the download")));
    QCOMPARE(bw_sync_fixture::stored_max(*c, accounts), created);
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + 1);
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, accounts).size(), 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
    QCOMPARE(c->state, connected);
}

// While users comes whole, a change to user groups with a gap before it is
// pushed, and the editor asks for the gap. The server leaves that request
// unanswered and refuses the next pack with an error: the download ends with
// the server's text shown to the person and a message that it did not finish.
void tst_sync_replies::error_while_a_pack_waits_ends_the_download()
{
    bw_test_database& db = server->database();
    c->timer_divisor = 100;
    server->set_packs({QString(), QString(), QString()});
    const QString explanation = QStringLiteral("pack 2 is not to be had");
    int missing_asked = 0;
    server->set_handler(QStringLiteral("missing_sync_data"), [&](const bw_test_request& r) {
        if (++missing_asked == 1)
            return bw_test_reply::none();
        return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>") + server->missing_chunks(r).join(QString()));
    });
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (n == 2)
            return bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>") + explanation
                                          + QStringLiteral("</explanation>"));
        if (n == 1)
        {
            db.change(groups, QStringLiteral("ug-1"), {QStringLiteral("name")}, QStringLiteral("<name>Not pushed</name>"));
            const qint64 pushed =
                db.change(groups, QStringLiteral("ug-2"), {QStringLiteral("name")}, QStringLiteral("<name>Pushed</name>"));
            server->push(bw_test_pack_builder::sync_update_message(db, groups, {pushed}));
        }
        return bw_test_reply::message(data_package(n, bw_test_pack_builder::pack({users_block(n)})));
    });
    QStringList warnings;
    connect(c.get(), &bw_connect::warning_message, this, [&](const QString& w) { warnings.append(w); });
    const int packs_before = server->count(QStringLiteral("send_pack"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->count(QStringLiteral("send_pack")) >= packs_before + 3; }));
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return !c->synchronising; }, 5000),
             qPrintable(server->commands().join(QLatin1Char(' '))));
    QVERIFY2(missing_asked == 1, qPrintable(server->commands().join(QLatin1Char(' ')) + QLatin1Char('\n')
                                             + server->sent_commands().join(QLatin1Char(' ')) + QLatin1Char('\n')
                                             + warnings.join(QLatin1Char('\n'))));
    const QString name = bw_tag_record(c->connection_record).get_tag(QStringLiteral("connection_name"));
    QVERIFY2(warnings.contains(c->string_for(QStringLiteral("error_label")) + QLatin1Char(' ') + explanation
                               + QStringLiteral(" - 127.0.0.1")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY2(warnings.contains(name + QStringLiteral(" - ") + c->string_for(QStringLiteral("download_failed_advice"))
                               + QStringLiteral(" 127.0.0.1")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(c->state == disconnecting || c->state == disconnected);
    // Users was never all there: it stays given up for the next log-on.
    QVERIFY(c->unsettled_tables.contains(users));
}

// While users comes whole, the server answers the request for pack 1 only
// with a push of a user group's change, which stops the call's timer, and
// never sends the pack. The download still ends within its time-outs, with a
// message that it did not finish.
void tst_sync_replies::pack_left_unanswered_behind_a_push_ends_the_download()
{
    bw_test_database& db = server->database();
    c->timer_divisor = 100;
    server->set_packs({QString(), QString(), QString()});
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        if (n == 1)
        {
            const qint64 pushed =
                db.change(groups, QStringLiteral("ug-2"), {QStringLiteral("name")}, QStringLiteral("<name>Pushed</name>"));
            server->push(bw_test_pack_builder::sync_update_message(db, groups, {pushed}));
            return bw_test_reply::none();
        }
        return bw_test_reply::message(data_package(n, bw_test_pack_builder::pack({users_block(n)})));
    });
    QStringList warnings;
    connect(c.get(), &bw_connect::warning_message, this, [&](const QString& w) { warnings.append(w); });
    const int packs_before = server->count(QStringLiteral("send_pack"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->count(QStringLiteral("send_pack")) >= packs_before + 2; }));
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return !c->synchronising; }, 10000),
             qPrintable(server->commands().join(QLatin1Char(' '))));
    QCOMPARE(server->count(QStringLiteral("send_pack")), packs_before + 2);
    // The push came and went in: it is not what the editor waited for.
    QVERIFY(bw_sync_fixture::local_records(c->local_data.local_folder, groups)
                .value(QStringLiteral("ug-2"))
                .contains(QStringLiteral("<name>Pushed</name>")));
    const QString name = bw_tag_record(c->connection_record).get_tag(QStringLiteral("connection_name"));
    QVERIFY2(warnings.contains(name + QStringLiteral(" - ") + c->string_for(QStringLiteral("download_failed_advice"))
                               + QStringLiteral(" 127.0.0.1")),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(c->state == disconnecting || c->state == disconnected);
    QVERIFY(c->unsettled_tables.contains(users));
}

void tst_sync_replies::pack_never_sent_after_another_answer_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("other_first");
    // The other request's answer comes in the same write as pack 0, so that
    // it is read with the pack, before pack 1 is asked for: a busy machine
    // reads it so when it misses the 150 ms between them.
    QTest::addColumn<bool>("with_pack_0");
    QTest::newRow("status asked after the pack") << "send_status_info" << false << false;
    QTest::newRow("status asked before the pack, answered after") << "send_status_info" << true << false;
    QTest::newRow("status asked before the pack, answered in the read of the pack before")
        << "send_status_info" << true << true;
    QTest::newRow("stay-alive asked after the pack") << "stay_alive" << false << false;
    QTest::newRow("stay-alive asked before the pack, answered after") << "stay_alive" << true << false;
    QTest::newRow("stay-alive asked before the pack, answered in the read of the pack before")
        << "stay_alive" << true << true;
}

// While pack 1 of a whole download waits, the answer to another request
// comes (and stops the call timer), or came just before it was asked; pack 1
// never does. The download ends with its message within the pack request's
// time-out and the 30 s after it.
void tst_sync_replies::pack_never_sent_after_another_answer()
{
    QFETCH(QString, other);
    QFETCH(bool, other_first);
    QFETCH(bool, with_pack_0);
    c->timer_divisor = 100;
    server->set_packs({QString(), QString(), QString()});
    const QString other_answer = other == QLatin1String("stay_alive")
                                     ? QStringLiteral("<cmd>stay_alive_acknowleged</cmd>")
                                     : QStringLiteral("<cmd>status_information</cmd><s>1</s>");
    if (other_first)
    {
        // Asked before pack 1, its answer held until pack 1 has been asked.
        bw_test_reply held = with_pack_0 ? bw_test_reply::none() : bw_test_reply::message(other_answer);
        held.delay_ms = 150;
        server->queue_reply(other, held);
    }
    QElapsedTimer pack_1_asked;
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        // Its own time-out (0.6 s here) is well past its answer's 150 ms, so
        // a loaded machine cannot make it the first to run out.
        if (n == 0 && other_first)
            c->send(QStringLiteral("<cmd>") + other + QStringLiteral("</cmd>"), 60000);
        if (n == 1)
        {
            if (!pack_1_asked.isValid())
                pack_1_asked.start();
            if (!other_first)
                QTimer::singleShot(0, c.get(), [&]() { c->send(QStringLiteral("<cmd>") + other + QStringLiteral("</cmd>"), 20000); });
            return bw_test_reply::none();
        }
        const QString pack = data_package(n, bw_test_pack_builder::pack({users_block(n)}));
        if (n == 0 && with_pack_0)
            return bw_test_reply::of({pack, other_answer});
        return bw_test_reply::message(pack);
    });
    QStringList warnings;
    connect(c.get(), &bw_connect::warning_message, this, [&](const QString& w) { warnings.append(w); });
    const int others_before = server->count(other);
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() { return pack_1_asked.isValid() && server->count(other) > others_before; }, 5000));
    // The answer to the other request came after pack 1 was asked.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle(); }, 5000));
    QVERIFY2(bw_sync_fixture::wait_for([&]() { return !c->synchronising; }, 5000),
             qPrintable(server->commands().join(QLatin1Char(' '))));
    // 20 s and 30 s on a clock a hundred times faster, with room for a loaded machine.
    QVERIFY2(pack_1_asked.elapsed() < 2500, qPrintable(QString::number(pack_1_asked.elapsed())));
    const QString name = bw_tag_record(c->connection_record).get_tag(QStringLiteral("connection_name"));
    QCOMPARE(warnings, QStringList{name + QStringLiteral(" - ") + c->string_for(QStringLiteral("download_failed_advice"))
                                   + QStringLiteral(" 127.0.0.1")});
    QVERIFY(c->state == disconnecting || c->state == disconnected);
    // Users was never all there: it stays given up for the next log-on.
    QVERIFY(c->unsettled_tables.contains(users));
}

// The server builds users' blocks 0 and 1, then u-150 moves to block 2 with
// a new name (u-300 goes, leaving room) and block 2 is built: one whole
// download brings u-150 twice. Only the row of the later block stays.
void tst_sync_replies::record_in_two_blocks_keeps_the_later_row()
{
    bw_test_database& db = server->database();
    bw_test_pack_builder builder(&server->cipher());
    const auto form = bw_test_sync::line_form::enciphered;
    const QStringList block_0 = builder.block(db, users, 0, form);
    const QStringList block_1 = builder.block(db, users, 1, form);
    db.remove(users, QStringLiteral("u-300"));
    db.change(users, QStringLiteral("u-150"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Moved</first_name>"));
    QStringList block_2 = builder.block(db, users, 2, form);
    block_2.append(builder.block(db, users, 1, form).at(49));
    server->set_packs({bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(users, 0, block_0),
                                                   bw_test_pack_builder::table_chunk(users, 1, block_1)}),
                       bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(users, 2, block_2),
                                                   bw_test_pack_builder::position_chunk(
                                                       users, bw_test_pack_builder::sync_log_entry(db.db_name, users,
                                                                                                   db.max(users)))})});
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising
               && server->idle() && c->unsettled_tables.isEmpty();
    }));
    QVERIFY(c->users_table);
    QVERIFY(c->users_table->get_record(QStringLiteral("u-150")).contains(QStringLiteral("Moved")));
    qint64 rows_used = 0;
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users, &rows_used).size(), 299);
    QCOMPARE(rows_used, qint64(299));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_replies::settings_change_during_a_whole_download_is_kept_data()
{
    QTest::addColumn<bool>("first_log_on");
    QTest::addColumn<bool>("one_by_one");
    QTest::addColumn<bool>("earlier_changes");
    QTest::addColumn<bool>("own_save");
    QTest::addColumn<bool>("unpushed_after");
    QTest::newRow("mid-session, packs built at the request") << false << false << false << false << false;
    QTest::newRow("mid-session, packs built one by one") << false << true << false << false << false;
    QTest::newRow("mid-session, after earlier settings changes, packs built one by one") << false << true << true << false << false;
    QTest::newRow("first log-on, packs built at the request") << true << false << false << false << false;
    QTest::newRow("first log-on, packs built one by one") << true << true << false << false << false;
    QTest::newRow("mid-session, the administrator's own save while pack 0 waits") << false << false << false << true << false;
    QTest::newRow("first log-on, the administrator's own save while pack 0 waits") << true << true << false << true << false;
    // The record lacks the pushed change, and a later pack's position covers
    // a change after it that was never pushed: the record lacks that one
    // too, and the server's log brings it.
    QTest::newRow("mid-session, packs built one by one, a change never pushed after the pushed one")
        << false << true << false << false << true;
}

// While a whole download runs, the database settings change on the server
// and the change comes to the editor (pushed, or the echo of the person's own
// save) before the pack with the settings record the server built before it.
// The settings end as the server's, and are called synchronised only then.
void tst_sync_replies::settings_change_during_a_whole_download_is_kept()
{
    QFETCH(bool, first_log_on);
    QFETCH(bool, one_by_one);
    QFETCH(bool, earlier_changes);
    QFETCH(bool, own_save);
    QFETCH(bool, unpushed_after);
    const QString settings = QStringLiteral("settings");
    bw_test_database& db = server->database();
    if (earlier_changes)
        for (const QString& zone : {QStringLiteral("Europe/Earlier"), QStringLiteral("Europe/Later")})
        {
            const qint64 n = db.change_settings({QStringLiteral("time_zone")},
                                                QStringLiteral("<time_zone>%1</time_zone>").arg(zone));
            if (!first_log_on)
                QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, settings, {n})));
        }
    if (earlier_changes && !first_log_on)
        QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::compare_settings(*c, db).isEmpty(); }));

    bw_test_pack_builder builder(&server->cipher());
    qint64 changed = -1;
    QString held_pack;
    server->set_handler(QStringLiteral("send_pack"), [&](const bw_test_request& r) {
        const int n = r.get(QStringLiteral("pack_number")).toInt();
        const QString pack =
            one_by_one ? builder.whole_download(db, server->sync().packs, server->sync()).value(n) : server->packs().value(n);
        if (n == 0 && changed < 0 && held_pack.isEmpty())
        {
            if (own_save)
            {
                // Pack 0 waits while the person saves; the server answers
                // the save's echo first.
                held_pack = pack;
                QTimer::singleShot(0, c.get(), [&]() {
                    c->send(QStringLiteral("<cmd>db_settings_change</cmd><change_data><service_name>Saved here"
                                           "</service_name></change_data><change_list><tag>service_name</tag>"
                                           "</change_list>"),
                            40000);
                });
                return bw_test_reply::none();
            }
            changed = db.change_settings({QStringLiteral("service_name")},
                                         QStringLiteral("<service_name>Pushed</service_name>"));
            server->push(bw_test_pack_builder::sync_update_message(db, settings, {changed}), r.session_id);
            if (unpushed_after)
                changed = db.change_settings({QStringLiteral("time_zone")},
                                             QStringLiteral("<time_zone>Never pushed</time_zone>"));
        }
        return bw_test_reply::message(data_package(n, pack));
    });
    server->set_handler(QStringLiteral("db_settings_change"), [&](const bw_test_request& r) {
        bw_test_reply echo = bw_test_server_users_view::of(*server).answer(r);
        changed = db.max(settings);
        echo.messages.prepend(data_package(0, held_pack));
        return echo;
    });

    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    if (first_log_on)
    {
        c.reset();
        folder = std::make_unique<QTemporaryDir>();
        c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
        QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    }
    else
        QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) > whole_before && changed >= 0 && !c->synchronising
               && server->idle() && bw_sync_fixture::stored_max(*c, settings) == db.max(settings)
               && c->unsettled_tables.isEmpty();
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
    QCOMPARE(bw_sync_fixture::stored_max(*c, settings), changed);
    QCOMPARE(bw_sync_fixture::compare_settings(*c, db), QString());
    QVERIFY(c->local_data.db_settings.get_tag(QStringLiteral("service_name"))
                .contains(own_save ? QStringLiteral("Saved here") : QStringLiteral("Pushed")));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(c->state, connected);
}

// The editor logs on to a new folder and the whole download brings no
// settings record: it holds only the server's version from the log-on reply.
// A settings change pushed then is not applied to that: it would make a
// record of one setting, called synchronised, that the server never had.
void tst_sync_replies::settings_change_without_a_record_makes_none()
{
    const QString settings = QStringLiteral("settings");
    bw_test_database& db = server->database();
    server->sync().settings_chunk = false;
    c.reset();
    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(c->local_data.db_settings.get_tag(QStringLiteral("db_name")).isEmpty());
    const qint64 n = db.change_settings({QStringLiteral("time_zone")}, QStringLiteral("<time_zone>Pushed</time_zone>"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, settings, {n})));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return c->local_data.sync_list.size() > 0 && server->idle()
                                                     && bw_sync_fixture::stored_max(*c, settings) == n; }));
    QVERIFY2(c->local_data.db_settings.get_tag(QStringLiteral("time_zone")).isEmpty(),
             qPrintable(c->local_data.db_settings.data));
}

void tst_sync_replies::min_one_past_the_position_data()
{
    QTest::addColumn<int>("lost");
    // The log begins with the change after the editor's max: nothing is lost.
    QTest::newRow("log begins at the next change: it is pushed and applied") << 0;
    // The log begins one change further: that one change is gone from it.
    QTest::newRow("log begins one change past the next: the table comes whole") << 1;
}

// A "min" item at the edge of the editor's position. Two changes follow the
// editor's max on the server; the log keeps them from the first or only the
// second. A log that lacks the one change the editor needs can only bring the
// table whole; one that has it brings it change by change.
void tst_sync_replies::min_one_past_the_position()
{
    QFETCH(int, lost);
    bw_test_database& db = server->database();
    const qint64 max = db.max(users);
    db.change(users, QStringLiteral("u-7"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>First after</first_name>"));
    db.change(users, QStringLiteral("u-8"), {QStringLiteral("first_name")}, QStringLiteral("<first_name>Second after</first_name>"));
    server->sync().trimmed_below.insert(users, max + 1 + lost);
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    // The min alone: what the log still has comes only when asked for.
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             users, db.db_name, {bw_test_pack_builder::min_item(max + 1 + lost)})})
                         + QStringLiteral("</bw_data>")));
    if (lost == 0)
    {
        // Nothing is missing yet; the next push brings both changes in order.
        QVERIFY(bw_sync_fixture::wait_for([&]() { return server->idle() && !c->synchronising; }));
        QTest::qWait(50);
        QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, {max + 1, max + 2})));
    }
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + lost && !c->synchronising
               && server->idle() && c->unsettled_tables.isEmpty() && bw_sync_fixture::stored_max(*c, users) == db.max(users);
    }));
    QTest::qWait(50);
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + lost);
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);
    QVERIFY(c->users_table && c->users_table->get_record(QStringLiteral("u-7")).contains(QStringLiteral("First after")));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

QTEST_MAIN(tst_sync_replies)
#include "tst_sync_replies.moc"
