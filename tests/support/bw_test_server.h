#pragma once

#include "bw_test_database.h"
#include "bw_test_reply.h"
#include "bw_test_request.h"
#include "bw_test_server_content.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class bw_encrypt;

// Faults in the session keys of the first log-on message.
enum class bw_test_key_fault
{
    none,
    missing,        // neither "qqverk" nor "qqhozk"
    missing_b,      // "qqverk" only
    empty,          // both present with empty values
    not_hex,        // the key text holds a part that is not hexadecimal
    trailing_space, // the key text ends in a space (an empty last part)
    too_short,      // 20 bytes
    too_long,       // 2000 bytes
    not_enciphered, // the hexadecimal text itself, not its cipher text
    bad_base64      // cipher text with characters outside base64
};

// What the built-in "server_log_on" / "database_log_on" handler answers.
// Change it through bw_test_server::log_on() before the log-on arrives.
class bw_test_log_on
{
public:
    // Non-empty: answer with this reply command instead of "log_on_successful",
    // e.g. "log_on_failed_account_inactive", "log_on_failed_too_many_users".
    QString refusal;
    int user_type = 5;              // user type when no user list is set (add_user)
    QString user_details = QStringLiteral("<first_name>Test</first_name><last_name>User</last_name>");
    QString version_number = QStringLiteral("4.4.000");
    QString editor_minimum_version = QStringLiteral("4.0.000");  // empty: element left out
    QString lrs;                    // "lrs" element (live results)
    QString prs;                    // "prs" element (paused results)
    QString db_oldest_sync_date;    // empty: element left out
    bool restricted = false;        // put "bw35restricted" into the reply
    QString extra;                  // appended to the log_on_successful message as it stands
    bw_test_key_fault key_fault = bw_test_key_fault::none;
    // Bytes of each generated session key (50..1999 is valid). Without keys
    // (missing, missing_b, empty), or with keys of another length, the server
    // speaks under the default key in place of each such key, as the cipher
    // does on both sides.
    int key_length = 256;
    // Objects the editor asked to check ("obs_to_check") whose check totals differ
    // from the server's copy are sent back ("ob" + the record) when this is set.
    bool answer_obs_to_check = true;
};

// A session: what one log-on created. Requests find it by their "Session"
// header, or by the connection the log-on came on.
class bw_test_session
{
public:
    QString session_id;             // "sid-" + a UUID; given in log_on_successful
    QString username;
    int user_type = 0;
    bool logged_on = false;         // log_on_successful sent and no log_off since
    QByteArray key_a_hex, key_b_hex;// the session keys as sent (space-separated hex)
    QByteArray key_a, key_b;        // the keys the session speaks under
    bool keys_pending = false;      // the next message to this session carries the keys
    int connection = 0;             // the connection it was last seen on
};

using bw_test_handler = std::function<bw_test_reply(const bw_test_request&)>;

// The assessment server's side of the protocol, on 127.0.0.1 only.
//
// Requests are framed by their end ("<bwend><bwend>" after the headers' empty
// line), never by Content-Length; several requests in one read, and one request
// over several reads, are both taken apart. Every request is recorded raw and
// deciphered (requests()); deviations from the envelope go to protocol_errors().
//
// How a request is answered, first match wins:
//   1. queue_reply(command, reply): canned replies, used once each, in order;
//   2. queue_reply("", reply): canned replies for whatever command comes next;
//   3. set_handler(command, handler);
//   4. the built-in behaviour: "server_log_on" / "database_log_on" (log_on()),
//      "log_off" -> "log_off_accepted", "stay_alive" -> "stay_alive_acknowleged",
//      "editor_c_edit_upload_part" -> "part_received" (uploads()),
//      "send_whole_database" / "sync_database" / "send_pack" / "missing_sync_data" /
//      "send_status_info" from database() and sync() (see bw_test_database.h),
//      anything else -> "command_received".
// set_silent(true) records requests and answers none.
//
// Replies are written in order per connection; delays and dribbling hold back
// the replies behind them on the same connection.
//
// Keys: a log-on request makes a new session with new session keys, however it
// is answered. The first message of the reply to that request is the editor's
// key message: under the default keys it carries "qqverk"/"qqhozk"
// (log_on().key_fault spoils them); every later message goes under the session
// keys. A push written to the session before that reply goes under the default
// keys without them. A scripted log-on reply whose first message holds
// "<session_id>" renames the session, and that message's command says whether
// the user is logged on. A request body is opened with its session's keys or
// the default keys, and the record says which (bw_test_request::keys).
//
// Faults, and how to play them:
//   silence at a stage       queue_reply(command, bw_test_reply::none()), or set_silent(true)
//   close mid-message        reply.cut_after_bytes = N (closes; close_at_cut = false only stops)
//   close between messages   reply.cut_after_messages = k; close at once: bw_test_reply::close_connection()
//   close at any time        close_connections(); refused at accept: set_drop_connections(true);
//                            nobody listening: unused_port()
//   garbage, bad base64,     bw_test_message(text, bw_test_form::garbage / bad_base64 /
//   wrong keys               other_keys / default_keys / session_keys)
//   bad session keys         log_on().key_fault
//   HTML page                bw_test_reply::html_page("<p>...</p>")
//   slow dribbling, delay    reply.dribble_bytes, reply.dribble_interval_ms, reply.delay_ms
//   a stall mid-reply        reply.pause_after_bytes, reply.pause_ms
//   slow steady link         set_pace(): every large reply, the built-in ones too, in pieces
//   very large replies       a message of any size
//   log-on refused           log_on().refusal, or add_user() and a wrong password
//   editor too old           log_on().editor_minimum_version = "4.4"
//   download faults          sync().faults[pack] (bw_test_database.h), set_packs()
//   trimmed change log       sync().trimmed_below[table]; nothing for missing changes: sync().answer_missing
//   a page's save refused,   bw_test_server_save_answer::of(server).answer = error / warning / echo_only
//   or echoed unanswered
//
// Everything runs on the caller's thread and event loop; handlers and slots
// connected to request_received may call any member, stop() included.
class bw_test_server : public QObject
{
    Q_OBJECT

public:
    explicit bw_test_server(QObject* parent = nullptr);
    ~bw_test_server() override;

    // Listening. start() binds 127.0.0.1 (port 0 picks a free one).
    bool start(quint16 port = 0);
    void stop();                    // stop listening and drop every connection
    quint16 port() const;
    static QString address();       // "127.0.0.1"
    // A port nobody listens on now (for "connection refused").
    static quint16 unused_port();

    // Behaviour.
    void set_encryption(bool on);   // false: the editor's debug mode, all plain
    bool encryption() const;
    bw_test_log_on& log_on();
    // With users added, a log-on needs a known user name and its password
    // ("log_on_failed" otherwise); with none, any name and password pass.
    void add_user(const QString& username, const QString& password, int user_type,
                  const QString& user_details = QString());
    // The user details a log-on under that name is given.
    QString user_details(const QString& username) const;
    void set_silent(bool on);
    void set_drop_connections(bool on); // accept, then close every new connection at once
    // A slow but steady link: a reply of more than `larger_than` bytes (one
    // that does not dribble by itself) goes out in pieces of `piece_bytes`,
    // `interval_ms` apart. A negative `larger_than` (the default) sends whole.
    void set_pace(qint64 larger_than, int piece_bytes, int interval_ms);
    void set_handler(const QString& command, bw_test_handler handler);
    void queue_reply(const QString& command, const bw_test_reply& reply);
    void clear_script();            // queued replies and handlers

    // Pushing at any time. The session's connection (the last one its requests
    // came on), or with an empty id the most recent open connection. A request
    // opens the only line a server can write to an editor on: a push for a
    // logged-on session whose line is closed waits, in order, and goes out on
    // the line of the session's next request, ahead of its answer, as a server
    // keeping each session's changes does. False when nothing can be written
    // or kept: no open connection for an empty id, an unknown or logged-off
    // session, or a closed line while set_hold_pushes(false) (a server that
    // drops such a push, which leaves the editor without it).
    bool push(const bw_test_reply& reply, const QString& session_id = QString());
    bool push(const QString& message, const QString& session_id = QString());
    void set_hold_pushes(bool on);
    // The pushes waiting for a session's next request.
    int held_pushes(const QString& session_id) const;
    void close_connections();       // remote close of every open connection
    // Nothing on the way out: every reply and push written through, no timer
    // holding one back, and no request read in part.
    bool idle() const;
    void close_connection(int connection);

    // The sync chunks, one a change, that answer a "missing_sync_data" request
    // from the log (at most 200, none below a trimmed log).
    QStringList missing_chunks(const bw_test_request& r) const;

    // Records.
    const QList<bw_test_request>& requests() const;
    QList<bw_test_request> requests_for(const QString& command) const;
    int count(const QString& command) const;
    QStringList commands() const;   // the commands in order of arrival
    // Every reply message written, deciphered (the text given, keys added),
    // in order, with its command.
    QStringList sent_messages() const;
    QStringList sent_commands() const;
    QStringList protocol_errors() const;
    int connections_accepted() const;
    int connections_open() const;
    // Whole uploads put together from their parts, in order of completion.
    QStringList uploads() const;
    void clear_records();

    // Sessions.
    QList<bw_test_session> sessions() const;
    bw_test_session last_session() const;   // empty session when none

    // The content page's commands (bw_test_server_content.h).
    bw_test_content_commands& content_commands() { return content_cmds; }

    // The server's data and synchronisation script.
    bw_test_database& database();
    bw_test_sync& sync();
    // Packs for the next "send_whole_database" or "sync_database": given here
    // they are served as they stand (any download a test wants to play);
    // prepare_packs() builds the whole download from database() now, so that
    // the time it takes falls outside a measurement. Used once, then the
    // server builds its own again.
    void set_packs(const QStringList& packs);
    void prepare_packs();
    QStringList packs() const;      // the packs "send_pack" serves now

    // The wire form, for tests that build their own raw bytes.
    // frame() is one reply as the server would push it now for that session.
    QByteArray frame(const bw_test_reply& reply, const QString& session_id = QString());
    bw_encrypt& cipher();

signals:
    void request_received(const bw_test_request& request);
    void connection_accepted(int connection);
    void connection_closed(int connection);

private:
    class client;
    struct write_job;

    void accept_pending();
    client* find_client(int connection) const;
    void drop_client(client* c);
    void read_client(client* c);
    void parse(bw_test_request& r, int head_size);
    void decipher(client* c, bw_test_request& r);
    void handle_request(client* c, bw_test_request r);
    bw_test_reply answer(client* c, const bw_test_request& r);
    bw_test_reply built_in(client* c, const bw_test_request& r);
    bw_test_session* start_session(client* c, const bw_test_request& r);
    bw_test_reply answer_log_on(client* c, const bw_test_request& r);
    void adopt_log_on_reply(client* c, const bw_test_reply& reply);
    QString mismatched_objects(const QString& obs_to_check) const;
    bw_test_reply answer_upload_part(const bw_test_request& r);
    bw_test_reply answer_sync_request(const bw_test_request& r);
    bw_test_reply answer_send_pack(const bw_test_request& r);
    bw_test_reply answer_missing(const bw_test_request& r);
    bw_test_session* session_for(const QString& session_id);
    bw_test_session* session_of(client* c);
    QByteArray encipher_key(const QByteArray& hex);
    QString key_elements(const bw_test_session& s);
    QByteArray frame_message(const bw_test_message& m, bw_test_session* session);
    QByteArray build(const bw_test_reply& reply, bw_test_session* session, bool& close);
    void enqueue(client* c, const bw_test_reply& reply, bw_test_session* session);
    void pump(client* c);
    void wait_then_pump(client* c, int ms);

    std::unique_ptr<bw_encrypt> cipher_;
    QPointer<QTcpServer> listener;
    QList<client*> clients;
    int next_connection = 1;
    int accepted = 0;
    bool encryption_on = true;
    bool silent = false;
    bool drop_new = false;
    qint64 pace_above = -1;
    int pace_piece = 0;
    int pace_interval = 1;
    bw_test_log_on log_on_settings;
    QMap<QString, QPair<QString, int>> users;          // name -> password, user type
    QMap<QString, QString> user_details_of;
    QHash<QString, QList<bw_test_reply>> queued;
    QHash<QString, bw_test_handler> handlers;
    QList<bw_test_session> session_list;
    QList<bw_test_request> request_list;
    QStringList sent;
    QStringList errors;
    QStringList upload_list;
    QStringList upload_parts;
    bw_test_database data;
    bw_test_content_commands content_cmds;
    bw_test_sync sync_settings;
    QStringList prepared_packs;
    bool packs_given = false;
    bool framing_log_on_reply = false;  // the reply being framed answers a log-on request
    bool hold_pushes = true;
    QHash<QString, QList<bw_test_reply>> held_for_session;
};
