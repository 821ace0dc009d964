// The pending changes of one screen: ordered tags, newest values, sent values.
#include "screen_change_set.h"

void screen_change_set::set(const QString& tag, const QString& value)
{
    if (!sequence.contains(tag))
    {
        sequence.insert(tag, next);
        order.insert(next, tag);
        ++next;
    }
    values.insert(tag, value);
    fresh.insert(tag);
}

void screen_change_set::drop(const QString& tag)
{
    const auto found = sequence.find(tag);
    if (found != sequence.end())
    {
        order.remove(found.value());
        sequence.erase(found);
    }
    values.remove(tag);
    fresh.remove(tag);
    sent.remove(tag);
}

QStringList screen_change_set::tags() const
{
    QStringList list;
    list.reserve(order.size());
    for (auto it = order.cbegin(); it != order.cend(); ++it)
        list << it.value();
    return list;
}

QString screen_change_set::change_list() const
{
    QString text;
    for (auto it = order.cbegin(); it != order.cend(); ++it)
        text += QStringLiteral("<tag>") + it.value() + QStringLiteral("</tag>");
    return text;
}
