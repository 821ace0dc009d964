// Slots every object is wired to whose work belongs to the preview side:
// results-text order, shapes, feedback links, select limits, menus.
#include "bw_screen.h"

#include "bw_item_common.h"

#include <QCheckBox>
#include <QGraphicsItem>

void bw_screen::update_results_text(QString id, int position)
{
    const QString old = results_order.join(';');
    QStringList order;
    for (const QString& entry : results_order)
        if (!entry.isEmpty() && entry != id && !order.contains(entry))
            order.append(entry);
    if (position >= 0)
        order.insert(std::min(position, static_cast<int>(order.size())), id);
    results_order = order;
    refresh_results_menus();
    emit add_change_to_queue(screen_id, label, "results_text_list", results_order.join(';'), "results_text_list", old);
}

void bw_screen::broadcast_shape_objects()
{
    QList<QPointer<bw_object>> shapes;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_shape)
            shapes.append(object);
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->set_shape_objects(shapes);
}

void bw_screen::hide_show_feedback_objects(bool hide, QStringList object_ids)
{
    const bool edit_stays_visible = settings.get_tag_int("show_feedbacks", 0) == 1;
    for (const QPointer<bw_object>& object : objects)
        if (object && object_ids.contains(object->id))
            object->set_link_hidden(hide ? 1 : 0, edit_stays_visible);
}

void bw_screen::hide_onscreen_score()
{
    if (score_bar)
        score_bar->hide();
}

void bw_screen::forbid_hide_slot(QString obid)
{
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id == obid)
        {
            object->hide_changed(0);
            if (bw_item_common* item = object->edit_item())
                if (item->hide_box)
                    item->hide_box->setCheckState(Qt::Unchecked);
            break;
        }
}

// The preview side fills these in: links hidden at show, a picture's link,
// the select and drag limits, the object menu.
void bw_screen::hide_linked_objects()
{
}

void bw_screen::hide_object_if_linked(QString)
{
}

void bw_screen::select_button_play_toggled(bw_object*, bool)
{
}

void bw_screen::drag_moved(bw_object*, bool)
{
}

void bw_screen::context_menu_slot(bw_object*, e_bwob_type, QPoint)
{
}
