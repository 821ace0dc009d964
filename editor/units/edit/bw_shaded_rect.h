#pragma once

#include <QGraphicsRectItem>
#include <QPointer>

class QObject;

// One of the four rectangles that dim what lies outside the screen area. In
// the edit scene a press on it clears the object selection of the shown screen.
class bw_shaded_rect : public QGraphicsRectItem
{
public:
    bw_shaded_rect(QObject* owner, QRectF rect, double opacity);

    QPointer<QObject> owner;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
