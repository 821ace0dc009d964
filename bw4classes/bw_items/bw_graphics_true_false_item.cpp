/*
 * Keeps the preview answer in the owner's answer_index, 0 for none, 1 for true and 2 for false,
 * and shows it by switching numbered pictures. A press changes the answer, then the pictures;
 * moving the mouse changes pictures only. In the edit scene neither answers nor hovering are
 * shown.
 */
#include "bw_graphics_true_false_item.h"

#include "bw_object.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

bw_graphics_true_false_item::bw_graphics_true_false_item(bw_object* owner, QString id, QString data, style_context style, int grid, QString screen_options, bool edit, bool fixed) : bw_graphics_button_item(owner, id, data, style, grid, screen_options, edit, fixed, bwob_true_false)
{
}

bw_graphics_true_false_item::~bw_graphics_true_false_item() = default;

int bw_graphics_true_false_item::half_width() const
{
    return main_image.width() / 2;
}

void bw_graphics_true_false_item::show_answer(int answer)
{
    if (edit)
        return;
    image(4)->setVisible(answer == 1);
    image(5)->setVisible(answer == 2);
}

// On a tie "true" wins: marks 0, 1, 1 show 1. A choice must also beat the mark for not answering,
// so 0, 0, 0 shows neither.
void bw_graphics_true_false_item::show_answer(int not_selected_mark, int true_mark, int false_mark)
{
    if (true_mark > not_selected_mark && true_mark >= false_mark)
        show_answer(1);
    else if (false_mark > not_selected_mark && false_mark > true_mark)
        show_answer(2);
    else
        show_answer(0);
}

void bw_graphics_true_false_item::reset_answer()
{
    show_answer(0);
}

void bw_graphics_true_false_item::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!edit && owner)
    {
        const int choice = owner->answer_index;
        const bool on_true = event->pos().x() < half_width();
        image(2)->setVisible(on_true);
        image(3)->setVisible(!on_true);
        // Over the half not chosen, the chosen half gets its own picture: 6 for true, 7 for false.
        image(6)->setVisible(!on_true && choice == 1);
        image(7)->setVisible(on_true && choice == 2);
    }
    bw_graphics_button_item::hoverMoveEvent(event);
}

void bw_graphics_true_false_item::preview_press(QGraphicsSceneMouseEvent* event)
{
    if (!owner)
        return;
    // A reference, so the object itself is changed. Pressing the chosen half again clears it: from
    // 1, left gives 0 and right gives 2.
    int& choice = owner->answer_index;
    if (event->pos().x() < half_width())
        choice = choice == 1 ? 0 : 1;
    else
        choice = choice == 2 ? 0 : 2;
    show_answer(choice);
    owner->hide_result_marks();
}

bool bw_graphics_true_false_item::preview_hover(bool entered)
{
    if (!entered)
        for (int n : {2, 3, 6, 7})
            image(n)->setVisible(false);
    return false;
}
