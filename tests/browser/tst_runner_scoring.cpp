// The shared table of scoring cases, run in a page against the runner's own
// scoring code as the build template file carries it.
#include "node_script.h"

#include <QtTest>

class tst_runner_scoring : public QObject
{
    Q_OBJECT

private slots:
    void scoring_table_in_the_page();
};

void tst_runner_scoring::scoring_table_in_the_page()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const node_result run = run_node(QStringLiteral("scoring_table.js"),
                                     {QStringLiteral("--table"), QStringLiteral(BW_SUPPORT_DATA "/scoring_cases.json"),
                                      QStringLiteral("--script"), QStringLiteral(BW_TEMPLATES "/control_scoring")});
    QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.output));
}

QTEST_GUILESS_MAIN(tst_runner_scoring)
#include "tst_runner_scoring.moc"
