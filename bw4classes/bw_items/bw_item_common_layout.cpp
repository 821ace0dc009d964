// Layout of the edit controls round an item, by kind, and the shading that covers them.
#include "bw_item_common.h"

#include "bw_button_holder.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QHash>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVariant>
#include <QtMath>

#include <vector>

namespace
{
// The right and bottom edges of a placed control, truncated.
int right_of(QGraphicsItem* h)
{
    // A missing control gives 0, which never raises an extent, so callers need no test of their
    // own.
    if (!h)
        return 0;
    return static_cast<int>(h->pos().toPoint().x() + h->boundingRect().width());
}

int bottom_of(QGraphicsItem* h)
{
    if (!h)
        return 0;
    return static_cast<int>(h->pos().toPoint().y() + h->boundingRect().height());
}

// v advanced past a control by a gap.
int past(QGraphicsItem* h, int v, int gap)
{
    // A missing control takes no room and adds no gap. With one 24 high, a v of 100 and a gap of 6
    // give 130.
    if (!h)
        return v;
    return static_cast<int>(v + h->boundingRect().bottom() + gap);
}

// Holders are placed through set_position() and other items through setPos() below; the pointer's
// declared type picks the overload. The layouts measure edges from a control's position, so place
// it before asking for its right or bottom edge.
void place(bw_button_holder* h, int x, int y)
{
    if (h)
        h->set_position(x, y);
}

void place(QGraphicsItem* item, int x, int y)
{
    if (item)
        item->setPos(x, y);
}

// Sets the icon's home together with its position, so the two agree after each layout.
void place_icon(bw_text_link* icon, int x, int y)
{
    if (!icon)
        return;
    icon->home = QPointF(x, y);
    icon->setPos(icon->home);
}

// Only ever raises e, so the order in which controls are counted does not matter.
void take(int& e, int v)
{
    e = qMax(e, v);
}

// The width a menu's entries need, as its hint would give it were it set to
// follow its contents: that setting makes and keeps a popup list for every
// menu. Menus with the same entries (each object's layers, its styles) are
// measured once.
int contents_width(QComboBox* menu)
{
    const QSize icon_size = menu->iconSize();
    // The key holds everything that the measure below depends on: font, style, style sheet, icon
    // size, editable and frame flags, then each entry's text and whether it has an icon. Anything
    // new that affects the width must be added here, or menus would share a wrong result.
    QString key = menu->font().key() + QLatin1Char('\x1f')
                  + QString::number(reinterpret_cast<quintptr>(menu->style())) + QLatin1Char('\x1f')
                  + menu->styleSheet() + QLatin1Char('\x1f') + QString::number(icon_size.width()) + QLatin1Char('x')
                  + QString::number(icon_size.height()) + QLatin1Char(menu->isEditable() ? 'e' : 'f')
                  + QLatin1Char(menu->hasFrame() ? 'r' : 'n');
    const int count = menu->count();
    std::vector<bool> icons(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        icons[static_cast<size_t>(i)] = !menu->itemIcon(i).isNull();
        // The separator keeps entries apart in the key: without it, "ab" and "c" would read the
        // same as "a" and "bc".
        key += QString(QLatin1Char('\x1e')) + QLatin1Char(icons[static_cast<size_t>(i)] ? 'i' : 't') + menu->itemText(i);
    }
    // One table for all menus, kept between calls. It has no lock, which suits widgets, as Qt
    // confines them to the GUI thread.
    static QHash<QString, int> known;
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return found.value();
    const QFontMetrics fm = menu->fontMetrics();
    int w = 0;
    bool any_icon = false;
    for (int i = 0; i < count; ++i)
    {
        const bool icon = icons[static_cast<size_t>(i)];
        any_icon = any_icon || icon;
        // An icon adds its width and a gap of 4 to its own entry only: a text of 80 with an icon
        // of 16 counts as 100.
        w = qMax(w, fm.boundingRect(menu->itemText(i)).width() + (icon ? icon_size.width() + 4 : 0));
    }
    // An empty menu is measured as if it held seven letters, so it does not shrink to its arrow.
    if (count == 0)
        w = 7 * fm.horizontalAdvance(QLatin1Char('x'));
    // The height matters only as input to the style's calculation; the caller gets the width
    // alone.
    int h = qMax(qCeil(QFontMetricsF(fm).height()), 14) + 2;
    if (any_icon)
        h = qMax(h, icon_size.height() + 2);
    QStyleOptionComboBox option;
    option.initFrom(menu);
    option.editable = menu->isEditable();
    option.frame = menu->hasFrame();
    option.iconSize = icon_size;
    // The style adds its room for the frame and the arrow to the bare contents.
    const int width = menu->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(w, h), menu).width();
    // The table is emptied as a whole once it passes 512 entries. This costs only a new
    // measurement for the menus that follow, and coming before the insert it keeps the newest
    // result.
    if (known.size() > 512)
        known.clear();
    known.insert(key, width);
    return width;
}

// The width a menu's entries need. A shared list (a screen's results
// places) keeps its texts while its rows stay: it is measured once for each
// number of rows.
int entries_width(QComboBox* menu)
{
    QAbstractItemModel* entries = menu->model();
    // A list whose parent is the menu belongs to that menu alone and is looked up by its contents.
    // Any other list is taken as shared, and its width is stored on the list itself.
    if (entries->parent() == menu)
        return contents_width(menu);
    const char* const rows_key = "bw_measured_rows";
    const char* const width_key = "bw_measured_width";
    const QVariant rows = entries->property(rows_key);
    // The row count alone decides whether the stored width still holds. As the width sits with the
    // list and not the menu, menus sharing a list are taken to have the same font and style.
    if (rows.isValid() && rows.toInt() == entries->rowCount())
        return entries->property(width_key).toInt();
    const int width = contents_width(menu);
    entries->setProperty(rows_key, entries->rowCount());
    entries->setProperty(width_key, width);
    return width;
}

// The width a menu needs for its longest entry: the style's hint leaves
// that entry a pixel or two short.
int needed_width(QComboBox* menu)
{
    return entries_width(menu) + 4;
}

// A menu no narrower than its longest entry needs.
void fit_entries(QComboBox* menu)
{
    if (!menu)
        return;
    const int needed = needed_width(menu);
    // Only widens. setFixedWidth() also sets the minimum width, so the test compares against the
    // last width fixed: a menu at 150 that needs 184 becomes 184, and one at 200 stays.
    if (menu->minimumWidth() < needed)
        menu->setFixedWidth(needed);
}

int image_width(QGraphicsItem* self)
{
    // A picture item is measured by its pixmap; anything else falls back to its bounding
    // rectangle.
    auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(self);
    return pixmap ? pixmap->pixmap().width() : static_cast<int>(self->boundingRect().width());
}
}

// The results menu takes the screen's shared list of places. Its width is
// fixed from the list's one measure: left to its first hint, the menu does
// not measure every place again whenever one is added, each menu in turn.
void bw_item_common::share_results_entries(QAbstractItemModel* entries)
{
    // A menu that already shows this list is left alone, so calling this again does not reset its
    // model.
    if (!results_text_menu || results_text_menu->model() == entries)
        return;
    results_text_menu->setModel(entries);
}

// Laid out again only when the results menu's list has grown past its width:
// a screen refreshes every menu for each place that comes or goes.
void bw_item_common::fit_results_entries()
{
    // The layout uses the same needed_width() to set the minimum, so once an edited item has been
    // laid out this stays false until the list needs more room.
    if (results_text_menu && results_text_menu->minimumWidth() < needed_width(results_text_menu))
        reposition_controls();
}

// Lays the edit controls out round the bounding rectangle, then stretches the
// shading panel 10 pixels past the rightmost and lowest control counted.
void bw_item_common::reposition_controls()
{
    const QRectF r = layout_rect();
    const bool picture_like = kind == bwob_picture;
    // A picture is not laid out until it has its selection frame and select button, and outside
    // editing not at all.
    if (picture_like && (!edit || !selection_frame || !select_button_holder))
        return;
    // The highlight frame follows the item in preview too, which is why it comes before the edit
    // test.
    if (highlight_frame)
        highlight_frame->setRect(r);
    if (!edit)
        return;
    if (selection_frame)
        selection_frame->setRect(r);
    if (kind == bwob_start_button)
    {
        // The start button has no controls to go round, so the panel gets fixed margins: 32 to the
        // left, 20 above and 6 on the other two sides (38 - 32 and 26 - 20).
        if (shading_panel)
            shading_panel->setRect(r.x() - 32, r.y() - 20, r.width() + 38, r.height() + 26);
        return;
    }
    // The rightmost and lowest edges counted so far. The layouts raise them through take(), except
    // layout_text(), which sets them afresh. Starting at 20 gives an item without controls a panel
    // of some size.
    int ex = 20;
    int ey = 20;
    // The menus get their width first, because the layouts read the sizes of the holders to place
    // what comes next. The field type menu is not among them; layout_field() sees to it.
    for (QComboBox* menu :
         {layer_menu.data(), style_menu.data(), results_text_menu.data(), background_style_menu.data()})
        fit_entries(menu);
    switch (kind)
    {
    case bwob_button:
    case bwob_true_false:
        if (!selection_frame || !style_holder)
            return;
        layout_button_like(r, ex, ey);
        break;
    case bwob_hotspot:
        layout_hotspot(r, ex, ey);
        break;
    case bwob_field:
        layout_field(r, ex, ey);
        break;
    case bwob_menu:
        layout_menu(r, ex, ey);
        break;
    case bwob_picture:
        layout_picture(r, ex, ey);
        break;
    case bwob_shape:
    case bwob_audio:
    case bwob_video:
        layout_shape(r, ex, ey);
        break;
    case bwob_text:
    case bwob_drag:
        layout_text(r, ex, ey);
        break;
    case bwob_feedback:
        if (!selection_frame || !owner)
            return;
        layout_feedback(r, ex, ey);
        break;
    }
    // The advanced column of boxes lies within the panel whatever the kind.
    if (show_advanced)
        for (bw_button_holder* h : {layer_holder.data(), lock_holder.data(), note_holder.data(), hide_holder.data(),
                                    autostart_holder.data(), results_holder.data()})
        {
            take(ex, right_of(h));
            take(ey, bottom_of(h));
        }
    if (shading_panel)
    {
        // The panel starts 32 left of the item and 20 above it, and adding the same amounts to its
        // size puts its far edges where they were meant. With r at 0 and 100 wide, an ex of 250
        // gives w = 260 and a panel from -32 to 260.
        const qreal w = qMax(r.width(), static_cast<qreal>(ex + 10));
        const qreal h = qMax(r.height(), static_cast<qreal>(ey + 10));
        shading_panel->setRect(r.x() - 32, r.y() - 20, w + 32, h + 20);
    }
}

// Puts the marks panel right of the picture, the results and style rows at x 0, and the layer and
// lock boxes in a column right of the marks.
void bw_item_common::layout_button_like(const QRectF& r, int& ex, int& ey)
{
    const int pw = image_width(self);
    // The bottom of a QRect is its last pixel row, one less than top plus height: a picture 40
    // high from 0 gives 39.
    const int b = r.toRect().bottom();
    place_icon(text_link, pw - 8, b + 2);
    if (kind == bwob_button)
    {
        place(marks_panel_holder, pw + 15, 0);
        int xc = pw + 15 + (marks_panel_holder ? static_cast<int>(marks_panel_holder->boundingRect().width()) : 0);
        // The rows below start under the marks panel, not under the picture as they do for a
        // true/false pair.
        int yc = bottom_of(marks_panel_holder);
        xc += 15;
        yc += 15;
        if (show_advanced)
        {
            place(results_holder, 0, yc);
            yc = past(results_holder, yc, 6);
            place(style_holder, 0, yc);
            place(layer_holder, xc, 0);
            place(lock_holder, xc, 30);
        }
        else
        {
            place(style_holder, 0, yc);
            yc = past(style_holder, yc, 6);
            place(results_holder, 0, yc);
        }
        take(ex, right_of(marks_panel_holder));
        // In the advanced view style is the lowest row, so its bottom covers the results row as
        // well. In the plain view results stands below it and is not counted.
        take(ey, bottom_of(style_holder));
        if (show_advanced)
            take(ex, right_of(layer_holder));
        return;
    }
    const int yb = b + 15;
    int xc = pw + 15;
    place(marks_panel_holder, xc, 0);
    int ym = yb + 6;
    if (marks_panel_holder)
    {
        xc = xc + static_cast<int>(marks_panel_holder->boundingRect().width()) + 15;
        const qreal panel_height = marks_panel_holder->boundingRect().height();
        // The rows clear whichever reaches lower, the picture or the marks panel. With yb at 54, a
        // panel 120 high gives 126 and one 40 high gives 60.
        ym = (panel_height > yb ? static_cast<int>(panel_height) : yb) + 6;
    }
    if (show_advanced)
    {
        place(results_holder, 0, ym);
        ym = past(results_holder, ym, 6);
        place(style_holder, 0, ym);
    }
    else
    {
        // Results goes under the measured bottom of style, so style has to be placed first.
        place(style_holder, 0, yb);
        place(results_holder, 0, bottom_of(style_holder) + 6);
    }
    place(layer_holder, xc, 0);
    place(lock_holder, xc, 30);
    take(ey, bottom_of(style_holder));
    take(ex, right_of(marks_panel_holder));
    // The three marks of a true/false choice reach below its picture.
    take(ey, bottom_of(marks_panel_holder));
    if (show_advanced)
    {
        take(ey, bottom_of(results_holder));
        take(ex, right_of(layer_holder));
    }
}

void bw_item_common::layout_hotspot(const QRectF& r, int& ex, int& ey)
{
    // A hotspot smaller than 15 is treated as 15 here, so that its controls do not crowd together.
    // b runs down and wv runs right as each control is placed; the link icon still uses the real
    // width.
    int b = qMax(15, r.toRect().bottom());
    int wv = qMax(15, width);
    place_icon(text_link, width - 8, b + 2);
    b += 6;
    wv += 6;
    place(height_readout, 0, b);
    b = past(height_readout, b, 6);
    place(width_readout, wv, 0);
    // At width 100 the readout stands at 106; if it is 40 wide, the marks panel follows at 152.
    if (width_readout)
        wv = static_cast<int>(wv + width_readout->boundingRect().width() + 6);
    place(marks_panel_holder, wv, 0);
    if (marks_panel_holder)
    {
        wv = static_cast<int>(wv + marks_panel_holder->boundingRect().width() + 15);
        // The rows below start at x 0 and may be wider than the hotspot, so they have to begin
        // under the marks panel.
        b = qMax(b, bottom_of(marks_panel_holder) + 6);
    }
    place(layer_holder, wv, 0);
    place(lock_holder, wv, 30);
    if (show_advanced)
    {
        place(results_holder, 0, b);
        if (results_holder)
            b = bottom_of(results_holder) + 6;
        place(style_holder, 0, b);
    }
    else
    {
        place(style_holder, 0, b);
        if (style_holder)
            b = bottom_of(style_holder) + 6;
        place(results_holder, 0, b);
    }
    take(ey, bottom_of(style_holder));
    take(ex, right_of(marks_panel_holder));
    if (show_advanced)
        take(ex, right_of(layer_holder));
}

void bw_item_common::layout_field(const QRectF& r, int& ex, int& ey)
{
    // Each menu as wide as the field, and wide enough for its longest entry
    // ("Text, one character off allowed"); the style's hint leaves that
    // entry a pixel or two short.
    const int m = qMax(width, 160);
    if (results_text_menu)
        results_text_menu->setFixedWidth(qMax(m, needed_width(results_text_menu)));
    // Measured by its own size hint plus the same 4 pixels, without the stored widths used for the
    // results menu.
    if (field_type_menu)
        field_type_menu->setFixedWidth(qMax(m, field_type_menu->sizeHint().width() + 4));
    const int rw = r.toRect().width();
    place(width_readout, rw + 6, 0);
    // Finds the right edge of all that stands left of the marks panel. The type and results
    // holders are placed only further down, but at x 0, so it is their width that counts here.
    int x = qMax(rw, right_of(width_readout));
    take(x, right_of(field_type_holder));
    if (show_advanced)
        take(x, right_of(results_holder));
    x += 15;
    place(marks_panel_holder, x, 0);
    if (marks_panel_holder)
        x = static_cast<int>(x + marks_panel_holder->boundingRect().width() + 15);
    if (show_advanced)
    {
        place(layer_holder, x, 0);
        place(lock_holder, x, 30);
    }
    int b = r.toRect().bottom();
    place_icon(text_link, width - 8, b + 4);
    place(height_readout, 0, b + 6);
    // The rows start 15 under the field or its height readout, whichever reaches lower.
    b = qMax(b, bottom_of(height_readout)) + 15;
    place(field_type_holder, 0, b);
    b = past(field_type_holder, b, 6);
    if (show_advanced)
        place(results_holder, 0, b);
    take(ey, bottom_of(field_type_holder));
    take(ex, right_of(marks_panel_holder));
    take(ey, bottom_of(marks_panel_holder));
    if (show_advanced)
    {
        // The layer and lock boxes and the results row are placed and counted only in the advanced
        // view.
        take(ex, right_of(layer_holder));
        take(ey, bottom_of(lock_holder));
        take(ey, bottom_of(results_holder));
    }
}

void bw_item_common::layout_menu(const QRectF& r, int& ex, int& ey)
{
    int b = r.toRect().bottom();
    const int rw = static_cast<int>(r.width());
    place_icon(text_link, rw - 8, b + 4);
    if (results_text_menu)
    {
        // The width goes back to the item's own before the entries are fitted. fit_entries() only
        // widens, so without this the menu would stay wide after the item had been made narrower.
        results_text_menu->setFixedWidth(qMax(rw, 1));
        fit_entries(results_text_menu);
    }
    place(height_readout, 0, b + 6);
    b = qMax(b, bottom_of(height_readout)) + 15;
    int x = rw;
    if (show_advanced)
    {
        place(results_holder, 0, b);
        // A results menu wider than the item pushes the column to the right: with the item at 120
        // and the menu ending at 210, the width readout goes to 216.
        x = qMax(rw, right_of(results_holder));
    }
    place(width_readout, x + 6, 0);
    x = qMax(x, right_of(width_readout)) + 15;
    place(marks_panel_holder, x, 0);
    if (marks_panel_holder)
        x = static_cast<int>(x + marks_panel_holder->boundingRect().width() + 15);
    place(layer_holder, x, 0);
    place(lock_holder, x, 30);
    take(ex, right_of(marks_panel_holder));
    take(ey, bottom_of(marks_panel_holder));
    // The height readout is counted in both views; in the plain view no results row lies below it.
    take(ey, bottom_of(height_readout));
    if (show_advanced)
    {
        take(ex, right_of(layer_holder));
        take(ey, bottom_of(lock_holder));
        take(ey, bottom_of(results_holder));
    }
}

void bw_item_common::layout_picture(const QRectF& r, int& ex, int& ey)
{
    // The icon hangs on the pixmap's real width, while the controls below follow the width field.
    place_icon(text_link, image_width(self) - 8, r.toRect().bottom() + 2);
    if (width_readout)
        width_readout->set_value(width);
    place(width_readout, width + 5, 0);
    int b = r.toRect().bottom() + 15;
    place(layer_holder, width + 5, 20);
    place(lock_holder, width + 5, 50);
    // The lock box stands at a fixed height of 50, so beside a low picture it can reach further
    // down than the picture does. The button row must start below it.
    take(b, bottom_of(lock_holder));
    if (height_readout)
        height_readout->set_value(height);
    place(height_readout, 0, height + 5);
    b = qMax(b, bottom_of(height_readout)) + 6;
    place(select_button_holder, 0, b);
    // The size mode shares the select button's row, 6 pixels after it: a button 90 wide puts it at
    // 96.
    if (select_button_holder)
        place(size_mode_holder, static_cast<int>(select_button_holder->boundingRect().width() + 6), b);
    take(ex, right_of(width_readout));
    take(ex, right_of(size_mode_holder));
    take(ey, bottom_of(select_button_holder));
    if (show_advanced)
    {
        take(ex, right_of(layer_holder));
        take(ey, bottom_of(lock_holder));
    }
}

// Works from width and height and not from the rectangle. hh and rx run along the lower and right
// edges of what has been placed, apart from ex and ey, which size the panel.
void bw_item_common::layout_shape(const QRectF& r, int& ex, int& ey)
{
    Q_UNUSED(r);
    // The name field is kept 10 pixels narrower than the shape and follows it as it is stretched;
    // its height is left alone.
    if (name_holder && name_holder->widget())
        name_holder->widget()->resize(width - 10, name_holder->widget()->height());
    int hh = height;
    if (height_readout)
        height_readout->set_value(height);
    place(height_readout, 0, height + 5);
    take(hh, bottom_of(height_readout));
    int rx = width;
    if (width_readout)
        width_readout->set_value(width);
    place(width_readout, width + 5, 0);
    place(style_holder, 0, hh + 6);
    take(rx, right_of(style_holder));
    take(hh, bottom_of(style_holder));
    hh += 6;
    place(file_button_holder, 0, hh);
    take(rx, right_of(file_button_holder));
    // The link button follows the file button on the same row, or starts at 6 when there is none.
    const int nx = file_button_holder ? right_of(file_button_holder) + 6 : 6;
    place(link_button_holder, nx, hh);
    take(rx, right_of(link_button_holder));

    take(ex, right_of(width_readout));
    take(ex, right_of(style_holder));
    take(ey, bottom_of(style_holder));
    for (bw_button_holder* h : {file_button_holder.data(), link_button_holder.data()})
    {
        take(ex, right_of(h));
        take(ey, bottom_of(h));
    }
    // The column of boxes stands 15 right of the widest row, so it has to wait until the style and
    // button rows have been measured.
    rx += 15;
    place(layer_holder, rx, 20);
    place(lock_holder, rx, 50);
    place(hide_holder, rx, 72);
    place(autostart_holder, rx, 94);
    // The column was placed after the extents were taken; it counts where it now stands.
    if (show_advanced)
    {
        take(ex, right_of(layer_holder));
        take(ey, bottom_of(hide_holder));
        take(ey, bottom_of(autostart_holder));
    }
}

// Stacks the rows under the text in an order that depends on the view: results comes first in the
// advanced view and last in the plain one. The marks panel and then the column of boxes go to the
// right.
void bw_item_common::layout_text(const QRectF& r, int& ex, int& ey)
{
    int b = r.toRect().bottom() + 15;
    int x = 0;
    if (show_advanced)
    {
        place(results_holder, 0, b);
        b = past(results_holder, b, 6);
        place(background_style_holder, 0, b);
        b = past(background_style_holder, b, 6);
        place(edit_button_holder, 0, b);
        if (edit_button_holder)
            place(select_button_holder, 0, bottom_of(edit_button_holder) + 6);
        // Clears the text or the background menu, whichever is wider. The menu must have been
        // placed by now for its right edge to be current.
        x = qMax(width, right_of(background_style_holder)) + 15;
        place(marks_panel_holder, x, 0);
        if (marks_panel_holder)
            x = qMax(x, right_of(marks_panel_holder) + 15);
    }
    else
    {
        place(background_style_holder, 0, b);
        b = past(background_style_holder, b, 6);
        x = qMax(width, right_of(background_style_holder)) + 15;
        place(marks_panel_holder, x, 0);
        place(edit_button_holder, 0, b);
        b = past(edit_button_holder, b, 6);
        place(select_button_holder, 0, b);
        b = past(select_button_holder, b, 6);
        place(results_holder, 0, b);
    }
    // The column of boxes goes right of the text and its panel either way.
    if (!show_advanced && marks_panel_holder)
        x = qMax(x, right_of(marks_panel_holder) + 15);
    place(layer_holder, x, 20);
    place(lock_holder, x, 50);
    place(note_holder, x, 72);
    place(hide_holder, x, 94);
    // These two share one line, at least 100 down however low the text is, with the second at a
    // fixed x of 165. Neither is counted in ex or ey.
    const int p = qMax(r.toRect().bottom() + 15, 100);
    place(paragraph_holder, 0, p);
    place(character_holder, 165, p);

    if (width_readout)
    {
        width_readout->set_value(width);
        place(width_readout, width + 6, 0);
    }
    // Sets the extents outright, dropping the starting 20s, so the panel of a small text follows
    // the text and its controls.
    ey = static_cast<int>(r.height());
    ex = width;
    // Leaves 10 pixels under the edit button, on top of the 10 that the panel adds.
    take(ey, bottom_of(edit_button_holder) + 10);
    for (bw_button_holder* h : {marks_panel_holder.data(), select_button_holder.data()})
    {
        take(ex, right_of(h));
        take(ey, bottom_of(h));
    }
    take(ex, right_of(width_readout));
    take(ex, right_of(background_style_holder));
    if (show_advanced)
    {
        take(ex, right_of(layer_holder));
        take(ex, right_of(results_holder));
        for (bw_button_holder* h : {layer_holder.data(), lock_holder.data(), note_holder.data(), hide_holder.data()})
            take(ey, bottom_of(h));
        take(ey, bottom_of(results_holder));
    }
}

// Stacks the target menu, condition menu and mark panel under the feedback, with the display icons
// in a row at the end. A missing control closes the gap, as past() then leaves b alone.
void bw_item_common::layout_feedback(const QRectF& r, int& ex, int& ey)
{
    int b = r.toRect().bottom();
    const int tw = r.toRect().width();
    place_icon(text_link, tw - 8, b + 2);
    b += 15;
    int cx = tw + 15;
    place(target_menu_holder, 0, b);
    // The control icon goes right of both the feedback and the target menu, so that a wide menu
    // does not cover it.
    if (target_menu_holder)
        cx = qMax(cx, static_cast<int>(target_menu_holder->boundingRect().width() + 5));
    place_icon(control_link, cx, b + 4);
    b = past(target_menu_holder, b, 6);
    place(condition_menu_holder, 0, b);
    b = past(condition_menu_holder, b, 6);
    place(mark_panel_holder, 0, b);
    b = past(mark_panel_holder, b, 6);
    // The icons stand 12 pixels apart from x 0, so the third is at 24.
    for (int i = 0; i < display_links.size(); ++i)
        place_icon(display_links[i], 12 * i, b);
    // Comes after the icons are placed, so that the lines are shown for their new positions.
    if (owner && owner->selected)
    {
        if (control_link)
            control_link->show_lines(true);
        for (bw_text_link* icon : display_links)
            icon->show_lines(true);
    }
    if (text_link)
    {
        // The feedback's own link icon shows only while links are switched on and the feedback is
        // not selected; its lines and the icon are switched together.
        const bool visible = show_links && owner && !owner->selected;
        text_link->show_lines(visible);
        text_link->setVisible(visible);
    }
    update_conditions();
    take(ex, right_of(target_menu_holder));
    take(ex, right_of(control_link));
    take(ex, right_of(condition_menu_holder));
    take(ex, right_of(mark_panel_holder));
    // The display icons share one row, so the first stands for them all.
    if (!display_links.isEmpty())
        take(ey, bottom_of(display_links[0]));
}
