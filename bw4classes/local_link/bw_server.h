#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QtGlobal>

#include <functional>

class connection_handler;

// The local link's TCP server: hands each accepted connection to a
// connection_handler whose message_arrived goes to the receiver's slot
// message_from_local_client(connection_handler*). The receiver is the parent.
class bw_server : public QTcpServer
{
    Q_OBJECT

public:
    // Enough for the single-instance exchange, which is a few hundred bytes.
    static constexpr qint64 single_instance_buffer_limit = 64 * 1024;
    // Enough for a build reply with every built file in it.
    static constexpr qint64 build_buffer_limit = qint64(1) << 30;
    // Open connections at once: a browser opens a handful, an editor one;
    // more only come from a process flooding the port. When all are taken, a
    // new connection pushes out the oldest one that has not shown who it is
    // and is past its first moments (grace_ms); while every such one is
    // within them, the new one waits unaccepted, so a flood slows new
    // connections but cannot push out one that is about to speak.
    static constexpr int handler_limit = 64;
    // Milliseconds a connection has to show who it is (connection_handler's
    // deadline); the single-instance exchange and bw4build's first message
    // take a few.
    static constexpr int default_deadline_ms = 5000;
    // A new connection's first moments, in which a newer one cannot push it out.
    static constexpr int default_grace_ms = 250;
    // What a connection waiting to be taken may have read meanwhile.
    static constexpr qint64 waiting_read_size = 16 * 1024;

    bool wait_for_end = true;
    QObject* receiver = nullptr;
    // Handlers made afterwards take this limit.
    qint64 buffer_limit = single_instance_buffer_limit;
    // Handlers made afterwards get this deadline (0: none).
    int deadline_ms = default_deadline_ms;
    int grace_ms = default_grace_ms;
    int max_handlers = handler_limit;
    // The receiver's own rule for a new connection, asked before the
    // server's: 0 when there is room (made, if need be, by letting an older
    // connection go); above 0 the milliseconds after which to ask again, the
    // connection waiting unaccepted meanwhile; below 0 to refuse it.
    std::function<int()> room_for_newcomer;

    explicit bw_server(QObject* parent);
    ~bw_server() override;

    // The token of the build now running; every handler, the live ones
    // included, must see it presented again before its build messages count.
    void set_build_token(const QString& token);
    QString build_token() const;

    // The secret of this user's editors; every handler, the live ones
    // included, checks messages against it.
    void set_link_secret(const QString& secret);
    // The handlers open now.
    int open_handlers() const;
    // Asks again, once events run, for a connection waiting to be taken:
    // for the receiver to call when its rule has room again.
    void take_waiting();

signals:
    // A handler made for a connection just taken.
    void handler_added(connection_handler* handler);

protected:
    void incomingConnection(qintptr descriptor) override;

protected slots:
    void new_connection();

private:
    QString token;
    QString secret;
    QList<QPointer<connection_handler>> handlers;
    // Asks again for a waiting connection.
    QTimer waiting_retry;

    // As room_for_newcomer, by this server's own limit.
    int room_for_one();
};
