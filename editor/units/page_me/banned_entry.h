#pragma once

#include <QDateTime>
#include <QString>

// An address a server banned within the last hour.
struct banned_entry
{
    QString ip;
    QDateTime seen_at;
};
