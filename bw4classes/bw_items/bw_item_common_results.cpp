// bw_item_common: the results view of the answer kinds' preview items.
#include "bw_item_common.h"

#include "bw_ask_user.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_option_cache.h"
#include "bw_safe_image.h"
#include "bw_score.h"
#include "bw_tag_record.h"
#include "e_bwob_type.h"

#include <QApplication>
#include <QBrush>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPixmap>

#include <cmath>

namespace
{
// The answer kinds form one unbroken run from bwob_button to bwob_drag. The caption and prefix
// tables below are indexed by kind - bwob_button, so this check has to pass before they are read,
// and their order must follow the kinds.
bool is_answer_kind(int kind)
{
    return kind >= bwob_button && kind <= bwob_drag;
}

// Uses the picture's own pixel size where there is one, because a pixmap item's bounding rectangle
// can carry an extra margin when the item is selectable.
QSizeF pixmap_size(QGraphicsItem* self)
{
    if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(self))
        return pixmap->pixmap().size();
    return self->boundingRect().size();
}

// Where an object's item stands on the screen, leaving out the scale and
// turn it comes into view with.
QRectF resting_rect(const QGraphicsItem* item)
{
    // pos() is relative to the parent, so this is a screen place only for items without one, which
    // is what place_score_bar passes.
    return item->boundingRect().translated(item->pos());
}

// All a score bar shows, its shade and labels too, on the screen.
QRectF shown_rect(const bw_score* bar)
{
    QRectF shown = bar->rect();
    // Visible parts can reach past the bar's own rectangle; hidden ones must not count as covering
    // anything.
    for (const QGraphicsItem* part : bar->childItems())
        if (part->isVisible())
            shown |= part->mapRectToParent(part->boundingRect());
    shown = bar->mapRectToParent(shown);
    return bar->parentItem() ? shown.translated(bar->parentItem()->pos()) : shown;
}

qreal area_of(const QRectF& r)
{
    // Rectangles that do not meet intersect to an empty one, which counts 0 here.
    return r.isValid() ? r.width() * r.height() : 0;
}
}

// The bar goes where it covers no other object and stays on the screen:
// the side asked for first, then below, above and left of the item, then
// right of the objects beside it (narrowed to the room left there). Where
// no place is clear, the one that covers least.
void bw_item_common::place_score_bar(const QString& style_text, const QString& caption, int max, int min,
                                     int achieved, int proportion, int w, int h, int position)
{
    if (!score_bar)
        return;
    const bw_tag_record settings(style_text);
    const int full_width = static_cast<int>(settings.get_tag_int("score.width", 100));
    const auto show_at = [&](int side, int width) {
        bw_tag_record narrowed(style_text);
        // Only a narrower try overrides score.width, and in a copy, so later tries start from the
        // original settings.
        if (width != full_width)
            narrowed.set_tag_int("score.width", width);
        score_bar->display_bar(max, min, achieved, proportion, narrowed.data, caption, w, h, side);
    };
    QGraphicsScene* scene = self->scene();
    // Without a scene there are no neighbours to avoid, so the side asked for is used as it is.
    if (!scene)
    {
        show_at(position, full_width);
        return;
    }
    QRectF screen = scene->sceneRect();
    screen.setTop(qMax<qreal>(screen.top(), 0));
    const QVariant own_id = self->data(0);
    QList<QRectF> others;
    for (QGraphicsItem* item : scene->items())
    {
        // Leaves out the item itself, child items, hidden items, whatever shares its id in
        // data(0), and anything not tagged as a bw_object.
        if (item == self || item->parentItem() || !item->isVisible() || item->data(0) == own_id
            || !item->data(0).toString().startsWith(QLatin1String("bw_object")))
            continue;
        others.append(resting_rect(item));
        for (QGraphicsItem* child : item->childItems())
            if (auto* bar = dynamic_cast<bw_score*>(child))
                if (bar->isVisible())
                    others.append(shown_rect(bar));
    }
    const auto cost = [&](const QRectF& shown) {
        // The cost is the area off the screen plus the area over each other object. A 100 by 20
        // bar with 10 pixels past the right edge and 5 over a neighbour costs 200 + 100 = 300.
        qreal covered = area_of(shown) - area_of(shown & screen);
        for (const QRectF& other : others)
            covered += area_of(shown & other);
        return covered;
    };
    int best_side = position;
    int best_width = full_width;
    QPointF best_place = score_bar->pos();
    qreal best_cost = -1;
    // Displays the bar for real so that its full extent can be measured, and keeps the cheapest
    // try. The strict comparison lets the earlier try win a tie; a true result means nothing is
    // covered and the search can stop.
    const auto consider = [&](int side, int width, const QPointF* place) {
        show_at(side, width);
        if (place)
            score_bar->setPos(*place);
        const qreal c = cost(shown_rect(score_bar));
        if (best_cost < 0 || c < best_cost)
        {
            best_cost = c;
            best_side = side;
            best_width = width;
            best_place = score_bar->pos();
        }
        return c == 0;
    };
    bool clear = false;
    for (int side : {position, 4, 5, 3})
        if (!clear)
            clear = consider(side, full_width, nullptr);
    // Right of what stands beside the item: past each object it covers,
    // as wide as the screen leaves room for, its shade and labels included.
    show_at(position == 3 || position == 4 || position == 5 ? 2 : position, full_width);
    QPointF place = score_bar->pos();
    // Jumping past one object may land the bar on another, hence the loop; eight steps bound it.
    for (int step = 0; !clear && step < 8; ++step)
    {
        score_bar->setPos(place);
        const QRectF shown = shown_rect(score_bar);
        qreal right = shown.left();
        for (const QRectF& other : others)
            if (other.intersects(shown))
                right = qMax(right, other.right());
        // No object is covered here, so moving further right would gain nothing.
        if (right <= shown.left())
            break;
        // With the shown left edge at 200 and a covered object ending at 260, the bar moves by 64
        // and starts at 264, a gap of 4.
        place.rx() += right + 4 - shown.left();
        const qreal extra = shown.width() - score_bar->rect().width();
        // Continuing that example, a screen ending at 360 and 10 pixels of shade and labels leave
        // 360 - 264 - 10 = 86 for the bar. The result stays between 20 and the full width.
        const int width = qBound(20, static_cast<int>(screen.right() - (right + 4) - extra), full_width);
        clear = consider(2, width, &place);
    }
    // The bar still shows the last try, not the best one, so the best is displayed again. The
    // position is set afterwards because displaying the bar can place it anew.
    show_at(best_side, best_width);
    score_bar->setPos(best_place);
}

// Gives the picture that carries the tick or cross, or null while editing and for other kinds. The
// casts rely on kind matching the item's real class.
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
    // A hotspot, menu or field whose own picture is null falls through to the shared one below.
    if (own)
        return own;
    if (!own_result_picture)
    {
        // Made once on first need as a child of the item, which then owns it. It stays hidden
        // until show_tick_cross gives it an image.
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
    // The label is made and placed on the first call only; later calls change its text and keep
    // its place.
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
        // An 80 pixel wide button or hotspot gets its mark at x 85, y -5; a menu, field or drag
        // item of that width gets x 85, y -10.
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
    // The shade is a child of the label but stacks behind it, so it follows the label without
    // hiding the text. Its colour is read once, when it is made.
    if (!mark_background)
    {
        mark_background = new QGraphicsRectItem(mark_label);
        mark_background->setPen(Qt::NoPen);
        const QString shade = bw_option_cache::get_tag(style.style_settings, "score.shade_colour");
        mark_background->setBrush(QBrush(QColor("#" + shade)));
        mark_background->setFlag(QGraphicsItem::ItemStacksBehindParent);
    }
    // Fitted again on each call, since a new text changes the label's size; one pixel of margin is
    // left all round.
    mark_background->setRect(mark_label->boundingRect().adjusted(-1, -1, 1, 1));
    mark_background->show();
    mark_label->show();
}

void bw_item_common::display_score(int max, int min, int achieved, int proportion, int position)
{
    if (edit || !is_answer_kind(kind))
        return;
    // The bar must exist before place_score_bar runs, which does nothing without one. It is reused
    // by later calls.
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
    place_score_bar(style.style_settings.data, option(captions[kind - bwob_button]), max, min, achieved, proportion, w,
                    h, position);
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
    // The first extension with an existing file wins, so a .gif is taken before a .png or .jpg of
    // the same name.
    for (const char* extension : {".gif", ".png", ".jpg"})
    {
        const QString candidate = style_file(which + extension);
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
        {
            path = candidate;
            break;
        }
    }
    // A missing file is reported to the user, while one that cannot be loaded is only logged.
    // Either way the picture keeps its earlier state.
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
    // For an item of 120 by 60 the picture's top left corner goes to 115, 40, overlapping the
    // lower right corner. Its Z value of 31 puts it above the mark label at 30.
    picture->setPos(r.width() - 5, r.height() - 20);
    picture->setZValue(31);
    picture->show();
}

void bw_item_common::hide_results()
{
    // The other parts stay null until first shown, but result_picture may create its hidden
    // picture here.
    if (QGraphicsPixmapItem* picture = edit ? nullptr : result_picture())
        picture->hide();
    if (mark_label)
        mark_label->hide();
    if (mark_background)
        mark_background->hide();
    if (score_bar)
        score_bar->hide();
}
