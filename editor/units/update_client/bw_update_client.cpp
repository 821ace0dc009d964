/*
 * Sends a text message over TCP and emits the answer in chunks as the socket delivers them, within
 * a byte limit and a time limit. send_message starts the timer and either writes at once or leaves
 * the text in pending for connected() to write; read() counts and forwards the bytes. Some socket
 * errors, an oversized reply and the timeout lead to die(), which closes the socket and deletes
 * the client, so a plain pointer to it does not stay valid. Two static helpers judge version texts
 * and links.
 */
#include "bw_update_client.h"

#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "bw_tag_record.h"

namespace
{
void log_line(e_log_level level, const QString& text)
{
    bw_tag_record log;
    log.write_log(level, text, log_editor);
}

// The numbers of a dotted version text; false when a part is not a plain
// whole number of at most nine digits.
bool version_numbers(const QString& text, QList<int>& numbers)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        // Nine digits, at most 999999999, still fit an int, so toInt cannot overflow.
        if (part.isEmpty() || part.size() > 9)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        numbers.append(part.toInt());
    }
    return true;
}
}

bool bw_update_client::newer_version(QString offered, QString own)
{
    QList<int> a;
    QList<int> b;
    if (!version_numbers(offered, a) || !version_numbers(own, b))
        return false;
    // 1.10 against 1.9 differs at the second number, 10 over 9, so it is newer; 1.2 against 1.2.0
    // runs out equal and is not.
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a.at(i) : 0;
        const int y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool bw_update_client::web_link(QString link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bw_update_client::bw_update_client(QObject* parent) : QObject(parent), socket(new QTcpSocket(this))
{
    connect(socket.data(), &QAbstractSocket::errorOccurred, this, &bw_update_client::error);
    connect(socket.data(), &QTcpSocket::disconnected, this, &bw_update_client::disconnect);
    connect(socket.data(), &QTcpSocket::readyRead, this, &bw_update_client::read);
    connect(socket.data(), &QTcpSocket::connected, this, &bw_update_client::connected);

    limit_timer = new QTimer(this);
    limit_timer->setSingleShot(true);
    connect(limit_timer.data(), &QTimer::timeout, this, &bw_update_client::give_up);
}

bw_update_client::~bw_update_client() = default;

void bw_update_client::send_message(QString to_host, quint16 to_port, QString message)
{
    if (!socket)
        return;
    host = to_host.isEmpty() ? QStringLiteral("127.0.0.1") : to_host;
    port = to_port;
    // Each request restarts the time limit, but delivered keeps its count, so reply_limit covers
    // the client's whole life.
    limit_timer->start(time_limit);

    if (socket->state() != QAbstractSocket::UnconnectedState && socket->peerName() == host &&
        socket->peerPort() == port) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(message.toUtf8());
        else
            pending = message;
        return;
    }
    pending = message;
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void bw_update_client::connected()
{
    peer_connected = true;
    if (!socket || pending.isEmpty())
        return;
    socket->write(pending.toUtf8());
    pending.clear();
}

void bw_update_client::read()
{
    // Once told to die, nothing more is handed on: the check is over.
    if (!socket || closing)
        return;
    const QByteArray bytes = socket->readAll();
    // The chunk that would cross the limit is dropped whole: 65000 delivered plus 1000 more makes
    // 66000, over 65536, while a total of exactly 65536 passes.
    if (delivered + bytes.size() > reply_limit) {
        log_line(log_warning, QStringLiteral("bw_update_client: the update reply is longer than ") +
                                  QString::number(reply_limit) + QStringLiteral(" bytes and is dropped"));
        die();
        return;
    }
    delivered += bytes.size();
    // Emitted for each chunk, not at the end of the reply, so a receiver has to join the pieces.
    emit finished(bytes);
}

void bw_update_client::disconnect()
{
    // While closing is false a disconnect leaves the client alive, as when send_message closes the
    // socket to reach another host.
    if (closing)
        die();
}

// Takes two passes when connected: the first sets closing and closes the socket, and disconnect()
// then calls back for the second, which schedules both deletions. deleteLater is needed because
// this can run inside one of the socket's own signals.
void bw_update_client::die()
{
    closing = true;
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        // Its disconnected() comes back here once the socket has closed.
        socket->close();
        return;
    }
    if (socket) {
        socket->deleteLater();
        socket.clear();
    }
    deleteLater();
}

void bw_update_client::error(QAbstractSocket::SocketError socketError)
{
    switch (socketError) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
        // No network or no service: nothing more will come, and an offline
        // start is no event worth a log line.
        die();
        break;
    // Other errors do not end the client here; limit_timer does so later.
    default:
        log_line(log_information, QStringLiteral("bw_update_client: Default - unknown socket error"));
        break;
    }
}

// A reply does not stop the timer, so a connection still open after its data arrived ends here
// too.
void bw_update_client::give_up()
{
    // Only a service that was reached and never finished is worth a line.
    if (!closing && peer_connected)
        log_line(log_warning, QStringLiteral("bw_update_client: the update service did not finish its reply within ") +
                                  QString::number(time_limit) + QStringLiteral(" ms"));
    die();
}
