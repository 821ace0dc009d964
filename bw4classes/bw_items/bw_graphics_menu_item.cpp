#include "bw_graphics_menu_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_menu_item::bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_menu_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_menu)
{
}

bw_graphics_menu_item::bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind) : QObject(), bw_item_events<QGraphicsRectItem>(), bw_item_common(this, kind)
{
    // A plain look until the kind's own look is drawn.
    setPen(QPen(Qt::darkGray));
    setBrush(QBrush(Qt::white));
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
}

bw_graphics_menu_item::~bw_graphics_menu_item() = default;

int bw_graphics_menu_item::get_width() const
{
    return width;
}

void bw_graphics_menu_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_menu_item::get_height() const
{
    return height;
}

void bw_graphics_menu_item::set_height(int h)
{
    set_height_property(h);
}

void bw_graphics_menu_item::apply_size(int w, int h)
{
    setRect(0, 0, w, h);
}
