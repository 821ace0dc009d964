#pragma once

#include <QGraphicsScene>

class QWidget;

// A colour setting's swatch: its colour is the scene's background brush.
// A click, while active, opens the colour dialog on that colour.
class bw_colour_square : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit bw_colour_square(QWidget* parent);

    bool active = false;
    QWidget* parent_widget = nullptr;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
