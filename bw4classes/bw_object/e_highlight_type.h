#pragma once

#include <QMetaType>

// The frame an item draws about itself.
enum e_highlight_type
{
    highlight_red = 1,        // pen width 3
    highlight_dark_green = 2, // width 3: drag target with a positive mark
    highlight_magenta = 3,    // width 1: any other drag target
    highlight_blue = 4        // width 1: all objects shown
};

Q_DECLARE_METATYPE(e_highlight_type)
