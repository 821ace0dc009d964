// Moving, sizing and snapping: the gestures of every item class, group and key moves, common values.
#include "bw_item_common.h"

#include "bw_button_holder.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QtMath>

namespace
{
int rounded(qreal v)
{
    return qRound(v);
}
}

// A minimum of 0 does more than allow any width: on_hover_move() and on_press() read it as "no
// edges to drag", so such a kind can be moved with the pointer but not stretched.
int bw_item_common::min_width() const
{
    switch (kind)
    {
    case bwob_field:
        return 60;
    case bwob_menu:
        return 120;
    case bwob_button:
    case bwob_true_false:
    case bwob_start_button:
    case bwob_feedback:
        return 0;
    }
    return 15;
}

// Text and drag items take 0 here because the pointer and the keys set only their width; see
// has_width_zone().
int bw_item_common::min_height() const
{
    switch (kind)
    {
    case bwob_text:
    case bwob_drag:
    case bwob_button:
    case bwob_true_false:
    case bwob_start_button:
    case bwob_feedback:
        return 0;
    }
    return 15;
}

// Rounds to the nearest grid line by adding half a cell before the integer division. With a grid
// of 20, 29 gives 39 / 20 = 1 and so 20, while 30 gives 40 / 20 = 2 and so 40. A grid below 20
// counts as no grid and leaves v as it is.
int bw_item_common::snap(int v) const
{
    if (grid_size < 20)
        return v;
    return grid_size * ((v + grid_size / 2) / grid_size);
}

// The minimum is applied after snapping, so it wins over the grid. With a grid of 40 and a minimum
// of 15, a width of 15 snaps to 0 and comes back as 15, off the grid.
int bw_item_common::snap_size(int v, int minimum) const
{
    return qMax(snap(v), minimum);
}

bool bw_item_common::accepts_text_drops() const
{
    if (kind == bwob_shape)
        return true;
    return kind == bwob_text || kind == bwob_drag || kind == bwob_field || kind == bwob_menu;
}

// Kinds whose size follows the pointer at all.
bool bw_item_common::has_width_zone() const
{
    // These two kinds stretch by their right edge alone. They use the width_zone flag where the
    // other sizable kinds use hover_zone, and their height is passed on unchanged while the
    // pointer drags.
    return kind == bwob_text || kind == bwob_drag;
}

// Takes a point in item coordinates and returns 0 for the body, 1 for the right edge, 2 for the
// bottom edge and 3 for the corner. The edge band is just under 7 pixels deep: at width 100, x =
// 94 is in it (101 > 100) and x = 93 is not.
int bw_item_common::zone_at(QPointF p) const
{
    const bool right = p.x() + 7 > width;
    const bool bottom = p.y() + 7 > height;
    int zone = right && bottom ? 3 : right ? 1 : bottom ? 2 : 0;
    if (kind == bwob_picture)
    {
        // The picture's style limits its zones: 0 has none, 1 keeps only the corner, and other
        // values keep both edges and the corner.
        const int mode = static_cast<int>(item_data.get_tag_int("style", 0));
        if (mode == 0 || (mode == 1 && zone != 3))
            zone = 0;
    }
    return zone;
}

// Writes to the readouts only. left and top keep their values, which the running moves rely on to
// measure their offset.
void bw_item_common::show_position(int x, int y)
{
    if (x_readout)
        x_readout->set_value(x);
    if (y_readout)
        y_readout->set_value(y);
}

void bw_item_common::show_size()
{
    if (width_readout)
        width_readout->set_value(width);
    if (height_readout)
        height_readout->set_value(height);
}

// Undoes the half opacity that on_press() gives an item being moved. The flag keeps the opacity
// untouched when no move has faded it.
void bw_item_common::unfade()
{
    if (!faded)
        return;
    self->setOpacity(1);
    faded = false;
}

void bw_item_common::stop_tracking()
{
    if (owner && owner->track_timer && owner->track_timer->isActive())
        owner->track_timer->stop();
}

bool bw_item_common::on_hover_enter(QGraphicsSceneHoverEvent*)
{
    if (!owner)
        return false;
    if (!edit)
        return preview_hover(true);
    return true;
}

bool bw_item_common::on_hover_leave(QGraphicsSceneHoverEvent*)
{
    if (!owner)
        return false;
    if (!edit)
        return preview_hover(false);
    return true;
}

bool bw_item_common::on_hover_move(QGraphicsSceneHoverEvent* event)
{
    // In preview, or on a fixed item, the cursor and both zone flags stay as they are.
    if (!edit || fixed)
        return true;
    if (has_width_zone())
    {
        // A locked text keeps its last width_zone value; on_press() tests the lock before it looks
        // at that flag.
        if (lock_box && lock_box->checkState() == Qt::Checked)
            return false;
        const int x = rounded(event->pos().x());
        // Only x counts here, so the whole height of the right edge starts a width drag.
        // on_press() reads the flag left here rather than testing the point again.
        if (x + 7 > width)
        {
            width_zone = true;
            self->setCursor(Qt::SizeHorCursor);
        }
        else if (width_zone)
        {
            width_zone = false;
            self->setCursor(Qt::OpenHandCursor);
        }
        return true;
    }
    if (min_width() == 0)
        return true;
    const int zone = zone_at(event->pos());
    // The cursor is set only when the zone changes, not on each pointer move.
    if (zone != hover_zone)
    {
        hover_zone = zone;
        // Indexed by the result of zone_at(), so the order must stay body, right edge, bottom
        // edge, corner.
        static const Qt::CursorShape cursors[] = {Qt::OpenHandCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                                  Qt::SizeFDiagCursor};
        self->setCursor(cursors[zone]);
    }
    return true;
}

// Decides what the following moves will do by setting drag_mode, then settles the selection.
// on_move() and on_release() act on that mode. owner is tested again after calls that run other
// objects' handlers, since it may be gone by then.
bool bw_item_common::on_press(QGraphicsSceneMouseEvent* event)
{
    if (!owner)
        return false;
    if (!edit)
    {
        preview_press(event);
        if (kind != bwob_start_button)
            return !owner.isNull();
        // Kept as the grabber so the release takes the pressed look away.
        event->accept();
        return false;
    }
    if (another_link_icon_at(event->scenePos()))
    {
        // The icon goes with the object above, made earlier and so stacked
        // below this one: let the press fall through to it.
        event->ignore();
        return false;
    }
    if (kind == bwob_button || kind == bwob_true_false || kind == bwob_hotspot)
        reposition_controls();
    // The start button and feedback do without a lock box. For the other kinds a missing box ends
    // the press here, before lock_box is read below.
    const bool lockable = kind != bwob_start_button && kind != bwob_feedback;
    if (lockable && !lock_box)
        return false;
    // A locked item cannot be dragged, but the press still goes on to the selection code below.
    if (lockable && lock_box->checkState() == Qt::Checked)
    {
        self->setFlag(QGraphicsItem::ItemIsMovable, false);
    }
    else
    {
        // Translates the zone under the pointer into a drag mode: 1 moves, 2 stretches the width,
        // 3 the height, 4 both. The numbers differ from the zones: the corner is zone 3 but mode
        // 4, and the bottom edge is zone 2 but mode 3.
        int mode = 0;
        if (has_width_zone())
            mode = width_zone ? 2 : 0;
        else if (min_width() > 0)
            mode = hover_zone == 3 ? 4 : hover_zone == 1 ? 2 : hover_zone == 2 ? 3 : 0;
        if (mode != 0 && !fixed)
        {
            drag_mode = mode;
            // With the movable flag left on, Qt would carry the item along with the pointer while
            // on_move() stretches it.
            self->setFlag(QGraphicsItem::ItemIsMovable, false);
        }
        else if (!fixed)
        {
            // Qt itself moves the item from here on; on_move() only reports where it has got to.
            // on_release() takes the fading away and stops the timer.
            self->setFlag(QGraphicsItem::ItemIsMovable);
            drag_mode = 1;
            if (kind != bwob_feedback)
            {
                self->setOpacity(0.5);
                faded = true;
                if (owner->track_timer)
                    owner->track_timer->start();
            }
        }
    }
    if (event->modifiers() & Qt::ShiftModifier)
    {
        // Shift toggles this object alone and sends false with the signal. A plain press sends
        // true only if the object was not yet selected, so pressing one that is already selected
        // sends false as well.
        owner->emit_is_focussed(false);
        const bool s = !owner->selected;
        set_selected(s, s);
    }
    else
    {
        owner->emit_is_focussed(!owner->selected);
        set_selected(true, true);
        if (owner && kind == bwob_feedback)
            owner->show_feedback_links(true);
    }
    if (owner && kind == bwob_drag && owner->selected)
        owner->emit_ask_for_shape_objects();
    return !owner.isNull();
}

// Looks through everything at the point for a visible, unfixed link icon that is not a descendant
// of this item. The item's own icons are left out, or a press on them would be passed over too.
bool bw_item_common::another_link_icon_at(QPointF scene_point) const
{
    if (!self->scene())
        return false;
    for (QGraphicsItem* item : self->scene()->items(scene_point))
    {
        const auto* icon = dynamic_cast<const bw_text_link*>(item);
        if (icon && icon->isVisible() && !icon->fixed && !self->isAncestorOf(icon))
            return true;
    }
    return false;
}

bool bw_item_common::on_move(QGraphicsSceneMouseEvent* event)
{
    if (!owner)
        return false;
    if (!edit)
    {
        if (kind == bwob_start_button)
            preview_release();
        return true;
    }
    if (kind == bwob_start_button)
        preview_release();
    if (fixed)
        return true;
    if (drag_mode == 1)
    {
        // left and top still hold the place where the drag began, so the offset sent is the whole
        // distance so far and not the last step. From left 100, positions 130 and then 135 send 30
        // and then 35.
        const QPoint p = self->pos().toPoint();
        show_position(p.x(), p.y());
        owner->emit_object_move(p.x() - left, p.y() - top, false);
        show_controls(false, false);
        // The lines of a selected feedback are shown anew at each move so that they keep up with
        // it.
        if (owner && kind == bwob_feedback && owner->selected)
        {
            if (control_link)
                control_link->show_lines(true);
            for (bw_text_link* icon : display_links)
                icon->show_lines(true);
        }
        return true;
    }
    // Reached with no stretch under way, for example when the press fell on a locked item.
    if (drag_mode < 2 || drag_mode > 4)
        return true;
    const QPoint pointer(rounded(event->pos().x()), rounded(event->pos().y()));
    if (has_width_zone())
    {
        // The text kinds stop at 15 pixels. The menus under the text follow its width down to
        // their own floor: a text 130 wide gives menus of 160 in the advanced view and 130
        // otherwise.
        width = qMax(15, pointer.x());
        apply_size(width, height);
        if (results_text_menu)
            results_text_menu->setFixedWidth(qMax(width, show_advanced ? 160 : 120));
        if (background_style_menu)
            background_style_menu->setFixedWidth(qMax(width, show_advanced ? 160 : 120));
        show_size();
        reposition_controls();
        return true;
    }
    // The rectangle may not begin at 0, so its left and top are taken off the pointer. With a left
    // of -1, a pointer at 99 makes the width 100.
    const QRect r = self->boundingRect().toRect();
    // Mode 4 passes both this test and the next one, which is how the corner changes both sizes at
    // once. Snapping waits for the release.
    if (drag_mode == 2 || drag_mode == 4)
        width = qMax(min_width(), pointer.x() - r.left());
    if (drag_mode == 3 || drag_mode == 4)
        height = qMax(min_height(), pointer.y() - r.top());
    apply_size(width, height);
    if (kind == bwob_field && results_text_menu)
        results_text_menu->setFixedWidth(qMax(width, show_advanced ? 160 : 60));
    if (kind == bwob_field && field_type_menu)
        field_type_menu->setFixedWidth(qMax(width, show_advanced ? 160 : 60));
    if (kind == bwob_menu && results_text_menu)
        results_text_menu->setFixedWidth(qMax(width, 160));
    show_size();
    reposition_controls();
    return true;
}

// Ends the gesture begun in on_press(): snaps the result to the grid, stores it through the owner,
// lays the controls out and clears drag_mode.
bool bw_item_common::on_release(QGraphicsSceneMouseEvent*)
{
    if (!owner)
        return false;
    if (!edit)
    {
        preview_release();
        if (kind == bwob_text || kind == bwob_drag)
            self->setFlag(QGraphicsItem::ItemIsMovable, false);
        return true;
    }
    // These two come before the early returns below, so an item that was deselected by the press
    // is not left faded with its timer running.
    stop_tracking();
    unfade();
    if (!owner->selected)
        return false;
    if (fixed)
        return true;
    const bool image_kind = kind == bwob_button || kind == bwob_true_false || kind == bwob_start_button;
    // True for any press that armed a move, even if the pointer stayed where it was. A plain click
    // on an unlocked item therefore also snaps and stores its position.
    const bool moved = drag_mode == 1;
    if (moved)
    {
        QPoint p = self->pos().toPoint();
        // Feedback is placed to the pixel; the other kinds go to the nearest grid point.
        if (kind != bwob_feedback)
            p = QPoint(snap(p.x()), snap(p.y()));
        self->setPos(p);
        show_position(p.x(), p.y());
        // Must come before left and top are updated, as the offset is taken from the old place.
        // With left 100 and a grid of 20, a drop at 133 snaps to 140 and sends 40.
        owner->emit_object_move(p.x() - left, p.y() - top, true);
        left = p.x();
        top = p.y();
        owner->commit_position();
        if (!owner)
            return false;
        if ((kind == bwob_button || kind == bwob_true_false) && text_link)
            text_link->show_lines(true);
        if (!controls_hidden)
            show_controls(true, true);
    }
    else if (drag_mode >= 2 && drag_mode <= 4 && kind != bwob_feedback)
    {
        // Only the side that was dragged is snapped; the other keeps its value even if it is off
        // the grid.
        if (drag_mode == 2 || drag_mode == 4)
            width = snap_size(width, min_width());
        if (drag_mode == 3 || drag_mode == 4)
            height = snap_size(height, min_height());
        show_size();
        apply_size(width, height);
        owner->commit_size();
        if (!owner)
            return false;
    }
    else if (kind == bwob_button && !controls_hidden)
    {
        show_controls(true, true);
    }
    // Buttons, true/false pairs and start buttons need no new layout unless they moved. For them
    // drag_mode is not 1 when this is skipped, so no armed move is left behind.
    if (!image_kind || moved)
    {
        reposition_controls();
        if ((kind == bwob_hotspot || kind == bwob_menu || kind == bwob_feedback || kind == bwob_picture)
            && text_link)
            text_link->show_lines(true);
        if (kind == bwob_shape || kind == bwob_audio || kind == bwob_video)
            owner->emit_ask_for_shape_objects();
        drag_mode = 0;
    }
    return !owner.isNull();
}

bool bw_item_common::on_double_click(QGraphicsSceneMouseEvent*)
{
    if (!owner)
        return false;
    // A picture takes the double click in preview as well; other kinds only while editing. A fixed
    // item ignores it in both.
    if (!fixed && (edit || kind == bwob_picture))
        double_clicked();
    return false;
}

// Changes nothing itself: it turns the key into a value kind and a signed step and hands both to
// the owner's start_key_move().
bool bw_item_common::on_key(QKeyEvent* event)
{
    if (!owner || !edit || fixed)
        return false;
    const bool lockable = kind != bwob_start_button && kind != bwob_feedback;
    if (lockable && (!lock_box || lock_box->checkState() == Qt::Checked))
        return false;
    // Shift turns the arrows from moving into sizing. Feedback ignores Shift and always moves by
    // one pixel.
    const bool shift = kind != bwob_feedback && (event->modifiers() & Qt::ShiftModifier);
    // Uses the same threshold as snap(), so a step is one whole cell exactly when positions snap.
    // With a grid of 20, Shift and Left become cv_width_delta with -20.
    const int step = kind == bwob_feedback ? 1 : grid_size >= 20 ? grid_size : 1;
    e_common_value which;
    int value;
    switch (event->key())
    {
    case Qt::Key_Left:
    case Qt::Key_Right:
        which = shift ? cv_width_delta : cv_left_delta;
        value = event->key() == Qt::Key_Left ? -step : step;
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        // The text kinds have no height of their own to step.
        if (shift && has_width_zone())
            return false;
        which = shift ? cv_height_delta : cv_top_delta;
        value = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp ? -step : step;
        break;
    default:
        return false;
    }
    owner->start_key_move(which, value);
    return false;
}

bool bw_item_common::on_context_menu(QGraphicsSceneContextMenuEvent* event)
{
    if (kind == bwob_start_button)
        return true;
    if (!owner)
        return false;
    if (!edit)
        return true;
    if (fixed)
        return false;
    if (kind != bwob_drag)
        unfade();
    event->accept();
    owner->emit_context_menu_call(event->screenPos());
    return false;
}

bool bw_item_common::on_drag_enter(QGraphicsSceneDragDropEvent* event)
{
    if (!owner || !edit || fixed || !accepts_text_drops())
        return false;
    // Only plain text is welcome; other data is refused outright instead of leaving the event as
    // it came.
    event->setAccepted(event->mimeData()->hasFormat("text/plain"));
    return false;
}

bool bw_item_common::on_drag_move(QGraphicsSceneDragDropEvent* event)
{
    if (!owner || !edit || fixed || !accepts_text_drops())
        return false;
    // Asks for a copy, so that the source is not told to remove its text. If it offers no copy,
    // the event is left untouched.
    if (event->possibleActions() & Qt::CopyAction)
    {
        event->setDropAction(Qt::CopyAction);
        event->setAccepted(event->mimeData()->hasFormat("text/plain"));
    }
    return false;
}

bool bw_item_common::on_drop(QGraphicsSceneDragDropEvent*)
{
    if (!owner || !edit || fixed || !accepts_text_drops())
        return false;
    // The dropped data is not read here; the signal asks for the text to be pasted.
    owner->emit_ask_for_text_paste();
    return false;
}

// What a press does while the page is being used and not edited. Kinds not listed do nothing.
void bw_item_common::preview_press(QGraphicsSceneMouseEvent* event)
{
    switch (kind)
    {
    case bwob_button:
        owner->toggle_selected();
        owner->hide_result_marks();
        break;
    case bwob_true_false:
    {
        // The left half of the pair answers "true", the right half "false".
        auto* pair = dynamic_cast<QGraphicsPixmapItem*>(self);
        const int half = pair ? pair->pixmap().width() / 2 : 0;
        // A reference, so the owner's answer changes directly: 0 is no answer, 1 the left half, 2
        // the right. Pressing the chosen half again clears it: from 1, a press on the right gives
        // 2 and a second one there gives 0.
        int& state = owner->answer_index;
        if (rounded(event->pos().x()) < half)
            state = state == 1 ? 0 : 1;
        else
            state = state == 2 ? 0 : 2;
        owner->hide_result_marks();
        break;
    }
    case bwob_picture:
        owner->show_feedback_links(true);
        // The call above may have removed the owner, so it is tested before further use.
        if (owner)
            owner->emit_hide_ob_if_linked();
        break;
    case bwob_drag:
        owner->emit_ask_for_shape_objects();
        // Movable only for the length of this drag; on_release() takes the flag away again in
        // preview.
        self->setFlag(QGraphicsItem::ItemIsMovable);
        self->setZValue(placed_drag_z);
        if (owner)
            owner->hide_result_marks();
        break;
    }
}

void bw_item_common::preview_release()
{
}

bool bw_item_common::preview_hover(bool)
{
    return true;
}

void bw_item_common::double_clicked()
{
}

// Takes both new values and steps, and keeps the minimum sizes but does not snap. Without apply,
// left and top still take the new number while the item stays put; width and height are then not
// changed by the value, only raised to their minimum.
void bw_item_common::set_common_value(e_common_value which, int value, bool apply)
{
    unfade();
    const bool sized = kind != bwob_button && kind != bwob_true_false && kind != bwob_start_button
                       && kind != bwob_feedback;
    switch (which)
    {
    case cv_left:
    case cv_left_delta:
        left = which == cv_left ? value : left + value;
        if (x_readout)
            x_readout->set_value(left);
        if (apply)
            self->setPos(left, top);
        break;
    case cv_top:
    case cv_top_delta:
        top = which == cv_top ? value : top + value;
        if (y_readout)
            y_readout->set_value(top);
        if (apply)
            self->setPos(left, top);
        break;
    case cv_width:
    case cv_width_delta:
    {
        if (!sized)
            break;
        // A picture in its own size has no size to set.
        if (kind == bwob_picture && item_data.get_tag_int("style", 0) == 0)
            break;
        const int asked = which == cv_width ? value : width + value;
        if (apply)
            width = asked;
        width = qMax(width, min_width());
        if (apply)
            apply_size(width, height);
        // A menu's readout keeps the number asked for, even when the width was raised: asking for
        // 80 makes the menu 120 wide and shows 80. Other kinds show the width they really got.
        if (width_readout)
            width_readout->set_value(kind == bwob_menu && apply ? asked : width);
        break;
    }
    case cv_height:
    case cv_height_delta:
    {
        if (!sized || has_width_zone())
            break;
        if (kind == bwob_picture && item_data.get_tag_int("style", 0) == 0)
            break;
        const int asked = which == cv_height ? value : height + value;
        if (apply)
            height = asked;
        height = qMax(height, min_height());
        if (apply)
            apply_size(width, height);
        if (height_readout)
            height_readout->set_value(height);
        break;
    }
    }
    reposition_controls();
}

// Sets an absolute width, with the same minimum and the same menu readout as set_common_value(). A
// picture of style 0 is left alone, without a new layout.
void bw_item_common::set_width_property(int w)
{
    unfade();
    if (kind == bwob_picture && item_data.get_tag_int("style", 0) == 0)
        return;
    if (kind == bwob_text || kind == bwob_drag)
    {
        set_common_value(cv_width, w, true);
        return;
    }
    width = qMax(w, min_width());
    apply_size(width, height);
    if (width_readout)
        width_readout->set_value(kind == bwob_menu ? w : width);
    reposition_controls();
}

void bw_item_common::set_height_property(int h)
{
    unfade();
    if (kind == bwob_picture && item_data.get_tag_int("style", 0) == 0)
        return;
    height = qMax(h, min_height());
    apply_size(width, height);
    if (height_readout)
        height_readout->set_value(height);
    reposition_controls();
}

// dx and dy are the whole offset from left and top, as on_move() sends them. Unfinished moves
// leave left and top alone, so the offsets do not add up; the finishing call adds the offset once
// and snaps. With left 40 and a grid of 20, dx = 33 shows 73 on the way and ends at 80.
void bw_item_common::move_by(int dx, int dy, bool finished)
{
    if (!finished)
    {
        self->setPos(left + dx, top + dy);
        show_position(left + dx, top + dy);
    }
    else
    {
        left += dx;
        top += dy;
        if (kind != bwob_feedback)
        {
            left = snap(left);
            top = snap(top);
        }
        show_position(left, top);
        self->setPos(left, top);
        if (owner)
            owner->commit_position();
    }
    if (kind == bwob_feedback && owner && owner->selected)
    {
        if (control_link)
            control_link->show_lines(true);
        for (bw_text_link* icon : display_links)
            icon->show_lines(true);
    }
}

// Keeps the readouts in step with the item while a move is armed, and stops the owner's timer once
// drag_mode is no longer 1. left and top are not touched.
void bw_item_common::check_movement()
{
    if (drag_mode != 1)
    {
        stop_tracking();
        return;
    }
    const QPoint p = self->pos().toPoint();
    show_position(p.x(), p.y());
}
