#pragma once

#include "bw_test_reply.h"
#include "bw_test_request.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class bw_test_server;

// The content page's commands on the test server: "editor_content_change"
// applies and logs each block, pushes the changes back to the session as a
// synchronisation update (the echo) and keeps who changed what and when;
// "editor_new_content" creates the record ("c-" + a UUID) and its first screen
// in content_edit, pushes both creations and answers "db_content_created"
// with the new record.
class bw_test_content_commands
{
public:
    struct history_entry
    {
        QString bwid;
        QString username;       // of the session that sent the change
        QString when;           // yyyyMMddhhmmss
        QString change_list;
        QString change_data;
    };

    // Changes of these records are kept in the histories but never logged,
    // so no synchronisation echoes them.
    QSet<QString> never_echo;
    // The echo goes to every logged-on session, not only the sender's.
    bool echo_to_all = false;
    QList<history_entry> history;
    QStringList created;        // bwids of the records created, in order

    // The reply to a content command; nothing for other commands.
    std::optional<bw_test_reply> answer(bw_test_server& server, const bw_test_request& r);

private:
    bw_test_reply content_change(bw_test_server& server, const bw_test_request& r);
    bw_test_reply new_content(bw_test_server& server, const bw_test_request& r);
};
