// The content page's view and access tabs as a new user meets them: the test
// server on a loopback port, a real connection and a real dock; opening an
// exam with its view button, changing its description and the tutor's
// availability, the save asked for on leaving, the echo, the change history,
// a tutor's lock on a shared item and the personal database's limits.
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_content.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_server_content_view.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "scripted_answers.h"
#include "test_connect.h"

// Each test builds its own server, connection and dock in a session, waits for the page to be
// ready, and then reads both the controls and the requests the server recorded. Only the
// specification text and the temporary folder are shared between tests, so no test depends on
// content another one stored on the server.
class tst_content_view_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    // One directory serves every session of the class, and Qt removes it with the test object.
    QTemporaryDir folder;

    // The page pointer is null until start() sets it, and it points into the dock, so it must not
    // be used after the session ends.
    struct session : bw_test_dock_session
    {
        bw_page_content* page = nullptr;
    };

    // The accounts argument is markup itself, such as <a>ac-1</a><a>ac-2</a> for two accounts. The
    // first arg() fills %1 and %2 in one pass, leaving %3 for the type and %4 for the accounts.
    static QString item(const QString& bwid, const QString& name, int c_type, const QString& accounts)
    {
        return QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>%3</c_type><status>0</status>"
                              "<version0>v</version0><account_id>%4</account_id>"
                              "<tutor_access><available>yes</available><view>yes</view></tutor_access>")
            .arg(bwid, name)
            .arg(c_type)
            .arg(accounts);
    }

    // Records and log-on details go in before the session starts, so the log-on already finds
    // them. The rights argument is markup placed inside edit_rs. False means that the session did
    // not start or no row was found in time.
    bool start(session& s, int user_type, const QString& account, const QString& rights)
    {
        bw_test_database& data = s.server.database();
        data.set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name>");
        data.set_record("accounts", "<bwid>ac-2</bwid><name>Beta</name>");
        data.set_record("content_records", item("c-1", "Exam one", 1, "<a>ac-1</a>"));
        data.set_record("content_records", item("c-2", "Shared exam", 1, "<a>ac-1</a><a>ac-2</a>"));
        s.server.log_on().user_type = user_type;
        s.server.log_on().user_details = QStringLiteral("<first_name>Test</first_name><account_id>") + account
                                         + QStringLiteral("</account_id><edit_rs>") + rights
                                         + QStringLiteral("</edit_rs>");
        if (!s.start(specification, folder.path()))
            return false;
        s.page = s.dock->page_content;
        // The tests look for rows straight after this, so a started session is not enough: the
        // found table must have been filled too.
        return bw_sync_fixture::wait_for([&] { return s.page->found_table->rowCount() > 0; });
    }

    // Rows are matched by the id in column 0, so every row needs a cell there. Null means that no
    // row has the id.
    static bw_view_button* view_button(bw_page_content* page, const QString& bwid)
    {
        for (int row = 0; row < page->found_table->rowCount(); ++row)
        {
            if (page->found_table->item(row, 0)->text() == bwid)
                return page->view_button(row);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The specification is opened by a relative name, so the test must stand in the
        // executable's folder wherever it was launched from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(0.01);
    }

    void change_an_exam_and_read_its_history()
    {
        // Declared before the session, so it is destroyed after it and can still answer a question
        // asked while the dock closes.
        scripted_answers answers;
        session s;
        QVERIFY(start(s, 5, "", ""));
        bw_page_content* page = s.page;
        page->find_content_slot();
        bw_view_button* button = view_button(page, "c-1");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // value() gives a default record for an index out of range, so an item that did not open
        // fails the comparison instead of asserting.
        QCOMPARE(page->content_list.value(page->current_index).bwid, QStringLiteral("c-1"));
        QCOMPARE(page->title_label->text(), QStringLiteral("Exam one"));

        // On the access tab: the tutor's availability by the focused combo, then the description.
        QWidget* window = page->window();
        window->resize(1200, 900);
        window->show();
        QApplication::setActiveWindow(window);
        // Qt reports a focus widget only for the active window, so the focus check below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(window));
        page->tab_widget->setCurrentIndex(2);
        // No question has been asked so far, so the one counted later comes from leaving the tab
        // with edits.
        QVERIFY(answers.questions.isEmpty());
        page->individual_access_tabs.tab_widget->setCurrentIndex(1);
        QComboBox* available = page->roles[1].available.combo_box;
        available->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(available));
        available->setCurrentIndex(available->findData("see_usergroup_membership"));
        // The line break is deliberate: "Safety,\nyearly" must be sent and come back as "Safety,
        // yearly".
        page->individual_description.text_edit->setPlainText(QStringLiteral("Safety,\nyearly"));

        page->tab_widget->setCurrentIndex(0);
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        // The tags stand in the order the controls were edited, and the dotted tag
        // tutor_access.available becomes an element nested in tutor_access.
        QCOMPARE(s.server.requests_for("editor_content_change").first().message,
                 QStringLiteral("<cmd>editor_content_change</cmd><content0><bwid>c-1</bwid><change_list>"
                                "<tag>tutor_access.available</tag><tag>description</tag></change_list><change_data>"
                                "<tutor_access><available>see_usergroup_membership</available>\n</tutor_access>\n"
                                "<description>Safety, yearly</description>\n</change_data></content0>"));

        // The echo reaches the shown item's controls.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->content_list.at(page->current_index).record.get_tag("description") == "Safety, yearly";
        }));
        // The typed text had a line break, so this equality shows that the control was refilled
        // with the saved form.
        QCOMPARE(page->individual_description.text_edit->toPlainText(), QStringLiteral("Safety, yearly"));
        QCOMPARE(page->roles[1].available.combo_box->currentData().toString(), QStringLiteral("see_usergroup_membership"));
        QVERIFY(page->individual_save_button->isEnabled());

        // The history button lists the server's rows.
        page->tab_widget->setCurrentIndex(1);
        QVERIFY(!page->history_button->isHidden());
        page->history_button->click();
        QTableWidget* table = page->individual_change_history.code_table;
        // The row count can reach one before the cell is set, so the cell is tested for null
        // first.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return table->rowCount() == 1 && table->item(0, 2) && table->item(0, 2)->text().contains("description");
        }));
        QVERIFY(table->item(0, 0)->text().contains("tester"));
        QCOMPARE(s.server.requests_for("send_change_history").first().message,
                 QStringLiteral("<cmd>send_change_history</cmd><type>content</type><bwid>c-1</bwid>"));

        // A history of another item leaves the table alone.
        QSignalSpy replies(s.connection.get(), &bw_connect::data_available_signal);
        QVERIFY(s.server.push(QStringLiteral("<cmd>db_change_data</cmd><bwid>c-2</bwid><change><in_username>zz"
                                             "</in_username><tag>name</tag></change>")));
        // Without waiting for the push to arrive, the unchanged table would prove nothing.
        QVERIFY(bw_sync_fixture::wait_for([&] { return !replies.isEmpty(); }));
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(table->item(0, 2)->text().contains("description"));
    }

    // The tutor belongs to ac-1 only; c-2 is also held by ac-2, which is what locks it.
    void a_tutor_and_a_shared_item_data()
    {
        QTest::addColumn<QString>("bwid");
        QTest::addColumn<bool>("editable");
        QTest::newRow("own account") << "c-1" << true;
        QTest::newRow("two accounts") << "c-2" << false;
    }

    void a_tutor_and_a_shared_item()
    {
        QFETCH(QString, bwid);
        QFETCH(bool, editable);
        scripted_answers answers;
        session s;
        QVERIFY(start(s, 2, "ac-1", "<view_change_history>1</view_change_history>"));
        bw_page_content* page = s.page;
        page->find_content_slot();
        bw_view_button* button = view_button(page, bwid);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(page->individual_name.is_enabled(), editable);
        QCOMPARE(page->individual_save_button->isEnabled(), editable);
        QCOMPARE(page->roles[0].available.is_enabled(), editable);
        QCOMPARE(page->history_button->isEnabled(), editable);
        // The account list stays disabled in both cases, even for an item the tutor may otherwise
        // edit.
        QVERIFY(!page->individual_accounts_box.list_table->item(0, 1)->flags().testFlag(Qt::ItemIsEnabled));
    }

    void the_personal_database()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        QVERIFY(s.start_personal(specification, folder.path()));
        bw_page_content* page = s.dock->page_content;
        // Creation has to wait until the page has left its read-only state.
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->read_only; }));
        page->create_content(QStringLiteral("exam"), 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() >= 1; }));
        // The id is not known beforehand, so it is read from the first found row.
        const QString bwid = page->found_table->item(0, 0)->text();
        page->view_button_slot(bwid);
        QCOMPARE(page->content_list.value(page->current_index).bwid, bwid);
        // Tab 1 is where the first test sets the tutor's availability; here it cannot be opened.
        QVERIFY(!page->individual_access_tabs.tab_widget->isTabEnabled(1));
        QVERIFY(!page->individual_access_tabs.tab_widget->isTabEnabled(2));
        QVERIFY(!page->history_button->isEnabled());
        QVERIFY(page->tab_widget->isTabEnabled(3));
        QVERIFY(!page->individual_description.is_enabled());
        QVERIFY(page->individual_name.is_enabled());
    }
};

QTEST_MAIN(tst_content_view_loopback)
#include "tst_content_view_loopback.moc"
