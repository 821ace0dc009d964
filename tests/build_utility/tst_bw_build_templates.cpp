// The template file writer: what it writes reads back as the build's
// template table, and what would cut the file is refused.
#include "build_utility/bw_main_app.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The tests run the writer as a separate program from this test's own folder, then read its output
// with bw_encrypt and bw_main_app's table reader instead of a parser of their own.
class tst_bw_build_templates : public QObject
{
    Q_OBJECT

private slots:
    void written_file_reads_back_in_name_order();
    void refused_data();
    void refused();
    void installed_file_holds_every_template_name();

private:
    // Runs the writer on the files; its exit code.
    int write(const QString& out, const QStringList& files);
    QString file(QTemporaryDir& dir, const QString& name, const QByteArray& text);
};

int tst_bw_build_templates::write(const QString& out, const QStringList& files)
{
    QProcess tool;
    // The writer's messages go straight to the test's output, so the reason for a refusal can be
    // read there.
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bw_build_templates"),
               QStringList{QStringLiteral("--out"), out} + files);
    // -1 stands for a run that did not start, crashed or took longer than 30 seconds, which keeps
    // it apart from the writer's own exit codes.
    if (!tool.waitForFinished(30000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QString tst_bw_build_templates::file(QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    // The file gets the template's name without an extension, since the writer takes the one from
    // the other. An empty text still creates the file. It is closed on return, before the writer
    // opens it.
    const QString path = dir.path() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

void tst_bw_build_templates::written_file_reads_back_in_name_order()
{
    QTemporaryDir dir;
    // Handed over as screen_size, blank_page, a_2, so the name order expected below can't be the
    // input order. The bytes c3 a4 are one letter in UTF-8 and must come back as that letter.
    const QStringList files{file(dir, "screen_size", "<p>__screen_size_text__ \xc3\xa4</p>"), file(dir, "blank_page", ""),
                            file(dir, "a_2", "x")};
    const QString out = dir.path() + QStringLiteral("/build.bwc");
    QCOMPARE(write(out, files), 0);

    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    bw_encrypt cipher;
    cipher.initialize();
    bool ok = false;
    const QString plain = cipher.decrypt_text(written.readAll(), &ok);
    QVERIFY(ok);
    // Names and resources alternate in pairs, and the empty template keeps its empty resource
    // element, so it still counts among the table's three entries.
    QCOMPARE(plain, QStringLiteral("<bwname>a_2</bwname><bwresource>x</bwresource>"
                                   "<bwname>blank_page</bwname><bwresource></bwresource>"
                                   "<bwname>screen_size</bwname><bwresource><p>__screen_size_text__ \u00e4</p></bwresource>"));
    const QHash<QString, QString> table = bw_main_app::read_template_table(bw_tag_record(plain));
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.value(QStringLiteral("screen_size")), QStringLiteral("<p>__screen_size_text__ \u00e4</p>"));
}

void tst_bw_build_templates::refused_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("text");
    // Upper case, a dash and a dot are each refused in a name. The names accepted above are made
    // of lower-case letters, digits and underscores.
    QTest::newRow("upper case") << QStringList{"Blank_page"} << QByteArray("x");
    QTest::newRow("dash") << QStringList{"blank-page"} << QByteArray("x");
    QTest::newRow("dot") << QStringList{"blank.html"} << QByteArray("x");
    // Texts are stored without escaping, as the paragraph tags in the test above show, so a marker
    // inside one would be taken for structure. A closing bwresource marker in the middle of a
    // text, for example, would end the resource there and lose the rest.
    QTest::newRow("name marker") << QStringList{"a"} << QByteArray("<bwname>");
    QTest::newRow("name end marker") << QStringList{"a"} << QByteArray("x</bwname>y");
    QTest::newRow("resource marker") << QStringList{"a"} << QByteArray("<bwresource>");
    QTest::newRow("resource end marker") << QStringList{"a"} << QByteArray("</bwresource>");
    QStringList many;
    // The names t0 to t400 are valid one by one, so the refusal here can come from their number
    // alone.
    for (int i = 0; i < 401; ++i)
        many << QStringLiteral("t%1").arg(i);
    QTest::newRow("401 templates") << many << QByteArray("x");
}

void tst_bw_build_templates::refused()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    QStringList files;
    // The row's text goes into each of its files, so for the marker rows the name a is valid and
    // the text is what must be refused.
    for (const QString& name : names)
        files << file(dir, name, text);
    const QString out = dir.path() + QStringLiteral("/build.bwc");
    QVERIFY(write(out, files) != 0);
    // A refusal must leave no output behind, or a cut table could be mistaken for a finished one.
    QVERIFY(!QFile::exists(out));
}

void tst_bw_build_templates::installed_file_holds_every_template_name()
{
    // This is the build.bwc that lies beside the test program, not one written by this test, so it
    // has to be in place before the test runs.
    QFile installed(QCoreApplication::applicationDirPath() + QStringLiteral("/build.bwc"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    bw_encrypt cipher;
    cipher.initialize();
    const QHash<QString, QString> table = bw_main_app::read_template_table(bw_tag_record(cipher.decrypt_text(installed.readAll())));
    const QStringList names{
        "blank_page", "screen_size", "screen_reference", "screen_background", "question_screen", "shape", "text", "picture",
        "picture_hide", "picture_link", "button", "ticksandcrosses", "hotspot", "true_false", "menu", "field",
        "field_no_spaces", "field_integers", "field_real_numbers", "drag", "start_button", "audio", "percent_text",
        "percent_score", "frame_page", "control_page", "control_comms_data_form", "control_send_data_server",
        "control_send_data_non_server_substitute", "raise_issue_function", "raise_issue_option",
        "control_stay_alive_start", "control_stay_alive_routines", "control_back_button", "control_finish_button",
        "control_timer_display", "control_mark_button", "control_show_answer_button", "control_pause_button",
        "control_unfinished_menu", "control_confidence_menu", "control_forward_button", "control_slider",
        "control_slider_line", "control_replacement_list", "control_vars_to_remove", "variable_scramble_list"};
    // An entry is enough here, even one with an empty text. The four names in the next loop must
    // have a text as well.
    for (const QString& name : names)
        QVERIFY2(table.contains(name), qPrintable(name));
    for (const char* name : {"blank_page", "screen_size", "screen_reference", "screen_background"})
        QVERIFY2(!table.value(QLatin1String(name)).isEmpty(), name);
    // The placeholders show that these two names carry the texts meant for them, which a check for
    // presence alone would not reveal.
    QVERIFY(table.value(QStringLiteral("screen_reference")).contains(QLatin1String("__font_size__")));
    QVERIFY(table.value(QStringLiteral("screen_background")).contains(QLatin1String("__suffix__")));
}

QTEST_GUILESS_MAIN(tst_bw_build_templates)
#include "tst_bw_build_templates.moc"
