/*
 * Cuts a connection's byte stream into whole HTTP requests on top of the http_parser library.
 * Bytes gather in a pending buffer, next_request feeds them to the library, and the callbacks
 * build up the current request until its end is reported. The library is then paused, so bytes of
 * a following request stay pending for the next call. The first error sticks: from then on input
 * is dropped and no request is delivered.
 */
#include "bw_http_request_parser.h"

#include <http_parser.h>

#include <mutex>

struct bw_http_request_parser::state
{
    http_parser parser;
    http_parser_settings settings;
    QByteArray pending;
    bw_http_request current;
    // Tells on_header_field whether a piece of a name begins a new header or continues the last
    // one.
    bool header_value_last = false;
    bool complete = false;
    // No byte of the next request has gone to the framer yet.
    bool at_request_start = true;
    int error = status_none;
};

namespace
{
// The library's callbacks get only its own struct; the constructor stored the state's address in
// data.
bw_http_request_parser::state& of(http_parser* p)
{
    return *static_cast<bw_http_request_parser::state*>(p->data);
}

int on_message_begin(http_parser* p)
{
    auto& s = of(p);
    s.current = bw_http_request();
    s.header_value_last = false;
    return 0;
}

int on_url(http_parser* p, const char* at, size_t length)
{
    of(p).current.target.append(at, int(length));
    return 0;
}

int on_header_field(http_parser* p, const char* at, size_t length)
{
    // A name may come in pieces. "Ho" then "st" extend one entry, because no value came between
    // them; the next name after a value opens a new entry.
    auto& s = of(p);
    if (s.header_value_last || s.current.headers.isEmpty())
        s.current.headers.append({QByteArray(), QByteArray()});
    s.header_value_last = false;
    s.current.headers.last().first.append(at, int(length));
    return 0;
}

int on_header_value(http_parser* p, const char* at, size_t length)
{
    auto& s = of(p);
    if (s.current.headers.isEmpty())
        return -1;
    s.header_value_last = true;
    s.current.headers.last().second.append(at, int(length));
    return 0;
}

int on_headers_complete(http_parser* p)
{
    auto& s = of(p);
    // A connection is not handed over to another protocol here, so such requests end as bad
    // requests. Returning -1 makes the library stop with an error.
    if ((p->flags & F_UPGRADE) || p->method == HTTP_CONNECT)
    {
        s.error = bw_http_request_parser::status_bad_request;
        return -1;
    }
    // Judged before a byte of the body is read.
    if ((p->flags & F_CONTENTLENGTH) && p->content_length > quint64(bw_http_request_parser::body_limit))
    {
        s.error = bw_http_request_parser::status_body_too_large;
        return -1;
    }
    s.current.method = http_method_str(http_method(p->method));
    s.current.http_major = p->http_major;
    s.current.http_minor = p->http_minor;
    // HTTP/1.0 is closed after its answer even if the client asked for keep-alive.
    s.current.keep_alive = http_should_keep_alive(p) != 0 && !(p->http_major == 1 && p->http_minor == 0);
    return 0;
}

int on_body(http_parser* p, const char* at, size_t length)
{
    auto& s = of(p);
    // Chunked bodies are counted as they are read.
    if (s.current.body.size() + qint64(length) > bw_http_request_parser::body_limit)
    {
        s.error = bw_http_request_parser::status_body_too_large;
        return -1;
    }
    s.current.body.append(at, int(length));
    return 0;
}

int on_message_complete(http_parser* p)
{
    auto& s = of(p);
    s.complete = true;
    // One request at a time: the rest waits until this one is answered.
    http_parser_pause(p, 1);
    return 0;
}

// The longest method name the framer knows, with room to spare.
constexpr int method_room = 24;

// Upper-case letters from the start; -1 when another byte comes first.
int method_letters(const QByteArray& bytes)
{
    int i = 0;
    while (i < bytes.size() && bytes.at(i) >= 'A' && bytes.at(i) <= 'Z')
        ++i;
    // A name with another character, such as M-SEARCH, gives -1 and is left to the library to
    // judge.
    if (i < bytes.size() && bytes.at(i) != ' ')
        return -1;
    return i;
}

bool known_method(const QByteArray& name)
{
// Built from the library's own method list, so the two cannot drift apart.
#define BW_METHOD_NAME(num, name, string) #string,
    static const char* const names[] = {HTTP_METHOD_MAP(BW_METHOD_NAME)};
#undef BW_METHOD_NAME
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}
}

bw_http_request_parser::bw_http_request_parser() : d(new state)
{
    static std::once_flag cap_set;
    // Process-wide in the library; every parser of this program wants the same cap.
    std::call_once(cap_set, [] { http_parser_set_max_header_size(header_limit); });
    http_parser_init(&d->parser, HTTP_REQUEST);
    // The library keeps this raw pointer, so the state must stay at one address for the parser's
    // life.
    d->parser.data = d.get();
    http_parser_settings_init(&d->settings);
    d->settings.on_message_begin = on_message_begin;
    d->settings.on_url = on_url;
    d->settings.on_header_field = on_header_field;
    d->settings.on_header_value = on_header_value;
    d->settings.on_headers_complete = on_headers_complete;
    d->settings.on_body = on_body;
    d->settings.on_message_complete = on_message_complete;
}

bw_http_request_parser::~bw_http_request_parser() = default;

void bw_http_request_parser::append(const QByteArray& bytes)
{
    if (d->error == status_none)
        d->pending.append(bytes);
}

// False means either that more bytes are needed or that the stream failed; error_status tells
// which. After true, call again before waiting for input, as another request may already be
// pending.
bool bw_http_request_parser::next_request(bw_http_request& out)
{
    if (d->error != status_none || d->pending.isEmpty())
        return false;
    if (d->at_request_start)
    {
        // A method the framer does not know is a method all the same: it is
        // answered as one rather than as garbage, whatever the reads' cuts.
        const int letters = method_letters(d->pending);
        // "PO" may still become POST, so it waits for more bytes. At 24 letters without a space
        // the wait ends and the library decides.
        if (letters >= 0 && letters == d->pending.size() && letters < method_room)
            return false;
        if (letters > 0 && letters < d->pending.size() && !known_method(d->pending.left(letters)))
        {
            d->error = status_method_not_allowed;
            d->pending.clear();
            return false;
        }
        d->at_request_start = false;
    }
    d->complete = false;
    const size_t used = http_parser_execute(&d->parser, &d->settings, d->pending.constData(), size_t(d->pending.size()));
    const http_errno err = HTTP_PARSER_ERRNO(&d->parser);
    if (d->complete)
    {
        http_parser_pause(&d->parser, 0);
        // If 180 bytes were pending and the request took 100, the last 80 stay for the next call.
        d->pending.remove(0, int(used));
        out = d->current;
        d->current = bw_http_request();
        d->at_request_start = true;
        return true;
    }
    if (err != HPE_OK || d->parser.upgrade)
    {
        // A status set by a callback is more exact than the library's general callback error, so
        // it is kept.
        if (d->error == status_none)
        {
            if (err == HPE_HEADER_OVERFLOW)
                d->error = status_header_too_large;
            else
                d->error = status_bad_request;
        }
        d->pending.clear();
        return false;
    }
    // The library has consumed these bytes and remembers its place, so feeding them again would
    // corrupt the request.
    d->pending.clear();
    return false;
}

int bw_http_request_parser::error_status() const
{
    return d->error;
}

qint64 bw_http_request_parser::pending_size() const
{
    return d->pending.size();
}

// Also true while only the first letters of a method are waiting, before the library has seen a
// byte.
bool bw_http_request_parser::in_request() const
{
    return d->error == status_none && (!d->at_request_start || !d->pending.isEmpty());
}

qint64 bw_http_request_parser::body_size() const
{
    return d->current.body.size();
}

// Ends the stream for good while keeping an earlier error; both sizes then read 0.
void bw_http_request_parser::discard()
{
    if (d->error == status_none)
        d->error = status_body_too_large;
    d->pending = QByteArray();
    d->current = bw_http_request();
}
