/*
 * Reads a port number from the first argument, creates the application object for it and runs the
 * Qt event loop; without a usable port it logs a fatal error and returns -1.
 */
#include "bw_main_app.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    if (args.size() > 1)
    {
        bool ok = false;
        port = args.at(1).toUShort(&ok, 10);
        if (!ok)
            port = 0;
    }
    if (port == 0)
    {
        bw_tag_record log;
        log.write_log(log_fatal, QStringLiteral("Port not found. Build start failure."), log_editor);
        return -1;
    }
    new bw_main_app(port);
    return app.exec();
}
