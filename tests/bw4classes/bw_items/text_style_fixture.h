/*
 * Builds one tagged string holding a complete set of styles, and puts the caller's extra text
 * after the last of them, outside every style element.
 */
#pragma once

#include <QString>

// A small visual style for text tests, in one pinned font: paragraph styles
// 0 to 3 (2 a bullet list, 3 a numbered list), character styles 0 to 2 and
// two background styles.
inline QString text_style_fixture(QString extra = {})
{
    // Styles 2 and 3 open with a bare li and name no font, so theirs comes from the editor_css
    // rule, 12pt; styles 0 and 1 carry their own, 12pt and 20pt. The tags of the two list styles
    // are the same, so list_type alone tells bullets (1) from numbers (4).
    return QString(
               "<editor_css>p, li { font-family: 'DejaVu Sans'; font-size: 12pt; }</editor_css>"
               "<ps0><name>Body</name><start_tag><p style=\"font-family:'DejaVu Sans'; font-size:12pt\"></start_tag>"
               "<end_tag></p></end_tag><list_type>0</list_type></ps0>"
               "<ps1><name>Heading</name><start_tag><p style=\"font-family:'DejaVu Sans'; font-size:20pt\"></start_tag>"
               "<end_tag></p></end_tag><list_type>0</list_type></ps1>"
               "<ps2><name>Bullets</name><start_tag><li></start_tag><end_tag></li></end_tag>"
               "<list_type>1</list_type></ps2>"
               "<ps3><name>Numbers</name><start_tag><li></start_tag><end_tag></li></end_tag>"
               "<list_type>4</list_type></ps3>"
               "<cs0><name>Plain</name><start_tag></start_tag><end_tag></end_tag></cs0>"
               "<cs1><name>Bold</name><start_tag><b></start_tag><end_tag></b></end_tag></cs1>"
               "<cs2><name>Italic</name><start_tag><i></start_tag><end_tag></i></end_tag></cs2>"
               "<shape_styles><ss0><name>Plain</name><line_colour>303030</line_colour><line_width>1</line_width>"
               "<fill_colour>ffffff</fill_colour></ss0>"
               "<ss1><name>Blue</name><line_colour>1f4e79</line_colour><line_width>3</line_width>"
               "<fill_colour>dbe8f5</fill_colour></ss1></shape_styles>")
           + extra;
}
