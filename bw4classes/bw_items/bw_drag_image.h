#pragma once

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QPointer>

class bw_graphics_drag_item;

// The image of a drag object, drawn behind its item; pressing and dragging
// it works the item, unless the item is read-only.
class bw_drag_image : public QGraphicsPixmapItem
{
public:
    bw_graphics_drag_item* drag_item = nullptr;
    bool inert = false;

    bw_drag_image(bw_graphics_drag_item* parent, QPixmap image, bool inert);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};
