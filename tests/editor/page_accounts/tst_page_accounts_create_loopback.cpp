// The accounts page's create tab over loopback as a new user meets it: an
// import holding a taken name and a lone name is marked and sends nothing;
// once mended in the table, one command creates every row with the chosen
// expiry and the fixed values, and the server's pushes list the accounts.
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "accounts_session.h"
#include "bw_test_server_accounts_create.h"
#include "bw_time_scale.h"

class tst_page_accounts_create_loopback : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    static QColor background(const bw_page_accounts* page, int row, int column)
    {
        const QTableWidgetItem* item = page->create_table->item(row, column);
        return item ? item->background().color() : QColor();
    }

    // Types into a create-table cell as a user would: open it, type, Return.
    static void type_into(bw_page_accounts* page, int row, int column, const QString& text)
    {
        QTableWidget* table = page->create_table;
        QTableWidgetItem* item = table->item(row, column);
        table->setCurrentItem(item);
        table->editItem(item);
        auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(row, column)));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        // Real time: every stay-alive round trip sets the dock's pages up again.
        bw_time_scale::set_factor(1.0);
    }

    void import_mend_and_create()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;
        QSignalSpy messages(page, &bw_page_accounts::msg_display);
        bw_test_server_accounts_create& creator = bw_test_server_accounts_create::of(s.server);

        // "lowmere college" is taken in other letter case; "Ely" comes without users.
        QFile file(folder.path() + QStringLiteral("/new_accounts.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Harbour college,40\nlowmere college,5\nEly\n\"Reed, Moss and Sons\",25\n");
        file.close();
        answers.open_name = file.fileName();
        page->tab_widget->setCurrentIndex(2);
        // The numbers typed are the new account's limits, titled as the view tab titles them.
        QCOMPARE(page->create_table->horizontalHeaderItem(3)->text(),
                 page->page_spec.get_tag(QStringLiteral("individual_max_users.label")));
        QCOMPARE(page->create_table->horizontalHeaderItem(4)->text(),
                 page->page_spec.get_tag(QStringLiteral("individual_results_credits.label")));
        QTest::mouseClick(page->import_button, Qt::LeftButton);
        QCOMPARE(page->create_table->rowCount(), 4);
        page->create_end_date.date_edit->setDate(QDate(2027, 8, 31));

        QTest::mouseClick(page->create_button, Qt::LeftButton);
        QCOMPARE(messages.last().first().toString(), page->page_spec.get_tag(QStringLiteral("create_problems_warning")));
        const QColor red(QStringLiteral("#ff8888"));
        QCOMPARE(background(page, 1, 2), red);
        QCOMPARE(page->create_table->item(1, 2)->toolTip(),
                 page->page_spec.get_tag(QStringLiteral("create_name_not_unique_warning")));
        QCOMPARE(background(page, 2, 3), red);
        QVERIFY(page->create_button->isEnabled());
        s.picture(QStringLiteral(BW_SCREENSHOT_DIR), QStringLiteral("accounts_create_tab.png"));

        // Mended in the table, the whole batch goes in one command.
        type_into(page, 1, 2, QStringLiteral("Lowmere annexe"));
        type_into(page, 2, 3, QStringLiteral("3"));
        QTest::mouseClick(page->create_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_accounts") == 1; }));
        QCOMPARE(creator.created.size(), 4);
        const QStringList names{"Harbour college", "Lowmere annexe", "Ely", "Reed, Moss and Sons"};
        const QStringList users{"40", "5", "3", "25"};
        for (int i = 0; i < creator.created.size(); ++i)
        {
            const bw_tag_record stored(s.server.database().record(QStringLiteral("accounts"), creator.created.at(i)));
            QCOMPARE(stored.get_tag("name"), names.at(i));
            QCOMPARE(stored.get_tag("maximum_users"), users.at(i));
            QCOMPARE(stored.get_tag("result_credits"), QStringLiteral("0"));
            QCOMPARE(stored.get_tag("expiry"), QStringLiteral("20270831"));
            QCOMPARE(stored.get_tag("maximum_logged_on_users"), QStringLiteral("10"));
            QCOMPARE(stored.get_tag("number_of_users"), QStringLiteral("0"));
            QCOMPARE(stored.get_tag("number_of_results"), QStringLiteral("0"));
            QCOMPARE(stored.get_tag("status"), QStringLiteral("1"));
        }
        // The pushes list the accounts; the feedback empties and reopens the table.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->account_list.size() == 8; }));
        QTRY_COMPARE(page->create_table->rowCount(), 1);
        QVERIFY(page->create_button->isEnabled());
        QTRY_COMPARE(messages.last().first().toString(),
                     QStringLiteral("4 ") + page->page_spec.get_tag(QStringLiteral("create_all_accounts_created_message")));
        QCOMPARE(s.server.count("editor_new_accounts"), 1);
        // One account made says so in the singular.
        page->create_table->setItem(0, 2, new QTableWidgetItem());
        type_into(page, 0, 2, QStringLiteral("Saltmarsh school"));
        QTest::mouseClick(page->create_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_accounts") == 2; }));
        QTRY_COMPARE(messages.last().first().toString(),
                     page->page_spec.get_tag(QStringLiteral("create_one_account_created_message")));
        QCOMPARE(messages.last().first().toString(), QStringLiteral("1 account was created."));
        page->tab_widget->setCurrentIndex(0);
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(s.cell(creator.created.at(2), 2), QStringLiteral("Ely"));
        QCOMPARE(s.cell(creator.created.at(2), 6), QStringLiteral("2027-08-31"));
    }
};

QTEST_MAIN(tst_page_accounts_create_loopback)
#include "tst_page_accounts_create_loopback.moc"
