/*
 * Draws a borderless-looking light grey rectangle above items of lower z value, and turns a press
 * on it into a focus reset when its owner is an editor.
 */
#include "bw_shaded_rect.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include "bw_edit.h"

bw_shaded_rect::bw_shaded_rect(QObject* owner_in, QRectF rect, double opacity) : QGraphicsRectItem(rect)
{
    owner = owner_in;
    const QBrush brush(QColor(QStringLiteral("#f5f5f5")), Qt::SolidPattern);
    setPen(QPen(brush, 1));
    setBrush(brush);
    setZValue(100);
    if (opacity < 1)
        setOpacity(opacity);
}

void bw_shaded_rect::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Taken here either way, so the items below never see the press.
    event->accept();
    // The cast gives null for a destroyed owner or another class, and the press then does nothing.
    if (auto* editor = qobject_cast<bw_edit*>(owner.data()))
        editor->clear_object_focus();
}
