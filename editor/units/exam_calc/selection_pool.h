#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Screens a run may still pick from: pool 0 holds the screens of no
// category, then one pool per category with its number of forced picks.
struct selection_pool
{
    QString cat_name;
    QList<qint64> numbers; // stays empty
    QStringList screens;
    int force = 0;
};
