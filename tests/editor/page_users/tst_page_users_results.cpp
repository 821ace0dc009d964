/*
 * Feeds a users page with made-up log-on data and result replies and reads back what its results
 * area shows. The static builders make content records, results and a whole reply; log_on hands
 * over users, content and settings, and show opens a user and then delivers the reply, in that
 * order, because the page drops replies for anyone but the user shown. Most checks compare the
 * order of panels, found through area or the panels' ruids, or the texts and styles of one panel.
 * Table-driven tests build a new page for each row, so filters and results do not carry over.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "bw_label.h"
#include "bw_page_users.h"
#include "bw_tag_record.h"
#include "bw_time_scale.h"
#include "users_page_logon.h"

// The shown user's results on the users page, without a server: the reply,
// grouping, filters, the label, access, panels and their detail rows, opening
// and closing, and the glow.
class tst_page_users_results : public QObject
{
    Q_OBJECT

    users_page_logon logon;

    // The formats and colours that the expected texts rest on. Content refers to colours by
    // number: the exam's level_1 has colour 0, so a pass is drawn in 00aa00, and its level_0 has
    // colour 1, aa0000. The entry labelled grey serves cancelled results and hidden figures.
    static QString settings()
    {
        return QStringLiteral("<date_format_long_day>yyyy-MM-dd hh:mm</date_format_long_day>"
                              "<date_format_short>dd.MM.yyyy</date_format_short>"
                              "<colour_0><value>00aa00</value><label>green</label></colour_0>"
                              "<colour_1><value>aa0000</value><label>red</label></colour_1>"
                              "<colour_2><value>888888</value><label>grey</label></colour_2>");
    }

    // An active exam of ac-1 with two pass levels, open to candidates.
    static QString exam(const QString& bwid, const QString& name, const QString& extra = QString())
    {
        // The defaults for status and account are left out when the extra text brings its own.
        // Extra text goes at the end and the first element of a key is the one read, so a default
        // standing before it would win.
        QString record = QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>1</c_type>").arg(bwid, name)
                         + (extra.contains(QLatin1String("<status>")) ? QString() : QStringLiteral("<status>1</status>"))
                         + QStringLiteral("<pass_category><level_0><result_description>Fail</result_description>"
                                          "<colour>1</colour></level_0><level_1><result_description>Pass</result_description>"
                                          "<colour>0</colour></level_1></pass_category>");
        // Looked for by the opening tag, so any account given in the extra text replaces ac-1 and
        // does not add to it.
        if (!extra.contains(QLatin1String("<account_id>")))
            record += QStringLiteral("<account_id><a>ac-1</a></account_id>");
        return record + extra;
    }

    // Builds a course, which is content of c_type 0 with the ids of its exams in linked_content; a
    // list with e-1 gives one c element. Status and account give way to the extra text as they do
    // for an exam.
    static QString course(const QString& bwid, const QString& name, const QStringList& linked,
                          const QString& extra = QString())
    {
        QString links;
        for (const QString& id : linked)
            links += QStringLiteral("<c>") + id + QStringLiteral("</c>");
        // The three-string form of arg fills all places in one pass, so a percent sign in a name
        // or in the links is not taken for a further place.
        QString record = QStringLiteral("<bwid>%1</bwid><name>%2</name><c_type>0</c_type>"
                                        "<linked_content>%3</linked_content>")
                             .arg(bwid, name, links)
                         + (extra.contains(QLatin1String("<status>")) ? QString() : QStringLiteral("<status>1</status>"));
        if (!extra.contains(QLatin1String("<account_id>")))
            record += QStringLiteral("<account_id><a>ac-1</a></account_id>");
        return record + extra;
    }

    // A finished result of 2025-03-0N 10:00.
    static QString result(const QString& ruid, const QString& cid, int percent, int level, int day = 1,
                          const QString& extra = QString())
    {
        // The day is padded to two digits, so day 3 gives 20250303, which the times below complete
        // to fourteen digits.
        const QString date = QStringLiteral("202503") + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        // The percent is in hundredths: 6500 is written as the number 6500 and as the text 65.00.
        // The level is given separately and is not worked out from the percent, so a test can
        // combine a high percent with a low level.
        QString block = QStringLiteral("<ruid>%1</ruid><cid>%2</cid><percent_int>%3</percent_int><percent_str>%4</percent_str>"
                                       "<pass_level>%5</pass_level>")
                            .arg(ruid, cid)
                            .arg(percent)
                            .arg(bw_tag_record::hundredths_to_decimal(qint64(percent)))
                            .arg(level);
        // Elements the extra text gives replace the defaults (the first of a key is the one read).
        for (const QString& element : {QStringLiteral("start_time"), QStringLiteral("end_time")})
        {
            // Without times of its own a result runs from 10:00:00 to 10:30:00 on its day. A test
            // that passes an end time of 0 gets a result that has not ended.
            if (!extra.contains(QStringLiteral("<") + element + QStringLiteral(">")))
                block += QStringLiteral("<%1>%2</%1>").arg(element, date + (element == QLatin1String("start_time")
                                                                               ? QStringLiteral("100000")
                                                                               : QStringLiteral("103000")));
        }
        // The marks are the same for all results, 7 of 10 with 0 as the least, whatever the
        // percent says; the detail rows expect just these.
        return block + QStringLiteral("<total>7</total><max>10</max><min>0</min>") + extra;
    }

    // The bwid in front tells the page whose results these are. An empty list gives no block at
    // all, while an empty string among the blocks leaves an empty piece between two delimiters.
    static QString reply(const QString& bwid, const QStringList& blocks)
    {
        return QStringLiteral("<cmd>db_individual_results</cmd><bwid>") + bwid + QStringLiteral("</bwid>")
               + blocks.join(QStringLiteral("bw_2711_result_delim"));
    }

    // u-1 logs on with the given type; u-2 is a candidate of ac-1 in group ug-1.
    void log_on(bw_page_users& page, const QStringList& content, int type = 5, const QString& shown_extra = QString())
    {
        // Set before the log-on, because the records are part of what the log-on hands to the
        // page.
        logon.content_records = content;
        // The given type is that of u-1, who looks on. The person looked at is u-2, a candidate,
        // and the extra text goes into that record; u-3 is a tutor for tests that switch to
        // another user.
        logon.log_on(page, type,
                     {users_page_logon::user(QStringLiteral("u-1"), type, QStringLiteral("Ada"), QStringLiteral("Admin"),
                                             QStringLiteral("ada1")),
                      users_page_logon::user(QStringLiteral("u-2"), 1, QStringLiteral("Bryn"), QStringLiteral("Cole"),
                                             QStringLiteral("bcole"), QStringLiteral("<user_groups><g>ug-1</g></user_groups>") + shown_extra),
                      users_page_logon::user(QStringLiteral("u-3"), 2, QStringLiteral("Cai"), QStringLiteral("Dunn"),
                                             QStringLiteral("cdunn"))},
                     settings());
    }

    // u-1 logs on as a super user with these settings; u-2 is a candidate; one exam, e-1.
    void log_on_with_tides(bw_page_users& page, const QString& settings_text)
    {
        // Unlike log_on, this takes the settings text whole, so a test can leave colours out or
        // add defaults for the filters.
        logon.content_records = QStringList{exam("e-1", "Tides")};
        logon.log_on(page, 5,
                     {users_page_logon::user(QStringLiteral("u-1"), 5, QStringLiteral("Ada"), QStringLiteral("Admin"),
                                             QStringLiteral("ada1")),
                      users_page_logon::user(QStringLiteral("u-2"), 1, QStringLiteral("Bryn"), QStringLiteral("Cole"),
                                             QStringLiteral("bcole"))},
                     settings_text);
    }

    // Opens the user and then delivers the reply, as a server would. Turned round, the reply would
    // arrive while another user, or none, is shown and would be dropped.
    void show(bw_page_users& page, const QString& bwid, const QStringList& blocks)
    {
        // This also throws away the results of the user shown before, so show can be called
        // several times on one page.
        page.view_button_slot(bwid);
        page.data_available_slot(QStringLiteral("individual_results"), reply(bwid, blocks));
    }

    // The results area in order: "T:" group titles and "P:" panel names with their percent text.
    static QStringList area(bw_page_users& page)
    {
        QStringList out;
        for (int i = 0; i < page.result_list_layout->count(); ++i)
        {
            QWidget* widget = page.result_list_layout->itemAt(i)->widget();
            // Layout items that hold no widget, such as spacing, are no part of the list and are
            // passed over.
            if (!widget)
                continue;
            bool is_panel = false;
            for (const result_panel& panel : page.result_panels)
            {
                // Panels are recognised by their widget's address. That tells two panels of the
                // same exam apart, as when two courses share it.
                if (panel.widget == widget)
                {
                    // Both texts are joined by a space, so a result of 6500 for Tides reads
                    // P:Tides 65.00 % and one without a result ends in -- %.
                    out.append(QStringLiteral("P:") + panel.name_link->text() + QStringLiteral(" ") + panel.percent->text());
                    is_panel = true;
                }
            }
            // What is not a panel has to be a group title in a QLabel, since its text is read
            // without a further test.
            if (!is_panel)
                out.append(QStringLiteral("T:") + qobject_cast<QLabel*>(widget)->text());
        }
        return out;
    }

    // The places in results_filters used throughout: 0 is the type menu, 1 the shortcut menu, 2
    // the start date, 3 the end date and 4 the box for cancelled results.
    static void set_dates(bw_page_users& page, const QDate& from, const QDate& to)
    {
        // The page filters again as the dates change, so between these two calls it may briefly
        // show a range of the new start and the old end. Tests look only afterwards.
        page.results_filters[2].date_edit->setDate(from);
        page.results_filters[3].date_edit->setDate(to);
    }

private slots:
    void initTestCase()
    {
        // Animation and timer lengths come from bw_time_scale and are cut to a small part here.
        // The QTRY waits then end soon, and tests that look at lengths compare them with scaled
        // values.
        bw_time_scale::set_factor(0.01);
    }

    // Each row gives the content known, the results sent and the area expected. Group titles are
    // part of the expectation, so a group left empty must not leave its title behind.
    void grouping_data()
    {
        QTest::addColumn<QStringList>("content");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("expected");

        const QString e1 = exam("e-1", "Tides");
        // One result makes two panels, one under each course that links the exam. The courses are
        // listed by name, Navigation before Sailing, although they were sent the other way round.
        QTest::newRow("two courses sharing an exam")
            << QStringList{course("k-1", "Sailing", {"e-1"}), course("k-2", "Navigation", {"e-1"}), e1}
            << QStringList{result("r-1", "e-1", 6500, 1)}
            << QStringList{"T:Navigation", "P:Tides 65.00 %", "T:Sailing", "P:Tides 65.00 %"};
        // No course links e-2, but it belongs to the user's account, so it gets the group Not in a
        // course, placed after the courses.
        QTest::newRow("unattached after the courses")
            << QStringList{course("k-1", "Sailing", {"e-1"}), e1, exam("e-2", "Knots")}
            << QStringList{result("r-1", "e-1", 6500, 1), result("r-2", "e-2", 4000, 0)}
            << QStringList{"T:Sailing", "P:Tides 65.00 %", "T:Not in a course", "P:Knots 40.00 %"};
        // The result names the course k-1 itself as its content. A course is not a member of its
        // own group, so its result goes under Other results.
        QTest::newRow("a course's own result is not in a course")
            << QStringList{course("k-1", "Sailing", {"e-1"}), e1}
            << QStringList{result("r-1", "e-1", 6500, 1), result("r-2", "k-1", 5000, 1)}
            << QStringList{"T:Sailing", "P:Tides 65.00 %", "T:Other results", "P:Sailing 50.00 %"};
        // A result does not bring inactive content back. The course has no other exam, so not even
        // its title is shown.
        QTest::newRow("inactive content never")
            << QStringList{course("k-1", "Sailing", {"e-1"}), exam("e-1", "Tides", "<status>0</status>")}
            << QStringList{result("r-1", "e-1", 6500, 1)} << QStringList{};
        // Here the course is inactive and the exam is not: the link no longer counts, and the exam
        // moves to the group for content without a course.
        QTest::newRow("inactive course lists its exam unattached")
            << QStringList{course("k-1", "Sailing", {"e-1"}, "<status>0</status>"), e1}
            << QStringList{result("r-1", "e-1", 6500, 1)} << QStringList{"T:Not in a course", "P:Tides 65.00 %"};
        // An id that begins with the shown user's account is another account.
        QTest::newRow("other account's exam only with a result")
            << QStringList{exam("e-1", "Tides", "<account_id><a>ac-12</a></account_id>"),
                           exam("e-2", "Knots", "<account_id><a>ac-12</a></account_id>")}
            << QStringList{result("r-1", "e-1", 6500, 1)} << QStringList{"T:Other results", "P:Tides 65.00 %"};
        // The special id any_account matches whichever account the user has, so course and exam
        // are treated as the user's own.
        QTest::newRow("any account is the user's")
            << QStringList{course("k-1", "Sailing", {"e-1"}, "<account_id><a>any_account</a></account_id>"),
                           exam("e-1", "Tides", "<account_id><a>any_account</a></account_id>")}
            << QStringList{result("r-1", "e-1", 6500, 1)} << QStringList{"T:Sailing", "P:Tides 65.00 %"};
        // Content that is not available to candidates and has no result leaves the area quite
        // empty.
        QTest::newRow("no results and nothing available")
            << QStringList{exam("e-1", "Tides", "<candidate_access><available>no</available></candidate_access>")}
            << QStringList{} << QStringList{};
        // Available content is listed even before anyone has taken it, with the name extended by a
        // remark and dashes in place of the percent.
        QTest::newRow("available exam without result")
            << QStringList{exam("e-1", "Tides")} << QStringList{}
            << QStringList{"T:Not in a course", "P:Tides - no result yet -- %"};
        // The result's cid finds no content record, so there is neither a name nor a place for it
        // and it is left out.
        QTest::newRow("result of content the page does not know")
            << QStringList{} << QStringList{result("r-1", "e-9", 6500, 1)} << QStringList{};
    }

    // Opens u-2 on a new page for each row and compares the whole area, titles included, so a
    // wrong group and a wrong order both show.
    void grouping()
    {
        QFETCH(QStringList, content);
        QFETCH(QStringList, results);
        QFETCH(QStringList, expected);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, content);
        show(page, QStringLiteral("u-2"), results);
        QCOMPARE(area(page), expected);
        // Checked for empty areas too: the label stands over the list whether or not anything is
        // in it.
        QVERIFY(page.results_label->text().startsWith(QStringLiteral(" Results")));
    }

    // The exam stays in ac-1 while the user moves to ac-2, so its result no longer belongs to the
    // user's own content. It is still listed, but under Other results.
    void account_change_regroups()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 6500, 1)});
        QCOMPARE(area(page), (QStringList{"T:Not in a course", "P:Tides 65.00 %"}));
        // The change comes as a server would send it, with the changed tag named and its new value
        // given. The area is read right after, so the regrouping has to happen within this call.
        page.update_data({QStringLiteral("users")},
                         {QStringLiteral("<bwid>u-2</bwid><tags_changed><tag>account_id</tag></tags_changed>"
                                         "<data_changed><account_id>ac-2</account_id></data_changed>")});
        QCOMPARE(area(page), (QStringList{"T:Other results", "P:Tides 65.00 %"}));
    }

    // The type numbers are the menu's places: 0 is all, 1 is best and 2 is latest. All results are
    // of one exam, so best and latest can leave one panel at the most.
    void type_filter_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("show_cancelled");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("ruids");   // panels in order; "-" a no-result panel

        // r-2 has both the highest percent and the latest day and stands in the middle, so simply
        // taking the first or the last entry would fail the best and latest rows.
        const QStringList three{result("r-1", "e-1", 4000, 0, 1), result("r-2", "e-1", 8000, 1, 3),
                                result("r-3", "e-1", 6000, 1, 2)};
        QTest::newRow("all in stored order") << 0 << false << three << QStringList{"r-1", "r-2", "r-3"};
        QTest::newRow("best") << 1 << false << three << QStringList{"r-2"};
        QTest::newRow("latest") << 2 << false << three << QStringList{"r-2"};
        // Percent and level are equal and the days differ: the date does not decide between equal
        // results, the stored order does.
        QTest::newRow("best of equal keys keeps the first")
            << 1 << false << QStringList{result("r-1", "e-1", 5000, 1, 1), result("r-2", "e-1", 5000, 1, 2)}
            << QStringList{"r-1"};
        // r-2 has the higher percent but the same start, so percent must not settle a tie between
        // dates.
        QTest::newRow("latest of equal starts keeps the first")
            << 2 << false << QStringList{result("r-1", "e-1", 5000, 1, 2), result("r-2", "e-1", 7000, 1, 2)}
            << QStringList{"r-1"};
        // A higher level wins over any percent of a lower one.
        QTest::newRow("best counts the level before the percent")
            << 1 << false << QStringList{result("r-1", "e-1", 9900, 0), result("r-2", "e-1", 100, 1)}
            << QStringList{"r-2"};
        // Both are at level 1, so the percent decides, 5100 against 5000, and the better one is
        // the first in the list.
        QTest::newRow("best of one level by percent")
            << 1 << false << QStringList{result("r-1", "e-1", 5100, 1), result("r-2", "e-1", 5000, 1)}
            << QStringList{"r-1"};
        // By its own figures r-2 would lose, with 1000 at level 0 against 9000 at level 1. Its
        // amended figures are 9500 at level 1, so it wins.
        QTest::newRow("best uses amended values")
            << 1 << false
            << QStringList{result("r-1", "e-1", 9000, 1),
                           result("r-2", "e-1", 1000, 0, 2,
                                  "<percent_int_manual>9500</percent_int_manual><percent_str_manual>95</percent_str_manual>"
                                  "<pass_level_manual>1</pass_level_manual>")}
            << QStringList{"r-2"};
        // Nothing is picked, but the exam does not disappear: it is shown as if it had no result,
        // which is the dash.
        QTest::newRow("best never picks a lone level-0 0 % result")
            << 1 << false << QStringList{result("r-1", "e-1", 0, 0)} << QStringList{"-"};
        // The first result is cancelled and the box is off, so the list starts with r-2.
        QTest::newRow("cancelled left out") << 0 << false
                                            << QStringList{result("r-1", "e-1", 4000, 0, 1, "<cancelled>1</cancelled>"),
                                                           result("r-2", "e-1", 5000, 0)}
                                            << QStringList{"r-2"};
        // The same two results with the box on: the cancelled one returns to its stored place
        // before r-2 and is not moved to the end.
        QTest::newRow("cancelled shown on request") << 0 << true
                                                    << QStringList{result("r-1", "e-1", 4000, 0, 1, "<cancelled>1</cancelled>"),
                                                                   result("r-2", "e-1", 5000, 0)}
                                                    << QStringList{"r-1", "r-2"};
        // Cancelled results are taken out before the best is chosen. If they were taken out
        // afterwards, r-1 with 9000 would win and then vanish, leaving nothing.
        QTest::newRow("best skips a cancelled better result")
            << 1 << false
            << QStringList{result("r-1", "e-1", 9000, 1, 1, "<cancelled>1</cancelled>"), result("r-2", "e-1", 5000, 1)}
            << QStringList{"r-2"};
    }

    // The filters are changed after the reply has been shown, so each change has to build the
    // panels again from the results the page keeps, with no new request.
    void type_filter()
    {
        QFETCH(int, type);
        QFETCH(bool, show_cancelled);
        QFETCH(QStringList, results);
        QFETCH(QStringList, ruids);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"), results);
        // The box comes before the type, so by the time best or latest is chosen the set to choose
        // from is already the right one.
        page.results_filters[4].check_box->setChecked(show_cancelled);
        page.results_filters[0].combo_box->setCurrentIndex(type);
        QStringList shown;
        // A panel's index points into the result list and is negative when it stands for content
        // without a result; its ruid would then say nothing.
        for (const result_panel& panel : page.result_panels)
            shown.append(panel.index < 0 ? QStringLiteral("-") : panel.ruid);
        QCOMPARE(shown, ruids);
    }

    // The label is a sentence made from the type and the dates. The first days of 2000 and 2100
    // stand for no limit at that end and are not mentioned in it.
    void dates_and_label_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("ruids");

        // Both dates are at their open ends, so the label ends after the type and all three
        // results stay.
        QTest::newRow("every date") << 0 << QDate(2000, 1, 1) << QDate(2100, 1, 1) << " Results: all"
                                    << QStringList{"r-1", "r-2", "r-3"};
        // From 2 March r-2 and r-3 are left. Best takes r-3, which has 9000 at level 1 against
        // 5000 at level 0.
        QTest::newRow("since") << 1 << QDate(2025, 3, 2) << QDate(2100, 1, 1) << " Results: best of each, since 02.03.2025"
                               << QStringList{"r-3"};
        // The range is a single day and counts both ends. r-1 starts before it and r-3 after it,
        // so latest has only r-2 to choose from.
        QTest::newRow("from to") << 2 << QDate(2025, 3, 2) << QDate(2025, 3, 2)
                                 << " Results: latest of each, from 02.03.2025 to 02.03.2025" << QStringList{"r-2"};
        // r-3 ended on 3 March and is past the end date. r-2 has no end time and passes.
        QTest::newRow("up to") << 0 << QDate(2000, 1, 1) << QDate(2025, 3, 2) << " Results: all, up to 02.03.2025"
                               << QStringList{"r-1", "r-2"};
        // Started before the start date: dropped even though it ended inside.
        QTest::newRow("started before the range") << 0 << QDate(2025, 3, 1).addDays(1) << QDate(2100, 1, 1)
                                                  << " Results: all, since 02.03.2025" << QStringList{"r-2", "r-3"};
    }

    // Sets the type and both dates after the results are shown and expects label and panels to
    // follow at once.
    void dates_and_label()
    {
        QFETCH(int, type);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, label);
        QFETCH(QStringList, ruids);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        // r-2 never ended: any end date lets it through.
        show(page, QStringLiteral("u-2"),
             {result("r-1", "e-1", 4000, 0, 1), result("r-2", "e-1", 5000, 0, 2, "<end_time>0</end_time>"),
              result("r-3", "e-1", 9000, 1, 3)});
        page.results_filters[0].combo_box->setCurrentIndex(type);
        set_dates(page, from, to);
        // The dates in the label are written with date_format_short from the settings, so 2 March
        // 2025 reads 02.03.2025.
        QCOMPARE(page.results_label->text(), label);
        QStringList shown;
        for (const result_panel& panel : page.result_panels)
            shown.append(panel.ruid);
        QCOMPARE(shown, ruids);
    }

    // The database settings form stores the menu index: all, best, latest.
    void stored_type_is_the_menu_index()
    {
        // The two results are chosen so that the meanings of the number differ: r-1 is the better
        // one with 9000 on day 2, r-2 the later one with 1000 on day 3. Only latest gives r-2.
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        // Here the default comes with the settings at log-on; the menu is not touched by the test.
        log_on_with_tides(page, settings() + QStringLiteral("<results_display_type>2</results_display_type>"));
        QCOMPARE(page.results_filters[0].combo_box->currentIndex(), 2);
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 9000, 1, 2), result("r-2", "e-1", 1000, 0, 3)});
        QCOMPARE(page.results_label->text(), QStringLiteral(" Results: latest of each"));
        QCOMPARE(page.result_panels.size(), 1);
        QCOMPARE(page.result_panels.at(0).ruid, QStringLiteral("r-2"));
    }

    // Each set-up puts the filters back to the settings' defaults, whatever was
    // picked since and whatever they already show.
    void set_up_resets_filters_data()
    {
        QTest::addColumn<QString>("defaults");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("cancelled");
        // Without a default the type menu has no entry picked, index -1, and the dates stand at
        // their open ends.
        QTest::newRow("none given") << QString() << -1 << QDate(2000, 1, 1) << QDate(2100, 1, 1) << false;
        // The start is given as a plain date of eight digits and the end with a time added, in
        // fourteen; of the second, only the date, 1 January 2025, is expected in the filter.
        QTest::newRow("all given") << QStringLiteral("<results_display_type>1</results_display_type>"
                                                     "<results_display_start_range>20240315</results_display_start_range>"
                                                     "<results_display_end_range>20250101120000</results_display_end_range>"
                                                     "<results_display_show_cancelled_results>1</results_display_show_cancelled_results>")
                                   << 1 << QDate(2024, 3, 15) << QDate(2025, 1, 1) << true;
        // A letter among the digits makes the text no date. The filter then gets the open start
        // and not some other day made from the readable digits.
        QTest::newRow("a start not a date") << QStringLiteral("<results_display_start_range>2024x315</results_display_start_range>")
                                            << -1 << QDate(2000, 1, 1) << QDate(2100, 1, 1) << false;
    }

    // Logs on to one and the same page several times and looks at the filters after each set-up.
    void set_up_resets_filters()
    {
        QFETCH(QString, defaults);
        QFETCH(int, type);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, cancelled);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        const QStringList users = {users_page_logon::user(QStringLiteral("u-1"), 5, QStringLiteral("Ada"),
                                                          QStringLiteral("Admin"), QStringLiteral("ada1"))};
        // Round 0 checks the first set-up and then changes the filters. Round 1 checks that they
        // are put back and leaves them so. Round 2 checks a set-up that finds the filters already
        // at their defaults.
        for (int round = 0; round < 3; ++round)
        {
            // The settings go in again with each log-on, as a page's set-up needs them; the
            // filters are read right after it.
            logon.log_on(page, 5, users, settings() + defaults);
            QCOMPARE(page.results_filters[0].combo_box->currentIndex(), type);
            QCOMPARE(page.results_filters[2].date_edit->date(), start);
            QCOMPARE(page.results_filters[3].date_edit->date(), end);
            QCOMPARE(page.results_filters[4].check_box->isChecked(), cancelled);
            // Picked by hand before the next set-up (none the second time round).
            if (round == 1)
                continue;
            // The picked type has to differ from the default, or nothing would be there to reset:
            // a default of 2 gives 1, while -1 and 1 give 2.
            page.results_filters[0].combo_box->setCurrentIndex(type == 2 ? 1 : 2);
            page.results_filters[2].date_edit->setDate(QDate(2011, 2, 3));
            page.results_filters[3].date_edit->setDate(QDate(2012, 4, 5));
            // Turned against the default for the same reason as the type, so that a reset can be
            // told from a set-up that does nothing.
            page.results_filters[4].check_box->setChecked(!cancelled);
        }
    }

    // The shortcut menu writes into the two date filters, which then filter as if they had been
    // set by hand.
    void shortcut()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 4000, 0, 1)});
        QComboBox* menu = page.results_filters[1].combo_box;
        // Found by the entry's data, a number of days as text, and not by its caption or place,
        // which may change.
        menu->setCurrentIndex(menu->findData(QStringLiteral("7")));
        QCOMPARE(page.results_filters[3].date_edit->date(), QDate::currentDate());
        // Seven days back from the end date, which is today.
        QCOMPARE(page.results_filters[2].date_edit->date(), QDate::currentDate().addDays(-7));
        // The result is of 1 March 2025 and falls out of the last seven days. The exam is still
        // available, so one panel without a result remains.
        QVERIFY(page.result_panels.size() == 1 && page.result_panels.at(0).index == -1);
        // The entry with -1 opens the range again at both ends, and the label falls back to its
        // short form.
        menu->setCurrentIndex(menu->findData(QStringLiteral("-1")));
        QCOMPARE(page.results_filters[2].date_edit->date(), QDate(2000, 1, 1));
        QCOMPARE(page.results_filters[3].date_edit->date(), QDate(2100, 1, 1));
        QCOMPARE(page.results_label->text(), QStringLiteral(" Results: all"));
        QCOMPARE(page.result_panels.size(), 1);
        // The result is back although no new reply was sent: filtering had hidden it and not
        // thrown it away.
        QCOMPARE(page.result_panels.at(0).ruid, QStringLiteral("r-1"));
    }

    // A click on the results label shows or hides the filters in turn, but only once the page has
    // been set up.
    void filters_and_label_click()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        // Before set-up the page is read-only: the label changes nothing.
        page.results_filters[0].set_hidden(true);
        // Called directly, since this is about the page's own guard before set-up; the check after
        // it would fail if the filters had opened.
        page.results_display_expand(QStringLiteral("n"));
        QVERIFY(page.results_filters[0].combo_box->isHidden());
        // Logging on must not open the filters by itself; they stay hidden until the label is
        // clicked.
        log_on(page, {exam("e-1", "Tides")});
        QVERIFY(page.results_filters[0].combo_box->isHidden());
        // The page holds the label as a more general type, and the cast gives access to the
        // clicked signal and the id it is sent with.
        auto* label = qobject_cast<bw_label*>(page.results_label.data());
        QVERIFY(label);
        // Sent with the label's own id, as a real click would, so the connection from signal to
        // page is tested too.
        emit label->clicked(label->id);
        // Not all filters need a label of their own, so missing ones are passed over.
        for (const bw_form_control& control : page.results_filters)
            QVERIFY(!control.label || !control.label->isHidden());
        QVERIFY(!page.results_filters[0].combo_box->isHidden());
        // The second click takes the filters away again; one of them stands for all.
        emit label->clicked(label->id);
        QVERIFY(page.results_filters[4].check_box->isHidden());
    }

    // Switching users quickly lets a reply arrive after its user is no longer shown. The bwid in
    // the reply, not the order of arrival, decides whether it is taken.
    void reply_for_another_user_ignored()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 4000, 0)});
        page.view_button_slot(QStringLiteral("u-3"));
        // The late reply for u-2 carries a ruid not used before, so it would be noticed at once in
        // the list of u-3.
        page.data_available_slot(QStringLiteral("individual_results"), reply(QStringLiteral("u-2"), {result("r-9", "e-1", 9000, 1)}));
        for (const result_entry& entry : page.result_list)
            QVERIFY(entry.ruid != QLatin1String("r-9"));
        // The proper reply has to be taken after the wrong one was dropped, so dropping must not
        // leave the page deaf to further replies.
        page.data_available_slot(QStringLiteral("individual_results"), reply(QStringLiteral("u-3"), {result("r-5", "e-1", 1000, 0)}));
        QCOMPARE(page.result_list.size(), 1);
        // Entries carry the bwid of the user they were read for.
        QCOMPARE(page.result_list.at(0).bwid, QStringLiteral("u-3"));
    }

    void results_of_the_user_shown_before_never_listed()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        // u-3 is a tutor, and tutors have no access to this exam. Their area is therefore empty
        // without a result, so any panel that shows later could only come from u-2.
        log_on(page, {exam("e-1", "Tides", "<tutor_access><available>no</available></tutor_access>")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 4000, 0)});
        QCOMPARE(page.result_panels.size(), 1);
        // u-3's reply has not come yet when a filter changes.
        page.view_button_slot(QStringLiteral("u-3"));
        // Changing a filter builds the panels again from the stored list. If that list still held
        // the results of u-2, they would now stand under the name of u-3.
        page.results_filters[0].combo_box->setCurrentIndex(2);
        QVERIFY(page.result_panels.isEmpty());
        QVERIFY(page.result_list.isEmpty());
    }

    // Checks how the fields of a block become the members of an entry, with values that are given
    // and values that are missing.
    void reply_read_into_entries()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"),
             {result("r-1", "e-1", 4050, 0, 1,
                     "<bw_compressed>" + QString::fromLatin1(QByteArray("\x01\x02zip", 5).toBase64())
                         + "</bw_compressed><timed_out>3</timed_out><content_version>4</content_version>"),
              QString(), result("r-2", "e-1", 100, 1)});
        // Empty pieces are kept as entries.
        QCOMPARE(page.result_list.size(), 3);
        // The list is not changed again in this test, so the reference stays good.
        const result_entry& first = page.result_list.at(0);
        QCOMPARE(first.ruid, QStringLiteral("r-1"));
        QCOMPARE(first.percent_int, 4050);
        // -1 stands for not amended. Zero would not do, since a result can be amended to 0
        // percent.
        QCOMPARE(first.percent_int_manual, -1);
        QCOMPARE(first.pass_level_manual, qint16(-1));
        QCOMPARE(first.compressed, QByteArray("\x01\x02zip", 5));
        // The block says 3: the element is read as a yes or no, and a number other than 1 is a yes
        // as well.
        QVERIFY(first.timed_out);
        QCOMPARE(first.content_version, 4);
        // Date and time are kept as one number of fourteen digits, too large for 32 bits, so the
        // comparison is made with a long long.
        QCOMPARE(first.start_time, 20250301100000LL);
        // The empty piece keeps its place between r-1 and r-2, so an entry's place in the list
        // agrees with its place in the reply.
        QVERIFY(page.result_list.at(1).ruid.isEmpty());
    }

    // Two permissions are looked at: view_result decides about the figures, and available decides
    // whether content without a result is listed. Each row changes one of them or what it depends
    // on.
    void access_data()
    {
        QTest::addColumn<QString>("content_extra");
        QTest::addColumn<QString>("shown_extra");
        QTest::addColumn<bool>("with_result");
        QTest::addColumn<QStringList>("expected");

        // The panel still shows that the exam was taken, but the percent is replaced by dashes.
        QTest::newRow("view_result no hides the figures")
            << "<candidate_access><view_result>no</view_result></candidate_access>" << "" << true
            << QStringList{"T:Not in a course", "P:Tides -- %"};
        QTest::newRow("not available, no result: nothing")
            << "<candidate_access><available>no</available></candidate_access>" << "" << false << QStringList{};
        // The same content as in the row before, now with a result: what a candidate has taken
        // stays listed with its figures, even when it is no longer on offer.
        QTest::newRow("not available still shows a result")
            << "<candidate_access><available>no</available></candidate_access>" << "" << true
            << QStringList{"T:Not in a course", "P:Tides 65.00 %"};
        // The content names two groups and u-2 is in the second, so one group in common is enough
        // and the first one need not match.
        QTest::newRow("group membership met")
            << "<candidate_access><available>see_usergroup_membership</available></candidate_access>"
               "<user_groups><g>ug-7</g><g>ug-1</g></user_groups>"
            << "" << false << QStringList{"T:Not in a course", "P:Tides - no result yet -- %"};
        // Only ug-7 is left here, which u-2 is not in, so the exam is not offered.
        QTest::newRow("group membership not met")
            << "<candidate_access><available>see_usergroup_membership</available></candidate_access>"
               "<user_groups><g>ug-7</g></user_groups>"
            << "" << false << QStringList{};
        // The link stands in the user's record and not in the content: the linked_content of u-2
        // names e-1.
        QTest::newRow("individual membership met")
            << "<candidate_access><available>see_individual_membership</available></candidate_access>"
            << "<linked_content><c>e-1</c></linked_content>" << false
            << QStringList{"T:Not in a course", "P:Tides - no result yet -- %"};
        // The same permission without a link in the user's record; membership of a group does not
        // stand in for it.
        QTest::newRow("individual membership not met")
            << "<candidate_access><available>see_individual_membership</available></candidate_access>" << "" << false
            << QStringList{};
        // u-2 is a candidate, so the tutor part has no say and the figures are shown.
        QTest::newRow("another type's access does not count")
            << "<tutor_access><view_result>no</view_result></tutor_access>" << "" << true
            << QStringList{"T:Not in a course", "P:Tides 65.00 %"};
    }

    void access()
    {
        QFETCH(QString, content_extra);
        QFETCH(QString, shown_extra);
        QFETCH(bool, with_result);
        QFETCH(QStringList, expected);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        // A super user logs on in all rows, so the outcome follows from the access of the user
        // shown and not from that of the one looking on.
        log_on(page, {exam("e-1", "Tides", content_extra)}, 5, shown_extra);
        show(page, QStringLiteral("u-2"), with_result ? QStringList{result("r-1", "e-1", 6500, 1)} : QStringList{});
        QCOMPARE(area(page), expected);
    }

    // The result is sent with everything that could give the score away, to see which parts of the
    // panel are left out and which stay.
    void hidden_figures()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides", "<candidate_access><view_result>no</view_result></candidate_access>")});
        show(page, QStringLiteral("u-2"),
             {result("r-1", "e-1", 6500, 1, 1,
                     "<categories><category><cat_name>Charts</cat_name></category></categories>"
                     "<custom_result_note>Seen</custom_result_note><verifier>Vera</verifier>")});
        const result_panel& panel = page.result_panels.at(0);
        // Level and marks are replaced by dashes, so nobody can work out the percent from 7 of 10.
        QCOMPARE(panel.pass_level->text(), QStringLiteral("--"));
        QCOMPARE(panel.score_value->text(), QStringLiteral("--"));
        QCOMPARE(panel.max_value->text(), QStringLiteral("--"));
        // Grey instead of the level's colour, since green would already tell that the exam was
        // passed.
        QVERIFY(panel.bar->styleSheet().contains(QStringLiteral("#888888")));
        // Null pointers: these widgets are not made at all, so opening the panel later cannot
        // bring them up.
        QVERIFY(!panel.categories_title);
        QVERIFY(!panel.notes_title);
        // Who checked the identity and when the exam began say nothing about the score and remain.
        QVERIFY(panel.verifier_value);
        QVERIFY(panel.started_value);
        // The bar does not grow.
        QTRY_COMPARE(page.animation_group->state(), QAbstractAnimation::Stopped);
        // Read once the animation has ended, because a bar that was still growing could stand at 0
        // at the start as well.
        QCOMPARE(panel.bar->value(), 0);
    }

    void summary_and_colour()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        // A plain, an amended and a cancelled result, each with a colour that tells which rule was
        // followed.
        show(page, QStringLiteral("u-2"),
             {result("r-1", "e-1", 6500, 1),
              result("r-2", "e-1", 3000, 0, 2,
                     "<percent_int_manual>7200</percent_int_manual><percent_str_manual>72</percent_str_manual>"
                     "<pass_level_manual>1</pass_level_manual>"),
              result("r-3", "e-1", 3000, 0, 3, "<cancelled>1</cancelled>")});
        // The third panel needs the box. The change builds the panels again, so the references are
        // taken after it.
        page.results_filters[4].check_box->setChecked(true);
        QCOMPARE(page.result_panels.size(), 3);
        const result_panel& plain = page.result_panels.at(0);
        QCOMPARE(plain.percent->text(), QStringLiteral("65.00 %"));
        QCOMPARE(plain.pass_level->text(), QStringLiteral("Pass"));
        QCOMPARE(plain.start_time->text(), QStringLiteral("2025-03-01 10:00"));
        // Level 1 has colour 0 in the exam record, and the settings give that as 00aa00.
        QVERIFY(plain.bar->styleSheet().contains(QStringLiteral("#00aa00")));
        const result_panel& amended = page.result_panels.at(1);
        // The star marks the percent as amended. The text is the amended one, 72, as it was sent,
        // not reformatted to two places.
        QCOMPARE(amended.percent->text(), QStringLiteral("72* %"));
        QCOMPARE(amended.pass_level->text(), QStringLiteral("Pass"));
        // The result itself was a fail at level 0, which would be red; the amended level 1 makes
        // it green.
        QVERIFY(amended.bar->styleSheet().contains(QStringLiteral("#00aa00")));
        const result_panel& cancelled = page.result_panels.at(2);
        // Being cancelled comes before the level's colour, which would be red here.
        QVERIFY(cancelled.bar->styleSheet().contains(QStringLiteral("#888888")));
        QTRY_COMPARE(page.animation_group->state(), QAbstractAnimation::Stopped);
        QCOMPARE(plain.bar->value(), 6500);
        // The bar counts hundredths of a percent and takes the amended 7200, not the 3000 first
        // reached.
        QCOMPARE(amended.bar->value(), 7200);
        // Panel numbers are the name links' ids.
        QCOMPARE(amended.name_link->id, QStringLiteral("1"));
    }

    // A colour the settings do not hold still gives a bar style Qt can read:
    // the chunk's colour is left out and the frame and background stay.
    void bar_without_colour_data()
    {
        QTest::addColumn<QString>("colours");
        QTest::addColumn<bool>("with_result");
        // No colours at all: the bar of an exam without a result asks for grey and finds none.
        QTest::newRow("no grey, no result") << QString() << false;
        // Grey is there, but the pass at level 1 asks for colour 0, which is missing.
        QTest::newRow("pass level colour missing") << QStringLiteral("<colour_2><value>888888</value><label>grey</label></colour_2>")
                                                   << true;
    }

    void bar_without_colour()
    {
        QFETCH(QString, colours);
        QFETCH(bool, with_result);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on_with_tides(page, colours);
        show(page, QStringLiteral("u-2"), with_result ? QStringList{result("r-1", "e-1", 6500, 1)} : QStringList{});
        QCOMPARE(page.result_panels.size(), 1);
        QProgressBar* bar = page.result_panels.at(0).bar;
        QVERIFY(bar);
        // The placeholder has to be gone even when there is no colour to put in its place, because
        // Qt cannot read a style that still holds it.
        QVERIFY(!bar->styleSheet().contains(QLatin1String("__colour__")));
        QVERIFY(bar->styleSheet().contains(QLatin1String("QProgressBar::chunk")));
        QVERIFY(bar->styleSheet().contains(QLatin1String("#f4f4f4")));

        // Static, because a message handler is a plain function pointer and its lambda cannot
        // capture anything. It outlives a table row and so has to be cleared first.
        static QStringList refused;
        refused.clear();
        // Qt does not return an error for a style it cannot read but writes a message, so the
        // messages are listened to.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("Could not parse stylesheet")))
                refused.append(text);
        });
        // The style was first set before the handler was in place, so it is set again to have it
        // read while messages are collected.
        bar->setStyleSheet(bar->styleSheet());
        // The page is not on screen, and a hidden widget may put off reading its style; this makes
        // it happen before the handler is removed.
        bar->ensurePolished();
        // Put back before the comparison, so that a failure is reported by QtTest in its usual
        // way.
        qInstallMessageHandler(previous);
        QCOMPARE(refused, QStringList());
    }

    // Each expected string is one row of the grid, with its cells joined by a bar sign; a single
    // space is an empty row that separates two sections.
    void detail_rows_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("rows");  // the details' texts, in order, joined per grid row
        // The logged-on super user may change the result: its change links end the details.

        QTest::newRow("plain")
            << "" << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                                 " Started|2025-03-01 10:00", " Ended|2025-03-01 10:30", " Time taken| h  min  s",
                                 " Version|1", " ", "Amend this result", " ", "Cancel this result", " "};
        // The pause names who paused it, and the resume names who approved it. The duration
        // 0:30:05 is split into its parts and reads 0 h 30 min 05 s; without one, as in the plain
        // row, the numbers stay blank.
        QTest::newRow("pause with resume, verified")
            << "<pause_info><pause_0><inst_fname>Ida</inst_fname><inst_lname>Moss</inst_lname><pause_time>20250301101000</pause_time></pause_0>"
               "<resume_0><resume_time>20250301101500</resume_time><upv_fn>Ola</upv_fn><upv_ln>Reed</upv_ln></resume_0>"
               "<upv_id>x</upv_id></pause_info><duration>0:30:05</duration>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Paused|2025-03-01 10:10 by Ida Moss",
                           " Resumed|2025-03-01 10:15, resumed with the approval of Ola Reed",
                           " Ended|2025-03-01 10:30", " Time taken|0 h 30 min 05 s", " Version|1", " ", "Amend this result", " ", "Cancel this result", " "};
        // With no names in the pause it is put down to the candidate. The end time 0 gives dashes,
        // and the timed-out mark adds the reason in brackets.
        QTest::newRow("pause by the candidate without resume, timed out")
            << "<pause_info><pause_0><pause_time>20250301101000</pause_time></pause_0></pause_info>"
               "<timed_out>1</timed_out><end_time>0</end_time>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Paused|2025-03-01 10:10 by the candidate",
                           " Ended|-- (timed out or finished by staff)", " Time taken| h  min  s", " Version|1", " ", "Amend this result", " ", "Cancel this result", " "};
        // The same dashes without a reason. The version shown is one more than the stored number,
        // so 2 reads 3, and a result without a version reads 1.
        QTest::newRow("still running")
            << "<end_time>0</end_time><content_version>2</content_version>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Ended|--", " Time taken| h  min  s", " Version|3", " ", "Amend this result", " ", "Cancel this result", " "};
        // Of the ratings 3, -1, 4, x and -1 two are numbers to count: their average is 3.50. Each
        // -1 is a screen not rated, which makes two, and the x counts for neither.
        QTest::newRow("force finish, categories, confidence, verification, completer")
            << "<finish_type>3</finish_type><force_finish><ff_first_name>Kit</ff_first_name><ff_last_name>Lee</ff_last_name>"
               "<ff_time>20250301102000</ff_time></force_finish>"
               "<categories><category><cat_name>Charts</cat_name><cat_max>4</cat_max><cat_score>3</cat_score>"
               "<cat_percent>75</cat_percent><cat_percent_int>7500</cat_percent_int></category></categories>"
               "<screen_confidence>3,-1,4,x,-1</screen_confidence>"
               "<verifier>Vera</verifier><verifier_form_of_id>Passport</verifier_form_of_id>"
               "<completer><in_first_name>Pat</in_first_name><in_last_name>Ng</in_last_name><in_username>png</in_username></completer>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Ended|2025-03-01 10:30", " Time taken| h  min  s", " Version|1",
                           " ", "Finished by staff", " Finished by|Kit Lee", " Finished at|2025-03-01 10:20", " ",
                           "Categories", " ", " Category|Charts", " Score|3 out of 4", " 75|", " ", "Confidence",
                           " Average rating|3.50 from 2 ratings", " Screens not rated|2", " ", "Identity check",
                           " Checked by|Vera", " Identity shown|Passport", " ", "Filled in for the candidate",
                           " Filled in by|Pat Ng (png)", " ", "Amend this result", " ", "Cancel this result", " "};
        // No rating is left to average, so a dash takes the place of the number and nothing is
        // divided by zero.
        QTest::newRow("no ratings at all")
            << "<screen_confidence>-1</screen_confidence>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Ended|2025-03-01 10:30", " Time taken| h  min  s", " Version|1",
                           " ", "Confidence", " Average rating|- from 0 ratings", " Screens not rated|1", " ", "Amend this result", " ", "Cancel this result", " "};
        // The marker in the note becomes a line break, while the markup-like part stays as typed.
        // The notes come after the change links.
        QTest::newRow("note with line breaks")
            << "<custom_result_note>one<b>bwsep62markertwo</custom_result_note>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Ended|2025-03-01 10:30", " Time taken| h  min  s", " Version|1",
                           " ", "Amend this result", " ", "Cancel this result", " ", " Notes|one<b>\ntwo", " "};
        // Markup signs in server values are shown escaped, and a name that arrives escaped is not
        // escaped twice. Only the percent was amended, so the change tells of the score and not of
        // the level. A cancelled result offers to be restored instead of cancelled.
        QTest::newRow("amended and cancelled")
            << "<amender><in_first_name>Ada</in_first_name><in_last_name>Admin</in_last_name><in_username>a&lt;1</in_username></amender>"
               "<percent_int_manual>7000</percent_int_manual><percent_str_manual>70<i></percent_str_manual>"
               "<amender_explanation>marking fault</amender_explanation><amended_date>20250302090000</amended_date>"
               "<canceller><in_first_name>Bo</in_first_name><in_last_name>Ek</in_last_name><in_username>bek</in_username></canceller>"
               "<cancelled>1</cancelled><cancel_date>20250303090000</cancel_date><cancel_explanation>copied</cancel_explanation>"
            << QStringList{" ", "Marks", " Score|7", " Most possible|10", " Least possible|0", " ", "Dates",
                           " Started|2025-03-01 10:00", " Ended|2025-03-01 10:30", " Time taken| h  min  s", " Version|1",
                           " ", "Amended", " Amended by|Ada Admin (a&lt;1)",
                           " Change|Score changed from 65.00 % to 70&lt;i&gt; %. ", " Amended on|2025-03-02 09:00",
                           " Why|marking fault", "Amend this result", " ", "Cancelled", " Cancelled by|Bo Ek (bek)",
                           " On|2025-03-03 09:00", " Why|copied", "Restore this result", " "};
    }

    // Rebuilds the rows from the widgets' places in the grid, so it checks what stands next to
    // what and not just which texts exist.
    void detail_rows()
    {
        QFETCH(QString, extra);
        QFETCH(QStringList, rows);
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        // Set before the results come, because the row with the cancelled result would have no
        // panel otherwise.
        page.results_filters[4].check_box->setChecked(true);
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 6500, 1, 1, extra)});
        QCOMPARE(page.result_panels.size(), 1);
        const result_panel& panel = page.result_panels.at(0);
        // A QMap hands its entries back in the order of their keys, so the rows come out from top
        // to bottom whatever the order of the widgets in details.
        QMap<int, QStringList> by_row;
        for (const QPointer<QWidget>& widget : panel.details)
        {
            QVERIFY(widget);
            // isHidden asks about the widget itself. The page is not on screen in this test, so
            // isVisible would be false even for an opened panel.
            QVERIFY(widget->isHidden());
            int row = 0, column = 0, row_span = 0, column_span = 0;
            // The grid knows a widget's row only through its index. Widgets found in the same row
            // are added in the order of details, from left to right.
            panel.grid->getItemPosition(panel.grid->indexOf(widget), &row, &column, &row_span, &column_span);
            auto* label = qobject_cast<QLabel*>(widget.data());
            // A widget that is no label, such as a category's bar, adds an empty text. That is why
            // the category's percent row ends in a bar sign with nothing after it.
            by_row[row].append(label ? label->text() : QString());
        }
        QStringList got;
        for (const QStringList& cells : by_row)
            got.append(cells.join(QLatin1Char('|')));
        QCOMPARE(got, rows);
        // The start title's tool tip names the address.
        QVERIFY(panel.started_title->toolTip().startsWith(QStringLiteral("Taken from ")));
        // Server values never read as markup.
        if (panel.notes_value)
            QCOMPARE(panel.notes_value->textFormat(), Qt::PlainText);
    }

    void notes_hidden_from_the_user_themself()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        // u-1 logs on as a tutor here, and the exam is open to tutors, so the user's own results
        // can be listed at all.
        log_on(page, {exam("e-1", "Tides", "<tutor_access><available>yes</available></tutor_access>")}, 2);
        // The user looks at their own result: the panel is there, but the note is not made.
        show(page, QStringLiteral("u-1"), {result("r-1", "e-1", 6500, 1, 1, "<custom_result_note>private</custom_result_note>")});
        QCOMPARE(page.result_panels.size(), 1);
        QVERIFY(!page.result_panels.at(0).notes_value);
        // The same note on the result of someone else is shown to the same tutor. What counts is
        // whether the user shown is the one logged on.
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 6500, 1, 1, "<custom_result_note>private</custom_result_note>")});
        QVERIFY(page.result_panels.at(0).notes_value);
    }

    // Follows one panel through opening, closing and a second click that comes too early, with
    // another panel beside it that must not move.
    void open_and_close()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"),
             {result("r-1", "e-1", 6500, 1, 1,
                     "<categories><category><cat_name>Charts</cat_name><cat_percent_int>5000</cat_percent_int></category></categories>"),
              result("r-2", "e-1", 3000, 0, 2)});
        // The bars still grow after the panels are made; an opening would cut that short, so it is
        // left to end first.
        QTRY_COMPARE(page.animation_group->state(), QAbstractAnimation::Stopped);
        result_panel& panel = page.result_panels[0];
        QVERIFY(panel.marks_title->isHidden());
        // The second panel's link opens only its own panel; bad ids do nothing.
        for (const QString& bad : {QStringLiteral("x"), QStringLiteral("-1"), QStringLiteral("2")})
            page.individual_result_expand(bad);
        // The ids tried are no number, a negative one and 2, the first past the two panels. All
        // three have to be caught before the list is read with them.
        QVERIFY(panel.marks_title->isHidden());
        // The link sends its own id, which is the panel's number, so this goes the way of a real
        // click.
        emit panel.name_link->clicked(panel.name_link->id);
        for (const QPointer<QWidget>& widget : panel.details)
            QVERIFY(!widget->isHidden());
        QVERIFY(page.result_panels.at(1).marks_title->isHidden());
        // Opening a panel starts the glow of the links again from its first step.
        QCOMPARE(page.glow_step, 0);
        QVERIFY(page.glow_timer->isActive());
        QTRY_COMPARE(page.animation_group->state(), QAbstractAnimation::Stopped);
        // At the end of the opening the heights rest at their full size, 30 for a line of text and
        // 17 for a category's bar.
        QCOMPARE(panel.marks_title->maximumHeight(), 30);
        QCOMPARE(panel.categories.at(0).bar->maximumHeight(), 17);
        emit panel.name_link->clicked(panel.name_link->id);
        // Closing hides only when the animation ends.
        QVERIFY(!panel.marks_title->isHidden());
        QTRY_VERIFY(panel.marks_title->isHidden());
        for (const QPointer<QWidget>& widget : panel.details)
            QVERIFY(widget->isHidden());
        // A click during an opening closes the panel again.
        emit panel.name_link->clicked(panel.name_link->id);
        // No event loop runs between the two clicks, so the opening has not moved yet when it is
        // turned round. The rows must still end up hidden.
        emit panel.name_link->clicked(panel.name_link->id);
        QTRY_VERIFY(panel.marks_title->isHidden());
        // While the page fills itself, nothing happens.
        page.filling = true;
        // A valid id, so it is the filling mark alone that keeps the panel closed.
        page.individual_result_expand(QStringLiteral("0"));
        QVERIFY(panel.marks_title->isHidden());
    }

    void bar_cut_short_takes_its_value()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 6500, 1)});
        // Looked at without a wait, since the growth begins as soon as the reply is shown and
        // would soon be over.
        QVERIFY(page.animation_group->state() == QAbstractAnimation::Running);
        // Opening the panel at once stops the bars' growth.
        page.individual_result_expand(QStringLiteral("0"));
        // The stopped animation has reached some value between 0 and 6500. The bar is set to its
        // end value so that it does not stay at a wrong percent.
        QCOMPARE(page.result_panels.at(0).bar->value(), 6500);
    }

    // The animations are looked at before they run: one over the width, opening, and one over the
    // height, closing. No log-on is needed, as the widgets are the test's own.
    void animate_panel_modes()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        QWidget wide;
        QWidget tall;
        // Opening runs from the low to the high value and slows down towards the end.
        page.animate_panel(&wide, 0, 5, 0, true);
        // Closing turns the values round, from 30 down to 1, and gathers speed instead. The
        // animation stops at 1, and hiding does the rest.
        page.animate_panel(&tall, 1, 30, 1, false);
        QCOMPARE(page.animation_group->animationCount(), 2);
        // The group keeps its animations in the order in which they were added, width first.
        auto* width = qobject_cast<QPropertyAnimation*>(page.animation_group->animationAt(0));
        auto* height = qobject_cast<QPropertyAnimation*>(page.animation_group->animationAt(1));
        QCOMPARE(width->propertyName(), QByteArray("maximumWidth"));
        // Compared through the same scaling as the page uses, so the check holds for any factor
        // set in initTestCase.
        QCOMPARE(width->duration(), bw_time_scale::ms(2000));
        QCOMPARE(width->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(height->propertyName(), QByteArray("maximumHeight"));
        QCOMPARE(height->duration(), bw_time_scale::ms(600));
        QCOMPARE(height->startValue().toInt(), 30);
        QCOMPARE(height->endValue().toInt(), 1);
        QCOMPARE(height->easingCurve().type(), QEasingCurve::InCubic);
        // Only the closing widget waits to be hidden at the end; the opening one must stay.
        QCOMPARE(page.animation_hide_queue.size(), 1);
        // Shown first, because a widget that was never shown counts as hidden and the wait below
        // would prove nothing.
        tall.show();
        // animate_panel only adds to the group; starting it is the caller's part.
        page.animation_group->start();
        QTRY_VERIFY(tall.isHidden());
        // The queue has to be emptied with the hiding, or the next animation would hide this
        // widget again when it ends.
        QVERIFY(page.animation_hide_queue.isEmpty());
    }

    // Steps through one whole glow by hand and writes down the colour after each tick.
    void glow_ticks()
    {
        bw_page_users page(nullptr, users_page_logon::page_text(), QString());
        log_on(page, {exam("e-1", "Tides"), exam("e-2", "Knots")});
        show(page, QStringLiteral("u-2"), {result("r-1", "e-1", 6500, 1)});
        // The log-on or the reply may have set the glow going; it is stopped so that the steps
        // counted are the test's own.
        page.glow_timer->stop();
        QCOMPARE(page.result_panels.size(), 2);
        // Knots (no result) sorts before Tides.
        const result_panel& no_result = page.result_panels.at(0);
        const result_panel& result_panel_ = page.result_panels.at(1);
        QCOMPARE(no_result.index, -1);
        // The red part rises in steps of hexadecimal 20 up to e0, stays there for six ticks and
        // falls back the same way: seven values up, thirteen with the stay, twenty in all.
        const QStringList expected{"000000", "200000", "400000", "600000", "800000", "a00000", "c00000",
                                   "e00000", "e00000", "e00000", "e00000", "e00000", "e00000", "c00000",
                                   "a00000", "800000", "600000", "400000", "200000", "000000"};
        // The timer is started as well, so that its being stopped by the last tick can be seen. It
        // cannot fire in between, since the loop below handles no events.
        page.glow_step = 0;
        page.glow_timer->start();
        QStringList seen;
        for (int tick = 0; tick < 20; ++tick)
        {
            page.link_glow_slot();
            // Skips the first eight characters of the style and takes the six digits of the
            // colour.
            seen.append(result_panel_.name_link->styleSheet().mid(8, 6));
            // The results label is a link too and has to glow in step with the panels' names.
            QCOMPARE(page.results_label->styleSheet(), result_panel_.name_link->styleSheet());
        }
        QCOMPARE(seen, expected);
        // The twentieth tick ends the glow and sets the step back, so the next one starts in
        // black.
        QVERIFY(!page.glow_timer->isActive());
        QCOMPARE(page.glow_step, 0);
        // A label without id is not a link and does not glow.
        QVERIFY(no_result.name_link->styleSheet().isEmpty());
    }
};

// Makes the program's main with an application object, without which no widget can be created. The
// moc output follows because the class with Q_OBJECT is declared in this .cpp; without it the
// program would not link.
QTEST_MAIN(tst_page_users_results)
#include "tst_page_users_results.moc"
