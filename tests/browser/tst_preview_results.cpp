// A preview run in chromium against the preview server with the real
// calculator: the results page's figures, a post from a page on another
// loopback port refused with the run unchanged, and a run without a screen
// at full marks shown without an empty heading.
#include "bw_preview_serve.h"
#include "bw_test_page_server.h"
#include "node_script.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_preview_results : public QObject
{
    Q_OBJECT

private slots:
    void run_in_the_browser();
    void no_empty_heading();

private:
    static QString fixture(const QString& name)
    {
        QFile file(QStringLiteral(BW_WHOLE_RUN "/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static bool write(const QString& path, const QString& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }
    // As a JavaScript string literal.
    static QString js_string(const QString& text)
    {
        QString out = QStringLiteral("\"");
        for (const QChar ch : text)
        {
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch == QLatin1Char('<'))
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
        return out + QLatin1Char('"');
    }
    // The start page fills "bwdata" with run_data and posts "cmd" as the test
    // pages do.
    static bool write_start_page(const QString& folder, const QString& run_data)
    {
        return write(folder + QStringLiteral("/index.html"),
                     QStringLiteral("<!DOCTYPE html><html><body><p id=\"screens\">__screen_number_list__</p>"
                                    "<form method=\"post\" action=\"/\"><input type=\"hidden\" name=\"cmd\" value=\"end_exam.html\">"
                                    "<input type=\"hidden\" name=\"bwdata\" id=\"bwdata\">"
                                    "<input type=\"hidden\" name=\"bwend\" value=\"bwend\">"
                                    "<button id=\"finish\" type=\"submit\">Finish</button></form><script>"
                                    "document.getElementById('bwdata').value = ") +
                         js_string(run_data) + QStringLiteral(";</script></body></html>"));
    }
};

void tst_preview_results::run_in_the_browser()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QTemporaryDir built, other;
    const QString run_data = fixture(QStringLiteral("run_data.txt"));
    QVERIFY(!run_data.isEmpty());
    QVERIFY(write(built.filePath(QStringLiteral("screens_info")), fixture(QStringLiteral("screens_info.txt"))));
    QVERIFY(write_start_page(built.path(), run_data));
    QVERIFY(write(built.filePath(QStringLiteral("end_exam.html")),
                  QStringLiteral("<bw_main_page><!DOCTYPE html><html><body><h1>__title__</h1>"
                                 "<p id=\"score\">__overall_score__ of __overall_max__</p><p id=\"percent\">__percent_str__</p>"
                                 "<table>__category_scores__</table>__warning__<div>__results_text__</div>"
                                 "</body></html></bw_main_page><bw_category_template><tr><td class=\"cat\">__cat_name__</td>"
                                 "<td>__cat_score__</td></tr></bw_category_template>")));

    bw_preview_serve serve;
    serve.content.data = QStringLiteral("<name>Quiz <b></name>");
    serve.user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    QVERIFY(serve.load_folder(built.path()));
    QVERIFY(serve.listen());

    // A page of another loopback port posting its own answers to the preview port.
    const QString preview = QStringLiteral("http://127.0.0.1:") + QString::number(serve.port());
    QVERIFY(write(other.filePath(QStringLiteral("evil.html")),
                  QStringLiteral("<!DOCTYPE html><html><body><form id=\"f\" method=\"post\" action=\"") + preview +
                      QStringLiteral("/\"><input type=\"hidden\" name=\"cmd\" value=\"end_exam.html\">"
                                     "<input type=\"hidden\" name=\"bwdata\" value=\"&lt;qalist&gt;[],[0,0]&lt;/qalist&gt;\">"
                                     "</form><script>document.getElementById('f').submit();</script></body></html>")));
    bw_test_page_server other_site(other.path());
    QVERIFY(other_site.listen());

    const QString screenshots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(screenshots);
    const node_result result =
        run_node(QStringLiteral("preview_results.js"),
                 {QStringLiteral("--preview"), preview, QStringLiteral("--other"),
                  QStringLiteral("http://127.0.0.1:") + QString::number(other_site.port()), QStringLiteral("--screenshots"),
                  screenshots});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // Scored once, with the start page's answers (a form posts its line breaks as CR LF).
    QCOMPARE(QString(serve.run.run_data.data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), run_data);
    QCOMPARE(serve.run.try_again_state, 3);
    QCOMPARE(serve.run.result.get_tag(QStringLiteral("total")), QStringLiteral("4.40"));
}

// Every screen of the run without full marks: the page names the screens
// without full marks under their heading, and no heading of screens with full
// marks stands over nothing.
void tst_preview_results::no_empty_heading()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QTemporaryDir built;
    // The fixture's run with its two full-marks screens answered wrong.
    QString run_data = fixture(QStringLiteral("run_data.txt"));
    QVERIFY(run_data.contains(QLatin1String("[__bw_space__Paris,1],[12.5,0]")));
    run_data.replace(QStringLiteral("[__bw_space__Paris,1],[12.5,0]"), QStringLiteral("[__bw_space__Rome,0],[3,1]"));
    QVERIFY(write(built.filePath(QStringLiteral("screens_info")), fixture(QStringLiteral("screens_info.txt"))));
    QVERIFY(write_start_page(built.path(), run_data));
    QVERIFY(write(built.filePath(QStringLiteral("end_exam.html")),
                  QStringLiteral("<bw_main_page><!DOCTYPE html><html><body><h1>__title__</h1>"
                                 "<div id=\"results\">__results_text__</div></body></html></bw_main_page>")));

    bw_preview_serve serve;
    serve.content.data = QStringLiteral("<name>Quiz</name>");
    serve.user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    const QString passed = QStringLiteral("Screens with full marks");
    serve.texts_record.data = QStringLiteral("<ob_results_text><passed_screens>") + passed +
                              QStringLiteral("</passed_screens><failed_screens>Screens without full marks"
                                             "</failed_screens></ob_results_text>");
    QVERIFY(serve.load_folder(built.path()));
    QVERIFY(serve.listen());
    const QString screenshots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(screenshots);
    const node_result result = run_node(
        QStringLiteral("preview_headings.js"),
        {QStringLiteral("--preview"), QStringLiteral("http://127.0.0.1:") + QString::number(serve.port()),
         QStringLiteral("--passed"), passed, QStringLiteral("--screenshots"), screenshots});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    // The run was scored, with none of its screens at full marks.
    QCOMPARE(serve.run.try_again_state, 3);
    QVERIFY(serve.run.passed_results_text.isEmpty());
    QVERIFY(!serve.run.failed_results_text.isEmpty());
}

QTEST_GUILESS_MAIN(tst_preview_results)
#include "tst_preview_results.moc"
