// The user's own page without a server: which panels a user sees, the
// replies that fill them, their headings, rows, buttons and questions.
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include "bw_live_progress.h"
#include "bw_splitter.h"
#include "bw_tool_button.h"
#include "open_page_me.h"

namespace
{
// The value goes in as it stands, without escaping. That lets calls nest to build whole replies,
// and lets a test pass markup inside a name on purpose.
QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// One test's live data.
QString summary(const QString& bwid, const QString& udn, const QString& account = QStringLiteral("ac-1"),
                const QString& more = QString())
{
    // Other tests lean on these defaults: progress 45.5 is read back as 4550, the last contact
    // falls on the page's own day, and the result id is the bwid with "r-" in front, so p-1 has
    // r-p-1. Some tests change a field by replacing its exact text, so altering a value here can
    // turn such a replacement into nothing.
    return element("bwid", bwid) + element("ruid", "r-" + bwid) + element("udn", udn) + element("account_id", account)
           + element("account_name", "Account " + account) + element("exam_name", "Maths")
           + element("exam_status", "1") + element("logged_in", "1") + element("start_time", "20260310090000")
           + element("last_contact", "20260310142500") + element("progress", "45.5") + element("c_percent", "60")
           + more;
}

// Both lists are written even when empty, so a call with live summaries alone still sends an empty
// prs element.
QString live_info(const QStringList& live, const QStringList& paused = QStringList())
{
    QString lrs;
    for (const QString& s : live)
        lrs += element("live_result_summary", s);
    QString prs;
    for (const QString& s : paused)
        prs += element("paused_result_summary", s);
    return element("lrs", lrs) + element("prs", prs);
}

// Tests move a user to another service by replacing "exams<" with "north<". That hits the end of
// service_name but leaves db_name alone, because "exams_db" has no "<" straight after "exams".
QString user_entry(const QString& bwid, int type, const QString& last, const QString& first,
                   const QString& more = QString())
{
    return element("user", element("bwid", bwid) + element("user_type", QString::number(type))
                               + element("first_name", first) + element("last_name", last)
                               + element("account_id", "ac-1") + element("account_name", "North")
                               + element("service_name", "exams") + element("db_name", "exams_db")
                               + element("host_name", "127.0.0.1") + element("exam_name", "Maths") + more);
}

// Reads the name from the reply data kept in the row, not from a label, so it also works for rows
// that have no widgets. The order of the rows is kept, which is what the sorting checks compare.
QStringList names_of(const QList<live_row>& rows)
{
    QStringList names;
    for (const live_row& row : rows)
        names.append(row.data.get_tag(QStringLiteral("udn")));
    return names;
}
} // namespace

// Tests share nothing but the spec text; pages are made inside the tests, so no log-on or row
// carries over from one to the next. Qt Test pairs a slot with the slot of the same name ending in
// _data and runs it once per row of that table.
class tst_page_me_panels : public QObject
{
    Q_OBJECT

    QString spec;

private slots:
    // Qt Test runs this before the other slots, and a failure here stops them from running at all.
    void initTestCase();
    void panels_shown_by_user_and_settings_data();
    void panels_shown_by_user_and_settings();
    void start_page_and_full_page();
    void connecting_block_made_once();
    void short_replies_and_counts_only_mode_data();
    void short_replies_and_counts_only_mode();
    void live_rows_sorted_and_filled();
    void widget_rows_capped_at_200();
    void updates_pauses_finishes_and_log_offs();
    void account_filter_is_field_equality();
    void progress_reading_data();
    void progress_reading();
    void contact_times_data();
    void contact_times();
    void button_rule_data();
    void button_rule();
    void pause_and_finish_ask_first();
    void live_user_info_answers();
    void users_sorted_filtered_and_capped();
    void user_row_picture_and_plain_text();
    void user_rows_kept_by_host_after_set_up();
    void servers_summary_banned_and_reject();
    void throw_off_and_reject_message();
    void help_links_open_through_the_desktop();
    void clearing_ends_the_log_on();
};

void tst_page_me_panels::initTestCase()
{
    // Set before the spec is read, so that relative paths are looked up beside the test program
    // and not in the folder it was started from.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    spec = open_page_me::installed_spec();
    // A spec without its headings would make many later comparisons fail for the wrong reason, so
    // it is checked once here.
    QVERIFY(spec.contains(QLatin1String("live_heading")));
}

void tst_page_me_panels::panels_shown_by_user_and_settings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("shown");   // live paused users status system

    // With these settings the flags step down with the type: the status panel needs type 5, users
    // and system need 3, live and paused need 2, and type 1 sees nothing. So a tutor expects
    // 11000.
    const QString usual = open_page_me::settings(2, 3, 1);
    QTest::newRow("super user") << 5 << usual << "11111";
    QTest::newRow("database manager") << 4 << usual << "11101";
    QTest::newRow("learning manager") << 3 << usual << "11101";
    QTest::newRow("tutor") << 2 << usual << "11000";
    QTest::newRow("candidate") << 1 << usual << "00000";
    QTest::newRow("live levels missing: super users only")
        << 4 << QStringLiteral("<date_format_long_no_day>d MMM</date_format_long_no_day><db_type>1</db_type>")
        << "00001";
    // The third argument becomes 0 here. Compared with the first row, the last flag alone drops,
    // from 11111 to 11110.
    QTest::newRow("no database type: no system panel") << 5 << open_page_me::settings(2, 2, 0) << "11110";
    // Without a date format the set-up does not take place, so even a super user gets no panel.
    QTest::newRow("not set up without a date format")
        << 5 << QStringLiteral("<show_live_button>0</show_live_button>") << "00000";
}

void tst_page_me_panels::panels_shown_by_user_and_settings()
{
    QFETCH(int, type);
    QFETCH(QString, settings);
    QFETCH(QString, shown);

    open_page_me page(nullptr, spec);
    page.log_on(type, QString(), QStringLiteral("u-me"), settings);
    // The order of this list must match the order of the flags in the "shown" column, since the
    // string is built by walking it.
    const QList<me_panel*> panels{&page.live_panel, &page.paused_panel, &page.users_panel, &page.status_panel,
                                  &page.system_panel};
    QString flags;
    int built = 0;
    for (me_panel* panel : panels)
    {
        flags += panel->shown ? QLatin1Char('1') : QLatin1Char('0');
        // A panel that is not shown must not have a widget either; hiding a built widget would
        // fail here.
        QCOMPARE(bool(panel->widget), panel->shown);
        // Counted for the splitter check below: 11000 builds two panels, so the splitter must hold
        // three widgets.
        built += panel->widget ? 1 : 0;
    }
    QCOMPARE(flags, shown);
    // The top block and one widget per panel, top to bottom.
    QCOMPARE(page.page_splitter->count(), 1 + built);
    QCOMPARE(page.page_splitter->orientation(), Qt::Vertical);
}

void tst_page_me_panels::start_page_and_full_page()
{
    // Offers 25 links, more than the page takes, so that the cut at 20 can be seen. They stand in
    // front of the installed spec's text, and the count of 21 buttons shows that these links are
    // the ones used.
    QString many_links = QStringLiteral("<help_link_buttons>");
    for (int i = 0; i < 25; ++i)
        many_links += element("button", element("name", "Link " + QString::number(i))
                                            + element("link", "help/page_" + QString::number(i) + ".html"));
    many_links += QStringLiteral("</help_link_buttons>");
    open_page_me page(nullptr, many_links + spec);
    // The start page: 20 links in five rows of four, the help button and the version.
    QList<bw_tool_button*> buttons = page.page_widget->findChildren<bw_tool_button*>();
    QCOMPARE(buttons.size(), 21);
    QList<QLabel*> labels = page.page_widget->findChildren<QLabel*>();
    // One matching label is enough. The flag is carried along with "or", so a later label with
    // other text cannot clear it.
    bool version_found = false;
    for (QLabel* label : labels)
        version_found = version_found || label->text() == QLatin1String("Editor version 4.3.0");
    QVERIFY(version_found);

    // A server connection: page buttons, never the help links; help always.
    page.page_list = QStringList{"page_me", "page_users", "page_logs", "page_users"};
    // The list above names the page itself and page_users twice. The expected ids show that the
    // own page gets no button, a repeat is dropped and page_help is added though not listed. The
    // list is set before the log-on, which draws the page from it.
    page.log_on(5);
    // Widgets given up with deleteLater stay children until this event is handled, and no event
    // loop runs here. Without this line findChildren could still return the buttons of the start
    // page.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList ids;
    for (bw_tool_button* button : page.page_widget->findChildren<bw_tool_button*>())
    {
        // A value of 0 marks a button that changes the page, while help links carry 1. The total
        // of three checked below then proves that no link button is left over.
        if (button->value == 0)
            ids.append(button->id);
    }
    QCOMPARE(ids, (QStringList{"page_users", "page_logs", "page_help"}));
    QCOMPARE(page.page_widget->findChildren<bw_tool_button*>().size(), 3);
    // Logged on to a server, the top block is held to 150 so the panels get the space. The
    // personal database further down must not have this limit, because its links need more height.
    QCOMPARE(page.page_splitter->widget(0)->maximumHeight(), 150);
    labels = page.page_widget->findChildren<QLabel*>();
    version_found = false;
    for (QLabel* label : labels)
        version_found = version_found || label->text() == QLatin1String("Editor version 4.3.0\nServer version 4.4.0");
    QVERIFY(version_found);

    // A server that gave no version number: no "Server version" without one.
    QString unnumbered = open_page_me::settings();
    // The replacement needs the exact element text. If the settings helper wrote the number
    // differently, nothing would be removed and the check for "Server version" below would fail.
    unnumbered.remove(QStringLiteral("<server_version_number>4.4.000</server_version_number>"));
    page.log_on(5, QString(), QStringLiteral("u-me"), unnumbered);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    version_found = false;
    for (QLabel* label : page.page_widget->findChildren<QLabel*>())
    {
        // The label's text is passed as the message, so a failure shows what was displayed instead
        // of just a false condition.
        QVERIFY2(!label->text().contains(QLatin1String("Server version")), qPrintable(label->text()));
        version_found = version_found || label->text() == QLatin1String("Editor version 4.3.0");
    }
    QVERIFY(version_found);

    // The personal database: content, help and the links.
    page.page_list = QStringList{"page_me", "page_content", "help_links", "page_help"};
    // Redraws from the new list without a new log-on. The entry help_links is what brings the
    // links back: 20 of them, page_content and page_help make the 22 buttons expected.
    page.display_page();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.page_widget->findChildren<bw_tool_button*>().size(), 22);
    QVERIFY(page.page_splitter->widget(0)->maximumHeight() > 150);

    // Clicks one real button and checks that its id arrives as the first argument of the signal,
    // which is how the page asks for another view.
    QSignalSpy views(&page, &bw_page_me::view_change_button);
    for (bw_tool_button* button : page.page_widget->findChildren<bw_tool_button*>())
    {
        if (button->id == QLatin1String("page_content"))
            button->click();
    }
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.at(0).at(0).toString(), QStringLiteral("page_content"));
}

void tst_page_me_panels::connecting_block_made_once()
{
    open_page_me page(nullptr, spec);
    // Plain pointers are kept to compare identity later: whether a call kept the same widget or
    // put a new one in its place.
    QWidget* start = page.page_widget;
    // Without a block, hiding it leaves the start page as it is.
    page.hide_connecting();
    QCOMPARE(page.page_widget.data(), start);

    page.show_connecting();
    QWidget* block = page.page_widget;
    QProgressBar* bar = page.connecting_bar;
    QVERIFY(bar);
    QCOMPARE(bar->maximum(), 300);
    // A second call while the block is up must keep both the block and its bar; a rebuilt block
    // would lose the progress reached so far.
    page.show_connecting();
    QCOMPARE(page.page_widget.data(), block);
    QCOMPARE(page.connecting_bar.data(), bar);
    page.connection_progress(120);
    QCOMPARE(bar->value(), 120);
    page.connection_info(QStringLiteral("Downloading pack 2 of 5"));
    QCOMPARE(page.connecting_label->text(), QStringLiteral("Downloading pack 2 of 5"));

    page.hide_connecting();
    // No deferred deletions are handled in this test, so the pointer to the bar has to be empty as
    // soon as hide_connecting returns. The calls further down depend on that.
    QVERIFY(!page.connecting_bar);
    QVERIFY(page.page_widget.data() != block);
    QVERIFY(page.page_splitter);
    // Progress without a block changes nothing.
    page.connection_progress(30);
    // There is no result to compare: the point is that both calls return with no bar or label left
    // to write to.
    page.connection_info(QStringLiteral("ignored"));
}

void tst_page_me_panels::short_replies_and_counts_only_mode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("counts_only");

    // The marker has 14 characters and is padded with 10 or 11 more, so the two rows sit on either
    // side of the limit: 24 characters are ignored although the marker is there, 25 are read.
    QTest::newRow("24 characters are dropped") << "report_file" << QString("bw35restricted").leftJustified(24, 'x')
                                               << false;
    QTest::newRow("25 characters are read") << "report_file" << QString("bw35restricted").leftJustified(25, 'x')
                                            << true;
    // The second element is padding. The marker in its own tags has 21 characters and would be
    // dropped as too short; with the 8 of the y element the reply has 29.
    QTest::newRow("any type switches") << "log_files" << QString("<x>bw35restricted</x><y>1</y>") << true;
    // As long as the row before, 29 characters, so the capital letters are the one reason left for
    // not switching.
    QTest::newRow("case matters") << "status_information" << QString("<x>BW35RESTRICTED</x><y>1</y>") << false;
}

void tst_page_me_panels::short_replies_and_counts_only_mode()
{
    QFETCH(QString, type);
    QFETCH(QString, data);
    QFETCH(bool, counts_only);

    open_page_me page(nullptr, spec);
    page.log_on(5);
    page.data_available_slot(type, data);
    QCOMPARE(page.counts_only, counts_only);
    // The rows that do not switch are done here; what follows describes a page already in the
    // counts-only mode.
    if (!counts_only)
        return;

    // Counts only: headings from the server's numbers and no rows at all.
    page.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith")}) + element("live_number", "37"));
    // The reply holds one full summary, yet no row is made and the heading says 37, the number
    // sent, not 1. This reply does not repeat the marker, so the mode has to last from the reply
    // before.
    QVERIFY(page.live_rows.isEmpty());
    QCOMPARE(page.live_panel.heading->title, QStringLiteral("Tests in progress: 37"));
    // The reply had no paused_number, and the missing number is shown as 0.
    QCOMPARE(page.paused_panel.heading->title, QStringLiteral("Paused tests: 0"));
    page.data_available_slot("db_user_pause", element("paused_number", "4") + element("bwid", "p-1"));
    QCOMPARE(page.paused_panel.heading->title, QStringLiteral("Paused tests: 4"));
    page.data_available_slot("status_information", user_entry("p-1", 2, "Smith", "Ann") + element("x", "y"));
    QVERIFY(page.user_rows.isEmpty());
    // Without number_of_live_users the heading ends after the colon, unlike the paused heading,
    // which showed 0 for a missing number.
    QCOMPARE(page.users_panel.heading->title, QStringLiteral("Logged-on users: "));
    page.data_available_slot("status_information", element("number_of_live_users", "12") + element("x", "y"));
    QCOMPARE(page.users_panel.heading->title, QStringLiteral("Logged-on users: 12"));
}

void tst_page_me_panels::live_rows_sorted_and_filled()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    QSignalSpy infos(&page, &bw_page_me::live_user_info);
    // The account names of the paused summaries have two words, swapped for sorting just like a
    // person's name: "zz top" gives "topzz" and "ac 9" gives "9ac". Left as written, "ac 9" would
    // also come first, so the order alone does not tell the two readings apart.
    page.data_available_slot("live_result_info",
                             live_info({summary("p-1", "Ann Smith"), summary("p-2", "Bob Jones"),
                                        summary("p-3", "Cher"), summary("p-4", "No Result").replace("r-p-4", "")},
                                       {summary("p-5", "Zed Adams", "zz top"), summary("p-6", "Amy Young", "ac 9")}));
    // Keys JonesBob, SmithAnn and Cher; a summary without a result id makes no row.
    QCOMPARE(names_of(page.live_rows), (QStringList{"Cher", "Bob Jones", "Ann Smith"}));
    // Paused by account: "9ac" before "topzz".
    QCOMPARE(names_of(page.paused_rows), (QStringList{"Amy Young", "Zed Adams"}));
    QCOMPARE(page.live_panel.heading->title, QStringLiteral("Tests in progress: 3"));
    QCOMPARE(page.paused_panel.heading->title, QStringLiteral("Paused tests: 2"));
    // Three live rows and two paused ones; the summary without a result id sends no signal.
    QCOMPARE(infos.size(), 5);
    // The last signal carries the paused mark, so the paused rows are reported after the live
    // ones.
    QVERIFY(infos.last().at(1).toString().endsWith(QLatin1String("<paused>1</paused>")));

    // Index 2 is Ann Smith, by the order checked above. The reference stays good as long as no
    // reply changes the list.
    const live_row& row = page.live_rows.at(2);
    QCOMPARE(row.exam_label->text(), QStringLiteral("Maths: Running"));
    // The bar counts in hundredths of a percent, so 45.5 becomes 4550 of 10000.
    QCOMPARE(row.progress_bar->value(), 4550);
    QCOMPARE(row.last_contact_label->text(), QStringLiteral("Last contact today 14:25"));
    QCOMPARE(row.started_label->text(), QStringLiteral("Started 10 Mar 2026 09:00"));
    QCOMPARE(row.percent_label->text(), QStringLiteral("Correct so far: 60"));
    QCOMPARE(row.log_on_label->text(), QStringLiteral("Logged on"));
    // Two grid lines a row.
    QCOMPARE(page.live_panel.grid->rowCount(), 6);
    // The second line starts folded away. The page is never shown in this test, so isVisible would
    // be false for any label; isHidden tells whether this one was hidden itself.
    QVERIFY(row.started_label->isHidden());
}

void tst_page_me_panels::widget_rows_capped_at_200()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    QStringList summaries;
    // One more than the limit. The numbers are padded to three digits so that sorting as text
    // gives the order of the numbers: 002 before 010. The row past the limit is therefore the
    // last, Pupil 200.
    for (int i = 0; i < 201; ++i)
        summaries.append(summary(QStringLiteral("p-%1").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("Pupil %1").arg(i, 3, 10, QLatin1Char('0'))));
    page.data_available_slot("live_result_info", live_info(summaries));
    QCOMPARE(page.live_rows.size(), 201);
    int with_widgets = 0;
    for (const live_row& row : page.live_rows)
        with_widgets += row.has_widgets && row.name_button ? 1 : 0;
    QCOMPARE(with_widgets, 200);
    QVERIFY(!page.live_rows.last().name_button);
    // The heading counts the rows held, not the 200 that can be seen.
    QCOMPARE(page.live_panel.heading->title, QStringLiteral("Tests in progress: 201"));
    // The row without widgets still answers the users page.
    QSignalSpy infos(&page, &bw_page_me::live_user_info);
    page.get_live_user_info_slot(page.live_rows.last().bwid);
    QCOMPARE(infos.size(), 1);
}

void tst_page_me_panels::updates_pauses_finishes_and_log_offs()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    // Bob starts with a live and a paused row, so that a later update can be seen to remove both.
    page.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith"), summary("p-2", "Bob Jones")},
                                                           {summary("p-2", "Bob Jones")}));
    // Set up after the first reply, so the counts below cover just what follows.
    QSignalSpy infos(&page, &bw_page_me::live_user_info);

    // A new test, then its progress.
    page.data_available_slot("live_result_summary_update", summary("p-3", "Cy Twain", "ac-1",
                                                                   element("x", "1")).replace("45.5", "7.25 %"));
    QCOMPARE(page.live_rows.size(), 3);
    // Cy is last because the sort key starts with the surname: JonesBob, SmithAnn, TwainCy.
    QCOMPARE(page.live_rows.last().progress_bar->value(), 725);
    // An update for someone without a row and without a state makes none.
    page.data_available_slot("live_result_summary_update", element("bwid", "p-9") + element("udn", "Di Nine"));
    QCOMPARE(page.live_rows.size(), 3);
    // Two updates have come since the spy was set and two signals have gone out, though the update
    // for p-9 made no row.
    QCOMPARE(infos.size(), 2);
    // A finished state (index 3 of five) removes the row; Bob's paused row goes with any update.
    page.data_available_slot("live_result_summary_update",
                             summary("p-2", "Bob Jones").replace("<exam_status>1", "<exam_status>3"));
    QCOMPARE(names_of(page.live_rows), (QStringList{"Ann Smith", "Cy Twain"}));
    QVERIFY(page.paused_rows.isEmpty());

    // A log-off turns the name dark red and the text red.
    page.data_available_slot("db_user_log_off", element("bwid", "p-1") + element("account_id", "ac-1"));
    // The row itself stays after a log-off; the colour and the words are the only things checked
    // to change.
    QVERIFY(page.live_rows.first().log_on_label->text().contains(QLatin1String("#900000")));
    QVERIFY(page.live_rows.first().log_on_label->text().contains(QLatin1String("Logged off")));

    // A pause moves Ann to the paused panel.
    page.data_available_slot("db_user_pause", element("bwid", "p-1") + element("udn", "Ann Smith")
                                                  + element("paused_data", summary("p-1", "Ann Smith")));
    QCOMPARE(names_of(page.live_rows), QStringList{"Cy Twain"});
    QCOMPARE(names_of(page.paused_rows), QStringList{"Ann Smith"});
    QCOMPARE(page.paused_panel.heading->title, QStringLiteral("Paused tests: 1"));
    // The same pause again changes nothing.
    page.data_available_slot("db_force_pause", element("bwid", "p-1") + element("udn", "Ann Smith")
                                                   + element("paused_data", summary("p-1", "Ann Smith")));
    // Both kinds of pause reply end in the same place, and a user who already has a paused row
    // does not get a second one.
    QCOMPARE(page.paused_rows.size(), 1);
    // Paused data cut off before its end, or of another test, makes no row:
    // no later reply would find it, and each repeat would add one more.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        // The paused_data element is opened and never closed, as in a reply that was cut off. The
        // next call closes it but names p-9 inside and p-8 outside.
        page.data_available_slot("db_user_pause", element("bwid", "p-7") + element("udn", "Di Seven")
                                                      + "<paused_data>" + summary("p-7", "Di Seven"));
        page.data_available_slot("db_user_pause", element("bwid", "p-8") + element("udn", "Ed Eight")
                                                      + element("paused_data", summary("p-9", "Ed Eight")));
    }
    QCOMPARE(names_of(page.paused_rows), QStringList{"Ann Smith"});

    // A forced finish takes both rows of the user away.
    page.data_available_slot("db_force_finish", element("bwid", "p-1") + element("ruid", "r-p-1"));
    QVERIFY(page.paused_rows.isEmpty());
    // Ann's row had already left the live panel with the pause, so Cy Twain is the one still
    // counted.
    QCOMPARE(page.live_panel.heading->title, QStringLiteral("Tests in progress: 1"));
    QVERIFY(infos.last().at(1).toString().endsWith(QLatin1String("<paused>1</paused>")));

    // Every reply starts its pulse; the bar counts on from where it is.
    QVERIFY(page.system_widgets.live_timer->isActive());
    // The pulses are called by hand instead of waiting for the timer. No event loop runs here, so
    // the timer adds none of its own and the count of 2 is exact.
    page.live_info_pulse();
    page.live_info_pulse();
    QCOMPARE(page.system_widgets.live_pulse_bar->value(), 2);
    page.data_available_slot("db_user_log_on", element("bwid", "p-3") + element("account_id", "ac-1"));
    page.user_info_pulse();
    // These five and the two before make seven; by then the bar is back at 0 and the timer has
    // stopped. The log-on reply in between did not keep it going.
    for (int i = 0; i < 5; ++i)
        page.live_info_pulse();
    QCOMPARE(page.system_widgets.live_pulse_bar->value(), 0);
    QVERIFY(!page.system_widgets.live_timer->isActive());
}

void tst_page_me_panels::account_filter_is_field_equality()
{
    // A learning manager of ac-1 sees ac-1 only, not ac-10 nor a text that mentions ac-1.
    open_page_me page(nullptr, spec);
    page.log_on(3, QStringLiteral("ac-1"));
    page.data_available_slot("live_result_info",
                             live_info({summary("p-1", "Ann Smith", "ac-1"), summary("p-2", "Bob Jones", "ac-10"),
                                        summary("p-3", "Cy Twain", "ac-2", element("note", "ac-1"))}));
    QCOMPARE(names_of(page.live_rows), QStringList{"Ann Smith"});

    // Rows held before the set-up are filtered by it.
    open_page_me early(nullptr, spec);
    early.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith", "ac-1"),
                                                             summary("p-2", "Bob Jones", "ac-10")}));
    // Before the set-up the page knows neither user nor account, so both rows are held. The log-on
    // that follows has to go through them again, or the row of ac-10 would stay.
    QCOMPARE(early.live_rows.size(), 2);
    early.log_on(3, QStringLiteral("ac-1"));
    QCOMPARE(names_of(early.live_rows), QStringList{"Ann Smith"});

    // A database manager sees every account.
    open_page_me manager(nullptr, spec);
    // The account id is given here too, so what lifts the filter is the user type, not a missing
    // account.
    manager.log_on(4, QStringLiteral("ac-1"));
    manager.data_available_slot("live_result_info",
                                live_info({summary("p-1", "Ann Smith", "ac-1"), summary("p-2", "Bob Jones", "ac-10")}));
    QCOMPARE(manager.live_rows.size(), 2);
}

void tst_page_me_panels::progress_reading_data()
{
    // Results are hundredths of a percent held between 0 and 10000: "7.25 %" gives 725, "250"
    // would be 25000 and is cut to 10000, "-3" is raised to 0. Text that is no number also gives
    // 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hundredths");
    QTest::newRow("a decimal") << "45.5" << 4550;
    QTest::newRow("two places") << "100.00" << 10000;
    QTest::newRow("blank and percent") << "7.25 %" << 725;
    QTest::newRow("one place") << "62.5" << 6250;
    QTest::newRow("whole hundred") << "100" << 10000;
    QTest::newRow("whole number") << "45" << 4500;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("over the top") << "250" << 10000;
    QTest::newRow("below nothing") << "-3" << 0;
}

void tst_page_me_panels::progress_reading()
{
    QFETCH(QString, text);
    QFETCH(int, hundredths);
    QCOMPARE(bw_live_progress::hundredths(text), hundredths);
}

void tst_page_me_panels::contact_times_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("shown");
    // The expected words depend on the page's own clock, which stands on 10 March 2026, not on the
    // date of the machine.
    QTest::newRow("today") << "20260310140500" << "today 14:05";
    // Goes by the calendar day, not by 24 hours: one minute before midnight already counts as
    // yesterday.
    QTest::newRow("yesterday") << "20260309235900" << "yesterday 23:59";
    QTest::newRow("three days ago") << "20260307080000" << "7 Mar 2026 08:00";
}

void tst_page_me_panels::contact_times()
{
    QFETCH(QString, time);
    QFETCH(QString, shown);
    open_page_me page(nullptr, spec);
    // The log-on brings the settings, and with them the date format that the older times are
    // written in.
    page.log_on(5);
    QCOMPARE(page.contact_time_text(time), shown);
}

void tst_page_me_panels::button_rule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("can_force_finish");
    QTest::addColumn<QString>("own_bwid");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("visible");
    // The buttons need three things together: a type that reaches the level, a test that is not
    // the user's own, and a page that is not read-only. The second and third rows each change one
    // of these from this row.
    QTest::newRow("super user") << 5 << 3 << "u-me" << false << true;
    QTest::newRow("own test") << 5 << 3 << "p-1" << false << false;
    QTest::newRow("read-only super user") << 5 << 3 << "u-me" << true << false;
    QTest::newRow("tutor under level 3") << 2 << 3 << "u-me" << false << false;
    // A level below 2 is raised to 2, so with 0 a tutor of type 2 just reaches it. In the row
    // before, type 2 falls short of 3.
    QTest::newRow("level 0 counts as 2") << 2 << 0 << "u-me" << false << true;
    QTest::newRow("level 4, learning manager") << 3 << 4 << "u-me" << false << false;
}

void tst_page_me_panels::button_rule()
{
    QFETCH(int, type);
    QFETCH(int, can_force_finish);
    QFETCH(QString, own_bwid);
    QFETCH(bool, read_only);
    QFETCH(bool, visible);

    open_page_me page(nullptr, spec);
    page.read_only = read_only;
    // The reply comes before the log-on on purpose: buttons made before user and level are known
    // must follow the rule once the set-up is done.
    page.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith")}, {summary("p-1", "Ann Smith")}));
    page.page_list = QStringList{"page_me"};
    page.log_on(type, QString(), own_bwid, open_page_me::settings(2, 2, 1, can_force_finish));
    QCOMPARE(page.force_finish_level, qMax(2, can_force_finish));
    page.resize(1000, 800);
    page.show();
    // isVisible is true only when the window and all parents are shown, so the page has to be on
    // screen before the checks.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const live_row& row = page.live_rows.first();
    // Checked before the wait further down, which gives new buttons the time to hide themselves.
    QCOMPARE(row.pause_button->isVisible(), visible);
    QCOMPARE(row.finish_button->isVisible(), visible);
    QCOMPARE(page.paused_rows.first().finish_button->isVisible(), visible);
    // New buttons hide themselves; a paused row's pause button stays hidden.
    QTRY_VERIFY(page.paused_rows.first().pause_button->isHidden());

    // Expanding shows the second line; the buttons still by the rule alone.
    page.expand_contract_result(QStringLiteral("p-1"), 0);
    // The first call opens the second line and the same call again closes it, so the order of
    // these two steps matters. Buttons the rule forbids stay hidden even while the row is open.
    QVERIFY(row.started_label->isVisible());
    QCOMPARE(row.pause_button->isVisible(), visible);
    page.expand_contract_result(QStringLiteral("p-1"), 0);
    QVERIFY(!row.started_label->isVisible());
    QVERIFY(!row.pause_button->isVisible());
}

void tst_page_me_panels::pause_and_finish_ask_first()
{
    me_answers answers;
    // Used in the order asked: the first pause is refused, the second sent, the first finish sent,
    // the second refused. Four questions therefore lead to two calls.
    answers.answers = {false, true, true, false};
    open_page_me page(nullptr, spec);
    // Set before the first question, because its title shows the name of the connection.
    page.connection_name = QStringLiteral("Exams");
    page.log_on(5);
    QSignalSpy sent(&page, &bw_page_me::call_to_connection_signal);
    page.pause_exam(QStringLiteral("p-1"), 0);
    page.pause_exam(QStringLiteral("p-1"), 0);
    page.finish_exam(QStringLiteral("p-2"), 0);
    page.finish_exam(QStringLiteral("p-2"), 0);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("<cmd>force_pause</cmd><bwid>p-1</bwid>"));
    QCOMPARE(sent.at(0).at(1).toInt(), 20000);
    QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("<cmd>force_finish</cmd><bwid>p-2</bwid>"));
    QCOMPARE(answers.titles.first(), QStringLiteral("Brenlow: Exams"));
}

void tst_page_me_panels::live_user_info_answers()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    // The same user has a live and a paused row. A question about that user must give one signal,
    // not two, and the paused row is the one that answers.
    page.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith")}, {summary("p-1", "Ann Smith")}));
    QSignalSpy infos(&page, &bw_page_me::live_user_info);
    page.get_live_user_info_slot(QStringLiteral("p-1"));
    QCOMPARE(infos.size(), 1);
    QVERIFY(infos.at(0).at(1).toString().endsWith(QLatin1String("<paused>1</paused>")));
    page.get_live_user_info_slot(QStringLiteral("p-7"));
    // An unknown user gets no signal at all, so the count stays where it was.
    QCOMPARE(infos.size(), 1);
}

void tst_page_me_panels::users_sorted_filtered_and_capped()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    // Higher types come first, and within a type the surname decides: Zeta with 5, Other with 3,
    // then Jones before Smith, both with 2. The entry with an empty bwid is the guest.
    page.data_available_slot("status_information",
                             user_entry("p-1", 2, "Smith", "Ann") + user_entry("p-2", 2, "Jones", "Bob")
                                 + user_entry("p-3", 5, "Zeta", "Zoe") + user_entry("", 0, "", "")
                                 + user_entry("p-4", 3, "Other", "Otto", element("x", "y")).replace("exams<", "north<"));
    QStringList order;
    for (const user_row& row : page.user_rows)
        order.append(row.bwid);
    // A super user sees the other service too; the guest is only counted.
    QCOMPARE(order, (QStringList{"p-3", "p-4", "p-2", "p-1"}));
    QCOMPARE(page.users_panel.heading->title, QStringLiteral("Logged-on users: 4, guests: 1"));

    // Another service's user: a warning, no link, and no throwing off.
    QSignalSpy links(&page, &bw_page_me::user_link);
    QSignalSpy messages(&page, &bw_page_me::msg_display);
    // The signal is sent by hand in place of a mouse click, with the id the label carries, so the
    // test runs through the page's own handler. Row 1 is p-4, the user of the other service.
    emit page.user_rows.at(1).name_label->clicked(page.user_rows.at(1).name_label->id);
    QCOMPARE(links.size(), 0);
    QCOMPARE(messages.last().at(0).toString(), bw_tag_record(spec).get_tag("wrong_service_warning"));
    emit page.user_rows.at(2).name_label->clicked(page.user_rows.at(2).name_label->id);
    QCOMPARE(links.last().at(0).toString(), QStringLiteral("user:p-2"));
    emit page.user_rows.at(2).account_label->clicked(page.user_rows.at(2).account_label->id);
    QCOMPARE(links.last().at(0).toString(), QStringLiteral("org:ac-1"));
    // Row 0 is the super user p-3, whose name gets no id and so offers no link.
    QVERIFY(!page.user_rows.at(0).name_label->has_id);

    // 250 users: 200 rows, the heading counts all and says how many it shows; one gone next time loses its row.
    QString many;
    for (int i = 0; i < 250; ++i)
        many += user_entry(QStringLiteral("q-%1").arg(i, 3, 10, QLatin1Char('0')), 1,
                           QStringLiteral("Name%1").arg(i, 3, 10, QLatin1Char('0')), "X");
    // None of the four earlier users is in this reply, so their rows must go; otherwise they would
    // take places within the 200.
    page.data_available_slot("status_information", many);
    QCOMPARE(page.user_rows.size(), 200);
    QCOMPARE(page.users_panel.heading->title, QStringLiteral("Logged-on users: 250, guests: 0, shown here: 200"));
    // Seven cells to a row at the least, so 1400 items for 200 rows. The grid may hold more, hence
    // no exact count.
    QCOMPARE(page.users_panel.grid->count() >= 200 * 7, true);

    // A tutor sees only the own service.
    open_page_me tutor(nullptr, spec);
    tutor.log_on(2, QStringLiteral("ac-1"));
    tutor.data_available_slot("status_information",
                              user_entry("p-1", 2, "Smith", "Ann")
                                  + user_entry("p-4", 3, "Other", "Otto", element("x", "y")).replace("exams<", "north<"));
    QCOMPARE(tutor.user_rows.size(), 1);
}

void tst_page_me_panels::user_row_picture_and_plain_text()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    // The name holds markup that must appear letter by letter. The other two entries have types
    // with no picture or title of their own, a number out of range and a text that is no number;
    // both must end as guests without a picture.
    page.data_available_slot("status_information",
                             user_entry("p-1", 2, "<b>Smith</b>", "Ann", element("user_inactivity", "12"))
                                 + user_entry("p-2", 7, "Jones", "Bob")
                                 + user_entry("p-3", 0, "Bad", "Type").replace("<user_type>0", "<user_type>../x"));
    QCOMPARE(page.user_rows.size(), 3);
    // Found by bwid, not by index, because the place of a row depends on how the types sort. The
    // check below comes before the pointer is used.
    const user_row* smith = nullptr;
    for (const user_row& row : page.user_rows)
    {
        if (row.bwid == QLatin1String("p-1"))
            smith = &row;
    }
    QVERIFY(smith);
    QCOMPARE(smith->name_label->textFormat(), Qt::PlainText);
    QCOMPARE(smith->name_label->text(), QStringLiteral("Ann <b>Smith</b>"));
    QCOMPARE(smith->inactivity_label->text(), QStringLiteral("12 min"));
    QCOMPARE(smith->type_label->text(), QStringLiteral("Tutor"));
    QVERIFY(!smith->icon_label->pixmap(Qt::ReturnByValue).isNull());
    for (const user_row& row : page.user_rows)
    {
        if (row.bwid != QLatin1String("p-1"))
        {
            QVERIFY(row.icon_label->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(row.type_label->text(), QStringLiteral("Guest"));
        }
    }
}

void tst_page_me_panels::user_rows_kept_by_host_after_set_up()
{
    // Rows from a super user's log-on, then a tutor's set-up on another connection.
    open_page_me page(nullptr, spec);
    // The type is set directly and no settings are read, so the rows come in before any set-up,
    // with a super user's view of other hosts.
    page.user_type = 5;
    page.data_available_slot("status_information",
                             user_entry("p-1", 2, "Smith", "Ann") + user_entry("p-2", 2, "Jones", "Bob")
                                 + user_entry("p-3", 2, "Adams", "Cy").replace("127.0.0.1", "10.0.0.9"));
    QCOMPARE(page.user_rows.size(), 3);
    page.log_on(2);
    // The row of p-3 goes because its host was changed in the reply; the other two share the host
    // of the connection.
    QCOMPARE(page.user_rows.size(), 2);
    // This row was made before the set-up, so its title must be right after the log-on without a
    // new reply.
    QCOMPARE(page.user_rows.first().type_label->text(), QStringLiteral("Tutor"));
}

void tst_page_me_panels::servers_summary_banned_and_reject()
{
    open_page_me page(nullptr, spec);
    page.log_on(5);
    // Times are taken from the page's clock, ten minutes and two hours back, so one ban lies
    // within the last hour and the other outside it on any day the test runs.
    const QString recent = page.now.addSecs(-600).toString("yyyyMMddhhmmss");
    const QString old = page.now.addSecs(-7200).toString("yyyyMMddhhmmss");
    // Adds one controller with one error to a server. The figures are passed in separately so that
    // a server can be sent without any.
    auto server = [](const QString& id, const QString& figures, const QString& more) {
        return element("server_info", element("server_id", id) + element("number_of_live_users", "5") + figures
                                          + element("controller", element("number_of_errors", "1")
                                                                      + element("no_new_log_ons_msg", ""))
                                          + more);
    };
    const QString db = element("database", element("service_name", "exams") + element("db_type", "2")
                                               + element("host_name", "10.0.0.1") + element("last_error", "down"))
                       + element("database", element("service_name", "north") + element("db_type", "1")
                                                 + element("host_name", "127.0.0.1"));
    const QString banned = element("banned", element("ip", "192.0.2.7") + element("time", recent))
                           + element("banned", element("ip", "192.0.2.8") + element("time", old));
    const QString reply =
        server("s-1", element("mean", "10") + element("max", "30") + element("min", "2"), db + banned)
        + server("s-2", element("mean", "20") + element("max", "50") + element("min", "4"), banned)
        + server("s-0", QString(), db);
    page.data_available_slot("status_information", element("x", "y") + reply);

    QCOMPARE(page.server_rows.size(), 3);
    QCOMPARE(page.status_service_name, QStringLiteral("north"));
    // This is s-0, which sent no figures. It shows the averages of the other two, marked with a
    // star: (10 + 20) / 2 = 15 and (30 + 50) / 2 = 40.
    const server_row& central = page.server_rows.at(2);
    QCOMPARE(central.mean_label->text(), QStringLiteral("15.00 ms *"));
    QCOMPARE(central.max_label->text(), QStringLiteral("40.00 ms *"));
    QCOMPARE(page.server_rows.at(0).mean_label->text(), QStringLiteral("10.00 ms"));
    // The star follows a service whose database reported a last_error; north reported none.
    QCOMPARE(page.server_rows.at(0).services_label->toolTip(), QStringLiteral("exams*, north"));
    // The own service's host first.
    QCOMPARE(page.server_rows.at(0).hosts_label->text(), QStringLiteral("127.0.0.1"));
    // One error from the controller and one from the database that is down.
    QCOMPARE(page.server_rows.at(0).errors_label->text(), QStringLiteral("2"));
    // Errors: three controllers and two databases in error; one recent address.
    QCOMPARE(page.status_panel.count_3, 5);
    // Two servers list the same recent address, and it counts once.
    QCOMPARE(page.banned_list.size(), 1);
    QCOMPARE(page.status_panel.heading->toolTip(), QStringLiteral("192.0.2.7"));
    QVERIFY(page.status_panel.heading->title.contains(QLatin1String("errors: 5")));
    QVERIFY(page.status_panel.heading->title.contains(QLatin1String("last hour: 1")));

    // A reject message turns the id red; a server gone loses its row.
    QString rejecting = reply;
    rejecting.replace(QStringLiteral("<no_new_log_ons_msg></no_new_log_ons_msg>"),
                      QStringLiteral("<no_new_log_ons_msg>closed</no_new_log_ons_msg>"));
    // Cutting the text at the last server_info leaves out s-0, so two servers remain, both with
    // the reject message.
    page.data_available_slot("status_information",
                             element("x", "y") + rejecting.left(rejecting.lastIndexOf(QLatin1String("<server_info>"))));
    QCOMPARE(page.server_rows.size(), 2);
    QCOMPARE(page.server_rows.at(0).id_label->text(), QStringLiteral("s-1 (refusing new log-ons)"));
    QVERIFY(page.server_rows.at(0).id_label->styleSheet().contains(QLatin1String("red")));

    // An hour later the ban is gone.
    page.now = page.now.addSecs(3600);
    page.data_available_slot("status_information", element("x", "y") + reply);
    QCOMPARE(page.banned_list.size(), 0);

    // Servers are a super user's only.
    open_page_me tutor(nullptr, spec);
    tutor.log_on(4);
    tutor.data_available_slot("status_information", element("x", "y") + reply);
    QVERIFY(tutor.server_rows.isEmpty());
}

void tst_page_me_panels::throw_off_and_reject_message()
{
    me_answers answers;
    answers.answers = {false, true};
    open_page_me page(nullptr, spec);
    page.log_on(5);
    page.data_available_slot("status_information", user_entry("p-1", 2, "Smith", "Ann"));
    QSignalSpy sent(&page, &bw_page_me::call_to_connection_signal);
    // A click on the picture is what starts throwing a user off. It is refused the first time and
    // accepted the second, so one command goes out.
    bw_label* icon = page.user_rows.first().icon_label;
    emit icon->clicked(icon->id);
    QCOMPARE(sent.size(), 0);
    emit icon->clicked(icon->id);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("<cmd>throw_off_server</cmd><bwid>p-1</bwid>"));

    // Stands in for the text question. It is never handed to the page; making the object is enough
    // for the page's questions to reach it.
    struct typing : me_answers
    {
        QString typed;
        bool accept = true;
        bool text(QWidget*, QString, QString, QString, QString& result) override
        {
            // The text is filled in even when the answer is "cancel", so the page has to go by the
            // return value. The "never sent" case below relies on this.
            result = typed;
            return accept;
        }
    };
    typing typist;
    typist.typed = QStringLiteral("Closed till noon");
    page.set_no_new_log_ons_msg(QStringLiteral("s-1"));
    QCOMPARE(sent.last().at(0).toString(), QStringLiteral("<cmd>set_server_reject_message</cmd><server_id>s-1"
                                                          "</server_id><no_new_log_ons_msg>Closed till noon"
                                                          "</no_new_log_ons_msg>"));
    typist.typed = QString();
    page.set_no_new_log_ons_msg(QStringLiteral("s-1"));
    // An empty text is sent as well, which makes three calls with the throw-off and the first
    // message. The count must then stay at three to the end of the test.
    QCOMPARE(sent.size(), 3);
    // Markup that would close the element is refused with a message.
    QSignalSpy messages(&page, &bw_page_me::msg_display);
    typist.typed = QStringLiteral("</no_new_log_ons_msg><cmd>x</cmd>");
    page.set_no_new_log_ons_msg(QStringLiteral("s-1"));
    QCOMPARE(sent.size(), 3);
    QCOMPARE(messages.size(), 1);
    typist.accept = false;
    typist.typed = QStringLiteral("never sent");
    page.set_no_new_log_ons_msg(QStringLiteral("s-1"));
    QCOMPARE(sent.size(), 3);
    // Only super users set it.
    typist.accept = true;
    page.user_type = 4;
    page.set_no_new_log_ons_msg(QStringLiteral("s-1"));
    QCOMPARE(sent.size(), 3);
}

// QDesktopServices calls its handler as a slot, by name and with one QUrl, so this must be a
// QObject. It stands outside the test function because a class with Q_OBJECT cannot be local to
// one.
class url_catcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

void tst_page_me_panels::help_links_open_through_the_desktop()
{
    url_catcher catcher;
    // With handlers for both schemes the links are collected here instead of opening a program on
    // the machine that runs the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    open_page_me page(nullptr, spec);
    QSignalSpy views(&page, &bw_page_me::view_change_button);
    for (bw_tool_button* button : page.page_widget->findChildren<bw_tool_button*>())
    {
        if (button->value == 1)
            button->click();
    }
    // An address with its scheme must pass through unchanged, while the links of the buttons
    // become local files. Value 1 means a link to open, and 0, used below, a change of page.
    page.change_view(QStringLiteral("https://example.org/help"), 1);
    // The handlers hold for the whole program and a failed check leaves the function at once, so
    // they are taken off before the first check; otherwise they would outlive the catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(views.isEmpty());
    // Four link buttons on the start page and the one direct call.
    QCOMPARE(catcher.urls.size(), 5);
    QCOMPARE(catcher.urls.first().fileName(), QStringLiteral("index.html"));
    QVERIFY(catcher.urls.first().isLocalFile());
    QCOMPARE(catcher.urls.last(), QUrl(QStringLiteral("https://example.org/help")));
    page.change_view(QStringLiteral("page_help"), 0);
    QCOMPARE(views.size(), 1);
}

void tst_page_me_panels::clearing_ends_the_log_on()
{
    open_page_me page(nullptr, spec);
    page.log_on(5, QStringLiteral("ac-1"));
    page.data_available_slot("live_result_info", live_info({summary("p-1", "Ann Smith")}, {summary("p-2", "Bob Jones")}));
    // The marker in this reply turns on the counts-only mode after the live rows were made, so
    // clearing has both rows and the mode to reset.
    page.data_available_slot("status_information", user_entry("p-1", 2, "Smith", "Ann") + element("x", "bw35restricted"));
    QVERIFY(page.counts_only);
    // A QPointer becomes empty when its object is deleted, so it can show that the timer is really
    // gone and not just stopped.
    QPointer<QTimer> timer = page.system_widgets.live_timer;
    page.clear_page();
    QCOMPARE(page.user_type, 0);
    QVERIFY(page.live_rows.isEmpty());
    QVERIFY(page.paused_rows.isEmpty());
    QVERIFY(!page.counts_only);
    QVERIFY(page.date_format.isEmpty());
    QVERIFY(page.user_account_id.isEmpty());
    QVERIFY(!page.live_panel.shown && !page.status_panel.shown && !page.system_panel.shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!timer);
    // The next log-on is set up afresh.
    page.log_on(2);
    QVERIFY(!page.date_format.isEmpty());
    QCOMPARE(page.user_type_titles.at(2), QStringLiteral("Tutor"));
}

// Makes the application object that widgets need and runs the slots. The generated file is
// included after it because this source declares Q_OBJECT classes itself.
QTEST_MAIN(tst_page_me_panels)
#include "tst_page_me_panels.moc"
