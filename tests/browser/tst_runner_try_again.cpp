// Results, step-through and try again in chromium against the editor's
// preview server and its result calculation.
#include "node_script.h"
#include "preview_site.h"

#include "bw_test_page_server.h"

#include <QDirIterator>
#include <QtTest>

class tst_runner_try_again : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void second_attempt();
    void told_list_data();
    void told_list();
    void no_categories();
    void second_tab();
    void start_page_fetched();
    void results_reloaded();
    void replaced_keep();
    void first_preview_fresh_browser();

private:
    // The built site copied into a folder of the test's, to change there.
    bool copy_site(const QString& folder) const;
    // The built site served with the texts the editor installs; empty once
    // served, else why not.
    QString serve_installed(bw_preview_serve& serve) const;
    // A run of try_again_test.js on serve told the installed message of a
    // replaced run.
    static node_result run_told_replaced(bw_preview_serve& serve, const QString& run);

    QTemporaryDir m_site;
};

node_result tst_runner_try_again::run_told_replaced(bw_preview_serve& serve, const QString& run)
{
    return run_node(QStringLiteral("try_again_test.js"),
                    {QStringLiteral("--url"), serve.url(), QStringLiteral("--run"), run, QStringLiteral("--replaced"),
                     serve.texts_record.get_tag(QStringLiteral("ob_results_text.run_replaced"))});
}

bool tst_runner_try_again::copy_site(const QString& folder) const
{
    QDirIterator files(m_site.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString path = files.next();
        const QString target = folder + path.mid(m_site.path().size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

QString tst_runner_try_again::serve_installed(bw_preview_serve& serve) const
{
    const QString serving = serve_every_kind(serve, m_site.path(), QStringLiteral("Flo"));
    if (!serving.isEmpty())
        return serving;
    QFile installed(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
    if (!installed.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + installed.fileName();
    serve.texts_record.data = QString::fromUtf8(installed.readAll());
    return QString();
}

void tst_runner_try_again::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QList<fixture_edit> edits = feedback_fixture_edits();
    edits.append({QStringLiteral("content_record.txt"), QStringLiteral("<try_again_keep_result>1</try_again_keep_result>"),
                  QStringLiteral("<try_again_keep_result>1</try_again_keep_result><try_again_wipe>1</try_again_wipe>"
                                 "<try_again_extra>2</try_again_extra>")});
    const QString failed = build_site(5, m_site.path(), edits);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_try_again::second_attempt()
{
    bw_preview_serve serve;
    const QString serving = serve_every_kind(serve, m_site.path(), QStringLiteral("Flo"));
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_node(QStringLiteral("try_again_test.js"),
                                        {QStringLiteral("--url"), serve.url(), QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(serve.run.try_again_state, 3);
    // The second attempt's answers: the every-kind page 7.00 (the best menu entry this time), the feedback page
    // 1.50, the last page 1.00 kept from the first attempt.
    const bw_tag_record data = serve.run.run_data;
    QCOMPARE(data.get_tag(QStringLiteral("screen_scores")), QStringLiteral("[0,0,0],[450,0,700],[150,0,150],[0,0,100]"));
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("total")), QStringLiteral("9.50"));
}

void tst_runner_try_again::told_list_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("shown");
    QTest::newRow("empty list") << QString() << false;
    QTest::newRow("no screen numbers") << QStringLiteral("a,,b") << false;
    QTest::newRow("a screen beyond the test") << QStringLiteral("99") << false;
    QTest::newRow("one screen of the test") << QStringLiteral("1") << true;
}

// Whatever list a server's results page offers a second attempt on, the page
// shows "Try again" only when the list names a screen of the test.
void tst_runner_try_again::told_list()
{
    QFETCH(QString, list);
    QFETCH(bool, shown);
    QTemporaryDir site;
    QVERIFY(copy_site(site.path()));
    QFile results(site.path() + QStringLiteral("/end_exam.html"));
    QVERIFY(results.open(QIODevice::WriteOnly | QIODevice::Truncate));
    results.write(QStringLiteral(
                      "<bw_main_page><!DOCTYPE html><html><body><p>Result</p><div class=\"bw_try_again\"><h2>Try again</h2>"
                      "<p>Once more.</p><form method=\"post\" action=\"index.html\"><input type=\"hidden\" name=\"cmd\" "
                      "value=\"index.html\"><input type=\"hidden\" name=\"bwdata\" value=\"%1\"><input type=\"submit\" "
                      "value=\"Try again\"><input type=\"hidden\" name=\"bwend\" value=\"bwend\"></form></div></body></html>"
                      "</bw_main_page>")
                      .arg(list)
                      .toUtf8());
    results.close();
    bw_test_page_server server(site.path());
    server.set_screen_number_list(QStringLiteral("0,1,2,3"));
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("try_again_test.js"),
                                        {QStringLiteral("--url"), server.url(QStringLiteral("index.html")), QStringLiteral("--told"),
                                         list, QStringLiteral("--shown"), QLatin1String(shown ? "yes" : "no")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
}

// A test without categories: its results page has no categories' table and
// no header of one.
void tst_runner_try_again::no_categories()
{
    QTemporaryDir site;
    QVERIFY(copy_site(site.path()));
    QFile info(site.path() + QStringLiteral("/screens_info"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(info.readAll());
    info.close();
    const int from = text.indexOf(QStringLiteral("<screen_cats>"));
    const int to = text.indexOf(QStringLiteral("</screen_cats>"));
    QVERIFY(from >= 0 && to > from);
    text.remove(from, to - from);
    QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write(text.toUtf8());
    info.close();
    bw_preview_serve serve;
    const QString serving = serve_every_kind(serve, site.path(), QStringLiteral("Flo"));
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_node(QStringLiteral("try_again_test.js"),
                                        {QStringLiteral("--url"), serve.url(), QStringLiteral("--run"),
                                         QStringLiteral("no_categories")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("categories")), QString());
}

// Two tabs of one preview: a post and a results page of the run that the
// second tab's start replaced are refused with a message, and the run keeps
// the second tab's answers and result.
void tst_runner_try_again::second_tab()
{
    bw_preview_serve serve;
    const QString serving = serve_installed(serve);
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const QString replaced = serve.texts_record.get_tag(QStringLiteral("ob_results_text.run_replaced"));
    QVERIFY(!replaced.isEmpty());
    const node_result result = run_node(QStringLiteral("try_again_test.js"),
                                        {QStringLiteral("--url"), serve.url(), QStringLiteral("--run"), QStringLiteral("second_tab"),
                                         QStringLiteral("--replaced"), replaced, QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // The second tab's run: its every-kind page has no answer, where the
    // first tab had selected one.
    QVERIFY(serve.run.try_again_state >= 2);
    const QString answers = serve.run.run_data.get_tag(QStringLiteral("qalist"));
    QVERIFY2(answers.startsWith(QStringLiteral("[,,,],[0,0,0,0,0,")), qPrintable(answers));
}

// The start page fetched by a program and shown as source while the tab's
// run goes on: neither runs the page, and the tab's Finish gets its result.
void tst_runner_try_again::start_page_fetched()
{
    bw_preview_serve serve;
    const QString serving = serve_installed(serve);
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_told_replaced(serve, QStringLiteral("start_page_fetched"));
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QVERIFY(serve.run.try_again_state >= 2);
}

// "Reload frame" on the first results page brings the page again with its
// offer and posts nothing: the run stays at its first post.
void tst_runner_try_again::results_reloaded()
{
    bw_preview_serve serve;
    const QString serving = serve_every_kind(serve, m_site.path(), QStringLiteral("Flo"));
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_node(QStringLiteral("try_again_test.js"),
                                        {QStringLiteral("--url"), serve.url(), QStringLiteral("--run"),
                                         QStringLiteral("results_reloaded")});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(serve.run.try_again_state, 2);
}

// "Keep this result" on a results page whose run a later start replaced is
// refused: the new run is not scored.
void tst_runner_try_again::replaced_keep()
{
    bw_preview_serve serve;
    const QString serving = serve_installed(serve);
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_told_replaced(serve, QStringLiteral("replaced_keep"));
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QCOMPARE(serve.run.try_again_state, 0);
}

// The first preview in a browser never used before, started as the editor
// starts it (the address on its command line, a fresh profile, the
// browser's own defaults), through its screen-size page to the result.
void tst_runner_try_again::first_preview_fresh_browser()
{
    bw_preview_serve serve;
    const QString serving = serve_installed(serve);
    QVERIFY2(serving.isEmpty(), qPrintable(serving));
    const node_result result = run_node(
        QStringLiteral("fresh_browser_test.js"),
        {QStringLiteral("--url"), serve.url(), QStringLiteral("--replaced"),
         serve.texts_record.get_tag(QStringLiteral("ob_results_text.run_replaced")), QStringLiteral("--headed"),
         qEnvironmentVariable("BW_HEADED", QStringLiteral("no"))});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QVERIFY(serve.run.try_again_state >= 2);
}

QTEST_GUILESS_MAIN(tst_runner_try_again)
#include "tst_runner_try_again.moc"
