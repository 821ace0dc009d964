// A small HTTP server over a built folder, for browser tests.
#include "bw_test_page_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

namespace
{
QByteArray content_type(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("html"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("css"))
        return "text/css";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}
}

bw_test_page_server::bw_test_page_server(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(QDir(folder).canonicalPath())
{
    connect(&m_server, &QTcpServer::newConnection, this, &bw_test_page_server::answer);
}

bool bw_test_page_server::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString bw_test_page_server::url(const QString& name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(name);
}

void bw_test_page_server::answer()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection())
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
            if (!socket->canReadLine())
                return;
            const QList<QByteArray> request = socket->readLine().trimmed().split(' ');
            QString path = request.size() >= 2 ? QString::fromUtf8(QByteArray::fromPercentEncoding(request.at(1))) : QString();
            path = path.section(QLatin1Char('?'), 0, 0);
            const QString file_path = QDir::cleanPath(m_folder + path);
            QFile file(file_path);
            QByteArray status = "404 Not Found";
            QByteArray body;
            if (request.value(0) == "GET" && file_path.startsWith(m_folder + QLatin1Char('/')) && file.open(QIODevice::ReadOnly))
            {
                status = "200 OK";
                body = file.readAll();
            }
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + content_type(file_path) +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}
