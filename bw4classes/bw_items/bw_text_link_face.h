#pragma once

#include <QGraphicsItem>

class bw_text_link;

// What a text link icon shows, drawn above the screen's objects. The icon
// stays its item's child, so it moves, hides and goes with the item; but a
// child is drawn within its item's place in the stacking order, and the icon,
// lying below its item, often overlaps the object made next, which stands
// above. The face takes no mouse button: a press falls through to the icon.
class bw_text_link_face : public QGraphicsItem
{
public:
    // Above every object and the grid, below the shading outside the screen
    // (which takes presses, so an icon there cannot be dragged) and below a
    // raised object with its panel.
    static constexpr int face_z = 90;

    explicit bw_text_link_face(bw_text_link* icon);
    ~bw_text_link_face() override;
    // The icon's place, visibility and opacity, taken again.
    void follow();
    void forget_icon() { icon = nullptr; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    bw_text_link* icon;
};
