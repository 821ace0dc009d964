/*
 * Splits a pushed notice into its parts once, at construction, and works out the changed keys from
 * the tags part on request.
 */
#include "bw_pushed_change.h"

#include "bw_admin_page.h"

namespace
{
// A notice naming more keys is read no further.
const int max_keys_per_change = 500;

QString part(const QString& notice, const char* name)
{
    return bw_tag_record(notice).get_tag(QLatin1String(name));
}
} // namespace

bw_pushed_change::bw_pushed_change(const QString& notice)
    : bwid(part(notice, "bwid")), tags(part(notice, "tags_changed")), data(part(notice, "data_changed"))
{
}

QStringList bw_pushed_change::keys() const
{
    QStringList keys;
    int position = 0;
    // Each turn counts towards the 500, even for a key that is then left out; an empty read ends
    // the list early.
    for (int n = 0; n < max_keys_per_change; ++n)
    {
        const QString key = tags.read_tag_at(QStringLiteral("tag"), position);
        if (key.isEmpty())
            break;
        if (bw_admin_page::plain_key(key))
            keys.append(key);
    }
    return keys;
}
