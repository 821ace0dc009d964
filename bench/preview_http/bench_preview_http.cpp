// The preview port against nginx, and the build link's growth.
//
// Serving: nginx (Debian's nginx-light: one worker as the preview server has
// one thread, open_file_cache on, keepalive_requests above the run's count,
// no access log, a free loopback port, every path in this run's folder, run
// by this program and stopped by it) and bw_preview_serve (the files kept in
// memory, the real request handling) are driven one after the other, never
// at once, by wrk (2 threads, 32 keep-alive connections, 10 s) over the same
// 1 KB files. Both figures and their ratio are printed; only socket errors
// or replies other than 2xx fail the run. bench/preview_http/
// install_bench_tools.sh installs nginx-light and wrk.
//
// Build link: a build reply of 10 MB and one of 100 MB, each arriving in
// 64 KB reads through the build link's reader (the end marker sought in new
// bytes, the message deciphered once whole), timed in alternation on fresh
// memory; the median ratio of the pairs must stay within 11.

#include "bw_build_link_reader.h"
#include "bw_encrypt.h"
#include "bw_local_envelope.h"
#include "bw_preview_serve.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace
{
constexpr int file_count = 16;
constexpr int wrk_seconds = 10;

struct wrk_figures
{
    bool ran = false;
    double requests_per_second = 0;
    bool socket_errors = false;
    bool non_2xx = false;
    QString output;
};

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs wrk while this program's event loop keeps serving.
wrk_figures run_wrk(const QString& wrk, const QString& script, quint16 port)
{
    wrk_figures f;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(wrk, {QStringLiteral("-t2"), QStringLiteral("-c32"), QStringLiteral("-d%1s").arg(wrk_seconds),
                        QStringLiteral("-s"), script, QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    if (!process.waitForStarted(10000))
        return f;
    loop.exec();
    f.output = QString::fromUtf8(process.readAll());
    f.ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(f.output);
    f.requests_per_second = rps.hasMatch() ? rps.captured(1).toDouble() : 0;
    f.socket_errors = f.output.contains(QStringLiteral("Socket errors:"));
    f.non_2xx = f.output.contains(QStringLiteral("Non-2xx or 3xx responses:"));
    return f;
}

bool wait_listening(quint16 port)
{
    for (int i = 0; i < 100; ++i)
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100))
            return true;
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return false;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct reply_times
{
    double reads_ms = 0;   // keeping the bytes and seeking the end marker
    double whole_ms = 0;   // with the message cut out and deciphered
};

reply_times take_reply(const QByteArray& envelope)
{
    static bw_encrypt cipher = [] {
        bw_encrypt c;
        c.initialize();
        return c;
    }();
    constexpr int read_size = 64 * 1024;
    bw_build_link_reader reader;
    int messages = 0;
    reply_times t;
    QElapsedTimer clock;
    clock.start();
    for (int at = 0; at < envelope.size(); at += read_size)
    {
        const bool last = at + read_size >= envelope.size();
        if (last)
            t.reads_ms = clock.nsecsElapsed() / 1e6;
        reader.append(QByteArray::fromRawData(envelope.constData() + at, qMin(read_size, envelope.size() - at)),
                      qint64(1) << 30);
        messages += reader.take_messages(cipher).size();
    }
    t.whole_ms = clock.nsecsElapsed() / 1e6;
    if (messages != 1)
    {
        std::fprintf(stderr, "the build reply gave %d messages\n", messages);
        std::exit(2);
    }
    return t;
}

bool build_link_growth()
{
    // Every large buffer is fresh memory from the system at both sizes alike;
    // by default freed blocks of up to 32 MB are kept for reuse, which would
    // give the small reply warm memory and the large one the cost of first
    // touching each page.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    bw_encrypt cipher;
    cipher.initialize();
    constexpr int mb = 1024 * 1024;
    auto reply = [&](int size) {
        return bw_local_envelope::wrap(cipher, QStringLiteral("<cmd>build_finished</cmd><files>") +
                                                   QString(size, QLatin1Char('f')) + QStringLiteral("</files>"));
    };
    const QByteArray small = reply(10 * mb);
    const QByteArray large = reply(100 * mb);
    std::vector<double> ratios, read_ratios;
    reply_times small_best{1e300, 1e300}, large_best{1e300, 1e300};
    // Alternated, so that load from other programs falls on both alike.
    for (int round = 0; round < 3; ++round)
    {
        const reply_times s = take_reply(small);
        const reply_times l = take_reply(large);
        small_best = {std::min(small_best.reads_ms, s.reads_ms), std::min(small_best.whole_ms, s.whole_ms)};
        large_best = {std::min(large_best.reads_ms, l.reads_ms), std::min(large_best.whole_ms, l.whole_ms)};
        ratios.push_back(l.whole_ms / s.whole_ms);
        read_ratios.push_back(l.reads_ms / s.reads_ms);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(read_ratios.begin(), read_ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    const bool within = ratio <= 11.0;
    std::printf("build reply in 64 KB reads, best ms: reads 10 MB %.1f, 100 MB %.1f (median ratio %.2f); "
                "whole with deciphering 10 MB %.1f, 100 MB %.1f (median ratio %.2f)%s\n",
                small_best.reads_ms, large_best.reads_ms, read_ratios[read_ratios.size() / 2], small_best.whole_ms,
                large_best.whole_ms, ratio, within ? "" : "  MISS (at most 11)");
    return within;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Figures show as they come, also when the output is a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool ok = true;

    const QString nginx = QFileInfo::exists(QStringLiteral("/usr/sbin/nginx")) ? QStringLiteral("/usr/sbin/nginx")
                                                                              : QStandardPaths::findExecutable(QStringLiteral("nginx"));
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (nginx.isEmpty() || wrk.isEmpty())
    {
        std::printf("nginx or wrk missing: run bench/preview_http/install_bench_tools.sh\n");
        return 1;
    }

    QTemporaryDir run_folder;
    const QString root = run_folder.path();
    const QString files = root + QStringLiteral("/files");
    QDir().mkpath(files);
    QDir().mkpath(root + QStringLiteral("/temp"));
    // nginx's worker may run as another user; it reads the files only.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    QString lua = QStringLiteral("local paths = {");
    for (int i = 0; i < file_count; ++i)
    {
        QByteArray page = "<!DOCTYPE html><html><body><p>file " + QByteArray::number(i) + "</p>";
        page += QByteArray(1024 - page.size() - 14, 'x') + "</body></html>";
        write_file(files + QStringLiteral("/f%1.html").arg(i), page.left(1024));
        lua += QStringLiteral("\"/f%1.html\",").arg(i);
    }
    lua += QStringLiteral("}\nlocal n = 0\nrequest = function()\n  n = n + 1\n"
                          "  return wrk.format(\"GET\", paths[(n % #paths) + 1])\nend\n");
    const QString script = root + QStringLiteral("/rotate.lua");
    write_file(script, lua.toUtf8());

    // nginx first, alone.
    const quint16 nginx_port = free_port();
    const QString conf = root + QStringLiteral("/nginx.conf");
    const QString t = root + QStringLiteral("/temp");
    write_file(conf, QStringLiteral(
                         "worker_processes 1;\ndaemon off;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                         "events { worker_connections 1024; }\n"
                         "http {\n  access_log off;\n  open_file_cache max=64 inactive=60s;\n"
                         "  keepalive_requests 1000000000;\n  default_type text/html;\n"
                         "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n  fastcgi_temp_path %2/fastcgi;\n"
                         "  uwsgi_temp_path %2/uwsgi;\n  scgi_temp_path %2/scgi;\n"
                         "  server { listen 127.0.0.1:%3; root %4; }\n}\n")
                         .arg(root, t)
                         .arg(nginx_port)
                         .arg(files)
                         .toUtf8());
    QProcess nginx_process;
    nginx_process.setProcessChannelMode(QProcess::MergedChannels);
    nginx_process.start(nginx, {QStringLiteral("-p"), root, QStringLiteral("-c"), conf});
    wrk_figures nginx_figures;
    if (!nginx_process.waitForStarted(10000) || !wait_listening(nginx_port))
    {
        std::printf("nginx did not start: %s\n", nginx_process.readAll().constData());
        ok = false;
    }
    else
        nginx_figures = run_wrk(wrk, script, nginx_port);
    nginx_process.terminate();
    if (!nginx_process.waitForFinished(10000))
        nginx_process.kill();

    // Then the preview server, alone.
    wrk_figures preview_figures;
    {
        bw_preview_serve serve;
        if (!serve.load_folder(files) || !serve.listen(free_port()))
        {
            std::printf("the preview server did not start\n");
            ok = false;
        }
        else
            preview_figures = run_wrk(wrk, script, serve.port());
    }

    for (const auto& [name, f] : {std::make_pair("nginx", &nginx_figures), std::make_pair("preview server", &preview_figures)})
    {
        std::printf("%-15s %10.0f requests/s%s%s\n", name, f->requests_per_second, f->socket_errors ? "  SOCKET ERRORS" : "",
                    f->non_2xx ? "  NON-2XX REPLIES" : "");
        if (!f->ran || f->socket_errors || f->non_2xx)
        {
            std::printf("%s\n", qPrintable(f->output));
            ok = false;
        }
    }
    if (nginx_figures.requests_per_second > 0)
        std::printf("preview server / nginx: %.2f\n", preview_figures.requests_per_second / nginx_figures.requests_per_second);

    ok = build_link_growth() && ok;
    return ok ? 0 : 1;
}
