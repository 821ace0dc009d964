#pragma once

#include <QList>

#include "change_queue_entry.h"
#include "screen_change_set.h"

// The content editor's change queue read as change records, one per screen
// in first-change order, built from its pending changes when read.
class change_queue_view
{
public:
    explicit change_queue_view(const QList<screen_change_set>* sets) : sets(sets) {}
    change_queue_view(const change_queue_view&) = delete;
    change_queue_view& operator=(const change_queue_view&) = delete;

    int size() const { return sets->size(); }
    bool isEmpty() const { return sets->isEmpty(); }
    const QList<change_queue_entry>& entries() const;
    const change_queue_entry& first() const { return entries().first(); }
    const change_queue_entry& at(int i) const { return entries().at(i); }
    QList<change_queue_entry>::const_iterator begin() const { return entries().cbegin(); }
    QList<change_queue_entry>::const_iterator end() const { return cache.cend(); }

private:
    const QList<screen_change_set>* sets;
    mutable QList<change_queue_entry> cache;
};
