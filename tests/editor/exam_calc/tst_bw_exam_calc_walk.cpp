// The walk over a run's screens: each abandon with its log line and what it
// leaves, limits, feedback, confidence, times, filing and preparation screens.
#include "exam_calc_test_kit.h"

#include <QtTest>

// Runs calculate_result over runs that make_run builds from screen_parts, then compares what is
// left in the run record: result texts, warnings, total and log. A _data method fills a table, and
// Qt Test calls the method of the same name once for each of its rows. Scores, marks and limits go
// in as whole hundredths and come out with two decimals, so 250 is shown as 2.50. Expected texts
// still hold words such as __minutes__ and __scaled_to__, because calculate_result leaves these in
// place.
class tst_bw_exam_calc_walk : public QObject
{
    Q_OBJECT

private slots:
    void abandons_data();
    void abandons();
    void limits_data();
    void limits();
    void feedback_data();
    void feedback();
    void confidence_and_times();
    void mismatch_titles();
    void preparation_screens_data();
    void preparation_screens();

private:
    // Lives as long as the test object, so messages from one row would still be there in the next.
    // A method that compares messages clears it first.
    calc_log logs;
};

namespace
{
// A mismatch warning takes the screen's title from this link: the text between the end of the
// onclick attribute and </a>. The score behind it shows what the walk filled in.
screen_parts titled(const QString& title)
{
    screen_parts s;
    s.text = QStringLiteral("<a onclick=\"return false;\">") + title + QStringLiteral("</a> __screen_score__;");
    return s;
}
}

// Each row spoils one input, so that the walk stops at the second screen or before the first. The
// info and data elements of a row stand in for what make_run derives from the two screens.
// first_walked tells whether screen 0 was finished before the stop, which decides what abandons()
// expects to find.
void tst_bw_exam_calc_walk::abandons_data()
{
    QTest::addColumn<QString>("screen_list");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("first_walked");
    QTest::addColumn<QString>("log");

    const QString p = QStringLiteral("Quiz: ");
    // The same text that titled() gives for Screen A. Rows that replace the results texts as a
    // whole need it to keep screen 0 in order.
    const QString first_text = QStringLiteral("<a onclick=\"return false;\">Screen A</a> __screen_score__;");
    // The values must be streamed in the number, order and types of the addColumn calls above, or
    // Qt Test stops the run.
    auto row = [](const char* name, const QString& list, const QString& info, const QString& data, bool walked,
                  const QString& log) { QTest::newRow(name) << list << info << data << walked << log; };
    const QString none;
    // Screen numbers are converted one by one during the walk, so screen 0 is already filed when x
    // is met.
    row("screen number not a number", "0,x", none, none, true, p + "Screen number conversion failed: x");
    // An empty list still yields one entry, the empty text. It fails to convert before a screen
    // has been walked, and the message ends after the blank.
    row("empty screen list", "", none, none, false, p + "Screen number conversion failed: ");
    // The log gives the size of the list, while screen numbers count from 0: with 2 entries the
    // last usable number is 1.
    row("beyond the element types", "0,5", none, none, true,
        p + "Screen number beyond element_types_list. screen number: 5 element_types_list: 2");
    row("beyond the object names", "0,1", element("object_names_list", "el0"), none, true,
        p + "Screen number beyond object_names_list. screen number: 1 object_names_list: 1");
    // -1 is not too large for a list, so the checks on types and names let it pass and the one on
    // the scores reports it. The position is the place in the screen list, counted from 0.
    row("negative screen number", "0,-1", none, none, true,
        p + "Calculate result converted this screen number: -1 in position 1, but found it was outside the range of "
            "the scores list.");
    // This row and the next differ only in the last bracket. Without it the list ends after entry
    // 0, so number 1 is out of range. With it there is an entry 1, but an empty one.
    row("beyond the scores", "0,1", none, element("screen_scores", "[100,0,50"), true,
        p + "Calculate result converted this screen number: 1 in position 1, but found it was outside the range of "
            "the scores list.");
    row("empty score entry", "0,1", none, element("screen_scores", "[100,0,50]"), true,
        p + "Calculate result encountered an empty screen_scores list for screen number 1");
    row("reported maximum not a number", "0,1", none, element("screen_scores", "[100,0,50],[x,0,100]"), true,
        p + "Calculate result could not convert this screen maximum score x");
    row("reported minimum not a number, no prefix", "0,1", none, element("screen_scores", "[100,0,50],[100,y,100]"),
        true, "Calculate result could not convert this screen minimum score y");
    // The entry [100,0] has no third part. That reads as an empty text, so the message ends in a
    // blank.
    row("reported score missing", "0,1", none, element("screen_scores", "[100,0,50],[100,0]"), true,
        p + "Calculate result could not convert this screen user score ");
    // One more than 1000000000, the largest amount that is read as a number.
    row("reported score beyond the bound", "0,1", none, element("screen_scores", "[100,0,50],[100,0,1000000001]"),
        true, p + "Calculate result could not convert this screen user score 1000000001");
    row("beyond the marks lists", "0,1", element("g_screen_marks_list", "100,0"), none, true,
        p + "Screen number beyond element_marks_list. screen number: 1 element_marks_list size: 1");
    row("beyond the answer lists", "0,1", none, element("qalist", "[1]"), true,
        p + "Screen number beyond user_answer_list. screen number: 1 user_answer_list size: 1");
    row("beyond the results texts", "0,1", element("results_text", first_text), none, true,
        p + "Results_text (size: 1) is too small for screen number 1");
    // bwsrn86marker parts the screens and bwelmk the elements within a screen. Screen 1 therefore
    // gets two sets of marks, 100,0 and 1,2, for its single element type.
    row("types and marks differ", "0,1", element("g_screen_marks_list", "100,0bwsrn86marker100,0bwelmk1,2"), none,
        true,
        p + "Screen element types list a different length to the screen element marks list for screen 1. Types list: 1 "
            "Marks list: 2");
    row("answers and types differ", "0,1", none, element("qalist", "[1],[1,1]"), true,
        p + "user_answers list a different length to the element_types for screen 1. Types list: 1 user_answers: 2");
    // Names within a screen are parted by commas, so a,b makes two names against one type.
    row("names and types differ", "0,1", element("object_names_list", "el0bwsrn86markera,b"), none, true,
        p + "screen_object_names_list list a different length to the element_types for screen 1. Types list: 1 "
            "screen_object_names_list: 2");
    // An empty element counts as one entry, which serves screen 0 with no criteria. The walk stops
    // at screen 1.
    row("beyond the feedback criteria", "0,1", element("screen_info_feedback_criteria", ""), none, true,
        p + "Screen number beyond screen_info_feedback_criteria. screen number: 1 screen_info_feedback_criteria: 1");
    row("beyond the limits", "0,1", element("g_screen_max_min_list", "[100,0,0,0,-999900]"), none, true,
        p + "Screen number beyond screen_max_min_list. screen number: 1 screen_max_min_list: 1");
    // The limits of the whole run are converted before the walk starts. A bad entry for screen 1,
    // as in the next two rows, thus leaves screen 0 unwalked as well. An entry needs five parts,
    // and the log names it by its index from 0.
    row("limits with four parts", "0,1", element("g_screen_max_min_list", "[100,0,0,0]"), none, false,
        p + "screen_max_min_list conversion failed at 0");
    row("limits part not a number", "0,1", element("g_screen_max_min_list", "[100,0,0,0,0],[100,0,z,0,0]"), none,
        false, p + "screen_max_min_list conversion failed for score_max_type at 1");
    row("limit beyond the bound", "0,1", element("g_screen_max_min_list", "[100,0,0,0,0],[100,0,0,2000000000,0]"), none,
        false, p + "screen_max_min_list conversion failed for max_limit at 1");
    const QString ten_ones = QStringLiteral("1,1,1,1,1,1,1,1,1,1");
    QStringList ten_marks;
    for (int i = 0; i < 10; ++i)
        ten_marks << QStringLiteral("1000000000,0");
    // Each number is within its bound, but their product is not. Ten marks of 1000000000 add up to
    // 10^10; scaling to a limit of 1000000000 with a maximum of 1 gives 10^10 * 10^9 / 1 = 10^19,
    // above the 64-bit top of about 9.22 * 10^18. The product has to be checked apart from the
    // inputs.
    row("scaled score beyond 64 bits", "0,1",
        element("g_element_types_list", "1bwsrn86marker" + ten_ones) +
            element("g_screen_marks_list", "100,0bwsrn86marker" + ten_marks.join("bwelmk")) +
            element("object_names_list", "el0bwsrn86markera,b,c,d,e,f,g,h,i,j") +
            element("g_screen_max_min_list", "[100,0,0,0,-999900],[1,0,2,1000000000,0]"),
        element("qalist", "[1],[" + ten_ones + "]"), true,
        p + "The scaled score left the range of whole numbers at screen number 1");
    // An answer to an element of type 9 is read as a number. Types, marks, texts and answers are
    // given for both screens so that the list checks pass and abc is the one thing wrong.
    row("number answer unreadable", "0,1", element("g_element_types_list", "1bwsrn86marker9") +
        element("g_screen_marks_list", "100,0bwsrn86marker0,0,100") +
        element("results_text", first_text + "bw812screen<bwmu7ops0>bwmu4chicebwmu4chice5</bwmu7ops0>"),
        element("qalist", "[1],[abc]"), true,
        p + "A user answer was supposed to be an interger or double, but failed to convert: abc");
}

void tst_bw_exam_calc_walk::abandons()
{
    QFETCH(QString, screen_list);
    QFETCH(QString, info);
    QFETCH(QString, data);
    QFETCH(bool, first_walked);
    QFETCH(QString, log);

    logs.clear();
    preview_run_record run;
    screen_parts first = titled(QStringLiteral("Screen A"));
    // Screen 0 earns 100 but reports 50, so walking it leaves one warning. That line, or its
    // absence, shows how far the walk came.
    first.reported = QStringLiteral("100,0,50");
    make_run(run, {first, titled(QStringLiteral("Screen B"))}, info, data);
    run.content_record.data = element("name", "Quiz");
    run.screen_number_list = screen_list;
    // Leftovers of an earlier calculation. Neither value may survive, whether or not screen 0 was
    // walked.
    run.passed_results_text = QStringLiteral("old");
    run.result.data = QStringLiteral("<total>9</total>");

    bw_exam_calc calc;
    QCOMPARE(calc.calculate_result(false, run, user_record()), QString());
    // Exactly one message is expected: the walk ends at the first fault and does not go on to
    // report others.
    QCOMPARE(logs.messages(), QStringList{"shared_classes|2|" + log});
    // Work done before the stop is kept. Screen 0 stays filed with its computed score of 100,
    // shown as 1.00.
    QCOMPARE(run.passed_results_text,
             first_walked ? QStringLiteral("<a onclick=\"return false;\">Screen A</a> 1.00;") : QString());
    QCOMPARE(run.failed_results_text, QString());
    // An abandoned run has no total element; the warnings gathered so far are what remains.
    QCOMPARE(run.result.data, first_walked ? element("warning", "__screen_score_mismatch__ 1 - Screen A\n") : QString());
    QCOMPARE(run.try_again_state, 1);
    QVERIFY(run.ruid.isEmpty());
}

// The five parts of limits are the maximum, the minimum, the kind of upper limit, that limit and
// the floor. Kind 2 scales the score to the limit, kind 1 cuts it off there, and kind 0 leaves the
// top alone.
void tst_bw_exam_calc_walk::limits_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("classify");
    QTest::addColumn<QString>("passed");
    QTest::addColumn<QString>("failed");

    // 250 * 2000 / 1000 = 500, so 2.50 of 10.00 becomes 5.00 of 20.00. That is short of full marks
    // and goes to the failed text. The floor of 0 is named in the advice although it changes
    // nothing here.
    QTest::newRow("floor and scaling, failed")
        << "1000,-500,2,2000,0" << "250,0" << 1 << ""
        << "10.00|-5.00|2.50|__scaled_to__ <b>5.00</b>|__limited_to__ 0.00|__scaled_to__ 20.00|||0";
    // The same screen with classify_results_text at 0: the text is the same, but it is put in the
    // passed text although the score falls short.
    QTest::newRow("floor and scaling, not classified")
        << "1000,-500,2,2000,0" << "250,0" << 0
        << "10.00|-5.00|2.50|__scaled_to__ <b>5.00</b>|__limited_to__ 0.00|__scaled_to__ 20.00|||0" << "";
    // 900 is cut to 800. Reaching the limit counts as full marks, so the screen passes with 9.00
    // of 10.00.
    QTest::newRow("limit to full marks, passed")
        << "1000,0,1,800,-999900" << "900,0" << 1 << "10.00|0.00|9.00|__limited_to__ <b>8.00</b>| |__limited_to__ 8.00|||0"
        << "";
    // -300 lies under the floor of -100 and is raised to it, shown as -1.00. Kind 0 sets no upper
    // limit, so the score advice stays empty.
    QTest::newRow("floor raises a low score")
        << "1000,-500,0,0,-100" << "-300,0" << 1 << ""
        << "10.00|-5.00|-3.00|__limited_to__ <b>-1.00</b>|__limited_to__ -1.00| |||0";
    QTest::newRow("no limits, full marks") << "100,0,0,0,-999900" << "100,0" << 1 << "1.00|0.00|1.00|| | |||0" << "";
    QTest::newRow("no limits, short of full marks") << "100,0,0,0,-999900" << "50,0" << 1 << ""
                                                    << "1.00|0.00|0.50|| | |||0";
}

void tst_bw_exam_calc_walk::limits()
{
    QFETCH(QString, limits);
    QFETCH(QString, marks);
    QFETCH(int, classify);
    QFETCH(QString, passed);
    QFETCH(QString, failed);

    logs.clear();
    screen_parts s;
    s.limits = limits;
    s.marks = marks;
    // The bars keep the placeholders apart, so that one filled with an empty text can still be
    // told from its neighbours.
    s.text = QStringLiteral("__screen_max__|__screen_min__|__screen_score__|__adjusted_screen_score__|__min_advice__ "
                            "__min_key_figure__|__score_advice__ __score_key_figure__|__max_advice__|__max_key_figure__|__num__");
    preview_run_record run;
    make_run(run, {s}, element("classify_results_text", QString::number(classify)));
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QCOMPARE(run.passed_results_text, passed);
    QCOMPARE(run.failed_results_text, failed);
    QCOMPARE(logs.messages(), QStringList());
}

void tst_bw_exam_calc_walk::feedback_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("shown");

    // The screen: max 100, min -50; two buttons a (score 60 of 60) and b
    // (score 0 of 40); screen score 60.
    auto c = [](const char* kind, const char* target, const char* v1, const char* v2, const char* name,
                const char* text) {
        // A criterion is six fields joined by bw8t: kind, target, two values, element name and
        // text. Kinds: 0 at the maximum, 1 below it, 2 at the minimum, 3 equal to value 1, 4
        // between the values. Targets: 0 the screen, 1 a named element, 2 always, 3 when nothing
        // else was shown.
        return QStringList{kind, target, v1, v2, name, text}.join("bw8t");
    };
    QTest::newRow("screen at its maximum: no") << c("0", "0", "", "", "", "MAX") << "";
    QTest::newRow("screen below its maximum") << c("1", "0", "", "", "", "BELOW") << "\r[BELOW]";
    QTest::newRow("screen equal to value 1") << c("3", "0", "60", "", "", "EQ") << "\r[EQ]";
    // The values come as 80 and 20, larger first, and 60 still lies between them.
    QTest::newRow("screen between, either order") << c("4", "0", "80", "20", "", "IN") << "\r[IN]";
    QTest::newRow("screen outside the range") << c("4", "0", "80", "70", "", "OUT") << "";
    QTest::newRow("element at its maximum") << c("0", "1", "", "", "a", "A_MAX") << "\r[A_MAX]";
    QTest::newRow("element at its minimum") << c("2", "1", "", "", "b", "B_MIN") << "\r[B_MIN]";
    QTest::newRow("element not found") << c("0", "1", "", "", "zz", "NONE") << "";
    QTest::newRow("element with no name") << c("0", "1", "", "", "", "NONE") << "";
    // bwfb77 parts the criteria. The fallback stays out because ALWAYS has already been shown.
    QTest::newRow("always and fallback") << c("0", "2", "", "", "", "ALWAYS") + "bwfb77" + c("0", "3", "", "", "", "FALL")
                                         << "\r[ALWAYS]";
    QTest::newRow("fallback when nothing else") << c("0", "0", "", "", "", "MAX") + "bwfb77" + c("0", "3", "", "", "", "FALL")
                                                << "\r[FALL]";
    QTest::newRow("criterion order kept") << c("1", "0", "", "", "", "ONE") + "bwfb77" + c("0", "2", "", "", "", "TWO")
                                          << "\r[ONE]\r[TWO]";
    // Kind 1 on target 0 would hold, since 60 is below 100. The missing sixth field alone keeps
    // the text out.
    QTest::newRow("five fields passed over") << "1bw8t0bw8t0bw8t0bw8tX" << "";
    // Target 2 would show the text whatever the kind, yet a kind that is not a number drops the
    // criterion first.
    QTest::newRow("kind not a number passed over") << c("x", "2", "", "", "", "X") << "";
    QTest::newRow("unknown kind never holds") << c("7", "0", "", "", "", "X") << "";
}

void tst_bw_exam_calc_walk::feedback()
{
    QFETCH(QString, criteria);
    QFETCH(QString, shown);

    screen_parts s;
    s.types = QStringLiteral("1,1");
    // The first mark of an element counts when it is chosen, the second when it is not. With
    // answers 1,0 that makes 60 for a and 0 for b.
    s.marks = QStringLiteral("60,0bwelmk40,0");
    s.names = QStringLiteral("a,b");
    s.answers = QStringLiteral("1,0");
    s.limits = QStringLiteral("100,-50,0,0,-999900");
    s.feedback = criteria;
    s.text = QStringLiteral("__all_feedback_text__");
    preview_run_record run;
    make_run(run, {s});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // Joining both texts finds the feedback wherever the screen was filed.
    QCOMPARE(run.passed_results_text + run.failed_results_text, shown);
}

void tst_bw_exam_calc_walk::confidence_and_times()
{
    logs.clear();
    screen_parts s;
    s.text = QStringLiteral("F=__all_feedback_text__ T=__screen_time_number__;");
    preview_run_record run;
    // Five screens, but four ratings and four times, so the last screen meets the end of both
    // lists.
    make_run(run, {s, s, s, s, s}, element("options_and_buttons", element("show_confidence_menu", "1")),
             element("screen_confidence", "-1,3,<b>,2") + element("screen_times", "125000,abc,<i>,-3357000"));
    run.content_record.data = element("name", "Quiz");
    bw_exam_calc calc;
    // The returned text is empty here just as for an abandoned run, so it cannot tell the two
    // apart. The total checked below does.
    QVERIFY(calc.calculate_result(false, run, user_record()).isEmpty() == true);
    // 125000 ms are 125 seconds, hence 2 minutes and 5 seconds. A rating of -1 reads as not rated.
    // Posted texts that are not numbers are shown as they came, with their markup escaped. The
    // fifth screen has neither value and gets an empty rating and a dash.
    QCOMPARE(run.passed_results_text, QStringLiteral("F={__not_rated__} T=2 __minutes__, 5 __seconds__;"
                                                     "F={3} T=abc;"
                                                     "F={&lt;b&gt;} T=&lt;i&gt;;"
                                                     // A page whose clock went back: no time below nothing.
                                                     "F={2} T=-;"
                                                     "F= T=-;"));
    // A missing rating is logged but does not stop the walk, and a missing time is not logged at
    // all.
    QCOMPARE(logs.messages(),
             QStringList{"shared_classes|2|Quiz: Screen confidence is too small for screen number. length: 4 Screen "
                         "number: 4"});
    QVERIFY(!run.result.get_tag("total").isEmpty());

    // Without the confidence menu no rating is shown.
    preview_run_record plain;
    make_run(plain, {s}, {}, element("screen_confidence", "4"));
    bw_exam_calc second;
    second.calculate_result(false, plain, user_record());
    QCOMPARE(plain.passed_results_text, QStringLiteral("F= T=0 __minutes__, 1 __seconds__;"));

    // A screen left at once posts 0 ms: a time of nothing, not an unknown one.
    preview_run_record instant;
    make_run(instant, {s}, {}, element("screen_times", "0"));
    bw_exam_calc third;
    third.calculate_result(false, instant, user_record());
    QCOMPARE(instant.passed_results_text, QStringLiteral("F= T=0 __minutes__, 0 __seconds__;"));
}

void tst_bw_exam_calc_walk::mismatch_titles()
{
    screen_parts titled_screen = titled(QStringLiteral("Title"));
    titled_screen.reported = QStringLiteral("100,0,0");
    screen_parts untitled;
    // Without the link the title is cut from index 14 up to </a>, which leaves efghij.
    untitled.text = QStringLiteral("0123456789abcdefghij</a>");
    untitled.reported = QStringLiteral("100,0,0");
    screen_parts matching;
    matching.text = QStringLiteral("x");
    screen_parts no_link;
    // There is no </a> to end a title, so the warning is written with an empty one.
    no_link.text = QStringLiteral("return false; no link");
    no_link.reported = QStringLiteral("100,0,-5");
    preview_run_record run;
    make_run(run, {titled_screen, untitled, matching, no_link});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // Warnings count screens from 1, the failed list below from 0. Screen 3 reported what it
    // earned and is left out.
    QCOMPARE(run.result.get_tag("warning"), QStringLiteral("__screen_score_mismatch__ 1 - Title\n"
                                                           "__screen_score_mismatch__ 2 - efghij\n"
                                                           "__screen_score_mismatch__ 4 - \n"));
    // Filed by the reported scores: every screen short of its reported maximum.
    QCOMPARE(run.failed_screen_list, QStringLiteral("0,1,3"));
    // The reported scores add up to 0 + 0 + 100 - 5 = 95, shown as 0.95.
    QCOMPARE(run.result.get_tag("total"), QStringLiteral("0.95"));
}

void tst_bw_exam_calc_walk::preparation_screens_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("pre_text");
    // A rating posted for the one question screen (none: no confidence menu),
    // and that screen's text as filed.
    QTest::addColumn<QString>("confidence");
    QTest::addColumn<QString>("passed");

    // The escaped blank and the plain one after hi shrink to one, and the second blank before B
    // belongs to the text. Menu choices count from 1, so 2 picks Blue. The button of type 1 keeps
    // its option element untouched.
    QTest::newRow("field, menu and button")
        << "4,11,1" << "A<bwmu7ops0>x</bwmu7ops0> B<bwmu7ops1>bwmu4chiceRedbwmu4chiceBlue</bwmu7ops1> C<bwmu7ops2>k</bwmu7ops2>"
        // Quotes go after the white space is simplified, so the inner blank stays.
        << "[__bw_d_quote__<b>hi__bw_space__ __bw_d_quote__,2,1]" << "A&lt;b&gt;hi  BBlue C<bwmu7ops2>k</bwmu7ops2>"
        << QString() << "S";
    // The empty answer and the choice 5 from a menu with one option are both replaced by a word
    // that says so.
    QTest::newRow("no answer, no choice") << "9,11" << "A<bwmu7ops0></bwmu7ops0> B<bwmu7ops1>bwmu4chiceRed</bwmu7ops1>"
                                          << "[,5]" << "A__no_answer__ B__not_selected__" << QString() << "S";
    QTest::newRow("missing option element inserts nothing") << "4" << "A B" << "[x]" << "A B" << QString() << "S";
    // The second screen has two types but one answer. It is dropped, while the first screen is
    // still shown.
    QTest::newRow("two screens, one short of answers") << "4bwsrn86marker4,4"
                                                       << "A<bwmu7ops0></bwmu7ops0>bw812screenB<bwmu7ops0></bwmu7ops0>"
                                                       << "[p],[q]" << "Ap" << QString() << "S";
    // With two texts for one type list nothing is shown, not even the first screen, which has all
    // it needs.
    QTest::newRow("more texts than type lists") << "4" << "Abw812screenB" << "[p],[q]" << "" << QString() << "S";
    QTest::newRow("an answer holding a bracket") << "4" << "A<bwmu7ops0></bwmu7ops0>" << "[[x]]" << "A[x]" << QString()
                                                 << "S";
    // Typed words of the results texts stay as typed: the texts are filled
    // after the answers go in, and would fill a typed word too.
    QTest::newRow("typed placeholder words in a preparation answer")
        << "4,4" << "A<bwmu7ops0></bwmu7ops0> B<bwmu7ops1></bwmu7ops1>" << "[__no_answer__,x_y]"
        << "A&#95;&#95;no&#95;answer&#95;&#95; Bx&#95;y" << QString() << "S";
    // The underscores of a posted rating are escaped too, so the later filling does not take it
    // for the word shown for an unrated screen.
    QTest::newRow("a posted rating holding a placeholder word")
        << "4" << "A<bwmu7ops0></bwmu7ops0>" << "[p]" << "Ap" << "__not_rated__"
        << "S{&#95;&#95;not&#95;rated&#95;&#95;}";
}

void tst_bw_exam_calc_walk::preparation_screens()
{
    QFETCH(QString, types);
    QFETCH(QString, texts);
    QFETCH(QString, answers);
    QFETCH(QString, pre_text);
    QFETCH(QString, confidence);
    QFETCH(QString, passed);

    screen_parts s;
    s.text = QStringLiteral("S__all_feedback_text__");
    QString info = element("g_pre_screen_types_list", types) + element("results_pre_test_text", texts);
    QString data = element("palist", answers);
    // A posted rating is not shown unless the confidence menu is on, so the two elements go in
    // together.
    if (!confidence.isEmpty())
    {
        info += element("options_and_buttons", element("show_confidence_menu", "1"));
        data += element("screen_confidence", confidence);
    }
    preview_run_record run;
    make_run(run, {s}, info, data);
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QCOMPARE(run.pre_test_results_text, pre_text);
    QCOMPARE(run.passed_results_text, passed);
}

// The class is declared in this .cpp file, so the moc output has to be included after it for the
// test to link.
QTEST_GUILESS_MAIN(tst_bw_exam_calc_walk)
#include "tst_bw_exam_calc_walk.moc"
