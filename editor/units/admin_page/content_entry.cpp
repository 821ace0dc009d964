#include "content_entry.h"

bool content_entry::read_record(const QString& text, bool with_linked_content)
{
    record.data = text;
    bwid = record.get_tag(QStringLiteral("bwid"));
    name = record.get_tag(QStringLiteral("name"));
    name_lower = name.toLower();
    description = record.get_tag(QStringLiteral("description"));
    status = int(record.get_tag_int(QStringLiteral("status"), -2));
    c_type = int(record.get_tag_int(QStringLiteral("c_type"), 0));
    account_id = record.get_tag(QStringLiteral("account_id"));
    development_status = record.get_tag(QStringLiteral("development_status"));
    linked_content = with_linked_content ? record.get_tag(QStringLiteral("linked_content")) : QString();
    return !bwid.isEmpty();
}
