// The analysis page as a tutor meets it: the test server on a loopback port
// with an exam of the tutor's account and stored reports, a real connection
// and dock; the exam chosen, its summary shown, an individual report opened.
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "bw_dock.h"
#include "bw_page_analysis.h"
#include "bw_push_button.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_server_reports.h"
#include "test_connect.h"

class tst_page_analysis_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    void choose_an_exam_and_open_a_report()
    {
        bw_test_dock_session s;
        bw_test_server& server = s.server;
        server.log_on().user_type = 2;
        server.log_on().user_details =
            QStringLiteral("<bwid>u-tutor</bwid><account_id>acc1</account_id>");
        bw_tag_record settings(server.database().settings);
        settings.set_tag(QStringLiteral("editor_pages.tutor_access.analysis_page"), QStringLiteral("1"));
        server.database().settings = settings.data;
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-exam</bwid><name>Spring exam</name><c_type>1</c_type>"
                                                    "<status>1</status><account_id><a>acc1</a></account_id>"));
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-other</bwid><name>Other exam</name><c_type>1</c_type>"
                                                    "<status>1</status><account_id><a>acc2</a></account_id>"));
        bw_test_server_reports& reports = bw_test_server_reports::of(server);
        reports.store(QStringLiteral("c-exam"), QStringLiteral("results"), QStringLiteral("_e"),
                      QStringLiteral("<name>Spring exam</name><analysed>4</analysed><results_not_included>1"
                                     "</results_not_included><current_version><all_attempts><percent_correct><figure>"
                                     "64%</figure><bar>64</bar></percent_correct><num_results>4</num_results>"
                                     "</all_attempts></current_version>"));
        reports.store(QStringLiteral("c-exam"), QStringLiteral("results"), QStringLiteral("_0_0"),
                      QStringLiteral("<report>Ann Example: 64%</report>"));
        QVERIFY(s.start(specification, folder.path()));
        bw_dock& dock = *s.dock;
        bw_page_analysis* page = dock.page_analysis;
        QVERIFY(page);
        QVERIFY(s.wait_for_status());
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->results.report_choice->count() == 2; }));
        QVERIFY(s.show_page(QStringLiteral("page_analysis"), QSize(1000, 900)));

        QComboBox* choice = page->results.report_choice;
        QCOMPARE(choice->itemData(1).toString(), QStringLiteral("c-exam"));
        choice->setCurrentIndex(1);
        QVERIFY(bw_sync_fixture::wait_for([&] { return page->results.title_label->text() == QLatin1String("Spring exam"); }));
        QVERIFY(!page->results.current_all.panel->isHidden());
        page->results.current_all.results_button->click();
        QVERIFY(bw_sync_fixture::wait_for(
            [&] { return page->results.current_all.footer_label->text().contains(QStringLiteral("Ann Example")); }));
        QCOMPARE(reports.requests.size(), 2);
    }
};

QTEST_MAIN(tst_page_analysis_loopback)
#include "tst_page_analysis_loopback.moc"
