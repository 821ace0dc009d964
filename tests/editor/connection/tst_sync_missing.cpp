// Missing change numbers over loopback against the test server: however a push
// spreads its changes over databases and numbers, the missing numbers across
// the whole sync log stay bounded, a gap too wide to fill change by change
// turns into a whole download of its table at the next log-on, and missing
// numbers are asked for in requests of a bounded size.
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QSet>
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

private:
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

    QVERIFY(server->push(message));
    // The table leaves the sync log on disk, so that the next log-on fetches it whole.
    QVERIFY(bw_sync_fixture::wait_for([this]() { return bw_sync_fixture::stored_max(*c, users) == -2; }, 20000));
    QVERIFY(bw_sync_fixture::editor_log().contains(log_text));
    QVERIFY(c->local_data.sync_list.size() <= entries_before + max_new_db_names_per_pack);
    QCOMPARE(pending_items(*c, true), 0);
    QCOMPARE(pending_items(*c, false), 0);
    QVERIFY(!c->users_table->get_record(QStringLiteral("u-1")).contains(QStringLiteral("Far")));

    // A later push asks for nothing more.
    bw_test_database& db = server->database();
    const qint64 next = db.change(users, QStringLiteral("u-2"), {QStringLiteral("first_name")},
                                  QStringLiteral("<first_name>Next</first_name>"));
    QVERIFY(server->push(bw_test_pack_builder::sync_update_message(db, users, {next})));
    QVERIFY(bw_sync_fixture::wait_for([this]() {
        return c->users_table && c->users_table->get_record(QStringLiteral("u-2")).contains(QStringLiteral("Next"));
    }));
    QCOMPARE(server->count(QStringLiteral("missing_sync_data")), 0);

    // The next log-on downloads the table whole and the sync log holds it again.
    c.reset();
    c = std::make_unique<sync_test_connect>(server->port(), folder->path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(*c));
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

QTEST_MAIN(tst_sync_missing)
#include "tst_sync_missing.moc"
