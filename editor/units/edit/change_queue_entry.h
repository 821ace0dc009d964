#pragma once

#include <QHash>
#include <QString>

#include "bw_tag_record.h"

// One pending change of one record: the changed tags in the order they first
// changed, each once, and the newest value of each. A plain value: a copy owns
// its own change data.
class change_queue_entry
{
public:
    QString change_list;        // "<tag>" + name + "</tag>" per changed tag
    bw_tag_record change_data;  // each changed tag with its newest value
    QString bwid;               // the changed record's id
    QString s_name;             // the screen's label in the content editor; empty in the pages
    // The stored value each key held when this person first changed it, where
    // the page knew it: a colleague's later change of the key is then told
    // from this person's own (a list keeps both people's rows).
    QHash<QString, QString> base_values;
    // When the change was compared with the stored record as it was queued:
    // the page's count of changes to its list then (0: never), and the list
    // and data as they were. While the count stands and both texts are still
    // shared with the current ones, nothing moved and the record is not read
    // again.
    quint64 compared_at = 0;
    QString compared_list;
    QString compared_data;
};
