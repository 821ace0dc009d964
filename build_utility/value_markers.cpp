// Value markers of the control pages.
#include "value_markers.h"

namespace
{
constexpr ushort marker_open = 0xE000;
constexpr ushort marker_close = 0xE001;
constexpr ushort marker_digit = 0xE010;
}

// The marker holds the value's index, one private-use character per digit: the thirteenth value,
// index 12, becomes E000, E011, E012, E001. Equal values get separate markers.
QString value_markers::mark(const QString& value)
{
    const QString digits = QString::number(m_values.size());
    m_values.append(value);
    QString out;
    out.reserve(digits.size() + 2);
    out += QChar(marker_open);
    for (const QChar c : digits)
        out += QChar(ushort(marker_digit + (c.unicode() - '0')));
    out += QChar(marker_close);
    return out;
}

QString value_markers::swap(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int from = 0;
    for (int at = text.indexOf(QChar(marker_open)); at >= 0; at = text.indexOf(QChar(marker_open), from))
    {
        int k = at + 1;
        qint64 index = 0;
        // Stopping once the index passes the list also keeps a long row of digits from overflowing
        // it.
        while (k < n && text.at(k).unicode() >= marker_digit && text.at(k).unicode() < marker_digit + 10 &&
               index < m_values.size())
            index = index * 10 + (text.at(k++).unicode() - marker_digit);
        // Anything but a complete marker of a known value is ordinary text. Then only the opening
        // character is copied and the search resumes right after it, so a real marker that follows
        // closely is still found.
        if (k > at + 1 && k < n && text.at(k).unicode() == marker_close && index < m_values.size())
        {
            out += QStringView(text).mid(from, at - from);
            out += m_values.at(int(index));
            from = k + 1;
        }
        else
        {
            out += QStringView(text).mid(from, at + 1 - from);
            from = at + 1;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}
