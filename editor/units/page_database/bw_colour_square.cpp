/*
 * A mouse press on the scene is always accepted, but only an active scene asks for a colour, and
 * only a valid answer replaces the background brush.
 */
#include "bw_colour_square.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QWidget>

#include "bw_ask_user.h"

bw_colour_square::bw_colour_square(QWidget* parent) : QGraphicsScene(parent), parent_widget(parent)
{
}

void bw_colour_square::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (!active)
        return;
    const QColor chosen = bw_ask_user::current().colour(parent_widget, backgroundBrush().color());
    if (chosen.isValid())
        setBackgroundBrush(QBrush(chosen, Qt::SolidPattern));
}
