// The exported every-kind test has no server: served, and opened from files,
// it is answered, finished and shows its own result.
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

private:
    QTemporaryDir m_site;
};

void tst_runner_export::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const QString failed = build_site(7, m_site.path());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_export::own_result_data()
{
    QTest::addColumn<bool>("served");
    QTest::newRow("served") << true;
    QTest::newRow("files") << false;
}

void tst_runner_export::own_result()
{
    QFETCH(bool, served);
    bw_test_page_server server(m_site.path());
    QVERIFY(server.listen());
    const QString url = served ? server.url(QStringLiteral("index.html"))
                               : QUrl::fromLocalFile(m_site.path() + QStringLiteral("/index.html")).toString();
    const node_result result =
        run_node(QStringLiteral("export_test.js"), {QStringLiteral("--url"), url, QStringLiteral("--shots"), screenshots_folder(),
                                                    QStringLiteral("--name"), QLatin1String(served ? "served" : "files")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // Nothing is posted: there is no server to take it.
    QVERIFY(server.posts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_runner_export)
#include "tst_runner_export.moc"
