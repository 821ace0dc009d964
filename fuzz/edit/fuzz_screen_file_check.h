/*
 * Aborts the fuzz run unless a reading is either refused with a reason or yields records that can
 * be prepared under entirely new ids. The old ids are gathered before preparation, then each
 * prepared record is compared with them and with the new ids seen so far.
 */
#pragma once

#include <QSet>
#include <QStringList>

#include <cstdlib>

#include "bw_screen_file.h"
#include "bw_tag_record.h"

// What both screen-file targets ask of a reading and its preparation, which
// starts from what the check read, as the editor's does.
inline void check_screen_records(const bw_screen_file::checked& found, const QString& reason, bool convert)
{
    const QStringList records = found.record_list();
    // Equal emptiness means either a refusal without a reason or records returned along with one.
    if (reason.isEmpty() == records.isEmpty())
        std::abort();
    if (records.isEmpty())
        return;
    // Screen and object ids share one set, so a new screen id may not repeat an old object name
    // either.
    QSet<QString> old_ids;
    for (const QString& record : records)
    {
        old_ids.insert(bw_tag_record(record).get_tag(QStringLiteral("bwid")));
        for (const QString& name : bw_screen_file::object_names(record))
            old_ids.insert(name);
    }
    const bw_screen_file::prepared prepared =
        bw_screen_file::prepare(found, QStringLiteral("c-1234567"), {}, QStringLiteral("import "), convert);
    // Equal sizes also keep the ids.at(i) below in range.
    if (prepared.records.isEmpty() || prepared.records.size() != prepared.ids.size())
        std::abort();
    QSet<QString> new_ids;
    for (int i = 0; i < prepared.records.size(); ++i)
    {
        const bw_tag_record record(prepared.records.at(i));
        if (record.get_tag(QStringLiteral("bwid")) != prepared.ids.at(i))
            std::abort();
        QStringList ids = bw_screen_file::object_names(record.data);
        ids << prepared.ids.at(i);
        // Because new_ids grows inside the loop, an id repeated within one record or between two
        // aborts as well.
        for (const QString& id : qAsConst(ids))
            if (old_ids.contains(id) || new_ids.contains(id))
                std::abort();
            else
                new_ids.insert(id);
    }
}
