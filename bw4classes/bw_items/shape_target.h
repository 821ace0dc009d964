#pragma once

#include <QString>

// What a drag item's target row takes from one shape of the screen: read
// once for every drag item, not once per item.
struct shape_target
{
    QString sid;
    QString name;
    QString object_number;
    int left = 0;
    int top = 0;
    int width = 100;
    int height = 100;
};
