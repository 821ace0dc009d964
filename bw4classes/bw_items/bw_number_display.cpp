/*
 * Draws a number as scene text, hidden at first, and turns a click into a question whose answer
 * goes to the owner, leaving the text as it is.
 */
#include "bw_number_display.h"

#include "bw_ask_user.h"
#include "bw_object.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>

bw_number_display::bw_number_display(QGraphicsItem* parent, bw_object* owner, e_common_value which, QString label,
                                     QString title, bool fixed, int initial)
    : QGraphicsSimpleTextItem(parent), owner(owner), which(which), title(title), fixed(fixed)
{
    setToolTip(label);
    setBrush(QBrush(Qt::darkBlue));
    setZValue(104);
    set_value(initial);
    hide();
}

void bw_number_display::set_value(int v)
{
    // The value starts at 0, so without the empty-text test an initial 0 would leave the text
    // blank.
    if (v == value && !text().isEmpty())
        return;
    value = v;
    setText(QString::number(v));
}

void bw_number_display::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (fixed || disabled || !owner)
        return;
    int chosen = value;
    if (!bw_ask_user::current().integer(nullptr, title, toolTip(), value, -2000, 4000, 1, chosen))
        return;
    // Tested again because the QPointer turns null if the owner is deleted while the question is
    // open.
    if (owner)
        owner->broadcast_common_value(which, chosen);
}
