#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsTextItem>
#include <QPointF>
#include <QString>

class bw_object;

// Shows a text object's words in the edit or the preview scene.
class bw_graphics_text_item : public bw_item_events<QGraphicsTextItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(int width READ get_width WRITE set_width)

public:
    bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_text_item() override;
    int get_width() const;
    void set_width(int w);

protected:
    bw_graphics_text_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed, int kind);

protected:
    void apply_size(int w, int h) override;
};
