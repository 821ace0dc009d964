/*
 * A press of any mouse button, not a completed click, sends the identifier; a label without one
 * sends nothing.
 */
#include "bw_label.h"

#include <QMouseEvent>

bw_label::bw_label(QString text, QWidget* parent, QString id_in)
    : QLabel(text, parent), has_id(!id_in.isEmpty()), id(id_in)
{
    if (has_id)
        setCursor(Qt::PointingHandCursor);
}

void bw_label::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // Last: the receiver may delete this label.
    if (has_id)
        emit clicked(id);
}
