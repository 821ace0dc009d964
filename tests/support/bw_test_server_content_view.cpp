/*
 * Builds the change history of one record as tagged text. The answer draws on two sources in turn:
 * the log kept by the content commands, used for the type "content" alone, and the rows that tests
 * or other handlers put into the added table under a type. Both are brought into the same row form
 * and written by one function, so the client sees no difference between them. The object hangs
 * below the server and is reached through of, so all callers for one server share the same rows.
 */
#include "bw_test_server_content_view.h"

#include "bw_tag_record.h"
#include "bw_test_server.h"

namespace
{
// A row without tags still gives a change element, just with no tag children.
QString change_element(const bw_test_server_content_view::logged_change& c)
{
    QString tags;
    for (const QString& tag : c.tags)
        tags += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
    return QStringLiteral("<change><in_first_name>") + c.first_name + QStringLiteral("</in_first_name><in_last_name>")
           + c.last_name + QStringLiteral("</in_last_name><in_username>") + c.username
           + QStringLiteral("</in_username><in_id>") + c.user_id + QStringLiteral("</in_id><change_date>") + c.when
           + QStringLiteral("</change_date>") + tags + QStringLiteral("</change>");
}
} // namespace

// The server is the parent and so deletes this object. The object name must match the one searched
// for in of, or each call there would make another instance.
bw_test_server_content_view::bw_test_server_content_view(bw_test_server& server_in)
    : QObject(&server_in), server(server_in)
{
    setObjectName(QStringLiteral("bw_test_server_content_view"));
}

bool bw_test_server_content_view::handles(const QString& command)
{
    return command == QLatin1String("send_change_history");
}

// Creates the object on first use and finds the same one afterwards. The search stops at direct
// children of the server.
bw_test_server_content_view& bw_test_server_content_view::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_content_view*>(QStringLiteral("bw_test_server_content_view"),
                                                               Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_content_view(server);
    return *own;
}

// A record with no matching rows gets a reply with the type and bwid but no change elements.
bw_test_reply bw_test_server_content_view::answer(const bw_test_request& request)
{
    const bw_tag_record message(request.message);
    const QString type = message.get_tag(QStringLiteral("type"));
    const QString bwid = message.get_tag(QStringLiteral("bwid"));
    QString text = QStringLiteral("<cmd>db_change_data</cmd><type>") + type + QStringLiteral("</type><bwid>") + bwid
                   + QStringLiteral("</bwid>");
    if (type == QLatin1String("content"))
    {
        for (const bw_test_content_commands::history_entry& entry : server.content_commands().history)
        {
            if (entry.bwid != bwid)
                continue;
            logged_change c;
            c.bwid = entry.bwid;
            c.username = entry.username;
            // The log has only a user name, so the id is derived from it: "owner" becomes
            // "u-owner". First and last name stay empty for these rows.
            c.user_id = QStringLiteral("u-") + entry.username;
            c.when = entry.when;
            const bw_tag_record list(entry.change_list);
            // Starts again at zero for each entry, since every entry has its own change list.
            int position = 0;
            for (int n = 0; n < 500; ++n)
            {
                const QString tag = list.read_tag_at(QStringLiteral("tag"), position);
                if (tag.isEmpty())
                    break;
                c.tags.append(tag);
            }
            text += change_element(c);
        }
    }
    // Reading with value gives an empty list for an unknown type and adds no entry to the table.
    // For "content" these rows follow the ones from the log.
    for (const logged_change& c : added.value(type))
    {
        if (c.bwid == bwid)
            text += change_element(c);
    }
    return bw_test_reply::message(text);
}
