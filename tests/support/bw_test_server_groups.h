#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"
#include "bw_test_server_users.h"

class bw_test_server;

// The user groups page's commands on the test server.
//   "editor_user_groups_change": each block "group" + i is applied to the
//   server's user groups through the users page's change echo, and logged for
//   "send_change_history" of type "usergroups"; answers "command_received".
//   "editor_new_user_groups": each "user_group" block becomes a new group with
//   a fresh bwid, whose "create" change is pushed to the sender; answers
//   "db_user_groups_created" with "group_counter".
class bw_test_server_groups : public QObject
{
    Q_OBJECT

public:
    QList<bw_test_server_users::history_entry> history;   // every change block applied, in order
    QStringList created;                                   // bwids of the groups created, in order

    static bool handles(const QString& command);
    static bw_test_server_groups& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);
    // Logs applied change blocks of a table for its "send_change_history" answers.
    static void log_history(bw_test_server& server, const QString& table,
                            const QList<bw_test_server_users::history_entry>& applied);

private:
    explicit bw_test_server_groups(bw_test_server& server);
    bw_test_reply create_groups(const bw_test_request& request);

    bw_test_server& server;
};
