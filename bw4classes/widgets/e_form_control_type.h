#pragma once

// The kind of a bw_form_control. Unscoped, so a value passes as the control's
// int `type`; inside a namespace, so the short names stay out of the global one
// (write e_form_control_type::line_edit).
namespace form_control_kinds
{
enum e_form_control_type : int
{
    label = 1,
    group_box = 2,
    line_edit = 3,
    text_edit = 4,
    combo_box = 5,
    spin_box = 6,
    date_edit = 7,
    time_edit = 8,
    check_box = 9,
    radio_button = 10,
    list_table = 11,
    pass_category_table = 12,
    entry_table = 13,
    push_button = 14,
    code_table = 15,
    tab_widget = 16
};
} // namespace form_control_kinds

using e_form_control_type = form_control_kinds::e_form_control_type;
