#include "bw_graphics_drag_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_drag_item::bw_graphics_drag_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_text_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_drag)
{
}

bw_graphics_drag_item::~bw_graphics_drag_item() = default;

void bw_graphics_drag_item::apply_size(int w, int h)
{
    bw_graphics_text_item::apply_size(w, h);
}
