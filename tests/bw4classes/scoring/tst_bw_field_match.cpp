/*
 * Checks how a typed answer is matched against a list of accepted entries and which entry's mark
 * counts. Three parts are tested apart: normalise tidies white space, read_number pulls a number
 * out of loose text, and match compares an answer with the entries by field type. The match test
 * builds its answer with answer_of and not with read_number, so the rows for one do not depend on
 * the other. Each test reads its rows from the slot of the same name ending in _data.
 */
#include "bw_field_match.h"

#include <QtTest>

// Qt Test keeps column values by meta-type, so the enum has to be declared before addColumn and
// QFETCH use it, and outside any namespace.
Q_DECLARE_METATYPE(e_entry_choice)

class tst_bw_field_match : public QObject
{
    Q_OBJECT

private slots:
    void match_data();
    void match();
    void normalise_data();
    void normalise();
    void read_number_data();
    void read_number();
};

namespace
{
// These numbers go to match as its field type. They run from 0 to 5 without a gap, which is why a
// later row uses 6 as the first value outside the range.
constexpr int flexible = 0;
constexpr int exact = 1;
constexpr int flexible_no_spaces = 2;
constexpr int exact_no_spaces = 3;
constexpr int integer = 4;
constexpr int real = 5;

// An answer as the editor's own checking reads it: the number is the whole
// text read as a floating-point number.
field_answer answer_of(const QString& text)
{
    field_answer answer;
    answer.text = text;
    answer.number = text.toDouble(&answer.has_number);
    return answer;
}
}

void tst_bw_field_match::match_data()
{
    QTest::addColumn<int>("field_type");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<qint64>>("marks");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<e_entry_choice>("choice");
    // The mark that stands when no entry counts; the expected index is then -1 and the expected
    // mark is this value unchanged.
    QTest::addColumn<qint64>("start_mark");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("mark");

    // The two choices differ only in the hurdle for the first match. With first_then_higher it
    // counts whatever its mark, and later matches must beat it; with above_score it must already
    // beat the start mark.
    const auto first = e_entry_choice::first_then_higher;
    const auto above = e_entry_choice::above_score;
    const QStringList paris_both{"Paris", "paris"};
    const QList<qint64> marks_100_50{100, 50};

    // Case is ignored, so "PARIS" fits both entries. Index 0 with 100 is kept because the later 50
    // is not higher.
    QTest::newRow("exact: higher earlier entry taken, lower one not tried")
        << exact << paris_both << marks_100_50 << "PARIS" << first << qint64(0) << 0 << qint64(100);
    QTest::newRow("exact: same under the calculator's choice")
        << exact << paris_both << marks_100_50 << "PARIS" << above << qint64(20) << 0 << qint64(100);
    // Exact allows no missing character, and a negative start mark of -30 must come back as it is,
    // not raised to 0.
    QTest::newRow("exact: no match keeps the start mark")
        << exact << paris_both << marks_100_50 << "Pari" << above << qint64(-30) << -1 << qint64(-30);
    QTest::newRow("exact no spaces: same rule")
        << exact_no_spaces << QStringList{"London"} << QList<qint64>{100} << "LONDON" << above << qint64(0) << 0
        << qint64(100);

    const QStringList paris{"Paris"};
    const QList<qint64> one_mark{100};
    struct text_case
    {
        const char* name;
        int type;
        QStringList entries;
        const char* answer;
        bool matches;
    };
    // Flexible matching forgives one missing, extra or wrong character, but the first character
    // must be right. "Parris" has one extra and passes; "Parsi" has two wrong places, since a swap
    // is not counted as one slip. A leading [CS] makes case count: "PAris" then has one wrong
    // character and still passes in a flexible field, while "pARis" fails on its first.
    const text_case text_cases[] = {
        {"flexible: one missing at the end", flexible, paris, "Pari", true},
        {"flexible: one extra", flexible, paris, "Parris", true},
        {"flexible: one extra at the end", flexible, paris, "Pariss", true},
        {"flexible: one wrong", flexible, paris, "Pbris", true},
        {"flexible: one wrong near the end", flexible, paris, "Parjs", true},
        {"flexible: case ignored", flexible, paris, "paris", true},
        {"flexible: first character missing", flexible, paris, "aris", false},
        {"flexible: first character extra", flexible, paris, "XParis", false},
        {"flexible: first character wrong", flexible, paris, "Xaris", false},
        {"flexible: first character wrong (B)", flexible, paris, "Baris", false},
        {"flexible: two missing", flexible, paris, "Pa", false},
        {"flexible: two swapped", flexible, paris, "Parsi", false},
        {"flexible: two wrong", flexible, paris, "Pbrjs", false},
        {"flexible: one-character entry, extra after it", flexible, {"a"}, "ab", true},
        {"flexible: two-character entry, first kept", flexible, {"ab"}, "a", true},
        {"flexible: two-character entry, first dropped", flexible, {"ab"}, "b", false},
        {"flexible: one-character texts differ", flexible, {"a"}, "b", false},
        {"flexible no spaces: same rules", flexible_no_spaces, paris, "Parjs", true},
        {"flexible [CS]: one wrong after the first", flexible, {"[CS]Paris"}, "PAris", true},
        {"flexible [CS]: case of the first differs", flexible, {"[CS]Paris"}, "paris", false},
        {"flexible [CS]: case differs twice", flexible, {"[CS]Paris"}, "pARis", false},
        {"flexible [CS] alone: nothing to match", flexible, {"[CS]"}, "a", false},
        {"exact [CS]: same case", exact, {"[CS]Paris"}, "Paris", true},
        {"exact [CS]: other case", exact, {"[CS]Paris"}, "paris", false},
        {"exact [CS]: prefix is not part of the answer", exact, {"[CS]Paris"}, "[CS]Paris", false},
        {"exact: [CS] inside is plain text, case ignored", exact, {"The [CS]Paris"}, "the [cs]paris", true},
        {"exact: lower case of non-ASCII", exact, {"ÉCOLE"}, "école", true},
        // Qt lowers a capital sigma to the medial form everywhere.
        {"exact: no final-sigma rule", exact, {"ΟΔΟΣ"}, "οδος", false},
        {"exact: sigma lowered alike", exact, {"ΟΔΟΣ"}, "οδοσ", true},
        {"exact: empty entry passed over", exact, {""}, "x", false},
    };
    // The single entry is worth 100 against a start mark of 0, so under above_score a match always
    // clears the hurdle and the row tests the text comparison alone.
    for (const text_case& c : text_cases)
        QTest::newRow(c.name) << c.type << c.entries << QList<qint64>{100} << QString::fromUtf8(c.answer) << above
                              << qint64(0) << (c.matches ? 0 : -1) << qint64(c.matches ? 100 : 0);

    // The DP2 entry asks for the value 3.5 written with two decimal places, the other for any
    // value from 3 to 4. "3.50" fits both and takes the higher 100; "3.5" fits only the range and
    // gets 50. As numbers the two answers are equal, so the places have to come from the text.
    const QStringList dp_and_range{"DP2:3.5", "3-4"};
    const QList<qint64> dp_marks{100, 50};
    struct number_case
    {
        const char* name;
        int type;
        QStringList entries;
        QList<qint64> marks;
        const char* answer;
        int index;
    };
    // DP0 needs the point itself, so "7." passes and "7" does not. In "-5--1" the first minus is a
    // sign, the second separates and the third is a sign again, giving -5 to -1 with both ends
    // included. Bounds may stand in reverse order: 15 lies within "20-10". A malformed entry, such
    // as "3-x" or one with two colons, matches nothing, even where part of it would fit the
    // answer.
    const number_case number_cases[] = {
        {"real: two places take the DP entry", real, dp_and_range, dp_marks, "3.50", 0},
        {"real: one place only the range", real, dp_and_range, dp_marks, "3.5", 1},
        {"real: whole number in the range", real, dp_and_range, dp_marks, "4", 1},
        {"real: lone minus reads no number", real, dp_and_range, dp_marks, "-", -1},
        {"real: DP0 with a point", real, {"DP0:7"}, {100}, "7.", 0},
        {"real: DP0 without a point", real, {"DP0:7"}, {100}, "7", -1},
        {"real: DP range, two places inside", real, {"DP2:3.5-4"}, {100}, "3.75", 0},
        {"real: DP range, upper end", real, {"DP2:3.5-4"}, {100}, "4.00", 0},
        {"real: DP range, one place", real, {"DP2:3.5-4"}, {100}, "3.8", -1},
        {"real: DP range, outside", real, {"DP2:3.5-4"}, {100}, "4.50", -1},
        {"real: negative DP sets no places", real, {"DP-1:3.5"}, {100}, "3.5", 0},
        {"real: DP without a colon", real, {"DP2"}, {100}, "2", -1},
        {"real: DP places not a number", real, {"DPx:3"}, {100}, "3", -1},
        {"real: DP with two colons", real, {"DP1:2:3"}, {100}, "2.0", -1},
        {"real: negative range, low end", real, {"-5--1"}, {100}, "-5", 0},
        {"real: negative range, inside", real, {"-5--1"}, {100}, "-3", 0},
        {"real: negative range, high end", real, {"-5--1"}, {100}, "-1", 0},
        {"real: negative range, outside", real, {"-5--1"}, {100}, "-0.5", -1},
        {"real: negative number", real, {"-5"}, {100}, "-5", 0},
        {"real: reversed range", real, {"20-10"}, {100}, "15", 0},
        {"real: range with a bad bound", real, {"3-x"}, {100}, "3", -1},
        {"real: entry simplified", real, {"  12  "}, {100}, "12", 0},
        {"real: entry not a number", real, {"twelve"}, {100}, "12", -1},
        {"integer: equal", integer, {"12"}, {100}, "12", 0},
        {"integer: other", integer, {"12"}, {100}, "13", -1},
    };
    // The expected mark is looked up from the expected index, so a row cannot name an entry and a
    // mark that do not belong together.
    for (const number_case& c : number_cases)
        QTest::newRow(c.name) << c.type << c.entries << c.marks << QString::fromUtf8(c.answer) << first << qint64(0)
                              << c.index << (c.index >= 0 ? c.marks.at(c.index) : qint64(0));

    // Which entry counts.
    QTest::newRow("editor: the first match counts even below the unmatched mark")
        << real << QStringList{"7"} << QList<qint64>{0} << "7" << first << qint64(20) << 0 << qint64(0);
    // Same entry, answer and start mark as the row before, with the other choice: 0 does not
    // exceed 20, so index -1 and the mark 20 remain.
    QTest::newRow("calculator: a match not above the unmatched mark does not count")
        << real << QStringList{"7"} << QList<qint64>{0} << "7" << above << qint64(20) << -1 << qint64(20);
    QTest::newRow("calculator: a match equal to the unmatched mark does not count")
        << exact << QStringList{"a"} << QList<qint64>{20} << "a" << above << qint64(20) << -1 << qint64(20);
    // The search does not stop at the first match: 500 at index 1 replaces 200 at index 0.
    QTest::newRow("both: higher later match wins (editor)")
        << exact << QStringList{"a", "A"} << QList<qint64>{200, 500} << "a" << first << qint64(0) << 1 << qint64(500);
    QTest::newRow("both: higher earlier match wins (calculator)")
        << exact << QStringList{"a", "A"} << QList<qint64>{500, 200} << "a" << above << qint64(0) << 0 << qint64(500);
    // A later match replaces an earlier one only with a strictly higher mark, so a tie stays at
    // index 0.
    QTest::newRow("editor: equal marks keep the earlier")
        << exact << QStringList{"a", "A"} << QList<qint64>{100, 100} << "a" << first << qint64(0) << 0 << qint64(100);
    // Entries and marks are paired by position. If the empty entry were removed first, "x" would
    // move to index 0 and wrongly earn 300 instead of 100.
    QTest::newRow("empty entries keep their positions")
        << exact << QStringList{"", "x"} << QList<qint64>{300, 100} << "x" << above << qint64(0) << 1 << qint64(100);
    // The start mark is 5 and not 0, so the row also shows that an unknown type hands it back
    // unchanged.
    QTest::newRow("field type outside 0..5 takes nothing")
        << 6 << QStringList{"x"} << QList<qint64>{100} << "x" << first << qint64(5) << -1 << qint64(5);
    // "x" would match at index 1, but there is no mark at that position; the search must end with
    // the shorter list and not read past it.
    QTest::newRow("more entries than marks: the rest ignored")
        << exact << QStringList{"y", "x"} << QList<qint64>{100} << "x" << first << qint64(0) << -1 << qint64(0);
}

void tst_bw_field_match::match()
{
    QFETCH(int, field_type);
    QFETCH(QStringList, entries);
    QFETCH(QList<qint64>, marks);
    QFETCH(QString, answer);
    QFETCH(e_entry_choice, choice);
    QFETCH(qint64, start_mark);
    QFETCH(int, index);
    QFETCH(qint64, mark);

    const field_entry_match taken =
        bw_field_match::match(field_type, entries, marks, answer_of(answer), choice, start_mark);
    QCOMPARE(taken.index, index);
    QCOMPARE(taken.mark, mark);
    // Index 0 is a valid match, so matched() has to agree with index >= 0 and not with index being
    // non-zero.
    QCOMPARE(taken.matched(), index >= 0);
}

void tst_bw_field_match::normalise_data()
{
    // Plain literals can be streamed into a QString column because Qt Test converts them when the
    // column has that type.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");

    QTest::newRow("spaces only") << "   " << "";
    QTest::newRow("inner runs") << "  New   York " << "New York";
    // A run counts as one gap whatever it is made of: two tabs, or a carriage return and line
    // feed, each become a single space.
    QTest::newRow("tabs and line breaks") << "a\t\tb\r\nc" << "a b c";
    // Built from character codes because these characters cannot be told apart, or seen at all, in
    // the source. The + binds tighter than <<, so each sum arrives as one value.
    QTest::newRow("next line is white space") << QString("a") + QChar(0x85) + "b" << "a b";
    QTest::newRow("no-break space is white space") << QString("a") + QChar(0xa0) + "b" << "a b";
    QTest::newRow("byte-order mark is not") << QString("a") + QChar(0xfeff) + "b" << QString("a") + QChar(0xfeff) + "b";
}

void tst_bw_field_match::normalise()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QCOMPARE(bw_field_match::normalise(text), normalised);
}

void tst_bw_field_match::read_number_data()
{
    QTest::addColumn<QString>("text");
    // Decides whether a point is kept. "1.5" gives 1.5 only for a real field; for an integer the
    // point is dropped and the digits close up to 15.
    QTest::addColumn<bool>("real");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << "15" << false << true << 15.0;
    QTest::newRow("minus sign kept") << "-3" << false << true << -3.0;
    QTest::newRow("real with minus sign") << "-2.5" << true << true << -2.5;
    QTest::newRow("point of an integer dropped") << "1.5" << false << true << 15.0;
    QTest::newRow("letters and blanks dropped") << "about 15 m" << false << true << 15.0;
    // A comma is dropped even for a real field, so "3,5" reads as 35 and not as 3.5.
    QTest::newRow("comma dropped") << "3,5" << true << true << 35.0;
    QTest::newRow("plus dropped") << "+4" << false << true << 4.0;
    QTest::newRow("leading point") << ".5" << true << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << true << 5.0;
    // Minus signs are kept where they stand, so "5-" and "--5" reach the conversion as they are
    // and fail instead of reading as 5 or -5.
    QTest::newRow("minus behind") << "5-" << false << false << 0.0;
    QTest::newRow("two minus signs") << "--5" << false << false << 0.0;
    QTest::newRow("minus alone") << "-" << true << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << true << false << 0.0;
    QTest::newRow("no digit") << "five" << false << false << 0.0;
    // 400 nines are close to 10^400, while a double ends near 1.8 * 10^308; the overflow must be
    // reported as a failure, not returned as infinity.
    QTest::newRow("beyond a double") << QString(400, QLatin1Char('9')) << false << false << 0.0;
}

void tst_bw_field_match::read_number()
{
    QFETCH(QString, text);
    QFETCH(bool, real);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double number = 0;
    // The return value reports success and the number comes back through the last argument. It is
    // compared only on success, so the 0.0 in failing rows is a filler and says nothing about what
    // number then holds.
    QCOMPARE(bw_field_match::read_number(text, real, number), ok);
    if (ok)
        QCOMPARE(number, value);
}

// Runs the tests without creating an application object. The moc output is included below because
// the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(tst_bw_field_match)
#include "tst_bw_field_match.moc"
