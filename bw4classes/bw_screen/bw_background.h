#pragma once

#include <QPoint>

#include <QGraphicsRectItem>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class bw_screen;

// The page behind a screen's objects in one scene: the style's colour or
// picture, the screen reference label and, in the edit scene, the rubber band
// that selects objects.
class bw_background : public QGraphicsRectItem
{
public:
    // A top-level item of the same scene, so the label never scales with the page.
    QGraphicsSimpleTextItem* reference_label = nullptr;
    QPointer<bw_screen> screen;
    QGraphicsPixmapItem* background_image = nullptr;
    QGraphicsRectItem* rubber_band = nullptr;
    bool editable = false;
    QPointF press_point;

    bw_background(bw_screen* screen, QRectF rect, bool editable);
    ~bw_background() override;

    void add_to_scene(QGraphicsScene* scene);
    void remove_from_scene();
    QList<QGraphicsItem*> detach_items();
    void apply_style(QString style_folder, QString style_settings);
    // The reference's text, placed so that it stays inside the page.
    void set_reference_text(const QString& text);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void place_reference_label();
    int reference_corner = 0;
    QPoint reference_offset;
};
