#pragma once

#include "bw_graphics_text_item.h"
#include "drag_target_entry.h"
#include "shape_target.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

class QFrame;
class QGraphicsSceneMouseEvent;
class bw_check_box;
class bw_double_spin;
class bw_drag_image;
class bw_object;
class bw_picture_fetch;

// Shows a drag object: text or an image the candidate drags onto a target
// shape. The edit item lists every shape of the screen as a possible target
// with its mark; the preview item is dropped on them.
class bw_graphics_drag_item : public bw_graphics_text_item
{
public:
    QPixmap image;
    QList<QPointer<bw_double_spin>> mark_boxes;
    QList<QPointer<bw_check_box>> target_boxes;
    QList<drag_target_entry> targets;
    bw_drag_image* drag_image = nullptr;
    QPointer<QFrame> marks_panel;
    QPointer<QPushButton> select_button;

    bw_graphics_drag_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_drag_item() override;

    void read_marks_array(QString marks_array) override;
    void update_targets(QList<QPointer<bw_object>> shapes);
    // The rows of the shapes given, in their order, keeping each known row's
    // mark and state; true when a row came or went, and the owner's marks
    // list is then to be rebuilt.
    bool merge_targets(const QList<shape_target>& shapes);
    static QList<shape_target> read_shapes(const QList<QPointer<bw_object>>& shapes);
    void update_entries();
    void apply_image(QString image_text) override;
    void select_image();
    // A chosen image once decoded: stored and shown, or refused with a warning.
    void take_chosen(const QString& text, const QPixmap& loaded, const bw_picture_fetch* fetch);
    QString save_image_fragment();
    void show_answer(QString target_id);
    // Placed on a target the item is drawn above every object; at home it
    // keeps the author's layer.
    void stack_placed(bool placed);
    // The panel of 100 target rows is built on the first raise: a screen of
    // many drags builds none at load.
    void create_marks_panel() override;
    using bw_graphics_text_item::use_style;
    void use_style(style_context style) override;
    void set_rich_text(QString markup) override;
    QRectF layout_rect() const override;

    // The image child hands its gestures to the item.
    void image_mouse_press(QGraphicsSceneMouseEvent* event);
    void image_mouse_move(QGraphicsSceneMouseEvent* event);
    void image_mouse_release(QGraphicsSceneMouseEvent* event);

protected:
    void apply_size(int w, int h) override;
    QRectF content_rect() const override;
    void preview_release() override;

private:
    // The size that drops and answers use: the image's, else the text's.
    QSize answer_size() const;
    void fill_panel_rows();
    void show_text_or_blank();
};
