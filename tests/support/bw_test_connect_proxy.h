#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// An HTTP proxy on 127.0.0.1 that only tunnels: "CONNECT host:port" to a
// loopback target ("127.0.0.1", "::1" or "localhost"), then bytes both ways,
// unchanged. With credentials set it asks for Basic authentication (407 with
// "Proxy-Authenticate: Basic") and tunnels only when "Proxy-Authorization"
// carries them. Any other target is refused with 403, never dialled.
class bw_test_connect_proxy : public QObject
{
    Q_OBJECT

public:
    explicit bw_test_connect_proxy(QObject* parent = nullptr);
    ~bw_test_connect_proxy() override;

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;

    void set_credentials(const QString& username, const QString& password);
    // Answer a 407 with "Proxy-Connection: close" and close (the client must
    // come back on a new connection) instead of keeping the connection.
    void set_close_on_challenge(bool on);

    QList<QByteArray> connect_heads() const;    // each CONNECT request head as received
    QStringList targets() const;                // "host:port" of every tunnel opened
    int tunnels_opened() const;
    int challenges() const;                     // 407 answers
    int refusals() const;                       // 403 answers and bad requests
    void close_tunnels();                       // cut every tunnel (both sides)

signals:
    void tunnel_opened(const QString& target);

private:
    class tunnel;
    void accept_pending();
    void read_client(tunnel* t);
    void drop(tunnel* t);

    QPointer<QTcpServer> listener;
    QList<tunnel*> tunnels;
    QString user, password;
    bool close_on_challenge = false;
    QList<QByteArray> heads;
    QStringList target_list;
    int challenge_count = 0;
    int refusal_count = 0;
};
