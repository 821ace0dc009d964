// Marks lists, drag targets, and the candidate's answers in the preview.
#include "bw_object.h"

#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_text_item.h"
#include "bw_graphics_true_false_item.h"

#include "bw_author_text.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_drag_targets.h"
#include "bw_field_match.h"
#include "bw_item_common.h"
#include "bw_marks_array.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>

namespace
{
// Restores the object's updating flag when a slot is done.
class updating_scope
{
public:
    // The former value is kept, not assumed to be false, so scopes can nest: entry_changed holds
    // one while rebuild_marks_array opens another, and updating stays true until the outer one
    // ends.
    explicit updating_scope(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~updating_scope() { flag = was; }

private:
    // A reference to the object's own flag, so the object must outlive the scope.
    bool& flag;
    bool was;
};

// Positions count real entries only: "a<q3m>100<b6w><b6w>b<q3m>0" gives two, with b at index 1.
QStringList dense_entries(const QString& value)
{
    return value.split("<b6w>", Qt::SkipEmptyParts);
}
}

// Replaces the text of one entry and keeps its mark. With "cat<q3m>100" stored and "dog" arriving
// for position 3, the list is padded to four, entry 3 becomes "dog<q3m>0", and the padding is
// dropped again, which leaves "cat<q3m>100<b6w>dog<q3m>0".
void bw_object::entry_changed(int array_position, QString text)
{
    if (updating || array_position < 0 || array_position >= bw_marks_array::max_entries)
        return;
    // Cleaned before it is joined into the list, since a typed "<b6w>" would split this entry in
    // two.
    text = bw_field_match::normalise(bw_author_text::clean(text));
    updating_scope scope(updating);
    // Row i shows entry i of the list as the readers see it, without empty parts.
    QStringList entries = dense_entries(data.get_tag("marks_array"));
    while (entries.size() <= array_position)
        entries.append(QString());
    // Splitting an empty padding entry gives one empty field, so the loop below adds the "0" that
    // serves as the mark of a new row.
    QStringList fields = entries[array_position].split("<q3m>");
    while (fields.size() < 2)
        fields.append("0");
    fields[0] = text;
    entries[array_position] = fields.join("<q3m>");
    // Removes padding only. An entry whose text was cleared still reads like "<q3m>100", so it is
    // not empty and keeps its place and mark.
    entries.removeAll(QString());
    const QString value = entries.join("<b6w>");
    // The scope above has already set updating, so the test must be off or the change would be
    // refused.
    set_value("marks_array", value, "", false);
    for (bw_item_common* item : {static_cast<bw_item_common*>(preview_menu_item.data()),
                                 static_cast<bw_item_common*>(preview_field_item.data())})
        if (item)
            item->read_marks_array(value);
    // The edit rows keep what is typed; only which rows take input moves on.
    const int count = bw_marks_array::read_entries(value, false).size();
    if (edit_menu_item)
        edit_menu_item->marks_panel.update_row_states(count, edit_menu_item->fixed);
    if (edit_field_item)
        edit_field_item->marks_panel.update_row_states(count, edit_field_item->fixed);
}

// The counterpart of the text overload: field 1 is replaced and the text is kept. The mark arrives
// in whole units and is stored in hundredths, so 1.5 is written from 150. A row that had no entry
// yet gets one with an empty text.
void bw_object::entry_changed(int array_position, double mark)
{
    if (updating || array_position < 0 || array_position >= bw_marks_array::max_entries)
        return;
    updating_scope scope(updating);
    // A drag object's marks are keyed by shape and come through the shape_id overload instead.
    if (otype != bwob_menu && otype != bwob_field)
        return;
    QStringList entries = dense_entries(data.get_tag("marks_array"));
    while (entries.size() <= array_position)
        entries.append(QString());
    QStringList fields = entries[array_position].split("<q3m>");
    while (fields.size() < 2)
        fields.append("0");
    fields[1] = bw_marks_array::write_mark(mark * 100);
    entries[array_position] = fields.join("<q3m>");
    entries.removeAll(QString());
    const QString value = entries.join("<b6w>");
    set_value("marks_array", value, "", false);
    for (bw_item_common* item : {static_cast<bw_item_common*>(preview_menu_item.data()),
                                 static_cast<bw_item_common*>(preview_field_item.data())})
        if (item)
            item->read_marks_array(value);
    const int count = bw_marks_array::read_entries(value, false).size();
    if (edit_menu_item)
        edit_menu_item->marks_panel.update_row_states(count, edit_menu_item->fixed);
    if (edit_field_item)
        edit_field_item->marks_panel.update_row_states(count, edit_field_item->fixed);
}

// For drag objects the rows in the edit item are the source and the stored list is derived from
// them, so the row is changed first and the whole list is then written anew.
void bw_object::entry_changed(QString shape_id, double mark)
{
    if (updating || !edit_drag_item)
        return;
    updating_scope scope(updating);
    for (drag_target_entry& row : edit_drag_item->targets)
        if (row.sid == shape_id)
        {
            row.mark = mark * 100;
            break;
        }
    rebuild_marks_array();
}

void bw_object::drag_check_box_entry_changed(QString shape_id, int state)
{
    if (updating || !edit_drag_item)
        return;
    updating_scope scope(updating);
    for (drag_target_entry& row : edit_drag_item->targets)
        if (row.sid == shape_id)
        {
            row.state = state;
            break;
        }
    for (const QPointer<bw_double_spin>& box : edit_drag_item->mark_boxes)
        if (box && box->key == shape_id)
        {
            // 2 is the value of Qt::Checked: a mark can be edited only for a ticked target, and on
            // a fixed item not at all.
            box->setEnabled(state == 2 && !edit_drag_item->fixed);
            break;
        }
    rebuild_marks_array();
}

// Dark green needs a mark above 0; a target with a zero or negative mark, or one not found in the
// rows, is announced in magenta.
void bw_object::drag_target_pressed(QString target_id)
{
    if (!edit_drag_item)
        return;
    e_highlight_type kind = highlight_magenta;
    for (const drag_target_entry& row : edit_drag_item->targets)
        if (row.sid == target_id)
        {
            if (row.mark > 0)
                kind = highlight_dark_green;
            break;
        }
    emit mouse_press(target_id, kind);
}

void bw_object::highlight_drag_targets()
{
    if (otype != bwob_drag || !edit_drag_item)
        return;
    // A copy, because the slots run by mouse_press may change the item's targets while this loop
    // is still walking them.
    const QList<drag_target_entry> rows = edit_drag_item->targets;
    for (const drag_target_entry& row : rows)
        if (row.state != 0)
            emit mouse_press(row.sid, row.mark > 0 ? highlight_dark_green : highlight_magenta);
}

void bw_object::show_drag_answer(QString answer)
{
    if (otype != bwob_drag || !preview_drag_item)
        return;
    hide_result_marks();
    preview_drag_item->show_answer(answer);
}

// Derives marks_array from the edit item's rows, stores it and passes it to the preview. Without
// an edit item nothing is written. Callers may already hold updating, hence the write without the
// test; the scope then covers the preview's reading for callers that do not hold it.
void bw_object::rebuild_marks_array()
{
    if (!edit_drag_item)
        return;
    const QString value = bw_drag_targets::marks_array(edit_drag_item->targets);
    set_value("marks_array", value, "", false);
    updating_scope scope(updating);
    if (preview_drag_item)
        preview_drag_item->read_marks_array(value);
}

void bw_object::set_shape_objects(QList<QPointer<bw_object>> shapes)
{
    if (otype != bwob_drag)
        return;
    set_shape_targets(bw_graphics_drag_item::read_shapes(shapes), shapes.size());
}

void bw_object::set_shape_targets(const QList<shape_target>& shapes, int listed)
{
    if (otype != bwob_drag)
        return;
    // Both items take the rows first; the list is rebuilt once, not once per item.
    bool changed = false;
    for (bw_graphics_drag_item* item : {edit_drag_item.data(), preview_drag_item.data()})
        if (item && item->merge_targets(shapes))
            changed = true;
    if (changed)
        rebuild_marks_array();
    // Counted after the rebuild above, so a new list is measured. Empty parts count here: an empty
    // value splits into one part, so with no shapes listed 1 differs from 0 and the list is
    // rebuilt. If that gives the same text, set_value records nothing.
    const int parts = data.get_tag("marks_array").split("<b6w>").size();
    if (parts != listed)
    {
        updating_scope scope(updating);
        rebuild_marks_array();
    }
}

// Unlike the other writers of this list, it keeps the updating test: while updating is set, the
// items still read the new list but it is neither stored nor recorded.
void bw_object::set_marks_array(QString marks_array)
{
    set_value("marks_array", marks_array, "");
    updating_scope scope(updating);
    if (otype == bwob_menu || otype == bwob_field || otype == bwob_drag)
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->read_marks_array(marks_array);
}

// Each entry is sorted as one string, so a mark moves with its text. The order is by character
// code: "10" comes before "9" and "Zebra" before "apple". Both items read the list again, since
// the edit rows have changed places too.
void bw_object::sort_marks_array()
{
    if (otype != bwob_menu && otype != bwob_field)
        return;
    QStringList entries = dense_entries(data.get_tag("marks_array"));
    std::sort(entries.begin(), entries.end());
    const QString value = entries.join("<b6w>");
    set_value("marks_array", value, "", false);
    updating_scope scope(updating);
    for (bw_item_common* item : {edit_item(), preview_item()})
        if (item)
            item->read_marks_array(value);
}

// Replaces the object's content with pasted text, according to its kind: list entries, paragraphs
// or a shape's name. Other kinds ignore it.
void bw_object::apply_magic_entry(QString entry)
{
    // Pasted lines become stored list entries and markup: separators in them
    // would cut the stored value.
    const QStringList lines = bw_author_text::clean(entry).split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts);
    switch (otype)
    {
    case bwob_menu:
    case bwob_field:
    {
        QStringList entries;
        // Lines beyond max_entries are dropped and each kept line starts with mark 0. Unused
        // positions are filled with empty strings, so the value ends in bare separators, which
        // dense_entries skips when it reads the list.
        for (int i = 0; i < bw_marks_array::max_entries; ++i)
            entries.append(i < lines.size() ? lines[i].trimmed() + "<q3m>0" : QString());
        const QString value = entries.join("<b6w>");
        set_value("marks_array", value, "", false);
        updating_scope scope(updating);
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->read_marks_array(value);
        break;
    }
    case bwob_text:
    case bwob_drag:
    {
        // The part before the first "<bws>" is the style of the first paragraph, and every pasted
        // line takes it. With style "p1" the lines "one" and "two" become
        // "p1<bws>0<bws>one<bwb>p1<bws>0<bws>two".
        const QString style = data.get_tag("bwml").section("<bws>", 0, 0);
        QStringList paragraphs;
        for (const QString& line : lines)
            paragraphs.append(style + "<bws>0<bws>" + line);
        const QString markup = paragraphs.join("<bwb>");
        const QString tag = id + ".bwml";
        // Written without set_value, so a change goes out even when the markup is the same, and
        // the edit point follows at once instead of after the delay. The old markup must be read
        // for undo before set_tag replaces it.
        emit add_to_change_queue(tag, markup, tag, data.get_tag("bwml"));
        emit set_edit_point();
        data.set_tag("bwml", markup);
        updating_scope scope(updating);
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->set_rich_text(markup);
        break;
    }
    case bwob_shape:
    {
        // A name takes the whole entry, not its separate lines.
        const QString name = entry.trimmed().isEmpty() ? QString() : bw_author_text::clean(entry.trimmed());
        set_value("name", name, "", false);
        if (edit_shape_item)
        {
            // The default name from the screen options is only shown; the stored name stays empty.
            const QString shown = name.isEmpty() ? screen_options.get_tag("ob_graphic_shape.name") : name;
            if (edit_shape_item->name_label)
                edit_shape_item->name_label->setText(shown);
            if (edit_shape_item->name_edit)
            {
                // Setting the text makes the box emit its change signal, and the flag lets a
                // handler tell this from typing.
                updating_scope scope(updating);
                edit_shape_item->name_edit->setText(shown);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Any index other than 0 goes to 0, so the result is always 0 or 1. The index is set before the
// signal, so listeners see the new state.
bool bw_object::toggle_selected()
{
    answer_index = answer_index == 0 ? 1 : 0;
    emit select_button_toggled(this, answer_index == 1);
    return answer_index == 1;
}

void bw_object::set_drag_target(QString target_id, double mark)
{
    answer_text = target_id;
    // An empty id means the image lies on no target. The mark argument is then ignored and
    // mark_if_not_selected is used as stored, already in hundredths.
    answer_mark = target_id.isEmpty() ? static_cast<int>(data.get_tag_int("mark_if_not_selected", 0))
                                      : bw_marks_array::whole_mark(mark);
    emit drag_is_moved(this, !target_id.isEmpty());
}

// Each mark goes through its box when the panel is built, so the box shows
// it; before that, the box's own change handler is what runs.
void bw_object::set_marks(bw_item_common* item, std::initializer_list<std::pair<QString, double>> marks)
{
    for (const auto& [key, value] : marks)
    {
        // Any key other than the first three ends at the false_selected_mark box, so a new key
        // needs a case of its own here.
        bw_double_spin* box = key == "mark_if_not_selected"     ? item->not_selected_mark
                              : key == "mark_if_selected"       ? item->selected_mark
                              : key == "mark_if_true_selected"  ? item->true_selected_mark
                                                                : item->false_selected_mark;
        if (box)
            box->setValue(value);
        else if (!item->fixed)
            set_mark(key, value);
    }
}

// Gives the full mark of 1, stored as 100, to selecting the object, or to the true choice of a
// true_false object. Other kinds, and objects without an edit item, are left alone.
void bw_object::set_to_correct_call()
{
    bw_item_common* item = edit_item_among({bwob_button, bwob_hotspot, bwob_true_false});
    if (!item)
        return;
    if (otype == bwob_true_false)
        set_marks(item, {{"mark_if_not_selected", 0}, {"mark_if_true_selected", 1}, {"mark_if_false_selected", 0}});
    else
        set_marks(item, {{"mark_if_not_selected", 0}, {"mark_if_selected", 1}});
}

void bw_object::set_false_to_correct_call()
{
    if (bw_item_common* item = edit_item_among({bwob_true_false}))
        set_marks(item, {{"mark_if_not_selected", 0}, {"mark_if_true_selected", 0}, {"mark_if_false_selected", 1}});
}

void bw_object::set_to_incorrect_call()
{
    bw_item_common* item = edit_item_among({bwob_button, bwob_hotspot, bwob_true_false});
    if (!item)
        return;
    if (otype == bwob_true_false)
        set_marks(item, {{"mark_if_not_selected", 0}, {"mark_if_true_selected", 0}, {"mark_if_false_selected", 0}});
    else
        set_marks(item, {{"mark_if_not_selected", 0}, {"mark_if_selected", 0}});
}

// The updating test keeps selections made by the program from counting as answers. Result marks
// are hidden because they judged the previous choice.
void bw_object::menu_answer_change(int selection)
{
    if (updating)
        return;
    answer_index = selection;
    hide_result_marks();
}

// Leaves its result in answer_index: -1 for no answer, -2 for an answer that matches no entry,
// otherwise the index of the matching entry.
void bw_object::field_answer_change(QString text)
{
    if (updating)
        return;
    answer_text = bw_field_match::normalise(text);
    if (answer_text.isEmpty())
    {
        answer_index = -1;
        return;
    }
    // Set before the checks below, so it is what remains when there is no preview item, when the
    // field type lies outside 0 to 5, or when no entry matches.
    answer_index = -2;
    if (!preview_field_item)
        return;
    if (preview_field_item->tick_cross)
        preview_field_item->tick_cross->hide();
    const int field_type = static_cast<int>(data.get_tag_int("field_type", 0));
    if (field_type < 0 || field_type > 5)
        return;
    // Numbers are read as the runner reads them, minus sign kept; one it
    // cannot read it posts as no answer, and so it counts here.
    field_answer answer;
    answer.text = answer_text;
    if (bw_field_match::is_number_type(field_type))
    {
        answer.has_number = bw_field_match::read_number(answer_text, field_type == 5, answer.number);
        if (!answer.has_number)
        {
            answer_index = -1;
            return;
        }
    }
    QList<qint64> marks;
    for (int mark : preview_field_item->entry_marks)
        marks.append(mark);
    const field_entry_match taken =
        bw_field_match::match(field_type, preview_field_item->entry_texts, marks, answer,
                              e_entry_choice::first_then_higher, data.get_tag_int("mark_if_unmatched", 0));
    if (taken.matched())
        answer_index = taken.index;
}

// The positions are not used: moving the cursor is enough to hide the result marks, even if the
// text stays the same.
void bw_object::field_cursor_move(int, int)
{
    hide_result_marks();
}
