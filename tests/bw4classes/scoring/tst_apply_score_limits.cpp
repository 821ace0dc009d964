/*
 * Checks how a screen's maximum, minimum and score change under a floor and a limit or scale, and
 * which text then replaces the placeholders. Rows of input and expected output go through
 * apply_score_limits, and its outcome is handed to fill_score_limit_placeholders, so numbers and
 * wording are tested as one chain. A second table takes scaling to the edges of qint64, where a
 * product that does not fit must be reported and the score left alone.
 */
#include "apply_score_limits.h"

#include <QtTest>

#include <limits>

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, so renaming one of a pair cuts the test off from its rows.
class tst_apply_score_limits : public QObject
{
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void scaling_stays_in_range_data();
    void scaling_stays_in_range();
};

namespace
{
// Placeholders that survive in the expected text show that the outcome gave no reason to replace
// that part. The A part is replaced only when the score itself was adjusted, M when the minimum
// was raised, S when the maximum was changed.
const QString text_template =
    QStringLiteral("A:__adjusted_screen_score__|M:__min_advice__ __min_key_figure__|S:__score_advice__ __score_key_figure__");
}

void tst_apply_score_limits::limits_data()
{
    // Values are streamed into a row in the order of these columns and with exactly these types,
    // hence the qint64 casts. Marks are whole hundredths: 500 appears in the text as 5.00.
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<int>("score_max_type");
    QTest::addColumn<qint64>("max_limit");
    QTest::addColumn<qint64>("min_limit");
    QTest::addColumn<qint64>("new_max");
    QTest::addColumn<qint64>("new_min");
    QTest::addColumn<qint64>("new_score");
    QTest::addColumn<QString>("text");

    // The floor 0 lies above -500 and becomes the minimum; type 2 then scales the score by
    // 2000/1000, so 250 becomes 500.
    QTest::newRow("floor and scale")
        << qint64(1000) << qint64(-500) << qint64(250) << 2 << qint64(2000) << qint64(0) << qint64(2000) << qint64(0)
        << qint64(500) << "A:__scaled_to__ <b>5.00</b>|M:__limited_to__ 0.00|S:__scaled_to__ 20.00";
    QTest::newRow("limit caps the score to full marks")
        << qint64(1000) << qint64(0) << qint64(900) << 1 << qint64(800) << qint64(-999900) << qint64(800) << qint64(0)
        << qint64(800) << "A:__limited_to__ <b>8.00</b>|M:__min_advice__ __min_key_figure__|S:__limited_to__ 8.00";
    QTest::newRow("limit above the score only lowers the maximum")
        << qint64(1000) << qint64(0) << qint64(500) << 1 << qint64(800) << qint64(0) << qint64(800) << qint64(0)
        << qint64(500) << "A:__adjusted_screen_score__|M:__min_advice__ __min_key_figure__|S:__limited_to__ 8.00";
    QTest::newRow("limit not below the maximum changes nothing")
        << qint64(1000) << qint64(0) << qint64(1000) << 1 << qint64(1000) << qint64(0) << qint64(1000) << qint64(0)
        << qint64(1000) << text_template;
    // The floor lifts 50 to 100, then the limit cuts it to 80. The A text keeps the first
    // adjustment, 1.00, and the minimum of 100 stays above the maximum of 80.
    QTest::newRow("floor raises the score and the text shows the floor though the limit cuts further")
        << qint64(1000) << qint64(0) << qint64(50) << 1 << qint64(80) << qint64(100) << qint64(80) << qint64(100)
        << qint64(80) << "A:__limited_to__ <b>1.00</b>|M:__limited_to__ 1.00|S:__limited_to__ 0.80";
    // The score of -50 stays although it is below the minimum of 0: only a floor that raises the
    // minimum also lifts the score.
    QTest::newRow("floor below the minimum changes nothing")
        << qint64(1000) << qint64(0) << qint64(-50) << 0 << qint64(0) << qint64(-100) << qint64(1000) << qint64(0)
        << qint64(-50) << text_template;
    QTest::newRow("floor with a score already above it")
        << qint64(1000) << qint64(-200) << qint64(300) << 0 << qint64(0) << qint64(0) << qint64(1000) << qint64(0)
        << qint64(300) << "A:__adjusted_screen_score__|M:__limited_to__ 0.00|S:__score_advice__ __score_key_figure__";
    QTest::newRow("scale of a zero score: advice only")
        << qint64(1000) << qint64(0) << qint64(0) << 2 << qint64(500) << qint64(0) << qint64(500) << qint64(0)
        << qint64(0) << "A:__adjusted_screen_score__|M:__min_advice__ __min_key_figure__|S:__scaled_to__ 5.00";
    // The score stays at -100 instead of being halved to -50, while the maximum still drops to
    // 500. The floor equals the minimum, so the M part is untouched.
    QTest::newRow("scale of a negative score: advice only")
        << qint64(1000) << qint64(-500) << qint64(-100) << 2 << qint64(500) << qint64(-500) << qint64(500)
        << qint64(-500) << qint64(-100)
        << "A:__adjusted_screen_score__|M:__min_advice__ __min_key_figure__|S:__scaled_to__ 5.00";
    // With a maximum of 0 there is no factor to form, so the score stays at 100 and only the
    // maximum takes the new value.
    QTest::newRow("scale with a zero maximum")
        << qint64(0) << qint64(0) << qint64(100) << 2 << qint64(500) << qint64(0) << qint64(500) << qint64(0)
        << qint64(100) << "A:__adjusted_screen_score__|M:__min_advice__ __min_key_figure__|S:__scaled_to__ 5.00";
    // 200 * 100/300 is 66.67, and the fraction is dropped, not rounded up to 67.
    QTest::newRow("scale cuts toward zero")
        << qint64(300) << qint64(0) << qint64(200) << 2 << qint64(100) << qint64(0) << qint64(100) << qint64(0)
        << qint64(66) << "A:__scaled_to__ <b>0.66</b>|M:__min_advice__ __min_key_figure__|S:__scaled_to__ 1.00";
    // A whole-number 100/300 would be 0 and wipe out the score; the expected 1 needs a factor that
    // keeps its fraction.
    QTest::newRow("scale: the factor is formed first")
        << qint64(300) << qint64(0) << qint64(3) << 2 << qint64(100) << qint64(0) << qint64(100) << qint64(0)
        << qint64(1) << "A:__scaled_to__ <b>0.01</b>|M:__min_advice__ __min_key_figure__|S:__scaled_to__ 1.00";
    QTest::newRow("other types change nothing but the floor")
        << qint64(1000) << qint64(0) << qint64(900) << 3 << qint64(10) << qint64(0) << qint64(1000) << qint64(0)
        << qint64(900) << text_template;
}

void tst_apply_score_limits::limits()
{
    QFETCH(qint64, max);
    QFETCH(qint64, min);
    QFETCH(qint64, score);
    QFETCH(int, score_max_type);
    QFETCH(qint64, max_limit);
    QFETCH(qint64, min_limit);
    QFETCH(qint64, new_max);
    QFETCH(qint64, new_min);
    QFETCH(qint64, new_score);
    QFETCH(QString, text);

    const score_limits_outcome out = apply_score_limits(max, min, score, score_max_type, max_limit, min_limit);
    QCOMPARE(out.max, new_max);
    QCOMPARE(out.min, new_min);
    QCOMPARE(out.score, new_score);
    // A fresh copy for each row, because the placeholders are replaced in place.
    QString filled = text_template;
    fill_score_limit_placeholders(filled, out, max_limit, min_limit);
    QCOMPARE(filled, text);
}

void tst_apply_score_limits::scaling_stays_in_range_data()
{
    QTest::addColumn<qint64>("max");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<qint64>("max_limit");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("scaled");
    const qint64 big = std::numeric_limits<qint64>::max();
    // 10^10 * 10^9 is 10^19, above the qint64 maximum of about 9.22 * 10^18. In rows that do not
    // fit, scaled is a mere filler and is not compared.
    QTest::newRow("ten elements of 10^9 at maximum 1, limit 10^9") << qint64(1) << qint64(10000000000) << qint64(1000000000)
                                                                    << false << qint64(0);
    QTest::newRow("largest score times largest limit") << qint64(1) << big << big << false << qint64(0);
    QTest::newRow("largest score times the lowest limit")
        << qint64(1) << big << std::numeric_limits<qint64>::min() << false << qint64(0);
    QTest::newRow("10^18 still fits") << qint64(1) << qint64(1000000000) << qint64(1000000000) << true
                                      << qint64(1000000000000000000);
    // 1 * -2^63 is exactly the lowest qint64, so the range check must accept the bound itself.
    QTest::newRow("-2^63 is the last that fits") << qint64(1) << qint64(1) << std::numeric_limits<qint64>::min()
                                                 << true << std::numeric_limits<qint64>::min();
}

void tst_apply_score_limits::scaling_stays_in_range()
{
    QFETCH(qint64, max);
    QFETCH(qint64, score);
    QFETCH(qint64, max_limit);
    QFETCH(bool, fits);
    QFETCH(qint64, scaled);
    // Minimum and floor are both 0 and the scores are positive, so the floor cannot act and any
    // change comes from the scaling of type 2.
    const score_limits_outcome out = apply_score_limits(max, 0, score, 2, max_limit, 0);
    QCOMPARE(out.out_of_range, !fits);
    if (fits)
    {
        QCOMPARE(out.score, scaled);
        QCOMPARE(out.first_adjustment, score_limits_outcome::scaled);
    }
    else
    {
        // Nothing clamped stands in for the score.
        QCOMPARE(out.score, score);
        QCOMPARE(out.first_adjustment, score_limits_outcome::not_adjusted);
    }
}

QTEST_APPLESS_MAIN(tst_apply_score_limits)
#include "tst_apply_score_limits.moc"
