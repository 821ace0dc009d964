// Hostile local clients against the preview port, each attack against a port
// in a process of its own (preview_port_child), whose peak resident size is
// read from /proc: one huge message or large buffers before the build's
// token, silent connections and build links that hold slots, slow requests,
// and many unfinished bodies. During and after each attack a browser's
// request is served and the build's own link is heard, and the port's peak
// memory stays within a small bound.
#include "bw_build_token.h"
#include "bw_encrypt.h"
#include "bw_local_envelope.h"
#include "bw_test_proc_status.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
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
}

class tst_preview_port_attacks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void attack_data();
    void attack();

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
    browser.write("GET /noext HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
    QByteArray reply;
    const bool answered = QTest::qWaitFor(
        [&] {
            reply += browser.readAll();
            return reply.endsWith("\r\n\r\nplain") || !connected(browser);
        },
        10000);
    if (!answered || !reply.startsWith("HTTP/1.1 200 OK") || !reply.endsWith("plain"))
    {
        why = QStringLiteral("the browser's request was not served: ") + QString::fromLatin1(reply.left(40));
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

    const int mb = 1024 * 1024;
    QTest::newRow("one message of 750 MB before the token")
        << 1 << QByteArray("<bw_message>") << qint64(750) * mb << mb << QByteArray("</bw_message><bwend>") << 30000
        << true << 16;
    QTest::newRow("two build links buffering 256 MB each before the token")
        << 2 << QByteArray("<bw_message>") << qint64(256) * mb << mb << QByteArray() << 30000 << true << 16;
    QTest::newRow("64 silent build links") << 64 << QByteArray("<bw_message>") << qint64(0) << 1 << QByteArray() << 30000
                                           << true << 16;
    QTest::newRow("64 silent connections") << 64 << QByteArray() << qint64(0) << 1 << QByteArray() << 30000 << true << 16;
    QTest::newRow("64 requests sent a byte at a time")
        << 64 << QByteArray("GET /noext HTTP/1.1\r\n") << qint64(400) << 1 << QByteArray() << 1000 << true << 16;
    QTest::newRow("60 unfinished bodies of 32 MB")
        << 60 << QByteArray("POST /noext HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 33554432\r\n\r\n")
        << qint64(8) * mb << mb << QByteArray() << 30000 << false << 128;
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

    QProcess child;
    QByteArray output;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&child, &QProcess::readyReadStandardOutput, this, [&]() { output += child.readAllStandardOutput(); });
    // A connection has a second to show what it is.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/preview_port_child"),
                {token, QStringLiteral("1000"), QString::number(request_ms)});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return output.contains("baseline "); }, 10000));
    port = quint16(output.mid(output.indexOf("port ") + 5).split('\n').value(0).toUInt());
    const long baseline = output.mid(output.indexOf("baseline ") + 9).split('\n').value(0).toLong();
    QVERIFY(port != 0 && baseline > 0);

    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    // One after another, each saying what it is at once, as a flood would.
    for (int i = 0; i < clients; ++i)
    {
        attackers.emplace_back(new QTcpSocket);
        QTcpSocket& s = *attackers.back();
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
        QVERIFY2(child.state() == QProcess::Running, "the port's process ended");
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
    QVERIFY2(served(why), qPrintable(QStringLiteral("after the attack: ") + why));
    QVERIFY2(child.state() == QProcess::Running, "the port's process ended");
    const long peak = bw_test_proc_status::kb(child.processId(), "VmHWM:");
    qInfo("peak %ld kB above a baseline of %ld kB", peak - baseline, baseline);
    QVERIFY2(peak > 0 && peak - baseline < long(bound_mb) * 1024,
             qPrintable(QStringLiteral("peak %1 kB above a baseline of %2 kB").arg(peak - baseline).arg(baseline)));

    for (const auto& s : attackers)
        s->abort();
    attackers.clear();
    child.closeWriteChannel();
    if (!child.waitForFinished(10000))
    {
        child.kill();
        child.waitForFinished(10000);
    }
}

QTEST_GUILESS_MAIN(tst_preview_port_attacks)
#include "tst_preview_port_attacks.moc"
