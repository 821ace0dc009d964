// The users page as a new user meets it: the test server on a loopback port
// with made-up people, a real connection and a real dock; finding, typing
// into the found table, the type combo, an edit left open when find is
// pressed, saving and the server's echo; and a server that refuses a username.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_dock.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_users.h"
#include "bw_time_scale.h"
#include "test_connect.h"
#include "users_page_session.h"

class tst_page_users_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    // The window this test's clicks were laid out for.
    bool start(users_page_session& s, int people)
    {
        return s.start(specification, folder.path(), people, QString(), QSize(1200, 800));
    }

    static QString cell(bw_page_users* page, int person, int column)
    {
        const int row = users_page_session::row_of(page, bw_test_people::user_bwid(person));
        return row < 0 ? QString() : page->found_table->item(row, column)->text();
    }

    // Opens the cell's editor as a double click would and types into it.
    static QLineEdit* type_into(bw_page_users* page, int person, int column, const QString& text)
    {
        const int row = users_page_session::row_of(page, bw_test_people::user_bwid(person));
        QTableWidgetItem* item = page->found_table->item(row, column);
        page->found_table->setCurrentItem(item);
        page->found_table->editItem(item);
        // The cell's own editor, whichever widget has the focus on a busy machine.
        auto* editor = qobject_cast<QLineEdit*>(page->found_table->indexWidget(page->found_table->model()->index(item->row(), item->column())));
        if (editor)
            QTest::keyClicks(editor, text);
        return editor;
    }

    static void choose_type(bw_page_users* page, int person, const QString& title)
    {
        const int row = users_page_session::row_of(page, bw_test_people::user_bwid(person));
        page->user_cell_clicked(row, 6);
        auto* combo = qobject_cast<QComboBox*>(page->found_table->cellWidget(row, 6));
        QVERIFY(combo);
        combo->setCurrentIndex(combo->findText(title));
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

    void edit_in_the_table_find_and_save()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s, 20));
        bw_page_users* page = s.page;
        page->find_button_slot(true);
        QCOMPARE(page->found_table->rowCount(), 20);
        QVERIFY(answers.questions.isEmpty());

        // Return commits through the event loop.
        QLineEdit* editor = type_into(page, 1, 3, QStringLiteral("tidewell"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(page->change_queue.size(), 1);
        editor = type_into(page, 2, 4, QStringLiteral("New Comer"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(cell(page, 2, 4), QStringLiteral("newcomer"));
        editor = type_into(page, 4, 5, QStringLiteral("Hidden Word"));
        QVERIFY(editor);
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(page->change_queue.size(), 3);
        QCOMPARE(cell(page, 4, 5), QStringLiteral("****"));
        choose_type(page, 3, QStringLiteral("Tutor"));
        // Typing started and find pressed: the edit is offered with the others.
        QVERIFY(type_into(page, 5, 2, QStringLiteral("brannoc")));
        page->find_button_slot(true);
        QCOMPARE(answers.questions.size(), 1);

        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_users_change") == 1; }));
        const QString sent = s.server.requests_for("editor_users_change").first().message;
        const QStringList blocks = {
            "<bwid>p-00001</bwid><change_list><tag>last_name</tag></change_list><change_data><last_name>Tidewell</last_name>\n</change_data>",
            "<bwid>p-00002</bwid><change_list><tag>username</tag></change_list><change_data><username>newcomer</username>\n</change_data>",
            "<bwid>p-00004</bwid><change_list><tag>password</tag></change_list><change_data><password>hiddenword</password>\n</change_data>",
            "<bwid>p-00003</bwid><change_list><tag>user_type</tag></change_list><change_data><user_type>2</user_type>\n</change_data>",
            "<bwid>p-00005</bwid><change_list><tag>first_name</tag></change_list><change_data><first_name>Brannoc</first_name>\n</change_data>"};
        QString expected = QStringLiteral("<cmd>editor_users_change</cmd>");
        for (int i = 0; i < blocks.size(); ++i)
            expected += QStringLiteral("<user%1>%2</user%1>").arg(i).arg(blocks.at(i));
        QCOMPARE(sent, expected);

        // The echo reaches the rows and enables saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return cell(page, 5, 2) == QLatin1String("Brannoc"); }));
        QCOMPARE(cell(page, 1, 3), QStringLiteral("Tidewell"));
        QTRY_COMPARE(cell(page, 2, 4), QStringLiteral("newcomer"));
        QCOMPARE(cell(page, 3, 6), QStringLiteral("Tutor"));
        QCOMPARE(cell(page, 4, 5), QStringLiteral("****"));
        QVERIFY(page->save_button->isEnabled());
        QCOMPARE(bw_test_server_users::of(s.server).history.size(), 5);
        // Nothing queued is left for the save button.
        page->save_button_slot();
        QCOMPARE(s.server.count("editor_users_change"), 1);

        // No log holds the typed password or a made-up person's name.
        for (const QString& text : users_page_session::log_texts(folder.path()))
        {
            QVERIFY(!text.contains(QStringLiteral("hiddenword"), Qt::CaseInsensitive));
            for (int i = 0; i < 20; ++i)
                QVERIFY2(!text.contains(bw_test_people::last_name(i)), qPrintable(bw_test_people::last_name(i)));
            QVERIFY(!text.contains(QStringLiteral("Tidewell")));
        }
    }

    void a_server_that_refuses_a_username()
    {
        scripted_answers answers;
        users_page_session s;
        bw_test_server_users::of(s.server).refuse_taken_usernames = true;
        QVERIFY(start(s, 20));
        bw_page_users* page = s.page;
        // Held on the server by someone this page has not been told of.
        s.server.database().set_record(QStringLiteral("users"),
                                       QStringLiteral("<bwid>p-99999</bwid><user_type>1</user_type>"
                                                      "<username>elsewhere</username>"));
        QLineEdit* editor = type_into(page, 2, 4, QStringLiteral("elsewhere"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(page->change_queue.size(), 1);
        page->save_button_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_users_change") == 1; }));
        QCOMPARE(bw_test_server_users::of(s.server).refused_blocks, 1);
        // Later round trips bring no echo: saving stays off.
        s.connection->activity_timer_slot();
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.sent_commands().contains("stay_alive_acknowleged"); }));
        QVERIFY(!page->save_button->isEnabled());
        QCOMPARE(page->user_list.at(page->user_index(bw_test_people::user_bwid(2))).username,
                 bw_test_people::username(2));
    }

    void picture_of_the_find_tab()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s, 20));
        bw_page_users* page = s.page;
        page->find_advanced_detail = 4;
        page->apply_find_detail_level();
        page->find_button_slot(true);
        for (int person : {1, 4, 6, 11})
            page->found_table->item(users_page_session::row_of(page, bw_test_people::user_bwid(person)), 1)->setCheckState(Qt::Checked);
        const int row = users_page_session::row_of(page, bw_test_people::user_bwid(7));
        page->user_cell_clicked(row, 6);
        auto* combo = qobject_cast<QComboBox*>(page->found_table->cellWidget(row, 6));
        QVERIFY(combo);
        QTRY_VERIFY(combo->view()->isVisible());

        // The open list is a window of its own: painted over the dock under its combo.
        QImage picture = s.dock->grab().toImage();
        QWidget* popup = combo->view()->window();
        QPainter painter(&picture);
        painter.drawPixmap(combo->mapTo(s.dock.get(), QPoint(0, combo->height())), popup->grab());
        painter.end();
        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(picture.save(screenshots + QStringLiteral("/users_find_tab.png")));
    }
};

QTEST_MAIN(tst_page_users_loopback)
#include "tst_page_users_loopback.moc"
