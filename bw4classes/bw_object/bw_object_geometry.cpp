// Geometry of an object: commits of moves and sizes, common values, key moves.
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

#include <QGraphicsPixmapItem>
#include <QGraphicsTextItem>

// Keeps the stored position and size of an object in step with what its edit item shows, and
// passes the results on to the preview item. After a drag or resize, control runs through
// commit_geometry, which compares the edit item with data, queues the new and old values and then
// overwrites data. Values typed in or stepped by keys come the other way: set_common_value records
// them first and then hands them to both items. The commits do nothing while updating is set. In
// all these paths the change signal must go out before data is written, because it reads the old
// value from there.
QRect bw_object::geometry() const
{
    // The scene rectangle is used for text and drag objects because their height follows from the
    // laid-out text. Without an edit item the stored box below is the fallback.
    if (otype == bwob_text || otype == bwob_drag)
        if (bw_item_common* item = edit_item())
            return item->self->sceneBoundingRect().toRect();
    // A missing tag reads as 0 for left and top and 50 for width and height. The commits below
    // compare against the same defaults, so the two must stay equal.
    return QRect(static_cast<int>(data.get_tag_int("position.left", 0)),
                 static_cast<int>(data.get_tag_int("position.top", 0)),
                 static_cast<int>(data.get_tag_int("position.width", 50)),
                 static_cast<int>(data.get_tag_int("position.height", 50)));
}

// Where a link icon finds the object and where its line ends: a select or
// true/false button is drawn as big as its style's picture, not the box its
// template gave it, and the author drops the icon on what is drawn.
QRect bw_object::link_area() const
{
    if (otype == bwob_button || otype == bwob_true_false)
        if (bw_item_common* item = edit_item())
            if (item->self->scene())
            {
                // layout_rect is in the item's own coordinates and must be mapped before it can
                // stand beside geometry(), which is in scene coordinates. An empty rectangle, or
                // an item not yet in a scene, falls through to the stored box.
                const QRectF drawn = item->self->mapRectToScene(item->layout_rect());
                if (!drawn.isEmpty())
                    return drawn.toRect();
            }
    return geometry();
}

void bw_object::set_grid_size(int spacing)
{
    // The spacing is kept for feedback objects too, but their item is not told about it.
    grid_size = spacing;
    if (otype == bwob_feedback)
        return;
    if (bw_item_common* item = edit_item())
        item->set_grid_size(spacing);
}

void bw_object::commit_position()
{
    if (updating)
        return;
    bw_item_common* item = edit_item();
    if (!item)
        return;
    // The new coordinates go into a copy, so that data still holds the old position when the
    // change is queued.
    bw_tag_record copy = data;
    bool moved = false;
    if (item->left != data.get_tag_int("position.left", 0))
    {
        copy.set_tag_int("position.left", item->left);
        moved = true;
    }
    if (item->top != data.get_tag_int("position.top", 0))
    {
        copy.set_tag_int("position.top", item->top);
        moved = true;
    }
    if (!moved)
        return;
    const QString tag = id + ".position";
    // Both coordinates travel as one record of the whole position group. A move from 10, 20 to 15,
    // 25 is therefore one change, and width and height are carried along unaltered.
    emit add_to_change_queue(tag, copy.get_tag("position"), tag, data.get_tag("position"));
    data.set_tag("position", copy.get_tag("position"));
    schedule_edit_point(400);
    if (bw_item_common* preview = preview_item())
    {
        preview->set_common_value(cv_left, item->left, true);
        preview->set_common_value(cv_top, item->top, true);
    }
}

void bw_object::commit_size()
{
    if (updating || otype == bwob_feedback)
        return;
    bw_item_common* item = edit_item();
    if (!item)
        return;
    // Types without a case in the switch keep these values, the item's own size.
    int w = item->width;
    int h = item->height;
    bool preview_width = true;
    bool preview_height = true;
    switch (otype)
    {
    case bwob_text:
    case bwob_drag:
    {
        // The author sets only the text width; the height comes out of the layout. It is stored,
        // but not pushed to the preview.
        auto* text_item = static_cast<bw_graphics_text_item*>(item);
        w = static_cast<int>(text_item->textWidth());
        h = text_item->boundingRect().toRect().height();
        preview_height = false;
        break;
    }
    case bwob_audio:
        preview_height = false;
        // Data is set to 30 before the commit at the end, so that commit finds no difference and
        // queues nothing. An item already 30 high skips this block, and a differing stored height
        // is then recorded normally.
        if (item->height != 30)
        {
            // Audio objects are always 30 high; no record, the items glide back.
            data.set_tag_int("position.height", 30);
            animate_to_position();
        }
        h = 30;
        break;
    case bwob_button:
    case bwob_true_false:
    case bwob_start_button:
    {
        // The size is that of the picture shown, not the item's width and height. The three types
        // here must be pixmap items, since the result of the cast is used untested.
        const QPixmap shown = dynamic_cast<QGraphicsPixmapItem*>(item)->pixmap();
        w = shown.width();
        h = shown.height();
        preview_width = false;
        preview_height = false;
        break;
    }
    }
    bw_item_common* preview = preview_item();
    // Width and height are recorded separately, each only if it differs from data. If a text goes
    // from 50 to 120 wide and keeps its height, one record is queued.
    auto commit = [&](QString key, int value, e_common_value which, bool follows) {
        if (value == data.get_tag_int(key, 50))
            return;
        const QString tag = id + "." + key;
        emit add_to_change_queue(tag, QString::number(value), tag, data.get_tag(key));
        schedule_edit_point(400);
        data.set_tag_int(key, value);
        if (follows && preview)
            preview->set_common_value(which, value, true);
    };
    commit("position.width", w, cv_width, preview_width);
    commit("position.height", h, cv_height, preview_height);
}

void bw_object::commit_geometry()
{
    commit_position();
    commit_size();
}

void bw_object::set_common_value(e_common_value which, int value)
{
    // 2 is Qt's checked state as the lock box delivers it, so a locked object ignores values from
    // outside.
    if (data.get_tag_int("locked", 0) == 2)
        return;
    // Steps become the values they lead to.
    static const char* const keys[] = {"", "position.left", "position.top", "position.width", "position.height"};
    // The enum values double as indexes into keys, and a step lies exactly four above its absolute
    // value. With left stored as 40, cv_left_delta and 5 become cv_left and 45. Changing the order
    // of the enum breaks this.
    if (which >= cv_left_delta && which <= cv_height_delta)
    {
        which = static_cast<e_common_value>(which - 4);
        value += static_cast<int>(data.get_tag_int(keys[which], which >= cv_width ? 50 : 0));
    }
    // This must stay ahead of the lookup in keys below, which has no entry for other values.
    if (which < cv_left || which > cv_height)
        return;
    auto record = [&](QString key, int v) {
        const QString tag = id + "." + key;
        emit add_to_change_queue(tag, QString::number(v), tag, data.get_tag(key));
        data.set_tag_int(key, v);
    };
    const QString key = keys[which];
    if (which == cv_left || which == cv_top)
    {
        // An unchanged value makes no record, but the items are still set and animated below.
        if (value != data.get_tag_int(key, 0))
            record(key, value);
    }
    else if (otype == bwob_audio && which == cv_height)
    {
        return;
    }
    else if (value != data.get_tag_int(key, 50))
    {
        // A picture of style 0 refuses a new size and returns before its items are touched. Style
        // 1 keeps the proportions of the image: for one of 200 by 100, a width of 80 gives 80 /
        // 200 * 100, a height of 40.
        if (otype == bwob_picture && edit_picture_item)
        {
            const int mode = static_cast<int>(data.get_tag_int("style", 0));
            if (mode == 0)
                return;
            if (mode == 1)
            {
                const QSize image = edit_picture_item->pixmap().size();
                const int side = which == cv_width ? image.width() : image.height();
                const int other = which == cv_width ? image.height() : image.width();
                // An empty pixmap has sides of 0; then only the requested side is recorded and no
                // division takes place.
                if (side > 0)
                    record(which == cv_width ? "position.height" : "position.width",
                           static_cast<int>(static_cast<double>(value) / side * other));
            }
        }
        record(key, value);
    }
    // Only the requested value is handed over here. The second side worked out for a proportional
    // picture is so far in data alone.
    for (bw_item_common* item : {edit_item(), preview_item()})
        if (item)
            item->set_common_value(which, value, false);
    animate_to_position();
}

void bw_object::broadcast_common_value(e_common_value which, int value)
{
    emit broadcast_value(which, value);
    schedule_edit_point(1000);
}

void bw_object::start_key_move(e_common_value which, int step)
{
    emit key_move(which, step);
    // Starting a running timer begins its wait anew, so the timeout keeps moving back while keys
    // are still being pressed.
    if (key_timer)
        key_timer->start();
    if (bw_item_common* item = edit_item())
        item->show_controls(false, false);
    if (redisplay_timer)
        redisplay_timer->start();
}

void bw_object::register_key_action()
{
    // The timer is stopped before the end of the move is announced, so it does not fire afterwards
    // for the same move.
    if (key_timer)
        key_timer->stop();
    emit key_move_complete();
}

void bw_object::track_movement()
{
    // Once the object is deselected, the next call stops the timer itself, so deselecting need not
    // do it.
    if (!selected)
    {
        if (track_timer)
            track_timer->stop();
        return;
    }
    if (otype != bwob_feedback)
        if (bw_item_common* item = edit_item())
            item->check_movement();
}

void bw_object::emit_object_move(int dx, int dy, bool finished)
{
    emit object_move(this, dx, dy, finished);
}

void bw_object::emit_is_focussed(bool flag)
{
    emit is_focussed(id, flag);
}

void bw_object::emit_context_menu_call(QPoint point)
{
    emit context_menu_call(this, static_cast<e_bwob_type>(otype), point);
}

void bw_object::emit_object_info_update_needed()
{
    emit object_info_update_needed();
}

void bw_object::emit_ask_for_text_paste()
{
    emit ask_for_text_paste(id);
}

void bw_object::emit_ask_for_shape_objects()
{
    emit ask_for_shape_objects();
}

void bw_object::emit_hide_ob_if_linked()
{
    emit hide_ob_if_linked(id);
}

void bw_object::emit_set_last_import_directory(QString folder)
{
    emit set_last_import_directory(folder);
}
