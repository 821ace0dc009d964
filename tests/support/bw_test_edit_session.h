#pragma once

#include "bw_sync_fixture.h"
#include "bw_test_content_page.h"
#include "bw_test_server.h"

#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class bw_edit;

// The content editor as the editor tests drive it: the test server holding one
// content record and its screens, one logged-on and synchronised connection,
// and the stand-in content page showing the editor. Test classes derive from
// it, so the members keep their plain names in the test bodies.
class bw_test_edit_session
{
public:
    // The logged-on user of the editor tests.
    static QString default_user();

    // A fresh server with the record in "content_records" and the screens in
    // "content_edit", one download pack; false if it could not listen.
    bool start_server(const QString& record, const QStringList& screens, const QString& user_details = QString());
    // Logs on to the server, synchronises and shows the page set up for the
    // user; false if the log-on or the synchronisation failed.
    bool open_page(const QString& spec, const QString& display = QString(), bool with_replies = true,
                   QSize size = QSize(1100, 800));
    // The two halves of open_page, for tests that connect more in between.
    bool log_on(const QString& spec, const QString& display = QString(), bool with_replies = true);
    void show_page(QSize size = QSize(1100, 800));
    // Another view's page on the same connection, set up for the user and
    // shown, as File > New View gives one beside the first.
    std::unique_ptr<bw_test_content_page> another_view(const QString& spec, QSize size = QSize(1100, 800)) const;
    void close_session();

    bw_edit* editor() const { return page->editor; }

    std::unique_ptr<bw_test_server> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<sync_test_connect> connection;
    std::unique_ptr<bw_test_content_page> page;

private:
    std::unique_ptr<bw_test_content_page> new_page(const QString& spec, const QString& display,
                                                   bool with_replies) const;
    void show(bw_test_content_page& shown, QSize size) const;
};
