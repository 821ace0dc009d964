// A page's save question asked as the server closes the idle line (the dock
// sets its pages up again on the line's change, and the user groups, accounts
// and content pages find again there and ask about an unsent edit, while the
// socket is still closing) and left open: the
// connection's timers run in the question's own event loop, its stay-alive
// opens another line, and the socket that was closing is retired there. The
// person then answers. The socket's own code goes on once the question is
// answered: the socket must still be there (the sanitized twin of this test
// reads freed memory as poison).
#include <QTemporaryDir>
#include <QtTest>

#include "admin_view_clicks.h"
#include "bw_dock.h"
#include "bw_test_dock_session.h"
#include "bw_test_people.h"
#include "scripted_answers.h"
#include "test_connect.h"

using namespace admin_view_clicks;

class tst_question_over_lost_line : public QObject
{
    Q_OBJECT

private:
    QString specification;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    void answered_after_the_line_came_back_data()
    {
        QTest::addColumn<QString>("page_name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("yes");
        const struct
        {
            const char* page;
            const char* table;
            QString bwid;
            const char* key;
            const char* command;
        } pages[] = {
            {"page_user_groups", "usergroups", QStringLiteral("ug-1"), "description", "editor_user_groups_change"},
            {"page_accounts", "accounts", QStringLiteral("ac-1"), "id_number", "editor_accounts_change"},
            {"page_content", "content_records", bw_test_people::content_bwid(3), "description",
             "editor_content_change"},
        };
        for (const auto& page : pages)
            for (const bool yes : {true, false})
                QTest::addRow("%s, %s", page.page, yes ? "Yes" : "No")
                    << QString::fromLatin1(page.page) << QString::fromLatin1(page.table) << page.bwid
                    << QString::fromLatin1(page.key) << QString::fromLatin1(page.command) << yes;
    }

    void answered_after_the_line_came_back()
    {
        QFETCH(QString, page_name);
        QFETCH(QString, table);
        QFETCH(QString, bwid);
        QFETCH(QString, key);
        QFETCH(QString, command);
        QFETCH(bool, yes);

        scripted_answers questions;
        QTemporaryDir folder;
        bw_test_dock_session s;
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
        const QString before = held(s.server, table, bwid, key);
        const int tab = page->tab_widget->currentIndex();
        retype(field, QStringLiteral("Typed Unsent"));
        QTRY_VERIFY_WITH_TIMEOUT(s.server.idle(), slow);

        // Inside the question: the connection's timers run shortened, its
        // stay-alive goes out on a new line and is answered there.
        int lines_before = 0;
        bool line_came_back = false;
        questions.answers = {yes};
        questions.while_asking = [&] {
            lines_before = s.server.connections_accepted();
            const int alive = s.server.count(QStringLiteral("stay_alive"));
            s.connection->scale = 0.01;
            // The stay-alive timer's round, due while the question is open.
            s.connection->activity_timer_slot();
            line_came_back = QTest::qWaitFor(
                [&] {
                    return s.server.count(QStringLiteral("stay_alive")) > alive && s.server.idle()
                           && s.server.connections_accepted() > lines_before;
                },
                slow);
            // A few more stay-alive rounds, each a timer of the connection.
            QTest::qWait(1500);
        };
        s.server.close_connections();
        QTRY_COMPARE_WITH_TIMEOUT(questions.questions.size(), 1, slow);
        QCOMPARE(questions.questions.first(), page->page_spec.get_tag(QStringLiteral("details_have_changed_warning")));
        QVERIFY(line_came_back);
        s.connection->scale = 1.0;
        QTest::qWait(200);

        QCOMPARE(s.connection->state, connected);
        if (yes)
        {
            QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, bwid, key), QStringLiteral("Typed Unsent"), slow);
            QTRY_VERIFY_WITH_TIMEOUT(page->sent_unconfirmed.isEmpty(), slow);
        }
        else
        {
            QTRY_VERIFY_WITH_TIMEOUT(s.server.idle(), slow);
            QCOMPARE(s.server.count(command), 0);
            QCOMPARE(held(s.server, table, bwid, key), before);
        }
        QCOMPARE(s.connection->state, connected);

        // The dock turned to My Connection as it set its pages up again. The
        // person goes back to the page: the record and its tab are as they
        // left them, and the page's Save sends the next edit.
        QVERIFY(s.show_page(page_name, QSize(1200, 900)));
        QCOMPARE(shown_bwid(page), bwid);
        QCOMPARE(page->tab_widget->currentIndex(), tab);
        bring_into_view(page, field);
        retype(field, QStringLiteral("Typed Later"));
        QTRY_VERIFY_WITH_TIMEOUT(page->individual_save_button->isEnabled(), slow);
        click(page->individual_save_button);
        QTRY_COMPARE_WITH_TIMEOUT(held(s.server, table, bwid, key), QStringLiteral("Typed Later"), slow);
    }
};

QTEST_MAIN(tst_question_over_lost_line)
#include "tst_question_over_lost_line.moc"
