// The control bar of a new author's test, built from the installed files at
// every screen width the editor offers, with what a new exam shows and with
// every item the bar can hold, taken in chromium.
#include "built_site.h"
#include "node_script.h"

#include "bw_preview_serve.h"
#include "bw_test_installed_exam.h"
#include "bw_test_page_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace
{
// Builds the exam of the options into folder; empty on success.
QString build_into(const QString& folder, int publish_type, const bw_test_installed_exam::options& options,
                   const QString& content_extra = QString())
{
    // The exam's source files live in this temporary folder and go when the function returns; only
    // the built site in the caller's folder stays.
    QTemporaryDir exam;
    QString failed = bw_test_installed_exam::write(exam.path(), options);
    if (!failed.isEmpty())
        return failed;
    // The extra tags go after what write() put in the record, so the record must already exist and
    // be opened for appending. The file closes at the end of this block, which flushes it before
    // the build below reads the folder.
    if (!content_extra.isEmpty())
    {
        QFile record(exam.filePath(QStringLiteral("content_record.txt")));
        if (!record.open(QIODevice::Append))
            return QStringLiteral("cannot extend the content record");
        record.write(content_extra.toUtf8());
    }
    bw_test_build_host host;
    failed = bw_test_installed_exam::build(exam.path(), publish_type, host);
    // A failed build writes nothing into folder; after a good one the text write_files() returns
    // is passed on as the outcome.
    return failed.isEmpty() ? host.write_files(folder) : failed;
}
}

class tst_runner_control_bar : public QObject
{
    Q_OBJECT

private slots:
    void no_control_covers_another();
};

void tst_runner_control_bar::no_control_covers_another()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QTemporaryDir sites;
    // One server covers every site: it starts on the still empty folder, and each exam built later
    // into a subfolder is reached as its name plus the page.
    bw_test_page_server server(sites.path());
    QVERIFY(server.listen());

    // The sizes of the screen-size choice, and the narrowest screen a stored
    // exam can have (400 by 300, what a size the editor cannot read gives).
    const QList<QPair<QString, int>> sizes = {
        {QStringLiteral("400x300"), 400}, {QStringLiteral("640x480"), 640}, {QStringLiteral("800x600"), 800},
        {QStringLiteral("1024x768"), 1024}, {QStringLiteral("1280x720"), 1280}};
    QJsonArray bars;
    // Five sizes, each with a plain and a full bar, each with two pages: 20 entries in bars.
    for (const auto& size : sizes)
        for (const bool every : {false, true})
        {
            bw_test_installed_exam::options options;
            options.screen_size = size.first;
            options.every_bar_item = every;
            // The name serves as subfolder, as part of the address and in the failure message, so
            // it must differ for each build: 640 with every item gives "640_every_item", and its
            // first page is listed as "640_every_item_control".
            const QString name = QString::number(size.second) + (every ? QStringLiteral("_every_item") : QStringLiteral("_new_exam"));
            const QString failed = build_into(sites.filePath(name), 5, options);
            QVERIFY2(failed.isEmpty(), qPrintable(name + QStringLiteral(": ") + failed));
            for (const char* page : {"control.html", "control_preview.html"})
                bars.append(QJsonObject{{QStringLiteral("name"), name + QLatin1Char('_') + QString(QLatin1String(page)).section('.', 0, 0)},
                                        {QStringLiteral("url"), server.url(name + QLatin1Char('/') + QLatin1String(page))},
                                        {QStringLiteral("width"), size.second}});
        }

    // A candidate's preview run on the crowded 400-pixel bar, whose result
    // offers a second attempt and may be stepped through.
    bw_test_installed_exam::options crowded;
    crowded.screen_size = QStringLiteral("400x300");
    crowded.every_bar_item = true;
    crowded.more_screens = 2;
    // The same rules go into the built exam's content record and into the preview server's
    // content, so the pages and the scoring work from one set.
    const QString rules = QStringLiteral(
        "<pass_rules><rule_list>r1</rule_list><r1><cat>0</cat><rule_type>0</rule_type><num>100</num><comp>0</comp>"
        "<level>1</level><try_again>1</try_again></r1></pass_rules>"
        "<pass_category><level_1><pass>0</pass><result_description>Not yet</result_description></level_1></pass_category>");
    const QString run_site = sites.filePath(QStringLiteral("run"));
    const QString failed = build_into(run_site, 5, crowded, rules);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Kept in scope to the end of the test, as the failure message reads the posted answers and
    // the result from it after the script has ended.
    bw_preview_serve preview;
    preview.texts_record.data = bw_test_installed_exam::specification();
    preview.settings.data = bw_test_installed_exam::database_settings();
    preview.content.data = QStringLiteral("<name>New exam</name>") + rules;
    preview.user.data = QStringLiteral("<first_name>Ann</first_name><last_name>Lee</last_name>");
    QVERIFY(preview.load_folder(run_site));
    QVERIFY(preview.listen());
    // Width and height repeat crowded.screen_size as numbers and must change with it.
    const QJsonObject run{{QStringLiteral("url"), preview.url(QStringLiteral("/"))},
                          {QStringLiteral("width"), 400}, {QStringLiteral("height"), 300}};

    const QString cases = sites.filePath(QStringLiteral("cases.json"));
    QFile file(cases);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("bars"), bars}, {QStringLiteral("run"), run}}).toJson());
    // Closed before node starts, or the script could read a file whose last part is still in the
    // buffer.
    file.close();
    // Both servers answer from this thread while run_node() spins its event loop, so neither may
    // be destroyed before it returns.
    const node_result result = run_node(QStringLiteral("control_bar_test.js"),
                                        {QStringLiteral("--cases"), cases, QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0,
             qPrintable(result.output + QStringLiteral("\nposted: ") + preview.run.run_data.data +
                        QStringLiteral("\nresult: ") + preview.run.result.data));
}

QTEST_GUILESS_MAIN(tst_runner_control_bar)
#include "tst_runner_control_bar.moc"
