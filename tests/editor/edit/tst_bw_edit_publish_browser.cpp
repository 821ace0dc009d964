// End to end: the every-kind test opened in the content editor from the
// test server, previewed as a whole with the real bw4build, the chosen
// browser a recorder whose address a headless chromium then opens; a
// candidate takes the test and finishes, and the editor scores the run.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "editor_folder_files.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_server.h"
#include "node_script.h"

namespace
{

class yes_user : public bw_ask_user
{
public:
    QStringList asked;
    bool question(QWidget*, QString, QString message) override
    {
        asked << message;
        return true;
    }
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        return question(parent, title, message);
    }
};

QString fixture_file(const QString& name)
{
    QFile file(QStringLiteral(BW_FIXTURES "/all_kinds/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_bw_edit_publish_browser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void candidate_takes_the_previewed_test();

private:
    QTemporaryDir program_folder;
    yes_user user;
};

void tst_bw_edit_publish_browser::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    bw_ask_user::install(&user);
    const QString real = bw_tag_record::program_folder();
    for (const QFileInfo& entry : QDir(real).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(QFile::link(entry.absoluteFilePath(), program_folder.path() + QLatin1Char('/') + entry.fileName()));
    const QString build = program_folder.path() + QLatin1Char('/')
                          + bw_edit::build_program_name(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QFile::remove(build);
    QVERIFY(QFile::link(real + QStringLiteral("/bw4build"), build));
    bw_tag_record::set_program_folder(program_folder.path());
}

void tst_bw_edit_publish_browser::candidate_takes_the_previewed_test()
{
    const QString spec = bw_test_content_page::installed_section();
    bw_test_server server;
    QVERIFY(server.start());
    server.log_on().user_details = QStringLiteral("<bwid>u-me</bwid><first_name>Ann</first_name>"
                                                  "<last_name>Lee</last_name><username>ann</username>");
    server.database().set_record(QStringLiteral("content_records"), fixture_file(QStringLiteral("content_record.txt")));
    // The screens as content-edit records of the item.
    for (const QString& name : QDir(QStringLiteral(BW_FIXTURES "/all_kinds/screens")).entryList(QDir::Files))
    {
        // One letter per screen before every object id: the editor refuses ids
        // repeated across screens, which the fixture's build alone allows.
        QString text = fixture_file(QStringLiteral("screens/") + name);
        const QString bwid = bw_tag_record(text).get_tag(QStringLiteral("bwid"));
        text.replace(QStringLiteral("bw_object-"), QStringLiteral("bw_object-") + bwid.mid(4, 1));
        bw_tag_record screen(text);
        screen.set_tag(QStringLiteral("content_id"), QStringLiteral("C9"));
        screen.set_tag(QStringLiteral("status"), QStringLiteral("1"));
        server.database().set_record(QStringLiteral("content_edit"), screen.data);
    }
    server.sync().packs = 1;
    QTemporaryDir data;
    sync_test_connect connection(server.port(), data.path() + QLatin1Char('/'));
    QVERIFY(bw_sync_fixture::log_on_and_sync(connection));

    bw_test_content_page page(spec, QString(), QStringLiteral("Content"));
    page.editable = true;
    QStringList messages;
    connect(&page, &bw_test_content_page::call_to_connection_signal, &connection, &bw_connect::send);
    connect(&page, &bw_test_content_page::msg_display, this, [&](QString text) {
        if (!text.isEmpty())
            messages << text;
    });
    bw_edit* editor = page.editor;
    editor->data_folder = connection.local_data.local_folder;
    page.set_up_for_user(connection.local_data.db_settings.data, connection.user_type, connection.user_details.data,
                         connection.content_records_table, connection.content_edit_table);
    page.resize(1000, 700);
    page.show();
    page.display_individual(connection.content_records_table->get_record(QStringLiteral("C9")));
    QCOMPARE(editor->tree->topLevelItem(0)->childCount(), 4);

    // The fixture's texts, database settings and style, as its build has them.
    editor->spec = bw_tag_record(fixture_file(QStringLiteral("specification.txt")) + editor->spec.data);
    editor->database_settings = bw_tag_record(fixture_file(QStringLiteral("database_settings.txt")));
    const QString style = data.path() + QStringLiteral("/style/");
    QDir().mkpath(style);
    const QDir source(QStringLiteral(BW_FIXTURES "/all_kinds/style"));
    for (const QString& name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), style + name));
    editor->visual_style_folder = style;
    editor->visual_style_settings = bw_tag_record();
    editor->visual_style_settings.read_text_file(style + QStringLiteral("style.txt"));
    editor->spec.set_tag_int(QStringLiteral("local_preview_port"), free_port());

    QStringList recorded;
    editor->open_browser = [&](QString program, QString address) { recorded << program << address; };
    editor->tree->setCurrentItem(editor->tree->topLevelItem(0));
    editor->publish_slot(QStringLiteral("/opt/recorder"), 5);
    // Opening the screens may have queued changes: the page saves them first
    // and answers when the save is done.
    if (editor->build_link.publish_pending)
        editor->publish_after_save();
    QVERIFY2(QTest::qWaitFor([&]() { return recorded.size() == 2; }, 120000),
             qPrintable(messages.join(QLatin1Char('\n')) + user.asked.join(QLatin1Char('\n')) + page.sent.join(QLatin1Char('\n')).left(500)));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(recorded.first(), QStringLiteral("/opt/recorder"));
    QVERIFY(recorded.last().startsWith(QLatin1String("http://localhost:")));

    // The browser reaches the preview port on 127.0.0.1.
    QString address = recorded.last();
    address.replace(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
    const QString shots = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(shots);
    const node_result result = run_node(QStringLiteral("../editor/edit/publish_take.js"),
                                        {QStringLiteral("--url"), address, QStringLiteral("--shots"), shots});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));

    const bw_tag_record& outcome = editor->preview_run.result;
    QVERIFY2(!outcome.is_empty(), qPrintable(editor->preview_run.run_data.data.left(2000)));
    // The page's scoring equals the calculator's.
    QVERIFY2(!outcome.data.contains(QLatin1String("__screen_score_mismatch__")), qPrintable(outcome.get_tag(QStringLiteral("warning"))));
    QVERIFY2(!editor->preview_run.run_data.is_empty(), "no run was posted");
    // By hand: the first page's real-number field 1.00 of its four fields'
    // 4.00; the normal page's first button 1.00 of 7.00 (two of the three
    // selectable buttons count, 2.00, and five other answers of 1.00); the
    // last page 0 of 1.00. 2.00 of 12.00 is 16.66 %, below the 70 % rule, so
    // the level-1 rule without a text holds.
    QCOMPARE(outcome.get_tag(QStringLiteral("total")), QStringLiteral("2.00"));
    QCOMPARE(outcome.get_tag(QStringLiteral("max")), QStringLiteral("12.00"));
    QCOMPARE(outcome.get_tag(QStringLiteral("percent_str")), QStringLiteral("16.66"));
    QCOMPARE(outcome.get_tag(QStringLiteral("result_description")), QStringLiteral("Not yet"));
    // The results page the browser was given shows them.
    const QString page_text = result.output.mid(result.output.indexOf(QLatin1String("RESULTS:")));
    QVERIFY2(page_text.contains(QLatin1String("Score2.00 out of 12.00")), qPrintable(page_text.left(600)));
    QVERIFY(page_text.contains(QLatin1String("Percentage16.66%")));
    QVERIFY(page_text.contains(QLatin1String("Not yet")));
    QVERIFY(page_text.contains(QLatin1String("Questions1.007.000.0014.28%")));
}

QTEST_MAIN(tst_bw_edit_publish_browser)
#include "tst_bw_edit_publish_browser.moc"
