#include "bw_graphics_true_false_item.h"

#include "bw_object.h"
#include "bw_tag_record.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPixmap>

bw_graphics_true_false_item::bw_graphics_true_false_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : QObject(), bw_item_events<QGraphicsPixmapItem>(), bw_item_common(this, bwob_true_false)
{
    // The shape of the shown image decides hits.
    build_common(owner, id, data, style, grid, screen_options, edit, fixed);
}

bw_graphics_true_false_item::~bw_graphics_true_false_item() = default;

void bw_graphics_true_false_item::apply_size(int w, int h)
{
    // A plain face until the style's images are shown.
    QPixmap face(qMax(w, 1), qMax(h, 1));
    face.fill(QColor("#f0f0f0"));
    QPainter painter(&face);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, face.width() - 1, face.height() - 1);
    painter.end();
    setPixmap(face);
}
