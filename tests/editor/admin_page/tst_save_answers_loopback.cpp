// However the server answers a page's save (its echo and "command_received",
// its echo alone, "error" or "db_warning"), the wait for it ends there: a
// later close of the idle line leaves the person logged on, and the next
// request opens the line again.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "admin_view_clicks.h"
#include "bw_dock.h"
#include "bw_table.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"
#include "bw_test_server_save_answer.h"
#include "scripted_answers.h"
#include "test_connect.h"

using namespace admin_view_clicks;

namespace
{
// The editor's local copy of a record's key: what the echo brought.
QString local_value(test_connect* connection, const QString& table, const QString& bwid, const QString& key)
{
    // A table name that matches none of the three falls through to the content records. A new page
    // in the data therefore needs a branch here and in the choice of command in the test.
    bw_table* local = table == QLatin1String("usergroups") ? connection->usergroups_table.data()
                      : table == QLatin1String("users")    ? connection->users_table.data()
                      : table == QLatin1String("accounts") ? connection->accounts_table.data()
                                                           : connection->content_records_table.data();
    // Without a local table the result is an empty string, which never equals the typed value, so
    // a caller that polls just goes on waiting.
    return local ? bw_tag_record(local->get_record(bwid)).get_tag(key) : QString();
}
} // namespace

// Crosses four pages with four kinds of answer, sixteen rows in all. Each row starts its own
// server and session, saves one field, waits for the sign of that answer, then closes the line and
// makes another request.
class tst_save_answers_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;

private slots:
    void initTestCase()
    {
        // From here relative paths resolve from the test program's own folder, wherever the run
        // was started.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        // A failure in initTestCase() makes Qt Test run none of the rows, so they can rely on a
        // filled specification.
        QVERIFY(!specification.isEmpty());
    }

    void idle_line_closed_after_the_answer_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        // The kind of answer travels as an int, so the enum needs no metatype for QFETCH; the test
        // casts it back.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        const struct
        {
            const char* page;
            const char* table;
            QString bwid;
            const char* key;
        } pages[] = {
            {"page_user_groups", "usergroups", QStringLiteral("ug-1"), "description"},
            {"page_users", "users", bw_test_people::user_bwid(3), "last_name"},
            {"page_accounts", "accounts", QStringLiteral("ac-1"), "id_number"},
            {"page_content", "content_records", bw_test_people::content_bwid(3), "description"},
        };
        const struct
        {
            const char* name;
            bw_test_server_save_answer::kind answer;
            // Decides both what the test waits for, the echo or a warning, and which value the
            // server must hold afterwards.
            bool stored;
        } answers[] = {
            {"echoed and received", bw_test_server_save_answer::kind::received, true},
            {"echoed, no reply", bw_test_server_save_answer::kind::echo_only, true},
            {"refused with an error", bw_test_server_save_answer::kind::error, false},
            {"refused with a warning", bw_test_server_save_answer::kind::warning, false},
        };
        for (const auto& page : pages)
            for (const auto& answer : answers)
                QTest::addRow("%s, %s", page.page, answer.name)
                    << QString::fromLatin1(page.page) << QString::fromLatin1(page.table) << page.bwid
                    << QString::fromLatin1(page.key) << int(answer.answer) << answer.stored;
    }

    void idle_line_closed_after_the_answer()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(int, answer);
        QFETCH(bool, stored);

        // Locals are destroyed in reverse order, so the scripted answers and the folder outlive
        // the session declared after them.
        scripted_answers questions;
        QTemporaryDir folder;
        bw_test_dock_session s;
        // The records and the log-on details are put in place before start(), so the session
        // begins with them.
        bw_test_people::fill(s.server.database(), 10);
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details =
            QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                           "<account_id>ac-1</account_id>");
        QVERIFY(s.start(specification, folder.path()));
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(page_name, QSize(1200, 900)));
        bw_admin_page* page = page_of(s.dock.get(), page_name);
        QVERIFY(page);
        view(page, bwid);
        QWidget* field = field_of(page, key);
        QVERIFY(field);
        bring_into_view(page, field);

        // Set after the log-on and before the click, so that the save below is the request that
        // meets it.
        bw_test_server_save_answer::of(s.server).answer = bw_test_server_save_answer::kind(answer);
        // The spy must be listening before the save, or a quick refusal would be missed. Warnings
        // from the start of the session are not in it, so any entry in the wait below came after
        // this point.
        QSignalSpy warnings(s.connection.get(), &bw_connect::warning_message);
        // Read before typing, as a refused save must leave exactly this value on the server.
        const QString before = held(s.server, table, bwid, key);
        retype(field, QStringLiteral("Typed Value"));
        click(page->individual_save_button);
        // Each page saves under its own command. The count reaching 1 shows that the request
        // arrived, not how it was answered.
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(table == QLatin1String("usergroups") ? QStringLiteral("editor_user_groups_change")
                                                : table == QLatin1String("users")    ? QStringLiteral("editor_users_change")
                                                : table == QLatin1String("accounts") ? QStringLiteral("editor_accounts_change")
                                                                                     : QStringLiteral("editor_content_change"))
                                     == 1,
                                 slow);
        // The answer has come: the echo for a stored save, the server's text for a refused one.
        if (stored)
            QTRY_COMPARE_WITH_TIMEOUT(local_value(s.connection.get(), table, bwid, key), QStringLiteral("Typed Value"), slow);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!warnings.isEmpty(), slow);
        // Awaited for stored and refused saves alike, so the record is compared only once the
        // server reports itself idle.
        QTRY_VERIFY_WITH_TIMEOUT(s.server.idle(), slow);
        QCOMPARE(held(s.server, table, bwid, key), stored ? QStringLiteral("Typed Value") : before);

        // A stay-alive round: a server that answers no save answers it all the same.
        const int rounds = s.server.count(QStringLiteral("stay_alive"));
        // Calls the timer's slot directly instead of waiting for the timer to fire.
        s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(QStringLiteral("stay_alive")) > rounds && s.server.idle(), slow);
        // The condition above speaks only for the server's side; this wait runs the event loop so
        // that the client can take in the reply.
        QTest::qWait(100);

        // The line closes while nothing is on its way: the person stays logged on.
        const int told = warnings.size();
        s.server.close_connections();
        QTRY_COMPARE_WITH_TIMEOUT(s.server.connections_open(), 0, slow);
        // Nothing is expected to happen, so there is no condition to poll. The fixed wait gives a
        // late log-off or warning time to show.
        QTest::qWait(300);
        // No connection is open at this point, so this state stands for the log-on and not for the
        // socket.
        QCOMPARE(s.connection->state, connected);
        QCOMPARE(warnings.size(), told);

        // The next request opens the line again and is answered.
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        // The server had no open connection left, so a higher count can only have come over a new
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(QStringLiteral("stay_alive")) > alive, slow);
        QTRY_VERIFY_WITH_TIMEOUT(s.server.idle(), slow);
        QCOMPARE(s.connection->state, connected);
        // Still the count from before the close, so neither losing the line nor opening it again
        // may have warned the person.
        QCOMPARE(warnings.size(), told);
    }
};

QTEST_MAIN(tst_save_answers_loopback)
#include "tst_save_answers_loopback.moc"
