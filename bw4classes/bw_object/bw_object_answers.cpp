// Marks lists, drag targets, and the candidate's answers in the preview.
#include "bw_object.h"

#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_start_button_item.h"
#include "bw_graphics_text_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_graphics_video_item.h"

#include "bw_item_common.h"

#include <QGraphicsItem>

void bw_object::entry_changed(int, QString)
{
    // Marks-panel rows come with the menu and field panels.
}

void bw_object::entry_changed(int, double)
{
}

void bw_object::entry_changed(QString, double)
{
}

void bw_object::drag_check_box_entry_changed(QString, int)
{
}

void bw_object::drag_target_pressed(QString)
{
}

void bw_object::rebuild_marks_array()
{
}

void bw_object::set_shape_objects(QList<QPointer<bw_object>>)
{
}

void bw_object::set_marks_array(QString marks_array)
{
    set_value("marks_array", marks_array, "");
    const bool was_updating = updating;
    updating = true;
    if (otype == bwob_menu || otype == bwob_field || otype == bwob_drag)
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->read_marks_array(data.get_tag("marks_array"));
    updating = was_updating;
}

void bw_object::sort_marks_array()
{
}

void bw_object::apply_magic_entry(QString)
{
}

bool bw_object::toggle_selected()
{
    answer_index = answer_index == 0 ? 1 : 0;
    emit select_button_toggled(this, answer_index == 1);
    return answer_index == 1;
}

void bw_object::set_drag_target(QString target_id, double mark)
{
    answer_text = target_id;
    answer_mark = target_id.isEmpty() ? static_cast<int>(data.get_tag_int("mark_if_not_selected", 0))
                                      : static_cast<int>(mark);
    emit drag_is_moved(this, !target_id.isEmpty());
}

void bw_object::show_result_marks(bool, int)
{
}

void bw_object::show_answer(int which)
{
    hide_result_marks();
    // The other kinds' answers show with their own looks.
    if (which != 2 && preview_hotspot_item)
        preview_hotspot_item->set_visual_state(answer_index == 1 ? "down" : "normal");
}

void bw_object::show_pressed(bool down)
{
    hide_result_marks();
    if (!preview_button_item && preview_hotspot_item)
        preview_hotspot_item->set_visual_state(down ? "down" : "normal");
}

void bw_object::show_feedback_links(bool show)
{
    QStringList links;
    const int count = otype == bwob_feedback ? 5 : otype == bwob_picture ? 1 : 0;
    for (int i = 0; i < count; ++i)
    {
        const QString link = data.get_tag("display_link_" + QString::number(i));
        if (!link.isEmpty())
            links.append(link);
    }
    if (!links.isEmpty())
        emit hide_show_fb_obs(!show, links);
}

void bw_object::set_link_hidden(int hidden, bool edit_stays_visible)
{
    if (bw_item_common* preview = preview_item())
        preview->self->setVisible(hidden == 0 && !(otype == bwob_audio && data.get_tag_int("hidden", 0) == 2));
    if (bw_item_common* edit = edit_item())
        edit->self->setVisible(hidden == 0 || edit_stays_visible);
}

void bw_object::set_to_correct_call()
{
}

void bw_object::set_false_to_correct_call()
{
}

void bw_object::set_to_incorrect_call()
{
}

void bw_object::menu_answer_change(int selection)
{
    if (updating)
        return;
    answer_index = selection;
    hide_result_marks();
}

void bw_object::field_answer_change(QString)
{
}

void bw_object::field_cursor_move(int, int)
{
    hide_result_marks();
}
