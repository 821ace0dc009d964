#include "bw_view_button.h"

#include <QMouseEvent>

bw_view_button::bw_view_button(QString text, QWidget* parent, QString id_in)
    : QCommandLinkButton(text, parent), id(id_in)
{
}

void bw_view_button::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a click opens the record: a right button, or a release after the
    // pointer was dragged off the button, does not.
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->pos());
    QCommandLinkButton::mouseReleaseEvent(event);
    // Last: opening the record may rebuild the table and delete this button.
    if (click)
        emit view_user_signal(id);
}
