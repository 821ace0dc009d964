#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsRectItem>
#include <QObject>
#include <QPointF>
#include <QString>

class bw_object;

// Shows an entry field object in the edit or the preview scene.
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
    bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_field_item() override;
    int get_width() const;
    void set_width(int w);
    int get_height() const;
    void set_height(int h);

protected:
    bw_graphics_field_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;
};
