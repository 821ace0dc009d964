/*
 * Declares a rectangle item that holds either a live drop-down with its marks or the edit form's
 * label and panel, depending on how it was built. The members of the other form stay null, and
 * reading a new marks array renews options and marks together.
 */
#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "bw_marks_panel.h"
#include "style_context.h"

#include <QGraphicsRectItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

class QComboBox;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class bw_object;

// Shows a menu object: in the preview scene the drop-down the candidate picks
// from, in the edit scene the marks panel of options and their marks.
class bw_graphics_menu_item : public QObject, public bw_item_events<QGraphicsRectItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(int width READ get_width WRITE set_width)
    Q_PROPERTY(int height READ get_height WRITE set_height)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    // One mark for each option offered, in the same order; blank entries have none.
    QList<int> entry_marks;
    // Set in the preview form and null in edit. The guarded pointer turns null by itself if the
    // widget is destroyed.
    QPointer<QComboBox> answer_menu;
    QPointer<bw_button_holder> answer_holder;
    // A child item of the preview form, made hidden; null in edit.
    QGraphicsPixmapItem* tick_cross = nullptr;
    QGraphicsSimpleTextItem* name_label = nullptr;
    bw_marks_panel marks_panel;

    bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_menu_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

    using bw_item_common::use_style;
    void use_style(style_context style) override;
    // Also clears the current pick, so an answer to be shown must be set again afterwards.
    void read_marks_array(QString marks_array) override;
    void create_marks_panel() override;
    // The results view: an option chosen or none (-1).
    void show_answer(int index);
    void reset_answer();

protected:
    // Does the whole construction for a given object kind; the public constructor passes
    // bwob_menu.
    bw_graphics_menu_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;

private:
    void build_menu_panel();
};
