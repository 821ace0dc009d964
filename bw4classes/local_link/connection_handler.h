#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QByteArrayMatcher>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include "bw_tag_record.h"

class QTcpSocket;

// One accepted connection of the local link: collects what the peer sends and
// tells the receiver (its parent) when a message is complete, or after every
// read when wait_for_end is off. The receiver reads and empties buffer itself.
class connection_handler : public QObject
{
    Q_OBJECT

public:
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    QByteArrayMatcher end_matcher;
    bool wait_for_end = true;

    // The most the buffer may hold; a peer that sends more is dropped.
    qint64 buffer_limit;
    // The token the build started for this server must present (empty: none).
    QString build_token;
    // The token this connection presented; set by check_build_token.
    QString presented_token;
    // The secret of this user's editors (empty: the server has none).
    QString link_secret;
    // How far buffer has been searched for the end marker.
    int searched = 0;

    connection_handler(QObject* parent, QTcpSocket* socket, bool wait_for_end);
    ~connection_handler() override;

    void send(QByteArray bytes);
    // The same for a message of many megabytes: handed to the socket a piece
    // at a time as it drains, where one write would copy it whole on this
    // thread. What is sent meanwhile follows it.
    void send_in_pieces(QByteArray bytes);

    // One read's bytes, as read_socket_data hands them on: kept when the
    // buffer takes them (else the peer is dropped), and the receiver told
    // when a message is complete or wait_for_end is off.
    void receive(const QByteArray& bytes);

    // Appends received bytes. False when they would take the buffer past its
    // limit; the bytes are then not kept.
    bool take_bytes(const QByteArray& bytes);

    // For each deciphered build message: records the token when the message
    // carries the right one, and says whether this connection has presented
    // it, by this message or an earlier one. Build messages of connections
    // that have not are to be ignored.
    bool check_build_token(const QString& message_text);
    bool has_build_token() const;
    // A new build's token; the connection must present it again.
    void set_build_token(const QString& token);

    // For each deciphered message on a link between one user's editors: true
    // when it carries the user's secret; otherwise false, with a log line.
    bool check_link_secret(const QString& message_text);

    // Until the peer has shown who it is (the user's secret, the build's
    // token) it has this long, then it is dropped; anyone on the machine may
    // connect, and a silent connection must not hold a slot for good.
    void start_deadline(int ms);
    void end_deadline();
    bool on_deadline() const;
    // Milliseconds since the connection was taken.
    qint64 age_ms() const;
    // Drops the peer now, with a line in the log.
    void drop_with_log(const QString& log_text);
    // A log line of the local link, under its budget per minute.
    static void write_log(e_log_level level, const QString& text);

signals:
    void message_arrived(connection_handler* socket);

protected slots:
    void read_socket_data();
    void close_connection();
    void socket_error(QAbstractSocket::SocketError err);

private:
    QTimer deadline;
    QElapsedTimer opened;
    // What waits for the socket, in order, and how much of the first has gone.
    QList<QByteArray> outgoing;
    int outgoing_at = 0;

    void feed_socket();

    void drop_peer();
};
