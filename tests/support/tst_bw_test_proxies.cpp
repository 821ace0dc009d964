// The loopback proxies with Qt's own proxy clients on a plain socket, and with
// raw bytes for what a well-behaved client never sends.
#include "bw_encrypt.h"
#include "bw_test_connect_proxy.h"
#include "bw_test_server.h"
#include "bw_test_socks5_proxy.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtTest>

namespace
{
// The same cipher gives the same bytes on every call. tunnels() relies on this when it builds the
// request a second time to compare it with what the server received.
QByteArray stay_alive_request(bw_encrypt& cipher)
{
    return "POST /bw_station.bw HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>8</platform>\r\n"
           "Accept: text/xml, text/plain, \r\nSession: <session_id></session_id>\r\nConnection: keep-alive\r\n\r\n"
           "<bw_msg>" + cipher.encrypt_text(QStringLiteral("abc<cmd>stay_alive</cmd>")).toLatin1()
           + "</bw_msg><bwend><bwend>";
}
}

class tst_bw_test_proxies : public QObject
{
    Q_OBJECT

    bw_encrypt cipher;

private slots:
    // Has to run before any request is built, as stay_alive_request() enciphers with this shared
    // object.
    void initTestCase() { cipher.initialize(); }

    // An empty proxy_user means a proxy that asks for no credentials. Otherwise the proxy expects
    // one fixed password, and client_password decides whether the client gets in.
    void tunnels_data()
    {
        QTest::addColumn<QString>("kind");          // "http" or "socks5"
        QTest::addColumn<QString>("proxy_user");    // credentials the proxy asks for
        QTest::addColumn<QString>("client_password");
        QTest::addColumn<bool>("close_on_challenge");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("through");
        QTest::newRow("http, open") << "http" << "" << "" << false << "127.0.0.1" << true;
        QTest::newRow("http, basic authentication") << "http" << "pat" << "s3cret" << false << "127.0.0.1" << true;
        QTest::newRow("http, authentication on a new connection") << "http" << "pat" << "s3cret" << true << "127.0.0.1" << true;
        QTest::newRow("http, wrong password") << "http" << "pat" << "wrong" << false << "127.0.0.1" << false;
        QTest::newRow("http, by the name localhost") << "http" << "" << "" << false << "localhost" << true;
        QTest::newRow("socks5, open") << "socks5" << "" << "" << false << "127.0.0.1" << true;
        QTest::newRow("socks5, user and password") << "socks5" << "pat" << "s3cret" << false << "127.0.0.1" << true;
        QTest::newRow("socks5, wrong password") << "socks5" << "pat" << "wrong" << false << "127.0.0.1" << false;
        QTest::newRow("socks5, by the name localhost") << "socks5" << "" << "" << false << "localhost" << true;
    }
    // Takes one client through one proxy to a real test server. Refused rows end at the first
    // block; the others go on to a request, a large push and a close by the server, and last to
    // what the proxy noted.
    void tunnels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, proxy_user);
        QFETCH(QString, client_password);
        QFETCH(bool, close_on_challenge);
        QFETCH(QString, host);
        QFETCH(bool, through);

        bw_test_server server;
        QVERIFY(server.start());
        // Both proxies are constructed, but only the one the row names is started.
        bw_test_connect_proxy http;
        bw_test_socks5_proxy socks;
        quint16 proxy_port = 0;
        if (kind == QLatin1String("http"))
        {
            QVERIFY(http.start());
            if (!proxy_user.isEmpty())
                http.set_credentials(proxy_user, QStringLiteral("s3cret"));
            http.set_close_on_challenge(close_on_challenge);
            proxy_port = http.port();
        }
        else
        {
            QVERIFY(socks.start());
            if (!proxy_user.isEmpty())
                socks.set_credentials(proxy_user, QStringLiteral("s3cret"));
            proxy_port = socks.port();
        }
        QTcpSocket socket;
        // The client goes by the proxy's user name in every row, so only the password can be
        // wrong.
        socket.setProxy(QNetworkProxy(kind == QLatin1String("http") ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
                                      QStringLiteral("127.0.0.1"), proxy_port, proxy_user, client_password));
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        bool failed = false;
        connect(&socket, &QTcpSocket::errorOccurred, this, [&](QAbstractSocket::SocketError) { failed = true; });
        socket.connectToHost(host, server.port());
        // Through a proxy the socket counts as connected once the tunnel stands. Waiting for an
        // error as well lets refused rows go on at once instead of using up the ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return failed || socket.state() == QAbstractSocket::ConnectedState; }, 10000));
        if (!through)
        {
            QVERIFY(failed);
            // A refused client must not have caused a connection to the server behind the proxy.
            QCOMPARE(server.connections_accepted(), 0);
            if (kind == QLatin1String("http"))
            {
                QCOMPARE(http.tunnels_opened(), 0);
                QVERIFY(http.challenges() >= 1);
            }
            else
            {
                QCOMPARE(socks.tunnels_opened(), 0);
                QCOMPARE(socks.auth_failures(), 1);
            }
            return;
        }
        QVERIFY2(!failed, qPrintable(socket.errorString()));
        socket.write(stay_alive_request(cipher));
        QVERIFY(QTest::qWaitFor([&] { return received.contains("<bw_ed_end>"); }, 10000));
        QCOMPARE(server.requests().size(), 1);
        // Byte for byte what was written, so the proxy added nothing of its own to the tunnelled
        // stream.
        QCOMPARE(server.requests().first().raw, stay_alive_request(cipher));
        QCOMPARE(server.sent_commands(), QStringList{QStringLiteral("stay_alive_acknowleged")});

        // Large pushes pass whole; a close by the server reaches the client.
        received.clear();
        // Two MiB of text, far more than one read brings, so the proxy has to pass it on in many
        // pieces.
        const QString big = QStringLiteral("<cmd>status_information</cmd><t>") + QString(2 * 1024 * 1024, QLatin1Char('z'))
                            + QStringLiteral("</t>");
        QVERIFY(server.push(big));
        QVERIFY(QTest::qWaitFor([&] { return received.contains("<bw_ed_end>"); }, 20000));
        QVERIFY(received.size() > 2 * 1024 * 1024);
        server.close_connections();
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000));

        // The proxy must see the host as the client was given it. For "localhost" this shows that
        // the name went through unresolved.
        const QString target = (host == QLatin1String("localhost") ? host : QStringLiteral("127.0.0.1"))
                               + QLatin1Char(':') + QString::number(server.port());
        if (kind == QLatin1String("http"))
        {
            QCOMPARE(http.targets(), QStringList{target});
            // One challenge is expected whether the client answers it on the same connection or,
            // with close_on_challenge, on a new one.
            QCOMPARE(http.challenges(), proxy_user.isEmpty() ? 0 : 1);
            if (!proxy_user.isEmpty())
                QVERIFY(http.connect_heads().last().contains("Proxy-Authorization: Basic "));
        }
        else
        {
            QCOMPARE(socks.targets(), QStringList{target});
            // An open proxy sees no user at all; one with credentials sees the name exactly once.
            QCOMPARE(socks.users_seen(), proxy_user.isEmpty() ? QStringList() : QStringList{proxy_user});
        }
    }

    // Each head is complete, so the refusal is about its content. A target without a port is
    // refused like a forbidden one, with 403; only another method gives 405.
    void connect_proxy_refuses_other_targets_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("address off this machine") << QByteArray("CONNECT 10.0.0.1:80 HTTP/1.1\r\nHost: 10.0.0.1:80\r\n\r\n") << QByteArray("403");
        QTest::newRow("a name other than localhost") << QByteArray("CONNECT example.com:443 HTTP/1.1\r\n\r\n") << QByteArray("403");
        QTest::newRow("no port") << QByteArray("CONNECT 127.0.0.1 HTTP/1.1\r\n\r\n") << QByteArray("403");
        QTest::newRow("not CONNECT") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\n\r\n") << QByteArray("405");
    }
    // Writes the head by hand on a plain socket, since Qt's proxy client would not send some of
    // these. The blank line that ends the reply's head is the sign to check it.
    void connect_proxy_refuses_other_targets()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, status);
        bw_test_connect_proxy proxy;
        QVERIFY(proxy.start());
        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), proxy.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(head);
        QVERIFY(QTest::qWaitFor([&] { return received.contains("\r\n\r\n"); }, 5000));
        QVERIFY2(received.startsWith("HTTP/1.1 " + status), received.constData());
        QCOMPARE(proxy.tunnels_opened(), 0);
        // Every kind of refusal counts here, the wrong method as well as the wrong target.
        QCOMPARE(proxy.refusals(), 1);
    }

    // The lengths are given because the requests contain zero bytes, at which a plain literal
    // would end. In the second row 0x0b is the length of the 11-letter name, and the literal is
    // split after it because the hex escape would take in the following "e". Its 18 bytes are 4 of
    // head, 1 of length, 11 of name and 2 of port.
    void socks5_refuses_other_targets_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<char>("reply");
        QTest::newRow("address off this machine") << QByteArray("\x05\x01\x00\x01\x0a\x00\x00\x01\x00\x50", 10) << char(0x02);
        QTest::newRow("a name other than localhost") << QByteArray("\x05\x01\x00\x03\x0b" "example.com" "\x00\x50", 18) << char(0x02);
        QTest::newRow("bind instead of connect") << QByteArray("\x05\x02\x00\x01\x7f\x00\x00\x01\x00\x50", 10) << char(0x07);
        QTest::newRow("unknown address type") << QByteArray("\x05\x01\x00\x09\x00", 5) << char(0x08);
    }
    // SOCKS5 takes two steps: the client offers its authentication methods, and only after the
    // proxy has chosen one does it send the request. The rows supply that second message.
    void socks5_refuses_other_targets()
    {
        QFETCH(QByteArray, request);
        QFETCH(char, reply);
        bw_test_socks5_proxy proxy;
        QVERIFY(proxy.start());
        QTcpSocket socket;
        QByteArray received;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), proxy.port());
        QVERIFY(socket.waitForConnected(5000));
        // Version 5 with one method on offer, 0x00 for no authentication. The proxy has to answer
        // with the same version and that method.
        socket.write(QByteArray("\x05\x01\x00", 3));
        QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, 5000));
        QCOMPARE(received, QByteArray("\x05\x00", 2));
        // Without this the two bytes of the greeting would satisfy the next wait, and they would
        // be checked as the answer.
        received.clear();
        socket.write(request);
        QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, 5000));
        QCOMPARE(received.at(0), char(0x05));
        // The second byte is the reply code: 0x02 for a target not allowed, 0x07 for an
        // unsupported command, 0x08 for an unsupported address type.
        QCOMPARE(received.at(1), reply);
        QCOMPARE(proxy.tunnels_opened(), 0);
        QCOMPARE(proxy.refusals(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_bw_test_proxies)
#include "tst_bw_test_proxies.moc"
