#include "bw_test_socks5_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace
{
enum class stage
{
    greeting,
    authentication,
    request,
    dialling,
    open
};

QByteArray reply(quint8 code)
{
    QByteArray r("\x05", 1);
    r += char(code);
    r += QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
    return r;
}
}

class bw_test_socks5_proxy::tunnel
{
public:
    QPointer<QTcpSocket> near_side;
    QPointer<QTcpSocket> far_side;
    QByteArray buffer;
    stage at = stage::greeting;
};

bw_test_socks5_proxy::bw_test_socks5_proxy(QObject* parent)
    : QObject(parent)
{
}

bw_test_socks5_proxy::~bw_test_socks5_proxy()
{
    stop();
}

bool bw_test_socks5_proxy::start(quint16 port)
{
    stop();
    listener = new QTcpServer(this);
    connect(listener, &QTcpServer::newConnection, this, &bw_test_socks5_proxy::accept_pending);
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), port))
    {
        delete listener;
        return false;
    }
    return true;
}

void bw_test_socks5_proxy::stop()
{
    const QList<tunnel*> all = tunnels;
    for (tunnel* t : all)
        drop(t);
    if (listener)
    {
        // Later: stop() may run inside a signal of one of its sockets.
        listener->close();
        listener->deleteLater();
        listener = nullptr;
    }
}

quint16 bw_test_socks5_proxy::port() const
{
    return listener ? listener->serverPort() : 0;
}

void bw_test_socks5_proxy::set_credentials(const QString& username, const QString& pw)
{
    user = username;
    password = pw;
}

QStringList bw_test_socks5_proxy::targets() const
{
    return target_list;
}

int bw_test_socks5_proxy::tunnels_opened() const
{
    return target_list.size();
}

int bw_test_socks5_proxy::auth_failures() const
{
    return auth_failure_count;
}

int bw_test_socks5_proxy::refusals() const
{
    return refusal_count;
}

QStringList bw_test_socks5_proxy::users_seen() const
{
    return user_list;
}

void bw_test_socks5_proxy::accept_pending()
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

void bw_test_socks5_proxy::read_client(tunnel* t)
{
    if (!tunnels.contains(t) || !t->near_side)
        return;
    t->buffer += t->near_side->readAll();
    auto refuse = [this, t](const QByteArray& answer) {
        ++refusal_count;
        t->near_side->write(answer);
        t->near_side->disconnectFromHost();
        t->buffer.clear();
    };
    const QByteArray& b = t->buffer;
    if (t->at == stage::greeting)
    {
        if (b.size() < 2)
            return;
        const int methods = quint8(b.at(1));
        if (b.size() < 2 + methods)
            return;
        if (b.at(0) != 0x05)
            return refuse(QByteArray("\x05\xff", 2));
        const QByteArray offered = b.mid(2, methods);
        t->buffer.remove(0, 2 + methods);
        if (!user.isEmpty())
        {
            if (!offered.contains('\x02'))
                return refuse(QByteArray("\x05\xff", 2));
            t->near_side->write(QByteArray("\x05\x02", 2));
            t->at = stage::authentication;
        }
        else
        {
            if (!offered.contains('\x00'))
                return refuse(QByteArray("\x05\xff", 2));
            t->near_side->write(QByteArray("\x05\x00", 2));
            t->at = stage::request;
        }
    }
    if (t->at == stage::authentication)
    {
        if (b.size() < 2)
            return;
        const int user_length = quint8(b.at(1));
        if (b.size() < 3 + user_length)
            return;
        const int password_length = quint8(b.at(2 + user_length));
        if (b.size() < 3 + user_length + password_length)
            return;
        const QString name = QString::fromUtf8(b.mid(2, user_length));
        const QString pw = QString::fromUtf8(b.mid(3 + user_length, password_length));
        t->buffer.remove(0, 3 + user_length + password_length);
        user_list.append(name);
        if (name != user || pw != password)
        {
            ++auth_failure_count;
            t->near_side->write(QByteArray("\x01\x01", 2));
            t->near_side->disconnectFromHost();
            return;
        }
        t->near_side->write(QByteArray("\x01\x00", 2));
        t->at = stage::request;
    }
    if (t->at == stage::request)
    {
        if (b.size() < 5)
            return;
        const quint8 type = quint8(b.at(3));
        int length = 0;
        if (type == 0x01)
            length = 4 + 4 + 2;
        else if (type == 0x04)
            length = 4 + 16 + 2;
        else if (type == 0x03)
            length = 4 + 1 + quint8(b.at(4)) + 2;
        else
            return refuse(reply(0x08));
        if (b.size() < length)
            return;
        if (b.at(0) != 0x05 || b.at(1) != 0x01)
            return refuse(reply(0x07));
        QHostAddress address;
        QString host;
        bool allowed = false;
        if (type == 0x01)
        {
            address = QHostAddress(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + 4)));
            host = address.toString();
            allowed = address.isLoopback();
        }
        else if (type == 0x04)
        {
            address = QHostAddress(reinterpret_cast<const quint8*>(b.constData() + 4));
            host = address.toString();
            allowed = address.isLoopback();
        }
        else
        {
            host = QString::fromUtf8(b.mid(5, quint8(b.at(4))));
            // Names are never looked up; only "localhost" is known.
            allowed = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
            address = QHostAddress(QHostAddress::LocalHost);
        }
        const quint16 port = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + length - 2));
        t->buffer.remove(0, length);
        if (!allowed)
            return refuse(reply(0x02));
        const QString target = host + QLatin1Char(':') + QString::number(port);
        t->at = stage::dialling;
        t->far_side = new QTcpSocket(this);
        connect(t->far_side, &QTcpSocket::connected, this, [this, t, target] {
            if (!tunnels.contains(t) || !t->near_side)
                return;
            t->at = stage::open;
            target_list.append(target);
            t->near_side->write(reply(0x00));
            if (!t->buffer.isEmpty())
            {
                t->far_side->write(t->buffer);
                t->buffer.clear();
            }
            emit tunnel_opened(target);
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
            if (!tunnels.contains(t) || t->at == stage::open || !t->near_side)
                return;
            ++refusal_count;
            t->near_side->write(reply(0x05));
            t->near_side->disconnectFromHost();
        });
        t->far_side->connectToHost(address, port);
        return;
    }
    if (t->at == stage::open && t->far_side && !t->buffer.isEmpty())
    {
        t->far_side->write(t->buffer);
        t->buffer.clear();
    }
}

void bw_test_socks5_proxy::drop(tunnel* t)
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
            s->disconnectFromHost();
        else
            s->abort();
        s->deleteLater();
    }
    delete t;
}
