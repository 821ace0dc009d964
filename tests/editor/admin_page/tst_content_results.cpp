/*
 * Tests a bw_page_content page by playing both the user and the server. A test builds a fixture
 * and a page from the same text, logs a user on and opens an item; then it feeds replies in
 * through data_available_slot or pushed changes through update_data, and reads back the widgets,
 * the records and the signals sent. The order matters: the page needs the logged-on user's data
 * before an item can be opened, and the tests of the embedded editor also need open_exam to have
 * filled its tree. Expected wordings are looked up in the page text rather than written out, so a
 * changed wording does not break them.
 */
#include <QSignalSpy>
#include <QtTest>

#include "bw_edit.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_splitter.h"
#include "bw_splitter_handle.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"
#include "content_page_fixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStackedWidget>

// The content page's results tab (its construction, the report requests and
// the report replies), the linked user groups, and the pushed changes of the
// shown item that the embedded editor shows.
class tst_content_results : public QObject
{
    Q_OBJECT

private:
    // The fixture's default items plus c-exam9, the item that open_exam opens and push addresses.
    // extra_exam goes into that item's record as raw tagged text, so it has to be well formed.
    static QStringList items_with(const QString& extra_exam)
    {
        QStringList items = content_page_fixture::default_content();
        items.append(content_page_fixture::item("c-exam9", "Exam nine", 1, "1", "<a>ac-1</a>", extra_exam));
        return items;
    }

    // QSplitter::handle(i) is the handle in front of widget i, so the title above a panel is found
    // under the panel's own index. The result is null when the splitter made a handle of another
    // class; construction checks for that before it reads the title.
    static bw_splitter_handle* handle(QSplitter* splitter, int widget)
    {
        return qobject_cast<bw_splitter_handle*>(splitter->handle(widget));
    }

    // Reads a text from the page text that the page itself is built from. Two missing texts would
    // compare equal, so tests that depend on a text being there check first that it is not empty.
    static QString spec(const char* key)
    {
        return bw_tag_record(content_page_fixture::page_text()).get_tag(QLatin1String(key));
    }

    // The question-analysis labels not hidden, by position.
    static QString shown_versions(const bw_page_content& page)
    {
        QStringList shown;
        for (int i = 0; i < page.qa_area.question_labels.size(); ++i)
        {
            // isHidden asks whether the label itself was hidden, whereas isVisible would be false
            // for every label of a page that was not put on screen, as in most tests here. Labels
            // 0, 1 and 3 not hidden give "0,1,3".
            if (!page.qa_area.question_labels.at(i)->isHidden())
                shown << QString::number(i);
        }
        return shown.join(QLatin1Char(','));
    }

    // The text a report label holds: the report itself, unchanged, between the page text's start
    // and end pieces.
    static QString html(const QString& text)
    {
        return spec("html_start") + text + spec("html_end");
    }

    // An exam with two screens in the next version and two published versions.
    static void open_exam(content_page_fixture& f, bw_page_content& page, const QString& extra = QString())
    {
        page.local_content_edit = true;
        f.log_on(page, 5, "ac-1", "",
                 items_with("<cuid>AB</cuid><screen_list>s-1,s-2</screen_list><current_version>0</current_version>"
                            "<version0><version_name>First</version_name></version0>"
                            "<version1><version_name>Second</version_name></version1>"
                            + extra));
        // The two screen records are written before the item is opened, so that they are there
        // when the editor fills its tree. They come out as the two children of the tree's first
        // row.
        f.content_edit->write_record("<bwid>s-1</bwid><content_id>c-exam9</content_id><screen_id>001</screen_id>"
                                     "<status>1</status>");
        f.content_edit->write_record("<bwid>s-2</bwid><content_id>c-exam9</content_id><screen_id>002</screen_id>"
                                     "<status>1</status>");
        page.view_button_slot("c-exam9");
    }

    // Selects 0 nothing, 1 the next version, 2 its first screen, 4 a published version held here.
    static void select_in_tree(bw_edit& editor, int kind)
    {
        // Signals held: choosing a version in the tree would open it.
        QTreeWidget* tree = editor.tree;
        const QSignalBlocker blocker(tree);
        // clearSelection leaves the tree's current item as it is, so kind 0 means that no row is
        // selected, not that there is no current row.
        tree->clearSelection();
        // The rows are taken by position, which relies on open_exam having run: row 0 is the next
        // version with its screens as children, and rows 1 and 2 are the published versions.
        QTreeWidgetItem* item = nullptr;
        if (kind == 1)
            item = tree->topLevelItem(0);
        else if (kind == 2)
            item = tree->topLevelItem(0)->child(0);
        else if (kind == 4)
        {
            auto* old = dynamic_cast<bw_tree_item*>(tree->topLevelItem(1));
            // The type is set by hand, because the page tells the kinds of row apart by it:
            // selected_tree_item_kind has to answer 4 for this row.
            old->set_item_type(4);
            item = old;
        }
        if (item)
        {
            // The row is made current and then selected explicitly, so the result does not depend
            // on what the tree's selection mode does when the current item changes.
            tree->setCurrentItem(item);
            item->setSelected(true);
        }
    }

    // Delivers one change of c-exam9 as if it had come from the server. The change is given twice
    // and both must agree: key is the dotted path, such as options_and_buttons.mark_button, and
    // data is the same element nested in its parents, with the new value inside.
    static void push(bw_page_content& page, const QString& key, const QString& data)
    {
        page.update_data({QStringLiteral("content_records")},
                         {content_page_fixture::change(QStringLiteral("c-exam9"), {key}, data)});
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs initTestCase once before the first test, so the working folder and the time
        // factor, both settings of the whole process, are in place before any page is built.
        QDir::setCurrent(bw_tag_record::program_folder());
        bw_time_scale::set_factor(0.01);
    }

    // No user is logged on here, so what is checked comes from the constructor and the page text
    // alone.
    void construction()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        QCOMPARE(page.results_report_combo->count(), 3);
        const QStringList data = {page.results_report_combo->itemData(0).toString(),
                                  page.results_report_combo->itemData(1).toString(),
                                  page.results_report_combo->itemData(2).toString()};
        // The choices are checked by their data rather than their wording. Their positions matter
        // as well, since position 1 asks for the summaries and position 2 for the question
        // analysis.
        QCOMPARE(data, (QStringList{"none", "results", "qa"}));
        QCOMPARE(page.results_stack->count(), 3);
        QCOMPARE(page.results_stack->currentIndex(), 0);

        // The first digit tells the current version (0) from all versions (1), the second the
        // attempts: all, latest, best, first. The ids, titles and colours here run in the same
        // order as result_summaries. For example 1_2, the best attempts of all versions, is at
        // index 1 * 4 + 2 = 6 and so is widget 7 of the splitter.
        const QStringList ids = {"0_0", "0_1", "0_2", "0_3", "1_0", "1_1", "1_2", "1_3"};
        const char* titles[] = {"current_all",      "current_latest",      "current_best",      "current_first",
                                "all_versions_all", "all_versions_latest", "all_versions_best", "all_versions_first"};
        const QStringList colours = {"#e0ffe0", "#e8e8ff", "#ffe8e8", "#ffffd0",
                                     "#e0ffe0", "#e8e8ff", "#ffe8e8", "#ffffd0"};
        const QList<results_summary_widgets*> summaries = page.result_summaries();
        // Nine widgets for eight summaries: widget 0 comes before the panels, which is why panel i
        // is widget i + 1 and its title is on handle i + 1.
        QCOMPARE(page.report_splitter->count(), 9);
        QVERIFY(!page.report_splitter->isCollapsible(0));
        for (int i = 0; i < 8; ++i)
        {
            QCOMPARE(summaries.at(i)->button_id, ids.at(i));
            QCOMPARE(page.report_splitter->widget(i + 1), summaries.at(i)->panel.data());
            bw_splitter_handle* h = handle(page.report_splitter, i + 1);
            QVERIFY(h);
            QVERIFY(!spec(titles[i]).isEmpty());
            QCOMPARE(h->title, spec(titles[i]));
            QCOMPARE(h->colour, QColor(colours.at(i)));
        }

        // One widget and then 51 labels. Label 0 is for the current version and labels 1 to 50 for
        // the versions by number, so label n is widget n + 1. Label 0's handle reads "-" until a
        // reply names the current version.
        QCOMPARE(page.qa_splitter->count(), 52);
        QCOMPARE(page.qa_area.question_labels.size(), 51);
        QVERIFY(!page.qa_splitter->isCollapsible(0));
        QCOMPARE(page.qa_area.header->minimumHeight(), 80);
        QCOMPARE(page.qa_area.header->maximumHeight(), 80);
        QCOMPARE(shown_versions(page), QString());
        QCOMPARE(page.qa_area.handle.data(), handle(page.qa_splitter, 1));
        QCOMPARE(page.qa_area.handle->title, QString("-"));
        QCOMPARE(page.qa_area.handle->colour, QColor("#e0ffe0"));
        const QString version = spec("qa_version");
        QVERIFY(version.contains("__version_number__"));
        // The four colours repeat by position, with label 0 taking the first. Label 4 has
        // remainder 0 and gets the first colour again; label 50 has remainder 2 and gets the
        // third, #ffe8e8.
        const QList<QPair<int, QString>> cycle = {{1, "#e8e8ff"}, {2, "#ffe8e8"}, {3, "#ffffd0"},
                                                  {4, "#e0ffe0"}, {5, "#e8e8ff"}, {50, "#ffe8e8"}};
        for (const auto& step : cycle)
        {
            bw_splitter_handle* h = handle(page.qa_splitter, step.first + 1);
            QCOMPARE(h->title, QString(version).replace("__version_number__", QString::number(step.first)));
            QCOMPARE(h->colour, QColor(step.second));
        }
    }

    // The number is put in by replacing a placeholder, so a text without the placeholder has to
    // come through unchanged on the handles of labels 1 to 50. Had the replacement in the page
    // text not matched, the titles would still carry numbers and the comparison would fail.
    void version_title_without_its_number()
    {
        QString text = content_page_fixture::page_text();
        const QString version = bw_tag_record(text).get_tag("qa_version");
        text.replace("<qa_version>" + version + "</qa_version>", "<qa_version>Version</qa_version>");
        bw_page_content page(nullptr, text, QString());
        for (int i = 2; i <= 51; ++i)
            QCOMPARE(handle(page.qa_splitter, i)->title, QString("Version"));
    }

    // Both settings are the lowest user type that gets the feature, with the threshold itself
    // included. Type 3 is below 4 and 5, so it loses the question analysis choice (two choices
    // left) and the links; type 4 against 4 and 4 keeps both. With neither setting added, even
    // type 2 has everything.
    void log_on_choices_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("user_type");
        QTest::addColumn<int>("choices");
        QTest::addColumn<bool>("links");
        QTest::newRow("no thresholds") << "" << 2 << 3 << true;
        QTest::newRow("below both") << "<reports><show_question_analysis>4</show_question_analysis>"
                                       "<show_individual_links>5</show_individual_links></reports>"
                                    << 3 << 2 << false;
        QTest::newRow("at both") << "<reports><show_question_analysis>4</show_question_analysis>"
                                    "<show_individual_links>4</show_individual_links></reports>"
                                 << 4 << 3 << true;
    }

    void log_on_choices()
    {
        QFETCH(QString, settings);
        QFETCH(int, user_type);
        QFETCH(int, choices);
        QFETCH(bool, links);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, user_type);
        // The page was already set up once by log_on, so this second set-up has to replace the
        // first one's choices and not add to them: the count must come out as 2 or 3.
        page.set_up_for_user(f.settings() + settings, user_type, "<bwid>u-1</bwid><account_id>ac-1</account_id>",
                             f.content.get(), f.content_edit.get(), f.usergroups.get(), f.accounts.get());
        QCOMPARE(page.results_report_combo->count(), choices);
        for (results_summary_widgets* summary : page.result_summaries())
        {
            QCOMPARE(!summary->results_button->isHidden(), links);
            QCOMPARE(!summary->footer_label->isHidden(), links);
            // The panels stay hidden whatever the user may see; it takes a summary reply that was
            // found to show them.
            QVERIFY(summary->panel->isHidden());
        }
    }

    void requests()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        // The spy is made after the log on, so whatever logging on sends is not in the counts
        // below.
        QSignalSpy sent(&page, &bw_page_content::call_to_connection_signal);
        // Nothing shown: the report slots send nothing.
        page.results_report_select(1);
        page.individual_results("0_0", 0);
        QCOMPARE(sent.count(), 0);

        page.view_button_slot("c-exam1");
        QCOMPARE(sent.count(), 0);
        const QString retrieving = spec("retrieving_report");
        QVERIFY(!retrieving.isEmpty());

        page.results_report_combo->setCurrentIndex(1);
        QCOMPARE(sent.count(), 1);
        // The suffix _e asks for the overview of the folder, while a single summary's detail is
        // asked for with an underscore and its id. The target comes back in the reply, where the
        // page uses it to pick out the replies meant for it.
        QCOMPARE(sent.at(0).at(0).toString(), QString("<cmd>report_request</cmd><folder>results</folder><c_bwid>c-exam1"
                                                      "</c_bwid><suffix>_e</suffix><target>content</target>"));
        QCOMPARE(sent.at(0).at(1).toInt(), 20000);
        QCOMPARE(page.results_stack->currentIndex(), 1);
        QCOMPARE(page.report_area.analysed_label->text(), retrieving);

        // Label 3 is shown by hand as if an earlier reply had filled it, so the check below proves
        // that asking again hides the old versions.
        page.qa_area.question_labels.at(3)->show();
        page.results_report_combo->setCurrentIndex(2);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(1).at(0).toString(), QString("<cmd>report_request</cmd><folder>questions</folder><c_bwid>"
                                                      "c-exam1</c_bwid><suffix>_e</suffix><target>content</target>"));
        QCOMPARE(page.qa_area.explanation_label->text(), retrieving);
        QCOMPARE(shown_versions(page), QString());

        // Only the summary asked about says that its report is on the way; the footers of the
        // other seven stay empty.
        page.individual_results("1_2", 0);
        QCOMPARE(sent.count(), 3);
        QCOMPARE(sent.at(2).at(0).toString(), QString("<cmd>report_request</cmd><folder>results</folder><c_bwid>c-exam1"
                                                      "</c_bwid><suffix>_1_2</suffix><target>content</target>"));
        for (results_summary_widgets* summary : page.result_summaries())
            QCOMPARE(summary->footer_label->text(), summary->button_id == "1_2" ? retrieving : QString());
        // A summary's button leads to the same request.
        page.report_area.current_first.results_button->click();
        QCOMPARE(sent.count(), 4);
        QVERIFY(sent.at(3).at(0).toString().contains("<suffix>_0_3</suffix>"));

        // Position 0 empties both labels and sends nothing.
        page.report_area.excluded_label->setText("x");
        // The excluded label was given a text just before, so that its being empty afterwards is
        // the work of this choice.
        page.results_report_combo->setCurrentIndex(0);
        QCOMPARE(sent.count(), 4);
        QCOMPARE(page.results_stack->currentIndex(), 0);
        QVERIFY(page.report_area.analysed_label->text().isEmpty());
        QVERIFY(page.report_area.excluded_label->text().isEmpty());

        // Showing another item puts the tab back on no report; choosing the summary asks again.
        page.results_report_combo->setCurrentIndex(1);
        QCOMPARE(sent.count(), 5);
        // The reset to position 0 is needed for more than looks: a combo box does not report a
        // change when it is set to the index it already has, so with the old choice kept, choosing
        // the summary for the new item would send nothing. The count going from 5 to 6 also shows
        // that the reset itself sends no request.
        page.view_button_slot("c-survey1");
        QCOMPARE(page.results_report_combo->currentIndex(), 0);
        QCOMPARE(page.results_stack->currentIndex(), 0);
        page.results_report_combo->setCurrentIndex(1);
        QCOMPARE(sent.count(), 6);
        QVERIFY(sent.at(5).at(0).toString().contains("<c_bwid>c-survey1</c_bwid>"));
    }

    // Each row is one reply and the state the page must be in afterwards, columns for untouched
    // parts included, so a reply that writes into the wrong area fails too. The replies are fed in
    // without a request before them.
    void report_file_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("analysed");     // "-" for unchanged (empty)
        QTest::addColumn<bool>("summaries");
        QTest::addColumn<QString>("footers");      // summary id=text pairs that changed
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("versions");     // labels shown
        QTest::addColumn<QString>("title");        // current-version handle title

        const QString results = "<target>content</target><folder>results</folder>";
        const QString questions = "<target>content</target><folder>questions</folder><suffix>_e</suffix>";
        const QString not_found = spec("report_not_found");
        const QString analysed = spec("analysed_label") + " 12";
        const QString figure = "<percent_correct><figure>55%</figure><bar>5500</bar></percent_correct>";
        // Two of the eight groups have figures, one under each of the two version elements, to
        // show that a figure reaches the panel of its own version and attempt kind. The row
        // expects all eight panels to be shown even so.
        QTest::newRow("summary found")
            << results + "<suffix>_e</suffix><found>1</found><analysed>12</analysed><results_not_included>2"
                         "</results_not_included><current_version><all_attempts>" + figure
                   + "</all_attempts></current_version><all_versions><first_attempts>" + figure
                   + "</first_attempts></all_versions>"
            << analysed << true << "" << "" << "" << "-";
        QTest::newRow("summary not found") << results + "<suffix>_e</suffix><found>0</found>" << not_found << false
                                           << "" << "" << "" << "-";
        // A reply without the found element is treated like one that says 0.
        QTest::newRow("summary without found") << results + "<suffix>_e</suffix>" << not_found << false << ""
                                               << "" << "" << "-";
        // One reply for each summary id. The row names the single footer that may change, and
        // report_file checks that the other seven are still empty.
        for (const char* id : {"0_0", "0_1", "0_2", "0_3", "1_0", "1_1", "1_2", "1_3"})
            QTest::newRow(qPrintable(QString("detail %1").arg(id)))
                << results + "<suffix>_" + id + "</suffix><found>1</found><report><b>R " + id + "</b></report>"
                << "" << false << QString(id) + "=" + html(QString("<b>R ") + id + "</b>") << "" << "" << "-";
        QTest::newRow("detail not found") << results + "<suffix>_1_1</suffix><found>0</found>" << "" << false
                                          << "1_1=" + not_found << "" << "" << "-";
        // The reply counts versions from 0, the titles from 1: version_0 belongs to label 1 and is
        // called version 1.
        const QString three = "<version_0>V0</version_0><version_1>V1</version_1><version_2>V2</version_2>";
        const QString current = spec("qa_current_version");
        auto title = [&](int n) { return QString(current).replace("__version_number__", QString::number(n)); };
        // The current version is moved to label 0 and left out of its own place. With
        // current_version 1, V1 goes to label 0, V0 to label 1 and V2 to label 3, while label 2
        // stays hidden, hence "0,1,3". The title counts from 1 and so says 2.
        QTest::newRow("questions, current 1") << questions + "<found>1</found><explanation>E</explanation>"
                                                             "<analysed>12</analysed><current_version>1</current_version>"
                                                             + three
                                              << analysed << false << "" << "E" << "0,1,3" << title(2);
        // Without an analysed element the label still gets its wording and the blank after it,
        // with no number.
        QTest::newRow("questions, current 0") << questions + "<found>1</found><current_version>0</current_version>"
                                                     + three
                                              << spec("analysed_label") + " " << false << "" << "" << "0,2,3"
                                              << title(1);
        QTest::newRow("questions, current 2") << questions + "<found>1</found><current_version>2</current_version>"
                                                     + three
                                              << spec("analysed_label") + " " << false << "" << "" << "0,1,2"
                                              << title(3);
        // The versions are read upwards until one is missing. V0 is the current one and goes to
        // label 0, version_1 is not there, and so V2 is not reached although the reply holds it.
        QTest::newRow("questions, a version missing")
            << questions + "<found>1</found><current_version>0</current_version><version_0>V0</version_0>"
                           "<version_2>V2</version_2>"
            << spec("analysed_label") + " " << false << "" << "" << "0" << title(1);
        // No version has the number 7, so label 0 stays hidden, its title stays "-", and the three
        // versions all appear in their own places.
        QTest::newRow("questions, current out of range")
            << questions + "<found>1</found><current_version>7</current_version>" + three
            << spec("analysed_label") + " " << false << "" << "" << "1,2,3" << "-";
        // A value that is not a number reads as 0, so the outcome is the same as for current
        // version 0.
        QTest::newRow("questions, current not a number")
            << questions + "<found>1</found><current_version>x</current_version>" + three
            << spec("analysed_label") + " " << false << "" << "" << "0,2,3" << title(1);
        // When nothing was found the versions in the reply are ignored, and the message goes to
        // the explanation label instead of the analysed label that the summary uses.
        QTest::newRow("questions not found") << questions + "<found>0</found>" + three << "" << false << "" << not_found
                                             << "" << "-";
        // A reply for another target, without a target or for another folder has to leave the tab
        // untouched, even when its suffix and its contents would fit.
        QTest::newRow("target analysis") << "<target>analysis</target><folder>results</folder><suffix>_e</suffix>"
                                            "<found>1</found><analysed>12</analysed>"
                                         << "" << false << "" << "" << "" << "-";
        QTest::newRow("no target") << "<folder>results</folder><suffix>_0_0</suffix><found>1</found><report>R</report>"
                                   << "" << false << "" << "" << "" << "-";
        QTest::newRow("other folder") << "<target>content</target><folder>security</folder><found>1</found>"
                                      << "" << false << "" << "" << "" << "-";
    }

    void report_file()
    {
        QFETCH(QString, reply);
        QFETCH(QString, analysed);
        QFETCH(bool, summaries);
        QFETCH(QString, footers);
        QFETCH(QString, explanation);
        QFETCH(QString, versions);
        QFETCH(QString, title);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        page.data_available_slot("report_file", "<cmd>ed_report_request</cmd>" + reply);

        const bool qa = reply.contains("<folder>questions</folder>");
        // The two reports have separate analysed labels, and the reply's folder decides which one
        // the expected text belongs to.
        QCOMPARE((qa ? page.qa_area.analysed_label : page.report_area.analysed_label)->text(), analysed);
        for (results_summary_widgets* summary : page.result_summaries())
        {
            QCOMPARE(!summary->panel->isHidden(), summaries);
            // footers holds at most one id=text pair. Ids have three characters, so for 1_1 the
            // text starts at position 4, after the equals sign; a summary with another id is
            // expected to be empty.
            const QString expected = footers.startsWith(summary->button_id + "=")
                                         ? footers.mid(summary->button_id.size() + 1)
                                         : QString();
            QCOMPARE(summary->footer_label->text(), expected);
        }
        if (summaries)
        {
            QCOMPARE(page.report_area.current_all.percent_correct.value_label->text(), QString("55%"));
            QCOMPARE(page.report_area.all_versions_first.percent_correct.value_label->text(), QString("55%"));
            QCOMPARE(page.report_area.excluded_label->text(), spec("results_not_included") + " 2");
        }
        QCOMPARE(page.qa_area.explanation_label->text(), explanation);
        QCOMPARE(shown_versions(page), versions);
        QCOMPARE(page.qa_area.handle->title, title);
        if (versions.startsWith("0,"))
        {
            // The 1 added here is taken off again below, so label 0 must hold the V text with the
            // reply's own number: V1 for current_version 1, and V0 for the value that is not a
            // number. The row whose expected labels are just "0" does not come in here.
            const int current = bw_tag_record(reply).get_tag_int("current_version") + 1;
            QCOMPARE(page.qa_area.question_labels.at(0)->text(), html("V" + QString::number(current - 1)));
        }
    }

    // A report is shown as rich text exactly as it arrived, including markup that is not closed,
    // but links in it must not react: neither a detail footer nor a version label may open them.
    void reports_are_inert_html()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        const QString hostile = "<a href=\"file:///etc/passwd\">open</a><img src=\"http://127.0.0.1:1/x.png\">"
                                "<table><tr><td>unclosed";
        page.data_available_slot("report_file", "<target>content</target><folder>results</folder><suffix>_0_2"
                                                "</suffix><found>1</found><report>" + hostile + "</report>");
        QLabel* label = page.report_area.current_best.footer_label;
        QCOMPARE(label->text(), html(hostile));
        QCOMPARE(label->textFormat(), Qt::RichText);
        QVERIFY(!label->openExternalLinks());
        // Turning off openExternalLinks is not enough by itself, because a label with the link
        // flags set would still let the user activate a link and emit a signal for it. So the
        // mouse and keyboard flags have to be missing as well.
        QVERIFY(!(label->textInteractionFlags() & Qt::LinksAccessibleByMouse));
        QVERIFY(!(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard));
        for (QLabel* version : page.qa_area.question_labels)
            QVERIFY(!version->openExternalLinks() && !(version->textInteractionFlags() & Qt::LinksAccessibleByMouse));

        // A large report is shown whole.
        const QString big = QString(5 * 1024 * 1024, QLatin1Char('x'));
        page.data_available_slot("report_file", "<target>content</target><folder>results</folder><suffix>_1_0"
                                                "</suffix><found>1</found><report>" + big + "</report>");
        // The report has 5 * 1024 * 1024 = 5,242,880 characters; equal lengths, with the start and
        // end pieces counted in, show that nothing was cut off.
        QCOMPARE(page.report_area.all_versions_all.footer_label->text().size(), html(big).size());
    }

    void linked_user_groups()
    {
        content_page_fixture f;
        QWidget dock;
        // The window is placed by the widget with this object name: its position is later compared
        // with the (40, 50) given to the dock here.
        dock.setObjectName("bw_dock");
        dock.move(40, 50);
        // The page is on the heap because the test deletes it before the end to see the window go
        // with it. If a check fails earlier and leaves the function, the dock as its parent still
        // deletes it.
        auto* page = new bw_page_content(&dock, f.page_text(), QString());
        f.log_on(*page, 5);
        QSignalSpy messages(page, &bw_admin_page::msg_display);
        // No item has been opened yet, so the user gets a message and no window is made.
        page->show_linked_user_groups_slot();
        QCOMPARE(messages.count(), 1);
        QVERIFY(!page->linked_user_groups);

        auto group = [](const QString& name, const QString& linked) {
            user_group_entry entry;
            entry.name = name;
            entry.status = 1;
            entry.linked_content = linked;
            return entry;
        };
        // An item counts as linked when its whole id stands in the list. c-exam1 is also the
        // beginning of c-exam10, so a plain text search for the id would wrongly list the second
        // group. The matches keep the order of the group list.
        page->user_group_list = {group("Links it", "<c>c-exam1</c><c>c-survey1</c>"),
                                 group("Links a longer id", "<c>c-exam10</c>"),
                                 group("Links nothing", QString()), group("Links it too", "<c>c-exam1</c>")};
        page->view_button_slot("c-exam1");
        page->show_linked_user_groups_slot();
        QPointer<QListWidget> window = page->linked_user_groups.data();
        QVERIFY(window);
        // The page is the window's parent, which makes it the owner, yet the list is a window of
        // its own and not a part of the page's layout.
        QCOMPARE(window->parentWidget(), static_cast<QWidget*>(page));
        QVERIFY(window->isWindow());
        QCOMPARE(window->pos(), QPoint(40, 50));
        QCOMPARE(window->count(), 2);
        QCOMPARE(window->item(0)->text(), QString("Links it"));
        QCOMPARE(window->item(1)->text(), QString("Links it too"));
        QCOMPARE(window->windowTitle(), spec("individual_sug_title") + " Exam one");

        // Showing another item hides it; asked again, it is the same window refilled.
        page->view_button_slot("c-lesson1");
        QVERIFY(window->isHidden());
        page->show_linked_user_groups_slot();
        QCOMPARE(page->linked_user_groups.data(), window.data());
        // No group links that one: the window says so, in a line that cannot be picked.
        QCOMPARE(window->count(), 1);
        QVERIFY(!spec("individual_sug_none").isEmpty());
        QCOMPARE(window->item(0)->text(), spec("individual_sug_none"));
        QCOMPARE(window->item(0)->flags(), Qt::NoItemFlags);

        // It goes with the page.
        delete page;
        QVERIFY(window.isNull());
    }

    // The selection numbers are those of select_in_tree. The options belong to the next version,
    // so the editor's controls show them while that version or one of its screens is selected. The
    // other push tests reuse these rows and work out from the selection what they expect.
    void editor_option_pushes_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing selected") << 0 << false;
        QTest::newRow("next version") << 1 << true;
        QTest::newRow("a screen") << 2 << true;
        QTest::newRow("a published version") << 4 << false;
    }

    // The pushes run one after another on the same editor, so each step starts from the state the
    // last one left. The records must take the change whatever is selected; the controls follow
    // only where the shown column says so.
    void editor_option_pushes()
    {
        QFETCH(int, selection);
        QFETCH(bool, shown);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page, "<options_and_buttons><show_unfinished_menu>1</show_unfinished_menu>"
                           "<raise_issue_option>1</raise_issue_option></options_and_buttons>");
        bw_edit& editor = *page.editor;
        QCOMPARE(editor.tree->topLevelItemCount(), 3);
        select_in_tree(editor, selection);
        QCOMPARE(page.selected_tree_item_kind(), selection);
        QSignalSpy queued(&editor, &bw_edit::add_change_to_content_record_queue);
        // Sent by the editor and waiting: the echo confirms it, whatever the tree shows.
        editor.unconfirmed_settings = {{"options_and_buttons.mark_button", "1"}, {"cuid", "x-1"}};

        push(page, "options_and_buttons.mark_button", "<options_and_buttons><mark_button>1</mark_button>"
                                                       "</options_and_buttons>");
        // The echo of mark_button takes its own entry off the waiting list and leaves the cuid
        // entry, which has not been echoed yet.
        QCOMPARE(editor.unconfirmed_settings.size(), 1);
        QCOMPARE(editor.unconfirmed_settings.first().first, QString("cuid"));
        // Comparing with shown checks both directions: the box is ticked where the options are on
        // view and stays unticked elsewhere.
        QCOMPARE(editor.control_mark_button.check_box->isChecked(), shown);
        // The page's list and the editor hold the record separately, so both have to be brought up
        // to date; otherwise one would go on working with the old value.
        QCOMPARE(page.content_list.at(page.current_index).record.get_tag("options_and_buttons.mark_button"),
                 QString("1"));
        QCOMPARE(editor.content_record.get_tag("options_and_buttons.mark_button"), QString("1"));

        push(page, "options_and_buttons.forward_only", "<options_and_buttons><forward_only>1</forward_only>"
                                                        "</options_and_buttons>");
        if (shown)
        {
            // Forward only rules out the unfinished menu and the raise issue option: their boxes
            // are disabled, and the menu's tick is taken away although the record still has 1 for
            // it.
            QVERIFY(editor.forward_only.check_box->isChecked());
            QVERIFY(!editor.control_unfinished_menu.check_box->isEnabled());
            QVERIFY(!editor.control_unfinished_menu.check_box->isChecked());
            QVERIFY(!editor.control_raise_issue_option.check_box->isEnabled());
        }
        push(page, "options_and_buttons.forward_only", "<options_and_buttons><forward_only>0</forward_only>"
                                                        "</options_and_buttons>");
        if (shown)
        {
            // Both ticks come back because the record kept its 1 for the two options while forward
            // only was on; the boxes are filled from the record again, not from what they last
            // showed.
            QVERIFY(editor.control_unfinished_menu.check_box->isEnabled());
            QVERIFY(editor.control_unfinished_menu.check_box->isChecked());
            QVERIFY(editor.control_raise_issue_option.check_box->isEnabled());
            QVERIFY(editor.control_raise_issue_option.check_box->isChecked());
        }
        push(page, "options_and_buttons.show_unfinished_menu",
             "<options_and_buttons><show_unfinished_menu>0</show_unfinished_menu></options_and_buttons>");
        if (shown)
        {
            // The raise issue option depends on the unfinished menu. Its own value in the record
            // is still 1, yet with the menu off its box is disabled and unticked.
            QVERIFY(!editor.control_unfinished_menu.check_box->isChecked());
            QVERIFY(!editor.control_raise_issue_option.check_box->isEnabled());
            QVERIFY(!editor.control_raise_issue_option.check_box->isChecked());
        }

        // For a selection outside the next version the flag starts as true and has to stay true
        // after the push of 0, which shows that the editor was left alone.
        editor.show_ticks = !shown;
        push(page, "options_and_buttons.show_ticks", "<options_and_buttons><show_ticks>0</show_ticks>"
                                                      "</options_and_buttons>");
        QCOMPARE(editor.show_ticks, !shown);
        push(page, "options_and_buttons.show_percent_or_score",
             "<options_and_buttons><show_percent_or_score></show_percent_or_score></options_and_buttons>");
        // An empty value stands for the default, which is 2 here, and not for 0.
        if (shown)
            QCOMPARE(editor.percent_or_score, 2);
        push(page, "options_and_buttons.custom_results_template",
             "<options_and_buttons><custom_results_template>Well done</custom_results_template></options_and_buttons>");
        QCOMPARE(editor.custom_results_template->toPlainText() == "Well done", shown);
        push(page, "options_and_buttons.results_template",
             "<options_and_buttons><results_template>1</results_template></options_and_buttons>");
        // With results_template at 1 the box for the author's own text is hidden; the text pushed
        // just before stays in the record.
        if (shown)
            QVERIFY(editor.custom_results_template->isHidden());

        // Nothing that the pushes wrote counts as an edit of the author's.
        QCOMPARE(queued.count(), 0);
        QVERIFY(page.change_queue.isEmpty());
    }

    void editor_selection_and_cuid_pushes_data()
    {
        editor_option_pushes_data();
    }

    void editor_selection_and_cuid_pushes()
    {
        QFETCH(int, selection);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page);
        bw_edit& editor = *page.editor;
        select_in_tree(editor, selection);
        QSignalSpy queued(&editor, &bw_edit::add_change_to_content_record_queue);

        push(page, "random_select_number", "<random_select_number>7</random_select_number>");
        // Narrower than the options: the random selection controls follow a push only while the
        // next version itself is selected, and one of its screens is not enough.
        QCOMPARE(editor.random_select_number.spin_box->value() == 7, selection == 1);
        push(page, "screen_selection_type", "<screen_selection_type>1</screen_selection_type>");
        QCOMPARE(editor.randomly_select_screens.radio_button->isChecked(), selection == 1);
        push(page, "screen_selection_type", "<screen_selection_type>0</screen_selection_type>");
        if (selection == 1)
        {
            // Going back to all screens also disables the number and sets it to 0, although 7 was
            // pushed before and nothing has been pushed for the number since.
            QVERIFY(editor.show_all_screens.radio_button->isChecked());
            QVERIFY(!editor.random_select_number.spin_box->isEnabled());
            QCOMPARE(editor.random_select_number.spin_box->value(), 0);
        }

        // The cuid renames the next version's screens whatever is selected; the tree only for the next version.
        QTreeWidgetItem* first = editor.tree->topLevelItem(0)->child(0);
        // A text that the editor would not write itself, so it can be seen whether the push wrote
        // the row anew.
        first->setText(0, "stale");
        push(page, "cuid", "<cuid>XY</cuid>");
        QCOMPARE(editor.cuid.line_edit->text(), QString("XY"));
        for (const QPointer<bw_screen>& screen : editor.version_list.first().screens)
            QCOMPARE(screen->label.left(3), QString("XY "));
        // The tree row shows the screen's number without the cuid, so a rewritten row reads 001,
        // the screen_id of s-1, while the screen's label starts with the new cuid and a blank.
        QCOMPARE(first->text(0), selection == 1 ? QString("001") : QString("stale"));
        QCOMPARE(queued.count(), 0);
    }

    void editor_version_pushes_data()
    {
        editor_option_pushes_data();
    }

    void editor_version_pushes()
    {
        QFETCH(int, selection);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page);
        bw_edit& editor = *page.editor;
        select_in_tree(editor, selection);

        // current_version ticks the published version of that number, whatever is selected.
        push(page, "current_version", "<current_version>1</current_version>");
        // The exam was opened with current_version 0, so a push that was ignored would be seen
        // here.
        QCOMPARE(editor.current_version, 1);
        QCOMPARE(editor.tree->topLevelItem(1)->checkState(0), Qt::Checked);
        QCOMPARE(editor.tree->topLevelItem(2)->checkState(0), Qt::Unchecked);

        // A version element without the instigator leaves the editor as it is.
        QTreeWidgetItem* next = editor.tree->topLevelItem(0);
        push(page, "version2", "<version2><version_name>Third</version_name></version2>");
        // The same row object as before the push, not just an equal one: the tree was not filled
        // anew, so the author's selection and any open rows are kept.
        QCOMPARE(editor.tree->topLevelItem(0), next);
        QCOMPARE(editor.tree->topLevelItemCount(), 3);

        // With it, the editor opens the item again and lists the new version.
        push(page, "version2", "<version2><version_name>Third</version_name><version_instigator>u-1</version_instigator>"
                               "</version2>");
        // The next version and now three published ones. The rows may have been made anew by this,
        // so pointers taken before the push should not be used after it.
        QCOMPARE(editor.tree->topLevelItemCount(), 4);
        QVERIFY(page.change_queue.isEmpty());
    }

    void editor_category_pushes_data()
    {
        editor_option_pushes_data();
    }

    void editor_category_pushes()
    {
        QFETCH(int, selection);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page);
        bw_edit& editor = *page.editor;
        select_in_tree(editor, selection);
        QSignalSpy queued(&editor, &bw_edit::add_change_to_content_record_queue);
        const bool next_or_screen = selection == 1 || selection == 2;
        // A table has no item for a cell that was not filled or a row that does not exist. Such a
        // cell reads as empty, so the checks below also work on an empty table.
        auto first_cell = [](QTableWidget* table, int column) {
            QTableWidgetItem* item = table->item(0, column);
            return item ? item->text() : QString();
        };
        push(page, "bwcats", "<bwcats><cat_list>k1,k2</cat_list><k1><cat_name>Safety</cat_name><s_list></s_list></k1>"
                             "<k2><cat_name>Speed</cat_name><s_list></s_list></k2></bwcats>");
        // The nested value is in the editor's record for every selection; only the tables depend
        // on what is selected.
        QCOMPARE(editor.content_record.get_tag("bwcats.k2.cat_name"), QString("Speed"));
        QCOMPARE(first_cell(editor.categories_table, 1) == "Safety", next_or_screen);

        push(page, "pass_rules", "<pass_rules><rule_list>r1</rule_list><r1><rule_type>1</rule_type></r1></pass_rules>");
        // The pushed rule has nothing but its type, and its row must still show a text in the
        // first column.
        QCOMPARE(!first_cell(editor.results_rules_table, 0).isEmpty(), next_or_screen);
        QCOMPARE(queued.count(), 0);
        QVERIFY(page.change_queue.isEmpty());
    }

    // A colleague's value pushed over an unsent edit of a results rule or a
    // category is told as the tables show them: the column's title, the rule
    // by its text or else its condition, the category by its name (on a
    // clash on the name itself, the name it had before) or else its number,
    // and the value as the cell reads; never a record key.
    void clash_is_told_as_the_tables_show_it_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QStringList>("told");
        // edited is this person's unsent value and pushed the colleague's. Values are told as the
        // table reads them, so the pushed comparison 2 has to appear as "greater than".
        QTest::newRow("rule comparison") << "pass_rules.r-1.comp" << "4" << "2"
                                         << QStringList{"Comparison of the results rule \"Well done\"", "\"greater than\""};
        QTest::newRow("rule category") << "pass_rules.r-1.cat" << "k2" << "k1"
                                       << QStringList{"Category of the results rule \"Well done\"", "\"Safety\""};
        QTest::newRow("rule type") << "pass_rules.r-1.rule_type" << "0" << "1" << QStringList{"\"the score\""};
        QTest::newRow("rule retry") << "pass_rules.r-1.try_again" << "2" << "1" << QStringList{"\"Offer a retry\""};
        // An outcome is stored as a level number and told by that level's description: 2 is
        // level_2, which open_exam's record calls Merit.
        QTest::newRow("rule outcome") << "pass_rules.r-1.level" << "0" << "2"
                                      << QStringList{"Outcome of the results rule", "\"Merit\""};
        // The row as this person's table shows it, with the number typed.
        QTest::newRow("rule without a text")
            << "pass_rules.r-2.num" << "20" << "30"
            << QStringList{"Number of the results rule \"If the score in Safety greater than 20\"", "\"30\""};
        // All the rules: each by its name, or by its place where the value holds none.
        // (Both changed the first rule's number: a clash, not a merge.)
        QTest::newRow("all rules") << "pass_rules" << "<rule_list>r-1</rule_list><r-1><num>60</num><text>Well done</text></r-1>"
                                   << "<rule_list>r-1,r-3</rule_list><r-1><text>Well done</text></r-1>"
                                   << QStringList{"Results rules to \"Well done, results rule 2\""};
        QTest::newRow("category type") << "bwcats.k1.cat_type" << "1" << "3"
                                       << QStringList{"Type of the category \"Safety\"", "\"Grouping only\""};
        // The clash is on the name itself, so neither Speedy nor Pace can tell which category is
        // meant; the record's earlier name, Speed, does.
        QTest::newRow("category name") << "bwcats.k2.cat_name" << "Speedy" << "Pace"
                                       << QStringList{"Name of the category \"Speed\"", "\"Pace\""};
    }

    void clash_is_told_as_the_tables_show_it()
    {
        QFETCH(QString, key);
        QFETCH(QString, edited);
        QFETCH(QString, pushed);
        QFETCH(QStringList, told);
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        // Rule r-1 has a text and is told by it. Rule r-2 has none and is told by its condition,
        // put together from its fields: type 1 is the score, category k1 is Safety and comparison
        // 2 is greater than. Its number is 10 in the record, but the notice must say 20, the value
        // this person typed and has not sent yet.
        open_exam(f, page,
                  "<pass_category><level_1><result_description>Pass</result_description></level_1>"
                  "<level_2><result_description>Merit</result_description></level_2></pass_category>"
                  "<pass_rules><rule_list>r-1,r-2</rule_list><r-1><level>1</level><cat>0</cat><comp>3</comp>"
                  "<num>50</num><text>Well done</text></r-1><r-2><rule_type>1</rule_type><level>2</level><cat>k1</cat>"
                  "<comp>2</comp><num>10</num><text></text></r-2></pass_rules>"
                  "<bwcats><cat_list>k1,k2</cat_list><k1><cat_name>Safety</cat_name><cat_type>0</cat_type></k1>"
                  "<k2><cat_name>Speed</cat_name><cat_type>0</cat_type></k2></bwcats>");
        // The edit has to be waiting in the queue before the push arrives, since a clash is a push
        // for a value that still has an unsent change.
        page.add_change_to_queue(QStringLiteral("c-exam9"), key, edited);
        QCOMPARE(page.change_queue.size(), 1);
        QSignalSpy said(&page, &bw_admin_page::notice_display);
        bw_tag_record data;
        // Setting a dotted key builds the nested elements around the value, which is the form push
        // expects for its data.
        data.set_tag(key, pushed);
        push(page, key, data.data);
        QCOMPARE(said.size(), 1);
        const QString notice = said.first().first().toString();
        for (const QString& part : told)
            QVERIFY2(notice.contains(part), qPrintable(notice));
        // The keys by which the record finds its rules and categories mean nothing to the user, so
        // none of them may turn up in the notice, whichever row is running.
        for (const char* code : {"pass_rules", "bwcats", "r-1", "r-2", "k1", "k2"})
            QVERIFY2(!notice.contains(QLatin1String(code)), qPrintable(notice));
    }

    void content_download_reaches_the_editor()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page);
        QSignalSpy messages(&page, &bw_admin_page::msg_display);
        // The reply names the item it is for. One for an item that is not open must pass without a
        // message; the same reply for c-exam9 gives one.
        page.data_available_slot("content_download", "<cmd>ed_content_download</cmd><cid>c-other</cid><version>1</version>");
        QCOMPARE(messages.count(), 0);
        page.data_available_slot("content_download", "<cmd>ed_content_download</cmd><cid>c-exam9</cid><version>1</version>");
        QCOMPARE(messages.count(), 1);
        // Checked before the comparison, because a text missing from the editor's own texts would
        // be empty on both sides and pass unnoticed.
        QVERIFY(!messages.first().first().toString().isEmpty());
        QCOMPARE(messages.first().first().toString(), page.editor->spec.get_tag("publish.download_arrived"));
    }

    void pictures()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        page.server_connection = true;
        f.log_on(page, 5);
        page.view_button_slot("c-exam1");
        page.tab_widget->setCurrentIndex(4);
        page.resize(1280, 900);
        page.show();
        // The page has to be on screen before anything is measured or grabbed, as the sizes of the
        // splitter and the viewport are settled when it is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QString figure = "<percent_correct><figure>64%</figure><bar>6400</bar></percent_correct>"
                               "<pass_rate><figure>71%</figure><bar>7100</bar></pass_rate>"
                               "<num_results>28</num_results>"
                               "<explanation>Every attempt of the current version</explanation>";
        QString summary = "<target>content</target><folder>results</folder><suffix>_e</suffix><found>1</found>"
                          "<analysed>28</analysed><results_not_included>3</results_not_included>";
        for (const char* versions : {"current_version", "all_versions"})
        {
            QString attempts;
            // Both values go into one arg call, which replaces the markers in a single pass, so
            // the percent signs in the figures are not taken for markers. %1 is used twice, for
            // the opening and the closing tag.
            for (const char* kind : {"all_attempts", "latest_attempts", "best_attempts", "first_attempts"})
                attempts += QString("<%1>%2</%1>").arg(QLatin1String(kind), figure);
            summary += QString("<%1>%2</%1>").arg(QLatin1String(versions), attempts);
        }
        // The report is chosen before its reply is fed in: choosing brings up its page and writes
        // the retrieving text, which would otherwise overwrite what the reply had filled in.
        page.results_report_combo->setCurrentIndex(1);
        page.data_available_slot("report_file", summary);
        // The animations are moved straight to their end, so the picture shows the final state and
        // does not depend on how fast the machine is.
        page.results_animation_group->setCurrentTime(page.results_animation_group->duration());
        const QString folder = BW_SCREENSHOT_DIR;
        QDir().mkpath(folder);
        QApplication::processEvents();
        // With eight filled summaries the report must be taller than the area it is seen through,
        // so that it scrolls and the panels are not squeezed to fit.
        QVERIFY(page.report_splitter->height() > page.report_scroll_area->viewport()->height());
        QVERIFY(page.grab().save(folder + "/content_results_summary.png"));

        page.results_report_combo->setCurrentIndex(2);
        // current_version 1 makes the second table the current one: it goes into label 0 under a
        // title with the number 2, and version_0 follows in label 1.
        page.data_available_slot("report_file", "<target>content</target><folder>questions</folder><suffix>_e</suffix>"
                                                "<found>1</found><analysed>28</analysed><explanation>Share of correct "
                                                "answers per question</explanation><current_version>1</current_version>"
                                                "<version_0><table><tr><td>Q1</td><td>40%</td></tr></table></version_0>"
                                                "<version_1><table><tr><td>Q1</td><td>62%</td></tr></table></version_1>");
        QApplication::processEvents();
        QVERIFY(page.grab().save(folder + "/content_results_questions.png"));
    }

    // The screens tab holds the real editor: the opened exam's versions with
    // its screens under the next version, the first one shown.
    void screens_tab_picture()
    {
        content_page_fixture f;
        bw_page_content page(nullptr, f.page_text(), QString());
        open_exam(f, page);
        bw_edit& editor = *page.editor;
        QCOMPARE(page.tab_widget->widget(3), static_cast<QWidget*>(&editor));
        QCOMPARE(editor.tree->topLevelItemCount(), 3);
        QTreeWidgetItem* next_version = editor.tree->topLevelItem(0);
        QCOMPARE(next_version->childCount(), 2);
        page.tab_widget->setCurrentIndex(3);
        // Unlike in select_in_tree the tree's signals are not held here, so the editor reacts as
        // it would to a click and shows the chosen screen.
        editor.tree->setCurrentItem(next_version->child(0));
        page.resize(1280, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        const QString folder = BW_SCREENSHOT_DIR;
        QDir().mkpath(folder);
        QVERIFY(page.grab().save(folder + "/content_screens_tab.png"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the code that
// moc generates for it has to be included at the end; without it the program would not link.
QTEST_MAIN(tst_content_results)
#include "tst_content_results.moc"
