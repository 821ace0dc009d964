// The preview side of a screen: run modes, shown answers under the overlay,
// the selection limit, the objects that links show and hide, shapes handed
// to drags and the overall score bar hidden on a new answer.
#include "bw_screen.h"

#include "bw_graphics_drag_item.h"
#include "bw_item_common.h"
#include "bw_marks_array.h"
#include "bw_picture_fetch.h"
#include "bw_protective_screen.h"

#include <QCheckBox>
#include <QGraphicsScene>

#include <algorithm>

namespace
{
int whole(const bw_tag_record& data, const QString& key)
{
    return bw_marks_array::whole_mark(static_cast<double>(data.get_tag_int(key, 0)));
}

// The non-empty display links of a feedback object (all five) or of a
// picture (the first), in order; repeats kept.
void add_display_links(const bw_object& object, bool with_pictures, QStringList& links)
{
    const int count = object.otype == bwob_feedback ? 5 : (with_pictures && object.otype == bwob_picture) ? 1 : 0;
    if (count == 0)
        return;
    // Read without the image: a link the object lacks is not sought through it.
    QStringView image;
    const bw_tag_record keys(bw_picture_fetch::without_image(object.data.data, image));
    for (int i = 0; i < count; ++i)
    {
        const QString link = keys.get_tag("display_link_" + QString::number(i));
        if (!link.isEmpty())
            links.append(link);
    }
}

// Drops the oldest entries (and the gone ones ahead of them) while the list
// holds more than the limit; the oldest live one gives way to the newest.
void enforce_limit(QList<QPointer<bw_object>>& list, int limit)
{
    if (limit <= 0)
        return;
    while (list.size() > limit)
    {
        if (QPointer<bw_object> oldest = list.takeFirst())
            oldest->set_run_mode(0);
    }
}
}

void bw_screen::remove_protective_screen()
{
    if (!protective_screen)
        return;
    if (protective_screen->scene())
        protective_screen->scene()->removeItem(protective_screen);
    remove_list.append(protective_screen);
    schedule_removal(50);
    protective_screen = nullptr;
}

void bw_screen::hide_linked_objects()
{
    QStringList links;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            add_display_links(*object, true, links);
    hide_show_feedback_objects(true, links);
}

// Objects that feedback or pictures taken off the screen showed: those no
// object left links show again, however the feedback went (deleted, or by
// an undo or redo, unselected).
void bw_screen::show_links_let_go(const QStringList& links)
{
    if (links.isEmpty())
        return;
    QStringList held;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            add_display_links(*object, true, held);
    QStringList let_go;
    for (const QString& id : links)
        if (!held.contains(id) && !let_go.contains(id))
            let_go.append(id);
    hide_show_feedback_objects(false, let_go);
}

void bw_screen::set_run_mode(int mode)
{
    hide_linked_objects();
    selected_buttons.clear();
    selected_drags.clear();
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->run_mode = mode;
    // An audio object a feedback shows keeps its state: it plays when the
    // feedback shows it, not at the start of the run.
    QStringList spared;
    if (mode == 3)
        for (const QPointer<bw_object>& object : objects)
            if (object)
                add_display_links(*object, false, spared);
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object || (object->otype == bwob_audio && spared.contains(object->id)))
            continue;
        object->set_run_mode(mode);
    }
    remove_protective_screen();
}

void bw_screen::show_answers(int state)
{
    const QList<QPointer<bw_object>> walk = objects;
    for (const QPointer<bw_object>& object : walk)
    {
        if (!object)
            continue;
        if (state == 2
            && (object->otype == bwob_button || object->otype == bwob_hotspot || object->otype == bwob_drag))
            continue;
        object->show_answer(state);
    }
    if (state != 2)
    {
        remove_protective_screen();
        return;
    }

    const int limit = whole(current_data, "max_selections");
    QList<answer_entry> by_gain;
    for (const QPointer<bw_object>& object : walk)
    {
        if (!object || (object->otype != bwob_button && object->otype != bwob_hotspot))
            continue;
        answer_entry entry;
        entry.object = object;
        entry.not_selected_mark = whole(object->data, "mark_if_not_selected");
        entry.best_mark = whole(object->data, "mark_if_selected");
        entry.gain = bw_marks_array::whole_mark(static_cast<double>(qint64(entry.best_mark) - entry.not_selected_mark));
        entry.chosen = entry.gain > 0;
        // Before the first smaller gain: equal gains keep the screen's order.
        const auto place = std::find_if(by_gain.begin(), by_gain.end(),
                                        [&](const answer_entry& e) { return e.gain < entry.gain; });
        by_gain.insert(place, entry);
    }
    if (limit > 0)
        for (int i = limit; i < by_gain.size(); ++i)
            by_gain[i].chosen = false;
    for (const answer_entry& entry : by_gain)
        if (entry.object)
            entry.object->show_pressed(entry.chosen);

    int best_total = -100000;
    int worst_total = 100000;
    for (const answer_entry& entry : best_drag_answers(best_total, worst_total, limit))
        if (entry.object)
            entry.object->show_drag_answer(entry.chosen_target);

    remove_protective_screen();
    if (preview_scene)
    {
        auto* cover = new bw_protective_screen(preview_scene->sceneRect(), settings.data);
        preview_scene->addItem(cover);
        protective_screen = cover;
    }
}

void bw_screen::select_button_play_toggled(bw_object* button, bool selected)
{
    selected_buttons.removeAll(QPointer<bw_object>(button));
    if (selected)
        selected_buttons.append(button);
    enforce_limit(selected_buttons, whole(current_data, "max_selections"));
}

void bw_screen::drag_moved(bw_object* drag, bool placed)
{
    selected_drags.removeAll(QPointer<bw_object>(drag));
    if (placed)
        selected_drags.append(drag);
    enforce_limit(selected_drags, whole(current_data, "max_selections"));
    QString taken;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_drag && !object->answer_text.isEmpty())
            taken += object->answer_text + " ";
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_drag)
            object->occupied_targets = taken;
}

void bw_screen::hide_show_feedback_objects(bool hide, QStringList object_ids)
{
    const bool keep_edit = settings.get_tag_int("show_feedbacks", 0) == 1;
    for (const QString& id : object_ids)
        for (const QPointer<bw_object>& object : objects)
            if (object && object->id == id)
            {
                object->set_link_hidden(hide ? 1 : 0, keep_edit);
                break;
            }
}

void bw_screen::set_feedback_display(int show)
{
    if (settings.get_tag_int("show_feedbacks", 0) == show)
        return;
    settings.set_tag("show_feedbacks", QString::number(show));
    // A selected feedback or picture keeps its linked objects as they are.
    QStringList links;
    for (const QPointer<bw_object>& object : objects)
        if (object && !object->selected)
            add_display_links(*object, true, links);
    hide_show_feedback_objects(show == 0, links);
}

void bw_screen::hide_object_if_linked(QString obid)
{
    bool linked = false;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id != obid && object->otype == bwob_picture
            && object->data.get_tag("display_link_0") == obid)
        {
            linked = true;
            break;
        }
    if (!linked)
        return;
    const bool keep_edit = settings.get_tag_int("show_feedbacks", 0) == 1;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id == obid)
        {
            object->set_link_hidden(1, keep_edit);
            break;
        }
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

void bw_screen::hide_onscreen_score()
{
    if (score_bar)
        score_bar->hide();
}

void bw_screen::broadcast_shape_objects()
{
    // Only drag objects take the shapes; without one there is nothing to read.
    if (std::none_of(objects.cbegin(), objects.cend(),
                     [](const QPointer<bw_object>& object) { return object && object->otype == bwob_drag; }))
        return;
    QList<QPointer<bw_object>> shapes;
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_shape)
            shapes.append(object);
    const QList<shape_target> rows = bw_graphics_drag_item::read_shapes(shapes);
    for (const QPointer<bw_object>& object : objects)
        if (object && object->otype == bwob_drag)
            object->set_shape_targets(rows, shapes.size());
}
