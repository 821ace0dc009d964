// A reader of the screens information, after the result calculation.
#include "bw_test_screens_info.h"

namespace
{
// Divides the entries of the per-screen lists. A comma would not do, because the entries hold
// commas of their own that element_types() splits at later.
const QString screen_marker = QStringLiteral("bwsrn86marker");
const QString text_marker = QStringLiteral("bw812screen");

// Empty, non-numeric and overflowing texts all leave `ok` false and give 0: "12" gives 12, "12a"
// gives 0.
qint64 number_or_zero(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}
}

bw_test_screens_info::bw_test_screens_info(const QString& text) : record(text) {}

QStringList bw_test_screens_info::display_first_screens() const
{
    return record.get_tag_list(QStringLiteral("display_first_screens"), QStringLiteral(","));
}

QStringList bw_test_screens_info::display_last_screens() const
{
    return record.get_tag_list(QStringLiteral("display_last_screens"), QStringLiteral(","));
}

QStringList bw_test_screens_info::normal_screens() const
{
    return record.get_tag_list(QStringLiteral("normal_screens"), QStringLiteral(","));
}

QStringList bw_test_screens_info::non_category_screens() const
{
    return record.get_tag_list_skip_empty(QStringLiteral("non_category_screens"), QStringLiteral(","));
}

QList<bw_test_screens_info::category> bw_test_screens_info::categories() const
{
    QList<category> out;
    const bw_tag_record cats(record.get_tag(QStringLiteral("screen_cats")));
    qint64 position = 0;
    // Ends at the first empty element or after 100 categories, so a damaged text cannot keep it
    // running. It relies on read_tag_at moving `position` on.
    for (int k = 0; k < 100; ++k)
    {
        const bw_tag_record cat(cats.read_tag_at(QStringLiteral("cat"), position));
        if (cat.is_empty())
            break;
        category c;
        c.name = cat.get_tag(QStringLiteral("cat_name"));
        c.text = cat.get_tag(QStringLiteral("cat_text"));
        c.id = cat.get_tag(QStringLiteral("cat_id"));
        c.type = int(cat.get_tag_int(QStringLiteral("cat_type"), 0));
        c.force = int(cat.get_tag_int(QStringLiteral("cat_force"), 0));
        c.screens = cat.get_tag_list_skip_empty(QStringLiteral("s_list"), QStringLiteral(","));
        out.append(c);
    }
    return out;
}

QStringList bw_test_screens_info::element_types_entries() const
{
    return record.get_tag_list(QStringLiteral("g_element_types_list"), screen_marker);
}

QStringList bw_test_screens_info::marks_entries() const
{
    return record.get_tag_list(QStringLiteral("g_screen_marks_list"), screen_marker);
}

QStringList bw_test_screens_info::object_names_entries() const
{
    return record.get_tag_list(QStringLiteral("object_names_list"), screen_marker);
}

QStringList bw_test_screens_info::feedback_criteria_entries() const
{
    return record.get_tag_list(QStringLiteral("screen_info_feedback_criteria"), screen_marker);
}

QStringList bw_test_screens_info::results_texts() const
{
    return record.get_tag_list(QStringLiteral("results_text"), text_marker);
}

QStringList bw_test_screens_info::pre_test_texts() const
{
    return record.get_tag_list(QStringLiteral("results_pre_test_text"), text_marker);
}

QStringList bw_test_screens_info::pre_types_entries() const
{
    return record.get_tag_list(QStringLiteral("g_pre_screen_types_list"), screen_marker);
}

// Fills `out` with one value per bracketed group. At the first bad group it returns false and
// stores that group's index, counted from 0, in `failed_at` if one was given; `out` then keeps the
// groups read before it. An empty list text still splits into one empty entry, so it fails at 0.
bool bw_test_screens_info::max_min(QList<limits>& out, int* failed_at) const
{
    out.clear();
    // "[10,0,1,10,0],[5,0,1,5,0]" is cut into "[10,0,1,10,0" and "5,0,1,5,0]"; the brackets left
    // at the two ends are removed inside the loop.
    const QStringList entries = record.get_tag(QStringLiteral("g_screen_max_min_list")).split(QStringLiteral("],["));
    for (int k = 0; k < entries.size(); ++k)
    {
        QString entry = entries.at(k);
        entry.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const QStringList parts = entry.split(QLatin1Char(','));
        qint64 values[5] = {};
        bool good = parts.size() == 5;
        // `good` is both the loop's condition and the result of the conversion, so the first part
        // that is not an integer ends the loop and still reads false below.
        for (int i = 0; good && i < 5; ++i)
            values[i] = parts.at(i).toLongLong(&good, 10);
        if (!good)
        {
            if (failed_at)
                *failed_at = k;
            return false;
        }
        out.append(limits{values[0], values[1], values[2], values[3], values[4]});
    }
    return true;
}

QList<int> bw_test_screens_info::element_types(const QString& entry)
{
    // Positions are kept, as a bad part becomes 0 and is not dropped: "1,x,3" gives 1, 0, 3. An
    // empty entry gives a single 0.
    QList<int> out;
    for (const QString& part : entry.split(QLatin1Char(',')))
        out.append(int(number_or_zero(part)));
    return out;
}

QStringList bw_test_screens_info::element_mark_texts(const QString& entry)
{
    return entry.split(QStringLiteral("bwelmk"));
}

QList<qint64> bw_test_screens_info::element_marks(const QString& element_text)
{
    QStringList items;
    if (element_text.contains(QLatin1String("bwdragdefault")))
    {
        // Drag marks sit in different fields: the third of the first part, the first of each later
        // part. "bwdragdefault1,2,5bwdrg3,7bwdrg4" becomes "1,2,5", "3,7" and "4", which gives the
        // marks 5, 3 and 4. The text is copied first because remove() changes the string it is
        // called on.
        const QStringList parts = QString(element_text).remove(QStringLiteral("bwdragdefault")).split(QStringLiteral("bwdrg"));
        for (int k = 0; k < parts.size(); ++k)
        {
            const QStringList fields = parts.at(k).split(QLatin1Char(','));
            if (k == 0)
            {
                // A first part with fewer than three fields adds no mark, so the result is then
                // one shorter than the number of parts.
                if (fields.size() > 2)
                    items.append(fields.at(2));
            }
            else
                items.append(fields.at(0));
        }
    }
    else
        items = element_text.split(QLatin1Char(','));
    QList<qint64> out;
    for (const QString& item : items)
        out.append(number_or_zero(item));
    return out;
}

QStringList bw_test_screens_info::options(const QString& results_text, int i, bool* found)
{
    const QString key = QStringLiteral("bwmu7ops") + QString::number(i);
    const bw_tag_record text(results_text);
    // Looking for both tags tells an element that is there but empty from one that is absent. The
    // closing bracket is part of the search, so element 1 is not mistaken for element 12.
    const bool present = text.data.contains(QLatin1Char('<') + key + QLatin1Char('>')) &&
                         text.data.contains(QStringLiteral("</") + key + QLatin1Char('>'));
    if (found)
        *found = present;
    return present ? text.get_tag_list(key, QStringLiteral("bwmu4chice")) : QStringList();
}

QString bw_test_screens_info::title(const QString& results_text)
{
    const int at = results_text.indexOf(QLatin1String("return false;"));
    // The 15 covers the 13 characters of "return false;" and the two that follow it, so the title
    // starts right behind them and runs to the next closing anchor tag. Without that tag the
    // result is a null QString.
    const int start = (at < 0 ? 0 : at) + 15;
    const int end = results_text.indexOf(QLatin1String("</a>"), start);
    return end < 0 ? QString() : results_text.mid(start, end - start);
}

QString bw_test_screens_info::bwid() const
{
    return record.get_tag(QStringLiteral("bwid"));
}

QString bw_test_screens_info::content_version() const
{
    return record.get_tag(QStringLiteral("content_version"));
}

QList<bw_test_screens_info::pass_rule> bw_test_screens_info::pass_rules() const
{
    QList<pass_rule> out;
    const bw_tag_record rules(record.get_tag(QStringLiteral("pass_rules")));
    for (const QString& id : rules.get_tag_list_skip_empty(QStringLiteral("rule_list"), QStringLiteral(",")))
    {
        // The ids in "rule_list" are themselves the names of the elements that hold the rules,
        // next to the list inside "pass_rules".
        const bw_tag_record rule(rules.get_tag(id));
        if (rule.is_empty())
            break;
        pass_rule r;
        r.id = id;
        r.cat = rule.get_tag(QStringLiteral("cat"));
        r.rule_type = rule.get_tag_int(QStringLiteral("rule_type"), 0);
        r.num = rule.get_tag_int(QStringLiteral("num"), 0);
        // A missing comp becomes -1 where the other numbers become 0, so it can be told from a
        // comp of 0.
        r.comp = rule.get_tag_int(QStringLiteral("comp"), -1);
        r.level = rule.get_tag_int(QStringLiteral("level"), 0);
        r.text = rule.get_tag(QStringLiteral("text"));
        r.try_again = rule.get_tag_int(QStringLiteral("try_again"), 0);
        out.append(r);
    }
    return out;
}

bw_test_screens_info::pass_level bw_test_screens_info::level(qint64 n) const
{
    // The number is part of the element's name: level(2) reads "pass_category.level_2".
    const bw_tag_record level(record.get_tag(QStringLiteral("pass_category.level_") + QString::number(n)));
    return pass_level{level.get_tag_int(QStringLiteral("pass"), 0), level.get_tag(QStringLiteral("result_description"))};
}

QString bw_test_screens_info::result_text(const QString& key) const
{
    return record.get_tag(QStringLiteral("ob_results_text.") + key);
}
