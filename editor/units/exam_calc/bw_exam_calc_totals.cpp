// The end of a calculation: percentages, categories, pass rules, try again
// and the result record.
#include "bw_exam_calc.h"

#include "bw_exam_calc_walk_data.h"
#include "exam_calc_reading.h"

#include <QDateTime>

#include <limits>
#include <utility>

namespace
{
__extension__ typedef __int128 wide_int;

QString decimal(qint64 hundredths)
{
    return bw_tag_record::hundredths_to_decimal(hundredths);
}

// Both sides are in hundredths. A comparison code outside 0 to 5 never holds.
bool comparison_holds(qint64 comp, wide_int value, wide_int threshold)
{
    switch (comp)
    {
    case 0:
        return value < threshold;
    case 1:
        return value <= threshold;
    case 2:
        return value > threshold;
    case 3:
        return value >= threshold;
    case 4:
        return value == threshold;
    case 5:
        return value != threshold;
    default:
        return false;
    }
}
}

// Gives the score's place between min and max in hundredths of a percent: score 300, min -200 and
// max 800 give 500 * 10000 / 1000 = 5000, which is 50.00 percent. The division drops any
// remainder, so one third gives 3333. Equal min and max count as 0 percent and as success.
bool bw_exam_calc::percentage(qint64 score, qint64 min, qint64 max, qint64& percent)
{
    percent = 0;
    if (max == min)
        return true;
    // Wide enough for any difference of 64-bit totals times 10000.
    const wide_int value = (static_cast<wide_int>(score) - min) * 10000 / (static_cast<wide_int>(max) - min);
    // The quotient can exceed 64 bits when the score lies far outside a narrow range. The caller
    // then gets false, with percent left at 0.
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
    {
        log(QStringLiteral("A percentage left the range of whole numbers. Score: ") + QString::number(score) +
            QStringLiteral(" Max: ") + QString::number(max) + QStringLiteral(" Min: ") + QString::number(min));
        return false;
    }
    percent = static_cast<qint64>(value);
    return true;
}

// Appends the result elements to run.result, applies the pass rules and moves the try-again state
// on. Needs w.tallies to hold at least the whole-test entry at index 0. False means a percentage
// did not fit, and in that case run, user, uid and the tallies are unchanged.
bool bw_exam_calc::write_result(bool timed_out, preview_run_record& run, user_record& user, walk_data& w, QString& uid)
{
    using reading = exam_calc_reading;
    const bw_tag_record& info = run.screens_info;
    // An alias of the run's own result text, so whatever has been appended so far is part of
    // run.result when that is copied for a try-again offer.
    QString& r = run.result.data;
    category_tally& total = w.tallies[0];

    qint64 percent = 0;
    if (!percentage(total.score, total.min, total.max, percent))
        return false;
    // All percentages are worked out before the first element is written, so a failure cannot
    // leave half a result behind.
    QList<qint64> category_percents;
    for (int k = 1; k < w.tallies.size(); ++k)
    {
        qint64 category_percent = 0;
        if (!percentage(w.tallies.at(k).score, w.tallies.at(k).min, w.tallies.at(k).max, category_percent))
            return false;
        category_percents.append(category_percent);
    }

    const QString total_text = decimal(total.score);
    const QString max_text = decimal(total.max);
    const QString min_text = decimal(total.min);
    const QString percent_text = decimal(percent);
    reading::append_element(r, QStringLiteral("total"), total_text);
    reading::append_element(r, QStringLiteral("max"), max_text);
    reading::append_element(r, QStringLiteral("min"), min_text);
    reading::append_element(r, QStringLiteral("percent_str"), percent_text);
    reading::append_element(r, QStringLiteral("percent_int"), QString::number(percent));
    // Stored on the tally as well because the pass rules compare against percent_int, not against
    // the written text.
    total.percent_int = percent;

    // Must be set before the field table below copies it, and before the try-again check tests
    // whether it is empty.
    run.failed_screen_list = w.failed.join(QLatin1Char(','));

    QString categories;
    for (int k = 1; k < w.tallies.size(); ++k)
    {
        category_tally& tally = w.tallies[k];
        // Tally 0 has no entry in category_percents, so the percentage of tally k stands at k - 1.
        tally.percent_int = category_percents.at(k - 1);
        QString record;
        reading::append_element(record, QStringLiteral("cat_name"), tally.cat_name);
        reading::append_element(record, QStringLiteral("cat_text"), tally.cat_text);
        reading::append_element(record, QStringLiteral("cat_id"), tally.cat_id);
        reading::append_element(record, QStringLiteral("cat_score"), decimal(tally.score));
        reading::append_element(record, QStringLiteral("cat_max"), decimal(tally.max));
        reading::append_element(record, QStringLiteral("cat_min"), decimal(tally.min));
        reading::append_element(record, QStringLiteral("cat_percent"), decimal(tally.percent_int));
        reading::append_element(record, QStringLiteral("cat_percent_int"), QString::number(tally.percent_int));
        categories += QStringLiteral("<category>") + record + QStringLiteral("</category>\n");
    }
    reading::append_element(r, QStringLiteral("categories"), categories);

    const std::pair<const char*, QString> fields[] = {
        {"verifier_id", run.verifier_id},
        {"user_display_name", run.user_display_name},
        {"verifier_username", run.verifier_username},
        {"verifier_first_name", run.verifier_first_name},
        {"verifier_last_name", run.verifier_last_name},
        {"verification_explanation", run.verification_explanation},
        {"verification_form_of_id", run.verification_form_of_id},
        {"unpause_verifier_id", run.unpause_verifier_id},
        {"unpause_verifier_username", run.unpause_verifier_username},
        {"unpause_verifier_first_name", run.unpause_verifier_first_name},
        {"unpause_verifier_last_name", run.unpause_verifier_last_name},
        {"verification_needed", QString::number(run.verification_needed)},
        {"external_approval", QString::number(run.external_approval)},
        {"external_response", QString::fromUtf8(run.external_response)},
        {"screen_number_list", run.screen_number_list},
        {"try_again_screen_number_list", run.try_again_screen_number_list},
        {"failed_screen_list", run.failed_screen_list},
    };
    for (const auto& field : fields)
        reading::append_element(r, QLatin1String(field.first), field.second);

    // A run with a set completer is recorded under that completer's uid, otherwise under the
    // user's bwid. The caller receives the same uid that is written to the result.
    if (run.completer_set)
    {
        reading::append_element(r, QStringLiteral("completer"), run.completer);
        uid = run.completer_uid;
    }
    else
    {
        uid = user.bwid;
    }
    reading::append_element(r, QStringLiteral("uid"), uid);

    // Created once and kept on the run, so calculating the same run again writes the same ruid.
    if (run.ruid.isEmpty())
        run.ruid = bw_tag_record::unique_id(QStringLiteral("r"));
    reading::append_element(r, QStringLiteral("ruid"), run.ruid);
    reading::append_element(r, QStringLiteral("cid"), info.get_tag(QStringLiteral("bwid")));
    reading::append_element(r, QStringLiteral("content_version"), info.get_tag(QStringLiteral("content_version")));
    for (const char* key : {"screen_scores", "screen_times", "t_record", "palist", "qalist"})
        reading::append_element(r, QLatin1String(key), run.run_data.get_tag(QLatin1String(key)));

    // Pass rules: every holding rule applies in order.
    qint64 level = 1;
    // Level, offer and notes build up across the rules: a later holding rule replaces the level
    // and the offer, while notes are collected. If two rules hold with levels 2 and 3, the level
    // ends at 3 and both texts are kept.
    bool offer = false;
    QStringList notes;
    const bw_tag_record rules(info.get_tag(QStringLiteral("pass_rules")));
    for (const QString& id : rules.get_tag_list_skip_empty(QStringLiteral("rule_list"), QStringLiteral(",")))
    {
        const bw_tag_record rule(rules.get_tag(id));
        // A listed id without a rule ends the whole evaluation; rules after it in the list are not
        // read.
        if (rule.is_empty())
            break;
        const QString cat = rule.get_tag(QStringLiteral("cat"));
        const bool by_score = rule.get_tag_int(QStringLiteral("rule_type")) != 0;
        // The rule's number is in whole units, while scores and percentages are in hundredths: 80
        // becomes 8000, which matches a percent_int of 8000 for 80.00 percent. The wide type keeps
        // the product from overflowing.
        const wide_int threshold = static_cast<wide_int>(rule.get_tag_int(QStringLiteral("num"))) * 100;
        // The default of -1 matters: with 0, a rule without a comparison would be taken as "less
        // than".
        const qint64 comp = rule.get_tag_int(QStringLiteral("comp"), -1);
        for (const category_tally& tally : qAsConst(w.tallies))
        {
            if (tally.cat_id != cat || comp < 0 || comp > 5)
                continue;
            // Moves on to the next tally rather than the next rule, so another tally with the same
            // cat_id can still make the rule hold.
            if (!comparison_holds(comp, by_score ? tally.score : tally.percent_int, threshold))
                continue;
            const qint64 rule_level = rule.get_tag_int(QStringLiteral("level"));
            // A missing or zero level leaves the level as earlier rules set it, so a rule may add
            // just a note or an offer.
            if (rule_level > 0)
                level = rule_level;
            const QString note = rule.get_tag(QStringLiteral("text"));
            if (!note.isEmpty())
                notes.append(note);
            const qint64 try_again = rule.get_tag_int(QStringLiteral("try_again"));
            // Zero keeps the earlier decision, 1 makes the offer, and any other number withdraws
            // it.
            if (try_again != 0)
                offer = try_again == 1;
            // Ends only the tally loop, so a rule takes effect at most once even if several
            // tallies share its category.
            break;
        }
    }
    // Read only after all rules have run, since the last level set decides. If no rule set one,
    // level 1 supplies pass and the description.
    const bw_tag_record pass_level(info.get_tag(QStringLiteral("pass_category.level_") + QString::number(level)));
    reading::append_element(r, QStringLiteral("pass_level"), QString::number(level));
    reading::append_element(r, QStringLiteral("pass"), QString::number(pass_level.get_tag_int(QStringLiteral("pass"))));
    reading::append_element(r, QStringLiteral("result_description"),
                            pass_level.get_tag(QStringLiteral("result_description")));
    reading::append_element(r, QStringLiteral("custom_result_note"), notes.join(QStringLiteral("bwsep62marker")));
    if (timed_out)
        reading::append_element(r, QStringLiteral("timed_out"), QStringLiteral("1"));

    // An offer with no screen to try again would leave the run offered for
    // good: the page has nothing to start.
    if (run.try_again_state == 1 && offer && !run.failed_screen_list.isEmpty())
    {
        // The offer is made only from state 1, so a run already in state 2 goes to 3 on its next
        // calculation and is not offered twice. The saved copies hold the run as it stood at the
        // offer. The saved result has no start_time, end_time or pause_info from this calculation,
        // because those are appended further down.
        run.try_again_state = 2;
        run.saved_result = run.result;
        run.saved_run_data = run.run_data;
        run.saved_pre_test_results_text = run.pre_test_results_text;
        run.saved_failed_results_text = run.failed_results_text;
        run.saved_passed_results_text = run.passed_results_text;
        run.saved_failed_screen_list = run.failed_screen_list;
        log_record.write_log(log_information,
                             QStringLiteral("Try again offered as an option for ") + run.user_display_name +
                                 QStringLiteral(". Screen list: ") + run.failed_screen_list +
                                 QStringLiteral(". Total: ") + total_text + QStringLiteral(". Max: ") + max_text +
                                 QStringLiteral(". Min: ") + min_text + QStringLiteral(". Percent: ") + percent_text +
                                 QStringLiteral(". At point where try again offered."),
                             log_user);
    }
    else
    {
        run.try_again_state = 3;
    }
    // The end time is set once and then kept. It stays unset while an offer is open, since the run
    // may go on, and it is not filled in here for a timed-out run. This has to follow the state
    // change above and precede the end_time element below. The stored number is the local time's
    // digits from year down to second.
    if (run.end_time == 0 && run.try_again_state == 3 && !timed_out)
        run.end_time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong();
    reading::append_element(r, QStringLiteral("start_time"), QString::number(run.start_time));
    reading::append_element(r, QStringLiteral("end_time"), QString::number(run.end_time));
    if (!run.pause_info.is_empty())
        reading::append_element(r, QStringLiteral("pause_info"), run.pause_info.data);
    return true;
}
