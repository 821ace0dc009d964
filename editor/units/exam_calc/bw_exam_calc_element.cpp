// Scoring one answer element of a screen and filling its placeholders.
#include "bw_exam_calc.h"

#include "bw_field_match.h"
#include "e_element_type.h"
#include "exam_calc_reading.h"

namespace
{
// Scores one answer element in hundredths from its list of marks and writes the outcome into the
// screen's results text. score_element picks a mark by element type, tracks the lowest and highest
// mark and fills the element's numbered placeholders; entry fields go through match_field to the
// shared matching. A false return abandons the whole calculation, while a list of marks too short
// for its type only leaves that element uncounted.
const QString choice_separator = QStringLiteral("bwmu4chice");

QString decimal(qint64 hundredths)
{
    return bw_tag_record::hundredths_to_decimal(hundredths);
}

// Entry-field kinds onto the field types of the shared matching.
int field_type_of(int type)
{
    switch (type)
    {
    case element_field_text:
        return 1;
    case element_field_flexible_text:
        return 0;
    case element_field_no_spaces:
        return 3;
    case element_field_flexible_no_spaces:
        return 2;
    case element_field_real_number:
        return 5;
    case element_field_integer:
        return 4;
    default:
        return -1;
    }
}

// Widens the range it is given, so the caller must seed it: starting from min 20000 and max
// -20000, the marks 0, 100 and -50 give -50 and 100.
void run_over(const QList<qint64>& marks, qint64& min, qint64& max)
{
    for (const qint64 mark : marks)
    {
        min = qMin(min, mark);
        max = qMax(max, mark);
    }
}
}

// Returns false only when a numeric field's answer cannot be read as a number. score comes in as
// the mark at position 1 and goes out as the mark the shared matching returns.
bool bw_exam_calc::match_field(int type, const QList<qint64>& marks, const QStringList& accepted,
                               const QString& answer, qint64& score)
{
    const int field_type = field_type_of(type);
    field_answer read;
    read.text = answer;
    if (bw_field_match::is_number_type(field_type))
    {
        // Read as the runner reads it, sign kept, so a number the runner posts
        // is the number scored here.
        read.has_number = bw_field_match::read_number(answer, type == element_field_real_number, read.number);
        if (!read.has_number)
        {
            log(QStringLiteral("A user answer was supposed to be an interger or double, but failed to convert: ") +
                answer);
            return false;
        }
    }
    // Position 0 is the mark for no answer and position 1 the starting mark for a given one, so
    // matching sees both lists from position 2 on. They are cut alike to stay in step.
    const field_entry_match taken =
        bw_field_match::match(field_type, accepted.mid(2), marks.mid(2), read, e_entry_choice::above_score, score);
    score = taken.mark;
    return true;
}

bool bw_exam_calc::score_element(int type, const QString& marks_text, const QString& answer, int i,
                                 bw_tag_record& text, element_score& out)
{
    out = element_score();
    const QString number = QString::number(i);
    const QString options_key = QStringLiteral("bwmu7ops") + number;
    QString& t = text.data;

    // Types outside this range have no marks to read. They add 0 but still count, so their names
    // stay in the screen's element list; with the reversed default range, feedback for at maximum,
    // below maximum or at minimum does not hold for them.
    if (type < element_button || type > element_menu)
    {
        out.counted = true;
        return true;
    }
    const QList<qint64> m = exam_calc_reading::element_marks(marks_text);
    const int n = m.size();
    qint64 min = 20000;
    qint64 max = -20000;
    qint64 score = 0;

    if (type == element_button || type == element_hotspot)
    {
        if (n < 2)
        {
            log(QStringLiteral("element_marks too small for select or hotspot: ") + QString::number(n));
            return true;
        }
        run_over(m.mid(0, 2), min, max);
        const bool selected = answer == QLatin1String("1");
        // Position 0 is the mark for selected and position 1 for not selected: with marks 100 and
        // 0, an answer of 1 scores 100 and any other text scores 0.
        score = selected ? m.at(0) : m.at(1);
        t.replace(QStringLiteral("__selected_") + number + QStringLiteral("__"),
                  selected ? QStringLiteral("__selected__") : QStringLiteral("__not_selected__"));
    }
    else if (type == element_true_false)
    {
        if (n < 3)
        {
            log(QStringLiteral("element_marks too small for true/false: ") + QString::number(n));
            return true;
        }
        // The marks stand in the order true, false, unanswered: with 100, -50 and 0, the answer 2
        // scores -50, and anything but 1 or 2 scores 0.
        run_over(m.mid(0, 3), min, max);
        QString shown;
        if (answer == QLatin1String("1"))
        {
            score = m.at(0);
            shown = QStringLiteral("__true_selected__");
        }
        else if (answer == QLatin1String("2"))
        {
            score = m.at(1);
            shown = QStringLiteral("__false_selected__");
        }
        else
        {
            score = m.at(2);
            shown = QStringLiteral("__not_selected__");
        }
        t.replace(QStringLiteral("__tf_selected_") + number + QStringLiteral("__"), shown);
    }
    else if (type == element_drag)
    {
        if (n < 1)
        {
            log(QStringLiteral("element_marks too small for drag: ") + QString::number(n));
            return true;
        }
        min = max = score = m.at(0);
        bool ok = false;
        int target = answer.toInt(&ok);
        if (!ok)
            target = -1;
        run_over(m, min, max);
        // Position 0 is the mark for no target, hence the shift by one: with marks 0, 100 and 50,
        // target 0 scores 100 and -1 scores 0. A target outside the list keeps the mark at
        // position 0.
        if (target >= -1 && target < n - 1)
            score = m.at(target + 1);
        QString options;
        int at = 0;
        if (exam_calc_reading::take_element(text, options_key, options, at))
        {
            const QStringList targets = options.split(choice_separator);
            t.insert(at, target < 0 || target >= targets.size()
                             ? QStringLiteral("__not_selected__")
                             : QStringLiteral("<b>") + targets.at(target) + QStringLiteral("</b>"));
        }
    }
    else if (type == element_menu)
    {
        if (n < 1)
        {
            log(QStringLiteral("element_marks too small for menu: ") + QString::number(n));
            return true;
        }
        run_over(m, min, max);
        bool ok = false;
        int choice = answer.toInt(&ok);
        if (!ok)
            choice = 0;
        // A choice outside the list is logged and scored as 0, the unselected state, which keeps
        // the read of the marks in bounds.
        if (choice < 0 || choice >= n)
        {
            log(QStringLiteral("element_marks too small for menu choice: ") + QString::number(n) +
                QStringLiteral(" choice: ") + QString::number(choice));
            choice = 0;
        }
        score = m.at(choice);
        QString options;
        int at = 0;
        if (exam_calc_reading::take_element(text, options_key, options, at))
        {
            const QStringList choices = options.split(choice_separator);
            t.insert(at, choice > 0 && choice < choices.size()
                             ? QStringLiteral("<b>") + choices.at(choice) + QStringLiteral("</b>")
                             : QStringLiteral("__not_selected__"));
        }
    }
    else
    {
        if (n < 2)
        {
            log(QStringLiteral("element_marks too small for field: ") + QString::number(n));
            return true;
        }
        run_over(m, min, max);
        score = m.at(0);
        QString options;
        int at = 0;
        const bool present = exam_calc_reading::take_element(text, options_key, options, at);
        const QStringList accepted = options.split(choice_separator);
        // Marks and accepted answers are paired by position, so unequal lists cannot be scored. An
        // empty text still splits into one entry, so with at least 2 marks an empty option list
        // ends here too.
        if (accepted.size() != n)
        {
            log(QStringLiteral("element_marks and field_answers are different sizes. element_marks: ") +
                QString::number(n) + QStringLiteral(" field_answers: ") + QString::number(accepted.size()));
            return false;
        }
        const QString cleaned = exam_calc_reading::clean_answer(answer);
        QString shown;
        if (cleaned.isEmpty())
        {
            shown = QStringLiteral("<b></b>__no_answer__");
        }
        else
        {
            score = m.at(1);
            if (!match_field(type, m, accepted, cleaned, score))
                return false;
            // The candidate's text is shown on the preview's own origin.
            shown = QStringLiteral("<b>") + exam_calc_reading::shown_text(cleaned) + QStringLiteral("</b>");
        }
        if (present)
            t.insert(at, shown);
    }

    t.replace(QStringLiteral("__score_") + number + QStringLiteral("__"), decimal(score));
    t.replace(QStringLiteral("__max_") + number + QStringLiteral("__"), decimal(max));
    out.score = score;
    out.min = min;
    out.max = max;
    out.counted = min != -20000;
    return true;
}
