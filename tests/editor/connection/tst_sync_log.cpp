// The sync log text of cache.bwc and the check numbers of changed objects.
#include "bw_sync_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Builds one table's line of the log for the tests below. `max` comes before `min`, as in the
// written text; both are `qint64`, so swapped arguments would still compile.
sync_table_entry entry(const QString& db, const QString& table, qint64 max, qint64 min)
{
    sync_table_entry e;
    e.db_name = db;
    e.table_name = table;
    e.max = max;
    e.min = min;
    return e;
}
}

// Each test gets its own connection over a new temporary folder, with a fixed clock, and calls the
// log and check number methods directly. Only the last test builds a second connection, for the
// personal database.
class tst_sync_log : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sync_log_text_format();
    // Qt Test pairs a test with its rows by the `_data` suffix, so the two slots have to be
    // renamed together.
    void parse_sync_log_data();
    void parse_sync_log();
    void parse_sync_log_bound();
    void check_total_data();
    void check_total();
    void check_s_total_data();
    void check_s_total();
    void personal_database_has_no_download();

private:
    // Declared before `c`, so that it is destroyed after it: the connection is given this folder's
    // path.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> c;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// state another left behind.
void tst_sync_log::init()
{
    folder = std::make_unique<QTemporaryDir>();
    c = std::make_unique<sync_test_connect>(9, folder->path() + QLatin1Char('/'));
    // `sync_log_text` ends with the time of the sync. With the clock fixed here, that line is
    // known in advance: 20260304050607.
    c->now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
}

void tst_sync_log::cleanup()
{
    // The connection goes first, because resetting the folder deletes the directory it was given.
    c.reset();
    folder.reset();
}

void tst_sync_log::sync_log_text_format()
{
    // The second entry has a `max` of -1, which has to be written out as it is, not left out or
    // turned into 0.
    const QList<sync_table_entry> list = {entry(QStringLiteral("db1"), QStringLiteral("users"), 42, 3),
                                          entry(QStringLiteral("db1"), QStringLiteral("accounts"), -1, 0)};
    QCOMPARE(c->sync_log_text(list),
             QStringLiteral("<sync_log>\n<db_name>db1</db_name>\n<table_name>users</table_name>\n<max>42</max>\n"
                            "<min>3</min>\n</sync_log>\n"
                            "<sync_log>\n<db_name>db1</db_name>\n<table_name>accounts</table_name>\n<max>-1</max>\n"
                            "<min>0</min>\n</sync_log>\n"
                            "<last_sync>20260304050607</last_sync>\n"));
    // With no tables the closing time is still written.
    QCOMPARE(c->sync_log_text({}), QStringLiteral("<last_sync>20260304050607</last_sync>\n"));
}

void tst_sync_log::parse_sync_log_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");     // "db table max min" per entry

    // The first entry has line breaks between its elements and the second has none; both parse
    // alike, and the closing `last_sync` adds no entry.
    QTest::newRow("round trip of two entries")
        << QStringLiteral("<sync_log>\n<db_name>d</db_name>\n<table_name>users</table_name>\n<max>7</max>\n<min>2</min>\n"
                          "</sync_log>\n<sync_log><db_name>d</db_name><table_name>settings</table_name><max>0</max>"
                          "<min>0</min></sync_log><last_sync>20260101000000</last_sync>")
        << QStringList({QStringLiteral("d users 7 2"), QStringLiteral("d settings 0 0")});
    // An absent `max` becomes -1 and not 0, so it stays distinct from a stored 0 as in the row
    // above; an absent `min` becomes 0.
    QTest::newRow("missing numbers take their defaults")
        << QStringLiteral("<sync_log><db_name>d</db_name><table_name>users</table_name></sync_log>")
        << QStringList({QStringLiteral("d users -1 0")});
    // Database and table together identify an entry, and the first one wins: the second `users` of
    // d, with 9, is dropped, while `users` of e is kept.
    QTest::newRow("a repeated table of one database is skipped")
        << QStringLiteral("<sync_log><db_name>d</db_name><table_name>users</table_name><max>1</max></sync_log>"
                          "<sync_log><db_name>d</db_name><table_name>users</table_name><max>9</max></sync_log>"
                          "<sync_log><db_name>e</db_name><table_name>users</table_name><max>5</max></sync_log>")
        << QStringList({QStringLiteral("d users 1 0"), QStringLiteral("e users 5 0")});
    QTest::newRow("nothing") << QString() << QStringList();
}

void tst_sync_log::parse_sync_log()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const sync_table_entry& e : c->parse_sync_log(text))
    {
        got.append(QStringLiteral("%1 %2 %3 %4").arg(e.db_name, e.table_name).arg(e.max).arg(e.min));
        // The text carries only names and numbers, so a parsed entry starts without items.
        QVERIFY(e.items.isEmpty());
    }
    QCOMPARE(got, expected);
}

// Parsing keeps at most 500 entries, the first ones: of db0 to db599, the last kept is db499.
void tst_sync_log::parse_sync_log_bound()
{
    QList<sync_table_entry> list;
    // Each entry has its own database name, so none is dropped as a repeat and only the bound
    // shortens the list.
    for (int i = 0; i < 600; ++i)
        list.append(entry(QStringLiteral("db%1").arg(i), QStringLiteral("users"), i, 0));
    const QList<sync_table_entry> parsed = c->parse_sync_log(c->sync_log_text(list));
    QCOMPARE(parsed.size(), 500);
    QCOMPARE(parsed.last().db_name, QStringLiteral("db499"));
}

// The total starts at 1 and is multiplied by each ASCII byte of the values named by the keys. In
// the fold row the remainder is 27081891, which gives 927081893; adding 900000002 to a remainder
// below 99999999 keeps a folded total at 1000000000 or less.
void tst_sync_log::check_total_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");

    // Key a is there but empty and b is absent; neither changes the starting 1.
    QTest::newRow("empty values give 1") << QStringLiteral("<a></a>") << QStringList({QStringLiteral("a"), QStringLiteral("b")})
                                         << QStringLiteral("1");
    // 'A' 'B' = 65 * 66.
    QTest::newRow("bytes multiply") << QStringLiteral("<a>AB</a>") << QStringList({QStringLiteral("a")})
                                    << QStringLiteral("4290");
    // Bytes of 128 and more are passed over: "é" adds nothing.
    QTest::newRow("non-ASCII bytes are passed over") << QStringLiteral("<a>A\u00e9B</a>")
                                                     << QStringList({QStringLiteral("a")}) << QStringLiteral("4290");
    // 'z' five times: 122^5 = 27027081632 > 1e9 on the fifth step:
    // 122^4 = 221533456; * 122 = 27027081632 -> (27027081632 - 1000000001) mod 99999999 + 900000002.
    QTest::newRow("the product folds back")
        << QStringLiteral("<a>zzzzz</a>") << QStringList({QStringLiteral("a")})
        << QString::number((27027081632ULL - 1000000001ULL) % 99999999ULL + 900000002ULL);
    // `x.y` reaches the y inside x, so the total is 66 * 65.
    QTest::newRow("keys in the order given, dotted paths")
        << QStringLiteral("<x><y>B</y></x><a>A</a>") << QStringList({QStringLiteral("x.y"), QStringLiteral("a")})
        << QStringLiteral("4290");
}

void tst_sync_log::check_total()
{
    QFETCH(QString, record);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QCOMPARE(c->check_total(record, keys), expected);
}

// Unlike `check_total`, this one adds the bytes to the starting 1, and it takes in repeated
// elements of the same name.
void tst_sync_log::check_s_total_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing gives 1") << QString() << QStringList({QStringLiteral("o")}) << QStringLiteral("1");
    // 1 + 'A' + 'B' + 'C'.
    QTest::newRow("runs of elements add up") << QStringLiteral("<o>A</o><o>B</o><p>x</p><o>C</o>")
                                              << QStringList({QStringLiteral("o")}) << QStringLiteral("199");
    // Only the first A counts, 1 + 65; the C behind the empty element is not reached.
    QTest::newRow("an empty element ends the run") << QStringLiteral("<o>A</o><o></o><o>C</o>")
                                                    << QStringList({QStringLiteral("o")}) << QStringLiteral("66");
    // The p stands after the o in the record but is asked for first. Were the search for o to go
    // on from there, it would miss the A and give 67 instead of 1 + 66 + 65.
    QTest::newRow("each key reads from the start") << QStringLiteral("<o>A</o><p>B</p>")
                                                    << QStringList({QStringLiteral("p"), QStringLiteral("o")})
                                                    << QStringLiteral("132");
}

void tst_sync_log::check_s_total()
{
    QFETCH(QString, record);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QCOMPARE(c->check_s_total(record, keys), expected);
}

// The three download methods have to refuse a local connection: each logs its own name and leaves
// the connection's state as it was.
void tst_sync_log::personal_database_has_no_download()
{
    sync_test_connect local(nullptr, QStringLiteral("<connection_name>Personal</connection_name><connection_id>local_id"
                                                    "</connection_id>"),
                            1, folder->path() + QLatin1Char('/'), bw_sync_fixture::connection_strings());
    QVERIFY(local.local_data.is_local);
    // Has to run before the three calls, whose messages are read back from the log below.
    bw_sync_fixture::start_editor_log();
    // The package is properly compressed and base64 encoded, so the refusal does not come from
    // unreadable input.
    QVERIFY(!local.process_download_package(QString::fromLatin1(qCompress(QByteArray("<bw_chunk></bw_chunk>")).toBase64())));
    local.end_download();
    local.fail_download(QStringLiteral("log"), QStringLiteral("warning"));
    const QString log = bw_sync_fixture::editor_log();
    // Checked name by name, so a failure says which method logged nothing.
    for (const char* name : {"process_download_package", "end_download", "fail_download"})
        QVERIFY2(log.contains(QLatin1String(name) + QStringLiteral(" called in connection object set for local database.")),
                 name);
    // `fail_download` neither disconnected the connection nor counted a wrong pack.
    QCOMPARE(local.state, connected);
    QCOMPARE(local.wrong_pack_count, quint16(0));
}

QTEST_MAIN(tst_sync_log)
#include "tst_sync_log.moc"
