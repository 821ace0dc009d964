#include "bw_graphics_text_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_text_item::bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_text_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_text)
{
}

bw_graphics_text_item::bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : bw_item_events<QGraphicsTextItem>(), bw_item_common(this, kind)
{
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
}

bw_graphics_text_item::~bw_graphics_text_item() = default;

int bw_graphics_text_item::get_width() const
{
    return width;
}

void bw_graphics_text_item::set_width(int w)
{
    set_width_property(w);
}

void bw_graphics_text_item::apply_size(int w, int h)
{
    Q_UNUSED(h);
    setTextWidth(w);
}
