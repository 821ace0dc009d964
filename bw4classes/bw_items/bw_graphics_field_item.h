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
#include <QStringList>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class QLineEdit;
class bw_object;

// Shows an entry field object: in the preview scene the line the candidate
// types into, in the edit scene the field type menu and the marks panel of
// accepted answers.
class bw_graphics_field_item : public QObject, public bw_item_events<QGraphicsRectItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(int width READ get_width WRITE set_width)
    Q_PROPERTY(int height READ get_height WRITE set_height)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    QStringList entry_texts;
    QList<int> entry_marks;
    QPointer<QLineEdit> answer_edit;
    QPointer<bw_button_holder> answer_holder;
    QGraphicsPixmapItem* tick_cross = nullptr;
    QGraphicsSimpleTextItem* name_label = nullptr;
    bw_marks_panel marks_panel;

    bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_field_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

    using bw_item_common::use_style;
    void use_style(style_context style) override;
    void read_marks_array(QString marks_array) override;
    void create_marks_panel() override;
    // The results view: an entry by index (below 0 an empty line) or a text.
    void show_answer(int index);
    void show_answer(QString text);
    void reset_answer();
    // Restricts the answer line to the kind of answer; other values leave it alone.
    void set_field_type(int field_type);

protected:
    bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;

private:
    void build_field_panel();
};
