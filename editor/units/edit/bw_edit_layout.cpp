// The layout and preview tabs: toolbar, object commands, grid, zoom, the
// screen properties panel, display settings and the in-editor test run.
#include "bw_edit.h"

#include <QTabWidget>

void bw_edit::arrange_layout_tab() {}

void bw_edit::display_screen_properties(bw_tag_record)
{
    if (tabs)
    {
        tabs->setTabEnabled(2, true);
        tabs->setTabEnabled(3, true);
    }
    set_undo_and_redo();
}

QString bw_edit::display_settings()
{
    return QString();
}

void bw_edit::set_last_import_directory(QString) {}
void bw_edit::ask_for_pasteboard(QString) {}
void bw_edit::zoom_layout(e_scale_type) {}
void bw_edit::setting_splitter_move(int, int) {}
void bw_edit::left_splitter_move(int, int) {}

void bw_edit::align_left() {}
void bw_edit::align_top() {}
void bw_edit::align_right() {}
void bw_edit::align_bottom() {}
void bw_edit::align_h_center() {}
void bw_edit::align_v_center() {}
void bw_edit::distribute_h() {}
void bw_edit::distribute_v() {}
void bw_edit::flagged_changed(int) {}
void bw_edit::screen_type_change(int) {}
void bw_edit::score_max_type_change(int) {}
void bw_edit::min_score_changed(double) {}
void bw_edit::max_score_changed(double) {}
void bw_edit::max_selections_changed(int) {}
void bw_edit::create_text_area() {}
void bw_edit::create_shape() {}
void bw_edit::create_picture() {}
void bw_edit::create_field() {}
void bw_edit::create_select_button() {}
void bw_edit::create_hotspot_button() {}
void bw_edit::create_true_false_button() {}
void bw_edit::create_drag() {}
void bw_edit::create_menu() {}
void bw_edit::create_video() {}
void bw_edit::create_audio() {}
void bw_edit::create_feedback() {}
void bw_edit::create_start_button() {}
void bw_edit::grid_none() {}
void bw_edit::grid_20() {}
void bw_edit::grid_30() {}
void bw_edit::grid_40() {}
void bw_edit::grid_50() {}
void bw_edit::grid_100() {}
void bw_edit::grid_custom() {}
void bw_edit::cut_object() {}
void bw_edit::copy_object() {}
void bw_edit::paste_object() {}
void bw_edit::duplicate_object() {}
void bw_edit::select_all() {}
void bw_edit::group_objects() {}
void bw_edit::ungroup_objects() {}
void bw_edit::delete_object() {}
void bw_edit::set_advanced_controls() {}
void bw_edit::set_text_links() {}
void bw_edit::set_feedback_display() {}
void bw_edit::set_object_controls_display() {}
void bw_edit::set_auto_save() {}
void bw_edit::reset_call() {}
void bw_edit::cheat_call(int) {}
void bw_edit::mark_call() {}
void bw_edit::remove_graphic_items() {}
