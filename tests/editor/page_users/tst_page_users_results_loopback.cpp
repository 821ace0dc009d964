// The shown user's results as a new user meets them: the test server on a
// loopback port with made-up people and their results, a real connection and
// a real dock; a candidate with results in two courses, a panel opened, and a
// slow reply for the user shown before arriving after another user is shown.
#include <QDir>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_label.h"
#include "bw_page_users.h"
#include "bw_sync_fixture.h"
#include "bw_test_people.h"
#include "bw_test_server.h"
#include "bw_test_server_user_results.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "users_page_session.h"

// Fills a test server with two exams, two courses that link them and three results, then drives
// the page with mouse clicks and reads back its lists, panels and labels. Both tests call fill()
// before start(), which logs on, and both use the specification text that initTestCase() reads
// once. The static builders write the tagged records, and the checks compare what the page shows
// with the values put into them. Replies arrive through the event loop, so a check that depends on
// one waits for it first.
class tst_page_users_results_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

    static QString pass_categories()
    {
        // A result's <pass_level> picks the entry here, and its <colour> picks a colour_N of
        // settings(): level 1 gives Pass and colour 0, which is 2e8b57. The numbers run crosswise
        // (level 0 has colour 1), so a page that took the level for the colour number would fail
        // the bar check.
        return QStringLiteral("<pass_category><level_0><result_description>Not yet</result_description><colour>1</colour></level_0>"
                              "<level_1><result_description>Pass</result_description><colour>0</colour></level_1></pass_category>");
    }

    static QString exam(const QString& bwid, const QString& name)
    {
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>") + name
               + QStringLiteral("</name><c_type>1</c_type><status>1</status><account_id><a>ac-1</a></account_id>")
               + pass_categories();
    }

    static QString course(const QString& bwid, const QString& name, const QString& links)
    {
        // `links` comes ready tagged, one <c>id</c> for each exam, and the ids must match those
        // given to exam().
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>") + name
               + QStringLiteral("</name><c_type>0</c_type><status>1</status><account_id><a>ac-1</a></account_id>"
                                "<linked_content>")
               + links + QStringLiteral("</linked_content>");
    }

    static QString result(const QString& ruid, const QString& cid, int percent, int level, const QString& day)
    {
        // `percent` counts hundredths: 7250 goes into <percent_int> unchanged and into
        // <percent_str> as a decimal. The times put after `day`, 09:15 and 09:40, agree with the
        // duration of 25 minutes. Total and max are fixed and independent of `percent`; 12 of 20
        // would be 60 percent.
        return QStringLiteral("<ruid>%1</ruid><cid>%2</cid><percent_int>%3</percent_int><percent_str>%4</percent_str>"
                              "<pass_level>%5</pass_level><start_time>%6</start_time><end_time>%7</end_time>"
                              "<total>12</total><max>20</max><min>0</min><duration>0:25:00</duration>")
            .arg(ruid, cid)
            .arg(percent)
            .arg(bw_tag_record::hundredths_to_decimal(qint64(percent)))
            .arg(level)
            .arg(day + QStringLiteral("091500"), day + QStringLiteral("094000"));
    }

    // Courses "Harbour course" (both exams) and "Coast course" (the second), and results of people 0 and 1.
    static void fill(users_page_session& s)
    {
        bw_test_database& db = s.server.database();
        db.set_record(QStringLiteral("content_records"), exam(QStringLiteral("e-1"), QStringLiteral("Buoyage exam")));
        db.set_record(QStringLiteral("content_records"), exam(QStringLiteral("e-2"), QStringLiteral("Chartwork exam")));
        db.set_record(QStringLiteral("content_records"),
                      course(QStringLiteral("k-1"), QStringLiteral("Harbour course"), QStringLiteral("<c>e-1</c><c>e-2</c>")));
        db.set_record(QStringLiteral("content_records"),
                      course(QStringLiteral("k-2"), QStringLiteral("Coast course"), QStringLiteral("<c>e-2</c>")));
        bw_test_server_user_results& store = bw_test_server_user_results::of(s.server);
        // Only r-1 carries packed bytes, which lets the first test check that they reach the
        // page's result list intact.
        store.add_result(bw_test_people::user_bwid(0), result(QStringLiteral("r-1"), QStringLiteral("e-1"), 7250, 1, QStringLiteral("20261201")),
                         QByteArray("packed result"));
        store.add_result(bw_test_people::user_bwid(0), result(QStringLiteral("r-2"), QStringLiteral("e-2"), 3100, 0, QStringLiteral("20261202")));
        // Person 1's result is for e-1, an exam person 0 has also taken, so r-9 could fill a
        // believable Buoyage panel if replies were mixed up. Its own ruid gives it away.
        store.add_result(bw_test_people::user_bwid(1), result(QStringLiteral("r-9"), QStringLiteral("e-1"), 9900, 1, QStringLiteral("20261203")));
    }

    static QString settings()
    {
        return QStringLiteral("<date_format_long_day>dd MMM yyyy hh:mm</date_format_long_day>"
                              "<date_format_short>dd.MM.yyyy</date_format_short>"
                              "<colour_0><value>2e8b57</value><label>green</label></colour_0>"
                              "<colour_1><value>cd5c5c</value><label>red</label></colour_1>"
                              "<colour_2><value>a0a0a0</value><label>grey</label></colour_2>");
    }

    static QStringList titles(bw_page_users* page)
    {
        QStringList out;
        // A title that has been deleted gives an empty string instead of being left out, so the
        // others keep their positions in the comparison.
        for (const QPointer<QWidget>& title : page->result_group_titles)
            out.append(title ? qobject_cast<QLabel*>(title.data())->text() : QString());
        return out;
    }

private slots:
    void initTestCase()
    {
        // The specification is opened by its bare name, so the current folder has to be the
        // program's own first.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        // Real time: scaled stay-alive rounds would set the pages up again mid-test.
        bw_time_scale::set_factor(1.0);
    }

    void candidate_with_results_in_two_courses()
    {
        scripted_answers answers;
        users_page_session s;
        fill(s);
        QVERIFY(s.start(specification, folder.path(), 20, settings()));
        // Calls wait their real 20 s: a reply slowed by a loaded machine must not time them out.
        s.connection->scale = 1.0;
        bw_page_users* page = s.page;
        const QString bwid = bw_test_people::user_bwid(0);
        page->find_button_slot(true);
        const int row = users_page_session::row_of(page, bwid);
        QVERIFY(row >= 0);
        // The row is scrolled into view because the click goes to the button's real position. A
        // QVERIFY that fails inside click() leaves only that helper, so the tab check after it is
        // what stops this test.
        page->found_table->scrollToItem(page->found_table->item(row, 0));
        users_page_session::click(page->view_button(row));
        QTRY_COMPARE(page->tab_widget->currentIndex(), 1);
        // Person 0 is also linked to the quiz c-1, without a result.
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->result_panels.size() == 4; }));
        // Exactly one request is expected: showing a user once must not ask for the results twice.
        QCOMPARE(bw_test_server_user_results::of(s.server).asked, QStringList{bwid});
        // k-1 was stored before k-2, yet Coast course comes first, so the groups do not follow the
        // order of storing.
        QCOMPARE(titles(page), (QStringList{"Coast course", "Harbour course", "Not in a course"}));
        QStringList panels;
        for (const result_panel& panel : page->result_panels)
            panels.append(panel.name_link->text() + QStringLiteral(" ") + panel.percent->text());
        // Two results make three panels, because e-2 is linked to both courses and r-2 appears
        // under each. The quiz without a result adds the fourth.
        QCOMPARE(panels, (QStringList{"Chartwork exam 31.00 %", "Buoyage exam 72.50 %", "Chartwork exam 31.00 %",
                                      "Tide tables quiz - no result yet -- %"}));
        // The result list has its own order: entry 0 is r-1, while panel 0 shows the exam of r-2.
        QCOMPARE(page->result_list.at(0).compressed, QByteArray("packed result"));

        // Open the Buoyage panel with its link, as a user clicks it.
        result_panel& panel = page->result_panels[1];
        // `panel` refers into the page's own list and the waits below run the event loop, so it
        // stays valid only while the page does not rebuild its panels.
        QVERIFY(panel.marks_title->isHidden());
        QTRY_VERIFY(panel.name_link->isVisible());
        page->results_scroll_area->ensureWidgetVisible(panel.name_link);
        users_page_session::click(panel.name_link);
        QTRY_VERIFY(panel.marks_title->isVisible());
        QCOMPARE(panel.score_value->text(), QStringLiteral("12"));
        QCOMPARE(panel.pass_level->text(), QStringLiteral("Pass"));
        // Follows the whole colour chain: pass level 1, colour 0, 2e8b57.
        QVERIFY(panel.bar->styleSheet().contains(QStringLiteral("2e8b57")));
        // The bar counts in hundredths too. It is polled because the value may still be moving,
        // and the wait for the animation to stop keeps the screenshot from catching a half-open
        // panel.
        QTRY_COMPARE(panel.bar->value(), 7250);
        QTRY_COMPARE(page->animation_group->state(), QAbstractAnimation::Stopped);
        // The other panels stay closed.
        QVERIFY(page->result_panels.at(0).marks_title->isHidden());

        const QString screenshots = QStringLiteral(BW_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(screenshots));
        QVERIFY(s.dock->grab().save(screenshots + QStringLiteral("/users_results_list.png")));
    }

    void late_reply_for_the_user_shown_before()
    {
        scripted_answers answers;
        users_page_session s;
        fill(s);
        QVERIFY(s.start(specification, folder.path(), 20, settings()));
        bw_page_users* page = s.page;
        QSignalSpy replies(s.connection.get(), &bw_connect::data_available_signal);
        // The calls wait their real 20 s, so a slow answer does not time them out.
        s.connection->scale = 1.0;
        bw_test_server_user_results& store = bw_test_server_user_results::of(s.server);
        page->find_button_slot(true);
        // A failing QVERIFY in here leaves only the lambda and the test runs on, so the checks
        // after each call have to notice that no user was opened.
        auto view = [&](int person) {
            const int row = users_page_session::row_of(page, bw_test_people::user_bwid(person));
            QVERIFY(row >= 0);
            page->found_table->scrollToItem(page->found_table->item(row, 0));
            users_page_session::click(page->view_button(row));
        };
        // Person 1's answer is slow; person 0 is shown before it arrives.
        store.delay_ms = 400;
        view(1);
        // The delay is lifted only after the store has seen person 1's request. Resetting it
        // straight after the click could let that reply go out without delay, and nothing would
        // arrive late.
        QVERIFY(bw_sync_fixture::wait_for([&] { return store.asked.size() == 1; }));
        store.delay_ms = 0;
        page->tab_widget->setCurrentIndex(0);
        view(0);
        // Compared without waiting: the click itself must switch the shown record, before any
        // results come.
        QCOMPARE(page->shown_record.get_tag(QStringLiteral("bwid")), bw_test_people::user_bwid(0));
        // The spy holds each reply's name and text, and the <bwid> in the text tells whose results
        // they are.
        auto arrived = [&](const QString& bwid) {
            for (const QList<QVariant>& reply : replies)
            {
                if (reply.at(0).toString() == QLatin1String("individual_results")
                    && reply.at(1).toString().contains(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>")))
                    return true;
            }
            return false;
        };
        // Person 0's reply alone can bring the panels to four, so the late reply is waited for by
        // name. Without this the checks below could pass before it had arrived.
        QVERIFY(bw_sync_fixture::wait_for([&] { return arrived(bw_test_people::user_bwid(1)); }));
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->result_panels.size() == 4; }));
        for (const result_entry& entry : page->result_list)
        {
            QCOMPARE(entry.bwid, bw_test_people::user_bwid(0));
            QVERIFY(entry.ruid != QLatin1String("r-9"));
        }
        for (const result_panel& panel : page->result_panels)
            QVERIFY(panel.ruid != QLatin1String("r-9"));
        QCOMPARE(int(s.connection->state), 8);
    }
};

QTEST_MAIN(tst_page_users_results_loopback)
#include "tst_page_users_results_loopback.moc"
