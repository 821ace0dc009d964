/*
 * Keeps one TCP socket and writes each text to it, connecting first when the socket is not already
 * up at the wanted address. A text that must wait for the connection sits in m_pending_msg, a
 * single slot that a newer text overwrites, until connected() writes and empties it. Incoming
 * bytes leave at once through finished(). A socket error closes the socket, so the next send()
 * connects afresh.
 */
#include "bw_client.h"

#include "bw_tag_record.h"

#include <QTcpSocket>

namespace bw4build
{
namespace
{
constexpr int pending_warning_size = 20000;
}

bw_client::bw_client(QObject* parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &bw_client::error);
    connect(m_socket, &QTcpSocket::readyRead, this, &bw_client::read);
    connect(m_socket, &QTcpSocket::connected, this, &bw_client::connected);
}

void bw_client::send(QString host, quint16 port, QString text)
{
    m_host = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    m_port = port;
    const QAbstractSocket::SocketState state = m_socket->state();
    const bool same_address = m_socket->peerName() == m_host && m_socket->peerPort() == m_port;
    if (state == QAbstractSocket::ConnectedState && same_address)
    {
        m_socket->write(text.toUtf8());
    }
    else
    {
        m_pending_msg = text;
        // A connection to this address already under way writes the newest
        // text when it comes up; asking again would only draw a warning.
        const bool on_the_way = (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState)
                                && m_socket->peerName() == m_host;
        if (!on_the_way)
        {
            // connectToHost refuses a socket that is still in use; abort() frees it at once and
            // drops bytes not yet sent to the old address.
            if (state != QAbstractSocket::UnconnectedState)
                m_socket->abort();
            m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        }
    }
    if (m_pending_msg.size() > pending_warning_size)
    {
        bw_tag_record log;
        log.write_log(log_warning,
                      QStringLiteral("m_pending_msg size in bw_client is growing large: ") + QString::number(m_pending_msg.size()),
                      log_controller);
    }
}

void bw_client::send(QString text)
{
    send(m_host, m_port, text);
}

void bw_client::connected()
{
    if (m_pending_msg.isEmpty())
        return;
    m_socket->write(m_pending_msg.toUtf8());
    m_pending_msg.clear();
}

void bw_client::read()
{
    // A chunk may hold part of a message or several, so bw_main_app::msg_received gathers them up
    // to the end marker.
    emit finished(m_socket->readAll());
}

void bw_client::error(QAbstractSocket::SocketError socketError)
{
    bw_tag_record log;
    switch (socketError)
    {
    case QAbstractSocket::ConnectionRefusedError:
        log.write_log(log_information, QStringLiteral("bw_client: ConnectionRefusedError"), log_editor);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        break;
    case QAbstractSocket::HostNotFoundError:
        log.write_log(log_information, QStringLiteral("bw_client: HostNotFoundError"), log_editor);
        break;
    default:
        log.write_log(log_information, QStringLiteral("bw_client: Default - unknown socket error"), log_editor);
        break;
    }
    m_socket->close();
}
}
