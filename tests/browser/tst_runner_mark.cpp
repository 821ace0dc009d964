// Marking, shown answers, feedback rules, pause, a survey's marking and the
// preview control page in chromium, on the every-kind test with a feedback
// screen, served as the editor's preview.
#include "built_site.h"
#include "node_script.h"

#include "bw_test_page_server.h"

#include <QtTest>

class tst_runner_mark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marking();

private:
    QTemporaryDir m_site;
};

void tst_runner_mark::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString failed = build_site(5, m_site.path(), feedback_fixture_edits());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_mark::marking()
{
    bw_test_page_server server(m_site.path());
    server.set_screen_number_list(QStringLiteral("0,1,2,3"));
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("mark_test.js"), {QStringLiteral("--url"), server.url(QString()),
                                                                         QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QVERIFY(server.posts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_runner_mark)
#include "tst_runner_mark.moc"
