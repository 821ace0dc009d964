#pragma once

#include <QGraphicsRectItem>
#include <QString>

class QGraphicsSimpleTextItem;

// A score bar: the achieved mark's place between a minimum and a maximum.
// Items show one beside themselves; the screen lays one over its preview.
class bw_score : public QGraphicsRectItem
{
public:
    int area_height = 0;
    QGraphicsRectItem* bar = nullptr;
    QGraphicsRectItem* shade = nullptr;
    QGraphicsSimpleTextItem* max_label = nullptr;
    QGraphicsSimpleTextItem* min_label = nullptr;
    QGraphicsSimpleTextItem* caption_label = nullptr;
    bool overall = false;

    bw_score(QGraphicsItem* parent, bool overall);

    // Marks in hundredths; proportion 0 to 10000.
    void display_bar(int max, int min, int achieved, int proportion, QString style_settings_text, QString caption,
                     int width, int height, int position);
};
