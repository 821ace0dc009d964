#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;

// A SOCKS5 proxy (CONNECT only) on 127.0.0.1. Without credentials it offers
// "no authentication"; with them it insists on user name and password
// authentication. Only loopback targets are dialled (IPv4 127.x, IPv6 ::1,
// or the name "localhost", which is never looked up); others get
// "connection not allowed by ruleset".
class bw_test_socks5_proxy : public QObject
{
    Q_OBJECT

public:
    explicit bw_test_socks5_proxy(QObject* parent = nullptr);
    ~bw_test_socks5_proxy() override;

    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;

    void set_credentials(const QString& username, const QString& password);

    QStringList targets() const;        // "host:port" of every tunnel opened
    int tunnels_opened() const;
    int auth_failures() const;
    int refusals() const;
    QStringList users_seen() const;     // user names of the authentications tried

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
    QStringList target_list;
    QStringList user_list;
    int auth_failure_count = 0;
    int refusal_count = 0;
};
