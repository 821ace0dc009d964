// The exported every-kind test has no server: served, and opened from files,
// it is answered, finished and shows its own result; a reload confirmed during
// a run goes on with the run the tab kept, with the time it kept; the page's
// own clock times the run whatever the machine's clock does; a copy of the tab
// starts fresh; a paused run keeps its time while its page is away; a run
// whose page crashed or whose browser was killed goes on after a reload or a
// restored session; one run never goes on in two pages, nor gives two results
// when a page comes back from the browser's page cache; a clock set back while
// away costs nothing; a browser that cannot keep the run says so once.
#include "built_site.h"
#include "node_script.h"

#include "bw_test_page_server.h"

#include <QUrl>
#include <QtTest>

namespace
{
// A run of export_test.js on the site served over loopback (with caching as
// a plain web server allows it when cached), with the run's own arguments;
// empty when it passed, else its output.
QString export_run(const QString& site, const QString& run, const QString& name, const QStringList& more = {},
                   bool cached = false)
{
    bw_test_page_server server(site);
    if (cached)
        server.no_store = false;
    if (!server.listen())
        return QStringLiteral("the page server does not listen");
    const node_result result =
        run_node(QStringLiteral("export_test.js"),
                 QStringList{QStringLiteral("--url"), server.url(QStringLiteral("index.html")), QStringLiteral("--shots"),
                             screenshots_folder(), QStringLiteral("--name"), name, QStringLiteral("--run"), run} +
                     more);
    return result.finished && result.exit_code == 0 ? QString() : result.output;
}
} // namespace

class tst_runner_export : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void own_result_data();
    void own_result();

    void clock_rule_data();
    void clock_rule();
    void lost_page_data();
    void lost_page();

    void page_cache();
    void page_cache_run_taken_data();
    void page_cache_run_taken();
    void set_back_away_data();
    void set_back_away();
    void shuffled_order();
    void paused_time_data();
    void paused_time();
    void two_builds_of_one_test();
    void one_run_one_result_data();
    void one_run_one_result();

private:
    QTemporaryDir m_site;
    shared_browser m_browser;
};

void tst_runner_export::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
    const QString failed = build_site(7, m_site.path());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_export::own_result_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("run");
    QTest::newRow("served") << true << QString();
    QTest::newRow("files") << false << QString();
    // Leaving during a run asks first; a confirmed reload goes on with the
    // run the tab kept; a finished run is not kept.
    QTest::newRow("reload, served") << true << QStringLiteral("reload");
    QTest::newRow("reload, files") << false << QStringLiteral("reload");
    // The time limit runs on while the candidate is away from the test.
    QTest::newRow("away, served") << true << QStringLiteral("away");
    // The machine's clock set back while the test is open moves neither the
    // count-down nor a screen's time.
    QTest::newRow("clock moved, served") << true << QStringLiteral("clock_moved");
    // A copy of the tab opened during the run starts a run of its own.
    QTest::newRow("second tab, served") << true << QStringLiteral("second_tab");
    // A copy opened while the first tab is on another page takes the run;
    // the first tab's Back starts fresh.
    QTest::newRow("detour, served") << true << QStringLiteral("detour");
    // A run kept by the previous export goes on to its kept end.
    QTest::newRow("older kept run, served") << true << QStringLiteral("older_kept_run");
    // A page that never took its run back leaves it kept.
    QTest::newRow("unstarted reload, served") << true << QStringLiteral("unstarted_reload");
    // A copy opened during the detour finishes the run and is closed: the
    // first tab's Back starts fresh, as the run was finished.
    QTest::newRow("detour, copy finished, served") << true << QStringLiteral("detour_finished");
    // A copy opened from the tab during a fresh run starts at the start.
    QTest::newRow("copy of a fresh run, served") << true << QStringLiteral("fresh_copy");
    // The tab's store filled up during the run: the candidate is told once.
    QTest::newRow("store full, served") << true << QStringLiteral("storage_full");
    // A browser that lets the site keep no data: the candidate is told once.
    QTest::newRow("store refused, served") << true << QStringLiteral("storage_refused");
    // A reload keeps a rating given after the screen's last answer, the time
    // on the screen left and the running time of the screen in hand.
    QTest::newRow("ratings and times, served") << true << QStringLiteral("ratings_and_times");
}

void tst_runner_export::own_result()
{
    QFETCH(bool, served);
    QFETCH(QString, run);
    bw_test_page_server server(m_site.path());
    QVERIFY(server.listen());
    const QString url = served ? server.url(QStringLiteral("index.html"))
                               : QUrl::fromLocalFile(m_site.path() + QStringLiteral("/index.html")).toString();
    QStringList arguments{QStringLiteral("--url"), url, QStringLiteral("--shots"), screenshots_folder(), QStringLiteral("--name"),
                          QLatin1String(served ? "served" : "files")};
    if (!run.isEmpty())
        arguments << QStringLiteral("--run") << run;
    const node_result result = run_node(QStringLiteral("export_test.js"), arguments);
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // Nothing is posted: there is no server to take it.
    QVERIFY(server.posts.isEmpty());
}

// One tick of the count-down from 27:00 with the page's monotonic clock and
// the machine's clock moved on by the row's milliseconds.
void tst_runner_export::clock_rule_data()
{
    QTest::addColumn<int>("mono");
    QTest::addColumn<int>("wall");
    QTest::addColumn<QString>("shown");
    // Asleep an hour: the monotonic clock stood still, the machine's went on.
    QTest::newRow("slept an hour") << 1000 << 3600000 << QStringLiteral("The time is up.");
    QTest::newRow("slept ten minutes") << 1000 << 600000 << QStringLiteral("17:00");
    QTest::newRow("clock set back an hour") << 1000 << -3600000 << QStringLiteral("26:59");
    // A lead of a few seconds is jitter and adds nothing.
    QTest::newRow("machine 4 s ahead") << 1000 << 5000 << QStringLiteral("26:59");
    QTest::newRow("machine 6 s ahead") << 1000 << 7000 << QStringLiteral("26:53");
    QTest::newRow("clocks agree") << 1000 << 1000 << QStringLiteral("26:59");
}

void tst_runner_export::clock_rule()
{
    QFETCH(int, mono);
    QFETCH(int, wall);
    QFETCH(QString, shown);
    const QString failed = export_run(m_site.path(), QStringLiteral("clock_rule"), QStringLiteral("clock"),
                                      {QStringLiteral("--mono"), QString::number(mono), QStringLiteral("--wall"),
                                       QString::number(wall), QStringLiteral("--shown"), shown});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_export::lost_page_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("then");
    // The tab's process crashed (through the browser's own protocol) and the
    // same tab reloaded.
    QTest::newRow("crashed, served") << true << QStringLiteral("crash") << QString();
    QTest::newRow("crashed, files") << false << QStringLiteral("crash") << QString();
    // A chromium with a window under Xvfb killed, then started on its profile
    // with its session restored.
    QTest::newRow("browser killed, served") << true << QStringLiteral("kill") << QString();
    QTest::newRow("browser killed, files") << false << QStringLiteral("kill") << QString();
    // Killed right after an answer typed once the tab's store was on disk,
    // which the browser writes again only a minute or so later: the answer
    // comes back from IndexedDB.
    QTest::newRow("browser killed after an answer, served") << true << QStringLiteral("kill") << QStringLiteral("typed_on");
    QTest::newRow("browser killed after an answer, files") << false << QStringLiteral("kill") << QStringLiteral("typed_on");
    // Crashed right after the next screen was shown, with no answer there:
    // the run goes on at that screen.
    QTest::newRow("crashed after a screen change, served") << true << QStringLiteral("crash") << QStringLiteral("forward");
    // Crashed while paused (a test with the pause button): back paused.
    QTest::newRow("crashed while paused, served") << true << QStringLiteral("crash") << QStringLiteral("pause");
    // Crashed right after a rating given after the screen's last answer: the
    // rating, and the time on the screen left before, come back.
    QTest::newRow("crashed after a rating, served") << true << QStringLiteral("crash") << QStringLiteral("rated");
}

// A page lost without a word: the run goes on at the screen in hand with its
// answers and the time used.
void tst_runner_export::lost_page()
{
    QFETCH(bool, served);
    QFETCH(QString, how);
    QFETCH(QString, then);
    QTemporaryDir pause_site;
    QString site = m_site.path();
    if (then == QLatin1String("pause"))
    {
        const QString failed = build_site(7, pause_site.path(),
                                          {{QStringLiteral("content_record.txt"), QStringLiteral("<pause_button>0</pause_button>"),
                                            QStringLiteral("<pause_button>1</pause_button>")}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        site = pause_site.path();
    }
    bw_test_page_server server(site);
    QVERIFY(server.listen());
    const QString url = served ? server.url(QStringLiteral("index.html"))
                               : QUrl::fromLocalFile(site + QStringLiteral("/index.html")).toString();
    const node_result result = run_node(
        QStringLiteral("lost_page.js"),
        {QStringLiteral("--url"), url, QStringLiteral("--shots"), screenshots_folder(), QStringLiteral("--name"),
         how + QLatin1String(served ? "_served" : "_files") + (then.isEmpty() ? QString() : QLatin1Char('_') + then),
         QStringLiteral("--how"), how, QStringLiteral("--then"), then.isEmpty() ? QStringLiteral("none") : then});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

// Back from the browser's back-forward cache (on, as in a candidate's
// browser; an export on a plain web server, as files are never cached) the
// page holds its run again: a copy opened from it starts fresh.
void tst_runner_export::page_cache()
{
    const QString failed = export_run(m_site.path(), QStringLiteral("page_cache"), QStringLiteral("page_cache"), {}, true);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_export::page_cache_run_taken_data()
{
    QTest::addColumn<QString>("run");
    // In the same tab, the test again by its address takes the run; Back
    // twice brings the first page out of the cache.
    QTest::newRow("same tab, second page finished") << QStringLiteral("page_cache_same_tab_finished");
    QTest::newRow("same tab, second page left") << QStringLiteral("page_cache_same_tab_left");
    // A copy opened during a detour takes the run; the first tab's Back.
    QTest::newRow("detour, copy finished and closed") << QStringLiteral("page_cache_detour_finished");
    QTest::newRow("detour, copy going on") << QStringLiteral("page_cache_detour_live");
}

// Back from the back-forward cache, a page whose run another page took
// meanwhile goes on with the run as that page kept it, or starts fresh when
// the run was finished or is held by a live page: one run, one result.
void tst_runner_export::page_cache_run_taken()
{
    QFETCH(QString, run);
    const QString failed = export_run(m_site.path(), run, run, {}, true);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// Away from the test, with 27:00 left, while the machine's clock is set back
// (as a time sync may do): the time away counts only as far as the clock
// shows it; a clock that reads earlier than the moment the run was kept
// shows none, and the run goes on with the time it had when kept.
void tst_runner_export::set_back_away_data()
{
    QTest::addColumn<int>("away");
    QTest::addColumn<int>("back");
    QTest::addColumn<QString>("shown");
    QTest::newRow("away 1 s, set back 8 s") << 1000 << 8000 << QStringLiteral("27:00");
    QTest::newRow("away 40 min, set back an hour") << 2400000 << 3600000 << QStringLiteral("27:00");
    QTest::newRow("away 10 min, set back 1 min") << 600000 << 60000 << QStringLiteral("18:00");
}

void tst_runner_export::set_back_away()
{
    QFETCH(int, away);
    QFETCH(int, back);
    QFETCH(QString, shown);
    const QString failed = export_run(m_site.path(), QStringLiteral("set_back_away"), QStringLiteral("set_back"),
                                      {QStringLiteral("--away"), QString::number(away), QStringLiteral("--back"),
                                       QString::number(back), QStringLiteral("--shown"), shown});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// In random order the shown-first page keeps its place and the others are
// shuffled; the last page is made a normal one so that two pages move.
void tst_runner_export::shuffled_order()
{
    QTemporaryDir site;
    const QString failed = build_site(
        7, site.path(),
        {{QStringLiteral("content_record.txt"), QStringLiteral("<forward_only>0</forward_only>"),
          QStringLiteral("<forward_only>0</forward_only><random_order>1</random_order>")},
         {QStringLiteral("screens/3.txt"), QStringLiteral("<screen_type>3</screen_type>"),
          QStringLiteral("<screen_type>0</screen_type>")}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const node_result result = run_node(
        QStringLiteral("export_test.js"),
        {QStringLiteral("--url"), QUrl::fromLocalFile(site.path() + QStringLiteral("/index.html")).toString(),
         QStringLiteral("--shots"), screenshots_folder(), QStringLiteral("--name"), QStringLiteral("shuffled"),
         QStringLiteral("--run"), QStringLiteral("shuffled")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

void tst_runner_export::paused_time_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("reloaded while paused") << QStringLiteral("paused_reload");
    QTest::newRow("left while paused") << QStringLiteral("paused_away");
}

// A paused run keeps its time while its page is away, reloaded or left.
void tst_runner_export::paused_time()
{
    QFETCH(QString, run);
    QTemporaryDir site;
    const QString failed = build_site(7, site.path(),
                                      {{QStringLiteral("content_record.txt"), QStringLiteral("<pause_button>0</pause_button>"),
                                        QStringLiteral("<pause_button>1</pause_button>")}});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QString run_failed = export_run(site.path(), run, run);
    QVERIFY2(run_failed.isEmpty(), qPrintable(run_failed));
}

// Two builds of one test, one title and size, built in one minute and taken
// in one tab: the second does not open on the first's run.
void tst_runner_export::two_builds_of_one_test()
{
    QTemporaryDir sites;
    // The second differs by a setting, as another test of the title differs.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
    {
        QList<fixture_edit> edits;
        if (name == QLatin1String("b"))
            edits.append({QStringLiteral("content_record.txt"), QStringLiteral("<pause_button>0</pause_button>"),
                          QStringLiteral("<pause_button>1</pause_button>")});
        const QString failed = build_site(7, sites.filePath(name), edits);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    bw_test_page_server server(sites.path());
    QVERIFY(server.listen());
    const node_result result = run_node(
        QStringLiteral("export_test.js"),
        {QStringLiteral("--url"), server.url(QStringLiteral("a/index.html")), QStringLiteral("--second"),
         server.url(QStringLiteral("b/index.html")), QStringLiteral("--shots"), screenshots_folder(), QStringLiteral("--name"),
         QStringLiteral("two_builds"), QStringLiteral("--run"), QStringLiteral("two_builds")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

void tst_runner_export::one_run_one_result_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QStringList>("more");
    // The site's store full of finished marks: the oldest make room for the
    // run's own.
    QTest::newRow("store full of finished marks") << QStringLiteral("finished_marks_full")
                                                  << QStringList{QStringLiteral("--marks"), QStringLiteral("2000")};
    // Full of other data: no room for the mark, and the candidate is told.
    QTest::newRow("store full, no mark to remove") << QStringLiteral("finished_marks_full")
                                                   << QStringList{QStringLiteral("--marks"), QStringLiteral("0")};
    // Duplicated where the browser has no Web Locks: the run finished in the
    // copy is not finished again in the first tab.
    QTest::newRow("duplicate without locks") << QStringLiteral("duplicate_without_locks") << QStringList();
}

void tst_runner_export::one_run_one_result()
{
    QFETCH(QString, run);
    QFETCH(QStringList, more);
    const QString failed = export_run(m_site.path(), run, run, more);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

QTEST_GUILESS_MAIN(tst_runner_export)
#include "tst_runner_export.moc"
