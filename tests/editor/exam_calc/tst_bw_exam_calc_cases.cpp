// The shared scoring table (the browser runner runs it too): every element
// case through the calculator's element scoring, every screen case through a
// whole calculation whose reported scores are the table's.
#include "exam_calc_test_kit.h"

#include "bw_answer_escape.h"
#include "exam_calc_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// Runs the JSON scoring table through the calculator, one test row per table case. The _data slots
// turn a section of the table into rows, and the slot of the same name without the suffix rebuilds
// the calculator's input from the row: the helpers below write the parts, make_run assembles them
// and calculate_result fills the run that is then compared. elements() skips the run and calls the
// element scoring directly, while escapes() and answer_lists() test the escaping and reading
// functions by themselves. The slots share no state, as table() reads the file anew at each call.
class tst_bw_exam_calc_cases : public QObject
{
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void screens_data();
    void screens();
    void pass_rules_data();
    void pass_rules();
    void try_again_data();
    void try_again();
    void escapes_data();
    void escapes();
    void answer_lists_data();
    void answer_lists();

private:
    // Gives an empty object when the file cannot be opened or holds no JSON object, so callers see
    // a missing table as empty sections and not as an error.
    static QJsonObject table();
};

namespace
{
// Makes the base's scoring method and its result type reachable from the test, which can then
// score an element without a run around it.
class element_calc : public bw_exam_calc
{
public:
    using bw_exam_calc::element_score;
    using bw_exam_calc::score_element;
};

// Marks, limits and score triples go through here: the array 100, 0, -25 becomes "100,0,-25".
QString joined_numbers(const QJsonArray& numbers)
{
    QStringList parts;
    // Goes through a 64-bit number because QJsonValue::toInt() would give 0 for a value outside
    // the int range.
    for (const QJsonValue& n : numbers)
        parts << QString::number(n.toVariant().toLongLong());
    return parts.join(QLatin1Char(','));
}

// The element's option texts as the build puts them in the results text.
QString options_element(int type, const QJsonObject& e, int i)
{
    // Entry fields (4 to 9) take their texts from the case. Drags and menus get made-up ones
    // counted from the marks: with three marks a drag gets o1 and o2, its first mark having no
    // text, and a menu gets o0, o1 and o2.
    QStringList texts;
    const int marks = e.value("marks").toArray().size();
    if (type >= 4 && type <= 9)
    {
        for (const QJsonValue& v : e.value("options").toArray())
            texts << v.toString();
    }
    else if (type == 10 || type == 11)
    {
        // A drag lists one text per shape, a menu one per option with the
        // empty choice first.
        for (int k = type == 10 ? 1 : 0; k < marks; ++k)
            texts << QStringLiteral("o%1").arg(k);
    }
    else
    {
        // Other kinds have no option texts, so no element is written and the screen's text stays
        // as it is.
        return QString();
    }
    // The key ends in the element's position, which keeps the options of several elements in one
    // screen's text apart. The position must be the one the element is scored under.
    const QString key = QStringLiteral("bwmu7ops%1").arg(i);
    return QLatin1Char('<') + key + QLatin1Char('>') + texts.join(QStringLiteral("bwmu4chice")) + QLatin1String("</") +
           key + QLatin1Char('>');
}

// What the runner posts for a typed answer: a number answer the calculator
// could not read goes as none.
QString posted_of(int type, const QJsonObject& e)
{
    // A row can state the posted text itself, which then wins over the rules below.
    if (e.contains("posted"))
        return e.value("posted").toString();
    const QString answer = e.value("answer").toString();
    if (type != 8 && type != 9)
        return answer;
    // Keeps the characters a number of this kind can have, just to see whether they parse: "12.5
    // kg" leaves 12.5 for kind 8, and "3.5" leaves 35 for kind 9, which drops the point. "1-2"
    // stays "1-2" and does not parse, so it goes as none.
    QString digits;
    for (const QChar c : answer)
        if (QStringLiteral("0123456789-").contains(c) || (type == 8 && c == QLatin1Char('.')))
            digits += c;
    bool ok = false;
    digits.toDouble(&ok);
    // What is posted is the whole answer, not the filtered digits. A blank answer does not parse
    // either but is passed on unchanged.
    return ok || answer.trimmed().isEmpty() ? answer : QString();
}

// screens_info's pass rules of a table row, with a description per level.
QString rules_info(const QJsonArray& rules)
{
    // A rule marked missing keeps its id in rule_list but gets no record, so the calculator meets
    // an id that leads nowhere.
    QStringList ids;
    QString records;
    for (const QJsonValue& v : rules)
    {
        const QJsonObject rule = v.toObject();
        const QString id = rule.value("id").toString();
        ids << id;
        if (rule.value("missing").toBool())
            continue;
        records += element(id, element(QStringLiteral("cat"), QStringLiteral("0")) +
                                   element(QStringLiteral("rule_type"), QString::number(rule.value("rule_type").toInt())) +
                                   element(QStringLiteral("num"), QString::number(rule.value("num").toInt())) +
                                   element(QStringLiteral("comp"), QString::number(rule.value("comp").toInt())) +
                                   element(QStringLiteral("level"), QString::number(rule.value("level").toInt())) +
                                   element(QStringLiteral("try_again"), QString::number(rule.value("try_again").toInt())));
    }
    // The descriptions "Level 1" to "Level 3" let pass_rules() tell from the text which level's
    // entry was picked. An expected level outside 1 to 3 would find no description here.
    QString levels;
    for (int level = 1; level <= 3; ++level)
        levels += element(QStringLiteral("level_%1").arg(level),
                          element(QStringLiteral("result_description"), QStringLiteral("Level %1").arg(level)));
    return element(QStringLiteral("pass_rules"), element(QStringLiteral("rule_list"), ids.join(QLatin1Char(','))) + records) +
           element(QStringLiteral("pass_category"), levels);
}
}

QJsonObject tst_bw_exam_calc_cases::table()
{
    // BW_SCORING_CASES must expand to a string literal with the path of the table.
    QFile file(QStringLiteral(BW_SCORING_CASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void tst_bw_exam_calc_cases::elements_data()
{
    QTest::addColumn<QJsonObject>("element");
    const QJsonArray cases = table().value("elements").toArray();
    // An empty section still adds one row with an empty object, on which elements() fails with a
    // plain message. Without it a lost table would leave no row to report.
    if (cases.isEmpty())
        QTest::newRow("table not present") << QJsonObject();
    for (const QJsonValue& c : cases)
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::elements()
{
    QFETCH(QJsonObject, element);
    if (element.isEmpty())
        QFAIL("the shared scoring table has no cases");
    const int type = element.value("type").toInt();
    const QJsonObject expected = element.value("expected").toObject();
    // The 0 in the options key must match the element index 0 handed to score_element below, or
    // the option texts would not be found.
    bw_tag_record text(options_element(type, element, 0));
    element_calc calc;
    element_calc::element_score out;
    // The answer goes in unescaped here, as no answer list has to be split. screens() takes the
    // other road and escapes it.
    QVERIFY(calc.score_element(type, joined_numbers(element.value("marks").toArray()), posted_of(type, element), 0,
                               text, out));
    QCOMPARE(out.counted, expected.value("counted").toBool());
    // For an element that does not count the table's score, minimum and maximum are not compared.
    if (!out.counted)
        return;
    // The casts give both sides of QCOMPARE the same type.
    QCOMPARE(out.score, qint64(expected.value("score").toInt()));
    QCOMPARE(out.min, qint64(expected.value("min").toInt()));
    QCOMPARE(out.max, qint64(expected.value("max").toInt()));
}

void tst_bw_exam_calc_cases::screens_data()
{
    QTest::addColumn<QJsonObject>("screen");
    const QJsonArray cases = table().value("screens").toArray();
    if (cases.isEmpty())
        QTest::newRow("table not present") << QJsonObject();
    for (const QJsonValue& c : cases)
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::screens()
{
    QFETCH(QJsonObject, screen);
    if (screen.isEmpty())
        QFAIL("the shared scoring table has no cases");
    // Each list below uses the separator of its own level. Marks hold commas inside one element,
    // so elements are parted by bwelmk: two buttons give "100,0bwelmk100,0".
    screen_parts s;
    QStringList types, marks, names, answers;
    const QJsonArray elements = screen.value("elements").toArray();
    for (int i = 0; i < elements.size(); ++i)
    {
        const QJsonObject e = elements.at(i).toObject();
        const int type = e.value("type").toInt();
        types << QString::number(type);
        marks << joined_numbers(e.value("marks").toArray());
        names << QStringLiteral("e%1").arg(i);
        // Escaped before the join, since a comma typed by the candidate would otherwise split the
        // answer in two and shift the ones after it.
        answers << bw_answer_escape::escape(posted_of(type, e));
        s.text += options_element(type, e, i);
    }
    s.types = types.join(QLatin1Char(','));
    s.marks = marks.join(QStringLiteral("bwelmk"));
    s.names = names.join(QLatin1Char(','));
    s.answers = answers.join(QLatin1Char(','));
    s.limits = joined_numbers(screen.value("limits").toArray());
    const QJsonArray expected = screen.value("expected").toArray();
    // Reports the expected triple of maximum, minimum and score. The calculator works out its own
    // score from the elements, and a difference between the two would show up as a warning.
    s.reported = joined_numbers(expected);
    QStringList rules;
    for (const QJsonValue& r : screen.value("feedback").toArray())
    {
        const QJsonArray rule = r.toArray();
        // The table names the element by number; a negative number means no element and leaves the
        // field empty. A rule of 2, 1, 0, 0, 0, "A" becomes those four numbers, then e0, then A,
        // parted by bw8t.
        const int element = rule.at(4).toInt();
        rules << QStringList{QString::number(rule.at(0).toInt()), QString::number(rule.at(1).toInt()),
                             QString::number(rule.at(2).toInt()), QString::number(rule.at(3).toInt()),
                             element >= 0 ? QStringLiteral("e%1").arg(element) : QString(), rule.at(5).toString()}
                     .join(QStringLiteral("bw8t"));
    }
    s.feedback = rules.join(QStringLiteral("bwfb77"));
    // Gives the feedback texts a place to appear. Without rules the placeholder is left out.
    if (!rules.isEmpty())
        s.text += QStringLiteral("__all_feedback_text__");
    // The closing S marks the end of the screen's text. The checks below look for it to learn
    // whether the passed or the failed results text received the screen.
    s.text += QStringLiteral("S");

    preview_run_record run;
    make_run(run, {s});
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    // The calculator's own score agrees with the reported one: no warning.
    QVERIFY(run.result.get_tag("total").size() > 0);
    QCOMPARE(run.result.get_tag("warning"), QString());
    // Full marks after the limits file the screen as passed.
    const bool full = expected.at(2).toInt() == expected.at(0).toInt();
    QCOMPARE(run.passed_results_text.endsWith(QLatin1Char('S')), full);
    QCOMPARE(run.failed_results_text.endsWith(QLatin1Char('S')), !full);
    // The feedback texts the rules show, in rule order.
    if (screen.contains("expected_feedback"))
    {
        // make_run's feedback template puts each text in square brackets, so feedback texts of one
        // capital letter can be picked out again: "[B][A]" reads as BA.
        QString shown;
        const QRegularExpression text(QStringLiteral("\\[([A-Z])\\]"));
        auto it = text.globalMatch(run.passed_results_text + run.failed_results_text);
        while (it.hasNext())
            shown += it.next().captured(1);
        QCOMPARE(shown, screen.value("expected_feedback").toString());
    }
}

void tst_bw_exam_calc_cases::pass_rules_data()
{
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue& c : table().value("pass_rules").toArray())
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

// A run of one screen whose reported scores are the row's total.
void tst_bw_exam_calc_cases::pass_rules()
{
    QFETCH(QJsonObject, row);
    // Apart from the reported triple the screen keeps its default button, so the level depends on
    // the row's total and rules.
    screen_parts s;
    s.reported = joined_numbers(row.value("total").toArray());
    preview_run_record run;
    make_run(run, {s}, rules_info(row.value("rules").toArray()));
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    const int level = row.value("expected_level").toInt();
    QCOMPARE(run.result.get_tag(QStringLiteral("pass_level")), QString::number(level));
    QCOMPARE(run.result.get_tag(QStringLiteral("result_description")), QStringLiteral("Level %1").arg(level));
}

void tst_bw_exam_calc_cases::try_again_data()
{
    QTest::addColumn<QJsonObject>("row");
    // Rows of a list the page is told are the page's alone.
    for (const QJsonValue& c : table().value("try_again").toArray())
        if (c.toObject().contains("screens"))
            QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::try_again()
{
    QFETCH(QJsonObject, row);
    QList<screen_parts> screens;
    // One default screen per reported triple; the screen numbers are the positions, counted from
    // 0, and expected_list is written in these numbers.
    for (const QJsonValue& reported : row.value("screens").toArray())
    {
        screen_parts s;
        s.reported = joined_numbers(reported.toArray());
        screens << s;
    }
    preview_run_record run;
    make_run(run, screens, rules_info(row.value("rules").toArray()));
    bw_exam_calc calc;
    calc.calculate_result(false, run, user_record());
    QCOMPARE(run.failed_screen_list, row.value("expected_list").toString());
    // make_run starts the state at 1, so a calculation that left it alone would fail both ways: 2
    // stands for a retry on offer, 3 for none.
    QCOMPARE(run.try_again_state, row.value("expected_offer").toBool() ? 2 : 3);
}

void tst_bw_exam_calc_cases::escapes_data()
{
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue& c : table().value("escapes").toArray())
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

// The one table both ways, and read back as the calculation reads a posted answer.
void tst_bw_exam_calc_cases::escapes()
{
    QFETCH(QJsonObject, row);
    const QString answer = row.value("answer").toString();
    const QString escaped = row.value("escaped").toString();
    QCOMPARE(bw_answer_escape::escape(answer), escaped);
    // Most answers should come back as they were; a row whose answer reads back differently gives
    // that text in "back".
    QCOMPARE(exam_calc_reading::unescape_answer(escaped), row.value("back").toString(answer));
    // Posted answers sit inside the qalist element, where a bare angle bracket could be taken for
    // the start of a tag.
    QVERIFY(!escaped.contains(QLatin1Char('<')));
}

void tst_bw_exam_calc_cases::answer_lists_data()
{
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue& c : table().value("answer_lists").toArray())
        QTest::newRow(c.toObject().value("case").toString().toUtf8().constData()) << c.toObject();
}

void tst_bw_exam_calc_cases::answer_lists()
{
    QFETCH(QJsonObject, row);
    // The counts are handed over with the text, in table order.
    QList<int> counts;
    for (const QJsonValue& n : row.value("counts").toArray())
        counts << n.toInt();
    QStringList expected;
    for (const QJsonValue& list : row.value("expected").toArray())
    {
        QStringList answers;
        for (const QJsonValue& a : list.toArray())
            answers << a.toString();
        // The lists are compared as comma-joined strings, one per list: the answers 1 and 2 of one
        // list are expected as "1,2".
        expected << answers.join(QLatin1Char(','));
    }
    QCOMPARE(exam_calc_reading::answer_lists(row.value("text").toString(), counts), expected);
}

// Runs on a QCoreApplication, so no display is needed. The moc file has to be included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_bw_exam_calc_cases)
#include "tst_bw_exam_calc_cases.moc"
