// Scoring a finished run: its inputs, the preparation screens and the walk
// over the run's screens with feedback, limits and results texts.
#include "bw_exam_calc.h"

#include "apply_score_limits.h"
#include "bw_exam_calc_walk_data.h"
#include "e_element_type.h"
#include "exam_calc_reading.h"

namespace
{
// Scores a finished run and builds its results texts. calculate_result has prepare cut the built
// and posted data into lists, walks the screens in run order, then passes the totals to
// write_result, which supplies the uid. The working data travels in walk_data, where tally 0
// covers the whole run and later tallies cover categories. The totals add up the posted scores,
// while feedback and the passed or failed texts come from scoring the elements again. A false from
// any step ends the calculation.
const QString screen_separator = QStringLiteral("bwsrn86marker");
const QString text_separator = QStringLiteral("bw812screen");

QString decimal(qint64 hundredths)
{
    return bw_tag_record::hundredths_to_decimal(hundredths);
}

int element_type_of(const QString& text)
{
    bool ok = false;
    const int type = text.toInt(&ok);
    return ok ? type : 0;
}

// A reported figure: a whole number, or the whole part of a decimal.
bool read_reported(const QString& part, qint64& value)
{
    if (exam_calc_reading::read_hundredths(part, value))
        return true;
    // The fraction is cut off, not rounded: when 150.75 fails the first read, it is read again as
    // 150.
    const int point = part.indexOf(QLatin1Char('.'));
    return point >= 0 && exam_calc_reading::read_hundredths(part.left(point), value);
}

bool add_to(qint64& total, qint64 value)
{
    // On overflow the builtin still stores the wrapped sum in total, so a caller must not use the
    // total after a false return.
    return !__builtin_add_overflow(total, value, &total);
}

// All figures are in hundredths. max comes before min here, and since every figure has the same
// type the compiler will not notice a swap. An unknown kind does not hold.
bool feedback_holds(int kind, qint64 score, qint64 max, qint64 min, qint64 value_1, qint64 value_2)
{
    switch (kind)
    {
    case 0:
        return score == max;
    case 1:
        return score < max;
    case 2:
        return score == min;
    case 3:
        return score == value_1;
    case 4:
        // The two values may come in either order: 300 and 100 accept every score from 100 to 300,
        // ends included.
        return score >= qMin(value_1, value_2) && score <= qMax(value_1, value_2);
    default:
        return false;
    }
}
}

// A failed prepare skips the walk, yet the texts and warnings gathered up to a failure are stored
// in the run before the empty return. A caller can therefore find partial texts beside an empty
// uid.
QString bw_exam_calc::calculate_result(bool timed_out, preview_run_record& run, user_record user)
{
    walk_data w;
    const QString name = run.content_record.get_tag(QStringLiteral("name"));
    // Set before prepare runs, because its log lines already use the prefix. A content record
    // without a name gives no prefix.
    log_prefix = name.isEmpty() ? QString() : name + QStringLiteral(": ");

    const bool prepared = prepare(run, w);
    const bool walked = prepared && walk_screens(run, w);
    run.passed_results_text = w.passed_texts.join(QString());
    run.failed_results_text = w.failed_texts.join(QString());
    if (!w.warnings.isEmpty())
        run.result.set_tag(QStringLiteral("warning"), w.warnings);
    if (!walked)
        return QString();
    QString uid;
    if (!write_result(timed_out, run, user, w, uid))
        return QString();
    return uid;
}

// Fills lists that the walk later reads by screen number, so the types, marks, scores, limits and
// texts of one screen share one index. It returns false only for unreadable score limits; the
// lengths of the other lists are checked screen by screen during the walk.
bool bw_exam_calc::prepare(preview_run_record& run, walk_data& w)
{
    const bw_tag_record& info = run.screens_info;
    const bw_tag_record& data = run.run_data;
    const QString comma = QStringLiteral(",");

    w.scores = data.get_tag_list(QStringLiteral("screen_scores"), QStringLiteral("]"));
    w.screen_list = run.screen_number_list.split(QLatin1Char(','));
    w.times = data.get_tag_list(QStringLiteral("screen_times"), comma);

    w.classify = info.get_tag_int(QStringLiteral("classify_results_text"), 1) != 0;
    // The whole-run tally has to be appended first, since the walk takes index 0 for it and starts
    // the categories at 1. Its empty screen set keeps tallies and tally_screens the same length.
    category_tally total;
    total.cat_id = QStringLiteral("0");
    w.tallies.append(total);
    w.tally_screens.append(QSet<qint64>());
    const bw_tag_record cats(info.get_tag(QStringLiteral("screen_cats")));
    int position = 0;
    // Reads at most 100 categories and stops at the first empty one. Those of cat_type 2 get no
    // tally but still use up one of the 100 reads.
    for (int read = 0; read < 100; ++read)
    {
        const QString text = cats.read_tag_at(QStringLiteral("cat"), position);
        if (text.isEmpty())
            break;
        const bw_tag_record cat(text);
        if (cat.get_tag_int(QStringLiteral("cat_type")) == 2)
            continue;
        category_tally tally;
        tally.cat_name = cat.get_tag(QStringLiteral("cat_name"));
        tally.cat_id = cat.get_tag(QStringLiteral("cat_id"));
        tally.cat_text = cat.get_tag(QStringLiteral("cat_text"));
        // The set holds the same screens as the tally's list, so the walk can test membership
        // without searching the list for each screen. A screen listed twice is still counted once.
        QSet<qint64> members;
        for (const QString& part : cat.get_tag_list_skip_empty(QStringLiteral("s_list"), comma))
        {
            bool ok = false;
            const qint64 screen = part.toLongLong(&ok, 10);
            if (!ok)
                continue;
            tally.screens.append(screen);
            members.insert(screen);
        }
        w.tallies.append(tally);
        w.tally_screens.append(members);
    }
    // Old results are cleared so that scoring the same run again does not add to the texts of the
    // earlier pass.
    run.result = bw_tag_record();
    run.pre_test_results_text.clear();
    run.passed_results_text.clear();
    run.failed_results_text.clear();

    w.types_lists = info.get_tag_list(QStringLiteral("g_element_types_list"), screen_separator);
    w.marks_lists = info.get_tag_list(QStringLiteral("g_screen_marks_list"), screen_separator);
    static const char* const limit_names[] = {"max_score", "min_score", "score_max_type", "max_limit", "min_limit"};
    // Splitting [[500,0,1,400,0],[300,0,0,0,0]] gives [[500,0,1,400,0 and 300,0,0,0,0]], and the
    // brackets left over are removed per entry. A missing list gives one empty entry, which fails
    // the count of five and ends the calculation.
    const QStringList limit_entries = info.get_tag(QStringLiteral("g_screen_max_min_list")).split(QStringLiteral("],["));
    for (int k = 0; k < limit_entries.size(); ++k)
    {
        QString entry = limit_entries.at(k);
        entry.remove(QLatin1Char('['));
        entry.remove(QLatin1Char(']'));
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 5)
        {
            log(QStringLiteral("screen_max_min_list conversion failed at ") + QString::number(k));
            return false;
        }
        // The five values stand in the order of limit_names, so the index that failed also picks
        // the name for the log.
        qint64 values[5] = {};
        for (int j = 0; j < 5; ++j)
        {
            if (!exam_calc_reading::read_hundredths(parts.at(j), values[j]))
            {
                log(QStringLiteral("screen_max_min_list conversion failed for ") + QLatin1String(limit_names[j]) +
                    QStringLiteral(" at ") + QString::number(k));
                return false;
            }
        }
        screen_limits limits;
        limits.max = static_cast<int>(values[0]);
        limits.min = static_cast<int>(values[1]);
        limits.score_max_type = static_cast<int>(values[2]);
        limits.max_limit = static_cast<int>(values[3]);
        limits.min_limit = static_cast<int>(values[4]);
        w.limits.append(limits);
    }

    w.results_texts = info.get_tag_list(QStringLiteral("results_text"), text_separator);
    w.feedback_lists = info.get_tag_list(QStringLiteral("screen_info_feedback_criteria"), screen_separator);
    w.names_lists = info.get_tag_list(QStringLiteral("object_names_list"), screen_separator);
    // The posted answers are cut up by the number of elements on each screen, so types_lists must
    // be filled before this.
    w.answers_lists = exam_calc_reading::answer_lists(data.get_tag(QStringLiteral("qalist")),
                                                      exam_calc_reading::answer_counts(w.types_lists));
    w.confidence = data.get_tag_list(QStringLiteral("screen_confidence"), comma);
    w.feedback_template = info.get_tag(QStringLiteral("feedback_template"));
    w.confidence_template = info.get_tag(QStringLiteral("confidence_template"));
    w.show_confidence = info.get_tag_int(QStringLiteral("options_and_buttons.show_confidence_menu")) > 0;

    // Has to follow the clearing above, as it appends to pre_test_results_text.
    preparation_screens(run, w);
    return true;
}

// Puts the posted answers into the texts of the preparation screens. Nothing is scored here, and
// data that does not fit leaves texts out instead of ending the calculation.
void bw_exam_calc::preparation_screens(preview_run_record& run, walk_data&)
{
    const bw_tag_record& info = run.screens_info;
    const QStringList types_lists = info.get_tag_list(QStringLiteral("g_pre_screen_types_list"), screen_separator);
    const QStringList texts = info.get_tag_list(QStringLiteral("results_pre_test_text"), text_separator);
    const QStringList answers_lists = exam_calc_reading::answer_lists(run.run_data.get_tag(QStringLiteral("palist")),
                                                                      exam_calc_reading::answer_counts(types_lists));
    // The three lists are paired by position, so unequal lengths would put answers under the wrong
    // screen. The whole preparation part is then left out, without a log line.
    if (texts.isEmpty() || texts.size() != types_lists.size() || texts.size() != answers_lists.size())
        return;
    for (int j = 0; j < texts.size(); ++j)
    {
        const QStringList types = types_lists.at(j).split(QLatin1Char(','));
        const QStringList answers = answers_lists.at(j).split(QLatin1Char(','));
        // A screen whose answers do not match its elements in number is dropped from the text
        // altogether.
        if (answers.size() != types.size())
            continue;
        bw_tag_record text(texts.at(j));
        for (int e = 0; e < types.size(); ++e)
        {
            const int type = element_type_of(types.at(e));
            const QString answer = exam_calc_reading::unescape_answer(answers.at(e));
            const QString key = QStringLiteral("bwmu7ops") + QString::number(e);
            QString options;
            int at = 0;
            if (type >= element_field_text && type <= element_field_integer)
            {
                // The options are taken out of the text and the answer goes in at the same
                // position. An element without an options entry is passed over.
                if (!exam_calc_reading::take_element(text, key, options, at))
                    continue;
                const QString cleaned = exam_calc_reading::clean_answer(answer);
                text.data.insert(at, cleaned.isEmpty() ? QStringLiteral("__no_answer__") : exam_calc_reading::shown_text(cleaned));
            }
            else if (type == element_menu)
            {
                bool ok = false;
                int choice = answer.toInt(&ok);
                if (!ok)
                    choice = 0;
                if (!exam_calc_reading::take_element(text, key, options, at))
                    continue;
                const QStringList choices = options.split(QStringLiteral("bwmu4chice"));
                // Choice 0 is the unselected state, so only positions from 1 up to the last choice
                // show a text; anything else shows the not-selected placeholder.
                text.data.insert(at, choice > 0 && choice < choices.size() ? choices.at(choice)
                                                                           : QStringLiteral("__not_selected__"));
            }
        }
        run.pre_test_results_text += text.data;
    }
}

bool bw_exam_calc::walk_screens(preview_run_record& run, walk_data& w)
{
    // p is the place in the run, not the screen number. An empty screen_number_list still splits
    // into one empty entry, which fails the number conversion, so a run without screens ends with
    // false.
    for (int p = 0; p < w.screen_list.size(); ++p)
    {
        if (!walk_one_screen(run, w, p))
            return false;
    }
    return true;
}

// Checks the indexes, adds the posted scores to the tallies, scores the elements again and then
// fills the screen's text. A difference between posted and recalculated score only adds a warning.
// A false return can come after some tallies were already raised, so they must not be used then.
bool bw_exam_calc::walk_one_screen(preview_run_record& run, walk_data& w, int p)
{
    const QString& entry = w.screen_list.at(p);
    bool ok = false;
    const int s = entry.toInt(&ok);
    if (!ok)
    {
        log(QStringLiteral("Screen number conversion failed: ") + entry);
        return false;
    }
    const QString number = QString::number(s);
    if (s >= w.types_lists.size())
    {
        log(QStringLiteral("Screen number beyond element_types_list. screen number: ") + number +
            QStringLiteral(" element_types_list: ") + QString::number(w.types_lists.size()));
        return false;
    }
    if (s >= w.names_lists.size())
    {
        log(QStringLiteral("Screen number beyond object_names_list. screen number: ") + number +
            QStringLiteral(" object_names_list: ") + QString::number(w.names_lists.size()));
        return false;
    }
    // The two tests above look only at the upper end, so this is where a negative number is
    // stopped. It has to come before the first read at index s.
    if (s < 0 || s >= w.scores.size())
    {
        log(QStringLiteral("Calculate result converted this screen number: ") + number + QStringLiteral(" in position ") +
            QString::number(p) + QStringLiteral(", but found it was outside the range of the scores list."));
        return false;
    }
    QString score_entry = w.scores.at(s);
    // Cutting at the closing bracket leaves [[100,0,50 for the first screen and ,[100,0,50 for
    // later ones, and both become 100,0,50. The comma and bracket go first as a pair; removing the
    // bracket alone would leave a leading comma and an empty first part.
    score_entry.remove(QStringLiteral(",["));
    score_entry.remove(QLatin1Char('['));
    if (score_entry.isEmpty())
    {
        log(QStringLiteral("Calculate result encountered an empty screen_scores list for screen number ") + number);
        return false;
    }
    const QStringList reported_parts = score_entry.split(QLatin1Char(','));
    qint64 reported[3] = {};
    static const char* const reported_logs[] = {"Calculate result could not convert this screen maximum score ",
                                                "Calculate result could not convert this screen minimum score ",
                                                "Calculate result could not convert this screen user score "};
    // The parts are maximum, minimum and user score, in that order. A missing part is read as an
    // empty text, so a short entry does not reach past the list.
    for (int k = 0; k < 3; ++k)
    {
        const QString part = k < reported_parts.size() ? reported_parts.at(k) : QString();
        if (!read_reported(part, reported[k]))
        {
            log(QLatin1String(reported_logs[k]) + part, k != 1);
            return false;
        }
    }
    const qint64 reported_max = reported[0];
    const qint64 reported_min = reported[1];
    const qint64 reported_score = reported[2];

    if (s >= w.marks_lists.size())
    {
        log(QStringLiteral("Screen number beyond element_marks_list. screen number: ") + number +
            QStringLiteral(" element_marks_list size: ") + QString::number(w.marks_lists.size()));
        return false;
    }
    if (s >= w.answers_lists.size())
    {
        log(QStringLiteral("Screen number beyond user_answer_list. screen number: ") + number +
            QStringLiteral(" user_answer_list size: ") + QString::number(w.answers_lists.size()));
        return false;
    }

    const QStringList types = w.types_lists.at(s).split(QLatin1Char(','));
    // A screen whose only element is undefined has nothing to score. It returns before the totals
    // change, so it adds no score and no results text.
    if (types.size() == 1 && element_type_of(types.at(0)) == element_undefined)
        return true;

    category_tally& total = w.tallies[0];
    if (!add_to(total.max, reported_max) || !add_to(total.min, reported_min) || !add_to(total.score, reported_score))
    {
        log(QStringLiteral("The total of the reported scores left the range of whole numbers at screen number ") +
            number);
        return false;
    }
    // This list goes by the posted score, while the passed or failed texts below go by the
    // recalculated and limited one, so a screen can be judged differently in the two.
    if (reported_score < reported_max)
        w.failed.append(entry);

    if (s >= w.results_texts.size())
    {
        log(QStringLiteral("Results_text (size: ") + QString::number(w.results_texts.size()) +
            QStringLiteral(") is too small for screen number ") + number);
        return false;
    }
    bw_tag_record text(w.results_texts.at(s));

    // A screen in two categories adds its scores to both, and one in no category only to tally 0,
    // so the category totals need not add up to the run's total.
    for (int k = 1; k < w.tallies.size(); ++k)
    {
        if (!w.tally_screens.at(k).contains(s))
            continue;
        category_tally& tally = w.tallies[k];
        if (!add_to(tally.max, reported_max) || !add_to(tally.min, reported_min) ||
            !add_to(tally.score, reported_score))
        {
            log(QStringLiteral("The total of the reported scores left the range of whole numbers at screen number ") +
                number);
            return false;
        }
    }

    // Types, marks, answers and names are paired by position. Each list must be as long as the
    // types before the loop below reads them at index i.
    const QStringList element_marks = w.marks_lists.at(s).split(QStringLiteral("bwelmk"));
    if (element_marks.size() != types.size())
    {
        log(QStringLiteral("Screen element types list a different length to the screen element marks list for screen ") +
            number + QStringLiteral(". Types list: ") + QString::number(types.size()) + QStringLiteral(" Marks list: ") +
            QString::number(element_marks.size()));
        return false;
    }
    // The list is split while the answers are still escaped, and each one is unescaped only when
    // it is scored; doing it earlier could bring separators into the text.
    const QStringList answers = w.answers_lists.at(s).split(QLatin1Char(','));
    if (answers.size() != types.size())
    {
        log(QStringLiteral("user_answers list a different length to the element_types for screen ") + number +
            QStringLiteral(". Types list: ") + QString::number(types.size()) + QStringLiteral(" user_answers: ") +
            QString::number(answers.size()));
        return false;
    }
    const QStringList names = w.names_lists.at(s).split(QLatin1Char(','));
    if (names.size() != types.size())
    {
        log(QStringLiteral("screen_object_names_list list a different length to the element_types for screen ") +
            number + QStringLiteral(". Types list: ") + QString::number(types.size()) +
            QStringLiteral(" screen_object_names_list: ") + QString::number(names.size()));
        return false;
    }

    qint64 screen_score = 0;
    QList<screen_limits> elements;
    for (int i = 0; i < types.size(); ++i)
    {
        element_score scored;
        if (!score_element(element_type_of(types.at(i)), element_marks.at(i),
                           exam_calc_reading::unescape_answer(answers.at(i)), i, text, scored))
            return false;
        // An uncounted element adds nothing to the score and is missing from elements, so feedback
        // aimed at its name finds no match.
        if (!scored.counted)
            continue;
        screen_score += scored.score;
        // The screen's limits type is reused here to hold one element's range, score and name for
        // the feedback test.
        screen_limits element;
        element.max = static_cast<int>(scored.max);
        element.min = static_cast<int>(scored.min);
        element.score = static_cast<int>(scored.score);
        element.name = names.at(i);
        elements.append(element);
    }

    if (s >= w.feedback_lists.size())
    {
        log(QStringLiteral("Screen number beyond screen_info_feedback_criteria. screen number: ") + number +
            QStringLiteral(" screen_info_feedback_criteria: ") + QString::number(w.feedback_lists.size()));
        return false;
    }
    if (s >= w.limits.size())
    {
        log(QStringLiteral("Screen number beyond screen_max_min_list. screen number: ") + number +
            QStringLiteral(" screen_max_min_list: ") + QString::number(w.limits.size()));
        return false;
    }
    const screen_limits& limits = w.limits.at(s);
    // Feedback is judged on the plain sum of the element scores, before any limit or scaling is
    // applied to it.
    QString feedback = screen_feedback(w, s, screen_score, limits, elements);

    if (w.show_confidence)
    {
        // A missing confidence entry is only logged, unlike the missing entries above, and the
        // screen is still scored. A rating of -1 shows the not-rated placeholder.
        if (s < w.confidence.size())
        {
            const QString rating = w.confidence.at(s);
            QString confidence = w.confidence_template;
            confidence.replace(QStringLiteral("__confidence_rating__"),
                               rating == QLatin1String("-1") ? QStringLiteral("__not_rated__") : exam_calc_reading::shown_text(rating));
            feedback += confidence;
        }
        else
        {
            log(QStringLiteral("Screen confidence is too small for screen number. length: ") +
                QString::number(w.confidence.size()) + QStringLiteral(" Screen number: ") + number);
        }
    }

    QString& t = text.data;
    // The feedback goes in first, so a placeholder inside it, such as __screen_score__, is filled
    // by the replacements that follow.
    t.replace(QStringLiteral("__all_feedback_text__"), feedback);
    t.replace(QStringLiteral("__screen_max__"), decimal(limits.max));
    t.replace(QStringLiteral("__screen_min__"), decimal(limits.min));
    t.replace(QStringLiteral("__screen_score__"), decimal(screen_score));
    // The dash stays when no time was posted for this screen.
    QString time = QStringLiteral("-");
    if (s < w.times.size())
    {
        bool whole = false;
        const qint64 ms = w.times.at(s).toLongLong(&whole, 10);
        // A page whose clock was set back posted a time below nothing: no
        // time on the screen is known then.
        if (whole && ms < 0)
        {
            time = QStringLiteral("-");
        }
        else if (whole)
        {
            // Whole minutes first, then the seconds left over: 125500 ms gives 2 minutes and 125 -
            // 120 = 5 seconds, with the half second cut off.
            const qint64 minutes = ms / 60000;
            const qint64 seconds = ms / 1000 - 60 * minutes;
            time = QString::number(minutes) + QStringLiteral(" __minutes__, ") + QString::number(seconds) +
                   QStringLiteral(" __seconds__");
        }
        else
        {
            // A time that is not a whole number is shown as posted, after passing through
            // shown_text.
            time = exam_calc_reading::shown_text(w.times.at(s));
        }
    }
    t.replace(QStringLiteral("__screen_time_number__"), time);

    // Works on the recalculated score, not the posted one. A result outside the range of whole
    // numbers ends the calculation, since neither the text nor the comparison below could use it.
    const score_limits_outcome limited = apply_score_limits(limits.max, limits.min, screen_score, limits.score_max_type,
                                                            limits.max_limit, limits.min_limit);
    if (limited.out_of_range)
    {
        log(QStringLiteral("The scaled score left the range of whole numbers at screen number ") + number);
        return false;
    }
    fill_score_limit_placeholders(t, limited, limits.max_limit, limits.min_limit);
    // Placeholders that the limits step left unfilled are removed so they do not show up in the
    // results. This must come after that step, or its figures would have nowhere to go.
    for (const char* left : {"__adjusted_screen_score__", "__max_advice__", "__score_advice__", "__score_key_figure__",
                             "__max_key_figure__", "__min_advice__", "__min_key_figure__"})
        t.remove(QLatin1String(left));
    // This is the place in the run counted from 0, so it follows the order in which the screens
    // were given.
    t.replace(QStringLiteral("__num__"), QString::number(p));

    // Reaching the maximum after limiting counts as passed. With classification off, every text
    // goes into the passed list and so stays in run order.
    if (limited.score == limited.max || !w.classify)
        w.passed_texts.append(t);
    else
        w.failed_texts.append(t);

    if (limited.score != reported_score)
    {
        // The title is the text of the link: the start skips the 13 characters of the search text
        // and 2 more, and the end is the next closing link tag. Without such a tag the title stays
        // empty.
        const int start = t.indexOf(QStringLiteral("return false;")) + 15;
        const int end = start <= t.size() ? t.indexOf(QStringLiteral("</a>"), start) : -1;
        const QString title = end < 0 ? QString() : t.mid(start, end - start);
        // The warning counts screens from 1, so screen number 0 appears as 1. Widening before the
        // addition keeps the largest int from overflowing.
        w.warnings += QStringLiteral("__screen_score_mismatch__ ") + QString::number(qint64(s) + 1) +
                      QStringLiteral(" - ") + title + QLatin1Char('\n');
    }
    return true;
}

// Each criterion has six fields: kind, target, two values, an element name and the text. Target 0
// tests the screen, 1 tests the named element, 2 is shown without a test and 3 is held back as a
// fallback. Texts keep the order of the criteria.
QString bw_exam_calc::screen_feedback(const walk_data& w, int s, qint64 screen_score, const screen_limits& limits,
                                      const QList<screen_limits>& elements)
{
    QString shown;
    QString fallback;
    const QStringList criteria = w.feedback_lists.at(s).split(QStringLiteral("bwfb77"));
    for (const QString& criterion : criteria)
    {
        const QStringList fields = criterion.split(QStringLiteral("bw8t"));
        // A criterion with the wrong number of fields, or with an unreadable kind or target, is
        // skipped without a log line. An unreadable value merely counts as 0.
        if (fields.size() != 6)
            continue;
        bool kind_ok = false;
        bool target_ok = false;
        const int kind = fields.at(0).toInt(&kind_ok);
        const int target = fields.at(1).toInt(&target_ok);
        if (!kind_ok || !target_ok)
            continue;
        qint64 value_1 = 0;
        qint64 value_2 = 0;
        if (!exam_calc_reading::read_hundredths(fields.at(2), value_1))
            value_1 = 0;
        if (!exam_calc_reading::read_hundredths(fields.at(3), value_2))
            value_2 = 0;
        QString text = w.feedback_template;
        text.replace(QStringLiteral("__feedback_text__"), fields.at(5));
        text.prepend(QLatin1Char('\r'));
        // Text with target 2 also keeps the fallback from appearing, because shown is then no
        // longer empty.
        if (target == 2)
        {
            shown += text;
        }
        else if (target == 3)
        {
            fallback += text;
        }
        else if (target == 0)
        {
            if (feedback_holds(kind, screen_score, limits.max, limits.min, value_1, value_2))
                shown += text;
        }
        else if (target == 1)
        {
            if (fields.at(4).isEmpty())
                continue;
            for (const screen_limits& element : elements)
            {
                if (element.name != fields.at(4))
                    continue;
                if (feedback_holds(kind, element.score, element.max, element.min, value_1, value_2))
                    shown += text;
                // Only the first counted element with this name is tested, even when its feedback
                // does not hold; later ones with the same name are not looked at.
                break;
            }
        }
    }
    // The fallback appears only if no other text was shown. With no criteria that apply and no
    // fallback the result is empty, and the feedback placeholder simply disappears unless a
    // confidence text is added.
    return shown.isEmpty() ? fallback : shown;
}
