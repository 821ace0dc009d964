// The test a new author made in the editor, taken by a candidate in chromium:
// the main-job test's export (served from 127.0.0.1) and its preview as the
// editor's preview server serves it. The main-job test leaves both under
// build/main_job (CTest runs it first); the preview's files and records are
// loaded into the preview server the editor runs, with the real calculator.
#include "built_site.h"
#include "bw_preview_serve.h"
#include "bw_tag_record.h"
#include "bw_test_built_pages.h"
#include "bw_test_page_server.h"
#include "node_script.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class tst_runner_main_job : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exported_test();
    void preview_port();

private:
    static QString main_job(const QString& name) { return QStringLiteral(BW_BUILD_DIR "/main_job/") + name; }
    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    shared_browser m_browser;
    QString m_spec;
};

void tst_runner_main_job::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(QFile::exists(main_job(QStringLiteral("export/index.html"))), "run tst_main_job first (CTest does)");
    QVERIFY2(QFile::exists(main_job(QStringLiteral("preview/files/index.html"))), "run tst_main_job first (CTest does)");
    // The installed specification, as the editor reads it.
    const QDir installed(QStringLiteral(BW_SOURCE_DIR "/installed/specification"));
    for (const QString& name : installed.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        m_spec += read(installed.filePath(name));
    QVERIFY(!m_spec.isEmpty());
    const QString browser = m_browser.start();
    QVERIFY2(browser.isEmpty(), qPrintable(browser));
}

// Every right answer: 5.00 of 5.00, shown with the installed labels.
void tst_runner_main_job::exported_test()
{
    bw_test_page_server server(main_job(QStringLiteral("export")));
    QVERIFY(server.listen());
    const bw_tag_record spec(m_spec);
    auto label = [&](const char* key) { return spec.get_tag(QStringLiteral("ob_results_text.") + QLatin1String(key)); };
    const QJsonArray expect{label("score_text") + QStringLiteral(": 5.00 ") + label("out_of") + QStringLiteral(" 5.00"),
                            label("percent_text") + QStringLiteral(": 100.00%"),
                            label("maximum") + QStringLiteral(": 5.00"),
                            label("minimum") + QStringLiteral(": 0.00"),
                            label("created_text") + QStringLiteral(": "),
                            label("finished"),
                            // The run ends a minute after the candidate's clock starts, on a Monday.
                            label("ended_text") + QStringLiteral(": ") + label("days").section(QLatin1Char(','), 1, 1)
                                + QStringLiteral(" 14 ") + label("months").section(QLatin1Char(','), 11, 11)
                                + QStringLiteral(" 2026 09:01")};
    for (const QJsonValue& part : expect)
        QVERIFY2(!part.toString().startsWith(QLatin1Char(':')), qPrintable(part.toString()));
    const node_result result = run_node(
        QStringLiteral("main_job_test.js"),
        {QStringLiteral("--url"), server.url(QStringLiteral("index.html")), QStringLiteral("--mode"), QStringLiteral("export"),
         QStringLiteral("--name"), QStringLiteral("export"), QStringLiteral("--shots"), screenshots_folder(),
         QStringLiteral("--expect"), QString::fromUtf8(QJsonDocument(expect).toJson(QJsonDocument::Compact))});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // An export has no server to take the run.
    QVERIFY(server.posts.isEmpty());
}

// The preview port: the run is scored by the editor's calculator and the
// results page it serves has every label and no word left unfilled.
void tst_runner_main_job::preview_port()
{
    bw_preview_serve serve;
    serve.texts_record.data = m_spec;
    serve.content.data = read(main_job(QStringLiteral("preview/content_record.txt")));
    serve.user.data = read(main_job(QStringLiteral("preview/user_record.txt")));
    serve.settings.data = read(main_job(QStringLiteral("preview/database_settings.txt")));
    QVERIFY(serve.load_folder(main_job(QStringLiteral("preview/files"))));
    QVERIFY(serve.listen());
    // Stamped as the editor stamps the run when it opens the browser.
    serve.run.start_time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong();
    const node_result result = run_node(
        QStringLiteral("main_job_test.js"),
        {QStringLiteral("--url"), serve.url(), QStringLiteral("--mode"), QStringLiteral("preview"), QStringLiteral("--name"),
         QStringLiteral("preview"), QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("total")), QStringLiteral("5.00"));
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("max")), QStringLiteral("5.00"));
    const int begin = result.output.indexOf(QLatin1String("RESULTS_HTML_BEGIN"));
    const int end = result.output.indexOf(QLatin1String("RESULTS_HTML_END"));
    QVERIFY(begin >= 0 && end > begin);
    const QString page = result.output.mid(begin + 18, end - begin - 18);
    const QString unfilled = bw_test_built_pages::check_results_page(page, m_spec);
    QVERIFY2(unfilled.isEmpty(), qPrintable(unfilled));
}

QTEST_GUILESS_MAIN(tst_runner_main_job)
#include "tst_runner_main_job.moc"
