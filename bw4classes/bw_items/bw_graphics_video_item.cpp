#include "bw_graphics_video_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_video_item::bw_graphics_video_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_shape_item(owner, id, data, style_settings, grid, screen_options, edit, fixed, bwob_video)
{
}

bw_graphics_video_item::~bw_graphics_video_item() = default;

void bw_graphics_video_item::apply_size(int w, int h)
{
    bw_graphics_shape_item::apply_size(w, h);
}
