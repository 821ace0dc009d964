// Stateless wire helpers: byte scans, element bounds, header and path checks,
// version comparison and upload part boundaries.

#include "bw_wire.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace
{
// plain_component counts this in UTF-16 units, version_file_name in UTF-8 bytes.
const int max_name_length = 255;
}

const QByteArray& bw_wire::end_marker()
{
    static const QByteArray marker = QByteArrayLiteral("<bw_ed_end>");
    return marker;
}

const QByteArray& bw_wire::html_end()
{
    static const QByteArray marker = QByteArrayLiteral("</html>");
    return marker;
}

const QByteArray& bw_wire::msg_open()
{
    static const QByteArray tag = QByteArrayLiteral("<bw_msg>");
    return tag;
}

const QByteArray& bw_wire::msg_close()
{
    static const QByteArray tag = QByteArrayLiteral("</bw_msg>");
    return tag;
}

const QByteArray& bw_wire::cmd_open()
{
    static const QByteArray tag = QByteArrayLiteral("<cmd>");
    return tag;
}

const QByteArray& bw_wire::cmd_close()
{
    static const QByteArray tag = QByteArrayLiteral("</cmd>");
    return tag;
}

// The search runs on the pattern's first byte, "<", which cipher text never
// holds, so a long reply is passed over at memory speed.
int bw_wire::find_in(const QByteArray& data, const QByteArray& pattern, int from, int to)
{
    // Without this, pattern.at(0) below would read out of range.
    if (pattern.isEmpty())
        return -1;
    // A negative limit means the end of the data.
    if (to < 0 || to > data.size())
        to = data.size();
    const char* base = data.constData();
    const int n = pattern.size();
    int at = qMax(0, from);
    while (at + n <= to)
    {
        // Only starts where the whole pattern still fits before the limit are scanned, so memcmp
        // cannot read past it: with to 10, n 5 and at 2, that is 4 bytes, positions 2 to 5.
        const void* hit = std::memchr(base + at, pattern.at(0), size_t(to - n + 1 - at));
        if (!hit)
            return -1;
        const int pos = int(static_cast<const char*>(hit) - base);
        if (std::memcmp(base + pos, pattern.constData(), size_t(n)) == 0)
            return pos;
        at = pos + 1;
    }
    return -1;
}

// In "<cmd>ab</cmd>" the value spans 5 to 7 and the element 0 to 13, ends exclusive. On failure
// the value range is empty at begin and the element outputs are left untouched.
bool bw_wire::element_range(const QByteArray& data, int begin, int end, const QByteArray& open,
                            const QByteArray& close, int* value_begin, int* value_end, int* element_begin,
                            int* element_end)
{
    *value_begin = *value_end = begin;
    const int o = find_in(data, open, begin, end);
    if (o < 0)
        return false;
    // The search starts at begin, so a closing tag ahead of the opening one makes the call fail.
    // The test below also catches -1, a missing closing tag.
    const int c = find_in(data, close, begin, end);
    if (c < o + open.size())
        return false;
    *value_begin = o + open.size();
    *value_end = c;
    if (element_begin)
        *element_begin = o;
    if (element_end)
        *element_end = c + close.size();
    return true;
}

// Whitespace includes CR and LF, so an accepted value stays on one header line. An empty value
// passes.
bool bw_wire::fit_for_header(const QString& value)
{
    for (const QChar c : value)
    {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<')
            || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

bool bw_wire::usable_address(const QString& address)
{
    return !address.isEmpty() && fit_for_header(address) && !address.contains(QLatin1Char('/'));
}

bool bw_wire::plain_component(const QString& name)
{
    // The leading dot test also refuses "." and hidden names.
    if (name.isEmpty() || name.size() > max_name_length || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
    {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0
            || c.category() == QChar::Other_Control)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

// "$" would also match before a final line feed.
bool bw_wire::plain_id(const QString& id)
{
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9_-]{1,200}\\z"));
    return form.match(id).hasMatch();
}

bool bw_wire::version_file_name(const QString& name)
{
    static const int extension_length = 5;     // ".bwef"
    // Accented letters take two bytes each, so 130 of them pass plain_component but fail here at
    // 260 + 5.
    return plain_component(name) && name.toUtf8().size() + extension_length <= max_name_length;
}

bool bw_wire::database_folder_id(const QString& id)
{
    static const QRegularExpression form(QStringLiteral(
        "\\Adb-[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return form.match(id).hasMatch();
}

// Parts compare as numbers and missing ones count as 0: "1.10" is above "1.9", and "1.2" equals
// "1.2.0". A result of 0 means equal only while comparable is true; an empty version is not
// comparable.
int bw_wire::compare_versions(const QString& a, const QString& b, bool* comparable)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    *comparable = true;
    const int n = qMax(pa.size(), pb.size());
    int result = 0;
    for (int i = 0; i < n; ++i)
    {
        bool ok_a = true, ok_b = true;
        const qlonglong va = i < pa.size() ? pa.at(i).toLongLong(&ok_a) : 0;
        const qlonglong vb = i < pb.size() ? pb.at(i).toLongLong(&ok_b) : 0;
        if (!ok_a || !ok_b)
        {
            *comparable = false;
            return 0;
        }
        // The first difference decides, but the loop runs on so that a later part that is no
        // number still clears comparable.
        if (result == 0 && va != vb)
            result = va < vb ? -1 : 1;
    }
    return result;
}

// Moves a cut that would split a surrogate pair one unit forward, so a part can grow by one: with
// a pair at 1 and 2, position 2 becomes 3.
int bw_wire::part_boundary(const QString& text, int position)
{
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate())
        return position + 1;
    return position;
}
