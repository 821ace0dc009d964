#pragma once

#include "bw_sync_fixture.h"
#include "bw_test_server.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The start of a loopback test of synchronisation replies: the test server
// with 300 users, 120 user groups and the accounts asked for, and an editor
// connection logged on to it and synced into a new folder.
class bw_sync_loopback
{
public:
    // Empty when the editor ended synced and equal to the server; else what
    // went wrong.
    QString start_synced(int accounts);
    // The editor, the server and the folder go, in that order.
    void stop();

    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> c;
};
