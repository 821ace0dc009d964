#pragma once

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include "bw_test_dock_session.h"
#include "scripted_answers.h"

// What a dock session of a test needs beside it: the script that answers the
// page's questions and the folder of its local copies.
struct admin_dock_aids
{
    scripted_answers answers;
    QTemporaryDir folder;
};

// An administrator's dock on a loopback test server, its questions answered
// from a script and its local copies in a folder of its own. The aids come
// first as a base, so the dock closes while the script still answers and
// before its folder goes.
class admin_dock_session : public admin_dock_aids, public bw_test_dock_session
{
public:
    // On the server as the test filled it: logs on, waits for the status
    // information and shows the page.
    bool start_on_page(const QString& specification, const QString& page_name)
    {
        return start(specification, folder.path()) && wait_for_status() && show_page(page_name, QSize(1200, 900));
    }
};
