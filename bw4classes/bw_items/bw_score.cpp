/*
 * Draws a score bar with its labels from a style record, three marks and a proportion.
 * display_bar() reads sizes and colours from the style text, places the frame, which is this item
 * itself, then lays out the fill, the shade and the three labels in the frame's own coordinates.
 * Those children are made on the first call and reused afterwards, so later calls update the same
 * bar. The bar stays hidden until display_bar() has run. An overall bar at the bottom is measured
 * from area_height, so that field has to be set beforehand.
 */
#include "bw_score.h"

#include "bw_tag_record.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QPen>

namespace
{
// The style record holds colours without the leading #: a stored ff0000 is read here as #ff0000.
QColor colour(const bw_tag_record& settings, QString key)
{
    return QColor("#" + settings.get_tag(key));
}

// slot refers to the member pointer, so a new label is remembered there for the next call. The
// parent item owns the label and deletes it.
QGraphicsSimpleTextItem* label(QGraphicsSimpleTextItem*& slot, QGraphicsItem* parent)
{
    if (!slot)
        slot = new QGraphicsSimpleTextItem(parent);
    return slot;
}
}

bw_score::bw_score(QGraphicsItem* parent, bool is_overall) : QGraphicsRectItem(parent), overall(is_overall)
{
    // Without this flag a faded parent would fade the bar along with itself.
    setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
    setZValue(30);
    hide();
}

void bw_score::display_bar(int max, int min, int achieved, int proportion, QString style_settings_text,
                           QString caption, int width, int height, int position)
{
    const bw_tag_record settings(style_settings_text);
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    if (overall)
    {
        w = static_cast<int>(settings.get_tag_int("score.overall_width", 100));
        h = static_cast<int>(settings.get_tag_int("score.overall_height", 20));
        // 0 is bottom centre, 1 top left, 2 top right, 4 bottom right, any other value bottom
        // left. With width 1000, area_height 600 and a bar of 100 by 20, position 0 gives x = 500
        // - 50 = 450 and y = 600 - 20 - 17 = 563.
        switch (settings.get_tag_int("score.overall_position", 0))
        {
        case 0:
            x = width / 2 - w / 2;
            y = area_height - h - 17;
            break;
        case 1:
            x = 37;
            y = 17;
            break;
        case 2:
            x = width - w - 37;
            y = 17;
            break;
        case 4:
            x = width - w - 37;
            y = area_height - h - 17;
            break;
        default:
            x = 37;
            y = area_height - h - 17;
            break;
        }
    }
    else
    {
        w = static_cast<int>(settings.get_tag_int("score.width", 100));
        h = static_cast<int>(settings.get_tag_int("score.height", 20));
        // 3 is left of the item, 4 below, 5 above, any other value right. To the left and above,
        // the bar's own size is taken off too, so the gap stays the same for every bar size: a bar
        // 20 high placed above gets y = -40 and ends at -20.
        switch (position)
        {
        case 3:
            x = -44 - w;
            y = -12;
            break;
        case 4:
            x = 0;
            y = height + 14;
            break;
        case 5:
            x = 0;
            y = -20 - h;
            break;
        default:
            x = width + 44;
            y = -12;
            break;
        }
    }
    setPos(x, y);
    setRect(0, 0, w, h);
    setPen(QPen(QBrush(colour(settings, "score.line_colour")), 1));
    setBrush(QBrush(colour(settings, "score.fill_colour")));

    if (!bar)
        bar = new QGraphicsRectItem(this);
    // Wide product: a fuzzed width times 10000 would overflow an int.
    const int filled = w <= 1 ? 0 : static_cast<int>(static_cast<qint64>(w - 1) * proportion / 10000);
    // The fill starts one pixel inside the frame and spans at most w - 1. With w = 100 and
    // proportion 5000 it is 99 * 5000 / 10000 = 49 wide, the half pixel cut off.
    bar->setPen(Qt::NoPen);
    bar->setRect(1, 1, filled, h - 1);
    bar->setBrush(QBrush(colour(settings, "score.bar_colour")));
    bar->setZValue(2);

    if (!shade)
        shade = new QGraphicsRectItem(this);
    shade->setPen(Qt::NoPen);
    // Reaches 40 past the bar on both sides, 5 above and 17 below, to back the labels that stand
    // outside the frame.
    shade->setRect(-40, -5, w + 80, h + 22);
    shade->setBrush(QBrush(colour(settings, "score.shade_colour")));
    shade->setOpacity(0.8);
    // A child is normally drawn over its parent; here that would cover the frame and its fill
    // colour.
    shade->setFlag(QGraphicsItem::ItemStacksBehindParent);

    const QBrush font_brush(colour(settings, "score.font_colour"));
    struct placed
    {
        QGraphicsSimpleTextItem* item;
        QString text;
        QPointF at;
    };
    const placed labels[] = {
        {label(max_label, this), bw_tag_record::hundredths_to_decimal(max), QPointF(w + 4, -3)},
        {label(min_label, this), bw_tag_record::hundredths_to_decimal(min), QPointF(overall ? -30 : -25, -3)},
        {label(caption_label, this), caption + " " + bw_tag_record::hundredths_to_decimal(achieved), QPointF(3, h + 3)},
    };
    for (const placed& p : labels)
    {
        p.item->setText(p.text);
        p.item->setPos(p.at);
        p.item->setBrush(font_brush);
        if (!overall)
        {
            // font() returns a copy, so the changed font has to be set again. Labels of an overall
            // bar keep the default size.
            QFont font = p.item->font();
            font.setPixelSize(10);
            p.item->setFont(font);
        }
    }
    show();
}
