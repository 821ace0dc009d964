// The build utility's own link client over loopback.
#include "build_utility/bw_client.h"
#include "bw_tag_record.h"

#include <QDir>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace
{
QString editor_log()
{
    // A file that can't be opened gives an empty text rather than a failure, so the function can
    // be polled while the log is still to be written.
    QFile file(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Reads what a peer sends until it closes or the wait ends.
QByteArray read_all(QTcpSocket* peer, const QByteArray& until)
{
    // Reading ends once the collected bytes contain the given mark, or after 5 seconds with
    // whatever has come so far; the caller's comparison then shows what is missing. readAll()
    // empties the socket's buffer, so the pieces are added up across the polls. qWaitFor keeps the
    // event loop running, which the sockets need to make progress.
    QByteArray bytes;
    (void)QTest::qWaitFor([&] {
        bytes += peer->readAll();
        return bytes.contains(until);
    }, 5000);
    return bytes;
}
}

// The tests look straight at the client's m_host, m_port, m_pending_msg and m_socket, because some
// of what they check, such as a text still waiting, can't be seen from the peer's side.
class tst_bw_client : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void texts_sent_before_the_connection_only_the_last_arrives();
    void connected_sends_go_out_at_once_and_reads_come_back();
    void another_port_closes_and_connects_again();
    void refused_connection_is_logged_and_kept();
    void defaults_before_any_send();
    void large_waiting_text_is_logged_data();
    void large_waiting_text_is_logged();
};

void tst_bw_client::init()
{
    const QString folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/");
    // Opening a file does not create its folder, so the folder has to be there first.
    QDir().mkpath(folder);
    QFile log(folder + QStringLiteral("editor.log"));
    // Emptying the log before each test keeps a refusal logged by an earlier one from satisfying a
    // later check.
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
}

void tst_bw_client::texts_sent_before_the_connection_only_the_last_arrives()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    bw4build::bw_client client(nullptr);
    // An empty host name means the local machine, as the next check shows. The event loop has not
    // run yet, so the text has to wait for the connection.
    client.send(QString(), listener.serverPort(), QStringLiteral("first<end>"));
    QCOMPARE(client.m_host, QStringLiteral("127.0.0.1"));
    // This form keeps the host and port of the send before. Its text replaces the waiting one
    // instead of being added to it.
    client.send(QStringLiteral("second<end>"));
    // The listener accepts late.
    QVERIFY(QTest::qWaitFor([&] { return client.m_socket->state() == QAbstractSocket::ConnectedState; }, 5000));
    // The wait above ran the event loop, so the server may already have taken the connection in.
    // Waiting for a new one without asking first could then run into the time limit.
    QVERIFY(listener.hasPendingConnections() || listener.waitForNewConnection(5000));
    QTcpSocket* peer = listener.nextPendingConnection();
    const QByteArray bytes = read_all(peer, "<end>");
    // Had the first text gone out too, reading might have ended at its mark already, and the
    // comparison would fail either way.
    QCOMPARE(bytes, QByteArray("second<end>"));
    QVERIFY(client.m_pending_msg.isEmpty());
}

void tst_bw_client::connected_sends_go_out_at_once_and_reads_come_back()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    bw4build::bw_client client(nullptr);
    QSignalSpy chunks(&client, &bw4build::bw_client::finished);
    client.send(QStringLiteral("127.0.0.1"), listener.serverPort(), QStringLiteral("one|"));
    QVERIFY(listener.hasPendingConnections() || listener.waitForNewConnection(5000));
    QTcpSocket* peer = listener.nextPendingConnection();
    QCOMPARE(read_all(peer, "one|"), QByteArray("one|"));
    // The client is connected by now, so the text is written directly and nothing is left waiting.
    // On the wire it is UTF-8, five bytes for these four characters.
    client.send(QStringLiteral("tw\u00f6|"));
    QVERIFY(client.m_pending_msg.isEmpty());
    QCOMPARE(read_all(peer, "|"), QString("tw\u00f6|").toUtf8());
    peer->write("back");
    QVERIFY(QTest::qWaitFor([&] { return !chunks.isEmpty(); }, 5000));
    // TCP may deliver the answer in several pieces, with one signal for each, so the pieces are
    // joined before they are compared.
    QByteArray received;
    for (const QList<QVariant>& chunk : chunks)
        received += chunk.at(0).toByteArray();
    QCOMPARE(received, QByteArray("back"));
}

void tst_bw_client::another_port_closes_and_connects_again()
{
    QTcpServer first;
    QTcpServer second;
    QVERIFY(first.listen(QHostAddress::LocalHost, 0));
    QVERIFY(second.listen(QHostAddress::LocalHost, 0));
    bw4build::bw_client client(nullptr);
    client.send(QStringLiteral("127.0.0.1"), first.serverPort(), QStringLiteral("a|"));
    QVERIFY(first.hasPendingConnections() || first.waitForNewConnection(5000));
    QTcpSocket* first_peer = first.nextPendingConnection();
    QCOMPARE(read_all(first_peer, "|"), QByteArray("a|"));
    // The same client is given a different port while still connected to the first. It must leave
    // that connection and deliver the text to the new listener.
    client.send(QStringLiteral("127.0.0.1"), second.serverPort(), QStringLiteral("b|"));
    QVERIFY(second.hasPendingConnections() || second.waitForNewConnection(5000));
    QTcpSocket* second_peer = second.nextPendingConnection();
    QCOMPARE(read_all(second_peer, "|"), QByteArray("b|"));
    QVERIFY(QTest::qWaitFor([&] { return first_peer->state() != QAbstractSocket::ConnectedState || first_peer->atEnd(); }, 5000));
    QCOMPARE(client.m_port, second.serverPort());
}

void tst_bw_client::refused_connection_is_logged_and_kept()
{
    // Listening briefly and closing again yields a port number that nothing listens on, so the
    // connection attempt is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    bw4build::bw_client client(nullptr);
    client.send(QStringLiteral("127.0.0.1"), port, QStringLiteral("waiting"));
    // The refusal arrives through the event loop, hence the polling of the log instead of a single
    // look.
    QVERIFY(QTest::qWaitFor([] { return editor_log().contains(QLatin1String("bw_client: ConnectionRefusedError")); }, 5000));
    // The text is not dropped with the failed attempt; it stays in the waiting slot.
    QCOMPARE(client.m_pending_msg, QStringLiteral("waiting"));
    QCOMPARE(client.m_socket->state(), QAbstractSocket::UnconnectedState);
}

void tst_bw_client::defaults_before_any_send()
{
    bw4build::bw_client client(nullptr);
    QCOMPARE(client.m_port, quint16(2000));
    QVERIFY(client.m_host.isEmpty());
    // A send without host or port falls back on the local machine and port 2000.
    client.send(QStringLiteral("x"));
    QCOMPARE(client.m_host, QStringLiteral("127.0.0.1"));
    QCOMPARE(client.m_port, quint16(2000));
    // Ends the attempt at once, so the test does not depend on whether something listens on port
    // 2000.
    client.m_socket->abort();
}

void tst_bw_client::large_waiting_text_is_logged_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("logged");
    // The two rows sit on either side of the limit: 20000 characters are still accepted silently,
    // one more is logged.
    QTest::newRow("20000") << 20000 << false;
    QTest::newRow("20001") << 20001 << true;
}

void tst_bw_client::large_waiting_text_is_logged()
{
    QFETCH(int, length);
    QFETCH(bool, logged);
    // The controller log lies under the program folder.
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/default_path/logs")));
    // This setting is shared by the whole program and not held by the client, so it is set back to
    // an empty path further down.
    bw_tag_record::set_program_folder(folder.path());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    {
        // The inner block destroys the client before the program folder is set back, so whatever
        // it logs still lands in the temporary folder.
        bw4build::bw_client client(nullptr);
        client.send(QStringLiteral("127.0.0.1"), port, QString(length, QLatin1Char('x')));
        client.m_socket->abort();
    }
    bw_tag_record::set_program_folder(QString());
    QString log;
    const QDir logs(folder.path() + QStringLiteral("/default_path/logs"));
    // The log's file name varies after controller_, so the files that fit the pattern are read
    // together.
    for (const QString& name : logs.entryList({QStringLiteral("controller_*.bwlog")}, QDir::Files))
    {
        QFile f(logs.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        log += QString::fromUtf8(f.readAll());
    }
    QCOMPARE(log.contains(QLatin1String("m_pending_msg size in bw_client is growing large: 20001")), logged);
    // The check above looks for the length 20001 and can't match in the 20000 row. This one looks
    // for the message with no length, so that row fails if a warning of whatever size was written.
    QCOMPARE(log.contains(QLatin1String("m_pending_msg size")), logged);
}

QTEST_GUILESS_MAIN(tst_bw_client)
#include "tst_bw_client.moc"
