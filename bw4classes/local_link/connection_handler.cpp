/*
 * Runs one connection in both directions. Incoming bytes go from read_socket_data through receive
 * and take_bytes into buffer, and message_arrived tells the receiver when to look there. Outgoing
 * bytes go straight to the socket or wait in outgoing, which feed_socket empties as the socket
 * drains. Alongside this a deadline runs until check_build_token or check_link_secret succeeds; if
 * it fires, or the peer overfills the buffer, drop_with_log ends the connection through
 * close_connection.
 */
#include "connection_handler.h"

#include "bw_build_token.h"
#include "bw_link_log.h"
#include "bw_link_secret.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "bw_tag_record.h"

#include <QTcpSocket>

#include <algorithm>

connection_handler::connection_handler(QObject* parent, QTcpSocket* accepted, bool wait)
    : QObject(parent),
      socket(accepted),
      end_matcher(QByteArrayLiteral("<bwend>")),
      wait_for_end(wait),
      buffer_limit(bw_server::single_instance_buffer_limit)
{
    // Started before anything else so that age_ms has a beginning to measure from; the deadline
    // itself waits for start_deadline.
    opened.start();
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        drop_with_log(QStringLiteral("editor: a local connection did not show who it was in time and was dropped"));
    });
    // With no socket, bytes can still be handed to receive directly; the sending functions then do
    // nothing.
    if (!socket)
        return;
    connect(socket.data(), &QAbstractSocket::errorOccurred, this,
            &connection_handler::socket_error);
    connect(socket.data(), &QTcpSocket::readyRead, this, &connection_handler::read_socket_data);
    connect(socket.data(), &QIODevice::bytesWritten, this, &connection_handler::feed_socket);
    connect(socket.data(), &QTcpSocket::disconnected, this, &connection_handler::close_connection);
}

connection_handler::~connection_handler() = default;

namespace
{

// A piece handed to the socket at a time, and the most it may hold unsent.
constexpr int send_piece = 1 << 20;

} // namespace

void connection_handler::send(QByteArray bytes)
{
    if (!socket)
        return;
    // Writing directly is only right while nothing is queued. If pieces of an earlier message
    // still wait, these bytes must line up behind them, or they would land in the middle of that
    // message.
    if (outgoing.isEmpty())
    {
        socket->write(bytes);
        return;
    }
    outgoing.append(bytes);
}

void connection_handler::send_in_pieces(QByteArray bytes)
{
    if (!socket)
        return;
    outgoing.append(bytes);
    feed_socket();
}

void connection_handler::feed_socket()
{
    // Runs from send_in_pieces and again on every bytesWritten, and stops once the socket holds a
    // full piece unsent. A message of 2.5 MiB leaves as pieces of 1, 1 and 0.5 MiB, with
    // outgoing_at marking how far the first entry has gone.
    while (socket && !outgoing.isEmpty() && socket->bytesToWrite() < send_piece)
    {
        const QByteArray& first = outgoing.first();
        const int size = std::min(send_piece, first.size() - outgoing_at);
        socket->write(first.constData() + outgoing_at, size);
        outgoing_at += size;
        if (outgoing_at >= first.size())
        {
            outgoing.removeFirst();
            // The offset belongs to the entry just removed; the next one must start at its first
            // byte.
            outgoing_at = 0;
        }
    }
}

bool connection_handler::take_bytes(const QByteArray& bytes)
{
    // Summed in 64 bits. Filling the buffer exactly is allowed: with a limit of 65536 and 65000
    // bytes held, 536 more are taken and 537 are not.
    if (buffer.size() + qint64(bytes.size()) > buffer_limit)
        return false;
    buffer.append(bytes);
    return true;
}

void connection_handler::read_socket_data()
{
    if (!socket)
        return;
    // Checked before reading so that an oversized peer costs no memory.
    if (buffer.size() + socket->bytesAvailable() > buffer_limit)
    {
        drop_peer();
        return;
    }
    receive(socket->readAll());
}

void connection_handler::receive(const QByteArray& bytes)
{
    if (!take_bytes(bytes))
    {
        drop_peer();
        return;
    }
    if (wait_for_end && !bw_local_envelope::end_found(end_matcher, buffer, searched))
        return;
    // With wait_for_end off this is reached after every read, so the receiver must cope with a
    // partial message in buffer.
    emit message_arrived(this);
    // The receiver has taken what it could; what is left is searched afresh.
    searched = 0;
}

void connection_handler::drop_peer()
{
    drop_with_log(QStringLiteral("editor: a local connection sent more than its buffer takes and was dropped"));
}

// abort discards unsent data and can emit disconnected at once, which runs close_connection from
// inside this function. The call at the end then finds socket already cleared and only repeats
// deleteLater, which is harmless; it is needed for a handler without a socket.
void connection_handler::drop_with_log(const QString& log_text)
{
    write_log(log_warning, log_text);
    deadline.stop();
    buffer.clear();
    searched = 0;
    if (socket)
        socket->abort();
    close_connection();
}

void connection_handler::close_connection()
{
    if (socket)
    {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        socket->deleteLater();
        socket.clear();
    }
    // Deferred because a drop can happen while receive is still emitting message_arrived, and
    // receive writes searched afterwards.
    deleteLater();
}

void connection_handler::socket_error(QAbstractSocket::SocketError err)
{
    switch (err)
    {
    case QAbstractSocket::ConnectionRefusedError:
        write_log(log_information, QStringLiteral("editor: ConnectionRefusedError"));
        break;
    case QAbstractSocket::HostNotFoundError:
        write_log(log_information, QStringLiteral("editor: HostNotFoundError"));
        break;
    // The ordinary end of a connection, so it gets no log line; the disconnected signal does the
    // closing.
    case QAbstractSocket::RemoteHostClosedError:
        break;
    default:
        write_log(log_information, QStringLiteral("editor: Default - unknown socket error: ") + QString::number(int(err)));
        break;
    }
}

bool connection_handler::check_build_token(const QString& message_text)
{
    // Once the right token is recorded, later messages are not parsed for one.
    if (!has_build_token())
    {
        const QString token = bw_build_token::token_of(message_text);
        if (bw_build_token::matches(build_token, token))
        {
            presented_token = token;
            end_deadline();
        }
    }
    return has_build_token();
}

bool connection_handler::has_build_token() const
{
    // Compared afresh on each call instead of kept as a flag, so a change of build_token takes
    // effect immediately.
    return bw_build_token::matches(build_token, presented_token);
}

void connection_handler::set_build_token(const QString& token)
{
    build_token = token;
    presented_token.clear();
}

// Unlike the build token, success is not remembered: each message must carry the secret itself. A
// refusal leaves the connection open with its deadline still running, and the log line never
// includes what was presented.
bool connection_handler::check_link_secret(const QString& message_text)
{
    const QString presented = bw_link_secret::secret_of(message_text);
    if (bw_link_secret::matches(link_secret, presented))
    {
        end_deadline();
        return true;
    }
    write_log(log_warning, presented.isEmpty()
                               ? QStringLiteral("editor: a local message without the user's secret was refused")
                               : QStringLiteral("editor: a local message with a wrong secret was refused"));
    return false;
}

void connection_handler::start_deadline(int ms)
{
    deadline.start(ms);
}

void connection_handler::end_deadline()
{
    deadline.stop();
}

bool connection_handler::on_deadline() const
{
    // bw_server::room_for_one picks the connection to push out by this, so a handler whose
    // deadline was never started or has been ended keeps its place.
    return deadline.isActive();
}

qint64 connection_handler::age_ms() const
{
    return opened.elapsed();
}

void connection_handler::write_log(e_log_level level, const QString& text)
{
    bw_link_log::write(level, text);
}
