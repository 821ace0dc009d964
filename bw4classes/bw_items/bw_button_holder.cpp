/*
 * Embeds a widget in a graphics scene, shows it at full opacity while the mouse is over it and at
 * its resting opacity otherwise. Moves away from the home position are undone as they happen, so
 * home has to change before the item does.
 */
#include "bw_button_holder.h"

#include <QGraphicsScene>
#include <QWidget>

bw_button_holder::bw_button_holder(QGraphicsItem* parent, QWidget* widget, QGraphicsScene* scene, int x, int y,
                                   double opacity, int z)
    : QGraphicsProxyWidget(parent)
{
    home = QPointF(x, y);
    rest_opacity = opacity;
    // An item with a parent joins the parent's scene by itself.
    if (scene && !parent)
        scene->addItem(this);
    setWidget(widget);
    setZValue(z);
    if (rest_opacity < 1)
        setOpacity(rest_opacity);
    setPos(home);
}

bw_button_holder* bw_button_holder::hidden_holder(QGraphicsItem* parent, QWidget* widget, int x, int y,
                                                  double opacity, int z)
{
    widget->hide();
    return new bw_button_holder(parent, widget, nullptr, x, y, opacity, z);
}

void bw_button_holder::set_position(int x, int y)
{
    // Set first, or moveEvent would send the item back to the old place.
    home = QPointF(x, y);
    setPos(home);
}

void bw_button_holder::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (rest_opacity != 1)
        setOpacity(1);
}

void bw_button_holder::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (rest_opacity != 1)
        setOpacity(rest_opacity);
}

void bw_button_holder::moveEvent(QGraphicsSceneMoveEvent* event)
{
    QGraphicsProxyWidget::moveEvent(event);
    // setPos brings a further move event; the comparison ends that recursion.
    if (pos() != home)
        setPos(home);
}
