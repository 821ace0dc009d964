/*
 * Decides which of a field's entries an answer matches and what mark that gives. match is the way
 * in: it picks the comparison by field type and walks the entries in order, keeping the best one
 * so far. Text goes to exact_matches or flexible_matches, which share the "[CS]" rule, and numbers
 * go to number_matches, which understands single values, ranges and a required count of decimal
 * places. read_number turns typed text into the kind of number those comparisons work on.
 */
#include "bw_field_match.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace
{
const QString case_sensitive_prefix = QStringLiteral("[CS]");

// Without "[CS]" both sides are compared in lower case.
void comparable(const QString& entry, const QString& answer, QString& e, QString& a)
{
    // The prefix is cut off before comparing: "[CS]Paris" accepts "Paris" but not "paris", while
    // plain "Paris" accepts both.
    if (entry.startsWith(case_sensitive_prefix))
    {
        e = entry.mid(case_sensitive_prefix.size());
        a = answer;
    }
    else
    {
        e = entry.toLower();
        a = answer.toLower();
    }
}

// Whether removing one character of longer at a position from 1 on gives
// shorter. The last position that can work is the first difference, so only
// that one is tried.
bool one_removed_from(const QString& longer, const QString& shorter)
{
    if (longer.size() != shorter.size() + 1)
        return false;
    // For "colour" and "color" the first difference is at 4; skipping the "u" leaves "r" on both
    // sides, so they match.
    int first_difference = 0;
    while (first_difference < shorter.size() && longer.at(first_difference) == shorter.at(first_difference))
        ++first_difference;
    // The first character has to agree: "xcat" does not pass for "cat".
    if (first_difference < 1)
        return false;
    return QStringView(longer).mid(first_difference + 1) == QStringView(shorter).mid(first_difference);
}

bool reads_as_number(const QString& text, double& value)
{
    bool ok = false;
    // value is overwritten even on failure, so callers must test the result before using it.
    value = text.toDouble(&ok);
    return ok;
}
}

QString bw_field_match::normalise(const QString& text)
{
    // Trims the ends and makes each inner run of white space one space. The text comparisons do
    // not call this themselves, so stray spaces count there as differences.
    return text.simplified();
}

bool bw_field_match::exact_matches(const QString& entry, const QString& answer)
{
    QString e;
    QString a;
    comparable(entry, answer, e, a);
    return e == a;
}

bool bw_field_match::flexible_matches(const QString& entry, const QString& answer)
{
    QString e;
    QString a;
    comparable(entry, answer, e, a);
    if (a == e)
        return true;
    if (one_removed_from(e, a) || one_removed_from(a, e))
        return true;
    // What remains is one replaced character, which needs equal lengths and the same first
    // character. "cut" passes for "cat"; "form" does not pass for "from", because swapped
    // neighbours are two differences.
    if (a.size() != e.size() || a.isEmpty() || a.at(0) != e.at(0))
        return false;
    int differences = 0;
    for (int p = 1; p < a.size() && differences < 2; ++p)
    {
        if (a.at(p) != e.at(p))
            ++differences;
    }
    return differences == 1;
}

bool bw_field_match::number_matches(const QString& entry, const field_answer& answer)
{
    if (!answer.has_number)
        return false;
    QString value = normalise(entry);
    if (value.isEmpty())
        return false;
    // An entry such as "DP2:1.5-2.5" asks for two decimal places and a value in the range. Places
    // are counted in the answer's text, because the number alone cannot tell 2.5 from 2.50.
    if (value.startsWith(QLatin1String("DP")))
    {
        const QStringList parts = value.mid(2).split(QLatin1Char(':'));
        if (parts.size() != 2)
            return false;
        bool ok = false;
        const qint64 places = parts.at(0).toLongLong(&ok);
        if (!ok)
            return false;
        // A negative count skips the check on places.
        if (places >= 0)
        {
            const int point = answer.text.indexOf(QLatin1Char('.'));
            // For "3.14" the length 4 less the point's position 1 is 3, which is 2 places plus the
            // point itself; "3.140" gives 4 and fails.
            if (point < 0 || answer.text.size() - point != places + 1)
                return false;
        }
        value = parts.at(1);
    }
    // A leading minus sign belongs to the first number, not to a range.
    const int dash = value.indexOf(QLatin1Char('-'), 1);
    if (dash < 0)
    {
        double number = 0;
        return reads_as_number(value, number) && number == answer.number;
    }
    double low = 0;
    double high = 0;
    if (!reads_as_number(value.left(dash), low) || !reads_as_number(value.mid(dash + 1), high))
        return false;
    // Either order of the ends is accepted: "10-5" is the range 5 to 10, both ends included.
    if (low > high)
        std::swap(low, high);
    return answer.number >= low && answer.number <= high;
}

bool bw_field_match::read_number(const QString& text, bool real, double& value)
{
    QString kept;
    // Everything but digits, minus signs and, for a real, points is dropped before the form is
    // checked. "1,250 kg" reads as 1250, while "5-3" keeps its dash and is refused. With real
    // false the point goes too, so "3.5" reads as 35.
    for (const QChar c : text)
    {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || (real && c == QLatin1Char('.')))
            kept.append(c);
    }
    static const QRegularExpression integer_form(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression real_form(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!(real ? real_form : integer_form).match(kept).hasMatch())
        return false;
    // The C locale's reading, whatever the user's locale.
    bool ok = false;
    const double number = kept.toDouble(&ok);
    // A run of digits too long for a double ends here; value is written only on success.
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool bw_field_match::is_number_type(int field_type)
{
    return field_type == 4 || field_type == 5;
}

field_entry_match bw_field_match::match(int field_type, const QStringList& entries, const QList<qint64>& marks,
                                        const field_answer& answer, e_entry_choice choice, qint64 start_mark)
{
    field_entry_match taken;
    taken.mark = start_mark;
    if (field_type < 0 || field_type > 5)
        return taken;
    const bool number = is_number_type(field_type);
    if (number && !answer.has_number)
        return taken;
    // Types 0 and 2 forgive one slip, 4 and 5 compare numbers, and 1 and 3 must match exactly.
    const bool flexible = field_type == 0 || field_type == 2;
    // The shorter list sets the end, so an entry without a mark is never considered.
    const int count = qMin(entries.size(), marks.size());
    for (int k = 0; k < count; ++k)
    {
        const QString& entry = entries.at(k);
        // A blank entry is skipped, so an empty answer cannot match it; the index still counts it.
        if (entry.isEmpty())
            continue;
        const qint64 mark = marks.at(k);
        // A later entry must carry a strictly higher mark, so equal marks keep the earlier one.
        // From a start mark of 0, matching entries with marks 100, 300 and 200 end at index 1 with
        // 300. With first_then_higher the first match is taken even at or below start_mark, for
        // instance at -50, and higher ones may then replace it.
        const bool could_take =
            mark > taken.mark || (choice == e_entry_choice::first_then_higher && !taken.matched());
        if (!could_take)
            continue;
        bool matches = false;
        if (number)
            matches = number_matches(entry, answer);
        else if (flexible)
            matches = flexible_matches(entry, answer.text);
        else
            matches = exact_matches(entry, answer.text);
        if (matches)
        {
            taken.index = k;
            taken.mark = mark;
        }
    }
    return taken;
}
