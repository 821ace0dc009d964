/*
 * Runs a real users page without a server and checks its panel for a test in progress. Each test
 * logs a user on, opens somebody with view_button_slot, passes tagged text to live_user_info_slot
 * and reads the widgets held in live_panel. What the page would send is caught by a signal spy on
 * call_to_connection_signal, so commands are compared as text. The order counts: log on, show the
 * user, then feed live data, since data for a user who is not shown builds no panel. Questions put
 * by the pause and finish links get their replies from scripted_answers.
 */
#include <QSignalSpy>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_page_users.h"
#include "bw_tag_record.h"
#include "users_page_logon.h"

namespace
{
// The users page with its clock held still.
class clocked_page : public bw_page_users
{
public:
    // The stamps in live_data, 09:15 and 14:05 on 10 March 2026, lie earlier on this same day, so
    // the last contact reads as "today".
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(16, 0));

    clocked_page() : bw_page_users(nullptr, users_page_logon::page_text(), QString()) {}

protected:
    // Takes effect once the base constructor is done: a virtual call made during that constructor
    // would still reach the base version.
    QDateTime current_time() const override { return now; }
};

// The one command expected when a test ends. It names u-2, so it only fits tests that show that
// user.
const QString reload = QStringLiteral("<cmd>editor_get_user_results</cmd><bwid>u-2</bwid>");

// One test's live data as the own page passes it on (a sort key in front).
QString live_data(int exam_status, const QString& extra = QString())
{
    // Tests swap parts of this text with replace(), for instance "Maths", "45.50 %" and the last
    // contact stamp. Change one here and the replace finds nothing, leaving the test to check the
    // default. The percent sign after 45.50 is no place marker for arg(), as no digit follows it.
    // The extra tags are added after arg() and so are never searched for markers.
    return QStringLiteral("SmithAnn<bwid>u-2</bwid><ruid>r-9</ruid><udn>Ann Smith</udn><exam_name>Maths</exam_name>"
                          "<exam_status>%1</exam_status><logged_in>1</logged_in><start_time>20260310091500</start_time>"
                          "<last_contact>20260310140500</last_contact><progress>45.50 %</progress>"
                          "<c_percent>62</c_percent>")
               .arg(exam_status)
           + extra;
}

// Takes the first argument of each caught call, in the order sent, so comparing the list checks
// the number and order of commands as well as their text.
QStringList commands(const QSignalSpy& sent)
{
    QStringList list;
    for (const QList<QVariant>& call : sent)
        list.append(call.at(0).toString());
    return list;
}
} // namespace

// The shown user's test in progress on the users page: the panel the own
// page's live data builds, its links by level, the questions before a pause
// or finish, and the end of a test reloading the results.
class tst_page_users_live : public QObject
{
    Q_OBJECT

    users_page_logon logon;

    // u-1 is the logged-on user of the given type; u-2 and u-3 are candidates.
    void log_on(bw_page_users& page, int type, const QString& settings = QString(), const QString& rights = QString())
    {
        // Shows up in the title of the pause and finish questions, which pause_finish expects to
        // be "Editor: Local".
        page.connection_name = QStringLiteral("Local");
        // The settings feed the expected texts: the long format gives "2026-03-10 09:15", the time
        // format "14:05", and colour_0 the 22aa44 of the progress bar. A test's own settings, such
        // as can_force_finish, are added behind them.
        logon.log_on(page, type,
                     {users_page_logon::user(QStringLiteral("u-1"), type, QStringLiteral("Sam"),
                                             QStringLiteral("Staff"), QStringLiteral("samstaff")),
                      users_page_logon::user(QStringLiteral("u-2"), 1, QStringLiteral("Ann"), QStringLiteral("Smith"),
                                             QStringLiteral("annsmith")),
                      users_page_logon::user(QStringLiteral("u-3"), 1, QStringLiteral("Bob"), QStringLiteral("Jones"),
                                             QStringLiteral("bobjones"))},
                     QStringLiteral("<date_format_long_no_day>yyyy-MM-dd hh:mm</date_format_long_no_day>"
                                    "<date_format_time_only>hh:mm</date_format_time_only>"
                                    "<colour_0><value>22aa44</value><label>green</label></colour_0>")
                         + settings,
                     rights);
    }

    static QString text_of(const QPointer<QLabel>& label) { return label ? label->text() : QStringLiteral("(none)"); }

private slots:
    void panel_of_the_shown_user();
    void other_user_ignored();
    void progress_data();
    void progress();
    void last_contact_data();
    void last_contact();
    void links_data();
    void links();
    void end_of_test_data();
    void end_of_test();
    void pause_finish_data();
    void pause_finish();
    void link_click_asks();
};

// Follows one panel through its life: built from running data, updated in place by paused data,
// and lost when another user is shown. A second page, logged on with a lower type, gets the same
// data to show what is held back.
void tst_page_users_live::panel_of_the_shown_user()
{
    clocked_page page;
    log_on(page, 4);
    page.view_button_slot(QStringLiteral("u-2"));
    // Attached after the user is shown, so anything sent by the showing itself is not counted.
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    // A guarded copy of the pointer, because the page puts another container in its own field when
    // u-3 is shown. This copy turns null when the old widget is destroyed.
    const QPointer<QWidget> container = page.live_panel.container;

    // Server values are shown as they came, never as markup.
    page.live_user_info_slot(QStringLiteral("u-2"),
                             live_data(1).replace(QStringLiteral("Maths"), QStringLiteral("<b>Maths</b> &amp; more")));
    // A reference to the page's own block, so every later check sees the current state and not a
    // snapshot.
    live_panel_block& live = page.live_panel;
    QVERIFY(live.grid);
    QCOMPARE(live.grid->parentWidget(), container.data());
    QCOMPARE(live.ruid, QStringLiteral("r-9"));
    QVERIFY(!live.title_label->isHidden());
    QCOMPARE(live.title_label->text(), QStringLiteral("Test in progress"));
    QVERIFY(live.title_label->styleSheet().contains(QLatin1String("e8e8ff")));
    QCOMPARE(live.test_name_label->text(), QStringLiteral("  <b>Maths</b> &amp; more"));
    // A QLabel left on its automatic format would take the <b> in the exam name for markup and
    // show it bold. Plain text has to be set on every label that shows server values.
    for (QLabel* label : {live.test_name_label.data(), live.state_label.data(), live.last_contact_label.data(),
                          live.logged_on_label.data(), live.started_label.data(), live.percent_label.data()})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    // The bar counts in hundredths of a percent to keep two decimals: 45.50 becomes 4550 out of
    // 10000.
    QCOMPARE(live.progress_bar->value(), 4550);
    QCOMPARE(live.progress_bar->maximum(), 10000);
    // QProgressBar replaces %p by the whole percentage, here 45; the stored format keeps the
    // marker.
    QCOMPARE(live.progress_bar->format(), QStringLiteral("%p% complete      "));
    QVERIFY(live.progress_bar->styleSheet().contains(QLatin1String("22aa44")));
    QCOMPARE(live.state_label->text(), QStringLiteral("Running"));
    QCOMPARE(live.logged_on_label->text(), QStringLiteral("  Logged on"));
    QCOMPARE(live.started_label->text(), QStringLiteral("Started 2026-03-10 09:15"));
    QCOMPARE(live.percent_label->text(), QStringLiteral("Correct so far: 62"));
    // These ids are the same strings live_result_pause_finish takes to tell a pause from a finish.
    QCOMPARE(live.pause_link->id, QStringLiteral("p"));
    QCOMPARE(live.finish_link->id, QStringLiteral("f"));
    QVERIFY(sent.isEmpty());
    // The links glow with the results' links.
    page.glow_step = 7;
    // The step is set by hand just before, so the expected colour does not depend on how often the
    // slot ran earlier.
    page.link_glow_slot();
    QCOMPARE(live.pause_link->styleSheet(), QStringLiteral("color: #e00000;"));
    QCOMPARE(live.finish_link->styleSheet(), QStringLiteral("color: #e00000;"));

    // A paused test: the title says so, the pause link goes, finish stays.
    // A "logged_in" outside the list leaves the label as it was.
    page.live_user_info_slot(QStringLiteral("u-2"),
                             live_data(2, QStringLiteral("<paused>1</paused>"))
                                 .replace(QStringLiteral("<logged_in>1</logged_in>"),
                                          QStringLiteral("<logged_in>7</logged_in>")));
    QCOMPARE(live.title_label->text(), QStringLiteral("Test paused"));
    QCOMPARE(live.state_label->text(), QStringLiteral("Paused"));
    QCOMPARE(live.logged_on_label->text(), QStringLiteral("  Logged on"));
    QVERIFY(live.pause_link->isHidden());
    QVERIFY(!live.finish_link->isHidden());
    QVERIFY(sent.isEmpty());

    // A learning manager sees no percentage correct.
    clocked_page manager;
    log_on(manager, 3);
    manager.view_button_slot(QStringLiteral("u-2"));
    manager.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    // The label still exists for this user, empty and hidden; both checks read through its
    // pointer.
    QVERIFY(manager.live_panel.percent_label->text().isEmpty());
    QVERIFY(manager.live_panel.percent_label->isHidden());

    // Showing another user gives the panel a new place; the old user's data no longer reaches it.
    page.view_button_slot(QStringLiteral("u-3"));
    // The old container is gone as soon as view_button_slot returns, without a turn of the event
    // loop, and the grid in it goes too. The title label outlives it and is only hidden.
    QVERIFY(!container);
    QVERIFY(!live.grid);
    QVERIFY(live.title_label->isHidden());
    // Stands for a message that was still on its way when the user was changed.
    page.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    QVERIFY(!live.grid);
}

// Sends both running and finished data for people who are not shown. Running data would build a
// panel and finished data would ask for a reload, so the two together cover both effects.
void tst_page_users_live::other_user_ignored()
{
    clocked_page page;
    log_on(page, 5);
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    // Nobody shown yet: nothing has a place.
    page.live_user_info_slot(QString(), live_data(1));
    page.live_user_info_slot(QStringLiteral("u-2"), live_data(3));
    // The empty id is the awkward case: a plain comparison with a shown user that is not set yet
    // could take it for a match.
    QVERIFY(!page.live_panel.grid);

    page.view_button_slot(QStringLiteral("u-2"));
    // Drops what showing the user sent, so the check at the end covers the live data alone.
    sent.clear();
    // Near misses: the match is exact in case and blanks. The text passed along names u-2 each
    // time, so it is the id argument that decides and not the bwid tag.
    for (const QString& bwid : {QStringLiteral("u-3"), QStringLiteral("U-2"), QStringLiteral("u-2 "), QString()})
    {
        page.live_user_info_slot(bwid, live_data(1));
        page.live_user_info_slot(bwid, live_data(3));
    }
    QVERIFY(!page.live_panel.grid);
    QVERIFY(page.live_panel.title_label->isHidden());
    // Data of other users is not even kept, so it can't turn up in the panel later.
    QVERIFY(page.live_panel.data.data.isEmpty());
    QVERIFY(sent.isEmpty());
}

// Expected values are percent times 100, so "7.25%" gives 725. A percent sign is optional, with or
// without a blank before it, and text that is no number counts as 0.
void tst_page_users_live::progress_data()
{
    QTest::addColumn<QString>("progress");
    QTest::addColumn<int>("value");
    QTest::newRow("decimals, blank and percent") << "45.50 %" << 4550;
    QTest::newRow("one decimal") << "45.5" << 4550;
    QTest::newRow("whole number") << "10" << 1000;
    QTest::newRow("percent without blank") << "7.25%" << 725;
    QTest::newRow("done") << "100" << 10000;
    QTest::newRow("not a number") << "about half" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_page_users_live::progress()
{
    QFETCH(QString, progress);
    QFETCH(int, value);
    clocked_page page;
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    page.live_user_info_slot(QStringLiteral("u-2"),
                             live_data(1).replace(QStringLiteral("45.50 %"), progress));
    QCOMPARE(page.live_panel.progress_bar->value(), value);
}

// Judged against the fixed clock, 10 March 2026 at 16:00, by calendar day and not by hours passed:
// 09:30 on the 9th is more than 30 hours back and still "yesterday". A missing stamp leaves the
// words with nothing after them.
void tst_page_users_live::last_contact_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("shown");
    QTest::newRow("today") << "20260310140500" << "Last contact today 14:05";
    QTest::newRow("yesterday") << "20260309093000" << "Last contact yesterday 09:30";
    QTest::newRow("older") << "20260301120000" << "Last contact 2026-03-01 12:00";
    QTest::newRow("tomorrow is a date") << "20260311080000" << "Last contact 2026-03-11 08:00";
    QTest::newRow("missing") << "" << "Last contact ";
}

void tst_page_users_live::last_contact()
{
    QFETCH(QString, stamp);
    QFETCH(QString, shown);
    clocked_page page;
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    // Only the last contact changes, since the start time in the same text has a different stamp.
    page.live_user_info_slot(QStringLiteral("u-2"),
                             live_data(1).replace(QStringLiteral("20260310140500"), stamp));
    QCOMPARE(page.live_panel.last_contact_label->text(), shown);
}

// The links need a user type of at least can_force_finish, where a missing level or one below 2
// counts as 2. Whatever the level, they stay away on one's own page and for a read only user, and
// a paused test keeps finish alone.
void tst_page_users_live::links_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("finish");
    QTest::newRow("level 4, learning manager") << 3 << "4" << "u-2" << "" << false << false << false;
    QTest::newRow("level 4, database manager") << 4 << "4" << "u-2" << "" << false << true << true;
    QTest::newRow("level 4, super user on own page") << 5 << "4" << "u-1" << "" << false << false << false;
    QTest::newRow("level 5, database manager") << 4 << "5" << "u-2" << "" << false << false << false;
    QTest::newRow("no level, tutor") << 2 << "" << "u-2" << "" << false << true << true;
    QTest::newRow("level 0 counts as 2, tutor") << 2 << "0" << "u-2" << "" << false << true << true;
    // The row that proves the raising: taken as it stands, level 1 would let a type 1 user in, but
    // as 2 it does not.
    QTest::newRow("level 1 counts as 2, candidate") << 1 << "1" << "u-2" << "" << false << false << false;
    QTest::newRow("negative counts as 2, tutor") << 2 << "-3" << "u-2" << "" << false << true << true;
    QTest::newRow("paused: finish only") << 4 << "4" << "u-2" << "" << true << false << true;
    QTest::newRow("read only") << 5 << "2" << "u-2" << "<read_only>1</read_only>" << false << false << false;
}

void tst_page_users_live::links()
{
    QFETCH(int, type);
    QFETCH(QString, level);
    QFETCH(QString, shown);
    QFETCH(QString, rights);
    QFETCH(bool, paused);
    QFETCH(bool, pause);
    QFETCH(bool, finish);
    clocked_page page;
    // An empty level leaves the tag out altogether, which tests the missing setting and not an
    // empty one.
    log_on(page, type,
           level.isEmpty() ? QString() : QStringLiteral("<can_force_finish>") + level + QStringLiteral("</can_force_finish>"),
           rights);
    page.view_button_slot(shown);
    // The bwid in the text follows the shown user, so the own page row gets data that fits u-1.
    page.live_user_info_slot(shown, live_data(paused ? 2 : 1, paused ? QStringLiteral("<paused>1</paused>") : QString())
                                        .replace(QStringLiteral("u-2"), shown));
    QVERIFY(page.live_panel.grid);
    // isHidden reads the link's own state. isVisible would also depend on the page being on
    // screen, which no test here sees to.
    QCOMPARE(!page.live_panel.pause_link->isHidden(), pause);
    QCOMPARE(!page.live_panel.finish_link->isHidden(), finish);
}

// Only states 1 and 2 keep a test going. Any other value tried here, and a missing state too,
// counts as its end.
void tst_page_users_live::end_of_test_data()
{
    QTest::addColumn<bool>("panel_first");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("ends");
    QTest::newRow("finished on a panel") << true << "3" << true;
    QTest::newRow("finished before any panel") << false << "3" << true;
    QTest::newRow("abandoned") << true << "4" << true;
    QTest::newRow("not started") << true << "0" << true;
    QTest::newRow("state outside the list") << true << "9" << true;
    QTest::newRow("negative state") << true << "-1" << true;
    QTest::newRow("state missing") << true << "" << true;
    QTest::newRow("still running") << true << "1" << false;
    QTest::newRow("paused") << true << "2" << false;
}

// Checks an end in two stages: the page forgets its widgets and asks for the results at once,
// while the widgets themselves are deleted later.
void tst_page_users_live::end_of_test()
{
    QFETCH(bool, panel_first);
    QFETCH(QString, status);
    QFETCH(bool, ends);
    clocked_page page;
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    if (panel_first)
        page.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    live_panel_block& live = page.live_panel;
    // Guarded copies taken before the end, because the page clears its own pointers straight away
    // and the widgets could not be followed afterwards. If no panel came first, those not built
    // yet are null and pass the checks below.
    const QList<QPointer<QWidget>> widgets{QPointer<QWidget>(live.title_label.data()),
                                           QPointer<QWidget>(live.progress_bar.data()),
                                           QPointer<QWidget>(live.pause_link.data()),
                                           QPointer<QWidget>(live.finish_link.data()), QPointer<QWidget>(live.line.data())};

    // The own page's finish carries no state at all.
    QString data = live_data(0).replace(QStringLiteral("<exam_status>0</exam_status>"),
                                        status.isEmpty() ? QString()
                                                         : QStringLiteral("<exam_status>") + status
                                                               + QStringLiteral("</exam_status>"));
    page.live_user_info_slot(QStringLiteral("u-2"), data);
    // The whole list is compared, so a second reload would fail as well.
    QCOMPARE(commands(sent), ends ? QStringList{reload} : QStringList());
    if (!sent.isEmpty())
        QCOMPARE(sent.at(0).at(1).toInt(), 20000);
    QCOMPARE(bool(live.grid), !ends);
    QCOMPARE(bool(live.title_label), !ends);
    if (!ends)
        return;
    // Taken down later in the event loop (a link's click may have been on the
    // stack), hidden and forgotten at once.
    for (const QPointer<QWidget>& widget : widgets)
        QVERIFY(!widget || widget->isHidden());
    QTest::qWait(0);
    // Carries out pending deleteLater calls by hand; ordinary event processing may leave them
    // until control returns to an outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& widget : widgets)
        QVERIFY(!widget);
    QVERIFY(!live.progress_bar && !live.state_label && !live.pause_link && !live.finish_link && !live.line);
    // The place for a panel stays as long as the user is shown, which lets the next test build one
    // without opening the user again.
    QVERIFY(live.container);

    // A next test builds a panel again, without the title until the user is shown again.
    sent.clear();
    page.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    QVERIFY(live.grid && live.progress_bar);
    QVERIFY(!live.title_label);
    QVERIFY(sent.isEmpty());
}

// An empty question means that nothing may be asked, an empty command that nothing may be sent.
// The type "n" is neither pause nor finish and must do neither, even with a yes waiting.
void tst_page_users_live::pause_finish_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("command");
    QTest::newRow("pause, yes") << "p" << true << "force_pause_warning"
                                << "<cmd>force_pause</cmd><bwid>u-2</bwid>";
    QTest::newRow("pause, no") << "p" << false << "force_pause_warning" << "";
    QTest::newRow("finish, yes") << "f" << true << "force_finish_warning"
                                 << "<cmd>force_finish</cmd><bwid>u-2</bwid>";
    QTest::newRow("finish, no") << "f" << false << "force_finish_warning" << "";
    QTest::newRow("other link") << "n" << true << "" << "";
}

void tst_page_users_live::pause_finish()
{
    QFETCH(QString, type);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QString, command);
    scripted_answers answers;
    answers.answers = {answer};
    clocked_page page;
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    page.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QSignalSpy messages(&page, &bw_page_users::msg_display);

    page.live_result_pause_finish(type);
    // One message with an empty text goes out for every type tried, including "n", which asks
    // nothing.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).at(0).toString().isEmpty());
    // The expected wording is read from the page's own specification, so a change of text there
    // does not break this test.
    const QString asked = bw_tag_record(users_page_logon::page_text()).get_tag(question);
    QCOMPARE(answers.questions, question.isEmpty() ? QStringList() : QStringList{asked});
    // Asked with No as the default.
    QCOMPARE(answers.warning_questions, question.isEmpty() ? 0 : 1);
    // Without a question there is no title, and at(0) on an empty list would stop the test run.
    if (!question.isEmpty())
        QCOMPARE(answers.titles.at(0), QStringLiteral("Editor: Local"));
    QCOMPARE(commands(sent), command.isEmpty() ? QStringList() : QStringList{command});
    if (!sent.isEmpty())
        QCOMPARE(sent.at(0).at(1).toInt(), 20000);
}

// Takes the way pause_finish leaves out: a mouse click on the link itself, which has to reach the
// same question and command.
void tst_page_users_live::link_click_asks()
{
    scripted_answers answers;
    // One yes for each click, pause first and then finish.
    answers.answers = {true, true};
    clocked_page page;
    log_on(page, 5);
    page.view_button_slot(QStringLiteral("u-2"));
    page.live_user_info_slot(QStringLiteral("u-2"), live_data(1));
    QSignalSpy sent(&page, &bw_page_users::call_to_connection_signal);
    QTest::mouseClick(page.live_panel.pause_link, Qt::LeftButton);
    // Works on the same panel because a confirmed pause leaves it standing; no new live data has
    // come in between.
    QTest::mouseClick(page.live_panel.finish_link, Qt::LeftButton);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(commands(sent), (QStringList{QStringLiteral("<cmd>force_pause</cmd><bwid>u-2</bwid>"),
                                          QStringLiteral("<cmd>force_finish</cmd><bwid>u-2</bwid>")}));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_page_users_live)
#include "tst_page_users_live.moc"
