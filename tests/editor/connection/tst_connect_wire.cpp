// The connection against the test server over real loopback sockets: the
// request on the wire, log on (directly and through proxies), the session keys,
// stay-alive, the timers, log off, faults at every stage.

#include "test_connect.h"

#include "bw_encrypt.h"
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_connect_proxy.h"
#include "bw_test_server.h"
#include "bw_test_socks5_proxy.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// Test-data columns are kept as QVariant, so an enum that serves as a column type has to be known
// to Qt's meta-type system. The declaration must stand at namespace scope, ahead of the class
// whose addColumn and QFETCH calls use the type.
Q_DECLARE_METATYPE(bw_test_key_fault)

class tst_connect_wire : public QObject
{
    Q_OBJECT

    const QString logged_on_again = QStringLiteral(
        "<cmd>log_on_successful</cmd><user_type>1</user_type><session_id>sid-again</session_id>");

    // Replaced by init() before a test function or data row and released by cleanup() after it, so
    // request counts, queued replies and log-on settings do not carry over from one row to the
    // next. A test must set its replies on this object before the request they answer goes out.
    std::unique_ptr<bw_test_server> server;
    // Read once for the run in initTestCase(). make() hands it to the connection unless a test
    // passes its own text, as the unencrypted test does to put a switch in front of it.
    QString strings;

    // Builds a connection to the current server but does not log on, so a caller can still change
    // its scale, attach spies or set up its local folder first. It reads the server's port, so it
    // works only between init() and cleanup(). The extra text adds elements to the connection
    // record, such as the proxy settings; an empty text means the installed strings.
    std::unique_ptr<test_connect> make(const QString& extra = QString(), const QString& text = QString())
    {
        return std::make_unique<test_connect>(server_record(server->port(), extra),
                                              fresh_folder(QStringLiteral("wire")),
                                              text.isEmpty() ? strings : text);
    }

    // Logs on and waits for the log-on reply to be handled.
    void log_on(test_connect* c)
    {
        // States are asked for by number here: 8 is connected and 6 is disconnected, as the waits
        // in the tests below show. The request takes effect in two steps. change_state() moves to
        // connecting before it returns, which the next line relies on, and connected follows once
        // the server's reply has come in.
        c->change_state(8);
        QCOMPARE(c->state, connecting);
        BW_WAIT_FOR((c->state) == (connected), 5000);
        // The log-on reply supplies the user type; a connection that has lost contact or logged
        // off has 0, which later tests compare. The keys are held too, unless encryption was
        // switched off by the strings the connection was given.
        QVERIFY(c->user_type >= 1);
        QVERIFY(c->keys_held || !c->encryption_on);
        // The log-on's download runs to its end; its last reply is the status information.
        BW_WAIT_FOR(!c->synchronising && !c->status_information_text.isEmpty(), 10000);
    }

    // Builds the expected warning in the order connection name, text, address. Some texts need a
    // gap before the address and some do not, so the caller passes it: the lost-contact text is
    // called with a blank, the connection-lost text without one. Leaving out the blank where it
    // belongs makes the comparison fail.
    QString warning(const QString& key, const QString& before_address = QString())
    {
        return QStringLiteral("Test server - ") + text_of(key) + before_address + QStringLiteral("127.0.0.1");
    }

private slots:
    // QtTest calls this once, ahead of the first init(). If it fails, the test functions are not
    // run, which is wanted when the strings are missing, since the expected warnings and labels
    // are looked up by key.
    void initTestCase()
    {
        // QSignalSpy looks up a signal's argument types by name and keeps the values as QVariant.
        // An enum carried by a signal therefore has to be registered before a spy is made on it.
        qRegisterMetaType<e_cs_state>("e_cs_state");
        strings = installed_connection_strings();
        QVERIFY(!strings.isEmpty());
    }

    // Runs before each test function and again before each data row. If the server does not start,
    // QtTest skips the test body, so the tests can use server->port() without checking it.
    void init()
    {
        server = std::make_unique<bw_test_server>();
        QVERIFY(server->start());
    }

    // QtTest also calls this after a failed row. The connections are locals of the test functions
    // and are gone by now, so the server outlives the connections made to it.
    void cleanup()
    {
        server.reset();
    }

    // Two requests are checked in different ways. The log-on carries a random prefix, so only its
    // head, its end and its deciphered message can be compared. The probe that follows runs under
    // session keys the test can read from the server, so its whole text can be rebuilt and
    // compared byte for byte.
    void request_is_byte_exact()
    {
        auto c = make();
        log_on(c.get());
        // A failed QCOMPARE or QVERIFY returns only from the function it stands in, so log_on()
        // can come back with a connection that never got through. This check, repeated in later
        // tests, stops the test before it works on such a connection or takes the first element of
        // an empty list.
        if (QTest::currentTestFailed())
            return;

        // The log-on request: default keys, a random prefix, no session yet.
        const bw_test_request first = server->requests().first();
        QCOMPARE(first.command, QStringLiteral("database_log_on"));
        // The session keys come with the reply to this request, so the request itself can only be
        // enciphered under keys both sides know beforehand.
        QCOMPARE(first.keys, bw_test_keys::default_keys);
        QCOMPARE(first.message, QStringLiteral("<cmd>database_log_on</cmd><username>alice</username>"
                                               "<password>secret</password><host>127.0.0.1</host>"));
        // Only the upper limit can be checked, as the length varies from run to run; an empty
        // prefix would pass as well.
        QVERIFY(first.prefix.size() <= 105);
        // The session element is present but empty, since the server gives out the id in its
        // reply. The Accept line ends in a comma and a blank before the line end, and both are
        // part of the expected bytes.
        const QByteArray head = "POST /bw_station.bw HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n"
                                "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>8</platform>\r\n"
                                "Accept: text/xml, text/plain, \r\n"
                                "Session: <session_id></session_id>\r\n"
                                "Connection: keep-alive\r\n"
                                "\r\n"
                                "<bw_msg>";
        QVERIFY(first.raw.startsWith(head));
        QVERIFY(first.raw.endsWith("</bw_msg><bwend><bwend>"));
        // The length is not announced. The receiver finds the end of the message by the doubled
        // end marker compared on the line above, so that marker has to close the request.
        QVERIFY(!first.raw.contains("Content-Length"));

        // A command under the session keys, every byte known.
        const bw_test_session session = server->last_session();
        // The accented letters check that the text becomes UTF-8 before it is enciphered: the word
        // is three characters but five bytes. Enciphering another encoding would give other bytes
        // in the comparison below.
        const QString command = QStringLiteral("<cmd>editor_probe</cmd><text>\u00e9t\u00e9</text>");
        c->send(command, 20000);
        BW_WAIT_FOR((server->count(QStringLiteral("editor_probe"))) == (1), 5000);
        const bw_test_request probe = server->requests_for(QStringLiteral("editor_probe")).first();
        // The text is enciphered with the server's own cipher and the keys of its last session,
        // then set between the message tags. The comparison holds only because the editor puts no
        // random prefix in this command, unlike the log-on, and because the session id is now
        // filled in.
        const QByteArray expected = "POST /bw_station.bw HTTP/1.1\r\n"
                                    "Host: 127.0.0.1\r\n"
                                    "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>8</platform>\r\n"
                                    "Accept: text/xml, text/plain, \r\n"
                                    "Session: <session_id>"
                                    + session.session_id.toUtf8()
                                    + "</session_id>\r\n"
                                      "Connection: keep-alive\r\n"
                                      "\r\n"
                                      "<bw_msg>"
                                    + server->cipher().encrypt(command.toUtf8(), session.key_a, session.key_b)
                                    + "</bw_msg><bwend><bwend>";
        QCOMPARE(probe.raw, expected);
        QCOMPARE(probe.keys, bw_test_keys::session_keys);
        QCOMPARE(probe.message, command);
        QCOMPARE(server->protocol_errors(), QStringList());
    }

    // Types 1 and 2 are both sent to the HTTP CONNECT proxy and type 3 to the SOCKS5 proxy; 0
    // leaves the proxy elements out of the record. The credential rows make the proxy ask for a
    // name and password and put the same pair in the record.
    void log_on_routes_data()
    {
        QTest::addColumn<int>("proxy_type");
        QTest::addColumn<bool>("credentials");
        QTest::newRow("direct") << 0 << false;
        QTest::newRow("http proxy") << 1 << false;
        QTest::newRow("http proxy with credentials") << 1 << true;
        QTest::newRow("caching proxy type tunnels") << 2 << true;
        QTest::newRow("socks5") << 3 << false;
        QTest::newRow("socks5 with credentials") << 3 << true;
    }

    void log_on_routes()
    {
        QFETCH(int, proxy_type);
        QFETCH(bool, credentials);
        bw_test_connect_proxy http;
        bw_test_socks5_proxy socks;
        // Both proxies run in every row, also where they are not named in the record. That lets
        // the direct row prove that neither opened a tunnel, instead of passing because nothing
        // was there to be used.
        QVERIFY(http.start());
        QVERIFY(socks.start());
        // The password holds a blank, so a log-on through the proxy succeeds only if the value
        // reaches it whole.
        if (credentials)
        {
            http.set_credentials(QStringLiteral("proxy_user"), QStringLiteral("proxy pass"));
            socks.set_credentials(QStringLiteral("proxy_user"), QStringLiteral("proxy pass"));
        }
        QString extra;
        // The address is written with blanks around it, and the log-on still has to find the
        // proxy. The port is taken from whichever proxy matches the type, so a connection that
        // speaks the wrong protocol to it does not get through.
        if (proxy_type)
            extra = QStringLiteral("<proxy_type>%1</proxy_type><proxy_address> 127.0.0.1 </proxy_address>"
                                   "<proxy_port>%2</proxy_port>")
                        .arg(proxy_type)
                        .arg(proxy_type == 3 ? socks.port() : http.port());
        if (proxy_type && credentials)
            extra += QStringLiteral("<proxy_username>proxy_user</proxy_username><proxy_password>proxy pass</proxy_password>");
        auto c = make(extra);
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        const QString target = QStringLiteral("127.0.0.1:") + QString::number(server->port());
        if (proxy_type == 3)
            QVERIFY(socks.targets().contains(target));
        else if (proxy_type)
            QVERIFY(http.targets().contains(target));
        else
            QCOMPARE(http.tunnels_opened() + socks.tunnels_opened(), 0);
        // The session goes on through the same route.
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR((server->count(QStringLiteral("editor_probe"))) == (1), 5000);
    }

    // The proxy is really running and its true port is in the record, so the empty address is the
    // one thing that keeps it out of use. A connection that fell back to some default address
    // could show up in the tunnel count.
    void proxy_type_without_an_address_connects_directly()
    {
        bw_test_connect_proxy http;
        QVERIFY(http.start());
        auto c = make(QStringLiteral("<proxy_type>2</proxy_type><proxy_address></proxy_address><proxy_port>%1</proxy_port>")
                          .arg(http.port()));
        log_on(c.get());
        QCOMPARE(http.tunnels_opened(), 0);
    }

    // The ending "(s)" selects the server log-on and is cut off together with the blank before it,
    // so "bob (s)" is sent as "bob". Without that ending the name goes unchanged to the database
    // log-on: "bob " keeps its trailing blank.
    void user_names_choose_the_log_on_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("sent");
        QTest::newRow("server user") << "bob (s)" << "server_log_on" << "bob";
        QTest::newRow("database user") << "bob " << "database_log_on" << "bob ";
    }

    void user_names_choose_the_log_on()
    {
        QFETCH(QString, username);
        QFETCH(QString, command);
        QFETCH(QString, sent);
        test_connect c(QStringLiteral("<connection_name>Test server</connection_name><address>127.0.0.1</address>"
                                      "<port>%1</port><username>%2</username><password>pw</password>")
                           .arg(server->port())
                           .arg(username),
                       fresh_folder(QStringLiteral("names")), strings);
        log_on(&c);
        // The log-on is the first thing the connection sends, so the first recorded request is the
        // one that shows the choice of command.
        const bw_test_request r = server->requests().first();
        QCOMPARE(r.command, command);
        QCOMPARE(r.get(QStringLiteral("username")), sent);
        // The name is shortened for the request alone. The record keeps what the person typed, so
        // a later log-on from the same record makes the same choice.
        QVERIFY(c.connection_record.get_tag(QStringLiteral("username")) == username);
    }

    // The server's reply is filled with values that differ from its usual ones, then each is
    // looked for where the connection keeps or announces it. The values must be set before
    // log_on(), because the server answers from them.
    void log_on_reply_is_taken_in()
    {
        server->log_on().user_type = 3;
        server->log_on().user_details = QStringLiteral("<bwid>u-7</bwid><first_name>Ann</first_name>");
        server->log_on().lrs = QStringLiteral("<n>4</n>");
        server->log_on().prs = QStringLiteral("<n>1</n>");
        server->log_on().restricted = true;
        server->log_on().version_number = QStringLiteral("4.9.1");
        // A whole download's settings record would replace the settings held in memory.
        server->sync().settings_chunk = false;
        auto c = make();
        // Both spies are attached before the log-on, since the signals they check are sent while
        // its reply is being handled.
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QSignalSpy live(c.get(), &bw_connect::update_live_connections);
        log_on(c.get());
        QCOMPARE(c->user_type, 3);
        QCOMPARE(c->user_details.data, QStringLiteral("<bwid>u-7</bwid><first_name>Ann</first_name>"));
        QCOMPARE(QString::fromUtf8(c->session_id), server->last_session().session_id);
        QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("server_version_number")), QStringLiteral("4.9.1"));
        QCOMPARE(c->status_text, text_of(QStringLiteral("connected_label")));
        QCOMPARE(c->button_text, text_of(QStringLiteral("disconnect_label")));
        QVERIFY(c->button_enabled);
        QVERIFY(!live.isEmpty());
        // The signal carries whether the connection went live and its address. After a log-off the
        // same signal comes with false, which log_off() checks.
        QCOMPARE(live.first().at(0).toBool(), true);
        QCOMPARE(live.first().at(1).toString(), QStringLiteral("127.0.0.1"));
        // The first data signal is compared, so the order matters: the log-on's own information
        // has to reach listeners before anything from the download that follows. The contents of
        // both lists pass through unchanged, with lrs ahead of prs.
        QCOMPARE(data.first().at(0).toString(), QStringLiteral("live_result_info"));
        QCOMPARE(data.first().at(1).toString(),
                 QStringLiteral("bw35restricted<lrs><n>4</n></lrs><prs><n>1</n></prs>"));
        // No local copy yet: the whole database is asked for.
        BW_WAIT_FOR((server->count(QStringLiteral("send_whole_database"))) == (1), 5000);
        const bw_test_request sync = server->requests_for(QStringLiteral("send_whole_database")).first();
        QVERIFY(sync.message.endsWith(QStringLiteral("<sync_edit_data>2</sync_edit_data></editor_sync_data>")));
    }

    // A minimum version is compared part by part with the editor's 4.3.000.
    void editor_version_data()
    {
        // The first differing part decides, and a missing part counts as zero. 4.2.999 is below
        // 4.3.000 because 2 is less than 3, whatever follows; 4.4 is above it at the second part;
        // 4.3 has no third part and so equals it. A minimum that is not made of numbers, such as
        // 4.x, refuses nobody.
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one step above") << "4.3.001" << true;
        QTest::newRow("one step below") << "4.2.999" << false;
        QTest::newRow("same") << "4.3.000" << false;
        QTest::newRow("shorter and later") << "4.4" << true;
        QTest::newRow("shorter and equal") << "4.3" << false;
        QTest::newRow("bare later major") << "5" << true;
        QTest::newRow("not a number") << "4.x" << false;
    }

    void editor_version()
    {
        QFETCH(QString, minimum);
        QFETCH(bool, refused);
        server->log_on().editor_minimum_version = minimum;
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // log_on() cannot be used here, since it insists on reaching connected and on a finished
        // download, and the refused rows get neither.
        c->change_state(8);
        if (refused)
        {
            // The wait cannot be met by the state the connection started in, because
            // change_state() has already moved it to connecting.
            BW_WAIT_FOR((c->state) == (disconnected), 5000);
            QCOMPARE(warnings.size(), 1);
            // This warning is about the editor, not the address, so it ends after the text and
            // warning() does not fit.
            QCOMPARE(warnings.at(0).at(0).toString(),
                     QStringLiteral("Test server - ") + text_of(QStringLiteral("editor_too_old_warning")));
            // The server had accepted the log-on before the version was compared, so there is a
            // session to end and one log-off is sent. The download must not have been asked for by
            // then.
            QCOMPARE(server->count(QStringLiteral("log_off")), 1);
            QCOMPARE(server->count(QStringLiteral("send_whole_database")), 0);
        }
        else
        {
            // The download request comes after the version check, so waiting for it shows that the
            // check was passed. Waiting for the state alone would not show that.
            BW_WAIT_FOR((server->count(QStringLiteral("send_whole_database"))) == (1), 5000);
            QCOMPARE(c->state, connected);
            QCOMPARE(warnings.size(), 0);
        }
    }

    void refusals_data()
    {
        // The helper must set up columns named refusal, key and asks_details, with the types
        // refusals() fetches. QFETCH finds them by name at run time, so a mismatch shows up as a
        // failed test, not as a compile error.
        add_log_on_refusal_rows();
    }

    void refusals()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, key);
        QFETCH(bool, asks_details);
        server->log_on().refusal = refusal;
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy details(c.get(), &bw_connect::need_log_on_details);
        c->change_state(8);
        // The state, button and details signal are compared straight after the warning is seen.
        // The connection therefore has to finish going back to disconnected, and ask for new
        // details where the refusal calls for them, without waiting for another event.
        BW_WAIT_FOR((warnings.size()) == (1), 5000);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(key));
        QCOMPARE(c->state, disconnected);
        QCOMPARE(details.size(), asks_details ? 1 : 0);
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        QVERIFY(c->button_enabled);
        // A refused log-on opened no session, so there is nothing to log off from. This is the
        // opposite of the version refusal, where the server had already said yes.
        QCOMPARE(server->count(QStringLiteral("log_off")), 0);
    }

    void unknown_user_is_refused()
    {
        // The record logs on as alice with the password secret, as the byte-exact test shows. The
        // server is given another password for that name, so the two do not match.
        server->add_user(QStringLiteral("alice"), QStringLiteral("other"), 5);
        auto c = make();
        QSignalSpy details(c.get(), &bw_connect::need_log_on_details);
        c->change_state(8);
        BW_WAIT_FOR((details.size()) == (1), 5000);
        QCOMPARE(c->state, disconnected);
    }

    // A log-on reply without usable session keys: each missing, unreadable or
    // wrongly sized key gives way to the default key and the session goes on
    // under it, with a log line. A server that sends no keys, or keys of
    // another length, speaks the same way, so the whole session works.
    void session_key_faults_data()
    {
        QTest::addColumn<bw_test_key_fault>("fault");
        QTest::addColumn<int>("key_length");
        QTest::addColumn<bool>("default_a");
        QTest::addColumn<bool>("default_b");
        QTest::addColumn<bool>("server_speaks_so");
        // The two keys are judged separately: a missing second key leaves the first one in use,
        // while the other faults here replace both. The length rows put the lower limit exactly
        // between 49 and 50 bytes. The upper limit is only shown to lie above 1999 and below 3000.
        QTest::newRow("missing") << bw_test_key_fault::missing << 256 << true << true << true;
        QTest::newRow("missing b") << bw_test_key_fault::missing_b << 256 << false << true << true;
        QTest::newRow("empty") << bw_test_key_fault::empty << 256 << true << true << true;
        QTest::newRow("too short") << bw_test_key_fault::too_short << 256 << true << true << true;
        QTest::newRow("too long") << bw_test_key_fault::too_long << 256 << true << true << true;
        QTest::newRow("49 bytes") << bw_test_key_fault::none << 49 << true << true << true;
        QTest::newRow("50 bytes") << bw_test_key_fault::none << 50 << false << false << true;
        QTest::newRow("1999 bytes") << bw_test_key_fault::none << 1999 << false << false << true;
        QTest::newRow("3000 bytes") << bw_test_key_fault::none << 3000 << true << true << true;
        // In this row and the three after it the server goes on with the keys it made, while the
        // editor could not read them and took the defaults. The two sides no longer match, so the
        // last column is false and the test ends after the editor's first request.
        QTest::newRow("not hex") << bw_test_key_fault::not_hex << 256 << true << true << false;
        QTest::newRow("trailing space") << bw_test_key_fault::trailing_space << 256 << true << true << false;
        QTest::newRow("not enciphered") << bw_test_key_fault::not_enciphered << 256 << true << true << false;
        QTest::newRow("bad base64") << bw_test_key_fault::bad_base64 << 256 << true << true << false;
    }

    void session_key_faults()
    {
        QFETCH(bw_test_key_fault, fault);
        QFETCH(int, key_length);
        QFETCH(bool, default_a);
        QFETCH(bool, default_b);
        QFETCH(bool, server_speaks_so);
        server->log_on().key_fault = fault;
        server->log_on().key_length = key_length;
        // The log has to be running before the connection is made, so that the line about the
        // default keys is caught.
        bw_sync_fixture::start_editor_log();
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // log_on() waits for the whole download, which cannot be expected in rows where the two
        // sides hold different keys. The test waits for the request that starts the download
        // instead.
        c->change_state(8);
        BW_WAIT_FOR(server->count(QStringLiteral("send_whole_database")) == 1, 5000);
        // Holding keys means that a pair is in use, be it the server's or the defaults; otherwise
        // the rows that fall back would fail here.
        QVERIFY(c->keys_held);
        QCOMPARE(c->user_type, 5);
        const bw_test_session session = server->last_session();
        const bw_encrypt& defaults = server->cipher();
        QCOMPARE(c->session_key_a, default_a ? defaults.default_key1 : session.key_a);
        QCOMPARE(c->session_key_b, default_b ? defaults.default_key2 : session.key_b);
        // The line is expected if at least one key was replaced and must be missing if neither
        // was. The row without the second key therefore logs it, and the 50-byte row does not.
        QCOMPARE(bw_sync_fixture::editor_log().contains(
                     QLatin1String("the session runs under the default keys in their place")),
                 default_a || default_b);
        // What follows the log-on goes under the keys the editor now holds.
        const bw_test_request sync = server->requests_for(QStringLiteral("send_whole_database")).first();
        bool ok = false;
        // The body is deciphered with the keys the editor holds, not with those of the server's
        // session. In the rows where the two differ, only this shows that the request was really
        // sent under the replacement keys.
        const QByteArray plain = server->cipher().decrypt(sync.body, c->session_key_a, c->session_key_b, &ok);
        QVERIFY(ok);
        QVERIFY(plain.startsWith("<cmd>send_whole_database</cmd>"));
        if (!server_speaks_so)
            return;
        // The server speaks the same keys: the whole log-on runs to its end.
        BW_WAIT_FOR(!c->synchronising && !c->status_information_text.isEmpty(), 10000);
        QCOMPARE(c->state, connected);
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(server->protocol_errors(), QStringList());
    }

    // A message the server pushes before it answers the log-on carries no keys;
    // the keys still come from the log-on reply, or the default keys stand in.
    void message_pushed_before_the_log_on_reply_data()
    {
        QTest::addColumn<bw_test_key_fault>("fault");
        QTest::newRow("log-on reply with keys") << bw_test_key_fault::none;
        QTest::newRow("log-on reply without keys") << bw_test_key_fault::missing;
        QTest::newRow("log-on reply with empty keys") << bw_test_key_fault::empty;
    }

    void message_pushed_before_the_log_on_reply()
    {
        QFETCH(bw_test_key_fault, fault);
        server->log_on().key_fault = fault;
        bool pushed = false;
        // The push is made from inside the server's signal for the log-on request, which puts the
        // message on the line ahead of the reply. The flag limits it to one push and also records
        // whether it succeeded, which is checked further down.
        connect(server.get(), &bw_test_server::request_received, this, [&](const bw_test_request& r) {
            if (!pushed && r.command == QLatin1String("database_log_on"))
                pushed = server->push(QStringLiteral("<cmd>status_information</cmd><n>early</n>"));
        });
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->change_state(8);
        BW_WAIT_FOR(!c->synchronising && c->state == connected, 10000);
        QVERIFY(pushed);
        QCOMPARE(warnings.size(), 0);
        // The pushed message reached the pages under the default keys.
        QCOMPARE(data.first().at(0).toString(), QStringLiteral("status_information"));
        QCOMPARE(data.first().at(1).toString(), QStringLiteral("<n>early</n>"));
        const bw_test_session session = server->last_session();
        // The same comparison serves all three rows. Where the reply has no usable keys, the
        // server's session holds the default keys too, so both sides still agree.
        QCOMPARE(c->session_key_a, session.key_a);
        QCOMPARE(c->session_key_b, session.key_b);
        // Everything after the log-on went under the session keys.
        const QList<bw_test_request> requests = server->requests();
        QVERIFY(requests.size() >= 2);
        // Request 0 is the log-on itself, which goes under the default keys, so the loop starts at
        // 1. The size check before it makes sure the loop has something to compare.
        for (int i = 1; i < requests.size(); ++i)
            QCOMPARE(requests.at(i).keys, bw_test_keys::session_keys);
        QCOMPARE(server->protocol_errors(), QStringList());
    }

    void html_page_while_connecting()
    {
        server->queue_reply(QStringLiteral("database_log_on"),
                            bw_test_reply::html_page(QStringLiteral("<h1>502</h1><p>The gateway is down</p>")));
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->change_state(8);
        BW_WAIT_FOR((warnings.size()) == (1), 5000);
        // The reply is a web page instead of a message. The person is shown the text of its
        // paragraph in place of one of the stock warnings; the heading with the number is left
        // out, and so is the address.
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("Test server - The gateway is down"));
        QCOMPARE(c->state, disconnected);
    }

    // The quiet period is shortened only after the log-on, so the download still runs on the usual
    // test clock. At 300 ms for a minute, two stay-alives need some 600 ms, well inside the wait.
    // Asking for at least two shows that the timer starts again after the first.
    void stay_alive()
    {
        auto c = make();
        log_on(c.get());
        c->scale = 0.005;   // a minute of quiet in 300 ms
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR(server->count(QStringLiteral("stay_alive")) >= 2, 5000);
        QCOMPARE(c->state, connected);
        for (const bw_test_request& r : server->requests_for(QStringLiteral("stay_alive")))
            QCOMPARE(r.keys, bw_test_keys::session_keys);
    }

    void silent_server_loses_contact()
    {
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // The server falls silent only after the log-on, so the socket stays open and nothing but
        // the timers can notice.
        server->set_silent(true);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy pulses(c.get(), &bw_connect::time_out_pulse);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        // Losing contact takes two steps. When the call's time-out passes without an answer the
        // state becomes checking_connection, and only after a further spell of silence does it
        // become disconnected. The status text has to show the first step while it lasts.
        BW_WAIT_FOR((c->state) == (checking_connection), 5000);
        QCOMPARE(c->status_text, text_of(QStringLiteral("checking_connection_label")));
        BW_WAIT_FOR((c->state) == (disconnected), 10000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("lost_contact_warning"), QStringLiteral(" ")));
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        QVERIFY(c->button_enabled);
        // The highest pulse has to be searched for, because the last one is not the highest: the
        // pulses climb to 300 and a final 0 resets whatever shows them.
        int highest = 0;
        for (const auto& p : pulses)
            highest = qMax(highest, p.at(0).toInt());
        QCOMPARE(highest, 300);
        QCOMPARE(pulses.last().at(0).toInt(), 0);
    }

    void log_off_data()
    {
        // A log-off passes through an in-between state whose number is one below its target: 6
        // goes through 5, 4 through 3 and 2 through 1. Accepting the log-off and closing the line
        // both count as an answer and give no warning. Silence ends in a warning worded for the
        // target, yet the target is still reached.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("between");
        QTest::addColumn<QString>("server_does");
        QTest::addColumn<QString>("warning_key");
        QTest::newRow("disconnect, accepted") << 6 << 5 << "accept" << QString();
        QTest::newRow("quit, accepted") << 4 << 3 << "accept" << QString();
        QTest::newRow("delete, accepted") << 2 << 1 << "accept" << QString();
        QTest::newRow("disconnect, closed") << 6 << 5 << "close" << QString();
        QTest::newRow("quit, closed") << 4 << 3 << "close" << QString();
        QTest::newRow("delete, closed") << 2 << 1 << "close" << QString();
        QTest::newRow("disconnect, silent") << 6 << 5 << "silent" << "failed_to_disconnect_warning";
        QTest::newRow("quit, silent") << 4 << 3 << "silent" << "failed_to_disconnect_for_quit_warning";
        QTest::newRow("delete, silent") << 2 << 1 << "silent" << "failed_to_disconnect_for_delete_warning";
        // A log-on reply to a log-off is no way back to connected.
        QTest::newRow("disconnect, logged on again") << 6 << 5 << "log_on" << "failed_to_disconnect_warning";
        QTest::newRow("quit, logged on again") << 4 << 3 << "log_on" << "failed_to_disconnect_for_quit_warning";
        QTest::newRow("delete, logged on again") << 2 << 1 << "log_on" << "failed_to_disconnect_for_delete_warning";
    }

    void log_off()
    {
        QFETCH(int, target);
        QFETCH(int, between);
        QFETCH(QString, server_does);
        QFETCH(QString, warning_key);
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // The answer is queued after the log-on and before the state change that sends the
        // log-off. The accept rows queue nothing and leave the server to its normal reply.
        if (server_does == QLatin1String("close"))
            server->queue_reply(QStringLiteral("log_off"), bw_test_reply::close_connection());
        else if (server_does == QLatin1String("silent"))
            server->queue_reply(QStringLiteral("log_off"), bw_test_reply::none());
        else if (server_does == QLatin1String("log_on"))
            server->queue_reply(QStringLiteral("log_off"), bw_test_reply::message(logged_on_again));
        // Made after the log-on, so the signal that announced the connection as live is not among
        // those counted here.
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy live(c.get(), &bw_connect::update_live_connections);
        c->change_state(target);
        // The in-between state is set before change_state() returns, and the button is already
        // disabled, so the person cannot start a second change while the log-off is under way.
        QCOMPARE(int(c->state), between);
        QVERIFY(!c->button_enabled);
        BW_WAIT_FOR((int(c->state)) == (target), 10000);
        // One log-off is sent even when it gets no answer: the connection gives up after its
        // time-out without asking again.
        QCOMPARE(server->count(QStringLiteral("log_off")), 1);
        QCOMPARE(c->user_type, 0);
        QVERIFY(!live.isEmpty());
        QCOMPARE(live.last().at(0).toBool(), false);
        if (warning_key.isEmpty())
            QCOMPARE(warnings.size(), 0);
        else
        {
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(warnings.at(0).at(0).toString(), warning(warning_key, QStringLiteral(" ")));
        }
        if (target == 6)
        {
            QVERIFY(c->button_enabled);
            QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
            QCOMPARE(c->status_text, text_of(QStringLiteral("disconnected_label")));
        }
    }

    void log_on_reply_while_connected_is_ignored()
    {
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // The log-on may have asked for either kind of download, so both are added up. The sum
        // must be the same at the end, which shows that the second reply started no new download.
        const int syncs = server->count(QStringLiteral("send_whole_database")) + server->count(QStringLiteral("sync_database"));
        const QByteArray session = c->session_id;
        QSignalSpy changes(c.get(), &bw_connect::connection_changed);
        // The pushed reply names user type 1 and the session sid-again. Both differ from what the
        // connection holds, so taking in either one would show in the comparisons below.
        QVERIFY(server->push(logged_on_again));
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR(server->count(QStringLiteral("editor_probe")) == 1 && c->reply_buffer.isEmpty(), 5000);
        QCOMPARE(c->state, connected);
        QCOMPARE(c->user_type, 5);
        QCOMPARE(c->session_id, session);
        QVERIFY(!c->synchronising);
        QCOMPARE(server->count(QStringLiteral("send_whole_database")) + server->count(QStringLiteral("sync_database")), syncs);
        QVERIFY(changes.isEmpty());
    }

    // A reply that stalls half-way, or trickles in far slower than any real
    // link, ends after one window of the call's time-out as a lost contact.
    void unfinished_reply_loses_contact_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<int>("interval_ms");   // between bytes, on the real clock
        QTest::newRow("stalled") << false << 0;
        QTest::newRow("a byte at a time") << true << 1;
        QTest::newRow("a byte a second") << true << 10;   // a second on the scaled clock
    }

    void unfinished_reply_loses_contact()
    {
        QFETCH(bool, trickle);
        QFETCH(int, interval_ms);
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // The 4000 letters grow to more than 7 KB on the wire. At one byte a millisecond that
        // takes over 7 s and brings some 200 bytes in a 200 ms window; at one byte every 10 ms it
        // brings about 20. Both are far below the 4 KB a window has to bring.
        bw_test_reply reply = bw_test_reply::message(QStringLiteral("<cmd>ed_report_request</cmd><report>")
                                                     + QString(4000, QLatin1Char('r')) + QStringLiteral("</report>"));
        if (trickle)
        {
            reply.dribble_bytes = 1;
            reply.dribble_interval_ms = interval_ms;
        }
        else
        {
            // Cutting the reply while keeping the socket open leaves only the timers to end it. A
            // close at the cut would take the path for a lost line, with another warning.
            reply.cut_after_bytes = 200;
            reply.close_at_cut = false;
        }
        server->queue_reply(QStringLiteral("editor_probe"), reply);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        // Part of the reply has to be in the buffer first; otherwise the test would measure the
        // wait for an answer that never began, as the silent-server test does.
        BW_WAIT_FOR(!c->reply_buffer.isEmpty(), 5000);
        // The reply takes seconds to trickle in whole; the call allows 200 ms.
        BW_WAIT_FOR((c->state) == (disconnected), 3000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("lost_contact_warning"), QStringLiteral(" ")));
        QCOMPARE(c->user_type, 0);
        // The unfinished part is thrown away with the connection. Left in the buffer, it would
        // stand in front of the first reply after the next log-on.
        QVERIFY(c->reply_buffer.isEmpty());
        QVERIFY(data.isEmpty());
        QVERIFY(c->button_enabled);
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
    }

    // A slow but live link: a reply that needs longer than its call's
    // time-out to come in completes, however long it takes, while every
    // window of that time-out brings bytes.
    void slow_live_reply_completes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("reply_bytes");
        QTest::addColumn<int>("call_ms");
        QTest::addColumn<int>("piece_bytes");
        QTest::addColumn<int>("interval_ms");
        // 64 KB/s is 6.5 KB every 10 ms on a clock ten times faster: 25 s of
        // transfer against a 20 s call (a scale of a hundred would leave
        // windows of 200 ms, which a loaded machine can stall through).
        QTest::newRow("1.6 MB at 64 KB/s, scaled") << 0.1 << 1600 * 1024 << 20000 << 6554 << 10;
        // This row needs no scaling: 2 MB is 128 pieces of 16384 bytes, and 30 ms apart they take
        // about 3.8 s, against a call that allows 2 s.
        QTest::newRow("2 MB over seconds, real time") << 1.0 << 2 * 1024 * 1024 << 2000 << 16384 << 30;
    }

    void slow_live_reply_completes()
    {
        QFETCH(double, scale);
        QFETCH(int, reply_bytes);
        QFETCH(int, call_ms);
        QFETCH(int, piece_bytes);
        QFETCH(int, interval_ms);
        auto c = make();
        c->scale = scale;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // Enciphered twice over base64, a message grows by about 16/9 on the wire.
        const QString report(reply_bytes / 16 * 9, QLatin1Char('r'));
        const QString message = QStringLiteral("<cmd>ed_report_request</cmd><report>") + report
                                + QStringLiteral("</report>");
        QVERIFY(server->frame(bw_test_reply::message(message), server->last_session().session_id).size()
                >= reply_bytes);
        // The pace is set after the log-on, so the download that belongs to it is not slowed down.
        server->set_pace(1024 * 1024, piece_bytes, interval_ms);
        server->queue_reply(QStringLiteral("editor_probe"), bw_test_reply::message(message));
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QElapsedTimer took;
        took.start();
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), call_ms);
        // A pause longer than the call's time-out only checks the connection.
        BW_WAIT_FOR(data.size() == 1 || c->state == disconnected, 60000);
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(c->state, connected);
        QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("report_file"));
        // The text handed on keeps its element: 8 characters for the opening report tag and 9 for
        // the closing one make the 17. Other tests that receive a report add the same number.
        QCOMPARE(data.at(0).at(1).toString().size(), report.size() + 17);
        // The pieces alone keep the reply coming for longer than the call allows.
        QVERIFY2(took.elapsed() > c->scaled(call_ms), qPrintable(QString::number(took.elapsed())));
    }

    // The rate a reply must keep, on a clock twenty times faster: a call of
    // 20 s gives windows of 1 s and the checking state's 30 s last 1.5 s. The
    // reply comes in pieces at a steady interval, with at most one stall. A
    // silence of over a quarter of the time-out after 4 KB is a pause; any
    // other silence counts toward the window, and a window short of 4 KB ends
    // the reply at its next byte.
    void reply_rate_in_windows_data()
    {
        QTest::addColumn<int>("piece_bytes");
        QTest::addColumn<int>("interval_ms");       // between pieces; a window is 1000 ms
        QTest::addColumn<int>("pieces");            // the whole reply on the wire
        QTest::addColumn<int>("stall_after");       // pieces before a stall; 0: none
        QTest::addColumn<int>("stall_ms");
        QTest::addColumn<int>("cut_from_ms");       // 0: the reply completes
        QTest::addColumn<int>("cut_within_ms");
        QTest::addColumn<int>("burst_bytes");       // > 0: the first piece, before the others
        // Ten pieces of 512 bytes make 5120 in a window, above the 4096 asked for, so all 50
        // pieces come through.
        QTest::newRow("5 KB a window, over five windows") << 512 << 100 << 50 << 0 << 0 << 0 << 0 << 0;
        // Ten pieces of 300 bytes make 3000 and fall short, so the first window already ends the
        // reply.
        QTest::newRow("3 KB a window: cut at the first window's end") << 300 << 100 << 60 << 0 << 0 << 900 << 1500 << 0;
        // Ten pieces make 3900, just short, but the first piece needs no wait. The first window
        // may therefore hold eleven, 4290 bytes, and pass; the second then falls short, which is
        // why the upper limit lies beyond two windows.
        QTest::newRow("3.9 KB a window: cut within two windows") << 390 << 100 << 60 << 0 << 0 << 900 << 2500 << 0;
        // 2.2 time-outs: the call's time-out and 24 of the 30 s that checking allows.
        QTest::newRow("a stall of 2.2 time-outs in a fast reply") << 8192 << 100 << 20 << 10 << 2200 << 0 << 0 << 0;
        // The window is short when the stall begins, half-way through the second.
        QTest::newRow("a slow reply stalls 2.2 time-outs half-way through a window")
            << 512 << 100 << 40 << 15 << 2200 << 0 << 0 << 0;
        // A pause needs a quarter of the time-out, not more: the second window
        // holds 3.5 KB besides the stall.
        QTest::newRow("5 KB a window stalls 0.45 time-outs half-way through a window")
            << 512 << 100 << 40 << 15 << 450 << 0 << 0 << 0;
        // Ten and seven times the rate asked for, then silent for 19 s of a 20 s
        // time-out, early in a window: a window that holds the silence brings
        // too little to pass on its own.
        QTest::newRow("2 KB/s, silent for 0.95 of the time-out") << 1000 << 25 << 80 << 42 << 950 << 0 << 0 << 0;
        // The silence starts after 42 pieces of 25 ms, at 1050 ms, so the second window holds
        // about two pieces, 1500 bytes, before it. Counted as ordinary time that window would
        // fail; the reply survives because the silence follows more than 4 KB and counts as a
        // pause.
        QTest::newRow("1.5 KB/s, silent for 0.95 of the time-out") << 750 << 25 << 80 << 42 << 950 << 0 << 0 << 0;
        // Each burst brings far more than 4 KB, so the silence after it earns a pause of its own,
        // however often that happens.
        QTest::newRow("64 KB bursts every 1.3 time-outs") << 65536 << 1300 << 3 << 0 << 0 << 0 << 0 << 0;
        // A server busy before its first kilobytes: the first silence that
        // reaches the time-out pauses the window, whatever came before it.
        // The rate after it is well above the floor, so that a loaded
        // machine's late timers do not bring a window under it.
        QTest::newRow("512 B, then 1.3 time-outs of silence, then 20 KB a window")
            << 512 << 25 << 30 << 1 << 1300 << 0 << 0 << 0;
        // A little just after each time-out, for as long as the server likes:
        // the first silence pauses, the second cuts.
        QTest::newRow("64 B every 1.05 time-outs: cut at its second silence") << 64 << 1050 << 16 << 0 << 0 << 2000
                                                                             << 2800 << 0;
        // The pieces come at 0, 1500 and 3000 ms. The first silence reaches the time-out and is
        // forgiven; by the second only 2 KB have come, too little to earn another pause. The byte
        // at 3000 ms then ends the reply, which gives the limits of 2900 and 3700.
        QTest::newRow("1 KB bursts with 1.5 time-outs of silence: cut at the second silence")
            << 1024 << 1500 << 4 << 0 << 0 << 2900 << 3700 << 0;
        // One pause after the burst; the trickle after it must earn its own.
        QTest::newRow("8 KB, then 64 B every 0.3 time-outs: cut in the second window")
            << 64 << 300 << 20 << 0 << 0 << 2300 << 3000 << 8192;
    }

    void reply_rate_in_windows()
    {
        QFETCH(int, piece_bytes);
        QFETCH(int, interval_ms);
        QFETCH(int, pieces);
        QFETCH(int, stall_after);
        QFETCH(int, stall_ms);
        QFETCH(int, cut_from_ms);
        QFETCH(int, cut_within_ms);
        QFETCH(int, burst_bytes);
        auto c = make();
        c->scale = 0.05;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // The rows are written in milliseconds for windows of exactly one second. If the scaling
        // changed, their limits would mean something else, so the test stops here first.
        QCOMPARE(c->scaled(20000), 1000);
        // The size the row describes, for example 512 * 50 = 25600 bytes. The first guess for the
        // report is then 25600 / 16 * 9 = 14400 letters, which is a little too many because the
        // tags and the header also take room.
        const qint64 wire_bytes = qint64(piece_bytes) * pieces + burst_bytes;
        QString report(int(wire_bytes / 16 * 9), QLatin1Char('r'));
        QString message;
        // Shortens the report until the framed message fits the planned size, so that it does not
        // need more pieces than the row says. A letter costs a little under two bytes, so dropping
        // half the excess removes most of it, and the added 1 makes sure a round with an excess of
        // one byte still shortens the text.
        for (;;)
        {
            message = QStringLiteral("<cmd>ed_report_request</cmd><report>") + report + QStringLiteral("</report>");
            const int framed = server->frame(bw_test_reply::message(message), server->last_session().session_id).size();
            if (framed <= wire_bytes)
                break;
            report.chop(int((framed - wire_bytes) / 2 + 1));
        }
        QVERIFY(report.size() > 0);
        bw_test_reply reply = bw_test_reply::message(message);
        reply.dribble_bytes = piece_bytes;
        reply.dribble_interval_ms = interval_ms;
        reply.dribble_first_bytes = burst_bytes;
        if (stall_after > 0)
        {
            // The stall is placed by bytes, not by time: 512 * 15 = 7680 bytes are out after about
            // 1500 ms, which is half-way through the second window. A burst in front would shift
            // this point, and no row uses both.
            reply.pause_after_bytes = qint64(piece_bytes) * stall_after;
            reply.pause_ms = stall_ms;
        }
        server->queue_reply(QStringLiteral("editor_probe"), reply);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QElapsedTimer took;
        // Started before the request goes out, so the measured time includes the way to the server
        // and back as well as the reply.
        took.start();
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR(data.size() == 1 || c->state == disconnected, 40000);
        const qint64 elapsed = took.elapsed();
        if (cut_within_ms == 0)
        {
            QCOMPARE(warnings.size(), 0);
            QCOMPARE(c->state, connected);
            QCOMPARE(data.at(0).at(0).toString(), QStringLiteral("report_file"));
            QCOMPARE(data.at(0).at(1).toString().size(), report.size() + 17);
            // Never sooner than the server sends it.
            const qint64 paced = qint64(pieces - 1) * interval_ms + stall_ms;
            // The first piece needs no wait, hence one interval fewer than pieces. With 20 pieces
            // 100 ms apart and a stall of 2200 ms that is 4100 ms, and a tenth is allowed for
            // timers that fire early, so at least 3690. A faster reply would mean the row's pacing
            // had not been applied and nothing was tested.
            QVERIFY2(elapsed >= paced * 9 / 10, qPrintable(QString::number(elapsed)));
            return;
        }
        QCOMPARE(c->state, disconnected);
        QVERIFY(data.isEmpty());
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("lost_contact_warning"), QStringLiteral(" ")));
        // Not before the window's end (a coarse timer may end it a few per cent early).
        QVERIFY2(elapsed >= cut_from_ms && elapsed < cut_within_ms, qPrintable(QString::number(elapsed)));
    }

    // A server busy before its first kilobytes, twice on one connection: each
    // reply has its own first long silence, so the second reply's pause is
    // not taken as the trickle of a reply that already paused (the clock is
    // twenty times faster, as above).
    void second_reply_takes_its_own_long_pause()
    {
        auto c = make();
        c->scale = 0.05;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // Kept so that the end of the test can prove that both replies came over the same line.
        // With a new line for the second one, a pause remembered from the first could not have
        // been carried over.
        const int first_connection = server->requests().last().connection;
        for (int round = 1; round <= 2; ++round)
        {
            const QString report(12000, QLatin1Char('r'));
            bw_test_reply reply = bw_test_reply::message(QStringLiteral("<cmd>ed_report_request</cmd><report>") + report
                                                         + QStringLiteral("</report>"));
            reply.dribble_bytes = 512;
            reply.dribble_interval_ms = 25;
            // After the first 512 bytes the reply has not earned a pause by its size, so the 1300
            // ms are forgiven only as the reply's first long silence. The rest then comes at 20 KB
            // a window, well above the limit.
            reply.pause_after_bytes = 512;
            reply.pause_ms = 1300;     // 1.3 time-outs
            server->queue_reply(QStringLiteral("editor_probe"), reply);
            // New spies for each round, so the counts start from zero and the wait for one data
            // signal means this round's reply.
            QSignalSpy warnings(c.get(), &bw_connect::warning_message);
            QSignalSpy data(c.get(), &bw_connect::data_available_signal);
            c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
            BW_WAIT_FOR(data.size() == 1 || c->state == disconnected, 40000);
            QVERIFY2(warnings.isEmpty(), qPrintable(QStringLiteral("reply %1: ").arg(round) + warnings.value(0).value(0).toString()));
            QCOMPARE(c->state, connected);
            QCOMPARE(data.at(0).at(1).toString().size(), report.size() + 17);
        }
        QCOMPARE(server->requests().last().connection, first_connection);
    }

    void disconnect_while_connecting()
    {
        server->set_silent(true);
        auto c = make();
        c->change_state(8);
        QCOMPARE(c->state, connecting);
        // Without a session there is nothing to log off from, so the state goes straight to
        // disconnected and does not pass through the in-between state that log_off() checks.
        c->change_state(6);
        QCOMPARE(c->state, disconnected);
        // Gives a log-off sent by mistake the time to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(server->count(QStringLiteral("log_off")), 0);
    }

    void remote_close_then_resend()
    {
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        const int first_connection = server->requests().last().connection;
        server->close_connections();
        // The close has to have reached the connection's own socket before the next send;
        // otherwise the probe could still be written to the old line. With no request waiting, the
        // state stays connected.
        BW_WAIT_FOR(c->socket->state() == QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(c->state, connected);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR((server->count(QStringLiteral("editor_probe"))) == (1), 5000);
        const bw_test_request probe = server->requests_for(QStringLiteral("editor_probe")).first();
        // The probe came over a new line but under the old session id and keys. The session
        // belongs to the log-on, not to the socket, so a closed line is opened again without
        // logging on a second time.
        QVERIFY(probe.connection != first_connection);
        QCOMPARE(probe.keys, bw_test_keys::session_keys);
        QCOMPARE(probe.session_id, server->last_session().session_id);
        QCOMPARE(c->state, connected);
    }

    void close_while_a_request_waits_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("part_of_the_answer");
        // In these rows a second command is sent from within the notice that the line is closing.
        // They cover both a held save and a held list request.
        QTest::addColumn<bool>("sent_as_it_closes");
        QTest::newRow("status request held") << "send_status_info" << false << false;
        QTest::newRow("list request held") << "editor_find_users" << false << false;
        QTest::newRow("list request, part of its answer come") << "editor_find_users" << true << false;
        QTest::newRow("stay-alive held") << "stay_alive" << false << false;
        QTest::newRow("save held, another sent as the line closes") << "editor_users_change" << false << true;
        QTest::newRow("list request held, a save sent as the line closes") << "editor_find_users" << false << true;
    }

    // The server holds a request, then closes the line: its answer can never
    // come, and the person is told at once (on the real clock: the call's
    // time-out and the 30 s after it would be 50 s). Also when whoever is
    // told the line is closing sends at once, as a page's save question
    // does: that opens no other line over the lost answer.
    void close_while_a_request_waits()
    {
        QFETCH(QString, command);
        QFETCH(bool, part_of_the_answer);
        QFETCH(bool, sent_as_it_closes);
        auto c = make();
        c->scale = 1.0;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        // Nothing may be left over from the log-on when the request is held back, or the later
        // checks of the server's idleness and of the buffer could be met by older traffic.
        BW_WAIT_FOR(server->idle() && c->reply_buffer.isEmpty(), 5000);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        bw_test_reply held = bw_test_reply::none();
        if (part_of_the_answer)
        {
            // The cut after 120 bytes falls inside the reply and the socket stays open, so part of
            // an answer lies in the buffer when the line is closed later on.
            held = bw_test_reply::message(QStringLiteral("<cmd>db_change_data</cmd><rows>") + QString(300, QLatin1Char('r'))
                                          + QStringLiteral("</rows>"));
            held.cut_after_bytes = 120;
            held.close_at_cut = false;
        }
        server->queue_reply(command, held);
        c->send(QStringLiteral("<cmd>") + command + QStringLiteral("</cmd>"), 20000);
        // Waits until the server has taken the request and has nothing left to send. From here on
        // the connection is waiting for an answer that the server holds back.
        BW_WAIT_FOR(server->count(command) == 1 && server->idle(), 5000);
        if (part_of_the_answer)
            BW_WAIT_FOR(!c->reply_buffer.isEmpty(), 5000);
        int sent_on_close = 0;
        if (sent_as_it_closes)
            connect(c.get(), &bw_connect::connection_update, this, [&]() {
                // Picks the moment at which the connection still counts itself as connected while
                // its socket is already going down. The counter lets this happen once, since the
                // send made here may itself bring about another update.
                if (c->state == connected && c->socket && c->socket->state() != QAbstractSocket::ConnectedState
                    && sent_on_close == 0)
                {
                    ++sent_on_close;
                    c->send(QStringLiteral("<cmd>editor_users_change</cmd><u>u-1</u>"), 20000);
                }
            });
        // The number of lines accepted so far. It has to be unchanged at the end, which shows that
        // the command sent during the close did not make the connection open a new line.
        const int lines = server->connections_accepted();
        server->close_connections();
        BW_WAIT_FOR((c->state) == (disconnected), 2000);
        QCOMPARE(server->connections_accepted(), lines);
        QCOMPARE(warnings.size(), 1);
        // A closed line has its own text, different from the lost-contact text that the timers
        // give. The comparison therefore also shows which of the two paths ended the connection.
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("connection_lost_warning")));
        QCOMPARE(data.size(), 0);
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        QVERIFY(c->button_enabled);
    }

    // A request answered, a push after it: nothing waits, and a close
    // changes nothing until the next request opens the line again.
    void close_after_the_answer_and_a_push()
    {
        auto c = make();
        c->scale = 1.0;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        c->send(QStringLiteral("<cmd>send_status_info</cmd>"), 20000);
        // The answer must be in before the push goes out. The second data signal is then the
        // pushed message, which answers no request and must not leave the connection waiting for
        // one.
        BW_WAIT_FOR(data.size() == 1, 5000);
        QVERIFY(server->push(QStringLiteral("<cmd>db_user_log_on</cmd><u>u-1</u>")));
        BW_WAIT_FOR(data.size() == 2, 5000);
        server->close_connections();
        BW_WAIT_FOR(c->socket->state() == QAbstractSocket::UnconnectedState, 5000);
        // Leaves time for a wrong reaction to the close to show itself, as a warning or a change
        // of state.
        QTest::qWait(200);
        QCOMPARE(c->state, connected);
        QCOMPARE(warnings.size(), 0);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR((server->count(QStringLiteral("editor_probe"))) == (1), 5000);
        QCOMPARE(c->state, connected);
    }

    void bytes_after_an_answer_data()
    {
        // The second row has the shape of the end of a chunked HTTP body: a line end, a zero
        // length and an empty line. Neither row holds the start of a message.
        QTest::addColumn<QByteArray>("after_end");
        QTest::newRow("a line end") << QByteArray("\r\n");
        QTest::newRow("a framing trailer") << QByteArray("\r\n0\r\n\r\n");
    }

    // A server that writes something after an answer's end marker, in the
    // same read: nothing of ours waits for it, so no time-out runs, the
    // connection is never checked and the quiet after it loses nothing.
    void bytes_after_an_answer()
    {
        QFETCH(QByteArray, after_end);
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        BW_WAIT_FOR(server->idle() && c->reply_buffer.isEmpty(), 5000);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        bool checked = false;
        // Noted at each change of state, because the connection could pass through checking and
        // come back. The state at the end of the test would not tell.
        connect(c.get(), &bw_connect::connection_changed, this, [&]() { checked = checked || c->state == checking_connection; });
        const QString session = server->last_session().session_id;
        // The answer is framed by hand and the extra bytes are joined to it, so both leave the
        // server in a single write.
        server->queue_reply(QStringLiteral("editor_probe"),
                            bw_test_reply::bytes(server->frame(bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>")), session)
                                                 + after_end));
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR(server->count(QStringLiteral("editor_probe")) == 1 && server->idle(), 5000);
        // The call's time-out and the 30 s after it, twice over, on the scaled clock.
        QTest::qWait(1000);
        QCOMPARE(warnings.size(), 0);
        QCOMPARE(c->state, connected);
        QVERIFY(!checked);
    }

    void commands_queued_while_connecting_go_in_order()
    {
        auto c = make();
        c->change_state(8);
        // Both commands are given while the log-on is still on its way and have no session keys
        // yet, so the connection has to keep them until the reply has come.
        c->send(QStringLiteral("<cmd>early_one</cmd>"), 20000);
        c->send(QStringLiteral("<cmd>early_two</cmd>"), 20000);
        BW_WAIT_FOR((c->state) == (connected), 5000);
        // The download request comes after the held commands, so once it has arrived the first
        // three entries are complete. mid() then leaves the download out of the comparison.
        BW_WAIT_FOR(server->count(QStringLiteral("send_whole_database")) == 1, 5000);
        const QStringList commands = server->commands();
        QCOMPARE(commands.mid(0, 3), (QStringList{QStringLiteral("database_log_on"), QStringLiteral("early_one"),
                                                   QStringLiteral("early_two")}));
    }

    void faults_while_connecting_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("silence") << "silence";
        QTest::newRow("remote close") << "close";
        QTest::newRow("truncated and closed") << "truncated";
        QTest::newRow("truncated, socket open") << "truncated_open";
        QTest::newRow("connections dropped") << "drop";
        QTest::newRow("no end marker") << "no_end";
    }

    void faults_while_connecting()
    {
        QFETCH(QString, fault);
        // The reply the faults are applied to. The rows for silence, a remote close and dropped
        // connections do not use it and set up the server directly.
        bw_test_reply reply = bw_test_reply::message(QStringLiteral("<cmd>log_on_successful</cmd>"));
        if (fault == QLatin1String("silence"))
            server->queue_reply(QStringLiteral("database_log_on"), bw_test_reply::none());
        else if (fault == QLatin1String("close"))
            server->queue_reply(QStringLiteral("database_log_on"), bw_test_reply::close_connection());
        else if (fault == QLatin1String("drop"))
            server->set_drop_connections(true);
        else if (fault == QLatin1String("no_end"))
        {
            reply.end_marker = false;
            // Without an end marker the message waits; nothing is handled.
            reply.messages.first().text = QStringLiteral("<cmd>log_on_successful</cmd><user_type>5</user_type>");
            server->queue_reply(QStringLiteral("database_log_on"), reply);
        }
        else
        {
            // The cut after 40 bytes leaves the reply unfinished. The two rows differ only in
            // whether the line is closed there, so one ends by the close and the other by the
            // time-out.
            reply.cut_after_bytes = 40;
            reply.close_at_cut = fault == QLatin1String("truncated");
            server->queue_reply(QStringLiteral("database_log_on"), reply);
        }
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->change_state(8);
        BW_WAIT_FOR((c->state) == (disconnected), 10000);
        // Whatever went wrong, the person gets a single warning with the same text. A close
        // followed by a time-out must not report the same failed log-on twice.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("failed_to_connect_warning"), QStringLiteral(" ")));
        QCOMPARE(c->button_text, text_of(QStringLiteral("connect_label")));
        QVERIFY(c->button_enabled);
    }

    void faults_while_connected_data()
    {
        // The end state is 6 for disconnected and 8 for connected. A message that cannot be
        // deciphered or read is dropped and leaves the connection up; silence and a close in the
        // middle of a reply end it.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("end_state");
        QTest::newRow("silence") << "silence" << 6;
        QTest::newRow("cut, socket open") << "cut_open" << 8;
        QTest::newRow("garbage") << "garbage" << 8;
        QTest::newRow("bad base64") << "bad_base64" << 8;
        QTest::newRow("default keys") << "default_keys" << 8;
        QTest::newRow("other keys") << "other_keys" << 8;
        QTest::newRow("close between messages") << "close_between" << 6;
        QTest::newRow("dribbled") << "dribble" << 8;
    }

    void faults_while_connected()
    {
        QFETCH(QString, fault);
        QFETCH(int, end_state);
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // Two messages in one reply, so the dribbled row has to deliver two data signals, and the
        // row that closes between them can show that a single whole message is not handled on its
        // own.
        bw_test_reply reply = bw_test_reply::of({QStringLiteral("<cmd>db_user_log_on</cmd><n>1</n>"),
                                                 QStringLiteral("<cmd>db_user_log_on</cmd><n>2</n>")});
        if (fault == QLatin1String("silence"))
            reply = bw_test_reply::none();
        else if (fault == QLatin1String("cut_open"))
        {
            reply.cut_after_bytes = 30;
            reply.close_at_cut = false;
        }
        else if (fault == QLatin1String("close_between"))
            reply.cut_after_messages = 1;
        else if (fault == QLatin1String("dribble"))
        {
            // Seven bytes at a time split the tags, the enciphered text and the end marker across
            // reads, so the reply has to be put together again before it is searched.
            reply.dribble_bytes = 7;
            reply.dribble_interval_ms = 1;
        }
        else
        {
            // These rows send one message in a damaged form inside an otherwise normal reply. What
            // is tested is the reading of the message, not the end of the reply.
            const bw_test_form form = fault == QLatin1String("garbage")        ? bw_test_form::garbage
                                      : fault == QLatin1String("bad_base64")   ? bw_test_form::bad_base64
                                      : fault == QLatin1String("default_keys") ? bw_test_form::default_keys
                                                                               : bw_test_form::other_keys;
            reply = bw_test_reply::of({bw_test_message(QStringLiteral("<cmd>db_user_log_on</cmd><n>1</n>"), form)});
        }
        server->queue_reply(QStringLiteral("editor_probe"), reply);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        if (fault == QLatin1String("close_between"))
        {
            // The first message came whole but its reply never ended, and
            // the line it was to come on is gone: nothing is handled, and
            // the person is told at once, not after the call's time-out.
            BW_WAIT_FOR((c->state) == (disconnected), 2000);
            QCOMPARE(data.size(), 0);
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("connection_lost_warning")));
            return;
        }
        if (end_state == 6)
        {
            BW_WAIT_FOR((c->state) == (disconnected), 10000);
            QCOMPARE(warnings.size(), 1);
            QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("lost_contact_warning"), QStringLiteral(" ")));
            return;
        }
        if (fault == QLatin1String("dribble"))
        {
            BW_WAIT_FOR((data.size()) == (2), 5000);
        }
        else
        {
            // Long enough for a short reply to arrive, but shorter than the 200 ms a 20 s call has
            // on the test clock. In the cut row a longer wait would let the time-out run out, and
            // the state would no longer be connected.
            QTest::qWait(100);
            QCOMPARE(data.size(), 0);
        }
        QCOMPARE(int(c->state), end_state);
        QCOMPARE(warnings.size(), 0);
    }

    void pushed_messages_and_large_replies()
    {
        auto c = make();
        // Six megabytes may take longer than a scaled call's 200 ms to come
        // in on a loaded machine (the tests run side by side): real time-outs.
        c->scale = 1.0;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // Nothing was asked for here: the server speaks first on the open line, and the message
        // must be handled just like an answer.
        QVERIFY(server->push(QStringLiteral("<cmd>db_user_log_on</cmd><u>u-1</u>")));
        BW_WAIT_FOR((data.size()) == (1), 5000);
        QCOMPARE(data.at(0).at(1).toString(), QStringLiteral("<u>u-1</u>"));
        // Six million letters and more grow to about 10.7 MB on the wire, so the reply is bound to
        // arrive in many reads.
        const QString big = QString(6 * 1024 * 1024, QLatin1Char('r'));
        QVERIFY(server->push(QStringLiteral("<cmd>ed_report_request</cmd><report>") + big + QStringLiteral("</report>")));
        BW_WAIT_FOR((data.size()) == (2), 20000);
        QCOMPARE(data.at(1).at(0).toString(), QStringLiteral("report_file"));
        QCOMPARE(data.at(1).at(1).toString().size(), big.size() + 17);
        QCOMPARE(c->state, connected);
    }

    void connection_refused()
    {
        // Built by hand, because make() would point the connection at the running server. Nothing
        // listens on the unused port, so the attempt is turned away at once and gets its own
        // warning, without waiting for a time-out.
        test_connect c(server_record(bw_test_server::unused_port()), fresh_folder(QStringLiteral("refused")), strings);
        QSignalSpy warnings(&c, &bw_connect::warning_message);
        c.change_state(8);
        BW_WAIT_FOR((c.state) == (disconnected), 5000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("address_found_service_not_found")));
    }

    void host_not_found_data()
    {
        QTest::addColumn<bool>("logged_on");
        QTest::addColumn<QString>("key");
        QTest::newRow("while connecting") << false << "address_not_found_warning";
        QTest::newRow("while connected") << true << "connection_lost_warning";
    }

    // Never asks DNS: the socket's error is handed to the connection directly.
    void host_not_found()
    {
        QFETCH(bool, logged_on);
        QFETCH(QString, key);
        auto c = make();
        if (logged_on)
            log_on(c.get());
        else
        {
            // A silent server keeps the connection in the connecting state, so the error arrives
            // before any log-on reply can.
            server->set_silent(true);
            c->change_state(8);
        }
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // The call goes by the slot's name, so renaming the slot or changing its argument makes it
        // fail at run time, which the check catches. Both objects live in one thread, so the slot
        // runs before the call returns and the state can be compared on the next line.
        QVERIFY(QMetaObject::invokeMethod(c.get(), "socket_error",
                                          Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::HostNotFoundError)));
        QCOMPARE(c->state, disconnected);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(key));
        // A log-off would need the line that has just been reported as gone, so none may follow
        // even after a short wait.
        QTest::qWait(30);
        QCOMPARE(server->count(QStringLiteral("log_off")), 0);
    }

    void log_on_guards()
    {
        // No password: the details are asked for, nothing is sent.
        test_connect no_password(QStringLiteral("<connection_name>Test server</connection_name><address>127.0.0.1</address>"
                                                "<port>%1</port><username>a</username>")
                                     .arg(server->port()),
                                 fresh_folder(QStringLiteral("guards")), strings, 3);
        QSignalSpy details(&no_password, &bw_connect::need_log_on_details);
        no_password.change_state(8);
        QCOMPARE(details.size(), 1);
        // The number given to the constructor comes back with the signal, so whoever listens can
        // tell which connection wants its details.
        QCOMPARE(details.at(0).at(0).toInt(), 3);
        QCOMPARE(no_password.state, disconnected);

        // Another connection is live on this address; a longer one that merely starts the same does not count.
        auto c = make();
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        QSignalSpy changed(c.get(), &bw_connect::connection_changed);
        // The list holds addresses separated by blanks, and the connection's own address is its
        // second entry. The log-on is turned down before the state changes at all, which the empty
        // list of changes below confirms.
        c->live_connections = QStringLiteral("10.0.0.1 127.0.0.1");
        c->change_state(8);
        QCOMPARE(c->state, disconnected);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 text_of(QStringLiteral("single_connection_only_warning")) + QStringLiteral("127.0.0.1"));
        QCOMPARE(changed.size(), 0);
        c->live_connections = QStringLiteral("127.0.0.10 127.0.0.1.5");
        log_on(c.get());

        // Addresses that could break a header line never reach one.
        test_connect spaced(server_record(server->port(), QString(), QStringLiteral("127.0.0.1\r\nX: y")),
                            fresh_folder(QStringLiteral("guards")), strings);
        QSignalSpy spaced_warnings(&spaced, &bw_connect::warning_message);
        // The line break in this address would end the Host line and begin a header of its own, so
        // the connection has to stop before it builds a request.
        spaced.change_state(8);
        QCOMPARE(spaced.state, disconnected);
        QCOMPARE(spaced_warnings.size(), 1);

        // An address that can name no local folder is refused the same way.
        test_connect slashed(server_record(server->port(), QString(), QStringLiteral("127.0.0.1/x")),
                             fresh_folder(QStringLiteral("guards")), strings);
        QSignalSpy slashed_warnings(&slashed, &bw_connect::warning_message);
        slashed.change_state(8);
        QCOMPARE(slashed.state, disconnected);
        QCOMPARE(slashed_warnings.size(), 1);
        QCOMPARE(slashed_warnings.at(0).at(0).toString(),
                 QStringLiteral("Test server - ") + text_of(QStringLiteral("address_invalid_warning"))
                     + QStringLiteral("127.0.0.1/x"));

        // Too short an address: nothing at all.
        test_connect short_address(server_record(server->port(), QString(), QStringLiteral("a.b")),
                                   fresh_folder(QStringLiteral("guards")), strings);
        QSignalSpy short_changed(&short_address, &bw_connect::connection_changed);
        short_address.change_state(8);
        QCOMPARE(short_address.state, disconnected);
        QCOMPARE(short_changed.size(), 0);
    }

    // The 300 s reply deadline passes while a reply is still coming in at a
    // rate that holds it: the reply was too slow. A silence that spans a
    // sleep is still the machine asleep.
    void deadline_passed_during_a_reply_data()
    {
        QTest::addColumn<bool>("flowing");
        QTest::newRow("bytes still coming: the server's reply was too slow") << true;
        QTest::newRow("a silence that spans a sleep: asleep") << false;
    }

    void deadline_passed_during_a_reply()
    {
        QFETCH(bool, flowing);
        auto c = make();
        c->scale = 0.05;
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        bw_test_reply reply = bw_test_reply::message(QStringLiteral("<cmd>ed_report_request</cmd><report>")
                                                     + QString(40000, QLatin1Char('r')) + QStringLiteral("</report>"));
        if (flowing)
        {
            // 512 bytes every 100 ms make 5120 in a window of one second, enough to keep the reply
            // alive. The 40000 letters need some 71 KB on the wire and so about 14 s, which leaves
            // the reply still running when the deadline is moved.
            reply.dribble_bytes = 512;
            reply.dribble_interval_ms = 100;
        }
        else
        {
            reply.cut_after_bytes = 200;
            reply.close_at_cut = false;
        }
        server->queue_reply(QStringLiteral("editor_probe"), reply);
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        c->send(QStringLiteral("<cmd>editor_probe</cmd>"), 20000);
        BW_WAIT_FOR(!c->reply_buffer.isEmpty(), 5000);
        // Two ways of getting past the 300 s. Moving the deadline back by 400 s leaves the clock
        // alone, as if the reply had really taken that long. Moving the clock forward by 400 s
        // makes the time jump, as it does after a sleep.
        if (flowing)
            c->reply_deadline = c->reply_deadline.addSecs(-400);
        else
            c->clock_offset = 400;
        BW_WAIT_FOR((c->state) == (disconnected), 5000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(),
                 warning(flowing ? QStringLiteral("reply_too_slow_warning") : QStringLiteral("machine_asleep_warning")));
    }

    void machine_asleep()
    {
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy warnings(c.get(), &bw_connect::warning_message);
        // No request is waiting here, so the jump has to be noticed by a timer that also runs
        // while the connection is idle. The 400 s lie beyond the 300 s limit.
        c->clock_offset = 400;
        BW_WAIT_FOR((c->state) == (disconnected), 5000);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), warning(QStringLiteral("machine_asleep_warning")));
        // The session is taken as lost after a sleep, so the connection ends without sending a
        // log-off.
        QTest::qWait(30);
        QCOMPARE(server->count(QStringLiteral("log_off")), 0);
    }

    void upload_in_parts()
    {
        auto c = make();
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QSignalSpy parts(c.get(), &bw_connect::upload_change);
        QSignalSpy data(c.get(), &bw_connect::data_available_signal);
        // The filling mixes plain letters with one character of two bytes and one of four in
        // UTF-8. A part may then end inside a character, and the server's text matches only if the
        // parts are joined before they are decoded.
        QString message = QStringLiteral("<cmd>editor_new_version</cmd><bwml>");
        while (message.size() < 5000)
            message += QStringLiteral("text \u00e9 ") + QString::fromUtf8("\xF0\x9F\x98\x80");
        message += QStringLiteral("</bwml>");
        // The negative second value makes this an upload in parts, where the other tests pass a
        // time-out in milliseconds.
        c->send(message, -1000);
        BW_WAIT_FOR((server->uploads().size()) == (1), 10000);
        QCOMPARE(server->uploads().first(), message);
        // Progress comes as one signal for each of a hundred parts, the last of them carrying 100.
        // Once the upload is complete the part number goes back to -1, which means that none is
        // under way.
        BW_WAIT_FOR((parts.size()) == (100), 5000);
        QCOMPARE(parts.last().at(0).toInt(), 100);
        BW_WAIT_FOR(!data.isEmpty() && data.last().at(0).toString() == QLatin1String("upload_complete"), 5000);
        QCOMPARE(c->upload_part, -1);
        QCOMPARE(server->protocol_errors(), QStringList());
    }

    void debug_mode_without_encryption()
    {
        // Both sides have to be switched over: the server here and the editor through the strings.
        // If only one were, neither could read the other.
        server->set_encryption(false);
        // The first element of a key counts, so the switch goes in front.
        auto c = make(QString(), QStringLiteral("<bw_use_editor_encryption>0</bw_use_editor_encryption>") + strings);
        QVERIFY(!c->encryption_on);
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(server->requests().first().keys, bw_test_keys::plain);
        // Without encryption the body is the bare message, with no random prefix in front, so it
        // can be compared whole.
        QCOMPARE(server->requests().first().body,
                 QByteArray("<cmd>database_log_on</cmd><username>alice</username><password>secret</password>"
                            "<host>127.0.0.1</host>"));
        // An upload goes whole, and nothing waits for parts.
        c->send(QStringLiteral("<cmd>editor_new_version</cmd><v>1</v>"), -1000);
        BW_WAIT_FOR((server->count(QStringLiteral("editor_new_version"))) == (1), 5000);
        QCOMPARE(c->upload_part, -1);
    }

    // Records the server sends back at log-on land only under their own id.
    void objects_returned_at_log_on()
    {
        auto c = make();
        const QString folder = c->local_data.local_folder;
        QVERIFY(!folder.isEmpty());
        // The settings file is written before the log-on, so the connection finds a local copy and
        // asks for the changes with sync_database instead of the whole database. The file is
        // enciphered under the default keys, the way the editor reads it.
        QDir().mkpath(folder);
        bw_encrypt cipher;
        cipher.initialize();
        bw_tag_record settings(QStringLiteral("<db_name>remote</db_name>") + QString(220, QLatin1Char('s')));
        settings.data = cipher.encrypt_text(settings.data);
        QVERIFY(settings.write_text_file(folder + QStringLiteral("db.bweset")));
        // Four cases in one reply. The first record carries the id it is announced under and is
        // kept. The second says u-9 inside an element named u-2. The third is announced as kind c
        // although its id has the form of a user. The last id holds a path.
        server->log_on().extra = QStringLiteral(
            "<ob><t>u</t><bwid>u-1</bwid></ob><u-1><bwid>u-1</bwid><first_name>Ok</first_name></u-1>"
            "<ob><t>u</t><bwid>u-2</bwid></ob><u-2><bwid>u-9</bwid><first_name>Other</first_name></u-2>"
            "<ob><t>c</t><bwid>u-3</bwid></ob><u-3><bwid>u-3</bwid></u-3>"
            "<ob><t>u</t><bwid>../u-4</bwid></ob>");
        log_on(c.get());
        if (QTest::currentTestFailed())
            return;
        BW_WAIT_FOR((server->count(QStringLiteral("sync_database"))) == (1), 5000);
        QVERIFY(c->users_table);
        QVERIFY(c->users_table->get_record(QStringLiteral("u-1")).contains(QLatin1String("Ok")));
        // The mismatched record must be filed neither under the id inside it nor, in the next
        // check, under the id it was announced with.
        QVERIFY(c->users_table->get_record(QStringLiteral("u-9")).isEmpty());
        QVERIFY(c->users_table->get_record(QStringLiteral("u-2")).isEmpty());
        QVERIFY(c->content_records_table->get_record(QStringLiteral("u-3")).isEmpty());
        QCOMPARE(c->local_data.db_name, QStringLiteral("remote"));
    }

    // The objects changed by the last session go with the log-on, once.
    void changed_objects_go_with_the_log_on_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("sent");
        // The start of the id decides the kind: u- gives u, ug- gives g, c- gives c, screen- gives
        // s and ac- gives a. The ids x-6 and plain match none of these and are left out, so seven
        // records lead to five entries.
        QTest::newRow("each kind") << QStringList{"u-1", "ug-2", "c-3", "screen-4", "ac-5", "x-6", "plain"} << 7
                                   << "u:u-1,g:ug-2,c:c-3,s:screen-4,a:ac-5";
        // Ids and records are paired by position. With two ids and one record the pairing cannot
        // be relied on, so nothing is sent, not even the first pair.
        QTest::newRow("lists of different lengths") << QStringList{"u-1", "c-3"} << 1 << "";
    }

    void changed_objects_go_with_the_log_on()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, records);
        QFETCH(QString, sent);
        const QString folder = fresh_folder(QStringLiteral("changed"));
        QString local;
        {
            // A connection made just to learn the name of its local folder. It is gone at the end
            // of the block, before the list is written, so the second connection is the one that
            // reads the file.
            test_connect probe(server_record(server->port()), folder, strings);
            local = probe.local_data.local_folder;
        }
        QStringList texts;
        for (int i = 0; i < records; ++i)
            texts << QStringLiteral("<bwid>%1</bwid><name>n%2</name><status>1</status>").arg(ids.value(i)).arg(i);
        bw_tag_record lists;
        lists.set_tag(QStringLiteral("changed_object_bwid_list"), ids.join(QLatin1Char(',')));
        // Writes the lists as the editor stores them: the ids joined by commas, the records by a
        // marker of their own, since a record's text could hold a comma.
        lists.set_tag(QStringLiteral("changed_object_list"), texts.join(QStringLiteral("bw_5768object_splitter")));
        bw_encrypt cipher;
        cipher.initialize();
        QDir().mkpath(local);
        QVERIFY(bw_tag_record(cipher.encrypt_text(lists.data)).write_text_file(local + QStringLiteral("id_list.bwc")));

        test_connect c(server_record(server->port()), folder, strings);
        // The lists are read while the connection is being made, well before the log-on that sends
        // them.
        QCOMPARE(c.local_data.changed_object_bwid_list, ids);
        log_on(&c);
        if (QTest::currentTestFailed())
            return;
        // The file and the list in memory are both gone after the log-on. If either were left, the
        // same objects would be sent again at the next one.
        QVERIFY(!QFile::exists(local + QStringLiteral("id_list.bwc")));
        QVERIFY(c.local_data.changed_object_bwid_list.isEmpty());
        const bw_tag_record obs(server->requests().first().get(QStringLiteral("obs_to_check")));
        QStringList seen;
        qint64 position = 0;
        // Goes through the entries one after another. read_tag_at() moves the position past the
        // entry it returns, and an empty result ends the loop.
        for (;;)
        {
            const bw_tag_record ob(obs.read_tag_at(position, QStringLiteral("ob")));
            if (ob.is_empty())
                break;
            const QString id = ob.get_tag(QStringLiteral("bwid"));
            seen << ob.get_tag(QStringLiteral("t")) + QLatin1Char(':') + id;
            // The size is the number of characters in the record's text. It is looked up through
            // the id, because entries left out would shift a count by position.
            QCOMPARE(ob.get_tag(QStringLiteral("size")), QString::number(texts.at(ids.indexOf(id)).size()));
            QVERIFY(!ob.get_tag(QStringLiteral("total")).isEmpty());
            // The s_total element belongs to the screen kind alone: it must be filled in for s and
            // missing or empty for the others.
            QCOMPARE(ob.get_tag(QStringLiteral("s_total")).isEmpty(), ob.get_tag(QStringLiteral("t")) != QLatin1String("s"));
        }
        QCOMPARE(seen.join(QLatin1Char(',')), sent);
        // With nothing to send, the element itself is left out of the log-on instead of being sent
        // empty.
        QCOMPARE(server->requests().first().message.contains(QLatin1String("<obs_to_check>")), !sent.isEmpty());

        // Off and on again within the run: the lists went with the first log-on only.
        c.change_state(6);
        BW_WAIT_FOR(c.state == disconnected, 5000);
        // Forgets the requests of the first log-on, so that first() below is the second one.
        server->clear_records();
        log_on(&c);
        QVERIFY(!server->requests().first().message.contains(QLatin1String("obs_to_check")));
    }

    void old_local_copy_is_cleared_data()
    {
        QTest::addColumn<QString>("oldest");
        QTest::addColumn<QString>("asked");
        // A full date of fourteen digits, far in the future, is newer than anything held locally,
        // so the local copy is dropped and the whole database is asked for. With one digit fewer
        // the value is not taken as a date; the copy stays and only the changes are asked for.
        QTest::newRow("newer than the local log") << "20990101000000" << "send_whole_database";
        QTest::newRow("thirteen characters") << "2099010100000" << "sync_database";
    }

    void old_local_copy_is_cleared()
    {
        QFETCH(QString, oldest);
        QFETCH(QString, asked);
        auto c = make();
        const QString folder = c->local_data.local_folder;
        QDir().mkpath(folder);
        bw_encrypt cipher;
        cipher.initialize();
        bw_tag_record settings(cipher.encrypt_text(QString(250, QLatin1Char('s'))));
        // This file is what makes the connection believe it has a local copy. Without it the whole
        // database would be asked for in both rows, and the second one would fail.
        QVERIFY(settings.write_text_file(folder + QStringLiteral("db.bweset")));
        server->log_on().db_oldest_sync_date = oldest;
        log_on(c.get());
        BW_WAIT_FOR((server->count(asked)) == (1), 5000);
        // The two kinds of download exclude each other, so the sum shows that the other one was
        // not asked for as well.
        QCOMPARE(server->count(QStringLiteral("sync_database")) + server->count(QStringLiteral("send_whole_database")), 1);
    }
};

// Supplies main() with an application object, which the sockets and timers need for their events,
// and runs the private slots as tests. The class is declared in this source file, so the moc
// output has to be included below it.
QTEST_MAIN(tst_connect_wire)
#include "tst_connect_wire.moc"
