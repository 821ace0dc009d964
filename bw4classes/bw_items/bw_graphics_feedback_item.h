#pragma once

#include "bw_item_common.h"
#include "bw_item_events.h"
#include "style_context.h"

#include <QGraphicsPixmapItem>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class bw_object;

// Shows a feedback object in the edit scene: its picture and, while it is
// selected and raised, its rule: what it looks at, how it compares, and one
// or two marks. The rule's widgets are made on the first raise.
class bw_graphics_feedback_item : public QObject, public bw_item_events<QGraphicsPixmapItem>, public bw_item_common
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    QPointer<QFrame> mark_panel;
    QPointer<QLabel> and_label;

    bw_graphics_feedback_item(bw_object* owner, QString id, QString data, QString screen_options, bool fixed);
    ~bw_graphics_feedback_item() override;

    void create_marks_panel() override;
    void update_conditions() override;

protected:
    void apply_size(int w, int h) override;
};
