/*
 * Draws a drag object's picture behind its item and hands presses, moves and releases on it to
 * that item. An inert picture, or one without an item, leaves them to the base class.
 */
#include "bw_drag_image.h"

#include "bw_graphics_drag_item.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>

bw_drag_image::bw_drag_image(bw_graphics_drag_item* parent, QPixmap image, bool inert)
    : QGraphicsPixmapItem(image, parent), drag_item(parent), inert(inert)
{
    // Without this flag a child item is drawn on top of its parent.
    setFlag(QGraphicsItem::ItemStacksBehindParent);
    setZValue(1);
    setCursor(Qt::OpenHandCursor);
}

void bw_drag_image::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (inert || !drag_item)
    {
        QGraphicsPixmapItem::mousePressEvent(event);
        return;
    }
    drag_item->image_mouse_press(event);
}

void bw_drag_image::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (inert || !drag_item)
    {
        QGraphicsPixmapItem::mouseMoveEvent(event);
        return;
    }
    drag_item->image_mouse_move(event);
}

void bw_drag_image::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (inert || !drag_item)
    {
        QGraphicsPixmapItem::mouseReleaseEvent(event);
        return;
    }
    drag_item->image_mouse_release(event);
}
