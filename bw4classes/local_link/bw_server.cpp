#include "bw_server.h"

#include "bw_tag_record.h"
#include "connection_handler.h"

#include <QTcpSocket>

bw_server::bw_server(QObject* parent) : QTcpServer(parent), receiver(parent)
{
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

void bw_server::new_connection()
{
    QTcpSocket* socket = nextPendingConnection();
    if (!socket)
        return;
    handlers.removeAll(QPointer<connection_handler>());
    if (handlers.size() >= handler_limit)
    {
        // The oldest is the first in the list: handlers are appended as accepted.
        for (int i = 0; i < handlers.size(); ++i)
            if (handlers.at(i)->on_deadline())
            {
                handlers.takeAt(i)->drop_with_log(
                    QStringLiteral("editor: a local connection that had not shown who it was made room for a new one"));
                break;
            }
    }
    if (handlers.size() >= handler_limit)
    {
        connection_handler::write_log(log_warning, QStringLiteral("editor: a local connection was refused: ") +
                                                       QString::number(handler_limit) +
                                                       QStringLiteral(" local connections are open"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto* handler = new connection_handler(receiver, socket, wait_for_end);
    handler->buffer_limit = buffer_limit;
    handler->set_build_token(token);
    handler->link_secret = secret;
    if (deadline_ms > 0)
        handler->start_deadline(deadline_ms);
    handlers.append(handler);
    // The receiver is any object with that slot, so its type is not known here.
    if (receiver
        && !connect(handler, SIGNAL(message_arrived(connection_handler*)), receiver,
                    SLOT(message_from_local_client(connection_handler*))))
    {
        connection_handler::write_log(log_warning,
                                      QStringLiteral("editor: local server receiver has no message_from_local_client slot"));
    }
}
