// Peak memory while one large pack is taken: a download of one pack that
// inflates to 10 MB and to 100 MB of table blocks, served by the test server
// over loopback from this process to a child process of our own, so that the
// child's memory is the editor's alone. The child resets its peak after
// start-up; the figures are the growth over that baseline, when the pack has
// been processed and once the download has ended (the tables reopened), and
// their ratio to the larger of the pack's inflated size and the reply's size.
// Exits non-zero when the pack's ratio is above 4.
//
//   bench_sync_memory                      both packs
//   bench_sync_memory child PORT FOLDER    one download (used by the runs)

#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_proc_status.h"
#include "bw_test_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
constexpr double target_ratio = 4.0;


int child(quint16 port, const QString& folder)
{
    sync_test_connect connection(port, folder);
    if (!bw_test_proc_status::reset_own_peak())
        return 3;
    const long baseline = bw_test_proc_status::own_kb("VmRSS:");
    long pack_peak = -1;
    QObject::connect(&connection, &bw_connect::data_change_signal, [&]() {
        if (pack_peak < 0)
            pack_peak = bw_test_proc_status::own_kb("VmHWM:");
    });
    if (!bw_sync_fixture::log_on_and_sync(connection, 1800000) || connection.state != connected)
        return 1;
    std::printf("result baseline_kb=%ld pack_peak_kb=%ld end_peak_kb=%ld rows=%lld\n", baseline, pack_peak,
                bw_test_proc_status::own_kb("VmHWM:"),
                connection.users_table ? static_cast<long long>(connection.users_table->row_count) : -1LL);
    std::fflush(stdout);
    return 0;
}

struct figures
{
    double inflated_mb = 0;
    double reply_mb = 0;
    double baseline_mb = 0;
    double pack_mb = 0;     // growth when the pack has been processed
    double end_mb = 0;      // growth once the download has ended
    bool ok = false;
};

figures run(qint64 inflated)
{
    figures f;
    bw_test_server server;
    if (!server.start())
        return f;
    const QString pack = bw_test_pack_builder::inflating_pack(inflated);
    f.inflated_mb = double(bw_test_pack_builder::unpack(pack).toUtf8().size()) / 1048576.0;
    server.set_packs({pack});
    QTemporaryDir folder;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("child"), QString::number(server.port()), folder.path() + QLatin1Char('/')});
    bw_sync_fixture::wait_for([&]() { return process.state() == QProcess::NotRunning; }, 1800000);
    // The reply that carried the pack, as the server framed it.
    for (const QString& message : server.sent_messages())
        if (message.contains(QLatin1String("<cmd>data_package</cmd>")))
            f.reply_mb = double(server.frame(bw_test_reply::message(message), server.last_session().session_id).size()) / 1048576.0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    {
        if (!line.startsWith("result "))
            continue;
        QHash<QByteArray, double> v;
        for (const QByteArray& part : line.split(' '))
        {
            const int equals = part.indexOf('=');
            if (equals > 0)
                v.insert(part.left(equals), part.mid(equals + 1).toDouble());
        }
        f.baseline_mb = v.value("baseline_kb") / 1024.0;
        f.pack_mb = (v.value("pack_peak_kb") - v.value("baseline_kb")) / 1024.0;
        f.end_mb = (v.value("end_peak_kb") - v.value("baseline_kb")) / 1024.0;
        f.ok = process.exitCode() == 0 && v.value("pack_peak_kb") > 0;
    }
    return f;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("child"))
        return child(quint16(arguments.at(2).toUInt()), arguments.at(3));

    bool met = true;
    for (const qint64 mb : {10, 100})
    {
        const figures f = run(mb * 1024 * 1024);
        if (!f.ok)
        {
            std::fprintf(stderr, "the download of the %lld MB pack failed\n", static_cast<long long>(mb));
            return 1;
        }
        const double size = qMax(f.inflated_mb, f.reply_mb);
        const double ratio = f.pack_mb / size;
        met = met && ratio <= target_ratio;
        std::printf("pack of %6.1f MB inflated (reply %5.2f MB): peak RSS %7.1f MB, %7.1f MB over the baseline "
                    "while taking the pack, ratio %.2f (at most %.0f: %s); %7.1f MB over it once the tables "
                    "are open again, ratio %.2f\n",
                    f.inflated_mb, f.reply_mb, f.baseline_mb + f.pack_mb, f.pack_mb, ratio, target_ratio,
                    ratio <= target_ratio ? "met" : "NOT MET", f.end_mb, f.end_mb / size);
        std::fflush(stdout);
    }
    return met ? 0 : 1;
}
