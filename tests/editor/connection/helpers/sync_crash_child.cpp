// A program that logs on to the test server and downloads its tables, to be
// killed at any moment by tst_sync_crash. Arguments: the server's port and
// the connection folder. It prints "synced" if it is ever let finish.
#include "bw_sync_fixture.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    sync_test_connect connection(quint16(arguments.at(1).toUInt()), arguments.at(2));
    bool seen_synchronising = false;
    QObject::connect(&connection, &bw_connect::connection_update, &app, [&]() {
        seen_synchronising = seen_synchronising || connection.synchronising;
        if (connection.state == disconnected)
            app.exit(1);
        else if (connection.state == connected && seen_synchronising && !connection.synchronising)
        {
            std::puts("synced");
            std::fflush(stdout);
            app.exit(0);
        }
    });
    connection.change_state(8);
    return app.exec();
}
