// How the calculator reads its inputs: bounded numbers, element marks with
// the drag form, answer escapes and lists, and element removal.
#include "exam_calc_reading.h"

#include <QtTest>

// Checks the functions of exam_calc_reading one at a time, by passing texts and comparing what
// comes back. Numbers and marks are table-driven; answers and elements are checked in plain
// sequences, where later steps reuse variables that earlier ones have filled.
class tst_exam_calc_reading : public QObject
{
    Q_OBJECT

private slots:
    void hundredths_data();
    void hundredths();
    void element_marks_data();
    void element_marks();
    void answers();
    void take_element();
};

void tst_exam_calc_reading::hundredths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    QTest::newRow("whole") << "250" << true << qint64(250);
    QTest::newRow("negative") << "-50" << true << qint64(-50);
    QTest::newRow("upper bound") << "1000000000" << true << qint64(1000000000);
    QTest::newRow("lower bound") << "-1000000000" << true << qint64(-1000000000);
    // The bound of 1000000000 itself is accepted on both sides, and one step beyond is refused.
    QTest::newRow("above the bound") << "1000000001" << false << qint64(0);
    QTest::newRow("below the bound") << "-1000000001" << false << qint64(0);
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << false << qint64(0);
    // Amounts are whole hundredths already, so 7.50 has to come as 750 and a decimal point is
    // refused.
    QTest::newRow("decimal") << "7.5" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void tst_exam_calc_reading::hundredths()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    // Starts at 0, and the refused rows expect 0: a failed read must not leave part of a number
    // behind.
    qint64 read = 0;
    QCOMPARE(exam_calc_reading::read_hundredths(text, read), ok);
    QCOMPARE(read, value);
}

void tst_exam_calc_reading::element_marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("marks");

    QTest::newRow("plain") << "100,0,-50" << QList<qint64>{100, 0, -50};
    // A part that is empty, not a number or beyond the bound becomes 0 instead of being dropped,
    // so the marks after it keep their places.
    QTest::newRow("not numbers count 0") << "x,,5,2000000000" << QList<qint64>{0, 0, 5, 0};
    QTest::newRow("empty text is no marks") << "" << QList<qint64>{};
    // The marker bwdragdefault selects the drag form, which is split at bwdrg. The first part
    // gives its third comma field, 10; the others give the number before their first comma, 100
    // and -5.
    QTest::newRow("drag form") << "d1,bwdragdefault,10bwdrg100,t1)bwdrg-5,t2)" << QList<qint64>{10, 100, -5};
    // The first part has no third comma field, so it adds no mark, not even a 0.
    QTest::newRow("drag form, short first part") << "bwdragdefault7bwdrg100,t1" << QList<qint64>{100};
    // The marker is taken out before the numbers are read, so 30 and 1 convert although it is
    // attached to them.
    QTest::newRow("drag marker anywhere") << "a,b,30bwdragdefaultbwdrg1bwdragdefault" << QList<qint64>{30, 1};
}

void tst_exam_calc_reading::element_marks()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, marks);
    QCOMPARE(exam_calc_reading::element_marks(text), marks);
}

void tst_exam_calc_reading::answers()
{
    // The six words turn back.
    QCOMPARE(exam_calc_reading::unescape_answer(
                 "__bw_d_quote__a__bw_s_quote__b__bw_comma__c__bw_space__d__bw_plus__e__bw_return__f"),
             QStringLiteral("\"a'b,c d+e\nf"));
    // White space is trimmed and reduced to single blanks first. That brings the quotes to the
    // ends, where one is removed on each side.
    QCOMPARE(exam_calc_reading::clean_answer("  \"New \t York\"  "), QStringLiteral("New York"));
    QCOMPARE(exam_calc_reading::clean_answer("\"\"x\"\""), QStringLiteral("\"x\""));
    // A single quote is both the first and the last character, and must not be removed twice.
    QCOMPARE(exam_calc_reading::clean_answer("\""), QString());
    QCOMPARE(exam_calc_reading::answer_lists("[1,2],[a],[]"), (QStringList{"1,2", "a", ""}));
    // Brackets inside a list belong to the answer; the inner ] does not end the list.
    QCOMPARE(exam_calc_reading::answer_lists("[[x],y]"), (QStringList{"[x],y"}));
    // An empty text gives one empty list, not none.
    QCOMPARE(exam_calc_reading::answer_lists(""), QStringList{""});
}

void tst_exam_calc_reading::take_element()
{
    bw_tag_record record(QStringLiteral("<a>1</a>x<k>v</k>y<k>w</k>"));
    QString value;
    int position = -1;
    QVERIFY(exam_calc_reading::take_element(record, "k", value, position));
    QCOMPARE(value, QStringLiteral("v"));
    // The element stood behind <a>1</a>, 8 characters, and x, so at index 9. Only the first k is
    // taken; the second stays in the record.
    QCOMPARE(position, 9);
    QCOMPARE(record.data, QStringLiteral("<a>1</a>xy<k>w</k>"));

    bw_tag_record at_start(QStringLiteral("<k></k>rest"));
    QVERIFY(exam_calc_reading::take_element(at_start, "k", value, position));
    QCOMPARE(position, 0);
    // value still held v from the first call, so an empty element has to overwrite it.
    QCOMPARE(value, QString());

    bw_tag_record unclosed(QStringLiteral("<k>open"));
    // Without a closing tag nothing is taken, and the record must stay as it was.
    QVERIFY(!exam_calc_reading::take_element(unclosed, "k", value, position));
    QCOMPARE(unclosed.data, QStringLiteral("<k>open"));

    QString text;
    exam_calc_reading::append_element(text, "a", "1");
    exam_calc_reading::append_element(text, "b", "");
    QCOMPARE(text, QStringLiteral("<a>1</a>\n<b></b>\n"));
}

QTEST_APPLESS_MAIN(tst_exam_calc_reading)
#include "tst_exam_calc_reading.moc"
