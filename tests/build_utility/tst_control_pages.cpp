// The frame page, the style sheet, the end page, both control pages, the
// control data and the rewriting of the script, built in-process from the
// installed templates.
#include "build_fixture.h"
#include "page_scripts.h"

#include "build_utility/build_text.h"
#include "build_utility/control_script.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// The macro has to be a string literal, since it is joined with the folder name at compile time.
// The folder supplies the start messages for the tests that use the installed templates.
const QString fixture = QStringLiteral(BW_TEST_DATA "/all_kinds");

using build_fixture::file_text;

// A page without a script gives an empty text. evaluate() then runs just its own lines, and an
// expression that names something from the page ends in an error.
QString script_of(const QString& page)
{
    const QStringList scripts = page_scripts::of(page);
    return scripts.isEmpty() ? QString() : scripts.first();
}

// Runs the page's first script with the expression printed as JSON.
QJsonValue evaluate(const QString& page, const QString& expression, QString* error)
{
    QByteArray out;
    *error = page_scripts::run(
        "var g_element_type = new Proxy({}, {get: (t, k) => 'g_element_type.' + String(k)});\n" + script_of(page) +
            "\nconsole.log(JSON.stringify([" + expression + "]));\n",
        {}, &out);
    return QJsonDocument::fromJson(out).array().at(0);
}

// The value is wrapped in an array because a JSON document cannot hold a bare value, and the two
// brackets are cut off again: 7 becomes [7] and then 7. Texts keep their quotes, so the text D
// gives "D" with quotes.
QString json(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Templates that show their placeholders, so every filled value shows.
QString echo_templates()
{
    // Builds the template file in the form the build reads, pairs of bwname and bwresource.
    // initTestCase() enciphers it. A test then sees from the output which placeholder was filled,
    // with what, and which was left alone.
    QList<QPair<QString, QString>> t;
    // Each value has its own short label, such as w= and h=, so that frame_page_by_type can look
    // for a label together with its value.
    t << qMakePair(QStringLiteral("frame_page"),
                   QStringLiteral("<title>__title__</title><script>var s = [__screen_number_list__]; var st = __exam_status__;</script>"
                                  " w=__width__ h=__height__ ch=__control_height__ v=__build_version__ u='__user_display_name__'"
                                  " ta=__try_again_screen_number_list__ x=__extratime__ q=[__qalist__]"));
    // The page is a real script, so the tests can evaluate it instead of searching its text. Each
    // text is stored under its own key, which shows a text that landed in the wrong place. A text
    // placeholder left unfilled stands inside quotes, and __js_rules__ left unfilled is a plain
    // name inside d(), so the script still parses and fails only if d() is called.
    t << qMakePair(QStringLiteral("control_page"), QStringLiteral(
        "<title>__title__</title>\n<script>\n"
        "var g_options = __g_options__;\n"
        "var g_arrays = {pre_types: __g_pre_screen_types_list__, pre_elements: __g_pre_screen_elements_list__,\n"
        "pre_answers: __g_pre_screen_user_answers__, types: __g_element_types_list__, elements: __g_screen_elements_list__,\n"
        "marks: __g_screen_marks_list__, max_min: __g_screen_max_min_list__, criteria: __g_screen_feedback_criteria__,\n"
        "max_selections: __g_screen_max_selections__, initial: __g_screen_initial_values__, answers: __g_screen_user_answers__,\n"
        "confidence: __g_screen_confidence__, correct: __g_screen_correct_answers__, numbers: __g_screen_number_list__,\n"
        "scores: __g_screen_scores__, times: __g_screen_times__};\n"
        "var g_texts = {comms_prob: '__comms_prob__', prep_prob: '__prep_prob__', time_left: '__time_left__',\n"
        "limit_reached: '__limit_reached__', screen_label: '__screen_label__', no_answer_warning: '__no_answer_warning__',\n"
        "finished_question: '__finished_question__', check_answers_warning: '__check_answers_warning__',\n"
        "pause_warning: '__pause_warning__', no_answer: '__no_answer__', raise_issue: '__raise_issue__',\n"
        "not_started: '__not_started__', complete: '__complete__', y_finished: '__y_finished__', score_label: '__score_label__',\n"
        "result: '__result__', unrated: '__unrated__', not_confident: '__not_confident__', confidence: '__confidence__',\n"
        "very_confident: '__very_confident__', confidence_warning: '__confidence_warning__',\n"
        "raise_issue_text: '__raise_issue_text__', raise_issue_explanation: '__raise_issue_explanation__',\n"
        "run_not_kept: '__run_not_kept__', run_finished_elsewhere: '__run_finished_elsewhere__',\n"
        "cancel: '__cancel__', close: '__close__', send: '__send__', sent: '__sent__', message_sent: '__message_sent__',\n"
        "advice: '__step_through_advice__'};\n"
        "var g_widths = [__score_width__, __overall_score_width__];\n"
        "var g_results = {out_of: '__out_of__', with_text: '__with__', as_min: '__as_min__', score_text: '__score_text__',\n"
        "percent_text: '__percent_text__', created_text: '__created_text__', ended_text: '__ended_text__', max_text: '__max_text__',\n"
        "min_text: '__min_text__', finished: '__finished__', created: '__created__', m0: '__month0__', m1: '__month1__',\n"
        "m10: '__month10__', m11: '__month11__', d0: '__day0__', d6: '__day6__'};\n"
        "function d(p, s) {\nvar rd = '';\n__js_rules__\nreturn rd;\n}\n"
        "</script>\n"
        "{send __send_data_routine__}{sa __stay_alive_start__}{sar __stay_alive_routines__}{rif __raise_issue_function__}"
        "{rio __raise_issue_option__} ri=__ri_left__ v=__build_version__\n<bar>__control_button_html__</bar>\n"));
    // Links each template name to the short name the tests use; the show-answer button appears as
    // cheat.
    const QList<QPair<QString, QString>> items = {
        {"control_back_button", "back"},        {"control_finish_button", "finish"}, {"control_mark_button", "mark"},
        {"control_show_answer_button", "cheat"}, {"control_pause_button", "pause"},   {"control_forward_button", "forward"},
        {"control_slider", "slider"},           {"control_slider_line", "line"}};
    // The form with left= and width= in this order is what bar_items() matches, so a change here
    // needs the same change in its pattern.
    for (const auto& item : items)
        t << qMakePair(item.first, "{" + item.second + " left=__left__ width=__width__ height=__height__ suffix=__suffix__}");
    // The count-down and the two menus also show their style placeholder, each under its own name,
    // so that bars() can tell which style setting each one received.
    t << qMakePair(QStringLiteral("control_timer_display"), QStringLiteral("{count_down left=__left__ width=__width__ style=__count_down_style__}"));
    t << qMakePair(QStringLiteral("control_unfinished_menu"), QStringLiteral("{uf left=__left__ width=__width__ style=__uf_menu_style__}"));
    t << qMakePair(QStringLiteral("control_confidence_menu"), QStringLiteral("{cfd left=__left__ width=__width__ style=__cfd_menu_style__}"));
    t << qMakePair(QStringLiteral("control_comms_data_form"), QStringLiteral("{form}"));
    // These templates are reduced to marker words. Which of them turns up in a page tells which
    // routine the build chose for a publish type.
    t << qMakePair(QStringLiteral("control_send_data_server"), QStringLiteral("SERVER"));
    t << qMakePair(QStringLiteral("control_send_data_non_server_substitute"), QStringLiteral("LOCAL"));
    t << qMakePair(QStringLiteral("control_stay_alive_start"), QStringLiteral("SA_START"));
    t << qMakePair(QStringLiteral("control_stay_alive_routines"), QStringLiteral("SA_ROUTINES"));
    // This text carries a placeholder of its own, so it also shows whether a position is filled in
    // inside a template that was itself inserted.
    t << qMakePair(QStringLiteral("raise_issue_function"), QStringLiteral("RIF at __ri_left__"));
    t << qMakePair(QStringLiteral("raise_issue_option"), QStringLiteral("RIO"));
    QString file;
    for (const auto& pair : t)
        file += "<bwname>" + pair.first + "</bwname><bwresource>" + pair.second + "</bwresource>";
    return file;
}

// The texts that are filled in on both the control page and its preview, for each publish type
// tried in texts_of_the_script.
const QStringList both_text_keys = {"comms_prob", "prep_prob", "limit_reached", "screen_label", "no_answer_warning",
                                    "finished_question", "check_answers_warning", "pause_warning", "no_answer", "raise_issue",
                                    "not_started", "complete", "y_finished", "score_label", "result", "unrated",
                                    "not_confident", "confidence", "very_confident", "confidence_warning", "raise_issue_text",
                                    "raise_issue_explanation", "run_not_kept", "run_finished_elsewhere"};
// These are filled in on the control page. In the preview they stay placeholders, apart from
// cancel and send when the raise-issue option is active.
const QStringList control_text_keys = {"cancel", "close", "send", "sent", "message_sent"};

// Every text its own key, so each shows where it went.
QString specification()
{
    // Each value is the letter P and the key, so a text that went to the wrong placeholder is seen
    // at once. The two key lists also drive the checks, so a key added there is supplied and
    // tested together.
    QString publish;
    for (const QString& key : both_text_keys + control_text_keys)
        publish += "<" + key + ">P " + key + "</" + key + ">";
    // Holds a placeholder for the minutes, which the build fills with the warning time: 07 gives
    // "7 left", and an absent warning gives "5 left".
    publish += "<time_left>__mins__ left</time_left>";
    // The list of months has an empty piece after Feb on purpose. It has 13 pieces, and only once
    // the empty one is dropped are there twelve, with Nov at index 10.
    return "<publish>" + publish + "</publish><ob_results_text><step_through_advice>Step</step_through_advice>"
           "<out_of>of</out_of><with>with</with><as_min>as min</as_min><score_text>Score</score_text><percent_text>%</percent_text>"
           "<created_text>Built</created_text><ended_text>Ended</ended_text><maximum>Max</maximum><minimum>Min</minimum>"
           "<finished>Done</finished><months>Jan,Feb,,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec</months>"
           "<days>Sun,Mon,Tue,Wed,Thu,Fri,Sat</days></ob_results_text>";
}

// The widths of the five buttons at the top of the list and of the count-down differ, so a bar
// item that took another's setting shows in the positions. bars_data works its numbers out from
// these widths.
const QString bar_style = "<control_button><back_button_width>60</back_button_width><finish_button_width>80</finish_button_width>"
                          "<mark_button_width>70</mark_button_width><showanswer_button_width>90</showanswer_button_width>"
                          "<forward_button_width>50</forward_button_width><pause_button_width>30</pause_button_width>"
                          "<count_down_width>40</count_down_width><uf_menu_width>100</uf_menu_width><conf_menu_width>100</conf_menu_width>"
                          "<count_down_style>CD</count_down_style><uf_menu_style>UF</uf_menu_style><slider_width>20</slider_width>"
                          "<height>26</height><suffix>png</suffix></control_button>";

// Collects the bwid of each screen in the order given, so the content record lists exactly the
// screens that the message carries.
QString screen_list(const QStringList& screens)
{
    QStringList ids;
    for (const QString& s : screens)
        ids << bw_tag_record(s).get_tag("bwid");
    return "<screen_list>" + ids.join(',') + "</screen_list>";
}

// "name:left:width" of every bar item, in bar order.
QStringList bar_items(const QString& page)
{
    // The width may be empty in the pattern, so an item with an unfilled setting is still listed
    // instead of silently missing. The search begins at the bar, which keeps the braces in the
    // script and in the routines before it out of the result.
    static const QRegularExpression item(QStringLiteral("\\{(\\w+) left=(-?\\d+) width=(-?\\d*)"));
    const int from = page.indexOf("<bar>");
    QStringList out;
    auto it = item.globalMatch(page.mid(from));
    while (it.hasNext())
    {
        const auto m = it.next();
        out << m.captured(1) + ":" + m.captured(2) + ":" + m.captured(3);
    }
    return out;
}
}

// The tests fall into two groups. The first builds through echo_build() with templates that show
// their placeholders, and so checks single values. The second sends the fixture's start message
// with the installed templates and checks whole pages, the file order and the data. Both read the
// generated files from the probe, and both run the page scripts in node where the value matters
// and not the wording.
class tst_control_pages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // With templates that show their placeholders.
    void bars_data();
    void bars();
    void options_data();
    void options();
    void title_with_quotes();
    void warning_with_a_leading_zero();
    void slider_width_from_the_measurement();
    void result_view_data();
    void result_view();
    void export_pass_rules_and_texts();
    void export_pass_rules_of_the_shared_table_data();
    void export_pass_rules_of_the_shared_table();
    void placeholders_left_for_the_server();
    void texts_of_the_script_data();
    void texts_of_the_script();
    void routines_by_publish_type_data();
    void routines_by_publish_type();
    void frame_page_by_type_data();
    void frame_page_by_type();
    void style_sheet_data();
    void style_sheet();
    void end_page();

    // With the installed templates.
    void every_script_parses_data();
    void every_script_parses();
    void files_in_order_data();
    void files_in_order();
    void hostile_author_text();
    void control_data_is_the_filled_page();
    void one_seed_one_build();
    void standard_results_template();

private:
    // Builds with the echo templates.
    void echo_build(main_app_probe& app, const QString& type, const QString& content, const QStringList& screens,
                    const QString& style = bar_style);
    // Program folder with the enciphered echo templates. It is filled once in initTestCase() and
    // only read after that.
    QTemporaryDir m_echo;
};

// Prepares the second program folder: a copy of bw_enabled.bweset and a build.bwc made from the
// echo templates. Without node the scripts cannot be run, so the whole program stops here with a
// message.
void tst_control_pages::initTestCase()
{
    QVERIFY2(!page_scripts::node().isEmpty(), "node (Debian's nodejs) is needed to check the built scripts");
    const QString bin = QCoreApplication::applicationDirPath();
    QVERIFY(QFile::copy(bin + "/bw_enabled.bweset", m_echo.path() + "/bw_enabled.bweset"));
    bw_encrypt cipher;
    cipher.initialize();
    QFile file(m_echo.path() + "/build.bwc");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The templates are enciphered because the build reads build.bwc as cipher text. The file is
    // closed, and so complete, when the function returns.
    file.write(cipher.encrypt(echo_templates().toUtf8()));
}

// echo_build() leaves the program folder on the echo templates. Resetting it after every row is
// what lets the second group of tests find the installed ones.
void tst_control_pages::cleanup()
{
    bw_tag_record::set_program_folder(QString());
    qunsetenv("BW4_TEST_RANDOM_SEED");
}

// Runs one build with the echo templates; the files stay in app for the caller to read. It needs a
// fresh probe for each call, because a second start in the same process is ignored. The screen
// list is made from the screens, so content must not bring one of its own.
void tst_control_pages::echo_build(main_app_probe& app, const QString& type, const QString& content,
                                   const QStringList& screens, const QString& style)
{
    bw_tag_record::set_program_folder(m_echo.path());
    start_message start;
    start.screens = screens;
    start.content_record = screen_list(screens) + content;
    start.style_settings = style;
    start.specification = specification();
    // The quotes make D literal text in the date format, so every build date reads D and no check
    // depends on the clock.
    start.database_settings = "<date_format_long_no_day>'D'</date_format_long_no_day>";
    start.publish_type = type;
    app.receive(start.text());
}

// For each page the rows give the items in bar order as name:left:width, then entries 10 to 12 of
// g_options, and for the control page also the list of buttons in entry 14.
void tst_control_pages::bars_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("control");
    QTest::addColumn<QStringList>("preview");
    QTest::addColumn<QString>("control_range");
    QTest::addColumn<QString>("preview_range");
    QTest::addColumn<QString>("control_buttons");

    // Items are placed from the right with one pixel between them. On 640 pixels finish is at 640
    // - 80 - 1 = 559, mark at 559 - 70 - 1 = 488 and forward at 488 - 50 - 1 = 437. The slider
    // starts behind the back button at 2 + 60 + 1 = 63, its line is 437 - 63 = 374 wide, and its
    // last position is 437 - 20 - 1 = 416.
    QTest::newRow("finish and mark on a 640 page")
        << "<finish_button>1</finish_button><mark_button>1</mark_button>"
        << QStringList{"back:2:60", "finish:559:80", "mark:488:70", "forward:437:50", "slider:63:20", "line:63:374"}
        << QStringList{"back:2:60", "finish:559:80", "mark:488:70", "cheat:397:90", "forward:346:50", "slider:63:20", "line:63:283"}
        << "63,20,416" << "63,20,325" << "[\"finish\",\"mark\"]";
    QTest::newRow("pause on the control page only")
        << "<pause_button>1</pause_button>"
        << QStringList{"back:2:60", "pause:609:30", "forward:558:50", "slider:63:20", "line:63:495"}
        << QStringList{"back:2:60", "finish:559:80", "mark:488:70", "cheat:397:90", "forward:346:50", "slider:63:20", "line:63:283"}
        << "63,20,537" << "63,20,325" << "[\"pause\"]";
    // The control page has none of the buttons here, so its list is empty. In the preview the
    // count-down stands between finish and mark, and with both menus forward moves down to 103.
    // That leaves 103 - 63 = 40 for the line and 103 - 20 - 1 = 82 as the last slider position.
    QTest::newRow("count-down and both menus")
        << "<time_limit>1</time_limit><time_limit_show_countdown>1</time_limit_show_countdown>"
           "<show_unfinished_menu>1</show_unfinished_menu><show_confidence_menu>1</show_confidence_menu>"
        << QStringList{"back:2:60", "count_down:599:40", "uf:498:100", "cfd:397:100", "forward:346:50", "slider:63:20", "line:63:283"}
        << QStringList{"back:2:60", "finish:559:80", "count_down:518:40", "mark:447:70", "cheat:356:90", "uf:255:100", "cfd:154:100",
                       "forward:103:50", "slider:63:20", "line:63:40"}
        << "63,20,325" << "63,20,82" << "[]";
    // The count-down needs a time limit as well as its own option, and the unfinished menu is left
    // out when pages can only be taken forward. So the control page keeps just the two arrow
    // buttons and the slider, with forward at 640 - 50 - 1 = 589.
    QTest::newRow("count-down without a time limit, menu with forward only")
        << "<time_limit_show_countdown>1</time_limit_show_countdown><show_unfinished_menu>1</show_unfinished_menu>"
           "<forward_only>1</forward_only>"
        << QStringList{"back:2:60", "forward:589:50", "slider:63:20", "line:63:526"}
        << QStringList{"back:2:60", "finish:559:80", "mark:488:70", "cheat:397:90", "forward:346:50", "slider:63:20", "line:63:283"}
        << "63,20,568" << "63,20,325" << "[]";
}

// Publish type 5 delivers both pages from one build, so the two bars are compared for exactly the
// same options.
void tst_control_pages::bars()
{
    QFETCH(QString, options);
    QFETCH(QStringList, control);
    QFETCH(QStringList, preview);
    QFETCH(QString, control_range);
    QFETCH(QString, preview_range);
    QFETCH(QString, control_buttons);
    main_app_probe app;
    echo_build(app, "5", "<screen_size>640x480</screen_size><options_and_buttons>" + options + "</options_and_buttons>",
               {build_fixture::screen("a", 0)});
    const QString control_page = file_text(app, "control.html");
    const QString preview_page = file_text(app, "control_preview.html");
    QCOMPARE(bar_items(control_page), control);
    QCOMPARE(bar_items(preview_page), preview);
    // The style placeholders; the confidence menu takes the unfinished menu's.
    if (control.contains("count_down:599:40"))
    {
        QVERIFY(control_page.contains("width=40 style=CD}"));
        QVERIFY(control_page.contains("{cfd left=397 width=100 style=UF}"));
    }
    QVERIFY(control_page.contains("{back left=2 width=60 height=26 suffix=png}"));
    QString error;
    // Only the slice comes back from this call. Entry 14 is evaluated along with it and is read on
    // its own below.
    const QJsonValue c = evaluate(control_page, "g_options.slice(10, 13), g_options[14]", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(json(c), "[" + control_range + "]");
    QCOMPARE(json(evaluate(control_page, "g_options[14]", &error)), control_buttons);
    QCOMPARE(json(evaluate(preview_page, "g_options.slice(10, 13)", &error)), "[" + preview_range + "]");
    // The same three buttons are expected for every row, since the preview's list does not follow
    // the options.
    QCOMPARE(json(evaluate(preview_page, "g_options[14]", &error)), QStringLiteral("[\"finish\",\"mark\",\"cheat\"]"));
}

// Each row names one entry of g_options and its expected value on both pages, written as JSON. A
// text therefore has its own quotes, and an empty text is a pair of them.
void tst_control_pages::options_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("preview");

    // The limit is switched on and has 30 minutes, but no warning time. Rows add a warning to it
    // or leave it out.
    const QString limit = "<time_limit>1</time_limit><time_limit_number>30</time_limit_number>";
    QTest::newRow("result view of a preview") << "" << "5" << 0 << "2" << "0";
    // The time limit belongs to the control page alone. The preview keeps 0 for the limit and for
    // the warning even when they are set.
    QTest::newRow("time limit, empty warning") << limit << "5" << 1 << "30" << "0";
    QTest::newRow("time limit, empty warning gives 5") << limit << "5" << 2 << "5" << "0";
    QTest::newRow("time limit warning") << limit + "<time_limit_warning>9</time_limit_warning>" << "5" << 2 << "9" << "0";
    QTest::newRow("time limit off") << "<time_limit_number>30</time_limit_number><time_limit_warning>9</time_limit_warning>"
                                    << "5" << 1 << "0" << "0";
    // These values are written into the script without quotes, so a text that is not a plain
    // number must become 0 and not reach the page as code.
    QTest::newRow("time limit not a number") << "<time_limit>1</time_limit><time_limit_number>30);alert(1</time_limit_number>"
                                             << "5" << 1 << "0" << "0";
    // An empty warning gives the default of 5, but one that is present and not a number gives 0;
    // the two cases are kept apart.
    QTest::newRow("warning not a number") << limit + "<time_limit_warning>x</time_limit_warning>" << "5" << 2 << "0" << "0";
    QTest::newRow("try again wipe") << "<try_again_wipe>2</try_again_wipe>" << "5" << 6 << "2" << "2";
    QTest::newRow("try again wipe not a number") << "<try_again_wipe>2]</try_again_wipe>" << "5" << 6 << "0" << "0";
    // The extra time is stored in minutes and delivered in seconds: 3 * 60 = 180, on both pages.
    QTest::newRow("try again extra minutes") << "<try_again_extra>3</try_again_extra>" << "5" << 7 << "180" << "180";
    // The random order applies to the control page only; the preview gets an empty list with or
    // without the option.
    QTest::newRow("random order") << "<random_order>1</random_order>" << "5" << 9 << "[2,0]" << "[]";
    QTest::newRow("no random order") << "" << "5" << 9 << "[]" << "[]";
    QTest::newRow("preparation pages") << "" << "5" << 13 << "1" << "1";
    QTest::newRow("build date") << "" << "5" << 16 << "\"D\"" << "\"D\"";
    QTest::newRow("entry 17") << "" << "5" << 17 << "\"\"" << "\"\"";
    QTest::newRow("ticks by default") << "" << "5" << 22 << "1" << "1";
    QTest::newRow("ticks off") << "<show_ticks>0</show_ticks>" << "5" << 22 << "0" << "0";
    QTest::newRow("feedback rules by default") << "" << "5" << 23 << "1" << "1";
    QTest::newRow("overall score by default") << "" << "5" << 24 << "1" << "1";
    QTest::newRow("percent or score by default") << "" << "5" << 25 << "2" << "2";
    QTest::newRow("score size") << "" << "5" << 28 << "[80,18,44,-12,20,14]" << "[80,18,44,-12,20,14]";
    // The preview ignores forward only, so all its pages can be reached in either direction, while
    // the confidence menu's value goes to both pages unchanged.
    QTest::newRow("forward only") << "<forward_only>1</forward_only>" << "9" << 29 << "1" << "0";
    QTest::newRow("confidence menu") << "<show_confidence_menu>2</show_confidence_menu>" << "9" << 30 << "2" << "2";
}

// All rows use the same four screens, so a difference between two rows comes from the options or
// the publish type.
void tst_control_pages::options()
{
    QFETCH(QString, content);
    QFETCH(QString, type);
    QFETCH(int, entry);
    QFETCH(QString, control);
    QFETCH(QString, preview);
    main_app_probe app;
    echo_build(app, type, "<screen_size>640x480</screen_size><options_and_buttons>" + content + "</options_and_buttons>",
               {build_fixture::screen("a", 2), build_fixture::screen("b", 2), build_fixture::screen("p", 1), build_fixture::screen("c", 0)});
    QString error;
    const QString index = QString::number(entry);
    QCOMPARE(json(evaluate(file_text(app, "control.html"), "g_options[" + index + "]", &error)), control);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(json(evaluate(file_text(app, "control_preview.html"), "g_options[" + index + "]", &error)), preview);
    // The length is checked for every row, because an entry added or lost would shift the ones
    // after it and the page reads them by position.
    QCOMPARE(json(evaluate(file_text(app, "control.html"), "g_options.length", &error)), QStringLiteral("31"));
}

// The name takes two ways into the page. Double quotes are dropped in both. In the title element
// the rest is escaped for HTML, so the &amp; of the name becomes &amp;amp;. In the script the
// value must read back with its apostrophe, backslash and angle brackets as typed. The preview
// keeps the title placeholder but has the name in its script.
void tst_control_pages::title_with_quotes()
{
    main_app_probe app;
    echo_build(app, "5", "<name>It's \"quoted\" \\ <b>&amp;</name>", {build_fixture::screen("a", 0)});
    const QString control = file_text(app, "control.html");
    QVERIFY(control.contains("<title>It&#39;s quoted \\ &lt;b&gt;&amp;amp;</title>"));
    QVERIFY(file_text(app, "index.html").contains("<title>It&#39;s quoted \\ &lt;b&gt;&amp;amp;</title>"));
    QVERIFY(file_text(app, "control_preview.html").contains("<title>__title__</title>"));
    QString error;
    QCOMPARE(evaluate(control, "g_options[15]", &error).toString(), QStringLiteral("It's quoted \\ <b>&amp;"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(evaluate(file_text(app, "control_preview.html"), "g_options[15]", &error).toString(),
             QStringLiteral("It's quoted \\ <b>&amp;"));
}

// The warning is checked in two places: in g_options it stays 07 as text, and in the sentence with
// the minutes it appears as the number 7.
void tst_control_pages::warning_with_a_leading_zero()
{
    main_app_probe app;
    echo_build(app, "5",
               "<screen_size>640x480</screen_size><options_and_buttons><time_limit>1</time_limit><time_limit_number>30</time_limit_number>"
               "<time_limit_warning>07</time_limit_warning></options_and_buttons>",
               {build_fixture::screen("a", 0)});
    const QString control = file_text(app, "control.html");
    // Kept as stored; the page's script is not strict, so it still parses.
    QVERIFY(control.contains("var g_options = [2,30,07,"));
    QString error;
    // Outside strict mode JavaScript reads 07 as an octal number, which is 7 as well. A single
    // value comes back from this call, and the sentence is read separately below.
    QCOMPARE(json(evaluate(control, "g_options[2], g_texts.time_left", &error)), QStringLiteral("7"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(evaluate(control, "g_texts.time_left", &error).toString(), QStringLiteral("7 left"));
}

void tst_control_pages::slider_width_from_the_measurement()
{
    // The editor's measurement writes "slider_width" outside the control button settings.
    QString style = bar_style;
    // The width inside the control button settings is taken out, so the one appended outside them
    // is the only source left.
    style.remove("<slider_width>20</slider_width>");
    style += "<slider_width>24</slider_width>";
    main_app_probe app;
    echo_build(app, "5", "<screen_size>640x480</screen_size>", {build_fixture::screen("a", 0)}, style);
    const QString control = file_text(app, "control.html");
    QCOMPARE(bar_items(control), (QStringList{"back:2:60", "forward:589:50", "slider:63:24", "line:63:526"}));
    QString error;
    // With a slider 24 wide the last position is 589 - 24 - 1 = 564. The line still spans 589 - 63
    // = 526, because it does not depend on the slider's width.
    QCOMPARE(json(evaluate(control, "g_options.slice(10, 13)", &error)), QStringLiteral("[63,24,564]"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Mode 2 lets the result be viewed and stepped through, 1 lets it be viewed, and 0 does neither.
// Stepping through without viewing gives 0. The preview type gets 2 without any access settings.
// The comparison is exact, so Yes with a capital counts as no.
void tst_control_pages::result_view_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("access");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("advice");
    QTest::newRow("preview") << "3" << "" << 2 << "Step";
    QTest::newRow("export, view and step through") << "7" << "<view_result>yes</view_result><allow_results_step_through>yes</allow_results_step_through>" << 2 << "Step";
    QTest::newRow("export, view only") << "7" << "<view_result>yes</view_result><allow_results_step_through>no</allow_results_step_through>" << 1 << "";
    QTest::newRow("new version, no view") << "9" << "<view_result>no</view_result><allow_results_step_through>yes</allow_results_step_through>" << 0 << "";
    QTest::newRow("view compared as text") << "9" << "<view_result>Yes</view_result>" << 0 << "";
}

// The advice on stepping through is filled in for mode 2 and is empty for the other modes, so the
// text and the number have to agree.
void tst_control_pages::result_view()
{
    QFETCH(QString, type);
    QFETCH(QString, access);
    QFETCH(int, mode);
    QFETCH(QString, advice);
    main_app_probe app;
    echo_build(app, type, "<candidate_access>" + access + "</candidate_access>", {build_fixture::screen("a", 0)});
    QString error;
    const QString control = file_text(app, "control.html");
    QCOMPARE(evaluate(control, "g_options[0]", &error).toInt(), mode);
    QCOMPARE(evaluate(control, "g_texts.advice", &error).toString(), advice);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An export has no control_preview.html. For the other types the preview's mode is 0 whatever
    // the access settings say, and its advice stays a placeholder.
    if (type != "7")
    {
        const QString preview = file_text(app, "control_preview.html");
        QCOMPARE(evaluate(preview, "g_options[0]", &error).toInt(), 0);
        QVERIFY(preview.contains("advice: '__step_through_advice__'"));
    }
}

// An export works out its result on its own, so the pass rules are written into the page as
// script. In the rules comp 3 turns into >= and comp 0 into <. The rule rc belongs to a category
// and r3 has level 0, so neither produces a line.
void tst_control_pages::export_pass_rules_and_texts()
{
    const QString content =
        "<pass_rules><rule_list>r1,rc,r2,r3</rule_list>"
        "<r1><cat>0</cat><rule_type>0</rule_type><num>70</num><comp>3</comp><level>2</level></r1>"
        "<rc><cat>c1</cat><rule_type>0</rule_type><num>50</num><comp>3</comp><level>3</level></rc>"
        "<r2><cat>0</cat><rule_type>0</rule_type><num>70</num><comp>0</comp><level>1</level></r2>"
        "<r3><cat>0</cat><rule_type>0</rule_type><num>90</num><comp>3</comp><level>0</level></r3></pass_rules>"
        "<pass_category><level_1><result_description>Not yet</result_description></level_1>"
        "<level_2><result_description>Passed \"top\" // it's</result_description></level_2></pass_category>";
    main_app_probe app;
    echo_build(app, "7", content, {build_fixture::screen("a", 0)});
    const QString control = file_text(app, "control.html");
    // Level 1 first, then each overall rule with a level, every one that holds
    // applying in turn (the category rule and the rule without a level are left out).
    QVERIFY(control.contains("rd = \"Not yet\";\r\n\t\tif (p >= 70) rd = \"Passed \\\"top\\\" // it\\'s\";\r\n\t\t"
                             "if (p < 70) rd = \"Not yet\";\r\n\t\t"));
    QString error;
    // Traced for 85: the result starts as Not yet, 85 >= 70 changes it to the passed text, and 85
    // < 70 does not hold. For 10 only the last rule holds, which gives Not yet again.
    QCOMPARE(evaluate(control, "d(85)", &error).toString(), QStringLiteral("Passed \"top\" // it's"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(evaluate(control, "d(10)", &error).toString(), QStringLiteral("Not yet"));
    // The texts, the date and the names of months and days are filled in as well, which a new
    // version leaves as placeholders.
    const QJsonObject results = evaluate(control, "g_results", &error).toObject();
    QCOMPARE(results.value("out_of").toString(), QStringLiteral("of"));
    QCOMPARE(results.value("max_text").toString(), QStringLiteral("Max"));
    QCOMPARE(results.value("created").toString(), QStringLiteral("D"));
    QCOMPARE(results.value("m1").toString(), QStringLiteral("Feb"));
    // The empty month is dropped: the eleventh is November.
    QCOMPARE(results.value("m10").toString(), QStringLiteral("Nov"));
    QCOMPARE(results.value("m11").toString(), QStringLiteral("Dec"));
    QCOMPARE(results.value("d6").toString(), QStringLiteral("Sat"));
    QVERIFY(!app.m_file_names.contains("control_preview.html"));
}

// Makes one row for each case in the shared JSON file, named by the case, so a new case there is
// tested here without a change to this code.
void tst_control_pages::export_pass_rules_of_the_shared_table_data()
{
    QTest::addColumn<QJsonObject>("row");
    QFile file(QStringLiteral(BW_SCORING_CASES));
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (const QJsonValue& c : QJsonDocument::fromJson(file.readAll()).object().value("pass_rules").toArray())
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

// The exported page's own result against the shared table: the page built from
// the installed templates works the percentage and the description out itself.
void tst_control_pages::export_pass_rules_of_the_shared_table()
{
    QFETCH(QJsonObject, row);
    // The rules of the row are turned into the record form of the content: ids collects the list,
    // and records holds one entry for each rule.
    QStringList ids;
    QString records;
    for (const QJsonValue& v : row.value("rules").toArray())
    {
        const QJsonObject rule = v.toObject();
        const QString id = rule.value("id").toString();
        ids << id;
        // The id is already in the list at this point, so the content names a rule that has no
        // record. The page has to come to the expected level in spite of it.
        if (rule.value("missing").toBool())
            continue;
        records += QStringLiteral("<%1><cat>0</cat><rule_type>%2</rule_type><num>%3</num><comp>%4</comp><level>%5</level></%1>")
                       .arg(id)
                       .arg(rule.value("rule_type").toInt())
                       .arg(rule.value("num").toInt())
                       .arg(rule.value("comp").toInt())
                       .arg(rule.value("level").toInt());
    }
    start_message start = build_fixture::start(fixture, "7");
    // The fixture's own rules and levels are replaced. The check below makes sure both patterns
    // match first; otherwise replace() would change nothing and the row would test the fixture's
    // rules.
    static const QRegularExpression rules("<pass_rules>.*</pass_rules>");
    static const QRegularExpression levels("<pass_category>.*</pass_category>");
    QVERIFY(start.content_record.contains(rules) && start.content_record.contains(levels));
    start.content_record.replace(rules, "<pass_rules><rule_list>" + ids.join(',') + "</rule_list>" + records + "</pass_rules>");
    start.content_record.replace(levels, "<pass_category><level_1><result_description>Level 1</result_description></level_1>"
                                         "<level_2><result_description>Level 2</result_description></level_2>"
                                         "<level_3><result_description>Level 3</result_description></level_3></pass_category>");
    main_app_probe app;
    app.receive(start.text());
    // The total lists the maximum, the minimum and the score in this order. They are held in 64
    // bits because the score is multiplied by 10000 further down.
    const QJsonArray total = row.value("total").toArray();
    const qint64 max = total.at(0).toInt();
    const qint64 min = total.at(1).toInt();
    const qint64 score = total.at(2).toInt();
    QString error;
    // One screen scored [max, min, score]; the page's result goes to the frame page.
    const QJsonObject shown =
        evaluate(file_text(app, "control.html"),
                 QStringLiteral("(() => { const posted = [];"
                                " globalThis.window = {parent: {postMessage: (m) => posted.push(m)}};"
                                " bw_run.order = [0]; bw_show_own_result([[%1, %2, %3]]); return posted[0]; })()")
                     .arg(max)
                     .arg(min)
                     .arg(score),
                 &error)
            .toObject();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(shown.value("description").toString(), QStringLiteral("Level %1").arg(row.value("expected_level").toInt()));
    // The percentage shown, in hundredths cut toward zero, over the whole range.
    const qint64 percent = max == min ? 0 : (score - min) * 10000 / (max - min);
    const QString percent_line = bw_tag_record::hundredths_to_decimal(percent) + "%";
    // The percentage may stand in any line of the result, so its second cell is searched for. The
    // whole result is printed when it is not found.
    bool listed = false;
    for (const QJsonValue& line : shown.value("lines").toArray())
        listed = listed || line.toArray().at(1).toString() == percent_line;
    QVERIFY2(listed, qPrintable(json(shown) + " lacks " + percent_line));
}

// A new version is completed later, so its pass rules, result texts, dates and title must stay
// placeholders even though the content supplies a name and a rule. The preview also keeps the
// advice and the texts of the control page.
void tst_control_pages::placeholders_left_for_the_server()
{
    main_app_probe app;
    echo_build(app, "9", "<name>T</name><pass_rules><rule_list>r1</rule_list><r1><cat>0</cat><rule_type>0</rule_type>"
                         "<level>1</level></r1></pass_rules>",
               {build_fixture::screen("a", 0)});
    const QString control = file_text(app, "control.html");
    for (const char* placeholder : {"__js_rules__", "__out_of__", "__created__", "__month0__", "__day6__", "__title__"})
        QVERIFY2(control.contains(QLatin1String(placeholder)), placeholder);
    const QString preview = file_text(app, "control_preview.html");
    for (const char* placeholder : {"__title__", "__step_through_advice__", "__cancel__", "__message_sent__", "__js_rules__"})
        QVERIFY2(preview.contains(QLatin1String(placeholder)), placeholder);
}

// The raise-issue option takes effect only when it is switched on, the unfinished menu is shown
// and the type is a new version. The first row lacks the right type, the second the menu.
void tst_control_pages::texts_of_the_script_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("raise_issue");
    QTest::newRow("preview") << "5" << "<show_unfinished_menu>1</show_unfinished_menu><raise_issue_option>1</raise_issue_option>" << false;
    QTest::newRow("new version without the menu") << "9" << "<raise_issue_option>1</raise_issue_option>" << false;
    QTest::newRow("new version raising issues")
        << "9" << "<show_unfinished_menu>1</show_unfinished_menu><raise_issue_option>1</raise_issue_option>" << true;
}

// The score width stands alone in the style settings, so the bar is placed with defaults and the
// positions differ from those in bars_data.
void tst_control_pages::texts_of_the_script()
{
    QFETCH(QString, type);
    QFETCH(QString, options);
    QFETCH(bool, raise_issue);
    main_app_probe app;
    echo_build(app, type, "<screen_size>640x480</screen_size><options_and_buttons>" + options + "</options_and_buttons>",
               {build_fixture::screen("a", 0)},
               "<score><width>60</width></score>");
    QString error;
    // The whole texts object is read at once from each page, so the loops below compare keys
    // without running node again.
    const QJsonObject control = evaluate(file_text(app, "control.html"), "g_texts", &error).toObject();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject preview = evaluate(file_text(app, "control_preview.html"), "g_texts", &error).toObject();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString& key : both_text_keys)
    {
        QCOMPARE(control.value(key).toString(), "P " + key);
        QCOMPARE(preview.value(key).toString(), "P " + key);
    }
    for (const QString& key : control_text_keys)
    {
        QCOMPARE(control.value(key).toString(), "P " + key);
        // The raise-issue texts reach both pages only where the option is filled in first.
        const bool both = raise_issue && (key == "cancel" || key == "send");
        QCOMPARE(preview.value(key).toString(), both ? "P " + key : "__" + key + "__");
    }
    // The warning's minutes default to 5.
    QCOMPARE(control.value("time_left").toString(), QStringLiteral("5 left"));
    const QString page = file_text(app, "control.html");
    // The marker RIF must come with its position already filled in, the same 410 that the page
    // itself shows, although the placeholder stands inside the inserted template.
    QCOMPARE(page.contains("{rif RIF at 410}"), raise_issue);
    QCOMPARE(page.contains("{rio RIO}"), raise_issue);
    QCOMPARE(file_text(app, "control_preview.html").contains("{rif RIF at 410}"), raise_issue);
    QVERIFY(page.contains("ri=410"));
    // For a score width of 60 the page gets 58, two less. The overall width is not in the
    // settings, and 98 is what its default gives.
    QCOMPARE(json(evaluate(page, "g_widths", &error)), QStringLiteral("[58,98]"));
}

// An export sends nothing to a server, so it gets the local substitute and no data form. The other
// types listed have the form and the server routine; of these, only 8 and 9 also keep the
// connection alive.
void tst_control_pages::routines_by_publish_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("form");
    QTest::addColumn<QString>("routines");
    QTest::newRow("preview screen") << "1" << true << "{send SERVER}{sa }{sar }";
    QTest::newRow("preview content") << "6" << true << "{send SERVER}{sa }{sar }";
    QTest::newRow("export") << "7" << false << "{send LOCAL}{sa }{sar }";
    QTest::newRow("publish preview") << "8" << true << "{send SERVER}{sa SA_START}{sar SA_ROUTINES}";
    QTest::newRow("new version") << "9" << true << "{send SERVER}{sa SA_START}{sar SA_ROUTINES}";
}

// The markers stand side by side in the template, so a single comparison covers all the routines.
// Both raise-issue places must be empty because the option is not set.
void tst_control_pages::routines_by_publish_type()
{
    QFETCH(QString, type);
    QFETCH(bool, form);
    QFETCH(QString, routines);
    main_app_probe app;
    echo_build(app, type, QString(), {build_fixture::screen("a", 0)});
    const QString control = file_text(app, "control.html");
    QVERIFY2(control.contains(routines + "{rif }{rio }"), qPrintable(control));
    // The data form, where there is one, has to come first in the bar, directly before the back
    // button. The same holds for the preview.
    QCOMPARE(control.contains("<bar>{form}{back"), form);
    if (type != "7")
        QCOMPARE(file_text(app, "control_preview.html").contains("<bar>{form}{back"), form);
}

// Type 3 gets fixed values: status 0, no user name and empty lists, while the list of screen
// numbers stays open. In an export that list is emptied too. Type 9 keeps these placeholders and
// the title, but the page size is filled in.
void tst_control_pages::frame_page_by_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("all screens, type 3")
        << "3" << QStringList{"<title>T</title>", "[__screen_number_list__]", "var st = 0;", "u=''", "ta=[]", "x=0", "q=[]"}
        << QStringList{"__title__", "__exam_status__"};
    QTest::newRow("export, type 7") << "7" << QStringList{"<title>T</title>", "var s = [];", "var st = 0;"}
                                    << QStringList{"__screen_number_list__"};
    QTest::newRow("new version, type 9")
        << "9"
        << QStringList{"<title>__title__</title>", "[__screen_number_list__]", "__exam_status__", "__user_display_name__",
                       "__try_again_screen_number_list__", "__extratime__", "__qalist__"}
        << QStringList{"__width__"};
}

// The empty style settings make the bar use its default height, which is part of the line checked
// for every type below.
void tst_control_pages::frame_page_by_type()
{
    QFETCH(QString, type);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    main_app_probe app;
    echo_build(app, type, "<name>T</name><screen_size>400x300</screen_size>", {build_fixture::screen("a", 0)}, QString());
    const QString index = file_text(app, "index.html");
    for (const QString& text : present)
        QVERIFY2(index.contains(text), qPrintable(text));
    for (const QString& text : absent)
        QVERIFY2(!index.contains(text), qPrintable(text));
    // The frame is 6 pixels larger than the 400 by 300 page in both directions. The build version
    // is part of this text, so a new version number means a change here.
    QVERIFY(index.contains("w=406 h=306 ch=28 v=4.3.000"));
    QCOMPARE(app.m_file_names.mid(app.m_file_names.indexOf("index.html")).mid(0, 3),
             (QStringList{"index.html", "style.css", "end_exam.html"}));
}

// The first QComboBox rule is removed from its name to its closing brace. The line ends around it
// stay, which leaves an empty line between a and b. Without a closing brace the sheet stays as it
// is, since the end of the rule is unknown, and a second rule is not touched.
void tst_control_pages::style_sheet_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one rule between two") << "a { x: 1; }\nQComboBox { y: 2; }\nb { z: 3; }" << "a { x: 1; }\n\nb { z: 3; }";
    QTest::newRow("no closing brace") << "a { }\nQComboBox { y: 2;" << "a { }\nQComboBox { y: 2;";
    QTest::newRow("second rule stays") << "QComboBox { a } QComboBox { b }" << " QComboBox { b }";
    QTest::newRow("none") << "a { }" << "a { }";
}

// The style sheet is the only style setting in this build; the bar's settings are replaced by it
// and play no part.
void tst_control_pages::style_sheet()
{
    QFETCH(QString, css);
    QFETCH(QString, expected);
    main_app_probe app;
    echo_build(app, "5", QString(), {build_fixture::screen("a", 0)}, "<css>" + css + "</css>");
    QCOMPARE(file_text(app, "style.css"), expected);
}

// The end page is the results template itself. Texts known at build time are filled in, here the
// score text and the date, while __overall_score__ stays because the score does not exist yet.
// Elements such as screen_footer are kept with their tags.
void tst_control_pages::end_page()
{
    main_app_probe app;
    echo_build(app, "5",
               "<options_and_buttons><results_template>0</results_template><custom_results_template><screen_footer>F</screen_footer>"
               "<bw_main_page>__overall_score__ __score_text__ __created__</bw_main_page></custom_results_template></options_and_buttons>",
               {build_fixture::screen("a", 0)});
    QCOMPARE(file_text(app, "end_exam.html"),
             QStringLiteral("<screen_footer>F</screen_footer><bw_main_page>__overall_score__ Score D</bw_main_page>"));
}

void tst_control_pages::every_script_parses_data()
{
    QTest::addColumn<QString>("type");
    for (const char* type : {"1", "3", "5", "7", "8", "9"})
        QTest::newRow(type) << QString::fromLatin1(type);
}

// Uses the installed templates and the fixture, so it covers the scripts as they are delivered,
// after comments are removed and names changed.
void tst_control_pages::every_script_parses()
{
    QFETCH(QString, type);
    main_app_probe app;
    app.receive(build_fixture::start(fixture, type).text());
    // The scoring code goes into both control pages.
    const QString scoring = app.m_templates.value("control_scoring");
    if (!scoring.isEmpty())
    {
        const QString first_line = control_script::clean_lines(scoring).section('\n', 1, 1);
        QVERIFY(file_text(app, "control.html").contains(first_line));
        if (type != QLatin1String("7"))
            QVERIFY(file_text(app, "control_preview.html").contains(first_line));
    }
    // The fixture asks for the raise-issue option, which only a new version carries.
    const QString option = control_script::clean_lines(app.m_templates.value("raise_issue_option")).section('\n', 0, 0);
    // Needed because contains() is true for an empty text, which would make the check below
    // meaningless.
    QVERIFY(!option.isEmpty());
    QCOMPARE(file_text(app, "control.html").contains(option), type == QLatin1String("9"));
    for (const char* name : {"index.html", "control.html", "control_preview.html"})
    {
        const QString page = file_text(app, QLatin1String(name));
        // An export has no preview, and file_text() then gives an empty page. This is the one case
        // in which a page without a script is accepted.
        if (type == QLatin1String("7") && QLatin1String(name) == QLatin1String("control_preview.html"))
        {
            QVERIFY(page.isEmpty());
            continue;
        }
        const QStringList scripts = page_scripts::of(page);
        QVERIFY2(!scripts.isEmpty(), name);
        for (const QString& script : scripts)
        {
            const QString error = page_scripts::check(script);
            QVERIFY2(error.isEmpty(), qPrintable(QLatin1String(name) + QLatin1String(": ") + error));
        }
    }
}

// An export leaves out the control data, the preview and screens_info; the other types deliver the
// same seven files in the same order.
void tst_control_pages::files_in_order_data()
{
    QTest::addColumn<QString>("type");
    const QStringList all = {"index.html", "style.css", "end_exam.html", "control_data.bwc", "control.html", "control_preview.html",
                             "screens_info"};
    QTest::addColumn<QStringList>("files");
    for (const char* type : {"1", "2", "3", "4", "5", "6", "8", "9"})
        QTest::newRow(type) << QString::fromLatin1(type) << all;
    QTest::newRow("7") << "7" << QStringList{"index.html", "style.css", "end_exam.html", "control.html"};
}

// The fixture's last screen page is q2.html, so the list is compared from there to its end and an
// extra file would show. If that page were missing, the comparison would start at the first file
// and fail.
void tst_control_pages::files_in_order()
{
    QFETCH(QString, type);
    QFETCH(QStringList, files);
    main_app_probe app;
    app.receive(build_fixture::start(fixture, type).text());
    // The screen pages, then the frame, control and data files.
    QCOMPARE(app.m_file_names.mid(app.m_file_names.indexOf("q2.html") + 1), files);
    QVERIFY(app.m_file_names.indexOf("q0.html") > app.m_file_names.indexOf("screen_size.html"));
}

// The same difficult texts are placed in the name, a level's description, two texts of the
// specification and the answers of an extra screen. They must leave the scripts parsing and come
// back from the running page as they were typed.
void tst_control_pages::hostile_author_text()
{
    // Comment marks, script ends, quotes, backslashes, a name the build
    // renames, a text the build replaces and a variable it removes.
    const QStringList texts = {"a // b", "</script><script>x()", "it's \"q\"", "back\\slash\\", "g_texts", "bw_internal_x",
                               "var g_dev_settings = {", "two\nlines", "http://example.invalid/"};
    // Joins the texts in the form of a marks array, each followed by its mark of 100 and the
    // separators between entries.
    QString answers;
    for (const QString& text : texts)
        answers += text + "<q3m>100<b6w>";
    start_message base = build_fixture::start(fixture, "7");
    // The extra screen holds one object with one field. It is added at the end and its id goes to
    // the end of the screen list below, so its answers are the last ones in the page.
    base.screens << "<bwid>scr_hostile</bwid><screen_id>H</screen_id><screen_type>0</screen_type><object_list>"
                    "<bw_object-h><otype>8</otype><field_type>1</field_type><marks_array>" +
                        answers + "</marks_array></bw_object-h></object_list>";
    bw_tag_record content(base.content_record);
    content.set_tag("name", texts.join(" | "));
    content.set_tag("screen_list", content.get_tag("screen_list") + ",scr_hostile");
    content.set_tag("pass_category.level_2.result_description", texts.join(" | "));
    base.content_record = content.data;
    bw_tag_record specification(base.specification);
    specification.set_tag("publish.comms_prob", texts.join(" | "));
    specification.set_tag("ob_results_text.out_of", texts.join(" | "));
    base.specification = specification.data;

    // Type 5 is checked with its preview, type 7 with the pass rules written into the page. Both
    // start from the same prepared message.
    for (const char* type : {"5", "7"})
    {
        start_message start = base;
        start.publish_type = QLatin1String(type);
        main_app_probe app;
        app.receive(start.text());
        const QString joined = texts.join(" | ");
        // The name loses its double quotes in the build, so the title is compared with a copy that
        // has none. The other places keep them.
        const QString title = QString(joined).remove('"');
        for (const char* name : {"index.html", "control.html", "control_preview.html"})
        {
            const QString page = file_text(app, QLatin1String(name));
            // This lets the export pass without a preview; the control page is still required by
            // the checks below.
            if (page.isEmpty())
                continue;
            for (const QString& script : page_scripts::of(page))
            {
                const QString error = page_scripts::check(script);
                QVERIFY2(error.isEmpty(), qPrintable(QString(type) + " " + name + ": " + error));
            }
        }
        const QString control = file_text(app, "control.html");
        // The texts object is renamed; find it by its first key.
        const QRegularExpression texts_object("var (\\w+)\\s*=\\s*\\{\\s*comms_prob\\s*:");
        const QString texts_name = texts_object.match(control).captured(1);
        QVERIFY2(!texts_name.isEmpty(), "the texts object");
        QByteArray out;
        // Prints the values from inside the running page, so it is the meaning after unescaping
        // that is compared. The result description can be asked for only in an export, and the
        // other type prints an empty text in its place.
        const QString error = page_scripts::run(
            script_of(control) + "\nconsole.log(JSON.stringify({title: g_options[15], correct: g_screen_correct_answers, comms: " +
                texts_name + ".comms_prob, pass: " + (QLatin1String(type) == QLatin1String("7") ? "bw_result_description(100)" : "''") +
                "}));\n",
            {}, &out);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonObject values = QJsonDocument::fromJson(out).object();
        QCOMPARE(values.value("title").toString(), title);
        QCOMPARE(values.value("comms").toString(), joined);
        const QJsonArray correct = values.value("correct").toArray();
        // Takes the last screen, its first object and that object's first field. Two entries stand
        // before the answers, so text k is found at k + 2 and the size is two more than the number
        // of texts.
        const QJsonArray field = correct.last().toArray().first().toArray();
        QCOMPARE(field.size(), texts.size() + 2);
        for (int k = 0; k < texts.size(); ++k)
            QCOMPARE(field.at(k + 2).toString(), texts.at(k));
        if (QLatin1String(type) == QLatin1String("7"))
        {
            QCOMPARE(values.value("pass").toString(), joined);
            // The description must also appear in the page in exactly the form that
            // script_string() gives, not only with the right value.
            QVERIFY(control.contains(build_text::script_string(joined)));
        }
        else
            QCOMPARE(values.value("pass").toString(), QString());
    }
}

// The same page is delivered twice: enciphered in control_data.bwc with its values filled in, and
// as control.html after the script has been rewritten. The test compares what may and may not
// differ between the two.
void tst_control_pages::control_data_is_the_filled_page()
{
    main_app_probe app;
    app.receive(build_fixture::start(fixture, "9").text());
    const QString cipher = file_text(app, "control_data.bwc");
    QVERIFY(!cipher.isEmpty());
    bw_encrypt decipher;
    decipher.initialize();
    bool ok = false;
    const QString plain = decipher.decrypt_text(cipher.toUtf8(), &ok);
    // Without this check a failed deciphering would pass the tests for absent placeholders further
    // down, as a text with nothing in it lacks them too.
    QVERIFY(ok);
    // Filled, not rewritten: comments, removable variables and the names of the scramble list remain.
    for (const char* text : {"var g_options = [1,30,5,", "var g_texts = {", "// ", "var g_dev_settings = {",
                             "comms_prob: 'The answers could not be sent.", "<title>__title__</title>", "var g_screen_number_list = [0,1,2];"})
        QVERIFY2(plain.contains(QLatin1String(text)), text);
    for (const char* text : {"__g_options__", "__comms_prob__", "__control_button_html__", "__send_data_routine__"})
        QVERIFY2(!plain.contains(QLatin1String(text)), text);
    // No character from the private use range U+E000 to U+F8FF may be left in the enciphered page.
    for (const QChar c : plain)
        QVERIFY(c.unicode() < 0xE000 || c.unicode() > 0xF8FF);
    // The delivered page is the same page rewritten.
    const QString control = file_text(app, "control.html");
    // The removable variable is gone and g_texts has a new name, but the text under its key is the
    // same as in the enciphered page.
    QVERIFY(!control.contains("g_dev_settings"));
    QVERIFY(!control.contains("var g_texts"));
    QVERIFY(control.contains("comms_prob: 'The answers could not be sent."));
    // The enciphered data has to be written directly before the control page.
    QCOMPARE(app.m_file_names.indexOf("control_data.bwc") + 1, app.m_file_names.indexOf("control.html"));
}

// A build uses random choices, such as the new names in the scripts. With a fixed seed the whole
// result must repeat byte for byte, and another seed must change the control page, which shows
// that the seed is really used.
void tst_control_pages::one_seed_one_build()
{
    start_message start = build_fixture::start(fixture, "5");
    // A date without figures, so the minute cannot differ.
    start.database_settings.replace("d MMMM yyyy hh:mm", "'built'");
    QList<QByteArray> first;
    QStringList names;
    for (const char* seed : {"7", "7", "8"})
    {
        // Set before the probe is made, so that its whole life uses this seed. cleanup() removes
        // the variable.
        qputenv("BW4_TEST_RANDOM_SEED", seed);
        main_app_probe app;
        app.receive(start.text());
        // The first round only stores its files. The second, with the same seed, is compared with
        // it, and the third, with seed 8, must differ.
        if (first.isEmpty())
        {
            first = app.m_file_data;
            names = app.m_file_names;
            continue;
        }
        // The names and their order must not depend on the seed. This also makes the index taken
        // from the first build valid for the later ones.
        QCOMPARE(app.m_file_names, names);
        const int control = names.indexOf("control.html");
        if (QLatin1String(seed) == QLatin1String("7"))
        {
            for (int k = 0; k < names.size(); ++k)
                QVERIFY2(app.m_file_data.at(k) == first.at(k), qPrintable(names.at(k)));
        }
        else
            QVERIFY(app.m_file_data.at(control) != first.at(control));
    }
}

// The standard results template exists in three places: the readable file, the seed database and
// the fixture. All three must agree, so a change to the readable file has to be carried over to
// the other two.
void tst_control_pages::standard_results_template()
{
    bw_tag_record readable;
    QVERIFY(readable.read_text_file(QStringLiteral(BW_RESULTS_TEMPLATE)));
    // Stored templates carry bw44return67 in place of a line end, so the readable text is brought
    // into that form before it is compared.
    const QString coded = QString(readable.data).replace("\n", "bw44return67");
    // In the personal database's seed, enciphered.
    bw_tag_record seed;
    QVERIFY(seed.read_text_file(QCoreApplication::applicationDirPath() + "/resources/pdb/db.bweset"));
    bw_encrypt cipher;
    cipher.initialize();
    bool ok = false;
    const bw_tag_record settings(cipher.decrypt_text(seed.data.toUtf8(), &ok));
    QVERIFY(ok);
    QCOMPARE(settings.get_tag("results_tempate.t1"), QStringLiteral("Standard"));
    QCOMPARE(settings.get_tag("results_tempate.t1_data"), coded);
    // The seed has one template only; a second would need its own readable source to be checked
    // against.
    QVERIFY(settings.get_tag("results_tempate.t2").isEmpty());
    // In the every-kind fixture.
    QCOMPARE(bw_tag_record(build_fixture::read(fixture + "/database_settings.txt")).get_tag("results_tempate.t1_data"), coded);

    // Every piece the pages, the screens information and the results page read.
    const bw_tag_record t(readable.data);
    // A piece that is missing here would leave the pages without the markup for that kind of
    // element, so each tag is looked for by name.
    for (const char* element : {"screen_header", "screen_footer", "prep_screen_header", "prep_screen_footer", "plain_text",
                                "select_button", "tf_button", "menu", "prep_menu", "field", "prep_field", "drag",
                                "feedback_template", "confidence_template", "bw_category_template", "try_again_button",
                                "keep_result_button", "home_button", "bw_main_page"})
        QVERIFY2(readable.data.contains(QLatin1Char('<') + QLatin1String(element) + QLatin1Char('>')), element);
    QVERIFY(t.get_tag("screen_header").contains("onclick=\"return false;\">__text__</a>"));
    // The number is a placeholder inside another one. Once __num__ is replaced by 3,
    // __score___num____ becomes __score_3__, a placeholder of its own for element 3, so the
    // underscores must be kept exactly.
    for (const char* element : {"select_button", "tf_button", "menu", "field", "drag"})
    {
        const QString line = t.get_tag(QLatin1String(element));
        QVERIFY2(line.contains("__score___num____") && line.contains("__max___num____"), element);
    }
    QVERIFY(t.get_tag("select_button").contains("__selected___num____"));
    QVERIFY(t.get_tag("tf_button").contains("__tf_selected___num____"));
    // The options of a menu, field or drag are enclosed in a tag that carries the element's
    // number, such as bwmu7ops3, so that the part belonging to one element can be found again.
    for (const char* element : {"menu", "prep_menu", "field", "prep_field", "drag"})
        QVERIFY2(t.get_tag(QLatin1String(element)).contains("<bwmu7ops__num__>__options__</bwmu7ops__num__>"), element);
    // These are the values the results page shows for the whole run. One lost from the template
    // would not stop a build; its value would just be missing from the page.
    for (const char* placeholder :
         {"__title__", "__result_description__", "__custom_result_note__", "__overall_score__", "__overall_max__",
          "__overall_min__", "__percent_str__", "__user_display_name__", "__version_number__", "__started__", "__ended__",
          "__category_scores__", "__warning__", "__results_text__", "__try_again__", "__created__"})
        QVERIFY2(t.get_tag("bw_main_page").contains(QLatin1String(placeholder)), placeholder);
    for (const char* placeholder : {"__cat_name__", "__cat_score__", "__cat_max__", "__cat_min__", "__cat_percent__", "__cat_text__"})
        QVERIFY2(t.get_tag("bw_category_template").contains(QLatin1String(placeholder)), placeholder);
    for (const char* placeholder : {"__kr_option__", "__try_again_list__", "__try_again_title__", "__try_again_text__",
                                    "__try_again_button_text__"})
        QVERIFY2(t.get_tag("try_again_button").contains(QLatin1String(placeholder)), placeholder);
    QVERIFY(t.get_tag("keep_result_button").contains("__keep_result_button_text__"));
    QVERIFY(t.get_tag("keep_result_button").contains("__keep_result_confirmation__"));
    QVERIFY(t.get_tag("feedback_template").contains("__feedback_text__"));
    QVERIFY(t.get_tag("confidence_template").contains("__confidence_rating__"));
}

// Runs without a display. The moc file below belongs to the class in this source file and has to
// be included after its declaration.
QTEST_GUILESS_MAIN(tst_control_pages)
#include "tst_control_pages.moc"
