#pragma once

#include "bw_graphics_text_item.h"
#include <QPointF>
#include <QString>

class bw_object;

// Shows a drag object: text or an image the candidate drags onto a target shape in the edit or the preview scene.
class bw_graphics_drag_item : public bw_graphics_text_item
{

public:
    bw_graphics_drag_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_drag_item() override;

protected:
    void apply_size(int w, int h) override;
};
