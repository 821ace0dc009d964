#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "sync_log_item.h"

// The sync position of one table of one server database.
struct sync_table_entry
{
    qint64 max = -1;             // last change number applied; -1 before any
    qint64 min = 0;              // last "min" reported for this table
    QString table_name;
    QString db_name;
    QList<sync_log_item> items;
};
