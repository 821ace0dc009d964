#include "bw_graphics_picture_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_picture_item::bw_graphics_picture_item(bw_object* owner, QString id, QString data, int grid, QString screen_options, bool edit, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_picture)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    build_common(owner, id, data, style_context(), grid, screen_options, edit, fixed);
}

bw_graphics_picture_item::~bw_graphics_picture_item() = default;

int bw_graphics_picture_item::get_width() const
{
    return width;
}

void bw_graphics_picture_item::set_width(int w)
{
    set_width_property(w);
}

int bw_graphics_picture_item::get_height() const
{
    return height;
}

void bw_graphics_picture_item::set_height(int h)
{
    set_height_property(h);
}

void bw_graphics_picture_item::apply_size(int w, int h)
{
    // The empty picture until an image is shown.
    setPixmap(QPixmap(bw_tag_record::program_folder() + "/resources/empty_picture.png")
                  .scaled(qMax(w, 1), qMax(h, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
