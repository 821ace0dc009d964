/*
 * Compares three accounts of one table: its rows walked in order, its lookup by id, and the two
 * files on disk. inspect first builds a map from id to row out of the walk and then holds the
 * lookup and the files against it. Findings are gathered as texts instead of ending the check, so
 * one run can report several.
 */
#pragma once

// Checks shared by the table tests: what a table shows through its public
// operations and what its index and free-rows files say, against the rules
// every table must keep (one row per id, the index pointing at the right row,
// free rows empty).

#include "bw_table.h"
#include "bw_tag_record.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace table_checks
{
// The folder's name is repeated as the start of its file names: "/x/people" gives
// "/x/people/people", and the index file is then "/x/people/peopledbhash". A trailing slash would
// leave that name empty.
inline QString base_path(const QString& folder)
{
    return folder + QLatin1Char('/') + QFileInfo(folder).fileName();
}

inline QString bwid_of(const QString& record)
{
    return bw_tag_record(record).get_tag(QStringLiteral("bwid"));
}

// The entries of an index file in file order; ok is false when it is not one.
inline QList<QPair<QString, qint64>> read_index_entries(const QString& path, bool* ok)
{
    QList<QPair<QString, qint64>> entries;
    *ok = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QDataStream stream(&file);
    // The stream version is pinned because the encoding QDataStream uses depends on it, whichever
    // Qt runs the test.
    stream.setVersion(QDataStream::Qt_5_2);
    quint32 count = 0;
    stream >> count;
    // An entry takes at least 12 bytes, 4 for the key's length and 8 for the row. A damaged count
    // is turned away here before the loop runs on it: 1000 entries cannot fit in a file of 100
    // bytes.
    if (qint64(count) * 12 > file.size())
        return entries;
    for (quint32 i = 0; i < count; ++i)
    {
        QString key;
        qint64 row = 0;
        stream >> key >> row;
        entries.append(qMakePair(key, row));
    }
    *ok = stream.status() == QDataStream::Ok && stream.atEnd();
    return entries;
}

inline QList<qint64> read_free_rows(const QString& path, bool* ok)
{
    QList<qint64> rows;
    *ok = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_2);
    quint32 count = 0;
    stream >> count;
    // Free rows have a fixed size, so the match must be exact: 3 rows make 4 + 24 = 28 bytes. An
    // empty file fails too, as 0 is not -4.
    if (qint64(count) * 8 != file.size() - 4)
        return rows;
    for (quint32 i = 0; i < count; ++i)
    {
        qint64 row = 0;
        stream >> row;
        rows.append(row);
    }
    *ok = stream.status() == QDataStream::Ok;
    return rows;
}

struct table_view
{
    QHash<QString, QString> records;   // bwid -> record, found by walking the rows
    QStringList problems;
};

// Walks every row and checks the table against itself and against its files.
inline table_view inspect(bw_table& table, const QString& folder)
{
    table_view view;
    QHash<QString, qint64> rows_of;
    for (qint64 row = 0; row < table.row_count; ++row)
    {
        const QString record = table.get_record_at(row);
        if (record.isEmpty())
            continue;
        const QString id = bwid_of(record);
        if (id.isEmpty())
        {
            view.problems << QStringLiteral("row %1 holds a record without bwid").arg(row);
            continue;
        }
        // A repeated id is reported against the last row that held it, then the later row takes
        // over: rows 2, 5 and 9 give "2 and 5", then "5 and 9". records therefore counts distinct
        // ids.
        if (rows_of.contains(id))
            view.problems << QStringLiteral("id %1 stands in rows %2 and %3").arg(id).arg(rows_of.value(id)).arg(row);
        rows_of.insert(id, row);
        view.records.insert(id, record);
    }
    for (auto it = view.records.constBegin(); it != view.records.constEnd(); ++it)
        if (table.get_record(it.key()) != it.value())
            view.problems << QStringLiteral("get_record(%1) does not give the record of its row").arg(it.key());

    const QString base = base_path(folder);
    // The files are checked only when the index file exists; from then on a missing free-rows file
    // counts as a problem.
    if (QFileInfo(base + QStringLiteral("dbhash")).isFile())
    {
        bool ok = false;
        const auto entries = read_index_entries(base + QStringLiteral("dbhash"), &ok);
        if (!ok)
            view.problems << QStringLiteral("the index file does not read");
        QSet<qint64> indexed;
        for (const auto& entry : entries)
        {
            // An id that no row holds yields -1, which differs from any real row number, so a
            // stale entry is reported too.
            if (rows_of.value(entry.first, -1) != entry.second)
                view.problems << QStringLiteral("the index file puts %1 at row %2").arg(entry.first).arg(entry.second);
            if (indexed.contains(entry.second))
                view.problems << QStringLiteral("the index file gives row %1 twice").arg(entry.second);
            indexed.insert(entry.second);
        }
        // The loop above cannot see an id that the index lacks; the count does, as with 2 entries
        // for 3 records. An index that did not read is already reported and is left out.
        if (ok && entries.size() != view.records.size())
            view.problems << QStringLiteral("the index file holds %1 ids, the rows %2").arg(entries.size()).arg(view.records.size());
        const QList<qint64> free_rows = read_free_rows(base + QStringLiteral("dbunused"), &ok);
        if (!ok)
            view.problems << QStringLiteral("the free-rows file does not read");
        QSet<qint64> seen;
        for (const qint64 row : free_rows)
        {
            if (seen.contains(row))
                view.problems << QStringLiteral("row %1 is free twice").arg(row);
            seen.insert(row);
            // The range is tested first so that get_record_at is asked only for rows from 0 to
            // row_count - 1.
            if (row < 0 || row >= table.row_count)
                view.problems << QStringLiteral("free row %1 is out of range").arg(row);
            else if (!table.get_record_at(row).isEmpty())
                view.problems << QStringLiteral("free row %1 holds a record").arg(row);
        }
    }
    return view;
}
}
