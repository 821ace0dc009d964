#include "bw_screen_file.h"

#include <QSet>
#include <QStringView>
#include <QTextCodec>
#include <QVarLengthArray>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "bw_encrypt.h"
#include "bw_tag_record.h"

const QString bw_screen_file::separator = QStringLiteral("qkixefru61966gp");

namespace
{

const QString object_prefix = QStringLiteral("bw_object");
const QString end_marker = QStringLiteral("</new_screen_data>");

// Which of the 256 first characters are id characters (1), Base64 letters
// (2), or id characters or "." (4).
struct char_classes
{
    unsigned char of[256] = {};
    char_classes()
    {
        for (int c = 0; c < 256; ++c)
        {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            const bool id = alnum || c == '_' || c == '-';
            of[c] = static_cast<unsigned char>((id ? 1 : 0) | (alnum || c == '+' || c == '/' ? 2 : 0)
                                               | (id || c == '.' ? 4 : 0));
        }
    }
};
const char_classes classes;

inline bool id_char(QChar c)
{
    const ushort u = c.unicode();
    return u < 256 && (classes.of[u] & 1);
}

// An id character or a dot: what the runs that may be ids are made of.
inline bool joined_char(QChar c)
{
    const ushort u = c.unicode();
    return u < 256 && (classes.of[u] & 4);
}

// Bit k set when the character at from + k is an id character or a dot, for
// the 64 from there (none past the end). Tests rather than a table, so the
// compiler tests many characters at once.
quint64 joined_mask(const QChar* chars, int size, int from)
{
    if (from >= size)
        return 0;
    const int count = qMin(64, size - from);
    unsigned char joined[64] = {};
    const char16_t* c = reinterpret_cast<const char16_t*>(chars + from);
    // Letters; "-", ".", "/" and digits, less "/"; "_". Written so that no
    // two tests read the same value: the compiler would join them into one
    // bit test, which it cannot do for many characters at once.
    auto test = [](char16_t u) {
        const quint16 letter = quint16((u | 0x20) - 'a');
        const quint16 digit = quint16(u - '-');
        const quint16 under = quint16(u ^ '_');
        return static_cast<unsigned char>((letter < 26) | ((digit < 13) & (digit != 2)) | (under == 0));
    };
    if (count == 64)
        for (int k = 0; k < 64; ++k)
            joined[k] = test(c[k]);
    else
        for (int k = 0; k < count; ++k)
            joined[k] = test(c[k]);
    // Eight flags of 0 or 1 to eight bits: each lands on its own bit of the top byte.
    quint64 mask = 0;
    for (int k = 0; k < 8; ++k)
    {
        const quint64 eight = qFromLittleEndian<quint64>(joined + 8 * k);
        mask |= ((eight * 0x0102040810204080ULL) >> 56) << (8 * k);
    }
    return mask;
}

// The bits of low where a run of at least length (1 to 64) set bits starts,
// high holding the 64 bits that follow low.
quint64 run_starts(quint64 low, quint64 high, int length)
{
    for (int run = 1; run < length;)
    {
        const int shift = qMin(run, length - run);
        low &= (low >> shift) | (high << (64 - shift));
        high &= high >> shift;
        run += shift;
    }
    return low;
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

// A hash of an id's text, four characters at a time: the toolkit's hash of a
// text takes a multiplication for every character, and an import looks up
// every run of text that could be an id.
inline uint id_hash(QStringView id)
{
    constexpr quint64 odd = 0x9E3779B97F4A7C15ULL;
    const char* bytes = reinterpret_cast<const char*>(id.data());
    const int size = int(id.size()) * int(sizeof(QChar));
    quint64 hash = quint64(size) * odd;
    int at = 0;
    for (; at + 8 <= size; at += 8)
    {
        hash = (hash ^ qFromUnaligned<quint64>(bytes + at)) * odd;
        hash ^= hash >> 29;
    }
    quint64 last = 0;
    for (int k = at; k < size; ++k)
        last = last << 8 | static_cast<unsigned char>(bytes[k]);
    hash = (hash ^ last) * odd;
    return uint(hash ^ (hash >> 32));
}

// An order of names that is cheap to test: by length, then by characters
// from the last, as ids of one kind share their start and differ at the end.
inline int name_order(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

struct object_element
{
    int start = 0;          // "<"
    int value_start = 0;
    int value_end = 0;      // the closing tag's "<"
    int end = 0;            // past the closing tag
    QStringView name;       // within the scanned text
    uint hash = 0;          // id_hash of the name
};

struct closing
{
    QStringView name;
    int at;         // the closing tag's "<"
    uint hash;      // id_hash of the name
};

// By hash first, so that a search of many closings seldom reads the names,
// which lie all over the text.
inline bool closing_before(const closing& a, const closing& b)
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    const int order = name_order(a.name, b.name);
    return order != 0 ? order < 0 : a.at < b.at;
}

// The characters of a view as a text, not copied: a text's search for one
// character is a vector scan, a view's a general string search.
inline QString in_place(QStringView view)
{
    return QString::fromRawData(view.data(), int(view.size()));
}

// The first ">" of a text at or past a position, for searches that go
// forward through it: the last one found answers every search up to it, and
// a tag's ">" is near, so the first characters are read one by one before
// the toolkit's vector scan.
class tag_ends
{
public:
    explicit tag_ends(const QString& text) : text(text) {}

    int from(int position)
    {
        if (searched >= 0 && position >= searched && (found < 0 || found >= position))
            return found;
        searched = position;
        const QChar* chars = text.constData();
        const int near_end = qMin(text.size(), position + 32);
        for (int i = position; i < near_end; ++i)
            if (chars[i] == QLatin1Char('>'))
                return found = i;
        return found = near_end < text.size() ? text.indexOf(QLatin1Char('>'), near_end) : -1;
    }

private:
    const QString& text;
    int searched = -1;
    int found = -1;
};

// True when the text holds what at the position.
inline bool holds_at(const QString& text, int at, const QString& what)
{
    return at >= 0 && at <= text.size() - what.size()
           && std::equal(what.cbegin(), what.cend(), text.constData() + at);
}

// The first occurrence of what at or past from, or -1. Found from its first
// character by the toolkit's vector scan for one character: a general
// string search reads more of a tagged text.
int find_from_first(const QString& text, const QString& what, int from)
{
    for (int at = text.indexOf(what.at(0), from); at >= 0; at = text.indexOf(what.at(0), at + 1))
        if (holds_at(text, at, what))
            return at;
    return -1;
}

// The tags of a text that a check asks about: where the object elements
// open, their closing tags, and whether the end marker is there. Both names
// hold a "_", rare in a record, so one vector scan for it finds them all. A
// closing tag with no ">" after it ends the object tags: no tag after it has
// one either.
struct found_tags
{
    QVarLengthArray<int, 64> openings;
    QVarLengthArray<closing, 64> closings;
    bool has_end_marker = false;

    explicit found_tags(QStringView view)
    {
        static const int name_underscore = object_prefix.indexOf(QLatin1Char('_'));
        static const int marker_underscore = end_marker.indexOf(QLatin1Char('_'));
        const QString text = in_place(view);
        const QChar* chars = text.constData();
        tag_ends ends(text);
        bool closed = true;
        for (int u = text.indexOf(QLatin1Char('_')); u >= 0 && (closed || !has_end_marker);
             u = text.indexOf(QLatin1Char('_'), u + 1))
        {
            if (!has_end_marker && holds_at(text, u - marker_underscore, end_marker))
                has_end_marker = true;
            const int at = u - name_underscore;
            if (!closed || !holds_at(text, at, object_prefix))
                continue;
            if (at >= 1 && chars[at - 1] == QLatin1Char('<'))
                openings.append(at - 1);
            else if (at >= 2 && chars[at - 1] == QLatin1Char('/') && chars[at - 2] == QLatin1Char('<'))
            {
                const int close = ends.from(at);
                if (close < 0)
                    closed = false;
                else
                {
                    const QStringView name(chars + at, close - at);
                    closings.append({name, at - 2, id_hash(name)});
                }
            }
        }
    }
};

// The object elements of a text in order, an element inside another's value
// not counted. Closing tags are indexed first, so a text of many unclosed
// openings costs one pass, not one search each. The index is a sorted array
// of views into the text, so a record costs no allocation per element.
QVector<object_element> object_elements(QStringView view, found_tags& tags)
{
    QVector<object_element> result;
    if (tags.closings.isEmpty())
        return result;
    const QString text = in_place(view);
    const QChar* chars = text.constData();
    tag_ends ends(text);
    std::sort(tags.closings.begin(), tags.closings.end(), closing_before);
    int from = 0;
    for (const int start : tags.openings)
    {
        if (start < from)
            continue;
        const int close = ends.from(start + 1);
        if (close < 0)
            break;
        const QStringView name(chars + start + 1, close - start - 1);
        const uint hash = id_hash(name);
        // The first closing of this name past the opening.
        const auto after = std::lower_bound(tags.closings.cbegin(), tags.closings.cend(),
                                            closing{name, close + 1, hash}, closing_before);
        if (after == tags.closings.cend() || after->hash != hash || name_order(after->name, name) != 0)
            continue;
        object_element element;
        element.start = start;
        element.value_start = close + 1;
        element.value_end = after->at;
        element.end = after->at + int(name.size()) + 3;
        element.name = name;
        element.hash = hash;
        result.append(element);
        from = element.end;
    }
    return result;
}

QVector<object_element> object_elements(QStringView text)
{
    found_tags tags(text);
    return object_elements(text, tags);
}

// Runs of letters, digits, "_" and "-" joined by single dots, at least the
// shortest id long; read in place. Only such ids are found whole when new
// ones take their place: a dot at either end or next to another would leave
// the old id in the screen.
bool plain_id_view(QStringView id)
{
    if (id.size() < bw_screen_file::min_id_length)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i)
        if (!id_char(id[i])
            && (id[i] != QLatin1Char('.') || i == 0 || i == id.size() - 1 || !id_char(id[i - 1])
                || !id_char(id[i + 1])))
            return false;
    return true;
}

// Ids read from a file with their new ones, looked up by a view of the old
// id's text. Open addressing in one array, so that a record's table is
// cleared and filled again without freeing anything.
class id_table
{
public:
    int shortest = INT_MAX;
    int longest = 0;

    // Empty, with room for count ids.
    void reset(int count)
    {
        int size = 16;
        while (size < 2 * count)
            size *= 2;
        buckets.assign(size, -1);
        entries.clear();
        shortest = INT_MAX;
        longest = 0;
    }

    // The id with the new one that new_id() gives, unless it is there
    // already; hash is id_hash of it.
    template <typename Make>
    void add(QStringView old_id, uint hash, const Make& new_id)
    {
        if (find(old_id, hash))
            return;
        int slot = int(hash & uint(buckets.size() - 1));
        while (buckets[slot] >= 0)
            slot = (slot + 1) & (int(buckets.size()) - 1);
        buckets[slot] = int(entries.size());
        entries.push_back({old_id, hash, new_id()});
        shortest = qMin(shortest, int(old_id.size()));
        longest = qMax(longest, int(old_id.size()));
    }

    // The new id of an old one, hash being id_hash of it; nullptr when not there.
    const QString* find(QStringView old_id, uint hash) const
    {
        for (int slot = int(hash & uint(buckets.size() - 1)); buckets[slot] >= 0;
             slot = (slot + 1) & (int(buckets.size()) - 1))
        {
            const entry& e = entries[buckets[slot]];
            if (e.hash == hash && e.old_id.size() == old_id.size()
                && std::memcmp(e.old_id.data(), old_id.data(), size_t(old_id.size()) * sizeof(QChar)) == 0)
                return &e.new_id;
        }
        return nullptr;
    }

private:
    struct entry
    {
        QStringView old_id;
        uint hash;
        QString new_id;
    };
    std::vector<entry> entries;
    std::vector<int> buckets;
};

// The text with every whole occurrence of a key replaced by its value, as
// replace_ids describes; lookup gives a run's value or nullptr, and keys are
// from shortest to longest characters long.
template <typename Lookup>
bool replace_runs(QStringView text, int shortest, int longest, const Lookup& lookup, QString& result)
{
    const QChar* chars = text.data();
    const int size = int(text.size());
    // The matches are gathered first and the result written once at its
    // size: growing it as it is written costs a copy of the text.
    struct match
    {
        int from;
        int to;
        const QString* value;
    };
    QVarLengthArray<match, 128> matches;
    auto fits = [&](int length) { return length >= shortest && length <= longest; };
    // The runs between from and to, a stretch of id characters and dots.
    auto replace_in = [&](int i, const int to) {
        // Mostly a stretch holds no dot and is one run, the whole of it.
        bool dotted = false;
        for (int k = i; k < to; ++k)
            dotted |= chars[k] == QLatin1Char('.');
        if (!dotted)
        {
            if (const QString* found = fits(to - i) ? lookup(QStringView(chars + i, to - i)) : nullptr)
                matches.append({i, to, found});
            return;
        }
        while (i < to)
        {
            while (i < to && !id_char(chars[i]))
                ++i;
            if (i == to)
                break;
            // A run of id characters, and the longer runs that dots join to
            // it: the longest one that is a key wins.
            int run_end = i + 1;
            while (run_end < to && id_char(chars[run_end]))
                ++run_end;
            const QString* found = nullptr;
            int matched = -1;
            if (run_end + 1 < to && chars[run_end] == QLatin1Char('.') && id_char(chars[run_end + 1]))
            {
                QVarLengthArray<int, 4> ends;
                ends.append(run_end);
                int end = run_end;
                while (end + 1 < to && chars[end] == QLatin1Char('.') && id_char(chars[end + 1]))
                {
                    ++end;
                    while (end < to && id_char(chars[end]))
                        ++end;
                    ends.append(end);
                }
                for (int k = ends.size() - 1; k >= 0 && !found; --k)
                    if (fits(ends[k] - i) && (found = lookup(QStringView(chars + i, ends[k] - i))))
                        matched = ends[k];
            }
            else if (fits(run_end - i) && (found = lookup(QStringView(chars + i, run_end - i))))
                matched = run_end;
            if (found)
            {
                matches.append({i, matched, found});
                i = matched;
            }
            else
                i = run_end;
        }
    };
    // A key lies within one stretch of id characters and dots, so a stretch
    // shorter than the shortest key holds none. The text is read in blocks of
    // 64 characters as bit masks of such characters, and a block where no
    // long enough stretch starts is passed over as a whole.
    const int step = qMax(shortest, 1);
    const int filter = qMin(step, 64);
    int done = 0;
    quint64 next = joined_mask(chars, size, 0);
    for (int block = 0; block < size; block += 64)
    {
        const quint64 current = next;
        next = joined_mask(chars, size, block + 64);
        quint64 starts = run_starts(current, next, filter);
        if (done > block)
            starts = done - block >= 64 ? 0 : starts & (~quint64(0) << (done - block));
        while (starts)
        {
            const int probe = block + int(qCountTrailingZeroBits(starts));
            int from = probe;
            while (from > done && joined_char(chars[from - 1]))
                --from;
            int to = probe + filter;
            while (to < size && joined_char(chars[to]))
                ++to;
            if (to - from >= shortest)
                replace_in(from, to);
            done = to;
            starts = done - block >= 64 ? 0 : starts & (~quint64(0) << (done - block));
        }
    }
    if (matches.isEmpty())
        return false;
    int length = size;
    for (const match& m : matches)
        length += m.value->size() - (m.to - m.from);
    result.resize(length);
    QChar* out = result.data();
    int copied = 0;
    for (const match& m : matches)
    {
        out = std::copy(chars + copied, chars + m.from, out);
        out = std::copy(m.value->cbegin(), m.value->cend(), out);
        copied = m.to;
    }
    std::copy(chars + copied, chars + size, out);
    return true;
}

// The text with every whole occurrence of an id of the table replaced by its
// new one; the text itself when none is there.
QString replace_from(const id_table& ids, const QString& text)
{
    QString result;
    auto lookup = [&ids](QStringView run) { return ids.find(run, id_hash(run)); };
    return replace_runs(text, ids.shortest, ids.longest, lookup, result) ? result : text;
}

// Reads a record into found: its bwid and its object elements' names. With
// check, the fault that refuses it, as check_records names it; ids are the
// bwids met so far.
QString scan_record(bw_screen_file::checked& found, QStringView record, bool check, QSet<QString>& ids)
{
    found.records.append(record);
    found.names_from.append(found.names.size());
    found_tags tags(record);
    if (check && tags.has_end_marker)
        return QStringLiteral("end_marker");
    // Read in place: the record's characters are not copied.
    const QString bwid = bw_tag_record(in_place(record)).get_tag(QStringLiteral("bwid"));
    found.bwids << bwid;
    if (bwid.isEmpty())
        return QString();
    if (check)
    {
        if (!bw_screen_file::plain_id(bwid) || ids.contains(bwid))
            return QStringLiteral("bad_id");
        ids.insert(bwid);
    }
    // Every element's name, a repeated one again: cheaper than a set of them
    // here, and preparing skips the repeats as it meets them. Their hashes,
    // taken while the record is in the cache, go with them.
    for (const object_element& element : object_elements(record, tags))
    {
        if (check && !plain_id_view(element.name))
            return QStringLiteral("bad_id");
        found.names.append(element.name);
        found.name_hashes.append(element.hash);
    }
    return QString();
}

// Records held elsewhere, read into found; with check, the first fault.
QString scan_list(bw_screen_file::checked& found, const QStringList& records, bool check)
{
    if (check && records.size() > bw_screen_file::max_records)
        return QStringLiteral("too_many_records");
    found.texts = records;
    QSet<QString> ids;
    for (const QString& record : qAsConst(found.texts))
    {
        const QString fault = scan_record(found, record, check, ids);
        if (!fault.isEmpty())
            return fault;
    }
    found.names_from.append(found.names.size());
    if (check && ids.isEmpty())
        return QStringLiteral("no_records");
    return QString();
}

// The records of a file's text, between separators, checked into found as
// they are split off, while each is still in the cache: the faults named as
// check_records names them, too many records before any other.
QString scan_text(bw_screen_file::checked& found, const QString& text, Qt::SplitBehavior empty_parts)
{
    const QString& separator = bw_screen_file::separator;
    found.texts << text;
    const QChar* chars = found.texts.constFirst().constData();
    QSet<QString> ids;
    QString fault;
    for (int from = 0;;)
    {
        const int at = find_from_first(text, separator, from);
        const int end = at < 0 ? text.size() : at;
        if (empty_parts == Qt::KeepEmptyParts || end > from)
        {
            if (found.records.size() == bw_screen_file::max_records)
                return QStringLiteral("too_many_records");
            if (fault.isEmpty())
                fault = scan_record(found, QStringView(chars + from, end - from), true, ids);
            else
                found.records.append(QStringView());
        }
        if (at < 0)
            break;
        from = at + bw_screen_file::separator.size();
    }
    found.names_from.append(found.names.size());
    if (!fault.isEmpty())
        return fault;
    if (ids.isEmpty())
        return QStringLiteral("no_records");
    return QString();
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
    if (first.isEmpty() && second.isEmpty())
        return text;
    // One table, the first map's keys in it first so that they win.
    id_table ids;
    ids.reset(first.size() + second.size());
    for (const QHash<QString, QString>* map : {&first, &second})
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            ids.add(it.key(), id_hash(it.key()), [&it]() { return it.value(); });
    return replace_from(ids, text);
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
    found_tags tags(text);
    const QVector<object_element> elements = object_elements(text, tags);
    id_table ids;
    ids.reset(elements.size());
    for (const object_element& element : elements)
        ids.add(element.name, element.hash, []() { return bw_tag_record::unique_id(object_prefix); });
    return replace_from(ids, text);
}

QString bw_screen_file::check_records(const QStringList& records)
{
    checked found;
    return scan_list(found, records, true);
}

bw_screen_file::checked bw_screen_file::check_export(const QByteArray& bytes, bw_encrypt& cipher, QString& reason)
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
    // The records stay views into the one text: they are copied once, when
    // their ids are replaced.
    checked found;
    reason = scan_text(found, text, Qt::KeepEmptyParts);
    return reason.isEmpty() ? found : checked();
}

QStringList bw_screen_file::read_export(const QByteArray& bytes, bw_encrypt& cipher, QString& reason)
{
    return check_export(bytes, cipher, reason).record_list();
}

QStringList bw_screen_file::checked::record_list() const
{
    QStringList list;
    list.reserve(records.size());
    for (const QStringView record : records)
        list << record.toString();
    return list;
}

bw_screen_file::checked bw_screen_file::check_old_format(const QByteArray& bytes, int scramble_offset,
                                                         QString& reason)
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
    checked found;
    reason = scan_text(found, unscramble(scrambled, scramble_offset), Qt::SkipEmptyParts);
    return reason.isEmpty() ? found : checked();
}

QStringList bw_screen_file::read_old_format(const QByteArray& bytes, int scramble_offset, QString& reason)
{
    return check_old_format(bytes, scramble_offset, reason).record_list();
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
    const QVector<object_element> elements = object_elements(objects);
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
    // Mostly the ids replaced have set it already.
    if (!value.isEmpty() && record.get_tag(key) == value)
        return;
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
    checked found;
    scan_list(found, records, false);
    return prepare(found, content_id, taken_names, number_prefix, convert);
}

bw_screen_file::prepared bw_screen_file::prepare(const checked& found, const QString& content_id,
                                                 const QStringList& taken_names, const QString& number_prefix,
                                                 bool convert)
{
    prepared result;
    const QVector<QStringView>& records = found.records;
    // Every screen's old id to its new one, so references between the
    // records follow in one pass over each.
    id_table screen_ids;
    screen_ids.reset(records.size());
    for (const QString& bwid : found.bwids)
        if (!bwid.isEmpty())
            screen_ids.add(bwid, id_hash(bwid), []() { return bw_tag_record::unique_id(QStringLiteral("screen")); });
    // Names given in this paste are taken too, so no two screens share one.
    QSet<QString> taken(taken_names.cbegin(), taken_names.cend());
    result.records.reserve(records.size());
    result.ids.reserve(records.size());
    id_table object_ids;
    for (int i = 0; i < records.size(); ++i)
    {
        const QString& old_id = found.bwids.at(i);
        if (old_id.isEmpty())
            continue;
        const QString id = *screen_ids.find(old_id, id_hash(old_id));
        // The objects' new ids in the same pass as the screens'.
        const int first_name = found.names_from.at(i);
        const int end_name = found.names_from.at(i + 1);
        object_ids.reset(end_name - first_name);
        for (int n = first_name; n < end_name; ++n)
            object_ids.add(found.names.at(n), found.name_hashes.at(n),
                           []() { return bw_tag_record::unique_id(object_prefix); });
        const int shortest = qMin(object_ids.shortest, screen_ids.shortest);
        const int longest = qMax(object_ids.longest, screen_ids.longest);
        auto lookup = [&](QStringView run) -> const QString* {
            const uint hash = id_hash(run);
            const QString* found_id = object_ids.find(run, hash);
            return found_id ? found_id : screen_ids.find(run, hash);
        };
        bw_tag_record record;
        if (!replace_runs(records.at(i), shortest, longest, lookup, record.data))
            record.data = records.at(i).toString();
        if (convert)
        {
            convert_old_objects(record);
            collect_categories(record, id, result.categories);
        }
        // Set last: taking an unclosed element out above may take these with it.
        set_exactly(record, QStringLiteral("bwid"), id);
        set_exactly(record, QStringLiteral("content_id"), content_id);
        QString name = record.get_tag(QStringLiteral("screen_id"));
        if (taken.contains(name))
        {
            // By place in the file, or past it where that name is taken too.
            for (int n = i + 1; taken.contains(name); ++n)
                name = number_prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            record.set_tag(QStringLiteral("screen_id"), name);
        }
        taken.insert(name);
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
