#include "bw_graphics_feedback_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_feedback_item::bw_graphics_feedback_item(bw_object* owner, QString id, QString data, QString screen_options, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_feedback)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    build_common(owner, id, data, style_context(), 0, screen_options, true, fixed);
}

bw_graphics_feedback_item::~bw_graphics_feedback_item() = default;

void bw_graphics_feedback_item::apply_size(int w, int h)
{
    Q_UNUSED(w);
    Q_UNUSED(h);
    if (pixmap().isNull())
        setPixmap(QPixmap(bw_tag_record::program_folder() + "/resources/feedback.png"));
}
