#pragma once

#include "bw_http_request.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>

// Frames the requests of one connection: bytes in, whole requests (or an
// error status) out, one at a time and in order; no sockets. The framing
// itself is Debian's libhttp-parser, kept out of this header so another
// framer can take its place.
class bw_http_request_parser
{
public:
    // The request line and headers together.
    static constexpr int header_limit = 16 * 1024;
    static constexpr qint64 body_limit = qint64(32) * 1024 * 1024;

    enum e_status
    {
        status_none = 0,
        status_bad_request = 400,
        status_method_not_allowed = 405,
        status_body_too_large = 413,
        status_header_too_large = 431
    };

    bw_http_request_parser();
    ~bw_http_request_parser();
    bw_http_request_parser(const bw_http_request_parser&) = delete;
    bw_http_request_parser& operator=(const bw_http_request_parser&) = delete;

    void append(const QByteArray& bytes);
    // True with the next whole request when the bytes so far hold one; false
    // while more bytes are needed, and for good after an error.
    bool next_request(bw_http_request& out);
    // One of e_status once framing has failed; the connection must then close.
    int error_status() const;
    // Bytes received and not yet framed.
    qint64 pending_size() const;
    // True from a request's first byte until the request is whole.
    bool in_request() const;
    // Body bytes held of the request being read.
    qint64 body_size() const;
    // Lets go of every byte held and takes no more: the connection is refused.
    void discard();

    // The framer's state, opaque outside the source.
    struct state;

private:
    std::unique_ptr<state> d;
};
