#include "bw_screen_file.h"

#include <QSet>
#include <QStringMatcher>
#include <QStringView>
#include <QVarLengthArray>
#include <QTextCodec>

#include <algorithm>
#include <climits>
#include <cstring>

#include "bw_encrypt.h"
#include "bw_tag_record.h"

const QString bw_screen_file::separator = QStringLiteral("qkixefru61966gp");

namespace
{

const QString object_prefix = QStringLiteral("bw_object");
const QString end_marker = QStringLiteral("</new_screen_data>");

// Which of the 256 first characters are id characters (1) or Base64 letters (2).
struct char_classes
{
    unsigned char of[256] = {};
    char_classes()
    {
        for (int c = 0; c < 256; ++c)
        {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            of[c] = static_cast<unsigned char>((alnum || c == '_' || c == '-' ? 1 : 0)
                                               | (alnum || c == '+' || c == '/' ? 2 : 0));
        }
    }
};
const char_classes classes;

inline bool id_char(QChar c)
{
    const ushort u = c.unicode();
    return u < 256 && (classes.of[u] & 1);
}

// Text of bytes that must be UTF-8 exactly; false on any invalid or cut sequence.
bool strict_utf8(const QByteArray& bytes, QString& text)
{
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Base64 exactly as the toolkit writes it: the alphabet, whole groups of
// four, "=" only as the last one or two characters.
bool strict_base64(const QByteArray& text)
{
    const int size = text.size();
    if (size % 4 != 0)
        return false;
    int padding = 0;
    if (size > 0 && text.at(size - 1) == '=')
        padding = size > 1 && text.at(size - 2) == '=' ? 2 : 1;
    const auto* c = reinterpret_cast<const unsigned char*>(text.constData());
    const int checked = size - padding;
    // Range tests rather than a table, in blocks of a fixed length, so the
    // compiler checks many bytes at once.
    auto bad = [](unsigned char ch) {
        return !(static_cast<unsigned char>(ch - 'A') < 26 || static_cast<unsigned char>(ch - 'a') < 26
                 || static_cast<unsigned char>(ch - '0') < 10 || ch == '+' || ch == '/');
    };
    constexpr int block = 64;
    int i = 0;
    for (; i + block <= checked; i += block)
    {
        unsigned char any = 0;
        for (int k = 0; k < block; ++k)
            any |= static_cast<unsigned char>(bad(c[i + k]));
        if (any)
            return false;
    }
    for (; i < checked; ++i)
        if (bad(c[i]))
            return false;
    return true;
}

// An order of names that is cheap to test: by length, then by characters.
inline int name_order(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar));
}

struct object_element
{
    int start = 0;          // "<"
    int value_start = 0;
    int value_end = 0;      // the closing tag's "<"
    int end = 0;            // past the closing tag
    QStringView name;       // within the scanned text
};

// The object elements of a text in order, an element inside another's value
// not counted. Closing tags are indexed first, so a text of many unclosed
// openings costs one pass, not one search each. The index is a sorted array
// of views into the text and the searches keep their tables, so a record
// costs no allocation per element.
QList<object_element> object_elements(const QString& text)
{
    static const QStringMatcher closing_tag(QStringLiteral("</") + object_prefix);
    static const QStringMatcher opening_tag(QLatin1Char('<') + object_prefix);
    struct closing
    {
        QStringView name;
        int at;
    };
    auto before = [](const closing& a, const closing& b) {
        const int order = name_order(a.name, b.name);
        return order != 0 ? order < 0 : a.at < b.at;
    };
    QList<object_element> result;
    const QChar* chars = text.constData();
    QVarLengthArray<closing, 64> closings;
    for (int at = closing_tag.indexIn(text); at >= 0; at = closing_tag.indexIn(text, at + 1))
    {
        const int close = text.indexOf(QLatin1Char('>'), at + 2);
        if (close < 0)
            break;
        closings.append({QStringView(chars + at + 2, close - at - 2), at});
    }
    if (closings.isEmpty())
        return result;
    std::sort(closings.begin(), closings.end(), before);
    int from = 0;
    for (int start = opening_tag.indexIn(text, from); start >= 0; start = opening_tag.indexIn(text, from))
    {
        const int close = text.indexOf(QLatin1Char('>'), start + 1);
        if (close < 0)
            break;
        const QStringView name(chars + start + 1, close - start - 1);
        from = start + 1;
        // The first closing of this name past the opening.
        const auto after = std::lower_bound(closings.cbegin(), closings.cend(), closing{name, close + 1}, before);
        if (after == closings.cend() || name_order(after->name, name) != 0)
            continue;
        object_element element;
        element.start = start;
        element.value_start = close + 1;
        element.value_end = after->at;
        element.end = after->at + name.size() + 3;
        element.name = name;
        result.append(element);
        from = element.end;
    }
    return result;
}

// Letters, digits, "_", "-", "." only, at least the shortest id long; read in place.
bool plain_id_view(QStringView id)
{
    if (id.size() < bw_screen_file::min_id_length)
        return false;
    for (QChar c : id)
        if (!id_char(c) && c != QLatin1Char('.'))
            return false;
    return true;
}

} // namespace

bool bw_screen_file::plain_id(const QString& id)
{
    return plain_id_view(id);
}

QString bw_screen_file::replace_ids(const QString& text, const QHash<QString, QString>& ids)
{
    return replace_ids(text, ids, QHash<QString, QString>());
}

QString bw_screen_file::replace_ids(const QString& text, const QHash<QString, QString>& first,
                                    const QHash<QString, QString>& second)
{
    int shortest = INT_MAX;
    int longest = 0;
    key_lengths(first, shortest, longest);
    key_lengths(second, shortest, longest);
    return replace_ids(text, first, second, shortest, longest);
}

void bw_screen_file::key_lengths(const QHash<QString, QString>& ids, int& shortest, int& longest)
{
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
    {
        shortest = qMin(shortest, it.key().size());
        longest = qMax(longest, it.key().size());
    }
}

QString bw_screen_file::replace_ids(const QString& text, const QHash<QString, QString>& first,
                                    const QHash<QString, QString>& second, int shortest, int longest)
{
    if (first.isEmpty() && second.isEmpty())
        return text;
    const QChar* chars = text.constData();
    const int size = text.size();
    // Runs of a length no key has are passed over without a lookup; the key
    // looked up borrows the text's characters, so a lookup allocates nothing.
    QString key;
    auto lookup = [&](int from, int length) -> const QString* {
        if (length < shortest || length > longest)
            return nullptr;
        key.setRawData(chars + from, length);
        auto it = first.constFind(key);
        if (it == first.constEnd())
        {
            it = second.constFind(key);
            if (it == second.constEnd())
                return nullptr;
        }
        return &*it;
    };

    QString result;
    int copied = 0;
    int i = 0;
    while (i < size)
    {
        while (i < size && !id_char(chars[i]))
            ++i;
        if (i == size)
            break;
        // A run of id characters, and the longer runs that dots join to it:
        // the longest one that is a key wins.
        int run_end = i + 1;
        while (run_end < size && id_char(chars[run_end]))
            ++run_end;
        const QString* found = nullptr;
        int matched = -1;
        if (run_end + 1 < size && chars[run_end] == QLatin1Char('.') && id_char(chars[run_end + 1]))
        {
            QVarLengthArray<int, 4> ends;
            ends.append(run_end);
            int end = run_end;
            while (end + 1 < size && chars[end] == QLatin1Char('.') && id_char(chars[end + 1]))
            {
                ++end;
                while (end < size && id_char(chars[end]))
                    ++end;
                ends.append(end);
            }
            for (int k = ends.size() - 1; k >= 0 && !found; --k)
                if ((found = lookup(i, ends[k] - i)))
                    matched = ends[k];
        }
        else if ((found = lookup(i, run_end - i)))
            matched = run_end;
        if (found)
        {
            if (copied == 0)
                result.reserve(size + size / 8);
            result.append(chars + copied, i - copied);
            result.append(*found);
            copied = matched;
            i = matched;
        }
        else
            i = run_end;
    }
    if (copied == 0)
        return text;
    result.append(chars + copied, size - copied);
    return result;
}

QStringList bw_screen_file::object_names(const QString& text)
{
    QStringList names;
    QSet<QStringView> seen;
    for (const object_element& element : object_elements(text))
        if (!seen.contains(element.name))
        {
            seen.insert(element.name);
            names << element.name.toString();
        }
    return names;
}

QString bw_screen_file::renew_object_ids(const QString& text)
{
    QHash<QString, QString> ids;
    for (const QString& name : object_names(text))
        ids.insert(name, bw_tag_record::unique_id(object_prefix));
    return replace_ids(text, ids);
}

QString bw_screen_file::check_records(const QStringList& records)
{
    if (records.size() > max_records)
        return QStringLiteral("too_many_records");
    QSet<QString> ids;
    for (const QString& record : records)
    {
        if (record.contains(end_marker))
            return QStringLiteral("end_marker");
        const QString bwid = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        if (bwid.isEmpty())
            continue;
        if (!plain_id(bwid) || ids.contains(bwid))
            return QStringLiteral("bad_id");
        ids.insert(bwid);
        // Every element's name, a repeated one again: cheaper than copying each
        // name once.
        for (const object_element& element : object_elements(record))
            if (!plain_id_view(element.name))
                return QStringLiteral("bad_id");
    }
    if (ids.isEmpty())
        return QStringLiteral("no_records");
    return QString();
}

QStringList bw_screen_file::read_export(const QByteArray& bytes, bw_encrypt& cipher, QString& reason)
{
    reason.clear();
    if (bytes.size() > max_file_bytes)
    {
        reason = QStringLiteral("too_large");
        return {};
    }
    // The cipher reads its outer Base64 leniently; a cut or spoilt file must
    // not pass as a shorter one, so that layer is checked strictly here.
    const QByteArray stored = bytes.trimmed();
    if (!strict_base64(stored))
    {
        reason = QStringLiteral("not_enciphered");
        return {};
    }
    if (cipher.not_initialized)
        cipher.initialize();
    bool ok = false;
    const QByteArray plain = stored.isEmpty() ? QByteArray() : cipher.decrypt(stored, &ok);
    if (stored.isEmpty())
        ok = true;
    if (!ok)
    {
        reason = QStringLiteral("not_enciphered");
        return {};
    }
    QString text;
    if (!strict_utf8(plain, text))
    {
        reason = QStringLiteral("not_utf8");
        return {};
    }
    const QStringList records = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    reason = check_records(records);
    return reason.isEmpty() ? records : QStringList();
}

QStringList bw_screen_file::read_old_format(const QByteArray& bytes, int scramble_offset, QString& reason)
{
    reason.clear();
    if (bytes.size() > max_file_bytes)
    {
        reason = QStringLiteral("too_large");
        return {};
    }
    QByteArray base64 = bytes;
    base64.replace('\r', QByteArray()).replace('\n', QByteArray());
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
    {
        reason = QStringLiteral("not_enciphered");
        return {};
    }
    QString scrambled;
    if (!strict_utf8(decoded.decoded, scrambled))
    {
        reason = QStringLiteral("not_utf8");
        return {};
    }
    const QStringList records =
        unscramble(scrambled, scramble_offset).split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    reason = check_records(records);
    return reason.isEmpty() ? records : QStringList();
}

QByteArray bw_screen_file::write_export(const QStringList& records, bw_encrypt& cipher, QString& reason)
{
    reason = check_records(records);
    if (!reason.isEmpty())
        return {};
    if (cipher.not_initialized)
        cipher.initialize();
    const QByteArray bytes = cipher.encrypt_text(records.join(separator)).toUtf8();
    if (bytes.size() > max_file_bytes)
    {
        reason = QStringLiteral("too_large");
        return {};
    }
    return bytes;
}

QString bw_screen_file::unscramble(const QString& text, int offset)
{
    QString plain;
    if (text.size() > 1)
    {
        plain.resize(text.size() - 1);
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = QChar(ushort((text.at(i).unicode() + offset) & 0xFF));
    }
    plain.replace(QStringLiteral("<style>0</style>\n\t<style>1</style>"), QStringLiteral("<style>0</style>"));
    plain.replace(QStringLiteral("<bwml>0<bws>0<bws>M</bwml>"), QStringLiteral("<bwml>14<bws>0<bws>M</bwml>"));
    return plain;
}

QString bw_screen_file::convert_old_text(QString text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : qAsConst(text))
    {
        switch (c.unicode())
        {
        case 0x2018: case 0x2019: case 0x201B: c = QLatin1Char('\''); break;
        case 0x201C: case 0x201D: case 0x201F: c = QLatin1Char('"'); break;
        case 0x201A: case 0x201E: c = QLatin1Char(','); break;
        case '\t': case '\n': case '\r': continue;
        default: break;
        }
        if (c == QLatin1Char(' ') && result.endsWith(QLatin1Char(' ')))
            continue;
        result.append(c);
    }
    return result;
}

namespace
{

// The old-format objects of a record with their texts converted.
void convert_old_objects(bw_tag_record& record)
{
    constexpr int max_objects = 500;
    const QString objects = record.get_tag(QStringLiteral("object_list"));
    const QList<object_element> elements = object_elements(objects);
    QString rebuilt;
    rebuilt.reserve(objects.size());
    int copied = 0;
    int count = 0;
    for (const object_element& element : elements)
    {
        if (count++ >= max_objects)
            break;
        bw_tag_record object(objects.mid(element.value_start, element.value_end - element.value_start));
        const QString text = object.get_tag(QStringLiteral("bwml"));
        if (text.isEmpty())
            continue;
        object.set_tag(QStringLiteral("bwml"), bw_screen_file::convert_old_text(text));
        rebuilt.append(objects.midRef(copied, element.value_start - copied));
        rebuilt.append(object.data);
        copied = element.value_end;
    }
    if (copied == 0)
        return;
    rebuilt.append(objects.midRef(copied));
    record.set_tag(QStringLiteral("object_list"), rebuilt);
}

// The record's old-format categories added to the entries collected so far.
void collect_categories(bw_tag_record& record, const QString& id, QStringList& entries)
{
    const bw_tag_record categories(record.take_tag(QStringLiteral("export_categories")));
    qint64 position = 0;
    for (int n = 0; n < bw_screen_file::max_categories; ++n)
    {
        const QString name = categories.read_tag_at(QStringLiteral("cat"), position);
        if (name.isEmpty())
            break;
        const QString marker = QStringLiteral("<cat>") + name + QStringLiteral("</cat>");
        const QString screen = QStringLiteral("<s>") + id + QStringLiteral("</s>");
        bool joined = false;
        for (QString& entry : entries)
            if (entry.contains(marker))
            {
                entry += screen;
                joined = true;
                break;
            }
        if (!joined)
            entries << marker + screen;
    }
}

// Sets the element so that it reads back as set: an unclosed opening tag left
// before it (from an element taken out) would read as its start, up to its
// closing tag, so such a tag is taken out of the text.
void set_exactly(bw_tag_record& record, const QString& key, const QString& value)
{
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    record.set_tag(key, value);
    while (record.get_tag(key) != value)
    {
        const int at = record.data.indexOf(open);
        if (at < 0)
            break;
        record.data.remove(at, open.size());
        record.set_tag(key, value);
    }
}

} // namespace

bw_screen_file::prepared bw_screen_file::prepare(const QStringList& records, const QString& content_id,
                                                 const QStringList& taken_names, const QString& number_prefix,
                                                 bool convert)
{
    prepared result;
    // Every screen's old id to its new one, so references between the
    // records follow in one pass over each.
    QHash<QString, QString> screen_ids;
    QStringList old_ids;
    for (const QString& record : records)
    {
        const QString bwid = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        old_ids << bwid;
        if (!bwid.isEmpty() && !screen_ids.contains(bwid))
            screen_ids.insert(bwid, bw_tag_record::unique_id(QStringLiteral("screen")));
    }
    const QSet<QString> taken(taken_names.cbegin(), taken_names.cend());
    int screen_shortest = INT_MAX;
    int screen_longest = 0;
    key_lengths(screen_ids, screen_shortest, screen_longest);
    for (int i = 0; i < records.size(); ++i)
    {
        if (old_ids.at(i).isEmpty())
            continue;
        const QString id = screen_ids.value(old_ids.at(i));
        // The objects' new ids in the same pass as the screens'.
        QHash<QString, QString> object_ids;
        for (const QString& name : object_names(records.at(i)))
            object_ids.insert(name, bw_tag_record::unique_id(object_prefix));
        int shortest = screen_shortest;
        int longest = screen_longest;
        key_lengths(object_ids, shortest, longest);
        bw_tag_record record(replace_ids(records.at(i), object_ids, screen_ids, shortest, longest));
        if (convert)
        {
            convert_old_objects(record);
            collect_categories(record, id, result.categories);
        }
        // Set last: taking an unclosed element out above may take these with it.
        set_exactly(record, QStringLiteral("bwid"), id);
        set_exactly(record, QStringLiteral("content_id"), content_id);
        if (taken.contains(record.get_tag(QStringLiteral("screen_id"))))
            record.set_tag(QStringLiteral("screen_id"),
                           number_prefix + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        result.records << record.data;
        result.ids << id;
    }
    return result;
}

bw_screen_file::category_merge bw_screen_file::merge_categories(const QStringList& entries,
                                                                const bw_tag_record& content_record)
{
    category_merge merge;
    merge.cat_list = content_record.get_tag_list_skip_empty(QStringLiteral("bwcats.cat_list"), QStringLiteral(","));
    // Id and record of each category known, the content's first.
    QList<QPair<QString, bw_tag_record>> known;
    for (const QString& id : qAsConst(merge.cat_list))
        known.append({id, bw_tag_record(content_record.get_tag(QStringLiteral("bwcats.") + id))});
    for (const QString& entry_text : entries)
    {
        bw_tag_record entry(entry_text);
        QString name = entry.get_tag(QStringLiteral("cat"));
        qint64 force = 0;
        if (name.contains(QLatin1Char('(')))
        {
            bw_tag_record named(name.replace(QLatin1Char('('), QStringLiteral("<cat_force_number>"))
                                    .replace(QLatin1Char(')'), QStringLiteral("</cat_force_number>")));
            force = named.get_tag_int(QStringLiteral("cat_force_number"));
            named.remove_tag(QStringLiteral("cat_force_number"));
            name = named.data;
        }
        name = name.trimmed();
        QStringList screens;
        qint64 position = 0;
        for (int n = 0; n < 1000; ++n)
        {
            const QString s = entry.read_tag_at(QStringLiteral("s"), position);
            if (s.isEmpty())
                break;
            if (!screens.contains(s))
                screens << s;
        }
        auto existing = std::find_if(known.begin(), known.end(), [&](const QPair<QString, bw_tag_record>& category) {
            return category.second.get_tag(QStringLiteral("cat_name")) == name;
        });
        if (existing != known.end())
        {
            QStringList s_list = existing->second.get_tag_list_skip_empty(QStringLiteral("s_list"), QStringLiteral(","));
            for (const QString& s : qAsConst(screens))
                if (!s_list.contains(s))
                    s_list << s;
            existing->second.set_tag(QStringLiteral("s_list"), s_list.join(QLatin1Char(',')));
            merge.changes.append({QStringLiteral("bwcats.") + existing->first + QStringLiteral(".s_list"),
                                  s_list.join(QLatin1Char(','))});
            continue;
        }
        const QString id = bw_tag_record::unique_id(QStringLiteral("cat"));
        const QString record = QStringLiteral("<cat_name>") + name + QStringLiteral("</cat_name><force>")
                               + QString::number(force) + QStringLiteral("</force><cat_type>0</cat_type><s_list>")
                               + screens.join(QLatin1Char(',')) + QStringLiteral("</s_list><text></text>");
        merge.changes.append({QStringLiteral("bwcats.") + id, record});
        known.append({id, bw_tag_record(record)});
        merge.cat_list << id;
        merge.added = true;
    }
    return merge;
}
