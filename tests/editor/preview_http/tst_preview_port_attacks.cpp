// Hostile local clients against the preview port, each attack against a port
// in a process of its own (preview_port_child), whose peak resident size is
// read from /proc: one huge message or large buffers before the build's
// token, silent connections and build links that hold slots, slow requests,
// many unfinished bodies, and replies asked for and never read. During and
// after each attack a browser's request is served and the build's own link
// is heard, and the port's peak memory stays within a small bound. Then a
// load tool's connections opened all at once, and a browser's connections
// under a flood of silent ones.
#include "bw_build_token.h"
#include "bw_encrypt.h"
#include "bw_local_envelope.h"
#include "bw_test_proc_status.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
bool connected(const QTcpSocket& s)
{
    return s.state() == QAbstractSocket::ConnectedState;
}

// The port in a process of its own (preview_port_child).
struct port_child
{
    QProcess process;
    QByteArray output;
    quint16 port = 0;
    long baseline = 0;

    bool start(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this]() { output += process.readAllStandardOutput(); });
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/preview_port_child"), arguments);
        if (!process.waitForStarted(10000) || !QTest::qWaitFor([&] { return output.contains("baseline "); }, 10000))
            return false;
        port = quint16(output.mid(output.indexOf("port ") + 5).split('\n').value(0).toUInt());
        baseline = output.mid(output.indexOf("baseline ") + 9).split('\n').value(0).toLong();
        return port != 0 && baseline > 0;
    }
    bool running() const { return process.state() == QProcess::Running; }
    ~port_child()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// A browser's GET of "/noext" on conn, answered whole.
bool plain_reply(QTcpSocket& conn, quint16 port)
{
    conn.write("GET /noext HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray reply;
    const bool answered = QTest::qWaitFor(
        [&] {
            reply += conn.readAll();
            return reply.endsWith("\r\n\r\nplain") || conn.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return answered && reply.startsWith("HTTP/1.1 200 OK") && reply.endsWith("\r\n\r\nplain");
}
}

class tst_preview_port_attacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void attack_data();
    void attack();
    void connections_opened_at_once();
    void browser_under_a_flood_of_silent_connections();

private:
    bw_encrypt cipher;
    QString token;
    quint16 port = 0;

    // A browser's GET and the build's own link, each on a new connection.
    bool served(QString& why);
};

void tst_preview_port_attacks::initTestCase()
{
    cipher.initialize();
    token = bw_build_token::make();
}

bool tst_preview_port_attacks::served(QString& why)
{
    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, port);
    if (!browser.waitForConnected(10000))
    {
        why = QStringLiteral("the browser could not connect");
        return false;
    }
    if (!plain_reply(browser, port))
    {
        why = QStringLiteral("the browser's request was not served");
        return false;
    }
    browser.abort();

    QTcpSocket link;
    link.connectToHost(QHostAddress::LocalHost, port);
    if (!link.waitForConnected(10000))
    {
        why = QStringLiteral("the build link could not connect");
        return false;
    }
    link.write(bw_local_envelope::wrap(cipher, bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QByteArray ack;
    const bool heard = QTest::qWaitFor(
        [&] {
            ack += link.readAll();
            return ack.contains('\n') || !connected(link);
        },
        10000);
    link.abort();
    if (!heard || !ack.startsWith("ack "))
    {
        why = QStringLiteral("the build link was not heard");
        return false;
    }
    return true;
}

void tst_preview_port_attacks::attack_data()
{
    QTest::addColumn<int>("clients");
    // Sent by each client on connecting.
    QTest::addColumn<QByteArray>("opening");
    // Then sent by each in pieces while it stays connected, and the closing.
    QTest::addColumn<qint64>("bytes_each");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArray>("closing");
    QTest::addColumn<int>("request_ms");
    // The port must have closed every attacking client by the end.
    QTest::addColumn<bool>("all_closed");
    // What the port may take above its baseline: a connection that has not
    // shown what it is holds a few tens of kB, and the request bodies of all
    // connections together at most 64 MB (the allocator's own keeping adds
    // some tens of MB to that).
    QTest::addColumn<int>("bound_mb");
    // Whether the attackers read what they are sent.
    QTest::addColumn<bool>("reads");
    // Milliseconds an HTTP connection may read nothing, and the size of "/large".
    QTest::addColumn<int>("idle_ms");
    QTest::addColumn<int>("large_mb");

    const int mb = 1024 * 1024;
    QTest::newRow("one message of 750 MB before the token")
        << 1 << QByteArray("<bw_message>") << qint64(750) * mb << mb << QByteArray("</bw_message><bwend>") << 30000
        << true << 16 << true << 60000 << 0;
    QTest::newRow("two build links buffering 256 MB each before the token")
        << 2 << QByteArray("<bw_message>") << qint64(256) * mb << mb << QByteArray() << 30000 << true << 16 << true
        << 60000 << 0;
    QTest::newRow("64 silent build links") << 64 << QByteArray("<bw_message>") << qint64(0) << 1 << QByteArray() << 30000
                                           << true << 16 << true << 60000 << 0;
    QTest::newRow("64 silent connections") << 64 << QByteArray() << qint64(0) << 1 << QByteArray() << 30000 << true << 16
                                           << true << 60000 << 0;
    QTest::newRow("64 requests sent a byte at a time")
        << 64 << QByteArray("GET /noext HTTP/1.1\r\n") << qint64(400) << 1 << QByteArray() << 1000 << true << 16 << true
        << 60000 << 0;
    QTest::newRow("60 unfinished bodies of 32 MB")
        << 60 << QByteArray("POST /noext HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 33554432\r\n\r\n")
        << qint64(8) * mb << mb << QByteArray() << 30000 << false << 128 << true << 60000 << 0;
    // The replies wait in pieces; the closing ones count among the HTTP
    // connections and, like the kept-alive ones, end when nothing is read.
    QTest::newRow("64 closing requests for a 20 MB file, never read")
        << 64 << QByteArray("GET /large HTTP/1.1\r\nConnection: close\r\n\r\n") << qint64(0) << 1 << QByteArray()
        << 30000 << true << 16 << false << 1000 << 20;
    QTest::newRow("42 requests for a 20 MB file, never read")
        << 42 << QByteArray("GET /large HTTP/1.1\r\n\r\n") << qint64(0) << 1 << QByteArray() << 30000 << true << 16
        << false << 1000 << 20;
}

void tst_preview_port_attacks::attack()
{
    QFETCH(int, clients);
    QFETCH(QByteArray, opening);
    QFETCH(qint64, bytes_each);
    QFETCH(int, piece);
    QFETCH(QByteArray, closing);
    QFETCH(int, request_ms);
    QFETCH(bool, all_closed);
    QFETCH(int, bound_mb);
    QFETCH(bool, reads);
    QFETCH(int, idle_ms);
    QFETCH(int, large_mb);
    const qint64 mb_bytes = 1024 * 1024;

    port_child child;
    // A connection has a second to show what it is.
    QVERIFY(child.start({token, QStringLiteral("1000"), QString::number(request_ms), QString::number(idle_ms),
                         QString::number(large_mb)}));
    port = child.port;
    const long baseline = child.baseline;

    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    // One after another, each saying what it is at once, as a flood would.
    for (int i = 0; i < clients; ++i)
    {
        attackers.emplace_back(new QTcpSocket);
        QTcpSocket& s = *attackers.back();
        // Qt reads a byte and then leaves the rest in the system.
        if (!reads)
            s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(s.waitForConnected(10000));
        if (!opening.isEmpty())
        {
            s.write(opening);
            QVERIFY(s.waitForBytesWritten(10000));
        }
    }
    QTest::qWait(0);
    qInfo("%d of %d attacking clients connected", int(std::count_if(attackers.begin(), attackers.end(),
                                                                   [](const auto& s) { return connected(*s); })),
          clients);

    QString why;
    const QByteArray filler(piece, 'A');
    std::vector<qint64> sent(attackers.size(), 0);
    bool checked_during = false;
    QElapsedTimer bounded;
    bounded.start();
    // Rounds of a piece for every client still connected, until all is sent
    // or the port has closed them all.
    for (;;)
    {
        bool any = false;
        for (size_t i = 0; i < attackers.size(); ++i)
        {
            QTcpSocket& s = *attackers[i];
            if (!connected(s) || sent[i] >= bytes_each)
                continue;
            const qint64 n = qMin<qint64>(piece, bytes_each - sent[i]);
            s.write(filler.constData(), n);
            sent[i] += n;
            if (sent[i] >= bytes_each && !closing.isEmpty())
                s.write(closing);
            any = true;
        }
        (void)QTest::qWaitFor(
            [&] {
                for (const auto& s : attackers)
                    if (connected(*s) && s->bytesToWrite() > 0)
                        return false;
                return true;
            },
            piece == 1 ? 50 : 5000);
        if (!checked_during)
        {
            checked_during = true;
            QVERIFY2(served(why), qPrintable(QStringLiteral("during the attack: ") + why));
        }
        if (!any || bounded.elapsed() > 120000)
            break;
        QVERIFY2(child.running(), "the port's process ended");
    }
    std::vector<qint64> received(attackers.size(), 0);
    if (!reads)
    {
        // Past the time the port lets a reply wait unread, the attackers read
        // what is left in the system: a connection the port ended gives a
        // part of its reply and its end, one it kept would give it whole.
        QTest::qWait(2 * idle_ms);
        for (size_t i = 0; i < attackers.size(); ++i)
        {
            QTcpSocket& s = *attackers[i];
            s.setReadBufferSize(0);
            connect(&s, &QTcpSocket::readyRead, this, [&s, &received, i] { received[i] += s.readAll().size(); });
            received[i] += s.readAll().size();
        }
    }
    if (all_closed)
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const auto& s : attackers)
                             if (connected(*s))
                                 return false;
                         return true;
                     },
                     10000),
                 "the port kept an attacking client");
    if (!reads)
        for (const qint64 n : received)
            QVERIFY2(n < qint64(large_mb) * mb_bytes, "an attacker that read nothing was sent a whole reply");
    QVERIFY2(served(why), qPrintable(QStringLiteral("after the attack: ") + why));
    QVERIFY2(child.running(), "the port's process ended");
    const long peak = bw_test_proc_status::kb(child.process.processId(), "VmHWM:");
    qInfo("peak %ld kB above a baseline of %ld kB", peak - baseline, baseline);
    QVERIFY2(peak > 0 && peak - baseline < long(bound_mb) * 1024,
             qPrintable(QStringLiteral("peak %1 kB above a baseline of %2 kB").arg(peak - baseline).arg(baseline)));

    for (const auto& s : attackers)
        s->abort();
    attackers.clear();
}

void tst_preview_port_attacks::connections_opened_at_once()
{
    // As bench_preview_http's load tool opens its 32: all at once, each
    // sending as soon as it is connected. None may be reset before it speaks.
    port_child child;
    QVERIFY(child.start({token, QStringLiteral("5000"), QStringLiteral("30000")}));
    constexpr int count = 32;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> replies(count);
    for (int i = 0; i < count; ++i)
    {
        clients.emplace_back(new QTcpSocket);
        clients.back()->connectToHost(QHostAddress::LocalHost, child.port);
    }
    for (const auto& c : clients)
        c->write("GET /noext HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(child.port) + "\r\n\r\n");
    const bool all = QTest::qWaitFor(
        [&] {
            for (int i = 0; i < count; ++i)
            {
                replies[i] += clients[i]->readAll();
                if (!replies[i].endsWith("\r\n\r\nplain") &&
                    clients[i]->state() != QAbstractSocket::UnconnectedState)
                    return false;
            }
            return true;
        },
        20000);
    QVERIFY(all);
    for (int i = 0; i < count; ++i)
    {
        QVERIFY2(replies[i].startsWith("HTTP/1.1 200 OK") && replies[i].endsWith("\r\n\r\nplain"),
                 qPrintable(QStringLiteral("connection %1 got: ").arg(i) + QString::fromLatin1(replies[i].left(40)) +
                            QStringLiteral(" (") + clients[i]->errorString() + QLatin1Char(')')));
        QVERIFY2(connected(*clients[i]), qPrintable(QStringLiteral("connection %1 was closed").arg(i)));
    }
}

void tst_preview_port_attacks::browser_under_a_flood_of_silent_connections()
{
    port_child child;
    QVERIFY(child.start({token, QStringLiteral("5000"), QStringLiteral("30000")}));
    // A browser's kept-alive connection, made before the flood.
    QTcpSocket kept;
    kept.connectToHost(QHostAddress::LocalHost, child.port);
    QVERIFY(kept.waitForConnected(10000));
    QVERIFY(plain_reply(kept, child.port));

    // 100 silent connections a second for two seconds, each held open
    // until the port closes it.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    QTimer flooding;
    connect(&flooding, &QTimer::timeout, this, [&] {
        flood.emplace_back(new QTcpSocket);
        flood.back()->connectToHost(QHostAddress::LocalHost, child.port);
    });
    flooding.start(10);
    QElapsedTimer clock;
    clock.start();
    int fresh = 0, fresh_served = 0, kept_served = 0, rounds = 0;
    while (clock.elapsed() < 2000)
    {
        // The browser opens a connection and uses it a little later, as a
        // page's pictures come to be asked for.
        QTcpSocket conn;
        conn.connectToHost(QHostAddress::LocalHost, child.port);
        QTest::qWait(200);
        ++fresh;
        if (plain_reply(conn, child.port))
            ++fresh_served;
        if (plain_reply(kept, child.port))
            ++kept_served;
        ++rounds;
        conn.abort();
    }
    flooding.stop();
    qInfo("%d flood connections opened; %d of %d fresh connections served; the kept one served %d of %d", int(flood.size()),
          fresh_served, fresh, kept_served, rounds);
    QVERIFY(flood.size() >= 100);
    QCOMPARE(fresh_served, fresh);
    QCOMPARE(kept_served, rounds);
    QVERIFY(child.running());
    for (const auto& s : flood)
        s->abort();
}

QTEST_GUILESS_MAIN(tst_preview_port_attacks)
#include "tst_preview_port_attacks.moc"
