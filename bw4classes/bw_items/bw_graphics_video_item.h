#pragma once

#include "bw_graphics_shape_item.h"
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsVideoItem;
class QMediaPlayer;
class bw_object;

// Shows a video object in the edit or the preview scene.
class bw_graphics_video_item : public bw_graphics_shape_item
{

public:
    bw_graphics_video_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_video_item() override;

    // The author chooses or clears the local file, or types the remote link.
    void select_video();
    void select_remote_video();

    // Preview playback of the local file, in a child video item that exists
    // from the first play on.
    void play_video();
    void pause_or_play();
    void stop_video();
    void clean_up_media();
    // Forgets both media pointers without deleting anything.
    void clear_media_pointers();

    QPointer<QMediaPlayer> player;
    QPointer<QGraphicsVideoItem> video_output;

protected:
    void apply_size(int w, int h) override;
    void double_clicked() override;
};
