#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Reported scores summed over the screens of one category; entry 0 of a
// calculation is the whole test (cat_id "0"). Hundredths; percent_int is the
// percentage times 100.
struct category_tally
{
    QString cat_name;
    QString cat_id;
    QString cat_text;
    QList<qint64> screens;
    qint64 max = 0;
    qint64 min = 0;
    qint64 score = 0;
    qint64 percent_int = 0;
};
