#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "bw_test_reply.h"
#include "bw_test_request.h"
#include "bw_test_server_users.h"

class bw_test_server;

// The accounts page's change command on the test server.
//   "editor_accounts_change": each block "account" + i is applied to the
//   server's accounts through the users page's change echo, and logged for
//   "send_change_history" of type "accounts"; answers "command_received".
class bw_test_server_accounts : public QObject
{
    Q_OBJECT

public:
    QList<bw_test_server_users::history_entry> history;   // every change block applied, in order

    static bool handles(const QString& command);
    static bw_test_server_accounts& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);
    // The account record as the server stores it now (its logo element included); "" when none.
    QString stored(const QString& bwid) const;

private:
    explicit bw_test_server_accounts(bw_test_server& server);

    bw_test_server& server;
};
