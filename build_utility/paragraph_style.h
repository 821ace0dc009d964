#pragma once

#include <QString>
#include <QStringList>

// One paragraph style of the visual style, with the opening and closing texts
// of every character style (the same lists in every paragraph style).
struct paragraph_style
{
    QString name;
    QString start_tag;
    QString end_tag;
    QStringList char_start_tags;
    QStringList char_end_tags;
    int list_type = 0;
};
