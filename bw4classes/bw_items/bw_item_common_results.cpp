// bw_item_common: the results view of the answer kinds' preview items.
#include "bw_item_common.h"

#include "bw_ask_user.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_option_cache.h"
#include "bw_safe_image.h"
#include "bw_score.h"
#include "e_bwob_type.h"

#include <QApplication>
#include <QBrush>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPixmap>

#include <cmath>

namespace
{
bool is_answer_kind(int kind)
{
    return kind >= bwob_button && kind <= bwob_drag;
}

QSizeF pixmap_size(QGraphicsItem* self)
{
    if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(self))
        return pixmap->pixmap().size();
    return self->boundingRect().size();
}
}

QGraphicsPixmapItem* bw_item_common::result_picture()
{
    if (edit || !is_answer_kind(kind))
        return nullptr;
    QGraphicsPixmapItem* own = nullptr;
    if (kind == bwob_hotspot)
        own = static_cast<bw_graphics_hotspot_item*>(this)->result_mark;
    else if (kind == bwob_menu)
        own = static_cast<bw_graphics_menu_item*>(this)->tick_cross;
    else if (kind == bwob_field)
        own = static_cast<bw_graphics_field_item*>(this)->tick_cross;
    if (own)
        return own;
    if (!own_result_picture)
    {
        own_result_picture = new QGraphicsPixmapItem(self);
        own_result_picture->setZValue(3);
        own_result_picture->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        own_result_picture->hide();
    }
    return own_result_picture;
}

void bw_item_common::display_mark(QString text)
{
    if (edit || !is_answer_kind(kind))
        return;
    if (!mark_label)
    {
        mark_label = new QGraphicsSimpleTextItem(self);
        mark_label->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
        mark_label->setZValue(30);
        QFont font = mark_label->font();
        font.setPixelSize(10);
        mark_label->setFont(font);
        qreal x = 0;
        qreal y = -10;
        if (kind == bwob_button || kind == bwob_true_false)
        {
            x = pixmap_size(self).width() + 5;
            y = -5;
        }
        else if (kind == bwob_hotspot)
        {
            x = std::floor(self->boundingRect().width()) + 5;
            y = -5;
        }
        else
            x = self->boundingRect().width() + 5;
        mark_label->setPos(x, y);
    }
    mark_label->setText(text);
    if (!mark_background)
    {
        mark_background = new QGraphicsRectItem(mark_label);
        mark_background->setPen(Qt::NoPen);
        const QString shade = bw_option_cache::get_tag(style.style_settings, "score.shade_colour");
        mark_background->setBrush(QBrush(QColor("#" + shade)));
        mark_background->setFlag(QGraphicsItem::ItemStacksBehindParent);
    }
    mark_background->setRect(mark_label->boundingRect().adjusted(-1, -1, 1, 1));
    mark_background->show();
    mark_label->show();
}

void bw_item_common::display_score(int max, int min, int achieved, int proportion, int position)
{
    if (edit || !is_answer_kind(kind))
        return;
    if (!score_bar)
        score_bar = new bw_score(self, false);
    static const char* const captions[] = {"ob_graphic_button.score", "ob_graphic_hotspot.score",
                                           "ob_graphic_true_false.score", "ob_graphic_menu.score",
                                           "ob_graphic_field.score", "ob_graphic_drag.score"};
    int w = width;
    int h = height;
    if (kind == bwob_button || kind == bwob_true_false)
    {
        const QSizeF size = pixmap_size(self);
        w = static_cast<int>(size.width());
        h = static_cast<int>(size.height());
    }
    else if (kind == bwob_drag)
        h = static_cast<int>(std::floor(self->boundingRect().height()));
    score_bar->display_bar(max, min, achieved, proportion, style.style_settings.data,
                           option(captions[kind - bwob_button]), w, h, position);
}

void bw_item_common::show_tick_cross(QString which)
{
    QGraphicsPixmapItem* picture = result_picture();
    if (!picture)
        return;
    static const char* const prefixes[] = {"ob_graphic_button.", "ob_graphic_hotspot.", "ob_graphic_true_false.",
                                           "ob_graphic_menu.",   "ob_graphic_field.",   "ob_graphic_drag."};
    const QString prefix = prefixes[kind - bwob_button];
    QString path;
    for (const char* extension : {".gif", ".png", ".jpg"})
    {
        const QString candidate = style_file(which + extension);
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
        {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
    {
        bw_ask_user::current().warning(QApplication::activeWindow(), option("application_title"),
                                       option(prefix + "tick_cross_missing") + " " + which);
        return;
    }
    const QPixmap pixmap = bw_safe_image::load_file(path);
    if (pixmap.isNull())
    {
        log_style(option(prefix + "tick_cross_cannot_open_image") + " " + path);
        return;
    }
    picture->setPixmap(pixmap);
    const QRectF r = self->boundingRect();
    picture->setPos(r.width() - 5, r.height() - 20);
    picture->setZValue(31);
    picture->show();
}

void bw_item_common::hide_results()
{
    if (QGraphicsPixmapItem* picture = edit ? nullptr : result_picture())
        picture->hide();
    if (mark_label)
        mark_label->hide();
    if (mark_background)
        mark_background->hide();
    if (score_bar)
        score_bar->hide();
}
