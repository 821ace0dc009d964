// Whole downloads of 10,000 and 100,000 user records of 1 KB in 20 packs from
// the test server over loopback, and a push of 10,000 changes in one chunk.
// Each run is a child process of its own, so that its peak memory is its own;
// the server is another process. Every run is made three times and the
// fastest of the three is shown. Prints the wall time, the processor time and
// the peak memory of each run, and the ratio of the two download times (ten
// times the records may cost at most eleven times the time).
//
//   bench_sync_download                 all runs and the ratio
//   bench_sync_download download N      one download of N records
//   bench_sync_download push N          a download of N records, then N changes pushed in one chunk
//   bench_sync_download stale N         a download of 100 records, N stale block files of users
//                                       left beside them, then a gap that asks for users whole:
//                                       the time from the push to the end of that whole download

#include "bw_connect.h"
#include "bw_table.h"

#include <QCoreApplication>
#include <QHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace
{
constexpr int pack_count = 20;
constexpr int record_size = 1024;
// The records of the download in the stale-blocks run: one block.
constexpr int stale_mode_records = 100;

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of the children that have ended (the test server).
double children_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the event loop until the condition holds; false after the time is up.
// The loop sleeps in the event dispatcher between events instead of spinning.
bool run_until(const std::function<bool()>& condition, int milliseconds)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        if (condition())
            loop.quit();
    });
    check.start(2);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// The records' ids as the test server's made-up records carry them.
QString user_id(int i)
{
    return QStringLiteral("u-00000000-0000-4000-8000-") + QString::number(i).rightJustified(12, QLatin1Char('0'));
}

QString push_message(int changes)
{
    QString chunk = QStringLiteral("<bw_chunk><transfer>sync</transfer><sync_type>users</sync_type>"
                                   "<bw_db_name>bw_test_db</bw_db_name>");
    for (int i = 0; i < changes; ++i)
        chunk += QStringLiteral("<bw_sync_data><bwid>") + user_id(i) + QStringLiteral("</bwid><log_num>")
                 + QString::number(i) + QStringLiteral("</log_num><tags_changed><tag>name</tag></tags_changed>"
                                                       "<data_changed><name>changed ")
                 + QString::number(i) + QStringLiteral("</name></data_changed></bw_sync_data>");
    chunk += QStringLiteral("</bw_chunk>");
    return QStringLiteral("<cmd>sync_update</cmd><bw_data>") + QString::fromLatin1(qCompress(chunk.toUtf8()).toBase64())
           + QStringLiteral("</bw_data>");
}

int run(const QString& mode, int records)
{
    const QString bin = QCoreApplication::applicationDirPath();
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    const bool stale = mode == QLatin1String("stale");
    const int server_records = stale ? stale_mode_records : records;
    server.start(bin + QStringLiteral("/bw_test_server_app"),
                 {QStringLiteral("--records"), QStringLiteral("users:%1:%2").arg(server_records).arg(record_size),
                  QStringLiteral("--packs"), QString::number(pack_count), QStringLiteral("--prepare")});
    quint16 port = 0;
    QByteArray output;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&]() {
        output += server.readAllStandardOutput();
        int end;
        while ((end = output.indexOf('\n')) >= 0)
        {
            const QByteArray line = output.left(end);
            output.remove(0, end + 1);
            if (line.startsWith("port "))
                port = quint16(line.mid(5).toUInt());
        }
    });
    if (!run_until([&]() { return port != 0 || server.state() == QProcess::NotRunning; }, 600000) || port == 0)
    {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }

    bw_tag_record specification;
    specification.read_text_file(bin + QStringLiteral("/specification.txt"));
    QTemporaryDir folder;
    bw_connect connection(nullptr,
                          QStringLiteral("<connection_name>bench</connection_name><connection_id>bench</connection_id>"
                                         "<address>127.0.0.1</address><port>%1</port><username>bench</username>"
                                         "<password>bench</password>")
                              .arg(port),
                          0, folder.path() + QLatin1Char('/'), specification.get_tag(QStringLiteral("connection_strings")));
    bool seen_synchronising = false;
    QObject::connect(&connection, &bw_connect::connection_update,
                     [&]() { seen_synchronising = seen_synchronising || connection.synchronising; });

    QElapsedTimer wall;
    const double cpu_before = cpu_seconds();
    wall.start();
    connection.change_state(8);
    const bool done = run_until(
        [&]() {
            return connection.state == disconnected
                   || (connection.state == connected && seen_synchronising && !connection.synchronising);
        },
        1800000);
    const double download_seconds = double(wall.nsecsElapsed()) / 1e9;
    const double download_cpu = cpu_seconds() - cpu_before;
    if (!done || connection.state != connected || !connection.users_table
        || connection.users_table->row_count != server_records)
    {
        std::fprintf(stderr, "the download did not end as it should\n");
        return 1;
    }

    QString result;
    if (mode == QLatin1String("download"))
    {
        result = QStringLiteral("result download records=%1 seconds=%2 cpu=%3 peak_kb=%4")
                     .arg(records)
                     .arg(download_seconds, 0, 'f', 3)
                     .arg(download_cpu, 0, 'f', 3)
                     .arg(peak_kb());
    }
    else if (stale)
    {
        const QString base = connection.local_data.local_folder + QStringLiteral("users/users");
        for (int n = 1; n <= records; ++n)
        {
            QFile file(base + QString::number(n) + QStringLiteral(".bwdb"));
            if (!file.open(QIODevice::WriteOnly))
            {
                std::fprintf(stderr, "a stale block file could not be made\n");
                return 1;
            }
        }
        // A change far past the last: too wide a gap, users is asked for whole.
        QString chunk = QStringLiteral("<bw_chunk><transfer>sync</transfer><sync_type>users</sync_type>"
                                       "<bw_db_name>bw_test_db</bw_db_name><bw_sync_data><bwid>")
                        + user_id(0)
                        + QStringLiteral("</bwid><log_num>100000000</log_num><tags_changed><tag>name</tag>"
                                         "</tags_changed><data_changed><name>far</name></data_changed>"
                                         "</bw_sync_data></bw_chunk>");
        const QByteArray line = "push <cmd>sync_update</cmd><bw_data>" + qCompress(chunk.toUtf8()).toBase64()
                                + "</bw_data>\n";
        seen_synchronising = false;
        const double stale_cpu_before = cpu_seconds();
        wall.restart();
        server.write(line);
        if (!run_until([&]() { return seen_synchronising && !connection.synchronising; }, 1800000)
            || QFile::exists(base + QStringLiteral("1.bwdb")))
        {
            std::fprintf(stderr, "the whole download did not remove the stale blocks\n");
            return 1;
        }
        result = QStringLiteral("result stale blocks=%1 seconds=%2 cpu=%3 peak_kb=%4")
                     .arg(records)
                     .arg(double(wall.nsecsElapsed()) / 1e9, 0, 'f', 3)
                     .arg(cpu_seconds() - stale_cpu_before, 0, 'f', 3)
                     .arg(peak_kb());
    }
    else
    {
        int applied = 0;
        QObject::connect(&connection, &bw_connect::data_change_signal,
                         [&](const QStringList& types, const QStringList&) { applied += types.size(); });
        const QByteArray line = "push " + push_message(records).toUtf8() + "\n";
        const double push_cpu_before = cpu_seconds();
        wall.restart();
        server.write(line);
        if (!run_until([&]() { return applied >= records; }, 1800000))
        {
            std::fprintf(stderr, "the pushed changes did not all arrive\n");
            return 1;
        }
        result = QStringLiteral("result push changes=%1 seconds=%2 cpu=%3 peak_kb=%4")
                     .arg(records)
                     .arg(double(wall.nsecsElapsed()) / 1e9, 0, 'f', 3)
                     .arg(cpu_seconds() - push_cpu_before, 0, 'f', 3)
                     .arg(peak_kb());
    }
    server.write("quit\n");
    server.waitForFinished(60000);
    // The server's whole life, its preparation of the packs included.
    result += QStringLiteral(" server_cpu=%1").arg(children_cpu_seconds(), 0, 'f', 3);
    std::printf("%s\n", result.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

// One run in a child process; its "result" line, split into its key=value parts.
QHash<QString, double> child_run(const QString& mode, int records)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, QString::number(records)});
    child.waitForFinished(-1);
    QHash<QString, double> figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
    {
        if (!line.startsWith("result "))
            continue;
        for (const QByteArray& part : line.split(' '))
        {
            const int equals = part.indexOf('=');
            if (equals > 0)
                figures.insert(QString::fromLatin1(part.left(equals)), part.mid(equals + 1).toDouble());
        }
    }
    return figures;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3)
        return run(arguments.at(1), arguments.at(2).toInt());

    // Each run three times; the fastest counts, as the machine may be busy with other work.
    auto best_of_three = [](const QString& mode, int records) {
        QHash<QString, double> best;
        for (int i = 0; i < 3; ++i)
        {
            const QHash<QString, double> figures = child_run(mode, records);
            if (figures.isEmpty())
                return QHash<QString, double>();
            if (best.isEmpty() || figures.value(QStringLiteral("seconds")) < best.value(QStringLiteral("seconds")))
                best = figures;
        }
        return best;
    };
    const QHash<QString, double> small = best_of_three(QStringLiteral("download"), 10000);
    const QHash<QString, double> large = best_of_three(QStringLiteral("download"), 100000);
    const QHash<QString, double> push = best_of_three(QStringLiteral("push"), 10000);
    const QHash<QString, double> no_stale = best_of_three(QStringLiteral("stale"), 0);
    const QHash<QString, double> stale = best_of_three(QStringLiteral("stale"), 2000);
    if (small.isEmpty() || large.isEmpty() || push.isEmpty() || no_stale.isEmpty() || stale.isEmpty())
    {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    auto line = [](const char* what, const QHash<QString, double>& f) {
        std::printf("%-72s wall %8.3f s  editor cpu %8.3f s  peak %8.1f MB  (server cpu %.3f s)\n", what,
                    f.value(QStringLiteral("seconds")), f.value(QStringLiteral("cpu")),
                    f.value(QStringLiteral("peak_kb")) / 1024.0, f.value(QStringLiteral("server_cpu")));
    };
    line("download of 10,000 user records of 1 KB in 20 packs", small);
    line("download of 100,000 user records of 1 KB in 20 packs", large);
    line("download of 10,000 records, then a push of 10,000 changes in one chunk", push);
    line("a gap, then users whole (100 records) with no stale block file", no_stale);
    line("a gap, then users whole (100 records) with 2,000 stale block files", stale);
    std::printf("2,000 stale block files removed in %.3f s on the window's thread\n",
                stale.value(QStringLiteral("seconds")) - no_stale.value(QStringLiteral("seconds")));
    const double ratio = large.value(QStringLiteral("seconds")) / small.value(QStringLiteral("seconds"));
    const double cpu_ratio = large.value(QStringLiteral("cpu")) / small.value(QStringLiteral("cpu"));
    const double memory_ratio = large.value(QStringLiteral("peak_kb")) / small.value(QStringLiteral("peak_kb"));
    std::printf("time ratio 100,000 / 10,000 records: %.2f (at most 11: %s)\n", ratio, ratio <= 11.0 ? "met" : "NOT MET");
    std::printf("editor processor time ratio 100,000 / 10,000 records: %.2f\n", cpu_ratio);
    std::printf("peak memory ratio 100,000 / 10,000 records: %.2f\n", memory_ratio);
    return ratio <= 11.0 ? 0 : 1;
}
