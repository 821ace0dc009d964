/*
 * Takes a client through the SOCKS5 handshake and passes an allowed target to the base class's
 * dial. read_handshake works on the bytes gathered in the tunnel's buffer: each stage waits for
 * its whole message, removes it and moves the tunnel on, so one call can handle several messages
 * and a short one stays for a later call. The stage belongs to each tunnel, while the failure
 * count and the user names are shared by the proxy's tunnels.
 */
#include "bw_test_socks5_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

namespace
{
enum class stage
{
    greeting,
    authentication,
    request,
    dialled     // the rest is the tunnel's
};

QByteArray reply(quint8 code)
{
    QByteArray r("\x05", 1);
    r += char(code);
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    // They are the reserved byte, address type IPv4 and an all-zero address and port, so a reply
    // has 10 bytes.
    r += QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
    return r;
}
}

class bw_test_socks5_proxy::socks5_tunnel : public bw_test_proxy::tunnel
{
public:
    stage at = stage::greeting;
};

bw_test_socks5_proxy::bw_test_socks5_proxy(QObject* parent)
    : bw_test_proxy(parent)
{
}

int bw_test_socks5_proxy::auth_failures() const
{
    return auth_failure_count;
}

QStringList bw_test_socks5_proxy::users_seen() const
{
    return user_list;
}

bw_test_proxy::tunnel* bw_test_socks5_proxy::new_tunnel() const
{
    return new socks5_tunnel;
}

void bw_test_socks5_proxy::read_handshake(tunnel* t)
{
    // Holds because new_tunnel makes nothing but socks5_tunnel objects.
    auto* const s = static_cast<socks5_tunnel*>(t);
    // The tunnel is used again after refuse, so refuse must not delete it at once.
    auto turn_away = [this, t](const QByteArray& answer) {
        refuse(t, answer);
        t->buffer.clear();
    };
    // A reference, not a copy: after each remove below, b starts at the next message.
    const QByteArray& b = t->buffer;
    if (s->at == stage::greeting)
    {
        if (b.size() < 2)
            return;
        const int methods = quint8(b.at(1));
        if (b.size() < 2 + methods)
            return;
        if (b.at(0) != 0x05)
            return turn_away(QByteArray("\x05\xff", 2));
        const QByteArray offered = b.mid(2, methods);
        t->buffer.remove(0, 2 + methods);
        if (!username().isEmpty())
        {
            if (!offered.contains('\x02'))
                return turn_away(QByteArray("\x05\xff", 2));
            t->near_side->write(QByteArray("\x05\x02", 2));
            s->at = stage::authentication;
        }
        else
        {
            if (!offered.contains('\x00'))
                return turn_away(QByteArray("\x05\xff", 2));
            t->near_side->write(QByteArray("\x05\x00", 2));
            s->at = stage::request;
        }
    }
    if (s->at == stage::authentication)
    {
        if (b.size() < 2)
            return;
        const int user_length = quint8(b.at(1));
        if (b.size() < 3 + user_length)
            return;
        // The password's length follows the name, so its place depends on user_length. Name "ab"
        // with password "xyz": the length is at index 4 and the message takes 3 + 2 + 3 = 8 bytes.
        const int password_length = quint8(b.at(2 + user_length));
        if (b.size() < 3 + user_length + password_length)
            return;
        const QString name = QString::fromUtf8(b.mid(2, user_length));
        const QString pw = QString::fromUtf8(b.mid(3 + user_length, password_length));
        t->buffer.remove(0, 3 + user_length + password_length);
        // Added before the check, so refused names are listed too, and repeated ones stay.
        user_list.append(name);
        if (name != username() || pw != password())
        {
            ++auth_failure_count;
            t->near_side->write(QByteArray("\x01\x01", 2));
            t->near_side->disconnectFromHost();
            return;
        }
        t->near_side->write(QByteArray("\x01\x00", 2));
        s->at = stage::request;
    }
    if (s->at == stage::request)
    {
        // Five bytes reach the address type and, for a name, its length byte. "localhost" gives 4
        // + 1 + 9 + 2 = 16 bytes, with the port in the last two.
        if (b.size() < 5)
            return;
        const quint8 type = quint8(b.at(3));
        int length = 0;
        if (type == 0x01)
            length = 4 + 4 + 2;
        else if (type == 0x04)
            length = 4 + 16 + 2;
        else if (type == 0x03)
            length = 4 + 1 + quint8(b.at(4)) + 2;
        else
            return turn_away(reply(0x08));
        if (b.size() < length)
            return;
        if (b.at(0) != 0x05 || b.at(1) != 0x01)
            return turn_away(reply(0x07));
        QHostAddress address;
        QString host;
        bool allowed = false;
        if (type == 0x01)
        {
            // This constructor wants the number in host byte order; the IPv6 one below takes the
            // 16 bytes as they arrive.
            address = QHostAddress(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + 4)));
            host = address.toString();
            allowed = address.isLoopback();
        }
        else if (type == 0x04)
        {
            address = QHostAddress(reinterpret_cast<const quint8*>(b.constData() + 4));
            host = address.toString();
            allowed = address.isLoopback();
        }
        else
        {
            host = QString::fromUtf8(b.mid(5, quint8(b.at(4))));
            // Names are never looked up; only "localhost" is known.
            allowed = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
            address = QHostAddress(QHostAddress::LocalHost);
        }
        // Read before the remove below, which shifts b.
        const quint16 port = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + length - 2));
        t->buffer.remove(0, length);
        if (!allowed)
            return turn_away(reply(0x02));
        const QString target = host + QLatin1Char(':') + QString::number(port);
        // No stage test matches from here on, so later bytes are not parsed as handshake.
        s->at = stage::dialled;
        dial(t, address, port, target);
    }
}

QByteArray bw_test_socks5_proxy::established_answer() const
{
    return reply(0x00);
}

void bw_test_socks5_proxy::dial_failed(tunnel* t)
{
    refuse(t, reply(0x05));
}

