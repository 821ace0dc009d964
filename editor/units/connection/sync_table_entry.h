#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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

    // A sync log holds at most this many entries.
    static constexpr int max_entries = 500;

    // The local tables a sync log names.
    static const QStringList& table_types()
    {
        static const QStringList types = {QStringLiteral("accounts"), QStringLiteral("content_records"),
                                          QStringLiteral("content_edit"), QStringLiteral("usergroups"),
                                          QStringLiteral("users")};
        return types;
    }

    // The tables and the database settings.
    static bool is_data_type(const QString& type)
    {
        return table_types().contains(type) || type == QLatin1String("settings");
    }

    static sync_table_entry* find(QList<sync_table_entry>& list, const QString& table_name, const QString& db_name)
    {
        for (sync_table_entry& entry : list)
            if (entry.table_name == table_name && entry.db_name == db_name)
                return &entry;
        return nullptr;
    }
};
