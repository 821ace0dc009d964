// The preview port over loopback sockets: reply bytes, framing across reads
// and connections, the build link beside HTTP, methods, caps, Host and Origin,
// hostile targets.
#include "preview_http_test_kit.h"

#include "bw_build_token.h"
#include "bw_encrypt.h"
#include "bw_http_request_parser.h"
#include "bw_local_envelope.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <memory>
#include <vector>

// Runs the preview server and its clients in one thread over loopback sockets, so each wait for a
// client also lets the server work. init() gives every test row a new owner, server, token and set
// of served files, and cleanup() takes them down. Clients write raw bytes, either HTTP requests or
// enveloped build messages, and the tests check the replies, the messages and run state that reach
// the owner, the editor log, and which connections stay open. The limits are tried by shortening
// the server's times or by opening more connections than it admits. Tests that change a value read
// when listening must listen again, and then use the new port and set the token again if they send
// build messages.
class tst_bw_preview_http : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exact_reply_bytes_data();
    void exact_reply_bytes();
    void root_is_the_start_page();
    void misses_and_the_log();
    void request_cuts_data();
    void request_cuts();
    void interleaved_connections();
    void build_link_beside_http();
    void build_messages_need_token_and_a_build();
    void build_message_split_and_reentered();
    void garbage_is_closed_data();
    void garbage_is_closed();
    void other_methods_data();
    void other_methods();
    void closing_requests_data();
    void closing_requests();
    void host_and_origin_data();
    void host_and_origin();
    void hostile_targets_data();
    void hostile_targets();
    void body_caps();
    void silent_connections_give_way();
    void newcomers_wait_for_the_first_moments();
    void connections_opened_at_once();
    void link_without_token_buffers_little();
    void links_without_token_give_way_and_time_out();
    void request_deadline_from_first_byte();
    void http_slots_apart_from_links();
    void body_memory_cap();
    void cross_site_start_page_data();
    void cross_site_start_page();
    void idle_http_closed_build_link_kept();
    void large_replies_go_in_pieces();
    void closing_connections_count_and_end();
    void slow_steady_reader_gets_the_whole_reply();
    void made_replies_are_capped();
    void proven_peers_outlive_the_unproven_deadline();

private:
    // The server holds a reference to the owner and has editor as its parent. It is not deleted by
    // itself: it goes with editor, which therefore has to go before the owner.
    test_owner* owner = nullptr;
    test_preview* preview = nullptr;
    QObject* editor = nullptr;
    bw_encrypt cipher;
    QString token;

    // Builds a GET whose Host names the server's current port, since another port would be refused
    // with 421. Lines passed in extra must each end in a line break of their own; the last one
    // written here ends the head.
    QByteArray get(const QByteArray& path, const QByteArray& extra = QByteArray()) const
    {
        return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(preview->port()) + "\r\n" + extra +
               "\r\n";
    }
    // Content-Length is taken from the body, so a test can size a body to the byte. The form field
    // cmd in the body names the page wanted, as the rows with cmd=noext show, whatever the path
    // says.
    QByteArray post(const QByteArray& body, const QByteArray& extra = QByteArray()) const
    {
        return "POST /end_exam.html HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(preview->port()) +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
    }
    QByteArray envelope(const QString& text)
    {
        return bw_local_envelope::wrap(cipher, text);
    }
};

// The cipher is set up once and shared by all tests, while everything else is made anew in init().
void tst_bw_preview_http::initTestCase()
{
    cipher.initialize();
}

void tst_bw_preview_http::init()
{
    // The tests search the whole log for a phrase, so lines left by an earlier test would let a
    // later one pass wrongly.
    clear_editor_log();
    editor = new QObject;
    owner = new test_owner;
    owner->texts_record.data = QStringLiteral("<ob_results_text><no_answer>No answer</no_answer></ob_results_text>");
    preview = new test_preview(editor, *owner);
    // Port 0 lets the system pick a free port, which the tests then read from port(). This way
    // test programs running side by side do not collide.
    QVERIFY(preview->listen(0));
    token = bw_build_token::make();
    preview->set_build_token(token);
    // Names and contents are paired by position: the third name, /data.xyz, belongs to the third
    // content, xyz. Names are kept decoded, so the one with a blank is asked for as /a%20b.html.
    preview->set_served_files(
        {QStringLiteral("/index.html"), QStringLiteral("/style.css"), QStringLiteral("/data.xyz"), QStringLiteral("/noext"),
         QStringLiteral("/a b.html"), QStringLiteral("/end_exam.html")},
        {QByteArrayLiteral("<p>screens __screen_number_list__</p>"), QByteArrayLiteral("p { color: red; }"),
         QByteArrayLiteral("xyz"), QByteArrayLiteral("plain"), QByteArrayLiteral("blank name"),
         QByteArrayLiteral("<p>end __overall_score__</p>")});
}

void tst_bw_preview_http::cleanup()
{
    // The server goes first, with editor, because it refers to the owner until it is gone.
    delete editor;
    delete owner;
    editor = nullptr;
    preview = nullptr;
    owner = nullptr;
}

void tst_bw_preview_http::exact_reply_bytes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("expected");
    // The header lines that follow the Date line in every reply. Date itself is missing from the
    // expected bytes, because the test cuts it out before comparing.
    const QByteArray tail = "Server: Brenlow-Editor/4.0\r\nCache-Control: no-store\r\n";
    QTest::newRow("css") << QByteArray("/style.css")
                         << "HTTP/1.1 200 OK\r\n" + tail +
                                "Content-type: text/css\r\nContent-Length: 17\r\nx-frame-options: SAMEORIGIN\r\n"
                                "Connection: keep-alive\r\n\r\np { color: red; }";
    // A type the server does not know, like a name without extension, gives a Content-type line
    // with an empty value; the line itself is not left out.
    QTest::newRow("unknown extension") << QByteArray("/data.xyz")
                                       << "HTTP/1.1 200 OK\r\n" + tail +
                                              "Content-type: \r\nContent-Length: 3\r\nx-frame-options: SAMEORIGIN\r\n"
                                              "Connection: keep-alive\r\n\r\nxyz";
    QTest::newRow("no extension") << QByteArray("/noext")
                                  << "HTTP/1.1 200 OK\r\n" + tail +
                                         "Content-type: \r\nContent-Length: 5\r\nx-frame-options: SAMEORIGIN\r\n"
                                         "Connection: keep-alive\r\n\r\nplain";
    // A miss is an ordinary reply: it has the type of the extension asked for and length 0, and
    // the connection stays open for the next request.
    QTest::newRow("missing page") << QByteArray("/gone.html")
                                  << "HTTP/1.1 404 Not Found\r\n" + tail +
                                         "Content-type: text/html\r\nContent-Length: 0\r\nx-frame-options: SAMEORIGIN\r\n"
                                         "Connection: keep-alive\r\n\r\n";
}

void tst_bw_preview_http::exact_reply_bytes()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, expected);
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    client.write(get(path));
    QVERIFY(client.wait_replies(1));
    // The head keeps its closing blank line, so head and body together are the reply's bytes as
    // they came.
    QByteArray whole = client.replies.first().head + client.replies.first().body;
    // The Date line is the second; its value moves with the clock.
    const int first_end = whole.indexOf("\r\n");
    // With the status line HTTP/1.1 200 OK, first_end is 15 and the Date line starts at 17.
    // Searching from there finds the line break that ends the date.
    const int date_end = whole.indexOf("\r\n", first_end + 2);
    const QByteArray date = whole.mid(first_end + 2, date_end - first_end - 2);
    // Only the form of the date is checked. The plus sign and the blank after GMT belong to the
    // expected bytes.
    QVERIFY2(QRegularExpression(QStringLiteral("^Date: \\S+, \\d{1,2} \\S+ \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\\+ $"))
                 .match(QString::fromUtf8(date))
                 .hasMatch(),
             date.constData());
    // Counting from the start of the Date line, this length covers its text and its own line
    // break, so the Server line then follows the status line directly.
    whole.remove(first_end + 2, date_end - first_end);
    QCOMPARE(whole, expected);
}

void tst_bw_preview_http::root_is_the_start_page()
{
    // Any value but 0 would do. It shows that serving the start page begins a new run, which sets
    // the state back to 0 and makes one calculator.
    owner->run.try_again_state = 3;
    preview->set_served_files(
        {QStringLiteral("/index.html"), QStringLiteral("/screens_info")},
        {QByteArrayLiteral("<p>__screen_number_list__</p>"),
         QByteArrayLiteral("<normal_screens>0,1,2</normal_screens><display_first_screens></display_first_screens>"
                           "<display_last_screens></display_last_screens>")});
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    client.write(get("/"));
    QVERIFY(client.wait_replies(1));
    QCOMPARE(client.replies.first().status(), QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(client.replies.first().header("Content-type"), QByteArray("text/html"));
    // The placeholder is filled from the normal_screens of the served /screens_info; the two empty
    // lists add nothing.
    QCOMPARE(client.replies.first().body, QByteArray("<p>0,1,2</p>"));
    QCOMPARE(owner->run.try_again_state, 0);
    QCOMPARE(preview->calculators, 1);
}

void tst_bw_preview_http::misses_and_the_log()
{
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    // Both requests go out in one write, and the replies must come back in the order of asking,
    // which the checks by index rely on.
    client.write(get("/favicon.ico") + get("/gone.png"));
    QVERIFY(client.wait_replies(2));
    for (const http_reply& reply : client.replies)
    {
        QCOMPARE(reply.status(), QByteArray("HTTP/1.1 404 Not Found"));
        QVERIFY(reply.body.isEmpty());
    }
    QCOMPARE(client.replies.at(0).header("Content-type"), QByteArray("image/x-icon"));
    // A browser asks for /favicon.ico by itself, so that miss is kept out of the log, while the
    // miss of a page's own file is recorded.
    const QString log = editor_log();
    QVERIFY2(!log.contains(QStringLiteral("favicon")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Build asked for a file it did not possess: /gone.png")), qPrintable(log));
    // The start page without the screens information is served as it is.
    client.write(get("/index.html"));
    QVERIFY(client.wait_replies(3));
    // With no screens list to fill in, the placeholder reaches the browser as written.
    QCOMPARE(client.replies.at(2).body, QByteArray("<p>screens __screen_number_list__</p>"));
    QVERIFY(editor_log().contains(QStringLiteral("Build asked for a file it did not possess: screens_info")));
}

// PORT and LEN stand for numbers known only when the test runs. Piece 0 means one single write,
// any other number the size of each write. The POST rows ask for /x but name noext in cmd, so the
// body plain shows that the form was read.
void tst_bw_preview_http::request_cuts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArrayList>("bodies");
    const QByteArray host = "Host: localhost:PORT\r\n";
    QTest::newRow("byte by byte") << QByteArray("GET /style.css HTTP/1.1\r\n" + host + "\r\n") << 1
                                  << QByteArrayList{"p { color: red; }"};
    QTest::newRow("two pipelined in one write")
        << QByteArray("GET /noext HTTP/1.1\r\n" + host + "\r\nGET /data.xyz HTTP/1.1\r\n" + host + "\r\n") << 0
        << QByteArrayList{"plain", "xyz"};
    QTest::newRow("query and blank in the name")
        << QByteArray("GET /a%20b.html?x=1&y=2 HTTP/1.1\r\n" + host + "\r\n") << 7 << QByteArrayList{"blank name"};
    QTest::newRow("post split in its body")
        << QByteArray("POST /x HTTP/1.1\r\n" + host +
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 35\r\n\r\n"
                      "cmd=noext&bwdata=%3Ca%3E1%3C%2Fa%3E")
        << 90 << QByteArrayList{"plain"};
    // The chunks hold 5 and 0x1e, that is 30, bytes: together the 35 bytes of the same form that
    // the row before sends with a Content-Length. The first cut falls inside the word noext.
    QTest::newRow("chunked post")
        << QByteArray("POST /x HTTP/1.1\r\n" + host +
                      "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "5\r\ncmd=n\r\n1e\r\noext&bwdata=%3Ca%3E1%3C%2Fa%3E\r\n0\r\n\r\n")
        << 11 << QByteArrayList{"plain"};
    QTest::newRow("multipart post")
        << QByteArray("POST /x HTTP/1.1\r\n" + host +
                      "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: LEN\r\n\r\n"
                      "--XyZ\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\nnoext\r\n"
                      "--XyZ\r\nContent-Disposition: form-data; name=\"bwdata\"\r\n\r\n<a>1</a>\r\n--XyZ--\r\n")
        << 0 << QByteArrayList{"plain"};
}

void tst_bw_preview_http::request_cuts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    QFETCH(QByteArrayList, bodies);
    bytes.replace("PORT", QByteArray::number(preview->port()));
    // The body length is what follows the first blank line: the total, less that line's position,
    // less its 4 bytes. The placeholder stands in the head, so its own length does not enter the
    // sum.
    bytes.replace("LEN", QByteArray::number(bytes.size() - bytes.indexOf("\r\n\r\n") - 4));
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    // A single write lets pipelined requests arrive together, so the server has to answer both
    // from one read.
    if (piece == 0)
        client.write(bytes);
    else
        for (int i = 0; i < bytes.size(); i += piece)
        {
            client.write(bytes.mid(i, piece));
            // Each piece reaches the server on its own read.
            (void)QTest::qWaitFor([&] { return client.socket.bytesToWrite() == 0; });
            QCoreApplication::processEvents();
            // A reply read in an earlier round, before the last piece was written, would mean that
            // an unfinished request was answered. This holds for rows with one request; the row
            // with two is sent whole.
            QVERIFY(client.replies.isEmpty() || i + piece >= bytes.size());
            client.read_now();
        }
    QVERIFY(client.wait_replies(bodies.size()));
    QCOMPARE(client.replies.size(), bodies.size());
    for (int i = 0; i < bodies.size(); ++i)
        QCOMPARE(client.replies.at(i).body, bodies.at(i));
    // The form's bwdata decodes to <a>1</a> in all three encodings, and it must have reached the
    // run's data through the owner.
    if (bytes.startsWith("POST"))
        QCOMPARE(owner->run.run_data.get_tag(QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
}

void tst_bw_preview_http::interleaved_connections()
{
    test_client a, b;
    QVERIFY(a.connect_to(preview->port()));
    QVERIFY(b.connect_to(preview->port()));
    const QByteArray first = get("/style.css");
    // The first ten bytes are GET /style. The server must keep them with their own connection
    // while it answers the other one in full.
    a.write(first.left(10));
    (void)QTest::qWaitFor([&] { return a.socket.bytesToWrite() == 0; });
    QCoreApplication::processEvents();
    b.write(get("/noext"));
    QVERIFY(b.wait_replies(1));
    a.write(first.mid(10));
    QVERIFY(a.wait_replies(1));
    QCOMPARE(a.replies.first().body, QByteArray("p { color: red; }"));
    QCOMPARE(b.replies.first().body, QByteArray("plain"));
    // Exactly one reply each: the halves were neither answered on their own nor mixed with the
    // other connection's bytes.
    QCOMPARE(a.replies.size(), 1);
    QCOMPARE(b.replies.size(), 1);
}

void tst_bw_preview_http::build_link_beside_http()
{
    // Only the first message carries the token. The second contains a request line and the word
    // bwend in its text, which must neither turn the connection into HTTP nor end the message
    // early.
    const QString ready = bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token);
    const QString finished = QStringLiteral("<cmd>build_finished</cmd><files>") + QString(200000, QLatin1Char('x')) +
                             QStringLiteral(" GET / HTTP/1.1 bwend é</files>");
    const QByteArray link_bytes = envelope(ready) + envelope(finished);
    test_client link, browser;
    QVERIFY(link.connect_to(preview->port()));
    QVERIFY(browser.connect_to(preview->port()));
    const QByteArray request = get("/noext");
    // Pieces of both, in turns; the link's pieces split a UTF-8 character.
    int l = 0, h = 0;
    // Both offsets may run past the end in their last step; the conditions then skip the finished
    // side, and mid() has already cut the last piece short.
    while (l < link_bytes.size() || h < request.size())
    {
        if (l < link_bytes.size())
        {
            link.write(link_bytes.mid(l, 65537));
            l += 65537;
        }
        if (h < request.size())
        {
            browser.write(request.mid(h, 9));
            h += 9;
        }
        (void)QTest::qWaitFor([&] { return link.socket.bytesToWrite() == 0 && browser.socket.bytesToWrite() == 0; });
        QCoreApplication::processEvents();
    }
    QVERIFY(browser.wait_replies(1));
    QCOMPARE(browser.replies.first().body, QByteArray("plain"));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 2; }));
    QCOMPARE(owner->messages.at(0).command, e_local_command::build_ready);
    QCOMPARE(owner->messages.at(1).command, e_local_command::build_finished);
    // The text must be equal to the last character, including the é and the 200000 filler
    // characters, which proves that the pieces were joined as bytes before they were decoded.
    QCOMPARE(owner->messages.at(1).text, finished);
    // The server sends nothing of its own to a link. Answers come from the owner, and this one
    // gives none.
    QVERIFY(link.replies.isEmpty() && link.stream.isEmpty());
}

void tst_bw_preview_http::build_messages_need_token_and_a_build()
{
    test_client link;
    QVERIFY(link.connect_to(preview->port()));
    // Without the token nothing counts; an unknown command is logged by name only.
    link.write(envelope(QStringLiteral("<cmd>build_ready</cmd>")));
    // This message does two things: it presents the token, and its log line shows that the message
    // before it has been dealt with, as one connection is read in order. Only then does the empty
    // list of messages prove something.
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>make_coffee</cmd><secret>s3</secret>"), token)));
    QVERIFY(QTest::qWaitFor([&] { return editor_log().contains(QStringLiteral("make_coffee")); }));
    QVERIFY(owner->messages.isEmpty());
    QVERIFY(editor_log().contains(QStringLiteral("Unrecognized build message: make_coffee")));
    // Just the command's name may be logged, since the rest of a message can hold private content.
    QVERIFY(!editor_log().contains(QStringLiteral("s3")));
    // Once presented, the token holds for the connection; with no build running nothing is handed on.
    owner->running = false;
    // The message has to be read while no build is running, so events are let in before the flag
    // is set back. If it were handed on, the count or the first command below would be wrong.
    link.write(envelope(QStringLiteral("<cmd>build_progress</cmd>")));
    (void)QTest::qWaitFor([&] { return link.socket.bytesToWrite() == 0; });
    QTest::qWait(0);
    owner->running = true;
    link.write(envelope(QStringLiteral("<cmd>build_failed</cmd>")));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
    QCOMPARE(owner->messages.first().command, e_local_command::build_failed);
}

void tst_bw_preview_http::build_message_split_and_reentered()
{
    // The owner now lets events in while it handles a message, so more bytes can arrive and be
    // read inside the call. The server must neither lose, repeat nor reorder messages when its
    // reading is entered again this way.
    owner->process_events = true;
    test_client link;
    QVERIFY(link.connect_to(preview->port()));
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes += envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_progress</cmd><n>%1</n>").arg(i), token));
    // Pieces of 37 bytes end at arbitrary places in the envelopes, so a read can hold the end of
    // one message and the beginning of the next.
    for (int i = 0; i < bytes.size(); i += 37)
        link.write(bytes.mid(i, 37));
    const bool all = QTest::qWaitFor([&] { return owner->messages.size() == 20; });
    QVERIFY2(all, qPrintable(QString::number(owner->messages.size())));
    // The number in each message must match its position, which catches a swapped pair that a mere
    // count would miss.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(bw_tag_record(owner->messages.at(i).text).get_tag(QStringLiteral("n")), QString::number(i));
    // Replies to the link go back on the connection that brought the message.
    QVERIFY(owner->messages.first().socket);
    // The bytes go out as given, without an envelope. The client keeps them in its stream, as they
    // never form a whole HTTP reply.
    owner->messages.first().socket->send("ok");
    QVERIFY(QTest::qWaitFor([&] {
        link.read_now();
        return link.stream == "ok";
    }));
}

void tst_bw_preview_http::garbage_is_closed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes contain zeros, at which a plain string would end.
    QTest::newRow("tls hello") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    QTest::newRow("lower-case method") << QByteArray("get / HTTP/1.1\r\n\r\n");
    // The tag differs from the real one at its sixth character, so it is not enough to look at the
    // first few.
    QTest::newRow("link tag misspelt") << QByteArray("<bw_massage>abc</bw_message><bwend>");
    QTest::newRow("long capitals") << QByteArray(40, 'A');
}

// Bytes that begin neither like a request nor like a build link are dropped without a single byte
// in answer, not even a 400, and the server goes on serving the next client.
void tst_bw_preview_http::garbage_is_closed()
{
    QFETCH(QByteArray, bytes);
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    client.write(bytes);
    QVERIFY(client.wait_closed());
    QVERIFY(client.stream.isEmpty());
    QVERIFY(owner->messages.isEmpty());
    test_client next;
    QVERIFY(next.connect_to(preview->port()));
    next.write(get("/noext"));
    QVERIFY(next.wait_replies(1));
}

// The column kept tells whether the connection outlives the refusal. HEAD, OPTIONS and PUT are
// framed as whole requests, so the next one can follow. BREW stops the framing itself, after which
// the connection cannot be used again.
void tst_bw_preview_http::other_methods_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("kept");
    QTest::newRow("HEAD") << QByteArray("HEAD") << true;
    QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << true;
    QTest::newRow("PUT") << QByteArray("PUT") << true;
    QTest::newRow("unknown to the framer") << QByteArray("BREW") << false;
}

void tst_bw_preview_http::other_methods()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, kept);
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    QByteArray request = get("/noext");
    // The first three bytes are the word GET; everything after them stays a valid request for a
    // page that exists, so the method alone causes the refusal.
    request.replace(0, 3, method);
    client.write(request);
    QVERIFY(client.wait_replies(1));
    // A copy, as more replies are added to the list further down.
    const http_reply reply = client.replies.first();
    QCOMPARE(reply.status(), QByteArray("HTTP/1.1 405 Method Not Allowed"));
    QCOMPARE(reply.header("Allow"), QByteArray("GET, POST"));
    QVERIFY(reply.body.isEmpty());
    if (!kept)
    {
        QCOMPARE(reply.header("Connection"), QByteArray("close"));
        QVERIFY(client.wait_closed());
        QVERIFY(client.connect_to(preview->port()));
    }
    // The replies are counted across both connections of this client object, so the second one is
    // awaited whether or not it had to connect again.
    client.write(get("/noext"));
    QVERIFY(client.wait_replies(2));
    QCOMPARE(client.replies.last().body, QByteArray("plain"));
}

// Requests after which the server must close, some answered normally and some refused. They have
// no Host line, which is allowed, so the status comes from the feature that the row names.
void tst_bw_preview_http::closing_requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("Connection: close") << QByteArray("GET /noext HTTP/1.1\r\nConnection: close\r\n\r\n")
                                       << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("HTTP/1.0") << QByteArray("GET /noext HTTP/1.0\r\n\r\n") << QByteArray("HTTP/1.1 200 OK");
    // Asking for keep-alive does not help a 1.0 request: it is answered and then closed.
    QTest::newRow("HTTP/1.0 keep-alive") << QByteArray("GET /noext HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
                                         << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("malformed header") << QByteArray("GET /noext HTTP/1.1\r\nHo\x01st: x\r\n\r\n")
                                      << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("bad version") << QByteArray("GET /noext HTTP/x.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("websocket upgrade")
        << QByteArray("GET /noext HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n")
        << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("two lengths") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
                                 << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("length overflow")
        << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n")
        << QByteArray("HTTP/1.1 400 Bad Request");
}

void tst_bw_preview_http::closing_requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    // The style sheet request travels right behind the first one. It must stay unanswered, because
    // the connection ends with the first reply, so exactly one reply may arrive.
    client.write(request + get("/style.css"));
    QVERIFY(client.wait_closed());
    QCOMPARE(client.replies.size(), 1);
    QCOMPARE(client.replies.first().status(), status);
    QCOMPARE(client.replies.first().header("Connection"), QByteArray("close"));
}

// Host must name a loopback address and the server's own port, or be absent; otherwise the answer
// is 421. A post whose Origin is another one gets 403, while a post without Origin is taken.
void tst_bw_preview_http::host_and_origin_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("is_post");
    QTest::addColumn<QByteArray>("status");
    const QByteArray ok = "HTTP/1.1 200 OK";
    QTest::newRow("no host") << QByteArray() << false << ok;
    QTest::newRow("localhost") << QByteArray("Host: localhost:PORT\r\n") << false << ok;
    QTest::newRow("upper case") << QByteArray("Host: LOCALHOST:PORT\r\n") << false << ok;
    QTest::newRow("ipv6 loopback") << QByteArray("Host: [::1]:PORT\r\n") << false << ok;
    QTest::newRow("rebound name") << QByteArray("Host: evil.example:PORT\r\n") << false
                                  << QByteArray("HTTP/1.1 421 Misdirected Request");
    QTest::newRow("other port") << QByteArray("Host: 127.0.0.1:1\r\n") << false
                                << QByteArray("HTTP/1.1 421 Misdirected Request");
    // A Host without a port means the default port of HTTP, which is not the port served here.
    QTest::newRow("no port") << QByteArray("Host: localhost\r\n") << false
                             << QByteArray("HTTP/1.1 421 Misdirected Request");
    QTest::newRow("post without origin") << QByteArray("Host: 127.0.0.1:PORT\r\n") << true << ok;
    QTest::newRow("post same origin") << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:PORT\r\n") << true
                                      << ok;
    // The same address with another port is another origin, so a page from a different local
    // server cannot post here.
    QTest::newRow("post other loopback port") << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: http://127.0.0.1:1\r\n")
                                              << true << QByteArray("HTTP/1.1 403 Forbidden");
    QTest::newRow("post other site") << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: https://evil.example\r\n") << true
                                     << QByteArray("HTTP/1.1 403 Forbidden");
    QTest::newRow("post origin null") << QByteArray("Host: 127.0.0.1:PORT\r\nOrigin: null\r\n") << true
                                      << QByteArray("HTTP/1.1 403 Forbidden");
    // An ordinary file may be fetched whatever the Origin says, since serving it leaves the run as
    // it is. The start page is stricter, as cross_site_start_page shows.
    QTest::newRow("get with other origin") << QByteArray("Origin: https://evil.example\r\n") << false << ok;
}

void tst_bw_preview_http::host_and_origin()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, is_post);
    QFETCH(QByteArray, status);
    headers.replace("PORT", QByteArray::number(preview->port()));
    // Both values differ from what an accepted post leaves behind, namely 1 in the tag and 1 in
    // the state, so a refused post that still changed something would show.
    owner->run.try_again_state = 0;
    owner->run.run_data.data = QStringLiteral("<a>0</a>");
    const QByteArray body = "cmd=noext&bwdata=%3Ca%3E1%3C%2Fa%3E";
    const QByteArray request =
        is_post ? "POST /x HTTP/1.1\r\n" + headers + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body
                : "GET /noext HTTP/1.1\r\n" + headers + "\r\n";
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    client.write(request);
    QVERIFY(client.wait_replies(1));
    QCOMPARE(client.replies.first().status(), status);
    const bool refused = status != "HTTP/1.1 200 OK";
    if (is_post)
    {
        // A refused post changes no run.
        QCOMPARE(owner->run.run_data.get_tag(QStringLiteral("a")), refused ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(owner->run.try_again_state, refused ? 0 : 1);
    }
    // Refusals for Host or Origin concern a request that was framed whole, so the connection stays
    // usable.
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
}

// Targets fall in two groups. A name that is merely not served gives 404 and keeps the connection;
// a target with a control character, raw or encoded, or one that is too long ends it.
void tst_bw_preview_http::hostile_targets_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("closed");
    QTest::newRow("climbing") << QByteArray("/../x") << QByteArray("HTTP/1.1 404 Not Found") << false;
    QTest::newRow("encoded climbing") << QByteArray("/%2e%2e/") << QByteArray("HTTP/1.1 404 Not Found") << false;
    // Here the last part is a served name. The answer must still be 404, because a target is not
    // shortened by resolving its climbing steps until it fits.
    QTest::newRow("encoded climbing to a kept name") << QByteArray("/%2e%2e/noext") << QByteArray("HTTP/1.1 404 Not Found")
                                                     << false;
    QTest::newRow("absolute path") << QByteArray("/etc/passwd") << QByteArray("HTTP/1.1 404 Not Found") << false;
    QTest::newRow("encoded NUL") << QByteArray("/noext%00.html") << QByteArray("HTTP/1.1 400 Bad Request") << true;
    QTest::newRow("encoded line break") << QByteArray("/x%0d%0aSet-Cookie:%20a") << QByteArray("HTTP/1.1 400 Bad Request")
                                        << true;
    // The length of 7 counts the zero byte and the three letters after it, which a plain string
    // would lose.
    QTest::newRow("raw NUL") << QByteArray("/no\0ext", 7) << QByteArray("HTTP/1.1 400 Bad Request") << true;
    QTest::newRow("encoded DEL") << QByteArray("/noext%7f.html") << QByteArray("HTTP/1.1 400 Bad Request") << true;
    // 1F is the highest control character, one below the blank at 20. A blank itself is allowed in
    // a name, as /a%20b.html shows.
    QTest::newRow("encoded last control below a blank") << QByteArray("/noext%1F.html")
                                                         << QByteArray("HTTP/1.1 400 Bad Request") << true;
    QTest::newRow("100 KB target") << "/" + QByteArray(100 * 1024, 'a')
                                   << QByteArray("HTTP/1.1 431 Request Header Fields Too Large") << true;
}

void tst_bw_preview_http::hostile_targets()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, status);
    QFETCH(bool, closed);
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    client.write(get(target));
    QVERIFY(client.wait_replies(1));
    QCOMPARE(client.replies.first().status(), status);
    QVERIFY(client.replies.first().body.isEmpty());
    if (closed)
        QVERIFY(client.wait_closed());
    // Logged names are cut and lose their control characters.
    for (const QString& line : editor_log().split(QLatin1Char('\n')))
        QVERIFY(line.size() < 400);
}

void tst_bw_preview_http::body_caps()
{
    // Judged from Content-Length before any body byte.
    {
        test_client client;
        QVERIFY(client.connect_to(preview->port()));
        // One byte over the limit is announced and no body is sent, so the refusal can only come
        // from the header.
        client.write("POST /x HTTP/1.1\r\nContent-Length: " + QByteArray::number(bw_http_request_parser::body_limit + 1) +
                     "\r\n\r\n");
        QVERIFY(client.wait_replies(1));
        QCOMPARE(client.replies.first().status(), QByteArray("HTTP/1.1 413 Payload Too Large"));
        QVERIFY(client.wait_closed());
    }
    // Chunked bodies are counted as read.
    {
        test_client client;
        QVERIFY(client.connect_to(preview->port()));
        client.write("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'a') + "\r\n";
        // A chunk is 0x100000 bytes, 1 MB, and up to 33 of them are sent, one more than the 32 MB
        // allowed. The loop ends early if the server has already closed the connection.
        for (int i = 0; i <= 32 && client.socket.state() == QAbstractSocket::ConnectedState; ++i)
        {
            client.write(chunk);
            (void)QTest::qWaitFor([&] { return client.socket.bytesToWrite() == 0; }, 2000);
        }
        QVERIFY(client.wait_replies(1));
        QCOMPARE(client.replies.first().status(), QByteArray("HTTP/1.1 413 Payload Too Large"));
    }
    // Exactly at the cap is taken.
    {
        test_client client;
        QVERIFY(client.connect_to(preview->port()));
        // The 12 bytes subtracted are the length of the text in front of the filler, so the body
        // is exactly as long as the limit.
        const QByteArray body = "cmd=noext&x=" + QByteArray(int(bw_http_request_parser::body_limit) - 12, 'a');
        client.write(post(body));
        QVERIFY(client.wait_replies(1, 60000));
        QCOMPARE(client.replies.first().status(), QByteArray("HTTP/1.1 200 OK"));
    }
}

// Opens 64 connections that say nothing, more than the server keeps while it cannot tell what they
// are. With the kit's short grace of 250 ms the oldest soon lose their places, and a real request
// gets through.
void tst_bw_preview_http::silent_connections_give_way()
{
    std::vector<std::unique_ptr<test_client>> silent;
    for (int i = 0; i < 64; ++i)
    {
        silent.emplace_back(new test_client);
        QVERIFY(silent.back()->connect_to(preview->port()));
    }
    // A browser still gets in, once the longest silent ones are past their
    // first moments and make room.
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/noext"));
    QVERIFY(browser.wait_replies(1));
    QCOMPARE(browser.replies.first().body, QByteArray("plain"));
    QVERIFY(silent.front()->wait_closed());
    // What may remain are the silent ones up to their limit and the browser's connection, which no
    // longer counts among them.
    QTRY_VERIFY(preview->findChildren<connection_handler*>().size() <= bw_preview_http::undecided_limit + 1);
}

void tst_bw_preview_http::newcomers_wait_for_the_first_moments()
{
    // The first moments are stretched to 2 seconds, long enough to open the whole flood and check
    // it inside them. Listening again may change the port, so the clients ask for it afterwards.
    preview->grace = 2000;
    QVERIFY(preview->listen(0));
    // A browser's connection, opened and not yet written to, then more
    // silent connections than there are undecided slots.
    test_client early;
    QVERIFY(early.connect_to(preview->port()));
    std::vector<std::unique_ptr<test_client>> flood;
    for (int i = 0; i < bw_preview_http::undecided_limit + 12; ++i)
    {
        flood.emplace_back(new test_client);
        QVERIFY(flood.back()->connect_to(preview->port()));
    }
    // Within its first moments it is not pushed out: the newcomers wait.
    early.write(get("/noext"));
    // The early connection is the oldest and would be the first to go if the server made room at
    // once. Its request must be answered although more newcomers than there are slots are
    // pressing.
    QVERIFY(early.wait_replies(1));
    QCOMPARE(early.replies.first().body, QByteArray("plain"));
    QCOMPARE(flood.front()->socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(early.socket.state(), QAbstractSocket::ConnectedState);
    // Past them, the oldest silent one makes room for one that waited.
    QVERIFY(flood.front()->wait_closed(10000));
    QVERIFY2(editor_log().contains(QStringLiteral("longest-waiting connection was dropped")), qPrintable(editor_log()));
}

// Opens as many connections as there are HTTP slots without letting the server run in between, so
// that it finds them all waiting together. Each must get its reply and stay open, as their number
// does not exceed the limit.
void tst_bw_preview_http::connections_opened_at_once()
{
    // As a load tool or a browser opens them: all at once, each sending its
    // request as soon as it is connected. None is reset before it speaks.
    std::vector<std::unique_ptr<test_client>> clients;
    for (int i = 0; i < bw_preview_http::http_limit; ++i)
    {
        clients.emplace_back(new test_client);
        // Returns at once. The request written next waits in the client's socket until the
        // connection stands.
        clients.back()->socket.connectToHost(QHostAddress::LocalHost, preview->port());
    }
    // Written once connected.
    for (const auto& c : clients)
        c->socket.write(get("/noext"));
    for (const auto& c : clients)
    {
        QVERIFY(c->wait_replies(1));
        QCOMPARE(c->replies.first().body, QByteArray("plain"));
        QCOMPARE(c->socket.state(), QAbstractSocket::ConnectedState);
    }
}

void tst_bw_preview_http::link_without_token_buffers_little()
{
    // The filler alone is as long as the small buffer, so the message cannot fit it whatever the
    // envelope adds.
    const QString big = QStringLiteral("<cmd>build_progress</cmd><x>") +
                        QString(int(bw_preview_http::untrusted_link_buffer_limit), QLatin1Char('x')) + QStringLiteral("</x>");
    // Without the token first, a message that runs past the small buffer ends the link.
    test_client stranger;
    QVERIFY(stranger.connect_to(preview->port()));
    // There is no end tag, so the message never becomes whole. At three times the limit the server
    // has to give up on size alone, not on a check of the content.
    stranger.write("<bw_message>" + QByteArray(int(bw_preview_http::untrusted_link_buffer_limit) * 3, 'A'));
    QVERIFY(stranger.wait_closed());
    QVERIFY2(editor_log().contains(QStringLiteral("more than it may before the build's token")), qPrintable(editor_log()));
    QVERIFY(owner->messages.isEmpty());
    // bw4build's first message fits, and after it the link takes the same message.
    test_client link;
    QVERIFY(link.connect_to(preview->port()));
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
    // This message has no token of its own. It is taken because the connection presented the token
    // before, which lifts the small limit for good.
    link.write(envelope(big));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 2; }));
    QCOMPARE(owner->messages.at(1).text, big);
}

void tst_bw_preview_http::links_without_token_give_way_and_time_out()
{
    // The deadline is read when listening, so the server has to listen again after the change. The
    // token is then set once more, in the same order as in init().
    preview->unproven_ms = 300;
    QVERIFY(preview->listen(0));
    preview->set_build_token(token);
    std::vector<std::unique_ptr<test_client>> strangers;
    for (int i = 0; i < 10; ++i)
    {
        strangers.emplace_back(new test_client);
        QVERIFY(strangers.back()->connect_to(preview->port()));
        // The opening tag is enough to make the server treat the connection as a build link; the
        // message is never finished, so no token is ever shown.
        strangers.back()->write("<bw_message>");
    }
    test_client link;
    QVERIFY(link.connect_to(preview->port()));
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
    // The first strangers gave way at once, the rest at the deadline; the
    // build's own link stays.
    QVERIFY(strangers.front()->wait_closed(2000));
    // Waiting for all ten also lets the 300 ms deadline pass, so the next check shows that a link
    // with the token is not subject to it.
    for (const auto& s : strangers)
        QVERIFY(s->wait_closed());
    QCOMPARE(link.socket.state(), QAbstractSocket::ConnectedState);
    // The link is not just open but still heard, even without repeating the token.
    link.write(envelope(QStringLiteral("<cmd>build_progress</cmd>")));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 2; }));
}

void tst_bw_preview_http::request_deadline_from_first_byte()
{
    // Far below the idle time of 60 seconds, so whatever ends the slow request early can only be
    // this deadline.
    preview->request_ms = 300;
    // A request whose bytes keep coming, each well within the idle time, is
    // cut off when it is not whole in time.
    test_client slow;
    QVERIFY(slow.connect_to(preview->port()));
    slow.write("GET /noext HTTP/1.1\r\n");
    // One byte about every 20 ms lengthens an unfinished header line. Even over the full 10
    // seconds that is some 500 bytes, far from the limit on the header block, so size cannot be
    // what ends the request.
    const bool cut = QTest::qWaitFor(
        [&] {
            if (slow.socket.state() == QAbstractSocket::ConnectedState)
                slow.write("X");
            QTest::qWait(20);
            return slow.socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    QVERIFY(cut);
    QVERIFY(editor_log().contains(QStringLiteral("a preview request was not whole in time")));
    // A kept-alive connection between requests waits for its idle time only.
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/noext"));
    QVERIFY(browser.wait_replies(1));
    // Twice the request deadline. It counts from the first byte of a request, so it must not run
    // while none has begun.
    QTest::qWait(600);
    QCOMPARE(browser.socket.state(), QAbstractSocket::ConnectedState);
    browser.write(get("/style.css"));
    QVERIFY(browser.wait_replies(2));
    QCOMPARE(browser.replies.at(1).body, QByteArray("p { color: red; }"));
}

void tst_bw_preview_http::http_slots_apart_from_links()
{
    // Every HTTP slot holds an unfinished request, and build links without
    // the token wait beside them.
    std::vector<std::unique_ptr<test_client>> slow;
    for (int i = 0; i < bw_preview_http::http_limit; ++i)
    {
        slow.emplace_back(new test_client);
        QVERIFY(slow.back()->connect_to(preview->port()));
        slow.back()->write("GET /noext HTTP/1.1\r\n");
        // Each request line is sent and events run before the next client connects, so the server
        // sees the requests begin in this order. The check on the first one below depends on it.
        QVERIFY(QTest::qWaitFor([&] { return slow.back()->socket.bytesToWrite() == 0; }));
        QTest::qWait(0);
    }
    // As many links without the token as are allowed at once, so both groups are full when the
    // browser arrives.
    std::vector<std::unique_ptr<test_client>> strangers;
    for (int i = 0; i < bw_preview_http::untrusted_link_limit; ++i)
    {
        strangers.emplace_back(new test_client);
        QVERIFY(strangers.back()->connect_to(preview->port()));
        strangers.back()->write("<bw_message>");
    }
    // A new request takes the slot of the one that began first; no build link goes.
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/noext"));
    QVERIFY(browser.wait_replies(1));
    QVERIFY(slow.front()->wait_closed());
    // Just one HTTP connection may go for the one that came, and the full group of links must not
    // pay for it.
    for (size_t i = 1; i < slow.size(); ++i)
        QCOMPARE(slow[i]->socket.state(), QAbstractSocket::ConnectedState);
    for (const auto& s : strangers)
        QCOMPARE(s->socket.state(), QAbstractSocket::ConnectedState);
    // The untrusted link slots are full too, yet the build's own link still gets in and is heard.
    test_client link;
    QVERIFY(link.connect_to(preview->port()));
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
}

void tst_bw_preview_http::body_memory_cap()
{
    // Three unfinished bodies of 30 MB are more than all may hold together:
    // the largest is refused, and a small request still gets through.
    const int part = 30 * 1024 * 1024;
    std::vector<std::unique_ptr<test_client>> posts;
    // Each post announces a body of the full limit but sends about 30 MB, so none gets finished.
    // Each sends 1 KB less than the one before, which makes the first the largest without doubt.
    for (int i = 0; i < 3; ++i)
    {
        posts.emplace_back(new test_client);
        QVERIFY(posts.back()->connect_to(preview->port()));
        posts.back()->write("POST /noext HTTP/1.1\r\nContent-Length: " +
                            QByteArray::number(bw_http_request_parser::body_limit) + "\r\n\r\n" +
                            QByteArray(part - i * 1024, 'a'));
        (void)QTest::qWaitFor([&] { return posts.back()->socket.bytesToWrite() == 0; }, 20000);
    }
    // The first post is refused although a later one went over the total: the largest body is
    // given up, not the newest.
    QVERIFY(posts.front()->wait_replies(1, 20000));
    QCOMPARE(posts.front()->replies.first().status(), QByteArray("HTTP/1.1 503 Service Unavailable"));
    QVERIFY(posts.front()->wait_closed());
    // With the largest gone, the remaining two hold about 60 MB together. That is within the
    // total, so they are left alone.
    QCOMPARE(posts[1]->socket.state(), QAbstractSocket::ConnectedState);
    QVERIFY(posts[1]->replies.isEmpty() && posts[2]->replies.isEmpty());
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/noext"));
    QVERIFY(browser.wait_replies(1));
    QCOMPARE(browser.replies.first().body, QByteArray("plain"));
}

// Asking for the start page begins a new run, so a page from elsewhere must not be able to trigger
// it by embedding the address. Requests without any such headers are served, as older browsers and
// tools send none.
void tst_bw_preview_http::cross_site_start_page_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("served");
    QTest::newRow("no fetch headers") << QByteArray("/") << QByteArray() << true;
    QTest::newRow("typed address") << QByteArray("/") << QByteArray("Sec-Fetch-Site: none\r\n") << true;
    QTest::newRow("own page") << QByteArray("/index.html")
                              << QByteArray("Sec-Fetch-Site: same-origin\r\nOrigin: http://127.0.0.1:PORT\r\n")
                              << true;
    QTest::newRow("own page by name") << QByteArray("/") << QByteArray("Origin: http://localhost:PORT\r\n") << true;
    QTest::newRow("another site's image") << QByteArray("/") << QByteArray("Sec-Fetch-Site: cross-site\r\n") << false;
    // Another port on the same machine counts as the same site but not the same origin, and only
    // same-origin or none is good enough.
    QTest::newRow("same site, another port") << QByteArray("/index.html") << QByteArray("Sec-Fetch-Site: same-site\r\n")
                                             << false;
    QTest::newRow("case and blanks") << QByteArray("/") << QByteArray("sec-fetch-site:  Cross-Site \r\n") << false;
    QTest::newRow("another port's origin")
        << QByteArray("/") << QByteArray("Origin: http://127.0.0.1:1\r\n") << false;
    QTest::newRow("opaque origin") << QByteArray("/") << QByteArray("Origin: null\r\n") << false;
    // A style sheet changes no run, so it is served to other sites as well.
    QTest::newRow("another site may still fetch a style sheet")
        << QByteArray("/style.css") << QByteArray("Sec-Fetch-Site: cross-site\r\n") << true;
}

void tst_bw_preview_http::cross_site_start_page()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, headers);
    QFETCH(bool, served);
    headers.replace("PORT", QByteArray::number(preview->port()));
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/screens_info"), QStringLiteral("/style.css")},
                              {QByteArrayLiteral("start __screen_number_list__"),
                               QByteArrayLiteral("<normal_screens>0</normal_screens>"), QByteArrayLiteral("p {}")});
    // A start page that is served sets this to 0. If it is still 3 afterwards, no run was begun.
    owner->run.try_again_state = 3;
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get(path, headers));
    QVERIFY(browser.wait_replies(1));
    // Only the start page touches the run, so after the style sheet the state must still be 3.
    const bool start = path != "/style.css";
    if (served)
    {
        QCOMPARE(browser.replies.first().status(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(owner->run.try_again_state, start ? 0 : 3);
    }
    else
    {
        QCOMPARE(browser.replies.first().status(), QByteArray("HTTP/1.1 403 Forbidden"));
        QVERIFY(browser.replies.first().body.isEmpty());
        // The run is as it was.
        QCOMPARE(owner->run.try_again_state, 3);
        // No calculator was made either, so the refusal came before any work for a new run.
        QCOMPARE(preview->calculators, 0);
    }
}

// Three connections fall quiet: one that never spoke, one with an answered request and one build
// link with the token. The first two are closed, while the link must last, since a build can go
// long without a message.
void tst_bw_preview_http::idle_http_closed_build_link_kept()
{
    // Long enough that a loaded machine reads both requests before it.
    preview->idle_ms = 1000;
    test_client silent, browser, link;
    QVERIFY(silent.connect_to(preview->port()));
    QVERIFY(browser.connect_to(preview->port()));
    QVERIFY(link.connect_to(preview->port()));
    browser.write(get("/noext"));
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    QVERIFY(browser.wait_replies(1));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
    QVERIFY(browser.wait_closed());
    QVERIFY(silent.wait_closed());
    QCOMPARE(link.socket.state(), QAbstractSocket::ConnectedState);
    // An open socket alone would not show that the server still reads it, so another message is
    // sent.
    link.write(envelope(QStringLiteral("<cmd>build_progress</cmd>")));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 2; }));
}

void tst_bw_preview_http::large_replies_go_in_pieces()
{
    const QByteArray big(4 * 1024 * 1024, 'b');
    preview->set_served_files({QStringLiteral("/big.bin"), QStringLiteral("/noext")}, {big, QByteArrayLiteral("plain")});
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    // With a full buffer the client stops taking bytes from the system. The server's writes then
    // back up, and what it has queued becomes visible.
    client.socket.setReadBufferSize(64 * 1024);
    client.write(get("/big.bin") + get("/noext"));
    // The client reads nothing: the socket holds no more than a piece or two
    // of the first reply, and the second request waits.
    (void)QTest::qWaitFor([&] { return client.socket.bytesToWrite() == 0; });
    // Twenty rounds give the server the chance to queue more than it should, if it were going to.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const auto handlers = preview->findChildren<connection_handler*>();
    QCOMPARE(handlers.size(), 1);
    // Each connection may hold two pieces in its socket instead of the whole 4 MB, which keeps
    // memory low when a peer does not read.
    QVERIFY(handlers.first()->socket->bytesToWrite() <= 2 * bw_preview_http::reply_piece_size);
    // Size 0 lifts the limit, so the reply flows again and the second request gets its turn after
    // the first reply is through.
    client.socket.setReadBufferSize(0);
    QVERIFY(client.wait_replies(2, 60000));
    QCOMPARE(client.replies.at(0).body, big);
    QCOMPARE(client.replies.at(1).body, QByteArray("plain"));
}

void tst_bw_preview_http::closing_connections_count_and_end()
{
    // Their replies wait unread until the idle time has passed without a
    // byte taken: longer than the slots take to fill and be counted, so that
    // only the count can make room before it.
    preview->idle_ms = 8000;
    preview->set_served_files({QStringLiteral("/big.bin"), QStringLiteral("/noext")},
                              {QByteArray(8 * 1024 * 1024, 'b'), QByteArrayLiteral("plain")});
    std::vector<std::unique_ptr<QTcpSocket>> readers_of_nothing;
    // Eight more than the HTTP slots. Each asks for the connection to be closed after a reply that
    // it never reads, so the server is left with connections that are closing but cannot finish.
    for (int i = 0; i < bw_preview_http::http_limit + 8; ++i)
    {
        readers_of_nothing.emplace_back(new QTcpSocket);
        QTcpSocket& s = *readers_of_nothing.back();
        s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, preview->port());
        // This wait does not let the server run; the system completes the connection by itself.
        // The server accepts it in the event loop of the wait below.
        QVERIFY(s.waitForConnected(10000));
        s.write("GET /big.bin HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return s.bytesToWrite() == 0; }));
    }
    // Closing connections count among the HTTP ones: the first gave way,
    // well within the idle time.
    QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<connection_handler*>().size() <= bw_preview_http::http_limit, 4000);
    // The socket pointer can already be empty for a handler that is on its way out, so it is
    // tested first. The others may hold two pieces each, not their 8 MB.
    for (connection_handler* handler : preview->findChildren<connection_handler*>())
        QVERIFY(!handler->socket || handler->socket->bytesToWrite() <= 2 * bw_preview_http::reply_piece_size);
    // A new request is served at once although all slots are taken by connections that make no
    // progress.
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/noext"));
    QVERIFY(browser.wait_replies(1));
    QCOMPARE(browser.replies.first().body, QByteArray("plain"));
    // Their peers read nothing, so they end (and the browser's, idle as long).
    QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<connection_handler*>().isEmpty(), 30000);
    QTRY_COMPARE(browser.socket.state(), QAbstractSocket::UnconnectedState);
}

void tst_bw_preview_http::slow_steady_reader_gets_the_whole_reply()
{
    // Every piece the client takes starts the idle time again: a reply read
    // steadily over several idle times arrives whole.
    preview->idle_ms = 1000;
    const int size = 12 * 1024 * 1024;
    // The letter at the start of each 4 KB block moves on from a to z and starts again after 26
    // blocks, so a lost, repeated or swapped piece would show in the comparison.
    QByteArray big(size, 'r');
    for (int i = 0; i < size; i += 4096)
        big[i] = char('a' + (i / 4096) % 26);
    preview->set_served_files({QStringLiteral("/big.bin")}, {big});
    test_client client;
    QVERIFY(client.connect_to(preview->port()));
    // The server's side of the connection must exist before its send buffer can be set, and it
    // appears only once the server has accepted.
    QTRY_COMPARE(preview->findChildren<connection_handler*>().size(), 1);
    // Small buffers on both sides, so the reply moves as the client reads
    // rather than waiting in the system's buffers.
    connection_handler* handler = preview->findChildren<connection_handler*>().first();
    QVERIFY(handler->socket);
    handler->socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    client.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    client.socket.setReadBufferSize(64 * 1024);
    client.write(get("/big.bin"));
    // 4 MB a second, so three idle times pass before the reply is read.
    const qint64 bytes_per_second = 4 * 1024 * 1024;
    QElapsedTimer clock;
    clock.start();
    qint64 taken = 0;
    const bool ended = QTest::qWaitFor(
        [&] {
            // How many bytes should have been read by now, less those already taken. At 500 ms the
            // target is 2 MB; if 1.5 MB are in, 0.5 MB are due, so a late round catches up and the
            // average speed holds.
            const qint64 due = bytes_per_second * clock.elapsed() / 1000 - taken;
            if (due > 0)
            {
                // Reads directly, not through read_now(), which would take everything at once and
                // spoil the pace.
                const QByteArray got = client.socket.read(due);
                taken += got.size();
                client.stream += got;
                http_reply reply;
                if (take_reply(client.stream, reply))
                    client.replies.append(reply);
            }
            // A lost connection ends the wait as well, so that a failure is reported with its byte
            // count at once and not after a minute.
            return !client.replies.isEmpty() || client.socket.state() != QAbstractSocket::ConnectedState;
        },
        60000);
    QVERIFY(ended);
    QVERIFY2(client.replies.size() == 1, qPrintable(QStringLiteral("the connection ended after %1 of %2 bytes in %3 ms")
                                                        .arg(taken)
                                                        .arg(size)
                                                        .arg(clock.elapsed())));
    QCOMPARE(client.replies.first().status(), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(client.replies.first().body == big);
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
    // Had the reply arrived within two idle times, the test would say little about reading across
    // several of them.
    QVERIFY2(clock.elapsed() > 2 * preview->idle_ms, "the reply was read faster than planned");
}

void tst_bw_preview_http::made_replies_are_capped()
{
    // A start page is made afresh for each request; three unread copies
    // are more than the replies may hold together, even after the kernel
    // took several megabytes of each into the editor's send buffer (4 MB at
    // most by the system's default; with 12 MB copies that left less than
    // the cap once the buffers had grown).
    const int size = 20 * 1024 * 1024;
    // The placeholder stands in front of the filler and becomes 0, so the page differs from the
    // stored file and is built for each request. The filler at the end tells whether all of it
    // arrived.
    preview->set_served_files({QStringLiteral("/index.html"), QStringLiteral("/screens_info")},
                              {"__screen_number_list__" + QByteArray(size, 'i'),
                               QByteArrayLiteral("<normal_screens>0</normal_screens>")});
    std::vector<std::unique_ptr<QTcpSocket>> readers_of_nothing;
    // Three pages of 20 MB are asked for and none is read, so close to 60 MB wait in the server,
    // less what the system's buffers take.
    for (int i = 0; i < 3; ++i)
    {
        readers_of_nothing.emplace_back(new QTcpSocket);
        QTcpSocket& s = *readers_of_nothing.back();
        s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, preview->port());
        QVERIFY(s.waitForConnected(10000));
        s.write(get("/"));
        QVERIFY(QTest::qWaitFor([&] { return s.bytesToWrite() == 0; }));
        // Lets the server begin this page before the next client asks, so there is a definite
        // order of waiting.
        QTest::qWait(50);
    }
    // The three pages are made in turn: a loaded machine takes its time.
    QTRY_VERIFY_WITH_TIMEOUT(editor_log().contains(QStringLiteral("the replies waiting to be read were at their cap")),
                             60000);
    // The one that waited longest went; a browser that reads gets the page whole.
    test_client browser;
    QVERIFY(browser.connect_to(preview->port()));
    browser.write(get("/"));
    QVERIFY(browser.wait_replies(1, 60000));
    QVERIFY(browser.replies.first().body.endsWith(QByteArray(size, 'i')));
    // The browser is one of the four connections opened here, so at least two of the readers must
    // have gone to leave room for its page.
    QTRY_VERIFY(preview->findChildren<connection_handler*>().size() <= 2);
}

void tst_bw_preview_http::proven_peers_outlive_the_unproven_deadline()
{
    // Set before listening again, since the deadline is read then. The token is given again after
    // that, so that the link can present it.
    preview->unproven_ms = 100;
    QVERIFY(preview->listen(0));
    preview->set_build_token(token);
    test_client link, browser;
    QVERIFY(link.connect_to(preview->port()));
    QVERIFY(browser.connect_to(preview->port()));
    link.write(envelope(bw_build_token::stamp(QStringLiteral("<cmd>build_ready</cmd>"), token)));
    browser.write(get("/noext"));
    // Both have now shown what they are, the link by its token and the browser by a whole request,
    // and that must take them off the 100 ms deadline.
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 1; }));
    QVERIFY(browser.wait_replies(1));
    // Three deadlines later both still speak.
    QTest::qWait(3 * preview->unproven_ms + 50);
    // At least 350 ms have passed. Both are made to work again, as a connection dropped by the
    // server may not show in the client's state until events have run.
    link.write(envelope(QStringLiteral("<cmd>build_progress</cmd>")));
    browser.write(get("/style.css"));
    QVERIFY(QTest::qWaitFor([&] { return owner->messages.size() == 2; }));
    QVERIFY(browser.wait_replies(2));
    QCOMPARE(browser.replies.at(1).body, QByteArray("p { color: red; }"));
    QCOMPARE(link.socket.state(), QAbstractSocket::ConnectedState);
}

// A main function with an event loop but no graphics, which is enough for the sockets and timers
// here and lets the tests run without a display.
QTEST_GUILESS_MAIN(tst_bw_preview_http)
#include "tst_bw_preview_http.moc"
