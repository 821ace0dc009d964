// The shown user's test in progress as a new user meets it: the test server
// on a loopback port with made-up people and a test in progress, a real
// connection and a real dock; the user is opened from the found table, the
// test paused from the users page and then finished by the candidate, whose
// result then shows among the user's results.
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_live.h"
#include "bw_test_server_user_results.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "users_page_session.h"

// Drives a real users page against a loopback test server to check the panel of a test in progress
// and the results under it. One method lets a published test appear, pauses it from the page and
// has the server push its finish, which makes the page ask for the results again. The other lays
// out a running test, an amended result and a cancelled one and saves a picture. In both, records
// and running tests are set before the session starts, and waits cover whatever arrives through
// the connection. The specification text is read once and shared.
class tst_page_users_live_loopback : public QObject
{
    Q_OBJECT

private:
    // Read once in initTestCase and handed to both sessions; if that reading fails, QtTest runs
    // none of the test methods.
    QString specification;
    // Both sessions are started on this one folder. QTemporaryDir deletes it with its contents
    // when the test object goes, so anything worth keeping, such as the picture, is saved
    // elsewhere.
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // The specification is opened by its bare name, so the working directory has to be the
        // program's own folder, wherever the test was started from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // Real time, with no shortened timers: a live connection is at work here, and its round
        // trips would otherwise crowd in between the steps of the test.
        bw_time_scale::set_factor(1.0);
    }

    void live_test_paused_then_finished()
    {
        // Declared before the session and so destroyed after it: questions the page asks are met
        // by the script for the session's whole life.
        scripted_answers answers;
        // A single Yes, for the question that the pause link asks further down.
        answers.answers = {true};
        users_page_session s;
        // Person 1: a candidate of account ac-2, in the middle of a test.
        const int person = 1;
        const QString bwid = bw_test_people::user_bwid(person);
        // A reference to the live part belonging to this session's server, so what is set here is
        // what the page will be told of.
        bw_test_server_live& live = bw_test_server_live::of(s.server);
        bw_test_server_live::test running;
        running.bwid = bwid;
        running.udn = bw_test_people::first_name(person) + QLatin1Char(' ') + bw_test_people::last_name(person);
        running.account_id = QStringLiteral("ac-2");
        running.account_name = QStringLiteral("Account 2");
        // The lesson of account ac-2.
        running.exam_name = QStringLiteral("Map reading lesson");
        // Percent as text; the panel's bar counts hundredths, so 37.5 is expected there as 3750.
        running.progress = QStringLiteral("37.5");
        live.tests = {running};
        // The server stores the finished test as a result before it tells anyone.
        bw_test_server_user_results& results = bw_test_server_user_results::of(s.server);
        QList<bw_test_server_live::test> ended;
        // Runs when the server ends a test. The result has to be stored by then, because the page
        // answers the news by asking for the results again and would otherwise still find none.
        // The lambda holds the locals by reference, so it is good for this method only.
        live.on_finish = [&](const bw_test_server_live::test& t) {
            ended.append(t);
            // The ruid is built as r- plus the bwid, the same one the live panel carries, so the
            // test in progress and its result can be matched. 7250 hundredths and the text 72.5
            // are the same score, and the end lies 1800 seconds, half an hour, after the start.
            results.add_result(t.bwid, QStringLiteral("<ruid>r-") + t.bwid
                                           + QStringLiteral("</ruid><cid>") + bw_test_people::content_bwid(3)
                                           + QStringLiteral("</cid><percent_int>7250</percent_int>"
                                                            "<percent_str>72.5</percent_str><pass_level>1</pass_level>"
                                                            "<start_time>")
                                           + live.started.toString(QStringLiteral("yyyyMMddhhmmss"))
                                           + QStringLiteral("</start_time><end_time>")
                                           + live.started.addSecs(1800).toString(QStringLiteral("yyyyMMddhhmmss"))
                                           + QStringLiteral("</end_time><total>29</total><max>40</max><min>0</min>"));
        };
        // Published before the session starts, so the test is already under way when the page logs
        // on.
        live.publish();
        // The last argument adds settings text. With can_force_finish given, the pause and finish
        // links are expected to show further down.
        QVERIFY(s.start(specification, folder.path(), 20, QStringLiteral("<can_force_finish>4</can_force_finish>")));
        bw_page_users* page = s.page;

        // Finding fills the table from the users the page already holds, so the row can be looked
        // up straight away, without a wait.
        page->find_button_slot(true);
        const int row = users_page_session::row_of(page, bwid);
        // A person missing from the table gives a negative row, which must not reach item or
        // view_button.
        QVERIFY(row >= 0);
        // With twenty people the row may lie below the visible part, and the click is meant for a
        // button that is in view.
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        users_page_session::click(page->view_button(row));
        QTRY_COMPARE(page->tab_widget->currentIndex(), 1);

        // The own page passes the test on: the panel stands above the results.
        live_panel_block& panel = page->live_panel;
        // The panel is built when the live data arrives, so its grid is waited for before its
        // labels are read. The reference stays good throughout, since it names a member of the
        // page and not a widget.
        QTRY_VERIFY(panel.grid);
        QCOMPARE(panel.bwid, bwid);
        QTRY_VERIFY(panel.title_label->isVisible());
        QCOMPARE(panel.title_label->text(), QStringLiteral("Test in progress"));
        QCOMPARE(panel.test_name_label->text(), QStringLiteral("  Map reading lesson"));
        QCOMPARE(panel.progress_bar->value(), 3750);
        QCOMPARE(panel.state_label->text(), QStringLiteral("Running"));
        QCOMPARE(panel.ruid, QStringLiteral("r-") + bwid);
        // Compared by place in the shared layout: a lower index is further up, so the live panel
        // stands over the list of results.
        QVERIFY(page->results_layout->indexOf(panel.container) < page->results_layout->indexOf(page->result_list_layout));
        // The count is the base for the check after the finish, where it has to be exactly one
        // higher.
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_get_user_results") == 1; }));
        // Nothing taken yet: the lesson shows without a result.
        QTRY_COMPARE(page->result_panels.size(), 1);
        // An empty ruid marks a panel without a result. After the finish the same single place is
        // taken by the real result, so the number of panels stays at one.
        QCOMPARE(page->result_panels.at(0).ruid, QString());

        // Pause (Yes): the server pauses it and the own page passes the paused test on.
        QTRY_VERIFY(panel.pause_link->isVisible() && panel.finish_link->isVisible());
        users_page_session::click(panel.pause_link);
        // The question is put while the click is handled, so it can be counted at once; the new
        // title needs the server's reply and is waited for.
        QCOMPARE(answers.warning_questions, 1);
        QTRY_COMPARE(panel.title_label->text(), QStringLiteral("Test paused"));
        QCOMPARE(s.server.count("force_pause"), 1);
        QCOMPARE(live.repeats, 0);
        QCOMPARE(panel.state_label->text(), QStringLiteral("Paused"));
        // A paused test cannot be paused again, so that link goes, while finishing it stays
        // possible.
        QVERIFY(!panel.pause_link->isVisible());
        QVERIFY(panel.finish_link->isVisible());

        // The candidate finishes: the panel goes and the results are asked for once more.
        const QPointer<QLabel> title = panel.title_label;
        QVERIFY(live.push_finish(bwid));
        QTRY_VERIFY(!panel.grid);
        QTRY_VERIFY(!title);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_get_user_results") == 2; }));
        // The server's hook ran once and for this person, so the result looked for below comes
        // from one finish.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).bwid, bwid);
        // The last request is the one made after the finish; it has to name the user still shown.
        QCOMPARE(s.server.requests_for(QStringLiteral("editor_get_user_results")).last().get(QStringLiteral("bwid")),
                 bwid);
        // The test ended from the candidate's side: the page itself never sent a finish command.
        QCOMPARE(s.server.count("force_finish"), 0);
        const QString ruid = QStringLiteral("r-") + bwid;
        // The emptiness test comes first because the list can be empty while it is rebuilt, and
        // at(0) on an empty list would stop the program. The macro tries the whole expression
        // again on each attempt.
        QTRY_VERIFY(!page->result_panels.isEmpty() && page->result_panels.at(0).ruid == ruid);
        QCOMPARE(page->result_panels.size(), 1);
        // Panels put into a shown area show from a later turn of the event loop.
        QTRY_VERIFY(page->result_panels.at(0).name_link && page->result_panels.at(0).name_link->isVisible());
        // Taken after the waits, when the rebuilt list has settled; a reference from before the
        // second reply would point into the old list.
        const result_panel& finished = page->result_panels.at(0);
        QCOMPARE(finished.name_link->text(), QStringLiteral("Map reading lesson"));
        QCOMPARE(finished.percent->text(), QStringLiteral("72.5 %"));
        // No live panel is made again for a test that has ended.
        QVERIFY(!panel.grid && !panel.title_label);
    }

    // The picture: a test in progress above the user's results, the amended
    // result open and a cancelled one under it.
    void picture_live_panel_above_results()
    {
        scripted_answers answers;
        users_page_session s;
        // Person 0: a candidate of account ac-1, with two results and a test under way.
        const int person = 0;
        const QString bwid = bw_test_people::user_bwid(person);
        // Stored before the session starts, so the exam is there at log-on. Levels 2 and 3 share
        // colour 2, so the amended result keeps its colour when it moves from Pass to Distinction.
        s.server.database().set_record(
            QStringLiteral("content_records"),
            QStringLiteral("<bwid>c-9</bwid><name>Harbour pilot exam</name><c_type>1</c_type><status>1</status>"
                           "<account_id><a>ac-1</a></account_id><candidate_access><view_result>yes</view_result>"
                           "<available>see_all</available></candidate_access><pass_category>"
                           "<level_1><result_description>Not yet</result_description><colour>1</colour></level_1>"
                           "<level_2><result_description>Pass</result_description><colour>2</colour></level_2>"
                           "<level_3><result_description>Distinction</result_description><colour>2</colour></level_3>"
                           "</pass_category>"));
        const QString owner = QStringLiteral("<in_first_name>Test</in_first_name><in_last_name>Owner</in_last_name>"
                                             "<in_username>towner</in_username>");
        auto& results = bw_test_server_user_results::of(s.server);
        // Scored 64 at level 2 and amended by hand to level 3. The times agree with the duration:
        // 09:15:00 to 09:57:10 is 42 minutes 10 seconds.
        results.add_result(bwid, QStringLiteral("<ruid>r-1</ruid><cid>c-9</cid><percent_int>6400</percent_int>"
                                                "<percent_str>64</percent_str><pass_level>2</pass_level>"
                                                "<pass_level_manual>3</pass_level_manual><start_time>20261201091500"
                                                "</start_time><end_time>20261201095710</end_time><total>64</total>"
                                                "<max>100</max><min>0</min><duration>0:42:10</duration><amender>")
                                     + owner
                                     + QStringLiteral("</amender><amender_explanation>Oral re-examination passed"
                                                      "</amender_explanation><amended_date>20261209100000"
                                                      "</amended_date>"));
        // Cancelled, so it gets a panel only because the settings below switch cancelled results
        // on; without that the wait for r-2 would run out.
        results.add_result(bwid, QStringLiteral("<ruid>r-2</ruid><cid>c-9</cid><percent_int>3100</percent_int>"
                                                "<percent_str>31</percent_str><pass_level>1</pass_level><start_time>"
                                                "20261208140000</start_time><end_time>20261208144210</end_time>"
                                                "<total>31</total><max>100</max><min>0</min><duration>0:42:10"
                                                "</duration><cancelled>1</cancelled><cancel_explanation>Sat the paper "
                                                "twice</cancel_explanation><cancel_date>20261209110000</cancel_date>"
                                                "<canceller>")
                                     + owner + QStringLiteral("</canceller>"));
        bw_test_server_live& live = bw_test_server_live::of(s.server);
        bw_test_server_live::test running;
        running.bwid = bwid;
        running.udn = bw_test_people::first_name(person) + QLatin1Char(' ') + bw_test_people::last_name(person);
        running.account_id = QStringLiteral("ac-1");
        running.exam_name = QStringLiteral("Harbour pilot exam");
        running.progress = QStringLiteral("62.5");
        live.tests = {running};
        live.publish();
        // Date formats and colours are given here because the panels take their look from the
        // settings; colour_2 is looked for again in the live panel's bar.
        QVERIFY(s.start(specification, folder.path(), 20,
                        QStringLiteral("<date_format_long_day>dd MMM yyyy hh:mm</date_format_long_day>"
                                       "<date_format_long_no_day>dd MMM yyyy hh:mm</date_format_long_no_day>"
                                       "<date_format_time_only>hh:mm</date_format_time_only>"
                                       "<date_format_short>dd/MM/yyyy</date_format_short>"
                                       "<colour_0><label>grey</label><value>999999</value></colour_0>"
                                       "<colour_1><label>red</label><value>dd4444</value></colour_1>"
                                       "<colour_2><label>green</label><value>33aa55</value></colour_2>"
                                       "<results_display_show_cancelled_results>1</results_display_show_cancelled_results>\n")));
        bw_page_users* page = s.page;
        page->find_button_slot(true);
        const int row = users_page_session::row_of(page, bwid);
        QVERIFY(row >= 0);
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        users_page_session::click(page->view_button(row));
        QTRY_VERIFY(page->live_panel.grid);
        // The two results of the exam, and the quiz linked to the candidate without a result.
        auto panel_of = [page](const QString& ruid) {
            for (int n = 0; n < page->result_panels.size(); ++n)
            {
                if (page->result_panels.at(n).ruid == ruid)
                    return n;
            }
            return -1;
        };
        QTRY_VERIFY(panel_of(QStringLiteral("r-1")) >= 0 && panel_of(QStringLiteral("r-2")) >= 0);
        QCOMPARE(page->result_panels.size(), 3);
        const int first = panel_of(QStringLiteral("r-1"));
        const int second = panel_of(QStringLiteral("r-2"));
        QTRY_VERIFY(page->result_panels.at(first).name_link && page->result_panels.at(first).name_link->isVisible());
        QCOMPARE(page->live_panel.progress_bar->value(), 6250);
        // 33aa55 is the value given for colour_2 in the settings, so the bar's colour is seen to
        // come from them.
        QVERIFY(page->live_panel.progress_bar->styleSheet().contains(QLatin1String("33aa55")));
        // Above the results, in the same scrolled area.
        QVERIFY(page->live_panel.container->y() < page->result_panels.at(first).widget->mapTo(
                                                      page->results_scroll_area->widget(), QPoint(0, 0)).y());

        // Opening a panel cuts short a running animation, so the bars are left to finish growing
        // first. No animation group at all counts as finished.
        QTRY_VERIFY(!page->animation_group || page->animation_group->state() == QAbstractAnimation::Stopped);
        result_panel& amended = page->result_panels[first];
        users_page_session::click(amended.name_link);
        QTRY_VERIFY(amended.amender_value && amended.amender_value->isVisible());
        QTRY_VERIFY(page->animation_group->state() == QAbstractAnimation::Stopped);
        // The second panel is still closed: its detail texts are filled in when the panel is made,
        // not when it is opened.
        QCOMPARE(page->result_panels.at(second).cancel_info_explanation_value->text(),
                 QStringLiteral("Sat the paper twice"));
        s.dock->resize(1200, 1450);
        // The resize reaches the scroll area through the layout, so the new height is waited for;
        // otherwise the picture could be taken at the old size.
        QTRY_VERIFY(page->results_scroll_area->viewport()->height() > 1000);
        page->results_scroll_area->ensureWidgetVisible(page->live_panel.container);
        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        // BW_SCREENSHOT_DIR comes from the build. mkpath makes missing parents too and also
        // succeeds when the folder exists, so repeated runs work.
        QVERIFY(QDir().mkpath(screenshots));
        // Success means that a picture was written; its look is left to a person to judge.
        QVERIFY(s.dock->grab().save(screenshots + QStringLiteral("/users_live_panel_above_results.png")));
    }
};

// QTEST_MAIN supplies main with an application object, which widgets need. The moc output is
// included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_page_users_live_loopback)
#include "tst_page_users_live_loopback.moc"
