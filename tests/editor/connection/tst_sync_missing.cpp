// Missing change numbers over loopback against the test server: however a push
// spreads its changes over databases and numbers, the missing numbers across
// the whole sync log stay bounded, a gap too wide to fill change by change, or
// changes the server no longer has, turn into a whole download asked for at
// once, and missing numbers are asked for in requests of a bounded size.
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString users = QStringLiteral("users");

// The caps the connection keeps.
constexpr int max_missing_numbers = 2000;
constexpr int max_new_db_names_per_pack = 4;
constexpr int missing_request_batch = 200;

int pending_items(const bw_connect& c, bool missing)
{
    int count = 0;
    for (const sync_table_entry& entry : c.local_data.sync_list)
        for (const sync_log_item& item : entry.items)
            count += item.missing == missing ? 1 : 0;
    return count;
}

// Every number a missing_sync_data request asks for, by its miss lists.
QStringList asked_numbers(const bw_test_request& r)
{
    QStringList numbers;
    const QString& text = r.message;
    int at = 0;
    while ((at = text.indexOf(QStringLiteral("<missing>"), at)) >= 0)
    {
        const int end = text.indexOf(QStringLiteral("</missing>"), at);
        numbers += text.mid(at + 9, end - at - 9).split(QLatin1Char(','), Qt::SkipEmptyParts);
        at = end;
    }
    return numbers;
}

// The users table as the pages read it, through the connection's own table:
// true when it holds exactly the server's users.
bool pages_see_server_users(bw_connect& c, const bw_test_database& db)
{
    if (!c.users_table)
        return false;
    QMap<QString, QString> local;
    for (qint64 row = 0; row < c.users_table->row_count; ++row)
    {
        const QString record = c.users_table->get_record_at(row);
        if (!record.isEmpty())
            local.insert(bw_tag_record(record).get_tag(QStringLiteral("bwid")), record);
    }
    QMap<QString, QString> server;
    for (const QString& id : db.bwids(users))
        if (!db.record(users, id).isEmpty())
            server.insert(id, db.record(users, id));
    return local == server;
}

QString change_item(const QString& bwid, qint64 log_num)
{
    return QStringLiteral("<bwid>%1</bwid><log_num>%2</log_num><tags_changed><tag>first_name</tag></tags_changed>"
                          "<data_changed><first_name>Far</first_name></data_changed>")
        .arg(bwid)
        .arg(log_num);
}
}

class tst_sync_missing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wide_gaps_become_a_whole_download_data();
    void wide_gaps_become_a_whole_download();
    void missing_numbers_asked_in_batches();
    void missing_changes_not_sent_data();
    void missing_changes_not_sent();
    void trimmed_change_log_at_log_on();
    void table_left_out_comes_whole_at_the_next_log_on();
    void whole_download_drops_what_the_server_no_longer_sends_data();
    void whole_download_drops_what_the_server_no_longer_sends();
    void whole_download_of_one_table_keeps_the_others_data();
    void whole_download_of_one_table_keeps_the_others();
    void given_up_table_answered_with_no_packs_keeps_every_table();
    void push_during_a_whole_download_brings_nothing_data();
    void push_during_a_whole_download_brings_nothing();
    void changes_pushed_during_their_whole_download_are_kept();
    void pushed_position_of_another_table_asks_for_the_changes_between_data();
    void pushed_position_of_another_table_asks_for_the_changes_between();
    void whole_download_at_log_on_then_the_other_tables_change_by_change();
    void gap_of_a_log_on_download_is_asked_for();
    void stale_blocks_go_with_one_listing();

private:
    // A new copy in a new folder of a server with 300 users, 40 accounts and
    // 120 user groups.
    void sync_every_table();
    // A change far past the last: too wide a gap to fill, users is given up.
    bool push_users_gap();

    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> c;
};

void tst_sync_missing::init()
{
    server = std::make_unique<bw_test_server>();
    QVERIFY(server->start());
    bw_test_database& db = server->database();
    for (int i = 1; i <= 4; ++i)
        db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(3));
    bw_sync_fixture::start_editor_log();
}

void tst_sync_missing::cleanup()
{
    c.reset();
    server.reset();
    folder.reset();
}

void tst_sync_missing::wide_gaps_become_a_whole_download_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log_text");

    QTest::newRow("500 databases at number 900000000")
        << bw_test_pack_builder::scattered_sync_update(users, 500, 900000000)
        << QStringLiteral("the pack names too many new databases");
    QTest::newRow("one gap past the cap in the server's database")
        << QStringLiteral("<cmd>sync_update</cmd><bw_data>")
               + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                   users, QStringLiteral("bw_test_db"), {change_item(QStringLiteral("u-1"), 3 + max_missing_numbers + 2)})})
               + QStringLiteral("</bw_data>")
        << QStringLiteral("leave too many missing");
}

void tst_sync_missing::wide_gaps_become_a_whole_download()
{
    QFETCH(QString, message);
    QFETCH(QString, log_text);
    const int entries_before = c->local_data.sync_list.size();
    const int whole_before = server->count(QStringLiteral("send_whole_database"));

    QVERIFY(server->push(message));
    // The table leaves the sync log and is asked for whole at once.
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 20000));
    QVERIFY(bw_sync_fixture::editor_log().contains(log_text));
    QVERIFY(c->local_data.sync_list.size() <= entries_before + max_new_db_names_per_pack);
    QCOMPARE(pending_items(*c, true), 0);
    QCOMPARE(pending_items(*c, false), 0);
    QVERIFY(!c->users_table->get_record(QStringLiteral("u-1")).contains(QStringLiteral("Far")));
    bw_test_database& db = server->database();
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());

    // A later push asks for nothing more.
    const qint64 next = db.change(users, QStringLiteral("u-2"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Next</first_name>"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, {next})));
    QVERIFY(bw_sync_fixture::wait_for([this]() {
        return c->users_table && c->users_table->get_record(QStringLiteral("u-2")).contains(QStringLiteral("Next"));
    }));
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + 1);

    // The next log-on follows the changes again.
    c.reset();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(server->count(QStringLiteral("sync_database")), 1);
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), next);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_missing::missing_numbers_asked_in_batches()
{
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    for (int i = 0; i < 450; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 4), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    // Only the last arrives: the 449 before it are missing.
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, {numbers.last()})));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(*c, users) == numbers.last(); }));

    const QList<bw_test_request> asked = server->requests_for(QStringLiteral("missing_sync_data"));
    QCOMPARE(asked.size(), 3);
    QSet<QString> all;
    for (const bw_test_request& r : asked)
    {
        const QStringList in_request = asked_numbers(r);
        QVERIFY(!in_request.isEmpty());
        QVERIFY(in_request.size() <= missing_request_batch);
        for (const QString& n : in_request)
        {
            QVERIFY2(!all.contains(n), qPrintable(n));
            all.insert(n);
        }
    }
    QCOMPARE(all.size(), 449);
    QCOMPARE(pending_items(*c, true), 0);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_missing::missing_changes_not_sent_data()
{
    QTest::addColumn<bool>("trimmed");
    QTest::newRow("trimmed change log") << true;
    QTest::newRow("missing entries answered with nothing") << false;
}

// Changes asked for that the server's answer does not hold are changes it no
// longer has: the table is asked for whole and ends up as the server holds it.
void tst_sync_missing::missing_changes_not_sent()
{
    QFETCH(bool, trimmed);
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    for (int i = 0; i < 9; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 4), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Change %1</first_name>").arg(i)));
    // The first four are gone, or never sent again; the last five are pushed.
    if (trimmed)
        server->sync().trimmed_below.insert(users, numbers.at(4));
    else
        server->sync().answer_missing = false;
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, numbers.mid(4))));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 20000));
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 1);
    QVERIFY(bw_sync_fixture::editor_log().contains(QStringLiteral("were asked for and not sent")));
    QCOMPARE(pending_items(*c, true), 0);
    QCOMPARE(pending_items(*c, false), 0);
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), numbers.last());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

// A server whose change log starts far past the editor's last change sends
// only what it still has; the gap is too wide to ask for, so the table comes
// whole in the same session.
void tst_sync_missing::trimmed_change_log_at_log_on()
{
    c.reset();
    bw_test_database& db = server->database();
    qint64 last = -1;
    for (int i = 0; i < max_missing_numbers + 100; ++i)
        last = db.change(users, QStringLiteral("u-%1").arg(1 + i % 4), {QStringLiteral("first_name")},
                         QStringLiteral("<first_name>Change %1</first_name>").arg(i));
    server->sync().trimmed_below.insert(users, last - 20);
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(server->count(QStringLiteral("sync_database")), 1);
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + 1);
    QVERIFY(bw_sync_fixture::editor_log().contains(QStringLiteral("leave too many missing")));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), last);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

// A table left out of the sync log when the session ended (here: given up by
// the session before, whose whole download never came) is asked for whole by
// the next log-on, also in a new run.
void tst_sync_missing::table_left_out_comes_whole_at_the_next_log_on()
{
    // The server stops answering anything but the log-off: the whole download
    // asked for after the gap never comes.
    bw_test_database& db = server->database();
    server->queue_reply(QStringLiteral("send_whole_database"), bw_test_reply::none());
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             users, QStringLiteral("bw_test_db"),
                             {change_item(QStringLiteral("u-1"), 3 + max_missing_numbers + 2)})})
                         + QStringLiteral("</bw_data>")));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_sync_fixture::stored_max(*c, users) == -2 && server->count(QStringLiteral("send_whole_database")) == 2;
    }));
    const qint64 next = db.change(users, QStringLiteral("u-2"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Next</first_name>"));
    // A new run: nothing of the old connection is left but its files.
    c.reset();
    server->sync().trimmed_below.insert(users, next);
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + 1);
    QCOMPARE(server->count(QStringLiteral("sync_database")), 0);
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), next);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
    QVERIFY(!QFile::exists(c->local_data.local_folder + QStringLiteral("unsettled.bwc")));
}

void tst_sync_missing::sync_every_table()
{
    c.reset();
    bw_test_database& db = server->database();
    for (int i = 5; i <= 300; ++i)
        db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    for (int i = 1; i <= 40; ++i)
        db.create(QStringLiteral("accounts"),
                  QStringLiteral("<bwid>ac-%1</bwid><name>Account %1</name><status>1</status>").arg(i));
    for (int i = 1; i <= 120; ++i)
        db.create(QStringLiteral("usergroups"),
                  QStringLiteral("<bwid>ug-%1</bwid><name>Group %1</name><status>1</status>").arg(i));
    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

bool tst_sync_missing::push_users_gap()
{
    return server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                        + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                            users, QStringLiteral("bw_test_db"),
                            {change_item(QStringLiteral("u-1"), server->database().max(users) + max_missing_numbers + 2)})})
                        + QStringLiteral("</bw_data>"));
}

void tst_sync_missing::whole_download_of_one_table_keeps_the_others_data()
{
    QTest::addColumn<int>("users_kept");
    QTest::addColumn<bool>("whole_log");
    QTest::addColumn<QString>("position_alone");
    QTest::newRow("users shrunk to 100 on the server") << 100 << false << QString();
    QTest::newRow("users emptied on the server: its position alone comes") << 0 << false << QString();
    // One position chunk, of users, that holds the entries of every table.
    QTest::newRow("users shrunk, the positions in one chunk of the whole log") << 100 << true << QString();
    QTest::newRow("users emptied, the positions in one chunk of the whole log") << 0 << true << QString();
    // A settled table whose position did not move has not changed.
    QTest::newRow("accounts' unmoved position comes alone beside users") << 100 << false
                                                                         << QStringLiteral("accounts");
}

// Users given up, and the server answers the whole download with users alone:
// users becomes what it brought; the accounts and user groups it did not
// bring keep every record, their files and their positions, and the next
// log-on follows them change by change.
void tst_sync_missing::whole_download_of_one_table_keeps_the_others()
{
    QFETCH(int, users_kept);
    QFETCH(bool, whole_log);
    QFETCH(QString, position_alone);
    sync_every_table();
    if (QTest::currentTestFailed())
        return;
    bw_test_database& db = server->database();
    const QString accounts = QStringLiteral("accounts");
    const QString groups = QStringLiteral("usergroups");
    const QStringList kept_files = bw_sync_fixture::file_listing(c->local_data.local_folder + accounts)
                                   + bw_sync_fixture::file_listing(c->local_data.local_folder + groups);
    for (int i = users_kept + 1; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    server->sync().whole_tables = QStringList{users};
    if (whole_log)
        server->sync().positions = bw_test_sync::position_form::whole_log;
    if (!position_alone.isEmpty())
    {
        server->sync().whole_tables.append(position_alone);
        server->sync().positions_alone = QStringList{position_alone};
    }
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 20000));

    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, accounts).size(), 40);
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, groups).size(), 120);
    QCOMPARE(bw_sync_fixture::file_listing(c->local_data.local_folder + accounts)
                 + bw_sync_fixture::file_listing(c->local_data.local_folder + groups),
             kept_files);
    // What the pages read: the connection's own tables.
    QVERIFY(c->accounts_table && c->usergroups_table);
    for (const QString& id : db.bwids(accounts))
        QCOMPARE(c->accounts_table->get_record(id), db.record(accounts, id));
    for (const QString& id : db.bwids(groups))
        QCOMPARE(c->usergroups_table->get_record(id), db.record(groups, id));
    QVERIFY(pages_see_server_users(*c, db));
    for (const QString& type : {users, accounts, groups})
        QCOMPARE(bw_sync_fixture::stored_max(*c, type), db.max(type));
    QVERIFY(c->unsettled_tables.isEmpty());

    // The next log-on follows every table change by change.
    const qint64 renamed = db.change(accounts, QStringLiteral("ac-7"), {QStringLiteral("name")},
                                     QStringLiteral("<name>Renamed</name>"));
    db.remove(groups, QStringLiteral("ug-9"));
    c.reset();
    const int sync_before = server->count(QStringLiteral("sync_database"));
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(server->count(QStringLiteral("sync_database")), sync_before + 1);
    QCOMPARE(server->count(QStringLiteral("send_whole_database")), whole_before + 1);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(*c, accounts), renamed);
    QVERIFY(c->accounts_table->get_record(QStringLiteral("ac-7")).contains(QStringLiteral("Renamed")));
    QCOMPARE(c->usergroups_table->get_record(QStringLiteral("ug-9")), QString());
}

// A server that answers the whole download asked for a given-up table with no
// packs at all has sent nothing to replace: every table keeps its records.
void tst_sync_missing::given_up_table_answered_with_no_packs_keeps_every_table()
{
    sync_every_table();
    if (QTest::currentTestFailed())
        return;
    bw_test_database& db = server->database();
    server->set_packs(QStringList());
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising
               && server->count(QStringLiteral("send_status_info")) > 0;
    }, 20000));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return c->users_table && c->accounts_table; }));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(pages_see_server_users(*c, db));
    QCOMPARE(c->accounts_table->get_record(QStringLiteral("ac-40")), db.record(QStringLiteral("accounts"), QStringLiteral("ac-40")));
    // Still given up: the next log-on asks for it whole.
    QVERIFY(c->unsettled_tables.contains(users));
}

void tst_sync_missing::whole_download_drops_what_the_server_no_longer_sends_data()
{
    QTest::addColumn<int>("kept");
    QTest::newRow("250 of 300 deleted: one block of 50 left") << 50;
    QTest::newRow("all 300 deleted: no block at all") << 0;
}

// Users deleted on the server while the local copy was not looking, then a
// give-up: the whole download brings fewer blocks than the table has, and
// the blocks it did not bring go with it.
void tst_sync_missing::whole_download_drops_what_the_server_no_longer_sends()
{
    QFETCH(int, kept);
    bw_test_database& db = server->database();
    for (int i = 5; i <= 300; ++i)
        db.create(users, bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    const qint64 last_create = db.max(users);
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, [&]() {
        QList<qint64> numbers;
        for (qint64 n = 4; n <= last_create; ++n)
            numbers.append(n);
        return numbers;
    }())));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(*c, users) == last_create; }));
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), 300);

    for (int i = kept + 1; i <= 300; ++i)
        db.remove(users, QStringLiteral("u-%1").arg(i));
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    // Each time the pages are told users changed: do they find the server's users?
    QList<bool> users_told;
    connect(c.get(), &bw_connect::data_change_signal, this, [&](const QStringList& types, const QStringList&) {
        if (types.contains(users))
            users_told.append(pages_see_server_users(*c, db));
    });
    QVERIFY(server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(
                             users, QStringLiteral("bw_test_db"),
                             {change_item(QStringLiteral("u-1"), last_create + max_missing_numbers + 2)})})
                         + QStringLiteral("</bw_data>")));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 20000));

    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, users).size(), kept);
    QVERIFY(c->users_table);
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-300")), QString());
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-1")).isEmpty(), kept == 0);
    const QString base = c->local_data.local_folder + users + QLatin1Char('/') + users;
    QCOMPARE(QFile::exists(base + QStringLiteral("0.bwdb")), kept > 0);
    QVERIFY(!QFile::exists(base + QStringLiteral("1.bwdb")));
    QVERIFY(!QFile::exists(base + QStringLiteral("2.bwdb")));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QVERIFY(c->unsettled_tables.isEmpty());
    // The pages that show users are told to read them again, last when the
    // table holds exactly the server's users.
    QVERIFY(!users_told.isEmpty());
    QVERIFY(users_told.last());

    // Nothing comes back at the next log-on.
    c.reset();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
}

void tst_sync_missing::push_during_a_whole_download_brings_nothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("block");
    QTest::newRow("user groups' block 0") << QStringLiteral("usergroups") << true;
    QTest::newRow("accounts' position") << QStringLiteral("accounts") << false;
}

// A push in the middle of a whole download of users is no part of what the
// download brings: the table it names keeps every block.
void tst_sync_missing::push_during_a_whole_download_brings_nothing()
{
    QFETCH(QString, table);
    QFETCH(bool, block);
    sync_every_table();
    if (QTest::currentTestFailed())
        return;
    bw_test_database& db = server->database();
    for (int i = 121; i <= 150; ++i)
        db.create(QStringLiteral("usergroups"),
                  QStringLiteral("<bwid>ug-%1</bwid><name>Group %1</name><status>1</status>").arg(i));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, QStringLiteral("usergroups"), [&]() {
        QList<qint64> numbers;
        for (qint64 n = db.max(QStringLiteral("usergroups")) - 29; n <= db.max(QStringLiteral("usergroups")); ++n)
            numbers.append(n);
        return numbers;
    }())));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_sync_fixture::stored_max(*c, QStringLiteral("usergroups")) == db.max(QStringLiteral("usergroups"));
    }));
    server->sync().whole_tables = QStringList{users};
    bw_test_pack_builder builder(&server->cipher());
    const QString chunk =
        block ? bw_test_pack_builder::table_chunk(table, 0, builder.block(db, table, 0, bw_test_sync::line_form::enciphered))
              : bw_test_pack_builder::position_chunk(table, bw_test_pack_builder::sync_log_entry(db.db_name, table, db.max(table)));
    bool pushed = false;
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (pushed || r.command != QLatin1String("send_pack") || r.get(QStringLiteral("pack_number")) != QLatin1String("1"))
            return;
        pushed = true;
        server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>") + bw_test_pack_builder::pack({chunk})
                     + QStringLiteral("</bw_data>"));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 20000));
    QVERIFY(pushed);
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, QStringLiteral("usergroups")).size(), 150);
    QCOMPARE(bw_sync_fixture::local_records(c->local_data.local_folder, QStringLiteral("accounts")).size(), 40);
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

void tst_sync_missing::pushed_position_of_another_table_asks_for_the_changes_between_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("asked_with");
    QTest::addColumn<bool>("during_whole_download");
    QTest::addColumn<QString>("chunk_table");
    // The server's log no longer has them: it answers the ask with none.
    QTest::addColumn<bool>("trimmed");
    QTest::newRow("3 changes never pushed: asked for as a gap")
        << 3 << QStringLiteral("missing_sync_data") << false << users << false;
    QTest::newRow("more than can be asked: the table comes whole")
        << max_missing_numbers + 1 << QStringLiteral("send_whole_database") << false << users << false;
    QTest::newRow("3 changes never pushed, the push in a whole download of users: asked for as a gap")
        << 3 << QStringLiteral("missing_sync_data") << true << users << false;
    QTest::newRow("3 changes never pushed, then accounts' own position chunk with no blocks: asked for as a gap")
        << 3 << QStringLiteral("missing_sync_data") << false << QStringLiteral("accounts") << false;
    // Answered with nothing while the download runs, the gap waits for it;
    // with nothing held above the gap, only its kept top says it is there.
    QTest::newRow("3 changes the server no longer has, the push in a whole download of users: asked for again at its "
                  "end, then the table comes whole")
        << 3 << QStringLiteral("missing_sync_data") << true << users << true;
}

// Accounts changes the server never pushed, then a push of users' position
// chunk holding the whole log: accounts' position there stands past them.
// They are asked for, or the table whole, before it is called synced again.
void tst_sync_missing::pushed_position_of_another_table_asks_for_the_changes_between()
{
    QFETCH(int, changes);
    QFETCH(QString, asked_with);
    QFETCH(bool, during_whole_download);
    QFETCH(QString, chunk_table);
    QFETCH(bool, trimmed);
    sync_every_table();
    if (QTest::currentTestFailed())
        return;
    bw_test_database& db = server->database();
    const QString accounts = QStringLiteral("accounts");
    for (int i = 0; i < changes; ++i)
        db.change(accounts, QStringLiteral("ac-%1").arg(1 + i % 40), {QStringLiteral("name")},
                  QStringLiteral("<name>Unpushed %1</name>").arg(i));
    QString log;
    for (const QString& t : {users, accounts, QStringLiteral("usergroups")})
        log += bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t));
    if (trimmed)
        server->sync().trimmed_below.insert(accounts, db.max(accounts) + 1);
    const int asked_before = server->count(asked_with);
    const QString push = QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                         + bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(chunk_table, log)})
                         + QStringLiteral("</bw_data>");
    bool pushed = false;
    if (during_whole_download)
    {
        server->sync().whole_tables = QStringList{users};
        connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
            if (pushed || r.command != QLatin1String("send_pack") || r.get(QStringLiteral("pack_number")) != QLatin1String("1"))
                return;
            pushed = server->push(push);
            // Asked for whole later, accounts comes too.
            server->sync().whole_tables.clear();
        });
        QVERIFY(push_users_gap());
    }
    else
        QVERIFY(pushed = server->push(push));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return pushed && server->count(asked_with) > asked_before && !c->synchronising
               && bw_sync_fixture::stored_max(*c, accounts) == db.max(accounts) && c->unsettled_tables.isEmpty()
               && c->accounts_table
               && c->accounts_table->get_record(QStringLiteral("ac-1")) == db.record(accounts, QStringLiteral("ac-1"));
    }, 20000));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->accounts_table->get_record(QStringLiteral("ac-1")).contains(QStringLiteral("Unpushed")));
    QVERIFY(!trimmed || bw_sync_fixture::editor_log().contains(QStringLiteral("were asked for and not sent")));
}

// Users given up, and while its whole download runs the server's log, trimmed
// past the local position, pushes a change newer than the download's
// position: the change is kept for that position and applied after it.
void tst_sync_missing::changes_pushed_during_their_whole_download_are_kept()
{
    bw_test_database& db = server->database();
    for (int i = 0; i < 20; ++i)
        db.change(users, QStringLiteral("u-%1").arg(1 + i % 4), {QStringLiteral("first_name")},
                  QStringLiteral("<first_name>Offline %1</first_name>").arg(i));
    server->sync().trimmed_below.insert(users, db.max(users) + 1);
    qint64 pushed_number = -1;
    connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
        if (pushed_number >= 0 || r.command != QLatin1String("send_pack"))
            return;
        pushed_number = db.change(users, QStringLiteral("u-2"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Pushed</first_name>"));
        server->sync().trimmed_below.insert(users, pushed_number);
        server->push(bw_test_pack_builder::sync_update_message(db, users, {pushed_number}));
    });
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) >= whole_before + 1 && !c->synchronising
               && pushed_number >= 0 && server->count(QStringLiteral("send_status_info")) >= 2;
    }, 20000));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return bw_sync_fixture::stored_max(*c, users) == pushed_number; }));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(pages_see_server_users(*c, db));
    QVERIFY(c->unsettled_tables.isEmpty());
}

// A log-on whose whole download brings only the given-up users: accounts,
// changed while nobody was logged on, is asked for change by change after it.
void tst_sync_missing::whole_download_at_log_on_then_the_other_tables_change_by_change()
{
    sync_every_table();
    if (QTest::currentTestFailed())
        return;
    bw_test_database& db = server->database();
    // The whole download asked for after the gap never comes.
    server->queue_reply(QStringLiteral("send_whole_database"), bw_test_reply::none());
    const int asked_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return bw_sync_fixture::stored_max(*c, users) == -2
               && server->count(QStringLiteral("send_whole_database")) == asked_before + 1;
    }));
    c.reset();
    const qint64 renamed = db.change(QStringLiteral("accounts"), QStringLiteral("ac-7"), {QStringLiteral("name")},
                                     QStringLiteral("<name>Renamed offline</name>"));
    db.remove(QStringLiteral("usergroups"), QStringLiteral("ug-9"));
    server->sync().whole_tables = QStringList{users};
    const int sync_before = server->count(QStringLiteral("sync_database"));
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return !c->synchronising && server->count(QStringLiteral("sync_database")) == sync_before + 1;
    }));
    QVERIFY(bw_sync_fixture::wait_for([&]() { return !c->synchronising && c->users_table; }));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QCOMPARE(bw_sync_fixture::stored_max(*c, QStringLiteral("accounts")), renamed);
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), db.max(users));
    QVERIFY(c->unsettled_tables.isEmpty());
}

// The log-on's sync_database brings changes with a gap the server no longer
// has: the gap is asked for at the download's end, and as after a push, the
// table is then asked for whole.
void tst_sync_missing::gap_of_a_log_on_download_is_asked_for()
{
    c.reset();
    bw_test_database& db = server->database();
    QList<qint64> numbers;
    for (int i = 0; i < 6; ++i)
        numbers.append(db.change(users, QStringLiteral("u-%1").arg(1 + i % 4), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Jump %1</first_name>").arg(i)));
    // 4, 5, then 8, 9: the server's log jumped over 6 and 7.
    QList<qint64> sent = numbers;
    sent.removeAt(2);
    sent.removeAt(2);
    server->set_packs({bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk_of(db, users, sent)})});
    server->sync().answer_missing = false;
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("missing_sync_data")) == 1
               && server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }));
    const QStringList asked = asked_numbers(server->requests_for(QStringLiteral("missing_sync_data")).first());
    QCOMPARE(asked, (QStringList{QString::number(numbers.at(2)), QString::number(numbers.at(3))}));
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), numbers.last());
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, db), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

namespace
{
// Counts the listings of each table folder that the end of a whole download makes.
class listing_connect : public sync_test_connect
{
public:
    using sync_test_connect::sync_test_connect;
    QMap<QString, int> listings;

    QList<qint64> list_block_files(const QString& folder, const QList<qint64>& kept) override
    {
        ++listings[QFileInfo(folder).fileName()];
        return sync_test_connect::list_block_files(folder, kept);
    }
};
}

// 2,000 stale block files of users go at the end of its whole download with
// one listing of its folder, from the last, and the table is the server's.
void tst_sync_missing::stale_blocks_go_with_one_listing()
{
    constexpr int stale = 2000;
    c.reset();
    auto counting = std::make_unique<listing_connect>(server->port(), folder->path() + QLatin1Char('/'));
    listing_connect* lc = counting.get();
    c = std::move(counting);
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
    const QString base = c->local_data.local_folder + users + QLatin1Char('/') + users;
    for (int n = 1; n <= stale; ++n)
    {
        QFile file(base + QString::number(n) + QStringLiteral(".bwdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    lc->listings.clear();
    const int whole_before = server->count(QStringLiteral("send_whole_database"));
    QVERIFY(push_users_gap());
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server->count(QStringLiteral("send_whole_database")) == whole_before + 1 && !c->synchronising;
    }, 60000));
    QCOMPARE(lc->listings.value(users), 1);
    QVERIFY(QFile::exists(base + QStringLiteral("0.bwdb")));
    QVERIFY(!QFile::exists(base + QStringLiteral("1.bwdb")));
    QVERIFY(!QFile::exists(base + QString::number(stale) + QStringLiteral(".bwdb")));
    QCOMPARE(bw_sync_fixture::compare_with_server(c->local_data.local_folder, server->database()), QString());
    QVERIFY(c->unsettled_tables.isEmpty());
}

QTEST_MAIN(tst_sync_missing)
#include "tst_sync_missing.moc"
