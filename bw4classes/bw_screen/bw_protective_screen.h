#pragma once

#include "bw_tag_record.h"

#include <QGraphicsRectItem>
#include <QRectF>
#include <QString>

class QGraphicsSceneMouseEvent;

// An invisible cover over the preview while the correct answers are shown:
// clicks must not change them, so every press stops here with a warning.
class bw_protective_screen : public QGraphicsRectItem
{
public:
    bw_tag_record record;

    bw_protective_screen(QRectF scene_rect, QString settings_text);
    ~bw_protective_screen() override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
