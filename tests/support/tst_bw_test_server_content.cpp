// The test server's content commands: what the content page sends is applied,
// logged for the next synchronisation (or not, per record), and kept for the
// histories; a new item gets its id, its first screen and its reply.
#include "bw_tag_record.h"
#include "bw_test_server.h"

#include <QtTest>

// Each test builds its own bw_test_server, passes tag-record messages straight to the content
// commands' answer(), then reads the results back from the server's database and from the
// handler's own lists. Because the server is local to the test function, change numbering starts
// afresh for each data row, which the exact index checks rely on.
class tst_bw_test_server_content : public QObject
{
    Q_OBJECT

private:
    static bw_test_request request(const QString& message)
    {
        // The command name is read from the message's own cmd tag, so the two fields cannot
        // disagree within a test.
        bw_test_request r;
        r.message = message;
        r.command = bw_tag_record(message).get_tag(QStringLiteral("cmd"));
        return r;
    }

private slots:
    // The echo column picks both the setup and the expected results in content_change, which runs
    // once per row.
    void content_change_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("logged for the next synchronisation") << true;
        QTest::newRow("a record that never echoes") << false;
    }

    void content_change()
    {
        QFETCH(bool, echo);
        bw_test_server server;
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-1</bwid><name>Old</name><status>0</status>"));
        // The exemption is keyed by the record's bwid and has to be in place before answer()
        // handles the change.
        if (!echo)
            server.content_commands().never_echo.insert(QStringLiteral("c-1"));
        // Two entries go in one message: c-1 exists, while c-missing was never stored. The single
        // history entry checked below shows that the unknown record is skipped without stopping
        // the known one.
        const auto reply = server.content_commands().answer(
            server, request(QStringLiteral("<cmd>editor_content_change</cmd><content0><bwid>c-1</bwid><change_list>"
                                           "<tag>name</tag><tag>status</tag></change_list><change_data><name>New</name>"
                                           "<status>1</status></change_data></content0><content1><bwid>c-missing</bwid>"
                                           "<change_list><tag>name</tag></change_list><change_data><name>x</name>"
                                           "</change_data></content1>")));
        QVERIFY(reply.has_value());
        QCOMPARE(server.content_commands().history.size(), 1);
        QCOMPARE(server.content_commands().history.first().bwid, QStringLiteral("c-1"));
        QCOMPARE(server.content_commands().history.first().when.size(), 14);
        // Change indexes start at 0, so one logged change gives a maximum of 0 and an empty log
        // gives -1. Seeding through set_record therefore adds no change.
        QCOMPARE(server.database().max(QStringLiteral("content_records")), echo ? 0 : -1);
        const bw_tag_record stored(server.database().record(QStringLiteral("content_records"), QStringLiteral("c-1")));
        // A never-echo record keeps its old name too, although the history above still gained its
        // entry.
        QCOMPARE(stored.get_tag(QStringLiteral("name")), echo ? QStringLiteral("New") : QStringLiteral("Old"));
        if (echo)
        {
            // Index 0 exists only in the echo case. The tags are expected in the order of the
            // change_list.
            const bw_test_change change = server.database().change_at(QStringLiteral("content_records"), 0);
            QCOMPARE(change.tags, (QStringList{QStringLiteral("name"), QStringLiteral("status")}));
        }
    }

    void new_content()
    {
        bw_test_server server;
        const auto reply = server.content_commands().answer(
            server, request(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>New exam</name><c_type>1"
                                           "</c_type><first_bw_screen><screen_id>001</screen_id></first_bw_screen>"
                                           "<cuid>abc123</cuid></new_content>")));
        QVERIFY(reply.has_value());
        QCOMPARE(server.content_commands().created.size(), 1);
        const QString bwid = server.content_commands().created.first();
        QVERIFY(bwid.startsWith(QLatin1String("c-")));
        // The two-character prefix leaves 36 characters for the generated part.
        QCOMPARE(bwid.size(), 38);
        const bw_tag_record record(server.database().record(QStringLiteral("content_records"), bwid));
        QCOMPARE(record.get_tag(QStringLiteral("name")), QStringLiteral("New exam"));
        QVERIFY(record.get_tag(QStringLiteral("first_bw_screen")).isEmpty());
        // With a single screen, screen_list holds just that screen's id, so it serves directly as
        // the content_edit key.
        const QString screen_id = record.get_tag(QStringLiteral("screen_list"));
        const bw_tag_record screen(server.database().record(QStringLiteral("content_edit"), screen_id));
        QCOMPARE(screen.get_tag(QStringLiteral("content_id")), bwid);
        QCOMPARE(screen.get_tag(QStringLiteral("screen_id")), QStringLiteral("001"));
        // A creation is logged under the one tag create, not under the names of the fields it
        // fills.
        QCOMPARE(server.database().changes(QStringLiteral("content_records")).first().tags,
                 QStringList{QStringLiteral("create")});
        QCOMPARE(server.database().max(QStringLiteral("content_edit")), 0);
        // A course has no first screen.
        server.content_commands().answer(
            server, request(QStringLiteral("<cmd>editor_new_content</cmd><new_content><name>C</name></new_content>")));
        // The same server is used again, so a screen logged for this second item would have raised
        // the maximum to 1.
        QCOMPARE(server.database().max(QStringLiteral("content_edit")), 0);
        // A command the handler does not know yields an empty optional, distinct from an empty
        // reply.
        QVERIFY(!server.content_commands().answer(server, request(QStringLiteral("<cmd>other</cmd>"))).has_value());
    }
};

QTEST_GUILESS_MAIN(tst_bw_test_server_content)
#include "tst_bw_test_server_content.moc"
