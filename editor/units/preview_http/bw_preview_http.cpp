// The preview port: listening, each connection's protocol, the build link and
// the HTTP connections' framing, caps and idle time.
#include "bw_preview_http.h"

#include "bw_build_link_reader.h"
#include "bw_exam_calc.h"
#include "bw_http_request_parser.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "connection_handler.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

namespace
{
// The ports this program's preview servers listen on. Only the window's
// thread makes and closes them.
QSet<quint16>& ports_held()
{
    static QSet<quint16> held;
    return held;
}
}

struct bw_preview_http::connection_state
{
    enum e_protocol
    {
        undecided,
        build_link,
        http
    };
    QPointer<connection_handler> handler;
    e_protocol protocol = undecided;
    // Bytes read before the protocol is known.
    QByteArray first_bytes;
    bw_build_link_reader link;
    bw_http_request_parser parser;
    QTimer idle;
    // From a request's first byte until it is whole.
    QTimer request_deadline;
    // Requests answered; the deadline runs for the one after.
    int answered = 0;
    int deadline_for = -1;
    // When the connection last began to wait: accepted, its current request
    // begun, its last one answered.
    quint64 since = 0;
    // Set while its bytes are being handled, so a nested call only adds bytes.
    bool busy = false;
    bool reading_paused = false;
    // Answered for the last time (or refused): it reads no more and closes
    // once its last reply is read.
    bool closing = false;
    // Aborted; its slot is free.
    bool dropped = false;
    // The reply being written, and how much of it the socket has been handed.
    QByteArray reply_head;
    QByteArray reply_body;
    qint64 reply_written = 0;
    // The body was made for this reply, so it counts against the replies' cap.
    bool reply_owned = false;
    bool close_when_written = false;

    bool writing() const { return reply_written < reply_head.size() + reply_body.size(); }
};

namespace
{
const QByteArray link_start = QByteArrayLiteral("<bw_message>");

e_local_command build_command(const QString& name)
{
    static const QHash<QString, e_local_command> build_commands = {
        {QStringLiteral("build_ready"), e_local_command::build_ready},
        {QStringLiteral("build_progress"), e_local_command::build_progress},
        {QStringLiteral("build_failed"), e_local_command::build_failed},
        {QStringLiteral("build_finished"), e_local_command::build_finished}};
    return build_commands.value(name, e_local_command::unknown);
}

// Upper-case letters then a blank: the start of an HTTP request line.
// 1 yes, 0 not yet known, -1 no.
int looks_like_http(const QByteArray& bytes)
{
    int i = 0;
    while (i < bytes.size() && bytes.at(i) >= 'A' && bytes.at(i) <= 'Z')
        ++i;
    if (i == bytes.size())
        return i < 24 ? 0 : -1;
    return (i > 0 && bytes.at(i) == ' ') ? 1 : -1;
}
}

bw_preview_http::bw_preview_http(QObject* parent, bw_preview_owner& preview_owner)
    : QObject(parent), owner(preview_owner)
{
    cipher.initialize();
    content_types = {{QStringLiteral(".html"), QByteArrayLiteral("text/html")},
                     {QStringLiteral(".css"), QByteArrayLiteral("text/css")},
                     {QStringLiteral(".jpg"), QByteArrayLiteral("image/jpg")},
                     {QStringLiteral(".jpeg"), QByteArrayLiteral("image/jpeg")},
                     {QStringLiteral(".gif"), QByteArrayLiteral("image/gif")},
                     {QStringLiteral(".png"), QByteArrayLiteral("image/png")},
                     {QStringLiteral(".bmp"), QByteArrayLiteral("image/bmp")},
                     {QStringLiteral(".ico"), QByteArrayLiteral("image/x-icon")}};
}

bw_preview_http::~bw_preview_http()
{
    close();
}

bool bw_preview_http::listen(quint16 port)
{
    close();
    // The server's receiver is this object, which has the handlers' slot.
    server = new bw_server(this);
    connect(server.data(), &bw_server::handler_added, this, &bw_preview_http::register_handler);
    server->room_for_newcomer = [this] { return room_for_undecided(); };
    server->max_handlers = port_handler_limit;
    server->grace_ms = grace_ms();
    if (!server->listen(QHostAddress::LocalHost, port))
    {
        delete server.data();
        return false;
    }
    held_port = server->serverPort();
    ports_held().insert(held_port);
    server->wait_for_end = false;
    // A connection is given more room once it has said what it is, and a
    // build link once it has presented the build's token.
    server->buffer_limit = untrusted_link_buffer_limit;
    server->deadline_ms = unproven_deadline_ms();
    return true;
}

quint16 bw_preview_http::port() const
{
    return server ? server->serverPort() : 0;
}

bool bw_preview_http::held_in_this_program(quint16 port)
{
    return port != 0 && ports_held().contains(port);
}

void bw_preview_http::close()
{
    if (held_port != 0)
        ports_held().remove(held_port);
    held_port = 0;
    for (const connection_ptr& c : connections)
        if (c->handler && c->handler->socket)
            c->handler->socket->abort();
    connections.clear();
    if (server)
    {
        server->close();
        delete server.data();
    }
}

void bw_preview_http::set_build_token(const QString& token)
{
    if (server)
        server->set_build_token(token);
}

void bw_preview_http::set_served_files(const QStringList& names, const QList<QByteArray>& data)
{
    served_file_names = names;
    served_file_data = data;
    served_record = owner.built_record();
    served_index.clear();
    // Start pages of the files replaced never begin their runs.
    started_runs.clear();
    // The first of two equal names wins, as a walk of the list would find it.
    for (int i = names.size() - 1; i >= 0; --i)
        served_index.insert(names.at(i), i);
    // A reply still being written keeps the file it began with: no longer
    // kept, it counts against the replies' cap.
    bool any = false;
    for (const connection_ptr& c : qAsConst(connections))
        if (c->writing() && !c->reply_owned)
        {
            c->reply_owned = true;
            any = true;
        }
    if (any)
        drop_stalled_replies();
}

void bw_preview_http::clear_served_files()
{
    set_served_files(QStringList(), QList<QByteArray>());
}

int bw_preview_http::idle_timeout_ms() const
{
    return 60 * 1000;
}

int bw_preview_http::request_deadline_ms() const
{
    return 30 * 1000;
}

int bw_preview_http::unproven_deadline_ms() const
{
    return bw_server::default_deadline_ms;
}

int bw_preview_http::grace_ms() const
{
    return bw_server::default_grace_ms;
}

bw_exam_calc* bw_preview_http::make_calculator()
{
    return new bw_exam_calc(parent());
}

void bw_preview_http::register_handler(connection_handler* handler)
{
    // bw_server has just made the handler (with this object as its parent);
    // silent connections get the idle time too.
    if (!handler || connections.contains(handler))
        return;
    state_of(handler);
    // What has not said what it is reads in small steps.
    if (handler->socket)
        handler->socket->setReadBufferSize(untrusted_link_buffer_limit);
}

int bw_preview_http::room_for_undecided()
{
    int count = 0;
    connection_ptr oldest;
    for (const connection_ptr& c : qAsConst(connections))
    {
        if (c->dropped || !c->handler || c->protocol != connection_state::undecided)
            continue;
        ++count;
        if (!oldest || c->since < oldest->since)
            oldest = c;
    }
    if (count < undecided_limit || !oldest)
        return 0;
    const qint64 age = oldest->handler->age_ms();
    const int grace = grace_ms();
    if (age < grace)
        return int(grace - age);
    connection_handler::write_log(log_warning,
                                  QStringLiteral("editor: the preview port's longest-waiting connection was dropped to make room for a new one"));
    drop(oldest->handler);
    return 0;
}

void bw_preview_http::make_room(const std::function<bool(const connection_state&)>& member, int limit,
                                const QString& kind)
{
    for (;;)
    {
        int count = 0;
        connection_ptr oldest;
        for (const connection_ptr& c : qAsConst(connections))
        {
            if (c->dropped || !c->handler || !member(*c))
                continue;
            ++count;
            if (!oldest || c->since < oldest->since)
                oldest = c;
        }
        if (count <= limit || !oldest)
            return;
        connection_handler::write_log(log_warning, QStringLiteral("editor: the preview port's longest-waiting ") + kind +
                                                       QStringLiteral(" was dropped to make room for a new one"));
        drop(oldest->handler);
    }
}

bw_preview_http::connection_ptr bw_preview_http::state_of(connection_handler* handler)
{
    connection_ptr c = connections.value(handler);
    if (c)
        return c;
    c = std::make_shared<connection_state>();
    c->handler = handler;
    c->since = ++sequence;
    c->idle.setSingleShot(true);
    connect(&c->idle, &QTimer::timeout, this, [this, handler] { drop(handler); });
    c->request_deadline.setSingleShot(true);
    connect(&c->request_deadline, &QTimer::timeout, this, [this, handler] {
        connection_handler::write_log(log_warning, QStringLiteral("editor: a preview request was not whole in time and was dropped"));
        drop(handler);
    });
    connect(handler, &QObject::destroyed, this, [this, handler] { forget(handler); });
    if (handler->socket)
        connect(handler->socket.data(), &QTcpSocket::bytesWritten, this, [this, handler] { bytes_written(handler); });
    connections.insert(handler, c);
    restart_idle(c);
    return c;
}

void bw_preview_http::forget(connection_handler* handler)
{
    connection_ptr c = connections.take(handler);
    if (c)
    {
        c->idle.stop();
        c->request_deadline.stop();
    }
}

void bw_preview_http::restart_idle(const connection_ptr& c)
{
    if (c->protocol == connection_state::build_link)
        c->idle.stop();
    else
        c->idle.start(idle_timeout_ms());
}

void bw_preview_http::drop(connection_handler* handler)
{
    // The state goes when the handler does; this may run in its timer's signal.
    connection_ptr c = connections.value(handler);
    if (c)
    {
        c->idle.stop();
        c->request_deadline.stop();
        c->closing = true;
        c->dropped = true;
        c->reply_head.clear();
        c->reply_body.clear();
        c->reply_written = 0;
    }
    if (handler && handler->socket)
    {
        handler->socket->abort();
        // Releases the socket and the handler, as a disconnection would.
        QMetaObject::invokeMethod(handler, "close_connection", Qt::QueuedConnection);
    }
}

void bw_preview_http::message_from_local_client(connection_handler* handler)
{
    if (!handler || !handler->socket)
        return;
    connection_ptr c = state_of(handler);
    QByteArray bytes = handler->buffer;
    handler->buffer.clear();
    if (c->closing)
        return;
    if (c->protocol == connection_state::undecided && !choose_protocol(c, bytes))
        return;
    if (c->protocol == connection_state::build_link)
        read_build_link(c, bytes);
    else
        read_http(c, bytes);
}

bool bw_preview_http::choose_protocol(const connection_ptr& c, QByteArray& bytes)
{
    c->first_bytes.append(bytes);
    bytes.clear();
    const QByteArray& first = c->first_bytes;
    const int n = qMin(first.size(), link_start.size());
    if (first.left(n) == link_start.left(n))
    {
        if (first.size() < link_start.size())
            return false;
        c->protocol = connection_state::build_link;
    }
    else
    {
        const int http = looks_like_http(first);
        if (http == 0)
            return false;
        if (http < 0)
        {
            drop(c->handler);
            return false;
        }
        c->protocol = connection_state::http;
    }
    bytes.swap(c->first_bytes);
    restart_idle(c);
    c->since = ++sequence;
    connection_handler* handler = c->handler;
    // Its undecided slot is free for a connection waiting to be accepted.
    if (server)
        server->take_waiting();
    if (c->protocol == connection_state::http)
    {
        // HTTP has its own deadlines from here on.
        handler->end_deadline();
        handler->buffer_limit = bw_http_request_parser::header_limit + bw_http_request_parser::body_limit;
        if (handler->socket)
            handler->socket->setReadBufferSize(http_read_size);
        make_room([](const connection_state& s) { return s.protocol == connection_state::http; }, http_limit,
                  QStringLiteral("HTTP connection"));
    }
    else
        make_room(
            [](const connection_state& s) {
                return s.protocol == connection_state::build_link && !s.handler->has_build_token();
            },
            untrusted_link_limit, QStringLiteral("build link without the token"));
    return !c->dropped;
}

void bw_preview_http::read_build_link(const connection_ptr& c, const QByteArray& bytes)
{
    // Until the token is presented the socket hands over at most
    // untrusted_link_buffer_limit a read, and what is left after the whole
    // messages are taken is judged against that limit below.
    if (!c->link.append(bytes, bw_server::build_buffer_limit))
    {
        connection_handler::write_log(log_warning, QStringLiteral("editor: a build link sent more than its buffer takes and was dropped"));
        drop(c->handler);
        return;
    }
    if (c->busy)
        return;
    c->busy = true;
    QPointer<bw_preview_http> self(this);
    // Handling a message may process events: more bytes of this link are
    // then only added, and taken here, in order.
    for (;;)
    {
        const QStringList messages = c->link.take_messages(cipher);
        if (messages.isEmpty())
            break;
        for (const QString& message : messages)
        {
            if (!self || !c->handler || c->closing)
                return;
            if (!c->handler->has_build_token())
            {
                if (!c->handler->check_build_token(message))
                    continue;
                // The build's own link: the large buffer from here on.
                c->handler->buffer_limit = bw_server::build_buffer_limit;
                if (c->handler->socket)
                    c->handler->socket->setReadBufferSize(0);
            }
            const e_local_command command = build_command(bw_local_envelope::command_name(message));
            if (command == e_local_command::unknown)
            {
                connection_handler::write_log(
                    log_warning, bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized build message: "), message));
                continue;
            }
            if (owner.build_running())
                owner.build_message(c->handler, command, message);
        }
    }
    if (!self)
        return;
    c->busy = false;
    if (c->handler && !c->handler->has_build_token() && c->link.size() > untrusted_link_buffer_limit)
    {
        connection_handler::write_log(
            log_warning, QStringLiteral("editor: a build link sent more than it may before the build's token and was dropped"));
        drop(c->handler);
        return;
    }
    // A socket does not signal again for bytes that came while its signal
    // was being handled; they are read here.
    if (c->handler && c->handler->socket && c->handler->socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(c->handler, "read_socket_data", Qt::QueuedConnection);
}

void bw_preview_http::read_http(const connection_ptr& c, const QByteArray& bytes)
{
    c->parser.append(bytes);
    restart_idle(c);
    answer_pending(c);
    if (c->closing || !c->handler || !c->handler->socket)
        return;
    refuse_largest_bodies();
    if (c->closing)
        return;
    follow_request(c);
}

void bw_preview_http::follow_request(const connection_ptr& c)
{
    if (!c->parser.in_request())
    {
        c->request_deadline.stop();
        return;
    }
    // Bytes of a request not answered yet: its deadline runs from its first byte.
    if (c->request_deadline.isActive() && c->deadline_for == c->answered)
        return;
    c->deadline_for = c->answered;
    c->since = ++sequence;
    c->request_deadline.start(request_deadline_ms());
}

void bw_preview_http::refuse_largest_bodies()
{
    for (;;)
    {
        qint64 held = 0;
        connection_ptr largest;
        qint64 largest_held = -1;
        for (const connection_ptr& c : qAsConst(connections))
        {
            if (c->protocol != connection_state::http || c->closing || !c->handler || !c->handler->socket)
                continue;
            const qint64 one = c->parser.body_size() + c->parser.pending_size();
            held += one;
            if (one > largest_held)
            {
                largest_held = one;
                largest = c;
            }
        }
        if (held <= body_memory_limit || !largest)
            return;
        // The one holding most gives way, so a small request still gets through.
        connection_handler::write_log(
            log_warning, QStringLiteral("editor: a preview request was refused: the request bodies held were at their cap"));
        largest->parser.discard();
        largest->request_deadline.stop();
        // Whatever it was being sent gives way to the refusal.
        largest->reply_head.clear();
        largest->reply_body.clear();
        largest->reply_written = 0;
        start_reply(largest, error_reply(503), QByteArray(), false, true);
    }
}

void bw_preview_http::answer_pending(const connection_ptr& c)
{
    if (c->busy || c->reading_paused)
        return;
    c->busy = true;
    while (c->handler && c->handler->socket && !c->closing)
    {
        // One reply at a time: the next request waits until this one is
        // handed to the socket whole.
        if (c->writing())
        {
            pause_reading(c);
            break;
        }
        bw_http_request request;
        if (!c->parser.next_request(request))
        {
            if (c->parser.error_status() != bw_http_request_parser::status_none)
                start_reply(c, error_reply(c->parser.error_status()), QByteArray(), false, true);
            break;
        }
        bool close_after = false;
        ++c->answered;
        c->since = ++sequence;
        const reply_parts reply = answer_parts(request, close_after);
        start_reply(c, reply.head, reply.body, reply.owned, close_after);
    }
    c->busy = false;
}

void bw_preview_http::start_reply(const connection_ptr& c, const QByteArray& head, const QByteArray& body, bool owned,
                                  bool close_after)
{
    if (c->dropped || !c->handler || !c->handler->socket)
        return;
    c->reply_head = head;
    c->reply_body = body;
    c->reply_written = 0;
    c->reply_owned = owned;
    c->close_when_written = close_after;
    if (close_after)
    {
        // It reads no more; what it has sent unread is let go.
        c->closing = true;
        c->request_deadline.stop();
        c->parser.discard();
    }
    write_reply(c);
    drop_stalled_replies();
}

void bw_preview_http::write_reply(const connection_ptr& c)
{
    if (c->dropped || !c->handler || !c->handler->socket)
        return;
    QTcpSocket* socket = c->handler->socket;
    const qint64 head_size = c->reply_head.size();
    const qint64 total = head_size + c->reply_body.size();
    while (c->reply_written < total && socket->bytesToWrite() < reply_piece_size)
    {
        const QByteArray& part = c->reply_written < head_size ? c->reply_head : c->reply_body;
        const qint64 at = c->reply_written < head_size ? c->reply_written : c->reply_written - head_size;
        const qint64 n = qMin(reply_piece_size, qint64(part.size()) - at);
        if (socket->write(part.constData() + at, n) != n)
        {
            drop(c->handler);
            return;
        }
        c->reply_written += n;
    }
    if (c->reply_written < total)
        return;
    c->reply_head.clear();
    c->reply_body.clear();
    c->reply_written = 0;
    c->reply_owned = false;
    if (c->close_when_written)
    {
        c->close_when_written = false;
        begin_closing(c);
    }
}

void bw_preview_http::begin_closing(const connection_ptr& c)
{
    c->closing = true;
    c->request_deadline.stop();
    // Restarted whenever the peer takes bytes: a peer that reads the reply
    // slowly is let finish, one that reads nothing is dropped.
    c->idle.start(idle_timeout_ms());
    if (c->handler && c->handler->socket)
        c->handler->socket->disconnectFromHost();
}

qint64 bw_preview_http::reply_bytes_held(const connection_state& c)
{
    if (c.dropped || !c.handler || !c.handler->socket)
        return 0;
    qint64 held = c.handler->socket->bytesToWrite();
    if (c.writing())
    {
        const qint64 head_left = qMax<qint64>(0, c.reply_head.size() - c.reply_written);
        held += head_left;
        if (c.reply_owned)
            held += c.reply_body.size() - qMax<qint64>(0, c.reply_written - c.reply_head.size());
    }
    return held;
}

void bw_preview_http::drop_stalled_replies()
{
    for (;;)
    {
        qint64 held = 0;
        connection_ptr stalled;
        for (const connection_ptr& c : qAsConst(connections))
        {
            if (c->protocol != connection_state::http)
                continue;
            const qint64 one = reply_bytes_held(*c);
            held += one;
            if (one > 0 && (!stalled || c->since < stalled->since))
                stalled = c;
        }
        if (held <= reply_memory_limit || !stalled)
            return;
        // The one whose client has read nothing for longest gives way; a
        // browser that reads holds its place.
        connection_handler::write_log(
            log_warning, QStringLiteral("editor: a preview connection was dropped: the replies waiting to be read were at their cap"));
        drop(stalled->handler);
    }
}

void bw_preview_http::pause_reading(const connection_ptr& c)
{
    if (c->reading_paused || !c->handler || !c->handler->socket)
        return;
    c->reading_paused = true;
    QTcpSocket* socket = c->handler->socket;
    // The socket keeps at most this much unread while the client waits.
    socket->setReadBufferSize(64 * 1024);
    disconnect(socket, SIGNAL(readyRead()), c->handler, SLOT(read_socket_data()));
}

void bw_preview_http::bytes_written(connection_handler* handler)
{
    connection_ptr c = connections.value(handler);
    if (!c || c->dropped || !handler->socket)
        return;
    if (c->protocol != connection_state::http)
        return;
    // The peer is reading: its deadline starts again, and while a reply is
    // on its way it counts as waiting from now.
    c->idle.start(idle_timeout_ms());
    if (c->writing())
    {
        c->since = ++sequence;
        write_reply(c);
    }
    if (!c->writing())
        resume_reading(c);
}

void bw_preview_http::resume_reading(const connection_ptr& c)
{
    connection_handler* handler = c->handler;
    if (!c->reading_paused || c->closing || !handler || !handler->socket)
        return;
    c->reading_paused = false;
    QTcpSocket* socket = handler->socket;
    socket->setReadBufferSize(http_read_size);
    connect(socket, SIGNAL(readyRead()), handler, SLOT(read_socket_data()));
    answer_pending(c);
    if (!c->closing)
        follow_request(c);
    if (handler && handler->socket && handler->socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(handler, "read_socket_data", Qt::QueuedConnection);
}
