// The screen marks itself: the results text of the preview, the publishing
// problems with the screen's maximum, minimum and best selections, the
// overall score bar, and the order of the results list.
#include "bw_screen.h"

#include "apply_score_limits.h"
#include "bw_marks_array.h"
#include "bw_score.h"

#include <QGraphicsScene>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace
{
// Works out what a screen scores and reports it, either as preview HTML or as a list of publishing
// problems. Objects are taken in results_order, and each answering one yields a range of possible
// marks and the mark achieved. Fixed ranges, the best and worst drag placement and the best and
// worst button choices add up to the screen's maximum and minimum, which then drive feedback,
// score limits and the score bar. Marks are handled in hundredths and turned into decimals only
// for display. Reordering the results list rewrites results_order, on which the next run depends.
QString D(qint64 x)
{
    return bw_tag_record::hundredths_to_decimal(x);
}

// Marks and counts are whole numbers of the int range, however large the
// stored text, so sums over a screen cannot overflow.
int whole(const bw_tag_record& data, const QString& key, qint64 absent)
{
    return bw_marks_array::whole_mark(static_cast<double>(data.get_tag_int(key, absent)));
}

// The paragraphs of a rich text as plain text: the part after each
// paragraph's last separator, run markers dropped.
QStringList plain_paragraphs(QString bwml)
{
    // For example "<bwf>a<bws>Hello<bwb>b<bws>World" gives "Hello" and "World". A paragraph
    // without a separator is kept whole, and an empty text still gives one empty paragraph.
    bwml.remove(QStringLiteral("<bwf>"));
    QStringList paragraphs = bwml.split(QStringLiteral("<bwb>"));
    for (QString& paragraph : paragraphs)
    {
        const int last = paragraph.lastIndexOf(QStringLiteral("<bws>"));
        // 5 is the length of the separator itself.
        if (last >= 0)
            paragraph = paragraph.mid(last + 5);
    }
    return paragraphs;
}

// The largest and smallest of the marks that count.
struct mark_range
{
    // Runs parallel to counts: both grow only in add, so an index taken from an answer fits either
    // list.
    QList<qint64> marks;
    // Entries that are no answer (a field's blank rows) take a place for
    // the index but no part in the range.
    QList<bool> counts;
    void add(qint64 mark, bool counted = true)
    {
        marks.append(mark);
        counts.append(counted);
    }
    // The flag lets the first counted mark replace the starting 0, so marks of -50 and -20 give
    // -20 and not 0. With nothing counted the result is 0.
    qint64 highest() const
    {
        qint64 h = 0;
        bool any = false;
        for (int i = 0; i < marks.size(); ++i)
            if (counts[i] && (!any || marks[i] > h))
            {
                h = marks[i];
                any = true;
            }
        return h;
    }
    // Mirrors highest, again with a flag: marks of 100 and 300 give 100, where a plain comparison
    // with the starting 0 would give 0.
    qint64 lowest() const
    {
        qint64 l = 0;
        bool any = false;
        for (int i = 0; i < marks.size(); ++i)
            if (counts[i] && (!any || marks[i] < l))
            {
                l = marks[i];
                any = true;
            }
        return l;
    }
};

// Used for single objects and for the whole screen, so a feedback rule can be tested against
// either in the same way. It is filled by position, so the order of the fields matters: highest,
// lowest, achieved.
struct mark_triple
{
    qint64 highest = 0;
    qint64 lowest = 0;
    qint64 achieved = 0;
};

// Compares an achieved mark with the limits of its object or screen, or with the marks of the
// rule. The two rule marks may come in either order for condition 4: with 500 and 200, an achieved
// 300 matches. An unknown condition never matches.
bool feedback_condition(int condition, qint64 achieved, qint64 highest, qint64 lowest, qint64 mark_1, qint64 mark_2)
{
    switch (condition)
    {
    case 0:
        return achieved == highest;
    case 1:
        return achieved < highest;
    case 2:
        return achieved == lowest;
    case 3:
        return achieved == mark_1;
    case 4:
        return achieved >= std::min(mark_1, mark_2) && achieved <= std::max(mark_1, mark_2);
    default:
        return false;
    }
}

// A problem code is its place here plus one, so code 7 is the entry about objects missing from the
// results list. Inserting or moving an entry shifts the codes used throughout build_results_text.
const char* const problem_keys[] = {
    "publish.missing_linked_text",       "publish.multiple_linked_text_areas",
    "publish.missing_feedback_text",     "publish.answer_elements_in_pretest",
    "publish.screen_title_missing",      "publish.maximum_is_zero",
    "publish.objects_missing_from_results_text_list", "publish.video_link",
    "publish.audio_link"};
}

// With publishing off it also acts on the preview: it shows marks on the objects, highlights
// faulty ones and passes on the display links of feedback. With publishing on it leaves those out,
// stores the maximum, minimum and best selections in current_data and returns the problem list
// instead of the HTML. The score bar is updated in both modes.
QString bw_screen::build_results_text(bool show_ticks, int show_percent_or_score, bool show_overall_score,
                                      bool show_feedback_rules, bool publishing)
{
    auto T = [this](const QString& key) { return settings.get_tag(key); };
    // A set, so a problem met on several objects is reported once.
    QSet<int> problems;
    const bool preparation = screen_type == screen_preparation;

    // Runs before any feedback is judged, because the feedback that applies passes its own display
    // links on further down.
    hide_linked_objects();
    QString text = "<a name=\"top\"/><h2>" + T("ob_results_text.results_title") + "</h2>\n";

    // A copy of guarded pointers: the calls below may change objects without upsetting these
    // loops, and an object deleted meanwhile reads as null and is skipped.
    const QList<QPointer<bw_object>> walk = objects;
    for (const QPointer<bw_object>& object : walk)
    {
        if (!object)
            continue;
        if (object->otype == bwob_video && object->data.get_tag("remote_video").isEmpty())
        {
            text += "<h3 class=\"red\">" + T("publish.video_link") + "</h3>\n";
            problems.insert(8);
        }
        else if (object->otype == bwob_audio && object->data.get_tag("remote_audio").isEmpty())
        {
            text += "<h3 class=\"red\">" + T("publish.audio_link") + "</h3>\n";
            problems.insert(9);
        }
    }

    // An unset link must not match an object whose id is empty, hence the early return. Where ids
    // repeat, the first object in the list wins.
    auto find_object = [&walk](const QString& id) -> bw_object* {
        if (id.isEmpty())
            return nullptr;
        for (const QPointer<bw_object>& object : walk)
            if (object && object->id == id)
                return object;
        return nullptr;
    };

    // Ids in results_order without a living object drop out, and answering objects not named there
    // are added at the end, so they still count towards the score. An order of A, X, B with X gone
    // and an unlisted button C gives A, B, C and problem 7.
    QList<bw_object*> listed;
    for (const QString& id : results_order)
        if (bw_object* object = find_object(id))
            listed.append(object);
    for (const QPointer<bw_object>& object : walk)
        if (object && object->otype >= bwob_button && object->otype <= bwob_drag && !results_order.contains(object->id))
        {
            listed.append(object);
            problems.insert(7);
        }

    // Counts how often answer objects and applying feedback use each linked text. A count above
    // one later raises problem 2.
    QHash<bw_object*, int> linked_count;
    qint64 total = 0;
    int answer_objects = 0;
    QHash<QString, mark_triple> triples;
    QList<mark_range> kept_ranges;
    QList<answer_entry> button_entries;

    // The linked text of an answer object, and whether it was found.
    auto linked_text = [&](bw_object* object, QString& out) {
        // The text is added to the caller's string and the use is counted only when the link
        // resolves. On false the string is unchanged and the caller adds the warning.
        bw_object* linked = find_object(object->data.get_tag("text_link"));
        if (!linked)
            return false;
        for (const QString& paragraph : plain_paragraphs(linked->data.get_tag("bwml")))
            out += " " + paragraph.toHtmlEscaped();
        out += "<br/>";
        ++linked_count[linked];
        return true;
    };
    auto missing_link = [&](bw_object* object) {
        problems.insert(1);
        if (!publishing)
            object->highlight(true, highlight_red);
        return "<br/><b class=\"red\">" + T("ob_results_text.missing_linked_text") + "</b>";
    };
    auto bracket = [&](qint64 mark, qint64 highest) {
        return " (" + D(mark) + " " + T("ob_results_text.out_of") + " " + D(highest) + ")";
    };

    for (int p = 0; p < listed.size(); ++p)
    {
        bw_object* object = listed[p];
        const int kind = object->otype;
        // The first listed object serves as the screen title and must be a text. If it is not, the
        // problem is noted but the object is still marked as usual.
        if (p == 0 && kind != bwob_text)
        {
            text += "<h3 class=\"red\">" + T("ob_results_text.screen_title_missing") + "</h3>\n";
            problems.insert(5);
        }
        const bw_tag_record& data = object->data;
        const bool answering = kind >= bwob_button && kind <= bwob_drag;
        if (kind == bwob_text)
        {
            for (const QString& paragraph : plain_paragraphs(data.get_tag("bwml")))
                text += p == 0 ? "<h3>" + paragraph.toHtmlEscaped() + "</h3>\n"
                               : "<p>" + paragraph.toHtmlEscaped() + "</p>\n";
            continue;
        }
        if (!answering)
            continue;
        // On a preparation screen only menus and fields are marked here. The other answering types
        // are reported and skipped before they reach the total, the answer count or the figures
        // kept for feedback.
        if (preparation && (kind == bwob_button || kind == bwob_hotspot || kind == bwob_true_false || kind == bwob_drag))
        {
            problems.insert(4);
            continue;
        }
        if (!publishing)
            object->show_result_marks(show_ticks, show_percent_or_score);
        const qint64 not_selected = whole(data, "mark_if_not_selected", 0);
        mark_range range;
        qint64 achieved = 0;
        QString line;
        QString tail;
        if (kind == bwob_drag)
        {
            // The mark for leaving the drag unplaced is both the first member of the range and the
            // starting result, replaced only if the drag's answer is found among its entries.
            range.add(not_selected);
            achieved = not_selected;
            QString label = T("ob_results_text.not_selected");
            for (const bw_marks_array::drag_entry& entry : bw_marks_array::read_drag_entries(data.get_tag("marks_array")))
            {
                const qint64 mark = bw_marks_array::whole_mark(entry.mark);
                // An entry in another state is no valid target. The very low figure keeps its real
                // mark from raising the highest mark shown.
                range.add(entry.state == 2 ? mark : -100000);
            }
            if (!object->answer_text.isEmpty())
                for (const bw_marks_array::drag_entry& entry :
                     bw_marks_array::read_drag_entries(data.get_tag("marks_array")))
                    if (entry.sid == object->answer_text)
                    {
                        // The first entry with the target's id decides the mark. The label changes
                        // only if that target is still on the screen; otherwise the not-selected
                        // wording stays.
                        achieved = bw_marks_array::whole_mark(entry.mark);
                        if (bw_object* target = find_object(entry.sid))
                            label = target->data.get_tag("name").toHtmlEscaped();
                        break;
                    }
            text += "<p>";
            for (const QString& paragraph : plain_paragraphs(data.get_tag("bwml")))
                text += " " + paragraph.toHtmlEscaped();
            const bool empty = object->answer_text.isEmpty();
            text += "<br/>" + QString(empty ? "<i>" : "<b>") + label + bracket(achieved, range.highest())
                    + (empty ? "</i>" : "</b>") + "</p>\n";
        }
        else
        {
            QString question;
            const bool found = linked_text(object, question);
            if (kind == bwob_button || kind == bwob_hotspot)
            {
                const qint64 selected_mark = whole(data, "mark_if_selected", 0);
                range.add(not_selected);
                range.add(selected_mark);
                answer_entry entry;
                entry.object = object;
                entry.not_selected_mark = static_cast<int>(not_selected);
                entry.best_mark = static_cast<int>(selected_mark);
                // The difference of two marks can leave the int range although each mark fits, so
                // it is brought back into range before it is stored as the gain.
                entry.gain = bw_marks_array::whole_mark(static_cast<double>(selected_mark - not_selected));
                button_entries.append(entry);
                // Only index 1 means selected; any other value counts as not selected.
                if (object->answer_index == 1)
                {
                    achieved = selected_mark;
                    line = "<b>" + T("ob_results_text.selected") + bracket(selected_mark, range.highest()) + "</b>";
                }
                else
                {
                    achieved = not_selected;
                    line = "<i>" + T("ob_results_text.not_selected") + bracket(not_selected, range.highest()) + "</i>";
                }
            }
            else if (kind == bwob_true_false)
            {
                range.add(not_selected);
                range.add(whole(data, "mark_if_true_selected", 0));
                range.add(whole(data, "mark_if_false_selected", 0));
                // The index points straight into the range, so the three marks have to be added in
                // this order: not selected, true, false. An index outside 0 to 2 leaves the
                // achieved mark at 0 and the line empty.
                const int a = object->answer_index;
                if (a >= 0 && a <= 2)
                {
                    achieved = range.marks[a];
                    line = QString(a == 1   ? "<b>" + T("ob_results_text.true_selected")
                                   : a == 2 ? "<b>" + T("ob_results_text.false_selected")
                                            : "<i>" + T("ob_results_text.not_selected"))
                           + bracket(achieved, range.highest()) + (a > 0 ? "</b>" : "</i>");
                }
            }
            else if (kind == bwob_menu)
            {
                // Labels and marks grow in step, with the not-selected entry first.
                QStringList labels{T("ob_results_text.not_selected")};
                range.add(not_selected);
                // The menu offers its entries with a text; so do its marks.
                for (const bw_marks_array::entry& entry : bw_marks_array::read_entries(data.get_tag("marks_array"), false))
                    if (!entry.blank())
                    {
                        labels.append(entry.text.toHtmlEscaped());
                        range.add(entry.mark);
                    }
                // An answer_index of -1 stands for no choice and lands on place 0. Blank entries
                // were left out, so with the entries A, blank, B an index of 1 leads to place 2,
                // which is B.
                const int i = object->answer_index + 1;
                if (i >= 0 && i < range.marks.size())
                {
                    const bool none = object->answer_index == -1;
                    achieved = range.marks[i];
                    line = QString(none ? "<i>" : "<b>") + labels[i] + bracket(achieved, range.highest())
                           + (none ? "</i>" : "</b>");
                }
            }
            else if (kind == bwob_field)
            {
                // Two special marks come before the rows: unmatched at place 0 and not selected at
                // place 1.
                range.add(whole(data, "mark_if_unmatched", 0));
                range.add(not_selected);
                // Rows without a text keep their place but are no answer.
                for (const bw_marks_array::entry& entry : bw_marks_array::read_entries(data.get_tag("marks_array"), false))
                    range.add(entry.mark, !entry.blank());
                // The shift of 2 maps -2 to the unmatched mark, -1 to the not-selected mark and 0
                // to the first row. Since blank rows hold their place, rows of cat, blank, dog
                // with an index of 2 lead to place 4, which is dog.
                const int i = object->answer_index + 2;
                if (i >= 0 && i < range.marks.size())
                {
                    achieved = range.marks[i];
                    if (object->answer_text.isEmpty())
                        line = "<i>" + T("ob_graphic_field.nothing_entered") + bracket(achieved, range.highest())
                               + "</i>";
                    else
                        line = "<b>" + object->answer_text.toHtmlEscaped() + bracket(achieved, range.highest())
                               + "</b>";
                }
            }
            if (!found)
                tail = missing_link(object);
            text += "<p>" + question + line + tail + "</p>\n";
        }
        total += achieved;
        ++answer_objects;
        // Keyed by id, because a feedback rule names the object it watches by id. Objects skipped
        // above have no entry.
        triples.insert(object->id, {range.highest(), range.lowest(), achieved});
        // These objects each add their own highest and lowest mark, whatever the others do. Drags
        // compete for targets and buttons for the allowed number of selections, so their shares
        // are worked out separately below.
        if (kind == bwob_true_false || kind == bwob_menu || kind == bwob_field)
            kept_ranges.append(range);
    }

    // Screen maximum and minimum.
    qint64 maximum = 0;
    qint64 minimum = 0;
    for (const mark_range& range : kept_ranges)
        if (!range.marks.isEmpty())
        {
            maximum += range.highest();
            minimum += range.lowest();
        }
    const int max_selections = whole(current_data, "max_selections", 0);
    QStringList selections;
    {
        // Both start beyond the expected totals, and best_drag_answers overwrites them only when
        // it finds something better or worse. With no drags on the screen they come back unchanged
        // and add nothing.
        int best = -100000;
        int worst = 100000;
        const QList<answer_entry> placement = best_drag_answers(best, worst, max_selections);
        if (best != -100000)
            maximum += best;
        if (worst != 100000)
            minimum += worst;
        // A placement is written as the drag's id, a colon and the target's id; a button further
        // down as its id alone.
        for (const answer_entry& entry : placement)
            if (entry.object && entry.chosen)
                selections.append(entry.object->id + ":" + entry.chosen_target);
    }
    {
        QList<answer_entry> descending;
        QList<answer_entry> ascending;
        // Each button is inserted at its sorted place, by falling gain for the best case and by
        // rising gain for the worst. It counts as chosen in the best case if selecting it raises
        // the mark, and in the worst case if it does not.
        for (answer_entry entry : button_entries)
        {
            entry.chosen = entry.gain > 0;
            descending.insert(std::find_if(descending.begin(), descending.end(),
                                           [&](const answer_entry& e) { return e.gain < entry.gain; }),
                              entry);
            entry.chosen = entry.gain < 1;
            ascending.insert(std::find_if(ascending.begin(), ascending.end(),
                                          [&](const answer_entry& e) { return e.gain >= entry.gain; }),
                             entry);
        }
        // The chosen ones stand at the front of each list, so clearing everything past the limit
        // keeps the strongest. Gains of 300, -100 and 200 with one selection allowed leave only
        // 300 chosen for the maximum and only -100 for the minimum. A limit of 0 or less means no
        // limit.
        if (max_selections > 0)
            for (QList<answer_entry>* list : {&descending, &ascending})
                for (int i = max_selections; i < list->size(); ++i)
                    (*list)[i].chosen = false;
        // For a button best_mark holds the mark for being selected, even where that is the lower
        // one.
        for (const answer_entry& entry : ascending)
            minimum += entry.chosen ? entry.best_mark : entry.not_selected_mark;
        for (const answer_entry& entry : descending)
        {
            maximum += entry.chosen ? entry.best_mark : entry.not_selected_mark;
            if (entry.chosen && entry.object)
                selections.append(entry.object->id);
        }
    }

    // Feedback objects, top to bottom.
    QList<bw_object*> feedbacks;
    for (const QPointer<bw_object>& object : walk)
        if (object && object->otype == bwob_feedback)
            feedbacks.append(object);
    // Feedback texts appear in this order. The stable sort keeps those at equal height in the
    // order of the object list.
    std::stable_sort(feedbacks.begin(), feedbacks.end(), [](bw_object* a, bw_object* b) {
        return a->data.get_tag_int("position.top", 0) < b->data.get_tag_int("position.top", 0);
    });
    QString feedback_text;
    if (!show_feedback_rules && !feedbacks.isEmpty())
        text += "<br/><b class=\"red\">" + T("ob_results_text.feedbacks_disabled") + "</b>";
    else
    {
        QList<bw_object*> applying;
        for (bw_object* feedback : feedbacks)
        {
            const bw_tag_record& data = feedback->data;
            const int target = whole(data, "fb_target", 0);
            // The screen's own figures are the default, taken before the score limits are applied.
            // Target 1 swaps in the figures of a single object.
            mark_triple compared{maximum, minimum, total};
            if (target == 1)
            {
                const QString control = data.get_tag("control_link");
                // A rule whose object is unset or was not marked cannot be judged, so it does not
                // apply.
                if (control.isEmpty() || !triples.contains(control))
                    continue;
                compared = triples.value(control);
            }
            else if (target == 2)
            {
                // Target 2 applies without any condition.
                applying.append(feedback);
                continue;
            }
            else if (target != 0)
                continue;
            // A rule without a stored condition is read as condition 1, achieved below the
            // highest.
            if (feedback_condition(whole(data, "fb_condition", 1), compared.achieved,
                                   compared.highest, compared.lowest, whole(data, "fb_mark_1", 0),
                                   whole(data, "fb_mark_2", 0)))
                applying.append(feedback);
        }
        // Target 3 is the fallback, used only when no other feedback applies. One unconditional
        // feedback of target 2 is therefore enough to keep it out.
        if (applying.isEmpty())
            for (bw_object* feedback : feedbacks)
                if (feedback->data.get_tag_int("fb_target", 0) == 3)
                    applying.append(feedback);
        for (bw_object* feedback : applying)
        {
            if (!publishing)
            {
                QStringList links;
                for (int i = 0; i < 5; ++i)
                {
                    const QString link = feedback->data.get_tag("display_link_" + QString::number(i));
                    if (!link.isEmpty())
                        links.append(link);
                }
                hide_show_feedback_objects(false, links);
            }
            // A feedback without a text link adds no paragraph, though its display links have been
            // handled by now.
            const QString link = feedback->data.get_tag("text_link");
            if (link.isEmpty())
                continue;
            feedback_text += "<p>";
            if (bw_object* linked = find_object(link))
            {
                for (const QString& paragraph : plain_paragraphs(linked->data.get_tag("bwml")))
                    feedback_text += " " + paragraph.toHtmlEscaped();
                feedback_text += "<br/>";
                ++linked_count[linked];
            }
            else
                feedback_text += "<br/><b class=\"red\">" + T("ob_results_text.missing_feedback_text") + "</b>";
            feedback_text += "</p>";
        }
    }
    // Which feedback applies depends on the current answers, so for publishing each one with a
    // link is checked, including those that did not apply in this run.
    if (publishing)
        for (bw_object* feedback : feedbacks)
        {
            const QString link = feedback->data.get_tag("text_link");
            if (!link.isEmpty() && !find_object(link))
                problems.insert(3);
        }

    bool multiple = false;
    // Two buttons that link to the same text give it a count of 2, which marks it here.
    for (const QPointer<bw_object>& object : walk)
        if (object && linked_count.value(object, 0) > 1)
        {
            multiple = true;
            if (!publishing)
                object->highlight(true, highlight_red);
        }
    if (multiple)
    {
        text += "<p><b class=\"red\">" + T("ob_results_text.multiple_linked_text_areas") + "</b></p>\n";
        problems.insert(2);
    }
    // In hundredths, below 1 means zero or negative. Screens without a marked answer object and
    // preparation screens are exempt, as they need not offer a score.
    if (maximum < 1 && answer_objects > 0 && !preparation)
    {
        text += "<p><b class=\"red\">" + T("ob_results_text.maximum_is_zero") + "</b></p>\n";
        problems.insert(6);
    }
    // The stored values are the plain sums, before any limit or scaling.
    if (publishing)
    {
        current_data.set_tag("maximum_score", QString::number(maximum));
        current_data.set_tag("minimum_score", QString::number(minimum));
        current_data.set_tag("published_selections", selections.join(','));
    }

    // Limits as the result calculation applies them: the floor first, then
    // the limit or the scaling, so both previews give one total.
    const int score_max_type = whole(current_data, "score_max_type", 0);
    // The settings are in whole points and the sums in hundredths: the default limit of 1 becomes
    // 100 and the default floor of -9999 becomes -999900.
    const qint64 limit = bw_marks_array::whole_mark(current_data.get_tag_double("max_score_limit", 1) * 100);
    const qint64 floor = bw_marks_array::whole_mark(current_data.get_tag_double("min_score_limit", -9999) * 100);
    const score_limits_outcome limited = apply_score_limits(maximum, minimum, total, score_max_type, limit, floor);
    if (limited.out_of_range)
        saved_data.write_log(log_warning,
                             "Screen " + screen_id + ": the scaled score left the range of whole numbers; shown unscaled",
                             log_editor);

    text += "<p>" + T("ob_results_text.maximum") + ": <b>" + D(maximum) + "</b>";
    if (limited.max_limited)
        text += " (" + T("ob_results_text.limited_to") + " <b>" + D(limit) + "</b> " + T("by_max_score_setting") + ")";
    else if (limited.max_scaled)
        text += " (" + T("ob_results_text.scaled_to") + " <b>" + D(limit) + "</b> " + T("by_max_score_setting") + ")";
    text += "</p>\n";
    text += "<p>" + T("ob_results_text.minimum") + ": <b>" + D(minimum) + "</b>";
    if (limited.min_limited)
        text += " (" + T("ob_results_text.limited_to") + " <b>" + D(floor) + "</b> "
                + T("ob_results_text.by_min_score_setting") + ")";
    text += "</p>\n";
    text += feedback_text;
    text += "<p>" + T("ob_results_text.overall_score") + ": <b>" + D(total) + "</b>";
    // The adjusted figure is added only if the limits changed the total, so the plain score is
    // still visible beside it.
    if (limited.score != total)
        text += " (" + T("ob_results_text.adjusted_to") + " <b>" + D(limited.score) + "</b>)";
    text += "</p>\n";

    // From here on a preview scene is required. Without one the caller gets an empty string in
    // either mode, although the publishing values have been stored already.
    if (!preview_scene)
        return QString();
    if (show_overall_score)
    {
        // The bar is created once and reused by later calls. The cast relies on score_bar holding
        // nothing but a bw_score, which is what this function puts there.
        auto* bar = static_cast<bw_score*>(score_bar);
        if (!bar)
        {
            bar = new bw_score(nullptr, true);
            score_bar = bar;
        }
        if (bar->scene() != preview_scene)
        {
            if (bar->scene())
                bar->scene()->removeItem(bar);
            preview_scene->addItem(bar);
        }
        const QRectF rect = preview_scene->sceneRect();
        bar->area_height = static_cast<int>(rect.height());
        auto to_int = [](qint64 value) { return bw_marks_array::whole_mark(static_cast<double>(value)); };
        // Taken from the limited values, so the bar agrees with the adjusted score in the text and
        // not with the raw total.
        const auto proportion = bw_object::result_proportion(limited.score, limited.min, limited.max);
        bar->display_bar(to_int(limited.max), to_int(limited.min), to_int(limited.score),
                         static_cast<int>(proportion), style_settings,
                         T("ob_results_text.overall_score") + ":", static_cast<int>(rect.width()),
                         static_cast<int>(rect.height()), 0);
        // The scene keeps room above the screen, so a bar placed by the
        // scene's height ran past the screen's foot with its shade and
        // caption: all it shows is lifted onto the screen.
        QRectF shown = bar->sceneBoundingRect();
        // Children can reach beyond the bar's own rectangle, so the visible ones are joined in;
        // hidden ones would lift the bar for nothing.
        for (const QGraphicsItem* part : bar->childItems())
            if (part->isVisible())
                shown |= part->sceneBoundingRect();
        // With the scene's foot at 600 and the lowest visible part at 640, the bar moves up by 40.
        // A bar that already fits stays where it is.
        if (shown.bottom() > rect.bottom())
            bar->moveBy(0, rect.bottom() - shown.bottom());
    }
    else if (score_bar)
    {
        // The bar leaves the scene before it goes on the remove list, and the pointer is cleared
        // so that the next call asking for a bar makes a new one.
        if (score_bar->scene())
            score_bar->scene()->removeItem(score_bar);
        add_items_to_remove_list(score_bar);
        score_bar = nullptr;
    }

    if (publishing)
    {
        QString list;
        // Problems are listed by code and not in the order they were found. The heading with the
        // screen's id is added only if there are any, so an empty result means none were found.
        for (int code = 1; code <= 9; ++code)
            if (problems.contains(code))
                list += T(problem_keys[code - 1]) + "\n";
        if (!list.isEmpty())
            list = T("publish.screen_label") + " " + current_data.get_tag("screen_id") + "\n" + list + "\n\n";
        return list;
    }
    return text;
}

// Moves an id to a position in the results order, or takes it out when the position is negative.
// The id is removed first and the position counts in what remains: C moved to 0 in A, B, C gives
// C, A, B. A position past the end puts it last. Empty and repeated ids are dropped on the way.
void bw_screen::update_results_text(QString id, int position)
{
    const QString old = results_order.join(';');
    QStringList order;
    for (const QString& entry : results_order)
        if (!entry.isEmpty() && entry != id && !order.contains(entry))
            order.append(entry);
    if (position >= 0)
        order.insert(std::min(position, static_cast<int>(order.size())), id);
    // Keeps only ids that still have an object, which applies to the moved id as well. The break
    // stops an id from being listed twice if two objects share it.
    QStringList live;
    for (const QString& entry : order)
        for (const QPointer<bw_object>& object : objects)
            if (object && object->id == entry)
            {
                live.append(entry);
                break;
            }
    results_order = live;
    refresh_results_menus();
    const QString joined = results_order.join(';');
    // The new order goes to the change queue together with the old one saved at the start, and the
    // same string is stored in current_data so that the two agree.
    emit add_change_to_queue(screen_id, label, "results_text_list", joined, "results_text_list", old);
    current_data.set_tag("results_text_list", joined);
    // A move in the results menu is a step of its own.
    set_edit_point();
}
