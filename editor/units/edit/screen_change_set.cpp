// The pending changes of one screen: ordered tags, newest values, sent values.
#include "screen_change_set.h"

// Keeps one screen's unsaved edits in the order their tags first changed, with one hash lookup to
// find a held tag. A drop only marks the tag's entry in order as dead, so the entry numbers in
// position stay right, and the readers skip dead entries. A tag set again after a drop joins at
// the end.
void screen_change_set::set(const QString& tag, const QString& value)
{
    // Most changes repeat a tag already held: its value is replaced in place.
    const auto held = values.find(tag);
    if (held != values.end())
        held.value() = value;
    else
    {
        position.insert(tag, order.size());
        order.append(tag);
        alive.append(true);
        values.insert(tag, value);
    }
    fresh.insert(tag);
}

void screen_change_set::drop(const QString& tag)
{
    const auto found = position.find(tag);
    if (found != position.end())
    {
        alive[found.value()] = false;
        position.erase(found);
        // Waiting until more than half of the entries are dead spreads the cost of rebuilding over
        // many drops: with 4 entries the third drop triggers it.
        if (++dropped > order.size() / 2)
            compact();
    }
    values.remove(tag);
    fresh.remove(tag);
    sent.remove(tag);
}

void screen_change_set::compact()
{
    QStringList kept;
    kept.reserve(order.size() - dropped);
    for (int i = 0; i < order.size(); ++i)
        if (alive.at(i))
            kept << order.at(i);
    order = kept;
    alive = QVector<bool>(order.size(), true);
    position.clear();
    for (int i = 0; i < order.size(); ++i)
        position.insert(order.at(i), i);
    dropped = 0;
}

QStringList screen_change_set::tags() const
{
    QStringList list;
    list.reserve(order.size() - dropped);
    for (int i = 0; i < order.size(); ++i)
        if (alive.at(i))
            list << order.at(i);
    return list;
}

QString screen_change_set::change_list() const
{
    QString text;
    for (int i = 0; i < order.size(); ++i)
        if (alive.at(i))
            text += QStringLiteral("<tag>") + order.at(i) + QStringLiteral("</tag>");
    return text;
}
