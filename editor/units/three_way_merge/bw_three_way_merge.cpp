#include "bw_three_way_merge.h"

#include <QRegularExpression>

namespace
{
// The rows of `rows` that `others` also holds, in the order of `rows`.
QStringList common_order(const QStringList& rows, const QStringList& others)
{
    QStringList order;
    for (const QString& row : rows)
    {
        if (others.contains(row) && !order.contains(row))
            order.append(row);
    }
    return order;
}
} // namespace

bool bw_three_way_merge::read_list(const QString& key, const QString& value, QStringList& rows, QString& tag)
{
    rows.clear();
    tag.clear();
    static const QStringList comma_lists = {QStringLiteral("rule_list"), QStringLiteral("cat_list"),
                                            QStringLiteral("s_list")};
    const QString last = key.section(QLatin1Char('.'), -1);
    if (comma_lists.contains(last))
    {
        rows = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        return true;
    }
    // Rows of a list are written as one-letter elements, the same letter each.
    static const QRegularExpression row(QStringLiteral("\\G\\s*<([a-z])>([^<>]*)</\\1>\\s*"));
    int at = 0;
    auto match = row.match(value, at);
    while (match.hasMatch() && match.capturedLength() > 0)
    {
        if (!tag.isEmpty() && match.captured(1) != tag)
            return false;
        tag = match.captured(1);
        rows.append(match.captured(2));
        at = match.capturedEnd();
        match = row.match(value, at);
    }
    return at == value.size() && !value.trimmed().isEmpty();
}

bool bw_three_way_merge::is_list(const QString& key, const QString& value)
{
    QStringList rows;
    QString tag;
    return value.isEmpty() || read_list(key, value, rows, tag);
}

QString bw_three_way_merge::read_lists(const QString& key, const QString& base, const QString& edited,
                                       const QString& pushed, QStringList& before, QStringList& mine,
                                       QStringList& theirs)
{
    QString tag, tag_mine, tag_theirs;
    read_list(key, base, before, tag);
    read_list(key, edited, mine, tag_mine);
    read_list(key, pushed, theirs, tag_theirs);
    for (const QString& other : {tag_mine, tag_theirs})
        tag = tag.isEmpty() ? other : tag;
    return tag;
}

QString bw_three_way_merge::list_text(const QString& tag, const QStringList& rows)
{
    if (tag.isEmpty())
        return rows.join(QLatin1Char(','));
    QString text;
    for (const QString& row : rows)
        text += QLatin1Char('<') + tag + QLatin1Char('>') + row + QStringLiteral("</") + tag + QLatin1Char('>');
    return text;
}

bool bw_three_way_merge::read_block(const QString& value, QStringList& names, QHash<QString, QString>& children)
{
    static const QRegularExpression open(QStringLiteral("\\G\\s*<([A-Za-z0-9_][A-Za-z0-9_\\-]*)>"));
    names.clear();
    children.clear();
    int at = 0;
    for (auto match = open.match(value, at); match.hasMatch() && match.capturedLength() > 0; match = open.match(value, at))
    {
        const QString name = match.captured(1);
        const QString close = QStringLiteral("</") + name + QLatin1Char('>');
        const int end = value.indexOf(close, match.capturedEnd());
        if (end < 0 || names.contains(name))
            return false;
        names.append(name);
        children.insert(name, value.mid(match.capturedEnd(), end - match.capturedEnd()));
        at = end + close.size();
    }
    return value.mid(at).trimmed().isEmpty();
}

bool bw_three_way_merge::same_value(const QString& one, const QString& other)
{
    // Line breaks are the layout of elements set into a block, not their value.
    return one == other || QString(one).remove(QLatin1Char('\n')) == QString(other).remove(QLatin1Char('\n'));
}

bool bw_three_way_merge::list_allowed(const QString& key, const QString& value, const list_rules& rules)
{
    QStringList rows;
    QString tag;
    if (!read_list(key, value, rows, tag) || rows.size() < 2)
        return true;
    for (const QString& lone : rules.lone_rows)
    {
        if (rows.contains(lone))
            return false;
    }
    return true;
}

QString bw_three_way_merge::merge_list(const QString& key, const QString& base, const QString& edited,
                                       const QString& pushed, bool* conflict)
{
    QStringList before, mine, theirs;
    const QString tag = read_lists(key, base, edited, pushed, before, mine, theirs);
    if (conflict)
        *conflict = false;
    // Rows this person moved: their order holds, where the colleague moved none.
    const bool mine_moved = common_order(mine, before) != common_order(before, mine);
    const bool theirs_moved = common_order(theirs, before) != common_order(before, theirs);
    QStringList merged;
    if (mine_moved && !theirs_moved)
    {
        for (const QString& row : mine)
        {
            // A row the colleague took out stays out.
            if ((!before.contains(row) || theirs.contains(row)) && !merged.contains(row))
                merged.append(row);
        }
        // The colleague's new rows, each after the row it followed in their list.
        for (int i = 0; i < theirs.size(); ++i)
        {
            const QString& row = theirs.at(i);
            if (before.contains(row) || merged.contains(row))
                continue;
            int at = 0;
            for (int p = i - 1; p >= 0; --p)
            {
                const int found = merged.indexOf(theirs.at(p));
                if (found >= 0)
                {
                    at = found + 1;
                    break;
                }
            }
            merged.insert(at, row);
        }
    }
    else
    {
        if (conflict)
            *conflict = mine_moved && theirs_moved && common_order(mine, theirs) != common_order(theirs, mine);
        for (const QString& row : theirs)
        {
            // A row this person took out stays out.
            if (!(before.contains(row) && !mine.contains(row)) && !merged.contains(row))
                merged.append(row);
        }
        for (const QString& row : mine)
        {
            if (!before.contains(row) && !merged.contains(row))
                merged.append(row);
        }
    }
    return list_text(tag, merged);
}

QString bw_three_way_merge::merge_value(const QString& key, const QString& base, const QString& edited,
                                        const QString& pushed, bool& merged, const list_rules& rules)
{
    merged = true;
    if (same_value(edited, pushed) || same_value(pushed, base))
        return edited;
    if (same_value(edited, base))
        return pushed;
    if (is_list(key, base) && is_list(key, edited) && is_list(key, pushed))
    {
        bool both_reordered = false;
        const QString rows = merge_list(key, base, edited, pushed, &both_reordered);
        merged = !both_reordered && list_allowed(key, rows, rules);
        return merged ? rows : edited;
    }
    QStringList before, mine, theirs;
    QHash<QString, QString> was, own, other;
    merged = read_block(base, before, was) && read_block(edited, mine, own) && read_block(pushed, theirs, other)
             && !(mine.isEmpty() && theirs.isEmpty());
    if (!merged)
        return edited;
    QStringList names = theirs;
    for (const QString& name : qAsConst(mine))
    {
        if (!names.contains(name))
            names.append(name);
    }
    QString text;
    for (const QString& name : qAsConst(names))
    {
        const bool in_mine = mine.contains(name);
        const bool in_theirs = theirs.contains(name);
        QString part;
        if (in_mine && in_theirs)
            part = merge_value(key + QLatin1Char('.') + name, was.value(name), own.value(name), other.value(name), merged,
                               rules);
        else if (before.contains(name))
        {
            // One took it out: out it stays, unless the other changed it.
            merged = same_value(in_mine ? own.value(name) : other.value(name), was.value(name));
            if (!merged)
                return edited;
            continue;
        }
        else
            part = in_mine ? own.value(name) : other.value(name);
        if (!merged)
            return edited;
        text += QLatin1Char('<') + name + QLatin1Char('>') + part + QStringLiteral("</") + name + QLatin1Char('>');
    }
    return text;
}

QString bw_three_way_merge::base_after_merge(const QString& key, const QString& base, const QString& edited,
                                             const QString& pushed)
{
    if (!(is_list(key, base) && is_list(key, edited) && is_list(key, pushed)))
        return pushed;
    // The pushed list is the base from now on, but a row this person added
    // that the push holds too stays this person's addition: a later push
    // without it does not take it off this screen. So does a row this person
    // took out that the push lacks too: a later push that puts it back does
    // not put it on this screen, and once saved, is told.
    QStringList was, mine, theirs;
    const QString tag = read_lists(key, base, edited, pushed, was, mine, theirs);
    QStringList rows;
    for (const QString& row : qAsConst(theirs))
    {
        if (!mine.contains(row) || was.contains(row))
            rows.append(row);
    }
    for (int i = 0; i < was.size(); ++i)
    {
        const QString& row = was.at(i);
        if (mine.contains(row) || theirs.contains(row) || rows.contains(row))
            continue;
        // Where it stood: after the row it followed.
        int at = 0;
        for (int p = i - 1; p >= 0 && at == 0; --p)
            at = rows.indexOf(was.at(p)) + 1;
        rows.insert(at, row);
    }
    return list_text(tag, rows);
}

QString bw_three_way_merge::rebase_toggled_rows(const QString& key, const QString& base, const QString& before,
                                                const QString& after, const QString& held)
{
    // A row ticked or unticked now is changed from what the server holds of
    // it, whatever a merge left in the base: a row both people added, taken
    // out again, is a removal a later push of it does not undo.
    QStringList rows, was, now, server;
    QString tag, tag_was, tag_now, tag_held;
    const bool lists = (read_list(key, base, rows, tag) || base.isEmpty())
                       && (read_list(key, before, was, tag_was) || before.isEmpty())
                       && (read_list(key, after, now, tag_now) || after.isEmpty())
                       && (read_list(key, held, server, tag_held) || held.isEmpty());
    if (!lists)
        return base;
    for (const QString& other : {tag_was, tag_now, tag_held})
        tag = tag.isEmpty() ? other : tag;
    QStringList toggled = was;
    for (const QString& row : qAsConst(now))
    {
        if (!toggled.contains(row))
            toggled.append(row);
    }
    for (const QString& row : qAsConst(toggled))
    {
        if (was.contains(row) == now.contains(row))
            continue;
        if (!server.contains(row))
            rows.removeAll(row);
        else if (!rows.contains(row))
        {
            // After the row it follows on the server.
            int at = 0;
            for (int p = server.indexOf(row) - 1; p >= 0 && at == 0; --p)
                at = rows.indexOf(server.at(p)) + 1;
            rows.insert(at, row);
        }
    }
    return list_text(tag, rows);
}

bool bw_three_way_merge::lacks_change(const QString& key, const QString& base, bool base_known,
                                      const QString& changed, const QString& other)
{
    const auto plain = [](const QString& text) { return QString(text).remove(QLatin1Char('\n')); };
    if (plain(changed) == plain(other))
        return false;
    if (!base_known)
        return true;
    QStringList before, after, rows;
    QString tag;
    if (is_list(key, base) && is_list(key, changed) && is_list(key, other))
    {
        read_list(key, base, before, tag);
        read_list(key, changed, after, tag);
        read_list(key, other, rows, tag);
        for (const QString& row : qAsConst(after))
        {
            if (!before.contains(row) && !rows.contains(row))
                return true;
        }
        for (const QString& row : qAsConst(before))
        {
            if (!after.contains(row) && rows.contains(row))
                return true;
        }
        return false;
    }
    return plain(changed) != plain(base);
}
