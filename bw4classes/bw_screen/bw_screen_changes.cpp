// The change relay of a screen: object changes passed on, the undo list and
// its walk, and update_data, the one way changes come back into the screen.
#include "bw_screen.h"

#include "bw_picture_fetch.h"

#include <QGraphicsScene>
#include <QHash>

#include <algorithm>
#include <QSet>
#include <QtDebug>

namespace
{
// A walk of the undo list stops here whatever the edit points say.
const int walk_limit = 50000;

// Half-open range from value_start up to but not including value_end. Both stay -1 when the
// element is not found. An empty element has equal ends, so callers test value_start below 0 and
// not the length.
struct element_span
{
    int value_start = -1;
    int value_end = -1;
};

// The element of key inside text[from, to), found as the tagged text finds
// it: the first opening tag, then the first closing tag after it.
element_span element_in(const QString& text, const QString& key, int from, int to)
{
    element_span span;
    // Cutting the view at to keeps a closing tag beyond the enclosing element from being accepted.
    // For an element a that holds 12 at the very start of the text, open is 0, value_start 3 and
    // close 5.
    const QStringView view = QStringView(text).left(to);
    const QString open_tag = QLatin1Char('<') + key + QLatin1Char('>');
    const int open = static_cast<int>(view.indexOf(QStringView(open_tag), from));
    if (open < 0)
        return span;
    const int value_start = open + open_tag.size();
    const QString close_tag = QLatin1String("</") + key + QLatin1Char('>');
    const int close = static_cast<int>(view.indexOf(QStringView(close_tag), value_start));
    if (close < 0)
        return span;
    span.value_start = value_start;
    span.value_end = close;
    return span;
}
}

// Passes an object's change on together with the values that reverse it. While update_data runs,
// updating is set and the change stops here: undo and redo send out their own change, and relaying
// the object's as well would send it twice.
void bw_screen::object_change(QString tag, QString data, QString undo_tag, QString undo_data)
{
    if (updating)
        return;
    emit add_change_to_queue(screen_id, label, tag, data, undo_tag, undo_data);
}

// Marks the newest record as the end of a step. undo and redo run through the records until they
// meet such a mark, so records pushed between two marks are taken back together. With an empty
// list only the signal goes out.
void bw_screen::set_edit_point()
{
    if (!changes.isEmpty())
        changes.last()->edit_point = true;
    emit set_undo_and_redo();
}

// change_position counts the applied records: those below it can be undone, those from it on
// redone. A new record ends the redo part. With 5 records and position 3, the last two are
// deleted, the new one becomes the fourth and the position is 4. A record of another screen is
// refused with false and leaves the list untouched.
bool bw_screen::push_undo_record(QString bwid, QString tag, QString data, QString undo_tag, QString undo_data)
{
    if (bwid != screen_id)
    {
        saved_data.write_log(log_warning,
                             "Undo record of screen " + bwid + " refused by screen " + screen_id + ". Tag: " + tag,
                             log_editor);
        return false;
    }
    change_position = std::max(0, std::min(change_position, static_cast<int>(changes.size())));
    bool dropped = false;
    while (changes.size() > change_position)
    {
        // The list holds plain pointers and owns the records, so one that is taken out has to be
        // deleted here.
        delete changes.takeLast();
        dropped = true;
    }
    if (dropped)
        emit set_undo_and_redo();
    auto* record = new screen_change;
    record->bwid = bwid;
    record->tag = tag;
    record->data = data;
    record->undo_tag = undo_tag;
    record->undo_data = undo_data;
    changes.append(record);
    change_position = changes.size();
    return true;
}

// Takes back one step, newest record first, until the record just below the position is an edit
// point, since that one closes the step before. With records A (edit point), B and C (edit point)
// and position 3, C and B are reversed and the position ends at 1.
void bw_screen::undo()
{
    for (int walked = 0; walked < walk_limit; ++walked)
    {
        change_position = std::min(change_position, static_cast<int>(changes.size()));
        if (change_position < 1)
            return;
        // A copy, because the record is still read after update_data has run; a reference would
        // dangle if the list dropped the record meanwhile.
        const screen_change record = *changes[change_position - 1];
        if (record.bwid == screen_id)
        {
            update_data(record.undo_tag, record.undo_data, false);
            // Sent from here because object_change is silent during update_data. The undo fields
            // are empty, so the reversal travels as a change that carries nothing to undo it with.
            emit add_change_to_queue(record.bwid, label, record.undo_tag, record.undo_data, "", "");
        }
        // Clamped again in case the list became shorter during the calls above; the index on the
        // next line depends on it.
        change_position = std::min(change_position, static_cast<int>(changes.size())) - 1;
        if (change_position < 1 || changes[change_position - 1]->edit_point)
            return;
    }
}

// Applies the records of the next step in the order they were pushed, with their new values where
// undo uses the old ones.
void bw_screen::redo()
{
    for (int walked = 0; walked < walk_limit; ++walked)
    {
        if (change_position < 0 || change_position >= changes.size())
            return;
        const int index = change_position;
        const screen_change record = *changes[index];
        if (record.bwid == screen_id)
        {
            update_data(record.tag, record.data, false);
            emit add_change_to_queue(record.bwid, label, record.tag, record.data, "", "");
        }
        change_position = index + 1;
        // The test is on the record just applied, while undo tests the one below it, so both come
        // to rest right after an edit point. In the example at undo, redo from position 1 applies
        // B and C and ends at 3.
        if (record.edit_point || change_position >= changes.size())
            return;
    }
}

QStringList bw_screen::change_picture_texts(const QString& tag, const QString& value)
{
    const QString open = QStringLiteral("<image>");
    const QString close = QStringLiteral("</image>");
    // A tag that names the image itself comes with the bare content, so the element's tags are put
    // round it before it is read.
    if (tag == QLatin1String("image") || tag.endsWith(QLatin1String(".image")))
        return bw_picture_fetch::texts_of_object(bw_tag_record(open + value + close));
    QStringList texts;
    // Other values, such as a whole object list, are searched for image elements and each is read
    // on its own. An opening tag without a closing one ends the search.
    for (int from = value.indexOf(open); from >= 0; from = value.indexOf(open, from + 1))
    {
        const int to = value.indexOf(close, from);
        if (to < 0)
            break;
        texts += bw_picture_fetch::texts_of_object(bw_tag_record(value.mid(from, to + close.size() - from)));
    }
    return texts;
}

// Gives the picture texts that the next undo (back is true) or redo would bring in, without
// applying anything. The stop tests have to stay the same as in those two, or the texts of a
// different step are returned.
QStringList bw_screen::step_picture_texts(bool back) const
{
    // The same walk as undo and redo, reading only.
    QStringList texts;
    int position = change_position;
    for (int walked = 0; walked < walk_limit; ++walked)
    {
        if (back)
        {
            position = std::min(position, static_cast<int>(changes.size()));
            if (position < 1)
                break;
            const screen_change& record = *changes[position - 1];
            if (record.bwid == screen_id)
                texts += change_picture_texts(record.undo_tag, record.undo_data);
            --position;
            if (position < 1 || changes[position - 1]->edit_point)
                break;
        }
        else
        {
            if (position < 0 || position >= changes.size())
                break;
            const screen_change& record = *changes[position];
            if (record.bwid == screen_id)
                texts += change_picture_texts(record.tag, record.data);
            ++position;
            if (record.edit_point || position >= changes.size())
                break;
        }
    }
    return texts;
}

// Makes the screen's objects match a list: those missing from it are taken down, new ones are
// added, and then all are sorted. An object that stays is not given its element's data, so here
// the list decides only membership and order.
void bw_screen::apply_object_list(QString value, bool keep_loaded_data)
{
    QString unread;
    const QList<object_element> elements = read_object_list(value, &unread);
    // The warning is written only when the unread part differs from the last one, so applying the
    // same list again does not repeat it.
    if (!unread.isEmpty() && unread != unread_elements)
        saved_data.write_log(log_warning,
                             "Screen " + screen_id + ": object list elements kept unread and written back as they are",
                             log_editor);
    unread_elements = unread;
    QHash<QString, int> order;
    // The first place counts when an id is repeated: ids A, B, A give A place 0 and B place 1.
    for (int i = 0; i < elements.size(); ++i)
        if (!order.contains(elements[i].id))
            order.insert(elements[i].id, i);

    // An object stays only when the list holds its element: a link to it
    // elsewhere in the text must not keep it alive.
    QList<int> gone;
    QSet<QString> live;
    QStringList let_go;
    for (int i = 0; i < objects.size(); ++i)
    {
        bw_object* object = objects[i];
        if (object && order.contains(object->id) && !live.contains(object->id))
        {
            live.insert(object->id);
            continue;
        }
        if (object && !order.contains(object->id))
        {
            // The links are gathered before the object goes, so that show_links_let_go can deal
            // with all of them in one call after the removal.
            for (int k = 0; k < 5; ++k)
                let_go.append(object->data.get_tag("display_link_" + QString::number(k)));
            object->take_down(true);
        }
        if (!object || !order.contains(object->id))
            gone.append(i);
    }
    // Done after the loop, since removing entries inside it would shift the indexes collected in
    // gone.
    remove_object_entries(gone);
    let_go.removeAll(QString());
    show_links_let_go(let_go);

    const bool was_applying = applying;
    const bool was_adding_list = adding_list;
    const bool was_cleared = selection_cleared;
    applying = true;
    bool added = false;
    QStringList taken_up;
    for (const object_element& element : elements)
    {
        if (live.contains(element.id))
            continue;
        // Entered before the addition, so a second element with the same id is skipped even when
        // the first one was refused.
        live.insert(element.id);
        // What each addition would do for the ones before it is done once:
        // a list of n objects costs n additions, not n times n.
        if (!added && edit_scene && objects.size() < object_limit)
            select_objects({});
        adding_list = true;
        selection_cleared = added || was_cleared;
        QPointer<bw_object> object = add_object(element.data, element.id, false);
        adding_list = was_adding_list;
        selection_cleared = was_cleared;
        if (object)
        {
            // update_data passes false, so an object brought back by an undo starts with an empty
            // saved record, and enter_question_text, which searches saved_data, passes it over.
            object->saved_data = keep_loaded_data ? bw_tag_record(element.data) : bw_tag_record();
            added = true;
            for (int k = 0; k < 5; ++k)
                taken_up.append(object->data.get_tag("display_link_" + QString::number(k)));
        }
    }
    // A feedback brought back (an undo of its deletion) shows what it links
    // only while selected, as when the screen was shown.
    taken_up.removeAll(QString());
    hide_show_feedback_objects(true, taken_up);
    applying = was_applying;
    if (added)
    {
        current_data.set_tag("object_list", object_list_text());
        forget_element_offsets();
        refresh_results_menus();
        update_object_area_info();
    }

    // The objects follow the list's order, so the next list written is this one.
    std::stable_sort(objects.begin(), objects.end(), [&](const QPointer<bw_object>& a, const QPointer<bw_object>& b) {
        // Null entries and objects the list does not name get elements.size(), one past the last
        // real place, and so sink to the end in their present order.
        return order.value(a ? a->id : QString(), elements.size())
               < order.value(b ? b->id : QString(), elements.size());
    });
    broadcast_shape_objects();
}

void bw_screen::update_data(const QString tag, const QString data, const bool also_saved)
{
    // The old value is put back at each exit instead of false, because calls can nest: an inner
    // call would otherwise let object_change speak again while the outer one is still working.
    const bool was_updating = updating;
    updating = true;

    if (tag.startsWith(QLatin1String("bw_object")))
    {
        const QString id = tag.section('.', 0, 0);
        // A live object's element is always in the working copy; only other
        // ids need the text searched.
        if (!object_with_id(id) && !current_data.data.contains(id))
        {
            saved_data.write_log(
                log_warning, "An attempt has been made to create an object outside of the object list. Tag: " + tag,
                log_editor);
            qDebug().noquote() << tag << data;
            updating = was_updating;
            return;
        }
    }

    if (tag == QLatin1String("object_list"))
    {
        apply_object_list(data, false);
    }
    else if (tag == QLatin1String("groups_list"))
    {
        // Empty parts are kept here, so empty data gives one empty group; the results list below
        // drops them and becomes empty.
        groups = data.split(';');
    }
    else if (tag == QLatin1String("results_text_list"))
    {
        results_order = data.split(';', Qt::SkipEmptyParts);
        refresh_results_menus();
    }
    else
    {
        // For the tag bw_object-1.position.left the object bw_object-1 receives position.left. A
        // tag of a single part reaches no object and changes only the stored text.
        QStringList parts = tag.split('.', Qt::SkipEmptyParts);
        if (parts.size() >= 2)
        {
            const QString id = parts.takeFirst();
            if (bw_object* object = object_with_id(id))
                object->apply_change(parts.join('.'), data, also_saved);
        }
    }

    // The write in place is tried first and set_tag takes what it refuses. The offsets must then
    // be forgotten, since a new text of equal length would pass the size test in
    // write_object_value.
    if (!write_object_value(tag, data))
    {
        current_data.set_tag(tag, data);
        forget_element_offsets();
    }
    if (also_saved)
        saved_data.set_tag(tag, data);
    updating = was_updating;
}

// Looks the id up in a table of positions and checks the hit against the list. A stale or missing
// entry leads to one rebuild and a second try, so an unknown id costs a full pass before null is
// returned.
bw_object* bw_screen::object_with_id(const QString& id)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (object_positions_size == objects.size())
        {
            const auto found = object_positions.constFind(id);
            if (found != object_positions.constEnd())
            {
                const int at = found->first;
                bw_object* object = found->second.data();
                // Sorting in apply_object_list moves objects without changing their number, so
                // equal sizes do not prove a position; the entry itself is compared.
                if (object && at < objects.size() && objects[at] == object && object->id == id)
                    return object;
            }
            else if (attempt == 1)
                return nullptr;
        }
        // The list changed since the positions were taken: the first object
        // of each id, as a search of the list finds it.
        object_positions.clear();
        for (int i = 0; i < objects.size(); ++i)
            if (objects[i] && !object_positions.contains(objects[i]->id))
                object_positions.insert(objects[i]->id, qMakePair(i, objects[i]));
        object_positions_size = objects.size();
    }
    return nullptr;
}

void bw_screen::forget_element_offsets()
{
    element_offsets.clear();
    element_places.clear();
    // No text has the size -1, so the next write_object_value is bound to scan again.
    element_offsets_size = -1;
}

// Writes "id.key..." as the tagged text would, when the key's element exists
// inside the object's element and neither the old nor the new value holds an
// object tag (which could change where the elements are found). False leaves
// the write to the tagged text.
bool bw_screen::write_object_value(const QString& tag, const QString& value)
{
    const QLatin1String object_name("bw_object");
    const int dot = tag.indexOf(QLatin1Char('.'));
    if (!tag.startsWith(object_name) || dot < 0 || value.contains(object_name))
        return false;
    QString& text = current_data.data;
    // The size is a cheap sign that the text has changed, but it misses a change of equal length.
    // Code that alters current_data by another route therefore has to call forget_element_offsets.
    if (element_offsets_size != text.size())
    {
        element_offsets.clear();
        element_places.clear();
        const QLatin1String opening("<bw_object");
        for (int at = text.indexOf(opening); at >= 0; at = text.indexOf(opening, at + 1))
        {
            const int end = text.indexOf(QLatin1Char('>'), at);
            if (end < 0)
                break;
            const QString name = text.mid(at + 1, end - at - 1);
            // Only the first place of a name is kept, matching the search for the first opening
            // tag. The scan runs forward, so the offsets are ascending, which upper_bound below
            // relies on.
            if (!element_places.contains(name))
            {
                element_places.insert(name, element_offsets.size());
                element_offsets.append(at);
            }
        }
        element_offsets_size = text.size();
    }
    const QString id = tag.left(dot);
    const auto found = element_places.constFind(id);
    if (found == element_places.constEnd())
        return false;
    const QString open_tag = QLatin1Char('<') + id + QLatin1Char('>');
    const int open = element_offsets.value(*found, -1);
    if (open < 0)
        return false;
    // Confirms that the remembered offset still points at this object's opening tag before
    // anything is written.
    if (open + open_tag.size() > text.size() || QStringView(text).mid(open, open_tag.size()) != QStringView(open_tag))
        return false;
    const int value_start = open + open_tag.size();
    const int close = text.indexOf(QLatin1String("</") + id + QLatin1Char('>'), value_start);
    if (close < 0)
        return false;
    int from = value_start;
    int to = close;
    // Each key narrows the range: for position.left first to the value of position, then to that
    // of left inside it. An empty key or a missing element leaves the write to set_tag.
    for (const QString& key : tag.mid(dot + 1).split(QLatin1Char('.')))
    {
        if (key.isEmpty())
            return false;
        const element_span span = element_in(text, key, from, to);
        if (span.value_start < 0)
            return false;
        from = span.value_start;
        to = span.value_end;
    }
    if (QStringView(text).mid(from, to - from).indexOf(object_name) >= 0)
        return false;
    text.replace(from, to - from, value);
    const int shift = value.size() - (to - from);
    // Replacing 95 by 100 gives a shift of 1, added to the objects that start after the value. The
    // object being written starts before from and keeps its offset; none can start inside the old
    // value, as that was ruled out above.
    if (shift != 0)
        for (auto it = std::upper_bound(element_offsets.begin(), element_offsets.end(), from);
             it != element_offsets.end(); ++it)
            *it += shift;
    // The table now fits the new text, so the next write needs no scan.
    element_offsets_size = text.size();
    return true;
}
