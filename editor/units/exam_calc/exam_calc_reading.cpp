/*
 * Turns the text forms of marks, answers and result elements into values and back, without keeping
 * any state between calls. Marks go through one bounded number reader, so a bad or oversized mark
 * becomes 0 instead of spoiling a sum. Posted answers are split into one text per screen, guided
 * by the expected number of answers where that is known and by the brackets alone where the text
 * does not fit. Elements are written at the end of a text and can be cut out of a record by key.
 */
#include "exam_calc_reading.h"

#include "bw_answer_escape.h"

// On failure value is left as it was, so callers must check the return or set their own default.
// The bound itself is still accepted.
bool exam_calc_reading::read_hundredths(const QString& text, qint64& value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok || number > largest_hundredths || number < -largest_hundredths)
        return false;
    value = number;
    return true;
}

QList<qint64> exam_calc_reading::element_marks(const QString& text)
{
    QString marks_text = text;
    if (marks_text.contains(QLatin1String("bwdragdefault")))
    {
        // In the drag form the first part carries its mark as the third item, and each later part
        // carries it as the first. "bwdragdefault1,2,50bwdrg100,7" splits into "1,2,50" and
        // "100,7" and gives the marks 50 and 100. A first part with fewer than three items adds no
        // mark.
        marks_text.remove(QStringLiteral("bwdragdefault"));
        const QStringList parts = marks_text.split(QStringLiteral("bwdrg"));
        QStringList taken;
        for (int k = 0; k < parts.size(); ++k)
        {
            const QStringList items = parts.at(k).split(QLatin1Char(','));
            if (k == 0)
            {
                if (items.size() > 2)
                    taken.append(items.at(2));
            }
            else
            {
                taken.append(items.at(0));
            }
        }
        marks_text = taken.join(QLatin1Char(','));
    }
    // No text is no marks, as the runner reads an empty list: such an element
    // does not count on either side.
    if (marks_text.isEmpty())
        return {};
    QList<qint64> marks;
    const QStringList parts = marks_text.split(QLatin1Char(','));
    marks.reserve(parts.size());
    for (const QString& part : parts)
    {
        qint64 mark = 0;
        // An unreadable mark keeps its place as 0, so the marks after it do not shift to another
        // index.
        if (!read_hundredths(part, mark))
            mark = 0;
        marks.append(mark);
    }
    return marks;
}

QString exam_calc_reading::unescape_answer(const QString& text)
{
    return bw_answer_escape::unescape(text);
}

QString exam_calc_reading::clean_answer(const QString& text)
{
    // Trimming comes first so that quotes behind outer spaces are found at the ends. Spaces just
    // inside the quotes survive as single spaces. A lone quote is removed by the first check, and
    // the second then sees an empty text.
    QString answer = text.simplified();
    if (answer.startsWith(QLatin1Char('"')))
        answer.remove(0, 1);
    if (answer.endsWith(QLatin1Char('"')))
        answer.chop(1);
    return answer;
}

QString exam_calc_reading::shown_text(const QString& text)
{
    // The underscore is replaced after the HTML escaping; the other way round, the "&" of "&#95;"
    // would itself be escaped and the code would show as text.
    return text.toHtmlEscaped().replace(QLatin1Char('_'), QLatin1String("&#95;"));
}

QStringList exam_calc_reading::answer_lists(const QString& text)
{
    QString lists = text;
    if (lists.startsWith(QLatin1Char('[')))
        lists.remove(0, 1);
    if (lists.endsWith(QLatin1Char(']')))
        lists.chop(1);
    return lists.split(QStringLiteral("],["));
}

// With a count of 2, "[a],[b]" is one list holding the answers "a]" and "[b", where splitting at
// the brackets would make two lists. Any mismatch drops the lists gathered so far and reads the
// whole text the simple way, so the two readings are never mixed.
QStringList exam_calc_reading::answer_lists(const QString& text, const QList<int>& counts)
{
    // Each list is "[" + its answers joined by "," + "]", the lists joined by
    // ","; an empty list is "[]".
    const QStringList tokens = text.split(QLatin1Char(','));
    QStringList lists;
    int at = 0;
    for (const int n : counts)
    {
        if (n <= 0)
        {
            if (at >= tokens.size() || tokens.at(at) != QLatin1String("[]"))
                return answer_lists(text);
            lists << QString();
            ++at;
            continue;
        }
        if (at + n > tokens.size())
            return answer_lists(text);
        QStringList group = tokens.mid(at, n);
        if (!group.first().startsWith(QLatin1Char('[')) || group.first().size() < (n == 1 ? 2 : 1) ||
            !group.last().endsWith(QLatin1Char(']')))
            return answer_lists(text);
        // For a single answer, first and last are the same token, so both brackets come off it:
        // "[x]" becomes "x".
        group.first().remove(0, 1);
        group.last().chop(1);
        lists << group.join(QLatin1Char(','));
        at += n;
    }
    // Tokens left over mean the counts did not describe this text, even though each list seemed to
    // fit.
    if (at != tokens.size())
        return answer_lists(text);
    return lists;
}

QList<int> exam_calc_reading::answer_counts(const QStringList& types_lists)
{
    QList<int> counts;
    counts.reserve(types_lists.size());
    // Commas plus one gives the count, so "4,4,10" has 3. The empty text needs its own case, or it
    // would count as 1.
    for (const QString& types : types_lists)
        counts << (types.isEmpty() ? 0 : types.count(QLatin1Char(',')) + 1);
    return counts;
}

bool exam_calc_reading::take_element(bw_tag_record& record, const QString& key, QString& value, int& position)
{
    const QString open_tag = QLatin1Char('<') + key + QLatin1Char('>');
    const int open = record.data.indexOf(open_tag);
    if (open < 0)
        return false;
    const int value_start = open + open_tag.size();
    const QString close_tag = QLatin1String("</") + key + QLatin1Char('>');
    const int close = record.data.indexOf(close_tag, value_start);
    if (close < 0)
        return false;
    value = record.data.mid(value_start, close - value_start);
    // The value is copied out before this cut. The position refers to the shortened text, so
    // inserting there puts something exactly where the element stood. A line break after the
    // closing tag is left in place.
    record.data.remove(open, close + close_tag.size() - open);
    position = open;
    return true;
}

void exam_calc_reading::append_element(QString& text, const QString& key, const QString& value)
{
    // Does not look for an existing element of the same key; appending a key twice leaves both in
    // the text, and take_element finds the earlier one.
    text += QLatin1Char('<') + key + QLatin1Char('>') + value + QLatin1String("</") + key + QLatin1String(">\n");
}
