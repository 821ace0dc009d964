/*
 * Drives the analysis page without a server: choices and clicks go in through the page's own
 * widgets, outgoing commands are caught by a signal spy, and replies are handed straight to
 * data_available_slot as tagged text. The set-up step reads the installed specification and fills
 * a small content table in a temporary folder, and the later tests only read these two. Each test
 * function then builds a fresh page and calls set_up_for_user before it expects any command or
 * reply to work. Expected labels are looked up in the same specification the page was built from,
 * so a change of wording there does not break the tests.
 */
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "bw_page_analysis.h"
#include "bw_push_button.h"
#include "bw_splitter_handle.h"
#include "bw_table.h"

// Qt Test calls initTestCase first and then the private slots in the order they are declared, each
// with its _data function just before it, so spec and content are ready even while the rows are
// built.
class tst_bw_page_analysis : public QObject
{
    Q_OBJECT

private:
    // The analysis_spec part of the installed specification: given to every page as its set-up and
    // read by text() for the expected labels.
    QString spec;
    // Declared before content on purpose: members are destroyed in reverse order, so the table
    // goes before the folder holding its files is removed.
    QTemporaryDir folder;
    // Owned here and lent to the pages as a raw pointer. The pages are locals of the test
    // functions, so the table outlives them.
    std::unique_ptr<bw_table> content;

    // Builds one content record. The accounts argument is a ready-made list of <a>id</a> elements,
    // and nothing is escaped, so the values must not contain tags that would upset the record.
    static QString item(QString bwid, QString name, int c_type, int status, QString accounts)
    {
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>") + name +
               QStringLiteral("</name><c_type>") + QString::number(c_type) + QStringLiteral("</c_type><status>") +
               QString::number(status) + QStringLiteral("</status><account_id>") + accounts +
               QStringLiteral("</account_id>");
    }

    // Reads the data behind the entries, not the text shown, so the expected lists hold record ids
    // and "none" whatever the entries look like on screen.
    static QStringList choices(QComboBox* box)
    {
        QStringList data;
        for (int i = 0; i < box->count(); ++i)
            data << box->itemData(i).toString();
        return data;
    }

    static QStringList tab_texts(bw_page_analysis& page)
    {
        QStringList texts;
        for (int i = 0; i < page.count(); ++i)
            texts << page.tabText(i);
        return texts;
    }

    // Parses the specification again on each call; it gives useful labels only after initTestCase
    // has filled spec.
    QString text(QString key) const { return bw_tag_record(spec).get_tag(key); }

    // One block of summary figures in which only percent_correct varies: figures(80) gives the
    // figure "80%" and the bar 80, while the pass rate stays 75 and the result count 12. A bar
    // value therefore tells which block it came from.
    static QString figures(int percent)
    {
        return QStringLiteral("<percent_correct><figure>") + QString::number(percent) +
               QStringLiteral("%</figure><bar>") + QString::number(percent) +
               QStringLiteral("</bar></percent_correct><pass_rate><figure>75%</figure><bar>75</bar></pass_rate>"
                              "<num_results>12</num_results>");
    }

private slots:
    void initTestCase()
    {
        bw_tag_record installed;
        // A failed check in initTestCase makes Qt Test skip the test functions, so a missing
        // specification shows up once here and not as a failure in each of them.
        QVERIFY(installed.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt")));
        spec = installed.get_tag(QStringLiteral("analysis_spec"));
        QVERIFY(!spec.isEmpty());
        content = std::make_unique<bw_table>(nullptr, folder.path() + QStringLiteral("/content/"), 100,
                                             QStringLiteral("c"), encryption_plain, true);
        // Each record probes one rule of the choice list. c4 and c5 have content types that must
        // not be offered, c6 and c7 have status 0 and -1, which must not be offered either, while
        // c2 shows that status 2 is. The names "alpha" and "Alpha" test the order, and acc10
        // begins with acc1 to catch an account match made on a prefix.
        for (const QString& record :
             {item(QStringLiteral("c1"), QStringLiteral("alpha"), 1, 1, QStringLiteral("<a>acc1</a>")),
              item(QStringLiteral("c2"), QStringLiteral("Alpha"), 2, 2, QStringLiteral("<a>acc2</a>")),
              item(QStringLiteral("c3"), QStringLiteral("Beta"), 3, 1, QStringLiteral("<a>any_account</a>")),
              item(QStringLiteral("c4"), QStringLiteral("Course"), 4, 1, QStringLiteral("<a>acc1</a>")),
              item(QStringLiteral("c5"), QStringLiteral("Message"), 5, 1, QStringLiteral("<a>acc1</a>")),
              item(QStringLiteral("c6"), QStringLiteral("Inactive"), 1, 0, QStringLiteral("<a>acc1</a>")),
              item(QStringLiteral("c7"), QStringLiteral("Deleted"), 1, -1, QStringLiteral("<a>acc1</a>")),
              item(QStringLiteral("c8"), QStringLiteral("Other prefix"), 1, 1, QStringLiteral("<a>acc10</a>"))})
            QVERIFY(!content->write_record(record).isEmpty());
    }

    void content_choices_data()
    {
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QStringList>("offered");
        // The order is case-sensitive by name: Alpha (c2), Beta (c3), Other prefix (c8), then
        // alpha (c1), because capitals sort before small letters. The account passed in is acc1,
        // yet c2 of acc2 is offered, so this user type is not limited by account.
        QTest::newRow("database manager sees every item")
            << 4 << QStringList{QStringLiteral("none"), QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c8"),
                                QStringLiteral("c1")};
        // c3 is offered through any_account and c1 through acc1. c2 belongs to acc2, and c8 to
        // acc10, which must not count as acc1.
        QTest::newRow("tutor sees the own account's and any account's")
            << 2 << QStringList{QStringLiteral("none"), QStringLiteral("c3"), QStringLiteral("c1")};
    }

    void content_choices()
    {
        QFETCH(int, user_type);
        QFETCH(QStringList, offered);
        bw_page_analysis page(nullptr, spec);
        // The spy is attached before set_up_for_user, so a command sent while the lists are being
        // filled would be caught as well.
        QSignalSpy sent(&page, &bw_page_analysis::call_to_connection_signal);
        page.set_up_for_user(QString(), QStringLiteral("<account_id>acc1</account_id>"), user_type, content.get());
        QCOMPARE(choices(page.results.report_choice), offered);
        QCOMPARE(choices(page.questions.report_choice), offered);
        // The security reports are a fixed list, the same for both user types, and do not depend
        // on the content table.
        QCOMPARE(choices(page.security_choice),
                 (QStringList{QStringLiteral("none"), QStringLiteral("Cancellations"), QStringLiteral("Rapid_Retakes")}));
        QVERIFY(sent.isEmpty());
        // Cleared: blocked, one empty choice each, nothing sent.
        page.clear_page();
        QCOMPARE(choices(page.results.report_choice), QStringList{QStringLiteral("none")});
        QVERIFY(sent.isEmpty());
    }

    void tabs_and_links_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("user_type");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("links");
        const QString results = text(QStringLiteral("results_tab_label"));
        const QString questions = text(QStringLiteral("qa_tab_label"));
        const QString security = text(QStringLiteral("security_tab_label"));
        const QString database = text(QStringLiteral("database_tab_label"));
        // Without settings the page falls back on its own levels: user type 2 gets all four tabs,
        // user type 1 loses the database tab, and both keep the links.
        QTest::newRow("no settings, tutor") << QString() << 2
                                            << QStringList{results, questions, security, database} << true;
        QTest::newRow("no settings, candidate") << QString() << 1 << QStringList{results, questions, security}
                                                << true;
        // Each setting is the lowest user type allowed, so 3 shuts out a user of type 2. Only the
        // results tab, which has no setting in this row, is left.
        QTest::newRow("everything above a tutor")
            << QStringLiteral("<reports><show_question_analysis>3</show_question_analysis><show_security_reports>3"
                              "</show_security_reports><show_database_analysis>3</show_database_analysis>"
                              "<show_individual_links>3</show_individual_links></reports>")
            << 2 << QStringList{results} << false;
    }

    void tabs_and_links()
    {
        QFETCH(QString, settings);
        QFETCH(int, user_type);
        QFETCH(QStringList, tabs);
        QFETCH(bool, links);
        bw_page_analysis page(nullptr, spec);
        page.show();
        page.set_up_for_user(settings, QString(), user_type, content.get());
        QCOMPARE(tab_texts(page), tabs);
        for (results_summary_widgets* summary : page.summaries())
        {
            // isHidden() tells whether the widget itself was hidden, whereas isVisible() would
            // also be false because of a hidden parent or a tab that is not in front.
            QCOMPARE(!summary->results_button->isHidden(), links);
            QVERIFY(summary->panel->isHidden());
        }
        // A later user of higher rights gets the tabs back, after the others.
        page.set_up_for_user(QString(), QString(), 5, content.get());
        // Set-up can be repeated on the same page: in the third row this goes from one tab back to
        // four, so removed tabs must be kept and not deleted.
        QCOMPARE(page.count(), 4);
        QCOMPARE(page.tabText(0), text(QStringLiteral("results_tab_label")));
    }

    // Checks the exact commands sent for the choices and buttons, then that "none" sends nothing.
    // The order of the steps matters, since the spy's list is compared as a sequence.
    void commands()
    {
        bw_page_analysis page(nullptr, spec);
        QSignalSpy sent(&page, &bw_page_analysis::call_to_connection_signal);
        // Blocked until set up.
        page.results.report_choice->addItem(QStringLiteral("x"), QStringLiteral("c1"));
        page.results.report_choice->setCurrentIndex(page.results.report_choice->count() - 1);
        QVERIFY(sent.isEmpty());
        page.set_up_for_user(QString(), QString(), 5, content.get());

        // Looked up by id because the position in the list follows the names. This choice also
        // sets the content that the results button on the next line asks for.
        page.results.report_choice->setCurrentIndex(page.results.report_choice->findData(QStringLiteral("c3")));
        // The summaries run in two groups of four and the suffix names group and place: index 2
        // gives _0_2, and index 7 would give _1_3.
        page.summaries().at(2)->results_button->click();
        page.questions.report_choice->setCurrentIndex(page.questions.report_choice->findData(QStringLiteral("c1")));
        page.security_choice->setCurrentIndex(1);
        // Entry 2 stands for Users_without_Results, whose command carries an extra no_account
        // element that the other four commands do not have.
        page.database_choice->setCurrentIndex(2);
        QStringList commands;
        // qAsConst keeps the loop from detaching, and so copying, the spy's list.
        for (const QList<QVariant>& call : qAsConst(sent))
        {
            commands << call.at(0).toString();
            QCOMPARE(call.at(1).toInt(), 20000);
        }
        QCOMPARE(commands,
                 (QStringList{
                     QStringLiteral("<cmd>report_request</cmd><folder>results</folder><c_bwid>c3</c_bwid><suffix>_e</suffix><target>reports</target>"),
                     QStringLiteral("<cmd>report_request</cmd><folder>results</folder><c_bwid>c3</c_bwid><suffix>_0_2</suffix><target>reports</target>"),
                     QStringLiteral("<cmd>report_request</cmd><folder>questions</folder><c_bwid>c1</c_bwid><suffix>_e</suffix><target>reports</target>"),
                     QStringLiteral("<cmd>report_request</cmd><folder>security</folder><c_bwid>Cancellations</c_bwid><target>reports</target>"),
                     QStringLiteral("<cmd>report_request</cmd><folder>db</folder><c_bwid>Users_without_Results</c_bwid><no_account>1</no_account><target>reports</target>")}));
        // While a reply is awaited, the heading and the footer of the summary whose button was
        // clicked both show the retrieving text.
        QCOMPARE(page.results.title_label->text(), text(QStringLiteral("retrieving_report")));
        QCOMPARE(page.summaries().at(2)->footer_label->text(), text(QStringLiteral("retrieving_report")));

        // "none" sends nothing and empties the header.
        sent.clear();
        // Planted so that the empty label checked below proves the choice of "none" cleared it,
        // and not that it had been empty all along.
        page.results.analysed_label->setText(QStringLiteral("old"));
        page.results.report_choice->setCurrentIndex(0);
        page.security_choice->setCurrentIndex(0);
        QVERIFY(sent.isEmpty());
        QVERIFY(page.results.title_label->text().isEmpty());
        QVERIFY(page.results.analysed_label->text().isEmpty());
        QVERIFY(page.security_view->toPlainText().isEmpty());
        // With "none" chosen the results buttons ask for nothing.
        page.results.content_id.clear();
        // The content id is emptied by hand just above, so this checks the button's answer to an
        // empty id on its own, apart from what choosing "none" does.
        page.summaries().at(0)->results_button->click();
        QVERIFY(sent.isEmpty());
    }

    // Follows the results tab through its replies: a summary found, single reports found and not
    // found, a summary not found, and a reply meant for another target.
    void summary_reply()
    {
        bw_page_analysis page(nullptr, spec);
        page.set_up_for_user(QString(), QString(), 5, content.get());
        page.results.report_choice->setCurrentIndex(page.results.report_choice->findData(QStringLiteral("c3")));
        // Set after the choice was made, so it is the summary reply that has to clear it.
        page.summaries().at(1)->footer_label->setText(QStringLiteral("an old report"));
        QString reply = QStringLiteral("<cmd>ed_report_request</cmd><target>reports</target><folder>results</folder>"
                                       "<suffix>_e</suffix><found>1</found><name>Beta exam</name><analysed>12</analysed>"
                                       "<results_not_included>3</results_not_included><current_version>");
        // Every block has its own percentage, so a mix-up between them would show. The
        // all_versions part holds only all_attempts; the panels must appear even where the figures
        // are absent.
        reply += QStringLiteral("<all_attempts>") + figures(80) + QStringLiteral("</all_attempts><latest_attempts>") +
                 figures(70) + QStringLiteral("</latest_attempts><best_attempts>") + figures(90) +
                 QStringLiteral("</best_attempts><first_attempts>") + figures(60) +
                 QStringLiteral("</first_attempts></current_version><all_versions><all_attempts>") + figures(50) +
                 QStringLiteral("</all_attempts></all_versions>");
        page.data_available_slot(QStringLiteral("report_file"), reply);
        QCOMPARE(page.results.title_label->text(), QStringLiteral("Beta exam"));
        QCOMPARE(page.results.analysed_label->text(), text(QStringLiteral("analysed_label")) + QStringLiteral(" 12"));
        QCOMPARE(page.results.excluded_label->text(),
                 text(QStringLiteral("results_not_included")) + QStringLiteral(" 3"));
        for (results_summary_widgets* summary : page.summaries())
            QVERIFY(!summary->panel->isHidden());
        QVERIFY(page.summaries().at(1)->footer_label->text().isEmpty());
        // The bars move to their values by animation. Jumping to the end of the group gives the
        // final values at once, without waiting: summary 2 is best_attempts of the current
        // version, hence 90.
        QCOMPARE(page.animation_group->state(), QAbstractAnimation::Running);
        page.animation_group->setCurrentTime(page.animation_group->totalDuration());
        QCOMPARE(page.summaries().at(2)->percent_correct.bar->value(), 90);

        page.resize(900, 1400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Saving a picture does not create missing folders, so the folder is made first.
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        page.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/analysis_results.png"));

        // An individual report lands under its summary; one not found says so.
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>results</folder><suffix>_1_3</suffix>"
                                                "<found>1</found><report>Anna: 80%</report>"));
        // The suffix _1_3 leads to summary 1 * 4 + 3 = 7. The report text is placed between the
        // specification's html_start and html_end.
        QCOMPARE(page.summaries().at(7)->footer_label->text(),
                 text(QStringLiteral("html_start")) + QStringLiteral("Anna: 80%") + text(QStringLiteral("html_end")));
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>results</folder><suffix>_0_0</suffix>"
                                                "<found>0</found>"));
        QCOMPARE(page.summaries().at(0)->footer_label->text(), text(QStringLiteral("report_not_found")));

        // A summary not found: the selection is forgotten, the summaries stay hidden.
        page.results.report_choice->setCurrentIndex(page.results.report_choice->findData(QStringLiteral("c1")));
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>results</folder><suffix>_e</suffix>"
                                                "<found>0</found>"));
        // With the id forgotten, the results buttons have no content left to ask for. The panels
        // had been shown by the first reply, so finding one hidden here means they were hidden
        // again.
        QVERIFY(page.results.content_id.isEmpty());
        QCOMPARE(page.results.title_label->text(), text(QStringLiteral("report_not_found")));
        QVERIFY(page.summaries().at(0)->panel->isHidden());
        // Another target is not ours.
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>content</target><folder>results</folder><found>1</found>"
                                                "<name>Not here</name>"));
        // The title still holds the text of the reply before, which shows that the foreign reply
        // was dropped whole, although its folder and found values would fit.
        QCOMPARE(page.results.title_label->text(), text(QStringLiteral("report_not_found")));
    }

    // Checks where each version of a question report lands. Label 0 is for the current version,
    // and version n otherwise goes to label n + 1.
    void questions_reply()
    {
        bw_page_analysis page(nullptr, spec);
        page.set_up_for_user(QString(), QString(), 5, content.get());
        // One label for the current version and 50 for the numbered ones, which is why the loops
        // below run to 50.
        QCOMPARE(page.questions.question_labels.size(), 51);
        page.data_available_slot(
            QStringLiteral("report_file"),
            QStringLiteral("<target>reports</target><folder>questions</folder><found>1</found><name>Q</name>"
                           "<explanation>How</explanation><current_version>1</current_version>"
                           "<version_0>first</version_0><version_1>second</version_1><version_2>third</version_2>"));
        const auto& labels = page.questions.question_labels;
        // labels refers to the page's own list, so each call sees the state at that moment,
        // including after the new choice further down.
        auto shown = [&](int n) { return !labels.at(n)->isHidden(); };
        QVERIFY(shown(0));
        QVERIFY(labels.at(0)->text().contains(QStringLiteral("second")));
        // Versions count from 0 in the reply but from 1 on screen: current_version 1 is shown as
        // 2.
        QCOMPARE(page.questions.handle->title,
                 text(QStringLiteral("qa_current_version")).replace(QStringLiteral("__version_number__"), QStringLiteral("2")));
        QVERIFY(shown(1) && labels.at(1)->text().contains(QStringLiteral("first")));
        // Label 2 would be the place of version 1, but that is the current one and already stands
        // in label 0, so the place stays hidden instead of being closed up.
        QVERIFY(!shown(2));
        QVERIFY(shown(3) && labels.at(3)->text().contains(QStringLiteral("third")));
        for (int n = 4; n <= 50; ++n)
            QVERIFY(!shown(n));
        QCOMPARE(page.questions.explanation_label->text(), QStringLiteral("How"));

        // Choosing again hides every label until the reply.
        page.questions.report_choice->setCurrentIndex(1);
        for (int n = 0; n <= 50; ++n)
            QVERIFY(!shown(n));
    }

    void names_in_reports_are_text_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("results summary") << QStringLiteral("results");
        QTest::newRow("questions") << QStringLiteral("questions");
    }

    // A report's name and explanation come from the server: shown as written,
    // never drawn as markup that could make the page as large as a wall.
    void names_in_reports_are_text()
    {
        QFETCH(QString, folder);
        bw_page_analysis page(nullptr, spec);
        page.set_up_for_user(QString(), QString(), 5, content.get());
        const QString name = QStringLiteral("<img src='x' width='16000' height='16000'>");
        const QString explanation = QStringLiteral("<h1 style='font-size:300px'>Notice</h1>");
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>") + folder
                                     + QStringLiteral("</folder><suffix>_e</suffix><found>1</found><name>") + name
                                     + QStringLiteral("</name><explanation>") + explanation
                                     + QStringLiteral("</explanation><analysed>4</analysed>"));
        // data() gives a plain QLabel pointer from either member, so the checks below serve both
        // folders.
        QLabel* title = folder == QLatin1String("results") ? page.results.title_label.data()
                                                           : page.questions.title_label.data();
        QCOMPARE(title->text(), name);
        // A label left on automatic format would take this name for rich text; text() would still
        // return it as written, so the format has to be checked separately.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        if (folder == QLatin1String("questions"))
        {
            QCOMPARE(page.questions.explanation_label->text(), explanation);
            QCOMPARE(page.questions.explanation_label->textFormat(), Qt::PlainText);
        }
        // Drawn as markup, the image would ask for 16000 by 16000 pixels. A size hint under 4000
        // each way shows the name is laid out as a line of characters.
        QVERIFY(title->sizeHint().width() < 4000 && title->sizeHint().height() < 4000);
    }

    // These two tabs show the report body itself, and the replies are accepted here without a
    // choice having been made first.
    void security_and_database_replies()
    {
        bw_page_analysis page(nullptr, spec);
        page.set_up_for_user(QString(), QString(), 5, content.get());
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>security</folder><found>1</found>"
                                                "<report>plain report</report>"));
        QCOMPARE(page.security_view->toPlainText(), QStringLiteral("plain report"));
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>db</folder><found>1</found>"
                                                "<report><b>db</b> report</report>"));
        // Unlike names, a database report is read as markup: the bold tags are gone from the plain
        // text.
        QCOMPARE(page.database_view->toPlainText(), QStringLiteral("db report"));
        page.data_available_slot(QStringLiteral("report_file"),
                                 QStringLiteral("<target>reports</target><folder>db</folder><found>0</found>"));
        QCOMPARE(page.database_view->toPlainText(), text(QStringLiteral("report_not_found")));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_bw_page_analysis)
#include "tst_bw_page_analysis.moc"
