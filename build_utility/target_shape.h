#pragma once

#include <QString>

// A shape of a screen that drag items may be dropped on.
struct target_shape
{
    QString id; // as in the object list, not shortened
    QString left;
    QString top;
    QString width;
    QString height;
    QString name;
};
