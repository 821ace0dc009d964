// The users page's create tab and global edit as a new user meets them: the
// test server on a loopback port with made-up people, a real connection and a
// real dock; a file of five users imported and created with one username the
// server already holds, then a status changed over ticked rows and their
// log-on details e-mailed.
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_users_create.h"
#include "bw_time_scale.h"
#include "users_page_session.h"

// The single test walks one user's path from end to end, so later steps rest on earlier ones: the
// users made on the create tab are the ones ticked for the global edit, and the command counts at
// the end cover the entire run.
class tst_page_users_create_loopback : public QObject
{
    Q_OBJECT

private:
    // Read once in initTestCase and handed to the session when it starts.
    QString specification;
    // Holds both the imported file and the session's logs, which the last check reads back. It is
    // deleted with the test object.
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // The specification is opened by a relative name, so the working directory must first be
        // that of the test program; otherwise the result would depend on where the test was
        // started.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        // A failed check here makes Qt Test skip the test function, so it does not run on an empty
        // specification.
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(1.0);
    }

    void import_create_and_global_edit()
    {
        // Declared before the session, so it is destroyed after it and can still answer while the
        // session closes down.
        scripted_answers answers;
        users_page_session s;
        // The candidate template carries an extra time of 5, which no column of the imported file
        // supplies. Finding it later in the server's record of u-new-1 shows that the template was
        // applied to a created user.
        QVERIFY(s.start(specification, folder.path(), 20,
                        QStringLiteral("<candidate_template><user_type>1</user_type><extra_time>5</extra_time>"
                                       "</candidate_template><tutor_template><user_type>2</user_type></tutor_template>")));
        bw_page_users* page = s.page;
        // A username the server holds that has not reached this computer yet.
        s.server.database().set_record(QStringLiteral("users"),
                                       QStringLiteral("<bwid>u-late</bwid><user_type>1</user_type><username>hwren</username>"
                                                      "<account_id>ac-1</account_id>"));

        page->tab_widget->setCurrentIndex(2);
        QComboBox* account = page->create_account_menu.combo_box;
        account->setCurrentIndex(account->findData(QStringLiteral("ac-1")));
        const QString path = folder.path() + QStringLiteral("/new_users.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file gathers the awkward cases: a UTF-8 byte order mark, a quoted field with a comma
        // inside, an empty last field and a blank line. Six lines therefore give five rows.
        file.write("\xEF\xBB\xBF" "Orla,Quenby,oquenby,first pass,Cand,orla@example.invalid\r\n"
                   "\"Pryce, Tam\",Ruddock,truddock,secondpw,Tut,\r\n"
                   "Hedda,Wren,hwren,thirdpw,Cand,\r\n"
                   "\r\n"
                   "Ilse,Varga,ivarga,fourthpw,Cand,\r\n"
                   "Jory,Wick,jwick,fifthpw,Cand,\r\n");
        // Closing writes out the buffered text before the page opens the same file.
        file.close();
        answers.open_name = path;
        users_page_session::click(page->import_button);
        // The blank line makes no row, the byte order mark is not part of "Orla", the quoted comma
        // does not split a field, and "Tut" is shown as "Tutor".
        QCOMPARE(page->create_table->rowCount(), 5);
        QCOMPARE(page->create_table->item(0, 2)->text(), QStringLiteral("Orla"));
        QCOMPARE(page->create_table->item(1, 2)->text(), QStringLiteral("Pryce, Tam"));
        QCOMPARE(page->create_table->item(1, 6)->text(), QStringLiteral("Tutor"));

        users_page_session::click(page->create_button);
        // The command travels over a real connection, so the server's count is polled instead of
        // being read straight after the click.
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_new_users") == 1; }));
        const bw_test_server_users_create& server_side = bw_test_server_users_create::of(s.server);
        // Five rows were sent and one username was taken, which leaves four created.
        QCOMPARE(server_side.created.size(), 4);
        QCOMPARE(server_side.refused, QStringList{QStringLiteral("hwren")});
        QCOMPARE(server_side.email_users, QStringList{QStringLiteral("1")});
        // The clashing row comes back, marked; the created users arrive by the server's pushes.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            // The item is tested for null before its text is read, because the table may be polled
            // while a row has no cell there yet.
            return page->create_table->rowCount() == 1 && page->create_table->item(0, 4)
                   && page->create_table->item(0, 4)->text() == QLatin1String("hwren");
        }));
        QCOMPARE(page->create_table->item(0, 6)->background().color(), QColor(QStringLiteral("#ff8888")));
        // The button must be usable again, so that the row left behind can be sent once more.
        QVERIFY(page->create_button->isEnabled());
        // The refused row uses up no id, so the four created users are u-new-1 to u-new-4. Waiting
        // for the last one comes before reading u-new-2, as the index is negative for a user who
        // has not arrived.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->user_index(QStringLiteral("u-new-4")) >= 0; }));
        QCOMPARE(page->user_list.at(page->user_index(QStringLiteral("u-new-2"))).first_name, QStringLiteral("Pryce, Tam"));
        QCOMPARE(bw_tag_record(s.server.database().record(QStringLiteral("users"), QStringLiteral("u-new-1")))
                     .get_tag(QStringLiteral("extra_time")),
                 QStringLiteral("5"));

        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        // mkpath also succeeds when the folder is already there, so repeated runs pass.
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(s.dock->grab().save(screenshots + QStringLiteral("/users_create_tab.png")));

        // Global edit: two of the new users made inactive, both questions answered Yes.
        page->tab_widget->setCurrentIndex(0);
        // The level is set and applied before the search, and the search before the ticking, since
        // the ticks go on rows of the found table.
        page->find_advanced_detail = 4;
        page->apply_find_detail_level();
        page->find_button_slot(true);
        for (const char* bwid : {"u-new-1", "u-new-3"})
        {
            const int row = users_page_session::row_of(page, QLatin1String(bwid));
            // A user who was not found would give a negative row and a null item on the next line.
            QVERIFY(row >= 0);
            page->found_table->item(row, 1)->setCheckState(Qt::Checked);
        }
        QComboBox* what = page->global_edit_what_to_change.combo_box;
        what->setCurrentIndex(what->findData(QStringLiteral("set_status")));
        QComboBox* range = page->global_edit_range.combo_box;
        range->setCurrentIndex(range->findData(QStringLiteral("selected")));
        QComboBox* status = page->global_edit_status.combo_box;
        status->setCurrentIndex(status->findData(QStringLiteral("0")));
        // Earlier steps may have asked questions too, so later checks count from this number: two
        // more for the change, one more for the e-mail.
        const int asked = answers.questions.size();
        users_page_session::click(page->global_edit_change_button.push_button);
        QCOMPARE(answers.questions.size(), asked + 2);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_users_change") == 1; }));
        // The server having received the command does not mean that the page has the result, so
        // the page's own list is waited for separately.
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->user_list.at(page->user_index(QStringLiteral("u-new-3"))).status == 0; }));
        for (const char* bwid : {"u-new-1", "u-new-3"})
            QCOMPARE(bw_tag_record(s.server.database().record(QStringLiteral("users"), QLatin1String(bwid)))
                         .get_tag(QStringLiteral("status")),
                     QStringLiteral("0"));
        // u-new-2 was not ticked and keeps status 1, which shows that the change stayed within the
        // chosen range.
        QCOMPARE(bw_tag_record(s.server.database().record(QStringLiteral("users"), QStringLiteral("u-new-2")))
                     .get_tag(QStringLiteral("status")),
                 QStringLiteral("1"));

        // Their log-on details e-mailed by the server: one question, one command.
        what->setCurrentIndex(what->findData(QStringLiteral("send_details_by_email")));
        // The ticks and the range are still those of the status change, so the same two users are
        // addressed.
        users_page_session::click(page->global_edit_change_button.push_button);
        QCOMPARE(answers.questions.size(), asked + 3);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("email_user_details") == 1; }));
        const QString mailed = s.server.requests_for("email_user_details").first().message;
        // Two users are ticked, but the imported file gave an address only for the first, so the
        // command holds one block.
        QCOMPARE(mailed.count(QLatin1String("<user>")), 1);
        QVERIFY(mailed.contains(QLatin1String("<user_email_address>orla@example.invalid</user_email_address>")));

        // One command per action; no log holds a password, name or address of the new people.
        QCOMPARE(s.server.count("editor_new_users"), 1);
        QCOMPARE(s.server.count("editor_users_change"), 1);
        QCOMPARE(s.server.count("email_user_details"), 1);
        for (const QString& text : users_page_session::log_texts(folder.path()))
        {
            // On failure the message names the entry that was found, not the whole log text.
            for (const char* secret : {"firstpass", "secondpw", "Quenby", "Ruddock", "Varga", "hwren", "example.invalid"})
                QVERIFY2(!text.contains(QLatin1String(secret)), secret);
        }
    }
};

// The macro creates the application object that widgets need. The generated file below is included
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_page_users_create_loopback)
#include "tst_page_users_create_loopback.moc"
