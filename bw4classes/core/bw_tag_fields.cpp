/*
 * Notes where several elements stand in a text during one forward pass, then cuts out their values
 * on request. The constructor records only offsets into the object's own text, and the two readers
 * look them up by the key's place in the list. An element that never closes keeps value_end at -1
 * and so counts as missing.
 */
#include "bw_tag_fields.h"

namespace
{
// True when the characters from at hold the key followed by '>'.
bool name_at(const QChar* at, const QChar* end, QLatin1String key)
{
    // The '>' needs room too; without this the last comparison could read past the end.
    if (end - at <= key.size())
        return false;
    for (int i = 0; i < key.size(); ++i)
    {
        if (at[i] != QLatin1Char(key.at(i)))
            return false;
    }
    return at[key.size()] == QLatin1Char('>');
}
} // namespace

bw_tag_fields::bw_tag_fields(const QString& text, std::initializer_list<QLatin1String> keys)
    : text(text)
{
    for (const QLatin1String& key : keys)
        spans.append(span{key, -1, -1});
    // Only a '<' can start a tag: each one is matched against the keys still
    // open, so the text is crossed once however many elements are read.
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QStringView view(text);
    int pending = spans.size();
    for (qsizetype found = view.indexOf(QLatin1Char('<')); found >= 0 && pending > 0;
         found = view.indexOf(QLatin1Char('<'), found + 1))
    {
        const QChar* const at = begin + found;
        const int position = int(at - begin);
        const bool closing = at + 1 < end && at[1] == QLatin1Char('/');
        for (span& s : spans)
        {
            // A finished key is left alone, so later elements of the same name change nothing.
            if (s.value_end >= 0)
                continue;
            if (s.value_start < 0)
            {
                if (!closing && name_at(at + 1, end, s.key))
                    s.value_start = position + 2 + s.key.size();
            }
            else if (closing && position >= s.value_start && name_at(at + 2, end, s.key))
            {
                s.value_end = position;
                --pending;
            }
        }
    }
}

qint64 bw_tag_fields::number(int key, qint64 default_value) const
{
    if (key < 0 || key >= spans.size() || spans.at(key).value_end < 0)
        return default_value;
    const span& s = spans.at(key);
    bool ok = false;
    // Empty, non-numeric or overflowing text clears ok and yields the default.
    const qint64 read = text.midRef(s.value_start, s.value_end - s.value_start).toLongLong(&ok, 10);
    return ok ? read : default_value;
}

QString bw_tag_fields::value(int key) const
{
    if (key < 0 || key >= spans.size() || spans.at(key).value_end < 0)
        return QString();
    const span& s = spans.at(key);
    return text.mid(s.value_start, s.value_end - s.value_start);
}
