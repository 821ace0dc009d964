// Data of an object: construction, its items by kind, and the setter steps.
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
#include "bw_time_scale.h"

#include <QtMath>

// Only the data side is set up here: no item is built and none of the three timers is started. The
// text is parsed twice so that edits to data leave saved_data untouched. The updating flag starts
// as true, so setter steps that test it record nothing until it is cleared.
bw_object::bw_object(QObject* parent, QString id, QString data_text, QString options_text,
                     QGraphicsScene* the_edit_scene, QGraphicsScene* the_preview_scene, bool is_read_only)
    : QObject(parent)
{
    read_only = is_read_only;
    key_timer = new QTimer(this);
    key_timer->setInterval(bw_time_scale::ms(1500));
    connect(key_timer, &QTimer::timeout, this, &bw_object::register_key_action);
    redisplay_timer = new QTimer(this);
    redisplay_timer->setInterval(bw_time_scale::ms(3000));
    connect(redisplay_timer, &QTimer::timeout, this, &bw_object::display_again);
    track_timer = new QTimer(this);
    track_timer->setInterval(bw_time_scale::ms(100));
    connect(track_timer, &QTimer::timeout, this, &bw_object::track_movement);

    edit_scene = the_edit_scene;
    preview_scene = the_preview_scene;
    screen_options = bw_tag_record(options_text);
    data = bw_tag_record(data_text);
    saved_data = bw_tag_record(data_text);
    this->id = id;
    otype = static_cast<int>(data.get_tag_int("otype", 0));
}

// The items belong to their scenes or were deleted by take_down; the animation
// group has no parent, so it goes with us.
bw_object::~bw_object()
{
    // The guarded pointer reads null when the group has already been deleted elsewhere, so it is
    // not deleted twice.
    if (animation_group)
        delete animation_group.data();
}

// Only the pointer that belongs to otype is looked at. The result is null for an unknown kind, and
// also for a known kind whose item is not built or has already gone, so callers must test it.
bw_item_common* bw_object::edit_item() const
{
    switch (otype)
    {
    case bwob_text:
        return edit_text_item.data();
    case bwob_shape:
        return edit_shape_item.data();
    case bwob_picture:
        return edit_picture_item.data();
    case bwob_button:
        return edit_button_item.data();
    case bwob_hotspot:
        return edit_hotspot_item.data();
    case bwob_true_false:
        return edit_true_false_item.data();
    case bwob_menu:
        return edit_menu_item.data();
    case bwob_field:
        return edit_field_item.data();
    case bwob_drag:
        return edit_drag_item.data();
    case bwob_feedback:
        return edit_feedback_item.data();
    case bwob_start_button:
        return edit_start_button_item.data();
    case bwob_video:
        return edit_video_item.data();
    case bwob_audio:
        return edit_audio_item.data();
    }
    return nullptr;
}

// Works as edit_item does, but a feedback object has no preview item and gives nullptr here.
bw_item_common* bw_object::preview_item() const
{
    switch (otype)
    {
    case bwob_text:
        return preview_text_item.data();
    case bwob_shape:
        return preview_shape_item.data();
    case bwob_picture:
        return preview_picture_item.data();
    case bwob_button:
        return preview_button_item.data();
    case bwob_hotspot:
        return preview_hotspot_item.data();
    case bwob_true_false:
        return preview_true_false_item.data();
    case bwob_menu:
        return preview_menu_item.data();
    case bwob_field:
        return preview_field_item.data();
    case bwob_drag:
        return preview_drag_item.data();
    case bwob_start_button:
        return preview_start_button_item.data();
    case bwob_video:
        return preview_video_item.data();
    case bwob_audio:
        return preview_audio_item.data();
    }
    return nullptr;
}

// Null can mean that the kind is not listed or that the item does not exist. A menu object asked
// for among button, hotspot and true_false gets nullptr even while its own edit item is shown.
bw_item_common* bw_object::edit_item_among(std::initializer_list<int> kinds) const
{
    for (int kind : kinds)
        if (kind == otype)
            return edit_item();
    return nullptr;
}

bw_item_common* bw_object::preview_item_among(std::initializer_list<int> kinds) const
{
    for (int kind : kinds)
        if (kind == otype)
            return preview_item();
    return nullptr;
}

// Tells a missing tag from one that is stored empty: for the key "name" the record text is
// searched for "<name>", and only when that is not found does absent come back.
QString bw_object::stored_or(QString key, QString absent) const
{
    if (!data.data.contains("<" + key + ">"))
        return absent;
    return data.get_tag(key);
}

// Passing this as the context makes Qt drop the call if the object is destroyed before the time is
// up.
void bw_object::single_shot(int nominal_ms, void (bw_object::*slot)())
{
    QTimer::singleShot(bw_time_scale::ms(nominal_ms), this, slot);
}

// Each call starts its own shot and nothing merges them, so two quick changes emit set_edit_point
// twice.
void bw_object::schedule_edit_point(int nominal_ms)
{
    single_shot(nominal_ms, &bw_object::timed_set_edit_point);
}

// The one step through which the setters write. For id "12" and key "name" the tag is "12.name",
// used for both the change and its undo.
void bw_object::record_change(QString key, QString value)
{
    const QString tag = id + "." + key;
    // Must come before set_tag: the undo value is read from data here, and after the write it
    // would equal the new value.
    emit add_to_change_queue(tag, value, tag, data.get_tag(key));
    schedule_edit_point(400);
    data.set_tag(key, value);
}

// False means either refused or unchanged. Callers that have set updating themselves pass
// test_updating as false, or their own write would be refused. With "" as old_when_absent, storing
// an empty value under a missing key records nothing.
bool bw_object::set_value(QString key, QString value, QString old_when_absent, bool test_updating)
{
    if (test_updating && updating)
        return false;
    if (stored_or(key, old_when_absent) == value)
        return false;
    record_change(key, value);
    return true;
}

// Compares numbers, not texts. A missing key counts as old_when_absent, so setting 0 with a
// default of 0 adds no tag and no change record.
bool bw_object::set_int(QString key, qint64 value, qint64 old_when_absent, bool test_updating)
{
    if (test_updating && updating)
        return false;
    const qint64 old = data.data.contains("<" + key + ">") ? data.get_tag_int(key, 0) : old_when_absent;
    if (old == value)
        return false;
    record_change(key, QString::number(value));
    return true;
}

// Rounding matters: 0.29 * 100 is slightly below 29 in binary floating point, and cutting off the
// fraction would store 28. A missing mark counts as 0.
bool bw_object::set_mark(QString key, double value)
{
    return set_int(key, qRound64(value * 100), 0, true);
}

// A plain switch, not a counter: one call with false ends the state however many calls with true
// came before.
void bw_object::set_updating(bool on)
{
    updating = on;
}

void bw_object::timed_set_edit_point()
{
    emit set_edit_point();
}
