#pragma once

#include <QString>

// A screen's limits (max, min, score_max_type, max_limit, min_limit), or one
// scored element (max, min, score, name). Hundredths throughout.
struct screen_limits
{
    int max = 0;
    int min = 0;
    int score_max_type = 0;
    int max_limit = 0;
    int min_limit = 0;
    int score = 0;
    QString name;
};
