// The change queue as change records, built from the pending changes.
#include "change_queue_view.h"

const QList<change_queue_entry>& change_queue_view::entries() const
{
    cache.clear();
    for (const screen_change_set& set : *sets)
    {
        change_queue_entry entry;
        entry.bwid = set.bwid;
        entry.s_name = set.s_name;
        entry.change_list = set.change_list();
        for (const QString& tag : set.tags())
            entry.change_data.set_tag(tag, set.values.value(tag));
        cache.append(entry);
    }
    return cache;
}
