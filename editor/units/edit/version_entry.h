#pragma once

#include <QList>
#include <QPointer>

#include "bw_tag_record.h"

class bw_screen;

// One version held by the content editor, the next version (-1) or a
// published one, with the screens made for it.
class version_entry
{
public:
    int version = -1;
    QList<QPointer<bw_screen>> screens;   // in the order they were made
    bw_tag_record data;                   // empty for the next version; else its stored content record
};
