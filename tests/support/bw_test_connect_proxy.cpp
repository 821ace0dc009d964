/*
 * Runs the client's side of a tunnelling proxy: read_handshake waits for a whole request head,
 * records it, then checks method, credentials and target in that order, and either answers with an
 * error or hands a numeric loopback address to dial(). The order shows in the answers: with
 * credentials set, a client that lacks them gets 407 whatever its target, so a 403 means they were
 * accepted. The base class takes the texts for a made or failed connection from established_answer
 * and dial_failed.
 */
#include "bw_test_connect_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace
{
// Loopback only: a name other than "localhost" is never looked up.
bool loopback_target(const QString& host, QHostAddress& address)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    {
        address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    QString h = host;
    // An IPv6 target arrives in brackets, which setAddress does not parse: "[::1]" has to become
    // "::1" first.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (!address.setAddress(h))
        return false;
    return address.isLoopback();
}
}

bw_test_connect_proxy::bw_test_connect_proxy(QObject* parent)
    : bw_test_proxy(parent)
{
}

void bw_test_connect_proxy::set_close_on_challenge(bool on)
{
    close_on_challenge = on;
}

QList<QByteArray> bw_test_connect_proxy::connect_heads() const
{
    return heads;
}

int bw_test_connect_proxy::challenges() const
{
    return challenge_count;
}

void bw_test_connect_proxy::read_handshake(tunnel* t)
{
    const int end = t->buffer.indexOf("\r\n\r\n");
    // An unfinished head stays in the buffer for a later call; past 16 KB without a blank line it
    // is refused, so the buffer cannot grow without end.
    if (end < 0)
    {
        if (t->buffer.size() > 16 * 1024)
            refuse(t, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const QByteArray head = t->buffer.left(end + 4);
    t->buffer.remove(0, end + 4);
    // Recorded before any check, so challenged and refused requests appear in connect_heads() too.
    heads.append(head);

    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || request.at(0) != "CONNECT")
        return refuse(t, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    if (!username().isEmpty())
    {
        // User "u" with password "p" gives "Basic dTpw"; the comparison is exact, while the
        // header's name may be in any case.
        const QByteArray expected = "Basic " + (username() + QLatin1Char(':') + password()).toUtf8().toBase64();
        bool authorised = false;
        for (const QByteArray& line : lines)
        {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization"
                && line.mid(colon + 1).trimmed() == expected)
                authorised = true;
        }
        if (!authorised)
        {
            ++challenge_count;
            if (close_on_challenge)
            {
                t->near_side->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"bw test\"\r\n"
                                    "Content-Length: 0\r\nProxy-Connection: close\r\n\r\n");
                t->near_side->disconnectFromHost();
            }
            else
                t->near_side->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    "Proxy-Authenticate: Basic realm=\"bw test\"\r\n"
                                    "Content-Length: 0\r\nProxy-Connection: keep-alive\r\n\r\n");
            // The tunnel is left as it was, so on a kept connection the next head is read as a
            // fresh attempt.
            return;
        }
    }
    const QByteArray target = request.at(1);
    // The last colon splits host from port, as an IPv6 host has colons of its own: "[::1]:443"
    // gives "[::1]" and 443. A port above 65535 fails toUShort and ends in 403.
    const int colon = target.lastIndexOf(':');
    bool port_ok = false;
    const quint16 target_port = colon > 0 ? target.mid(colon + 1).toUShort(&port_ok) : 0;
    QHostAddress address;
    if (!port_ok || !loopback_target(QString::fromUtf8(target.left(colon)), address))
        return refuse(t, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    dial(t, address, target_port, QString::fromUtf8(target));
}

QByteArray bw_test_connect_proxy::established_answer() const
{
    return "HTTP/1.1 200 Connection established\r\n\r\n";
}

void bw_test_connect_proxy::dial_failed(tunnel* t)
{
    t->near_side->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    t->near_side->disconnectFromHost();
}
