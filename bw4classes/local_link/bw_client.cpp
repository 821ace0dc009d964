/*
 * Holds one text while a connection is being made: send_message() stores it and connected() writes
 * it. Replies and failures both leave through the finished signal. close_down() sets the flag that
 * lets disconnect() delete the object.
 */
#include "bw_client.h"

#include "bw_encrypt.h"
#include "bw_local_envelope.h"

#include <QTcpSocket>

bw_client::bw_client(QObject* parent) : QObject(parent), socket(new QTcpSocket(this))
{
    connect(socket.data(), &QAbstractSocket::errorOccurred, this,
            &bw_client::error);
    connect(socket.data(), &QTcpSocket::disconnected, this, &bw_client::disconnect);
    connect(socket.data(), &QTcpSocket::readyRead, this, &bw_client::read);
    connect(socket.data(), &QTcpSocket::connected, this, &bw_client::connected);
}

bw_client::~bw_client() = default;

void bw_client::send_message(QString to_host, ushort to_port, QString message)
{
    if (!socket)
        return;
    host = to_host.isEmpty() ? QStringLiteral("127.0.0.1") : to_host;
    // Port 0 keeps the port used last, 5857 at first.
    if (to_port != 0)
        port = to_port;
    if (socket->state() == QAbstractSocket::ConnectedState && socket->peerName() == host && socket->peerPort() == port)
    {
        socket->write(message.toUtf8());
        return;
    }
    pending = message;
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    socket->connectToHost(host, port, QIODevice::ReadWrite);
}

void bw_client::connected()
{
    if (socket && !pending.isEmpty())
    {
        socket->write(pending.toUtf8());
        pending.clear();
    }
}

void bw_client::read()
{
    // These are the bytes available now, which may be part of a reply or several together.
    if (socket)
        emit finished(socket->readAll());
}

void bw_client::error(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError);
    bw_encrypt cipher;
    cipher.initialize();
    emit finished(bw_local_envelope::wrap(cipher, QStringLiteral("<cmd>no_server_connection</cmd>")));
}

void bw_client::close_down()
{
    closing = true;
    if (socket)
        socket->close();
}

void bw_client::disconnect()
{
    // A connection lost without close_down(), or closed by send_message() to change host, leaves
    // the object usable for the next send.
    if (!closing)
        return;
    if (socket)
    {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        socket->deleteLater();
        // deleteLater() frees the socket only later, so the pointer is cleared now for the null
        // checks elsewhere.
        socket.clear();
    }
    deleteLater();
}
