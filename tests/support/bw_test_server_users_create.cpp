/*
 * Creates user records from one command and reports the ones it turned down. answer() first
 * gathers the usernames in the table, then walks the "user" blocks, either creating a record or
 * adding the block to the reply with a warning. New records are pushed to the sender in one update
 * before the reply is returned. The public lists grow across commands.
 */
#include "bw_test_server_users_create.h"

#include <QSet>

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

namespace
{
const QString users_table = QStringLiteral("users");
} // namespace

bw_test_server_users_create::bw_test_server_users_create(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_users_create"));
}

bool bw_test_server_users_create::handles(const QString& command)
{
    return command == QLatin1String("editor_new_users");
}

bw_test_server_users_create& bw_test_server_users_create::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_users_create*>(QStringLiteral("bw_test_server_users_create"),
                                                               Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_users_create(server);
    return *own;
}

bw_test_reply bw_test_server_users_create::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    email_users.append(message.get_tag(QStringLiteral("email_users")));
    QSet<QString> taken;
    for (const QString& bwid : server.database().bwids(users_table))
        taken.insert(bw_tag_record(server.database().record(users_table, bwid)).get_tag(QStringLiteral("username")));

    QList<qint64> logged;
    QString not_created;
    qint64 position = 0;
    for (int n = 0; n < 50000; ++n)
    {
        const qint64 before = position;
        const QString block_text = message.read_tag_at(position, QStringLiteral("user"));
        // The end is told by the position standing still, not by empty text, so a block without
        // content is not taken for the end of the list.
        if (position == before)
            break;
        const bw_tag_record block(block_text);
        const QString username = block.get_tag(QStringLiteral("username"));
        // A missing username is refused with the same warning as a taken one, and is listed in
        // refused as empty text.
        if (username.isEmpty() || taken.contains(username))
        {
            refused.append(username);
            QString type = block.get_tag(QStringLiteral("user_type"));
            if (type.isEmpty())
                type = QStringLiteral("1");
            not_created += QStringLiteral("<user>");
            // The two-argument arg() fills both places in one pass, so a value that itself
            // contains "%1", as a password may, is not expanded again.
            for (const char* key : {"first_name", "last_name", "username", "password", "user_email_address"})
                not_created += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(key), block.get_tag(QLatin1String(key)));
            not_created += QStringLiteral("<user_type>") + type
                           + QStringLiteral("</user_type><warning>username_not_unique</warning></user>");
            continue;
        }
        // Added at once, so a second block with the same username in this command is refused.
        taken.insert(username);
        // Numbering follows the length of created over all commands: after two users the next is
        // "u-new-3". Clearing created between commands would hand out the same bwids again.
        const QString bwid = QStringLiteral("u-new-") + QString::number(created.size() + 1);
        created.append(bwid);
        logged.append(server.database().create(
            users_table, QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><status>1</status>") + block_text));
    }
    if (!logged.isEmpty())
        server.push(bw_test_pack_builder::sync_update_message(server.database(), users_table, logged),
                    request.session_id);
    return bw_test_reply::message(QStringLiteral("<cmd>db_users_created</cmd>") + not_created);
}
