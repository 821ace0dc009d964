#pragma once

#include <QString>
#include <QStringList>

#include "bw_tag_record.h"

// One pushed change of a table record as the pages read it: the record's
// bwid, the keys changed and their new values.
class bw_pushed_change
{
public:
    explicit bw_pushed_change(const QString& notice);

    QString bwid;
    bw_tag_record tags;     // "tags_changed": one <tag> a key
    bw_tag_record data;     // "data_changed": the new values

    // The changed keys in their order, from the first 500 named; a key that
    // is no element name (or dotted path of them) is left out.
    QStringList keys() const;
    QString value(const QString& key) const { return data.get_tag(key); }
};
