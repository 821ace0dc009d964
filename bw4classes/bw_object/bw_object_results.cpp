// Result marks, shown answers and the showing and hiding of linked objects.
#include "bw_object.h"

#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_text_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_graphics_video_item.h"

#include "bw_item_common.h"
#include "bw_marks_array.h"

#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace
{
// Sets a flag for the length of a block and puts back the value it had, however the block is left.
// Nested use therefore does not clear the flag too early. The flag is held by reference and must
// outlive the scope.
class updating_scope
{
public:
    // The old value is saved in the initialiser, before the body sets the flag; the other way
    // round, it would be restored as true.
    explicit updating_scope(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~updating_scope() { flag = was; }

private:
    bool& flag;
    bool was;
};

// What one answer scored: the possible range, the answer's own mark, and
// whether the answer asks for a tick or cross.
struct scored_answer
{
    // Marks are kept in 64 bits so that the values from the tags fit unchanged.
    qint64 lowest = 0;
    qint64 highest = 0;
    qint64 mark = 0;
    bool marked = false;
    bool tick = false;
    // Only the button and hotspot case can turn this off.
    bool show_score = true;
};

// At least one mark must be given, as the smallest and largest are read without a test. The marks
// 0, 100 and -50 give a range from -50 to 100.
scored_answer range_of(std::initializer_list<qint64> marks)
{
    scored_answer s;
    s.lowest = *std::min_element(marks.begin(), marks.end());
    s.highest = *std::max_element(marks.begin(), marks.end());
    return s;
}

// The field item pads its list to the full number of rows; the padding is no
// answer the candidate could give, and its 0 marks would stretch the range.
bool real_entry(const bw_graphics_field_item* item, int index)
{
    // The list of marks can be longer than the list of texts, so the index is tested before the
    // text is read.
    return index < item->entry_texts.size() && !item->entry_texts[index].trimmed().isEmpty();
}

void widen(scored_answer& s, qint64 mark)
{
    s.lowest = std::min(s.lowest, mark);
    s.highest = std::max(s.highest, mark);
}
}

qint64 bw_object::result_proportion(qint64 mark, qint64 lowest, qint64 highest)
{
    // Without a spread there is no share to work out, and the division below would be by zero.
    if (highest == lowest)
        return 0;
    // Stored marks may span the whole 64-bit range and a scaled screen score
    // may lie far outside its range; then the share is formed in floating
    // point. Either way it is cut into the int range the displays take.
    qint64 above = 0;
    // The share is counted in hundredths of a percent and cut, not rounded. A mark of 3 in a range
    // from -1 to 5 gives 4 * 10000 / 6, which is 6666.
    qint64 range = 0;
    qint64 product = 0;
    // The order matters: the product uses the difference that the first call has just stored. As
    // soon as one step overflows, the floating point line below takes over, and its trunc cuts in
    // the same way.
    if (!__builtin_sub_overflow(mark, lowest, &above) && !__builtin_sub_overflow(highest, lowest, &range)
        && !__builtin_mul_overflow(above, 10000, &product))
        return bw_marks_array::whole_mark(static_cast<double>(product / range));
    return bw_marks_array::whole_mark(std::trunc((static_cast<double>(mark) - static_cast<double>(lowest)) * 10000.0
                                                 / (static_cast<double>(highest) - static_cast<double>(lowest))));
}

void bw_object::show_result_marks(bool show_ticks, int score_display)
{
    if (!show_ticks && score_display == 0)
        return;
    const qint64 not_selected = data.get_tag_int("mark_if_not_selected", 0);
    bw_item_common* item = nullptr;
    scored_answer s;
    // The preview item that exists decides how the answer is read. Types that take no answer match
    // no branch, leave item null and end at the test further down.
    if (preview_button_item || preview_hotspot_item)
    {
        item = preview_button_item ? static_cast<bw_item_common*>(preview_button_item.data())
                                   : static_cast<bw_item_common*>(preview_hotspot_item.data());
        const qint64 selected = data.get_tag_int("mark_if_selected", 0);
        s = range_of({not_selected, selected});
        s.mark = answer_index == 1 ? selected : not_selected;
        s.marked = answer_index == 1;
        // The tick depends on the mark for being selected, which is enough because an unselected
        // button is not marked at all.
        s.tick = selected >= 1;
        // An answer index other than 0 or 1 gets no score display.
        s.show_score = answer_index == 0 || answer_index == 1;
    }
    else if (preview_true_false_item)
    {
        item = preview_true_false_item;
        const qint64 true_mark = data.get_tag_int("mark_if_true_selected", 0);
        const qint64 false_mark = data.get_tag_int("mark_if_false_selected", 0);
        s = range_of({not_selected, true_mark, false_mark});
        // 1 stands for true and 2 for false; any other index scores as not selected.
        s.mark = answer_index == 1 ? true_mark : answer_index == 2 ? false_mark : not_selected;
        s.marked = answer_index != 0;
        s.tick = s.mark >= 1;
    }
    else if (preview_menu_item && preview_menu_item->answer_menu)
    {
        item = preview_menu_item;
        s = range_of({not_selected});
        for (int mark : preview_menu_item->entry_marks)
            widen(s, mark);
        // The choice is read from the menu itself and not from answer_index. With no entry chosen
        // the index is -1, so the mark for not selected counts and neither tick nor cross appears.
        const int index = preview_menu_item->answer_menu->currentIndex();
        const QList<int>& marks = preview_menu_item->entry_marks;
        s.mark = index >= 0 && index < marks.size() ? marks[index] : not_selected;
        s.marked = index >= 0;
        s.tick = s.mark >= 1;
    }
    else if (preview_drag_item)
    {
        item = preview_drag_item;
        s = range_of({not_selected});
        // Target marks are made whole before they widen the range, so that they compare with the
        // other marks, which are whole numbers.
        for (const drag_target_entry& row : preview_drag_item->targets)
            widen(s, bw_marks_array::whole_mark(row.mark));
        // The mark of a drag answer is not worked out here but taken from answer_mark as it
        // stands.
        s.mark = answer_mark;
        s.marked = !answer_text.isEmpty();
        s.tick = s.mark >= 1;
    }
    else if (preview_field_item && preview_field_item->answer_edit)
    {
        item = preview_field_item;
        const qint64 unmatched = data.get_tag_int("mark_if_unmatched", 0);
        s = range_of({not_selected, unmatched});
        const QList<int>& marks = preview_field_item->entry_marks;
        for (int i = 0; i < marks.size(); ++i)
            if (real_entry(preview_field_item, i))
                widen(s, marks[i]);
        // A matching row gives its own mark. An index of -2 means that text was entered but fits
        // no row, and anything else counts as no answer.
        if (answer_index >= 0 && answer_index < marks.size())
            s.mark = marks[answer_index];
        else
            s.mark = answer_index == -2 ? unmatched : not_selected;
        // An empty answer gets neither tick nor cross, but its mark still goes into the score
        // display.
        s.marked = !answer_text.isEmpty();
        s.tick = s.mark >= 1;
    }
    if (!item)
        return;
    if (show_ticks && s.marked)
        item->show_tick_cross(s.tick ? "tick" : "cross");
    if (score_display == 0 || !s.show_score)
        return;
    // Mode 1 shows only the percentage, so 6666 is handed on as a decimal of hundredths. Other
    // modes get the range and the mark as well and are told apart by the item.
    const qint64 proportion = result_proportion(s.mark, s.lowest, s.highest);
    if (score_display == 1)
        item->display_mark(bw_tag_record::hundredths_to_decimal(proportion) + "%");
    else
        item->display_score(static_cast<int>(s.highest), static_cast<int>(s.lowest), static_cast<int>(s.mark),
                            static_cast<int>(proportion), score_display);
}

void bw_object::show_answer(int which)
{
    // Marks on display belong to the answer shown until now and would be wrong beside another one.
    hide_result_marks();
    // Showing an answer changes menus and boxes, whose signals would otherwise look like input
    // from the candidate.
    updating_scope scope(updating);
    // 2 asks for the best possible answer, and any other value shows the candidate's own. The
    // scope above restores the flag on this early return too.
    if (which != 2)
    {
        if (preview_button_item)
            preview_button_item->show_answer(answer_index == 1 ? 1 : 0);
        else if (preview_true_false_item)
            preview_true_false_item->show_answer(answer_index);
        else if (preview_hotspot_item)
            preview_hotspot_item->set_visual_state(answer_index == 1 ? "down" : "normal");
        else if (preview_menu_item)
            preview_menu_item->show_answer(answer_index);
        else if (preview_field_item)
            preview_field_item->show_answer(answer_text);
        else if (preview_drag_item)
            preview_drag_item->show_answer(answer_text);
        return;
    }
    const qint64 not_selected = data.get_tag_int("mark_if_not_selected", 0);
    if (preview_true_false_item)
        preview_true_false_item->show_answer(static_cast<int>(not_selected),
                                             static_cast<int>(data.get_tag_int("mark_if_true_selected", 0)),
                                             static_cast<int>(data.get_tag_int("mark_if_false_selected", 0)));
    else if (preview_menu_item && preview_menu_item->answer_menu)
    {
        // Only a strictly better mark replaces the choice, so the first of equal entries wins.
        // With 0 for not selected and entries 0, 100 and 100, entry 1 is shown. If nothing beats
        // leaving it open, -1 shows no choice.
        qint64 best = not_selected;
        int chosen = -1;
        const QList<int>& marks = preview_menu_item->entry_marks;
        for (int i = 0; i < marks.size(); ++i)
            if (marks[i] > best)
            {
                best = marks[i];
                chosen = i;
            }
        preview_menu_item->show_answer(chosen);
    }
    else if (preview_field_item && preview_field_item->answer_edit)
    {
        qint64 best = not_selected;
        int chosen = -1;
        const qint64 unmatched = data.get_tag_int("mark_if_unmatched", 0);
        // Text that fits no row can itself score best, which -2 expresses. With 0 for not
        // selected, 50 for unmatched and rows worth 50 and 100, the second row is chosen; without
        // the row of 100 it stays -2.
        if (not_selected < unmatched)
        {
            best = unmatched;
            chosen = -2;
        }
        const QList<int>& marks = preview_field_item->entry_marks;
        // Padding rows are passed over, or an empty row with a mark of 0 could win where the real
        // marks are negative.
        for (int i = 0; i < marks.size(); ++i)
            if (real_entry(preview_field_item, i) && marks[i] > best)
            {
                best = marks[i];
                chosen = i;
            }
        preview_field_item->show_answer(chosen);
    }
}

void bw_object::show_pressed(bool down)
{
    // Only the look changes here; answer_index is not written, so the given answer and its mark
    // stay as they were.
    hide_result_marks();
    if (preview_button_item)
        preview_button_item->show_answer(down ? 1 : 0);
    else if (preview_hotspot_item)
        preview_hotspot_item->set_visual_state(down ? "down" : "normal");
}

void bw_object::show_feedback_links(bool show)
{
    QStringList links;
    // A feedback object has the links display_link_0 to display_link_4 and a picture only the
    // first. Other types have none, so nothing is sent for them.
    const int count = otype == bwob_feedback ? 5 : otype == bwob_picture ? 1 : 0;
    for (int i = 0; i < count; ++i)
    {
        const QString link = data.get_tag("display_link_" + QString::number(i));
        if (!link.isEmpty())
            links.append(link);
    }
    // The signal takes a flag for hiding, so show is turned round.
    if (!links.isEmpty())
        emit hide_show_fb_obs(!show, links);
}

void bw_object::set_link_hidden(int hidden, bool edit_stays_visible)
{
    // Only 0 means visible; any other value hides.
    const bool visible = hidden == 0;
    // Preview audio is missing from this list because it is treated separately at the end, where
    // its own hidden setting counts too.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(preview_text_item.data()),
                                static_cast<QGraphicsItem*>(preview_shape_item.data()),
                                static_cast<QGraphicsItem*>(preview_video_item.data()),
                                static_cast<QGraphicsItem*>(preview_picture_item.data())})
        if (item)
            item->setVisible(visible);
    // The edit items can be kept in view while the preview follows the link, so the author can
    // still reach a hidden object.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(edit_text_item.data()),
                                static_cast<QGraphicsItem*>(edit_shape_item.data()),
                                static_cast<QGraphicsItem*>(edit_video_item.data()),
                                static_cast<QGraphicsItem*>(edit_audio_item.data()),
                                static_cast<QGraphicsItem*>(edit_picture_item.data())})
        if (item)
            item->setVisible(visible || edit_stays_visible);
    // The label returns only on an unselected shape.
    if (visible && !selected && edit_shape_item && edit_shape_item->name_label)
        edit_shape_item->name_label->show();
    // Hiding an item does not end its playback, so sound would go on from an object no longer
    // seen.
    if (!visible)
        stop_media();
    // Playback begins only in run mode 3, and after a short delay instead of within this call.
    if (preview_video_item && visible && run_mode == 3)
        single_shot(100, &bw_object::play_video_or_audio);
    if (preview_audio_item)
    {
        if (!visible)
            preview_audio_item->hide();
        else
        {
            // An object that is itself set to hidden keeps its player out of sight even when a
            // link shows it. Its sound is still started below, since that does not depend on the
            // player being visible.
            preview_audio_item->setVisible(data.get_tag_int("hidden", 0) != 2);
            if (run_mode == 3)
                single_shot(100, &bw_object::play_feedback_audio);
        }
    }
}
