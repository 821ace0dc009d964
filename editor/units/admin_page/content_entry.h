#pragma once

#include <QString>

#include "bw_tag_record.h"

// One content item as the pages list it: the fields finds compare, sort and
// show, and the whole record for everything else. A plain value.
class content_entry
{
public:
    QString bwid;
    int c_type = 0;
    int status = -2;
    QString name;
    QString name_lower;
    QString description;
    QString linked_content;     // "<c>" + id + "</c>" per item a course holds
    QString account_id;         // "<a>" + account bwid + "</a>" per owner, or "<a>any_account</a>"
    QString development_status; // as the record holds it
    bw_tag_record record;
    int results_display_mark = 0;

    // Fills every field from a record text; false (and nothing to list) when
    // the record has no bwid. A pushed "create" leaves linked_content empty.
    bool read_record(const QString& text, bool with_linked_content = true);
};

// Its fields are implicitly shared values: a list of entries may move them as bytes.
Q_DECLARE_TYPEINFO(content_entry, Q_MOVABLE_TYPE);
