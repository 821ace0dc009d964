#pragma once

#include "bw_graphics_button_item.h"

#include <QObject>
#include <QString>

class bw_object;

// Shows a true/false object in the edit or the preview scene: one picture of
// two halves, "true" on the left and "false" on the right, with seven
// pictures from the style or the custom image set.
class bw_graphics_true_false_item : public bw_graphics_button_item
{
    Q_OBJECT

public:
    bw_graphics_true_false_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed);
    ~bw_graphics_true_false_item() override;

    // Where the "false" half starts: half the width of picture 1.
    int half_width() const;

    // Preview answers: 1 shows the "true" chosen picture, 2 the "false" one,
    // other values neither.
    void show_answer(int answer);
    // The correct answer by the marks: the choice with the higher mark.
    void show_answer(int not_selected_mark, int true_mark, int false_mark);
    void reset_answer();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void preview_press(QGraphicsSceneMouseEvent* event) override;
    bool preview_hover(bool entered) override;
};
