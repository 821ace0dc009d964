/*
 * Handles changes to user groups and the creation of new ones. Changes go through the echo
 * function shared with the users page, and the blocks it reports as applied are kept here and also
 * copied into the rows of the content view, from which a later history request is answered. New
 * groups are written to the database directly and pushed to the sender in one update. The lists of
 * changes and created ids last as long as the object, and the ids of new groups depend on that.
 */
#include "bw_test_server_groups.h"

#include <QDateTime>

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_content_view.h"

namespace
{
// Serves both as the database table and as the type under which history rows are filed, so the two
// must stay the same text.
const QString groups_table = QStringLiteral("usergroups");
} // namespace

bw_test_server_groups::bw_test_server_groups(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_groups"));
}

bool bw_test_server_groups::handles(const QString& command)
{
    return command == QLatin1String("editor_user_groups_change") || command == QLatin1String("editor_new_user_groups");
}

// One instance per server matters here, as the numbering of new groups continues from its created
// list.
bw_test_server_groups& bw_test_server_groups::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_groups*>(QStringLiteral("bw_test_server_groups"),
                                                         Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_groups(server);
    return *own;
}

// The command is read from the message's own cmd tag. Whatever is not a creation is treated as a
// change, so callers should ask handles first.
bw_test_reply bw_test_server_groups::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    if (message.get_tag(QStringLiteral("cmd")) == QLatin1String("editor_new_user_groups"))
        return create_groups(request);
    // The echo function returns just the blocks it applied, and only these reach the two
    // histories.
    const QList<bw_test_server_users::history_entry> applied =
        bw_test_server_users::echo_blocks(server, request, groups_table, QStringLiteral("group"));
    history += applied;
    // The change history of each group reads what was applied here.
    log_history(server, groups_table, applied);
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

// Reads user_group blocks one after another. A missing or empty block ends the reading, so blocks
// behind an empty one are not created.
bw_test_reply bw_test_server_groups::create_groups(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    QList<qint64> logged;
    int position = 0;
    for (int n = 0; n < 10000; ++n)
    {
        const bw_tag_record block(message.read_tag_at(QStringLiteral("user_group"), position));
        if (block.data.isEmpty())
            break;
        // Counts over all requests to this object: after a first request with two groups gave
        // ug-new-1 and ug-new-2, the next group is ug-new-3. Removing entries from created would
        // make ids repeat.
        const QString bwid = QStringLiteral("ug-new-") + QString::number(created.size() + 1);
        // Only these four fields are copied from the block; other tags sent with it are not
        // stored.
        const QString record = QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>")
                               + block.get_tag(QStringLiteral("name")) + QStringLiteral("</name><description>")
                               + block.get_tag(QStringLiteral("description")) + QStringLiteral("</description><account_id>")
                               + block.get_tag(QStringLiteral("account_id")) + QStringLiteral("</account_id><status>")
                               + block.get_tag(QStringLiteral("status")) + QStringLiteral("</status>");
        logged.append(server.database().create(groups_table, record));
        created.append(bwid);
    }
    // Without any new group there is nothing to push, and the reply below then reports a counter
    // of 0.
    if (!logged.isEmpty())
        server.push(bw_test_pack_builder::sync_update_message(server.database(), groups_table, logged),
                    request.session_id);
    return bw_test_reply::message(QStringLiteral("<cmd>db_user_groups_created</cmd><group_counter>")
                                  + QString::number(logged.size()) + QStringLiteral("</group_counter>"));
}

// Static and given the table name, so it can file changes of other tables as well, each under its
// own type.
void bw_test_server_groups::log_history(bw_test_server& server, const QString& table,
                                        const QList<bw_test_server_users::history_entry>& applied)
{
    // The index operator adds an empty list for a table seen for the first time, and the reference
    // lets the loop append straight to it.
    QList<bw_test_server_content_view::logged_change>& rows = bw_test_server_content_view::of(server).added[table];
    for (const bw_test_server_users::history_entry& entry : applied)
    {
        bw_test_server_content_view::logged_change row;
        row.bwid = entry.bwid;
        // The rows name one fixed person, whichever session sent the change.
        row.username = QStringLiteral("owner");
        row.first_name = QStringLiteral("Test");
        row.last_name = QStringLiteral("Owner");
        row.user_id = QStringLiteral("u-owner");
        // This is the time of logging, not one taken from the entry.
        row.when = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        const bw_tag_record list(entry.change_list);
        int position = 0;
        for (int n = 0; n < 500; ++n)
        {
            const QString tag = list.read_tag_at(QStringLiteral("tag"), position);
            if (tag.isEmpty())
                break;
            row.tags.append(tag);
        }
        rows.append(row);
    }
}
