// The every-kind test built by the real bw4build as an export is, served
// from 127.0.0.1 as the browser tests serve it, for scripts run by hand
// (killed_browser.js). Builds into a temporary folder, prints "url <the
// start page>" and serves until its standard input closes.
#include "built_site.h"

#include "bw_test_page_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir site;
    const QString failed = build_site(7, site.path());
    if (!failed.isEmpty())
    {
        std::fprintf(stderr, "the build failed: %s\n", qPrintable(failed));
        return 1;
    }
    bw_test_page_server server(site.path());
    if (!server.listen())
    {
        std::fprintf(stderr, "the page server does not listen\n");
        return 1;
    }
    std::printf("url %s\n", qPrintable(server.url(QStringLiteral("index.html"))));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&]() {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
