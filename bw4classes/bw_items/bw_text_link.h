#pragma once

#include <QColor>
#include <QGraphicsPixmapItem>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsLineItem;
class bw_object;

// The link icon of an edit item: the author drags it onto another object to
// link the two; a dashed line then runs from the icon to the linked object.
// Type 0 text link, 1 display link, 2 control link.
class bw_text_link : public QGraphicsPixmapItem
{
public:
    QString link_id;
    QPointF home;
    QList<QPointer<bw_object>> candidates;
    QPointer<bw_object> owner;
    int link_type = 0;
    QGraphicsLineItem* line = nullptr;
    QString link_index;
    QColor line_colour;
    bool fixed = false;

    bw_text_link(QGraphicsItem* parent, bw_object* owner, int x, int y, int z, int link_type, QString link_id,
                 QString link_index, bool fixed);
    void show_lines(bool show);
    void update_links(QList<QPointer<bw_object>> objects);
    // Our own: the kinds a link of this type may point to.
    static bool kind_fits(int link_type, int otype);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};
