#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The users page's view-tab commands on the test server.
//   "send_user_activity" answers "db_user_activity_data" with the bwid and
//   "ua_data" holding the bwid and the entries of activity[bwid]
//   ("<e>TAG-DATE</e>" or "<e>TAG-DATEbwv/VERSIONbwn/NAME</e>", a "-" in the
//   name written "bwdash").
//   "db_settings_change" sets each key of change_list to its element of
//   change_data in the settings record (by name, in any order), logs one
//   settings change and pushes it to the sender; "command_received".
//   "email_user_details" is kept in mailed (no mail leaves); "command_received".
class bw_test_server_users_view : public QObject
{
    Q_OBJECT

public:
    QHash<QString, QStringList> activity;
    QStringList mailed;     // the "user" element of each e-mail request

    static bool handles(const QString& command);
    static bw_test_server_users_view& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_users_view(bw_test_server& server);
    bw_test_server& server;
};
