#pragma once

#include <QString>

// One record of a screen's undo list: the change and what undoes it.
class screen_change
{
public:
    QString bwid;
    QString tag;
    QString data;
    QString undo_tag;
    QString undo_data;
    // This record ends one undo step.
    bool edit_point = false;
};
