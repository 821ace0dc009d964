// The analysis page as a tutor meets it: the test server on a loopback port
// with an exam of the tutor's account and stored reports, a real connection
// and dock; the exam chosen, its summary shown, an individual report opened.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "admin_view_clicks.h"
#include "bw_dock.h"
#include "bw_page_analysis.h"
#include "bw_push_button.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server_relay.h"
#include "bw_test_server_reports.h"
#include "test_connect.h"

class tst_page_analysis_loopback : public QObject
{
    Q_OBJECT

private:
    QString specification;

    // A tutor's dock on the analysis page, over a server holding two exams of
    // the tutor's account, one of another account, and the spring exam's
    // summary report.
    bool start(bw_test_dock_session& s, const QTemporaryDir& folder)
    {
        bw_test_server& server = s.server;
        server.log_on().user_type = 2;
        server.log_on().user_details = QStringLiteral("<bwid>u-tutor</bwid><account_id>acc1</account_id>");
        bw_tag_record settings(server.database().settings);
        settings.set_tag(QStringLiteral("editor_pages.tutor_access.analysis_page"), QStringLiteral("1"));
        server.database().settings = settings.data;
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-exam</bwid><name>Spring exam</name><c_type>1</c_type>"
                                                    "<status>1</status><account_id><a>acc1</a></account_id>"));
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-quiz</bwid><name>Tide quiz</name><c_type>1</c_type>"
                                                    "<status>1</status><account_id><a>acc1</a></account_id>"));
        // Another account's exam, never offered to the tutor.
        server.database().set_record(QStringLiteral("content_records"),
                                     QStringLiteral("<bwid>c-other</bwid><name>Other exam</name><c_type>1</c_type>"
                                                    "<status>1</status><account_id><a>acc2</a></account_id>"));
        bw_test_server_reports::of(server).store(
            QStringLiteral("c-exam"), QStringLiteral("results"), QStringLiteral("_e"),
            QStringLiteral("<name>Spring exam</name><analysed>4</analysed><results_not_included>1"
                           "</results_not_included><current_version><all_attempts><percent_correct><figure>"
                           "64%</figure><bar>64</bar></percent_correct><num_results>4</num_results>"
                           "</all_attempts></current_version>"));
        if (!s.start(specification, folder.path()) || !s.wait_for_status())
            return false;
        bw_page_analysis* page = s.dock->page_analysis;
        return page && bw_sync_fixture::wait_for([&] { return page->results.report_choice->count() == 3; })
               && s.show_page(QStringLiteral("page_analysis"), QSize(1000, 900));
    }

private slots:
    void initTestCase()
    {
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    void choose_an_exam_and_open_a_report()
    {
        // Its own local copies, kept until the dock has closed.
        const QTemporaryDir folder;
        bw_test_dock_session s;
        QVERIFY(start(s, folder));
        bw_test_server_reports& reports = bw_test_server_reports::of(s.server);
        reports.store(QStringLiteral("c-exam"), QStringLiteral("results"), QStringLiteral("_0_0"),
                      QStringLiteral("<report>Ann Example: 64%</report>"));
        bw_page_analysis* page = s.dock->page_analysis;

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

    // An exam deleted, made inactive or renamed by a colleague leaves or
    // follows both content menus at once; a deleted exam whose summary is
    // shown takes the summary away and leaves nothing picked to ask for.
    void changed_item_follows_the_menus_data()
    {
        QTest::addColumn<QString>("change");    // "delete", "inactive" or "rename"
        QTest::addColumn<bool>("picked");       // the exam's summary shown first
        QTest::newRow("deleted") << "delete" << false;
        QTest::newRow("deleted while its summary is shown") << "delete" << true;
        QTest::newRow("made inactive") << "inactive" << false;
        QTest::newRow("made inactive while its summary is shown") << "inactive" << true;
        QTest::newRow("renamed") << "rename" << false;
        QTest::newRow("renamed while its summary is shown") << "rename" << true;
    }

    void changed_item_follows_the_menus()
    {
        QFETCH(QString, change);
        QFETCH(bool, picked);
        // Its own local copies, kept until the dock has closed.
        const QTemporaryDir folder;
        bw_test_dock_session s;
        QVERIFY(start(s, folder));
        bw_page_analysis* page = s.dock->page_analysis;
        QComboBox* results = page->results.report_choice;
        QComboBox* questions = page->questions.report_choice;
        const QString exam = QStringLiteral("c-exam");
        QVERIFY(results->findData(exam) > 0 && questions->findData(exam) > 0);
        if (picked)
        {
            QVERIFY(admin_view_clicks::chosen(results, results->findData(exam)));
            QVERIFY(bw_sync_fixture::wait_for(
                [&] { return page->results.title_label->text() == QLatin1String("Spring exam"); }));
        }

        bw_test_server& server = s.server;
        if (change == QLatin1String("delete"))
            bw_test_server_relay::delete_record(server, QStringLiteral("content_records"), exam);
        else
        {
            // A colleague's save of the exam, pushed to this editor.
            const bool inactive = change == QLatin1String("inactive");
            bw_test_database& db = server.database();
            const qint64 logged =
                db.change(QStringLiteral("content_records"), exam,
                          {inactive ? QStringLiteral("status") : QStringLiteral("name")},
                          inactive ? QStringLiteral("<status>0</status>") : QStringLiteral("<name>Autumn exam</name>"));
            QVERIFY(server.push(bw_test_pack_builder::sync_update_message(db, QStringLiteral("content_records"), {logged}),
                                server.sessions().at(0).session_id));
        }

        if (change == QLatin1String("rename"))
        {
            QVERIFY2(bw_sync_fixture::wait_for([&] {
                         return results->itemText(results->findData(exam)) == QLatin1String("Autumn exam")
                                && questions->itemText(questions->findData(exam)) == QLatin1String("Autumn exam");
                     }),
                     "the menus do not show the new name");
            if (picked)
                QCOMPARE(results->currentData().toString(), exam);
            return;
        }
        QVERIFY2(bw_sync_fixture::wait_for([&] { return results->findData(exam) < 0 && questions->findData(exam) < 0; }),
                 "still offered");
        QVERIFY(results->findData(QStringLiteral("c-quiz")) > 0);
        if (!picked)
            return;
        // Nothing picked and nothing shown of the gone exam, its summaries' buttons with them.
        QCOMPARE(results->currentData().toString(), QStringLiteral("none"));
        QVERIFY(page->results.title_label->text().isEmpty());
        QVERIFY(!page->results.current_all.panel->isVisible());
    }
};

QTEST_MAIN(tst_page_analysis_loopback)
#include "tst_page_analysis_loopback.moc"
