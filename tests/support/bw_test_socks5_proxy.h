#pragma once

#include "bw_test_proxy.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// A SOCKS5 proxy (CONNECT only) on 127.0.0.1. Without credentials it offers
// "no authentication"; with them it insists on user name and password
// authentication. Only loopback targets are dialled (IPv4 127.x, IPv6 ::1,
// or the name "localhost", which is never looked up); others get
// "connection not allowed by ruleset".
class bw_test_socks5_proxy : public bw_test_proxy
{
    Q_OBJECT

public:
    explicit bw_test_socks5_proxy(QObject* parent = nullptr);

    int auth_failures() const;
    QStringList users_seen() const;     // user names of the authentications tried

private:
    class socks5_tunnel;
    tunnel* new_tunnel() const override;
    void read_handshake(tunnel* t) override;
    QByteArray established_answer() const override;
    void dial_failed(tunnel* t) override;

    QStringList user_list;
    int auth_failure_count = 0;
};
