#pragma once

#include "bw_graphics_shape_item.h"
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsPixmapItem;
class QMediaPlayer;
class bw_object;

// Shows an audio object in the edit or the preview scene.
class bw_graphics_audio_item : public bw_graphics_shape_item
{

public:
    bw_graphics_audio_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_audio_item() override;

    // The author chooses or clears the local file, or types the remote link.
    void select_audio();
    void select_remote_audio();

    // Preview playback of the local file; the player exists from the first play on.
    void play_audio();
    void pause_or_play();
    void stop_audio();
    void clean_up_media();

    QPointer<QMediaPlayer> player;

protected:
    void apply_size(int w, int h) override;
    void double_clicked() override;

private:
    QGraphicsPixmapItem* audio_picture = nullptr;
};
