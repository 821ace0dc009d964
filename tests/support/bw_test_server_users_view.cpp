/*
 * Answers three commands of the users page: it returns a user's activity entries, applies a
 * settings change, or notes a request to mail user details. answer() picks the branch by the
 * message's own "cmd" element, while handles() tests the command name it is given, so the two have
 * to agree. Only the activity branch has a reply of its own; the others end in the shared
 * "command_received".
 */
#include "bw_test_server_users_view.h"

#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

bw_test_server_users_view::bw_test_server_users_view(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_users_view"));
}

bool bw_test_server_users_view::handles(const QString& command)
{
    return command == QLatin1String("send_user_activity") || command == QLatin1String("db_settings_change")
           || command == QLatin1String("email_user_details");
}

bw_test_server_users_view& bw_test_server_users_view::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_users_view*>(QStringLiteral("bw_test_server_users_view"),
                                                             Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_users_view(server);
    return *own;
}

bw_test_reply bw_test_server_users_view::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    const QString cmd = message.get_tag(QStringLiteral("cmd"));
    if (cmd == QLatin1String("send_user_activity"))
    {
        // The bwid appears twice in the reply, once at the top and once inside "ua_data". A user
        // without entries still gets both, with no "e" elements.
        const QString bwid = message.get_tag(QStringLiteral("bwid"));
        QString entries;
        for (const QString& entry : activity.value(bwid))
            entries += QStringLiteral("<e>") + entry + QStringLiteral("</e>");
        return bw_test_reply::message(QStringLiteral("<cmd>db_user_activity_data</cmd><bwid>") + bwid
                                      + QStringLiteral("</bwid><ua_data><bwid>") + bwid + QStringLiteral("</bwid>")
                                      + entries + QStringLiteral("</ua_data>"));
    }
    if (cmd == QLatin1String("db_settings_change"))
    {
        const bw_tag_record list(message.get_tag(QStringLiteral("change_list")));
        const bw_tag_record data(message.get_tag(QStringLiteral("change_data")));
        QStringList tags;
        bw_tag_record values;
        int position = 0;
        for (int n = 0; n < 500; ++n)
        {
            const QString tag = list.read_tag_at(QStringLiteral("tag"), position);
            if (tag.isEmpty())
                break;
            tags.append(tag);
            // The values are gathered into one record under the listed tags, so data sent for a
            // tag missing from the change list is ignored.
            values.set_tag(tag, data.get_tag(tag));
        }
        // An empty change list logs and pushes nothing but is still answered. Otherwise the whole
        // list becomes one logged change, pushed to the sender before the reply is returned.
        if (!tags.isEmpty())
        {
            const qint64 logged = server.database().change_settings(tags, values.data);
            server.push(bw_test_pack_builder::sync_update_message(server.database(), QStringLiteral("settings"), {logged}),
                        request.session_id);
        }
    }
    else if (cmd == QLatin1String("email_user_details"))
        mailed.append(message.get_tag(QStringLiteral("user")));
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}
