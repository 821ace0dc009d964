// Selection and arrangement: focus, group moves, common values, key moves,
// align, distribute, groups, highlights and Tab between texts.
#include "bw_screen.h"

#include "bw_item_common.h"
#include "bw_time_scale.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

// Goes through select_objects like any other selection. Entries in objects are guarded pointers
// that turn null when their object is destroyed, so the loops over the list here test each one
// first.
void bw_screen::select_all()
{
    QStringList ids;
    for (const QPointer<bw_object>& object : objects)
        if (object)
            ids.append(object->id);
    select_objects(ids);
}

void bw_screen::object_focus_call(QString caller, bool deselect)
{
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id != caller)
            object->apply_focus(deselect);
    // Focusing one member of a group with deselect set selects the whole group: each groups entry
    // is a comma-joined list of ids, so splitting it gives the ids to select. If several entries
    // match, the last one wins. An empty caller skips this step.
    if (deselect && !caller.isEmpty())
    {
        QString chosen;
        for (const QString& group : groups)
            if (group.contains(caller))
                chosen = group;
        if (!chosen.isEmpty())
            select_objects(chosen.split(','));
    }
    emit ask_for_pasteboard_action(QString());
}

void bw_screen::object_group_move(const bw_object* ob, int x, int y, bool finished)
{
    // The object passed as ob is left out, so only the other selected objects are moved from here.
    for (const QPointer<bw_object>& object : objects)
        if (object && object->selected && object.data() != ob)
            object->group_move(x, y, finished);
    refresh_results_menus();
}

void bw_screen::object_common_value(e_common_value type, int value)
{
    for (bw_object* object : selected_objects())
        object->set_common_value(type, value);
}

void bw_screen::key_move(e_common_value type, int value)
{
    for (bw_object* object : selected_objects())
        object->apply_key_move(type, value);
}

void bw_screen::key_move_complete()
{
    for (bw_object* object : selected_objects())
        object->commit_geometry();
}

namespace
{
// The extreme edges of the selection, from 20000 for minima and -20000 for maxima.
struct extremes
{
    // An empty selection leaves these start values in place. Edges have to lie within -20000 to
    // 20000 for the result to be a real edge of the selection.
    int least_left = 20000;
    int greatest_right = -20000;
    int least_top = 20000;
    int greatest_bottom = -20000;
};

extremes scan(const QList<bw_object*>& list)
{
    extremes e;
    for (bw_object* object : list)
    {
        const QRect g = object->geometry();
        e.least_left = std::min(e.least_left, g.x());
        // The edge is x plus width, not QRect::right(), which is one less. Subtracting a width
        // from it therefore gives an exact left position: x 10 and width 50 give 60, and 60 - 50
        // is 10 again.
        e.greatest_right = std::max(e.greatest_right, g.x() + g.width());
        e.least_top = std::min(e.least_top, g.y());
        e.greatest_bottom = std::max(e.greatest_bottom, g.y() + g.height());
    }
    return e;
}
}

void bw_screen::align_left()
{
    const QList<bw_object*> list = selected_objects();
    // The edges are measured once, before anything moves, so every object is placed against the
    // same line.
    const extremes e = scan(list);
    for (bw_object* object : list)
        object->set_common_value(cv_left, e.least_left);
}

void bw_screen::align_right()
{
    const QList<bw_object*> list = selected_objects();
    const extremes e = scan(list);
    // Only the position changes, never the width: with the greatest right edge at 300, an object
    // 80 wide gets left 220.
    for (bw_object* object : list)
        object->set_common_value(cv_left, e.greatest_right - object->geometry().width());
}

void bw_screen::align_top()
{
    const QList<bw_object*> list = selected_objects();
    const extremes e = scan(list);
    for (bw_object* object : list)
        object->set_common_value(cv_top, e.least_top);
}

void bw_screen::align_bottom()
{
    const QList<bw_object*> list = selected_objects();
    const extremes e = scan(list);
    for (bw_object* object : list)
        object->set_common_value(cv_top, e.greatest_bottom - object->geometry().height());
}

void bw_screen::align_h_center()
{
    const QList<bw_object*> list = selected_objects();
    const extremes e = scan(list);
    // Centres on the middle of the selection's bounding span, not on an average of the objects.
    // With a span of 100 to 300 and a width of 50, left becomes 100 + 100 - 25 = 175. Both halves
    // are integer divisions, so a width of 51 gives 175 as well.
    for (bw_object* object : list)
        object->set_common_value(cv_left, e.least_left + (e.greatest_right - e.least_left) / 2
                                              - object->geometry().width() / 2);
}

void bw_screen::align_v_center()
{
    const QList<bw_object*> list = selected_objects();
    const extremes e = scan(list);
    // The same calculation downwards: a span of 40 to 140 and a height of 30 give top 40 + 50 - 15
    // = 75.
    for (bw_object* object : list)
        object->set_common_value(cv_top, e.least_top + (e.greatest_bottom - e.least_top) / 2
                                             - object->geometry().height() / 2);
}

namespace
{
// Positions sort as numbers (as text a negative one would sort by its
// characters); equal positions keep the order of their ids.
void distribute(const QList<bw_object*>& list, bool across)
{
    // The step below divides by size - 1, which would be zero for a single object.
    if (list.size() < 2)
        return;
    QList<std::pair<int, bw_object*>> keyed;
    for (bw_object* object : list)
    {
        // The key is the left or top edge, so it is these edges that end up evenly spaced, not the
        // gaps between objects of different sizes.
        const QRect g = object->geometry();
        keyed.append({across ? g.x() : g.y(), object});
    }
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<int, bw_object*>& a, const std::pair<int, bw_object*>& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second->id < b.second->id;
    });
    const int least = keyed.first().first;
    const int greatest = keyed.last().first;
    // Integer division drops the remainder, so the last object can move slightly. Lefts 10, 50 and
    // 111 give a step of 101 / 2 = 50 and new lefts 10, 60 and 110.
    const int step = (greatest - least) / (keyed.size() - 1);
    int p = least;
    for (const auto& entry : keyed)
    {
        entry.second->set_common_value(across ? cv_left : cv_top, p);
        p += step;
    }
}
}

void bw_screen::distribute_h()
{
    distribute(selected_objects(), true);
}

void bw_screen::distribute_v()
{
    distribute(selected_objects(), false);
}

void bw_screen::group_objects()
{
    QStringList ids;
    for (bw_object* object : selected_objects())
        ids.append(object->id);
    if (ids.size() < 2)
        return;
    // Existing groups are left as they are, so an object can belong to more than one entry.
    groups.append(ids.join(','));
    // Ids are joined with commas and groups with semicolons, as in "a,b;c,d". The undo tag and
    // undo data are empty, so no earlier value travels with the change.
    emit add_change_to_queue(screen_id, label, "groups_list", groups.join(';'), "", "");
}

void bw_screen::ungroup_objects()
{
    for (bw_object* object : selected_objects())
        for (QString& group : groups)
            if (group.contains(object->id))
            {
                QStringList members = group.split(',');
                members.removeAll(object->id);
                group = members.join(',');
            }
    // An entry without a comma has at most one member left and is dropped. Taking a and b out of
    // "a,b,c" leaves "c", which goes; taking out only a leaves "b,c", which stays.
    QStringList kept;
    for (const QString& group : groups)
        if (group.contains(','))
            kept.append(group);
    groups = kept;
    emit add_change_to_queue(screen_id, label, "groups_list", groups.join(';'), "", "");
}

void bw_screen::highlight_object_slot(QString obid, e_highlight_type highlight_type)
{
    for (const QPointer<bw_object>& object : objects)
        if (object && object->id == obid)
        {
            object->highlight(true, highlight_type);
            break;
        }
    // The timer starts even if no object had the id, and it clears the highlights of all objects,
    // not just this one. With this as its context, it does not fire once the screen is destroyed.
    QTimer::singleShot(bw_time_scale::ms(2000), this, &bw_screen::remove_all_highlights);
}

void bw_screen::highlight_all_objects(bool display)
{
    for (const QPointer<bw_object>& object : objects)
        if (object)
            object->highlight(display, highlight_blue);
}

void bw_screen::remove_all_highlights()
{
    // highlight takes one kind at a time, so each of the four is switched off in turn.
    for (const QPointer<bw_object>& object : objects)
        if (object)
            for (int kind : {highlight_red, highlight_dark_green, highlight_magenta, highlight_blue})
                object->highlight(false, static_cast<e_highlight_type>(kind));
}

void bw_screen::tab_to_next_control_slot(QString obid)
{
    struct candidate
    {
        // The place in objects, kept so that the winner can be looked up there after the search.
        int index;
        qint64 left;
        qint64 top;
    };
    auto is_text = [](const bw_object* object) {
        return object && (object->otype == bwob_text || object->otype == bwob_drag);
    };
    const bw_object* caller = nullptr;
    for (const QPointer<bw_object>& object : objects)
        if (is_text(object) && object->id == obid)
        {
            caller = object;
            break;
        }
    // Tab goes on only from a text or drag object that is on this screen.
    if (!caller)
        return;
    const qint64 caller_left = caller->data.get_tag_int("left", 0);
    const qint64 caller_top = caller->data.get_tag_int("top", 0);
    QList<candidate> candidates;
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i] != caller && is_text(objects[i]))
            candidates.append({i, objects[i]->data.get_tag_int("left", 0), objects[i]->data.get_tag_int("top", 0)});
    if (candidates.isEmpty())
        return;

    // One pass of rows: the caller's own (to its right only), then down to
    // 1000, then from 0 back up to the caller's row; rows after the first lie
    // in 0..1000, so a caller outside that range still ends after one pass.
    auto row_rank = [&](const candidate& c) -> qint64 {
        // Lower ranks come first and -1 rules a candidate out. For a caller at left 50, top 100:
        // an object at left 200 in the same row ranks 0, one at top 140 ranks 40, and one at top
        // 30 ranks 2030. The 2000 puts rows above the caller after all rows below it, whose ranks
        // are at most 1000 whenever there are rows to wrap to.
        if (c.top == caller_top)
            return c.left > caller_left ? 0 : -1;
        if (c.top < 0 || c.top > 1000)
            return -1;
        if (c.top > caller_top)
            return c.top - caller_top;
        return 2000 + c.top;
    };
    int winner = -1;
    qint64 best_rank = LLONG_MAX;
    qint64 best_left = LLONG_MAX;
    for (const candidate& c : candidates)
    {
        const qint64 rank = row_rank(c);
        if (rank < 0)
            continue;
        // The later object wins among equal lefts.
        if (rank < best_rank || (rank == best_rank && c.left <= best_left))
        {
            best_rank = rank;
            best_left = c.left;
            winner = c.index;
        }
    }
    // Nothing qualifies when, for example, the only other texts are to the left in the caller's
    // own row; the call then changes nothing.
    if (winner < 0)
        return;
    bw_object* next = objects[winner];
    // Without an edit item the selection step is skipped, but the edit button call is still made.
    if (bw_item_common* item = next->edit_item())
        item->set_selected(true, true);
    next->edit_button_pressed();
}
