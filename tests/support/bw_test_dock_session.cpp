// The shared loopback session of the editor's pages: server, connection and dock.
#include "bw_test_dock_session.h"

#include "bw_dock.h"
#include "bw_sync_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

namespace
{
// A session's local copies go in a folder no earlier session of the program
// used: the system may give a later server the port of one stopped before,
// and a copy left by that one would be synchronised from where it stopped.
QString session_name(const QString& first)
{
    // The count runs across server and personal sessions alike: a first session on port 40001 is
    // named "40001-1", and a personal one after it "local-2".
    static int sessions = 0;
    return first + QLatin1Char('-') + QString::number(++sessions);
}
}

QString bw_test_dock_session::installed_specification()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
    // A file that cannot be opened gives an empty string, so a caller sees the failure only as
    // missing text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool bw_test_dock_session::start(const QString& specification, const QString& folder, bw_page_factory* factory)
{
    // A port other than 0 means the test has already started the server, which is then used as it
    // stands.
    if (!server.port() && !server.start())
        return false;
    const QString record = bw_sync_fixture::connection_record(server.port());
    // Kept in the member because start_colleague builds its folder names from it.
    name = session_name(QString::number(server.port()));
    connection = std::make_unique<test_connect>(record, folder + QLatin1Char('/') + name + QLatin1Char('/'),
                                                bw_sync_fixture::connection_strings());
    // Real call time-outs: scaled to 200 ms, a loaded machine overruns them and
    // the dock sets its pages up again under the test.
    connection->scale = 1.0;
    // The dock gets a plain pointer while the session keeps ownership; the connection is declared
    // before the dock, so the dock is destroyed first.
    dock = std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, specification,
                                     QList<bw_connect*>{connection.get()},
                                     bw_tag_record(record).get_tag(QStringLiteral("connection_id")), QString(), factory);
    // The dock exists before the log-on, so it is already there when the replies of the download
    // arrive.
    return bw_sync_fixture::log_on_and_sync(*connection);
}

bool bw_test_dock_session::start_second_editor(const QString& specification, const QString& folder)
{
    // With the name "40001-1" the copies go in "40001-1-second/", beside the first editor's
    // "40001-1/".
    return start_colleague(specification, folder, QStringLiteral("-second/"), second_connection, second_dock);
}

bool bw_test_dock_session::start_third_editor(const QString& specification, const QString& folder)
{
    return second_dock && start_colleague(specification, folder, QStringLiteral("-third/"), third_connection, third_dock);
}

// Fills the caller's two pointers before logging on, so both stay set when the log-on or the
// synchronisation fails.
bool bw_test_dock_session::start_colleague(const QString& specification, const QString& folder, const QString& suffix,
                                           std::unique_ptr<test_connect>& colleague_connection,
                                           std::unique_ptr<bw_dock>& colleague_dock)
{
    // The name is set only by start(); start_personal leaves it alone, so a personal session alone
    // cannot take colleagues.
    if (!server.port() || name.isEmpty())
        return false;
    const QString record = bw_sync_fixture::connection_record(server.port());
    colleague_connection = std::make_unique<test_connect>(record, folder + QLatin1Char('/') + name + suffix,
                                                          bw_sync_fixture::connection_strings());
    colleague_connection->scale = 1.0;
    // No page factory is passed on, even when start() was given one for the first dock.
    colleague_dock = std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, specification,
                                               QList<bw_connect*>{colleague_connection.get()},
                                               bw_tag_record(record).get_tag(QStringLiteral("connection_id")), QString());
    return bw_sync_fixture::log_on_and_sync(*colleague_connection);
}

bool bw_test_dock_session::start_personal(const QString& specification, const QString& folder)
{
    // The "local_id" in this record is the same id the dock is given below to pick its connection.
    connection = std::make_unique<test_connect>(
        QStringLiteral("<connection_name>Personal Database</connection_name><connection_id>local_id</connection_id>"),
        folder + QLatin1Char('/') + session_name(QStringLiteral("local")) + QLatin1Char('/'),
        bw_sync_fixture::connection_strings());
    dock = std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, specification,
                                     QList<bw_connect*>{connection.get()}, QStringLiteral("local_id"), QString());
    connection->change_state(8);
    // The state is waited for, not read once, so the connection may still be coming up when
    // change_state returns.
    return bw_sync_fixture::wait_for([this] { return connection->state == connected; });
}

bool bw_test_dock_session::wait_for_status()
{
    // Watches the first editor's connection only; the second and third have their own.
    return bw_sync_fixture::wait_for([this] { return !connection->status_information_text.isEmpty(); });
}

bool bw_test_dock_session::show_page(const QString& page_name, QSize size)
{
    // Page and size are set before the window is shown, so it is first exposed with both in place.
    dock->combo_change(page_name);
    dock->resize(size);
    dock->show();
    return QTest::qWaitForWindowExposed(dock.get());
}
