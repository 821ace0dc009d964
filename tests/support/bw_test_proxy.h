#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QHostAddress;
class QTcpServer;
class QTcpSocket;

// What the loopback proxies share: the listener on 127.0.0.1, one tunnel per
// client connection, dialling the target, bytes both ways once the tunnel is
// open, and cutting tunnels. A proxy only speaks its own handshake.
class bw_test_proxy : public QObject
{
    Q_OBJECT

public:
    ~bw_test_proxy() override;

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;

    void set_credentials(const QString& username, const QString& password);

    QStringList targets() const;        // "host:port" of every tunnel opened
    int tunnels_opened() const;
    int refusals() const;

signals:
    void tunnel_opened(const QString& target);

protected:
    // One client connection; `far_side` is set once the target is dialled.
    class tunnel
    {
    public:
        virtual ~tunnel() = default;

        QPointer<QTcpSocket> near_side;
        QPointer<QTcpSocket> far_side;
        QByteArray buffer;      // from the client, not yet handled or passed on
        bool open = false;
    };

    explicit bw_test_proxy(QObject* parent);

    void close_tunnels();       // cut every tunnel (both sides)
    // Answer, count as a refusal, and close the client's side.
    void refuse(tunnel* t, const QByteArray& answer);
    // Dial the target; `target` is what targets() and tunnel_opened() tell.
    void dial(tunnel* t, const QHostAddress& address, quint16 target_port, const QString& target);

    const QString& username() const { return user; }
    const QString& password() const { return pass; }

private:
    virtual tunnel* new_tunnel() const;
    // Bytes from a client whose target is not dialled yet are in t->buffer.
    virtual void read_handshake(tunnel* t) = 0;
    virtual QByteArray established_answer() const = 0;
    // The target could not be reached before the tunnel opened.
    virtual void dial_failed(tunnel* t) = 0;

    void accept_pending();
    void read_client(tunnel* t);
    void drop(tunnel* t);

    QPointer<QTcpServer> listener;
    QList<tunnel*> tunnels;
    QString user, pass;
    QStringList target_list;
    int refusal_count = 0;
};
