#pragma once

#include "bw_encrypt.h"
#include "bw_http_request.h"
#include "bw_preview_owner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class bw_exam_calc;
class bw_server;
class connection_handler;

// The content editor's preview port: the build link of the build utility and
// the browser's HTTP requests on one loopback port, told apart per connection
// by its first bytes. Serves the kept built files from memory, picks the
// screens of a preview run and scores a finished one, on its owner's run.
class bw_preview_http : public QObject
{
    Q_OBJECT

public:
    // A reply is handed to its socket a piece at a time, the next when the
    // socket has passed the last on: a client that does not read holds no
    // more than this of it.
    static constexpr qint64 reply_piece_size = 64 * 1024;
    // Reply bytes waiting to be read, of all connections together: the
    // pieces handed to sockets, and what is left of replies made for one
    // request (a start page with its screens, a results page). A kept file
    // is served from the one copy held, so it counts only by its pieces.
    static constexpr qint64 reply_memory_limit = qint64(32) * 1024 * 1024;
    static constexpr int max_category_rows = 100;
    static constexpr int logged_path_length = 200;
    // Start pages served and not yet run that are kept; an older one is let go.
    static constexpr int started_runs_kept = 16;
    // Tokens of starts let go for room that are remembered, so that their
    // pages are told why; an older one is forgotten.
    static constexpr int let_go_tokens_kept = 4096;
    // Slots by kind, apart, so that one kind filling its own cannot shut the
    // others out; when a kind's are all taken, the one that has waited
    // longest gives way. Every client is 127.0.0.1, so a share per peer would
    // mean nothing here.
    // Undecided connections give way only after their first moments
    // (grace_ms); while all are within them, a new connection waits to be
    // accepted. A flood of silent connections then slows new ones; it cannot
    // push out a browser's connection before its request has come.
    static constexpr int undecided_limit = 48;
    // Build links that have not presented the build's token.
    static constexpr int untrusted_link_limit = 4;
    // HTTP connections, those closing after their last reply among them.
    static constexpr int http_limit = 32;
    // Every connection of the port: the kinds above, the build's own links
    // and connections dropped but not yet released.
    static constexpr int port_handler_limit = undecided_limit + untrusted_link_limit + http_limit + 12;
    // What a build link may buffer until it has presented the build's token:
    // bw4build's first message, build_ready with the token, is well under
    // 1 KB once ciphered and framed. The link gets bw_server's large buffer
    // only after that.
    static constexpr qint64 untrusted_link_buffer_limit = 64 * 1024;
    // Request bodies held by all connections together.
    static constexpr qint64 body_memory_limit = qint64(64) * 1024 * 1024;
    // The most an HTTP connection reads at a time, so that the bodies' cap
    // holds within a read's size and unread bytes wait in the system.
    static constexpr qint64 http_read_size = 256 * 1024;

    // The parent is the object the calculators are made with as parent.
    bw_preview_http(QObject* parent, bw_preview_owner& owner);
    ~bw_preview_http() override;

    // Listens on 127.0.0.1 only; false when the port cannot be had. Port 0
    // takes a free one.
    bool listen(quint16 port);
    quint16 port() const;
    // Whether a preview server of this program listens on the port: another
    // view of the editor, not another program.
    static bool held_in_this_program(quint16 port);
    void close();
    // The token of the build now running (bw_build_token).
    void set_build_token(const QString& token);

    // The built files served, name ("/index.html") by name, and the content
    // record their build used (the owner's built_record when they were set).
    QStringList served_file_names;
    QList<QByteArray> served_file_data;
    bw_tag_record served_record;
    void set_served_files(const QStringList& names, const QList<QByteArray>& data);
    void clear_served_files();

    // Extension (".html") to the Content-type value.
    QHash<QString, QByteArray> content_types;

    // One framed request answered without a socket: the reply bytes, and
    // whether the connection is to close after them.
    QByteArray answer_request(const bw_http_request& request, bool& close_after);
    // The reply to a request that could not be framed (a status of
    // bw_http_request_parser).
    QByteArray error_reply(int status) const;

public slots:
    void message_from_local_client(connection_handler* socket);

protected:
    // Milliseconds an HTTP connection may stay silent; the build link's never closes.
    virtual int idle_timeout_ms() const;
    // Milliseconds from a request's first byte until it must be whole.
    virtual int request_deadline_ms() const;
    // Milliseconds a connection has to say what it is, and a build link to
    // present the build's token.
    virtual int unproven_deadline_ms() const;
    // A new connection's first moments, in which a newer one cannot push it
    // out; read when listening.
    virtual int grace_ms() const;
    // A calculator for one request, parent as the Part's calling order says.
    virtual bw_exam_calc* make_calculator();

private:
    struct connection_state;
    using connection_ptr = std::shared_ptr<connection_state>;

    bw_preview_owner& owner;
    QPointer<bw_server> server;
    // The port listened on, as long as it is held.
    quint16 held_port = 0;
    bw_encrypt cipher;
    QHash<QString, int> served_index;
    QHash<connection_handler*, connection_ptr> connections;
    // Orders connections by when they last began to wait.
    quint64 sequence = 0;
    // A start page served but not yet run: its run replaces the current one
    // only once a request carries its token (its control frame is asked for
    // with it), so a fetch that never runs the page (a page's source viewed
    // or saved, a program other than a browser) leaves the run as it was.
    struct started_run
    {
        quint64 number = 0;
        QString token;
        bw_tag_record screens_info;
        QString screen_number_list;
        qint64 start_time = 0;
        bw_tag_record content_record;
    };
    QList<started_run> started_runs;
    // Starts let go for room before their pages ran, oldest first.
    QStringList let_go_tokens;
    // The number of the start whose run is the current one; later starts
    // have higher numbers.
    quint64 start_number = 0;
    quint64 current_start = 0;

    void register_handler(connection_handler* handler);
    // bw_server's room_for_newcomer: the undecided connections' rule.
    int room_for_undecided();
    connection_ptr state_of(connection_handler* handler);
    void forget(connection_handler* handler);
    bool choose_protocol(const connection_ptr& c, QByteArray& bytes);
    void read_build_link(const connection_ptr& c, const QByteArray& bytes);
    void read_http(const connection_ptr& c, const QByteArray& bytes);
    void answer_pending(const connection_ptr& c);
    void pause_reading(const connection_ptr& c);
    void resume_reading(const connection_ptr& c);
    void bytes_written(connection_handler* handler);
    void drop(connection_handler* handler);
    void restart_idle(const connection_ptr& c);
    void follow_request(const connection_ptr& c);
    // Refuses the requests holding most body bytes until all hold at most body_memory_limit.
    void refuse_largest_bodies();
    // A reply for c, written in pieces; closing after it when close_after.
    void start_reply(const connection_ptr& c, const QByteArray& head, const QByteArray& body, bool owned,
                     bool close_after);
    // Hands the socket pieces of c's reply while it holds less than a piece.
    void write_reply(const connection_ptr& c);
    // After the last reply: the connection closes once its peer has read it,
    // or when the peer reads nothing for the idle time.
    void begin_closing(const connection_ptr& c);
    // What c holds of replies, as reply_memory_limit counts it.
    static qint64 reply_bytes_held(const connection_state& c);
    // Drops the connections whose clients have read nothing for longest
    // until all hold at most reply_memory_limit of replies.
    void drop_stalled_replies();
    // Drops the longest-waiting members of a kind while it holds more than limit.
    void make_room(const std::function<bool(const connection_state&)>& member, int limit, const QString& kind);
    // Another site's page asking: a start page, a results page or a post
    // (the ones that begin, end or change a run) is then refused.
    bool cross_site(const bw_http_request& request) const;

    // Serving, Part by Part of a request.
    QByteArray reply_head(const QByteArray& status_line, const QByteArray& content_type, qint64 length,
                          bool close_after, const QByteArray& extra = QByteArray()) const;
    bool host_allowed(const bw_http_request& request) const;
    bool origin_allowed(const bw_http_request& request) const;
    // False for a post of a run that a later start replaced.
    // token: the run the post names.
    bool serve_post(const bw_http_request& request, QString& path, bool& results, QString& token);
    // Whether a page's run token names the run now going on.
    bool of_this_run(const QString& token);
    // A request carrying the token of a start page served since the current
    // run began: that start's run becomes the current one. With
    // untold_takes_latest, a request without a token takes the latest start,
    // but only while no run has begun: it never replaces one.
    void take_started_run(const QString& token, bool untold_takes_latest);
    void begin_run(const started_run& start);
    // A reply's head and body; owned when the body was made for this reply
    // rather than being a kept file's bytes.
    struct reply_parts
    {
        QByteArray head;
        QByteArray body;
        bool owned = false;
    };
    reply_parts answer_parts(const bw_http_request& request, bool& close_after);
    reply_parts serve_path(const QString& path, bool results, bool close_after);
    // The answer to a page (of the run token) whose run is not the current one.
    reply_parts replaced_run_reply(const QString& token, bool close_after) const;
    QByteArray results_page(const QByteArray& body) const;
    QString text(const QString& key) const;
    static QString logged_path(const QString& path);
};
