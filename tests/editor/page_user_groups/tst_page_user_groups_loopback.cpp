// The user groups page as a new user meets it: the test server on a loopback
// port with made-up people, a real connection and a real dock; a group
// renamed in the table, two ticked groups given a status by global edit, three
// groups imported and created (one name taken), a group shown with its change
// history; and a database manager barred from editing groups.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_dock.h"
#include "bw_page_user_groups.h"
#include "bw_sync_fixture.h"
#include "bw_test_database.h"
#include "bw_test_dock_session.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_groups.h"
#include "bw_time_scale.h"
#include "test_connect.h"

namespace
{
class group_answers : public scripted_answers
{
public:
    QString open_name;

    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        return question(parent, title, message);
    }
    QString open_file_name(QWidget*, QString, QString, QString) override { return open_name; }
};

const QString owner = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name><last_name>Owner</last_name>"
                                     "<account_id>ac-1</account_id>");
} // namespace

class tst_page_user_groups_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    struct session : bw_test_dock_session
    {
        bw_page_user_groups* page = nullptr;
    };

    bool start(session& s, int user_type, const QString& user_details, bool any_account_record = true)
    {
        bw_test_people::fill(s.server.database(), 10);
        // Database managers are offered this page.
        s.server.database().settings.replace(QStringLiteral("</database_manager_access>"),
                                             QStringLiteral("<user_groups_page>1</user_groups_page></database_manager_access>"));
        // The server's account that stands for every account, listed first.
        if (any_account_record)
            s.server.database().set_record(QStringLiteral("accounts"),
                                       QStringLiteral("<bwid>any_account</bwid><name>Any organization</name>"
                                                      "<special>1</special>"));
        s.server.log_on().user_type = user_type;
        s.server.log_on().user_details = user_details;
        if (!s.start(specification, folder.path()))
            return false;
        s.page = s.dock->page_user_groups;
        if (!s.page || !s.wait_for_status())
            return false;
        if (!bw_sync_fixture::wait_for([&] { return s.page->found_table->rowCount() == 4; }))
            return false;
        return s.show_page(QStringLiteral("page_user_groups"), QSize(1200, 800));
    }

    static QString cell(bw_page_user_groups* page, const QString& bwid, int column)
    {
        const int row = page->found_row_of(bwid);
        return row < 0 ? QString() : page->found_table->item(row, column)->text();
    }

    static void choose(bw_form_control& control, const QString& data)
    {
        control.combo_box->setCurrentIndex(control.combo_box->findData(data));
    }

    void picture(session& s, const QString& name)
    {
        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(s.dock->grab().save(screenshots + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // Real time: every stay-alive round trip sets the dock's pages up again,
        // and one of those in the middle of typing would run a find of its own.
        bw_time_scale::set_factor(1.0);
    }

    void find_edit_create_and_history()
    {
        group_answers answers;
        session s;
        QVERIFY(start(s, 5, owner));
        bw_page_user_groups* page = s.page;
        bw_test_server_groups& groups = bw_test_server_groups::of(s.server);

        // Rename a group in the table; Return commits, the save button sends.
        page->find_button_slot(true);
        QTableWidgetItem* item = page->found_table->item(page->found_row_of(QStringLiteral("ug-1")), 2);
        page->found_table->setCurrentItem(item);
        page->found_table->editItem(item);
        auto* editor = qobject_cast<QLineEdit*>(page->found_table->indexWidget(page->found_table->model()->index(item->row(), 2)));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("dawn class"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(page->change_queue.size(), 1);
        page->save_button_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_user_groups_change") == 1; }));
        QVERIFY(s.server.requests_for("editor_user_groups_change").first().message.contains(
            QStringLiteral("<group0><bwid>ug-1</bwid><change_list><tag>name</tag></change_list>"
                           "<change_data><name>Dawn class</name>\n</change_data></group0>")));
        // The echo reaches the row and opens saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return cell(page, "ug-1", 2) == QLatin1String("Dawn class"); }));
        QTRY_VERIFY(page->save_button->isEnabled());

        // Tick two groups and set their status, answering both questions.
        page->find_advanced_detail = 3;
        page->apply_find_detail_level();
        for (const char* bwid : {"ug-2", "ug-3"})
            page->found_table->item(page->found_row_of(QLatin1String(bwid)), 1)->setCheckState(Qt::Checked);
        choose(page->global_edit_what_to_change, QStringLiteral("set_status"));
        choose(page->global_edit_range, QStringLiteral("selected"));
        choose(page->global_edit_status, QStringLiteral("0"));
        picture(s, QStringLiteral("user_groups_find_tab.png"));
        answers.questions.clear();
        page->global_edit_button_slot(true);
        QCOMPARE(answers.questions.size(), 2);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_user_groups_change") == 2; }));
        for (const char* bwid : {"ug-2", "ug-3"})
            QCOMPARE(bw_tag_record(s.server.database().record("usergroups", QLatin1String(bwid))).get_tag("status"),
                     QStringLiteral("0"));
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->group_list.at(page->group_index("ug-3")).status == 0; }));

        // Import three groups, one named as an existing group: asked first, then all created.
        QFile file(folder.path() + QStringLiteral("/new_groups.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Night class,Evenings after nine\n\"Knots, ropes\",Practical\nresits\n");
        file.close();
        answers.open_name = file.fileName();
        page->tab_widget->setCurrentIndex(2);
        page->create_import_slot();
        QCOMPARE(page->create_table->rowCount(), 3);
        choose(page->create_account_menu, QStringLiteral("ac-1"));
        picture(s, QStringLiteral("user_groups_create_tab.png"));
        answers.questions.clear();
        page->create_user_groups_slot();
        QCOMPARE(answers.questions.size(), 1);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_user_groups") == 1; }));
        QCOMPARE(groups.created.size(), 3);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->group_list.size() == 7; }));
        QTRY_COMPARE(page->create_table->rowCount(), 1);
        QVERIFY(page->create_button->isEnabled());
        page->tab_widget->setCurrentIndex(0);
        page->find_button_slot(true);
        QCOMPARE(page->found_table->rowCount(), 7);
        QCOMPARE(cell(page, groups.created.at(1), 2), QStringLiteral("Knots, ropes"));
        QCOMPARE(cell(page, groups.created.at(2), 2), QStringLiteral("Resits"));

        // Open one and ask its history: the rename is in it.
        page->view_button_slot(QStringLiteral("ug-1"));
        QCOMPARE(page->tab_widget->currentIndex(), 1);
        QCOMPARE(page->title_label->text(), QStringLiteral("Dawn class"));
        page->show_change_history_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("send_change_history") == 1; }));
        QVERIFY(s.server.requests_for("send_change_history").first().message.contains(QStringLiteral("<type>usergroups</type>")));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            QTableWidget* history = page->individual_change_history.code_table;
            return history && history->rowCount() == 1 && history->item(0, 0)
                   && !history->item(0, 0)->text().contains(page->page_spec.get_tag("individual_change_waiting_message"));
        }));
        picture(s, QStringLiteral("user_groups_view_tab.png"));
        // One command per action.
        QCOMPARE(s.server.count("editor_user_groups_change"), 2);
        QCOMPARE(groups.history.size(), 3);
    }

    // Three accounts and four groups, and no account record standing for
    // every account: a super user's or a database manager's first find lists
    // every group, and the organisation filter offers "any" (it starts there)
    // beside each account. One group created says so in the singular.
    void super_user_finds_every_group_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::newRow("super user") << 5;
        QTest::newRow("database manager") << 4;
    }

    void super_user_finds_every_group()
    {
        QFETCH(int, user_type);
        group_answers answers;
        session s;
        QVERIFY(start(s, user_type, owner, false));
        bw_page_user_groups* page = s.page;
        QCOMPARE(page->found_table->rowCount(), 4);
        QComboBox* accounts = page->find_ug_accounts.combo_box;
        QCOMPARE(accounts->currentData().toString(), QStringLiteral("any_account"));
        QCOMPARE(accounts->currentText(), page->page_spec.get_tag(QStringLiteral("find_ug_any_account_label")));
        QVERIFY(!accounts->currentText().isEmpty());
        QCOMPARE(accounts->count(), 4);
        // One account found by its filter, then "any" again through the
        // control, with the find button.
        page->find_advanced_detail = 1;
        page->apply_find_detail_level();
        QVERIFY(accounts->isVisible());
        choose(page->find_ug_accounts, QStringLiteral("ac-2"));
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 1);
        QCOMPARE(page->found_table->item(0, 0)->text(), QStringLiteral("ug-2"));
        choose(page->find_ug_accounts, QStringLiteral("any_account"));
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QCOMPARE(page->found_table->rowCount(), 4);
        QVERIFY(page->found_number_label->text().endsWith(QStringLiteral(" 4")));

        QSignalSpy said(page, &bw_page_user_groups::msg_display);
        page->tab_widget->setCurrentIndex(2);
        page->create_table->setItem(0, 2, new QTableWidgetItem(QStringLiteral("Harbour walk")));
        choose(page->create_account_menu, QStringLiteral("ac-3"));
        page->create_user_groups_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_user_groups") == 1; }));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            for (const QList<QVariant>& message : said)
                if (message.value(0).toString()
                    == page->page_spec.get_tag(QStringLiteral("create_one_user_group_created_message")))
                    return true;
            return false;
        }));
        QVERIFY(!page->page_spec.get_tag(QStringLiteral("create_one_user_group_created_message")).isEmpty());
    }

    // Users is given up and the server answers the whole download with users
    // alone: the groups it did not bring stay, and a new find lists every one.
    void groups_stay_when_users_alone_come_whole()
    {
        group_answers answers;
        session s;
        QVERIFY(start(s, 5, owner));
        bw_page_user_groups* page = s.page;
        const QString users = QStringLiteral("users");
        bw_test_database& db = s.server.database();
        s.server.sync().whole_tables = QStringList{users};
        const int whole_before = s.server.count("send_whole_database");
        const int status_before = s.server.count("send_status_info");
        // A change far past the last: too wide a gap to fill change by change.
        const bw_test_change far{users, db.max(users) + 2002, QStringLiteral("u-far"), {QStringLiteral("first_name")},
                                 QStringLiteral("<first_name>Far</first_name>")};
        QVERIFY(s.server.push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                              + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(users, db.db_name, {far.item()})})
                              + QStringLiteral("</bw_data>")));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return s.server.count("send_whole_database") == whole_before + 1 && !s.connection->synchronising
                   && s.server.count("send_status_info") > status_before;
        }));
        QVERIFY(s.connection->unsettled_tables.isEmpty());
        // The dock showed the me page while the tables came; back to the groups.
        QVERIFY(s.show_page(QStringLiteral("page_user_groups"), QSize(1200, 800)));
        QTRY_VERIFY(page->isVisible());
        page->find_advanced_detail = 1;
        page->apply_find_detail_level();
        QTRY_VERIFY(page->find_button->isVisible());
        QTest::mouseClick(page->find_button, Qt::LeftButton);
        QTRY_COMPARE(page->found_table->rowCount(), 4);
        QVERIFY(page->found_row_of(QStringLiteral("ug-4")) >= 0);
    }

    void barred_manager_changes_nothing()
    {
        group_answers answers;
        session s;
        QVERIFY(start(s, 4,
                      owner + QStringLiteral("<edit_rs><global_edit>1</global_edit>"
                                             "<cannot_edit_user_groups>1</cannot_edit_user_groups></edit_rs>")));
        bw_page_user_groups* page = s.page;
        page->find_advanced_detail = 3;
        page->apply_find_detail_level();
        QCOMPARE(page->find_advanced_detail, 3);
        page->find_button_slot(true);
        page->header_clicked(1);
        choose(page->global_edit_what_to_change, QStringLiteral("set_status"));
        choose(page->global_edit_range, QStringLiteral("all"));
        choose(page->global_edit_status, QStringLiteral("-1"));
        page->global_edit_button_slot(true);
        page->save_button_slot();
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(page->change_queue.isEmpty());
        QVERIFY(!page->create_button->isEnabled());
        QCOMPARE(s.server.count("editor_user_groups_change"), 0);
    }
};

QTEST_MAIN(tst_page_user_groups_loopback)
#include "tst_page_user_groups_loopback.moc"
