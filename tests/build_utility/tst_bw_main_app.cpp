// bw_main_app in-process: the receive path, the one build, the end of the
// process and the build set-up.
#include "main_app_probe.h"
#include "start_message.h"

#include "bw_build_token.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// WriteOnly truncates, so an existing file loses its old content; init() relies on this to empty
// the log. The bytes are flushed when the local QFile is destroyed. QVERIFY returns from the
// function it stands in, so a failed open marks the test as failed and ends this helper, while the
// caller goes on with its next line.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Reads the whole log afresh on each call, from the same folder that init() prepares. A log that
// cannot be opened reads as empty text, so a check that something is absent passes in that case,
// while a check that something is present fails.
QString editor_log()
{
    QFile file(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first message a build sends, spelled out in full because template_file_that_holds_nothing
// compares the whole text and not a part of it.
const QString progress_7 = QStringLiteral("<cmd>build_progress</cmd><percent>7</percent><feedback>publish.build_msg_0</feedback>");
}

// Each test makes its own main_app_probe and feeds it either plain message text through receive()
// or framed bytes through msg_received(). It then reads what the probe kept: the messages in sent,
// the count in quits, the generated files and the parsed state. Slots ending in _data supply the
// rows for the slot of the same name, and Qt Test calls init() and cleanup() around every row.
class tst_bw_main_app : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void template_table_data();
    void template_table();
    void template_file_that_holds_nothing_data();
    void template_file_that_holds_nothing();

    void page_size_data();
    void page_size();
    void paragraph_and_character_styles_data();
    void paragraph_and_character_styles();
    void reference_label_position_data();
    void reference_label_position();
    void background_position_data();
    void background_position();
    void results_template_data();
    void results_template();
    void display_options();
    void first_files_in_order();

    void start_fields_data();
    void start_fields();
    void receive_path_data();
    void receive_path();
    void close_down_before_start_in_one_read();
    void close_down_mid_build();
    void close_down_behind_start_in_one_read();
    void second_start_is_logged_and_ignored();
    void unknown_command_is_logged_cut();
    void every_message_carries_the_token();
    void build_outlasting_the_interval_still_delivers();

private:
    // Folder of the test program, set once in initTestCase(). The installed build.bwc and
    // bw_enabled.bweset are expected there.
    QString m_bin;
    // Holds the folders made by style_folder(). It is removed with the test object, so they stay
    // valid through the whole run.
    QTemporaryDir m_dir;
    // Runs one build of the message and returns the probe.
    void run(main_app_probe& app, const start_message& start) { app.receive(start.text()); }
    QString style_folder(const QStringList& files);
};

// When this fails Qt Test runs none of the test functions, so a missing template file shows as one
// clear failure here and not as many odd ones later.
void tst_bw_main_app::initTestCase()
{
    m_bin = QCoreApplication::applicationDirPath();
    QVERIFY(QFile::exists(m_bin + QStringLiteral("/build.bwc")));
}

// The log is emptied before every row because several tests count its lines;
// second_start_is_logged_and_ignored expects exactly 2 warnings, which left-over text would spoil.
void tst_bw_main_app::init()
{
    const QString folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/");
    QDir().mkpath(folder);
    write_file(folder + QStringLiteral("editor.log"), QByteArray());
}

// Runs after a failed row too. The program folder and both environment variables belong to the
// whole process, so without this a setting made by one test would reach the next one.
void tst_bw_main_app::cleanup()
{
    bw_tag_record::set_program_folder(QString());
    qunsetenv("BW4_TEST_INACTIVITY_MS");
    qunsetenv("BW4_BUILD_TOKEN");
}

// Makes a new numbered folder on every call (style1, style2 and so on), so rows do not see each
// other's files. A name ending in a slash becomes a subfolder; any other name becomes a file whose
// content is its own name, which lets a test recognise a copied file by its data. The returned
// path ends in a slash, and callers append file names to it directly.
QString tst_bw_main_app::style_folder(const QStringList& files)
{
    static int count = 0;
    const QString folder = m_dir.path() + QStringLiteral("/style") + QString::number(++count) + QLatin1Char('/');
    QDir().mkpath(folder);
    for (const QString& name : files)
    {
        if (name.endsWith(QLatin1Char('/')))
            QDir().mkpath(folder + name);
        else
            write_file(folder + name, name.toUtf8());
    }
    return folder;
}

void tst_bw_main_app::template_table_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // Names run from t0 to t400, one pair more than the table takes. Both rows use this text: t399
    // is the last one found, and looking up t400 gives an empty string while the count stays at
    // 400.
    QString many;
    for (int i = 0; i < 401; ++i)
        many += QStringLiteral("<bwname>t%1</bwname><bwresource>text %1</bwresource>").arg(i);
    QTest::newRow("401 pairs give the first 400") << many << 400 << QStringLiteral("t399") << QStringLiteral("text 399");
    QTest::newRow("401st pair is not read") << many << 400 << QStringLiteral("t400") << QString();
    // The second pair has no name, and reading stops there: only a is stored, so the count is 1
    // and c, although well formed, is not found.
    const QString empty_name = QStringLiteral("<bwname>a</bwname><bwresource>A</bwresource><bwname></bwname><bwresource>B</bwresource>"
                                              "<bwname>c</bwname><bwresource>C</bwresource>");
    QTest::newRow("empty name ends the reading") << empty_name << 1 << QStringLiteral("c") << QString();
    // Two pairs share one name, so the table holds one entry, and it carries the text read last.
    const QString twice = QStringLiteral("<bwname>a</bwname><bwresource>first</bwresource><bwname>a</bwname><bwresource>second</bwresource>");
    QTest::newRow("later pair of a name replaces the earlier") << twice << 1 << QStringLiteral("a") << QStringLiteral("second");
    // The text is itself markup with a placeholder in it. Both must come through the reading
    // unchanged, since placeholders are filled later in a build.
    QTest::newRow("placeholders kept") << QStringLiteral("<bwname>blank_page</bwname><bwresource><p>__x__</p></bwresource>") << 1
                                       << QStringLiteral("blank_page") << QStringLiteral("<p>__x__</p>");
}

// Calls the static reader directly, without a probe or a running build, so a failure here points
// at the parsing alone.
void tst_bw_main_app::template_table()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const QHash<QString, QString> table = bw_main_app::read_template_table(bw_tag_record(file));
    // The count is compared before the lookup because value() returns an empty string for an
    // unknown name, which by itself does not differ from a stored empty text.
    QCOMPARE(table.size(), count);
    QCOMPARE(table.value(name), text);
}

// The rows go from no file at all to a file that is correctly enciphered but holds no bwname pair.
// The flag present is needed because a missing file and an empty one have the same content here.
void tst_bw_main_app::template_file_that_holds_nothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    bw_encrypt cipher;
    cipher.initialize();
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not base64") << QByteArrayLiteral("%%% this is not a cipher text %%%") << true;
    QTest::newRow("base64 noise") << QByteArrayLiteral("c29tZSBieXRlcyB0aGF0IGFyZSBub3QgZW5jaXBoZXJlZA==") << true;
    QTest::newRow("no template name") << cipher.encrypt(QByteArrayLiteral("<p>a page</p>")) << true;
}

// Whatever is wrong with the template file, the build must end in the same way: one progress
// message, one failure message and no generated file.
void tst_bw_main_app::template_file_that_holds_nothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QTemporaryDir folder;
    // The temporary folder replaces the whole program folder, so the other file the program is set
    // up with has to be copied there as well; only build.bwc may differ from a normal
    // installation.
    QVERIFY(QFile::copy(m_bin + QStringLiteral("/bw_enabled.bweset"), folder.path() + QStringLiteral("/bw_enabled.bweset")));
    if (present)
        write_file(folder.path() + QStringLiteral("/build.bwc"), content);
    // Set before the probe is made, so that both the set-up and the build look in this folder.
    // cleanup() sets it back.
    bw_tag_record::set_program_folder(folder.path());

    main_app_probe app;
    start_message start;
    run(app, start);
    QCOMPARE(app.sent.size(), 2);
    QCOMPARE(app.sent.at(0), progress_7);
    QCOMPARE(app.sent.at(1), QStringLiteral("<cmd>build_failed</cmd><info>Empty build specification.</info>"));
    QVERIFY(app.m_file_names.isEmpty());
}

// Width and height are taken separately: 1024x gives 1024 and falls back to 300 for the height,
// and widex600 falls back to 400 but keeps 600. Text with no x or with two gives 400 by 300. With
// 0 or an empty size the default index picks from the list 400x300,640x480,800x600 counted from 0,
// so index 2 gives 800 by 600, while 5 and -1 lie outside and give 400 by 300.
void tst_bw_main_app::page_size_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("default_index");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("1024x768") << "1024x768" << "" << 1024 << 768;
    QTest::newRow("1024 alone") << "1024" << "" << 400 << 300;
    QTest::newRow("a word") << "large" << "" << 400 << 300;
    QTest::newRow("nothing after x") << "1024x" << "" << 1024 << 300;
    QTest::newRow("word before x") << "widex600" << "" << 400 << 600;
    QTest::newRow("two x") << "1x2x3" << "" << 400 << 300;
    QTest::newRow("0 takes the default") << "0" << "2" << 800 << 600;
    QTest::newRow("empty takes the default") << "" << "1" << 640 << 480;
    QTest::newRow("default out of the list") << "0" << "5" << 400 << 300;
    QTest::newRow("negative default") << "0" << "-1" << 400 << 300;
}

// The size comes from three records: the page's own size from the content, the index of the
// default from the database settings and the list of defaults from the specification.
void tst_bw_main_app::page_size()
{
    QFETCH(QString, size);
    QFETCH(QString, default_index);
    QFETCH(int, width);
    QFETCH(int, height);
    main_app_probe app;
    start_message start;
    start.content_record = QStringLiteral("<screen_size>") + size + QStringLiteral("</screen_size>");
    start.database_settings = QStringLiteral("<default_screen_size>") + default_index + QStringLiteral("</default_screen_size>");
    start.specification = QStringLiteral("<screen_size><default_value_list>400x300,640x480,800x600</default_value_list></screen_size>");
    run(app, start);
    QCOMPARE(app.m_state.screen_width, width);
    QCOMPARE(app.m_state.screen_height, height);
}

// arg() replaces every %1 in the pattern at once, so style 2 gets the tag ps2, the name P2, the
// class p2 and the list type 2. In the first row number 3 is missing, so reading stops after P2
// and style 4 is not expected. Without a style 0 the list is empty, whatever follows.
void tst_bw_main_app::paragraph_and_character_styles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("character_styles");

    const QString ps = QStringLiteral("<ps%1><name>P%1</name><start_tag><p class=\"p%1\"></start_tag><end_tag></p></end_tag>"
                                      "<list_type>%1</list_type></ps%1>");
    const QString cs = QStringLiteral("<cs%1><start_tag><span class=\"c%1\"></start_tag><end_tag></span></end_tag></cs%1>");
    QTest::newRow("0 to 2, 4 beyond a gap") << ps.arg(0) + ps.arg(1) + ps.arg(2) + ps.arg(4) + cs.arg(0) + cs.arg(1)
                                             << QStringList{"P0", "P1", "P2"} << 2;
    QTest::newRow("no paragraph style 0") << ps.arg(1) + cs.arg(0) << QStringList() << 1;
    QTest::newRow("no character styles") << ps.arg(0) << QStringList{"P0"} << 0;
}

// Every paragraph style carries its own full set of character tags, so with two character styles
// each of the three paragraph styles is expected to hold two start tags and two end tags.
void tst_bw_main_app::paragraph_and_character_styles()
{
    QFETCH(QString, style);
    QFETCH(QStringList, names);
    QFETCH(int, character_styles);
    main_app_probe app;
    start_message start;
    start.style_settings = style;
    run(app, start);
    // Comparing the sizes first keeps the at() calls below in range, because QCOMPARE leaves the
    // test on a mismatch.
    QCOMPARE(app.m_paragraph_styles.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        const paragraph_style& p = app.m_paragraph_styles.at(i);
        QCOMPARE(p.name, names.at(i));
        QCOMPARE(p.start_tag, QStringLiteral("<p class=\"p%1\">").arg(i));
        QCOMPARE(p.end_tag, QStringLiteral("</p>"));
        QCOMPARE(p.list_type, i);
        QCOMPARE(p.char_start_tags.size(), character_styles);
        QCOMPARE(p.char_end_tags.size(), character_styles);
        for (int k = 0; k < character_styles; ++k)
        {
            QCOMPARE(p.char_start_tags.at(k), QStringLiteral("<span class=\"c%1\">").arg(k));
            QCOMPARE(p.char_end_tags.at(k), QStringLiteral("</span>"));
        }
    }
}

// Positions 1 to 4 name the corners; 0 and an unknown number such as 9 share the bottom left. On
// the right the box starts at 565 and is 70 wide, so it ends at 635, which is 5 short of the
// page's 640.
void tst_bw_main_app::reference_label_position_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    // Page 640 by 480, offsets 5 and 7.
    QTest::newRow("1 top left") << "1" << 15 << 17;
    QTest::newRow("2 top right") << "2" << 565 << 17;
    QTest::newRow("3 bottom left") << "3" << 15 << 464;
    QTest::newRow("4 bottom right") << "4" << 565 << 464;
    QTest::newRow("0 bottom left") << "0" << 15 << 464;
    QTest::newRow("other bottom left") << "9" << 15 << 464;
}

// The size 10pt is expected although the settings give no font size, so it is the default. In the
// label the cuid C-12 is already filled in, while __text__ must stay a placeholder.
void tst_bw_main_app::reference_label_position()
{
    QFETCH(QString, position);
    QFETCH(int, left);
    QFETCH(int, top);
    main_app_probe app;
    start_message start;
    start.content_record = QStringLiteral("<cuid>C-12</cuid><screen_size>640x480</screen_size>");
    start.style_settings = QStringLiteral("<screen_reference><display>1</display><font_name>Verdana</font_name><font_bold>1</font_bold>"
                                          "<font_colour>#123456</font_colour><position>%1</position>"
                                          "<position_x_offset>5</position_x_offset><position_y_offset>7</position_y_offset>"
                                          "</screen_reference>")
                               .arg(position);
    run(app, start);
    const QString html = app.m_state.screen_reference_html;
    QVERIFY2(html.contains(QStringLiteral("left: %1px; top: %2px;").arg(left).arg(top)), qPrintable(html));
    QVERIFY(html.contains(QLatin1String("font-size: 10pt")));
    QVERIFY(html.contains(QLatin1String("font-weight: bold")));
    QVERIFY(html.contains(QLatin1String("'Verdana'")));
    QVERIFY(html.contains(QLatin1String("#123456")));
    QVERIFY(html.contains(QLatin1String(">C-12 __text__<")));
    // On the right a longer reference grows leftwards from its box's right end.
    QCOMPARE(html.contains(QLatin1String("width: 70px; direction: rtl;")), position == QLatin1String("2")
                                                                              || position == QLatin1String("4"));
}

// The picture is 200 by 100 on a page 300 high. Bottom right is 400 - 200 = 200 and 300 - 100 =
// 200. Centred on a width of 401 the left edge is (401 - 200) / 2 = 100 in whole numbers. On a
// page only 150 wide the picture's width is cut to 150 and its height stays 100. Position 0
// ignores the picture's size and covers the page.
void tst_bw_main_app::background_position_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("page_width");
    QTest::addColumn<QList<int>>("expected");   // left, top, width, height
    QTest::newRow("0 fills the page") << "0" << 400 << QList<int>{0, 0, 400, 300};
    QTest::newRow("1 top left") << "1" << 400 << QList<int>{0, 0, 200, 100};
    QTest::newRow("2 top right") << "2" << 400 << QList<int>{200, 0, 200, 100};
    QTest::newRow("3 bottom left") << "3" << 400 << QList<int>{0, 200, 200, 100};
    QTest::newRow("4 bottom right") << "4" << 400 << QList<int>{200, 200, 200, 100};
    QTest::newRow("5 centred, odd width") << "5" << 401 << QList<int>{100, 100, 200, 100};
    QTest::newRow("other top left") << "7" << 400 << QList<int>{0, 0, 200, 100};
    QTest::newRow("wider than the page") << "1" << 150 << QList<int>{0, 0, 150, 100};
}

void tst_bw_main_app::background_position()
{
    QFETCH(QString, position);
    QFETCH(int, page_width);
    QFETCH(QList<int>, expected);
    main_app_probe app;
    start_message start;
    start.content_record = QStringLiteral("<screen_size>%1x300</screen_size>").arg(page_width);
    // The settings name just the suffix, so the style folder is given a file background.png to go
    // with it. Its content is not a real picture, which does not matter because only the markup is
    // checked.
    start.style_folder = style_folder({QStringLiteral("background.png")});
    start.style_settings = QStringLiteral("<background><suffix>.png</suffix><width>200</width><height>100</height>"
                                          "<position>%1</position></background>")
                               .arg(position);
    run(app, start);
    const QString html = app.m_state.background_html;
    QVERIFY(html.contains(QLatin1String("buttons/background.png")));
    const QString place = QStringLiteral("left: %1px; top: %2px; width: %3px; height: %4px;")
                              .arg(expected.at(0))
                              .arg(expected.at(1))
                              .arg(expected.at(2))
                              .arg(expected.at(3));
    QVERIFY2(html.contains(place), qPrintable(html));
}

// A stored template has its bw44return67 marks turned into line ends, while a custom one keeps
// them. Texts known at build time are filled in, such as __finished__ to Done; __score__ stays for
// later. A template number that is not stored gives an empty result, not the custom text.
void tst_bw_main_app::results_template_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stored template 3") << "<results_template>3</results_template>" << "three\n__score__ Score out of";
    QTest::newRow("custom template") << "<results_template>0</results_template><custom_results_template>"
                                        "mine bw44return67 __finished__</custom_results_template>"
                                     << "mine bw44return67 Done";
    QTest::newRow("absent number is custom") << "<custom_results_template>__with__</custom_results_template>" << "with";
    QTest::newRow("missing stored template") << "<results_template>4</results_template>" << "";
}

// Only t3_data is stored, so number 3 finds a template and number 4 does not. The texts for the
// placeholders come from the specification.
void tst_bw_main_app::results_template()
{
    QFETCH(QString, options);
    QFETCH(QString, expected);
    main_app_probe app;
    start_message start;
    start.content_record = QStringLiteral("<options_and_buttons>") + options + QStringLiteral("</options_and_buttons>");
    // Stored under the name the server has always used.
    start.database_settings = QStringLiteral("<results_tempate><t3_data>threebw44return67__score__ __score_text__ __out_of__</t3_data>"
                                             "</results_tempate>");
    start.specification = QStringLiteral("<ob_results_text><out_of>out of</out_of><score_text>Score</score_text><with>with</with>"
                                         "<finished>Done</finished></ob_results_text>");
    run(app, start);
    QCOMPARE(app.m_state.results_template.data, expected);
}

// Covers defaults and odd values in one build. Overall score is absent and counts as on, percent
// or score is absent and becomes 2, the value 2 for feedback rules does not count as on, and the
// height abc falls back to 26.
void tst_bw_main_app::display_options()
{
    main_app_probe app;
    start_message start;
    start.content_record = QStringLiteral("<cuid>x</cuid><screen_list>s1,,s2,</screen_list><options_and_buttons><show_ticks>0</show_ticks>"
                                          "<show_feedback_rules>2</show_feedback_rules></options_and_buttons>");
    start.style_settings = QStringLiteral("<control_button><height>abc</height></control_button>");
    run(app, start);
    QCOMPARE(app.m_state.show_ticks, false);
    QCOMPARE(app.m_state.show_overall_score, true);
    QCOMPARE(app.m_state.show_feedback_rules, false);
    QCOMPARE(app.m_state.show_percent_or_score, 2);
    QCOMPARE(app.m_state.control_button_height, 26);
    // The empty pieces between and after the commas are dropped. The extra parentheses keep the
    // macro from splitting the list at its commas.
    QCOMPARE(app.m_state.screen_list, (QStringList{"s1", "s2"}));
    QVERIFY(app.m_state.screen_reference_html.isEmpty());
    QVERIFY(app.m_state.background_html.isEmpty());
}

// Of the style folder only B.css, a.gif and c.png are delivered, under buttons/; style.txt,
// style.q and the subfolder are passed over. The order goes by character code, so the capital B
// comes before the small a.
void tst_bw_main_app::first_files_in_order()
{
    main_app_probe app;
    start_message start;
    start.style_folder = style_folder({QStringLiteral("c.png"), QStringLiteral("style.txt"), QStringLiteral("a.gif"),
                                       QStringLiteral("style.q"), QStringLiteral("B.css"), QStringLiteral("sub/")});
    // A picture inside the subfolder shows that the copying does not go down into subfolders: the
    // exact file list below leaves no room for it.
    write_file(start.style_folder + QStringLiteral("sub/inner.png"), "x");
    start.specification = QStringLiteral("<publish><screen_size_title>T</screen_size_title><screen_size_text>X</screen_size_text>"
                                         "<screen_size_link_text>L</screen_size_link_text></publish>");
    run(app, start);
    QCOMPARE(app.m_file_names.mid(0, 5), (QStringList{"blank.html", "screen_size.html", "buttons/B.css", "buttons/a.gif", "buttons/c.png"}));
    // No screens: the frame and control files follow at once.
    QCOMPARE(app.m_file_names.mid(5), (QStringList{"index.html", "style.css", "end_exam.html", "control_data.bwc", "control.html",
                                                   "control_preview.html", "screens_info"}));
    // style_folder() wrote the file's own name as its content, so this shows that the names and
    // the data lists run in step: entry 4 is buttons/c.png in both.
    QCOMPARE(app.m_file_data.at(4), QByteArrayLiteral("c.png"));
    const QString size_page = QString::fromUtf8(app.m_file_data.at(1));
    QVERIFY(size_page.contains(QLatin1String("<title>T</title>")));
    QVERIFY(size_page.contains(QLatin1String(">L</a>")));
    QVERIFY(!size_page.contains(QLatin1String("__")));
}

// A publish type that is not a number becomes 0. The two separators show that the screens are
// split by whatever separator the message carries, not by a fixed one.
void tst_bw_main_app::start_fields_data()
{
    QTest::addColumn<QString>("publish_type");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("type");
    QTest::newRow("number") << "7" << "uld15ve" << 7;
    QTest::newRow("not a number") << "seven" << "uld15ve" << 0;
    QTest::newRow("editor's separator") << "3" << "bwv66qk" << 3;
}

// Gives every field of the message its own value and reads it back from the probe after the build.
// The style folder does not exist, and its path must be kept all the same.
void tst_bw_main_app::start_fields()
{
    QFETCH(QString, publish_type);
    QFETCH(QString, separator);
    QFETCH(int, type);
    main_app_probe app;
    start_message start;
    start.screens = QStringList{"<screen_id>a</screen_id>", "<screen_id>b</screen_id>", "<screen_id>c</screen_id>"};
    start.separator = separator;
    start.publish_type = publish_type;
    start.content_record = QStringLiteral("<cuid>77</cuid>");
    start.style_folder = QStringLiteral("/nowhere/");
    start.style_settings = QStringLiteral("<ps0><name>n</name></ps0>");
    start.database_settings = QStringLiteral("<default_screen_size>1</default_screen_size>");
    start.specification = QStringLiteral("<publish><x>y</x></publish>");
    run(app, start);
    QCOMPARE(app.m_publish_type, type);
    QCOMPARE(app.m_screen_files, start.screens);
    QCOMPARE(app.m_content_record.data, start.content_record);
    QCOMPARE(app.m_style_folder, start.style_folder);
    QCOMPARE(app.m_style_settings.data, start.style_settings);
    QCOMPARE(app.m_database_settings.data, start.database_settings);
    QCOMPARE(app.m_specification.data, start.specification);
}

// A chunk of 0 stands for one read with everything in it. At 37 bytes the reads fall without
// regard to where a message ends.
void tst_bw_main_app::receive_path_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("with_tail");
    QTest::newRow("byte by byte") << 1 << false;
    QTest::newRow("odd chunks") << 37 << false;
    QTest::newRow("whole, with a tail") << 0 << true;
}

// However the bytes are cut, the result must be the same: the first message is logged as unknown
// and the second gives exactly one build.
void tst_bw_main_app::receive_path()
{
    QFETCH(int, chunk);
    QFETCH(bool, with_tail);
    main_app_probe app;
    start_message start;
    QByteArray bytes = app.frame(QStringLiteral("<cmd>hello</cmd>")) + app.frame(start.text());
    // The first 30 bytes of a close_down frame, which is not a whole message. It has to wait in
    // the buffer unread, so the process must not quit.
    const QByteArray tail = app.frame(QStringLiteral("<cmd>close_down</cmd>")).left(30);
    if (with_tail)
        bytes += tail;
    if (chunk == 0)
        app.msg_received(bytes);
    else
        for (int at = 0; at < bytes.size(); at += chunk)
            app.msg_received(bytes.mid(at, chunk));
    QCOMPARE(app.commands().count(QStringLiteral("build_finished")), 1);
    QVERIFY(editor_log().contains(QLatin1String("Unrecognized message: <cmd>hello</cmd>")));
    QCOMPARE(app.m_buffer, with_tail ? tail : QByteArray());
    QCOMPARE(app.quits, 0);
}

// Messages are handled in the order they arrive, so the close_down ends the process and the start
// behind it in the same read is dropped. Nothing is sent, and the timer is gone.
void tst_bw_main_app::close_down_before_start_in_one_read()
{
    main_app_probe app;
    start_message start;
    app.msg_received(app.frame(QStringLiteral("<cmd>close_down</cmd>")) + app.frame(start.text()));
    QVERIFY(app.sent.isEmpty());
    QCOMPARE(app.quits, 1);
    QVERIFY(!app.m_build_started);
    QVERIFY(app.m_timer.isNull());
    // Whatever still arrives is not looked at.
    app.receive(start.text());
    QVERIFY(app.sent.isEmpty());
}

void tst_bw_main_app::close_down_mid_build()
{
    main_app_probe app;
    // The hook runs while the build is sending its progress of 8 percent, so the close_down
    // arrives in the middle of the build. The messages for 7 and 8 are then the last ones: neither
    // further progress nor a build_finished may follow.
    app.on_sent = [&app](const QString& text) {
        if (text.contains(QLatin1String("<percent>8</percent>")))
            app.receive(QStringLiteral("<cmd>close_down</cmd>"));
    };
    start_message start;
    run(app, start);
    QCOMPARE(app.sent.size(), 2);
    QCOMPARE(app.commands(), (QStringList{"build_progress", "build_progress"}));
    QCOMPARE(app.quits, 1);
    QVERIFY(app.m_timer.isNull());
}

// The start comes first here, yet no build may begin: the whole read is worked through before a
// build starts, so the close_down further back still prevents it. The logged hello between them
// shows that the messages after the start were looked at.
void tst_bw_main_app::close_down_behind_start_in_one_read()
{
    main_app_probe app;
    start_message start;
    app.msg_received(app.frame(start.text()) + app.frame(QStringLiteral("<cmd>hello</cmd>")) +
                     app.frame(QStringLiteral("<cmd>close_down</cmd>")));
    QVERIFY(app.sent.isEmpty());
    QVERIFY(!app.m_build_started);
    QCOMPARE(app.quits, 1);
    QVERIFY(editor_log().contains(QLatin1String("Unrecognized message: <cmd>hello</cmd>")));
}

void tst_bw_main_app::second_start_is_logged_and_ignored()
{
    main_app_probe app;
    start_message first;
    first.publish_type = QStringLiteral("3");
    first.content_record = QStringLiteral("<cuid>first</cuid>");
    // A second start that arrives while the first build runs.
    start_message second;
    second.content_record = QStringLiteral("<cuid>second</cuid>");
    // The hook is called for every message sent. The flag is set before the second start is handed
    // in, so that start goes in once even if handling it sent something.
    bool sent_second = false;
    app.on_sent = [&](const QString& text) {
        if (!sent_second && text.contains(QLatin1String("<percent>9</percent>")))
        {
            sent_second = true;
            app.receive(second.text());
        }
    };
    run(app, first);
    // The second start arrives twice, once at 9 percent and once after the build. Each time it
    // must add one warning to the log, 2 in all, and change neither the messages sent nor the
    // stored content and publish type of the first.
    const int during = app.sent.size();
    app.receive(second.text());
    QCOMPARE(app.sent.size(), during);
    QCOMPARE(app.commands().count(QStringLiteral("build_finished")), 1);
    QCOMPARE(app.m_content_record.data, first.content_record);
    QCOMPARE(app.m_publish_type, 3);
    QCOMPARE(editor_log().count(QStringLiteral("Warning: Build called within the build process for a second time.")), 2);
}

void tst_bw_main_app::unknown_command_is_logged_cut()
{
    main_app_probe app;
    // The command part is 22 characters long, and 178 letters bring it to exactly 200. BEYOND
    // therefore starts at the first character past the cut and must not reach the log.
    const QString text = QStringLiteral("<cmd>build_ready</cmd>") + QString(178, QLatin1Char('a')) + QStringLiteral("BEYOND");
    QCOMPARE(text.left(200).size(), 200);
    app.receive(text);
    // A complete frame whose content cannot be deciphered is logged in the same way as an unknown
    // command, which makes the count below 2.
    app.msg_received(QByteArrayLiteral("<bw_message>!!not a cipher text!!</bw_message><bwend>"));
    const QString log = editor_log();
    QVERIFY(log.contains(QStringLiteral("Warning: Unrecognized message: ") + text.left(200)));
    QVERIFY(!log.contains(QLatin1String("BEYOND")));
    QCOMPARE(log.count(QStringLiteral("Unrecognized message: ")), 2);
    QVERIFY(app.sent.isEmpty());
}

void tst_bw_main_app::every_message_carries_the_token()
{
    const QString token = bw_build_token::make();
    // Has to be set before the probe is made, since the probe already holds the token when it is
    // checked on the next lines.
    qputenv("BW4_BUILD_TOKEN", token.toLatin1());
    main_app_probe app;
    QCOMPARE(app.build_token(), token);
    start_message start;
    run(app, start);
    // The exact number matters for the loop below: with an empty list the loop would pass without
    // checking a single message.
    QCOMPARE(app.sent.size(), 6);
    for (const QString& text : app.sent)
        QCOMPARE(bw_build_token::token_of(text), token);
}

void tst_bw_main_app::build_outlasting_the_interval_still_delivers()
{
    // Shortens the inactivity interval to 20 ms; the probe's timer shows the value right after
    // construction, so it has to be set before.
    qputenv("BW4_TEST_INACTIVITY_MS", "20");
    main_app_probe app;
    QCOMPARE(app.m_timer->interval(), 20);
    // Starts at -1 so that a build which never replies fails the comparison with 0 as well.
    int quits_at_reply = -1;
    app.on_sent = [&](const QString& text) {
        // The build takes longer than the interval.
        if (text.contains(QLatin1String("<percent>7</percent>")))
            QTest::qWait(100);
        if (text.startsWith(QLatin1String("<cmd>build_finished</cmd>")))
            quits_at_reply = app.quits;
    };
    start_message start;
    run(app, start);
    QCOMPARE(quits_at_reply, 0);
    QVERIFY(app.m_timer && app.m_timer->isActive());
    // The editor never answers: the process ends one interval after the reply.
    QTRY_COMPARE_WITH_TIMEOUT(app.quits, 1, 5000);
    QVERIFY(app.m_timer.isNull());
}

// Makes a QCoreApplication, so the tests run without a display. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(tst_bw_main_app)
#include "tst_bw_main_app.moc"
