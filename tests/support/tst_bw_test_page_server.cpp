// The page server answers as the editor's preview server: headers, the start
// page with the run's screens, 404s, and recorded posts with the end page.
#include "bw_test_page_server.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Makes the missing folders on the way and then the file, so a path such as "/buttons/tick.png"
// needs no preparation. It has to return void, because QVERIFY leaves the function with a plain
// return. A failed open therefore ends only this call: the caller goes on with its next file,
// while the test function counts as failed.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One answer taken apart by ask(). The headers keep the server's order and the blank after each
// colon, so the tests can check both to the byte.
struct reply
{
    QByteArray status;
    QList<QByteArray> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const
    {
        // The first match wins and case counts. Since the colon is part of the search, a name that
        // is only the beginning of another does not match. "Server: x" gives " x" with its blank.
        for (const QByteArray& h : headers)
            if (h.startsWith(name + ":"))
                return h.mid(name.size() + 1);
        // Tells a missing header from one with an empty value.
        return "(none)";
    }
};

// Sends the requests on one connection and reads as many replies; the event
// loop runs meanwhile, as the server answers on this thread.
QList<reply> ask(quint16 port, const QList<QByteArray>& requests)
{
    QList<reply> out;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Without a connection the list stays empty, and the caller's check on the number of replies
    // fails.
    if (!QTest::qWaitFor([&]() { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return out;
    // All requests go out before any reply is read, so with two of them the server has to keep
    // them apart on one stream.
    for (const QByteArray& request : requests)
        socket.write(request);
    QByteArray buffer;
    // The condition is polled with the event loop running in between. The buffer lives outside it,
    // so a reply split over several polls comes together.
    const bool done = QTest::qWaitFor([&]() {
        buffer += socket.readAll();
        for (;;)
        {
            const int head_end = buffer.indexOf("\r\n\r\n");
            if (head_end < 0)
                break;
            reply r;
            // Splitting at '\n' leaves a '\r' on each line. Only that one character is cut from
            // headers below, since trimming would lose the closing blanks that the tests look for.
            const QList<QByteArray> lines = buffer.left(head_end).split('\n');
            r.status = lines.value(0).trimmed();
            // A reply without a Content-Length header counts as having no body.
            int length = 0;
            for (int k = 1; k < lines.size(); ++k)
            {
                r.headers << lines.at(k).chopped(lines.at(k).endsWith('\r') ? 1 : 0);
                if (lines.at(k).startsWith("Content-Length:"))
                    length = lines.at(k).mid(15).trimmed().toInt();
            }
            // The body is not all in yet. Nothing has been removed from the buffer, so the next
            // poll reads the same head again.
            if (buffer.size() < head_end + 4 + length)
                break;
            r.body = buffer.mid(head_end + 4, length);
            // Drops head, blank line and body. With the blank line at 100 and a 7-byte body, 111
            // bytes go and the next reply starts at 0.
            buffer.remove(0, head_end + 4 + length);
            out << r;
        }
        return out.size() >= requests.size();
    }, 10000);
    // A timeout is not reported here. It shows as fewer replies than requests, which is why the
    // callers compare the size before using at().
    Q_UNUSED(done)
    return out;
}
}

class tst_bw_test_page_server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_gets_data();
    void answers_gets();
    void headers_as_the_preview_server_sends_them();
    void records_posts_and_answers_the_end_page();

private:
    // Shared by all tests. initTestCase() fills it and the servers are then pointed at it, so a
    // change to a file there touches the expectations of several tests.
    QTemporaryDir m_site;
};

void tst_bw_test_page_server::initTestCase()
{
    write(m_site.path() + "/index.html", "<script>var list = [__screen_number_list__];</script>");
    write(m_site.path() + "/style.css", "body {}");
    write(m_site.path() + "/buttons/tick.png", "png bytes");
    write(m_site.path() + "/screens_info", "info");
    // The end page test expects only what is inside bw_main_page, with the title placeholder left
    // as it is.
    write(m_site.path() + "/end_exam.html", "<screen_header>h</screen_header><bw_main_page><p>done __title__</p></bw_main_page>");
    // Lies beside the served folder. The file has to exist, or the 404 expected for it would show
    // nothing about the folder's boundary.
    write(m_site.path() + "/../outside.html", "secret");
}

void tst_bw_test_page_server::answers_gets_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("root is the start page, screens filled") << QByteArray("/") << QByteArray("HTTP/1.1 200 OK")
                                                            << QByteArray(" text/html") << QByteArray("<script>var list = [2,0,1];</script>");
    QTest::newRow("style sheet") << QByteArray("/style.css") << QByteArray("HTTP/1.1 200 OK") << QByteArray(" text/css")
                                 << QByteArray("body {}");
    QTest::newRow("picture in a folder") << QByteArray("/buttons/tick.png") << QByteArray("HTTP/1.1 200 OK")
                                         << QByteArray(" image/png") << QByteArray("png bytes");
    // The header is still sent, with just the blank after its colon. A header left out would read
    // "(none)" and fail.
    QTest::newRow("no known extension: empty type") << QByteArray("/screens_info") << QByteArray("HTTP/1.1 200 OK")
                                                    << QByteArray(" ") << QByteArray("info");
    // A 404 still takes its type from the extension asked for, and its body is empty.
    QTest::newRow("missing file") << QByteArray("/q9.html") << QByteArray("HTTP/1.1 404 Not Found")
                                  << QByteArray(" text/html") << QByteArray();
    QTest::newRow("favicon not held") << QByteArray("/favicon.ico") << QByteArray("HTTP/1.1 404 Not Found")
                                      << QByteArray(" image/x-icon") << QByteArray();
    QTest::newRow("outside the folder") << QByteArray("/../outside.html") << QByteArray("HTTP/1.1 404 Not Found")
                                        << QByteArray(" text/html") << QByteArray();
    // As the preview server: the query (a page's run) is not part of the name.
    QTest::newRow("a query is not part of the name") << QByteArray("/style.css?bwrun=1") << QByteArray("HTTP/1.1 200 OK")
                                                     << QByteArray(" text/css") << QByteArray("body {}");
}

// Runs once for each row above, with a new server each time, so neither the screen list nor
// recorded requests carry over.
void tst_bw_test_page_server::answers_gets()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    bw_test_page_server server(m_site.path());
    server.set_screen_number_list("2,0,1");
    QVERIFY(server.listen());
    const QList<reply> replies = ask(server.port(), {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).status, status);
    QCOMPARE(replies.at(0).header("Content-type"), type);
    QCOMPARE(replies.at(0).body, body);
    // Counted in bytes: " 7" for the style sheet and " 0" for a 404, where the header must be
    // present too.
    QCOMPARE(replies.at(0).header("Content-Length"), " " + QByteArray::number(body.size()));
}

void tst_bw_test_page_server::headers_as_the_preview_server_sends_them()
{
    bw_test_page_server server(m_site.path());
    QVERIFY(server.listen());
    // Two requests on one kept-alive connection; without a list the start page keeps its placeholder.
    const QList<reply> replies = ask(server.port(), {"GET /index.html HTTP/1.1\r\n\r\n", "GET /style.css HTTP/1.1\r\n\r\n"});
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(0).body, QByteArray("<script>var list = [__screen_number_list__];</script>"));
    QList<QByteArray> names;
    for (const QByteArray& header : replies.at(1).headers)
        names << header.left(header.indexOf(':'));
    // Compares names and order together, so an added, missing or moved header fails.
    QCOMPARE(names, (QList<QByteArray>{"Date", "Server", "Cache-Control", "Content-type", "Content-Length",
                                       "x-frame-options", "Connection"}));
    QVERIFY(replies.at(1).header("Date").endsWith(" GMT+ "));
    QCOMPARE(replies.at(1).header("Server"), QByteArray(" Brenlow-Editor/4.0"));
    QCOMPARE(replies.at(1).header("Cache-Control"), QByteArray(" no-store"));
    QCOMPARE(replies.at(1).header("x-frame-options"), QByteArray(" SAMEORIGIN"));
    QCOMPARE(replies.at(1).header("Connection"), QByteArray(" keep-alive"));
    // Recorded as method and path, in the order of arrival.
    QCOMPARE(server.requests, (QStringList{"GET /index.html", "GET /style.css"}));
}

void tst_bw_test_page_server::records_posts_and_answers_the_end_page()
{
    bw_test_page_server server(m_site.path());
    QVERIFY(server.listen());
    // Form encoding with both kinds of plus: the bare one in 'a+b' stands for a blank, while %2B
    // is a real plus. The recorded value must be ['a b','+'] inside its qalist tags.
    const QByteArray form = "cmd=end_exam.html&bwdata=%3Cqalist%3E%5B'a+b'%2C'%2B'%5D%3C%2Fqalist%3E&bwend=1";
    const QByteArray other = "cmd=style.css&bwend=";
    // The second post goes to /x, gives its length under a lower-case header name and has no
    // Content-Type. It must still be read whole and answered with the file that cmd names.
    const QList<reply> replies = ask(server.port(),
        {"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             QByteArray::number(form.size()) + "\r\n\r\n" + form,
         "POST /x HTTP/1.1\r\ncontent-length: " + QByteArray::number(other.size()) + "\r\n\r\n" + other});
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(0).status, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(replies.at(0).body, QByteArray("<p>done __title__</p>"));
    QCOMPARE(replies.at(1).body, QByteArray("body {}"));
    QCOMPARE(server.posts.size(), 2);
    // The path recorded for a post comes from its cmd field, not from the request line.
    QCOMPARE(server.posts.at(0).path, QStringLiteral("/end_exam.html"));
    QCOMPARE(server.posts.at(0).value("bwdata"), QStringLiteral("<qalist>['a b','+']</qalist>"));
    // Fields keep the order of the form, so bwend, sent last, is last here.
    QCOMPARE(server.posts.at(0).fields.last().first, QStringLiteral("bwend"));
    QCOMPARE(server.posts.at(1).path, QStringLiteral("/style.css"));
}

QTEST_GUILESS_MAIN(tst_bw_test_page_server)
#include "tst_bw_test_page_server.moc"
