// The change protocol's return path (apply_change) and the preview run modes.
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

#include "bw_double_spin.h"
#include "bw_text_link.h"

#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

namespace
{
// Marks are stored in hundredths and shown in whole units: a stored 250 puts 2.5 in the box. An
// absent key shows as 0, and a box the item does not have is skipped.
void set_box(bw_double_spin* box, const bw_tag_record& data, QString key)
{
    if (box)
        box->setValue(data.get_tag_double(key, 0) / 100);
}

// A null menu is ignored, so callers may pass a menu that the item at hand never created.
void set_menu(QComboBox* menu, int index)
{
    if (menu)
        menu->setCurrentIndex(index);
}
}

// Stores the value first, then picks a branch by the first part of the key and pushes the new
// state to the live items. Most branches read back from data instead of using value, so the record
// must be written before the dispatch. A key without a branch is still stored.
void bw_object::apply_change(QString key_path, QString value, bool also_saved)
{
    // The earlier state is kept and put back at the end, so a call made while updating is already
    // set does not clear it too soon.
    const bool was_updating = updating;
    updating = true;
    data.set_tag(key_path, value);
    // Without this the change lives in data alone and saved_data keeps its former value.
    if (also_saved)
        saved_data.set_tag(key_path, value);

    // "position.left" and "position.width" both give "position" here, so one branch serves the
    // whole group.
    const QString first = key_path.section('.', 0, 0);
    bw_item_common* edit = edit_item();
    bw_item_common* preview = preview_item();
    const QList<bw_item_common*> items = {edit, preview};
    if (first == "position")
    {
        // Whichever position key changed, the whole rectangle is read again from data and both
        // items move to it.
        animate_to_position();
    }
    else if (first == "bwml" || first == "background_style")
    {
        // For other object types the value has been stored, but no item is touched.
        if (otype == bwob_text || otype == bwob_drag)
            for (bw_item_common* item : items)
                if (item)
                {
                    // Two keys share this loop; the choice is made for each item because the edit
                    // and the preview item must both show the change.
                    if (first == "bwml")
                        item->set_rich_text(data.get_tag("bwml"));
                    else
                        item->background_style_menu_changed(static_cast<int>(data.get_tag_int("background_style", 0)));
                }
    }
    else if (first == "style")
    {
        if (otype == bwob_shape || otype == bwob_video || otype == bwob_audio || otype == bwob_picture
            || otype == bwob_button || otype == bwob_true_false || otype == bwob_hotspot)
            for (bw_item_common* item : items)
                if (item)
                    item->change_style(static_cast<int>(data.get_tag_int("style", 0)));
    }
    else if (first == "image")
    {
        if (otype == bwob_picture || otype == bwob_button || otype == bwob_drag || otype == bwob_true_false)
            for (bw_item_common* item : items)
                if (item)
                    item->apply_image(data.get_tag("image"));
    }
    else if (first == "layer")
    {
        for (bw_item_common* item : items)
            if (item)
                item->set_layer(static_cast<int>(data.get_tag_int("layer", 1)));
    }
    else if (first == "locked")
    {
        for (bw_item_common* item : items)
            if (item)
                item->set_locked(static_cast<int>(data.get_tag_int("locked", 0)));
    }
    else if (first == "autostart")
    {
        if (edit_audio_item)
            edit_audio_item->set_autostart(static_cast<int>(data.get_tag_int("autostart", 0)));
    }
    else if (first == "hidden")
    {
        const int state = static_cast<int>(data.get_tag_int("hidden", 0));
        // The edit item stays in place whatever the state and is just told about it; the preview
        // side below is what comes and goes.
        if (edit && (otype == bwob_text || otype == bwob_shape))
            edit->set_hide(state);
        // State 2 takes the object out of the preview. Each other value, 0 and 1 included, brings
        // it back through restore_preview_for_shown.
        if (state == 2)
        {
            for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(preview_text_item.data()),
                                        static_cast<QGraphicsItem*>(preview_shape_item.data())})
                if (item)
                {
                    // deleteLater waits for the event loop, so the item is taken out of its scene
                    // first; otherwise it would stay visible until then.
                    if (item->scene())
                        item->scene()->removeItem(item);
                    // QGraphicsItem has no deleteLater, so the cast crosses over to the QObject
                    // side of the same item.
                    dynamic_cast<QObject*>(item)->deleteLater();
                }
            // The deleted items live on until the event loop runs. Clearing the pointers now keeps
            // them from being found meanwhile, and lets restore_preview_for_shown build a new
            // item.
            preview_text_item = nullptr;
            preview_shape_item = nullptr;
            // An audio item is kept and just made invisible, so showing it again needs no rebuild.
            if (preview_audio_item)
                preview_audio_item->setVisible(false);
        }
        else
            restore_preview_for_shown();
    }
    else if (first == "text_link")
    {
        if (bw_item_common* item = edit_item_among(
                {bwob_button, bwob_hotspot, bwob_menu, bwob_field, bwob_true_false, bwob_feedback}))
            if (item->text_link)
            {
                item->text_link->link_id = value;
                // These lines show while the object is not selected and the item's show_links is
                // on, the reverse of the control and display links below, which show during
                // selection.
                item->text_link->show_lines(!selected && item->show_links);
            }
    }
    else if (first == "control_link")
    {
        if (edit_feedback_item && edit_feedback_item->control_link)
        {
            edit_feedback_item->control_link->link_id = data.get_tag("control_link");
            edit_feedback_item->control_link->show_lines(selected);
        }
    }
    else if (first.startsWith("display_link_"))
    {
        // The prefix "display_link_" has 13 characters, so "display_link_3" gives 3. The index is
        // checked against the list before use, as the key may name a slot that does not exist.
        const int index = first.mid(13).toInt();
        bw_text_link* icon = nullptr;
        if (edit_feedback_item && index >= 0 && index < edit_feedback_item->display_links.size())
            icon = edit_feedback_item->display_links[index];
        else if (edit_picture_item && first == "display_link_0")
            icon = edit_item()->text_link;
        if (icon)
        {
            icon->link_id = data.get_tag(first);
            icon->show_lines(selected);
        }
    }
    else if (first == "mark_if_not_selected")
    {
        if (bw_item_common* item = edit_item_among(
                {bwob_button, bwob_drag, bwob_hotspot, bwob_menu, bwob_field, bwob_true_false}))
            set_box(item->not_selected_mark, data, first);
    }
    else if (first == "mark_if_unmatched")
    {
        if (bw_item_common* item = edit_item_among({bwob_field}))
            set_box(item->unmatched_mark, data, first);
    }
    else if (first == "mark_if_selected")
    {
        if (bw_item_common* item = edit_item_among({bwob_button, bwob_hotspot}))
            set_box(item->selected_mark, data, first);
    }
    else if (first == "mark_if_true_selected" || first == "mark_if_false_selected")
    {
        // One value arrives per call, so the key decides which of the two boxes is set; the other
        // keeps its content.
        if (bw_item_common* item = edit_item_among({bwob_true_false}))
            set_box(first == "mark_if_true_selected" ? item->true_selected_mark : item->false_selected_mark, data,
                    first);
    }
    else if (first == "marks_array")
    {
        if (otype == bwob_menu || otype == bwob_field || otype == bwob_drag)
            for (bw_item_common* item : items)
                if (item)
                    item->read_marks_array(data.get_tag("marks_array"));
    }
    else if (first == "field_type")
    {
        // The type menu belongs to the edit item; the preview item is not told of the change here.
        if (bw_item_common* item = edit_item_among({bwob_field}))
            set_menu(item->field_type_menu, static_cast<int>(data.get_tag_int("field_type", 0)));
    }
    else if (first == "fb_target" || first == "fb_condition" || first == "fb_mark_1" || first == "fb_mark_2")
    {
        if (edit_feedback_item)
        {
            // Target and condition are menu indexes with different defaults, 0 and 1. The two
            // marks go through set_box, so a stored 150 shows as 1.5.
            if (first == "fb_target")
                set_menu(edit_feedback_item->fb_target_menu, static_cast<int>(data.get_tag_int("fb_target", 0)));
            else if (first == "fb_condition")
                set_menu(edit_feedback_item->fb_condition_menu,
                         static_cast<int>(data.get_tag_int("fb_condition", 1)));
            else
                set_box(first == "fb_mark_1" ? edit_feedback_item->fb_mark_1_box : edit_feedback_item->fb_mark_2_box,
                        data, first);
        }
    }
    updating = was_updating;
}

// A text, shape or drag object shown again in preview gets its preview item
// back, whatever the screen type; an audio item is shown again.
void bw_object::restore_preview_for_shown()
{
    if (otype == bwob_text || otype == bwob_shape || otype == bwob_drag)
    {
        // An item that is already there is kept, so repeated calls do not build a second one.
        if (!preview_item())
        {
            // Uses the screen type remembered by the last display call. Building does not place
            // the item, hence the addItem that follows.
            build_preview_item(last_screen_type, false);
            if (bw_item_common* item = preview_item())
                if (preview_scene)
                    preview_scene->addItem(item->self);
        }
    }
    if (preview_audio_item)
        preview_audio_item->setVisible(true);
}

// The counterpart of restore_preview_for_shown. Text and drag items are deleted from here, a shape
// is handed over by signal, and an audio item merely becomes invisible.
void bw_object::drop_preview_for_hidden()
{
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(preview_text_item.data()),
                                static_cast<QGraphicsItem*>(preview_drag_item.data())})
        if (item)
        {
            if (item->scene())
                item->scene()->removeItem(item);
            dynamic_cast<QObject*>(item)->deleteLater();
        }
    preview_text_item = nullptr;
    preview_drag_item = nullptr;
    if (preview_shape_item)
    {
        // The screen deletes it from its removal list.
        QGraphicsItem* item = preview_shape_item.data();
        // Cleared before the signal goes out, so a receiver that deletes the item leaves no
        // pointer to it in this object.
        preview_shape_item = nullptr;
        if (item->scene())
            item->scene()->removeItem(item);
        emit remove_graphic_item(item);
    }
    if (preview_audio_item)
        preview_audio_item->setVisible(false);
}

// Puts the object back to an unanswered state for the given mode: first the answer fields by type,
// then marks, visual state, drag position and highlight. Modes 2 and 3 have extra effects below.
void bw_object::set_run_mode(int mode)
{
    run_mode = mode;
    switch (otype)
    {
    case bwob_menu:
    case bwob_field:
    case bwob_drag:
        // Here -1 stands for no answer, while the default branch uses 0. The mark starts from
        // mark_if_not_selected as stored, in hundredths.
        answer_index = -1;
        answer_text.clear();
        answer_mark = static_cast<int>(data.get_tag_int("mark_if_not_selected", 0));
        occupied_targets.clear();
        {
            // The cleared boxes are no answers of the candidate's.
            const bool was_updating = updating;
            updating = true;
            if (preview_menu_item)
                preview_menu_item->reset_answer();
            if (preview_field_item)
                preview_field_item->reset_answer();
            updating = was_updating;
        }
        break;
    case bwob_feedback:
        // The links are gathered just for mode 2 and a feedback item lying above z value 50.
        if (mode == 2 && edit_feedback_item && edit_feedback_item->zValue() > 50)
        {
            QStringList links;
            for (int i = 0; i < 5; ++i)
            {
                // Slots 0 to 4 are read and empty ones left out, so the list can be shorter than
                // five and a position in it is not the slot number. It is sent even when empty.
                const QString link = data.get_tag("display_link_" + QString::number(i));
                if (!link.isEmpty())
                    links.append(link);
            }
            emit hide_show_fb_obs(false, links);
        }
        break;
    case bwob_video:
    case bwob_audio:
        // Whatever is playing is stopped before mode 3 schedules a new start 100 ms later, so a
        // restart begins from the stopped state.
        stop_media();
        if (mode == 3)
            single_shot(100, &bw_object::play_video_or_audio);
        break;
    default:
        answer_index = 0;
        break;
    }
    hide_result_marks();
    if (preview_button_item)
        preview_button_item->reset_answer();
    else if (preview_true_false_item)
        preview_true_false_item->reset_answer();
    if (preview_hotspot_item)
        preview_hotspot_item->set_visual_state("normal");
    if (preview_drag_item)
    {
        const int x = static_cast<int>(data.get_tag_int("position.left", 0));
        const int y = static_cast<int>(data.get_tag_int("position.top", 0));
        preview_drag_item->stack_placed(false);
        // Mode 2 puts the drag item straight back to its stored place; other modes let it glide
        // there.
        if (mode == 2)
            preview_drag_item->setPos(x, y);
        else
            animate_drag_image_to(x, y);
    }
    highlight(false, highlight_red);
}

// Applies to both items, so the edit and the preview view agree; a missing one is skipped.
void bw_object::highlight(bool show, e_highlight_type kind)
{
    for (bw_item_common* item : {edit_item(), preview_item()})
        if (item)
            item->highlight(show, kind);
}

void bw_object::hide_result_marks()
{
    if (bw_item_common* item = preview_item())
        item->hide_results();
    // Sent even when there is no preview item, as the overall score is not part of this object.
    emit hide_overall_score();
}
