#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// A change of the sync log that cannot be applied yet: missing (asked for,
// not arrived) or held (arrived out of order, waiting for its predecessors).
struct sync_log_item
{
    qint64 log_number = 0;
    QString chunk_text;          // a whole chunk holding this one change; empty while missing
    bool missing = false;
    QDateTime time;              // when it was found missing; null for a held change
    qint32 request_count = 0;
    // Held while its table comes whole: a block of the download written
    // after the change came holds its record, so the block has it already.
    bool in_later_block = false;
};
