// A program that logs on to the test server and takes one large download, for
// tst_sync_memory to read its peak memory from /proc. Arguments: the server's
// port, the connection folder, and "plain" for a server without encryption. Prints "baseline <kB>" once the program has
// started, then, once the download has ended, "synced <rows>", for every
// warning "warned <characters>", and waits for its standard input to close. The peak is reset after the baseline, so the
// peak the test reads is that of the download alone.
#include "bw_sync_fixture.h"
#include "bw_test_proc_status.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    sync_test_connect connection(quint16(arguments.at(1).toUInt()), arguments.at(2));
    connection.encryption_on = arguments.value(3) != QLatin1String("plain");

    if (!bw_test_proc_status::reset_own_peak())
        return 3;
    std::printf("baseline %ld\n", bw_test_proc_status::own_kb("VmRSS:"));
    std::fflush(stdout);

    bool seen_synchronising = false;
    bool reported = false;
    QObject::connect(&connection, &bw_connect::connection_update, &app, [&]() {
        seen_synchronising = seen_synchronising || connection.synchronising;
        if (connection.state == disconnected)
            app.exit(1);
        else if (!reported && connection.state == connected && seen_synchronising && !connection.synchronising)
        {
            reported = true;
            std::printf("synced %lld\n", connection.users_table ? static_cast<long long>(connection.users_table->row_count) : -1LL);
            std::fflush(stdout);
        }
    });
    QObject::connect(&connection, &bw_connect::warning_message, &app, [](const QString& text) {
        std::printf("warned %d\n", text.size());
        std::fflush(stdout);
    });
    // Ends when the test closes the standard input.
    bw_test_proc_status::exit_when_input_closes(app);
    connection.change_state(8);
    return app.exec();
}
