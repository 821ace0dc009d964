// Changing a shown user's results as a new user would, over a loopback test
// server with made-up people, a real connection and a real dock: amending a
// result's outcome with a double click on the send link, cancelling a result
// and restoring it, and a slow server that answers within the page's wait.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_dock.h"
#include "bw_message.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_admin_data.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_user_amend.h"
#include "bw_test_server_user_results.h"
#include "bw_test_server_users_view.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "users_page_session.h"

namespace
{
// Person 0 is a candidate of account ac-1.
const int person = 0;

// The colours are told apart by the checks on a result's bar. In amend_cancel_and_restore() the
// bar of r-2 must hold 999999, the value of colour_0, while the result is cancelled, and dd4444,
// the value of colour_1, once it is restored, as r-2 has level 1. Changing a value here means
// changing those checks too.
QString settings()
{
    return QStringLiteral("<date_format_long_day>dd MMM yyyy hh:mm</date_format_long_day><date_format_short>dd/MM/yyyy</date_format_short>"
                          "<colour_0><label>grey</label><value>999999</value></colour_0>"
                          "<colour_1><label>red</label><value>dd4444</value></colour_1>"
                          "<colour_2><label>green</label><value>33aa55</value></colour_2>"
                          "<results_display_show_cancelled_results>1</results_display_show_cancelled_results>\n");
}
} // namespace

// Each test builds its own server, connection and dock through a users_page_session, fills the
// server's database, shows person 0 and then works the links of a result's panel. A change is
// checked from several sides: the request the server received, the block it stored, the page's
// result_list and the texts of the panel. Two of the tests also drop the line and connect again.
class tst_page_users_amend_loopback : public QObject
{
    Q_OBJECT

private:
    // Read once in initTestCase() and handed to each session as it starts.
    QString specification;
    // One temporary folder for the sessions of all the tests; Qt deletes it together with the test
    // object.
    QTemporaryDir folder;

    // The panel showing a ruid; -1 when none.
    static int panel_of(bw_page_users* page, const QString& ruid)
    {
        // The tests use the index found here for page->result_list as well as for result_panels,
        // so they count on both lists having the same order.
        for (int n = 0; n < page->result_panels.size(); ++n)
        {
            if (page->result_panels.at(n).ruid == ruid)
                return n;
        }
        return -1;
    }

    // A null widget counts as not shown. Qt calls a widget visible only if its ancestors are
    // visible too, so a link inside a hidden part of a panel is not shown either, whereas one
    // merely scrolled out of view still is.
    static bool shown(const QWidget* widget)
    {
        return widget && widget->isVisible();
    }

    // Clicks a link once the page's animations have run out, as a person
    // would see them: a click during one cuts it short where it stands.
    static void click_settled(bw_page_users* page, QWidget* link)
    {
        // Without an animation group there is nothing to wait for. If the wait runs out, the macro
        // leaves this function before the click, and the caller goes on in a test already marked
        // as failed.
        QTRY_VERIFY(!page->animation_group || page->animation_group->state() == QAbstractAnimation::Stopped);
        users_page_session::click(link);
    }

    // The server's stored block of a result.
    static bw_tag_record stored(bw_test_server& server, const QString& ruid)
    {
        // Asks the server anew at each call, so a check made after a change sees the new block and
        // not an earlier copy.
        return bw_tag_record(bw_test_server_user_results::of(server).result(ruid));
    }

    // Finds and shows person 0 and waits for the panels of its results.
    static bool show_person(users_page_session& s,
                            const QStringList& ruids = {QStringLiteral("r-1"), QStringLiteral("r-2")})
    {
        // The default ruids are the two results that start() adds. A test that stores others must
        // name them, as amend_score_keeps_an_unnamed_outcome() does with r-5, or the wait would
        // look for panels that never come. False means that the person was not found or that the
        // panels did not show in time.
        bw_page_users* page = s.page;
        page->find_button_slot(true);
        const int row = users_page_session::row_of(page, bw_test_people::user_bwid(person));
        if (row < 0)
            return false;
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        users_page_session::click(page->view_button(row));
        // Panels put into a shown area show from the next turn of the event loop.
        return bw_sync_fixture::wait_for([&] {
            // Every named result needs a panel with a visible name link. The index is looked up
            // again at each poll, because the panels may be filled in while the wait is running.
            for (const QString& ruid : ruids)
            {
                const int panel = panel_of(page, ruid);
                if (panel < 0 || !shown(page->result_panels.at(panel).name_link))
                    return false;
            }
            return true;
        });
    }

    // Puts the exam and two results on the server before the session starts, so that the page's
    // first reading finds them. The scale is set once the session has started; a test that needs
    // real seconds sets it back to 1.0 after this call.
    bool start(users_page_session& s)
    {
        s.server.database().set_record(QStringLiteral("content_records"), bw_test_admin_data::exam());
        auto& results = bw_test_server_user_results::of(s.server);
        const QString bwid = bw_test_people::user_bwid(person);
        // Scores are in hundredths of a percent: 6400 is shown as 64.0 in the amend form. The
        // number after it is the level: 2 is the exam's "Pass" and 3 its "Distinction". With level
        // 1, r-2 gets the red bar.
        results.add_result(bwid, bw_test_admin_data::result(QStringLiteral("r-1"), 6400, 2, QStringLiteral("20261201091500")));
        results.add_result(bwid, bw_test_admin_data::result(QStringLiteral("r-2"), 3100, 1, QStringLiteral("20261208140000")));
        if (!s.start(specification, folder.path(), 20, settings()))
            return false;
        // Seconds in tenths: the page's 20 s wait is 2 s here, a server's 3 s 0.3 s.
        s.connection->scale = 0.1;
        return true;
    }

private slots:
    void initTestCase()
    {
        // The specification is opened by a relative name, so the working directory must be the
        // program's own. If the file does not open, QVERIFY fails here and Qt Test runs none of
        // the tests.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // The panels' animations run in a blink.
        bw_time_scale::set_factor(0.01);
    }

    // One session goes through all the steps, and the server's counts add up over them: the two
    // cancel_resurrect_result requests at the end are the cancelling and the restoring. A step put
    // in between that sends something changes those counts.
    void amend_cancel_and_restore()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s));
        bw_page_users* page = s.page;
        QVERIFY(show_person(s));
        auto& amend = bw_test_server_user_amend::of(s.server);
        // The indexes, and the panel references taken with them, are used to the end of the test.
        // That holds only as long as the page does not build its panels anew, which fits the
        // single editor_get_user_results request checked at the end.
        const int first = panel_of(page, QStringLiteral("r-1"));
        const int second = panel_of(page, QStringLiteral("r-2"));
        QVERIFY(first >= 0 && second >= 0);

        // Open the first result and its amend form.
        result_panel& panel = page->result_panels[first];
        // The links come one after another: the name link opens the panel, the amend link in it
        // opens the form, and the form brings the send link. Each has to be visible before it is
        // clicked.
        click_settled(page, panel.name_link);
        QTRY_VERIFY(shown(panel.amend_link));
        click_settled(page, panel.amend_link);
        QTRY_VERIFY(shown(panel.amend_send_link));
        // The form opens on the stored values, 6400 as 64.0 and level 2 as "Pass".
        QCOMPARE(panel.amend_percent->value(), 64.0);
        QCOMPARE(panel.amend_level->currentText(), QStringLiteral("Pass"));
        // The menu counts from 0 and the levels from 1, so entry 2 is level 3, the "3" expected in
        // the request below. The score is left at 64.0 on purpose, so that only the outcome
        // differs from what is stored.
        panel.amend_level->setCurrentIndex(2);
        QTest::keyClicks(panel.amend_explanation, QStringLiteral("Oral re-examination passed"));

        // The reply takes a while (1.5 s at the connection's scale): nothing changes before it comes.
        amend.delay_ms = 150;
        QTRY_VERIFY(page->animation_group->state() == QAbstractAnimation::Stopped);
        // A double click brings two presses and two releases, enough to set off the link twice.
        // The page must make one request of them; the count is checked when the first arrives and
        // again after the reply, when a second would have had time to come.
        QTest::mouseDClick(panel.amend_send_link, Qt::LeftButton, Qt::NoModifier, panel.amend_send_link->rect().center());
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count(QStringLiteral("amend_result")) == 1; }));
        // The server has the request but its reply is still held back, so the panel must not name
        // an amender yet, and the level set by hand must still be -1, which stands for none.
        QVERIFY(!shown(panel.amender_value));
        QCOMPARE(page->result_list.at(first).pass_level_manual, qint16(-1));
        // Only what was changed is sent: the new level goes out as 3, while the untouched score
        // must not be mentioned. The raw text is searched for it, so even an empty tag would fail
        // the check.
        const bw_tag_record sent(s.server.requests_for(QStringLiteral("amend_result")).first().message);
        QCOMPARE(sent.get_tag(QStringLiteral("pass_level_manual")), QStringLiteral("3"));
        QVERIFY(!sent.data.contains(QLatin1String("percent_int_manual")));
        QCOMPARE(sent.get_tag(QStringLiteral("amender_explanation")), QStringLiteral("Oral re-examination passed"));
        // The amender's name becoming visible marks the arrival of the reply. From here the new
        // level must be the same in the panel, in result_list and in the server's block.
        QVERIFY(bw_sync_fixture::wait_for([&] { return shown(panel.amender_value); }));
        QTRY_VERIFY(!shown(panel.amend_send_link));
        const QString username = s.server.last_session().username;
        QCOMPARE(panel.amender_value->text(), QStringLiteral("Test Owner (") + username + QLatin1Char(')'));
        QVERIFY(panel.amended_changed_value->text().contains(QLatin1String("Distinction")));
        QCOMPARE(panel.amended_explanation_value->text(), QStringLiteral("Oral re-examination passed"));
        QCOMPARE(page->result_list.at(first).pass_level_manual, qint16(3));
        QCOMPARE(stored(s.server, QStringLiteral("r-1")).get_tag(QStringLiteral("pass_level_manual")), QStringLiteral("3"));
        QCOMPARE(amend.amended.value(QStringLiteral("r-1")), 1);
        QCOMPARE(s.server.count(QStringLiteral("amend_result")), 1);
        amend.delay_ms = 0;

        // Cancel the second result.
        result_panel& other = page->result_panels[second];
        click_settled(page, other.name_link);
        QTRY_VERIFY(shown(other.cancel_link));
        // The cancel and restore links take turns: a result offers the one that fits its state,
        // and each check below looks at both.
        QVERIFY(!shown(other.resurrect_link));
        click_settled(page, other.cancel_link);
        QTRY_VERIFY(shown(other.cancel_send_link));
        QTest::keyClicks(other.cancel_explanation, QStringLiteral("Sat the paper twice"));
        click_settled(page, other.cancel_send_link);
        // No waiting here: the send link has to be gone as soon as the click returns, before the
        // page learns whether the server accepted the cancellation. This leaves no link for a
        // second click.
        QVERIFY(!shown(other.cancel_send_link));
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->result_list.at(second).cancelled; }));
        QTRY_VERIFY(shown(other.resurrect_link));
        QVERIFY(!shown(other.cancel_link));
        // The grey of colour_0 takes the place of the red that level 1 gives. The title below is
        // compared with the page's specification and not with a fixed text, so its wording may
        // change freely.
        QVERIFY(other.bar->styleSheet().contains(QLatin1String("999999")));
        QCOMPARE(other.cancel_info_title->text(), page->page_spec.get_tag(QStringLiteral("cancelled_title")));
        QCOMPARE(other.cancel_info_explanation_value->text(), QStringLiteral("Sat the paper twice"));
        QCOMPARE(stored(s.server, QStringLiteral("r-2")).get_tag(QStringLiteral("cancelled")), QStringLiteral("1"));

        // The picture: the amended result open, the cancelled one closed under it.
        click_settled(page, other.name_link);
        QTRY_VERIFY(!shown(other.marks_title));
        // Tall enough to hold both panels below the user's details.
        s.dock->resize(1200, 1450);
        // A resize reaches the scroll area through later events, so the picture has to wait until
        // the viewport has really grown.
        QTRY_VERIFY(page->results_scroll_area->viewport()->height() > 1000);
        page->results_scroll_area->ensureWidgetVisible(panel.name_link);
        // QStringLiteral takes nothing but a string literal, so the build has to define
        // BW_SCREENSHOT_DIR as a quoted text.
        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(s.dock->grab().save(screenshots + QStringLiteral("/users_results_amended_cancelled.png")));

        // Restore it.
        click_settled(page, other.name_link);
        QTRY_VERIFY(shown(other.resurrect_link));
        click_settled(page, other.resurrect_link);
        QTRY_VERIFY(shown(other.resurrect_send_link));
        click_settled(page, other.resurrect_send_link);
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->result_list.at(second).cancelled; }));
        QTRY_VERIFY(shown(other.cancel_link));
        QVERIFY(!shown(other.resurrect_link));
        // The level of r-2 was not touched by the cancellation, so the bar goes back to the red of
        // level 1. The information block stays in use, now with the title for a restored result.
        QVERIFY(other.bar->styleSheet().contains(QLatin1String("dd4444")));
        QCOMPARE(other.cancel_info_title->text(), page->page_spec.get_tag(QStringLiteral("resurrected_title")));
        // Cancelling and restoring share one command and differ in its action tag, where 0
        // restores. That is why the last request is read here, and why the server counts 2 for
        // r-2.
        const bw_tag_record restored(s.server.requests_for(QStringLiteral("cancel_resurrect_result")).last().message);
        QCOMPARE(restored.get_tag(QStringLiteral("action")), QStringLiteral("0"));
        QCOMPARE(stored(s.server, QStringLiteral("r-2")).get_tag(QStringLiteral("cancelled")), QStringLiteral("0"));
        QCOMPARE(amend.cancelled.value(QStringLiteral("r-2")), 2);
        QCOMPARE(s.server.count(QStringLiteral("cancel_resurrect_result")), 2);
        // One request for the results: the changes came with the replies alone.
        QCOMPARE(s.server.count(QStringLiteral("editor_get_user_results")), 1);
    }

    // A result's amendment, or its cancellation, sent with the form's link;
    // the server holds it unanswered and the line drops (where it is to be
    // stored, the line drops first and the server then stores it). The
    // person is told at once which change of which result was not
    // confirmed. After connecting again the user's results are read again: a
    // change the server stored is told as stored; one it did not is told,
    // its form open again on what was sent, and nothing is sent on its own.
    void change_of_a_result_held_and_line_dropped_data()
    {
        // The column names must match the variables named in QFETCH, which finds the data by them.
        // Two commands with two outcomes each make four rows.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("server_stores");
        for (const char* command : {"amend_result", "cancel_resurrect_result"})
        {
            QTest::addRow("%s, stored before the drop", command) << command << true;
            QTest::addRow("%s, not stored", command) << command << false;
        }
    }

    void change_of_a_result_held_and_line_dropped()
    {
        QFETCH(QString, command);
        QFETCH(bool, server_stores);
        const bool amending = command == QLatin1String("amend_result");
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s));
        // Real seconds: the drop, not a time-out, ends the wait.
        s.connection->scale = 1.0;
        bw_page_users* page = s.page;
        QVERIFY(show_person(s));
        const QString ruid = amending ? QStringLiteral("r-1") : QStringLiteral("r-2");
        // Holds the first request and serves as the handler's memory: while it is empty the next
        // request is held, and after that requests get the server's usual answer. The person's own
        // second send at the end of the test depends on this.
        QList<bw_test_request> waiting;
        s.server.set_handler(command, [&](const bw_test_request& request) {
            if (!waiting.isEmpty())
                return bw_test_server_user_amend::of(s.server).answer(request);
            waiting.append(request);
            if (server_stores)
            {
                // The line is closed before the change is stored, so the page cannot hear of it.
                // answer() is called just for what it does to the stored result; its reply is
                // thrown away, and none() leaves the request unanswered.
                s.server.close_connection(request.connection);
                bw_test_server_user_amend::of(s.server).answer(request);
            }
            return bw_test_reply::none();
        });
        result_panel& panel = page->result_panels[panel_of(page, ruid)];
        click_settled(page, panel.name_link);
        if (amending)
        {
            QTRY_VERIFY(shown(panel.amend_link));
            click_settled(page, panel.amend_link);
            QTRY_VERIFY(shown(panel.amend_send_link));
            panel.amend_level->setCurrentIndex(2);
            QTest::keyClicks(panel.amend_explanation, QStringLiteral("Oral re-examination passed"));
            click_settled(page, panel.amend_send_link);
        }
        else
        {
            QTRY_VERIFY(shown(panel.cancel_link));
            click_settled(page, panel.cancel_link);
            QTRY_VERIFY(shown(panel.cancel_send_link));
            QTest::keyClicks(panel.cancel_explanation, QStringLiteral("Sat the paper twice"));
            click_settled(page, panel.cancel_send_link);
        }
        QVERIFY(bw_sync_fixture::wait_for([&] { return !waiting.isEmpty(); }));
        // Where nothing is to be stored, the line is dropped only now, when the request is known
        // to have arrived. Dropping it earlier would test a change that was never sent.
        if (!server_stores)
            s.server.close_connection(waiting.first().connection);
        const QString key = amending ? QStringLiteral("pass_level_manual") : QStringLiteral("cancelled");
        const QString changed = amending ? QStringLiteral("3") : QStringLiteral("1");
        // Both outcomes in one comparison. For an amendment the stored level must equal "3" if the
        // server stored it; if not, the comparison gives false, which equals server_stores again.
        QCOMPARE(stored(s.server, ruid).get_tag(key) == changed, server_stores);

        // Told at once, well within the wait.
        QTRY_COMPARE_WITH_TIMEOUT(int(s.connection->state), int(disconnected), 5000);
        // Takes a warning's text up to the first "__", so a text such as "Not saved: __x__ again"
        // is compared by "Not saved: " alone. What the page puts in place of the marked part does
        // not matter here.
        const auto opening = [&](const char* text_key) {
            return page->page_spec.get_tag(QLatin1String(text_key)).section(QStringLiteral("__"), 0, 0);
        };
        // Gives an empty text as long as no message box is visible. The box is looked up at each
        // call, so a wait follows the dock from one message to the next.
        const auto told = [&] {
            return s.dock->message_box && s.dock->message_box->isVisible() && s.dock->message_box->label
                       ? s.dock->message_box->label->text()
                       : QString();
        };
        // Every text contains an empty one, so without this check a warning missing from the
        // specification would let the next line pass with no message at all.
        QVERIFY(!opening("result_save_unconfirmed_at_drop_warning").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told().contains(opening("result_save_unconfirmed_at_drop_warning")), 5000);
        QVERIFY2(told().contains(QStringLiteral("Harbour pilot exam")), qPrintable(told()));

        // Connected again with the dock's button, back on the page.
        const int sent_before = s.server.count(command);
        QTest::mouseClick(s.dock->connect_button, Qt::LeftButton);
        QVERIFY(s.wait_for_status());
        // Being connected is not enough: the synchronising that follows has to end before the page
        // is chosen again.
        QTRY_VERIFY_WITH_TIMEOUT(s.connection->state == connected && !s.connection->synchronising, 20000);
        s.dock->combo_change(QStringLiteral("page_users"));
        QTRY_VERIFY(page->isVisible());
        const QString expected =
            opening(server_stores ? "result_save_stored_after_drop_warning" : "result_save_lost_warning");
        QTRY_VERIFY_WITH_TIMEOUT(told().contains(expected), 20000);
        QVERIFY2(told().contains(QStringLiteral("Harbour pilot exam")), qPrintable(told()));
        // The results have been read again since the drop, so the panel is looked up by its ruid
        // once more. The index and the reference from before the drop are not used from here on.
        const int again = panel_of(page, ruid);
        QVERIFY(again >= 0);
        result_panel& shown_again = page->result_panels[again];
        if (!server_stores)
        {
            if (amending)
            {
                QTRY_VERIFY(shown(shown_again.amend_send_link));
                // The form must hold what the person had entered, not the stored values: entry 2
                // is "Distinction", while the server still has level 2, which is entry 1.
                QCOMPARE(shown_again.amend_level->currentIndex(), 2);
                QCOMPARE(shown_again.amend_explanation->text(), QStringLiteral("Oral re-examination passed"));
            }
            else
            {
                QTRY_VERIFY(shown(shown_again.cancel_send_link));
                QCOMPARE(shown_again.cancel_explanation->text(), QStringLiteral("Sat the paper twice"));
            }
        }
        // Nothing sent again on its own.
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(QStringLiteral("stay_alive")) > alive, 20000);
        QCOMPARE(s.server.count(command), sent_before);
        if (server_stores)
            return;
        // The person's send sends it.
        click_settled(page, amending ? static_cast<QWidget*>(shown_again.amend_send_link)
                                     : static_cast<QWidget*>(shown_again.cancel_send_link));
        // This second request is no longer held by the handler, so the server answers it and
        // stores the change at last.
        QTRY_COMPARE_WITH_TIMEOUT(stored(s.server, ruid).get_tag(key), changed, 20000);
    }

    // The shown user saved as a template with the view tab's button; the
    // server holds the settings change and the line drops (where it is to be
    // stored, the line drops first and the server then stores it). The
    // person is told at once; after connecting again the template is told
    // as stored, or as not stored, and nothing is sent on its own.
    void template_saved_as_the_line_drops_data()
    {
        QTest::addColumn<bool>("server_stores");
        QTest::newRow("stored before the drop") << true;
        QTest::newRow("not stored") << false;
    }

    void template_saved_as_the_line_drops()
    {
        QFETCH(bool, server_stores);
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s));
        s.connection->scale = 1.0;
        bw_page_users* page = s.page;
        QVERIFY(show_person(s));
        QList<bw_test_request> waiting;
        // Same scheme as for a result: the first request is held, a later one would be answered as
        // usual. In the row where it is stored, the line is closed before the settings are
        // changed.
        s.server.set_handler(QStringLiteral("db_settings_change"), [&](const bw_test_request& request) {
            if (!waiting.isEmpty())
                return bw_test_server_users_view::of(s.server).answer(request);
            waiting.append(request);
            if (server_stores)
            {
                s.server.close_connection(request.connection);
                bw_test_server_users_view::of(s.server).answer(request);
            }
            return bw_test_reply::none();
        });
        // Clicks the plus button until the save button shows, five times at most. The limit keeps
        // the loop from running forever, and the check after it reports a button that never came.
        for (int step = 0; step < 5 && !shown(page->save_as_button); ++step)
            users_page_session::click(page->individual_plus_button);
        QTRY_VERIFY(shown(page->save_as_button));
        users_page_session::click(page->save_as_button);
        QVERIFY(bw_sync_fixture::wait_for([&] { return !waiting.isEmpty(); }));
        if (!server_stores)
            s.server.close_connection(waiting.first().connection);
        // The settings the session starts with have no candidate_template, so the tag is filled
        // only if the server stored the change.
        const auto held = [&] {
            return bw_tag_record(s.server.database().settings).get_tag(QStringLiteral("candidate_template"));
        };
        QCOMPARE(!held().isEmpty(), server_stores);

        QTRY_COMPARE_WITH_TIMEOUT(int(s.connection->state), int(disconnected), 5000);
        const auto opening = [&](const char* text_key) {
            return page->page_spec.get_tag(QLatin1String(text_key)).section(QStringLiteral("__"), 0, 0);
        };
        const auto told = [&] {
            return s.dock->message_box && s.dock->message_box->isVisible() && s.dock->message_box->label
                       ? s.dock->message_box->label->text()
                       : QString();
        };
        QVERIFY(!opening("template_save_unconfirmed_at_drop_warning").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(told().contains(opening("template_save_unconfirmed_at_drop_warning")), 5000);

        const int sent_before = s.server.count(QStringLiteral("db_settings_change"));
        QTest::mouseClick(s.dock->connect_button, Qt::LeftButton);
        QVERIFY(s.wait_for_status());
        QTRY_VERIFY_WITH_TIMEOUT(s.connection->state == connected && !s.connection->synchronising, 20000);
        // Unlike in the test for a result, no page is chosen after connecting again: the message
        // has to come without it.
        const QString expected =
            opening(server_stores ? "template_save_stored_after_drop_warning" : "template_save_lost_warning");
        QTRY_VERIFY_WITH_TIMEOUT(told().contains(expected), 20000);
        const int alive = s.server.count(QStringLiteral("stay_alive"));
        s.connection->activity_timer_slot();
        QTRY_VERIFY_WITH_TIMEOUT(s.server.count(QStringLiteral("stay_alive")) > alive, 20000);
        QCOMPARE(s.server.count(QStringLiteral("db_settings_change")), sent_before);
        // Checked a second time, as connecting again must neither store a lost template nor remove
        // a stored one.
        QCOMPARE(!held().isEmpty(), server_stores);
    }

    // Only the score is amended of a result whose level the content names no
    // category for: the outcome menu has no entry, and the outcome stays.
    void amend_score_keeps_an_unnamed_outcome_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("level");
        QString plain = bw_test_admin_data::exam();
        // The pattern is greedy: within a line it takes everything from the first opening tag to
        // the last closing one, so several categories go in one match.
        plain.replace(QRegularExpression(QStringLiteral("<pass_category>.*</pass_category>")), QString());
        QTest::newRow("content without categories") << plain << 2;
        // The exam's third entry is level 3, "Distinction", so level 4 has no name although the
        // content does have categories.
        QTest::newRow("level above the last named") << bw_test_admin_data::exam() << 4;
    }

    void amend_score_keeps_an_unnamed_outcome()
    {
        QFETCH(QString, content);
        QFETCH(int, level);
        scripted_answers answers;
        users_page_session s;
        // start() would store the plain exam with r-1 and r-2, so this test fills the server
        // itself with the row's content and the single result r-5.
        s.server.database().set_record(QStringLiteral("content_records"), content);
        bw_test_server_user_results::of(s.server).add_result(
            bw_test_people::user_bwid(person), bw_test_admin_data::result(QStringLiteral("r-5"), 6400, level, QStringLiteral("20261201091500")));
        QVERIFY(s.start(specification, folder.path(), 20, settings()));
        s.connection->scale = 0.1;
        bw_page_users* page = s.page;
        QVERIFY(show_person(s, {QStringLiteral("r-5")}));
        const int number = panel_of(page, QStringLiteral("r-5"));
        result_panel& panel = page->result_panels[number];
        click_settled(page, panel.name_link);
        QTRY_VERIFY(shown(panel.amend_link));
        click_settled(page, panel.amend_link);
        QTRY_VERIFY(shown(panel.amend_send_link));
        // An index of -1 is Qt's sign that nothing is selected. Since an entry's level is its
        // index plus one, a page that took this for a choice would send level 0.
        QCOMPARE(panel.amend_level->currentIndex(), -1);
        panel.amend_percent->setValue(70.5);
        QTest::keyClicks(panel.amend_explanation, QStringLiteral("Marking error on question four"));
        click_settled(page, panel.amend_send_link);
        QVERIFY(bw_sync_fixture::wait_for([&] { return shown(panel.amender_value); }));

        const bw_tag_record sent(s.server.requests_for(QStringLiteral("amend_result")).first().message);
        // 70.5 percent goes out as 7050 hundredths. The outcome must be missing from the request
        // altogether, and the stored block keeps its pass_level with no level set by hand beside
        // it.
        QCOMPARE(sent.get_tag(QStringLiteral("percent_int_manual")), QStringLiteral("7050"));
        QVERIFY(!sent.data.contains(QLatin1String("pass_level_manual")));
        const bw_tag_record stored_result = stored(s.server, QStringLiteral("r-5"));
        QCOMPARE(stored_result.get_tag(QStringLiteral("percent_int_manual")), QStringLiteral("7050"));
        QVERIFY(stored_result.get_tag(QStringLiteral("pass_level_manual")).isEmpty());
        QCOMPARE(stored_result.get_tag(QStringLiteral("pass_level")), QString::number(level));
        QCOMPARE(page->result_list.at(panel.index).pass_level_manual, qint16(-1));
        // The change text tells of the score alone.
        const QString changed = panel.amended_changed_value->text();
        QVERIFY2(changed.contains(QLatin1String("70.5")), qPrintable(changed));
        // The first two words of the outcome's change text serve as its mark: section() with 0 and
        // 1 turns "a b c" into "a b". They must not appear in a text about the score alone.
        const QString outcome = page->page_spec.get_tag(QStringLiteral("pass_level_changed")).section(QLatin1Char(' '), 0, 1);
        QVERIFY2(!changed.contains(outcome), qPrintable(changed));
    }

    void slow_server_within_the_wait()
    {
        scripted_answers answers;
        users_page_session s;
        QVERIFY(start(s));
        bw_page_users* page = s.page;
        QVERIFY(show_person(s));
        const int first = panel_of(page, QStringLiteral("r-1"));
        result_panel& panel = page->result_panels[first];
        click_settled(page, panel.name_link);
        QTRY_VERIFY(shown(panel.cancel_link));
        click_settled(page, panel.cancel_link);
        QTRY_VERIFY(shown(panel.cancel_send_link));
        QTest::keyClicks(panel.cancel_explanation, QStringLiteral("Wrong candidate sat it"));
        // The spy has to be in place before the click, or a change of state during the sending
        // would go unseen.
        QSignalSpy states(s.connection.get(), &bw_connect::connection_changed);
        // Set after the person is shown, so it is the cancellation's reply that is late. The 300
        // ms are real time, against the 2 s that the page's wait lasts at this scale.
        bw_test_server_user_amend::of(s.server).delay_ms = 300;
        click_settled(page, panel.cancel_send_link);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->result_list.at(first).cancelled; }));
        QCOMPARE(s.connection->state, connected);
        // A late reply must not cost the connection: any change reported meanwhile has to be to
        // connected again. No change at all is fine as well, as the loop then has nothing to
        // check.
        for (const QList<QVariant>& change : states)
            QCOMPARE(change.at(0).value<e_cs_state>(), connected);
        // The person must still be on the same page with the same user shown, not sent elsewhere
        // by the slow reply.
        QCOMPARE(s.dock->page_stack->currentWidget(), static_cast<QWidget*>(page));
        QCOMPARE(page->shown_record.get_tag(QStringLiteral("bwid")), bw_test_people::user_bwid(person));
        QTRY_VERIFY(shown(panel.resurrect_link));
    }
};

QTEST_MAIN(tst_page_users_amend_loopback)
#include "tst_page_users_amend_loopback.moc"
