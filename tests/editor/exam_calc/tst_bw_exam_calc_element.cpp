// Scoring one element of every kind: marks, answers, placeholders, field
// matching and the abandons it can cause.
#include "exam_calc_test_kit.h"

#include "bw_answer_escape.h"

#include <QtTest>

// Scores small screens through a whole calculation and compares the filled results text, character
// for character, with the expected one. element_data() lists rows of kind, marks, option texts,
// answer, expected text and expected log line; element() builds a one-element screen from a row,
// runs it and checks text, log and total. The other two slots cover kinds the calculator does not
// know and an answer made of placeholder words. All three share the logs member, so each empties
// it before it calculates. Marks are whole hundredths: a mark of 100 shows as 1.00.
class tst_bw_exam_calc_element : public QObject
{
    Q_OBJECT

private slots:
    void element_data();
    // The name hides the kit's free function element() inside this class, so the slots have to
    // write ::element to build a tagged text.
    void element();
    void unknown_kind_counts_zero();
    void typed_words_stay_as_typed();

private:
    // Made with the test object and kept for all its rows, so the log folder is set before the
    // first calculation and given back after the last.
    calc_log logs;
};

namespace
{
// Shows everything one element can fill. A placeholder that does not belong to the element's kind
// stays in the text unfilled, which is why expected texts still hold __selected_0__ or
// __tf_selected_0__.
const QString shown = QStringLiteral("|__selected_0__|__tf_selected_0__|s=__score_0__|m=__max_0__|S=__screen_score__|F=__all_feedback_text__");
// Feedback when the element's score is its minimum.
const QString at_min = QStringLiteral("2bw8t1bw8t0bw8t0bw8tel0bw8tAT_MIN");
}

void tst_bw_exam_calc_element::element_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("log");

    // A null string, not just an empty one: element() then writes no options element at all.
    const QString none;
    // A feedback text comes out after a carriage return and inside the square brackets of
    // make_run's feedback template.
    const QString min_shown = QStringLiteral("\r[AT_MIN]");

    // Buttons and hotspots: m0 selected, m1 not.
    QTest::newRow("button selected") << 1 << "100,0" << none << "1"
                                     << "|__selected__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F=" << "";
    // The unselected mark 0 is also the lowest of the two, so the feedback for the minimum
    // appears.
    QTest::newRow("button not selected") << 1 << "100,0" << none << "0"
                                         << "|__not_selected__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                         << "";
    // Selecting gives -50, the lower mark, so here the selected state is the one that brings the
    // minimum feedback. The maximum is still 2.00, from the mark for leaving it alone.
    QTest::newRow("hotspot with a negative mark") << 2 << "-50,200" << none << "1"
                                                  << "|__selected__|__tf_selected_0__|s=-0.50|m=2.00|S=-0.50|F=" + min_shown
                                                  << "";
    // One mark is too few for a button, so the element is abandoned: its own placeholders stay,
    // the screen score is 0.00, no feedback appears and the log gets one line. mid(0) makes a
    // copy, since replace() changes the string in place and shown is const.
    QTest::newRow("button with one mark") << 1 << "100" << none << "1" << shown.mid(0).replace("__screen_score__", "0.00").replace("F=__all_feedback_text__", "F=")
                                          << "element_marks too small for select or hotspot: 1";
    // True/false: m0 true, m1 false, m2 neither.
    QTest::newRow("true chosen") << 3 << "100,0,0" << none << "1"
                                 << "|__selected_0__|__true_selected__|s=1.00|m=1.00|S=1.00|F=" << "";
    // The answer 2 means false and takes the second mark.
    QTest::newRow("false chosen") << 3 << "0,100,0" << none << "2"
                                  << "|__selected_0__|__false_selected__|s=1.00|m=1.00|S=1.00|F=" << "";
    // An empty answer is neither true nor false and takes the third mark, -25.
    QTest::newRow("neither chosen") << 3 << "100,0,-25" << none << ""
                                    << "|__selected_0__|__not_selected__|s=-0.25|m=1.00|S=-0.25|F=" + min_shown << "";
    // An answer other than 1 or 2 counts as neither too: 7 takes -100, shown as -1.00. The maximum
    // of 30000 shows as 300.00.
    QTest::newRow("true/false wide marks") << 3 << "30000,0,-100" << none << "7"
                                           << "|__selected_0__|__not_selected__|s=-1.00|m=300.00|S=-1.00|F=" + min_shown
                                           << "";
    // The element's own score is filled in as -200.00 but left out of the screen score, which
    // stays 0.00. The minimum feedback does not appear either, although the score is the lowest
    // mark.
    QTest::newRow("true/false at the lowest mark does not count")
        << 3 << "-20000,0,0" << none << "1" << "|__selected_0__|__true_selected__|s=-200.00|m=0.00|S=0.00|F=" << "";
    // True/false needs three marks; with two it is abandoned like the button above.
    QTest::newRow("true/false with two marks")
        << 3 << "100,0" << none << "1" << "|__selected_0__|__tf_selected_0__|s=__score_0__|m=__max_0__|S=0.00|F="
        << "element_marks too small for true/false: 2";
    // Drags: m0 not placed, then one mark per target; the drag form decoded.
    QTest::newRow("drag on its second target, coded marks")
        << 10 << "bwdragdefault0,0,10bwdrg100,t1bwdrg50,t2" << "T1bwmu4chiceT2" << "1"
        << "<b>T2</b>|__selected_0__|__tf_selected_0__|s=0.50|m=1.00|S=0.50|F=" << "";
    // An answer that is no number counts as not placed. The score 0.10 comes from the 10 in the
    // coded marks and is lower than the targets' 100 and 50, hence the feedback.
    QTest::newRow("drag not placed") << 10 << "bwdragdefault0,0,10bwdrg100,t1bwdrg50,t2" << "T1bwmu4chiceT2" << "x"
                                     << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.10|m=1.00|S=0.10|F=" + min_shown
                                     << "";
    // Marks can also come as a plain list. Two marks mean one target, so target 5 does not exist:
    // the drag counts as not placed, without a log line.
    QTest::newRow("drag beyond its targets") << 10 << "10,100" << "T1" << "5"
                                             << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.10|m=1.00|S=0.10|F=" + min_shown
                                             << "";
    // The score does not depend on the option texts: answer 0 is the first target and takes the
    // second mark, 100. There is just no element in the text to be replaced by a name.
    QTest::newRow("drag without its option element")
        << 10 << "0,100" << none << "0" << "|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F=" << "";
    // Menus: m0 nothing chosen, then one mark per option; options start with the empty choice.
    QTest::newRow("menu first option") << 11 << "0,100,50" << "bwmu4chiceParisbwmu4chiceLyon" << "1"
                                       << "<b>Paris</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F=" << "";
    // Choice 0 is the empty one. It takes the first mark and shows as not selected.
    QTest::newRow("menu nothing chosen") << 11 << "0,100,50" << "bwmu4chiceParisbwmu4chiceLyon" << "0"
                                         << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                         << "";
    // Three marks serve the choices 0 to 2, so 3 is the first one out of range. It scores as
    // nothing chosen and, unlike a drag beyond its targets, writes a log line.
    QTest::newRow("menu choice equal to the number of marks")
        << 11 << "0,100,50" << "bwmu4chiceParisbwmu4chiceLyon" << "3"
        << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
        << "element_marks too small for menu choice: 3 choice: 3";
    // Text that is no number scores as nothing chosen, and no log line is expected.
    QTest::newRow("menu answer not a number") << 11 << "0,100,50" << "bwmu4chiceParisbwmu4chiceLyon" << "abc"
                                              << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                              << "";
    // Marks and texts are looked up apart: choice 2 has the mark 50 but no text, so the score is
    // 0.50 while the display says not selected.
    QTest::newRow("menu choice past its option texts") << 11 << "0,100,50" << "bwmu4chiceParis" << "2"
                                                       << "__not_selected__|__selected_0__|__tf_selected_0__|s=0.50|m=1.00|S=0.50|F="
                                                       << "";
    // Entry fields: m0 no answer, m1 unmatched, then the accepted answers.
    const QString paris = QStringLiteral("bwmu4chicebwmu4chiceParis");
    // The option texts run parallel to the marks, so the two empty texts in front belong to the
    // marks for no answer and for an unmatched one. Paris is the third text and earns the third
    // mark; the display keeps the candidate's own spelling.
    QTest::newRow("field matched, case ignored") << 4 << "0,-50,100" << paris << "paris"
                                                 << "<b>paris</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F=" << "";
    // Blanks alone count as no answer and take the first mark, 0. The minimum is the -50 for an
    // unmatched answer, so no feedback appears.
    QTest::newRow("field empty answer") << 4 << "0,-50,100" << paris << "  "
                                        << "<b></b>__no_answer__|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F="
                                        << "";
    // A wrong answer takes the second mark, which may be lower than that for no answer.
    QTest::newRow("field unmatched") << 4 << "0,-50,100" << paris << "Lyon"
                                     << "<b>Lyon</b>|__selected_0__|__tf_selected_0__|s=-0.50|m=1.00|S=-0.50|F=" + min_shown
                                     << "";
    // The escaped quotes are decoded and then dropped from both ends, for the match as well as for
    // the display.
    QTest::newRow("field answer in quotes") << 4 << "0,-50,100" << paris << "__bw_d_quote__Paris__bw_d_quote__"
                                            << "<b>Paris</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                            << "";
    // The typed characters must not act as HTML in the results, so they are shown as entities.
    QTest::newRow("field answer shown escaped") << 4 << "0,-50,100" << paris << "<i>x&"
                                                << "<b>&lt;i&gt;x&amp;</b>|__selected_0__|__tf_selected_0__|s=-0.50|m=1.00|S=-0.50|F=" + min_shown
                                                << "";
    // Two escaped spaces become one, both in the match and in the display.
    QTest::newRow("field white space collapsed") << 4 << "0,0,100" << "bwmu4chicebwmu4chiceNew York"
                                                 << "New__bw_space____bw_space__York"
                                                 << "<b>New York</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                 << "";
    // The comma arrives escaped because a bare one would part two answers in the list.
    QTest::newRow("field answer with an escaped comma") << 4 << "0,0,100" << "bwmu4chicebwmu4chicea,b"
                                                        << "a__bw_comma__b"
                                                        << "<b>a,b</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                        << "";
    // Kind 4 wants all characters right; the next row gives the same answer to kind 5, which lets
    // one wrong character pass.
    QTest::newRow("exact field refuses one wrong character") << 4 << "0,0,100" << paris << "Parjs"
                                                             << "<b>Parjs</b>|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                                             << "";
    QTest::newRow("flexible field takes one wrong character") << 5 << "0,0,100" << paris << "Parjs"
                                                              << "<b>Parjs</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                              << "";
    // The [CS] in front of the accepted answer makes case count, so "paris" fails here while it
    // matched in the kind 4 row above.
    QTest::newRow("no-spaces exact field, [CS]") << 6 << "0,0,100" << "bwmu4chicebwmu4chice[CS]Paris" << "paris"
                                                 << "<b>paris</b>|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                                 << "";
    // One letter too many is forgiven as well, not just a wrong one.
    QTest::newRow("no-spaces flexible field") << 7 << "0,0,100" << paris << "Pariss"
                                              << "<b>Pariss</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                              << "";
    // The answer matches, but its mark of 20 is below the 50 for an unmatched answer. The higher
    // 50 stays the score and is also the maximum.
    QTest::newRow("accepted mark not above the unmatched mark") << 4 << "0,50,20" << "bwmu4chicebwmu4chicex" << "x"
                                                                << "<b>x</b>|__selected_0__|__tf_selected_0__|s=0.50|m=0.50|S=0.50|F="
                                                                << "";
    // The flexible match accepts "Paris" for both texts, as Pariss is one letter away. This row
    // and the next swap the order, so neither taking the first match nor taking the last would
    // pass both.
    QTest::newRow("two matches, the higher wins (higher first)")
        << 5 << "0,0,500,200" << "bwmu4chicebwmu4chiceParisbwmu4chicePariss" << "Paris"
        << "<b>Paris</b>|__selected_0__|__tf_selected_0__|s=5.00|m=5.00|S=5.00|F=" << "";
    QTest::newRow("two matches, the higher wins (higher second)")
        << 5 << "0,0,200,500" << "bwmu4chicebwmu4chiceParissbwmu4chiceParis" << "Paris"
        << "<b>Paris</b>|__selected_0__|__tf_selected_0__|s=5.00|m=5.00|S=5.00|F=" << "";
    // The dash is both sign and range separator: "-5--1" has to be read as -5 to -1, and -3 lies
    // inside.
    QTest::newRow("real number in a negative range") << 8 << "0,0,100" << "bwmu4chicebwmu4chice-5--1" << "-3"
                                                     << "<b>-3</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                     << "";
    // The number is read without the letters, but the display keeps the full answer with its unit.
    QTest::newRow("real number, letters dropped") << 8 << "0,0,100" << "bwmu4chicebwmu4chice12.5" << "12.5 kg"
                                                  << "<b>12.5 kg</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                  << "";
    QTest::newRow("real number with two places") << 8 << "0,0,100" << "bwmu4chicebwmu4chiceDP2:3.5-4" << "3.75"
                                                 << "<b>3.75</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                                 << "";
    // 3.8 lies between 3.5 and 4 but has one decimal place where the DP2 prefix asks for two, so
    // it scores as unmatched.
    QTest::newRow("real number with one place refused") << 8 << "0,0,100" << "bwmu4chicebwmu4chiceDP2:3.5-4" << "3.8"
                                                        << "<b>3.8</b>|__selected_0__|__tf_selected_0__|s=0.00|m=1.00|S=0.00|F=" + min_shown
                                                        << "";
    // The point is dropped for an integer field, so "3.5" reads as 35 and matches the accepted 35.
    // The display still shows the answer as typed.
    QTest::newRow("integer reads digits only") << 9 << "0,0,100" << "bwmu4chicebwmu4chice35" << "3.5"
                                               << "<b>3.5</b>|__selected_0__|__tf_selected_0__|s=1.00|m=1.00|S=1.00|F="
                                               << "";
    // An abandoned field leaves even its options element in the text, since nothing replaces it.
    QTest::newRow("field with one mark") << 4 << "0" << paris << "x"
                                         << "<bwmu7ops0>" + paris + "</bwmu7ops0>|__selected_0__|__tf_selected_0__|s=__score_0__|m=__max_0__|S=0.00|F="
                                         << "element_marks too small for field: 1";
}

void tst_bw_exam_calc_element::element()
{
    QFETCH(int, type);
    QFETCH(QString, marks);
    QFETCH(QString, options);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(QString, log);

    // The rows write to one log file, so lines of an earlier row would otherwise be counted
    // against this one.
    logs.clear();
    screen_parts screen;
    screen.types = QString::number(type);
    screen.marks = marks;
    // Tests for null and not for empty, so a row could still ask for an options element without
    // content. trimmed() removes the line break the helper adds, which would otherwise turn up in
    // the compared text.
    screen.text = (options.isNull() ? QString() : ::element("bwmu7ops0", options).trimmed()) + shown;
    screen.feedback = at_min;
    screen.answers = answer;
    preview_run_record run;
    make_run(run, {screen});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // The one screen is filed under passed or failed depending on its score; joining both makes
    // the comparison independent of that.
    QCOMPARE(run.passed_results_text + run.failed_results_text, text);
    const QStringList messages = logs.messages();
    // A row without a log text demands an empty log; otherwise there must be exactly one line, of
    // category shared_classes and level 2.
    if (log.isEmpty())
        QCOMPARE(messages, QStringList());
    else
        QCOMPARE(messages, QStringList{"shared_classes|2|" + log});
    // Even a row whose element was abandoned must reach the end of the calculation and give a
    // total.
    QVERIFY(!run.result.get_tag("total").isEmpty());
}

void tst_bw_exam_calc_element::unknown_kind_counts_zero()
{
    logs.clear();
    screen_parts screen;
    // Kinds 0 and 12 are unknown and stand in front of a real button, to show that they do not
    // stop the elements after them.
    screen.types = QStringLiteral("0,12,1");
    screen.marks = QStringLiteral("5bwelmk7bwelmk100,0");
    screen.names = QStringLiteral("a,b,c");
    screen.answers = QStringLiteral("x,y,1");
    screen.text = QStringLiteral("s=__score_0__ __score_1__ __score_2__ S=__screen_score__");
    preview_run_record run;
    make_run(run, {screen});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // The unknown elements leave their placeholders and add nothing, not even their marks 5 and 7.
    // The button keeps its position 2 and brings the screen to 1.00.
    QCOMPARE(run.passed_results_text + run.failed_results_text, QStringLiteral("s=__score_0__ __score_1__ 1.00 S=1.00"));
    QCOMPARE(logs.messages(), QStringList());
}

// A candidate who types the words the results texts are filled by sees them
// stored and shown as typed: nothing of them is filled, no warning is planted,
// and the scores are those of any unmatched answer.
void tst_bw_exam_calc_element::typed_words_stay_as_typed()
{
    const QStringList words = {
        "__screen_score_mismatch__", "__selected__", "__true_selected__", "__false_selected__", "__not_selected__",
        "__no_answer__", "__minimum__", "__limited_to__", "__scaled_to__", "__confidence_text__", "__not_rated__",
        "__minutes__", "__seconds__", "__all_feedback_text__", "__screen_max__", "__screen_min__", "__screen_score__",
        "__screen_time_number__", "__min_advice__", "__min_key_figure__", "__score_advice__", "__score_key_figure__",
        "__adjusted_screen_score__", "__max_advice__", "__max_key_figure__", "__num__", "__selected_0__",
        "__tf_selected_0__", "__score_0__", "__max_0__", "__feedback_text__", "__confidence_rating__"};
    const QString typed = words.join(' ');
    // All the texts get the same value, so a single search for FILLED shows whether any typed word
    // was replaced.
    QString filled_by;
    for (const char* key : {"screen_score_mismatch", "selected_bold", "true_selected_bold", "false_selected_bold",
                            "not_selected_italic", "no_answer", "minimum", "limited_to", "scaled_to", "confidence_text",
                            "not_rated", "minutes", "seconds"})
        filled_by += ::element(QLatin1String(key), "FILLED");

    logs.clear();
    screen_parts screen;
    screen.types = QStringLiteral("4");
    screen.marks = QStringLiteral("0,-50,100");
    // The screen score placeholder is one the calculation should fill, unlike the same word inside
    // the answer.
    screen.text = ::element("bwmu7ops0", "bwmu4chicebwmu4chiceParis").trimmed() + "|S=__screen_score__";
    screen.answers = bw_answer_escape::escape(typed);
    // Maximum 100, minimum -50 and score -50 are what the unmatched answer earns, so the reported
    // score agrees with the calculated one.
    screen.reported = QStringLiteral("100,-50,-50");
    preview_run_record run;
    // Every word the calculation fills has a text to be filled with.
    make_run(run, {screen}, "<ob_results_text>" + filled_by + "</ob_results_text>");
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QString stored = run.passed_results_text + run.failed_results_text;
    // The second filling step, which works on the stored text. The typed words have to survive it
    // as well as the calculation before.
    calc.fill_result_texts(stored, run);
    QVERIFY2(!stored.contains("FILLED"), qPrintable(stored));
    // No pair of underscores may be left: those of the answer are stored as character references,
    // and the screen's own placeholder has been filled.
    QVERIFY2(!stored.contains("__"), qPrintable(stored));
    // As HTML it reads as typed.
    QCOMPARE(stored.replace("&#95;", "_"), "<b>" + typed + "</b>|S=-0.50");
    QCOMPARE(run.result.get_tag("warning"), QString());
    // The total follows the unmatched mark of -50, so the typed words did not change the scoring
    // either.
    QCOMPARE(run.result.get_tag("total"), QStringLiteral("-0.50"));
    QCOMPARE(logs.messages(), QStringList());
}

// No display is needed to run these tests, as the main function sets up a QCoreApplication.
QTEST_GUILESS_MAIN(tst_bw_exam_calc_element)
#include "tst_bw_exam_calc_element.moc"
