#pragma once

// The files a test writes into a program folder of its own before it starts a
// main window in this process: settings naming the database folder, and ports
// on free loopback ports.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>

inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// A loopback port free now, other than those in `taken`. It is taken below
// the system's ephemeral range: the ports the system hands out for listening
// come from the range it gives outgoing connections, and another test's
// connection could take one before the editor listens on it (the editor then
// stops on a modal warning).
inline quint16 free_port(const QList<quint16>& taken = {})
{
    int low = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
    {
        const int read = range.readAll().simplified().split(' ').value(0).toInt();
        if (read > 2048)
            low = read;
    }
    const int first = qMax(1024, low - 12000);
    for (int attempt = 0; attempt < 500; ++attempt)
    {
        const auto port = static_cast<quint16>(first + int(QRandomGenerator::global()->bounded(low - first)));
        if (taken.contains(port))
            continue;
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// settings.txt: the databases live in the given folder (no trailing "/").
inline QByteArray settings_file_text(const QString& database_folder)
{
    return (QStringLiteral("<db_path>") + database_folder + QStringLiteral("/</db_path>")).toUtf8();
}

// ports.txt: the local server and the local preview on free loopback ports.
inline QByteArray ports_file_text()
{
    return (QStringLiteral("<local_server_port>") + QString::number(free_port()) +
            QStringLiteral("</local_server_port><local_preview_port>") + QString::number(free_port()) +
            QStringLiteral("</local_preview_port>"))
        .toUtf8();
}

// Copies the cipher table beside the test binaries into the program folder
// (which ends with "/").
inline bool copy_cipher_table(const QString& program_folder)
{
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return QFile::copy(bin + QStringLiteral("bw_enabled.bweset"), program_folder + QStringLiteral("bw_enabled.bweset"));
}
