/*
 * Runs a scripted server on loopback for the editor under test. Bytes from a socket gather in the
 * connection's client until a whole request is there; it is then parsed, deciphered, recorded and
 * answered from a queue, a handler or the built-in answers. Replies are framed and enciphered when
 * they are queued, and pump() writes them with their delays, dribbles, stalls and closes. Sessions
 * hold the keys and outlive connections, so one can move to a new connection. Departures from the
 * expected envelope are recorded as protocol errors and do not stop the answer.
 */
#include "bw_test_server.h"

#include "bw_encrypt.h"
#include "editor_folder_files.h"
#include "bw_tag_record.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server_edit.h"
#include "bw_test_server_screens.h"
#include "bw_test_server_content_view.h"
#include "bw_test_server_live.h"
#include "bw_test_server_groups.h"
#include "bw_test_server_accounts.h"
#include "bw_test_server_accounts_create.h"
#include "bw_test_server_users.h"
#include "bw_test_server_users_view.h"
#include "bw_test_server_user_amend.h"
#include "bw_test_server_user_results.h"
#include "bw_test_server_users_create.h"
#include "bw_test_server_service.h"
#include "bw_test_server_upload.h"
#include "bw_test_server_reports.h"
#include "bw_test_server_save_answer.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

namespace
{
const QByteArray head_end = QByteArrayLiteral("\r\n\r\n");
// The end tag comes twice, and read_client() looks for the pair as one mark of 14 bytes. The
// expected header lines give no length, so this mark alone tells where a request ends.
const QByteArray request_end = QByteArrayLiteral("<bwend><bwend>");
const QByteArray reply_end = QByteArrayLiteral("<bw_ed_end>");
const QByteArray body_open = QByteArrayLiteral("<bw_msg>");
const QByteArray body_close = QByteArrayLiteral("</bw_msg>");
const QByteArray expected_request_line = QByteArrayLiteral("POST /bw_station.bw HTTP/1.1");
const QByteArray agent_start = QByteArrayLiteral("Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>");
const QByteArray agent_end = QByteArrayLiteral("</platform>");
// Applies to bytes that arrive without the blank line ending a head; once that line is found, the
// size of the body is not held against this limit.
const int max_head_bytes = 64 * 1024;
const int items_per_chunk = 1000;

QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

QString message_command(const QString& text)
{
    return bw_tag_record(text).get_tag(QStringLiteral("cmd"));
}

QString random_prefix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // bounded() leaves out its upper end, so the prefix has 5 to 40 characters. The 36 below is
    // the number of characters in `alphabet` and has to follow any change to it.
    const int length = QRandomGenerator::global()->bounded(5, 41);
    QString prefix;
    for (int i = 0; i < length; ++i)
        prefix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return prefix;
}

QByteArray random_key(int length)
{
    QByteArray key(length, '\0');
    for (int i = 0; i < length; ++i)
        key[i] = char(QRandomGenerator::global()->bounded(256));
    return key;
}

QByteArray to_hex(const QByteArray& key)
{
    // Two digits for each byte with one space between bytes and none at the end: the bytes 10 and
    // 255 give "0a ff". Without the cast to unsigned char, a byte above 127 could be formatted as
    // a negative number.
    QByteArray hex;
    for (int i = 0; i < key.size(); ++i)
    {
        if (i > 0)
            hex += ' ';
        hex += QByteArray::number(static_cast<unsigned char>(key.at(i)), 16).rightJustified(2, '0');
    }
    return hex;
}

bool usable_key(const QByteArray& key)
{
    // Both ends are included. start_session() makes its faulty keys 20 and 2000 bytes long so that
    // they fall outside this range, one on each side.
    return key.size() >= 50 && key.size() <= 1999;
}

// Put characters outside the base64 alphabet into a cipher text.
QByteArray spoil_base64(QByteArray text)
{
    // Overwrites the characters at 3, 12, 21 and so on, which leaves the length as it was. An
    // empty text becomes a single "*", so that it too holds a bad character.
    for (int i = 3; i < text.size(); i += 9)
        text[i] = '*';
    if (text.isEmpty())
        text = "*";
    return text;
}

QString table_of_kind(const QString& t)
{
    if (t == QLatin1String("u"))
        return QStringLiteral("users");
    if (t == QLatin1String("g"))
        return QStringLiteral("usergroups");
    if (t == QLatin1String("c"))
        return QStringLiteral("content_records");
    if (t == QLatin1String("s"))
        return QStringLiteral("content_edit");
    if (t == QLatin1String("a"))
        return QStringLiteral("accounts");
    // An unknown kind gives a null QString, which mismatched_objects() takes as the sign to skip
    // the object.
    return QString();
}
}

// State of one accepted connection. `clients` holds these as raw pointers, and drop_client() and
// stop() delete them, so a callback, or code that goes on after emitting a signal, keeps the
// number and looks the client up again with find_client().
class bw_test_server::client
{
public:
    // The socket is a child of the QTcpServer and can be destroyed with it; the QPointer then
    // reads as null, which the code tests before using it.
    QPointer<QTcpSocket> socket;
    int number = 0;
    // Received bytes not yet taken as a request: part of one, or several in a row.
    QByteArray in;
    int scan_from = -1;     // where the search for the body's end resumes
    QString session_id;
    QList<write_job> jobs;
    bool waiting = false;   // a timer will go on with the jobs
    // Set by close_connection(). The object stays in `clients` until the socket reports its end,
    // and until then incoming bytes are thrown away and new replies are refused.
    bool closed = false;
};

// One framed reply on its way out. pump() returns to the event loop at every wait and later starts
// again from these fields: `done` counts the bytes handed to the socket, while `delayed` and
// `paused` record which waits have been used up.
struct bw_test_server::write_job
{
    QByteArray bytes;
    qint64 done = 0;
    int delay_ms = 0;
    bool delayed = false;
    int dribble = 0;
    int dribble_first = 0;
    int interval = 1;
    qint64 pause_after = -1;
    int pause_ms = 0;
    bool paused = false;
    bool close = false;
};

bw_test_server::bw_test_server(QObject* parent)
    : QObject(parent), cipher_(new bw_encrypt)
{
    cipher_->initialize();
}

bw_test_server::~bw_test_server()
{
    stop();
}

bool bw_test_server::start(quint16 port)
{
    // Starting again first drops the old listener and its connections; recorded requests, sessions
    // and scripts stay. With port 0 the system picks a free port, which port() then reports.
    stop();
    listener = new QTcpServer(this);
    connect(listener, &QTcpServer::newConnection, this, &bw_test_server::accept_pending);
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), port))
    {
        delete listener;
        return false;
    }
    return true;
}

void bw_test_server::stop()
{
    const QList<client*> all = clients;
    for (client* c : all)
    {
        if (c->socket)
        {
            // Disconnected first so that abort() cannot lead back into read_client() or
            // drop_client() for a client about to be deleted; connection_closed is emitted by hand
            // below instead.
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
        emit connection_closed(c->number);
        delete c;
    }
    clients.clear();
    if (listener)
    {
        // Later: stop() may run inside a signal of one of its sockets.
        listener->close();
        listener->deleteLater();
        listener = nullptr;
    }
}

quint16 bw_test_server::port() const
{
    return listener ? listener->serverPort() : 0;
}

QString bw_test_server::address()
{
    return QStringLiteral("127.0.0.1");
}

quint16 bw_test_server::unused_port()
{
    return free_port();
}

void bw_test_server::set_encryption(bool on)
{
    encryption_on = on;
}

bool bw_test_server::encryption() const
{
    return encryption_on;
}

bw_test_log_on& bw_test_server::log_on()
{
    return log_on_settings;
}

void bw_test_server::add_user(const QString& username, const QString& password, int user_type,
                              const QString& user_details)
{
    // The first user added turns on the name and password check in answer_log_on(); while there
    // are none, any name is accepted unless a refusal is set. Adding a username again replaces its
    // password, type and details.
    users.insert(username, qMakePair(password, user_type));
    user_details_of.insert(username, user_details);
}

QString bw_test_server::user_details(const QString& username) const
{
    const QString own = users.contains(username) ? user_details_of.value(username) : QString();
    return own.isEmpty() ? log_on_settings.user_details : own;
}

void bw_test_server::set_silent(bool on)
{
    // Silence holds back answers only: requests are still parsed, deciphered, recorded and
    // signalled. An answer skipped this way is not sent later, and a log-on received meanwhile
    // starts no session.
    silent = on;
}

void bw_test_server::set_drop_connections(bool on)
{
    drop_new = on;
}

void bw_test_server::set_pace(qint64 larger_than, int piece_bytes, int interval_ms)
{
    // Pacing is for replies larger than this that bring no dribble of their own; a negative value
    // turns it off. The piece size is kept at 1 or more because pump() reads a dribble of 0 as
    // "write it all at once".
    pace_above = larger_than;
    pace_piece = qMax(1, piece_bytes);
    pace_interval = qMax(0, interval_ms);
}

void bw_test_server::set_handler(const QString& command, bw_test_handler handler)
{
    handlers.insert(command, std::move(handler));
}

void bw_test_server::queue_reply(const QString& command, const bw_test_reply& reply)
{
    // One queued reply is used up per request, in the order queued. Replies queued under QString()
    // serve requests whose command has no queued reply of its own.
    queued[command].append(reply);
}

void bw_test_server::clear_script()
{
    queued.clear();
    handlers.clear();
}

bool bw_test_server::push(const bw_test_reply& reply, const QString& session_id)
{
    // With a session id the push goes to the open connection that last carried that session;
    // without one, to the open connection accepted last. An unknown session gives false at once.
    client* target = nullptr;
    bw_test_session* session = nullptr;
    if (!session_id.isEmpty())
    {
        session = session_for(session_id);
        if (!session)
            return false;
        for (client* c : clients)
            if (c->number == session->connection && !c->closed)
                target = c;
    }
    else
    {
        for (int i = clients.size() - 1; i >= 0 && !target; --i)
            if (!clients.at(i)->closed)
                target = clients.at(i);
        if (target)
            session = session_of(target);
    }
    // A logged-on session whose connection is gone can keep the push for later. The caller gets
    // true although nothing is written yet; held_pushes() tells how many wait. When no session id
    // was given there is no session at this point, so nothing is held.
    if (!target && session && session->logged_on && hold_pushes)
    {
        held_for_session[session->session_id].append(reply);
        return true;
    }
    if (!target)
        return false;
    enqueue(target, reply, session);
    return true;
}

void bw_test_server::set_hold_pushes(bool on)
{
    hold_pushes = on;
}

int bw_test_server::held_pushes(const QString& session_id) const
{
    return held_for_session.value(session_id).size();
}

bool bw_test_server::push(const QString& message, const QString& session_id)
{
    return push(bw_test_reply::message(message), session_id);
}

bool bw_test_server::idle() const
{
    for (const client* c : clients)
    {
        if (c->closed)
            continue;
        // A partly received request, a running timer and bytes still in the socket's buffer all
        // count as work. Connections already marked closed do not.
        if (!c->jobs.isEmpty() || c->waiting || !c->in.isEmpty() || (c->socket && c->socket->bytesToWrite() > 0))
            return false;
    }
    return true;
}

void bw_test_server::close_connections()
{
    const QList<client*> all = clients;
    for (client* c : all)
        close_connection(c->number);
}

void bw_test_server::close_connection(int connection)
{
    client* c = find_client(connection);
    if (!c || c->closed)
        return;
    // Marked before the socket is touched, so a second call returns early. Jobs not yet written
    // are discarded, but disconnectFromHost() still sends what the socket has buffered, so a reply
    // written just before the close goes out. The client itself is deleted later, in
    // drop_client().
    c->closed = true;
    c->jobs.clear();
    if (c->socket)
        c->socket->disconnectFromHost();
}

const QList<bw_test_request>& bw_test_server::requests() const
{
    return request_list;
}

QList<bw_test_request> bw_test_server::requests_for(const QString& command) const
{
    QList<bw_test_request> result;
    for (const bw_test_request& r : request_list)
        if (r.command == command)
            result.append(r);
    return result;
}

int bw_test_server::count(const QString& command) const
{
    int n = 0;
    for (const bw_test_request& r : request_list)
        if (r.command == command)
            ++n;
    return n;
}

QStringList bw_test_server::commands() const
{
    QStringList result;
    for (const bw_test_request& r : request_list)
        result.append(r.command);
    return result;
}

QStringList bw_test_server::sent_messages() const
{
    return sent;
}

QStringList bw_test_server::sent_commands() const
{
    QStringList result;
    for (const QString& m : sent)
        result.append(message_command(m));
    return result;
}

QStringList bw_test_server::protocol_errors() const
{
    return errors;
}

int bw_test_server::connections_accepted() const
{
    return accepted;
}

int bw_test_server::connections_open() const
{
    int n = 0;
    for (const client* c : clients)
        if (!c->closed)
            ++n;
    return n;
}

QStringList bw_test_server::uploads() const
{
    return upload_list;
}

void bw_test_server::clear_records()
{
    // Sessions, connection counts, held pushes and the parts of an unfinished upload stay. Request
    // numbers start at 0 again, since `sequence` is taken from the length of this list.
    request_list.clear();
    sent.clear();
    errors.clear();
    upload_list.clear();
}

QList<bw_test_session> bw_test_server::sessions() const
{
    return session_list;
}

bw_test_session bw_test_server::last_session() const
{
    return session_list.isEmpty() ? bw_test_session() : session_list.last();
}

bw_test_database& bw_test_server::database()
{
    return data;
}

bw_test_sync& bw_test_server::sync()
{
    return sync_settings;
}

void bw_test_server::set_packs(const QStringList& packs)
{
    // These packs stand in for freshly built ones at the next sync request of either kind. That
    // request uses up the flag, but the packs can still be fetched until a later sync request
    // replaces them.
    prepared_packs = packs;
    packs_given = true;
}

void bw_test_server::prepare_packs()
{
    bw_test_pack_builder builder(cipher_.get());
    set_packs(builder.whole_download(data, sync_settings.packs, sync_settings));
}

QStringList bw_test_server::packs() const
{
    return prepared_packs;
}

bw_encrypt& bw_test_server::cipher()
{
    return *cipher_;
}

QByteArray bw_test_server::frame(const bw_test_reply& reply, const QString& session_id)
{
    bool close = false;
    // Gives the bytes without writing them to a connection. The message texts are still added to
    // `sent`, and keys that are pending stay pending, because no log-on reply is being framed.
    return build(reply, session_id.isEmpty() ? nullptr : session_for(session_id), close);
}

// ---- connections ----------------------------------------------------------

void bw_test_server::accept_pending()
{
    while (listener && listener->hasPendingConnections())
    {
        QTcpSocket* s = listener->nextPendingConnection();
        auto* c = new client;
        c->socket = s;
        // The count goes on over a stop() and a new start(), so a late timer or signal carrying an
        // old number finds no client instead of a newer one.
        c->number = next_connection++;
        ++accepted;
        clients.append(c);
        const int n = c->number;
        connect(s, &QTcpSocket::readyRead, this, [this, n] {
            if (client* x = find_client(n))
                read_client(x);
        });
        // Queued: a close may be asked for from inside our own handling of this socket.
        connect(s, &QTcpSocket::disconnected, this, [this, n] {
            if (client* x = find_client(n))
                drop_client(x);
        }, Qt::QueuedConnection);
        emit connection_accepted(n);
        // Closed by number, as a slot of connection_accepted may already have stopped the server
        // and deleted `c`.
        if (drop_new)
            close_connection(n);
    }
}

bw_test_server::client* bw_test_server::find_client(int connection) const
{
    for (client* c : clients)
        if (c->number == connection)
            return c;
    return nullptr;
}

void bw_test_server::drop_client(client* c)
{
    clients.removeAll(c);
    // Bytes left over mean that the line ended inside a request, which counts as a protocol error.
    if (!c->in.isEmpty())
        errors << QStringLiteral("connection %1 closed with %2 bytes of an unfinished request")
                      .arg(c->number)
                      .arg(c->in.size());
    if (c->socket)
    {
        c->socket->disconnect(this);
        c->socket->deleteLater();
    }
    // Copied before the delete. The signal goes out last, so a slot that asks for the open
    // connections no longer finds this one.
    const int n = c->number;
    delete c;
    emit connection_closed(n);
}

void bw_test_server::read_client(client* c)
{
    if (!c->socket)
        return;
    // Read even when the connection is marked closed, so that late bytes are taken off the socket
    // and dropped.
    const QByteArray chunk = c->socket->readAll();
    if (c->closed)
        return;
    c->in += chunk;
    // One readyRead may bring a piece of a request or several at once, so the loop takes out whole
    // requests until the rest is incomplete or the connection closes.
    while (!c->closed)
    {
        const int head_size = c->in.indexOf(head_end);
        if (head_size < 0)
        {
            if (c->in.size() > max_head_bytes)
            {
                errors << QStringLiteral("connection %1: %2 bytes without the end of a request head")
                              .arg(c->number)
                              .arg(c->in.size());
                c->in.clear();
                close_connection(c->number);
            }
            return;
        }
        const int body_from = head_size + head_end.size();
        const int from = qMax(body_from, c->scan_from);
        const int end = c->in.indexOf(request_end, from);
        if (end < 0)
        {
            // The end mark may be split over two reads, so the next search starts 13 bytes before
            // the end of the data: with 1000 bytes buffered it resumes at 987, but not before the
            // body. Searching from the start of the body each time would make large uploads slow.
            c->scan_from = qMax(body_from, c->in.size() - request_end.size() + 1);
            return;
        }
        // The position belonged to the request being removed and means nothing for the bytes that
        // move up behind it.
        c->scan_from = -1;
        const int total = end + request_end.size();
        bw_test_request r;
        r.raw = c->in.left(total);
        c->in.remove(0, total);
        parse(r, head_size);
        const int n = c->number;
        handle_request(c, r);
        // The signal and the handlers run by handle_request() may have deleted the client, so it
        // is looked up again before the loop condition reads it.
        c = find_client(n);
        if (!c)
            return;
    }
}

void bw_test_server::parse(bw_test_request& r, int head_size)
{
    // `head_size` is the offset of the blank line's CR LF pairs. Each departure found below is
    // added to framing_errors and parsing goes on, so that even a badly formed request is recorded
    // and answered.
    const QByteArray head = r.raw.left(head_size);
    QList<QByteArray> lines;
    int at = 0;
    // The head stops short of its final CR LF, so the last line has no line end to find. `next`
    // then becomes the head's size and `at` lands two beyond it, which ends the loop.
    while (at <= head.size())
    {
        int next = head.indexOf("\r\n", at);
        if (next < 0)
            next = head.size();
        lines.append(head.mid(at, next - at));
        at = next + 2;
    }
    r.request_line = lines.value(0);
    for (int i = 1; i < lines.size(); ++i)
    {
        const QByteArray& line = lines.at(i);
        if (line.contains('\n') || line.contains('\r'))
            r.framing_errors << QStringLiteral("a header line ends without CR LF");
        const int colon = line.indexOf(':');
        if (colon < 0)
        {
            r.framing_errors << QStringLiteral("header line without a colon: ") + QString::fromUtf8(line);
            continue;
        }
        QByteArray value = line.mid(colon + 1);
        // Just one space is removed; further ones stay in the value and show up in the exact
        // comparisons below.
        if (value.startsWith(' '))
            value.remove(0, 1);
        else
            r.framing_errors << QStringLiteral("no space after the colon of ") + QString::fromUtf8(line.left(colon));
        r.headers.append(qMakePair(line.left(colon), value));
    }

    // The envelope: the request line and five header lines, in this order.
    if (r.request_line != expected_request_line)
        r.framing_errors << QStringLiteral("request line: ") + QString::fromUtf8(r.request_line);
    const QList<QByteArray> names{"Host", "User-Agent", "Accept", "Session", "Connection"};
    QList<QByteArray> sent_names;
    for (const auto& h : r.headers)
        sent_names.append(h.first);
    // Comparing the whole lists catches a missing, extra, reordered or renamed header at once, and
    // also one written in another letter case, although header() would still find that one.
    if (sent_names != names)
        r.framing_errors << QStringLiteral("header lines: ") + QString::fromUtf8(sent_names.join(", "));
    const QByteArray agent = r.header("User-Agent");
    if (!agent.startsWith(agent_start) || !agent.endsWith(agent_end))
        r.framing_errors << QStringLiteral("User-Agent: ") + QString::fromUtf8(agent);
    else
    {
        const QByteArray platform = agent.mid(agent_start.size(), agent.size() - agent_start.size() - agent_end.size());
        bool ok = false;
        platform.toInt(&ok);
        if (!ok)
            r.framing_errors << QStringLiteral("platform is not a number: ") + QString::fromUtf8(platform);
    }
    if (r.header("Accept") != "text/xml, text/plain, ")
        r.framing_errors << QStringLiteral("Accept: ") + QString::fromUtf8(r.header("Accept"));
    const QByteArray session = r.header("Session");
    // The 12 and 13 below are the lengths of the opening and closing tags. With nothing between
    // them the id is empty, which handle_request() treats as a request without a session and not
    // as an error.
    if (!session.startsWith("<session_id>") || !session.endsWith("</session_id>"))
        r.framing_errors << QStringLiteral("Session: ") + QString::fromUtf8(session);
    else
        r.session_id = QString::fromUtf8(session.mid(12, session.size() - 12 - 13));
    if (r.header("Connection") != "keep-alive")
        r.framing_errors << QStringLiteral("Connection: ") + QString::fromUtf8(r.header("Connection"));

    // The body: "<bw_msg>" text "</bw_msg>" and the end tag twice.
    const int body_from = head_size + head_end.size();
    // read_client() ended `raw` right behind the double end tag, so taking that length off leaves
    // just the body element.
    const QByteArray body = r.raw.mid(body_from, r.raw.size() - body_from - request_end.size());
    if (!body.startsWith(body_open) || !body.endsWith(body_close))
    {
        r.framing_errors << QStringLiteral("body is not one <bw_msg> element");
        r.body = body;
    }
    else
        r.body = body.mid(body_open.size(), body.size() - body_open.size() - body_close.size());
}

void bw_test_server::decipher(client* c, bw_test_request& r)
{
    if (!encryption_on)
    {
        r.keys = bw_test_keys::plain;
        r.plain = QString::fromUtf8(r.body);
    }
    else
    {
        // The session named in the header is preferred. If it is absent or unknown, the one linked
        // to the connection is used, so the body can still be opened when the header is wrong.
        bw_test_session* own = r.session_id.isEmpty() ? nullptr : session_for(r.session_id);
        if (!own)
            own = session_of(c);
        // Try the keys this request should be under first; a command must show.
        for (int pass = 0; pass < 2 && r.keys == bw_test_keys::undecipherable; ++pass)
        {
            // Wrong keys may also give a result marked ok, so the first pass demands a cmd tag in
            // the text. The second pass takes the first result marked ok, which lets a body that
            // is no command still be shown in the record. Both passes try the session's keys, then
            // the default keys, then those of the other sessions.
            const bool need_command = pass == 0;
            QList<bw_test_session*> candidates;
            if (own)
                candidates.append(own);
            bool ok = false;
            for (bw_test_session* s : candidates)
            {
                if (!usable_key(s->key_a) || !usable_key(s->key_b))
                    continue;
                const QByteArray plain = cipher_->decrypt(r.body, s->key_a, s->key_b, &ok);
                if (ok && (!need_command || plain.contains("<cmd>")))
                {
                    r.keys = bw_test_keys::session_keys;
                    r.plain = QString::fromUtf8(plain);
                    break;
                }
            }
            if (r.keys != bw_test_keys::undecipherable)
                break;
            const QString text = cipher_->decrypt_text(r.body, &ok);
            if (ok && (!need_command || text.contains(QStringLiteral("<cmd>"))))
            {
                r.keys = bw_test_keys::default_keys;
                r.plain = text;
                break;
            }
            // Keys of older sessions, newest first, so a stale key is still named.
            for (int i = session_list.size() - 1; i >= 0; --i)
            {
                bw_test_session& s = session_list[i];
                // The request's own session was tried above, and its keys must not be reported as
                // those of another one.
                if (&s == own || !usable_key(s.key_a) || !usable_key(s.key_b))
                    continue;
                const QByteArray plain = cipher_->decrypt(r.body, s.key_a, s.key_b, &ok);
                if (ok && (!need_command || plain.contains("<cmd>")))
                {
                    r.keys = bw_test_keys::session_keys;
                    r.plain = QString::fromUtf8(plain);
                    r.framing_errors << QStringLiteral("body under the keys of another session: ") + s.session_id;
                    break;
                }
            }
        }
        if (r.keys == bw_test_keys::undecipherable)
            r.framing_errors << QStringLiteral("body opens with no key known to the server");
    }

    // Only text in front of the first tag is a prefix: "k3x" before a tag is cut off, while a text
    // that starts with a tag, or holds none, is the message as it stands.
    const int first_tag = r.plain.indexOf(QLatin1Char('<'));
    if (first_tag > 0)
    {
        r.prefix = r.plain.left(first_tag);
        r.message = r.plain.mid(first_tag);
    }
    else
        r.message = r.plain;
    if (!r.prefix.isEmpty())
    {
        // A prefix belongs to the default-key form alone; under session keys, or with encryption
        // off, it is recorded as an error. Where it is allowed, its length and characters are
        // checked.
        if (r.keys != bw_test_keys::default_keys)
            r.framing_errors << QStringLiteral("text before the command in a body without the random prefix");
        else
        {
            bool alphabet = r.prefix.size() <= 105;
            for (const QChar ch : qAsConst(r.prefix))
                alphabet = alphabet && ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
                                        || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')));
            if (!alphabet)
                r.framing_errors << QStringLiteral("random prefix is not 0..105 of a-z and 0-9");
        }
    }
    r.command = message_command(r.message);
}

void bw_test_server::handle_request(client* c, bw_test_request r)
{
    r.sequence = request_list.size();
    r.connection = c->number;
    if (!r.session_id.isEmpty())
    {
        if (bw_test_session* s = session_for(r.session_id))
        {
            // The link is set both ways: the client's id lets session_of() find the keys, and the
            // session's number lets push() find the line. The latest connection to name a session
            // takes it over, so pushes follow the editor after a reconnect.
            c->session_id = s->session_id;
            s->connection = c->number;
        }
        else
            r.framing_errors << QStringLiteral("unknown session id ") + r.session_id;
    }
    // Comes after the session is linked, as the keys to try depend on it, and before the errors
    // are copied, as it may add some and also finds the command named in them.
    decipher(c, r);
    for (const QString& e : qAsConst(r.framing_errors))
        errors << QStringLiteral("request %1 (%2): %3").arg(r.sequence).arg(r.command, e);
    // Stored before the signal, so a slot already finds the request in requests().
    request_list.append(r);
    const int n = c->number;
    emit request_received(r);
    c = find_client(n);
    if (!c || silent || c->closed)
        return;
    const bool log_on_request = r.command == QLatin1String("server_log_on") || r.command == QLatin1String("database_log_on");
    // What waited for this session's line goes out first, in order.
    if (!log_on_request && !c->session_id.isEmpty())
    {
        // take() empties the store, so a held push goes out once. The pushes are framed here and
        // not when they were held, so they use the keys the session has now.
        const QList<bw_test_reply> waiting = held_for_session.take(c->session_id);
        for (const bw_test_reply& push : waiting)
            enqueue(c, push, session_of(c));
    }
    // Done before answer(), so that a queued reply or a handler's reply to a log-on also has a
    // session with keys. answer_log_on() then finds this session and does not make a second one.
    if (log_on_request)
        start_session(c, r);
    const bw_test_reply reply = answer(c, r);
    // A handler may have stopped the server or closed this connection.
    c = find_client(n);
    if (!c)
        return;
    if (log_on_request)
        adopt_log_on_reply(c, reply);
    if (!c->closed)
    {
        // Up for this one framing call. frame_message() hands out the keys and ends their pending
        // state only while it is set, so a push framed at another moment cannot use them up.
        framing_log_on_reply = log_on_request;
        enqueue(c, reply, session_of(c));
        framing_log_on_reply = false;
    }
}

// ---- answers --------------------------------------------------------------

bw_test_reply bw_test_server::answer(client* c, const bw_test_request& r)
{
    // Scripts win over built-in behaviour: first the command's own queue, then the queue for no
    // particular command, then a handler. A queue that has run empty falls through to the next
    // stage.
    auto own = queued.find(r.command);
    if (own != queued.end() && !own->isEmpty())
        return own->takeFirst();
    auto any = queued.find(QString());
    if (any != queued.end() && !any->isEmpty())
        return any->takeFirst();
    const auto handler = handlers.constFind(r.command);
    // An empty function is passed over, so setting one as the handler brings the built-in answer
    // back.
    if (handler != handlers.constEnd() && *handler)
        return (*handler)(r);
    return built_in(c, r);
}

bw_test_reply bw_test_server::built_in(client* c, const bw_test_request& r)
{
    // The first branch to give a reply wins, so the order matters wherever two helpers would take
    // the same command. Helpers tested through `auto reply` can decline, and the search goes on; a
    // command no branch takes gets command_received.
    const QString& cmd = r.command;
    if (cmd == QLatin1String("server_log_on") || cmd == QLatin1String("database_log_on"))
        return answer_log_on(c, r);
    if (cmd == QLatin1String("log_off"))
    {
        if (bw_test_session* s = session_of(c))
        {
            // The session and its keys stay in the list, because the confirmation returned below
            // is framed afterwards and still needs them. Held pushes are dropped, and push() holds
            // none for a session that is logged off.
            s->logged_on = false;
            held_for_session.remove(s->session_id);
        }
        return bw_test_reply::message(QStringLiteral("<cmd>log_off_accepted</cmd>"));
    }
    if (cmd == QLatin1String("stay_alive"))
        return bw_test_reply::message(QStringLiteral("<cmd>stay_alive_acknowleged</cmd>"));
    if (auto reply = bw_test_server_upload::of(*this).answer(r))
        return *reply;
    if (cmd == QLatin1String("editor_c_edit_upload_part"))
        return answer_upload_part(r);
    if (cmd == QLatin1String("send_whole_database") || cmd == QLatin1String("sync_database"))
        return answer_sync_request(r);
    if (cmd == QLatin1String("send_pack"))
        return answer_send_pack(r);
    if (cmd == QLatin1String("missing_sync_data"))
        return answer_missing(r);
    if (bw_test_server_save_answer::handles(*this, cmd))
        return bw_test_server_save_answer::of(*this).answer_for(r);
    if (auto reply = content_cmds.answer(*this, r))
        return *reply;
    if (auto reply = bw_test_server_live::answer_for(*this, r))
        return *reply;
    if (cmd == QLatin1String("send_status_info"))
        return bw_test_reply::message(QStringLiteral("<cmd>status_information</cmd>") + sync_settings.status_information);
    if (bw_test_server_edit::handles(cmd))
        return bw_test_server_edit::of(*this).answer(r);
    if (bw_test_server_screens::handles(cmd))
        return bw_test_server_screens::of(*this).answer(r);
    if (bw_test_server_content_view::handles(cmd))
        return bw_test_server_content_view::of(*this).answer(r);
    if (bw_test_server_users::handles(cmd))
        return bw_test_server_users::of(*this).answer(r);
    if (bw_test_server_reports::handles(cmd))
        return bw_test_server_reports::of(*this).answer(r);
    if (bw_test_server_users_view::handles(cmd))
        return bw_test_server_users_view::of(*this).answer(r);
    if (bw_test_server_user_results::handles(cmd))
        return bw_test_server_user_results::of(*this).answer(r);
    if (bw_test_server_user_amend::handles(cmd))
        return bw_test_server_user_amend::of(*this).answer(r);
    if (bw_test_server_users_create::handles(cmd))
        return bw_test_server_users_create::of(*this).answer(r);
    if (bw_test_server_service::handles(cmd))
        return bw_test_server_service::of(*this).answer(r);
    if (bw_test_server_groups::handles(cmd))
        return bw_test_server_groups::of(*this).answer(r);
    if (bw_test_server_accounts::handles(cmd))
        return bw_test_server_accounts::of(*this).answer(r);
    if (bw_test_server_accounts_create::handles(cmd))
        return bw_test_server_accounts_create::of(*this).answer(r);
    return bw_test_reply::message(QStringLiteral("<cmd>command_received</cmd>"));
}

bw_test_session* bw_test_server::start_session(client* c, const bw_test_request& r)
{
    const bw_test_log_on& o = log_on_settings;
    bw_test_session s;
    s.session_id = QStringLiteral("sid-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    int length = o.key_length;
    if (o.key_fault == bw_test_key_fault::too_short)
        length = 20;
    else if (o.key_fault == bw_test_key_fault::too_long)
        length = 2000;
    s.key_a = random_key(length);
    s.key_b = random_key(length);
    // The hex texts keep the generated keys for key_elements(), even when the keys in use are
    // swapped below. With too_short they list 20 random bytes, while key_a and key_b become the
    // cipher's defaults.
    s.key_a_hex = to_hex(s.key_a);
    s.key_b_hex = to_hex(s.key_b);
    // As a real server does, the session speaks under the default key in
    // place of a key it does not send, or sends at a size the cipher refuses.
    const bw_test_key_fault fault = o.key_fault;
    const bool no_a = fault == bw_test_key_fault::missing || fault == bw_test_key_fault::empty;
    // missing and empty affect both keys; missing_b leaves the first key as generated and puts
    // only the second one back to its default.
    const bool no_b = no_a || fault == bw_test_key_fault::missing_b;
    if (no_a || !usable_key(s.key_a))
        s.key_a = cipher_->default_key1;
    if (no_b || !usable_key(s.key_b))
        s.key_b = cipher_->default_key2;
    // Until the first message of the log-on reply is framed, messages in automatic form go under
    // the default keys, as the editor does not know the new ones yet.
    s.keys_pending = encryption_on;
    s.connection = c->number;
    s.username = r.get(QStringLiteral("username"));
    c->session_id = s.session_id;
    session_list.append(s);
    // The pointer is into session_list, so do not keep it past a change to that list.
    return &session_list.last();
}

bw_test_reply bw_test_server::answer_log_on(client* c, const bw_test_request& r)
{
    const bw_test_log_on& o = log_on_settings;
    bw_test_session* session = session_of(c);
    if (!session)
        session = start_session(c, r);
    bw_test_session& s = *session;
    QString refusal = o.refusal;
    int user_type = o.user_type;
    QString details = o.user_details;
    // A refusal set by the test comes first and skips the user check. An unknown name and a wrong
    // password give the same answer, log_on_failed.
    if (refusal.isEmpty() && !users.isEmpty())
    {
        const auto user = users.constFind(s.username);
        if (user == users.constEnd() || user->first != r.get(QStringLiteral("password")))
            refusal = QStringLiteral("log_on_failed");
        else
        {
            user_type = user->second;
            if (!user_details_of.value(s.username).isEmpty())
                details = user_details_of.value(s.username);
        }
    }
    if (!refusal.isEmpty())
        return bw_test_reply::message(element(QStringLiteral("cmd"), refusal));

    s.user_type = user_type;
    s.logged_on = true;
    QString text = element(QStringLiteral("cmd"), QStringLiteral("log_on_successful"))
                   + element(QStringLiteral("user_type"), QString::number(user_type))
                   + element(QStringLiteral("user_details"), details)
                   + element(QStringLiteral("session_id"), s.session_id)
                   + element(QStringLiteral("version_number"), o.version_number);
    // Some elements are left out altogether when their setting is empty, while lrs and prs are
    // sent even with no value.
    if (!o.editor_minimum_version.isEmpty())
        text += element(QStringLiteral("editor_minimum_version"), o.editor_minimum_version);
    text += element(QStringLiteral("lrs"), o.lrs) + element(QStringLiteral("prs"), o.prs);
    if (!o.db_oldest_sync_date.isEmpty())
        text += element(QStringLiteral("db_oldest_sync_date"), o.db_oldest_sync_date);
    if (o.restricted)
        text += element(QStringLiteral("display_mode"), QStringLiteral("bw35restricted"));
    if (o.answer_obs_to_check)
        text += mismatched_objects(r.get(QStringLiteral("obs_to_check")));
    // Added as it stands, so it has to be tagged text already.
    text += o.extra;
    return bw_test_reply::message(text);
}

// A scripted answer to a log-on names the session and says whether it succeeded.
void bw_test_server::adopt_log_on_reply(client* c, const bw_test_reply& reply)
{
    bw_test_session* s = session_of(c);
    // Raw bytes, silence and a bare close name no session, so they leave it as it is. The built-in
    // answer passes through here as well and simply confirms what answer_log_on() has set.
    if (!s || reply.what != bw_test_reply::kind::messages || reply.messages.isEmpty())
        return;
    const bw_tag_record first(reply.messages.first().text);
    const QString id = first.get_tag(QStringLiteral("session_id"));
    // The new id is stored on both sides, because session_of() joins client and session by it. An
    // id that another session holds is not taken over, as session_for() returns the first match
    // and would mix the two up.
    if (!id.isEmpty() && id != s->session_id && !session_for(id))
    {
        s->session_id = id;
        c->session_id = id;
    }
    s->logged_on = first.get_tag(QStringLiteral("cmd")) == QLatin1String("log_on_successful");
    // The type is read from the reply only when none has been set yet.
    if (s->logged_on && s->user_type == 0)
        s->user_type = int(first.get_tag_int(QStringLiteral("user_type")));
}

// Objects the editor changed last session whose size or check numbers differ
// from the server's copy come back with the server's record.
QString bw_test_server::mismatched_objects(const QString& obs_to_check) const
{
    const bw_tag_record list(obs_to_check);
    QString result;
    qint64 position = 0;
    // At most 10 objects are checked. Those of an unknown kind, or without a record on the server,
    // are skipped without a mark in the reply.
    for (int i = 0; i < 10; ++i)
    {
        const bw_tag_record ob(list.read_tag_at(position, QStringLiteral("ob")));
        if (ob.is_empty())
            break;
        const QString t = ob.get_tag(QStringLiteral("t"));
        const QString id = ob.get_tag(QStringLiteral("bwid"));
        const QString table = table_of_kind(t);
        const QString record = table.isEmpty() ? QString() : data.record(table, id);
        if (record.isEmpty())
            continue;
        // The values are compared as text, and the size is the record's length in QString
        // characters, not in UTF-8 bytes.
        bool same = ob.get_tag(QStringLiteral("size")) == QString::number(record.size())
                    && ob.get_tag(QStringLiteral("total"))
                           == bw_test_database::check_total(record, bw_test_database::check_keys(t));
        // Kind "s" has to agree on a second total as well, taken over the check keys of "objects".
        if (t == QLatin1String("s"))
            same = same && ob.get_tag(QStringLiteral("s_total"))
                               == bw_test_database::check_s_total(record, bw_test_database::check_keys(QStringLiteral("objects")));
        if (!same)
            result += QStringLiteral("<ob>") + element(QStringLiteral("t"), t) + element(QStringLiteral("bwid"), id)
                      + QStringLiteral("</ob>") + element(id, record);
    }
    return result;
}

bw_test_reply bw_test_server::answer_upload_part(const bw_test_request& r)
{
    bool ok = false;
    const int part = r.get(QStringLiteral("part_number")).toInt(&ok);
    if (!ok || part < 0 || part > 99)
        errors << QStringLiteral("upload part with part number '%1'").arg(r.get(QStringLiteral("part_number")));
    else
    {
        // An upload is 100 parts, numbered 0 to 99. Part 0 throws away what an unfinished upload
        // left behind, and part 99 joins all the texts into one entry of the upload list. A part
        // out of turn, say 5 after 3 parts, is recorded as an error but still appended. The reply
        // repeats the part number as it was sent, even a bad one.
        if (part == 0)
            upload_parts.clear();
        if (part != upload_parts.size())
            errors << QStringLiteral("upload part %1 came after %2 parts").arg(part).arg(upload_parts.size());
        upload_parts.append(r.get(QStringLiteral("bw44pack")));
        if (part == 99)
        {
            upload_list.append(upload_parts.join(QString()));
            upload_parts.clear();
        }
    }
    return bw_test_reply::message(QStringLiteral("<cmd>part_received</cmd>")
                                  + element(QStringLiteral("part_number"), r.get(QStringLiteral("part_number"))));
}

bw_test_reply bw_test_server::answer_sync_request(const bw_test_request& r)
{
    // Packs set by the test are served once; the next sync request builds its own again.
    if (packs_given)
        packs_given = false;
    else if (r.command == QLatin1String("send_whole_database"))
    {
        bw_test_pack_builder builder(cipher_.get());
        prepared_packs = builder.whole_download(data, sync_settings.packs, sync_settings);
    }
    else
    {
        // The editor's positions; every change after them goes out in sync chunks.
        const QHash<QString, qint64> editor_max = r.sync_positions(data.db_name);
        QStringList chunks;
        QStringList types = bw_test_database::table_types();
        types.append(QStringLiteral("settings"));
        for (const QString& t : qAsConst(types))
        {
            QList<qint64> numbers;
            // A table the editor does not list counts as -1, so its changes from 0 up are wanted.
            // With a max of 40 and trimmed_below at 43, changes 41 and 42 are left out and 43 is
            // the first one sent.
            for (const bw_test_change& ch : data.changes(t))
                if (ch.log_num > editor_max.value(t, -1) && ch.log_num >= sync_settings.trimmed_below.value(t, 0))
                    numbers.append(ch.log_num);
            // 2500 changes make chunks of 1000, 1000 and 500, since mid() stops at the end of the
            // list. A table without changes adds no chunk.
            for (int from = 0; from < numbers.size(); from += items_per_chunk)
                chunks.append(bw_test_pack_builder::sync_chunk_of(data, t, numbers.mid(from, items_per_chunk)));
        }
        prepared_packs = bw_test_pack_builder::deal(chunks, sync_settings.packs);
    }
    // Both messages travel in one reply. The second gives the pack count, and send_pack then
    // fetches the packs by numbers from 0 to one less than that.
    return bw_test_reply::of({QStringLiteral("<cmd>sync_request_being_prepared</cmd>"),
                              QStringLiteral("<cmd>download_packets_available</cmd>")
                                  + element(QStringLiteral("number_of_packs"), QString::number(prepared_packs.size()))});
}

bw_test_reply bw_test_server::answer_send_pack(const bw_test_request& r)
{
    bool ok = false;
    const int n = r.get(QStringLiteral("pack_number")).toInt(&ok);
    if (!ok || n < 0 || n >= prepared_packs.size())
        return bw_test_reply::message(QStringLiteral("<cmd>error</cmd><explanation>no such pack</explanation>"));
    // take() removes the fault as it reads it, so it strikes once and a repeated request for the
    // same pack gets the good one.
    const bw_test_pack_fault fault = sync_settings.faults.take(n);
    int number = n;
    QString pack = prepared_packs.at(n);
    switch (fault)
    {
    case bw_test_pack_fault::none:
        break;
    case bw_test_pack_fault::silence:
        return bw_test_reply::none();
    case bw_test_pack_fault::wrong_number:
        // The right data under the next number: pack 3 goes out labelled 4.
        number = n + 1;
        break;
    case bw_test_pack_fault::unprocessable:
        pack = bw_test_pack_builder::pack({QStringLiteral("<bw_chunk><transfer>unknown</transfer></bw_chunk>")});
        break;
    case bw_test_pack_fault::not_compressed:
        // The base64 is well formed, but what it decodes to holds plain text where the compressed
        // data should be.
        pack = QString::fromLatin1(QByteArrayLiteral("\x00\x00\x00\x20not a zlib stream at all").toBase64());
        break;
    case bw_test_pack_fault::huge_claim:
        // The real pack with a false size in front: 0x7ff00000 is 2146435072 bytes, one MiB short
        // of 2 GiB.
        pack = bw_test_pack_builder::with_claimed_size(pack, 0x7ff00000u);
        break;
    case bw_test_pack_fault::bomb:
        pack = bw_test_pack_builder::bomb(sync_settings.bomb_size);
        break;
    }
    return bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd>")
                                  + element(QStringLiteral("pack_number"), QString::number(number))
                                  + element(QStringLiteral("bw_data"), pack));
}

bw_test_reply bw_test_server::answer_missing(const bw_test_request& r)
{
    // With the setting off the command still gets its reply, just with no chunks in it.
    if (!sync_settings.answer_missing)
        return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>"));
    return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>") + missing_chunks(r).join(QString()));
}

QStringList bw_test_server::missing_chunks(const bw_test_request& r) const
{
    QStringList chunks;
    qint64 position = 0;
    const bw_tag_record request(r.message);
    int found = 0;
    for (;;)
    {
        const bw_tag_record miss(request.read_tag_at(position, QStringLiteral("miss_list")));
        if (miss.is_empty())
            break;
        const QString table = miss.get_tag(QStringLiteral("table_name"));
        // Lists for other databases are passed over. read_tag_at has moved `position` on already,
        // so the loop still gets nearer to its end.
        if (miss.get_tag(QStringLiteral("bw_db_name")) != data.db_name)
            continue;
        const QStringList numbers = miss.get_tag_list_skip_empty(QStringLiteral("missing"), QStringLiteral(","));
        for (const QString& number : numbers)
        {
            bool ok = false;
            const qint64 log_num = number.toLongLong(&ok);
            // A number is skipped when it is unreadable, unknown to the database (log_num below 0)
            // or trimmed. The limit of 200 chunks counts over all tables of the request together.
            if (!ok || data.change_at(table, log_num).log_num < 0 || found >= 200
                || log_num < sync_settings.trimmed_below.value(table, 0))
                continue;
            chunks.append(bw_test_pack_builder::sync_chunk_of(data, table, {log_num}));
            ++found;
        }
    }
    return chunks;
}

// ---- writing --------------------------------------------------------------

bw_test_session* bw_test_server::session_for(const QString& session_id)
{
    for (int i = 0; i < session_list.size(); ++i)
        if (session_list.at(i).session_id == session_id)
            return &session_list[i];
    return nullptr;
}

bw_test_session* bw_test_server::session_of(client* c)
{
    // Looked up by id at each call, so an id changed by adopt_log_on_reply() is followed. A client
    // without a session gives null.
    return (c && !c->session_id.isEmpty()) ? session_for(c->session_id) : nullptr;
}

QByteArray bw_test_server::encipher_key(const QByteArray& hex)
{
    return cipher_->encrypt(hex);
}

QString bw_test_server::key_elements(const bw_test_session& s)
{
    const bw_test_key_fault fault = log_on_settings.key_fault;
    auto pair = [](const QByteArray& a, const QByteArray& b) {
        return element(QStringLiteral("qqverk"), QString::fromLatin1(a))
               + element(QStringLiteral("qqhozk"), QString::fromLatin1(b));
    };
    switch (fault)
    {
    case bw_test_key_fault::missing:
        return QString();
    case bw_test_key_fault::missing_b:
        return element(QStringLiteral("qqverk"), QString::fromLatin1(encipher_key(s.key_a_hex)));
    case bw_test_key_fault::empty:
        return pair(QByteArray(), QByteArray());
    case bw_test_key_fault::not_hex:
        // The bad digits are put in before enciphering, so the key text deciphers properly and the
        // fault lies in the hex alone.
        return pair(encipher_key("zz " + s.key_a_hex), encipher_key("zz " + s.key_b_hex));
    case bw_test_key_fault::trailing_space:
        return pair(encipher_key(s.key_a_hex + ' '), encipher_key(s.key_b_hex + ' '));
    case bw_test_key_fault::not_enciphered:
        return pair(s.key_a_hex, s.key_b_hex);
    case bw_test_key_fault::bad_base64:
        return pair(spoil_base64(encipher_key(s.key_a_hex)), spoil_base64(encipher_key(s.key_b_hex)));
    case bw_test_key_fault::none:
    // The wrong length was already given to the keys in start_session(), so these two are sent in
    // the same way as good keys.
    case bw_test_key_fault::too_short:
    case bw_test_key_fault::too_long:
        break;
    }
    return pair(encipher_key(s.key_a_hex), encipher_key(s.key_b_hex));
}

QByteArray bw_test_server::frame_message(const bw_test_message& m, bw_test_session* session)
{
    bw_test_form form = m.form;
    const bool spoil = form == bw_test_form::bad_base64;
    if (form == bw_test_form::automatic || spoil)
    {
        // With encryption off there is no cipher text to spoil, so bad_base64 turns into garbage
        // and the text goes out as it stands. The form is settled here, before the keys are
        // considered, because that step depends on it.
        if (!encryption_on)
            form = spoil ? bw_test_form::garbage : bw_test_form::plain;
        else if (!session || session->keys_pending)
            form = bw_test_form::default_keys;
        else
            form = bw_test_form::session_keys;
    }
    // The first message of the log-on reply is the key message: the keys ride
    // along when it is under the default keys. A push written before it goes
    // under the default keys without them, and the keys stay pending.
    QString keys;
    if (encryption_on && session && session->keys_pending && framing_log_on_reply)
    {
        if (form == bw_test_form::default_keys)
            keys = key_elements(*session);
        // Cleared even when the test chose a form that carries no keys, so later automatic
        // messages go under the session keys either way.
        session->keys_pending = false;
    }

    // Only the enciphered forms use this inner element; the plain ones put the bare text straight
    // into the outer one.
    const QString inner = (m.prefix ? random_prefix() : QString()) + QStringLiteral("<bw_msg>") + m.text + keys
                          + QStringLiteral("</bw_msg>");
    QByteArray body;
    switch (form)
    {
    // automatic and bad_base64 were replaced above and are listed to keep the switch complete.
    case bw_test_form::automatic:
    case bw_test_form::plain:
    case bw_test_form::garbage:
    case bw_test_form::bad_base64:
        body = m.text.toUtf8();
        break;
    case bw_test_form::default_keys:
        body = cipher_->encrypt_text(inner).toLatin1();
        break;
    case bw_test_form::session_keys:
        if (session)
            body = cipher_->encrypt(inner.toUtf8(), session->key_a, session->key_b);
        else
            body = cipher_->encrypt_text(inner).toLatin1();
        break;
    case bw_test_form::other_keys:
        // The keys are made for this one message and not stored, so neither side can open it.
        body = cipher_->encrypt(inner.toUtf8(), random_key(300), random_key(300));
        break;
    }
    if (spoil && encryption_on)
        body = spoil_base64(body);
    // Recorded without the random prefix but with the key elements, so tests can compare texts
    // exactly.
    sent.append(m.text + keys);
    return body_open + body + body_close;
}

QByteArray bw_test_server::build(const bw_test_reply& reply, bw_test_session* session, bool& close)
{
    close = reply.close_after;
    QByteArray out;
    switch (reply.what)
    {
    case bw_test_reply::kind::silence:
        return out;
    case bw_test_reply::kind::close:
        close = true;
        return out;
    case bw_test_reply::kind::raw:
        out = reply.raw;
        break;
    case bw_test_reply::kind::messages:
    {
        const bool cut = reply.cut_after_messages >= 0;
        // qMin keeps a cut larger than the list from reading past its end; such a reply still
        // loses its end marker.
        const int n = cut ? qMin(reply.cut_after_messages, reply.messages.size()) : reply.messages.size();
        for (int i = 0; i < n; ++i)
            out += frame_message(reply.messages.at(i), session);
        if (cut)
            close = close || reply.close_at_cut;
        else if (reply.end_marker)
            out += reply_end;
        break;
    }
    }
    // Counts framed bytes, tags included. A limit at or above the full size is no cut, so
    // close_at_cut has no effect then.
    if (reply.cut_after_bytes >= 0 && reply.cut_after_bytes < out.size())
    {
        out.truncate(int(reply.cut_after_bytes));
        close = close || reply.close_at_cut;
    }
    return out;
}

void bw_test_server::enqueue(client* c, const bw_test_reply& reply, bw_test_session* session)
{
    // Silence makes no job at all, so its delay and close settings are not used.
    if (reply.what == bw_test_reply::kind::silence || c->closed)
        return;
    write_job job;
    // Framed now and not when written: the keys and the place in `sent` are those of the moment of
    // queueing, even if a delay holds the bytes back.
    job.bytes = build(reply, session, job.close);
    job.delay_ms = reply.delay_ms;
    job.dribble = reply.dribble_bytes;
    job.dribble_first = reply.dribble_first_bytes;
    job.interval = qMax(0, reply.dribble_interval_ms);
    job.pause_after = reply.pause_after_bytes;
    job.pause_ms = qMax(0, reply.pause_ms);
    // A dribble asked for by the reply itself takes precedence over the server's general pace.
    if (job.dribble <= 0 && pace_above >= 0 && job.bytes.size() > pace_above)
    {
        job.dribble = pace_piece;
        job.interval = pace_interval;
    }
    c->jobs.append(job);
    pump(c);
}

void bw_test_server::pump(client* c)
{
    // A timer will continue the jobs. Going on here would let a newly queued reply cut short the
    // wait of the one in front.
    if (c->waiting)
        return;
    while (!c->jobs.isEmpty())
    {
        if (c->closed || !c->socket)
        {
            c->jobs.clear();
            return;
        }
        // A reference, so the progress noted here survives a return and is found at the next call.
        write_job& j = c->jobs.first();
        if (j.delay_ms > 0 && !j.delayed)
        {
            j.delayed = true;
            wait_then_pump(c, j.delay_ms);
            return;
        }
        // Written up to the stall, then the rest after it.
        const bool stall_ahead = !j.paused && j.pause_after >= 0 && j.pause_after < j.bytes.size();
        // Reached when the stall is due before the next write, as with pause_after 0, where
        // nothing is sent until the pause is over.
        if (stall_ahead && j.done >= j.pause_after)
        {
            j.paused = true;
            wait_then_pump(c, j.pause_ms);
            return;
        }
        // Bytes may go out up to here in this round. For 10 bytes with a stall after 4, the first
        // round writes 4 and waits; `paused` is then set, the limit becomes 10 and the second
        // round writes the other 6.
        const qint64 upto = stall_ahead ? j.pause_after : qint64(j.bytes.size());
        if (j.dribble > 0 && j.done < upto)
        {
            // The first piece may have its own size: 100 then 10 sends 100, 10, 10 and so on. Each
            // piece is trimmed so that it does not run past the stall or the end.
            const int piece_bytes = j.done == 0 && j.dribble_first > 0 ? j.dribble_first : j.dribble;
            const QByteArray piece = j.bytes.mid(int(j.done), int(qMin<qint64>(piece_bytes, upto - j.done)));
            c->socket->write(piece);
            j.done += piece.size();
            if (j.done < j.bytes.size())
            {
                // When a piece ends right at the stall, the pause takes the place of the usual
                // interval, so the two are not added together.
                const bool stall_now = stall_ahead && j.done >= j.pause_after;
                j.paused = j.paused || stall_now;
                wait_then_pump(c, stall_now ? j.pause_ms : j.interval);
                return;
            }
        }
        else if (j.done < upto)
        {
            c->socket->write(j.bytes.mid(int(j.done), int(upto - j.done)));
            j.done = upto;
            if (stall_ahead)
            {
                j.paused = true;
                wait_then_pump(c, j.pause_ms);
                return;
            }
        }
        // Copied out because removeFirst() ends the life of the job that `j` refers to. A reply
        // with no bytes, such as a bare close, comes straight here.
        const bool close = j.close;
        c->jobs.removeFirst();
        if (close)
        {
            close_connection(c->number);
            return;
        }
    }
}

void bw_test_server::wait_then_pump(client* c, int ms)
{
    c->waiting = true;
    // The timer keeps the number, not the pointer; if the client is gone when it fires, nothing
    // happens.
    const int n = c->number;
    QTimer::singleShot(ms, this, [this, n] {
        if (client* x = find_client(n))
        {
            // Reset before the call, as pump() returns at once while it is set.
            x->waiting = false;
            pump(x);
        }
    });
}
