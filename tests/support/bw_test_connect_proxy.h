#pragma once

#include "bw_test_proxy.h"

#include <QByteArray>
#include <QList>
#include <QObject>

// An HTTP proxy on 127.0.0.1 that only tunnels: "CONNECT host:port" to a
// loopback target ("127.0.0.1", "::1" or "localhost"), then bytes both ways,
// unchanged. With credentials set it asks for Basic authentication (407 with
// "Proxy-Authenticate: Basic") and tunnels only when "Proxy-Authorization"
// carries them. Any other target is refused with 403, never dialled.
class bw_test_connect_proxy : public bw_test_proxy
{
    Q_OBJECT

public:
    explicit bw_test_connect_proxy(QObject* parent = nullptr);

    // Answer a 407 with "Proxy-Connection: close" and close (the client must
    // come back on a new connection) instead of keeping the connection.
    void set_close_on_challenge(bool on);

    QList<QByteArray> connect_heads() const;    // each CONNECT request head as received
    int challenges() const;                     // 407 answers
    // refusals(): 403 answers and bad requests
    using bw_test_proxy::close_tunnels;         // cut every tunnel (both sides)

private:
    void read_handshake(tunnel* t) override;
    QByteArray established_answer() const override;
    void dial_failed(tunnel* t) override;

    bool close_on_challenge = false;
    QList<QByteArray> heads;
    int challenge_count = 0;
};
