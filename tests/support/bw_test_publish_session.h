#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "bw_test_server.h"
#include "test_connect.h"

class bw_dock;
class bw_edit;
class bw_page_content;

// Publishing over loopback as the product does it: the test server holding an
// exam that builds (the build utility's "all_kinds" data), a real connection
// and dock logged on to it, the content page with its real editor, and the
// real bw4build started under the name the running test program looks for.
class bw_test_publish_session
{
public:
    // The exam's id on the server.
    static QString content_id();
    // A file of the exam's data folder, empty when it cannot be read.
    static QString fixture_file(const QString& name);
    // Makes `folder` the program folder: links to every installed file and to
    // the real bw4build under this test program's build program name.
    static bool use_real_build_program(const QString& folder);

    // Puts the exam and its screens into the server, starts it, opens the
    // connection and the dock, logs on and synchronises. Tests may fill
    // server.database() before. False when any step failed.
    bool start(const QString& specification, bool check_images = false);
    // Opens the exam as its found row's view button does, then prepare_build.
    bool open();
    // The database settings and visual style the exam's build needs, and a
    // free loopback port for the preview server.
    bool prepare_build();
    // Asks for the publish as the menu does (tree on the next version) and
    // waits until `done` holds and the editor's build link is idle.
    bool publish(int code, const std::function<bool()>& done);
    bool idle() const;

    bw_edit* editor() const;

    bw_test_server server;
    std::unique_ptr<QTemporaryDir> data;
    std::unique_ptr<test_connect> connection;
    std::unique_ptr<bw_dock> dock;
    bw_page_content* page = nullptr;
    QStringList messages;   // the page's message line, empty texts left out
    QStringList warnings;   // the connection's warnings
};
