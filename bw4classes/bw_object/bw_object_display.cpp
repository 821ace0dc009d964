// Items of an object: building them, their animations, and taking them down.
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
#include "bw_picture_fetch.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QGraphicsScene>
#include <QPropertyAnimation>
#include <QtDebug>
#include <QtMath>

namespace
{
// Animations need a QObject, which the common item type does not offer directly, so the cast goes
// through the concrete item. Null stays null.
QObject* object_of(bw_item_common* item)
{
    return item ? dynamic_cast<QObject*>(item) : nullptr;
}

// Ends the running group at its end value, or makes a new one.
QParallelAnimationGroup* fresh_group(QPointer<QParallelAnimationGroup>& group)
{
    if (group)
    {
        // Jumping to the end first gives each property its final value; a bare stop would leave an
        // item half moved or half faded. clear then deletes the old animations, so the group can
        // be filled again.
        group->setCurrentTime(group->totalDuration());
        group->stop();
        group->clear();
    }
    else
        group = new QParallelAnimationGroup;
    return group;
}

// Adds one property animation to the group, which takes ownership of it. The duration is nominal
// and passes through bw_time_scale.
QPropertyAnimation* add_animation(QParallelAnimationGroup* group, QObject* target, QByteArray property,
                                  QVariant from, QVariant to, int nominal_ms)
{
    auto* animation = new QPropertyAnimation(target, property);
    // Without a start value Qt begins from the property's current value. That happens when a
    // caller passes an invalid variant, such as one read from a property the target lacks.
    if (from.isValid())
        animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(bw_time_scale::ms(nominal_ms));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(animation);
    return animation;
}
}

// Makes the preview item that fits the object type, unless one exists. It does not put the item in
// a scene; display and restore_preview_for_shown do that. The screen type has no influence here,
// and a feedback object gets no preview item.
void bw_object::build_preview_item(e_screen_type screen_type, bool)
{
    if (preview_item())
        return;
    // The constructors receive the records as text in their present state, so whatever an item
    // needs must be in data before this point.
    const QString text = data.data;
    const QString options = screen_options.data;
    switch (otype)
    {
    case bwob_text:
        preview_text_item = new bw_graphics_text_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_shape:
        // Shape, video and audio take just the settings text of the style, a picture takes no
        // style, and the others take the whole visual_style. set_styles follows the same split.
        preview_shape_item = new bw_graphics_shape_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                        options, false, read_only);
        break;
    case bwob_picture:
        preview_picture_item = new bw_graphics_picture_item(this, id, text, grid_size, options, false, read_only);
        break;
    case bwob_button:
        preview_button_item =
            new bw_graphics_button_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_hotspot:
        preview_hotspot_item =
            new bw_graphics_hotspot_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_true_false:
        preview_true_false_item =
            new bw_graphics_true_false_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_menu:
        preview_menu_item = new bw_graphics_menu_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_field:
        preview_field_item =
            new bw_graphics_field_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_drag:
        preview_drag_item = new bw_graphics_drag_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_start_button:
        preview_start_button_item =
            new bw_graphics_start_button_item(this, id, text, visual_style, grid_size, options, false, read_only);
        break;
    case bwob_video:
        preview_video_item = new bw_graphics_video_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                        options, false, read_only);
        break;
    case bwob_audio:
        preview_audio_item = new bw_graphics_audio_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                        options, false, read_only);
        break;
    }
    Q_UNUSED(screen_type);
}

// Works like build_preview_item but passes true for the edit flag. Feedback is built here alone,
// without style or grid size.
void bw_object::build_edit_item()
{
    if (edit_item())
        return;
    // Has to come before data.data is read below, or the new item would be built from text without
    // its object number.
    if (otype == bwob_shape || otype == bwob_menu || otype == bwob_field || otype == bwob_feedback
        || otype == bwob_video || otype == bwob_audio)
        data.set_tag_int("object_number", object_number);
    const QString text = data.data;
    const QString options = screen_options.data;
    switch (otype)
    {
    case bwob_text:
        edit_text_item = new bw_graphics_text_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_shape:
        edit_shape_item = new bw_graphics_shape_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                     options, true, read_only);
        break;
    case bwob_picture:
        edit_picture_item = new bw_graphics_picture_item(this, id, text, grid_size, options, true, read_only);
        break;
    case bwob_button:
        edit_button_item = new bw_graphics_button_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_hotspot:
        edit_hotspot_item =
            new bw_graphics_hotspot_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_true_false:
        edit_true_false_item =
            new bw_graphics_true_false_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_menu:
        edit_menu_item = new bw_graphics_menu_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_field:
        edit_field_item = new bw_graphics_field_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_drag:
        edit_drag_item = new bw_graphics_drag_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_feedback:
        edit_feedback_item = new bw_graphics_feedback_item(this, id, text, options, read_only);
        break;
    case bwob_start_button:
        edit_start_button_item =
            new bw_graphics_start_button_item(this, id, text, visual_style, grid_size, options, true, read_only);
        break;
    case bwob_video:
        edit_video_item = new bw_graphics_video_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                     options, true, read_only);
        break;
    case bwob_audio:
        edit_audio_item = new bw_graphics_audio_item(this, id, text, visual_style.style_settings.data, grid_size,
                                                     options, true, read_only);
        break;
    }
}

// Puts an item in a scene unless it is there already. With once set, finding it there is reported
// as unexpected; without it, the repeat passes silently. An item in another scene is moved, since
// addItem takes it out of the old one.
void bw_object::add_to_scene(QGraphicsItem* item, QGraphicsScene* scene, bool once, bool preview)
{
    if (!item || !scene)
        return;
    if (once && item->scene() == scene)
    {
        qWarning().noquote() << (preview ? "preview item add, yet already there" : "item add, yet already there")
                                    + saved_data.data;
        return;
    }
    if (item->scene() != scene)
        scene->addItem(item);
}

// Brings the object on screen: decides whether a preview is wanted, builds and places the preview
// item, then the edit item, and then animates. Existing items are reused, so it can be called
// again on a displayed object.
void bw_object::display(e_edit_animation_type animation, e_screen_type screen_type, bool raise_on_appear)
{
    updating = true;
    // Remembered so that restore_preview_for_shown can rebuild the item later without being told
    // the screen type.
    last_screen_type = screen_type;
    const bool not_preparation = screen_type != screen_preparation;
    // Read without the image: an object lacks the key mostly.
    QStringView image;
    const bool shown = bw_tag_record(bw_picture_fetch::without_image(data.data, image)).get_tag_int("hidden", 0) != 2;
    bool want_preview = false;
    bool preview_once = true;
    switch (otype)
    {
    case bwob_text:
    case bwob_shape:
        // For text and shape the hidden state alone decides; the screen type plays no part.
        want_preview = shown;
        break;
    case bwob_button:
    case bwob_hotspot:
    case bwob_true_false:
    case bwob_drag:
        // These types get no preview item on a preparation screen, though their edit item is still
        // built below.
        want_preview = not_preparation;
        break;
    case bwob_picture:
    case bwob_menu:
    case bwob_field:
    case bwob_start_button:
        want_preview = true;
        break;
    case bwob_video:
    case bwob_audio:
        want_preview = true;
        // A video or audio item may already be in the scene when display runs again, so its
        // presence is not worth a warning.
        preview_once = false;
        break;
    }
    if (want_preview)
    {
        // build_preview_item leaves an existing item as it is, so a drag item that has been moved
        // is put back to its stored position here.
        if (otype == bwob_drag && preview_drag_item)
            preview_drag_item->setPos(data.get_tag_int("position.left", 0), data.get_tag_int("position.top", 0));
        build_preview_item(screen_type, !preview_once);
        if (bw_item_common* item = preview_item())
        {
            add_to_scene(item->self, preview_scene, preview_once, true);
            // Hidden audio keeps its item, just not visible; apply_change can then show it by
            // switching visibility.
            if (otype == bwob_audio && data.get_tag_int("hidden", 0) == 2)
                item->self->setVisible(false);
        }
    }
    // The range test depends on the order of the enumerators: a type that needs an edit item must
    // lie between bwob_text and bwob_audio.
    if (otype >= bwob_text && otype <= bwob_audio)
    {
        build_edit_item();
        // Feedback, video and audio may already stand in the edit scene on a repeated display; for
        // other types that is reported.
        const bool edit_once = otype != bwob_feedback && otype != bwob_video && otype != bwob_audio;
        if (bw_item_common* item = edit_item())
        {
            add_to_scene(item->self, edit_scene, edit_once, false);
            // Comes after both items are built and placed, because animate_display looks them up
            // itself and for most types needs the pair.
            animate_display(animation);
            if (animation == animation_appear)
                item->set_selected(true, raise_on_appear);
        }
    }
    if (bw_item_common* item = edit_item())
        item->reposition_controls();
    updating = false;
}

// Fills the shared group with opacity and, except for a fade-in, rotation and scale animations. A
// running animation is ended first, even if it then turns out that there is nothing to animate.
void bw_object::animate_display(e_edit_animation_type animation)
{
    if (animation == animation_none)
        return;
    QParallelAnimationGroup* group = fresh_group(animation_group);

    bw_item_common* edit = edit_item();
    bw_item_common* preview = preview_item();
    // The number of animations made per property, one for each item that takes part.
    int n = (edit_feedback_item || preview_hotspot_item || preview_drag_item) ? 1 : 2;
    // Which items the animations drive, by the first test that holds.
    QList<QObject*> targets;
    switch (otype)
    {
    case bwob_drag:
    case bwob_hotspot:
    case bwob_feedback:
        // For these types the edit item alone is animated; a preview item, if present, appears at
        // once.
        if (edit)
            targets = {object_of(edit)};
        break;
    case bwob_text:
    case bwob_shape:
    case bwob_video:
    case bwob_audio:
    case bwob_picture:
    case bwob_button:
    case bwob_true_false:
    case bwob_menu:
    case bwob_field:
    case bwob_start_button:
        // Both items are required. A hidden text object has no preview item, so its target list
        // stays empty and its edit item appears without animation.
        if (edit && preview)
            targets = {object_of(edit), object_of(preview)};
        break;
    }
    if (targets.isEmpty())
        return;
    // Two animations of one property on one item stop each other and leave
    // the item at its start value (invisible); one item gets one of each.
    if (targets.size() == 1)
        n = 1;

    const int duration = animation == animation_fade_in ? 300 : 800;
    const bool disappear = animation == animation_disappear;
    int position = 0;
    // position runs on across the calls, so with two targets the items alternate: 0 and 1 are
    // opacity for edit and preview, 2 and 3 rotation, 4 and 5 scale.
    auto add = [&](QByteArray property, QVariant from, QVariant to) {
        for (int i = 0; i < n; ++i, ++position)
        {
            QObject* target = targets.size() == 2 ? targets[position % 2] : targets[0];
            add_animation(group, target, property, from, to, duration);
        }
    };
    // Appearing runs opacity from 0 to 1, rotation from 180 to 0 and scale from 5 to 1;
    // disappearing runs the same values backwards.
    add("opacity", disappear ? 1.0 : 0.0, disappear ? 0.0 : 1.0);
    if (animation != animation_fade_in)
    {
        add("rotation", disappear ? 0.0 : 180.0, disappear ? 180.0 : 0.0);
        add("scale", disappear ? 1.0 : 5.0, disappear ? 5.0 : 1.0);
    }
    group->start();
}

// Glides both items to the rectangle stored in data. A second call during a glide first completes
// the earlier one: with left set to 100 and then 200, the item jumps to 100 and glides on from
// there.
void bw_object::animate_to_position()
{
    QParallelAnimationGroup* group = fresh_group(animation_group);
    const QPointF point(data.get_tag_int("position.left", 0), data.get_tag_int("position.top", 0));
    const int w = static_cast<int>(data.get_tag_int("position.width", 50));
    const int h = static_cast<int>(data.get_tag_int("position.height", 50));
    // The types listed here are moved but not resized.
    const bool has_width = otype != bwob_button && otype != bwob_true_false && otype != bwob_feedback
                           && otype != bwob_start_button;
    // Text and drag objects have their width animated but not their height.
    const bool has_height = has_width && otype != bwob_text && otype != bwob_drag;
    for (bw_item_common* item : {edit_item(), preview_item()})
    {
        if (!item)
            continue;
        // Null items were skipped above, so an absent preview shape cannot match here.
        if (item == preview_shape_item.data())
            item->reposition_controls();
        QObject* target = object_of(item);
        // The position is read after fresh_group has run, so the start is the end point of any
        // interrupted glide.
        add_animation(group, target, "pos", item->self->pos(), point, 800);
        if (has_width)
            add_animation(group, target, "width", target->property("width"), w, 800);
        if (has_height)
            add_animation(group, target, "height", target->property("height"), h, 800);
    }
    group->start();
}

void bw_object::animate_drag_image_to(int x, int y)
{
    if (!preview_drag_item)
        return;
    // Read before fresh_group completes a running glide. If the item is at 40 on its way to 100
    // and is now sent to 0, the new glide starts at 40 and not at 100.
    const QPointF now = preview_drag_item->pos();
    // Already in place: nothing is started, and a running group is left alone.
    if (qAbs(now.x() - x) <= 1e-12 && qAbs(now.y() - y) <= 1e-12)
        return;
    QParallelAnimationGroup* group = fresh_group(animation_group);
    add_animation(group, preview_drag_item.data(), "pos", now, QPointF(x, y), 800);
    group->start();
}

// Removes the object in stages. The animated form plays the disappearance and comes back through
// cleanup; the direct form destroys the items, stops the timers and lets the object delete itself
// shortly after.
void bw_object::take_down(bool animated)
{
    updating = true;
    if (animated)
    {
        animate_display(animation_disappear);
        // The wait is longer than the nominal 800 ms of the animation. If it is still running
        // then, remove_items_from_scenes ends it.
        single_shot(1000, &bw_object::cleanup);
        return;
    }
    remove_items_from_scenes();
    // Set again because remove_items_from_scenes clears it on its way out, and the object must
    // count as busy until it is gone.
    updating = true;
    // A pending key or redisplay timer could otherwise fire between now and the deletion, when the
    // items no longer exist.
    for (QPointer<QTimer>* timer : {&key_timer, &redisplay_timer})
        if (*timer)
        {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    single_shot(10, &bw_object::destroy_all_objects);
}

// Gives single_shot a method without arguments for the second, direct stage of take_down.
void bw_object::cleanup()
{
    take_down(false);
}

// By now the items are gone and their pointers null, so this second pass mainly serves to delete
// the object itself.
void bw_object::destroy_all_objects()
{
    destroy_items(true);
}

void bw_object::remove_items_from_scenes()
{
    updating = true;
    if (animation_group && animation_group->state() == QAbstractAnimation::Running)
    {
        // Driven to the end before the items leave, so no animation goes on working on an item
        // that is being removed.
        animation_group->setCurrentTime(animation_group->totalDuration());
        animation_group->stop();
    }
    // Must precede destroy_items: text and drag items are deleted later and would stay visible
    // until then. removeItem also hands ownership back, so deleting them is up to this object.
    for (bw_item_common* item : {edit_item(), preview_item()})
        if (item && item->self->scene())
            item->self->scene()->removeItem(item->self);
    destroy_items(false);
    updating = false;
}

// Releases animations and media first, then the items they work on, then clears the pointers. With
// also_self the object goes too. It can be run twice, since a second pass finds nothing left to
// delete.
void bw_object::destroy_items(bool also_self)
{
    if (animation_group)
    {
        // clear deletes the animations at once, while the group itself waits for the event loop;
        // none is left to refer to the items deleted below.
        animation_group->clear();
        animation_group->deleteLater();
        animation_group = nullptr;
    }
    release_media();
    for (bw_item_common* item : {edit_item(), preview_item()})
    {
        if (!item)
            continue;
        // Text and drag items are deleted from the event loop, the others on the spot, so a caller
        // must not hold on to an item pointer across this call.
        if (otype == bwob_text || otype == bwob_drag)
            dynamic_cast<QObject*>(item)->deleteLater();
        else
            delete item;
    }
    // All pointers are cleared, whatever the type. Text and drag items still exist at this point,
    // and a later build would otherwise take them for usable ones and return early.
    edit_text_item = nullptr;
    preview_text_item = nullptr;
    edit_shape_item = nullptr;
    preview_shape_item = nullptr;
    edit_video_item = nullptr;
    preview_video_item = nullptr;
    edit_picture_item = nullptr;
    preview_picture_item = nullptr;
    edit_button_item = nullptr;
    preview_button_item = nullptr;
    edit_hotspot_item = nullptr;
    preview_hotspot_item = nullptr;
    edit_true_false_item = nullptr;
    preview_true_false_item = nullptr;
    edit_menu_item = nullptr;
    preview_menu_item = nullptr;
    edit_field_item = nullptr;
    preview_field_item = nullptr;
    edit_drag_item = nullptr;
    preview_drag_item = nullptr;
    edit_feedback_item = nullptr;
    edit_start_button_item = nullptr;
    preview_start_button_item = nullptr;
    edit_audio_item = nullptr;
    preview_audio_item = nullptr;
    // Deferred, so the members stay valid until the current call has returned.
    if (also_self)
        deleteLater();
}

void bw_object::display_again()
{
    // A direct call makes a pending redisplay unnecessary, so the timer is stopped before the
    // controls are shown.
    if (redisplay_timer)
        redisplay_timer->stop();
    if (selected)
        if (bw_item_common* item = edit_item())
            item->show_controls(true, true);
}

void bw_object::set_styles(QString styles_id, QString style_settings)
{
    const bool was_updating = updating;
    updating = true;
    // Kept in the object as well, so items built later start with the same style as those updated
    // now.
    visual_style.styles_id = styles_id;
    visual_style.style_settings = bw_tag_record(style_settings);
    for (bw_item_common* item : {edit_item(), preview_item()})
    {
        if (!item)
            continue;
        // Matches the constructors: these three know the settings text only, others take the whole
        // style, and picture and feedback items take none.
        if (otype == bwob_shape || otype == bwob_video || otype == bwob_audio)
            item->use_style(style_settings);
        else if (otype != bwob_picture && otype != bwob_feedback)
            item->use_style(visual_style);
    }
    updating = was_updating;
}

void bw_object::set_show_advanced_controls(int show)
{
    // Written to screen_options even without a suitable edit item, because items built later
    // receive these options as text.
    screen_options.set_tag_int("show_advanced_controls", show);
    if (bw_item_common* item = edit_item_among({bwob_text, bwob_shape, bwob_video, bwob_audio, bwob_picture, bwob_button,
                                                bwob_drag, bwob_true_false, bwob_hotspot, bwob_menu, bwob_field}))
        item->set_show_advanced_controls(show);
}

void bw_object::set_show_text_links(int show)
{
    screen_options.set_tag_int("show_text_links", show);
    if (bw_item_common* item = edit_item_among(
            {bwob_button, bwob_true_false, bwob_hotspot, bwob_menu, bwob_field, bwob_feedback}))
        item->set_show_text_links(show);
}

void bw_object::store_last_import_dir(QString folder)
{
    screen_options.set_tag("last_import_dir", folder);
    // The live item has its own options record, which would keep the old folder unless it is
    // updated along with screen_options.
    if (bw_item_common* item = edit_item_among({bwob_picture, bwob_button, bwob_drag, bwob_true_false,
                                                bwob_start_button, bwob_audio, bwob_video}))
        item->options.set_tag("last_import_dir", folder);
}

void bw_object::hide_controls(bool hide)
{
    // The controls of a feedback object are left as they are.
    if (otype == bwob_feedback)
        return;
    if (bw_item_common* item = edit_item())
        item->hide_controls(hide);
}

// Ends editing or selection. Text and drag objects finish their text editing and return; the
// others change selection as asked and then have their media stopped.
void bw_object::apply_focus(bool deselect)
{
    if (otype == bwob_text || otype == bwob_drag)
    {
        // A drag item is a kind of text item, so both fit one loop; for a given object type at
        // most one of the two exists.
        for (bw_graphics_text_item* item :
             {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
            if (item)
                item->end_editing(deselect);
        return;
    }
    bw_item_common* item = edit_item();
    if (!item)
        return;
    if (deselect)
        item->set_selected(false, false);
    else if (selected)
        item->set_selected(true, false);
    // Also without deselection: the screen is being saved, and a clip must
    // not play on across it.
    stop_media();
}

// Passes the current objects to each link icon of the edit item, so that its lines can be worked
// out afresh.
void bw_object::update_link_lines(QList<QPointer<bw_object>> objects)
{
    updating = true;
    if (bw_item_common* item = edit_item_among(
            {bwob_button, bwob_hotspot, bwob_menu, bwob_field, bwob_true_false, bwob_picture}))
    {
        if (item->text_link)
            item->text_link->update_links(objects);
    }
    // Feedback is handled apart because it can hold three kinds of link: a list of display links,
    // a control link and a text link.
    if (edit_feedback_item)
    {
        // The list entries are used without a null check, so display_links must hold valid icons
        // only.
        for (bw_text_link* icon : edit_feedback_item->display_links)
            icon->update_links(objects);
        if (edit_feedback_item->control_link)
            edit_feedback_item->control_link->update_links(objects);
        if (edit_feedback_item->text_link)
            edit_feedback_item->text_link->update_links(objects);
    }
    updating = false;
}
