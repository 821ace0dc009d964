#pragma once

#include <QString>
#include <QtGlobal>

// What the limits of a screen did to its maximum, minimum and score, in the
// order they apply: the minimum floor first, then the limit or the scaling.
struct score_limits_outcome
{
    enum e_adjustment
    {
        not_adjusted = 0,
        raised_to_min = 1,   // the score was below the floor
        limited_to_max = 2,  // the score was above the limited maximum
        scaled = 3           // the score was scaled to the new maximum
    };

    qint64 max = 0;
    qint64 min = 0;
    qint64 score = 0;
    // The minimum was raised to min_limit.
    bool min_limited = false;
    // score_max_type 1 and the maximum was lowered to max_limit.
    bool max_limited = false;
    // score_max_type 2: the maximum became max_limit (whether or not the
    // score itself could be scaled).
    bool max_scaled = false;
    // The first adjustment of the score and the score it gave; a results text
    // shows only that one.
    e_adjustment first_adjustment = not_adjusted;
    qint64 adjusted_score = 0;
    // The scaled score does not fit 64 bits: nothing after the floor was
    // applied and the caller abandons its calculation.
    bool out_of_range = false;
};

// score_max_type: 0 none, 1 limit, 2 scale; other values change nothing but
// the floor. All values in hundredths. Scaling is score * (max_limit / max) in
// floating point, cut toward zero, only when max is not 0 and score above 0;
// a scaled score beyond 64 bits sets out_of_range instead of being clamped.
score_limits_outcome apply_score_limits(qint64 max, qint64 min, qint64 score, int score_max_type, qint64 max_limit,
                                        qint64 min_limit);

// The calculator's results text: fills "__min_advice__", "__min_key_figure__",
// "__score_advice__", "__score_key_figure__" and "__adjusted_screen_score__" as
// far as the outcome says, every occurrence; the rest are left for the caller.
void fill_score_limit_placeholders(QString& text, const score_limits_outcome& outcome, qint64 max_limit,
                                   qint64 min_limit);
