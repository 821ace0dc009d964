/*
 * Replaces the normal answer to the four save commands with the one a test has chosen. handles()
 * tells whether the setting alters a given command's answer, and answer_for() then either refuses
 * the save with an explanation or passes it to the page's own handler and swaps that handler's
 * reply. The choice is kept in a named child object of the server, so each server has its own.
 */
#include "bw_test_server_save_answer.h"

#include "bw_test_server.h"
#include "bw_test_server_accounts.h"
#include "bw_test_server_groups.h"
#include "bw_test_server_users.h"

bw_test_server_save_answer::bw_test_server_save_answer(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_save_answer"));
}

bw_test_server_save_answer& bw_test_server_save_answer::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_save_answer*>(QStringLiteral("bw_test_server_save_answer"),
                                                              Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_save_answer(server);
    return *own;
}

bool bw_test_server_save_answer::handles(bw_test_server& server, const QString& command)
{
    if (command != QLatin1String("editor_users_change") && command != QLatin1String("editor_user_groups_change")
        && command != QLatin1String("editor_accounts_change") && command != QLatin1String("editor_content_change"))
        return false;
    // Only looks for the object and never creates it: a server without one has the default
    // setting, and its saves are not taken over.
    auto* own = server.findChild<bw_test_server_save_answer*>(QStringLiteral("bw_test_server_save_answer"),
                                                              Qt::FindDirectChildrenOnly);
    return own && own->answer != kind::received;
}

bw_test_reply bw_test_server_save_answer::answer_for(const bw_test_request& request)
{
    switch (answer)
    {
    case kind::error:
        return bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>") + explanation
                                      + QStringLiteral("</explanation>"));
    case kind::warning:
        return bw_test_reply::message(QStringLiteral("<cmd>db_warning</cmd><explanation>") + explanation
                                      + QStringLiteral("</explanation>"));
    // handles() turns `received` away, but a direct call still works: the save is stored and
    // answered "command_received" below.
    case kind::received:
    case kind::echo_only:
        break;
    }
    // Stored and echoed by the page's own handler; its reply is not sent.
    const QString& command = request.command;
    // The handlers are called for their effects alone. The last branch takes whatever the first
    // three do not, so call this only for commands that handles() accepts; another command would
    // land in the content handler.
    if (command == QLatin1String("editor_users_change"))
        bw_test_server_users::of(server).answer(request);
    else if (command == QLatin1String("editor_user_groups_change"))
        bw_test_server_groups::of(server).answer(request);
    else if (command == QLatin1String("editor_accounts_change"))
        bw_test_server_accounts::of(server).answer(request);
    else
        server.content_commands().answer(server, request);
    return answer == kind::echo_only ? bw_test_reply::none()
                                     : bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}
