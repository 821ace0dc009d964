/*
 * Makes the scripted replies that the test server later frames and writes; each factory starts
 * from a default reply of kind `messages` and changes only the fields its case needs, so timing,
 * cuts and closing can still be set on the result.
 */
#include "bw_test_reply.h"

bw_test_message::bw_test_message(const QString& message_text)
    : text(message_text)
{
}

bw_test_message::bw_test_message(const char* message_text)
    : text(QString::fromUtf8(message_text))
{
}

bw_test_message::bw_test_message(const QString& message_text, bw_test_form message_form)
    : text(message_text), form(message_form)
{
}

bw_test_reply bw_test_reply::message(const QString& text)
{
    bw_test_reply r;
    r.messages.append(bw_test_message(text));
    return r;
}

bw_test_reply bw_test_reply::of(const QList<bw_test_message>& list)
{
    bw_test_reply r;
    r.messages = list;
    return r;
}

bw_test_reply bw_test_reply::none()
{
    bw_test_reply r;
    r.what = kind::silence;
    return r;
}

bw_test_reply bw_test_reply::close_connection()
{
    bw_test_reply r;
    r.what = kind::close;
    return r;
}

bw_test_reply bw_test_reply::bytes(const QByteArray& data)
{
    bw_test_reply r;
    r.what = kind::raw;
    r.raw = data;
    return r;
}

bw_test_reply bw_test_reply::html_page(const QString& body_html)
{
    const QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body>"
                            + body_html.toUtf8() + "</body></html>";
    // Content-Length counts the UTF-8 bytes of the finished page, not its characters, so a body
    // with accented letters still gets a length that matches what is sent.
    QByteArray head = "HTTP/1.1 502 Bad Gateway\r\n"
                      "Content-Type: text/html\r\n"
                      "Content-Length: " + QByteArray::number(page.size()) + "\r\n"
                      "Connection: close\r\n\r\n";
    return bytes(head + page);
}
