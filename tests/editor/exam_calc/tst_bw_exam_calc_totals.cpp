// Totals, percentages, categories, pass rules, try again and the result
// texts' placeholders.
#include "exam_calc_test_kit.h"

#include <QtTest>

// Scores small runs built from screen_parts and checks what calculate_result writes into the run:
// the tagged result, the try-again state, the saved copies of a first attempt, and the ids and
// times. Score, maximum and minimum are reported in hundredths of a point; percentages follow from
// them, and the pass rules then compare either figure to choose a level and decide whether another
// attempt is offered. Filling the results texts is tested apart, as it needs nothing but the
// screens information.
class tst_bw_exam_calc_totals : public QObject
{
    Q_OBJECT

private slots:
    void percentages_data();
    void percentages();
    void categories();
    void rules_data();
    void rules();
    void try_again();
    void ids_and_times();
    void fill_result_texts_data();
    void fill_result_texts();

private:
    // One collector serves the whole class, so a test that compares messages exactly has to clear
    // it first.
    calc_log logs;
};

namespace
{
// The defaults give a rule without a note and without a say on trying again. A null comp leaves
// the tag out altogether, which is a different case from an empty one.
QString rule(const char* id, const char* cat, const char* type, const char* num, const char* comp, const char* level,
             const char* text = "", const char* try_again = "0")
{
    QString body = element("cat", cat) + element("rule_type", type) + element("num", num);
    if (comp)
        body += element("comp", comp);
    body += element("level", level) + element("text", text) + element("try_again", try_again);
    return element(id, body);
}

// One screen reported as 10.00 of 10.00 maximum, 6.00 scored: 60 %, in category k.
void make_rules_run(preview_run_record& run, const QString& rule_list, const QString& rules)
{
    screen_parts s;
    s.reported = QStringLiteral("1000,0,600");
    s.text = QStringLiteral("S");
    // Category k holds the run's single screen, so a category rule sees the same 60 % as a rule on
    // the whole score. Level 1 is the failing level that stands when no rule sets another.
    const QString info =
        element("screen_cats", element("cat", element("cat_name", "K") + element("cat_id", "k") + element("s_list", "0"))) +
        element("c_record", element("pass_rules", element("rule_list", rule_list) + rules) +
                                element("pass_category", element("level_1", element("pass", "0") +
                                                                                element("result_description", "Fail")) +
                                                             element("level_2", element("pass", "1") +
                                                                                element("result_description", "Pass")) +
                                                             element("level_3", element("pass", "1") +
                                                                                element("result_description", "Merit"))));
    make_run(run, {s}, info);
    run.user_display_name = QStringLiteral("Ann Lee");
}
}

void tst_bw_exam_calc_totals::percentages_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("percent");
    // The same percentage in hundredths, so 62.50 is 6250.
    QTest::addColumn<qint64>("percent_int");

    // A report reads maximum, minimum, score. Here 125 of 200 gives a total of 1.25 and 62.50 %.
    QTest::newRow("five eighths") << "200,0,125" << "1.25" << "62.50" << qint64(6250);
    // 100 of 300 is 33.333... %, and the digits past the second decimal are dropped. The negative
    // row further down gives -33.33, where rounding down would give -33.34.
    QTest::newRow("a third cut toward zero") << "300,0,100" << "1.00" << "33.33" << qint64(3333);
    QTest::newRow("negative total") << "200,0,-25" << "-0.25" << "-12.50" << qint64(-1250);
    QTest::newRow("negative cut toward zero") << "300,0,-100" << "-1.00" << "-33.33" << qint64(-3333);
    // The range between minimum and maximum is zero here, so the percentage is set to 0 instead of
    // dividing by it; the total still stands.
    QTest::newRow("maximum equals minimum") << "100,100,50" << "0.50" << "0.00" << qint64(0);
    // The percentage is the score's place between minimum and maximum: (0 + 100) of (100 + 100) is
    // 50 %, not 0 %.
    QTest::newRow("negative minimum") << "100,-100,0" << "0.00" << "50.00" << qint64(5000);
    // The fraction of a hundredth is cut before any sum is made: 7.5 counts as 7, so both the
    // total and the percentage come from 7.
    QTest::newRow("whole part of a decimal report") << "100,0,7.5" << "0.07" << "7.00" << qint64(700);
}

void tst_bw_exam_calc_totals::percentages()
{
    QFETCH(QString, reported);
    QFETCH(QString, total);
    QFETCH(QString, percent);
    QFETCH(qint64, percent_int);

    screen_parts s;
    s.reported = reported;
    preview_run_record run;
    make_run(run, {s});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QCOMPARE(run.result.get_tag("total"), total);
    QCOMPARE(run.result.get_tag("percent_str"), percent);
    // The default of -99 matches no row, so a missing tag can't pass for a real figure such as 0.
    QCOMPARE(run.result.get_tag_int("percent_int", -99), percent_int);
}

void tst_bw_exam_calc_totals::categories()
{
    screen_parts a;
    a.reported = QStringLiteral("100,0,50");
    screen_parts b;
    b.reported = QStringLiteral("200,0,200");
    screen_parts c;
    c.reported = QStringLiteral("100,-50,0");
    auto cat = [](const char* name, const char* id, const char* type, const char* screens) {
        return element("cat", element("cat_name", name) + element("cat_text", QString("t") + name) +
                                  element("cat_type", type) + element("cat_id", id) + element("s_list", screens));
    };
    // The three screens sum to 2.50 with a maximum of 4.00 and a minimum of -0.50, so the
    // percentage is 3.00 of 4.50, cut to 66.66.
    preview_run_record run;
    // Category B has type 2 and is absent from the expected record, while types 0 and 1 are
    // reported, although screen selection passes over type 1. In C's list the empty entry and "x"
    // are ignored: read as 0 they would add screen 0 and raise the score from 2.00 to 2.50. C's
    // percentage is (2.00 + 0.50) of 3.50, cut to 71.42.
    make_run(run, {a, b, c}, element("screen_cats", cat("A", "a", "0", "0,1") + cat("B", "b", "2", "0") +
                                                        cat("C", "c", "1", "1,,2,x")));
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QCOMPARE(run.result.get_tag("total"), QStringLiteral("2.50"));
    QCOMPARE(run.result.get_tag("percent_str"), QStringLiteral("66.66"));
    QCOMPARE(run.result.get_tag("categories"),
             QStringLiteral("<category><cat_name>A</cat_name>\n<cat_text>tA</cat_text>\n<cat_id>a</cat_id>\n"
                            "<cat_score>2.50</cat_score>\n<cat_max>3.00</cat_max>\n<cat_min>0.00</cat_min>\n"
                            "<cat_percent>83.33</cat_percent>\n<cat_percent_int>8333</cat_percent_int>\n</category>\n"
                            "<category><cat_name>C</cat_name>\n<cat_text>tC</cat_text>\n<cat_id>c</cat_id>\n"
                            "<cat_score>2.00</cat_score>\n<cat_max>3.00</cat_max>\n<cat_min>-0.50</cat_min>\n"
                            "<cat_percent>71.42</cat_percent>\n<cat_percent_int>7142</cat_percent_int>\n</category>\n"));

    preview_run_record plain;
    make_run(plain, {a});
    bw_exam_calc second;
    second.calculate_result(false, plain, user_record());
    // With no categories the tag is still written, just empty.
    QVERIFY(plain.result.data.contains(QStringLiteral("<categories></categories>\n")));
}

void tst_bw_exam_calc_totals::rules_data()
{
    QTest::addColumn<QString>("rule_list");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("state");

    QTest::newRow("no rules") << "" << "" << 1 << "0" << "Fail" << "" << 3;
    // Rules are looked up by the ids in rule_list. At 60 % r1 holds and gives level 2, while r2
    // asks for 80 and leaves that level alone.
    QTest::newRow("two levels, lower holds") << "r1,r2" << rule("r1", "0", "0", "50", "3", "2") + rule("r2", "0", "0", "80", "3", "3")
                                             << 2 << "1" << "Pass" << "" << 3;
    QTest::newRow("two levels, both hold") << "r1,r2" << rule("r1", "0", "0", "50", "3", "2") + rule("r2", "0", "0", "55", "3", "3")
                                           << 3 << "1" << "Merit" << "" << 3;
    QTest::newRow("none holds") << "r1" << rule("r1", "0", "0", "70", "3", "2") << 1 << "0" << "Fail" << "" << 3;
    struct comparison
    {
        const char* name;
        const char* comp;
        const char* holding;
        const char* failing;
    };
    // Each comparison code gets one number that holds and one that fails against 60, with the
    // score on the left: code 0 holds for 60 < 61 and fails for 60 < 60. Testing the boundary
    // itself separates "less" from "at most" and "greater" from "at least".
    const comparison comparisons[] = {{"less", "0", "61", "60"},    {"at most", "1", "60", "59"},
                                      {"greater", "2", "59", "60"}, {"at least", "3", "60", "61"},
                                      {"equal", "4", "60", "61"},   {"not equal", "5", "61", "60"}};
    for (const comparison& c : comparisons)
    {
        QTest::addRow("%s holds", c.name) << "r" << rule("r", "0", "0", c.holding, c.comp, "2") << 2 << "1" << "Pass" << ""
                                          << 3;
        QTest::addRow("%s fails", c.name) << "r" << rule("r", "0", "0", c.failing, c.comp, "2") << 1 << "0" << "Fail"
                                          << "" << 3;
    }
    // The number 0 makes this strict: 60 is greater than 0 and not equal to it, so a code that
    // fell back to "greater", "at least" or "not equal" would hold.
    QTest::newRow("unknown comparison never holds") << "r" << rule("r", "0", "0", "0", "6", "2") << 1 << "0" << "Fail" << "" << 3;
    QTest::newRow("missing comparison never holds") << "r" << rule("r", "0", "0", "0", nullptr, "2") << 1 << "0" << "Fail"
                                                    << "" << 3;
    // Rule type 1 compares points instead of the percentage, and its number is in whole points: 6
    // equals a score of 6.00, which was reported as 600.
    QTest::newRow("score rule in whole points") << "r" << rule("r", "0", "1", "6", "4", "2") << 2 << "1" << "Pass" << "" << 3;
    QTest::newRow("category rule") << "r" << rule("r", "k", "0", "60", "4", "3") << 3 << "1" << "Merit" << "" << 3;
    // Counting an unknown category as 0 % would make "at least 0" hold and give level 3, so the
    // rule has to be dropped instead.
    QTest::newRow("unknown category never holds") << "r" << rule("r", "zz", "0", "0", "3", "3") << 1 << "0" << "Fail" << ""
                                                  << 3;
    // A rule with level 0 that holds leaves the level as it was. Notes of holding rules are joined
    // in list order with a marker between them.
    QTest::newRow("level 0 adds its note only") << "r1,r2" << rule("r1", "0", "0", "50", "3", "2", "first") +
                                                                  rule("r2", "0", "0", "50", "3", "0", "second")
                                                << 2 << "1" << "Pass" << "firstbwsep62markersecond" << 3;
    // The level is kept even without a record for it, but pass falls back to 0 and the description
    // stays empty.
    QTest::newRow("missing level record") << "r" << rule("r", "0", "0", "50", "3", "7") << 7 << "0" << "" << "" << 3;
    // r1 is listed but has no record, and the scan stops there. r2 would hold at 60 % and give
    // level 2 with its note, so level 1 shows that it was not reached.
    QTest::newRow("empty rule ends the scan") << "r1,r2" << rule("r2", "0", "0", "50", "3", "2", "n") << 1 << "0" << "Fail"
                                              << "" << 3;
    // A try_again value of 1 makes an offer, which leaves the run in state 2; without one it ends
    // in state 3. Level 0 keeps the offer apart from the pass level.
    QTest::newRow("offer") << "r" << rule("r", "0", "0", "50", "3", "0", "", "1") << 1 << "0" << "Fail" << "" << 2;
    // A value of 2 takes an earlier offer back, and 0 leaves it as it stands. In the last row the
    // offer follows the withdrawal and wins, so the order of the rules decides.
    QTest::newRow("offer withdrawn") << "r1,r2" << rule("r1", "0", "0", "50", "3", "0", "", "1") +
                                                       rule("r2", "0", "0", "50", "3", "0", "", "2")
                                     << 1 << "0" << "Fail" << "" << 3;
    QTest::newRow("offer kept by a later rule without one")
        << "r1,r2" << rule("r1", "0", "0", "50", "3", "0", "", "1") + rule("r2", "0", "0", "50", "3", "2", "", "0") << 2
        << "1" << "Pass" << "" << 2;
    QTest::newRow("withdrawn offer made again") << "r1,r2" << rule("r1", "0", "0", "50", "3", "0", "", "2") +
                                                                  rule("r2", "0", "0", "50", "3", "0", "", "1")
                                                << 1 << "0" << "Fail" << "" << 2;
}

void tst_bw_exam_calc_totals::rules()
{
    QFETCH(QString, rule_list);
    QFETCH(QString, rules);
    QFETCH(int, level);
    QFETCH(QString, pass);
    QFETCH(QString, description);
    QFETCH(QString, notes);
    QFETCH(int, state);

    preview_run_record run;
    make_rules_run(run, rule_list, rules);
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // The default of -1 is no level in the table, so a missing tag fails the comparison.
    QCOMPARE(run.result.get_tag_int("pass_level", -1), qint64(level));
    QCOMPARE(run.result.get_tag("pass"), pass);
    QCOMPARE(run.result.get_tag("result_description"), description);
    QCOMPARE(run.result.get_tag("custom_result_note"), notes);
    QCOMPARE(run.try_again_state, state);
}

void tst_bw_exam_calc_totals::try_again()
{
    logs.clear();
    preview_run_record run;
    make_rules_run(run, QStringLiteral("r"), rule("r", "0", "0", "50", "3", "0", "", "1"));
    run.start_time = 20260101120000;
    bw_exam_calc calc;
    QCOMPARE(calc.calculate_result(false, run, user_record()), QString());
    QCOMPARE(run.try_again_state, 2);
    // While an offer is open the run is not over, so no end time is set and the result carries 0
    // for it.
    QCOMPARE(run.end_time, qint64(0));
    const QString ruid = run.ruid;
    QVERIFY(ruid.startsWith(QStringLiteral("r-")));
    // The prefix "r-" is followed by 36 characters, the length of a UUID written with hyphens.
    QCOMPARE(ruid.size(), 2 + 36);
    // The saved result stops before the times.
    QCOMPARE(run.result.data, run.saved_result.data + element("start_time", "20260101120000") + element("end_time", "0"));
    QCOMPARE(run.saved_run_data.data, run.run_data.data);
    // Filed by its own score (full marks) though reported short of them.
    QCOMPARE(run.saved_passed_results_text, QStringLiteral("S"));
    QCOMPARE(run.saved_failed_results_text, QStringLiteral(""));
    // Screen 0 is on the failed list although its text is filed as passed, so the two must not be
    // derived from each other.
    QCOMPARE(run.saved_failed_screen_list, QStringLiteral("0"));
    // The user record passed in is empty, so the name in this message comes from the run's
    // user_display_name.
    QCOMPARE(logs.messages(), QStringList{"user|0|Try again offered as an option for Ann Lee. Screen list: 0. Total: "
                                          "6.00. Max: 10.00. Min: 0.00. Percent: 60.00. At point where try again "
                                          "offered."});

    // The second attempt ends the run whatever the rules say, and keeps its id.
    run.run_data.data.replace(QStringLiteral("[1000,0,600]"), QStringLiteral("[1000,0,1000]"));
    // The rule still holds at 100 % and would offer again, but the run enters in state 2 and
    // leaves in state 3. The first attempt stays readable in the saved records while the result is
    // overwritten, hence totals of 6.00 and 10.00.
    bw_exam_calc second;
    second.calculate_result(false, run, user_record());
    QCOMPARE(run.try_again_state, 3);
    QCOMPARE(run.ruid, ruid);
    QCOMPARE(run.result.get_tag("ruid"), ruid);
    QCOMPARE(run.result.get_tag("total"), QStringLiteral("10.00"));
    QCOMPARE(run.saved_result.get_tag("total"), QStringLiteral("6.00"));
    // The run ended with no end time set, so the clock supplied one as fourteen digits, year
    // first. The lower bound needs a machine clock that is not behind it.
    QVERIFY(run.end_time >= 20260101000000);
    QCOMPARE(QString::number(run.end_time).size(), 14);

    // A run scored from state 0 ends at once too.
    preview_run_record fresh;
    make_rules_run(fresh, QStringLiteral("r"), rule("r", "0", "0", "50", "3", "0", "", "1"));
    fresh.try_again_state = 0;
    bw_exam_calc third;
    third.calculate_result(false, fresh, user_record());
    QCOMPARE(fresh.try_again_state, 3);
}

void tst_bw_exam_calc_totals::ids_and_times()
{
    preview_run_record run;
    make_rules_run(run, {}, {});
    // The result's cid and content_version are read from the screens information, so both are
    // added there.
    run.screens_info.data.prepend(element("bwid", "c-1") + element("content_version", "4"));
    run.end_time = 20260102030405;
    run.completer_set = true;
    run.completer = QStringLiteral("Proctor");
    run.completer_uid = QStringLiteral("u-proctor");
    run.pause_info.data = QStringLiteral("<p>1</p>");
    user_record user;
    user.bwid = QStringLiteral("u-candidate");
    bw_exam_calc calc;
    // With a completer set, the completer's id takes the place of the user's, in the return value
    // as well as in the uid tag.
    QCOMPARE(calc.calculate_result(true, run, user), QStringLiteral("u-proctor"));
    QCOMPARE(run.result.get_tag("completer"), QStringLiteral("Proctor"));
    QCOMPARE(run.result.get_tag("uid"), QStringLiteral("u-proctor"));
    QCOMPARE(run.result.get_tag("cid"), QStringLiteral("c-1"));
    QCOMPARE(run.result.get_tag("content_version"), QStringLiteral("4"));
    QCOMPARE(run.result.get_tag("timed_out"), QStringLiteral("1"));
    // An end time that is already set is kept, even for a timed-out run.
    QCOMPARE(run.result.get_tag("end_time"), QStringLiteral("20260102030405"));
    // The pause information comes last, after the times, and its inner tags are copied as they
    // are.
    QVERIFY(run.result.data.endsWith(element("pause_info", "<p>1</p>")));

    // Timed out, the end time stays unset; the user's id is the candidate's.
    preview_run_record timed;
    make_rules_run(timed, {}, {});
    bw_exam_calc second;
    QCOMPARE(second.calculate_result(true, timed, user), QStringLiteral("u-candidate"));
    QCOMPARE(timed.end_time, qint64(0));
    QVERIFY(!timed.result.data.contains(QStringLiteral("<completer>")));
    // Optional tags are left out completely when the run has no value for them, unlike the
    // categories tag.
    QVERIFY(!timed.result.data.contains(QStringLiteral("<pause_info>")));
}

void tst_bw_exam_calc_totals::fill_result_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filled");

    QTest::newRow("no placeholders") << "plain <b>text</b>" << "plain <b>text</b>";
    QTest::newRow("every placeholder")
        << "__screen_score_mismatch__|__selected__|__true_selected__|__false_selected__|__not_selected__|__no_answer__|"
           "__minimum__|__limited_to__|__scaled_to__|__confidence_text__|__not_rated__|__minutes__|__seconds__"
        << "MM|SEL|TS|FS|NS|NA|MIN|LT|ST|CT|NR|m|s";
    QTest::newRow("every occurrence") << "__minutes__ __minutes__" << "m m";
    // A key that is absent from the texts removes its placeholder, so no raw "__limited_to__" is
    // left in the output.
    QTest::newRow("missing key replaced by nothing") << "a__limited_to__b" << "ab";
    QTest::newRow("case-sensitive") << "__Selected__" << "__Selected__";
}

void tst_bw_exam_calc_totals::fill_result_texts()
{
    QFETCH(QString, text);
    QFETCH(QString, filled);

    // "limited_to" is there only where the row shows it.
    const QString limited = filled.contains(QStringLiteral("LT")) ? element("limited_to", "LT") : QString();
    preview_run_record run;
    // Several placeholders don't use the key of their own name: "selected" takes selected_bold and
    // "not_selected" takes not_selected_italic, while "no_answer" takes the plain key. The two
    // entries valued "wrong" are decoys that would show up if the neighbouring key were read.
    run.screens_info.data = element(
        "ob_results_text",
        element("screen_score_mismatch", "MM") + element("selected_bold", "SEL") + element("selected", "wrong") +
            element("true_selected_bold", "TS") + element("false_selected_bold", "FS") +
            element("not_selected_italic", "NS") + element("no_answer_italic", "wrong") + element("no_answer", "NA") +
            element("minimum", "MIN") + limited + element("scaled_to", "ST") + element("confidence_text", "CT") +
            element("not_rated", "NR") + element("minutes", "m") + element("seconds", "s"));
    bw_exam_calc calc;
    // The text is changed in place, so the fetched local variable is both input and output.
    calc.fill_result_texts(text, run);
    QCOMPARE(text, filled);
}

QTEST_GUILESS_MAIN(tst_bw_exam_calc_totals)
#include "tst_bw_exam_calc_totals.moc"
