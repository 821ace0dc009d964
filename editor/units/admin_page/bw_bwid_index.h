#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

// Where each entry of a page's list stands, by bwid, so a pushed change finds
// its entry without a scan of thousands. The first entry of a bwid is the one
// found, as a scan from the top would find it; an entry without a bwid is
// never found.
// One open-addressed block of (hash, position) pairs: a global edit looks up
// every listed record, and a node per record would cost a cache miss each.
template <typename entry_type, typename list_type = QList<entry_type>>
class bw_bwid_index
{
public:
    void clear()
    {
        places.clear();
        used = 0;
        seen = 0;
    }

    // How many places of the list the index has seen: another count than the
    // list's means the list was changed under it.
    int covered() const { return seen; }

    // Built again when it has seen another count of places than the list
    // holds: for a list whose entries are all appended through index_last,
    // that count tells whether one was removed.
    void follow(const list_type& list)
    {
        if (seen != list.size())
            rebuild(list);
    }

    void rebuild(const list_type& list)
    {
        clear();
        grow(list.size());
        for (int i = 0; i < list.size(); ++i)
        {
            const QString& bwid = list.at(i).bwid;
            if (bwid.isEmpty())
                continue;
            const uint hash = qHash(bwid);
            int at = first_slot(hash);
            // A repeated bwid keeps its first position.
            while (places.at(at).position >= 0
                   && !(places.at(at).hash == hash && list.at(places.at(at).position).bwid == bwid))
                at = next_slot(at);
            if (places.at(at).position < 0)
                take(at, hash, i);
        }
        seen = list.size();
    }

    // -1 when absent, or when the list moved under the index.
    int find(const list_type& list, const QString& bwid) const
    {
        if (places.isEmpty() || bwid.isEmpty())
            return -1;
        const uint hash = qHash(bwid);
        for (int at = first_slot(hash); places.at(at).position >= 0; at = next_slot(at))
        {
            const slot& s = places.at(at);
            if (s.hash == hash && s.position < list.size() && list.at(s.position).bwid == bwid)
                return s.position;
        }
        return -1;
    }

    // A pushed creation of a listed entry replaces it; a new one is appended.
    void put(list_type& list, const entry_type& entry)
    {
        const int listed = find(list, entry.bwid);
        if (listed >= 0)
        {
            list[listed] = entry;
            return;
        }
        list.append(entry);
        index_last(list);
    }

    // Room for that many entries without growing on the way.
    void reserve(int entries) { grow(entries); }

    // Indexes the entry just appended to the list, known to be new.
    void index_last(const list_type& list)
    {
        seen = list.size();
        const QString& bwid = list.last().bwid;
        if (bwid.isEmpty())
            return;
        grow(used + 1);
        const uint hash = qHash(bwid);
        int at = first_slot(hash);
        while (places.at(at).position >= 0)
            at = next_slot(at);
        take(at, hash, list.size() - 1);
    }

private:
    struct slot
    {
        uint hash = 0;
        int position = -1; // none
    };

    int first_slot(uint hash) const { return int(hash & uint(places.size() - 1)); }
    int next_slot(int at) const { return (at + 1) & (places.size() - 1); }

    void take(int at, uint hash, int position)
    {
        places[at].hash = hash;
        places[at].position = position;
        ++used;
    }

    // At most half full: probes stay short. The stored hashes place every
    // entry again without reading a bwid.
    void grow(int entries)
    {
        int size = 16;
        while (size < entries * 2)
            size *= 2;
        if (size <= places.size())
            return;
        const QVector<slot> old = places;
        places = QVector<slot>(size);
        for (const slot& s : old)
        {
            if (s.position < 0)
                continue;
            int at = first_slot(s.hash);
            while (places.at(at).position >= 0)
                at = next_slot(at);
            places[at] = s;
        }
    }

    QVector<slot> places;
    int used = 0;
    int seen = 0;
};
