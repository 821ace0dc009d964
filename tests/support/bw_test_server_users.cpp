/*
 * Applies edited user records and echoes the changes. answer() hands the request to echo_blocks()
 * with a check for taken usernames and adds the returned blocks to the history. echo_blocks() is
 * static and takes the table and block name, so other pages can share it; it changes the database
 * block by block and pushes one update at the end.
 */
#include "bw_test_server_users.h"

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_test_server_relay.h"

namespace
{
const QString users_table = QStringLiteral("users");
} // namespace

bw_test_server_users::bw_test_server_users(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_users"));
}

bool bw_test_server_users::handles(const QString& command)
{
    return command == QLatin1String("editor_users_change");
}

bw_test_server_users& bw_test_server_users::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_users*>(QStringLiteral("bw_test_server_users"),
                                                        Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_users(server);
    return *own;
}

bool bw_test_server_users::username_taken(const QString& bwid, const QString& username) const
{
    const bw_test_database& data = server.database();
    for (const QString& other : data.bwids(users_table))
    {
        // The user's own record is left out, so sending an unchanged username is not a clash. The
        // comparison is case-sensitive.
        if (other != bwid
            && bw_tag_record(data.record(users_table, other)).get_tag(QStringLiteral("username")) == username)
            return true;
    }
    return false;
}

QList<bw_test_server_users::history_entry> bw_test_server_users::echo_blocks(
    bw_test_server& server, const bw_test_request& request, const QString& table, const QString& block,
    const std::function<bool(const QString&, const bw_tag_record&)>& refuse)
{
    const bw_tag_record message(request.message);
    QList<history_entry> applied;
    QList<qint64> echoed;
    for (int i = 0; i < 10000; ++i)
    {
        const QString block_text = message.get_tag(block + QString::number(i));
        // Blocks are numbered from 0 without gaps: given "user0" and "user2", the loop ends at the
        // missing "user1" and "user2" is never read.
        if (block_text.isEmpty())
            break;
        const bw_tag_record one(block_text);
        const QString bwid = one.get_tag(QStringLiteral("bwid"));
        const bw_tag_record change_list(one.get_tag(QStringLiteral("change_list")));
        const bw_tag_record change_data(one.get_tag(QStringLiteral("change_data")));
        // A block for an unknown record is skipped without a word in the reply, and the blocks
        // after it are still applied.
        if (bwid.isEmpty() || server.database().record(table, bwid).isEmpty())
            continue;
        QStringList tags;
        // One record, so that dotted keys under the same element nest together.
        bw_tag_record values;
        int position = 0;
        for (int t = 0; t < 500; ++t)
        {
            const QString key = change_list.read_tag_at(QStringLiteral("tag"), position);
            if (key.isEmpty())
                break;
            tags.append(key);
            values.set_tag(key, change_data.get_tag(key));
        }
        // The check runs before anything is written, so a refused block leaves no trace in the
        // database, the echo or the result. An empty std::function must not be called, hence the
        // test first.
        if (tags.isEmpty() || (refuse && refuse(bwid, values)))
            continue;
        applied.append({bwid, change_list.data, change_data.data});
        echoed.append(server.database().change(table, bwid, tags, values.data));
    }
    // The logged changes go out together in one update; when no block was applied, nothing is
    // pushed.
    if (!echoed.isEmpty())
        bw_test_server_relay::push_update(server, bw_test_pack_builder::sync_update_message(server.database(), table, echoed),
                                          request.session_id);
    return applied;
}

bw_test_reply bw_test_server_users::answer(const bw_test_request& request)
{
    auto refuse = [this](const QString& bwid, const bw_tag_record& values) {
        // A block that does not change the username must pass here: its username would read as
        // empty and could match a user stored without one.
        if (!refuse_taken_usernames || values.data.indexOf(QLatin1String("<username>")) < 0
            || !username_taken(bwid, values.get_tag(QStringLiteral("username"))))
            return false;
        ++refused_blocks;
        return true;
    };
    // The reply is the same whether blocks were applied or refused; a test tells them apart by
    // history and refused_blocks.
    history += echo_blocks(server, request, users_table, QStringLiteral("user"), refuse);
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}
