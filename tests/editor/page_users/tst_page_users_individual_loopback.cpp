// The users page's view tab as a new user meets it: the test server on a
// loopback port with made-up people, a real connection and a real dock;
// opening a user from the found table, changing a name, ticking a group and
// saving; storing a template; both histories; e-mailing the details.
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_content_view.h"
#include "bw_test_server_users.h"
#include "bw_test_server_users_view.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "users_page_session.h"

class tst_page_users_individual_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // Real time: a stay-alive round trip sets the pages up again, as it would for a user.
        bw_time_scale::set_factor(1.0);
    }

    // Tab walks the view tab's fields in a window low enough for the page to
    // scroll: a field in sight gets the focus without the page moving, so the
    // next click lands on the field aimed at.
    void tab_keeps_the_fields_under_the_pointer()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(s.start(specification, folder.path(), 20, QString(), QSize(1130, 420)));
        bw_page_users* page = s.page;
        users_page_session::view_user(page, bw_test_people::user_bwid(12));
        if (QTest::currentTestFailed())
            return;
        page->individual_display_level = 2;
        page->apply_individual_display_level();
        auto* scroll = s.dock->findChild<QScrollArea*>(QStringLiteral("page_scroll"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(0);
        s.dock->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.dock.get()));
        QLineEdit* first = page->individual_control(QStringLiteral("first_name"))->line_edit;
        QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
        // A name typed, then Tab after Tab: each field stays where it was in the window.
        QTest::keyClicks(first, QStringLiteral("Corwen"));
        int checked = 0;
        for (int step = 0; step < 12; ++step)
        {
            QWidget* from = QApplication::focusWidget();
            QVERIFY(from);
            // Where every field lies before the Tab.
            QHash<QWidget*, QRect> before;
            for (QWidget* field : scroll->widget()->findChildren<QWidget*>())
                if (field->isVisible() && field->focusPolicy() & Qt::TabFocus)
                    before.insert(field, QRect(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size()));
            QTest::keyClick(from, Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* to = QApplication::focusWidget();
            if (!to || !before.contains(to))
                break;
            // A field in sight, if only in part, is reached without the page moving.
            if (scroll->viewport()->rect().intersects(before.value(to)))
            {
                QVERIFY2(QRect(from->mapTo(scroll->viewport(), QPoint(0, 0)), from->size()) == before.value(from),
                         qPrintable(to->objectName() + QStringLiteral(" reached: the page moved")));
                ++checked;
            }
        }
        QVERIFY(checked >= 3);
    }

    // A right ticked in the list, saved and read back from the server: the
    // rights the list shows no row for stay as stored, whether their row is
    // hidden for the user's type or the list has none (a global edit sets
    // those), and so does every right the list shows untouched.
    void rights_not_shown_stay_as_stored_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("stored");
        QTest::newRow("row hidden for a tutor, on") << "global_edit" << "1";
        QTest::newRow("row hidden for a tutor, off") << "can_verify" << "0";
        QTest::newRow("no row in the list") << "cannot_edit_content" << "1";
        QTest::newRow("no row in the list, off") << "cannot_edit_user_groups" << "0";
    }

    void rights_not_shown_stay_as_stored()
    {
        QFETCH(QString, right);
        QFETCH(QString, stored);
        scripted_answers answers;
        users_page_session s;
        // Person 12: a tutor.
        const QString bwid = bw_test_people::user_bwid(12);
        QVERIFY(s.start(specification, folder.path(), 20));
        bw_page_users* page = s.page;
        // The user's rights as a colleague's save leaves them, pushed.
        bw_tag_record change;
        change.set_tag(QStringLiteral("edit_rs"), QStringLiteral("<%1>%2</%1><user_status_r>1</user_status_r>").arg(right, stored));
        const qint64 logged = s.server.database().change(QStringLiteral("users"), bwid, {QStringLiteral("edit_rs")}, change.data);
        s.server.push(bw_test_pack_builder::sync_update_message(s.server.database(), QStringLiteral("users"), {logged}),
                      s.server.last_session().session_id);
        users_page_session::view_user(page, bwid);
        if (QTest::currentTestFailed())
            return;
        page->individual_display_level = 2;
        page->apply_individual_display_level();
        QTableWidget* rights = page->individual_control(QStringLiteral("edit_rs"))->list_table;
        QVERIFY(rights && rights->isVisible());
        int read_only = -1;
        for (int r = 0; r < rights->rowCount(); ++r)
        {
            const QString code = rights->item(r, 0)->text();
            if (code == QLatin1String("read_only"))
                read_only = r;
            // The right tried is not on screen.
            QVERIFY2(code != right || rights->isRowHidden(r), qPrintable(code));
        }
        QVERIFY(read_only >= 0 && !rights->isRowHidden(read_only));
        // The pushed rights shown.
        auto ticked = [&](const QString& code) {
            for (int r = 0; r < rights->rowCount(); ++r)
                if (rights->item(r, 0)->text() == code)
                    return rights->item(r, 1)->checkState() == Qt::Checked;
            return false;
        };
        QTRY_VERIFY(ticked(QStringLiteral("user_status_r")));
        // "Read only" ticked with the mouse on its box.
        QTableWidgetItem* tick = rights->item(read_only, 1);
        rights->scrollToItem(tick);
        QStyleOptionViewItem option;
        option.initFrom(rights->viewport());
        option.rect = rights->visualItemRect(tick);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = tick->checkState();
        const QRect square = rights->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, rights);
        QTest::mouseClick(rights->viewport(), Qt::LeftButton, Qt::NoModifier,
                          square.isValid() && !square.isEmpty() ? square.center() : option.rect.center());
        QCOMPARE(tick->checkState(), Qt::Checked);
        users_page_session::click(page->individual_save_button);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_users_change") == 1; }));
        const bw_tag_record held(s.server.database().record(QStringLiteral("users"), bwid));
        QCOMPARE(held.get_tag(QStringLiteral("edit_rs.read_only")), QStringLiteral("1"));
        QCOMPARE(held.get_tag(QStringLiteral("edit_rs.user_status_r")), QStringLiteral("1"));
        QVERIFY2(held.get_tag(QStringLiteral("edit_rs.") + right) == stored,
                 qPrintable(QStringLiteral("stored ") + right + QLatin1Char('=') + stored + QStringLiteral(", held: ")
                            + held.get_tag(QStringLiteral("edit_rs"))));
    }

    void open_edit_save_template_histories_and_mail()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(s.start(specification, folder.path(), 20));
        bw_page_users* page = s.page;
        // Person 12: a tutor of account ac-1 in group ug-1.
        const int person = 12;
        const QString bwid = bw_test_people::user_bwid(person);
        users_page_session::view_user(page, bwid);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(page->title_label->text(), bw_test_people::first_name(person) + QLatin1Char(' ')
                                                + bw_test_people::last_name(person) + QStringLiteral(" (")
                                                + bw_test_people::username(person) + QLatin1Char(')'));
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_get_user_results") == 1; }));
        QCOMPARE(page->individual_control(QStringLiteral("password"))->line_edit->text(), QStringLiteral("*****"));

        // Level 2 shows the groups; change the last name and tick a second group.
        page->individual_display_level = 2;
        page->apply_individual_display_level();
        QLineEdit* last = page->individual_control(QStringLiteral("last_name"))->line_edit;
        last->selectAll();
        QTest::keyClicks(last, QStringLiteral("wrenfield"));
        QTableWidget* groups = page->individual_control(QStringLiteral("user_groups"))->list_table;
        int other = -1;
        for (int r = 0; r < groups->rowCount(); ++r)
        {
            if (groups->item(r, 0)->text() == QLatin1String("ug-4"))
                other = r;
        }
        QVERIFY(other >= 0);
        groups->item(other, 1)->setCheckState(Qt::Checked);
        QCOMPARE(page->change_queue.size(), 1);

        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(s.dock->grab().save(screenshots + QStringLiteral("/users_view_tab.png")));

        users_page_session::click(page->individual_save_button);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_users_change") == 1; }));
        const QString sent = s.server.requests_for("editor_users_change").first().message;
        QVERIFY(sent.contains(QLatin1String("<change_list><tag>last_name</tag><tag>user_groups</tag></change_list>")));
        QVERIFY(sent.contains(QLatin1String("<last_name>Wrenfield</last_name>")));
        QVERIFY(sent.contains(QLatin1String("<g>ug-1</g>")) && sent.contains(QLatin1String("<g>ug-4</g>")));
        // The echo comes back into the header and enables saving again.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->title_label->text().contains(QLatin1String("Wrenfield")); }));
        QTRY_VERIFY(page->save_as_button->isEnabled());
        // The echoed groups stay ticked in the list.
        QCOMPARE(groups->item(other, 1)->checkState(), Qt::Checked);
        QVERIFY(page->change_queue.isEmpty());

        // Store the tutor's settings as the tutor template; the settings change comes back.
        const int asked = answers.questions.size();
        users_page_session::click(page->save_as_button);
        QCOMPARE(answers.questions.size(), asked + 1);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("db_settings_change") == 1; }));
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->database_settings.get_tag(QStringLiteral("tutor_template")).contains(QLatin1String("<g>ug-4</g>")); }));
        QVERIFY(bw_tag_record(s.server.database().settings).get_tag(QStringLiteral("tutor_template"))
                    .contains(QLatin1String("<user_type>2</user_type>")));

        // The change history and the activity, each into the history table.
        bw_test_server_content_view::logged_change change;
        change.bwid = bwid;
        change.username = QStringLiteral("owner");
        change.first_name = QStringLiteral("Test");
        change.last_name = QStringLiteral("Owner");
        change.user_id = QStringLiteral("u-owner");
        change.when = QStringLiteral("20261214101500");
        change.tags = QStringList{QStringLiteral("last_name")};
        bw_test_server_content_view::of(s.server).added[QStringLiteral("users")].append(change);
        QTableWidget* history = page->individual_change_history.code_table;
        users_page_session::click(page->history_button);
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return history->rowCount() == 1 && history->item(0, 0)->text() == QLatin1String("Test Owner (owner)"); }));
        QCOMPARE(history->item(0, 0)->toolTip(), QStringLiteral("u-owner"));

        bw_test_server_users_view::of(s.server).activity[bwid] =
            QStringList{QStringLiteral("logon-20261214090000"), QStringLiteral("exam-20261214093000bwv/1bwn/Unit bwdash 1")};
        users_page_session::click(page->activity_button);
        QVERIFY(bw_sync_fixture::wait_for([&] {
            return history->rowCount() == 2
                   && history->item(0, 0)->text() == page->page_spec.get_tag(QStringLiteral("individual_selected_user"));
        }));
        QVERIFY(history->item(0, 2)->text().contains(QLatin1String("Unit - 1")));

        // E-mail the details: the server is asked, nothing is mailed from here.
        users_page_session::click(page->email_button);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("email_user_details") == 1; }));
        QCOMPARE(bw_test_server_users_view::of(s.server).mailed.size(), 1);
        QVERIFY(bw_test_server_users_view::of(s.server).mailed.first().contains(
            QStringLiteral("<user_email_address>") + bw_test_people::username(person)
            + QStringLiteral("@example.invalid</user_email_address>")));

        // One command per action.
        for (const char* command : {"editor_users_change", "db_settings_change", "send_change_history",
                                    "send_user_activity", "email_user_details", "editor_get_user_results"})
            QCOMPARE(s.server.count(QString::fromLatin1(command)), 1);

        for (const QString& text : users_page_session::log_texts(folder.path()))
        {
            QVERIFY(!text.contains(QStringLiteral(">") + bw_test_people::password(person) + QStringLiteral("<")));
            QVERIFY(!text.contains(QStringLiteral("example.invalid")));
            QVERIFY(!text.contains(QStringLiteral("Wrenfield")));
            for (int i = 0; i < 20; ++i)
                QVERIFY2(!text.contains(bw_test_people::last_name(i)), qPrintable(bw_test_people::last_name(i)));
        }
    }
};

QTEST_MAIN(tst_page_users_individual_loopback)
#include "tst_page_users_individual_loopback.moc"
