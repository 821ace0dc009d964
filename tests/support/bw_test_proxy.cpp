/*
 * Relays bytes between clients and the targets they ask for. accept_pending() makes a tunnel for
 * each client, read_client() hands its bytes to the derived class's read_handshake(), and that is
 * expected to call refuse() or dial(); once the target answers, both directions are passed on. The
 * tunnels list says which tunnels are still alive: slots may run after drop() has deleted one, so
 * they look the pointer up there before using it.
 */
#include "bw_test_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

bw_test_proxy::bw_test_proxy(QObject* parent)
    : QObject(parent)
{
}

bw_test_proxy::~bw_test_proxy()
{
    // Tunnels are plain objects without a QObject parent, so they are freed here and not by the
    // parent's clean-up.
    stop();
}

bool bw_test_proxy::start(quint16 port)
{
    stop();
    listener = new QTcpServer(this);
    connect(listener, &QTcpServer::newConnection, this, &bw_test_proxy::accept_pending);
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), port))
    {
        // The QPointer clears itself on deletion, so port() gives 0 after a failed start.
        delete listener;
        return false;
    }
    return true;
}

void bw_test_proxy::stop()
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

quint16 bw_test_proxy::port() const
{
    return listener ? listener->serverPort() : 0;
}

void bw_test_proxy::set_credentials(const QString& username, const QString& password)
{
    user = username;
    pass = password;
}

QStringList bw_test_proxy::targets() const
{
    return target_list;
}

int bw_test_proxy::tunnels_opened() const
{
    // Counts every tunnel ever opened, closed ones included; the list is not cleared by stop().
    return target_list.size();
}

int bw_test_proxy::refusals() const
{
    return refusal_count;
}

void bw_test_proxy::close_tunnels()
{
    // A copy, because drop() takes each tunnel out of the list being walked.
    const QList<tunnel*> all = tunnels;
    for (tunnel* t : all)
        drop(t);
}

// The tunnel stays in the list for now. disconnectFromHost() sends the answer first, and the
// disconnected() signal that follows drops the tunnel.
void bw_test_proxy::refuse(tunnel* t, const QByteArray& answer)
{
    ++refusal_count;
    t->near_side->write(answer);
    t->near_side->disconnectFromHost();
}

bw_test_proxy::tunnel* bw_test_proxy::new_tunnel() const
{
    return new tunnel;
}

void bw_test_proxy::accept_pending()
{
    while (listener && listener->hasPendingConnections())
    {
        tunnel* t = new_tunnel();
        t->near_side = listener->nextPendingConnection();
        tunnels.append(t);
        connect(t->near_side, &QTcpSocket::readyRead, this, [this, t] { read_client(t); });
        // Queued, so that the tunnel is not deleted beneath a socket call still running; by the
        // time it arrives another path may have dropped the tunnel.
        connect(t->near_side, &QTcpSocket::disconnected, this, [this, t] {
            if (tunnels.contains(t))
                drop(t);
        }, Qt::QueuedConnection);
    }
}

void bw_test_proxy::read_client(tunnel* t)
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
    read_handshake(t);
}

void bw_test_proxy::dial(tunnel* t, const QHostAddress& address, quint16 target_port, const QString& target)
{
    t->far_side = new QTcpSocket(this);
    connect(t->far_side, &QTcpSocket::connected, this, [this, t, target] {
        if (!tunnels.contains(t) || !t->near_side)
            return;
        t->open = true;
        target_list.append(target);
        // The answer goes out before any tunnel bytes, since the client reads it as the end of the
        // handshake. What the client sent early then follows to the target.
        t->near_side->write(established_answer());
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
        // Once the tunnel is open, an error is left to disconnected(); only a failed dial goes to
        // the derived class.
        if (!tunnels.contains(t) || t->open || !t->near_side)
            return;
        dial_failed(t);
    });
    t->far_side->connectToHost(address, target_port);
}

void bw_test_proxy::drop(tunnel* t)
{
    // Out of the list first, so that signals raised by the writes below find the tunnel gone.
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
        // Cut off before closing, as the slots hold a pointer to the tunnel deleted below, while
        // the sockets live on until the event loop deletes them.
        s->disconnect(this);
        if (s->state() == QAbstractSocket::ConnectedState)
            s->disconnectFromHost();     // flushes what is still buffered
        else
            s->abort();
        s->deleteLater();
    }
    delete t;
}
