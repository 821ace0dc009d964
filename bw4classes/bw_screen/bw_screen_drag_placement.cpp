// Best and worst placement of the screen's drag objects on their targets.
#include "bw_screen.h"

#include "bw_marks_array.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace
{
// Stored marks are outside input: sums stay in range.
int clamped(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// One pass over the entries in order: each entry, while fewer than the limit
// are placed, walks its targets and takes every unused one that improves
// (best) or worsens (worst) its current mark. Returns the sum of the marks.
qint64 placement_pass(QList<answer_entry>& entries, int limit, bool best)
{
    QSet<QString> used;
    int placed = 0;
    qint64 total = 0;
    for (answer_entry& entry : entries)
    {
        entry.chosen_target.clear();
        entry.chosen_index.clear();
        entry.chosen = false;
        int current = entry.not_selected_mark;
        int chosen = -1;
        if (placed < limit)
            for (int j = 0; j < entry.target_ids.size() && j < entry.target_marks.size(); ++j)
            {
                const int mark = entry.target_marks[j];
                const bool better = best ? mark > current : mark < current;
                if (better && !used.contains(entry.target_ids[j]))
                {
                    current = mark;
                    chosen = j;
                }
            }
        if (chosen >= 0)
        {
            entry.chosen_target = entry.target_ids[chosen];
            used.insert(entry.chosen_target);
            ++placed;
            if (best)
            {
                entry.chosen_index = QString::number(chosen);
                entry.chosen = true;
            }
        }
        total += current;
    }
    return total;
}
}

QList<answer_entry> bw_screen::best_drag_answers(int& best_total, int& worst_total, int max_selections)
{
    const int limit = max_selections < 1 ? 10000 : max_selections;
    QList<answer_entry> entries;
    for (const QPointer<bw_object>& object : objects)
    {
        if (!object || object->otype != bwob_drag)
            continue;
        answer_entry entry;
        entry.object = object;
        entry.not_selected_mark = static_cast<int>(object->data.get_tag_int("mark_if_not_selected", 0));
        for (const bw_marks_array::drag_entry& target : bw_marks_array::read_drag_entries(object->data.get_tag("marks_array")))
        {
            // A part without a shape id (the empty list reads as one) is no target.
            if (target.state != 2 || target.sid.isEmpty())
                continue;
            const int mark = bw_marks_array::whole_mark(target.mark);
            entry.target_ids.append(target.sid);
            entry.target_marks.append(mark);
            entry.best_mark = entry.target_marks.size() == 1 ? mark : std::max(entry.best_mark, mark);
        }
        entry.gain = clamped(qint64(entry.best_mark) - entry.not_selected_mark);
        entries.append(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const answer_entry& a, const answer_entry& b) { return a.gain > b.gain; });

    QList<answer_entry> result;
    const int c = std::min(static_cast<int>(entries.size()), 4);
    for (int round = 0; round < c; ++round)
    {
        entries.move(0, c - 1);
        const qint64 worst = placement_pass(entries, limit, false);
        if (worst < worst_total)
            worst_total = clamped(worst);
        const qint64 best = placement_pass(entries, limit, true);
        if (best > best_total)
        {
            best_total = clamped(best);
            result = entries;
        }
    }
    return result;
}
