#pragma once

#include <QSize>
#include <QString>

#include <memory>

#include "bw_test_server.h"
#include "test_connect.h"

class bw_dock;
class bw_page_factory;

// The editor as a user meets it over loopback: the test server, a real
// connection logged on and synchronised, and a real dock on it. Tests fill
// server.database() and server.log_on() before start(); a test's own session
// derives from it to name the page it drives.
class bw_test_dock_session
{
public:
    // The installed application specification, read from the program folder.
    static QString installed_specification();

    // Starts the server unless the test did, opens the connection with its
    // local copies in a folder of its own under `folder` (no other session of
    // the program uses it, even one whose server had the same port) and the
    // dock on it, then logs on and synchronises. The dock makes its pages by
    // `factory` when one is given. False when any step failed.
    bool start(const QString& specification, const QString& folder, bw_page_factory* factory = nullptr);
    // The personal database instead of the server: its connection with the
    // local copies under `folder`, the dock on it, connected. False when the
    // connection did not come up.
    bool start_personal(const QString& specification, const QString& folder);
    // A second editor on the same server, as a colleague's: its own
    // connection, with its local copies in a folder of its own under
    // `folder`, and its own dock, logged on (a session of its own) and
    // synchronised. After start(). False when any step failed.
    bool start_second_editor(const QString& specification, const QString& folder);
    // A third editor on the same server, as the second (after it).
    bool start_third_editor(const QString& specification, const QString& folder);
    // Every reply sets the dock's pages up again, the status information after
    // the download among them: a test starts typing once that has come.
    bool wait_for_status();
    // Turns the dock to the page, shows it at that size and waits until it is exposed.
    bool show_page(const QString& page_name, QSize size);

    bw_test_server server;
    std::unique_ptr<test_connect> connection;
    std::unique_ptr<bw_dock> dock;
    std::unique_ptr<test_connect> second_connection;
    std::unique_ptr<bw_dock> second_dock;
    std::unique_ptr<test_connect> third_connection;
    std::unique_ptr<bw_dock> third_dock;

private:
    // Names the folder of this session's local copies, unique in the program.
    QString name;

    bool start_colleague(const QString& specification, const QString& folder, const QString& suffix,
                         std::unique_ptr<test_connect>& colleague_connection, std::unique_ptr<bw_dock>& colleague_dock);
};
