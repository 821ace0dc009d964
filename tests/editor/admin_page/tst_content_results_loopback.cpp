// The content page's results tab as a new user meets it: the test server on a
// loopback port holding an exam's reports, a real connection and a real dock;
// the summary report, a summary's detail report, a report the server lacks,
// the question analysis and the user groups that link the exam.
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_content.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_server_reports.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"
#include "scripted_answers.h"
#include "test_connect.h"

// Seeds a test server's database and report store, then drives one content page through finding an
// exam, fetching its reports and listing its linked groups. The setup slot loads the specification
// text, which both starts the session and supplies the expected wording for a missing report. All
// the data is stored before the session starts. Steps answered by the server wait for a widget to
// change before anything is compared, and the steps share one page, so their order matters: the
// request count near the end covers every report asked for before it.
class tst_content_results_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    // Outlives the session, which is local to the test function; the directory is deleted with the
    // test object.
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // The file name below is relative, so this makes the test independent of the directory it
        // is started from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QFile file(QStringLiteral("specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        specification = QString::fromUtf8(file.readAll());
        bw_time_scale::set_factor(0.01);
    }

    void reports_of_an_exam()
    {
        scripted_answers answers;
        bw_test_dock_session s;
        bw_test_server& server = s.server;
        bw_test_database& data = server.database();
        data.set_record("accounts", "<bwid>ac-1</bwid><name>Alpha</name>");
        data.set_record("content_records", "<bwid>c-1</bwid><name>Exam one</name><c_type>1</c_type><status>1</status>"
                                           "<version0>v</version0><account_id><a>ac-1</a></account_id>");
        data.set_record("usergroups", "<bwid>ug-1</bwid><name>Linkers</name><status>1</status><account_id><a>ac-1</a>"
                                      "</account_id><linked_content><c>c-1</c></linked_content>");
        // c-1 is a prefix of c-10, so matching linked ids as plain substrings would list this
        // group too and break the final count of 1.
        data.set_record("usergroups", "<bwid>ug-2</bwid><name>Longer id</name><status>1</status><account_id><a>ac-1</a>"
                                      "</account_id><linked_content><c>c-10</c></linked_content>");
        QString summary = "<analysed>28</analysed><results_not_included>3</results_not_included>";
        for (const char* versions : {"current_version", "all_versions"})
        {
            QString attempts;
            // Each figure carries its own path, such as "current_version best_attempts", so a
            // summary filled from the wrong section shows a different text.
            for (const char* kind : {"all_attempts", "latest_attempts", "best_attempts", "first_attempts"})
                attempts += QString("<%1><percent_correct><figure>%2 %1</figure><bar>6000</bar></percent_correct>"
                                    "<num_results>28</num_results></%1>")
                                .arg(QLatin1String(kind), QLatin1String(versions));
            summary += QString("<%1>%2</%1>").arg(QLatin1String(versions), attempts);
        }
        auto& reports = bw_test_server_reports::of(server);
        reports.store("c-1", "results", "_e", summary);
        // Read back through current_best: current_version is at position 0 and best_attempts at
        // position 2 in the lists above. Nothing is stored for all_versions_first, which gives the
        // not-found case.
        reports.store("c-1", "results", "_0_2", "<report><b>Best attempts, one by one</b></report>");
        reports.store("c-1", "questions", "_e", "<analysed>28</analysed><explanation>Per question</explanation>"
                                                "<current_version>0</current_version><version_0>Q1 62%</version_0>");
        server.log_on().user_type = 5;
        QVERIFY(s.start(specification, folder.path()));
        bw_dock& dock = *s.dock;
        bw_page_content* page = dock.page_content;
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->found_table->rowCount() > 0; }));
        page->find_content_slot();
        bw_view_button* button = nullptr;
        // Looked up by id, so row order does not matter; the button stays null if the exam is not
        // listed.
        for (int row = 0; row < page->found_table->rowCount(); ++row)
        {
            if (page->found_table->item(row, 0)->text() == "c-1")
                button = page->view_button(row);
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        page->tab_widget->setCurrentIndex(4);
        // QTabWidget ignores an index out of range, so the switch is confirmed before the tab is
        // used.
        QCOMPARE(page->tab_widget->currentIndex(), 4);
        QCOMPARE(page->results_title_label->text(), QString("Exam one"));

        // The summary report fills all eight summaries.
        page->results_report_combo->setCurrentIndex(1);
        // isHidden reads the panel's own state, whereas isVisible would also depend on its parents
        // being shown.
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->report_area.current_all.panel->isHidden(); }));
        // The leading space makes the whole number count: 128 would not pass.
        QCOMPARE(page->report_area.analysed_label->text().endsWith(" 28"), true);
        // Must keep the order of result_summaries(), as entries are compared by index: 2 is the
        // current version's best attempts, 6 that of all versions.
        const QStringList figures = {"current_version all_attempts", "current_version latest_attempts",
                                     "current_version best_attempts", "current_version first_attempts",
                                     "all_versions all_attempts", "all_versions latest_attempts",
                                     "all_versions best_attempts", "all_versions first_attempts"};
        const QList<results_summary_widgets*> summaries = page->result_summaries();
        for (int i = 0; i < summaries.size(); ++i)
        {
            QVERIFY(!summaries.at(i)->panel->isHidden());
            QCOMPARE(summaries.at(i)->percent_correct.value_label->text(), figures.at(i));
            QCOMPARE(summaries.at(i)->num_results.value_label->text(), QString("28"));
        }

        // A summary's results button brings its detail report; one the server lacks says so.
        page->report_area.current_best.results_button->click();
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->report_area.current_best.footer_label->text().contains("Best attempts, one by one"); }));
        page->report_area.all_versions_first.results_button->click();
        const QString not_found = bw_tag_record(specification).get_tag("report_not_found");
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->report_area.all_versions_first.footer_label->text() == not_found; }));

        // The question analysis.
        page->results_report_combo->setCurrentIndex(2);
        QVERIFY(bw_sync_fixture::wait_for([&] { return !page->qa_area.question_labels.at(0)->isHidden(); }));
        QVERIFY(page->qa_area.question_labels.at(0)->text().contains("Q1 62%"));
        QCOMPARE(page->qa_area.explanation_label->text(), QString("Per question"));
        // Summary, best-attempts detail, missing detail and question analysis: the failed request
        // counts too, and a repeated fetch would show here.
        QCOMPARE(server.count("report_request"), 4);

        // The user groups that link the exam, and not one that links a longer id.
        page->tab_widget->setCurrentIndex(1);
        page->show_user_groups_button->click();
        // Read straight after the click with no wait, so the list has to be filled within the
        // click itself.
        QListWidget* groups = page->linked_user_groups;
        QVERIFY(groups);
        QCOMPARE(groups->count(), 1);
        QCOMPARE(groups->item(0)->text(), QString("Linkers"));
    }
};

QTEST_MAIN(tst_content_results_loopback)
#include "tst_content_results_loopback.moc"
