// The content page as a new user meets it: the test server on a loopback
// port, a real connection and a real dock; finding, renaming in the cell,
// changing a status, saving, the echo of the save, global edit and creating
// an item, for a super user and a tutor, and the same on the personal database.
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_content.h"
#include "bw_sync_fixture.h"
#include "bw_test_admin_data.h"
#include "bw_test_build_host.h"
#include "bw_test_dock_session.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "scripted_answers.h"
#include "test_connect.h"

// Each test builds its own session, which bundles a test server, a connection and a dock, and
// drives the content page through its slots and table cells. What the page does is then checked at
// both ends: the commands the server received, and the list and table the page holds afterwards.
// Traffic is asynchronous, so a step that depends on the other side waits on a condition before
// reading the result. The specification text and the temporary folder are shared by all tests,
// while server data is filled afresh for each session.
class tst_content_page_loopback : public QObject
{
    Q_OBJECT

private:
    // Read once in initTestCase and handed to every session, so no test can start before that has
    // succeeded.
    QString specification;
    // One folder for the whole run, not one per test: every session here is started on the same
    // path.
    QTemporaryDir folder;

    // Builds one content record as tag text. The two-argument arg() fills %1 and %2 in a single
    // pass, then each later arg() fills the lowest marker left. Values go in as they are, so a
    // name must hold neither tags nor a marker such as %1.
    static QString item(const QString& bwid, const QString& name, int c_type, int status, const QString& account)
    {
        return QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>%3</c_type><status>%4</status>"
                              "<version0>v</version0><account_id><a>%5</a></account_id>")
            .arg(bwid, name).arg(c_type).arg(status).arg(account);
    }

    // Three items belong to ac-1 and one to ac-2, so the number of items listed tells whether the
    // account limit was applied: 4 without it, 3 for a user of ac-1. The types 1, 2 and 3 all
    // occur, and every item starts with status 0, which leaves room for a status change to 1.
    void fill(bw_test_server& server)
    {
        bw_test_database& data = server.database();
        data.set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name>");
        data.set_record("accounts", "<bwid>ac-2</bwid><name>Beta</name>");
        data.set_record("usergroups", "<bwid>ug-1</bwid><name>G</name><status>1</status><account_id><a>ac-1</a></account_id>");
        data.set_record("content_records", item("c-1", "Exam one", 1, 0, "ac-1"));
        data.set_record("content_records", item("c-2", "Survey two", 2, 0, "ac-1"));
        data.set_record("content_records", item("c-3", "Lesson three", 3, 0, "ac-1"));
        data.set_record("content_records", item("c-4", "Other exam", 1, 0, "ac-2"));
    }

    // The bwids a choice list offers, top to bottom.
    static QStringList choice_rows(const QTableWidget* table)
    {
        QStringList rows;
        // A null table gives an empty list, so a caller's comparison fails instead of crashing.
        // Each row must have an item in column 0.
        for (int row = 0; table && row < table->rowCount(); ++row)
            rows.append(table->item(row, 0)->text());
        return rows;
    }

    // Adds a shortcut to the dock's page. It stays null until the dock exists, so it may be used
    // only after a successful start.
    struct session : bw_test_dock_session
    {
        bw_page_content* page = nullptr;
    };

    // Prepares the server first and connects second, because the log-on reply and the records must
    // be in place when the connection asks for them. Returns false if the session does not start
    // or no row turns up in time. An empty account gives an empty account_id tag, as the super
    // user tests use.
    bool start(session& s, int user_type, const QString& account)
    {
        fill(s.server);
        s.server.log_on().user_type = user_type;
        s.server.log_on().user_details = QStringLiteral("<first_name>Test</first_name><account_id>") + account
                                         + QStringLiteral("</account_id>");
        if (!s.start(specification, folder.path()))
            return false;
        s.page = s.dock->page_content;
        // A started session does not yet mean a filled page. Waiting for the first row lets the
        // tests look up items straight away.
        return bw_sync_fixture::wait_for([&] { return s.page->found_table->rowCount() > 0; });
    }

    // Finds an item by the bwid in column 0 and gives -1 when it is not listed. Most callers pass
    // the result straight to item(), which returns null for row -1, so the item must be in the
    // current find result.
    static int row_of(bw_page_content* page, const QString& bwid)
    {
        for (int row = 0; row < page->found_table->rowCount(); ++row)
        {
            if (page->found_table->item(row, 0)->text() == bwid)
                return row;
        }
        return -1;
    }

    // Changes a cell as a user does: the click puts a combo box in the cell, and selecting an
    // entry there makes the change. Each entry's data is a tag record whose "s" tag holds the
    // value, so the match is on that and not on the visible text. With no matching entry the
    // selection stays as it was.
    static void choose_in_cell(bw_page_content* page, const QString& bwid, int column, const QString& value)
    {
        const int row = row_of(page, bwid);
        page->found_content_cell_clicked(row, column);
        auto* combo = qobject_cast<QComboBox*>(page->found_table->cellWidget(row, column));
        // QVERIFY leaves only this helper: the failure is recorded, but the calling test carries
        // on with its next line.
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
        {
            if (bw_tag_record(combo->itemData(i).toString()).get_tag("s") == value)
                combo->setCurrentIndex(i);
        }
    }

private slots:
    void initTestCase()
    {
        // The specification is opened by a relative name, so the working folder has to be the
        // program's own, wherever the test was started from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // Set before the first session, so it applies to every connection and wait in the tests.
        bw_time_scale::set_factor(0.01);
    }

    void rename_change_status_and_save_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("listed");
        // The last column follows from fill(): an empty account sees all 4 items, and ac-1 sees 3
        // because c-4 belongs to ac-2.
        QTest::newRow("super user") << 5 << "" << 4;
        QTest::newRow("tutor of ac-1") << 2 << "ac-1" << 3;
    }

    void rename_change_status_and_save()
    {
        QFETCH(int, user_type);
        QFETCH(QString, account);
        QFETCH(int, listed);
        scripted_answers answers;
        session s;
        QVERIFY(start(s, user_type, account));
        bw_page_content* page = s.page;
        // Checked before the find: the page's own list already holds just what this user may see,
        // so an unfiltered find must show the same number.
        QCOMPARE(page->content_list.size(), listed);
        page->find_content_slot();
        QCOMPARE(page->found_table->rowCount(), listed);

        // The lower-case start and the double space are deliberate. The message expected below
        // carries "Renamed exam", so this also tests that the page tidies a name before sending
        // it.
        page->found_table->item(row_of(page, "c-1"), 2)->setText(QStringLiteral("renamed  exam"));
        choose_in_cell(page, "c-2", 4, "1");
        page->save_button_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        // Both edits travel in one command, numbered from content0 in the order they were made,
        // each with only the field that changed. The comparison is exact, down to the line break
        // after each value.
        QCOMPARE(s.server.requests_for("editor_content_change").first().message,
                 QStringLiteral("<cmd>editor_content_change</cmd>"
                                "<content0><bwid>c-1</bwid><change_list><tag>name</tag></change_list>"
                                "<change_data><name>Renamed exam</name>\n</change_data></content0>"
                                "<content1><bwid>c-2</bwid><change_list><tag>status</tag></change_list>"
                                "<change_data><status>1</status>\n</change_data></content1>"));
        // The server's echo reaches the rows and enables saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->found_table->item(row_of(page, "c-1"), 2)->text() == QLatin1String("Renamed exam");
        }));
        // The cell shows the specification's word for the status, not the stored 1.
        QCOMPARE(page->found_table->item(row_of(page, "c-2"), 4)->text(), page->page_spec.get_tag("status_active_name"));
        QVERIFY(page->save_button->isEnabled());
        // One save of two items leaves two history entries, each under the name the session logged
        // on with.
        QCOMPARE(s.server.content_commands().history.size(), 2);
        QCOMPARE(s.server.content_commands().history.first().username, QStringLiteral("tester"));
    }

    void global_edit_of_three_items()
    {
        scripted_answers answers;
        session s;
        QVERIFY(start(s, 5, ""));
        bw_page_content* page = s.page;
        page->find_advanced_detail = 3;
        page->apply_find_detail_level();
        page->find_type.combo_box->setCurrentIndex(page->find_type.combo_box->findData("1") >= 0 ? 0 : 0);
        page->find_content_slot();
        // Column 1 holds the tick box. c-4 stays unticked, so the "selected" range has something
        // to leave out.
        for (const char* bwid : {"c-1", "c-2", "c-3"})
            page->found_table->item(row_of(page, bwid), 1)->setCheckState(Qt::Checked);
        page->global_edit_what_to_change.combo_box->setCurrentIndex(
            page->global_edit_what_to_change.combo_box->findData("set_development_status"));
        page->global_edit_range.combo_box->setCurrentIndex(page->global_edit_range.combo_box->findData("selected"));
        page->global_edit_development_status.combo_box->setCurrentIndex(
            page->global_edit_development_status.combo_box->findData("ready"));
        page->global_edit_button_slot(true);
        // The slot asks twice before it sends, and the first question opens with the number of
        // items affected, here 3.
        QCOMPARE(answers.questions.size(), 2);
        QVERIFY(answers.questions.first().startsWith("3 "));
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        const QString sent = s.server.requests_for("editor_content_change").first().message;
        // Items are numbered from 0, so three of them end at content2. A content3 would mean that
        // the unticked c-4 was sent too.
        QVERIFY(sent.contains("<content2>"));
        QVERIFY(!sent.contains("<content3>"));
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return page->content_list.at(page->content_index("c-3")).record.get_tag("development_status") == "ready";
        }));
    }

    void create_an_exam_and_find_it()
    {
        scripted_answers answers;
        session s;
        QVERIFY(start(s, 5, ""));
        bw_page_content* page = s.page;
        page->create_content(QStringLiteral("exam"), 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_content") == 1; }));
        // The server chooses the new bwid, so it is read from there. value(0) gives an empty
        // string instead of failing if nothing was created.
        const QString bwid = s.server.content_commands().created.value(0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->find_create_button->isEnabled(); }));
        // The create arrives with a later synchronisation; the next find lists it.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->content_index(bwid) >= 0; }));
        // The search text is the specification's default exam name, so this relies on the new exam
        // being created under that name.
        page->find_name.line_edit->setText(page->page_spec.get_tag("create_exam_name_label"));
        page->find_content_slot();
        QVERIFY(row_of(page, bwid) >= 0);
    }

    // The hand-test server's data set gives a new exam what a server's settings
    // give: its kind and status, a visual style whose files reach the editor's
    // folder, and a results page, so a preview of it ends on a result.
    void new_exam_on_the_hand_test_server()
    {
        scripted_answers answers;
        session s;
        // This data set replaces fill(), which is why the session is started by hand here and not
        // through start().
        bw_test_admin_data::fill(s.server);
        // The session's own log-on, as a super user of the set's first account.
        s.server.add_user(QStringLiteral("tester"), QStringLiteral("secret"), 5,
                          QStringLiteral("<bwid>u-tester</bwid><first_name>Test</first_name><account_id>ac-1</account_id>"));
        QVERIFY(s.start(specification, folder.path()));
        s.page = s.dock->page_content;
        bw_page_content* page = s.page;
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() > 0; }));
        page->create_content(QStringLiteral("exam"), 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_content") == 1; }));
        const QString bwid = s.server.content_commands().created.value(0);
        // Read from the server's database, not from the page, so the checks see what the server
        // stored.
        bw_tag_record made(s.server.database().record(QStringLiteral("content_records"), bwid));
        QCOMPARE(made.get_tag("c_type"), QStringLiteral("1"));
        QCOMPARE(made.get_tag("status"), QStringLiteral("0"));
        QCOMPARE(made.get_tag("account_id"), QStringLiteral("<a>ac-1</a>"));

        // A course made after it offers it as soon as the connection brings
        // both, with what was there at log-on.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->find_create_button->isEnabled(); }));
        page->create_content(QStringLiteral("course"), 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_content") == 2; }));
        const QString course = s.server.content_commands().created.value(1);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->content_index(bwid) >= 0 && page->content_index(course) >= 0; }));
        QStringList offered;
        // Works out independently what a course should offer: types 1 to 3 whose status is not
        // negative. Courses have type 0 and so drop out, including the one just made.
        for (const auto& entry : page->content_list)
            if (entry.c_type >= 1 && entry.c_type <= 3 && entry.status >= 0)
                offered.append(entry.bwid);
        QVERIFY(offered.contains(bwid));
        page->view_button_slot(course);
        QStringList listed = choice_rows(page->individual_course_content_box.list_table);
        // Only the set of items matters, so both lists are sorted before they are compared.
        listed.sort();
        offered.sort();
        QCOMPARE(listed, offered);

        // The Advanced tab's lists: the style's folder beside the editor's
        // data, and the chosen results page in the settings it holds.
        const QString style = made.get_tag("options_and_buttons.visual_style");
        const QString style_folder = s.connection->local_data.local_folder + QStringLiteral("styles/") + style;
        QVERIFY2(!style.isEmpty() && QFile::exists(style_folder + QStringLiteral("/style.txt")), qPrintable(style_folder));
        const bw_tag_record settings(page->database_settings);
        const QString chosen = made.get_tag("options_and_buttons.results_template");
        // The template's number becomes part of the tag name: template 7 would need both "t7" and
        // "t7_data". The spelling of "results_tempate" is the key as looked up in the settings, so
        // it must match the data.
        QVERIFY(!settings.get_tag("results_tempate.t" + chosen).isEmpty());
        QVERIFY(!settings.get_tag("results_tempate.t" + chosen + "_data").isEmpty());

        // Its preview, built from what the editor holds, ends on a result page.
        QTemporaryDir exam;
        // The whole screen_list value serves as the record's bwid, which works only while the new
        // exam has a single screen.
        const QString first = s.server.database().record(QStringLiteral("content_edit"), made.get_tag("screen_list"));
        QVERIFY(!first.isEmpty());
        QDir().mkpath(exam.filePath(QStringLiteral("screens")));
        const QList<QPair<QString, QString>> files = {{QStringLiteral("content_record.txt"), made.data},
                                                      {QStringLiteral("database_settings.txt"), settings.data},
                                                      {QStringLiteral("specification.txt"), specification},
                                                      {QStringLiteral("screens/001.txt"), first}};
        for (const auto& file : files)
        {
            // The file object ends with each pass of the loop, which flushes and closes it, so all
            // four files are complete before the build host starts.
            QFile out(exam.filePath(file.first));
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second.toUtf8()) >= 0);
        }
        bw_test_build_host host;
        host.fixture_folder = exam.path();
        host.style_folder = style_folder + QLatin1Char('/');
        host.publish_type = 5;
        host.start();
        // Ending and succeeding are checked apart: the build must stop in time, and then must have
        // finished, with its own failure text shown if not.
        QVERIFY(host.wait_for_end(120000));
        QVERIFY2(host.finished, qPrintable(host.failed_info));
        // The position in file_names also indexes file_data, so a missing page (-1) has to be
        // ruled out before at() is called.
        const int end = host.file_names.indexOf(QStringLiteral("end_exam.html"));
        QVERIFY(end >= 0);
        QVERIFY2(host.file_data.at(end).contains("<html") || host.file_data.at(end).contains("<HTML"),
                 host.file_data.at(end).left(200).constData());
    }

    void a_server_that_never_echoes()
    {
        scripted_answers answers;
        session s;
        // Set before the connection starts, so no change to c-1 can be echoed at any point.
        s.server.content_commands().never_echo.insert(QStringLiteral("c-1"));
        QVERIFY(start(s, 5, ""));
        bw_page_content* page = s.page;
        // Queues the change directly, without going through the cell, since only the save and what
        // follows it matter here.
        page->add_change_to_queue("c-1", "name", "Quiet");
        page->save_button_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_content_change") == 1; }));
        // Later round trips bring no push: saving stays off.
        s.connection->activity_timer_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.sent_commands().contains("stay_alive_acknowleged"); }));
        QVERIFY(!page->save_button->isEnabled());
        // The change returns its log number, and the push is built from that number, so the page
        // receives exactly this one update.
        const qint64 log = s.server.database().change("content_records", "c-2", {"name"}, "<name>Pushed</name>");
        QVERIFY(s.server.push(bw_test_pack_builder::sync_update_message(s.server.database(), "content_records", {log})));
        // The update concerns c-2, not the saved item: any pushed content change is enough to turn
        // saving on again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->save_button->isEnabled(); }));
        QCOMPARE(page->content_list.at(page->content_index("c-2")).name, QStringLiteral("Pushed"));
        // The page's list follows what the server sends back, not what was typed, so without an
        // echo c-1 keeps its old name.
        QCOMPARE(page->content_list.at(page->content_index("c-1")).name, QStringLiteral("Exam one"));
    }

    void the_personal_database()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        QVERIFY(s.start_personal(specification, folder.path()));
        bw_page_content* page = s.dock->page_content;
        // The page starts read-only here, and creating has to wait until that is lifted.
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->read_only; }));
        page->create_content(QStringLiteral("exam"), 0);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() >= 1; }));
        const int row = 0;
        const QString bwid = page->found_table->item(row, 0)->text();
        QVERIFY(!bwid.isEmpty());
        // The personal database outlives the run: a name of this run only.
        const QString name = QStringLiteral("My exam ") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        page->found_table->item(row, 2)->setText(name);
        page->save_button_slot();
        // The personal database answers inside the send.
        QCOMPARE(page->content_list.at(page->content_index(bwid)).name, name);
        QVERIFY(page->change_queue.isEmpty());
        QVERIFY(page->save_button->isEnabled());

        // A course there lists the exam, greyed, and its list says why.
        page->create_content(QStringLiteral("course"), 0);
        QString course;
        QVERIFY(bw_sync_fixture::wait_for([&] {
            // The loop has no break, so the last course that is not deleted wins. Courses from
            // earlier runs may be in the list as well, and any of them will do.
            for (const auto& entry : page->content_list)
                if (entry.c_type == 0 && entry.status >= 0)
                    course = entry.bwid;
            return !course.isEmpty();
        }));
        page->view_button_slot(course);
        QTableWidget* list = page->individual_course_content_box.list_table;
        QVERIFY(choice_rows(list).contains(bwid));
        // Column 1 carries the enabled flag that greys a row, while column 0 identifies the exam.
        QVERIFY(!(list->item(choice_rows(list).indexOf(bwid), 1)->flags() & Qt::ItemIsEnabled));
        QVERIFY2(list->toolTip().contains(page->page_spec.get_tag(QStringLiteral("server_only_setting_tooltip"))),
                 qPrintable(list->toolTip()));
    }
};

// Supplies main() with an application object and runs the private slots in order, initTestCase
// first. The moc file is included below because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(tst_content_page_loopback)
#include "tst_content_page_loopback.moc"
