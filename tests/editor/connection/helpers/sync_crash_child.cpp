// A program that logs on to the test server and downloads its tables, to be
// killed at any moment by tst_sync_crash. Arguments: the server's port and
// the connection folder. It prints "synced" if it is ever let finish.
//
// With two more arguments, a table and a step, it stops itself as a kill
// would once the sync log's step-th file is written while that table is left
// out of the sync log; it prints "synced" at the end of its log-on's download
// and waits for what the server sends next. A fifth argument moves the stop:
// "settled" stops at the step-th file written once the table, left out
// before, is back in the sync log; "stale_block" stops once the step-th stale
// block file of the table is removed at the end of a whole download.
#include "bw_sync_fixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace
{
class stopping_connect : public sync_test_connect
{
public:
    stopping_connect(quint16 port, const QString& folder, const QString& table, int step, const QString& mode)
        : sync_test_connect(port, folder), stop_table(table), stop_step(step), stop_mode(mode)
    {
    }

    void stale_block_removed(const QString& table_type, qint64 block) override
    {
        Q_UNUSED(block)
        if (stop_mode == QLatin1String("stale_block") && table_type == stop_table && ++blocks_removed == stop_step)
            std::raise(SIGKILL);
    }

protected:
    void sync_log_file_written(const QString& file_name, int step) override
    {
        Q_UNUSED(file_name)
        const bool left_out = unsettled_tables.contains(stop_table);
        if (stop_mode.isEmpty() && step == stop_step && left_out)
            std::raise(SIGKILL);
        if (stop_mode == QLatin1String("settled") && step == stop_step && was_left_out && !left_out)
            std::raise(SIGKILL);
        was_left_out = was_left_out || left_out;
    }

private:
    QString stop_table;
    int stop_step;
    QString stop_mode;
    bool was_left_out = false;
    int blocks_removed = 0;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    const bool stops = arguments.size() >= 5;
    const quint16 port = quint16(arguments.at(1).toUInt());
    sync_test_connect* connection =
        stops ? new stopping_connect(port, arguments.at(2), arguments.at(3), arguments.at(4).toInt(),
                                     arguments.value(5))
              : new sync_test_connect(port, arguments.at(2));
    bool seen_synchronising = false;
    bool told = false;
    QObject::connect(connection, &bw_connect::connection_update, &app, [&]() {
        seen_synchronising = seen_synchronising || connection->synchronising;
        if (connection->state == disconnected)
            app.exit(1);
        else if (connection->state == connected && seen_synchronising && !connection->synchronising && !told)
        {
            told = true;
            std::puts("synced");
            std::fflush(stdout);
            if (!stops)
                app.exit(0);
        }
    });
    if (stops)
        QTimer::singleShot(60000, &app, [&app]() { app.exit(3); });
    connection->change_state(8);
    const int result = app.exec();
    delete connection;
    return result;
}
