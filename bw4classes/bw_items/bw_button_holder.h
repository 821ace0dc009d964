#pragma once

#include <QGraphicsProxyWidget>
#include <QPointF>

class QGraphicsScene;

// Puts one panel widget into the scene as a child of an item, at a home
// position it always returns to; only set_position moves it. Owns its widget.
class bw_button_holder : public QGraphicsProxyWidget
{
public:
    QPointF home;
    double rest_opacity = 1;

    bw_button_holder(QGraphicsItem* parent, QWidget* widget, QGraphicsScene* scene, int x, int y, double opacity,
                     int z);
    void set_position(int x, int y);
    // A hidden holder of a parent item. Its widget is hidden before it is
    // embedded, so it is laid out and shown only when the holder is shown,
    // not once for every object a screen loads.
    static bw_button_holder* hidden_holder(QGraphicsItem* parent, QWidget* widget, int x, int y, double opacity,
                                           int z);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void moveEvent(QGraphicsSceneMoveEvent* event) override;
};
