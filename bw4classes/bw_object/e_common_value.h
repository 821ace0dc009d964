#pragma once

#include <QMetaType>

// A geometry value passed between items, objects and screens: 1 to 4 set a
// value in pixels, 5 to 8 add a signed step to it.
enum e_common_value
{
    cv_left = 1,
    cv_top = 2,
    cv_width = 3,
    cv_height = 4,
    cv_left_delta = 5,
    cv_top_delta = 6,
    cv_width_delta = 7,
    cv_height_delta = 8
};

Q_DECLARE_METATYPE(e_common_value)
