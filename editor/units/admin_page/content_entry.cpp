/*
 * Fills a content item from its record text in one pass, keeping the whole text beside the
 * extracted fields.
 */
#include "content_entry.h"

#include "bw_tag_fields.h"

bool content_entry::read_record(const QString& text, bool with_linked_content)
{
    record.data = text;
    // Set-up reads thousands of records: each is crossed once for all fields.
    const bw_tag_fields fields(text, {QLatin1String("bwid"), QLatin1String("name"), QLatin1String("description"),
                                      QLatin1String("status"), QLatin1String("c_type"), QLatin1String("account_id"),
                                      QLatin1String("development_status"), QLatin1String("linked_content")});
    // The numbers are positions in the name list above, so a name inserted there shifts every
    // index after it.
    bwid = fields.value(0);
    name = fields.value(1);
    name_lower = name.toLower();
    description = fields.value(2);
    // A record without a status gets -2, the absent state.
    status = int(fields.number(3, -2));
    c_type = int(fields.number(4, 0));
    account_id = fields.value(5);
    development_status = fields.value(6);
    linked_content = with_linked_content ? fields.value(7) : QString();
    return !bwid.isEmpty();
}
