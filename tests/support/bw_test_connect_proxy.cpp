#include "bw_test_connect_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace
{
// Loopback only: a name other than "localhost" is never looked up.
bool loopback_target(const QString& host, QHostAddress& address)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    {
        address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    QString h = host;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (!address.setAddress(h))
        return false;
    return address.isLoopback();
}
}

class bw_test_connect_proxy::tunnel
{
public:
    QPointer<QTcpSocket> near_side;
    QPointer<QTcpSocket> far_side;
    QByteArray buffer;
    bool open = false;
};

bw_test_connect_proxy::bw_test_connect_proxy(QObject* parent)
    : QObject(parent)
{
}

bw_test_connect_proxy::~bw_test_connect_proxy()
{
    stop();
}

bool bw_test_connect_proxy::start(quint16 port)
{
    stop();
    listener = new QTcpServer(this);
    connect(listener, &QTcpServer::newConnection, this, &bw_test_connect_proxy::accept_pending);
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), port))
    {
        delete listener;
        return false;
    }
    return true;
}

void bw_test_connect_proxy::stop()
{
    close_tunnels();
    if (listener)
    {
        // Later: stop() may run inside a signal of one of its sockets.
        listener->close();
        listener->deleteLater();
        listener = nullptr;
    }
}

quint16 bw_test_connect_proxy::port() const
{
    return listener ? listener->serverPort() : 0;
}

void bw_test_connect_proxy::set_credentials(const QString& username, const QString& pw)
{
    user = username;
    password = pw;
}

void bw_test_connect_proxy::set_close_on_challenge(bool on)
{
    close_on_challenge = on;
}

QList<QByteArray> bw_test_connect_proxy::connect_heads() const
{
    return heads;
}

QStringList bw_test_connect_proxy::targets() const
{
    return target_list;
}

int bw_test_connect_proxy::tunnels_opened() const
{
    return target_list.size();
}

int bw_test_connect_proxy::challenges() const
{
    return challenge_count;
}

int bw_test_connect_proxy::refusals() const
{
    return refusal_count;
}

void bw_test_connect_proxy::close_tunnels()
{
    const QList<tunnel*> all = tunnels;
    for (tunnel* t : all)
        drop(t);
}

void bw_test_connect_proxy::accept_pending()
{
    while (listener && listener->hasPendingConnections())
    {
        auto* t = new tunnel;
        t->near_side = listener->nextPendingConnection();
        tunnels.append(t);
        connect(t->near_side, &QTcpSocket::readyRead, this, [this, t] { read_client(t); });
        connect(t->near_side, &QTcpSocket::disconnected, this, [this, t] {
            if (tunnels.contains(t))
                drop(t);
        }, Qt::QueuedConnection);
    }
}

void bw_test_connect_proxy::read_client(tunnel* t)
{
    if (!tunnels.contains(t) || !t->near_side)
        return;
    t->buffer += t->near_side->readAll();
    if (t->open)
    {
        if (t->far_side)
            t->far_side->write(t->buffer);
        t->buffer.clear();
        return;
    }
    if (t->far_side)
        return;     // dialling; the rest goes through once the tunnel is open
    const int end = t->buffer.indexOf("\r\n\r\n");
    if (end < 0)
    {
        if (t->buffer.size() > 16 * 1024)
        {
            ++refusal_count;
            t->near_side->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            t->near_side->disconnectFromHost();
        }
        return;
    }
    const QByteArray head = t->buffer.left(end + 4);
    t->buffer.remove(0, end + 4);
    heads.append(head);

    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || request.at(0) != "CONNECT")
    {
        ++refusal_count;
        t->near_side->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        t->near_side->disconnectFromHost();
        return;
    }
    if (!user.isEmpty())
    {
        const QByteArray expected = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
        bool authorised = false;
        for (const QByteArray& line : lines)
        {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization"
                && line.mid(colon + 1).trimmed() == expected)
                authorised = true;
        }
        if (!authorised)
        {
            ++challenge_count;
            if (close_on_challenge)
            {
                t->near_side->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"bw test\"\r\n"
                                    "Content-Length: 0\r\nProxy-Connection: close\r\n\r\n");
                t->near_side->disconnectFromHost();
            }
            else
                t->near_side->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"bw test\"\r\n"
                                    "Content-Length: 0\r\nProxy-Connection: keep-alive\r\n\r\n");
            return;
        }
    }
    const QByteArray target = request.at(1);
    const int colon = target.lastIndexOf(':');
    bool port_ok = false;
    const quint16 target_port = colon > 0 ? target.mid(colon + 1).toUShort(&port_ok) : 0;
    QHostAddress address;
    if (!port_ok || !loopback_target(QString::fromUtf8(target.left(colon)), address))
    {
        ++refusal_count;
        t->near_side->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        t->near_side->disconnectFromHost();
        return;
    }
    t->far_side = new QTcpSocket(this);
    connect(t->far_side, &QTcpSocket::connected, this, [this, t, target] {
        if (!tunnels.contains(t) || !t->near_side)
            return;
        t->open = true;
        target_list.append(QString::fromUtf8(target));
        t->near_side->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!t->buffer.isEmpty())
        {
            t->far_side->write(t->buffer);
            t->buffer.clear();
        }
        emit tunnel_opened(QString::fromUtf8(target));
    });
    connect(t->far_side, &QTcpSocket::readyRead, this, [this, t] {
        if (tunnels.contains(t) && t->near_side && t->far_side)
            t->near_side->write(t->far_side->readAll());
    });
    connect(t->far_side, &QTcpSocket::disconnected, this, [this, t] {
        if (tunnels.contains(t))
            drop(t);
    }, Qt::QueuedConnection);
    connect(t->far_side, &QTcpSocket::errorOccurred, this, [this, t](QAbstractSocket::SocketError) {
        if (!tunnels.contains(t) || t->open || !t->near_side)
            return;
        t->near_side->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        t->near_side->disconnectFromHost();
    });
    t->far_side->connectToHost(address, target_port);
}

void bw_test_connect_proxy::drop(tunnel* t)
{
    tunnels.removeAll(t);
    // Hand over what is still unread before the tunnel goes.
    if (t->near_side && t->far_side)
    {
        t->near_side->write(t->far_side->readAll());
        t->far_side->write(t->near_side->readAll());
    }
    for (QTcpSocket* s : {t->near_side.data(), t->far_side.data()})
    {
        if (!s)
            continue;
        s->disconnect(this);
        if (s->state() == QAbstractSocket::ConnectedState)
            s->disconnectFromHost();     // flushes what is still buffered
        else
            s->abort();
        s->deleteLater();
    }
    delete t;
}
