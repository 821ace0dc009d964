// Whole downloads from the test server over loopback: the tables, the sync
// log, the pack requests, wrong and unprocessable packs, progress, settings.
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The value goes in as it stands, with no escaping, so a caller must pass text that cannot be
// taken for markup: element("pack_number", "7") gives <pack_number>7</pack_number>.
QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// Builds by hand the reply to a send_pack request. The number and the content are independent of
// each other, so a test can pair a good pack with a wrong number (7 where 0 is wanted) or a bad
// pack with the right one.
QString data_package(qint64 number, const QString& pack)
{
    return QStringLiteral("<cmd>data_package</cmd>") + element(QStringLiteral("pack_number"), QString::number(number))
           + element(QStringLiteral("bw_data"), pack);
}

// Takes the first argument of each recorded signal as text, so the spy must watch a signal that
// carries at least one argument. The tests use it to put the warnings into their failure messages.
QStringList warnings(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& call : spy)
        list.append(call.at(0).toString());
    return list;
}
}

// Each test starts its own server and uses its own temporary folder and connection, so no state
// passes from one to the next and they can run in any order. The usual path is to prepare the
// server's data and replies, attach the signal spies, log on and synchronise, then compare the
// local files, the requests the server received and the warnings.
class tst_sync_download : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, then the slot of the same name without that
    // ending once for each row. The names must stay paired, and each QFETCH must match a column in
    // name and type.
    void whole_download_data();
    void whole_download();
    void wrong_pack_numbers_data();
    void wrong_pack_numbers();
    void unprocessable_packs_data();
    void unprocessable_packs();
    void no_packs_ends_at_once();
    void server_error_during_download();
    void progress_pulse();
    void settings_chunk_with_styles();
    void pushes_on_a_slow_link_keep_it();
    void slow_link_download_then_a_push_keeps_it_data();
    void slow_link_download_then_a_push_keeps_it();
};

void tst_sync_download::whole_download_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("logged");
    QTest::addColumn<int>("packs");
    // Holds a line_form value as an int; whole_download casts it back before giving it to the
    // server.
    QTest::addColumn<int>("form");

    QTest::newRow("300 users in 4 packs, enciphered lines") << 300 << 0 << 0 << 0 << 4
                                                          << int(bw_test_sync::line_form::enciphered);
    QTest::newRow("1500 accounts over two blocks of 1000, base64 lines")
        << 0 << 1500 << 0 << 0 << 3 << int(bw_test_sync::line_form::base64);
    QTest::newRow("every table, plain lines, one pack") << 120 << 30 << 250 << 0 << 1
                                                        << int(bw_test_sync::line_form::plain);
    QTest::newRow("more packs asked for than chunks") << 50 << 0 << 0 << 0 << 12
                                                      << int(bw_test_sync::line_form::enciphered);
    QTest::newRow("logged changes give the positions") << 40 << 5 << 7 << 25 << 5
                                                       << int(bw_test_sync::line_form::enciphered);
}

// Runs one clean download and checks it from both ends: the requests as the server saw them, and
// the tables, positions and settings as the editor stored them.
void tst_sync_download::whole_download()
{
    QFETCH(int, users);
    QFETCH(int, accounts);
    QFETCH(int, content);
    QFETCH(int, logged);
    QFETCH(int, packs);
    QFETCH(int, form);

    bw_test_server server;
    QVERIFY(server.start());
    bw_test_database& db = server.database();
    db.fill(QStringLiteral("users"), users, 600);
    db.fill(QStringLiteral("accounts"), accounts, 300);
    db.fill(QStringLiteral("content_records"), content, 900);
    // Only the last row has logged changes: 25 groups, numbered 0 to 24, are created one by one.
    for (int i = 0; i < logged; ++i)
        db.create(QStringLiteral("usergroups"),
                  QStringLiteral("<bwid>ug-logged-%1</bwid><name>group %1</name><status>1</status>").arg(i));
    // The guard makes sure that group 1 exists and that others remain after it goes. With 25
    // logged, 24 groups are left, and the local copy must not hold the removed one.
    if (logged > 2)
        db.remove(QStringLiteral("usergroups"), QStringLiteral("ug-logged-1"));
    server.sync().packs = packs;
    server.sync().lines = bw_test_sync::line_form(form);

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    const bool synced = bw_sync_fixture::log_on_and_sync(c);
    QVERIFY2(synced, qPrintable(server.commands().join(QLatin1Char(' ')) + QStringLiteral(" state ")
                                + QString::number(c.state) + QStringLiteral(" sync ") + QString::number(c.synchronising)
                                + QStringLiteral(" ") + warnings(warning_spy).join(QLatin1Char('|'))
                                + server.sent_commands().join(QLatin1Char(' '))));

    QVERIFY2(warning_spy.isEmpty(), qPrintable(warnings(warning_spy).join(QLatin1Char('|'))));
    QCOMPARE(server.count(QStringLiteral("send_whole_database")), 1);
    // The numbers are kept in the order the requests arrived, so the comparison below also checks
    // the order.
    QStringList pack_numbers;
    for (const bw_test_request& r : server.requests_for(QStringLiteral("send_pack")))
        pack_numbers.append(r.get(QStringLiteral("pack_number")));
    // The expected list takes its length from the requests received, so this comparison proves
    // that the numbers start at 0 and rise by one, not how many there should be. Four requests
    // must read 0, 1, 2, 3; a pack asked for twice, as in 0, 1, 1, 2, would fail.
    QStringList expected_numbers;
    for (int i = 0; i < pack_numbers.size(); ++i)
        expected_numbers.append(QString::number(i));
    QCOMPARE(pack_numbers, expected_numbers);
    // Only an upper bound is checked, because the server may have fewer chunks than the packs it
    // is set to make, as in the row with 50 users and 12 packs.
    QVERIFY(pack_numbers.size() <= packs);
    // The status request can reach the server after the synchronisation has ended on the editor's
    // side, so it is waited for rather than counted at once.
    QVERIFY(bw_sync_fixture::wait_for([&server]() { return server.count(QStringLiteral("send_status_info")) == 1; }));

    // The comparison returns text that is empty when both sides agree, so a failure prints the
    // difference itself.
    QCOMPARE(bw_sync_fixture::compare_with_server(c.local_data.local_folder, db), QString());
    QVERIFY(c.unsettled_tables.isEmpty());
    // Tables that got no rows are compared too, and with no allowance for a missing position:
    // after a whole download each stored position must equal the server's.
    for (const QString& type : bw_test_database::table_types())
        QCOMPARE(bw_sync_fixture::stored_max(c, type), db.max(type));
    QCOMPARE(c.local_data.db_name, db.db_name);
    QCOMPARE(c.status_text, c.string_for(QStringLiteral("connected_label")));
    QVERIFY(c.users_table && c.accounts_table && c.content_records_table && c.content_edit_table && c.usergroups_table);
}

void tst_sync_download::wrong_pack_numbers_data()
{
    QTest::addColumn<int>("wrong");
    QTest::addColumn<int>("packs");
    // An empty key means that the download completes; otherwise it names the string that must
    // appear in the editor's log when the download fails.
    QTest::addColumn<QString>("log_key");

    // With every pack made, a download needs one request for each wrong answer and one for each
    // pack: 5 + 1 = 6 here and 1 + 3 = 4 in the next row, and both complete. The last row would
    // need 5 + 3 = 8 and fails, though five wrong numbers alone are borne.
    QTest::newRow("five wrong numbers, then the only pack: done") << 5 << 1 << QString();
    QTest::newRow("one wrong number among three packs: done") << 1 << 3 << QString();
    QTest::newRow("a sixth wrong number fails") << 6 << 3 << QStringLiteral("wrong_package_warning");
    QTest::newRow("five wrong numbers leave no room for more packs") << 5 << 3
                                                                     << QStringLiteral("download_failed_warning");
}

void tst_sync_download::wrong_pack_numbers()
{
    QFETCH(int, wrong);
    QFETCH(int, packs);
    QFETCH(QString, log_key);

    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 250, 200);
    server.sync().packs = packs;
    // The stray pack is well formed and holds one user the server's database lacks. Only its
    // number is wrong, so finding u-stray in the local table would mean that the number check had
    // let it through.
    const QString stray = bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(
        QStringLiteral("users"), 0, {bw_sync_fixture::user_record(QStringLiteral("u-stray"), QStringLiteral("Stray"))})});
    // Each queued reply answers one send_pack with number 7 while the editor wants 0. The server's
    // own packs come once the queue is used up.
    for (int i = 0; i < wrong; ++i)
        server.queue_reply(QStringLiteral("send_pack"), bw_test_reply::message(data_package(7, stray)));

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    // The log must be started before the log-on, or the lines written during the download would be
    // missed.
    bw_sync_fixture::start_editor_log();
    const bool synced = bw_sync_fixture::log_on_and_sync(c);

    const QStringList asked = [&server]() {
        QStringList list;
        for (const bw_test_request& r : server.requests_for(QStringLiteral("send_pack")))
            list.append(r.get(QStringLiteral("pack_number")));
        return list;
    }();
    // Every wrong number is answered by asking for the wanted pack again.
    QVERIFY(asked.size() >= qMin(wrong, 6));
    // The size check above keeps at(i) within the list. With five wrong numbers, indexes 0 to 4
    // are looked at: the first request and four repeats, all for pack 0.
    for (int i = 0; i < qMin(wrong, 6); ++i)
        QCOMPARE(asked.at(i), QStringLiteral("0"));
    // The connection may still be changing state when the synchronisation is reported as over.
    // Both outcomes are accepted here, since the log is read next whichever way the row ends.
    bw_sync_fixture::wait_for([&c]() { return c.state == disconnected || c.state == connected; });
    const QString log = bw_sync_fixture::editor_log();
    // At most five lines of this form are expected, because the sixth wrong number ends the
    // download and is logged with a different text, checked further down.
    QCOMPARE(log.count(QStringLiteral("The wrong number package was sent. Number received:7, Number wanted: 0")),
             qMin(wrong, 5));

    // The rows that complete end here; everything below is about a failed download.
    if (log_key.isEmpty())
    {
        QVERIFY(synced);
        QVERIFY(warning_spy.isEmpty());
        QCOMPARE(bw_sync_fixture::compare_with_server(c.local_data.local_folder, server.database()), QString());
        return;
    }
    QVERIFY(!synced);
    QVERIFY(bw_sync_fixture::wait_for([&c]() { return c.state == disconnected; }));
    QVERIFY(!c.synchronising);
    // However many packs went wrong, the user gets a single warning. It holds only the general
    // advice, while the precise reason goes to the log.
    QCOMPARE(warning_spy.size(), 1);
    const QString warning = warning_spy.at(0).at(0).toString();
    QCOMPARE(warning, QStringLiteral("sync test - ") + c.string_for(QStringLiteral("download_failed_advice"))
                          + QStringLiteral(" 127.0.0.1"));
    QVERIFY(log.contains(c.string_for(log_key)));
    // Only the sixth wrong number produces this line, which names both the number received, 7, and
    // the number wanted, 0.
    if (wrong == 6)
        QVERIFY(log.contains(c.string_for(QStringLiteral("wrong_package_warning")) + QStringLiteral("7 ")
                             + c.string_for(QStringLiteral("wrong_package_n_text")) + QStringLiteral(" 0")));
    // The stray pack was never taken in.
    QVERIFY(!bw_sync_fixture::local_records(c.local_data.local_folder, QStringLiteral("users"))
                 .contains(QStringLiteral("u-stray")));
}

void tst_sync_download::unprocessable_packs_data()
{
    // The number of bad replies queued before the server's own packs. Four are borne and the fifth
    // ends the download, for either of the two kinds tried at that limit.
    QTest::addColumn<int>("bad");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("completes");

    QTest::newRow("one pack with an unknown transfer is asked for again") << 1 << QStringLiteral("transfer") << true;
    QTest::newRow("four bad packs are still borne") << 4 << QStringLiteral("transfer") << true;
    QTest::newRow("a fifth bad pack fails the download") << 5 << QStringLiteral("transfer") << false;
    QTest::newRow("a pack that does not uncompress") << 2 << QStringLiteral("not_compressed") << true;
    QTest::newRow("a fifth pack that does not uncompress fails the download") << 5 << QStringLiteral("not_compressed")
                                                                             << false;
    QTest::newRow("a table chunk with a wrong t_num") << 1 << QStringLiteral("t_num") << true;
}

// Sends packs that have the right number but cannot be processed, and checks how often they are
// asked for again, what is logged, and that none of their content reaches the log.
void tst_sync_download::unprocessable_packs()
{
    QFETCH(int, bad);
    QFETCH(QString, kind);
    QFETCH(bool, completes);

    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 180, 200);
    server.sync().packs = 2;
    QString bad_pack;
    // Each kind fails at a different depth. This one uncompresses properly and fails on its
    // transfer type; the next is plain base64 that was not compressed, so it fails at
    // uncompressing; the last is a table chunk with a negative t_num. All three carry the same
    // marker text, which the log is searched for afterwards.
    if (kind == QLatin1String("transfer"))
        bad_pack = bw_test_pack_builder::pack({QStringLiteral("<bw_chunk><transfer>unknown SECRET_PACK_TEXT</transfer></bw_chunk>")});
    else if (kind == QLatin1String("not_compressed"))
        bad_pack = QString::fromLatin1(QByteArrayLiteral("SECRET_PACK_TEXT not compressed").toBase64());
    else
        bad_pack = bw_test_pack_builder::pack(
            {QStringLiteral("<bw_chunk><transfer>table</transfer><table_type>users</table_type><t_num>-7</t_num>"
                            "<table_data>SECRET_PACK_TEXT</table_data></bw_chunk>")});
    // Number 0 is the one the editor wants, so the reply passes the number check and is refused
    // for its content alone.
    for (int i = 0; i < bad; ++i)
        server.queue_reply(QStringLiteral("send_pack"), bw_test_reply::message(data_package(0, bad_pack)));

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    bw_sync_fixture::start_editor_log();
    const bool synced = bw_sync_fixture::log_on_and_sync(c);
    const QString log = bw_sync_fixture::editor_log();
    QVERIFY(!log.contains(QStringLiteral("SECRET_PACK_TEXT")));

    if (completes)
    {
        QVERIFY(synced);
        QVERIFY(warning_spy.isEmpty());
        // Each bad pack costs one request, and the two real packs take one each: four bad packs
        // give 4 + 2 = 6.
        QCOMPARE(server.count(QStringLiteral("send_pack")), bad + 2);
        QCOMPARE(bw_sync_fixture::compare_with_server(c.local_data.local_folder, server.database()), QString());
        if (kind == QLatin1String("not_compressed"))
            QVERIFY(log.contains(QStringLiteral("process_download_package sent NULL data or data that failed to "
                                                "uncompress. Original data: ")));
        if (kind == QLatin1String("t_num"))
            QVERIFY(log.contains(QStringLiteral("t_num incorrect in process download package -7")));
        return;
    }
    QVERIFY(bw_sync_fixture::wait_for([&c]() { return c.state == disconnected; }));
    QCOMPARE(warning_spy.size(), 1);
    QVERIFY(warning_spy.at(0).at(0).toString().startsWith(QStringLiteral("sync test - ")
                                                          + c.string_for(QStringLiteral("download_failed_advice"))));
    QVERIFY(log.contains(c.string_for(QStringLiteral("download_failed_warning"))));
    // Two texts are enough here, because the only row with a wrong t_num completes and has
    // returned by now.
    QVERIFY(log.contains(kind == QLatin1String("transfer")
                             ? QStringLiteral("Transfer type in data download processing not recognized: ")
                             : QStringLiteral("process_download_package sent NULL data or data that failed to uncompress")));
}

// The scripted answer announces zero packs. The editor must then finish as after an ordinary
// download, with the status asked for, but without requesting a pack or waiting for one.
void tst_sync_download::no_packs_ends_at_once()
{
    bw_test_server server;
    QVERIFY(server.start());
    server.queue_reply(QStringLiteral("send_whole_database"),
                       bw_test_reply::of({QStringLiteral("<cmd>sync_request_being_prepared</cmd>"),
                                          QStringLiteral("<cmd>download_packets_available</cmd><number_of_packs>0"
                                                         "</number_of_packs>")}));
    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy pulses(&c, &bw_connect::time_out_pulse);
    QVERIFY(bw_sync_fixture::log_on_and_sync(c));
    QVERIFY(bw_sync_fixture::wait_for([&server]() { return server.count(QStringLiteral("send_status_info")) == 1; }));
    QCOMPARE(server.count(QStringLiteral("send_pack")), 0);
    QCOMPARE(c.advice_text, QString());
    // The list must not be empty before last() is read. The final value 0 shows that the progress
    // display was reset even though nothing was downloaded.
    QVERIFY(!pulses.isEmpty());
    QCOMPARE(pulses.last().at(0).toInt(), 0);
}

// Checks the progress values and the remaining-time text over a download of ten packs, and that
// both are cleared at its end.
void tst_sync_download::progress_pulse()
{
    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 1000, 100);
    server.sync().packs = 10;
    server.sync().settings_chunk = false;
    server.sync().position_chunks = false;

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy pulses(&c, &bw_connect::time_out_pulse);
    QSignalSpy texts(&c, &bw_connect::text_pulse);
    // With no settings record the connection asks for the whole database again
    // at the next log-on; one download is all this test needs.
    c.change_state(8);
    // The download was started by changing the state directly, so the status request that follows
    // a finished download serves as the sign that it is over.
    QVERIFY(bw_sync_fixture::wait_for([&server]() { return server.count(QStringLiteral("send_status_info")) == 1; }));

    QList<int> download_pulses;
    // Ten packs make a step of 300 / 10 = 30, so positive multiples of 30 are kept as progress.
    // Other values on the same signal are passed over, as is the 0 at the end.
    for (const QList<QVariant>& call : pulses)
        if (call.at(0).toInt() % 30 == 0 && call.at(0).toInt() > 0)
            download_pulses.append(call.at(0).toInt());
    // After the third of ten packs: 300 / 10 * 3.
    QVERIFY(download_pulses.contains(90));
    // The last progress value is the one for nine packs, 30 * 9 = 270. A full 300 is not reported
    // after it; the signal ends on 0 instead.
    QCOMPARE(download_pulses.last(), 270);
    QCOMPARE(pulses.last().at(0).toInt(), 0);

    const QString remaining = c.string_for(QStringLiteral("download_packs_remaining"));
    // Both labels are escaped because they are display strings and may hold characters with a
    // meaning in a pattern. The time between them must look like 0:01:05, followed by a space.
    const QRegularExpression timed(QRegularExpression::escape(c.string_for(QStringLiteral("downloading_advice")))
                                   + QStringLiteral("\\d+:\\d\\d:\\d\\d ") + QRegularExpression::escape(remaining));
    bool seen = false;
    // One text with a time is enough, since not every text need carry an estimate.
    for (const QList<QVariant>& call : texts)
        seen = seen || timed.match(call.at(0).toString()).hasMatch();
    QVERIFY(seen);
    // An empty last text means that the label was cleared. Reading last() is sound because a match
    // above proves the list has entries.
    QCOMPARE(texts.last().at(0).toString(), QString());
}

// A style update travels inside the settings. The editor must write its files and folders to disk
// and keep the rest of the settings without it, both in memory and in the stored file.
void tst_sync_download::settings_chunk_with_styles()
{
    bw_test_server server;
    QVERIFY(server.start());
    bw_test_database& db = server.database();
    db.fill(QStringLiteral("users"), 10, 200);
    const QByteArray css("body { color: blue; }\n");
    // Two folders are listed but only blue gets a file, so red shows that a folder is made even
    // when nothing goes into it. The file's content travels as base64.
    db.settings += QStringLiteral("<bw_update_style><bw_folders>blue<bwfolder>red</bw_folders>"
                                  "<bwf><bw_nme>main.css</bw_nme><bw_fldr>blue</bw_fldr><bw_fdata>")
                   + QString::fromLatin1(css.toBase64())
                   + QStringLiteral("</bw_fdata></bwf></bw_update_style>");

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(c));

    QFile style(c.local_data.local_folder + QStringLiteral("styles/blue/main.css"));
    QVERIFY(style.open(QIODevice::ReadOnly));
    QCOMPARE(style.readAll(), css);
    QVERIFY(QFileInfo(c.local_data.local_folder + QStringLiteral("styles/red")).isDir());
    QVERIFY(!c.local_data.db_settings.data.contains(QStringLiteral("bw_update_style")));
    bw_tag_record stored;
    // The settings file is stored enciphered, so it is read and then deciphered with the
    // connection's own cipher. Finding the database name first proves that the text is readable;
    // without that, the check that the style update is absent would pass on garbage.
    QVERIFY(stored.read_text_file(c.local_data.local_folder + QStringLiteral("db.bweset")));
    const QString settings = c.cipher.decrypt_text(stored.data.toUtf8());
    QVERIFY(settings.contains(QStringLiteral("<db_name>bw_test_db</db_name>")));
    QVERIFY(!settings.contains(QStringLiteral("bw_update_style")));
    QCOMPARE(c.local_data.service_name, QStringLiteral("Loopback Test Service"));
}

// The server's explanation is shown to the user but never written to the log.
void tst_sync_download::server_error_during_download()
{
    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 20, 200);
    const QString explanation = QStringLiteral("SECRET_PACK_TEXT of the server");
    // The first pack request is answered with an error message in place of a pack, so the download
    // fails after it has begun.
    server.queue_reply(QStringLiteral("send_pack"),
                       bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>") + explanation
                                              + QStringLiteral("</explanation>")));

    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    bw_sync_fixture::start_editor_log();
    QVERIFY(!bw_sync_fixture::log_on_and_sync(c));
    QVERIFY(bw_sync_fixture::wait_for([&c]() { return c.state == disconnected; }));
    QVERIFY(!c.synchronising);
    QCOMPARE(warning_spy.size(), 1);
    QCOMPARE(warning_spy.at(0).at(0).toString(), c.string_for(QStringLiteral("error_label")) + QLatin1Char(' ')
                                                     + explanation + QStringLiteral(" - 127.0.0.1"));
    const QString log = bw_sync_fixture::editor_log();
    QVERIFY(!log.contains(QStringLiteral("SECRET_PACK_TEXT")));
    // The log gets only the length of the explanation, 30 characters here, while the warning shown
    // to the user holds its full text.
    QVERIFY(log.contains(QStringLiteral("explanation of %1 characters").arg(explanation.size())));
}

// A server that ends each reply with a line end after its end marker pushes
// over a link of a byte a millisecond, now and then, with no request in
// between: the pushes are 1.3 call time-outs apart, on a clock twenty times
// faster. The line end is no reply on its way: the link stays, and every push
// is taken. (Kept as a reply, it ran the call timer with nothing asked, and
// the push after a silence cut the link as lost.)
void tst_sync_download::pushes_on_a_slow_link_keep_it()
{
    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 5, 200);
    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(c));
    // The log-on and download must be completely over, status request included, so that no reply
    // still on its way is mixed up with the pushes.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server.idle() && server.count(QStringLiteral("send_status_info")) > 0; }));
    // Set only after the log-on, which therefore runs at normal speed. From here 20,000 ms on the
    // connection's clock pass in 1,000 ms.
    c.timer_divisor = 20;
    // The call time-out the pushes are measured by: 20 s, a second here.
    c.send(QStringLiteral("<cmd>stay_alive</cmd>"), 20000);
    // The answer to the stay-alive must be taken in and the buffer empty, so that the first push
    // starts with nothing left over.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return server.idle() && c.reply_buffer.isEmpty(); }));
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    // Attached after the synchronisation, so it counts the pushes and nothing from the log-on or
    // the download.
    QSignalSpy data(&c, &bw_connect::data_available_signal);
    const QString session = server.last_session().session_id;
    const int pushes = 4;
    for (int i = 0; i < pushes; ++i)
    {
        // The message is framed here and passed on as raw bytes, because the line end has to
        // follow the end marker, outside the message.
        bw_test_reply push = bw_test_reply::bytes(
            server.frame(bw_test_reply::message(QStringLiteral("<cmd>db_user_log_on</cmd><n>%1</n>").arg(i)), session)
            + "\r\n");
        // A byte a millisecond on the clock twenty times faster.
        push.dribble_bytes = 20;
        push.dribble_interval_ms = 1;
        QVERIFY2(server.push(push), qPrintable(QStringLiteral("push %1 state %2 ").arg(i).arg(int(c.state)) + warnings(warning_spy).join(QLatin1Char('|'))));
        // The wait keeps the event loop running, so the slow push and the connection's timers go
        // on meanwhile. It lasts 1,300 * 20 = 26,000 ms on the connection's clock, past the 20 s
        // time-out.
        QTest::qWait(1300);
    }
    QVERIFY2(warning_spy.isEmpty(), qPrintable(warnings(warning_spy).join(QLatin1Char('|'))));
    QCOMPARE(c.state, connected);
    // One signal for each push: the line ends are not reported as data of their own.
    QCOMPARE(data.size(), pushes);
}

// A link of a byte a millisecond, on a clock twenty times faster, for the
// whole session: the log-on, a whole download of several packs, the status
// asked after it. Then one small push, a byte a millisecond too, and quiet
// past the call time-out and the checking state's 30 s with no request of
// ours: the link stays. Bytes after the push's end marker (a line end, a
// trailer of the server's framing), or its end marker held back past the
// call time-out, are nothing the editor waits for: no time-out runs, and the
// connection is never checked. (Watched as a reply, they ran the call timer
// and its windows with nothing asked, and the next bytes after a window cut
// the link as lost.)
void tst_sync_download::slow_link_download_then_a_push_keeps_it_data()
{
    QTest::addColumn<QByteArray>("after_end");
    // Given in real milliseconds: 1,250 * 20 = 25,000 ms on the connection's clock.
    QTest::addColumn<int>("end_held_ms");
    QTest::newRow("the push alone") << QByteArray() << 0;
    QTest::newRow("a line end after its end marker") << QByteArray("\r\n") << 0;
    QTest::newRow("a framing trailer after its end marker") << QByteArray("\r\n0\r\n\r\n") << 0;
    QTest::newRow("its end marker 25 s after its message") << QByteArray() << 1250;
}

void tst_sync_download::slow_link_download_then_a_push_keeps_it()
{
    QFETCH(QByteArray, after_end);
    QFETCH(int, end_held_ms);
    bw_test_server server;
    QVERIFY(server.start());
    server.database().fill(QStringLiteral("users"), 40, 200);
    server.sync().packs = 3;
    // The pace and the faster clock are both set before the log-on, unlike in the test above, so
    // the log-on and the download run over the slow link too.
    server.set_pace(0, 20, 1);
    QTemporaryDir folder;
    sync_test_connect c(server.port(), folder.path() + QLatin1Char('/'));
    c.timer_divisor = 20;
    QSignalSpy warning_spy(&c, &bw_connect::warning_message);
    QVERIFY2(bw_sync_fixture::log_on_and_sync(c), qPrintable(warnings(warning_spy).join(QLatin1Char('|'))));
    QVERIFY(bw_sync_fixture::wait_for([&]() {
        return server.idle() && server.count(QStringLiteral("send_status_info")) > 0 && c.reply_buffer.isEmpty();
    }));
    // At least two pack requests show that the slow link really carried a download in several
    // parts.
    QVERIFY(server.count(QStringLiteral("send_pack")) >= 2);
    QCOMPARE(bw_sync_fixture::compare_with_server(c.local_data.local_folder, server.database()), QString());

    QSignalSpy data(&c, &bw_connect::data_available_signal);
    // Stay-alive requests are left out of the count, so one sent during the long wait does not
    // break the comparison with the count taken before the push.
    const auto asked = [&server]() { return server.requests().size() - server.count(QStringLiteral("stay_alive")); };
    const int requests_before = asked();
    const QString session = server.last_session().session_id;
    const QByteArray framed =
        server.frame(bw_test_reply::message(QStringLiteral("<cmd>db_user_log_on</cmd><n>1</n>")), session) + after_end;
    bw_test_reply push = bw_test_reply::bytes(framed);
    push.dribble_bytes = 20;
    push.dribble_interval_ms = 1;
    if (end_held_ms > 0)
    {
        // Everything but the 11 bytes of the end marker is sent before the pause. This holds only
        // when nothing follows the marker, as in the one row that holds it back; with trailing
        // bytes the pause would fall in the wrong place.
        push.pause_after_bytes = framed.size() - int(qstrlen("<bw_ed_end>"));
        push.pause_ms = end_held_ms;
    }
    bool checked = false;
    // Remembers whether the checking state was entered at any moment. Reading the state at the end
    // would miss a check that had already gone back to connected.
    connect(&c, &bw_connect::connection_changed, this, [&]() { checked = checked || c.state == checking_connection; });
    QVERIFY(server.push(push, session));
    // A warning ends the wait as well, so a lost link is reported by the checks below without
    // first using up the whole waiting time.
    QVERIFY(bw_sync_fixture::wait_for([&]() { return data.size() == 1 || !warning_spy.isEmpty(); }));
    // 55 s on the connection's clock after the push: past the call time-out
    // and the 30 s after it. Nothing is asked meanwhile (but the stay-alive a
    // minute after the last request, on a slow machine).
    QTest::qWait(qMax(0, 2750 - end_held_ms));
    QCOMPARE(asked(), requests_before);
    QVERIFY2(warning_spy.isEmpty(), qPrintable(warnings(warning_spy).join(QLatin1Char('|'))));
    QCOMPARE(c.state, connected);
    QCOMPARE(data.size(), 1);
    // Nothing was asked: the person never saw the connection being checked.
    QVERIFY(!checked);
}

// Supplies the main function that runs the test slots. The moc output is included after it because
// the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(tst_sync_download)
#include "tst_sync_download.moc"
