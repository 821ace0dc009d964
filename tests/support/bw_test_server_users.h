#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_tag_record;
class bw_test_server;

// The users page's command on the test server: "editor_users_change" applies
// each block "user" + i to the server's users table (dotted keys nest under
// their element), logs one change per block and pushes the logged changes to
// the sender as a synchronisation update (the echo); it answers
// "command_received". With refuse_taken_usernames a block whose username
// another user already holds is refused whole: not applied, not echoed.
// Settings live in one child object of the server (of()).
class bw_test_server_users : public QObject
{
    Q_OBJECT

public:
    struct history_entry
    {
        QString bwid;
        QString change_list;
        QString change_data;
    };

    bool refuse_taken_usernames = false;
    QList<history_entry> history;   // every block applied, in order
    int refused_blocks = 0;

    static bool handles(const QString& command);
    static bw_test_server_users& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

    // The change echo of every administration page: applies each block
    // `block` + i of the request to `table`, logs one change per block, pushes
    // the logged changes to the sender (and relays them to the other editors,
    // bw_test_server_relay) and returns the blocks applied. A block
    // that `refuse` (bwid, new values) turns down is left out.
    static QList<history_entry> echo_blocks(bw_test_server& server, const bw_test_request& request,
                                            const QString& table, const QString& block,
                                            const std::function<bool(const QString&, const bw_tag_record&)>& refuse = {});

private:
    explicit bw_test_server_users(bw_test_server& server);
    bool username_taken(const QString& bwid, const QString& username) const;

    bw_test_server& server;
};
