#pragma once

#include "bw_graphics_shape_item.h"
#include <QPointF>
#include <QString>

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

protected:
    void apply_size(int w, int h) override;
    void double_clicked() override;
};
