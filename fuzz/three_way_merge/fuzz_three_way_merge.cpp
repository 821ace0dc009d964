// Three values of one key merged as two people's changes meet. The first line
// of the input is the key (ending in "rule_list", "cat_list" or "s_list" makes
// its lists commas); the rest is the value started from, this person's edit
// and the colleague's pushed value, separated by "|".
// Checks: what neither side changed stays; what one side changed arrives; a
// merge refused leaves this person's edit; a list's rows are neither lost nor
// doubled: the merged rows are those both kept, and those either added.
#include "bw_three_way_merge.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QSet>

namespace
{
const bw_three_way_merge::list_rules page_rules{{QStringLiteral("any_account")}};

[[noreturn]] void fail(const char* what, const QString& key, const QString& result)
{
    std::fprintf(stderr, "%s (key \"%s\", result \"%s\")\n", what, qPrintable(key), qPrintable(result));
    std::abort();
}

QString merged_value(const QString& key, const QString& base, const QString& edited, const QString& pushed, bool& merged)
{
    return bw_three_way_merge::merge_value(key, base, edited, pushed, merged, page_rules);
}

QSet<QString> set_of(const QStringList& rows)
{
    return QSet<QString>(rows.begin(), rows.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const int line_end = text.indexOf(QLatin1Char('\n'));
    const QString key = text.left(line_end < 0 ? text.size() : line_end);
    const QStringList values = line_end < 0 ? QStringList() : text.mid(line_end + 1).split(QLatin1Char('|'));
    const QString base = values.value(0);
    const QString edited = values.value(1);
    const QString pushed = values.value(2);

    // What neither side changed stays.
    for (const QString& value : {base, edited, pushed})
    {
        bool merged = false;
        if (merged_value(key, value, value, value, merged) != value || !merged)
            fail("a value neither side changed did not stay", key, value);
    }
    // What one side changed arrives.
    bool merged = false;
    QString result = merged_value(key, base, edited, base, merged);
    if (!merged || !bw_three_way_merge::same_value(result, edited))
        fail("this person's change did not arrive", key, result);
    result = merged_value(key, base, base, pushed, merged);
    if (!merged || !bw_three_way_merge::same_value(result, pushed))
        fail("the colleague's change did not arrive", key, result);

    // Both changed: merged, or this person's edit as it was.
    result = merged_value(key, base, edited, pushed, merged);
    if (!merged && result != edited)
        fail("a merge refused lost this person's edit", key, result);

    QStringList before, mine, theirs;
    bw_three_way_merge::read_lists(key, base, edited, pushed, before, mine, theirs);
    if (bw_three_way_merge::is_list(key, base) && bw_three_way_merge::is_list(key, edited)
        && bw_three_way_merge::is_list(key, pushed))
    {
        bool reordered = false;
        const QString list = bw_three_way_merge::merge_list(key, base, edited, pushed, &reordered);
        QStringList rows;
        QString tag;
        if (!bw_three_way_merge::read_list(key, list, rows, tag) && !list.isEmpty())
            fail("a merged list is not a list", key, list);
        if (set_of(rows).size() != rows.size())
            fail("a merged list holds a row twice", key, list);
        // Rows both kept, and rows either added; no other.
        QSet<QString> expected = set_of(mine) & set_of(theirs);
        expected |= set_of(mine) - set_of(before);
        expected |= set_of(theirs) - set_of(before);
        if (set_of(rows) != expected)
            fail("a merged list lost a row or kept one taken out", key, list);
        if (merged && !reordered && !bw_three_way_merge::same_value(edited, pushed)
            && !bw_three_way_merge::same_value(pushed, base) && !bw_three_way_merge::same_value(edited, base)
            && result != list)
            fail("a merged value is not the merged list", key, result);
    }

    // The rest of the unit on the same values: no crash, and a value carries itself.
    bw_three_way_merge::base_after_merge(key, base, edited, pushed);
    bw_three_way_merge::rebase_toggled_rows(key, base, edited, pushed, base);
    if (bw_three_way_merge::lacks_change(key, base, true, edited, edited)
        || bw_three_way_merge::lacks_change(key, base, false, pushed, pushed))
        fail("a value lacks its own change", key, edited);
    bw_three_way_merge::lacks_change(key, base, true, edited, pushed);
    return 0;
}
