// The test server against requests written out by hand, byte by byte, and
// replies taken apart by hand: nothing here goes through the editor's
// connection code, so the server's framing stands on its own.
#include "bw_encrypt.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace
{
// There is no Content-Length: the end of a request is known only by the closing "<bwend><bwend>".
// The blank after "text/plain," belongs to the format, and envelope_deviations() checks that
// leaving it out is noticed. Without a session id the tags are sent empty, as before a log-on.
QByteArray request(const QByteArray& body_text, const QByteArray& session_id = QByteArray())
{
    return "POST /bw_station.bw HTTP/1.1\r\n"
           "Host: 127.0.0.1\r\n"
           "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>8</platform>\r\n"
           "Accept: text/xml, text/plain, \r\n"
           "Session: <session_id>" + session_id + "</session_id>\r\n"
           "Connection: keep-alive\r\n"
           "\r\n"
           "<bw_msg>" + body_text + "</bw_msg><bwend><bwend>";
}

// A client on a plain socket that collects whatever the server writes.
class raw_client
{
public:
    QTcpSocket socket;
    // Grows until a test clears it. As wait_for() counts from the start, a test that waits for the
    // next reply clears this first.
    QByteArray received;
    // Counts deliveries, not messages, which lets a test see that a reply came in pieces.
    int reads = 0;

    // The slot is connected before the connection is started, so the first bytes cannot be missed.
    // It captures this, so the client must stay where it was built.
    explicit raw_client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            received += socket.readAll();
            ++reads;
        });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
    // Blocks without running the event loop. It works although the server lives on this thread,
    // because the system completes the connection for a listening port. The server itself learns
    // of it later, when events are handled.
    bool connected() { return socket.waitForConnected(5000); }
    // flush() hands the bytes to the system at once. Without it, successive calls would gather in
    // the socket's buffer, and the tests that cut a request would send it in one write.
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // The count is of everything received since the last clear, not of new arrivals. For two
    // replies ask for 2 once, not for 1 twice.
    bool wait_for(const QByteArray& text, int occurrences = 1)
    {
        return QTest::qWaitFor([&] { return received.count(text) >= occurrences; }, 10000);
    }
    bool wait_closed()
    {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    }
};

// The bodies between "<bw_msg>" and "</bw_msg>" at the outer level of a reply stream.
QList<QByteArray> outer_bodies(const QByteArray& stream)
{
    QList<QByteArray> bodies;
    int at = 0;
    for (;;)
    {
        const int open = stream.indexOf("<bw_msg>", at);
        if (open < 0)
            break;
        const int close = stream.indexOf("</bw_msg>", open);
        if (close < 0)
            break;
        // 8 and 9 are the lengths of the opening and closing tags. In "<bw_msg>AB</bw_msg>" the
        // tags stand at 0 and 10, so 10 - 0 - 8 = 2 characters are taken from 8 on. A message
        // without its closing tag is left out, which the tests of cut replies rely on.
        bodies.append(stream.mid(open + 8, close - open - 8));
        at = close + 9;
    }
    return bodies;
}

// Deciphered text has an envelope of its own, and what stands outside it is dropped. It is taken
// from the first opening to the last closing tag. Text without both, such as the result of a wrong
// key, gives an empty string.
QString inner(const QString& deciphered)
{
    const int open = deciphered.indexOf(QLatin1String("<bw_msg>"));
    const int close = deciphered.lastIndexOf(QLatin1String("</bw_msg>"));
    if (open < 0 || close < open)
        return QString();
    return deciphered.mid(open + 8, close - open - 8);
}

// Takes the first opening and the first closing tag of that name, so an element inside another of
// the same name would be cut short. A missing and an empty element both give an empty string;
// where the difference matters, as in key_faults(), the caller looks for the tag itself.
QString tag(const QString& text, const QString& key)
{
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const int from = text.indexOf(open);
    const int to = text.indexOf(QStringLiteral("</") + key + QLatin1Char('>'));
    if (from < 0 || to < from)
        return QString();
    return text.mid(from + open.size(), to - from - open.size());
}

// The key form read here, apart from the shared cipher's own reader.
QByteArray key_of_hex(const QByteArray& hex)
{
    QByteArray key;
    // Splits at every single blank: "0a ff" gives the bytes 10 and 255. A trailing blank leaves an
    // empty last part, which is not a number and so voids the whole key. The key fault rows expect
    // size 0 for just that.
    for (const QByteArray& part : hex.split(' '))
    {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok)
            return QByteArray();
        key.append(char(value & 0xff));
    }
    return key;
}

// The command without prefix or cipher: default_body() adds both, while plain_mode() sends it as
// it stands.
const QByteArray log_on_command = "<cmd>server_log_on</cmd><username>ann</username><password>pw</password><host>127.0.0.1</host>";
}

// Lets a reply be a column of test data, as cuts_and_closes_data() needs.
Q_DECLARE_METATYPE(bw_test_reply)

class tst_bw_test_server : public QObject
{
    Q_OBJECT

private:
    bw_encrypt cipher;
    // New for each test and each data row, so recorded requests, scripts and sessions never carry
    // over. Connection numbers start again at 1 as well.
    std::unique_ptr<bw_test_server> server;

    // Puts five characters in front of the command before enciphering under the default keys. The
    // server takes them off and reports them as the request's prefix, which framing_of_requests()
    // compares.
    QByteArray default_body(const QByteArray& command) { return cipher.encrypt_text(QStringLiteral("k3yx9") + QString::fromUtf8(command)).toLatin1(); }
    QByteArray session_body(const QByteArray& command, const bw_test_session& s) { return cipher.encrypt(command, s.key_a, s.key_b); }

    // Logs on over the client and returns the session keys as the client reads them.
    bool log_on(raw_client& c, QByteArray& key_a, QByteArray& key_b, QString& session_id)
    {
        c.send(request(default_body(log_on_command)));
        if (!c.wait_for("<bw_ed_end>"))
            return false;
        const QList<QByteArray> bodies = outer_bodies(c.received);
        // Cleared here so that the caller's next wait_for() sees only what follows the log-on.
        c.received.clear();
        if (bodies.isEmpty())
            return false;
        const QString first = inner(cipher.decrypt_text(bodies.first()));
        // The keys are wrapped twice. The message opens under the default keys, and the element
        // inside is enciphered once more under them; only then does the hexadecimal form appear.
        key_a = key_of_hex(cipher.decrypt(tag(first, QStringLiteral("qqverk")).toLatin1()));
        key_b = key_of_hex(cipher.decrypt(tag(first, QStringLiteral("qqhozk")).toLatin1()));
        session_id = tag(first, QStringLiteral("session_id"));
        return tag(first, QStringLiteral("cmd")) == QLatin1String("log_on_successful");
    }

private slots:
    // Runs once before all tests. Every test enciphers with this object, so if it cannot be
    // initialised none of them is run.
    void initTestCase() { cipher.initialize(); QVERIFY(!cipher.not_initialized); }
    // QtTest calls this before each test and each data row, and cleanup() after each, also when
    // the test failed.
    void init()
    {
        server.reset(new bw_test_server);
        QVERIFY(server->start());
        QVERIFY(server->port() != 0);
    }
    void cleanup() { server.reset(); }

    // The column "how" names the place where the stream is cut. Pipelined rows check that the end
    // of one request is not taken for the end of the write.
    void framing_of_requests_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("requests");
        QTest::newRow("one request, one write") << "whole" << 1;
        QTest::newRow("one request cut inside the head") << "head" << 1;
        QTest::newRow("one request cut inside the end marker") << "end marker" << 1;
        QTest::newRow("one request byte by byte") << "bytes" << 1;
        QTest::newRow("three pipelined in one write") << "whole" << 3;
        QTest::newRow("three, the second cut in two") << "second" << 3;
        QTest::newRow("three byte by byte") << "bytes" << 3;
    }
    // Sends the same bytes in different portions and expects the same list of requests each time.
    // Each carries its number in n, so a lost, doubled or swapped request shows.
    void framing_of_requests()
    {
        QFETCH(QString, how);
        QFETCH(int, requests);
        QList<QByteArray> sent;
        QByteArray stream;
        for (int i = 0; i < requests; ++i)
        {
            sent.append(request(default_body("<cmd>stay_alive</cmd><n>" + QByteArray::number(i) + "</n>")));
            stream += sent.last();
        }
        raw_client c(server->port());
        QVERIFY(c.connected());
        if (how == QLatin1String("bytes"))
        {
            for (int i = 0; i < stream.size(); ++i)
            {
                c.send(stream.mid(i, 1));
                // Lets the server run on the first byte and then after every 97, so it meets many
                // unfinished states without a wait for each byte.
                if (i % 97 == 0)
                    QTest::qWait(1);
            }
        }
        else if (how == QLatin1String("whole"))
            c.send(stream);
        else
        {
            // Twenty bytes end just before "HTTP/1.1", inside the request line. The other two cuts
            // are measured from the requests: 7 bytes before the end falls between the two
            // "<bwend>", and "second" falls in the middle of request two, after a complete first
            // one.
            int at = 20;
            if (how == QLatin1String("end marker"))
                at = sent.first().size() - 7;
            else if (how == QLatin1String("second"))
                at = sent.first().size() + sent.at(1).size() / 2;
            c.send(stream.left(at));
            // Gives the server time to read the first part alone; sent back to back, the two could
            // arrive as one.
            QTest::qWait(20);
            c.send(stream.mid(at));
        }
        QVERIFY(c.wait_for("<bw_ed_end>", requests));
        QCOMPARE(server->requests().size(), requests);
        for (int i = 0; i < requests; ++i)
        {
            const bw_test_request& r = server->requests().at(i);
            QCOMPARE(r.raw, sent.at(i));
            QCOMPARE(r.command, QStringLiteral("stay_alive"));
            QCOMPARE(r.get(QStringLiteral("n")), QString::number(i));
            QCOMPARE(r.keys, bw_test_keys::default_keys);
            QCOMPARE(r.prefix, QStringLiteral("k3yx9"));
            QVERIFY2(r.framing_errors.isEmpty(), qPrintable(r.framing_errors.join('|')));
            // Connections are numbered from 1, and all the requests came over the same one.
            QCOMPARE(r.connection, 1);
        }
        QVERIFY(server->protocol_errors().isEmpty());
    }

    // Each row replaces one piece of a correct request and names a word that the server's
    // complaint must contain. The first row changes nothing and must give no complaint, which
    // shows that the others fail through their change alone.
    void envelope_deviations_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("error");
        QTest::newRow("exact envelope") << QByteArray() << QByteArray() << QString();
        QTest::newRow("Content-Length added") << QByteArray("Connection: keep-alive\r\n")
                                              << QByteArray("Connection: keep-alive\r\nContent-Length: 10\r\n")
                                              << QStringLiteral("header lines");
        QTest::newRow("other path") << QByteArray("/bw_station.bw") << QByteArray("/station") << QStringLiteral("request line");
        QTest::newRow("Accept without its trailing space")
            << QByteArray("text/plain, \r\n") << QByteArray("text/plain,\r\n") << QStringLiteral("Accept");
        QTest::newRow("platform not a number") << QByteArray("<platform>8<") << QByteArray("<platform>x<")
                                               << QStringLiteral("platform");
        QTest::newRow("session without its tags") << QByteArray("<session_id></session_id>") << QByteArray("abc")
                                                  << QStringLiteral("Session");
        QTest::newRow("headers in another order")
            << QByteArray("Accept: text/xml, text/plain, \r\nSession: <session_id></session_id>\r\n")
            << QByteArray("Session: <session_id></session_id>\r\nAccept: text/xml, text/plain, \r\n")
            << QStringLiteral("header lines");
        QTest::newRow("body end tag once") << QByteArray("</bw_msg><bwend><bwend>")
                                           << QByteArray("</bw_msg>x<bwend><bwend>") << QStringLiteral("body");
    }
    // A deviation is noted but does not stop the request: it is still recorded, with the complaint
    // in its own list and in the server's protocol errors.
    void envelope_deviations()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, error);
        QByteArray bytes = request(default_body("<cmd>stay_alive</cmd>"));
        if (!from.isEmpty())
        {
            // Makes sure the row still fits the text of request(). A replacement that finds
            // nothing would send a correct request.
            QVERIFY(bytes.contains(from));
            bytes.replace(from, to);
        }
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(bytes);
        QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == 1; }, 5000));
        const bw_test_request& r = server->requests().first();
        if (error.isEmpty())
            QVERIFY2(r.framing_errors.isEmpty(), qPrintable(r.framing_errors.join('|')));
        else
        {
            QVERIFY(!r.framing_errors.isEmpty());
            QVERIFY2(r.framing_errors.join('|').contains(error), qPrintable(r.framing_errors.join('|')));
            QVERIFY(!server->protocol_errors().isEmpty());
        }
    }

    void log_on_hands_out_session_keys()
    {
        raw_client c(server->port());
        QVERIFY(c.connected());
        QByteArray key_a, key_b;
        QString session_id;
        QVERIFY(log_on(c, key_a, key_b, session_id));
        // Compares both ends: the keys as the client took them out of the reply against those the
        // server keeps for the session.
        const bw_test_session s = server->last_session();
        QCOMPARE(s.session_id, session_id);
        QVERIFY(session_id.startsWith(QLatin1String("sid-")));
        QCOMPARE(key_a, s.key_a);
        QCOMPARE(key_b, s.key_b);
        QCOMPARE(key_a.size(), 256);
        QVERIFY(key_a != key_b);
        QVERIFY(s.logged_on);
        QCOMPARE(server->requests().first().command, QStringLiteral("server_log_on"));
        QCOMPARE(server->requests().first().get(QStringLiteral("username")), QStringLiteral("ann"));

        // Now everything goes under the session keys, both ways.
        c.send(request(cipher.encrypt("<cmd>stay_alive</cmd>", key_a, key_b), session_id.toUtf8()));
        // log_on() has emptied the received bytes, so this end marker belongs to the stay_alive
        // answer.
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QList<QByteArray> bodies = outer_bodies(c.received);
        QCOMPARE(bodies.size(), 1);
        bool ok = false;
        const QString reply = inner(QString::fromUtf8(cipher.decrypt(bodies.first(), key_a, key_b, &ok)));
        QVERIFY(ok);
        QCOMPARE(tag(reply, QStringLiteral("cmd")), QStringLiteral("stay_alive_acknowleged"));
        // The keys travel with the log-on answer alone; later answers under the session keys do
        // not repeat them.
        QVERIFY(!reply.contains(QLatin1String("qqverk")));
        QCOMPARE(server->requests().at(1).keys, bw_test_keys::session_keys);
        QCOMPARE(server->requests().at(1).session_id, session_id);
        // Session bodies are enciphered without the five leading characters, so there is no prefix
        // to report.
        QVERIFY(server->requests().at(1).prefix.isEmpty());
        QCOMPARE(server->sent_commands(), (QStringList{"log_on_successful", "stay_alive_acknowleged"}));
        QVERIFY(server->protocol_errors().isEmpty());
    }

    void log_on_reply_fields()
    {
        // A reference to the settings the server builds its log-on answer from, so all of this has
        // to be set before the client logs on.
        bw_test_log_on& o = server->log_on();
        o.editor_minimum_version = QStringLiteral("4.4");
        o.lrs = QStringLiteral("<n>3</n>");
        o.prs = QStringLiteral("<n>1</n>");
        o.db_oldest_sync_date = QStringLiteral("20240101120000");
        o.restricted = true;
        o.extra = QStringLiteral("<extra_element>x</extra_element>");
        server->add_user(QStringLiteral("ann"), QStringLiteral("pw"), 3, QStringLiteral("<first_name>Ann</first_name>"));
        raw_client c(server->port());
        QVERIFY(c.connected());
        QByteArray a, b;
        QString sid;
        QVERIFY(log_on(c, a, b, sid));
        // The server keeps its messages as plain text, so the fields can be read without
        // deciphering what the client got.
        const QString m = server->sent_messages().first();
        QCOMPARE(tag(m, QStringLiteral("user_type")), QStringLiteral("3"));
        QCOMPARE(tag(m, QStringLiteral("user_details")), QStringLiteral("<first_name>Ann</first_name>"));
        QCOMPARE(tag(m, QStringLiteral("editor_minimum_version")), QStringLiteral("4.4"));
        QCOMPARE(tag(m, QStringLiteral("version_number")), QStringLiteral("4.4.000"));
        QCOMPARE(tag(m, QStringLiteral("lrs")), QStringLiteral("<n>3</n>"));
        QCOMPARE(tag(m, QStringLiteral("prs")), QStringLiteral("<n>1</n>"));
        QCOMPARE(tag(m, QStringLiteral("db_oldest_sync_date")), QStringLiteral("20240101120000"));
        QVERIFY(m.contains(QLatin1String("bw35restricted")));
        QCOMPARE(tag(m, QStringLiteral("extra_element")), QStringLiteral("x"));
    }

    // An empty refusal leaves the decision to the user name and password. The other rows give the
    // right password, so their failure comes from the refusal set on the server.
    void log_on_refusals_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reply");
        QTest::newRow("known user, right password") << QString() << QStringLiteral("pw") << QStringLiteral("log_on_successful");
        QTest::newRow("wrong password") << QString() << QStringLiteral("nope") << QStringLiteral("log_on_failed");
        QTest::newRow("account inactive") << QStringLiteral("log_on_failed_account_inactive") << QStringLiteral("pw")
                                          << QStringLiteral("log_on_failed_account_inactive");
        QTest::newRow("user inactive") << QStringLiteral("log_on_failed_user_inactive") << QStringLiteral("pw")
                                       << QStringLiteral("log_on_failed_user_inactive");
        QTest::newRow("too low") << QStringLiteral("log_on_failed_too_low") << QStringLiteral("pw")
                                 << QStringLiteral("log_on_failed_too_low");
        QTest::newRow("too many users") << QStringLiteral("log_on_failed_too_many_users") << QStringLiteral("pw")
                                        << QStringLiteral("log_on_failed_too_many_users");
    }
    void log_on_refusals()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, password);
        QFETCH(QString, reply);
        // Once a user has been added the password counts. Tests that add none log on with any, as
        // the other log-on tests here do.
        server->add_user(QStringLiteral("ann"), QStringLiteral("pw"), 2);
        server->log_on().refusal = refusal;
        raw_client c(server->port());
        QVERIFY(c.connected());
        // Uses database_log_on where the other tests use server_log_on; both are answered in the
        // same way.
        c.send(request(default_body("<cmd>database_log_on</cmd><username>ann</username><password>" + password.toUtf8()
                                    + "</password><host>127.0.0.1</host>")));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QString first = inner(cipher.decrypt_text(outer_bodies(c.received).first()));
        QCOMPARE(tag(first, QStringLiteral("cmd")), reply);
        // Refused or not, the first message carries the keys.
        QVERIFY(!tag(first, QStringLiteral("qqverk")).isEmpty());
        QCOMPARE(server->last_session().logged_on, reply == QLatin1String("log_on_successful"));
        // A session id is handed out only on success, although the keys come with a refusal as
        // well.
        QCOMPARE(tag(first, QStringLiteral("session_id")).isEmpty(), reply != QLatin1String("log_on_successful"));
    }

    // The sizes are what a client can make of the key elements: -1 when the element is not there,
    // 0 when it is there but yields no key, otherwise the number of bytes. 256 is the normal size.
    void key_faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("key_a_size");   // as key_from_hex reads it; -1: no element
        QTest::addColumn<int>("key_b_size");
        QTest::newRow("none") << int(bw_test_key_fault::none) << 256 << 256;
        QTest::newRow("missing") << int(bw_test_key_fault::missing) << -1 << -1;
        QTest::newRow("missing key b") << int(bw_test_key_fault::missing_b) << 256 << -1;
        QTest::newRow("empty") << int(bw_test_key_fault::empty) << 0 << 0;
        QTest::newRow("not hexadecimal") << int(bw_test_key_fault::not_hex) << 0 << 0;
        QTest::newRow("trailing space") << int(bw_test_key_fault::trailing_space) << 0 << 0;
        QTest::newRow("too short") << int(bw_test_key_fault::too_short) << 20 << 20;
        QTest::newRow("too long") << int(bw_test_key_fault::too_long) << 2000 << 2000;
        QTest::newRow("not enciphered") << int(bw_test_key_fault::not_enciphered) << 0 << 0;
        QTest::newRow("bad base64") << int(bw_test_key_fault::bad_base64) << 0 << 0;
    }
    // Every fault leaves the log-on itself successful, so a client cannot tell from the command
    // that its keys are unusable.
    void key_faults()
    {
        QFETCH(int, fault);
        QFETCH(int, key_a_size);
        QFETCH(int, key_b_size);
        server->log_on().key_fault = bw_test_key_fault(fault);
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command)));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QString first = inner(cipher.decrypt_text(outer_bodies(c.received).first()));
        QCOMPARE(tag(first, QStringLiteral("cmd")), QStringLiteral("log_on_successful"));
        // Looks for the opening tag first, because tag() would give the same empty text for a
        // missing and an empty element. After that a failed deciphering and a bad hexadecimal form
        // both count as 0.
        auto size_of = [&](const QString& key) {
            if (!first.contains(QLatin1Char('<') + key + QLatin1Char('>')))
                return -1;
            bool ok = false;
            const QByteArray hex = cipher.decrypt(tag(first, key).toLatin1(), &ok);
            return ok ? key_of_hex(hex).size() : 0;
        };
        QCOMPARE(size_of(QStringLiteral("qqverk")), key_a_size);
        QCOMPARE(size_of(QStringLiteral("qqhozk")), key_b_size);
    }

    void several_messages_change_keys_after_the_first()
    {
        // The scripted texts contain no keys. The server adds them to the first message by itself,
        // as its command is a successful log-on.
        server->queue_reply(QStringLiteral("server_log_on"),
                            bw_test_reply::of({"<cmd>log_on_successful</cmd><session_id>s1</session_id>",
                                               "<cmd>status_information</cmd><a>1</a>",
                                               "<cmd>db_warning</cmd><explanation>e</explanation>"}));
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command)));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        // The end marker closes the whole reply, not each message, so three messages bring just
        // one.
        QCOMPARE(c.received.count("<bw_ed_end>"), 1);
        QVERIFY(c.received.endsWith("<bw_ed_end>"));
        const QList<QByteArray> bodies = outer_bodies(c.received);
        QCOMPARE(bodies.size(), 3);
        const bw_test_session s = server->last_session();
        const QString first = inner(cipher.decrypt_text(bodies.at(0)));
        QCOMPARE(tag(first, QStringLiteral("cmd")), QStringLiteral("log_on_successful"));
        QVERIFY(!tag(first, QStringLiteral("qqverk")).isEmpty());
        // From the second message on the new keys apply, although the client has sent nothing
        // since the log-on. A client has to change keys in the middle of a reply.
        for (int i = 1; i < 3; ++i)
        {
            bool ok = false;
            const QString m = inner(QString::fromUtf8(cipher.decrypt(bodies.at(i), s.key_a, s.key_b, &ok)));
            QVERIFY(ok);
            QVERIFY(!m.contains(QLatin1String("qqverk")));
            QCOMPARE(tag(m, QStringLiteral("cmd")), i == 1 ? QStringLiteral("status_information") : QStringLiteral("db_warning"));
        }
    }

    // A push written while the log-on is being answered comes first, under the
    // default keys and without them; the log-on reply still carries the keys.
    void push_before_the_log_on_reply_leaves_the_keys_to_it()
    {
        // Runs while the server is answering the log-on. The push is written at once, ahead of the
        // reply that the handler returns.
        server->set_handler(QStringLiteral("server_log_on"), [this](const bw_test_request&) {
            server->push(QStringLiteral("<cmd>status_information</cmd><t>early</t>"));
            return bw_test_reply::message(QStringLiteral("<cmd>log_on_successful</cmd><session_id>s2</session_id>"));
        });
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command)));
        // The push and the reply are separate sendings, each with its own end marker.
        QVERIFY(c.wait_for("<bw_ed_end>", 2));
        const QList<QByteArray> bodies = outer_bodies(c.received);
        QCOMPARE(bodies.size(), 2);
        const QString pushed = inner(cipher.decrypt_text(bodies.at(0)));
        QCOMPARE(tag(pushed, QStringLiteral("t")), QStringLiteral("early"));
        QVERIFY(!pushed.contains(QLatin1String("qqverk")));
        const QString reply = inner(cipher.decrypt_text(bodies.at(1)));
        QCOMPARE(tag(reply, QStringLiteral("cmd")), QStringLiteral("log_on_successful"));
        QVERIFY(!tag(reply, QStringLiteral("qqverk")).isEmpty());
        QVERIFY(!tag(reply, QStringLiteral("qqhozk")).isEmpty());
    }

    void one_session_over_several_connections()
    {
        QByteArray a, b;
        QString sid;
        {
            // The block ends the first client before the second begins. The wait inside it makes
            // sure the server has noticed, or the session might still seem to have an open
            // connection.
            raw_client first(server->port());
            QVERIFY(first.connected());
            QVERIFY(log_on(first, a, b, sid));
            first.socket.disconnectFromHost();
            QVERIFY(QTest::qWaitFor([&] { return server->connections_open() == 0; }, 5000));
        }
        raw_client second(server->port());
        QVERIFY(second.connected());
        // The session is known by its id and keys, not by its connection, so the second line
        // continues it without a new log-on.
        second.send(request(cipher.encrypt("<cmd>editor_users_change</cmd>", a, b), sid.toUtf8()));
        QVERIFY(second.wait_for("<bw_ed_end>"));
        bool ok = false;
        QCOMPARE(tag(inner(QString::fromUtf8(cipher.decrypt(outer_bodies(second.received).first(), a, b, &ok))),
                     QStringLiteral("cmd")),
                 QStringLiteral("command_received"));
        QVERIFY(ok);
        const bw_test_request r = server->requests().last();
        QCOMPARE(r.connection, 2);
        QCOMPARE(r.keys, bw_test_keys::session_keys);
        // The session moves to the connection that last used it, and that is where the push below
        // has to arrive.
        QCOMPARE(server->last_session().connection, 2);
        // A push for the session now goes to the second connection.
        second.received.clear();
        QVERIFY(server->push(QStringLiteral("<cmd>logged_on_elsewhere</cmd>"), sid));
        QVERIFY(second.wait_for("<bw_ed_end>"));
        QCOMPARE(tag(inner(QString::fromUtf8(cipher.decrypt(outer_bodies(second.received).first(), a, b))),
                     QStringLiteral("cmd")),
                 QStringLiteral("logged_on_elsewhere"));
        QVERIFY(server->protocol_errors().isEmpty());
    }

    // A push for a logged-on session whose line is closed waits for the
    // session's next request and goes out on its line, in order, ahead of its
    // answer; a server set to drop such a push says it could not.
    void push_for_a_session_without_a_line_data()
    {
        QTest::addColumn<bool>("hold");
        QTest::newRow("held for the next request") << true;
        QTest::newRow("dropped") << false;
    }

    void push_for_a_session_without_a_line()
    {
        QFETCH(bool, hold);
        server->set_hold_pushes(hold);
        QByteArray a, b;
        QString sid;
        {
            raw_client first(server->port());
            QVERIFY(first.connected());
            QVERIFY(log_on(first, a, b, sid));
            first.socket.disconnectFromHost();
            QVERIFY(QTest::qWaitFor([&] { return server->connections_open() == 0; }, 5000));
        }
        // The return value tells whether the message was taken on: true when it is held for later,
        // false when the server drops it.
        QCOMPARE(server->push(QStringLiteral("<cmd>status_information</cmd><t>first</t>"), sid), hold);
        QCOMPARE(server->push(QStringLiteral("<cmd>status_information</cmd><t>second</t>"), sid), hold);
        QCOMPARE(server->held_pushes(sid), hold ? 2 : 0);
        raw_client second(server->port());
        QVERIFY(second.connected());
        second.send(request(cipher.encrypt("<cmd>stay_alive</cmd>", a, b), sid.toUtf8()));
        // Three end markers when holding: one for each of the two held pushes and one for the
        // answer. Otherwise the answer comes alone.
        QVERIFY(second.wait_for("<bw_ed_end>", hold ? 3 : 1));
        QStringList got;
        for (const QByteArray& body : outer_bodies(second.received))
        {
            const QString m = inner(QString::fromUtf8(cipher.decrypt(body, a, b)));
            // Joins the command and the text so that one comparison covers content and order. The
            // acknowledgement has no t element, hence the blank at the end of its expected text.
            got << tag(m, QStringLiteral("cmd")) + QLatin1Char(' ') + tag(m, QStringLiteral("t"));
        }
        const QStringList expected = hold ? QStringList{QStringLiteral("status_information first"),
                                                        QStringLiteral("status_information second"),
                                                        QStringLiteral("stay_alive_acknowleged ")}
                                          : QStringList{QStringLiteral("stay_alive_acknowleged ")};
        QCOMPARE(got, expected);
        QCOMPARE(server->held_pushes(sid), 0);
        server->set_hold_pushes(true);
        QVERIFY(server->protocol_errors().isEmpty());
    }

    void push_without_a_request()
    {
        // With no client connected there is nobody to push to, and push() says so.
        QVERIFY(!server->push(QStringLiteral("<cmd>status_information</cmd>")));
        raw_client c(server->port());
        QVERIFY(c.connected());
        // connected() speaks only for the client's end. The server takes the connection up when
        // events are handled, and a push before that would find no line.
        QVERIFY(QTest::qWaitFor([&] { return server->connections_open() == 1; }, 5000));
        // Before any log-on the server knows no session keys: default keys.
        QVERIFY(server->push(bw_test_reply::of({"<cmd>status_information</cmd><t>1</t>", "<cmd>db_user_log_on</cmd>"})));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QList<QByteArray> bodies = outer_bodies(c.received);
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(tag(inner(cipher.decrypt_text(bodies.at(0))), QStringLiteral("t")), QStringLiteral("1"));
        QCOMPARE(tag(inner(cipher.decrypt_text(bodies.at(1))), QStringLiteral("cmd")), QStringLiteral("db_user_log_on"));
    }

    // Four sources of an answer, in this order: replies queued for the command, replies queued for
    // any command, the handler, the built-in answer. Five stay_alive requests use up "first",
    // "second" and "any", then get "handled" twice. The last request finds the general queue empty
    // and has no handler, so it gets command_received.
    void script_order()
    {
        server->queue_reply(QStringLiteral("stay_alive"), bw_test_reply::message(QStringLiteral("<cmd>first</cmd>")));
        server->queue_reply(QStringLiteral("stay_alive"), bw_test_reply::message(QStringLiteral("<cmd>second</cmd>")));
        server->queue_reply(QString(), bw_test_reply::message(QStringLiteral("<cmd>any</cmd>")));
        server->set_handler(QStringLiteral("stay_alive"), [](const bw_test_request& r) {
            return bw_test_reply::message(QStringLiteral("<cmd>handled</cmd><n>") + r.get(QStringLiteral("n")) + QStringLiteral("</n>"));
        });
        raw_client c(server->port());
        QVERIFY(c.connected());
        for (int i = 0; i < 5; ++i)
            c.send(request(default_body("<cmd>stay_alive</cmd><n>" + QByteArray::number(i) + "</n>")));
        c.send(request(default_body("<cmd>other</cmd>")));
        QVERIFY(c.wait_for("<bw_ed_end>", 6));
        QCOMPARE(server->sent_commands(),
                 (QStringList{"first", "second", "any", "handled", "handled", "command_received"}));
        // The fifth message answers the request numbered 4, so the handler was given the request
        // it was answering.
        QCOMPARE(tag(server->sent_messages().at(4), QStringLiteral("n")), QStringLiteral("4"));
    }

    void handler_may_stop_the_server()
    {
        // The server is stopped from inside its own call. It must not touch the closed connection
        // afterwards, send the returned reply or go on to the second request, which came in the
        // same write.
        server->set_handler(QStringLiteral("stay_alive"), [this](const bw_test_request&) {
            server->stop();
            return bw_test_reply::message(QStringLiteral("<cmd>never_sent</cmd>"));
        });
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body("<cmd>stay_alive</cmd>")) + request(default_body("<cmd>other</cmd>")));
        QVERIFY(c.wait_closed());
        QCOMPARE(server->commands(), QStringList{QStringLiteral("stay_alive")});
        QVERIFY(server->sent_messages().isEmpty());
        // A stopped server reports port 0.
        QCOMPARE(server->port(), quint16(0));
    }

    void cuts_and_closes_data()
    {
        QTest::addColumn<bw_test_reply>("reply");
        QTest::addColumn<int>("bodies");        // whole messages that arrive
        QTest::addColumn<bool>("end_marker");
        QTest::addColumn<bool>("closed");
        // Every row starts from a copy of this two-message reply and changes only what it is
        // about; r is set back to it each time.
        bw_test_reply two = bw_test_reply::of({"<cmd>a</cmd>", "<cmd>b</cmd>"});
        QTest::newRow("whole reply") << two << 2 << true << false;
        bw_test_reply r = two;
        r.close_after = true;
        QTest::newRow("whole reply, then close") << r << 2 << true << true;
        r = two;
        r.cut_after_messages = 1;
        QTest::newRow("close between messages") << r << 1 << false << true;
        r = two;
        r.cut_after_messages = 0;
        QTest::newRow("close before the first message") << r << 0 << false << true;
        r = two;
        // Thirty bytes end inside the first message, so no whole body arrives.
        r.cut_after_bytes = 30;
        QTest::newRow("close mid-message") << r << 0 << false << true;
        r = two;
        r.cut_after_bytes = 30;
        r.close_at_cut = false;
        QTest::newRow("truncated, socket left open") << r << 0 << false << false;
        r = two;
        r.end_marker = false;
        QTest::newRow("no end marker") << r << 2 << false << false;
        QTest::newRow("close, no reply") << bw_test_reply::close_connection() << 0 << false << true;
    }
    // Compares what reaches the client with the row: the number of whole messages, the end marker,
    // and whether the line is closed.
    void cuts_and_closes()
    {
        QFETCH(bw_test_reply, reply);
        QFETCH(int, bodies);
        QFETCH(bool, end_marker);
        QFETCH(bool, closed);
        server->queue_reply(QStringLiteral("stay_alive"), reply);
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body("<cmd>stay_alive</cmd>")));
        if (closed)
            QVERIFY(c.wait_closed());
        else
        {
            // A marker request behind it shows when everything of the first reply is in.
            c.send(request(default_body("<cmd>marker</cmd>")));
            // The marker request brings an end marker of its own, so one more is awaited than the
            // reply under test has.
            QVERIFY(c.wait_for("<bw_ed_end>", end_marker ? 2 : 1));
            // Cuts off the answer to the marker request, which is a single message and the last
            // one in the stream. What remains is the reply under test.
            const int cut = c.received.lastIndexOf("<bw_msg>");
            c.received.truncate(cut);
        }
        if (reply.cut_after_bytes >= 0)
            QCOMPARE(c.received.size(), int(reply.cut_after_bytes));
        QCOMPARE(outer_bodies(c.received).size(), bodies);
        QCOMPARE(c.received.contains("<bw_ed_end>"), end_marker);
        // Whole messages have to open properly as well; their commands are the single letters a
        // and b.
        for (const QByteArray& body : outer_bodies(c.received))
            QVERIFY(tag(inner(cipher.decrypt_text(body)), QStringLiteral("cmd")).size() == 1);
    }

    void silence_then_answer()
    {
        // No reply is also something a script can give. The request is recorded, and the next one
        // on the same line is answered as usual.
        server->queue_reply(QStringLiteral("stay_alive"), bw_test_reply::none());
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body("<cmd>stay_alive</cmd>")) + request(default_body("<cmd>other</cmd>")));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        QCOMPARE(outer_bodies(c.received).size(), 1);
        QCOMPARE(tag(inner(cipher.decrypt_text(outer_bodies(c.received).first())), QStringLiteral("cmd")),
                 QStringLiteral("command_received"));
        QCOMPARE(server->requests().size(), 2);

        server->set_silent(true);
        c.received.clear();
        c.send(request(default_body("<cmd>stay_alive</cmd>")));
        // Silence may end only when the server has seen the request; ended earlier, the request
        // would be answered after all.
        QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == 3; }, 5000));
        server->set_silent(false);
        c.send(request(default_body("<cmd>other</cmd>")));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        // A request met with silence is not answered afterwards: only the later one brings a
        // message.
        QCOMPARE(outer_bodies(c.received).size(), 1);
    }

    void dribble_and_delay_keep_the_order()
    {
        // Sent in pieces of 100 bytes, so the 3000 characters of padding alone need at least 30.
        // Several pieces may arrive in one read, so the check below asks for no more than 10 to be
        // exceeded.
        bw_test_reply slow = bw_test_reply::message(QStringLiteral("<cmd>slow</cmd><pad>") + QString(3000, QLatin1Char('x')) + QStringLiteral("</pad>"));
        slow.dribble_bytes = 100;
        slow.dribble_interval_ms = 1;
        slow.delay_ms = 5;
        server->queue_reply(QStringLiteral("one"), slow);
        raw_client c(server->port());
        QVERIFY(c.connected());
        // The second request is already there while the first reply is still trickling out; its
        // answer has to wait until that is complete.
        c.send(request(default_body("<cmd>one</cmd>")) + request(default_body("<cmd>two</cmd>")));
        QVERIFY(c.wait_for("<bw_ed_end>", 2));
        QVERIFY(c.reads > 10);
        const QList<QByteArray> bodies = outer_bodies(c.received);
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(tag(inner(cipher.decrypt_text(bodies.at(0))), QStringLiteral("cmd")), QStringLiteral("slow"));
        QCOMPARE(tag(inner(cipher.decrypt_text(bodies.at(1))), QStringLiteral("cmd")), QStringLiteral("command_received"));
    }

    // "opens_with" names the keys under which the client can read the message. With "none" neither
    // pair may give back the text.
    void message_forms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("opens_with");    // "session", "default", "none"
        QTest::newRow("automatic after log-on") << int(bw_test_form::automatic) << QStringLiteral("session");
        QTest::newRow("default keys after log-on") << int(bw_test_form::default_keys) << QStringLiteral("default");
        QTest::newRow("session keys") << int(bw_test_form::session_keys) << QStringLiteral("session");
        QTest::newRow("unknown keys") << int(bw_test_form::other_keys) << QStringLiteral("none");
        QTest::newRow("bad base64") << int(bw_test_form::bad_base64) << QStringLiteral("none");
        QTest::newRow("garbage") << int(bw_test_form::garbage) << QStringLiteral("none");
    }
    void message_forms()
    {
        QFETCH(int, form);
        QFETCH(QString, opens_with);
        raw_client c(server->port());
        QVERIFY(c.connected());
        QByteArray a, b;
        QString sid;
        QVERIFY(log_on(c, a, b, sid));
        const QString text = QStringLiteral("<cmd>status_information</cmd><v>%%%</v>");
        QVERIFY(server->push(bw_test_reply::of({bw_test_message(text, bw_test_form(form))}), sid));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QByteArray body = outer_bodies(c.received).first();
        bool with_session = false, with_default = false;
        // Tries the same body under both pairs of keys, so a row proves how the message was sealed
        // without asking the server.
        const QString s = inner(QString::fromUtf8(cipher.decrypt(body, a, b, &with_session)));
        const QString d = inner(QString::fromUtf8(cipher.decrypt(body, &with_default)));
        if (opens_with == QLatin1String("session"))
        {
            QVERIFY(with_session);
            QCOMPARE(s, text);
        }
        else if (opens_with == QLatin1String("default"))
        {
            QVERIFY(with_default);
            QCOMPARE(d, text);
        }
        else
        {
            // The flag alone does not decide: a deciphering may report success and still yield
            // other text, so the text counts as well.
            QVERIFY(!with_session || s != text);
            QVERIFY(!with_default || d != text);
        }
        // This form goes out as clear text between the message tags.
        if (bw_test_form(form) == bw_test_form::garbage)
            QCOMPARE(body, text.toUtf8());
    }

    void html_page_and_raw_bytes()
    {
        // Stands for an answer by something other than the server: a web page with an HTTP head
        // and without the message tags or the end marker that a client waits for.
        server->queue_reply(QStringLiteral("server_log_on"), bw_test_reply::html_page(QStringLiteral("<h1>Gateway</h1><p>Proxy says no</p>")));
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command)));
        QVERIFY(c.wait_for("</html>"));
        QVERIFY(c.received.startsWith("HTTP/1.1 502"));
        QVERIFY(c.received.contains("<p>Proxy says no</p>"));
        QVERIFY(!c.received.contains("<bw_ed_end>"));
        const int body = c.received.indexOf("\r\n\r\n") + 4;
        // The length in the head has to match the bytes after the blank line, so that a reader
        // going by HTTP finds the end.
        QVERIFY(c.received.contains("Content-Length: " + QByteArray::number(c.received.size() - body)));
    }

    void large_reply()
    {
        // Eight MiB, to see that a long message passes whole. The comparison is of the full text,
        // not only of its size.
        const QString big = QStringLiteral("<cmd>ed_log_request</cmd><log_file_data>") + QString(8 * 1024 * 1024, QLatin1Char('q'))
                            + QStringLiteral("</log_file_data>");
        server->queue_reply(QStringLiteral("ed_log_request"), bw_test_reply::message(big));
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body("<cmd>ed_log_request</cmd>")));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        QCOMPARE(inner(cipher.decrypt_text(outer_bodies(c.received).first())), big);
    }

    void undecipherable_request_is_recorded()
    {
        raw_client c(server->port());
        QVERIFY(c.connected());
        // '@' is no base64 character, so this body cannot be deciphered at all.
        c.send(request("@@not base64@@"));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        QCOMPARE(server->requests().first().keys, bw_test_keys::undecipherable);
        // The body is kept as it came, and the request is still answered, so a client is not left
        // waiting.
        QCOMPARE(server->requests().first().body, QByteArray("@@not base64@@"));
        QVERIFY(!server->protocol_errors().isEmpty());
    }

    void unfinished_request_at_close_is_an_error()
    {
        raw_client c(server->port());
        QVERIFY(c.connected());
        // Sixty bytes end inside the User-Agent line, so not even the head is complete.
        c.send(request(default_body("<cmd>stay_alive</cmd>")).left(60));
        QTest::qWait(20);
        c.socket.disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return !server->protocol_errors().isEmpty(); }, 5000));
        QVERIFY(server->protocol_errors().first().contains(QLatin1String("unfinished request")));
        // An unfinished request shows as a protocol error when the line closes, but never as a
        // request.
        QVERIFY(server->requests().isEmpty());
    }

    void plain_mode()
    {
        server->set_encryption(false);
        raw_client c(server->port());
        QVERIFY(c.connected());
        // With encryption off the command goes straight between the tags, with no prefix. The
        // reply is read the same way and carries no keys.
        c.send(request(log_on_command));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const bw_test_request r = server->requests().first();
        QCOMPARE(r.keys, bw_test_keys::plain);
        QCOMPARE(r.command, QStringLiteral("server_log_on"));
        const QString m = QString::fromUtf8(outer_bodies(c.received).first());
        QCOMPARE(tag(m, QStringLiteral("cmd")), QStringLiteral("log_on_successful"));
        QVERIFY(!m.contains(QLatin1String("qqverk")));
    }

    void upload_in_parts()
    {
        raw_client c(server->port());
        QVERIFY(c.connected());
        QByteArray a, b;
        QString sid;
        QVERIFY(log_on(c, a, b, sid));
        QString whole;
        for (int i = 0; i < 100; ++i)
        {
            const QString part = QStringLiteral("p%1;").arg(i);
            whole += part;
            // All parts are sent without waiting for answers. The server has to put them together
            // in order while they come in one after another.
            c.send(request(cipher.encrypt("<cmd>editor_c_edit_upload_part</cmd><part_number>" + QByteArray::number(i)
                                              + "</part_number><bw44pack>" + part.toUtf8() + "</bw44pack>",
                                          a, b),
                           sid.toUtf8()));
        }
        QVERIFY(c.wait_for("<bw_ed_end>", 100));
        // One upload made of all the parts, "p0;p1;" up to "p99;", and not a hundred separate
        // ones.
        QCOMPARE(server->uploads(), QStringList{whole});
        QCOMPARE(server->count(QStringLiteral("editor_c_edit_upload_part")), 100);
        QCOMPARE(tag(server->sent_messages().last(), QStringLiteral("part_number")), QStringLiteral("99"));
        QVERIFY(server->protocol_errors().isEmpty());
    }

    // Both numbers start at 1: total multiplies by the byte values and s_total adds them. "ab" is
    // 97 and 98, which gives 97 * 98 = 9506 and 1 + 97 + 98 = 196. Six times "z" (122) would
    // multiply to 3297303959104, and the row expects the much smaller folded number. With two
    // elements of one name the total takes just the first, while s_total takes both: 196 + 99 +
    // 100 = 395.
    void check_numbers_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("s_total");
        QTest::newRow("empty values") << QStringLiteral("<a></a>") << QStringList{"a", "b"} << "1" << "1";
        QTest::newRow("two bytes") << QStringLiteral("<a>ab</a>") << QStringList{"a"} << "9506" << "196";
        QTest::newRow("product folded") << QStringLiteral("<a>zzzzzz</a>") << QStringList{"a"} << "903992068" << "733";
        QTest::newRow("runs of elements") << QStringLiteral("<a>ab</a><a>cd</a>") << QStringList{"a"} << "9506" << "395";
        QTest::newRow("bytes above 127 skipped") << QStringLiteral("<a>a\u00e9b</a>") << QStringList{"a"} << "9506" << "196";
    }
    void check_numbers()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, keys);
        QFETCH(QString, total);
        QFETCH(QString, s_total);
        QCOMPARE(bw_test_database::check_total(record, keys), total);
        QCOMPARE(bw_test_database::check_s_total(record, keys), s_total);
    }

    void objects_to_check()
    {
        const QString mine = QStringLiteral("<bwid>u-1</bwid><username>ann</username><status>1</status>");
        const QString theirs = QStringLiteral("<bwid>u-2</bwid><username>bob</username><status>1</status>");
        server->database().set_record(QStringLiteral("users"), mine);
        server->database().set_record(QStringLiteral("users"), theirs);
        const QStringList keys = bw_test_database::check_keys(QStringLiteral("u"));
        // Describes a record by id, size and total, as a client reports what it holds without
        // sending the record itself.
        auto ob = [&](const QString& id, const QString& text) {
            return QStringLiteral("<ob><t>u</t><bwid>%1</bwid><size>%2</size><total>%3</total></ob>")
                .arg(id)
                .arg(text.size())
                .arg(bw_test_database::check_total(text, keys));
        };
        // The client's copy differs from the server's in the user name, so size and total no
        // longer agree for this id.
        const QString edited = QStringLiteral("<bwid>u-2</bwid><username>bobby</username><status>1</status>");
        raw_client c(server->port());
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command + "<obs_to_check>" + ob(QStringLiteral("u-1"), mine).toUtf8()
                                    + ob(QStringLiteral("u-2"), edited).toUtf8() + "</obs_to_check>")));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        const QString m = server->sent_messages().first();
        // Only the record that differs comes back. The one with matching numbers is not mentioned.
        QCOMPARE(m.count(QLatin1String("<ob>")), 1);
        QCOMPARE(tag(tag(m, QStringLiteral("ob")), QStringLiteral("bwid")), QStringLiteral("u-2"));
        // The server's own text is returned in an element named after the id, to replace the
        // client's copy.
        QCOMPARE(tag(m, QStringLiteral("u-2")), theirs);
    }

    void separate_process()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bw_test_server_app");
        // The program is a separate build target; without it the test is skipped rather than
        // failed.
        if (!QFile::exists(program))
            QSKIP("bw_test_server_app is not built");
        QProcess p;
        p.start(program, {QStringLiteral("--user"), QStringLiteral("ann:pw:5")});
        QVERIFY(p.waitForStarted());
        // The process's output is read in by the event loop, so waiting this way is what makes the
        // line appear.
        QVERIFY(QTest::qWaitFor([&] { return p.canReadLine(); }, 10000));
        const QByteArray first = p.readLine().trimmed();
        QVERIFY2(first.startsWith("port "), first.constData());
        // The first line is "port " and the number. The program chooses the port, so a client has
        // to read it from there.
        const quint16 port = quint16(first.mid(5).toUInt());
        raw_client c(port);
        QVERIFY(c.connected());
        c.send(request(default_body(log_on_command)));
        QVERIFY(c.wait_for("<bw_ed_end>"));
        QCOMPARE(tag(inner(cipher.decrypt_text(outer_bodies(c.received).first())), QStringLiteral("cmd")),
                 QStringLiteral("log_on_successful"));
        QVERIFY(QTest::qWaitFor([&] { return p.canReadLine(); }, 10000));
        // Each request is reported as a line on standard output, with its command and the keys it
        // came under.
        QCOMPARE(p.readLine().trimmed(), QByteArray("request 0 1 server_log_on default"));
        c.received.clear();
        // Commands are read from standard input, one on each line: "push" sends its text to the
        // client, and "quit" ends the program with exit code 0.
        p.write("push <cmd>logged_on_elsewhere</cmd>\n");
        QVERIFY(c.wait_for("<bw_ed_end>"));
        p.write("quit\n");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }

    // The administrator's data set for a person to try by hand: the users it
    // names after the port log on with their passwords, and the super user's
    // log-on brings the live tests.
    void separate_process_with_the_admin_data()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bw_test_server_app");
        if (!QFile::exists(program))
            QSKIP("bw_test_server_app is not built");
        QProcess p;
        p.start(program, {QStringLiteral("--admin-data")});
        QVERIFY(p.waitForStarted());
        QStringList lines;
        // Collects lines over several polls, as they may come in portions: the port and three
        // users make four.
        QVERIFY(QTest::qWaitFor([&] {
            while (p.canReadLine())
                lines.append(QString::fromUtf8(p.readLine().trimmed()));
            return lines.size() >= 4;
        }, 10000));
        QVERIFY2(lines.at(0).startsWith(QLatin1String("port ")), qPrintable(lines.at(0)));
        QCOMPARE(lines.mid(1, 3), (QStringList{QStringLiteral("user owner owner-pw 5"), QStringLiteral("user manager manager-pw 4"),
                                                QStringLiteral("user tutor tutor-pw 2")}));
        const quint16 port = quint16(lines.at(0).mid(5).toUInt());
        // Tries a wrong and the right password for the same user, each on a new connection, so the
        // refusal shows that the data set really checks it.
        for (const auto& [password, answer] :
             {std::pair<const char*, const char*>{"wrong", "log_on_failed"}, {"owner-pw", "log_on_successful"}})
        {
            raw_client c(port);
            QVERIFY(c.connected());
            c.send(request(default_body("<cmd>server_log_on</cmd><username>owner</username><password>" + QByteArray(password)
                                        + "</password><host>127.0.0.1</host>")));
            QVERIFY(c.wait_for("<bw_ed_end>"));
            const QString reply = inner(cipher.decrypt_text(outer_bodies(c.received).first()));
            QCOMPARE(tag(reply, QStringLiteral("cmd")), QString::fromLatin1(answer));
            // Over 100 characters means that the element holds real entries and is not merely
            // present.
            if (QLatin1String(answer) == QLatin1String("log_on_successful"))
                QVERIFY2(reply.contains(QLatin1String("<lrs>")) && tag(reply, QStringLiteral("lrs")).size() > 100, qPrintable(reply.left(400)));
        }
        p.write("quit\n");
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_bw_test_server)
#include "tst_bw_test_server.moc"
