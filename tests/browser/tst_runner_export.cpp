// The exported every-kind test has no server: served, and opened from files,
// it is answered, finished and shows its own result; a reload confirmed during
// a run goes on with the run the tab kept, with the time it kept; the page's
// own clock times the run whatever the machine's clock does; a copy of the tab
// starts fresh; a paused run keeps its time while its page is away.
#include "built_site.h"
#include "node_script.h"

#include "bw_test_page_server.h"

#include <QUrl>
#include <QtTest>

class tst_runner_export : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void own_result_data();
    void own_result();

    void shuffled_order();
    void paused_time_data();
    void paused_time();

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
    bw_test_page_server server(site.path());
    QVERIFY(server.listen());
    const node_result result = run_node(
        QStringLiteral("export_test.js"),
        {QStringLiteral("--url"), server.url(QStringLiteral("index.html")), QStringLiteral("--shots"), screenshots_folder(),
         QStringLiteral("--name"), run, QStringLiteral("--run"), run});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

QTEST_GUILESS_MAIN(tst_runner_export)
#include "tst_runner_export.moc"
