#pragma once

// The kinds of answer elements in a built test's scoring lists, numbered by
// their place in the build's table ("g_element_type.undefined" ... ".menu").
enum e_element_type
{
    element_undefined = 0,
    element_button = 1,
    element_hotspot = 2,
    element_true_false = 3,
    element_field_text = 4,
    element_field_flexible_text = 5,
    element_field_no_spaces = 6,
    element_field_flexible_no_spaces = 7,
    element_field_real_number = 8,
    element_field_integer = 9,
    element_drag = 10,
    element_menu = 11
};
