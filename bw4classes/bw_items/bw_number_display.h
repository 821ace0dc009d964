#pragma once

#include "e_common_value.h"

#include <QGraphicsSimpleTextItem>
#include <QPointer>
#include <QString>

class bw_object;

// A position or size readout of an edit item. A click on one that is not
// fixed asks for a new value and hands it to the owner for every selected object.
class bw_number_display : public QGraphicsSimpleTextItem
{
public:
    QPointer<bw_object> owner;
    e_common_value which = cv_left;
    QString title;
    bool fixed = false;
    // Set while the item's size cannot be typed (a picture in its own size).
    bool disabled = false;
    int value = 0;

    // Shows the value given from the start: each text set is laid out anew.
    bw_number_display(QGraphicsItem* parent, bw_object* owner, e_common_value which, QString label, QString title,
                      bool fixed, int initial = 0);
    void set_value(int value);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
