#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The users page's create command on the test server.
//   "editor_new_users" creates one users record per "user" block (the block
//   as sent, the template's elements included, under a new bwid), pushes the
//   "create" changes to the sender and answers "db_users_created" listing the
//   users it did not create: a username the users table or an earlier block
//   holds comes back with warning "username_not_unique".
class bw_test_server_users_create : public QObject
{
    Q_OBJECT

public:
    QStringList created;        // bwids, in order
    QStringList refused;        // usernames not created
    QStringList email_users;    // the "email_users" element of each command

    static bool handles(const QString& command);
    static bw_test_server_users_create& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_users_create(bw_test_server& server);
    bw_test_server& server;
};
