/*
 * Paints the icon's pixmap from a scene item of its own, which copies the icon's state in
 * follow(). The two hold raw pointers to each other, so a face deleted first clears the icon's
 * pointer.
 */
#include "bw_text_link_face.h"

#include "bw_text_link.h"

#include <QPainter>

bw_text_link_face::bw_text_link_face(bw_text_link* icon) : icon(icon)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(face_z);
    follow();
}

bw_text_link_face::~bw_text_link_face()
{
    if (icon)
        icon->forget_face();
}

void bw_text_link_face::follow()
{
    if (!icon)
        return;
    // The face has no parent and stays at the origin, so this transform alone places it.
    if (transform() != icon->sceneTransform())
        setTransform(icon->sceneTransform());
    setVisible(icon->isVisible());
    setOpacity(icon->effectiveOpacity());
}

QRectF bw_text_link_face::boundingRect() const
{
    return icon ? icon->boundingRect() : QRectF();
}

void bw_text_link_face::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (icon)
        painter->drawPixmap(icon->offset(), icon->pixmap());
}
