/*
 * Tests the local link end to end over real TCP sockets on the local host: message framing, buffer
 * limits, client connection handling, build tokens, the per-user secret, connection slots and the
 * link log. A test usually starts a server on a free port, connects raw sockets or a client, and
 * writes envelopes made with the test's own cipher. The server's handlers collect the bytes and
 * call the receiver, which takes complete messages out of the handler's buffer and records them
 * for the test to compare. Server, receiver and sockets share one thread, so nothing arrives until
 * the event loop runs; that is why results are polled with the QTRY macros. The secret is made
 * once per run, while the log file and its line budget start afresh before each test.
 */
#include "bw_build_token.h"
#include "bw_client.h"
#include "bw_link_log.h"
#include "bw_link_secret.h"
#include "bw_encrypt.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "connection_handler.h"
#include "e_local_command.h"
#include "bw_tag_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

// Stands for the main window or the content editor: the server's receiver.
class link_receiver : public QObject
{
    Q_OBJECT

public:
    // Opens envelopes that the test class sealed with a cipher of its own, so both objects have to
    // be initialised to the same table.
    bw_encrypt cipher;
    // Counts calls, not messages: one call can yield two messages, or none when reads are handed
    // on before an end marker has come.
    int calls = 0;
    QStringList messages;
    QStringList build_messages;   // messages from connections that presented the token
    // Each connection is listed once, so the size tells whether a client reused its connection.
    // The guarded pointers turn null when a handler is deleted, which lets tests watch for that.
    QList<QPointer<connection_handler>> handlers;
    QByteArray answer;            // sent back on every call when not empty
    bool check_secret = false;    // act as an editor: take only messages with the secret
    // A command outside this list is logged as unrecognised but still recorded in messages; only a
    // failed secret check keeps a message out.
    QStringList known = {QStringLiteral("editor_starting")};

    link_receiver() { cipher.initialize(); }

public slots:
    // Works on the handler's buffer in place: take_messages removes the complete envelopes and
    // leaves an unfinished tail for the next read. The answer goes out once per call, however many
    // messages the call brought.
    void message_from_local_client(connection_handler* socket)
    {
        ++calls;
        if (!handlers.contains(socket))
            handlers << socket;
        for (const QString& message : bw_local_envelope::take_messages(socket->buffer, cipher))
        {
            if (check_secret)
            {
                // The secret is checked on every message, not once per connection. A refused
                // message skips the rest of the loop, so it is neither recorded nor tested for a
                // build token.
                if (!socket->check_link_secret(message))
                    continue;
                if (!known.contains(bw_local_envelope::command_name(message)))
                    connection_handler::write_log(
                        log_warning,
                        bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized local message: "), message));
            }
            messages << message;
            // True for a message that carries the token and also for later ones on a connection
            // that has already presented it, so this has to be asked of the handler rather than
            // worked out from the text alone.
            if (socket->check_build_token(message))
                build_messages << message;
        }
        if (!answer.isEmpty())
            socket->send(answer);
    }
};

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class tst_local_link : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void end_marker_split_across_reads();
    void two_messages_in_one_read();
    void partial_tail_is_kept();
    void every_read_is_handed_on_without_wait_for_end();
    void peer_past_the_buffer_cap_is_dropped_data();
    void peer_past_the_buffer_cap_is_dropped();

    void closed_port_gives_no_server_connection();
    void client_keeps_its_connection_and_moves_to_another_port();
    void client_takes_defaults();
    void client_reads_the_answer();
    void close_down_deletes_client_after_disconnection();

    void build_messages_need_the_token();
    void new_build_token_must_be_presented_again();
    void token_matching_data();
    void token_matching();
    void token_travels_in_the_environment();
    void unrecognised_message_log_text_data();
    void unrecognised_message_log_text();

    void envelope_keeps_the_whole_text();
    void end_search_resumes_data();
    void end_search_resumes();

    void secret_file_data();
    void secret_file();
    void messages_need_the_secret_data();
    void messages_need_the_secret();
    void forged_line_breaks_in_a_command_name();
    void full_server_makes_room_from_unproven_peers();
    void newcomers_wait_for_the_first_moments();
    void unproven_peers_time_out();
    void proven_peers_outlive_the_deadline_data();
    void proven_peers_outlive_the_deadline();
    void log_lines_have_a_budget_per_minute();

private:
    bw_encrypt cipher;
    // Seals the text and closes it with the end marker the server looks for. The result is plain
    // bytes, so tests can cut it anywhere to imitate a split read.
    QByteArray envelope(const QString& text) { return bw_local_envelope::wrap(cipher, text); }
    // A server of its own on a free port of the local host.
    bw_server* listening_server(link_receiver& receiver, quint16* port);
    // Listening, with this run's link secret, and the receiver checking it.
    bw_server* secret_server(link_receiver& receiver, quint16* port);
    QTcpSocket* connect_peer(QObject* parent, quint16 port);
    connection_handler* only_handler(link_receiver& receiver);
    // The editor's log, which the log writer fills only when it exists.
    QString log_path() const { return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log"); }
    QString log_text() const;
    // Shared by the servers and by the data tables that stamp messages, so it has to exist before
    // any data function runs; initTestCase sees to that.
    QString secret;
};

// Runs once before everything else. A failure here makes Qt Test skip the remaining tests, which
// is right for a missing cipher table, since no envelope could be made or opened.
void tst_local_link::initTestCase()
{
    cipher.initialize();
    QVERIFY2(!cipher.not_initialized, "the cipher table file must be beside the test");
    secret = bw_link_secret::make();
}

// Runs before every test and every data row. The log file must exist or the writer leaves it
// alone, and it is emptied so that line counts belong to one test.
void tst_local_link::init()
{
    QDir().mkpath(QFileInfo(log_path()).absolutePath());
    QFile log(log_path());
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A test that fails half way returns early and can leave its own clock installed, one that
    // refers to a local variable already gone. Dropping it here keeps the next test from calling
    // it.
    bw_link_log::set_clock(nullptr);
    // The budget of log lines is shared by the whole process, so without a reset the lines written
    // by one test would use up the allowance of the next.
    bw_link_log::reset();
}

// Reads the file anew on each call, so a later call sees lines added since. A file that can't be
// opened gives an empty string, which then fails any check for expected text.
QString tst_local_link::log_text() const
{
    QFile file(log_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns null and leaves the port untouched when listening fails, so callers verify the pointer
// before they use the port.
bw_server* tst_local_link::listening_server(link_receiver& receiver, quint16* port)
{
    auto* server = new bw_server(&receiver);
    // Port 0 lets the system choose a free port, so tests don't collide with a running editor or
    // with each other.
    if (!server->listen(QHostAddress::LocalHost, 0))
        return nullptr;
    *port = server->serverPort();
    return server;
}

// The secret is set after listening has begun, yet no connection can slip in before it: the server
// takes connections from the event loop, which doesn't run until this has returned.
bw_server* tst_local_link::secret_server(link_receiver& receiver, quint16* port)
{
    receiver.check_secret = true;
    bw_server* server = listening_server(receiver, port);
    if (server)
        server->set_link_secret(secret);
    return server;
}

// The wait blocks on this socket alone. The system completes the connection from its backlog, so
// the peer can be connected here while the server has no handler for it until the event loop next
// runs.
QTcpSocket* tst_local_link::connect_peer(QObject* parent, quint16 port)
{
    auto* socket = new QTcpSocket(parent);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Null means none or more than one, so a test can poll this until its single connection has been
// taken. The search goes through children at any depth.
connection_handler* tst_local_link::only_handler(link_receiver& receiver)
{
    const auto handlers = receiver.findChildren<connection_handler*>();
    return handlers.size() == 1 ? handlers.first() : nullptr;
}

void tst_local_link::end_marker_split_across_reads()
{
    link_receiver receiver;
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    const QByteArray message = envelope(QStringLiteral("<cmd>editor_starting</cmd>"));
    // The marker is seven characters, <bwend>, so dropping three bytes leaves <bwe at the end of
    // the first write and nd> for the second.
    const QByteArray first = message.left(message.size() - 3);
    QVERIFY(first.endsWith("<bwe"));
    peer->write(first);
    // Waiting until the handler holds every byte of the first part makes sure the two writes are
    // read separately; otherwise they could arrive joined and the split would go untested.
    QTRY_VERIFY(only_handler(receiver) && only_handler(receiver)->buffer.size() == first.size());
    // By default the server calls the receiver only once an end marker is in the buffer, so half a
    // marker must not cause a call.
    QCOMPARE(receiver.calls, 0);
    peer->write(message.right(3));
    QTRY_COMPARE(receiver.messages.size(), 1);
    QCOMPARE(bw_local_envelope::command_name(receiver.messages.first()), QStringLiteral("editor_starting"));
    QVERIFY(only_handler(receiver)->buffer.isEmpty());
}

void tst_local_link::two_messages_in_one_read()
{
    link_receiver receiver;
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    // A single write makes it likely that both envelopes are read together, so one call has to
    // take both out, in the order they were sent.
    peer->write(envelope(QStringLiteral("<cmd>build_progress</cmd><percent>5</percent>"))
                + envelope(QStringLiteral("<cmd>build_progress</cmd><percent>6</percent>")));
    QTRY_COMPARE(receiver.messages.size(), 2);
    QVERIFY(receiver.messages.at(0).contains(QStringLiteral("<percent>5</percent>")));
    QVERIFY(receiver.messages.at(1).contains(QStringLiteral("<percent>6</percent>")));
}

void tst_local_link::partial_tail_is_kept()
{
    link_receiver receiver;
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    const QByteArray second = envelope(QStringLiteral("<cmd>shut_down</cmd>"));
    peer->write(envelope(QStringLiteral("<cmd>editor_starting</cmd>")) + second.left(20));
    QTRY_COMPARE(receiver.messages.size(), 1);
    // The first message was taken although more bytes followed it, and exactly the twenty bytes of
    // the unfinished one remain. Losing any of them would make the second message unreadable when
    // the rest arrives.
    QCOMPARE(only_handler(receiver)->buffer, second.left(20));
    peer->write(second.mid(20));
    QTRY_COMPARE(receiver.messages.size(), 2);
    QCOMPARE(bw_local_envelope::command_name(receiver.messages.at(1)), QStringLiteral("shut_down"));
}

// With wait_for_end off, bytes that never contain an end marker still reach the receiver. It finds
// no message in them and leaves them in the buffer, where another reader could recognise a
// different protocol.
void tst_local_link::every_read_is_handed_on_without_wait_for_end()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = listening_server(receiver, &port);
    QVERIFY(server);
    server->wait_for_end = false;
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    peer->write("GET /index.html HTTP/1.1\r\n");
    // At least one call rather than exactly one, because TCP may deliver the line in several reads
    // and each is handed on.
    QTRY_VERIFY(receiver.calls >= 1);
    QVERIFY(receiver.messages.isEmpty());
    QVERIFY(only_handler(receiver)->buffer.startsWith("GET /index.html"));
}

// The same 200000 bytes are used against two limits: they go past the single-instance limit and
// fit within the build limit. The small rows put 4096 and 900 bytes against 1024.
void tst_local_link::peer_past_the_buffer_cap_is_dropped_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("small limit, more without an end") << qint64(1024) << 4096 << true;
    QTest::newRow("small limit, less") << qint64(1024) << 900 << false;
    QTest::newRow("single-instance limit, more") << bw_server::single_instance_buffer_limit << 200000 << true;
    QTest::newRow("build limit takes a large reply") << bw_server::build_buffer_limit << 200000 << false;
}

void tst_local_link::peer_past_the_buffer_cap_is_dropped()
{
    QFETCH(qint64, limit);
    QFETCH(int, bytes);
    QFETCH(bool, dropped);
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = listening_server(receiver, &port);
    QVERIFY(server);
    // Set before the peer connects, so the handler works under this limit from its first byte.
    server->buffer_limit = limit;
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    QTRY_VERIFY(only_handler(receiver));
    // Guarded, because in the dropped rows the server deletes the handler, and the test then looks
    // for null instead of touching a dead object.
    QPointer<connection_handler> handler = only_handler(receiver);
    // No end marker: everything stays in the handler's buffer.
    peer->write(QByteArray(bytes, 'x'));
    if (dropped)
    {
        // Both ends are checked: the peer sees its connection closed, and the handler is deleted
        // rather than left behind with its full buffer.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(handler.isNull());
    }
    else
    {
        QTRY_COMPARE(handler->buffer.size(), bytes);
        QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
        // A complete message still gets through after all that.
        handler->buffer.clear();
        // The filler was cleared from the buffer first, so the envelope starts at the front. The
        // buffer is then shorter than what was already searched, and the end marker must be found
        // all the same.
        peer->write(envelope(QStringLiteral("<cmd>build_ready</cmd>")));
        QTRY_COMPARE(receiver.messages.size(), 1);
    }
    // The filler has no end marker and so never causes a call. Only the complete message in the
    // kept rows does, which makes one call there and none where the peer was dropped.
    QCOMPARE(receiver.calls, 0 + (dropped ? 0 : 1));
}

void tst_local_link::closed_port_gives_no_server_connection()
{
    quint16 port = 0;
    {
        // Listening briefly and then leaving the scope closes the probe, which yields a port
        // number that was free a moment ago and where nothing answers now.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    bw_client client(nullptr);
    QSignalSpy finished(&client, &bw_client::finished);
    client.send_message(QStringLiteral("127.0.0.1"), port, QString::fromLatin1(envelope("<cmd>editor_starting</cmd>")));
    QTRY_COMPARE(finished.count(), 1);
    // Runs the events still queued, so that a second report of the same failure would be counted
    // by the check that follows.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    // The failure arrives as an ordinary envelope through the same signal as a server's answer, so
    // a caller needs only one way of reading replies.
    QByteArray reply = finished.first().first().toByteArray();
    const QStringList messages = bw_local_envelope::take_messages(reply, cipher);
    QCOMPARE(messages, QStringList{QStringLiteral("<cmd>no_server_connection</cmd>")});
    // The text that couldn't be sent stays in pending, unchanged and still sealed.
    QCOMPARE(client.pending, QString::fromLatin1(envelope("<cmd>editor_starting</cmd>")));
}

void tst_local_link::client_keeps_its_connection_and_moves_to_another_port()
{
    link_receiver first;
    link_receiver second;
    quint16 first_port = 0;
    quint16 second_port = 0;
    QVERIFY(listening_server(first, &first_port));
    QVERIFY(listening_server(second, &second_port));
    bw_client client(nullptr);
    client.send_message(QStringLiteral("127.0.0.1"), first_port, QString::fromLatin1(envelope("<cmd>start</cmd><n>1</n>")));
    QTRY_COMPARE(first.messages.size(), 1);
    client.send_message(QStringLiteral("127.0.0.1"), first_port, QString::fromLatin1(envelope("<cmd>start</cmd><n>2</n>")));
    QTRY_COMPARE(first.messages.size(), 2);
    // Two messages but one handler: the second send to the same host and port used the open
    // connection instead of making another.
    QCOMPARE(first.handlers.size(), 1);

    // Taken before the client moves, because the guarded pointer is what later shows that the
    // first server's handler was deleted.
    QPointer<connection_handler> old_handler = first.handlers.first();
    client.send_message(QStringLiteral("127.0.0.1"), second_port, QString::fromLatin1(envelope("<cmd>start</cmd><n>3</n>")));
    QTRY_COMPARE(second.messages.size(), 1);
    QVERIFY(second.messages.first().contains(QStringLiteral("<n>3</n>")));
    // The first connection was closed and its handler went with it.
    QTRY_VERIFY(old_handler.isNull());
    // Still two, so the third message went to the second server alone and was not sent to the old
    // connection as well.
    QCOMPARE(first.messages.size(), 2);
}

void tst_local_link::client_takes_defaults()
{
    {
        bw_client fresh(nullptr);
        // A client that has sent nothing already has a port but no host; the host is filled in by
        // a send.
        QCOMPARE(fresh.port, quint16(5857));
        QVERIFY(fresh.host.isEmpty());
        QVERIFY(!fresh.closing);
    }
    link_receiver receiver;
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    bw_client client(nullptr);
    client.send_message(QStringLiteral("127.0.0.1"), port, QString::fromLatin1(envelope("<cmd>a</cmd>")));
    QTRY_COMPARE(receiver.messages.size(), 1);
    // An empty host is the local host; port 0 keeps the port in use.
    client.send_message(QString(), 0, QString::fromLatin1(envelope("<cmd>b</cmd>")));
    QCOMPARE(client.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(client.port, port);
    QTRY_COMPARE(receiver.messages.size(), 2);
    // Host and port resolved to the values already in use, so the second message travelled over
    // the existing connection.
    QCOMPARE(receiver.handlers.size(), 1);
}

void tst_local_link::client_reads_the_answer()
{
    link_receiver receiver;
    receiver.answer = envelope(QStringLiteral("<cmd>shut_down</cmd>"));
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    bw_client client(nullptr);
    QSignalSpy finished(&client, &bw_client::finished);
    client.send_message(QString(), port, QString::fromLatin1(envelope("<cmd>editor_starting</cmd>")));
    // An answer may come in several reads, each with its own finished signal, so the pieces are
    // joined in order before an envelope is looked for.
    auto collected = [&] {
        QByteArray all;
        for (const auto& arguments : finished)
            all += arguments.first().toByteArray();
        return all;
    };
    // The end marker is awaited in the joined bytes, not in one signal's argument, where it could
    // be cut in two.
    QTRY_VERIFY(collected().contains("<bwend>"));
    QByteArray reply = collected();
    QCOMPARE(bw_local_envelope::take_messages(reply, cipher), QStringList{QStringLiteral("<cmd>shut_down</cmd>")});
}

void tst_local_link::close_down_deletes_client_after_disconnection()
{
    // Not connected: nothing is deleted until a disconnection is reported.
    QPointer<bw_client> idle = new bw_client(nullptr);
    idle->close_down();
    QVERIFY(idle->closing);
    // Deferred deletions normally wait for the event loop. Delivering them here would carry out
    // one that close_down had queued, so the check after it means something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!idle.isNull());
    // No disconnection will ever be reported for this client, so the test has to delete it itself.
    delete idle.data();

    link_receiver receiver;
    quint16 port = 0;
    QVERIFY(listening_server(receiver, &port));
    QPointer<bw_client> client = new bw_client(nullptr);
    client->send_message(QString(), port, QString::fromLatin1(envelope("<cmd>x</cmd>")));
    QTRY_COMPARE(receiver.messages.size(), 1);
    // Here a connection is open, so closing it leads to a disconnection, and that deletes the
    // client. The handler on the server's side goes too once it notices.
    client->close_down();
    QTRY_VERIFY(client.isNull());
    QTRY_VERIFY(receiver.findChildren<connection_handler*>().isEmpty());
}

// The receiver records everybody's messages, but only those from the connection that presented the
// right token count as the build's. A peer without a token and one with a wrong token are read and
// stay outside that count.
void tst_local_link::build_messages_need_the_token()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = listening_server(receiver, &port);
    QVERIFY(server);
    // With this off the receiver can be called with half an envelope in the buffer; the counts
    // still hold because only complete messages are taken out.
    server->wait_for_end = false;
    server->buffer_limit = bw_server::build_buffer_limit;
    const QString token = bw_build_token::make();
    server->set_build_token(token);

    QTcpSocket* stranger = connect_peer(&receiver, port);
    QTcpSocket* guesser = connect_peer(&receiver, port);
    QTcpSocket* build = connect_peer(&receiver, port);
    QVERIFY(stranger && guesser && build);
    stranger->write(envelope(QStringLiteral("<cmd>build_ready</cmd>")));
    QTRY_COMPARE(receiver.messages.size(), 1);
    // A freshly made token has the right form but another value, so the check has to compare
    // contents and not just see that something was presented.
    guesser->write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), bw_build_token::make())));
    QTRY_COMPARE(receiver.messages.size(), 2);
    QVERIFY(receiver.build_messages.isEmpty());

    build->write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QTRY_COMPARE(receiver.build_messages.size(), 1);
    // Once presented, the connection's later messages count without it.
    build->write(envelope(QStringLiteral("<cmd>build_progress</cmd><percent>40</percent>")));
    QTRY_COMPARE(receiver.build_messages.size(), 2);
    stranger->write(envelope(QStringLiteral("<cmd>build_finished</cmd>")));
    // Five in all: two from the stranger, one from the guesser and two from the build. The build's
    // count stays at two, so its proof did not spread to the other connections.
    QTRY_COMPARE(receiver.messages.size(), 5);
    QCOMPARE(receiver.build_messages.size(), 2);
    QCOMPARE(bw_local_envelope::command_name(receiver.build_messages.last()), QStringLiteral("build_progress"));
}

void tst_local_link::new_build_token_must_be_presented_again()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = listening_server(receiver, &port);
    QVERIFY(server);
    const QString first = bw_build_token::make();
    server->set_build_token(first);
    QTcpSocket* build = connect_peer(&receiver, port);
    QVERIFY(build);
    build->write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), first)));
    QTRY_COMPARE(receiver.build_messages.size(), 1);

    const QString second = bw_build_token::make();
    // The change reaches connections that are already open: the handler that had proved itself
    // with the first token is unproven again.
    server->set_build_token(second);
    build->write(envelope(QStringLiteral("<cmd>build_progress</cmd>")));
    QTRY_COMPARE(receiver.messages.size(), 2);
    // The message without a token was received, as the total shows, but no longer counts as the
    // build's, although the connection is the same one.
    QCOMPARE(receiver.build_messages.size(), 1);
    build->write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), second)));
    QTRY_COMPARE(receiver.build_messages.size(), 2);
}

void tst_local_link::token_matching_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("presented");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << QStringLiteral("abc123") << QStringLiteral("abc123") << true;
    QTest::newRow("one character differs") << QStringLiteral("abc123") << QStringLiteral("abc124") << false;
    QTest::newRow("prefix") << QStringLiteral("abc123") << QStringLiteral("abc") << false;
    QTest::newRow("longer") << QStringLiteral("abc123") << QStringLiteral("abc1234") << false;
    QTest::newRow("nothing presented") << QStringLiteral("abc123") << QString() << false;
    // Two empty strings are equal but must not match; otherwise, while no token is set, every peer
    // that presents nothing would pass as the build.
    QTest::newRow("no token expected") << QString() << QString() << false;
}

// Checks one pair at three levels: the plain comparison, the trip of the token into a message and
// out again, and a handler that has to reach the same verdict and remember it.
void tst_local_link::token_matching()
{
    QFETCH(QString, expected);
    QFETCH(QString, presented);
    QFETCH(bool, matches);
    QCOMPARE(bw_build_token::matches(expected, presented), matches);
    const QString message = bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), presented);
    QCOMPARE(bw_build_token::token_of(message), presented);
    // Made without a server or a receiver, since checking a token needs only the expected value
    // and the message text.
    connection_handler handler(nullptr, nullptr, true);
    handler.set_build_token(expected);
    QCOMPARE(handler.check_build_token(message), matches);
    QCOMPARE(handler.has_build_token(), matches);
}

// Follows the token from the parent's side, where it is put into the environment meant for a child
// process, to the child's side, where it is read from the process's own environment.
void tst_local_link::token_travels_in_the_environment()
{
    const QString token = bw_build_token::make();
    QCOMPARE(token.size(), 64);
    QVERIFY(token != bw_build_token::make());
    QProcessEnvironment environment;
    bw_build_token::put_in_environment(environment, token);
    QCOMPARE(environment.value(bw_build_token::environment_name()), token);
    // This process plays the child here by setting the variable on itself. It is removed again
    // below, so later code sees no leftover token, and an absent variable must read as empty.
    qputenv(bw_build_token::environment_name().toLatin1().constData(), token.toLatin1());
    QCOMPARE(bw_build_token::from_environment(), token);
    qunsetenv(bw_build_token::environment_name().toLatin1().constData());
    QVERIFY(bw_build_token::from_environment().isEmpty());
}

// A name is logged as it is only when it has at most forty characters and none that could break or
// disguise a log line; otherwise just its length is given. Forty letters are printed, forty-one
// become a count, and an empty name counts as 0 characters.
void tst_local_link::unrecognised_message_log_text_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("name only, never the rest")
        << QStringLiteral("<cmd>password_please</cmd><password>secret</password>")
        << QStringLiteral("password_please");
    QTest::newRow("forty characters") << QStringLiteral("<cmd>") + QString(40, QLatin1Char('a')) + QStringLiteral("</cmd>")
                                      << QString(40, QLatin1Char('a'));
    QTest::newRow("forty-one characters")
        << QStringLiteral("<cmd>") + QString(41, QLatin1Char('a')) + QStringLiteral("</cmd>")
        << QStringLiteral("a command name of 41 characters");
    // The name is one letter, a line break and 35 more characters, 37 in all. Only that number is
    // logged, so the text can't pass for a line of its own.
    QTest::newRow("line break") << QStringLiteral("<cmd>a\n01/01/2026 00:00:00 - Fatal: forged</cmd>")
                                << QStringLiteral("a command name of 37 characters");
    QTest::newRow("carriage return") << QStringLiteral("<cmd>a\rb</cmd>") << QStringLiteral("a command name of 3 characters");
    QTest::newRow("space") << QStringLiteral("<cmd>a b</cmd>") << QStringLiteral("a command name of 3 characters");
    QTest::newRow("letter outside ASCII") << QStringLiteral("<cmd>caf\u00e9</cmd>")
                                          << QStringLiteral("a command name of 4 characters");
    QTest::newRow("no command") << QString(500, QLatin1Char('a')) << QStringLiteral("a command name of 0 characters");
}

void tst_local_link::unrecognised_message_log_text()
{
    QFETCH(QString, message);
    QFETCH(QString, logged);
    QCOMPARE(bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized local message: "), message),
             QStringLiteral("Unrecognized local message: ") + logged);
}

void tst_local_link::envelope_keeps_the_whole_text()
{
    // A leading byte-order mark and a NUL are characters of the message.
    const QString text = QStringLiteral("\uFEFF<cmd>build_progress</cmd><v>a") + QChar(0) + QStringLiteral("b</v>");
    // Two copies, because the byte-order mark of the second lies in the middle of the buffer and
    // the first one's at its start; a decoder that treated them differently would show here.
    QByteArray buffer = envelope(text) + envelope(text);
    const QStringList messages = bw_local_envelope::take_messages(buffer, cipher);
    QCOMPARE(messages, (QStringList{text, text}));
    QCOMPARE(messages.first().size(), text.size());
}

// Each row lists the pieces as they arrive and, for each piece, whether the marker should be found
// once it has been added to the buffer.
void tst_local_link::end_search_resumes_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QList<bool>>("found");
    QTest::newRow("marker in one piece") << QByteArrayList{"abc", "def<bwend>"} << QList<bool>{false, true};
    // After abc<bwe the searched position is 7, but the marker begins at 3. The next search
    // therefore has to step back before that position, by up to six bytes, one less than the
    // marker's length.
    QTest::newRow("marker split after four bytes") << QByteArrayList{"abc<bwe", "nd>"} << QList<bool>{false, true};
    QTest::newRow("marker split after one byte") << QByteArrayList{"abc<", "bwend>"} << QList<bool>{false, true};
    QTest::newRow("marker split over three pieces") << QByteArrayList{"<bw", "en", "d>"} << QList<bool>{false, false, true};
    QTest::newRow("marker at the very start") << QByteArrayList{"<bwend>"} << QList<bool>{true};
    QTest::newRow("no marker") << QByteArrayList{"<bwen", "x>", "<bwend"} << QList<bool>{false, false, false};
}

// The position is carried from one call to the next, so old bytes aren't searched again with each
// read. After a miss it must equal the buffer's size.
void tst_local_link::end_search_resumes()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<bool>, found);
    const QByteArrayMatcher matcher(QByteArrayLiteral("<bwend>"));
    QByteArray buffer;
    int searched = 0;
    for (int i = 0; i < pieces.size(); ++i)
    {
        buffer += pieces.at(i);
        QCOMPARE(bw_local_envelope::end_found(matcher, buffer, searched), found.at(i));
        if (!found.at(i))
            QCOMPARE(searched, buffer.size());
    }
    // A buffer the receiver emptied below the searched position is searched whole.
    buffer = "<bwend>";
    // Far beyond the seven bytes now in the buffer, as happens when the receiver takes messages
    // out between two reads.
    searched = 1000;
    QVERIFY(bw_local_envelope::end_found(matcher, buffer, searched));
}

// A stored secret is kept only when it is 64 hexadecimal characters, with surrounding white space
// ignored; anything else is replaced. The dash stands for no file because an empty array already
// means an empty file.
void tst_local_link::secret_file_data()
{
    QTest::addColumn<QByteArray>("stored");   // what the file holds first; "-" for no file
    QTest::addColumn<bool>("kept");
    QTest::newRow("first start") << QByteArray("-") << false;
    QTest::newRow("secret kept") << QByteArray(64, 'a') << true;
    QTest::newRow("secret with a line break kept") << QByteArray(64, 'b') + '\n' << true;
    QTest::newRow("empty file replaced") << QByteArray() << false;
    QTest::newRow("short secret replaced") << QByteArray(63, 'a') << false;
    QTest::newRow("not hexadecimal replaced") << QByteArray(64, 'z') << false;
}

void tst_local_link::secret_file()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/') + bw_link_secret::file_name();
    if (stored != "-")
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    const QString secret = bw_link_secret::load_or_make(folder.path());
    QCOMPARE(secret.size(), 64);
    // For a kept secret the returned value equals the stored text without its line break. In the
    // other rows the two must differ, which shows that the bad content was not handed back.
    QCOMPARE(secret == QString::fromLatin1(stored.trimmed()), kept);
    // Only a file that load_or_make wrote itself is held to owner-only rights. In the kept rows
    // the test created the file, so its rights come from the system's defaults.
    if (!kept)
        QCOMPARE(QFileInfo(path).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Later starts read the same secret; nothing is left beside it.
    QCOMPARE(bw_link_secret::load_or_make(folder.path() + QLatin1Char('/')), secret);
    // Hidden files are listed as well, so a temporary file left over from writing the secret would
    // show up.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{bw_link_secret::file_name()});
    // Another user's folder gets a secret of its own.
    QTemporaryDir other;
    QVERIFY(bw_link_secret::load_or_make(other.path()) != secret);
}

// An empty secret is logged as none at all, while one cut to 63 characters is logged as wrong. The
// table uses this run's secret, which initTestCase has made by the time data functions run.
void tst_local_link::messages_need_the_secret_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");   // empty: taken
    QTest::newRow("with the secret") << bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret)
                                     << QString();
    QTest::newRow("without a secret")
        << QStringLiteral("<cmd>editor_starting</cmd>")
        << QStringLiteral("editor: a local message without the user's secret was refused");
    QTest::newRow("with another secret")
        << bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), bw_link_secret::make())
        << QStringLiteral("editor: a local message with a wrong secret was refused");
    QTest::newRow("with the secret cut short")
        << bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret.left(63))
        << QStringLiteral("editor: a local message with a wrong secret was refused");
    QTest::newRow("with an empty secret")
        << bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), QString())
        << QStringLiteral("editor: a local message without the user's secret was refused");
}

void tst_local_link::messages_need_the_secret()
{
    QFETCH(QString, message);
    QFETCH(QString, logged);
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    // The message under test, then one that is always taken, on the same connection.
    const QString marker = bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd><n>2</n>"), secret);
    peer->write(envelope(message) + envelope(marker));
    QTRY_VERIFY(receiver.messages.contains(marker));
    QCOMPARE(receiver.messages.contains(message), logged.isEmpty());
    if (!logged.isEmpty())
        QVERIFY2(log_text().contains(logged), qPrintable(log_text()));
    // Holds for every row, including those that carry the right secret or nearly all of it: a log
    // line says what was wrong and doesn't quote what was presented.
    QVERIFY2(!log_text().contains(secret), "the secret reached the log");
}

// The sender has the right secret, so these messages are taken. The point is that a peer who
// passes the check still can't write lines of its own into the log through a command name.
void tst_local_link::forged_line_breaks_in_a_command_name()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    const QString forged = QStringLiteral("x\n14/12/2026 09:00:00 - Fatal: forged line\r\n14/12/2026 09:00:01 - other");
    peer->write(envelope(bw_link_secret::stamp(QStringLiteral("<cmd>") + forged + QStringLiteral("</cmd>"), secret)) +
                envelope(bw_link_secret::stamp(QStringLiteral("<cmd>build_ready</cmd>"), secret)));
    // Both commands are unknown to the receiver, and both are still recorded; being unrecognised
    // leads to a log line, not to a refusal.
    QTRY_COMPARE(receiver.messages.size(), 2);
    const QString log = log_text();
    QVERIFY2(log.contains(QStringLiteral("Unrecognized local message: a command name of ") +
                          QString::number(forged.size()) + QStringLiteral(" characters")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Unrecognized local message: build_ready")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("forged")) && !log.contains(QStringLiteral("other")), qPrintable(log));
    // One line per message, each the writer's own.
    QCOMPARE(log.count(QLatin1Char('\n')), 2);
    QVERIFY(!log.contains(QLatin1Char('\r')));
}

void tst_local_link::full_server_makes_room_from_unproven_peers()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    // Connected while the event loop runs, so the server takes each in turn
    // rather than leaving them in the system's backlog.
    QList<QTcpSocket*> peers;
    for (int i = 0; i < bw_server::handler_limit; ++i)
    {
        auto* peer = new QTcpSocket(&receiver);
        peer->connectToHost(QHostAddress::LocalHost, port);
        peers << peer;
        // Waiting for each handler before the next connection fixes their age, so the first socket
        // in the list is the oldest, which the test relies on below.
        QTRY_COMPARE(server->open_handlers(), i + 1);
    }

    // Every slot is held by a silent peer: a second editor starting still
    // reaches this one, and the oldest silent peer made room.
    const QByteArray starting = envelope(bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret));
    QTcpSocket* second = connect_peer(&receiver, port);
    QVERIFY(second);
    second->write(starting);
    QTRY_COMPARE(receiver.messages.size(), 1);
    // Exactly one silent peer leaves, the oldest; the next oldest stays connected and the number
    // of open handlers is back at the limit.
    QTRY_COMPARE(peers.first()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(peers.at(1)->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->open_handlers(), bw_server::handler_limit);
    QVERIFY2(log_text().contains(QStringLiteral("a local connection that had not shown who it was made room")),
             qPrintable(log_text()));

    // When every open one has shown the secret, a new one is refused.
    for (int i = 1; i < peers.size(); ++i)
        peers.at(i)->write(starting);
    // One message came from the second editor and 63 from the peers that stayed, which makes 64,
    // the limit. From then on every open connection has shown the secret and none can be pushed
    // out.
    QTRY_COMPARE(receiver.messages.size(), bw_server::handler_limit);
    QTcpSocket* extra = connect_peer(&receiver, port);
    QVERIFY(extra);   // the system accepts it; the server closes it at once
    // Connecting worked, so a refused peer learns of it only through the close that follows.
    QTRY_COMPARE(extra->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(server->open_handlers(), bw_server::handler_limit);
    QVERIFY2(log_text().contains(QStringLiteral("editor: a local connection was refused: 64 local connections are open")),
             qPrintable(log_text()));
}

// A full server pushes out a silent connection only when that connection has had its grace time.
// This protects an editor that has connected but not yet written, even when a flood takes all the
// other slots.
void tst_local_link::newcomers_wait_for_the_first_moments()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    // Longer than a loaded machine takes to fill every slot; the silent
    // ones leave only to make room.
    server->grace_ms = 4000;
    // Set far beyond the length of the test, so a silent connection can leave only to make room
    // and not because its time ran out.
    server->deadline_ms = 60000;
    // A second editor's connection, opened and not yet written to, then
    // silent connections into every other slot and beyond.
    QTcpSocket* second = connect_peer(&receiver, port);
    QVERIFY(second);
    QVERIFY(QTest::qWaitFor([&] { return server->open_handlers() == 1; }));
    QList<QTcpSocket*> flood;
    for (int i = 0; i < bw_server::handler_limit + 8; ++i)
    {
        auto* peer = new QTcpSocket(&receiver);
        peer->connectToHost(QHostAddress::LocalHost, port);
        flood << peer;
        // Taken in turn while there is room; the rest wait in the system's queue.
        const int open = qMin(i + 2, int(bw_server::handler_limit));
        QVERIFY(QTest::qWaitFor([&] {
            return server->open_handlers() == open && peer->state() == QAbstractSocket::ConnectedState;
        }));
    }
    // Within its first moments it is not pushed out: the newcomers wait.
    second->write(envelope(bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret)));
    // The editor shows its secret while the server is full and within the grace time. From here on
    // it is proven and is no longer a candidate for making room.
    QTRY_COMPARE(receiver.messages.size(), 1);
    QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(flood.first()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->open_handlers(), bw_server::handler_limit);
    // Past them, the oldest silent one makes room for one that waited.
    QTRY_COMPARE_WITH_TIMEOUT(flood.first()->state(), QAbstractSocket::UnconnectedState, 20000);
    QVERIFY2(log_text().contains(QStringLiteral("a local connection that had not shown who it was made room")),
             qPrintable(log_text()));
    QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
}

// The deadline closes connections that haven't proved themselves, whether they said nothing or
// presented a wrong secret. Writing alone doesn't stop the clock; only the right secret does.
void tst_local_link::unproven_peers_time_out()
{
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    server->deadline_ms = 200;
    QTcpSocket* silent = connect_peer(&receiver, port);
    QTcpSocket* wrong = connect_peer(&receiver, port);
    QTcpSocket* editor = connect_peer(&receiver, port);
    QVERIFY(silent && wrong && editor);
    wrong->write(envelope(bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), QStringLiteral("guess"))));
    editor->write(envelope(bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret)));
    // Only the editor's message is recorded; the one with the guessed secret was refused, yet its
    // connection is then closed by the same deadline as the silent one.
    QTRY_COMPARE(receiver.messages.size(), 1);
    QTRY_COMPARE(silent->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(wrong->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(server->open_handlers(), 1);
    QCOMPARE(editor->state(), QAbstractSocket::ConnectedState);
    QVERIFY2(log_text().contains(QStringLiteral("did not show who it was in time")), qPrintable(log_text()));
}

void tst_local_link::proven_peers_outlive_the_deadline_data()
{
    QTest::addColumn<bool>("by_secret");
    QTest::newRow("an editor with the user's secret") << true;
    QTest::newRow("a build link with the build's token") << false;
}

// Either proof lifts the deadline. The build token is set in both rows, but the row with the
// secret never presents it, so the secret alone has to be enough there.
void tst_local_link::proven_peers_outlive_the_deadline()
{
    QFETCH(bool, by_secret);
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = by_secret ? secret_server(receiver, &port) : listening_server(receiver, &port);
    QVERIFY(server);
    const QString token = bw_build_token::make();
    server->set_build_token(token);
    server->deadline_ms = 100;
    const auto proven = [&](const QString& text) {
        return by_secret ? bw_link_secret::stamp(text, secret) : bw_build_token::stamp(text, token);
    };
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    peer->write(envelope(proven(QStringLiteral("<cmd>editor_starting</cmd>"))));
    QTRY_COMPARE(receiver.messages.size(), 1);
    // Three deadlines later it still speaks.
    QTest::qWait(3 * server->deadline_ms + 50);
    // The wait was 3 * 100 + 50 = 350 ms, so a deadline still running for this connection would
    // have closed it by now.
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    // The secret goes with every message between editors; the token once.
    const QString second = QStringLiteral("<cmd>editor_starting</cmd><n>2</n>");
    // For the build link the second message goes out without a stamp on purpose: the connection
    // proved itself with the first one, and both must count as the build's.
    peer->write(envelope(by_secret ? proven(second) : second));
    QTRY_COMPARE(receiver.messages.size(), 2);
    if (!by_secret)
        QCOMPARE(receiver.build_messages.size(), 2);
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->open_handlers(), 1);
}

// Drives the log's budget with a clock of its own, so a minute passes by adding to a number. Each
// batch ends with a message that is taken, and its arrival shows that the refusals before it have
// been handled.
void tst_local_link::log_lines_have_a_budget_per_minute()
{
    qint64 now = 1000;
    // The clock reads the variable by reference, so changing it moves time for the log at once. It
    // has to be removed before the variable goes out of scope, as the last line does.
    bw_link_log::set_clock([&now] { return now; });
    link_receiver receiver;
    quint16 port = 0;
    bw_server* server = secret_server(receiver, &port);
    QVERIFY(server);
    QTcpSocket* peer = connect_peer(&receiver, port);
    QVERIFY(peer);
    const QString refused = QStringLiteral("without the user's secret was refused");
    // Twelve more refusals than the budget allows, so the log holds a full minute's lines and the
    // counter of lines left out must stand at 12.
    const int flood = bw_link_log::lines_per_minute + 12;
    QByteArray bytes;
    for (int i = 0; i < flood; ++i)
        bytes += envelope(QStringLiteral("<cmd>editor_starting</cmd>"));
    const QString taken = bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), secret);
    peer->write(bytes + envelope(taken));
    QTRY_COMPARE(receiver.messages.size(), 1);
    QCOMPARE(log_text().count(refused), bw_link_log::lines_per_minute);
    QCOMPARE(bw_link_log::left_out(), 12);

    // Still within the minute: left out too.
    now += bw_link_log::minute_ms - 1;
    // The minute began at 1000 and the clock now stands one millisecond before its end, so this
    // refusal isn't written either and the count goes from 12 to 13.
    peer->write(envelope(QStringLiteral("<cmd>editor_starting</cmd>")) + envelope(taken));
    QTRY_COMPARE(receiver.messages.size(), 2);
    QCOMPARE(log_text().count(refused), bw_link_log::lines_per_minute);
    QCOMPARE(bw_link_log::left_out(), 13);

    // The next minute says how many were left out, then writes again.
    now += 1;
    // The clock has now moved by exactly one whole minute since the start, which already counts as
    // the next one: the budget is fresh and this refusal is written.
    peer->write(envelope(QStringLiteral("<cmd>editor_starting</cmd>")) + envelope(taken));
    QTRY_COMPARE(receiver.messages.size(), 3);
    const QString log = log_text();
    QCOMPARE(log.count(refused), bw_link_log::lines_per_minute + 1);
    QVERIFY2(log.contains(QStringLiteral("editor: 13 local link log lines were left out in the last minute")),
             qPrintable(log));
    // The note about missing lines comes before the new refusal, so the log reads in the order in
    // which things happened. Writing it sets the counter back to zero.
    QVERIFY(log.indexOf(QStringLiteral("were left out")) < log.lastIndexOf(refused));
    QCOMPARE(bw_link_log::left_out(), 0);
    bw_link_log::set_clock(nullptr);
}

// Supplies a main with a core application and no window system, which is enough for the event loop
// that the sockets and timers need. The moc file is included because the classes with Q_OBJECT are
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_local_link)
#include "tst_local_link.moc"
