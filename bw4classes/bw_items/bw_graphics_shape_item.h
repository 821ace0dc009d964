#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsRectItem>
#include <QList>
#include <QPointer>
#include <QObject>
#include <QPointF>
#include <QString>

class QGraphicsSimpleTextItem;
class QLineEdit;
class QPushButton;
class bw_object;

// Shows a shape object in the edit or the preview scene.
class bw_graphics_shape_item : public QObject, public bw_item_events<QGraphicsRectItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(int width READ get_width WRITE set_width)
    Q_PROPERTY(int height READ get_height WRITE set_height)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    bw_graphics_shape_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_shape_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

    using bw_item_common::use_style;
    void use_style(QString style_settings) override;
    void change_style(int index) override;
    void style_menu_changed(int index) override;

    int style_index = 0;
    QList<bw_tag_record> styles;
    QGraphicsSimpleTextItem* name_label = nullptr;
    QPointer<QLineEdit> name_edit;
    QPointer<QPushButton> file_button;
    QPointer<QPushButton> link_button;

protected:
    bw_graphics_shape_item(bw_object* owner, QString id, QString data, QString style_settings, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;
    void preview_press(QGraphicsSceneMouseEvent* event) override;

public:
    // The file and link choices of the media kinds (video, audio): what
    // differs between them is which keys they read and which setters they call.
    struct media_choice
    {
        QString local_key;          // data key of the chosen file
        QString remote_key;         // data key of the web link
        QString clear_check;        // question before forgetting the file
        QString select_text;        // file button text with no file
        QString clear_text;         // file button text with a file
        QString open_title;         // file dialog title
        QString filters;            // file dialog filters
        QString link_prompt;        // link question
        void (bw_object::*set_local)(QString);
        void (bw_object::*set_remote)(QString);
    };

protected:
    void select_media_file(const media_choice& choice);
    void select_media_link(const media_choice& choice);

private:
    void build_shape_panel();
    void apply_shape_style();
};
