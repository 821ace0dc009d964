#pragma once

#include "bw_graphics_shape_item.h"
#include <QPointF>
#include <QString>

class QGraphicsPixmapItem;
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

protected:
    void apply_size(int w, int h) override;
    void double_clicked() override;

private:
    QGraphicsPixmapItem* audio_picture = nullptr;
};
