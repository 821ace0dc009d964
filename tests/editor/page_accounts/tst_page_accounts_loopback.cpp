// The accounts page as a new user meets it: the test server on a loopback
// port with made-up people, a real connection and a real dock; accounts
// found with their expiry colours, an expiry changed in the table with the
// date editor and saved, the server's push updating the row.
#include <QDateEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "accounts_session.h"
#include "bw_test_server_accounts.h"
#include "bw_time_scale.h"

class tst_page_accounts_loopback : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // Real time: every stay-alive round trip sets the dock's pages up again,
        // and one of those in the middle of typing would run a find of its own.
        bw_time_scale::set_factor(1.0);
    }

    void find_and_change_an_expiry_in_the_table()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;
        bw_test_server_accounts& accounts = bw_test_server_accounts::of(s.server);

        // The find lists every account, coloured by its expiry.
        QCOMPARE(s.page->found_number_label->text(), page->page_spec.get_tag("found_number_label") + " 4");
        QCOMPARE(s.cell_colour("ac-1", 6), QStringLiteral("#ff8888"));
        QCOMPARE(s.cell_colour("ac-2", 6), QStringLiteral("#ffff00"));
        QCOMPARE(s.cell_colour("ac-3", 6), QString());
        s.picture(QStringLiteral(BW_SCREENSHOT_DIR), QStringLiteral("accounts_find_tab.png"));

        // A name search narrows it down.
        page->find_acn_name.line_edit->setText(QStringLiteral("brack"));
        QTest::keyClick(page->find_acn_name.line_edit, Qt::Key_Return);
        QCOMPARE(page->found_table->rowCount(), 1);
        page->find_acn_name.line_edit->clear();
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 4);

        // The special account opens no date editor.
        s.click_cell(QStringLiteral("any_account"), 6);
        QVERIFY(!page->expiry_editor());

        // Move the soon-expiring account on by a year with the date editor.
        s.click_cell(QStringLiteral("ac-2"), 6);
        QDateEdit* editor = page->expiry_editor();
        QVERIFY(editor);
        QCOMPARE(editor->date(), QDate::currentDate().addDays(10));
        const QDate later = QDate::currentDate().addDays(375);
        editor->setFocus();
        editor->setDate(later);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(s.cell(QStringLiteral("ac-2"), 6), later.toString(QStringLiteral("yyyy-MM-dd")));
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_accounts_change") == 1; }));
        QCOMPARE(s.server.requests_for("editor_accounts_change").first().message,
                 QStringLiteral("<cmd>editor_accounts_change</cmd><account0><bwid>ac-2</bwid><change_list><tag>expiry</tag>"
                                "</change_list><change_data><expiry>")
                     + later.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("</expiry>\n</change_data></account0>"));
        QCOMPARE(bw_tag_record(accounts.stored(QStringLiteral("ac-2"))).get_tag(QStringLiteral("expiry")),
                 later.toString(QStringLiteral("yyyyMMdd")));

        // The server's push takes the colour away and opens saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.cell_colour("ac-2", 6).isEmpty(); }));
        QCOMPARE(page->account_list.at(page->account_index(QStringLiteral("ac-2"))).expiry,
                 later.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        QTRY_VERIFY(page->save_button->isEnabled());
        QVERIFY(page->change_queue.isEmpty());
        QCOMPARE(accounts.history.size(), 1);
        QCOMPARE(s.server.count("editor_accounts_change"), 1);
    }
};

QTEST_MAIN(tst_page_accounts_loopback)
#include "tst_page_accounts_loopback.moc"
