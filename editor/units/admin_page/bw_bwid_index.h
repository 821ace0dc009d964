#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Where each entry of a page's list stands, by bwid, so a pushed change finds
// its entry without a scan of thousands. The first entry of a bwid is the one
// found, as a scan from the top would find it; an entry without a bwid is
// never found.
template <typename entry_type>
class bw_bwid_index
{
public:
    void clear() { positions.clear(); }

    void rebuild(const QList<entry_type>& list)
    {
        positions.clear();
        positions.reserve(list.size());
        for (int i = list.size() - 1; i >= 0; --i)
        {
            if (!list.at(i).bwid.isEmpty())
                positions.insert(list.at(i).bwid, i);
        }
    }

    // -1 when absent, or when the list moved under the index.
    int find(const QList<entry_type>& list, const QString& bwid) const
    {
        const auto found = positions.constFind(bwid);
        if (found != positions.constEnd() && *found < list.size() && list.at(*found).bwid == bwid)
            return *found;
        return -1;
    }

    // A pushed creation of a listed entry replaces it; a new one is appended.
    void put(QList<entry_type>& list, const entry_type& entry)
    {
        const int listed = find(list, entry.bwid);
        if (listed >= 0)
        {
            list[listed] = entry;
            return;
        }
        list.append(entry);
        if (!entry.bwid.isEmpty())
            positions.insert(entry.bwid, list.size() - 1);
    }

private:
    QHash<QString, int> positions;
};
