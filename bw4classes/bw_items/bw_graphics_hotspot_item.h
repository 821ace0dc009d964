/*
 * Declares a rectangle item that keeps its loaded styles, the index of the one in use and the
 * widgets of either the edit or the preview form. The index and the list are used together:
 * use_style renews the list and change_style moves the index within it.
 */
#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsRectItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class bw_object;

// Shows a hotspot object in the edit or the preview scene.
class bw_graphics_hotspot_item : public QObject, public bw_item_events<QGraphicsRectItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(int width READ get_width WRITE set_width)
    Q_PROPERTY(int height READ get_height WRITE set_height)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    bw_graphics_hotspot_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_hotspot_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

    using bw_item_common::use_style;
    void use_style(style_context style) override;
    // Ignores an index outside the loaded styles, so use_style must have run first.
    void change_style(int index) override;
    void style_menu_changed(int index) override;
    void create_marks_panel() override;
    // Shows the look "normal", "over" or "down" of the hotspot's style.
    void set_visual_state(QString state);

    // The number stored in the object's data. It can lie outside the styles list, so it is checked
    // before each lookup.
    int style_index = 0;
    // Emptied and read again by each use_style call; position n holds the entry "hs" n.
    QList<bw_tag_record> styles;
    // True while code fills or moves the style menu, so that its signals are not taken for the
    // author's choice.
    bool styling = false;
    QGraphicsSimpleTextItem* name_label = nullptr;
    // Made in the preview form and null in the edit form; name_label is the reverse. Both are
    // child items, deleted with this one.
    QGraphicsPixmapItem* result_mark = nullptr;

protected:
    bw_graphics_hotspot_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;
    void preview_press(QGraphicsSceneMouseEvent* event) override;
    bool preview_hover(bool entered) override;

private:
    void build_hotspot_panel();
};
