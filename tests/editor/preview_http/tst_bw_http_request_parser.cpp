// Framing of one connection's bytes: whole requests out in order whatever the
// cuts, and the error status of what cannot be framed.
#include "bw_http_request_parser.h"

#include <QtTest>

// Feeds byte strings to bw_http_request_parser in pieces of several sizes and compares the outcome
// with a written-out expectation. frame() appends each piece, takes out the finished requests and
// reads the error status at the end; summary() turns the requests into one line of text, so that a
// mismatch prints readably. Good input must give the same requests and no error at each piece size
// tried, bad input the same status and the same number of requests framed before it. The last slot
// drives the parser directly, because it has to append after an error.
class tst_bw_http_request_parser : public QObject
{
    Q_OBJECT

private slots:
    void requests_at_every_cut_data();
    void requests_at_every_cut();
    void errors_data();
    void errors();
    void nothing_after_an_error();
};

namespace
{
// The requests framed when the bytes come in pieces of the given size (0: whole).
QList<bw_http_request> frame(const QByteArray& bytes, int piece, int& status)
{
    bw_http_request_parser parser;
    QList<bw_http_request> out;
    // Piece 0 makes one step of the whole length, so the loop runs once. Piece 5 on 12 bytes
    // appends 5, 5 and 2, as mid() stops at the end.
    const int step = piece == 0 ? qMax(1, bytes.size()) : piece;
    for (int i = 0; i < bytes.size(); i += step)
    {
        parser.append(bytes.mid(i, step));
        // Drained after each append: one piece can finish several requests, and the parser must
        // hold an unfinished rest for the next piece.
        bw_http_request request;
        while (parser.next_request(request))
            out.append(request);
    }
    status = parser.error_status();
    return out;
}

QByteArray summary(const QList<bw_http_request>& requests)
{
    QByteArrayList parts;
    for (const bw_http_request& r : requests)
    {
        // Target and headers are written as the parser gives them, so the rows also fix that
        // /a%20b stays encoded and that Transfer-Encoding stays listed although the body is
        // already joined.
        QByteArray s = r.method + ' ' + r.target + ' ' + QByteArray::number(r.http_major) + '.' +
                       QByteArray::number(r.http_minor) + (r.keep_alive ? " keep" : " close");
        for (const auto& h : r.headers)
            s += " [" + h.first + '=' + h.second + ']';
        s += " {" + r.body + '}';
        parts << s;
    }
    return parts.join(" | ");
}
}

void tst_bw_http_request_parser::requests_at_every_cut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("get") << QByteArray("GET /a%20b?q=1 HTTP/1.1\r\nHost: x\r\n\r\n")
                         << QByteArray("GET /a%20b?q=1 1.1 keep [Host=x] {}");
    QTest::newRow("pipelined, with a stray line break")
        << QByteArray("GET /1 HTTP/1.1\r\n\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /3 HTTP/1.1\r\n\r\n")
        << QByteArray("GET /1 1.1 keep {} | POST /2 1.1 keep [Content-Length=3] {abc} | GET /3 1.1 keep {}");
    // Chunks of 3 and 2 bytes join to abcde; the extension after the second size is dropped.
    QTest::newRow("chunked")
        << QByteArray("POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n")
        << QByteArray("POST /c 1.1 keep [Transfer-Encoding=chunked] {abcde}");
    QTest::newRow("close and 1.0")
        << QByteArray("GET /a HTTP/1.1\r\nConnection: close\r\n\r\nGET /b HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
        << QByteArray("GET /a 1.1 close [Connection=close] {} | GET /b 1.0 close [Connection=keep-alive] {}");
    QTest::newRow("head and options") << QByteArray("HEAD / HTTP/1.1\r\n\r\nOPTIONS * HTTP/1.1\r\n\r\n")
                                      << QByteArray("HEAD / 1.1 keep {} | OPTIONS * 1.1 keep {}");
}

void tst_bw_http_request_parser::requests_at_every_cut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    // Fourteen runs: whole, then pieces of 1 to 13 bytes, so that line ends, the blank line and
    // chunk sizes are cut at many offsets.
    for (int piece = 0; piece <= 13; ++piece)
    {
        int status = -1;
        const QByteArray got = summary(frame(bytes, piece, status));
        QVERIFY2(got == expected, qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(QString::fromUtf8(got))));
        QCOMPARE(status, int(bw_http_request_parser::status_none));
    }
}

void tst_bw_http_request_parser::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("framed");
    QTest::newRow("header block over 16 KB") << "GET / HTTP/1.1\r\nX: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n" << 431 << 0;
    QTest::newRow("long target") << "GET /" + QByteArray(100 * 1024, 'a') + " HTTP/1.1\r\n\r\n" << 431 << 0;
    QTest::newRow("length over 32 MB") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 33554433\r\n\r\n") << 413 << 0;
    // This is ten times 2 to the 64th, which a wrapping 64-bit count would read as 0. It has to be
    // a bad request (400), not a body that is merely too large (413).
    QTest::newRow("length overflow") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 184467440737095516160\r\n\r\n")
                                     << 400 << 0;
    QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\na") << 400
                                 << 0;
    QTest::newRow("length and chunked")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 400 << 0;
    QTest::newRow("bad chunk size") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << 400 << 0;
    QTest::newRow("unknown method") << QByteArray("BREW /pot HTTP/1.1\r\n\r\n") << 405 << 0;
    QTest::newRow("unknown method after a request") << QByteArray("GET / HTTP/1.1\r\n\r\nBREW /pot HTTP/1.1\r\n\r\n") << 405 << 1;
    QTest::newRow("lower-case method") << QByteArray("get / HTTP/1.1\r\n\r\n") << 400 << 0;
    QTest::newRow("upgrade") << QByteArray("GET / HTTP/1.1\r\nConnection: upgrade\r\nUpgrade: h2c\r\n\r\n") << 400 << 0;
    QTest::newRow("connect") << QByteArray("CONNECT a:443 HTTP/1.1\r\n\r\n") << 400 << 0;
    // The hex escape takes the b with it, so the name is A followed by the byte 0x1B, a control
    // character.
    QTest::newRow("control character in a header name") << QByteArray("GET / HTTP/1.1\r\nA\x01b: c\r\n\r\n") << 400 << 0;
}

void tst_bw_http_request_parser::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, framed);
    for (const int piece : {0, 1, 5})
    {
        int got = -1;
        QCOMPARE(frame(bytes, piece, got).size(), framed);
        QCOMPARE(got, status);
    }
}

void tst_bw_http_request_parser::nothing_after_an_error()
{
    bw_http_request_parser parser;
    parser.append("GET / HTTP/1.1\r\nA\x01b: c\r\n\r\n");
    bw_http_request request;
    QVERIFY(!parser.next_request(request));
    // Once framing has failed, nobody knows where the next request begins. So even a well-formed
    // request is not framed, its bytes are not kept, and the first status stays.
    parser.append("GET / HTTP/1.1\r\n\r\n");
    QVERIFY(!parser.next_request(request));
    QCOMPARE(parser.error_status(), int(bw_http_request_parser::status_bad_request));
    QCOMPARE(parser.pending_size(), 0);
}

QTEST_GUILESS_MAIN(tst_bw_http_request_parser)
#include "tst_bw_http_request_parser.moc"
