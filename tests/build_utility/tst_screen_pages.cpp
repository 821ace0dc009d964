// The screen pages and every object kind, built in-process with templates
// that echo their placeholders, so every filled value shows.
#include "main_app_probe.h"
#include "start_message.h"

#include "build_utility/build_text.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// "{name key=__key__ ...}": each placeholder shows under its own word.
QString echo(const QString& name, const QStringList& keys)
{
    // For the name "link" and the single key "target" this gives "{link target=__target__}". The
    // double underscores are the form of placeholder that gets filled, while the bare word before
    // "=" survives, so a test can look for "target=bwb" and know which value landed where.
    QString out = QLatin1Char('{') + name;
    for (const QString& key : keys)
        out += QLatin1Char(' ') + key + QStringLiteral("=__") + key + QStringLiteral("__");
    return out + QLatin1Char('}');
}

// Packs one template per object kind into a flat run of bwname and bwresource pairs. The order of
// the keys in each template fixes the order of the values in a built page, and the expected
// strings of the tests below are matched as whole substrings. Moving a key here therefore breaks
// those tests even though the build is unchanged.
QString echo_templates()
{
    // Appended last to the kinds that sit in the common position frame, so their expected strings
    // end in "left=.. top=.. width=.. height=.. z_index=..".
    const QStringList place = {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                               QStringLiteral("height"), QStringLiteral("z_index")};
    QList<QPair<QString, QString>> t;
    // The screen template holds nothing but the inner HTML, so text around the objects cannot
    // satisfy a check by accident.
    t << qMakePair(QStringLiteral("question_screen"), QStringLiteral("__screen_inner_html__"));
    t << qMakePair(QStringLiteral("shape"), echo(QStringLiteral("shape"), QStringList{"id", "visibility", "left2", "top2", "width2", "height2",
                                                                                      "line_colour", "bg_colour", "va_insert"} + place));
    t << qMakePair(QStringLiteral("text"), echo(QStringLiteral("text"), QStringList{"id", "visibility", "text"} + place));
    t << qMakePair(QStringLiteral("picture"), echo(QStringLiteral("picture"), QStringList{"id", "visibility", "suffix", "picture_link"} + place));
    t << qMakePair(QStringLiteral("picture_link"), echo(QStringLiteral("link"), {"target"}));
    t << qMakePair(QStringLiteral("picture_hide"), echo(QStringLiteral("hide"), {"target"}));
    t << qMakePair(QStringLiteral("button"), echo(QStringLiteral("button"), QStringList{"id", "file_name", "suffix"} + place));
    t << qMakePair(QStringLiteral("ticksandcrosses"), echo(QStringLiteral("ticks"), {"id", "suffix", "tick_width", "tick_height", "cross_width",
                                                                                    "cross_height", "tick_top", "tick_left"}));
    t << qMakePair(QStringLiteral("hotspot"), echo(QStringLiteral("hotspot"), QStringList{"id", "bg_colour", "normal_opacity_real", "normal_opacity",
                                                                                          "rollover_opacity_real", "rollover_opacity",
                                                                                          "down_opacity_real", "down_opacity"} + place));
    t << qMakePair(QStringLiteral("true_false"), echo(QStringLiteral("tf"), QStringList{"id", "file_name", "suffix", "button_half_width"} + place));
    t << qMakePair(QStringLiteral("menu"), echo(QStringLiteral("menu"), QStringList{"id", "border_colour", "bg_colour", "font_size", "options"} + place));
    t << qMakePair(QStringLiteral("field"), echo(QStringLiteral("field"), QStringList{"id", "filters"} + place));
    // The three field filters are bare markers because they are inserted into the "filters" value
    // of the field template. An integer field then shows "filters=INT".
    t << qMakePair(QStringLiteral("field_no_spaces"), QStringLiteral("NS"));
    t << qMakePair(QStringLiteral("field_integers"), QStringLiteral("INT"));
    t << qMakePair(QStringLiteral("field_real_numbers"), QStringLiteral("REAL"));
    t << qMakePair(QStringLiteral("drag"), echo(QStringLiteral("drag"), QStringList{"id", "suffix"} + place));
    // Lists its own keys instead of the common frame: width and height come before left and top,
    // and there is no z_index. The expected start button string in preparation_screen follows this
    // order.
    t << qMakePair(QStringLiteral("start_button"), echo(QStringLiteral("start"), {"id", "file_name", "suffix", "width", "height", "left", "top"}));
    t << qMakePair(QStringLiteral("audio"), echo(QStringLiteral("audio"), {"id", "audiofilename", "controls", "autoplay"}));
    t << qMakePair(QStringLiteral("percent_text"), echo(QStringLiteral("ptext"), {"id", "top", "left", "shade_colour"}));
    t << qMakePair(QStringLiteral("percent_score"), echo(QStringLiteral("pscore"), {"id", "top", "left", "shade_left", "shade_top", "shade_width",
                                                                                   "shade_height", "width", "height", "bar_width", "bar_height",
                                                                                   "min_left", "max_left", "bar_top", "bar_left", "score_top"}));
    QString file;
    for (const auto& pair : t)
        file += QStringLiteral("<bwname>") + pair.first + QStringLiteral("</bwname><bwresource>") + pair.second +
                QStringLiteral("</bwresource>");
    return file;
}

// The id itself is the tag name, so an object's record is found by its id. Nothing is escaped:
// data is written as raw tags, and an odd id such as "bw_object'x" goes in just as given.
QString object(const QString& id, const QString& data)
{
    return QStringLiteral("<") + id + QLatin1Char('>') + data + QStringLiteral("</") + id + QLatin1Char('>');
}

// The screen_id is "S " plus the bwid, which is why results headers and footers for screen "a"
// read "S a". The extra tags follow the object list as siblings, where screen-wide values such as
// limits, selections and picture data belong.
QString screen(const QString& bwid, int type, const QString& objects, const QString& extra = QString())
{
    // Objects and extra go through the two-argument form of arg(), which fills %3 and %4 in one
    // pass. A percent sign with a digit inside the objects is then not taken for a place marker,
    // as it would be in a chain of single calls.
    return QStringLiteral("<bwid>%1</bwid><screen_id>S %1</screen_id><screen_type>%2</screen_type><object_list>%3</object_list>%4")
        .arg(bwid)
        .arg(type)
        .arg(objects, extra);
}

// The files that follow the screen pages of a preview build.
const QStringList frame_files = {"index.html",   "style.css",            "end_exam.html", "control_data.bwc",
                                 "control.html", "control_preview.html", "screens_info"};

// A results template whose lines show their own placeholders.
const QString results_template = QStringLiteral(
    "<screen_header>H[__text__]</screen_header><prep_screen_header>PH[__text__]</prep_screen_header>"
    "<screen_footer>F[__screen_id__]</screen_footer><prep_screen_footer>PF</prep_screen_footer><plain_text>T[__text__]</plain_text>"
    "<select_button>SB[__num__|__text__]</select_button><tf_button>TF[__num__|__text__]</tf_button>"
    "<menu>M[__num__|__text__|__options__]</menu><prep_menu>PM[__num__|__options__]</prep_menu>"
    "<field>FI[__num__|__text__|__options__]</field><prep_field>PFI[__num__|__options__]</prep_field>"
    "<drag>D[__num__|__text__|__options__]</drag>");
}

// Runs the page builder inside the test process and checks what it leaves behind. Most tests
// compose screens with object() and screen(), pass them to build(), then read the file lists and
// the script arrays in the probe's m_state; a few call one helper of the probe directly. Slots
// ending in _data supply the rows of the slot they are named after. The tests depend on
// initTestCase having put the echo templates in the program folder, but not on each other, since
// each makes its own probe.
class tst_screen_pages : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test and skips the tests if it fails, so they can
    // rely on the templates being in place.
    void initTestCase();
    void cleanupTestCase();

    void page_names_and_kind_lists();
    void screen_found_by_bwid_before_a_link();
    void progress_per_screen_data();
    void progress_per_screen();
    void score_limits_data();
    void score_limits();
    void feedback_order_and_entries();
    void feedback_rules_off();
    void results_text_and_header();
    void preparation_screen();
    void rich_text_data();
    void rich_text();
    void notes_by_publish_type_data();
    void notes_by_publish_type();
    void text_background_frame();
    void shapes_and_media_data();
    void shapes_and_media();
    void pictures_and_links();
    void select_buttons_and_own_images();
    void hotspot_ids_and_opacities();
    void true_false_answers_data();
    void true_false_answers();
    void menu_arrays_data();
    void menu_arrays();
    void field_arrays_data();
    void field_arrays();
    void field_of_unknown_type_left_out();
    void drag_placement_and_marks();
    void drag_correct_answer_data();
    void drag_correct_answer();
    void score_display_geometry_data();
    void score_display_geometry();
    void overall_score_data();
    void overall_score();
    void score_size();
    void unusable_ids_left_out();
    void empty_element_and_unknown_kinds();
    void hostile_answers_evaluate_back_in_a_script();
    void script_strings_data();
    void script_strings();

private:
    // Stands in as the program folder for the whole run. It has to outlive all tests, so it is a
    // member; the folder is deleted with the test object.
    QTemporaryDir m_dir;
    // Builds the screens (listed in this order) and returns the probe.
    // options: more content options, beside the results template.
    void build(main_app_probe& app, const QStringList& screens, const QString& options = QString(),
               const QString& style = QString(), const QString& publish_type = QStringLiteral("5"));
    // Looks a built file up by name and decodes it as UTF-8. Names and contents are two parallel
    // lists, so the index found in one is used in the other.
    static QString page(const main_app_probe& app, const QString& name)
    {
        const int at = app.m_file_names.indexOf(name);
        // indexOf gives -1 for a name that was not built; the empty string then makes a later
        // contains() fail instead of reading outside the list.
        return at < 0 ? QString() : QString::fromUtf8(app.m_file_data.at(at));
    }
};

// Prepares a program folder holding just the two files placed here: the settings file copied from
// beside the test binary and a build.bwc made from the echo templates.
void tst_screen_pages::initTestCase()
{
    const QString bin = QCoreApplication::applicationDirPath();
    // QFile::copy does not overwrite an existing file and returns false instead. The folder is new
    // for each run, so a failure here points to the source file not being beside the binary.
    QVERIFY(QFile::copy(bin + QStringLiteral("/bw_enabled.bweset"), m_dir.path() + QStringLiteral("/bw_enabled.bweset")));
    bw_tag_record::set_program_folder(m_dir.path());
    bw_encrypt cipher;
    cipher.initialize();
    QFile file(m_dir.path() + QStringLiteral("/build.bwc"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The templates are encrypted before they are written, with a cipher initialized after the
    // program folder was set. The file is closed when it goes out of scope at the end of this
    // method, which flushes the bytes before any test starts.
    file.write(cipher.encrypt(echo_templates().toUtf8()));
}

// The program folder is a static setting of bw_tag_record, so it is reset here before m_dir and
// its folder disappear.
void tst_screen_pages::cleanupTestCase()
{
    bw_tag_record::set_program_folder(QString());
}

// Puts a start message together and hands it to the probe. The results template is part of the
// content options, so every build through this method yields the bracketed result lines that the
// tests compare. When receive() returns, the tests read the outcome at once, with no event loop in
// between.
void tst_screen_pages::build(main_app_probe& app, const QStringList& screens, const QString& options,
                             const QString& style, const QString& publish_type)
{
    start_message start;
    QStringList ids;
    // The screen list is derived from the records themselves, so the page order is the order of
    // the screens argument. A test that needs a list differing from the records has to write its
    // own message, as screen_found_by_bwid_before_a_link does.
    for (const QString& s : screens)
        ids << bw_tag_record(s).get_tag(QStringLiteral("bwid"));
    start.screens = screens;
    // The caller's options are added inside the same options_and_buttons element, after the custom
    // results template, so both reach the build together.
    start.content_record = QStringLiteral("<cuid>C1</cuid><screen_list>") + ids.join(QLatin1Char(',')) +
                           QStringLiteral("</screen_list><options_and_buttons><results_template>0</results_template>"
                                          "<custom_results_template>") +
                           results_template + QStringLiteral("</custom_results_template>") + options +
                           QStringLiteral("</options_and_buttons>");
    start.style_settings = style;
    start.publish_type = publish_type;
    app.receive(start.text());
}

// Checks how screen types share out page numbers. Preparation screens (type 1) count separately as
// p0, p1 and so on, while the other types share one q count in list order. So a, c, d, e and f
// become q0 to q4, and b, although second in the list, takes none of those numbers.
void tst_screen_pages::page_names_and_kind_lists()
{
    main_app_probe app;
    build(app, {screen("a", 0, ""), screen("b", 1, ""), screen("c", 0, ""), screen("d", 2, ""), screen("e", 3, ""), screen("f", 7, "")});
    // Two entries come before the screen files in the list; they are skipped here and in the other
    // tests that compare file names.
    const QStringList pages = app.m_file_names.mid(2);
    QCOMPARE(pages, QStringList({"q0.html", "p0.html", "q1.html", "q2.html", "q3.html", "q4.html"}) + frame_files);
    // Guards the pairing that page() relies on: one content for each name.
    QCOMPARE(app.m_file_names.size(), app.m_file_data.size());
    // The lists hold q numbers as text: type 0 goes to the normal list, type 2 to display first
    // and type 3 to display last. Type 7 of screen "f" still gets page 4 but appears in none of
    // the three.
    QCOMPARE(app.m_state.normal_screens, (QStringList{"0", "1"}));
    QCOMPARE(app.m_state.display_first_screens, QStringList{"2"});
    QCOMPARE(app.m_state.display_last_screens, QStringList{"3"});
    QCOMPARE(app.m_screen_pages.value("a"), QStringLiteral("0"));
    QCOMPARE(app.m_screen_pages.value("c"), QStringLiteral("1"));
    QCOMPARE(app.m_screen_pages.value("f"), QStringLiteral("4"));
    QVERIFY(!app.m_screen_pages.contains("b"));
    // Six screens less the one preparation screen leaves five score entries, in step with q0 to
    // q4.
    QCOMPARE(app.m_state.g_screen_scores.size(), 5);
    // A preparation page without answer elements still adds an entry, here an empty array, so the
    // position in the list matches the p number.
    QCOMPARE(app.m_state.g_pre_screen_types_list, QStringList{"[]"});
    QCOMPARE(app.m_state.g_screen_confidence.first(), QStringLiteral("-1"));
    QCOMPARE(app.m_state.g_screen_times.first(), QStringLiteral("0"));
}

// Screens must be matched by their own bwid tag and not by the first record that mentions the
// name. The selection limit tells the records apart: 1 would mean the linking record was taken, 7
// the right one.
void tst_screen_pages::screen_found_by_bwid_before_a_link()
{
    // The first record links to screen "b"; the screen is the record whose bwid is "b".
    const QString linking = screen("a", 0, "", "<link>b</link><max_selections>1</max_selections>");
    const QString own = screen("b", 0, "", "<max_selections>7</max_selections>");
    main_app_probe app;
    start_message start;
    // The linking record is placed first on purpose, because a search that stopped at the first
    // mention of "b" would succeed by luck in the other order.
    start.screens = QStringList{linking, own};
    // Written by hand because build() would list "a" and could not list an id that has no record.
    start.content_record = QStringLiteral("<screen_list>b,missing</screen_list>");
    app.receive(start.text());
    QCOMPARE(app.m_state.g_screen_max_selections, QStringList{"7"});
    // A screen no record holds gets no page; the progress is still sent.
    QCOMPARE(app.m_file_names.mid(2), QStringList{"q0.html"} + frame_files);
}

// The expected values fit 11 + 83 * i / count, rounded down, for screen i counted from 0. With
// three screens that is 11, then 11 + 27.67 = 38, then 11 + 55.33 = 66. The first screen therefore
// reports 11 whatever the count.
void tst_screen_pages::progress_per_screen_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("percents");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "11";
    QTest::newRow("three") << 3 << "11,38,66";
    QTest::newRow("ten") << 10 << "11,19,27,35,44,52,60,69,77,85";
}

// Collects the percentages from the messages the probe recorded as sent and compares them as one
// joined string, which checks their number and order as well as their values.
void tst_screen_pages::progress_per_screen()
{
    QFETCH(int, count);
    QFETCH(QString, percents);
    QStringList screens;
    for (int i = 0; i < count; ++i)
        screens << screen(QStringLiteral("s%1").arg(i), 0, "");
    main_app_probe app;
    build(app, screens);
    QStringList seen;
    for (const QString& text : app.sent)
    {
        const bw_tag_record message(text);
        // The build sends other messages too, so only those with the per-screen feedback key are
        // kept.
        if (message.get_tag("feedback") == QLatin1String("publish.build_msg_2"))
            seen << message.get_tag("percent");
    }
    QCOMPARE(seen.join(','), percents);
}

// Each expected array holds the maximum score, the minimum score, the score type, then the two
// limits in hundredths. The last row shows the places: 300, -50, 2, and the limit 5 written as
// 500.
void tst_screen_pages::score_limits_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("limits");
    QTest::newRow("absent") << "" << "[0,0,0,100000,-999900]";
    // The limits are cut toward zero after scaling: 12.345 becomes 1234, and -1.239 becomes -123,
    // where rounding down would have given -124.
    QTest::newRow("fractions truncated") << "<max_score_limit>12.345</max_score_limit><min_score_limit>-1.239</min_score_limit>"
                                         << "[0,0,0,1234,-123]";
    // Text that is no number counts as absent, so the same default limits of 100000 and -999900
    // appear as in the first row.
    QTest::newRow("not numbers") << "<max_score_limit>lots</max_score_limit><min_score_limit>x</min_score_limit>"
                                 << "[0,0,0,100000,-999900]";
    QTest::newRow("scores and type") << "<maximum_score>300</maximum_score><minimum_score>-50</minimum_score>"
                                        "<score_max_type>2</score_max_type><max_score_limit>5</max_score_limit>"
                                     << "[300,-50,2,500,-999900]";
}

void tst_screen_pages::score_limits()
{
    QFETCH(QString, extra);
    QFETCH(QString, limits);
    main_app_probe app;
    build(app, {screen("a", 0, "", extra)});
    QCOMPARE(app.m_state.g_screen_max_min_list, QStringList{limits});
}

// Follows three feedback objects into the two forms the build keeps: a script array for the page
// and a delimited text for the screen information. f3 has the smallest top (10) and moves to the
// front, while f1 and f2 share top 50 and stay in object order.
void tst_screen_pages::feedback_order_and_entries()
{
    // The ids show how page ids are formed: "bw_object-c-1" becomes "bwc1" and "bw_object-p-2"
    // becomes "bwp2". Note the gap between display_link_0 and display_link_2; a missing number in
    // between must not end the search for links.
    const QString objects =
        object("bw_object-t1", "<otype>1</otype><bwml>0<bws>0<bws>Well done</bwml>") +
        object("bw_object-f1", "<otype>10</otype><position><top>50</top></position><fb_target>2</fb_target><fb_mark_1>100</fb_mark_1>"
                               "<text_link>bw_object-t1</text_link><control_link>bw_object-c-1</control_link>"
                               "<display_link_0>bw_object-t1</display_link_0><display_link_2>bw_object-p-2</display_link_2>") +
        object("bw_object-f2", "<otype>10</otype><position><top>50</top></position><fb_condition>3</fb_condition>") +
        object("bw_object-f3", "<otype>10</otype><position><top>10</top></position><fb_target>1</fb_target>"
                               "<display_link_0>bad/../id</display_link_0>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)});
    // Ordered by top; equal tops keep their order; an unusable link is left out.
    QCOMPARE(app.m_state.g_screen_feedback_criteria.first(),
             QStringLiteral("[[1,1,0,0,'',[]],[1,2,100,0,'bwc1',['bwt1','bwp2']],[3,0,0,0,'',[]]]"));
    // Only f1 has a text_link, and only f1 appears here. The parts separated by bw8t are condition
    // 1 (the value used when none is given), target 2, marks 100 and 0, the control id and the
    // plain text.
    QCOMPARE(app.m_state.screen_info_feedback_criteria.first(), QStringLiteral("1bw8t2bw8t100bw8t0bw8tbwc1bw8tWell done"));
    // The text a feedback shows starts hidden.
    QVERIFY(page(app, "q0.html").contains("{text id=bwt1 visibility=hidden"));
}

// With the rules switched off the feedback object is still in the screen, but nothing of it
// reaches the arrays. The screen keeps its one empty entry in both lists, so later screens would
// not shift.
void tst_screen_pages::feedback_rules_off()
{
    const QString objects = object("bw_object-t1", "<otype>1</otype><bwml>0<bws>0<bws>Text</bwml>") +
                            object("bw_object-f1", "<otype>10</otype><text_link>bw_object-t1</text_link>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)}, "<show_feedback_rules>0</show_feedback_rules>");
    QCOMPARE(app.m_state.g_screen_feedback_criteria, QStringList{"[]"});
    QCOMPARE(app.m_state.screen_info_feedback_criteria, QStringList{""});
}

// Traces how the results lines are ordered. The text in first place becomes the header, the listed
// objects follow in list order, then the elements nobody listed, and the footer closes with the
// screen id. t2 appears twice: as the question of button b1, which links to it, and as a plain
// text line of its own.
void tst_screen_pages::results_text_and_header()
{
    const QString objects =
        object("bw_object-t1", "<otype>1</otype><bwml>0<bws>0<bws>Title &amp; <b>x</b></bwml>") +
        object("bw_object-t2", "<otype>1</otype><hidden>2</hidden><bwml>0<bws>0<bws>Second</bwml>") +
        object("bw_object-b1", "<otype>4</otype><text_link>bw_object-t2</text_link>") +
        object("bw_object-b2", "<otype>4</otype>");
    main_app_probe app;
    // The header line also checks escaping: "&" and "<" are replaced while ">" stays, so the
    // literal "&amp;" in the text becomes "&amp;amp;".
    build(app, {screen("a", 0, objects, "<results_text_list>bw_object-t1;bw_object-b1;bw_object-t2</results_text_list>"),
                screen("b", 0, "")});
    // The hidden text still gives its line; b2, not listed, comes after the slots.
    QCOMPARE(app.m_state.results_text.at(0),
             QStringLiteral("H[Title &amp;amp; &lt;b>x&lt;/b>]\nSB[0|Second]\nT[Second]\nSB[1|]\nF[S a]"));
    // Without a text placing it, the header is the screen's id.
    QCOMPARE(app.m_state.results_text.at(1), QStringLiteral("H[S b]\nF[S b]"));
}

// A preparation page takes menus and fields as its answer elements. The button, hotspot,
// true/false and drag objects given here must leave no trace in the type and element lists, and
// the page shows a start button instead of score displays.
void tst_screen_pages::preparation_screen()
{
    const QString objects =
        object("bw_object-t1", "<otype>1</otype><bwml>0<bws>0<bws>Before</bwml>") +
        object("bw_object-b1", "<otype>4</otype>") + object("bw_object-h1", "<otype>5</otype>") +
        object("bw_object-tf1", "<otype>6</otype>") + object("bw_object-d1", "<otype>9</otype>") +
        object("bw_object-s1", "<otype>11</otype><position><left>5</left><top>6</top></position>") +
        object("bw_object-m1", "<otype>7</otype><marks_array>A<q3m>0</marks_array>") +
        object("bw_object-e1", "<otype>8</otype>");
    main_app_probe app;
    // Three screens cover the cases side by side: "p" is full, "q" is an empty preparation page,
    // and "n" is a normal screen with a start button that must not be drawn.
    build(app, {screen("p", 1, objects, "<results_text_list>bw_object-t1;bw_object-m1</results_text_list>"),
                screen("q", 1, ""), screen("n", 0, object("bw_object-s2", "<otype>11</otype>"))},
          QString(), QStringLiteral("<start_button><file_name>go</file_name><suffix>.png</suffix></start_button>"));
    QCOMPARE(app.m_state.g_pre_screen_types_list,
             (QStringList{"[g_element_type.menu,g_element_type.field_flexible_text]", "[]"}));
    QCOMPARE(app.m_state.g_pre_screen_elements_list.first(), QStringLiteral("['bwm1','bwe1']"));
    // A menu answer starts as index 0, its blank option, and a field answer as empty text.
    QCOMPARE(app.m_state.g_pre_screen_user_answers.first(), QStringLiteral("[0,'']"));
    // One entry per preparation page, empty without answer elements.
    QCOMPARE(app.m_state.results_pre_test_text, (QStringList{"PH[Before]\nPM[0| bwmu4chiceA]\nPFI[1| bwmu4chice ]\nPF", ""}));
    const QString p0 = page(app, "p0.html");
    // File name and suffix come from the style and the position from the object. Neither gives a
    // size, so 100 by 100 is the fallback.
    QVERIFY(p0.contains("{start id=bws1 file_name=go suffix=.png width=100 height=100 left=5 top=6}"));
    QVERIFY(!p0.contains("{button"));
    QVERIFY(!p0.contains("{ticks"));
    QVERIFY(!p0.contains("{pscore"));
    QVERIFY(!p0.contains("{ptext"));
    QVERIFY(!page(app, "q0.html").contains("{start"));
    // The overall score ends the normal page only.
    QVERIFY(page(app, "q0.html").contains("{pscore id=overall_score"));
}

// In the input <bwb> separates paragraphs. Each paragraph has three parts split by <bws>: the
// paragraph style number, a comma list of character style numbers, and the text, whose runs are
// split by <bwf>. The n-th number styles the n-th run.
void tst_screen_pages::rich_text_data()
{
    QTest::addColumn<QString>("bwml");
    QTest::addColumn<QString>("html");
    QTest::newRow("two plain paragraphs") << "0<bws>0<bws>one<bwb>0<bws>0<bws>two" << "<p>one</p>\n<p>two</p>";
    // Neighbouring paragraphs of the same list kind share one list element, and a change of kind
    // closes it and opens the next. Styles 1, 1 and 2 have the list kinds 1, 1 and 4, hence one
    // bulleted list with two items and then a numbered one.
    QTest::newRow("lists 1, 1, 4") << "1<bws>0<bws>a<bwb>1<bws>0<bws>b<bwb>2<bws>0<bws>c"
                                   << "<ul type=\"disc\">\n<li>a</li>\n<li>b</li>\n</ul>\n<ol type=\"1\">\n<li>c</li>\n</ol>";
    // The numbers "2,0" pair with the runs "bold" and "plain". The first run becomes italic
    // whatever its wording, as entry 2 of the character tags is <i>, and entry 0 adds no tag.
    QTest::newRow("character styles 2 and 0") << "0<bws>2,0<bws>bold<bwf>plain" << "<p><i>bold</i>plain</p>";
    // Built in style 0, as the editor shows it.
    QTest::newRow("style out of range in style 0") << "0<bws>0<bws>a<bwb>9<bws>0<bws>x<bwb>0<bws>0<bws>b"
                                                 << "<p>a</p>\n<p>x</p>\n<p>b</p>";
    QTest::newRow("style not a number in style 0") << "x<bws>1<bws>a<bwb>-2<bws>0<bws>b" << "<p><b>a</b></p>\n<p>b</p>";
    // A paragraph with only two parts gives no markup, yet its line break stays, so the result
    // starts with a newline.
    QTest::newRow("too few parts dropped") << "0<bws>a<bwb>0<bws>0<bws>b" << "\n<p>b</p>";
    // Run a has a number that is not one, b a negative one, c one past the three styles, and d
    // none at all. All four fall back to plain text.
    QTest::newRow("bad character numbers") << "0<bws>x,-1,7<bws>a<bwf>b<bwf>c<bwf>d" << "<p>abcd</p>";
    QTest::newRow("markup stays text") << "0<bws>1<bws><script>&amp;" << "<p><b>&lt;script>&amp;amp;</b></p>";
}

// Calls the converter directly with a small style table and no build. In each style the last
// number is the list kind: 0 for an ordinary paragraph, 1 for bullets, 4 for numbers. The opening
// and closing character tags are parallel lists and must stay the same length.
void tst_screen_pages::rich_text()
{
    QFETCH(QString, bwml);
    QFETCH(QString, html);
    main_app_probe app;
    const QStringList starts = {"", "<b>", "<i>"};
    const QStringList ends = {"", "</b>", "</i>"};
    app.m_paragraph_styles = {{"Normal", "<p>", "</p>", starts, ends, 0},
                              {"Bullet", "<li>", "</li>", starts, ends, 1},
                              {"Numbered", "<li>", "</li>", starts, ends, 4}};
    QCOMPARE(app.rich_text_html(bwml), html);
}

// A text marked as a note is drawn for types 1 and 8 and left out for 5, 6 and 9. The default of
// build() is 5, so the other tests never see notes.
void tst_screen_pages::notes_by_publish_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("built");
    QTest::newRow("one screen") << "1" << true;
    QTest::newRow("publish to server") << "8" << true;
    QTest::newRow("whole preview") << "5" << false;
    QTest::newRow("export") << "6" << false;
    QTest::newRow("new version") << "9" << false;
}

// The one text object carries note value 2, and its presence on the page is compared with the
// row's flag, so both outcomes are checked by the same line.
void tst_screen_pages::notes_by_publish_type()
{
    QFETCH(QString, type);
    QFETCH(bool, built);
    main_app_probe app;
    build(app, {screen("a", 0, object("bw_object-n1", "<otype>1</otype><note>2</note><bwml>0<bws>0<bws>x</bwml>"))}, QString(),
          QString(), type);
    QCOMPARE(page(app, "q0.html").contains("{text id=bwn1"), built);
}

// A text with a background style gets an extra shape with "_shape" added to its id, drawn larger
// than the text: 206 by 42 around a text of 200 by 30. The inner rectangle is the outer one less
// the line width of 2 on each side, so 206 - 4 = 202 and 42 - 4 = 38. The layer value becomes the
// z_index.
void tst_screen_pages::text_background_frame()
{
    const QString objects = object("bw_object-t1", "<otype>1</otype><background_style>3</background_style><layer>4</layer>"
                                                   "<position><left>50</left><top>40</top><width>200</width><height>30</height></position>");
    main_app_probe app;
    // Background style 3 reads the entry ss2: the stored number is one above the style's index. A
    // shape object's own style number has no such offset, as shapes_and_media shows.
    build(app, {screen("a", 0, objects)}, QString(),
          "<shape_styles><ss2><line_width>2</line_width><line_colour>111</line_colour><fill_colour>222</fill_colour></ss2></shape_styles>");
    QVERIFY(page(app, "q0.html").contains("{shape id=bwt1_shape visibility=visible left2=2 top2=2 width2=202 height2=38 "
                                          "line_colour=111 bg_colour=222 va_insert= left=43 top=34 width=206 height=42 z_index=4}"));
}

// An empty expected string means the page must hold no shape at all. Video and audio go through
// the shape template as well, with their own HTML placed in va_insert, so the same check serves
// all three kinds.
void tst_screen_pages::shapes_and_media_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    const QString style = "<style>1</style><position><left>1</left><top>2</top><width>100</width><height>60</height></position>";
    // The line width of 3 sets the inner offset to 3 and shrinks the inner size by 6, so 100 by 60
    // becomes 94 by 54. Without a layer the z_index is 1.
    QTest::newRow("shape of style 1") << "<otype>2</otype>" + style
                                      << "{shape id=bwx visibility=visible left2=3 top2=3 width2=94 height2=54 line_colour=L bg_colour=B "
                                         "va_insert= left=1 top=2 width=100 height=60 z_index=1}";
    QTest::newRow("hidden shape") << "<otype>2</otype><hidden>2</hidden>" << "";
    // There is no ss9 in the styles, so the colours of ss0 are used.
    QTest::newRow("undefined style falls back") << "<otype>2</otype><style>9</style>" << "line_colour=Z bg_colour=Y";
    QTest::newRow("video without link") << "<otype>12</otype>" << "";
    // The embed code has to work as HTML, so it is inserted as written. The audio link in the next
    // row goes into an attribute value, and there "&" and the quotes are escaped.
    QTest::newRow("video embed stays HTML") << "<otype>12</otype><remote_video><iframe src=\"v\"></iframe></remote_video>"
                                            << "va_insert=<iframe src=\"v\"></iframe> left";
    QTest::newRow("audio autostart") << "<otype>13</otype><remote_audio>a.mp3?x=1&y=\"2\"</remote_audio><autostart>2</autostart>"
                                     << "{audio id=bwx_a audiofilename=a.mp3?x=1&amp;y=&quot;2&quot; controls=controls autoplay=autoplay}";
    // Unlike a hidden shape, hidden audio is still put on the page: its frame is invisible and the
    // controls value is empty. No style applies to it, so the two colour placeholders stay
    // unfilled in the output.
    QTest::newRow("audio hidden") << "<otype>13</otype><remote_audio>a</remote_audio><hidden>2</hidden>"
                                  << "visibility=hidden left2=0 top2=0 width2=100 height2=100 line_colour=__line_colour__ bg_colour=__bg_colour__ "
                                     "va_insert={audio id=bwx_a audiofilename=a controls= autoplay=}";
}

// Wraps the row's data in an object named bw_object-x and builds it with two shape styles, 0 and
// 1. Any other style number in a row therefore tests the fallback.
void tst_screen_pages::shapes_and_media()
{
    QFETCH(QString, data);
    QFETCH(QString, expected);
    main_app_probe app;
    build(app, {screen("a", 0, object("bw_object-x", data))}, QString(),
          "<shape_styles><ss0><line_colour>Z</line_colour><fill_colour>Y</fill_colour></ss0>"
          "<ss1><line_width>3</line_width><line_colour>L</line_colour><fill_colour>B</fill_colour></ss1></shape_styles>");
    const QString q0 = page(app, "q0.html");
    // On failure both branches print the built page, as the row name alone would not show which
    // value differs.
    if (expected.isEmpty())
        QVERIFY2(!q0.contains("{shape"), qPrintable(q0));
    else
        QVERIFY2(q0.contains(expected), qPrintable(q0));
}

// Covers both places picture data can come from: the screen-wide tag named after the page id, used
// by a and d, and the object's own image tag, used by b. It also checks what a display link does
// to its two ends.
void tst_screen_pages::pictures_and_links()
{
    // The first bytes matter: these signatures decide the suffixes .png and .gif. The filler
    // brings the data above the minimum size for an image.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(30, 'p');
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(30, 'g');
    const QString objects =
        object("bw_object-a", "<otype>3</otype><display_link_0>bw_object-b</display_link_0>") +
        object("bw_object-b", "<otype>3</otype><image>" + gif.toBase64() + "</image>") +
        object("bw_object-c", "<otype>3</otype><image>c2hvcnQ=</image>") +
        object("bw_object-d", "<otype>3</otype><display_link_0>bw_o</display_link_0>");
    main_app_probe app;
    build(app, {screen("a", 0, objects, "<bwa_pic_image>" + png.toBase64() + "</bwa_pic_image><bwd_pic_image>" + png.toBase64() +
                                            "</bwd_pic_image>")});
    const QString q0 = page(app, "q0.html");
    QVERIFY(q0.contains("{picture id=bwa visibility=visible suffix=.png picture_link={link target=bwb}"));
    // Being the target of a's link changes b in two ways: it starts hidden, and its own link hides
    // it again.
    QVERIFY(q0.contains("{picture id=bwb visibility=hidden suffix=.gif picture_link={hide target=bwb}"));
    // The id "bw_o" cannot be used as a target, so d keeps its picture but has an empty link.
    QVERIFY(q0.contains("{picture id=bwd visibility=visible suffix=.png picture_link= "));
    // Without any image of 20 bytes the picture is left out.
    QVERIFY(!q0.contains("id=bwc"));
    QCOMPARE(app.m_file_names.mid(2), QStringList({"bwa.png", "bwb.gif", "bwd.png", "q0.html"}) + frame_files);
    // Index 3 is bwb.gif, the second of the three pictures after the two leading files. The bytes
    // must equal the original, which shows the base64 text was decoded before storing.
    QCOMPARE(app.m_file_data.at(3), gif);
}

// Compares a button drawn from a style with one that brings its own images. It also checks that
// each button's page id, marks and correct answer stand at the same position in their lists.
void tst_screen_pages::select_buttons_and_own_images()
{
    // These bytes carry no known image signature, and the file is named .jpg below; that suffix is
    // what is left when neither PNG nor GIF is recognized.
    const QByteArray jpg = QByteArray(25, 'j');
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(30, 'g');
    // The size 999 by 999 given for b1 must not show up, because a styled button takes its size
    // from the style, here 120 by 40. Button b2 has style 100 and its own images, so its size does
    // come from the object.
    const QString objects =
        object("bw_object-b1", "<otype>4</otype><style>2</style><mark_if_selected>100</mark_if_selected>"
                               "<position><left>10</left><top>20</top><width>999</width><height>999</height></position>") +
        object("bw_object-b2", "<otype>4</otype><style>100</style><cf0>" + jpg.toBase64() + "</cf0><cf2>" + gif.toBase64() +
                                   "</cf2><mark_if_not_selected>-50</mark_if_not_selected>"
                                   "<position><left>0</left><top>0</top><width>30</width><height>40</height></position>");
    main_app_probe app;
    build(app, {screen("a", 0, objects, "<published_selections>bw_object-b1</published_selections>")},
          "<show_percent_or_score>1</show_percent_or_score>",
          "<button_styles><bs2><suffix>.png</suffix><select><file_name>sel</file_name><width>120</width><height>40</height></select></bs2>"
          "</button_styles><tick_cross><suffix>.gif</suffix></tick_cross>");
    const QString q0 = page(app, "q0.html");
    // The percent text starts at the right edge of the button, 10 + 120 = 130, and 12 above its
    // top, 20 - 12 = 8.
    QVERIFY(q0.contains("{button id=bwb1 file_name=sel suffix=.png left=10 top=20 width=120 height=40 z_index=1}"
                        "{ticks id=bwb1 suffix=.gif tick_width=40 tick_height=40 cross_width=40 cross_height=40 tick_top=40 tick_left=120}"
                        "{ptext id=bwb1 top=8 left=130 shade_colour=}"));
    QVERIFY(q0.contains("{button id=bwb2 file_name=bwb2 suffix=.gif left=0 top=0 width=30 height=40"));
    // The number after the id is the image's index plus one: cf0 gives bwb21 and cf2 gives bwb23,
    // with cf1 absent.
    QCOMPARE(app.m_file_names.mid(2, 2), (QStringList{"buttons/bwb21.jpg", "buttons/bwb23.gif"}));
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QStringLiteral("[1,0]"));
    // Each pair is the mark if selected, then the mark if not selected. The mark that was not
    // given counts as 0.
    QCOMPARE(app.m_state.g_screen_marks_list.first(), QStringLiteral("[[100,0],[0,-50]]"));
    QCOMPARE(app.m_state.g_element_types_list.first(), QStringLiteral("[g_element_type.button,g_element_type.button]"));
    QCOMPARE(app.m_state.object_names_list.first(), QStringLiteral("bwb1,bwb2"));
}

// A hotspot's page id carries its normal and down opacities in percent, so style 1 with 0.3 and
// 0.8 gives bwh1_30_80. Style 7 does not exist: h2 takes the colour of hs0, and as hs0 gives no
// opacities it falls back to 0.05, hence bwh2_5_5.
void tst_screen_pages::hotspot_ids_and_opacities()
{
    const QString objects =
        object("bw_object-h1", "<otype>5</otype><style>1</style>") + object("bw_object-h2", "<otype>5</otype><style>7</style>");
    main_app_probe app;
    build(app, {screen("a", 0, objects, "<results_text_list>bw_object-h2</results_text_list><published_selections>bw_object-h2"
                                        "</published_selections>")},
          QString(),
          "<hotspot_styles><hs0><fill_colour>F0</fill_colour></hs0><hs1><fill_colour>F1</fill_colour><normal>0.3</normal>"
          "<over>0.55</over><down>0.8</down></hs1></hotspot_styles>");
    const QString q0 = page(app, "q0.html");
    QVERIFY(q0.contains("{hotspot id=bwh1_30_80 bg_colour=F1 normal_opacity_real=0.3 normal_opacity=30 rollover_opacity_real=0.55 "
                        "rollover_opacity=55 down_opacity_real=0.8 down_opacity=80"));
    QVERIFY(q0.contains("{hotspot id=bwh2_5_5 bg_colour=F0 normal_opacity_real=0.05 normal_opacity=5"));
    // The name and element lists have to use the long id, because that is the id on the page.
    // Selections and the results list in the content still name the object by its short id, and
    // the build has to match the two.
    QCOMPARE(app.m_state.object_names_list.first(), QStringLiteral("bwh1_30_80,bwh2_5_5"));
    QCOMPARE(app.m_state.g_screen_elements_list.first(), QStringLiteral("['bwh1_30_80','bwh2_5_5']"));
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QStringLiteral("[0,1]"));
    // The listed hotspot fills its own slot, by its plain id.
    QVERIFY(app.m_state.results_text.first().startsWith(QStringLiteral("H[S a]\nSB[1|]\nSB[0|]")));
}

// The correct answer is the choice with the highest mark, written as 1 for true, 2 for false and 0
// for leaving it unanswered. On equal marks the unanswered choice wins over both, and true wins
// over false: all zero gives 0, and 50 against 50 with 0 for no answer gives 1.
void tst_screen_pages::true_false_answers_data()
{
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("correct");
    QTest::newRow("true best") << "<mark_if_true_selected>100</mark_if_true_selected>" << "1";
    QTest::newRow("false best") << "<mark_if_false_selected>100</mark_if_false_selected>" << "2";
    QTest::newRow("all zero") << "" << "0";
    QTest::newRow("tie above none") << "<mark_if_true_selected>50</mark_if_true_selected><mark_if_false_selected>50</mark_if_false_selected>"
                                    << "1";
    QTest::newRow("none best") << "<mark_if_not_selected>10</mark_if_not_selected><mark_if_true_selected>5</mark_if_true_selected>" << "0";
}

void tst_screen_pages::true_false_answers()
{
    QFETCH(QString, marks);
    QFETCH(QString, correct);
    main_app_probe app;
    build(app, {screen("a", 0, object("bw_object-tf", "<otype>6</otype><position><width>81</width></position>" + marks))});
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QLatin1Char('[') + correct + QLatin1Char(']'));
    // Half of the fallback width of 100. The object's own width of 81 would have given about 40,
    // so this also shows that width is not used.
    QVERIFY(page(app, "q0.html").contains("button_half_width=50"));
    QCOMPARE(app.m_state.g_element_types_list.first(), QStringLiteral("[g_element_type.true_false]"));
}

// In marks_array <b6w> separates the entries and <q3m> separates an option from its mark. The
// expected answer array starts with the number of the best option as text, or a blank if no option
// beats the mark for not selecting, followed by the options. The marks array starts with the
// not-selected mark, so option n has mark n in it.
void tst_screen_pages::menu_arrays_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("line");
    QTest::newRow("Paris and Rome") << "<marks_array>Paris<q3m>100<b6w>Rome<q3m>0</marks_array>"
                                    << "['1','Paris','Rome']" << "[0,100,0]"
                                    << "<option> </option>\n<option>Paris</option>\n<option>Rome</option>" << "M[0|| bwmu4chiceParisbwmu4chiceRome]";
    // A mark equal to the not-selected mark is not enough: 50 against 50 leaves the blank as the
    // answer.
    QTest::newRow("nothing beats not selected") << "<mark_if_not_selected>50</mark_if_not_selected><marks_array>A<q3m>50</marks_array>"
                                                << "[' ','A']" << "[50,50]" << "<option> </option>\n<option>A</option>" << "M[0|| bwmu4chiceA]";
    // "bare" has no mark separator and is dropped before numbering, so C, third in the text, is
    // option 2.
    QTest::newRow("ignored entries are not counted") << "<marks_array>bare<b6w>B<q3m>0<b6w>C<q3m>9</marks_array>"
                                                     << "['2','B','C']" << "[0,0,9]" << "<option> </option>\n<option>B</option>\n<option>C</option>"
                                                     << "M[0|| bwmu4chiceBbwmu4chiceC]";
    QTest::newRow("author text escaped") << "<marks_array>it's <b>\\n<q3m>5</marks_array>"
                                         << "['1','it\\'s \\u003Cb>\\\\n']" << "[0,5]" << "<option> </option>\n<option>it's &lt;b>\\n</option>"
                                         << "M[0|| bwmu4chiceit's &lt;b>\\n]";
    // Marks are written into a script without quotes, so anything that is not an integer turns
    // into 0 instead of being copied. With all marks 0 no option wins.
    QTest::newRow("mark not an integer") << "<marks_array>A<q3m>1.5<b6w>B<q3m>x);alert(1</marks_array>"
                                         << "[' ','A','B']" << "[0,0,0]" << "<option> </option>\n<option>A</option>\n<option>B</option>"
                                         << "M[0|| bwmu4chiceAbwmu4chiceB]";
    QTest::newRow("first of a tie wins") << "<marks_array>A<q3m>10<b6w>B<q3m>10</marks_array>" << "['1','A','B']" << "[0,10,10]"
                                         << "<option> </option>\n<option>A</option>\n<option>B</option>" << "M[0|| bwmu4chiceAbwmu4chiceB]";
}

// One menu is built per row, and all the views of it are compared: the answer and mark arrays, the
// options on the page and the results line. The place between the two bars in that line is empty
// because no text is linked to the menu.
void tst_screen_pages::menu_arrays()
{
    QFETCH(QString, data);
    QFETCH(QString, correct);
    QFETCH(QString, marks);
    QFETCH(QString, options);
    QFETCH(QString, line);
    main_app_probe app;
    build(app, {screen("a", 0, object("bw_object-m", "<otype>7</otype>" + data))}, QString(),
          "<menu_edit_style><border_colour>B</border_colour><background_colour>G</background_colour><font_size>11</font_size></menu_edit_style>");
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QLatin1Char('[') + correct + QLatin1Char(']'));
    QCOMPARE(app.m_state.g_screen_marks_list.first(), QLatin1Char('[') + marks + QLatin1Char(']'));
    QCOMPARE(app.m_state.g_screen_initial_values.first(), QStringLiteral("[[]]"));
    QCOMPARE(app.m_state.g_screen_user_answers.first(), QStringLiteral("[0]"));
    QVERIFY2(page(app, "q0.html").contains("border_colour=B bg_colour=G font_size=11 options=" + options + " left"), qPrintable(page(app, "q0.html")));
    QVERIFY2(app.m_state.results_text.first().contains(line), qPrintable(app.m_state.results_text.first()));
}

// A field's answer array has two leading places: the best answer in the form a student would type,
// then a blank for an unmatched entry. The entries follow exactly as the author wrote them, so
// entry k is at k + 2.
void tst_screen_pages::field_arrays_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("element_type");
    QTest::addColumn<QString>("filters");
    // The case mark "[CS]" belongs to the matching rule and not to the answer, so it is removed
    // from the first place but kept in the entry.
    QTest::newRow("case-sensitive text") << 1 << "[CS]Paris<q3m>100<b6w>paris<q3m>50" << "['Paris',' ','[CS]Paris','paris']"
                                         << "Parisbwmu4chice bwmu4chice[CS]Parisbwmu4chiceparis" << "g_element_type.field_text" << "";
    QTest::newRow("flexible") << 0 << "a<q3m>1" << "['a',' ','a']" << "abwmu4chice bwmu4chicea" << "g_element_type.field_flexible_text" << "";
    QTest::newRow("no spaces") << 2 << "a<q3m>1" << "['a',' ','a']" << "abwmu4chice bwmu4chicea" << "g_element_type.field_flexible_no_spaces" << "NS";
    QTest::newRow("exact no spaces") << 3 << "a<q3m>1" << "['a',' ','a']" << "abwmu4chice bwmu4chicea" << "g_element_type.field_no_spaces" << "NS";
    // For a range the lower end serves as the sample answer, so "10-20" gives 10.
    QTest::newRow("integer range") << 4 << "10-20<q3m>100" << "['10',' ','10-20']" << "10bwmu4chice bwmu4chice10-20"
                                   << "g_element_type.field_integer" << "INT";
    // The leading minus must not be read as the dash of a range, or the sample answer would be
    // lost.
    QTest::newRow("negative integer kept") << 4 << "-5<q3m>100" << "['-5',' ','-5']" << "-5bwmu4chice bwmu4chice-5"
                                           << "g_element_type.field_integer" << "INT";
    // The prefix "DP2:" states a rule for the decimals, so only 3.14 is shown as the answer.
    QTest::newRow("decimal places") << 5 << "DP2:3.14<q3m>100" << "['3.14',' ','DP2:3.14']" << "3.14bwmu4chice bwmu4chiceDP2:3.14"
                                    << "g_element_type.field_real_number" << "REAL";
    QTest::newRow("apostrophe as written") << 0 << "it's<q3m>100" << "['it\\'s',' ','it\\'s']" << "it'sbwmu4chice bwmu4chiceit's"
                                           << "g_element_type.field_flexible_text" << "";
    // An entry marked 0 does not count as a best answer, even though an unmatched entry costs 5
    // here. The first place stays blank.
    QTest::newRow("nothing beats unmatched") << 0 << "a<q3m>0" << "[' ',' ','a']" << " bwmu4chice bwmu4chicea"
                                             << "g_element_type.field_flexible_text" << "";
}

// Gives each field an unmatched mark of -5 so that its place in the marks array can be recognized
// among the other values.
void tst_screen_pages::field_arrays()
{
    QFETCH(int, type);
    QFETCH(QString, entries);
    QFETCH(QString, correct);
    QFETCH(QString, options);
    QFETCH(QString, element_type);
    QFETCH(QString, filters);
    main_app_probe app;
    build(app, {screen("a", 0,
                       object("bw_object-e", QStringLiteral("<otype>8</otype><field_type>%1</field_type><mark_if_unmatched>-5</mark_if_unmatched>"
                                                            "<marks_array>%2</marks_array>")
                                                 .arg(type)
                                                 .arg(entries)))});
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QLatin1Char('[') + correct + QLatin1Char(']'));
    QCOMPARE(app.m_state.g_element_types_list.first(), QLatin1Char('[') + element_type + QLatin1Char(']'));
    QCOMPARE(app.m_state.g_screen_user_answers.first(), QStringLiteral("['']"));
    // The marks begin with 0 and then the unmatched mark, two places that match the two leading
    // places of the answer array.
    QVERIFY(app.m_state.g_screen_marks_list.first().startsWith(QStringLiteral("[[0,-5,")));
    QVERIFY(page(app, "q0.html").contains("{field id=bwe filters=" + filters + " left"));
    QVERIFY2(app.m_state.results_text.first().contains("FI[0||" + options + "]"), qPrintable(app.m_state.results_text.first()));
}

// The field types run from 0 to 5, so 6 and -1 lie just outside. Such a field must vanish from the
// page and from all the arrays together; a leftover entry in one of them would shift the menu's
// answer away from its id.
void tst_screen_pages::field_of_unknown_type_left_out()
{
    const QString objects = object("bw_object-e1", "<otype>8</otype><field_type>6</field_type>") +
                            object("bw_object-e2", "<otype>8</otype><field_type>-1</field_type>") +
                            object("bw_object-m", "<otype>7</otype>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)});
    QCOMPARE(app.m_state.g_screen_elements_list.first(), QStringLiteral("['bwm']"));
    QCOMPARE(app.m_state.g_screen_user_answers.first(), QStringLiteral("[0]"));
    // A menu without options still has its blank leading entry.
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QStringLiteral("[[' ']]"));
    QVERIFY(!page(app, "q0.html").contains("{field"));
}

// Checks one drag object against four target entries: a ticked hidden shape, an unticked shape, an
// empty entry between two separators, and a shape that does not exist. The last two are dropped,
// while the unticked one keeps its place so that later positions still agree.
void tst_screen_pages::drag_placement_and_marks()
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(30, 'p');
    const QString objects =
        object("bw_object-s1", "<otype>2</otype><name>Box & one</name><hidden>2</hidden>"
                               "<position><left>1</left><top>2</top><width>3</width><height>4</height></position>") +
        object("bw_object-s2", "<otype>2</otype><name>Two</name>") +
        object("bw_object-d", "<otype>9</otype><mark_if_not_selected>-10</mark_if_not_selected><bwml>0<bws>0<bws>Drag  me<bwb>0<bws>0<bws>two</bwml>"
                              "<position><left>100</left><top>80</top><width>50</width><height>50</height></position><marks_array>"
                              "<sid>bw_object-s1</sid><mk>100</mk><tg>2</tg><b6w><sid>bw_object-s2</sid><mk>5</mk><tg>0</tg><b6w>"
                              "<b6w><sid>bw_object-gone</sid><mk>7</mk><tg>2</tg></marks_array>");
    // Size and adjustment come from the screen-wide tags named after the drag, not from the
    // object. The adjustment of 4 is taken off the position, so 100 and 80 become 96 and 76, and
    // the size 120 by 40 replaces 50 by 50.
    main_app_probe app;
    build(app, {screen("a", 0, objects, "<bwd_drag_image>" + png.toBase64() + "</bwd_drag_image><bwd_drag_adjustment>4"
                                        "</bwd_drag_adjustment><bwd_width>120</bwd_width><bwd_height>40</bwd_height>"
                                        "<published_selections>bw_object-d:bw_object-s1</published_selections>")});
    const QString q0 = page(app, "q0.html");
    QVERIFY(q0.contains("{drag id=bwd suffix=.png left=96 top=76 width=120 height=40 z_index=1}"));
    // The hidden shape is not drawn but still a target.
    QVERIFY(!q0.contains("{shape id=bws1"));
    // After the marker come the start position and the mark for not placing the drag. Each target
    // then has its own brackets: mark 100 with left, top, width and height for the ticked shape,
    // and empty brackets for the unticked one.
    QCOMPARE(app.m_state.g_screen_marks_list.first(), QStringLiteral("[[bwdragdefault96,76,-10,(100,1,2,3,4),()]]"));
    // The selection names s1, the first target, so the answer is 0. An unplaced drag is -1, since
    // 0 is already a valid target.
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QStringLiteral("[0]"));
    QCOMPARE(app.m_state.g_screen_user_answers.first(), QStringLiteral("[-1]"));
    QVERIFY(app.m_file_names.contains("bwd.png"));
    // Each paragraph of the drag's text ends in a line break. The unticked target leaves an empty
    // name after the separator, keeping the names in step with the marks.
    QVERIFY2(app.m_state.results_text.first().contains("D[0|Drag  me\ntwo\n|Box &amp; onebwmu4chice]"),
             qPrintable(app.m_state.results_text.first()));
}

// A selection is the drag's id, a colon, and then a shape id or a number. The targets are s1
// ticked, s2 unticked and s3 ticked. A number counts ticked targets only, but the result is a
// position among all targets, so index 1 means s3 and gives 2. Whatever does not lead to a ticked
// target of this drag gives -1.
void tst_screen_pages::drag_correct_answer_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("correct");
    QTest::newRow("none") << "" << "-1";
    QTest::newRow("minus one") << "bw_object-d:-1" << "-1";
    QTest::newRow("shape id after an unticked target") << "bw_object-d:bw_object-s3" << "2";
    QTest::newRow("index among ticked targets") << "bw_object-d:1" << "2";
    QTest::newRow("index past the ticked targets") << "bw_object-d:5" << "-1";
    QTest::newRow("unticked shape") << "bw_object-d:bw_object-s2" << "-1";
    QTest::newRow("another drag's") << "bw_object-e:0" << "-1";
}

// The middle target is the unticked one on purpose: with it at the end, counting ticked targets
// and counting all targets would give the same result.
void tst_screen_pages::drag_correct_answer()
{
    QFETCH(QString, selection);
    QFETCH(QString, correct);
    const QString objects =
        object("bw_object-s1", "<otype>2</otype>") + object("bw_object-s2", "<otype>2</otype>") + object("bw_object-s3", "<otype>2</otype>") +
        object("bw_object-d", "<otype>9</otype><marks_array><sid>bw_object-s1</sid><mk>1</mk><tg>2</tg><b6w><sid>bw_object-s2</sid>"
                              "<tg>0</tg><b6w><sid>bw_object-s3</sid><mk>9</mk><tg>2</tg></marks_array>");
    main_app_probe app;
    build(app, {screen("a", 0, objects, "<published_selections>" + selection + "</published_selections>")});
    QCOMPARE(app.m_state.g_screen_correct_answers.first(), QLatin1Char('[') + correct + QLatin1Char(']'));
}

// The element is at 100, 50 and measures 200 by 30; the score is 80 by 18. Right of it the score
// starts at 100 + 200 + 44 = 344, left of it at 100 - 80 - 44 = -24. Below gives 50 + 30 + 14 = 94
// and above gives 50 - 18 - 20 = 12. At the sides it is raised by 12, to 38.
void tst_screen_pages::score_display_geometry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");
    const QString sizes = "<score><width>80</width><height>18</height></score>";
    QTest::newRow("text") << 1 << sizes << "{ptext id=e top=38 left=300 shade_colour=}";
    QTest::newRow("right") << 2 << sizes
                           << "{pscore id=e top=38 left=344 shade_left=304 shade_top=33 shade_width=160 shade_height=38 width=80 height=18 "
                              "bar_width=78 bar_height=16 min_left=309 max_left=429 bar_top=39 bar_left=345 score_top=57}";
    QTest::newRow("left") << 3 << sizes << "{pscore id=e top=38 left=-24 ";
    QTest::newRow("below") << 4 << sizes << "{pscore id=e top=94 left=100 ";
    QTest::newRow("above") << 5 << sizes << "{pscore id=e top=12 left=100 ";
    // Type 9 has no placement of its own here and lands in the same spot as type 2.
    QTest::newRow("other right") << 9 << sizes << "{pscore id=e top=38 left=344 ";
    QTest::newRow("defaults") << 2 << "" << "width=80 height=18 bar_width=78 bar_height=16 min_left=309 max_left=349 bar_top=39 bar_left=345 score_top=39}";
    QTest::newRow("none") << 0 << sizes << "";
}

// Calls the geometry method without a build, so the two things a build would have prepared, the
// template table and the style settings, are set by hand first.
void tst_screen_pages::score_display_geometry()
{
    QFETCH(int, type);
    QFETCH(QString, style);
    QFETCH(QString, expected);
    main_app_probe app;
    app.m_templates = bw_main_app::read_template_table(bw_tag_record(echo_templates()));
    app.m_style_settings = bw_tag_record(style);
    const QString out = app.make_score_display(type, 100, 50, 200, 30, "e");
    if (expected.isEmpty())
        QVERIFY(out.isEmpty());
    else
        QVERIFY2(out.contains(expected), qPrintable(out));
}

// With a score of 100 by 20 the values fit a page of 400 by 300 with margins of 37 at the sides
// and 17 at top and bottom: 400 - 100 - 37 = 263, 300 - 20 - 17 = 263, and centred (400 - 100) / 2
// = 150. The two equal 263s are a coincidence of these sizes.
void tst_screen_pages::overall_score_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bottom centre") << "0" << "top=263 left=150 ";
    QTest::newRow("top left") << "1" << "top=17 left=37 ";
    QTest::newRow("top right") << "2" << "top=17 left=263 ";
    QTest::newRow("bottom left") << "3" << "top=263 left=37 ";
    QTest::newRow("bottom right") << "4" << "top=263 left=263 ";
}

// The screen has no objects at all, which shows that the overall score is added to a normal page
// regardless of its content.
void tst_screen_pages::overall_score()
{
    QFETCH(QString, position);
    QFETCH(QString, expected);
    main_app_probe app;
    build(app, {screen("a", 0, "")}, QString(),
          "<score><overall_width>100</overall_width><overall_height>20</overall_height><overall_position>" + position +
              "</overall_position></score>");
    QVERIFY2(page(app, "q0.html").contains("{pscore id=overall_score " + expected), qPrintable(page(app, "q0.html")));
}

// The list is width, height, the gap at the sides, the vertical shift, the gap above and the gap
// below, the same numbers that place the scores in score_display_geometry. Only the first two
// follow the style; the other four stay as they are when the size changes.
void tst_screen_pages::score_size()
{
    main_app_probe app;
    QCOMPARE(app.score_size(), QStringLiteral("[80,18,44,-12,20,14]"));
    app.m_style_settings = bw_tag_record("<score><width>60</width><height>12</height></score>");
    QCOMPARE(app.score_size(), QStringLiteral("[60,12,44,-12,20,14]"));
}

// Ids end up in file names, HTML attributes and script strings, so an object whose id has a slash,
// dots or an apostrophe is left out entirely. A bad text_link costs only the link: the button
// bw_object-ok stays.
void tst_screen_pages::unusable_ids_left_out()
{
    const QString objects = object("bw_object/../../x", "<otype>4</otype>") + object("bw_object'x", "<otype>4</otype>") +
                            object("bw_object-ok", "<otype>4</otype><text_link>bw_object\"t</text_link>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)});
    QCOMPARE(app.m_state.object_names_list.first(), QStringLiteral("bwok"));
    // Looks at all the files of the build, not only those of this screen. Apart from the fixed
    // frame files, what remains of a name after removing its suffix and the button folder must
    // itself be a usable id.
    for (const QString& name : app.m_file_names)
        QVERIFY2(frame_files.contains(name) ||
                     build_text::is_safe_id(QString(name).remove(".html").remove(".png").remove("buttons/")),
                 qPrintable(name));
}

// Kinds 0 and 14 lie on either side of the known ones and are skipped, so c is still reached. The
// object without any data stops the walk, which is why f, a valid button after it, is not in the
// list.
void tst_screen_pages::empty_element_and_unknown_kinds()
{
    const QString objects = object("bw_object-a", "<otype>0</otype>") + object("bw_object-b", "<otype>14</otype>") +
                            object("bw_object-c", "<otype>4</otype>") + object("bw_object-e", "") +
                            object("bw_object-f", "<otype>4</otype>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)});
    // Unknown kinds are passed over; the empty element ends the list.
    QCOMPARE(app.m_state.object_names_list.first(), QStringLiteral("bwc"));
}

// Checks the escaping by round trip instead of by expected text: the built arrays are put into a
// script, node evaluates them, and the values read back must equal the original texts. This
// catches errors in the escaping rules that a hand-written expected string could repeat.
void tst_screen_pages::hostile_answers_evaluate_back_in_a_script()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // The test fails if node is not installed; it does not skip, so the check cannot drop out
    // unnoticed.
    QVERIFY2(!node.isEmpty(), "node (Debian's nodejs) is needed to check the built scripts");
    // Each text targets one way a string literal or script block could end early or change
    // meaning: comment marks, a closing backslash, both quotes, line ends, a script end tag, the
    // two Unicode line separators and template syntax.
    const QStringList texts = {"a // b", "back\\slash\\", "it's", "say \"hi\"", "two\nlines\r", "</script><script>x()",
                               QString::fromUtf16(u"sep\u2028ar\u2029"), "/* open", "${x}`"};
    QString menu;
    QString field;
    for (const QString& text : texts)
    {
        // All marks are equal, so the first text becomes the best answer of the field. The
        // separator after the last text leaves an empty final entry, which is not counted in the
        // sizes checked below.
        menu += text + "<q3m>1<b6w>";
        field += text + "<q3m>1<b6w>";
    }
    const QString objects = object("bw_object-m", "<otype>7</otype><marks_array>" + menu + "</marks_array>") +
                            object("bw_object-e", "<otype>8</otype><marks_array>" + field + "</marks_array>") +
                            object("bw_object-f", "<otype>10</otype><control_link>x'y</control_link><display_link_0>bw_object-m</display_link_0>");
    main_app_probe app;
    build(app, {screen("a", 0, objects)});
    const build_state& s = app.m_state;
    // As the control page writes them; the drag marks' own form turned into arrays.
    QString marks = s.g_screen_marks_list.join(',');
    // The drag form with round brackets is not a plain array, so it is rewritten before it goes
    // into the script. The marks are numbers and hold no brackets of their own.
    marks.remove("bwdragdefault").replace('(', '[').replace(')', ']');
    const QString script = "var correct = [" + s.g_screen_correct_answers.join(',') + "];\nvar ids = [" +
                           s.g_screen_elements_list.join(',') + "];\nvar rules = [" + s.g_screen_feedback_criteria.join(',') +
                           "];\nvar marks = [" + marks + "];\nconsole.log(JSON.stringify(correct));\n";
    QTemporaryDir dir;
    const QString path = dir.path() + "/control.js";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    // Closing flushes the text to disk; node opens the file by its path and would otherwise find
    // it incomplete.
    file.close();
    QProcess check;
    // The first run only parses the file. A syntax error is then reported as such, separately from
    // an error while the script runs.
    check.start(node, {"--check", path});
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    QProcess run;
    run.start(node, {path});
    QVERIFY(run.waitForFinished(30000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    // The outer array has one element per screen and this build has one screen, so its first
    // element holds the answers: the menu's, then the field's, in object order.
    const QJsonArray correct = QJsonDocument::fromJson(run.readAllStandardOutput()).array().at(0).toArray();
    QCOMPARE(correct.size(), 2);
    const QJsonArray menu_answers = correct.at(0).toArray();
    const QJsonArray field_answers = correct.at(1).toArray();
    // The menu has one leading place before its options and the field has two, which also explains
    // the offsets 1 and 2 in the loop.
    QCOMPARE(menu_answers.size(), texts.size() + 1);
    QCOMPARE(field_answers.size(), texts.size() + 2);
    for (int k = 0; k < texts.size(); ++k)
    {
        QCOMPARE(menu_answers.at(k + 1).toString(), texts.at(k));
        QCOMPARE(field_answers.at(k + 2).toString(), texts.at(k));
    }
    QCOMPARE(field_answers.at(0).toString(), texts.first());
    // The page shows the options as text.
    QVERIFY(page(app, "q0.html").contains("<option>&lt;/script>&lt;script>x()</option>"));
}

// Gives the exact spelling for each special character, where the round trip test only compares the
// evaluated result. Mind the two levels of escaping in the rows: the input of the backslash row is
// two backslashes and an x, and four backslashes are expected.
void tst_screen_pages::script_strings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("quotes") << "a'b\"c" << "a\\'b\\\"c";
    QTest::newRow("backslashes") << "\\\\x" << "\\\\\\\\x";
    QTest::newRow("line ends") << "a\nb\rc" << "a\\nb\\rc";
    QTest::newRow("separators") << QString::fromUtf16(u"a\u2028b\u2029") << "a\\u2028b\\u2029";
    // Only "<" is replaced. That is enough to keep an HTML parser from seeing the end tag inside a
    // script, while the script still reads the same character.
    QTest::newRow("script end") << "</script>" << "\\u003C/script>";
    // Comment marks have no meaning inside a quoted string, so they must come through unchanged.
    QTest::newRow("comment marks") << "// x /*" << "// x /*";
}

void tst_screen_pages::script_strings()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(build_text::script_string(text), written);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The class is
// declared in this source file, so the output of moc has to be included at its end for the slots
// to be found.
QTEST_GUILESS_MAIN(tst_screen_pages)
#include "tst_screen_pages.moc"
