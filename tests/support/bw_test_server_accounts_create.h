#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The accounts page's create command on the test server.
//   "editor_new_accounts": each "account" block becomes a new account with a
//   fresh bwid "ac-new-N", whose "create" change is pushed to the sender;
//   answers "db_accounts_created" with "account_counter".
class bw_test_server_accounts_create : public QObject
{
    Q_OBJECT

public:
    QStringList created;   // bwids of the accounts created, in order

    static bool handles(const QString& command);
    static bw_test_server_accounts_create& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_accounts_create(bw_test_server& server);

    bw_test_server& server;
};
