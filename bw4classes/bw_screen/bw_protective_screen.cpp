#include "bw_protective_screen.h"

#include "bw_ask_user.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

bw_protective_screen::bw_protective_screen(QRectF scene_rect, QString settings_text)
    : QGraphicsRectItem(nullptr), record(settings_text)
{
    // Reaches past the scene left, top and right, where a drag may be
    // dropped or an item stick out; the bottom edge is the scene's.
    setRect(scene_rect.x() - 200, scene_rect.y() - 200, scene_rect.width() + 400, scene_rect.height() + 200);
    QPen pen;
    pen.setBrush(Qt::NoBrush);
    setPen(pen);
    // Above every object item, a selected one included.
    setZValue(260);
}

bw_protective_screen::~bw_protective_screen() = default;

void bw_protective_screen::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    bw_ask_user::current().warning(QApplication::activeWindow(), record.get_tag("application_title"),
                                   record.get_tag("ob_results_text.cannot_touch_with_cheat"));
}
