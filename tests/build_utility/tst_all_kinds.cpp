// The every-kind fixture built with the installed templates: its arrays, the
// alignment the result calculation relies on, and a picture of its page in
// a browser.
#include "main_app_probe.h"
#include "start_message.h"

#include "bw_test_build_host.h"
#include "bw_test_page_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString fixture = QStringLiteral(BW_TEST_DATA "/all_kinds");

// Empty text when the file can't be opened. A missing expected_arrays.txt therefore still fails
// the comparison, because the actual text has its headers in any case.
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Writes the build state's lists as plain text that can be compared with expected_arrays.txt. The
// order of the table below is the order of the sections, so moving, adding or renaming a row means
// changing the expected file too.
QString arrays_text(const build_state& s)
{
    const QList<QPair<QString, QStringList>> arrays = {
        {"normal_screens", s.normal_screens},
        {"display_first_screens", s.display_first_screens},
        {"display_last_screens", s.display_last_screens},
        {"g_screen_correct_answers", s.g_screen_correct_answers},
        {"g_screen_user_answers", s.g_screen_user_answers},
        {"g_screen_initial_values", s.g_screen_initial_values},
        {"g_screen_feedback_criteria", s.g_screen_feedback_criteria},
        {"screen_info_feedback_criteria", s.screen_info_feedback_criteria},
        {"g_screen_marks_list", s.g_screen_marks_list},
        {"g_screen_max_min_list", s.g_screen_max_min_list},
        {"g_screen_elements_list", s.g_screen_elements_list},
        {"g_element_types_list", s.g_element_types_list},
        {"g_screen_max_selections", s.g_screen_max_selections},
        {"object_names_list", s.object_names_list},
        {"results_text", s.results_text},
        {"g_pre_screen_types_list", s.g_pre_screen_types_list},
        {"g_pre_screen_elements_list", s.g_pre_screen_elements_list},
        {"g_pre_screen_user_answers", s.g_pre_screen_user_answers},
        {"results_pre_test_text", s.results_pre_test_text},
    };
    QString out;
    for (const auto& pair : arrays)
    {
        // The header is written for an empty list as well, so a list that lost its entries shows
        // up as a header with nothing under it.
        out += QStringLiteral("== ") + pair.first + QLatin1Char('\n');
        for (const QString& entry : pair.second)
            out += QStringLiteral("- ") + entry + QLatin1Char('\n');
    }
    return out;
}
}

class tst_all_kinds : public QObject
{
    Q_OBJECT

private slots:
    void arrays_as_expected();
    void lists_aligned_as_the_result_calculation_reads_them();
    void page_in_a_browser();

private:
    // Kept out of the private slots, because Qt Test would take a slot for a test of its own.
    void build(main_app_probe& app);
};

// Sends the fixture through the probe as one start message. The callers read m_state and the file
// lists as soon as this returns, so they rely on the build ending within receive.
void tst_all_kinds::build(main_app_probe& app)
{
    start_message start;
    // Name order decides the order of the screens, and with it the page index used by the per-page
    // lists.
    const QStringList files = QDir(fixture + "/screens").entryList(QDir::Files, QDir::Name);
    for (const QString& name : files)
        start.screens << read(fixture + "/screens/" + name);
    start.content_record = read(fixture + "/content_record.txt");
    start.database_settings = read(fixture + "/database_settings.txt");
    start.specification = read(fixture + "/specification.txt");
    start.style_folder = fixture + "/style/";
    start.style_settings = read(fixture + "/style/style.txt");
    app.receive(start.text());
}

void tst_all_kinds::arrays_as_expected()
{
    main_app_probe app;
    build(app);
    // When q0.html was not built, indexOf gives -1 and mid(-1, 1) is an empty list, so the
    // comparison fails without an index out of range.
    QCOMPARE(app.m_file_names.mid(app.m_file_names.indexOf("q0.html") - 0, 1), QStringList{"q0.html"});
    const QString actual = arrays_text(app.m_state);
    const QString expected = read(fixture + "/expected_arrays.txt");
    // Written before the comparison, because a failing QCOMPARE leaves the function at once. The
    // whole text then lies in the working folder, to be held against the expected file.
    if (actual != expected)
    {
        QFile out(QDir::currentPath() + "/all_kinds_arrays.txt");
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
    }
    QCOMPARE(actual, expected);
    // Every kind has its element on the normal screen's page.
    const QString page = QString::fromUtf8(app.m_file_data.at(app.m_file_names.indexOf("q1.html")));
    // The id is also the failure message, so a failing run names the element that is absent from
    // the page.
    for (const char* id : {"id=\"bwt1\"", "id=\"bwt3_shape\"", "id=\"bws1\"", "id=\"bwp1\"", "id=\"bwp2\"", "id=\"bwb1\"", "id=\"bwb2\"",
                           "id=\"bwh1_20_70\"", "id=\"bwtf1\"", "id=\"bwm1\"", "id=\"bwe1\"", "id=\"bwe2\"", "id=\"bwd1\"", "id=\"bwv1\"",
                           "id=\"bwa1_na\"", "id=\"overall_score_score\"", "id=\"bwb1_tick\""})
        QVERIFY2(page.contains(QLatin1String(id)), id);
    // Covers the whole page, scripts included: a double underscore anywhere in q1.html fails the
    // test.
    QVERIFY(!page.contains("__"));
}

void tst_all_kinds::lists_aligned_as_the_result_calculation_reads_them()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!node.isEmpty(), "node (Debian's nodejs) is needed to read the built arrays");
    main_app_probe app;
    build(app);
    const build_state& s = app.m_state;
    // The marks are nested lists in round brackets. Read as JavaScript, (1,0) would be a comma
    // expression worth 0; as [1,0] it stays a list of two. The word bwdragdefault is taken out
    // first, as it would be an undefined name to node.
    QString marks = s.g_screen_marks_list.join(',');
    marks.remove("bwdragdefault").replace('(', '[').replace(')', ']');
    // The control page names the element types; here each name reads as its own text.
    const QString script = "var g_element_type = new Proxy({}, {get: (t, k) => 'g_element_type.' + String(k)});\n"
                           "console.log(JSON.stringify({types: [" + s.g_element_types_list.join(',') +
                           "], ids: [" + s.g_screen_elements_list.join(',') + "], user: [" + s.g_screen_user_answers.join(',') +
                           "], initial: [" + s.g_screen_initial_values.join(',') + "], correct: [" + s.g_screen_correct_answers.join(',') +
                           "], marks: [" + marks + "]}));\n";
    QTemporaryDir dir;
    QFile file(dir.path() + "/arrays.js");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    // Closed before node starts, so that no part of the script is still in the buffer.
    file.close();
    QProcess run;
    run.start(node, {file.fileName()});
    QVERIFY(run.waitForFinished(30000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    const QJsonObject lists = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
    // Output that is not valid JSON parses to an empty object, whose ids count is 0, so it is
    // caught here before the loop goes through the pages.
    QCOMPARE(lists.value("ids").toArray().size(), s.page_count);
    for (int page = 0; page < s.page_count; ++page)
    {
        const QJsonArray types = lists.value("types").toArray().at(page).toArray();
        const int n = types.size();
        // On each page these five lists need one entry per element type, since element i is looked
        // up at index i in all of them.
        for (const char* name : {"ids", "user", "initial", "correct", "marks"})
            QCOMPARE(lists.value(name).toArray().at(page).toArray().size(), n);
        // Empty parts are skipped, so a comma at the end of the names does not count as one more
        // element.
        QCOMPARE(s.object_names_list.at(page).split(',', Qt::SkipEmptyParts).size(), n);
        const bw_tag_record results(s.results_text.at(page));
        for (int i = 0; i < n; ++i)
        {
            const QString type = types.at(i).toString();
            // The marks of one element are a list themselves; a bare number in its place would
            // read as an empty list of size 0.
            const QJsonArray element_marks = lists.value("marks").toArray().at(page).toArray().at(i).toArray();
            // The tag name ends in the element's index from 0, so the third element's options are
            // in bwmu7ops2. Splitting an empty text still gives one piece, so a missing tag counts
            // as one option, not none.
            const QStringList options =
                results.get_tag("bwmu7ops" + QString::number(i)).split("bwmu4chice");
            // Menus and fields have one mark per option, while a drag has three marks more than
            // options: 4 options go with 7 marks. For other types the number of options is not
            // checked.
            if (type == "g_element_type.menu")
                QCOMPARE(options.size(), element_marks.size());
            else if (type.startsWith("g_element_type.field"))
                QCOMPARE(options.size(), element_marks.size());
            else if (type == "g_element_type.drag")
                QCOMPARE(options.size(), element_marks.size() - 3);
        }
    }
}

void tst_all_kinds::page_in_a_browser()
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!chromium.isEmpty(), "chromium (Debian's package) is needed for the page picture");
    bw_test_build_host host;
    host.fixture_folder = fixture;
    host.start();
    QVERIFY(host.wait_for_end(60000));
    QVERIFY(host.finished);
    QTemporaryDir site;
    for (int k = 0; k < host.file_names.size(); ++k)
    {
        const QString path = site.path() + "/" + host.file_names.at(k);
        // A built name may contain a folder, and opening the file for writing does not create it.
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(host.file_data.at(k));
    }
    bw_test_page_server server(site.path());
    QVERIFY(server.listen());
    const QString shots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    const QString picture = shots + "/screen_page_all_kinds.png";
    // A picture left by an earlier run would otherwise satisfy the size check at the end even if
    // the browser wrote none.
    QFile::remove(picture);
    // An empty profile for each run keeps settings and cache of earlier runs out of the picture.
    QTemporaryDir profile;
    QProcess browser;
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync", "--no-first-run",
                             "--user-data-dir=" + profile.path(), "--hide-scrollbars", "--window-size=660,500",
                             "--screenshot=" + picture, server.url("q1.html")});
    // The page server answers on this thread: keep the event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 120000);
    QVERIFY2(browser.exitCode() == 0, browser.readAllStandardError().constData());
    // A missing file has size 0 and fails here too. Only the size is tested; what the picture
    // shows is not compared with anything.
    QVERIFY(QFileInfo(picture).size() > 1000);
}

QTEST_GUILESS_MAIN(tst_all_kinds)
#include "tst_all_kinds.moc"
