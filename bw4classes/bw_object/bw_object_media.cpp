// Media keys, the file and link dialogs of the panel buttons, and preview playback.
#include "bw_object.h"

#include "bw_graphics_audio_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_video_item.h"

namespace
{
// The whole element is matched, so a part of a longer value does not count as equal. A key that is
// absent differs from one stored empty.
bool holds(const bw_tag_record& data, QString key, QString value)
{
    return data.data.contains("<" + key + ">" + value + "</" + key + ">");
}
}

void bw_object::set_local_audio(QString value)
{
    // While updating is set, the value comes from filling the panel and must not be recorded. The
    // other three setters follow the same pattern.
    if (!updating && !holds(data, "local_audio", value))
        record_change("local_audio", value);
}

void bw_object::set_local_video(QString value)
{
    if (!updating && !holds(data, "local_video", value))
        record_change("local_video", value);
}

void bw_object::set_remote_audio(QString value)
{
    if (!updating && !holds(data, "remote_audio", value))
        record_change("remote_audio", value);
}

void bw_object::set_remote_video(QString value)
{
    if (!updating && !holds(data, "remote_video", value))
        record_change("remote_video", value);
}

void bw_object::image_button_pressed()
{
    // The edit item that exists decides which dialog opens; an object with none of these four
    // ignores the button.
    if (edit_picture_item)
        edit_picture_item->select_image();
    else if (edit_video_item)
        edit_video_item->select_video();
    else if (edit_audio_item)
        edit_audio_item->select_audio();
    else if (edit_drag_item)
        edit_drag_item->select_image();
}

void bw_object::video_button_pressed()
{
    if (edit_video_item)
        edit_video_item->select_remote_video();
    else if (edit_audio_item)
        edit_audio_item->select_remote_audio();
}

void bw_object::toggle_media()
{
    if (preview_video_item)
        preview_video_item->pause_or_play();
    if (preview_audio_item)
        preview_audio_item->pause_or_play();
}

void bw_object::play_video_or_audio()
{
    // Video starts regardless of autostart, while audio needs the value 2, a checked box.
    // play_feedback_audio below leaves that test out.
    if (preview_video_item)
        preview_video_item->play_video();
    if (preview_audio_item && data.get_tag_int("autostart", 0) == 2)
        preview_audio_item->play_audio();
}

void bw_object::play_feedback_audio()
{
    if (preview_audio_item)
        preview_audio_item->play_audio();
}

void bw_object::stop_media()
{
    if (preview_video_item)
        preview_video_item->stop_video();
    if (preview_audio_item)
        preview_audio_item->stop_audio();
}

void bw_object::release_media()
{
    // Both copies let go of their media here, whereas stop_media reaches only the preview. Either
    // pointer may be null, for instance while a hidden object has no preview.
    for (bw_graphics_video_item* item : {edit_video_item.data(), preview_video_item.data()})
        if (item)
            item->clean_up_media();
    for (bw_graphics_audio_item* item : {edit_audio_item.data(), preview_audio_item.data()})
        if (item)
            item->clean_up_media();
}
