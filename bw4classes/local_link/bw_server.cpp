#include "bw_server.h"

#include "bw_tag_record.h"
#include "connection_handler.h"

#include <QTcpSocket>

bw_server::bw_server(QObject* parent) : QTcpServer(parent), receiver(parent)
{
    // One accepted connection waits at most; while it waits, the rest stay
    // in the system's queue.
    setMaxPendingConnections(1);
    waiting_retry.setSingleShot(true);
    connect(&waiting_retry, &QTimer::timeout, this, &bw_server::new_connection);
    connect(this, &QTcpServer::newConnection, this, &bw_server::new_connection);
}

bw_server::~bw_server() = default;

void bw_server::set_build_token(const QString& build_token)
{
    token = build_token;
    for (const QPointer<connection_handler>& handler : handlers)
        if (handler)
            handler->set_build_token(token);
}

QString bw_server::build_token() const
{
    return token;
}

void bw_server::set_link_secret(const QString& link_secret)
{
    secret = link_secret;
    for (const QPointer<connection_handler>& handler : handlers)
        if (handler)
            handler->link_secret = secret;
}

int bw_server::open_handlers() const
{
    int open = 0;
    for (const QPointer<connection_handler>& handler : handlers)
        if (handler)
            ++open;
    return open;
}

void bw_server::take_waiting()
{
    if (hasPendingConnections())
        QMetaObject::invokeMethod(this, &bw_server::new_connection, Qt::QueuedConnection);
}

void bw_server::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    // A connection that waits to be taken must not gather what its peer sends.
    socket->setReadBufferSize(waiting_read_size);
    if (!socket->setSocketDescriptor(descriptor))
    {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}

int bw_server::room_for_one()
{
    handlers.removeAll(QPointer<connection_handler>());
    if (handlers.size() < max_handlers)
        return 0;
    // The oldest is the first in the list: handlers are appended as accepted.
    for (int i = 0; i < handlers.size(); ++i)
        if (handlers.at(i)->on_deadline())
        {
            const qint64 age = handlers.at(i)->age_ms();
            if (age < grace_ms)
                return int(grace_ms - age);
            handlers.takeAt(i)->drop_with_log(
                QStringLiteral("editor: a local connection that had not shown who it was made room for a new one"));
            return 0;
        }
    return -1;
}

void bw_server::new_connection()
{
    while (hasPendingConnections())
    {
        int wait = room_for_newcomer ? room_for_newcomer() : 0;
        if (wait == 0)
            wait = room_for_one();
        if (wait > 0)
        {
            // Taken when the oldest is past its first moments, or sooner when
            // a connection goes.
            if (!waiting_retry.isActive() || waiting_retry.remainingTime() > wait)
                waiting_retry.start(wait);
            return;
        }
        QTcpSocket* socket = nextPendingConnection();
        if (!socket)
            return;
        if (wait < 0)
        {
            connection_handler::write_log(log_warning, QStringLiteral("editor: a local connection was refused: ") +
                                                           QString::number(handlers.size()) +
                                                           QStringLiteral(" local connections are open"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Gone while it waited, with nothing said.
        if (socket->state() != QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
        {
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(0);
        auto* handler = new connection_handler(receiver, socket, wait_for_end);
        handler->buffer_limit = buffer_limit;
        handler->set_build_token(token);
        handler->link_secret = secret;
        if (deadline_ms > 0)
            handler->start_deadline(deadline_ms);
        handlers.append(handler);
        // A connection that goes leaves room for one that waits.
        connect(handler, &QObject::destroyed, this, &bw_server::take_waiting);
        // The receiver is any object with that slot, so its type is not known here.
        if (receiver
            && !connect(handler, SIGNAL(message_arrived(connection_handler*)), receiver,
                        SLOT(message_from_local_client(connection_handler*))))
        {
            connection_handler::write_log(log_warning,
                                          QStringLiteral("editor: local server receiver has no message_from_local_client slot"));
        }
        emit handler_added(handler);
        // What came while the connection waited was read without a receiver.
        if (handler->socket && handler->socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(handler, "read_socket_data", Qt::QueuedConnection);
    }
}
