#pragma once

#include <QString>

// One target row of a drag item: a shape of the screen, whether it counts as
// a target and its mark in hundredths. left -2000 means no geometry yet.
struct drag_target_entry
{
    QString sid;
    QString label;
    double mark = 0;
    int state = 2;
    int left = -2000;
    int top = 0;
    int width = 0;
    int height = 0;
    bool found = false;
};
