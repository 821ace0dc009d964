// The shared table of scoring cases, run in a page against the runner's own
// scoring code: as the template carries it, and as the built control page
// carries it after the build rewrote the page's script.
#include "built_site.h"
#include "node_script.h"

#include "bw_answer_escape.h"
#include "bw_test_page_server.h"

#include <QtTest>

class tst_runner_scoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scoring_table_in_the_page_data();
    void scoring_table_in_the_page();

private:
    shared_browser m_browser;
};

void tst_runner_scoring::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
}

void tst_runner_scoring::scoring_table_in_the_page_data()
{
    QTest::addColumn<bool>("built");
    QTest::newRow("scoring template") << false;
    QTest::newRow("built control page") << true;
}

void tst_runner_scoring::scoring_table_in_the_page()
{
    QFETCH(bool, built);
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QStringList arguments = {QStringLiteral("--table"), QStringLiteral(BW_SUPPORT_DATA "/scoring_cases.json")};
    QTemporaryDir site;
    bw_test_page_server server(site.path());
    if (built)
    {
        const QString failed = build_site(5, site.path());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(server.listen());
        arguments << QStringLiteral("--url") << server.url(QStringLiteral("control.html"));
    }
    else
    {
        // The template with the escape table the build puts in.
        QFile file(QStringLiteral(BW_TEMPLATES "/control_scoring"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QFile filled(site.path() + QStringLiteral("/control_scoring.js"));
        QVERIFY(filled.open(QIODevice::WriteOnly));
        filled.write(QString::fromUtf8(file.readAll())
                         .replace(QStringLiteral("__answer_escapes__"), bw_answer_escape::script_table())
                         .toUtf8());
        filled.close();
        arguments << QStringLiteral("--script") << filled.fileName();
    }
    const node_result run = run_node(QStringLiteral("scoring_table.js"), arguments);
    QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.output));
}

QTEST_GUILESS_MAIN(tst_runner_scoring)
#include "tst_runner_scoring.moc"
