#pragma once

#include <QColor>
#include <QGraphicsPixmapItem>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

class QGraphicsLineItem;
class bw_object;
class bw_text_link_face;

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
    ~bw_text_link() override;
    void show_lines(bool show);
    void update_links(QList<QPointer<bw_object>> objects);
    // Our own: the kinds a link of this type may point to.
    static bool kind_fits(int link_type, int otype);
    // A text link icon is drawn by its face, above the objects (made once the
    // icon is shown in a scene); null for the other link types.
    bw_text_link_face* face() const { return m_face; }
    void forget_face() { m_face = nullptr; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bw_text_link_face* m_face = nullptr;
};
