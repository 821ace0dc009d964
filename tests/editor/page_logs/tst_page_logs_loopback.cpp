// The logs page as a super user meets it: the test server on a loopback port,
// a real connection and dock; two past days searched, then searched again
// from the cache; and the help on the page on show.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include "bw_dock.h"
#include "bw_log_view.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_sync_fixture.h"
#include "bw_table_widget.h"
#include "bw_test_dock_session.h"
#include "bw_test_server.h"
#include "bw_test_server_service.h"
#include "bw_tree_item.h"
#include "test_connect.h"

class tst_page_logs_loopback : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and handed to the session when the test starts it.
    QString specification;
    // The session is started on this folder, so what the run stores stays apart from real data.
    // QTemporaryDir removes it with the test object.
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // A failed check here makes Qt Test skip the test function, so an empty specification
        // never reaches the dock.
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    // The steps build on each other: the second search can only be answered from the cache because
    // the first one filled it.
    void search_twice_then_help()
    {
        bw_test_dock_session s;
        bw_test_server& server = s.server;
        // The log-on answer and the day logs are set before the session starts, so the user is
        // already of type 5 when the dock decides which pages to offer.
        server.log_on().user_type = 5;
        server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name>");
        // Days count back from today so both are past whenever the test runs. With today 10 March
        // 2026, first is 7 March and the names are sync_20260307 and sync_20260308.
        const QDate first = QDate::currentDate().addDays(-3);
        const QString day_1 = QStringLiteral("sync_") + first.toString(QStringLiteral("yyyyMMdd"));
        const QString day_2 = QStringLiteral("sync_") + first.addDays(1).toString(QStringLiteral("yyyyMMdd"));
        bw_test_server_service& service = bw_test_server_service::of(server);
        service.day_logs.insert(day_1, bw_test_server_service::log_record(
                                           first.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("090000"),
                                           QStringLiteral("sync"), QStringLiteral("srv1"), 1,
                                           QStringLiteral("Slow answer")));
        // Two records joined in one day's log. With the single record of the first day they make
        // the three rows awaited below.
        service.day_logs.insert(day_2, bw_test_server_service::log_record(
                                           first.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("100000"),
                                           QStringLiteral("sync"), QStringLiteral("srv2"), 3,
                                           QStringLiteral("Disk full")) +
                                           bw_test_server_service::log_record(
                                               first.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("110000"),
                                               QStringLiteral("sync"), QStringLiteral("srv2"), 0,
                                               QStringLiteral("Back to normal")));
        service.hostile_names = true;
        QVERIFY(s.start(specification, folder.path()));
        bw_dock& dock = *s.dock;
        QVERIFY(dock.page_logs);
        QVERIFY(s.wait_for_status());
        QVERIFY(s.show_page(QStringLiteral("page_logs"), QSize(1200, 700)));

        // The views are indexed like the tabs: 0 is the tab in front at the start, 1 is the one
        // searched later.
        bw_log_view& view = *dock.page_logs->log_views.at(0);
        QVERIFY(!view.data_folder.isEmpty());
        // The entry is picked by its data, not its visible text, so the wording of the list does
        // not matter to the test.
        view.log_type.combo_box->setCurrentIndex(view.log_type.combo_box->findData(QStringLiteral("sync")));
        view.start_date.date_edit->setDate(first);
        view.end_date.date_edit->setDate(first.addDays(1));
        view.find_control.push_button->click();
        // The answer comes over a real connection, so the click returns before the rows are there.
        QVERIFY(bw_sync_fixture::wait_for([&] { return view.table->rowCount() == 3; }));
        // One request that names both days, oldest first. One request per day would give two inner
        // lists and fail here.
        QCOMPARE(service.log_requests, QList<QStringList>{(QStringList{day_1, day_2})});
        QCOMPARE(view.table->item(0, 5)->text(), QStringLiteral("Slow answer"));
        // Row 1 is the "Disk full" record, logged with 3 where its neighbours have 1 and 0; its
        // cell in column 4 must carry the red background.
        QCOMPARE(view.table->item(1, 4)->background().color(), QColor(QStringLiteral("#ff8888")));

        // Again: both days come from the cache, nothing is asked.
        view.table->clearContents();
        // Created after the first search, so it counts only what the second one asks for.
        QSignalSpy asked(dock.page_logs.data(), &bw_page_logs::call_to_connection_signal);
        view.find_control.push_button->click();
        // Checked straight after the click without waiting, so a search answered from the cache
        // has to fill the table within the click itself.
        QVERIFY(asked.isEmpty());
        // clearContents keeps the rows and empties only the cells, so this count would hold even
        // without a search. The text in the next check proves the table was filled again.
        QCOMPARE(view.table->rowCount(), 3);
        QCOMPARE(view.table->item(2, 5)->text(), QStringLiteral("Back to normal"));
        // Still the single request of the first search, this time as counted by the server.
        QCOMPARE(service.log_requests.size(), 1);
        // The path is joined without a separator, so data_folder has to end in one.
        QStringList cached = QDir(view.data_folder + QStringLiteral("logs")).entryList(QDir::Files);
        cached.sort();
        QCOMPARE(cached, (QStringList{day_1 + QStringLiteral(".bwlog"), day_2 + QStringLiteral(".bwlog")}));
        // Looks directly in the session's folder, outside the view's logs folder, which was just
        // shown to hold exactly the two day files.
        QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/escaped_20200101.bwlog")));

        // The three tabs are titled apart; a find over days without entries
        // says so in the second one.
        auto* tabs = dock.page_logs->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        // A set drops duplicates, so its size is 3 only when no two titles are equal.
        QCOMPARE(QSet<QString>({tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}).size(), 3);
        tabs->setCurrentIndex(1);
        bw_log_view& quiet = *dock.page_logs->log_views.at(1);
        quiet.log_type.combo_box->setCurrentIndex(quiet.log_type.combo_box->findData(QStringLiteral("sync")));
        // Eight and seven days before today, for which the service was given no log.
        quiet.start_date.date_edit->setDate(first.addDays(-5));
        quiet.end_date.date_edit->setDate(first.addDays(-4));
        QTest::mouseClick(quiet.find_control.push_button, Qt::LeftButton);
        const QString none = quiet.spec.get_tag(QStringLiteral("no_entries_msg"));
        // An empty message would match an empty cell and let the wait below pass for nothing.
        QVERIFY(!none.isEmpty());
        // item() returns null for a cell that was never filled, so it is tested before its text is
        // read.
        QVERIFY(bw_sync_fixture::wait_for([&] { return quiet.table->item(0, 5) && quiet.table->item(0, 5)->text() == none; }));
        QCOMPARE(quiet.table->rowCount(), 1);
        // Brings the filled table back to the front for the picture.
        tabs->setCurrentIndex(0);

        // Saving a pixmap creates no folders, so the path is made first; mkpath also succeeds when
        // it already exists.
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        dock.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/logs_viewer.png"));

        // Help on the page on show lands on its help page.
        dock.show_help(QStringLiteral("context"));
        QVERIFY(dock.page_help->isVisible());
        QCOMPARE(QFileInfo(dock.page_help->browser->source().toLocalFile()).fileName(), QStringLiteral("page_logs.html"));
        // The cast gives null both for no current entry and for one of another type, so one check
        // covers both.
        auto* entry = dynamic_cast<bw_tree_item*>(dock.page_help->contents_tree->currentItem());
        QVERIFY(entry);
        QCOMPARE(entry->id, QStringLiteral("page_logs"));

        // So does help on every other page a super user is offered.
        for (const QString& name : {QStringLiteral("page_me"), QStringLiteral("page_content"), QStringLiteral("page_users"),
                                    QStringLiteral("page_user_groups"), QStringLiteral("page_accounts"),
                                    QStringLiteral("page_analysis"), QStringLiteral("page_database")})
        {
            dock.combo_change(name);
            dock.show_help(QStringLiteral("context"));
            QCOMPARE(QFileInfo(dock.page_help->browser->source().toLocalFile()).fileName(),
                     name + QStringLiteral(".html"));
            // The file name alone would also match a page that loaded nothing, so some text must
            // be there. The message names the page that failed.
            QVERIFY2(!dock.page_help->browser->toPlainText().trimmed().isEmpty(), qPrintable(name));
        }
    }
};

QTEST_MAIN(tst_page_logs_loopback)
#include "tst_page_logs_loopback.moc"
