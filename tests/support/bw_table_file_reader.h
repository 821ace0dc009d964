#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class bw_encrypt;

// A second reader of the editor's local files, written from the description of
// their format and sharing nothing with the editor's table or sync-log code
// (only the cipher): a table folder's block files, index file and free-rows
// file, read and checked against each other; and the sync log files.
class bw_table_file_reader
{
public:
    // Reads the table in `folder` (no trailing "/"), `lines_per_block` lines a block.
    bw_table_file_reader(const QString& folder, qint64 lines_per_block, bw_encrypt& cipher);

    QString problem;                    // empty when the files hold together
    QMap<QString, QString> records;     // bwid -> record
    qint64 blocks = 0;
    qint64 rows = 0;
    QStringList stray_files;            // files of the folder that are none of the table's
    // Allowed by the format, wrong in a table that is called settled: records
    // whose id stands in more than one row, and block files past a missing
    // number (never read).
    QStringList duplicate_ids;
    QStringList unread_blocks;

    // cache.bwc and unsettled.bwc of a local folder (ending in "/"): empty when
    // they read (or are absent); else what is wrong. `unsettled` gets the
    // tables unsettled.bwc names, `positions` "table db" -> max of cache.bwc.
    static QString read_sync_files(const QString& local_folder, bw_encrypt& cipher, QStringList* unsettled,
                                   QMap<QString, qint64>* positions);
};
