// The settings and advanced tabs: test settings, results rules and categories.
#include "bw_edit.h"

// Least form until the settings tabs are built: shows the style and the screen size.
void bw_edit::display_test_settings(QString record)
{
    const bool was_updating = updating;
    updating = true;
    const bw_tag_record content(record);
    load_visual_style(content.get_tag(QStringLiteral("options_and_buttons.visual_style")));
    updating = was_updating;
}

void bw_edit::display_results_rules() {}
void bw_edit::display_categories() {}
void bw_edit::update_categories() {}
void bw_edit::display_screens_of_category(QString) {}
void bw_edit::remove_all_cell_widgets()
{
    for (cell_editor_record* r : {&rule_type_editor, &rule_category_editor, &rule_comparison_editor,
                                  &rule_level_editor, &rule_number_editor, &rule_try_again_editor, &cat_type_editor,
                                  &cat_force_editor})
        r->reset();
}

void bw_edit::control_mark_button_slot(int) {}
void bw_edit::control_cheat_button_slot(int) {}
void bw_edit::control_pause_button_slot(int) {}
void bw_edit::control_finish_button_slot(int) {}
void bw_edit::control_confidence_menu_slot(int) {}
void bw_edit::feedback_show_ticks_button_slot(int) {}
void bw_edit::feedback_show_overall_score_button_slot(int) {}
void bw_edit::feedback_show_feedback_rules_button_slot(int) {}
void bw_edit::control_show_percent_or_score_slot(int) {}
void bw_edit::control_show_unfinised_menu_slot(int) {}
void bw_edit::control_show_raise_issue_option_slot(int) {}
void bw_edit::time_limit_slot(bool) {}
void bw_edit::time_limit_number_slot(int) {}
void bw_edit::time_limit_show_countdown_slot(int) {}
void bw_edit::time_limit_warning_slot(int) {}
void bw_edit::try_again_keep_result_slot(int) {}
void bw_edit::try_again_wipe_slot(int) {}
void bw_edit::try_again_extra_time_slot(int) {}
void bw_edit::select_screens_show_all_slot(bool) {}
void bw_edit::select_screens_random_slot(bool) {}
void bw_edit::select_screens_adaptive_slot(bool) {}
void bw_edit::select_screens_random_number_slot(int) {}
void bw_edit::select_screens_adaptive_number_slot(int) {}
void bw_edit::screen_options_forward_only_slot(int) {}
void bw_edit::screen_options_random_order_slot(int) {}
void bw_edit::screen_size_slot(int) {}
void bw_edit::results_template_slot(int) {}
void bw_edit::custom_results_template_slot() {}

void bw_edit::results_cell_clicked(int, int) {}
void bw_edit::rule_type_edit(int) {}
void bw_edit::rule_category_edit(int) {}
void bw_edit::rule_comparison_edit(int) {}
void bw_edit::rule_try_again_edit(int) {}
void bw_edit::rule_level_edit(int) {}
void bw_edit::rule_number_edit(int) {}
void bw_edit::rule_text_changed(int, int) {}
void bw_edit::rule_row_moved(int, int, int) {}

void bw_edit::categories_cell_clicked(int, int) {}
void bw_edit::category_text_changed(int, int) {}
void bw_edit::category_row_moved(int, int, int) {}
void bw_edit::cat_type_edit(int) {}
void bw_edit::cat_force_select_edit(int) {}
void bw_edit::category_tick_box_slot(QString, int) {}
