// The property panel: wiring of the item widgets, setter and steering slots,
// content hooks, and the moves the screen hands down.
#include "bw_object.h"

#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_start_button_item.h"
#include "bw_graphics_text_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_graphics_video_item.h"

#include "bw_author_text.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_item_common.h"
#include "bw_line_edit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QTextEdit>

namespace
{
// Qt 5 overloads these two signals, so the wanted version must be named. The pointers are kept
// once for all the connections below.
const auto combo_changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
const auto spin_changed = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
}

void bw_object::connect_menu_answer(QComboBox* combo)
{
    // The signal also fires when code changes the index, not just on a choice by the user. Slots
    // reached this way have to tell the two apart themselves, which is what the updating flag is
    // for.
    connect(combo, combo_changed, this, &bw_object::menu_answer_change);
}

void bw_object::connect_field_answer(QLineEdit* answer_box)
{
    // Moving the cursor alone changes no text, so both signals are needed to follow the candidate
    // in the box.
    connect(answer_box, &QLineEdit::cursorPositionChanged, this, &bw_object::field_cursor_move);
    connect(answer_box, &QLineEdit::textChanged, this, &bw_object::field_answer_change);
}

void bw_object::connect_autostart(QCheckBox* box)
{
    // stateChanged delivers 0 for unchecked and 2 for checked. That number is stored as it is,
    // which is why other code compares such tags with 2.
    connect(box, &QCheckBox::stateChanged, this, &bw_object::autostart_changed);
}

void bw_object::connect_background_style_menu(QComboBox* combo)
{
    connect(combo, combo_changed, this, &bw_object::background_style_menu_changed);
}

void bw_object::connect_drag_check_boxes(bw_check_box* box)
{
    connect(box, &bw_check_box::state_value_changed, this, &bw_object::drag_check_box_entry_changed);
    // A press on the box and a press on a mark spin box, wired in connect_drag_target, end in the
    // same slot, so either one can point out the target.
    connect(box, &bw_check_box::mouse_press, this, &bw_object::drag_target_pressed);
}

void bw_object::connect_edit_button(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &bw_object::edit_button_pressed);
}

void bw_object::connect_text_selection(QTextEdit* editor)
{
    // A cursor that moves without selecting anything reports no selection change, so the second
    // signal is needed to keep up with it. One action may then run the slot twice.
    connect(editor, &QTextEdit::selectionChanged, this, &bw_object::selection_changed);
    connect(editor, &QTextEdit::cursorPositionChanged, this, &bw_object::selection_changed);
}

void bw_object::connect_entry_text(QPointer<bw_line_edit> entry)
{
    // The entry may already be gone, hence the test. entry_changed has several overloads, and this
    // one takes the row number and its text.
    if (entry)
        connect(entry.data(), &bw_line_edit::text_edited, this,
                QOverload<int, QString>::of(&bw_object::entry_changed));
}

void bw_object::connect_feedback_marks(QDoubleSpinBox* first, QDoubleSpinBox* second)
{
    connect(first, spin_changed, this, &bw_object::feedback_mark_1_change);
    connect(second, spin_changed, this, &bw_object::feedback_mark_2_change);
}

void bw_object::connect_feedback_menus(QComboBox* target, QComboBox* condition)
{
    connect(target, combo_changed, this, &bw_object::fb_target_changed);
    connect(condition, combo_changed, this, &bw_object::fb_condition_changed);
}

void bw_object::connect_field_type_menu(QComboBox* combo)
{
    connect(combo, combo_changed, this, &bw_object::field_type_changed);
}

void bw_object::connect_hide_check_box(QCheckBox* box)
{
    connect(box, &QCheckBox::stateChanged, this, &bw_object::hide_changed);
}

void bw_object::connect_layer_menu(QComboBox* combo)
{
    connect(combo, combo_changed, this, &bw_object::layer_menu_changed);
}

void bw_object::connect_lock_check_box(QCheckBox* box)
{
    connect(box, &QCheckBox::stateChanged, this, &bw_object::lock_changed);
}

void bw_object::connect_not_selected_mark(QDoubleSpinBox* box)
{
    connect(box, spin_changed, this, &bw_object::mark_if_not_selected_change);
}

void bw_object::connect_unmatched_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* unmatched)
{
    // The box for no selection is wired to the same slot for all answer types, so they share the
    // one tag mark_if_not_selected.
    connect(not_selected, spin_changed, this, &bw_object::mark_if_not_selected_change);
    connect(unmatched, spin_changed, this, &bw_object::mark_if_unmatched_change);
}

void bw_object::connect_entry_marks(QPointer<bw_double_spin> box)
{
    if (!box)
        return;
    // Menu and field rows are known by number and drag targets by a string, so each needs its own
    // pair of overloads. Other types have no entry marks and stay unconnected.
    if (otype == bwob_menu || otype == bwob_field)
        connect(box.data(), QOverload<const int, double>::of(&bw_double_spin::mark_value_changed), this,
                QOverload<int, double>::of(&bw_object::entry_changed));
    else if (otype == bwob_drag)
        connect(box.data(), QOverload<const QString, double>::of(&bw_double_spin::mark_value_changed), this,
                QOverload<QString, double>::of(&bw_object::entry_changed));
}

void bw_object::connect_drag_target(QPointer<bw_double_spin> box)
{
    // The type is tested again because entry mark boxes also exist for menus and fields, where a
    // press has no target to point out.
    if (box && otype == bwob_drag)
        connect(box.data(), &bw_double_spin::mouse_press, this, &bw_object::drag_target_pressed);
}

void bw_object::connect_true_false_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* true_selected,
                                         QDoubleSpinBox* false_selected)
{
    connect(not_selected, spin_changed, this, &bw_object::mark_if_not_selected_change);
    connect(true_selected, spin_changed, this, &bw_object::mark_if_true_selected_change);
    connect(false_selected, spin_changed, this, &bw_object::mark_if_false_selected_change);
}

void bw_object::connect_selection_marks(QDoubleSpinBox* not_selected, QDoubleSpinBox* is_selected)
{
    connect(not_selected, spin_changed, this, &bw_object::mark_if_not_selected_change);
    connect(is_selected, spin_changed, this, &bw_object::mark_if_selected_change);
}

void bw_object::connect_style_menu(QComboBox* combo)
{
    connect(combo, combo_changed, this, &bw_object::style_menu_changed);
}

void bw_object::connect_text_style_menus(QComboBox* paragraph, QComboBox* character)
{
    connect(paragraph, combo_changed, this, &bw_object::paragraph_menu_changed);
    connect(character, combo_changed, this, &bw_object::character_menu_changed);
}

void bw_object::connect_name_edit(QLineEdit* name_box)
{
    // textChanged also fires when code fills the box, so name_change has to test updating before
    // it stores anything.
    connect(name_box, &QLineEdit::textChanged, this, &bw_object::name_change);
}

void bw_object::connect_note_check_box(QCheckBox* box)
{
    connect(box, &QCheckBox::stateChanged, this, &bw_object::note_changed);
}

void bw_object::connect_results_text_menu(QComboBox* combo)
{
    connect(combo, combo_changed, this, &bw_object::results_text_change);
}

void bw_object::connect_image_button(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &bw_object::image_button_pressed);
}

void bw_object::connect_video_button(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &bw_object::video_button_pressed);
}

void bw_object::autostart_changed(int state)
{
    set_int("autostart", state, 1);
}

void bw_object::background_style_menu_changed(int index)
{
    // Only text and drag items are steered directly, and in both copies, so that editor and
    // preview agree. For other types the index is just stored.
    if (otype == bwob_text || otype == bwob_drag)
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->background_style_menu_changed(index);
    set_int("background_style", index, 0, false);
}

void bw_object::fb_target_changed(int index)
{
    set_int("fb_target", index, 0, false);
    // The conditions are brought up to date after either menu changes, once the new index has been
    // passed on.
    if (edit_feedback_item)
        edit_feedback_item->update_conditions();
}

void bw_object::fb_condition_changed(int index)
{
    set_int("fb_condition", index, 1, false);
    if (edit_feedback_item)
        edit_feedback_item->update_conditions();
}

void bw_object::feedback_mark_1_change(double value)
{
    set_mark("fb_mark_1", value);
}

void bw_object::feedback_mark_2_change(double value)
{
    set_mark("fb_mark_2", value);
}

void bw_object::field_type_changed(int index)
{
    set_int("field_type", index, 0);
    // Undo and redo come back through the menu too; the line follows either way.
    if (preview_field_item)
        preview_field_item->set_field_type(index);
}

void bw_object::hide_changed(int state)
{
    // Without this return, filling the check box from data would drop or rebuild the preview
    // although nobody had changed it.
    if (updating)
        return;
    set_int("hidden", state, 1);
    // 2 is the checked state. A hidden object has its preview taken away and not merely made
    // invisible, so code using preview items must allow for null.
    if (state == 2)
        drop_preview_for_hidden();
    else
        restore_preview_for_shown();
}

void bw_object::layer_menu_changed(int layer)
{
    // A combo box reports -1 when nothing is selected, for example after being cleared. The valid
    // range 0 to 9 stands for layers 1 to 10, so index 0 is stored as 1.
    if (updating || layer < 0 || layer > 9)
        return;
    // Feedback and start button items are not moved to the layer, but the tag is still written for
    // them.
    if (otype != bwob_feedback && otype != bwob_start_button)
        for (bw_item_common* item : {edit_item(), preview_item()})
            if (item)
                item->set_layer(layer + 1);
    set_int("layer", layer + 1, 1);
}

void bw_object::lock_changed(int state)
{
    // The stored state is what set_common_value and group_move test: 2 keeps the object where it
    // is.
    set_int("locked", state, 1);
}

void bw_object::note_changed(int state)
{
    set_int("note", state, 1);
}

void bw_object::mark_if_selected_change(double value)
{
    set_mark("mark_if_selected", value);
}

void bw_object::mark_if_not_selected_change(double value)
{
    set_mark("mark_if_not_selected", value);
}

void bw_object::mark_if_unmatched_change(double value)
{
    set_mark("mark_if_unmatched", value);
}

void bw_object::mark_if_true_selected_change(double value)
{
    set_mark("mark_if_true_selected", value);
}

void bw_object::mark_if_false_selected_change(double value)
{
    set_mark("mark_if_false_selected", value);
}

void bw_object::name_change(QString text)
{
    if (updating)
        return;
    // Only the stored name is trimmed and cleaned. The box keeps what was typed, so the cursor
    // does not jump in the middle of a word.
    set_value("name", bw_author_text::clean(text.trimmed()), "");
}

void bw_object::style_menu_changed(int index)
{
    // Only the edit item is steered. This slot writes no tag itself; a style reaches data and the
    // preview through set_content.
    if (bw_item_common* item = edit_item())
        item->style_menu_changed(index);
}

void bw_object::paragraph_menu_changed(int index)
{
    // A drag item is a text item as well, so both are handled in one loop. The cast gives the list
    // a single element type, and the pointer that is null is passed over. The next slots do the
    // same.
    for (bw_graphics_text_item* item : {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
        if (item)
            item->paragraph_menu_changed(index);
}

void bw_object::character_menu_changed(int index)
{
    for (bw_graphics_text_item* item : {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
        if (item)
            item->character_menu_changed(index);
}

void bw_object::selection_changed()
{
    for (bw_graphics_text_item* item : {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
        if (item)
            item->selection_changed();
}

void bw_object::edit_button_pressed()
{
    for (bw_graphics_text_item* item : {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
        if (item)
            item->start_editing();
}

void bw_object::editing_tab()
{
    // Editing is closed before the signal goes out, so the next control does not take over while
    // this text is still open.
    for (bw_graphics_text_item* item : {edit_text_item.data(), static_cast<bw_graphics_text_item*>(edit_drag_item.data())})
        if (item)
            item->end_editing(true);
    emit tab_to_next_control(id);
}

void bw_object::set_content(QString content)
{
    if (updating)
        return;
    // The type decides where the content goes: text and drag objects store markup, the others
    // named here a style number. Types not listed return without a record.
    QString key;
    bool at_once = true;
    switch (otype)
    {
    case bwob_text:
    case bwob_drag:
        key = "bwml";
        break;
    case bwob_shape:
    case bwob_video:
    case bwob_audio:
        key = "style";
        break;
    case bwob_picture:
    case bwob_button:
    case bwob_hotspot:
    case bwob_true_false:
        // These types wait for a delayed edit point, while the ones above set theirs at once.
        key = "style";
        at_once = false;
        break;
    default:
        return;
    }
    const QString tag = id + "." + key;
    // Queued before data is written below, because the old value is read from there. Unlike
    // set_image, nothing is compared, so the same content given twice makes two records.
    emit add_to_change_queue(tag, content, tag, data.get_tag(key));
    if (at_once)
        emit set_edit_point();
    else
        schedule_edit_point(400);
    data.set_tag(key, content);
    if (bw_item_common* preview = preview_item())
    {
        // Markup goes over as text and a style as a number; toInt turns anything that is not a
        // number into 0.
        if (key == "bwml")
            preview->set_rich_text(content);
        else
            preview->change_style(content.toInt());
    }
}

void bw_object::set_paragraph_style_all(QString style)
{
    bw_item_common* item = edit_item_among({bwob_text, bwob_drag});
    if (!item)
        return;
    // Paragraphs are parted by bwb marks and their fields by bws marks, with the style as the
    // first field. The markup comes from the edit item, not from data.
    QStringList paragraphs = item->item_data.get_tag("bwml").split("<bwb>");
    for (QString& paragraph : paragraphs)
    {
        QStringList fields = paragraph.split("<bws>");
        // A paragraph with fewer than three fields is left as it is, as its first field need not
        // be a style. With fields 2, 0 and Hello and a new style of 3, the result is 3, 0 and
        // Hello.
        if (fields.size() > 2)
        {
            fields[0] = style;
            paragraph = fields.join("<bws>");
        }
    }
    const QString markup = paragraphs.join("<bwb>");
    // The item must lay out the new markup before commit_size reads its height, since another
    // style may make the text taller. set_content stands between them to record the text and
    // update the preview.
    item->set_rich_text(markup);
    set_content(markup);
    commit_size();
}

void bw_object::select_if_listed(QStringList ids)
{
    // An object not in the list is deselected by the same call, so handing one list to all objects
    // replaces the whole selection.
    if (bw_item_common* item = edit_item())
        item->set_selected(ids.contains(id), false);
}

void bw_object::group_move(int dx, int dy, bool finished)
{
    // A locked object stays behind when the rest of the group moves.
    if (data.get_tag_int("locked", 0) == 2)
        return;
    if (bw_item_common* item = edit_item())
        item->move_by(dx, dy, finished);
}

void bw_object::apply_key_move(e_common_value which, int value)
{
    // Only the items are moved here: nothing is recorded, data stays as it was and the lock is not
    // tested. set_common_value is the one that stores.
    for (bw_item_common* item : {edit_item(), preview_item()})
        if (item)
            item->set_common_value(which, value, true);
}
