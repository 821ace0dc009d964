/*
 * Answers the accounts page's change command by handing the request to the users page's echo, then
 * keeping what was applied both in its own history and in the log the groups page's code holds.
 * The instance is a child of the server, so its history lasts between requests.
 */
#include "bw_test_server_accounts.h"

#include "bw_test_server.h"
#include "bw_test_server_groups.h"

namespace
{
const QString accounts_table = QStringLiteral("accounts");
} // namespace

bw_test_server_accounts::bw_test_server_accounts(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_accounts"));
}

bool bw_test_server_accounts::handles(const QString& command)
{
    return command == QLatin1String("editor_accounts_change");
}

bw_test_server_accounts& bw_test_server_accounts::of(bw_test_server& server)
{
    // Finds the instance by the object name the constructor sets; if the two differed, each call
    // would make another one with an empty history.
    auto* own = server.findChild<bw_test_server_accounts*>(QStringLiteral("bw_test_server_accounts"),
                                                           Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_accounts(server);
    return *own;
}

bw_test_reply bw_test_server_accounts::answer(const bw_test_request& request)
{
    const QList<bw_test_server_users::history_entry> applied =
        bw_test_server_users::echo_blocks(server, request, accounts_table, QStringLiteral("account"));
    // Passes on this request's entries alone, as logging the whole history would repeat earlier
    // ones.
    history += applied;
    bw_test_server_groups::log_history(server, accounts_table, applied);
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

QString bw_test_server_accounts::stored(const QString& bwid) const
{
    return server.database().record(accounts_table, bwid);
}
