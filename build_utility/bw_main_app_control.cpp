// The control page and its preview twin: the bars, the options array, the
// per-page arrays and the texts, the control data, the rewriting of the
// script and, for an export, the result texts and pass rules.
#include "bw_main_app.h"

#include "build_text.h"
#include "bw_answer_escape.h"
#include "control_script.h"
#include "value_markers.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace
{
// Fills the __build_version__ placeholder of the control page; the preview shows the same text
// because it starts as a copy of that page.
const char* const build_version = "4.3.000";

// Makes a script array out of ready-made script text: the entries 1 and 'a' give [1,'a'], and an
// empty list gives []. Nothing is quoted or escaped here, so the caller must hand over entries
// that are already valid script.
QString bracketed(const QStringList& list)
{
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

// A stored number put into the script as the author typed it, leading zero
// and all, but only when it is one: anything else would be script.
QString integer_text(const QString& text)
{
    // Anchored at both ends, so the whole text has to be digits with at most a minus in front: 010
    // and -5 go in as they stand, while 1.5, 12px and an empty text become 0.
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    return integer.match(text).hasMatch() ? text : QStringLiteral("0");
}

// For widths that are reckoned with here rather than pasted into a page. The whole text must be a
// decimal number that fits an int: 80 gives 80, but 80px, an empty text or an overflow gives 0.
int int_of(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// One possible item of a bar's right-hand side, with the template it is drawn from and the style
// tag that holds its width. A null style_placeholder means there is no style to fill, and a null
// name keeps the item out of the button list in the options array. The names carry their own
// single quotes because they are pasted into that array as script.
struct bar_item
{
    const char* template_name;
    const char* width_key;
    const char* style_placeholder;
    const char* style_key;
    const char* name;
    // The order in which it gives up width when the bar is too short; 0 only
    // with every item in proportion.
    int gives_way;
};

// Widths of a bar's right-hand items (each with its one-pixel gap) that fit
// into room. A bar too short for them gives up width in this order: the
// unfinished-screens menu down to 60 pixels, then the confidence menu down to
// 60, then the count-down down to 44; then every item narrows in proportion
// (the buttons' pictures scale). Nothing is dropped and nothing overlaps.
void fit_control_bar(int room, const QList<const bar_item*>& shown, QList<int>& widths)
{
    // The pixels by which the items overrun the room, negative when space is left. It reads widths
    // by reference, so each call sees the cuts made so far. Widths of 100 and 150 in a room of 240
    // use 101 + 151 = 252, which is 12 over.
    auto over = [&] {
        int used = 0;
        for (const int w : qAsConst(widths))
            used += w + 1;
        return used - room;
    };
    // The outer loop goes by rank, so the place of an item in the bar does not decide who shrinks
    // first. Items with gives_way 0 match no rank and are touched only by the proportional step
    // further down.
    for (int order = 1; order <= 3; ++order)
        for (int k = 0; k < shown.size(); ++k)
        {
            // Measured again for every item, because the one before may already have given up
            // enough. A bar that fits from the start returns here with its widths unchanged.
            const int excess = over();
            if (excess <= 0)
                return;
            if (shown.at(k)->gives_way != order)
                continue;
            const int least = order == 3 ? 44 : 60;
            // Takes no more than is needed: 12 over turns a menu of 150 into 138. The inner qMax
            // keeps an item that is already below its least width from being widened, so a menu of
            // 50 gives up 0 and not -10.
            widths[k] -= qMin(excess, qMax(0, widths.at(k) - least));
        }
    const int excess = over();
    if (excess <= 0)
        return;
    qint64 total = 0;
    for (const int w : qAsConst(widths))
        total += w;
    // The one-pixel gaps do not shrink, so the whole excess comes off the widths. Two items of 100
    // in a room of 150 use 202, which is 52 over; the target is 200 - 52 = 148, each item becomes
    // 74, and 2 * 75 fills the 150 exactly.
    const qint64 target = qMax<qint64>(0, total - excess);
    // Without this an empty bar, or one whose widths are all 0, would divide by zero below.
    if (total <= 0)
        return;
    // Multiplies before it divides, in 64 bits, so that the proportion is not lost to integer
    // division and the product cannot overflow an int. No item falls below one pixel.
    for (int& w : widths)
        w = qMax(1, int(qint64(w) * target / total));
}

// Texts of the script that both pages receive.
const char* const both_texts[][2] = {
    {"__comms_prob__", "publish.comms_prob"},
    {"__prep_prob__", "publish.prep_prob"},
    {"__limit_reached__", "publish.limit_reached"},
    {"__screen_label__", "publish.screen_label"},
    {"__no_answer_warning__", "publish.no_answer_warning"},
    {"__finished_question__", "publish.finished_question"},
    {"__check_answers_warning__", "publish.check_answers_warning"},
    {"__pause_warning__", "publish.pause_warning"},
    {"__no_answer__", "publish.no_answer"},
    {"__raise_issue__", "publish.raise_issue"},
    {"__not_started__", "publish.not_started"},
    {"__complete__", "publish.complete"},
    {"__y_finished__", "publish.y_finished"},
    {"__score_label__", "publish.score_label"},
    {"__result__", "publish.result"},
    {"__unrated__", "publish.unrated"},
    {"__not_confident__", "publish.not_confident"},
    {"__confidence__", "publish.confidence"},
    {"__very_confident__", "publish.very_confident"},
    {"__confidence_warning__", "publish.confidence_warning"},
    {"__raise_issue_text__", "publish.raise_issue_text"},
    {"__raise_issue_explanation__", "publish.raise_issue_explanation"},
    {"__run_not_kept__", "publish.run_not_kept"},
    {"__run_finished_elsewhere__", "publish.run_finished_elsewhere"},
};

// Filled in the control page alone, after the preview has been copied from it.
const char* const control_texts[][2] = {
    {"__cancel__", "publish.cancel"},   {"__close__", "publish.close"},
    {"__send__", "publish.send"},       {"__sent__", "publish.sent"},
    {"__message_sent__", "publish.message_sent"},
};

// Words of the result view, filled for an export (type 7) and only once the script has been
// rewritten.
const char* const result_texts[][2] = {
    {"__out_of__", "ob_results_text.out_of"},
    {"__with__", "ob_results_text.with"},
    {"__as_min__", "ob_results_text.as_min"},
    {"__score_text__", "ob_results_text.score_text"},
    {"__percent_text__", "ob_results_text.percent_text"},
    {"__created_text__", "ob_results_text.created_text"},
    {"__ended_text__", "ob_results_text.ended_text"},
    {"__max_text__", "ob_results_text.maximum"},
    {"__min_text__", "ob_results_text.minimum"},
    {"__finished__", "ob_results_text.finished"},
};
}

// With one rule of at least 50 percent for level 2 and one of at least 80 for level 3, the script
// sets rd to the level 1 text, then runs if (p >= 50) and if (p >= 80) with no else between them.
// At 85 all three assignments run and level 3 stays; at 60 level 2 stays.
QString bw_main_app::pass_rules_script() const
{
    // The rules as the result calculation applies them, so that an exported
    // test shows the description a server keeps: level 1 unless a rule holds,
    // then every holding rule in list order (the last one with a level wins);
    // an id without a record ends the list and a comparison outside 0 to 5
    // never holds. p is the percentage, s the score in whole points. Rules of
    // a category are left out: the exported page has no categories.
    auto description = [&](qint64 level) {
        // The text lands between double quotes in the script, hence script_string. The line end
        // and tabs close the statement, so the next if can be appended directly behind it.
        return QStringLiteral("rd = \"") +
               build_text::script_string(m_content_record.get_tag(QStringLiteral("pass_category.level_") +
                                                                  QString::number(level) +
                                                                  QStringLiteral(".result_description"))) +
               QStringLiteral("\";\r\n\t\t");
    };
    const bw_tag_record rules(m_content_record.get_tag(QStringLiteral("pass_rules")));
    QString script = description(1);
    for (const QString& id : rules.get_tag_list_skip_empty(QStringLiteral("rule_list"), QStringLiteral(",")))
    {
        const bw_tag_record rule(rules.get_tag(id));
        if (rule.is_empty())
            break;
        // Compared as text, so only a cat of exactly 0 gets through. Such a rule is just passed
        // over, whereas an empty record ends the list.
        if (rule.get_tag(QStringLiteral("cat")) != QLatin1String("0"))
            continue;
        const qint64 level = rule.get_tag_int(QStringLiteral("level"), 0);
        // A missing or zero level names no description, so the rule leaves rd as the rules before
        // it set it.
        if (level < 1)
            continue;
        QString op;
        // A missing comparison reads as -1 and lands in the default branch. The continue there
        // belongs to the for loop, not to the switch, so the whole rule is skipped and no
        // half-written if gets into the script.
        switch (rule.get_tag_int(QStringLiteral("comp"), -1))
        {
        case 0: op = QStringLiteral("<"); break;
        case 1: op = QStringLiteral("<="); break;
        case 2: op = QStringLiteral(">"); break;
        case 3: op = QStringLiteral(">="); break;
        case 4: op = QStringLiteral("=="); break;
        case 5: op = QStringLiteral("!="); break;
        default: continue;
        }
        const QString value = rule.get_tag_int(QStringLiteral("rule_type")) != 0 ? QStringLiteral("s") : QStringLiteral("p");
        script += QStringLiteral("if (") + value + QLatin1Char(' ') + op + QLatin1Char(' ') +
                  QString::number(rule.get_tag_int(QStringLiteral("num"), 0)) + QStringLiteral(") ") + description(level);
    }
    return script;
}

// Fills one page template step by step, copies it for the preview once the shared templates are
// in, and then fills both texts side by side. Stored values go in as markers and become real text
// only through values.swap, so neither a later replace nor the script rewriting can take an
// author's words for a placeholder or a name. The order of the steps therefore matters: a
// placeholder can be filled only after the template that carries it has been inserted.
void bw_main_app::build_control_pages()
{
    const bw_tag_record& content = m_content_record;
    const bw_tag_record& style = m_style_settings;
    const int type = m_publish_type;
    const int width = m_state.screen_width;
    value_markers values;
    // Style values are marked as they are stored, while text_value first passes its text through
    // script_string because it ends up inside script.
    auto style_value = [&](const QString& key) { return values.mark(style.get_tag(key)); };
    auto text_value = [&](const QString& key) {
        return values.mark(build_text::script_string(m_specification.get_tag(key)));
    };
    // Only the number 1 switches an option on; a missing tag reads as 0 and is off.
    auto option = [&](const char* key) { return content.get_tag_int(QLatin1String(key), 0) == 1; };

    QString control = m_templates.value(QStringLiteral("control_page"));
    control.replace(QLatin1String("__build_version__"), QLatin1String(build_version));
    control.replace(QLatin1String("__ri_left__"), QString::number(width - 230));

    // Needs both options and type 9. This must run before the preview is copied: the preview never
    // goes through control_texts, so the cancel and send texts of this part reach it only from
    // here.
    if (type == 9 && option("options_and_buttons.show_unfinished_menu") && option("options_and_buttons.raise_issue_option"))
    {
        control.replace(QLatin1String("__raise_issue_function__"), m_templates.value(QStringLiteral("raise_issue_function")));
        // Filled a second time because the template just inserted can bring the placeholder in
        // again after the first replace has run. A screen 1000 wide gives 770.
        control.replace(QLatin1String("__ri_left__"), QString::number(width - 230));
        control.replace(QLatin1String("__raise_issue_option__"), m_templates.value(QStringLiteral("raise_issue_option")));
        control.replace(QLatin1String("__cancel__"), text_value(QStringLiteral("publish.cancel")));
        control.replace(QLatin1String("__send__"), text_value(QStringLiteral("publish.send")));
    }

    QString button_text;
    QString send_data = m_templates.value(QStringLiteral("control_send_data_non_server_substitute"));
    QString stay_alive_start;
    QString stay_alive_routines;
    // Type 7 stays outside, so an export keeps the substitute routine that was set above and gets
    // no data form. The form goes in front of the back button and so becomes part of both bars.
    if ((type >= 1 && type <= 6) || type == 8 || type == 9)
    {
        button_text += m_templates.value(QStringLiteral("control_comms_data_form"));
        send_data = m_templates.value(QStringLiteral("control_send_data_server"));
        if (type == 8 || type == 9)
        {
            stay_alive_start = m_templates.value(QStringLiteral("control_stay_alive_start"));
            stay_alive_routines = m_templates.value(QStringLiteral("control_stay_alive_routines"));
        }
    }
    // The scoring code is a template of its own, so that it can be run and
    // tested without a page.
    control.replace(QLatin1String("__control_scoring__"), m_templates.value(QStringLiteral("control_scoring")));
    // Comes after the scoring template has gone in, so that a placeholder inside that template is
    // filled too.
    control.replace(QLatin1String("__answer_escapes__"), values.mark(bw_answer_escape::script_table()));
    control.replace(QLatin1String("__send_data_routine__"), send_data);
    control.replace(QLatin1String("__control_runner__"), m_templates.value(QStringLiteral("control_runner")));
    // A preview's result comes from the preview server: its page holds none
    // of the own result's code, nor the words only an export fills.
    control.replace(QLatin1String("__control_own_result__"),
                    type >= 1 && type <= 6 ? QString() : m_templates.value(QStringLiteral("control_own_result")));
    control.replace(QLatin1String("__stay_alive_start__"), stay_alive_start);
    control.replace(QLatin1String("__stay_alive_routines__"), stay_alive_routines);
    // Clears the two placeholders where the raise-issue part was not inserted; where it was, they
    // are already used up and these lines change nothing.
    control.replace(QLatin1String("__raise_issue_function__"), QString());
    control.replace(QLatin1String("__raise_issue_option__"), QString());

    // The bars.
    const QString back_key = QStringLiteral("control_button.back_button_width");
    const int back_width = int_of(style.get_tag(back_key));
    button_text += m_templates.value(QStringLiteral("control_back_button"));
    // Every bar template uses the same __width__ and __left__ names. Each template must have its
    // own filled before the next one is appended, or the next item's numbers would go into both.
    button_text.replace(QLatin1String("__width__"), style_value(back_key));
    button_text.replace(QLatin1String("__left__"), QStringLiteral("2"));

    // From here on the two pages part. What has been filled so far is common to both; every later
    // replace has to be made on each page that needs it.
    QString preview = control;
    QString preview_button_text = button_text;
    QStringList button_list;

    const bool time_limit = option("options_and_buttons.time_limit");
    // A count-down without a time limit has nothing to count, so both options must be on.
    const bool count_down = option("options_and_buttons.time_limit_show_countdown") && time_limit;
    const bool unfinished_menu =
        option("options_and_buttons.show_unfinished_menu") && content.get_tag_int(QStringLiteral("options_and_buttons.forward_only"), 0) == 0;
    const bool confidence_menu = content.get_tag_int(QStringLiteral("options_and_buttons.show_confidence_menu"), 0) > 0;
    // Listed from the right end of the bar to the left, so the finish button is outermost. The two
    // flags say on which page an item appears: the preview has finish, mark and show-answer
    // whatever the options say, and never has pause. The layout keeps pointers into this array, so
    // it has to outlive the calls below.
    const struct
    {
        bar_item item;
        bool on_control;
        bool on_preview;
    } items[] = {
        {{"control_finish_button", "control_button.finish_button_width", nullptr, nullptr, "'finish'", 0},
         option("options_and_buttons.finish_button"), true},
        {{"control_timer_display", "control_button.count_down_width", "__count_down_style__", "control_button.count_down_style", nullptr, 3},
         count_down, count_down},
        {{"control_mark_button", "control_button.mark_button_width", nullptr, nullptr, "'mark'", 0},
         option("options_and_buttons.mark_button"), true},
        {{"control_show_answer_button", "control_button.showanswer_button_width", nullptr, nullptr, "'cheat'", 0},
         option("options_and_buttons.cheat_button"), true},
        {{"control_pause_button", "control_button.pause_button_width", nullptr, nullptr, "'pause'", 0},
         option("options_and_buttons.pause_button"), false},
        {{"control_unfinished_menu", "control_button.uf_menu_width", "__uf_menu_style__", "control_button.uf_menu_style", nullptr, 1},
         unfinished_menu, unfinished_menu},
        {{"control_confidence_menu", "control_button.conf_menu_width", "__cfd_menu_style__", "control_button.uf_menu_style", nullptr, 2},
         confidence_menu, confidence_menu},
        {{"control_forward_button", "control_button.forward_button_width", nullptr, nullptr, nullptr, 0}, true, true},
    };

    // The editor measures the slider picture as "slider_width"; a style may
    // also carry it beside the other control widths.
    QString slider_width = style.get_tag(QStringLiteral("control_button.slider_width"));
    if (slider_width.isEmpty())
        slider_width = style.get_tag(QStringLiteral("slider_width"));
    // The back button starts at 2 and is followed by a one-pixel gap, so a back button of 80 puts
    // the slider at 83.
    const int slider_left = back_width + 3;

    // Right to left from the bar's end, one pixel apart; the slider runs
    // between the back button and the leftmost of them. The widths come from
    // the bar's fit, so no item ever lies over another.
    auto lay_out = [&](QString& bar, bool preview_bar) {
        // Collects the items of this page in table order, so that shown and widths run in step:
        // widths[k] belongs to shown[k].
        QList<const bar_item*> shown;
        for (const auto& entry : items)
            if (preview_bar ? entry.on_preview : entry.on_control)
                shown.append(&entry.item);
        QList<int> widths;
        for (const bar_item* item : shown)
            widths.append(int_of(style.get_tag(QLatin1String(item->width_key))));
        // The room is what remains beside the back button and the slider picture with its gap. A
        // screen of 1000, a slider place of 83 and a slider of 12 leave 1000 - 83 - 12 - 1 = 904
        // pixels for the items.
        fit_control_bar(width - slider_left - int_of(slider_width) - 1, shown, widths);
        int at = width;
        for (int k = 0; k < shown.size(); ++k)
        {
            const bar_item& item = *shown.at(k);
            bar += m_templates.value(QLatin1String(item.template_name));
            if (item.style_placeholder)
                bar.replace(QLatin1String(item.style_placeholder), style_value(QLatin1String(item.style_key)));
            bar.replace(QLatin1String("__width__"), QString::number(widths.at(k)));
            // Moves the left edge along by the item and its gap: on a screen of 1000 a finish
            // button of 80 sits at 919, and a mark button of 60 next to it at 858.
            at = at - widths.at(k) - 1;
            bar.replace(QLatin1String("__left__"), QString::number(at));
            // Only the control page's run fills button_list, as the preview run would append the
            // same names a second time.
            if (!preview_bar && item.name)
                button_list.append(QLatin1String(item.name));
        }
        bar += m_templates.value(QStringLiteral("control_slider"));
        bar.replace(QLatin1String("__width__"), values.mark(slider_width));
        bar.replace(QLatin1String("__left__"), QString::number(slider_left));
        bar += m_templates.value(QStringLiteral("control_slider_line"));
        // The line runs from the slider's first place to the leftmost item; qMax keeps a crowded
        // bar from giving it a negative width.
        bar.replace(QLatin1String("__width__"), QString::number(qMax(0, at - slider_left)));
        bar.replace(QLatin1String("__left__"), QString::number(slider_left));
        // The slider's rightmost place: never left of its first.
        return qMax(slider_left, at - int_of(slider_width) - 1);
    };
    // Must run before the options array is built, which needs the returned position and the
    // button_list filled on the way.
    const int position = lay_out(button_text, false);
    const int preview_position = lay_out(preview_button_text, true);
    const QString height_marker = style_value(QStringLiteral("control_button.height"));
    const QString suffix_marker = style_value(QStringLiteral("control_button.suffix"));
    for (QString* text : {&button_text, &preview_button_text})
    {
        text->replace(QLatin1String("__height__"), height_marker);
        text->replace(QLatin1String("__suffix__"), suffix_marker);
    }
    control.replace(QLatin1String("__control_button_html__"), button_text);
    preview.replace(QLatin1String("__control_button_html__"), preview_button_text);

    // Title and result view.
    if (type != 8 && type != 9)
        control.replace(QLatin1String("__title__"), values.mark(build_text::html_attribute(m_state.page_title)));
    // 0 shows no result, 1 shows it, and 2 also lets the candidate step through the screens. Types
    // 1 to 6 get 2 whatever the access settings say, and the advice text is given only along with
    // 2.
    QString mode = QStringLiteral("0");
    QString advice;
    const QString step_through = m_specification.get_tag(QStringLiteral("ob_results_text.step_through_advice"));
    if (type >= 1 && type <= 6)
    {
        mode = QStringLiteral("2");
        advice = step_through;
    }
    else if (content.get_tag(QStringLiteral("candidate_access.view_result")) == QLatin1String("yes"))
    {
        if (content.get_tag(QStringLiteral("candidate_access.allow_results_step_through")) == QLatin1String("yes"))
        {
            mode = QStringLiteral("2");
            advice = step_through;
        }
        else
            mode = QStringLiteral("1");
    }
    control.replace(QLatin1String("__step_through_advice__"), values.mark(build_text::script_string(advice)));

    // The options array.
    const QString date = QLatin1Char('\'') + build_text::script_string(created_text()) + QLatin1Char('\'');
    const QString title = QLatin1Char('\'') + build_text::script_string(m_state.page_title) + QLatin1Char('\'');
    QStringList control_options;
    QStringList preview_options;
    // The script finds an option by its position in the array, so the two lists must grow
    // together: each entry goes through both, or is appended once to each list. The loops further
    // down count with the real positions, 3 to 5 and 18 to 21, which helps to check the order.
    auto both = [&](const QString& text) {
        control_options.append(text);
        preview_options.append(text);
    };
    const QString warning = content.get_tag(QStringLiteral("options_and_buttons.time_limit_warning"));
    control_options.append(mode);
    preview_options.append(QStringLiteral("0"));
    control_options.append(time_limit ? integer_text(content.get_tag(QStringLiteral("options_and_buttons.time_limit_number")))
                                      : QStringLiteral("0"));
    preview_options.append(QStringLiteral("0"));
    // An empty warning time becomes 5, the same default that the time-left text uses below, so the
    // warning and its wording agree.
    control_options.append(time_limit ? (warning.isEmpty() ? QStringLiteral("5") : integer_text(warning)) : QStringLiteral("0"));
    preview_options.append(QStringLiteral("0"));
    for (int k = 3; k <= 5; ++k)
        both(QStringLiteral("0"));
    both(integer_text(content.get_tag(QStringLiteral("options_and_buttons.try_again_wipe"))));
    // Stored in units of 60: an extra of 2 goes in as 120.
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.try_again_extra"), 0) * 60));
    both(content.get_tag_int(QStringLiteral("c_type"), 0) == 2 ? QStringLiteral("1") : QStringLiteral("0"));
    // The two numbers are the lengths of the first and last parts of the screen number list filled
    // below, so 2 first and 1 last screens give [2,1]. An empty array stands for no random order.
    control_options.append(option("options_and_buttons.random_order")
                               ? QStringLiteral("[%1,%2]")
                                     .arg(m_state.display_first_screens.size())
                                     .arg(m_state.display_last_screens.size())
                               : QStringLiteral("[]"));
    preview_options.append(QStringLiteral("[]"));
    both(QString::number(slider_left));
    both(integer_text(slider_width));
    control_options.append(QString::number(position));
    preview_options.append(QString::number(preview_position));
    both(QString::number(m_state.prep_page_count));
    control_options.append(bracketed(button_list));
    // Written out by hand to match the named items that are always on the preview's bar; a change
    // to those items in the table has to be made here as well.
    preview_options.append(QStringLiteral("['finish','mark','cheat']"));
    both(title);
    control_options.append(date);
    preview_options.append(QLatin1Char('\'') + build_text::script_string(created_text()) + QLatin1Char('\''));
    both(QStringLiteral("''"));
    for (int k = 18; k <= 21; ++k)
        both(QStringLiteral("0"));
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.show_ticks"), 1)));
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.show_feedback_rules"), 1)));
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.show_overall_score"), 1)));
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.show_percent_or_score"), 2)));
    both(QStringLiteral("0"));
    both(QStringLiteral("0"));
    both(score_size());
    control_options.append(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.forward_only"), 0)));
    preview_options.append(QStringLiteral("0"));
    both(QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.show_confidence_menu"), 0)));
    control.replace(QLatin1String("__g_options__"), values.mark(bracketed(control_options)));
    preview.replace(QLatin1String("__g_options__"), values.mark(bracketed(preview_options)));

    // The per-page arrays.
    const build_state& s = m_state;
    // Works on a copy, so the lists in m_state keep their form. A drag entry such as
    // [bwdragdefault100,50,0,(2,10,20,30,40)] becomes [100,50,0,[2,10,20,30,40]], and an empty
    // pair of parentheses becomes an empty array.
    QStringList marks = s.g_screen_marks_list;
    for (QString& entry : marks)
    {
        entry.replace(QLatin1Char('('), QLatin1Char('['));
        entry.replace(QLatin1Char(')'), QLatin1Char(']'));
        entry.remove(QStringLiteral("bwdragdefault"));
    }
    const QList<QPair<const char*, QStringList>> arrays = {
        {"__g_pre_screen_types_list__", s.g_pre_screen_types_list},
        {"__g_pre_screen_elements_list__", s.g_pre_screen_elements_list},
        {"__g_pre_screen_user_answers__", s.g_pre_screen_user_answers},
        {"__g_element_types_list__", s.g_element_types_list},
        {"__g_screen_elements_list__", s.g_screen_elements_list},
        {"__g_screen_marks_list__", marks},
        {"__g_screen_max_min_list__", s.g_screen_max_min_list},
        {"__g_screen_feedback_criteria__", s.g_screen_feedback_criteria},
        {"__g_screen_max_selections__", s.g_screen_max_selections},
        {"__g_screen_initial_values__", s.g_screen_initial_values},
        {"__g_screen_user_answers__", s.g_screen_user_answers},
        {"__g_screen_confidence__", s.g_screen_confidence},
        {"__g_screen_correct_answers__", s.g_screen_correct_answers},
        {"__g_screen_number_list__", s.display_first_screens + s.normal_screens + s.display_last_screens},
        {"__g_screen_scores__", s.g_screen_scores},
        {"__g_screen_times__", s.g_screen_times},
    };
    // One marker serves both pages, so they always receive the same arrays.
    for (const auto& pair : arrays)
    {
        const QString marker = values.mark(bracketed(pair.second));
        control.replace(QLatin1String(pair.first), marker);
        preview.replace(QLatin1String(pair.first), marker);
    }

    // The texts of the script.
    QString time_left = m_specification.get_tag(QStringLiteral("publish.time_left"));
    // Has to happen before the text is marked, since a later replace sees only the marker and not
    // the words behind it.
    time_left.replace(QLatin1String("__mins__"),
                      QString::number(content.get_tag_int(QStringLiteral("options_and_buttons.time_limit_warning"), 5)));
    const QString time_left_marker = values.mark(build_text::script_string(time_left));
    control.replace(QLatin1String("__time_left__"), time_left_marker);
    preview.replace(QLatin1String("__time_left__"), time_left_marker);
    for (const auto& pair : both_texts)
    {
        const QString marker = text_value(QLatin1String(pair[1]));
        control.replace(QLatin1String(pair[0]), marker);
        preview.replace(QLatin1String(pair[0]), marker);
    }
    for (const auto& pair : control_texts)
        control.replace(QLatin1String(pair[0]), text_value(QLatin1String(pair[1])));
    // Two pixels are taken off each stored width, so the defaults of 80 and 100 give 78 and 98.
    const QString score_width = QString::number(style.get_tag_int(QStringLiteral("score.width"), 80) - 2);
    const QString overall_width = QString::number(style.get_tag_int(QStringLiteral("score.overall_width"), 100) - 2);
    for (QString* text : {&control, &preview})
    {
        text->replace(QLatin1String("__score_width__"), score_width);
        text->replace(QLatin1String("__overall_score_width__"), overall_width);
    }

    // What names this build among the tests a browser keeps runs of: the
    // pages' whole content and draws of the build's own, so two tests of one
    // title and size never share a kept run.
    QCryptographicHash identity(QCryptographicHash::Sha1);
    // Hashes the page with its real values swapped in, because the markers alone would not show a
    // difference in content. The page itself keeps its markers.
    identity.addData(values.swap(control).toUtf8());
    // The space keeps neighbouring draws apart, so that 1 and 23 do not feed the same bytes as 12
    // and 3. Because of the draws, building unchanged content again also gives a new identity.
    for (int k = 0; k < 4; ++k)
        identity.addData(QByteArray::number(random_draw()) + ' ');
    const QString identity_text = QString::fromLatin1(identity.result().toHex().left(20));
    control.replace(QLatin1String("__build_identity__"), identity_text);
    preview.replace(QLatin1String("__build_identity__"), identity_text);

    // Written before the script is rewritten, so this data keeps the names as the templates have
    // them. An export gets no such file.
    if (type != 7)
        add_file(QStringLiteral("control_data.bwc"), m_encrypt.encrypt_text(values.swap(control)).toUtf8());

    // Runs while the stored values are still markers, so the rewriting sees only template script
    // and the few numbers put in directly. Names left over do not stop the build; they are only
    // logged.
    const int left = control_script::process(control, preview, m_templates, &bw_main_app::random_draw);
    if (left > 0)
    {
        bw_tag_record log;
        log.write_log(log_warning,
                      QStringLiteral("The scramble list holds more names than can be given new ones; %1 names keep their own.")
                          .arg(left),
                      log_editor);
    }
    if (type == 7)
    {
        // After the rewriting, so these texts keep their line ends and their
        // names; as markers still, so no value is read as a placeholder.
        QList<QPair<QString, QString>> fills;
        // Collects the pairs instead of replacing at once, so that a single fill call handles them
        // all.
        auto fill_with = [&](const QString& placeholder, const QString& text) {
            fills.append({placeholder, values.mark(build_text::script_string(text))});
        };
        for (const auto& pair : result_texts)
            fill_with(QLatin1String(pair[0]), m_specification.get_tag(QLatin1String(pair[1])));
        fill_with(QStringLiteral("__created__"), created_text());
        const QStringList months =
            m_specification.get_tag_list_skip_empty(QStringLiteral("ob_results_text.months"), QStringLiteral(","));
        // Months and days are numbered from 0 in list order, so the first month fills __month0__.
        for (int k = 0; k < months.size(); ++k)
            fill_with(QStringLiteral("__month") + QString::number(k) + QStringLiteral("__"), months.at(k));
        const QStringList days = m_specification.get_tag_list_skip_empty(QStringLiteral("ob_results_text.days"), QStringLiteral(","));
        for (int k = 0; k < days.size(); ++k)
            fill_with(QStringLiteral("__day") + QString::number(k) + QStringLiteral("__"), days.at(k));
        // Does not go through fill_with: this is script and not a text, and its descriptions have
        // already been through script_string.
        fills.append({QStringLiteral("__js_rules__"), values.mark(pass_rules_script())});
        control = build_text::fill(control, fills);
    }
    // The last change to either page. Any replace made after this could hit a placeholder name
    // inside an author's text.
    control = values.swap(control);
    preview = values.swap(preview);

    add_file(QStringLiteral("control.html"), control.toUtf8());
    if (type != 7)
        add_file(QStringLiteral("control_preview.html"), preview.toUtf8());
}
