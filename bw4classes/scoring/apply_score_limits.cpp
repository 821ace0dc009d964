/*
 * Applies a screen's limits to its maximum, minimum and score, then writes the result into the
 * results text. apply_score_limits raises the minimum first, then either lowers the maximum or
 * scales the score, and records each step in the outcome. fill_score_limit_placeholders reads only
 * those records, so it must be given the same limits the outcome was made with.
 */
#include "apply_score_limits.h"

#include "bw_tag_record.h"

#include <cmath>

namespace
{
// A double cut toward zero into 64 bits; false when the result does not fit
// (2^63 itself is the first double past the range).
bool cut_to_integer(double value, qint64& result)
{
    // Infinity and NaN are turned away first, since converting them to an integer is undefined.
    if (!std::isfinite(value))
        return false;
    const double truncated = std::trunc(value);
    // The bounds differ because -2^63 itself fits while 2^63 does not. The cut goes toward zero:
    // 2.9 gives 2 and -2.9 gives -2.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return false;
    result = static_cast<qint64>(truncated);
    return true;
}
}

score_limits_outcome apply_score_limits(qint64 max, qint64 min, qint64 score, int score_max_type, qint64 max_limit,
                                        qint64 min_limit)
{
    score_limits_outcome out;
    out.max = max;
    out.min = min;
    out.score = score;
    // Every change updates score, but only the first is recorded. If the floor raises 100 to 200
    // and scaling then halves it, score ends at 100 while adjusted_score stays 200.
    auto adjust = [&out](score_limits_outcome::e_adjustment kind, qint64 value) {
        if (out.first_adjustment == score_limits_outcome::not_adjusted)
        {
            out.first_adjustment = kind;
            out.adjusted_score = value;
        }
        out.score = value;
    };

    if (out.min < min_limit)
    {
        out.min = min_limit;
        out.min_limited = true;
        // The score is checked only when the minimum was raised: a minimum of -500, a floor of
        // -200 and a score of -300 give -200 for both.
        if (out.score < out.min)
            adjust(score_limits_outcome::raised_to_min, out.min);
    }
    if (score_max_type == 1)
    {
        // A limit at or above the maximum changes nothing. With a maximum of 1000, a limit of 800
        // and a score of 900, both end at 800.
        if (max_limit < out.max)
        {
            out.max = max_limit;
            out.max_limited = true;
            if (out.max < out.score)
                adjust(score_limits_outcome::limited_to_max, out.max);
        }
    }
    else if (score_max_type == 2)
    {
        // Guards the division, and leaves zero and negative scores as they are. A score of 750 out
        // of 1000 with a limit of 500 has a factor of 0.5 and becomes 375.
        if (out.max != 0 && out.score > 0)
        {
            const double factor = static_cast<double>(max_limit) / static_cast<double>(out.max);
            qint64 scaled = 0;
            if (!cut_to_integer(static_cast<double>(out.score) * factor, scaled))
            {
                out.out_of_range = true;
                // Returns before max and max_scaled are set, so the outcome still holds the state
                // after the floor.
                return out;
            }
            adjust(score_limits_outcome::scaled, scaled);
        }
        out.max_scaled = true;
        out.max = max_limit;
    }
    return out;
}

void fill_score_limit_placeholders(QString& text, const score_limits_outcome& outcome, qint64 max_limit,
                                   qint64 min_limit)
{
    // These markers are put into the text as they stand and are not resolved here.
    const QString limited = QStringLiteral("__limited_to__");
    const QString scaled = QStringLiteral("__scaled_to__");
    auto bold = [](qint64 value) {
        return QStringLiteral(" <b>") + bw_tag_record::hundredths_to_decimal(value) + QStringLiteral("</b>");
    };
    if (outcome.min_limited)
    {
        text.replace(QStringLiteral("__min_advice__"), limited);
        text.replace(QStringLiteral("__min_key_figure__"), bw_tag_record::hundredths_to_decimal(min_limit));
    }
    if (outcome.max_limited || outcome.max_scaled)
    {
        // The two flags come from different values of score_max_type, so at most one is set.
        text.replace(QStringLiteral("__score_advice__"), outcome.max_scaled ? scaled : limited);
        text.replace(QStringLiteral("__score_key_figure__"), bw_tag_record::hundredths_to_decimal(max_limit));
    }
    switch (outcome.first_adjustment)
    {
    case score_limits_outcome::raised_to_min:
    case score_limits_outcome::limited_to_max:
        text.replace(QStringLiteral("__adjusted_screen_score__"), limited + bold(outcome.adjusted_score));
        break;
    case score_limits_outcome::scaled:
        text.replace(QStringLiteral("__adjusted_screen_score__"), scaled + bold(outcome.adjusted_score));
        break;
    case score_limits_outcome::not_adjusted:
        break;
    }
}
