#pragma once

#include "bw_tag_record.h"

#include <QString>

// The visual style, copied by value into every object and item. The object
// writes the styles id and the settings ("button_styles", "shape_styles",
// "editor_css", "menu_edit_style", "score", "tick_cross"); the rest belongs to
// the items that read it.
class style_context
{
public:
    QString styles_id;
    bw_tag_record style_settings;
};
