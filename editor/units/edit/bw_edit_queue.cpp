// The screen change queue: recording changes with their undo steps, undo and
// redo, saving, and the check for repeated object ids.
#include "bw_edit.h"
#include "bw_window_work.h"

#include "bw_picture_fetch.h"

#include <QDateTime>
#include <QToolButton>

#include <vector>

#include "bw_object.h"
#include "bw_screen.h"

// Gathers edits into one change set per bwid and steps the undo and redo records that the screens
// hold. An edit enters through add_change_to_queue, which finds its set through change_set_index
// or appends a new one, then pushes an undo record on the shown screen of version -1. Undo and
// redo share step_changes, which steps the screen at once when there is no screen_pictures, and
// otherwise queues the step in waiting_steps until next_step has its pictures. change_set_index
// holds positions in change_sets, so the two have to change together.
void bw_edit::add_change_to_queue(QString bwid, QString s_name, QString tag, QString data, QString undo_tag,
                                  QString undo_data)
{
    if (updating || user_read_only || read_only || bwid.isEmpty())
        return;
    screen_change_set* entry = change_set_of(bwid);
    if (!entry)
    {
        screen_change_set fresh;
        fresh.bwid = bwid;
        fresh.s_name = s_name;
        // The size is read before the append, so it is the position the new set is about to take:
        // with 3 sets stored, the fourth is indexed as 3.
        change_set_index.insert(bwid, change_sets.size());
        change_sets.append(fresh);
        entry = &change_sets.last();
    }
    entry->set(tag, data);

    if (!undo_tag.isEmpty())
        if (bw_screen* screen = shown_screen(-1))
            screen->push_undo_record(bwid, tag, data, undo_tag, undo_data);

    if (tag == QLatin1String("flagged"))
    {
        const QString who = user_record.get_tag(QStringLiteral("first_name")) + QStringLiteral(" ")
                            + user_record.get_tag(QStringLiteral("last_name")) + QStringLiteral(" (")
                            + user_record.get_tag(QStringLiteral("username")) + QStringLiteral("), ")
                            + QDateTime::currentDateTime().toString(
                                database_settings.get_tag(QStringLiteral("date_format_long_day")));
        // The nested call carries another tag, so it goes one level deep and stops. With a screen
        // shown it pushes its own undo record, after the one for the flag itself.
        add_change_to_queue(bwid, s_name, QStringLiteral("flagged_by"), who, QStringLiteral("flagged_by"), QString());
    }
}

void bw_edit::set_undo_and_redo()
{
    bw_screen* screen = shown_screen(version_shown);
    if (!screen)
        return;
    // Remembered for step_changes, which falls back on this screen while the next one is still
    // waiting for its pictures. With no shown screen, both this and the buttons keep their last
    // state.
    undo_screen = screen;
    if (undo_button)
        undo_button->setEnabled(screen->change_position > 0);
    // A position equal to the number of changes means nothing is left to redo. At position 2 of 3
    // both buttons are enabled; at 3 of 3 only undo is.
    if (redo_button)
        redo_button->setEnabled(screen->change_position != screen->changes.size());
}

void bw_edit::undo()
{
    step_changes(true);
}

void bw_edit::redo()
{
    step_changes(false);
}

void bw_edit::step_changes(bool back)
{
    const bw_window_work::path step("undo or redo");
    bw_screen* screen = shown_screen(version_shown);
    if (!screen_pictures)
    {
        if (!screen)
            return;
        back ? screen->undo() : screen->redo();
        set_undo_and_redo();
        return;
    }
    // The pictures a step brings are fetched before it is applied; steps
    // asked for meanwhile follow in order. While another screen's pictures
    // come, the step is the one the buttons offered, of the screen left.
    if (!screen && screen_pictures->on_its_way())
        screen = undo_screen;
    if (!screen)
        return;
    // The guarded pointer lets next_step notice a screen that was destroyed while its step waited.
    waiting_steps.append({QPointer<bw_screen>(screen), back});
    // A step stays at the head of the list while its pictures are fetched, so a size above 1 means
    // a fetch is already running and its callback will go on to this step.
    if (waiting_steps.size() == 1)
        next_step();
}

void bw_edit::next_step()
{
    if (!screen_pictures)
        return;
    // A step whose screen has gone is dropped.
    while (!waiting_steps.isEmpty() && !waiting_steps.first().first)
        waiting_steps.removeFirst();
    if (waiting_steps.isEmpty())
        return;
    const QPointer<bw_screen> asked = waiting_steps.first().first;
    const bool back = waiting_steps.first().second;
    screen_pictures->add(asked->step_picture_texts(back), [this, asked, back] {
        if (waiting_steps.isEmpty())
            return;
        waiting_steps.removeFirst();
        // Its screen takes it even when another was asked for meanwhile.
        if (asked)
        {
            // Lives to the end of this block, so it covers the undo or redo but not the start of
            // the next step.
            const bw_picture_fetch::scope pictures(screen_pictures);
            back ? asked->undo() : asked->redo();
        }
        // Works on the screen shown now, which may differ from the one just stepped.
        set_undo_and_redo();
        next_step();
    });
}

// Returns null for an unknown bwid. The pointer leads into change_sets, so don't hold it across a
// change to that list.
screen_change_set* bw_edit::change_set_of(const QString& bwid)
{
    const auto found = change_set_index.constFind(bwid);
    // Only positions past the end are caught here. After sets are removed or reordered,
    // rebuild_change_index has to run, or a bwid can lead to another screen's set.
    if (found == change_set_index.constEnd() || found.value() >= change_sets.size())
        return nullptr;
    return &change_sets[found.value()];
}

void bw_edit::rebuild_change_index()
{
    change_set_index.clear();
    for (int i = 0; i < change_sets.size(); ++i)
        change_set_index.insert(change_sets.at(i).bwid, i);
}

void bw_edit::end_object_editing()
{
    if (version_entry* entry = find_version(version_shown))
        for (const QPointer<bw_screen>& screen : qAsConst(entry->screens))
            if (screen)
                screen->object_focus_call(QString(), false);
}

bool bw_edit::check_duplicate_ids()
{
    version_entry* next = find_version(-1);
    if (!next)
        return false;
    // The screens' own collection walks a list per id; an open-addressed
    // table of the ids, made once for all objects, gives the same answer
    // without growing with the square of the objects or allocating per id.
    int count = 0;
    for (const QPointer<bw_screen>& screen : qAsConst(next->screens))
        if (screen)
            count += screen->objects.size();
    // A power of two lets the mask below replace a modulo, and at least twice the object count
    // leaves free slots, so each probe ends. For 20 objects the size goes 16, 32, 64.
    size_t capacity = 16;
    while (capacity < size_t(count) * 2)
        capacity *= 2;
    // The slots point at the ids inside the objects, so no object may be changed or removed until
    // the loops end.
    std::vector<const QString*> ids(capacity, nullptr);
    QStringList labels;
    for (const QPointer<bw_screen>& screen : qAsConst(next->screens))
    {
        if (!screen)
            continue;
        bool repeated = false;
        for (const QPointer<bw_object>& object : qAsConst(screen->objects))
        {
            if (!object)
                continue;
            size_t at = qHash(object->id) & (capacity - 1);
            // Probes onwards past slots taken by other ids, wrapping from the last slot to 0, and
            // stops at a free slot or at the same id.
            while (ids[at] && *ids[at] != object->id)
                at = (at + 1) & (capacity - 1);
            // The table spans all screens of the version, so an id used on two screens is reported
            // under the later one in the list.
            if (ids[at])
                repeated = true;
            else
                ids[at] = &object->id;
        }
        if (repeated)
            labels << screen->label;
    }
    if (labels.isEmpty())
        return false;
    emit msg_display(text(QStringLiteral("publish.duplicate_object_id_warning")) + QStringLiteral(" ")
                     + labels.join(QStringLiteral(", ")));
    return true;
}

bw_screen* bw_edit::shown_screen(int version) const
{
    for (const version_entry& entry : version_list)
        if (entry.version == version)
        {
            // The first living screen marked as shown wins; destroyed ones read as null and are
            // passed over.
            for (const QPointer<bw_screen>& screen : entry.screens)
                if (screen && screen->shown)
                    return screen;
            return nullptr;
        }
    return nullptr;
}

version_entry* bw_edit::find_version(int version)
{
    for (version_entry& entry : version_list)
        if (entry.version == version)
            return &entry;
    return nullptr;
}
