#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "sync_table_entry.h"

#include <functional>
#include <initializer_list>

class QTcpSocket;
class QTimer;
class bw_table;

// Connection states. 0 is never a state of a live connection; the guards of
// send and make_connection still name it.
enum e_cs_state : int
{
    disconnecting_for_delete = 1,
    deleted = 2,
    disconnecting_for_quit = 3,
    disconnected_for_quit = 4,
    disconnecting = 5,
    disconnected = 6,
    connecting = 7,
    connected = 8,
    checking_connection = 9
};
Q_DECLARE_METATYPE(e_cs_state)

// The logged-on user's type as the log-on reply gives it; 0 while nobody is logged on.
enum e_user_type : int
{
    guest = 0,
    user = 1,
    tutor = 2,
    learning_manager = 3,
    database_manager = 4,
    super_user = 5
};

// Reply types: the number that reply_types gives for a reply's <cmd> text.
// 0 is the empty text and every text that is not in the table.
enum e_reply_type : int
{
    reply_unknown = 0,
    reply_host_not_found = 1,                  // "host_not_found"
    reply_log_on_successful = 2,               // "log_on_successful"
    reply_log_on_failed_account_inactive = 3,  // "log_on_failed_account_inactive"
    reply_log_on_failed_user_inactive = 4,     // "log_on_failed_user_inactive"
    reply_log_on_failed = 5,                   // "log_on_failed"
    reply_log_on_failed_too_low = 6,           // "log_on_failed_too_low"
    reply_log_on_failed_too_many_users = 7,    // "log_on_failed_too_many_users"
    reply_stay_alive_acknowleged = 8,          // "stay_alive_acknowleged" (sic)
    reply_sync_update = 9,                     // "sync_update"
    reply_sync_missing_data = 10,              // "sync_missing_data"
    reply_sync_request_being_prepared = 11,    // "sync_request_being_prepared"
    reply_download_packets_available = 12,     // "download_packets_available"
    reply_data_package = 13,                   // "data_package"
    reply_db_change_data = 14,                 // "db_change_data"
    reply_db_user_activity_data = 15,          // "db_user_activity_data"
    reply_db_users_created = 16,               // "db_users_created"
    reply_db_user_groups_created = 17,         // "db_user_groups_created"
    reply_db_accounts_created = 18,            // "db_accounts_created"
    reply_db_content_created = 19,             // "db_content_created"
    reply_db_individual_results = 20,          // "db_individual_results"
    reply_new_preview_feedback = 21,           // "new_preview_feedback"
    reply_new_version_feedback = 22,           // "new_version_feedback"
    reply_ed_content_download = 23,            // "ed_content_download"
    reply_live_result_summary_update = 24,     // "live_result_summary_update"
    reply_db_user_pause = 25,                  // "db_user_pause"
    reply_db_force_pause_ruid = 26,            // "db_force_pause_ruid"
    reply_db_force_finish_ruid = 27,           // "db_force_finish_ruid"
    reply_db_user_log_on = 28,                 // "db_user_log_on"
    reply_db_user_log_off = 29,                // "db_user_log_off"
    reply_db_amend_result = 30,                // "db_amend_result"
    reply_db_cancel_resurrect_result = 31,     // "db_cancel_resurrect_result"
    reply_status_information = 32,             // "status_information"
    reply_ed_log_request = 33,                 // "ed_log_request"
    reply_ed_report_request = 34,              // "ed_report_request"
    reply_command_received = 35,               // "command_received"
    reply_part_received = 36,                  // "part_received"
    reply_log_off_accepted = 37,               // "log_off_accepted"
    reply_logged_on_elsewhere = 38,            // "logged_on_elsewhere"
    reply_db_warning = 39,                     // "db_warning"
    reply_error = 40                           // "error"
};

// The editor's link to one assessment server, or the personal database when
// the record's connection_id is "local_id" (no socket, no timers, state 8).
class bw_connect : public QObject
{
    Q_OBJECT

public:
    // The connection's local data: its folders, settings and sync log.
    struct local_data_record
    {
        QString db_name;
        QString service_name;
        QString local_folder;                 // ends in "/"
        QString connection_folder;            // holds db_list.bwc and the database folders
        bw_tag_record cache_record;           // deciphered cache.bwc: the sync log
        QList<sync_table_entry> sync_list;
        bool is_local = false;
        bw_tag_record db_settings;            // deciphered db.bweset
        QStringList changed_object_list;      // same length as changed_object_bwid_list
        QStringList changed_object_bwid_list;
    };

    bw_connect(QObject* parent, QString connection_record, ushort array_position,
               QString connection_folder, QString connection_strings);
    ~bw_connect() override;

    // Members, as the dock, the connections dialog, the main window and the
    // pages read them.
    bw_tag_record connection_record;
    local_data_record local_data;
    e_cs_state state = disconnected;
    QString status_text;
    QString button_text;
    bool button_enabled = false;
    qint64 packs_expected = 0;
    qint64 packs_received = 0;
    bool synchronising = false;
    QString advice_text;
    QElapsedTimer download_timer;
    quint16 wrong_pack_count = 0;
    qint32 visible_ticks = 0;
    qint32 user_type = guest;                  // e_user_type
    bw_tag_record user_details;
    // Tables are children of the connection; every other holder keeps a QPointer.
    QPointer<bw_table> users_table;
    QPointer<bw_table> accounts_table;
    QPointer<bw_table> usergroups_table;
    QPointer<bw_table> content_records_table;
    QPointer<bw_table> content_edit_table;
    // The member that holds the table of a data type; none for another type.
    QPointer<bw_table>* table_member(const QString& data_type);
    QString live_connections;                  // space-separated addresses, written by the main window
    bw_encrypt cipher;
    QString lrs_text;
    QString prs_text;
    QString status_information_text;
    bw_tag_record db_list;
    ushort array_position = 0;
    QPointer<QTimer> activity_timer;
    QPointer<QTimer> visible_timer;
    QPointer<QTimer> call_timer;
    QPointer<QTimer> sleep_timer;
    // Measures an unfinished reply in windows of the call's time-out: a window
    // that brings fewer than min_reply_window_bytes ends it as a lost contact
    // at its next byte, so a server trickling bytes cannot hold the connection
    // open, while a slow but live link finishes however long its reply takes.
    // A silence longer than a quarter of the time-out, after at least
    // min_reply_window_bytes since the reply began or since the last such
    // pause, belongs to no window: it is judged by the checking state, and the
    // window goes on when the bytes do. Any other silence counts toward the
    // window.
    QPointer<QTimer> reply_timer;
    qint64 reply_window_bytes = 0;
    static constexpr qint64 min_reply_window_bytes = 4096;
    QElapsedTimer reply_clock;                 // runs from the start of the reply watch
    qint64 reply_window_end = 0;               // on reply_clock
    qint64 reply_window_length = 0;            // ms
    qint64 reply_last_byte = 0;                // on reply_clock
    qint64 reply_bytes_since_pause = 0;        // since the reply began or its last paused silence
    bool reply_window_short = false;           // ended short: the next byte ends the reply unless a pause came between
    // Once per reply, a silence that reaches the time-out pauses the window
    // whatever came before it: a server busy before its first kilobytes.
    bool reply_long_pause_taken = false;
    QDateTime reply_last_byte_time;            // on current_time(): a reply still coming is no sleep
    QPointer<QTcpSocket> socket;
    // A socket's signals may be handled under a question's own event loop (a
    // page asks whether to save as the line ends), and the connection's
    // timers run in that loop: a socket retired there is deleted only once
    // every handler of a socket signal has returned, or the socket's own
    // code would go on in freed memory after the question.
    int socket_handlers_running = 0;
    QList<QPointer<QTcpSocket>> retired_sockets;
    struct socket_handler_scope
    {
        explicit socket_handler_scope(bw_connect* owner);
        ~socket_handler_scope();
        socket_handler_scope(const socket_handler_scope&) = delete;
        socket_handler_scope& operator=(const socket_handler_scope&) = delete;
        bw_connect* connection;
    };
    QDateTime reply_deadline;
    QByteArray session_id;
    QByteArray host;
    QList<QByteArray> request_queue;
    QByteArray reply_buffer;
    bool keys_held = false;
    QByteArray session_key_a;
    QByteArray session_key_b;
    bw_tag_record connection_strings;
    QHash<QString, int> reply_types;
    bool encryption_on = true;
    QStringList upload_parts;                  // 100 parts while an upload runs
    qint32 upload_part = -1;                   // -1 when no upload runs
    // Bounds the wait for each part's acknowledgement by the call's time-out:
    // replies that keep the link alive but name no part, or another part,
    // acknowledge nothing.
    QPointer<QTimer> upload_timer;
    // Bounds the wait for the answer to a download's request and to each of
    // its pack requests by the request's time-out and the checking state's
    // 30 s: other replies (pushes, answers to other requests, an error taken
    // for another request's refusal) keep the link alive but bring no pack,
    // so a pack that never comes ends the download with a message. A reply
    // still coming when it runs out may be the pack: the wait goes on.
    QPointer<QTimer> pack_timer;
    QByteArray platform;

    // Folders named by this connection's own editor_content_download commands;
    // a version file is written only under one of them.
    QStringList content_download_folders;

    // Synchronisation: tables left out of cache.bwc while their blocks or sync
    // positions are not all on disk, those of them that the end of a whole
    // download settles, and the depth of re-processing held changes.
    QStringList unsettled_tables;
    QStringList downloaded_tables;
    int reprocess_depth = 0;
    // The given-up tables a whole download of this session was asked for
    // and has not settled: each waits for the next log-on, so that a server
    // that never sends a table is not asked for it again and again. A table
    // given up after that request is asked for.
    QStringList whole_asked_tables;
    // The log-on asked for the whole database: the settled tables it does not
    // bring are asked for change by change after it.
    bool sync_after_whole_download = false;
    // The download running answers "send_whole_database": at its end each
    // table it brought, as blocks or as a sync position, keeps only the block
    // files it brought (numbers by table; none for a position alone).
    bool whole_download_running = false;
    QHash<QString, QList<qint64>> whole_download_blocks;
    // The settled positions the running whole download was asked with
    // ("table db" -> max): a position alone equal to one of them says the
    // table is unchanged, whatever pushes did to it since.
    QHash<QString, qint64> whole_request_positions;
    // The highest max a table had when a whole download's position moved it
    // back ("table db" -> max): the blocks are older than the changes pushed
    // during the download, which are asked for again at its end.
    QHash<QString, qint64> whole_download_reached;
    // The top of a gap the server answered with none of its changes while a
    // whole download ran ("table db" -> number): the gap's numbers go, for
    // the download may bring the table, and are asked for again once it is
    // in, up to there.
    QHash<QString, qint64> gaps_after_download;
    // The max a table had when a position in another table's chunk of the
    // running whole download moved it forward ("table db" -> max): unless the
    // download brings the table itself, its files lack the changes between,
    // which are asked for at its end.
    QHash<QString, qint64> whole_download_moved_from;
    // Changes pushed while their table came whole, at or below the position
    // the download brought, whose records' blocks had come before them: the
    // server built those blocks before the change, so the change is applied
    // over them, in log order, once the download is in ("table db" ->
    // number -> chunk text).
    QHash<QString, QMap<qint64, QString>> replay_after_download;
    // The lowest number of a held change whose record a block of the running
    // whole download holds without it ("table db" -> number): the server
    // built the block before the change, so at the download's end the table
    // goes back to just before it, and the server's log brings it and every
    // change after it again, to be applied over the blocks in order.
    QHash<QString, qint64> whole_download_ask_from;
    // Changes applied while the running whole download was on its way
    // ("table db" -> number -> change item): a block written after one of
    // them may have been built before it, and is checked as for a held change.
    QHash<QString, QMap<qint64, QString>> whole_download_applied;
    // The change numbers above the request's position that the running whole
    // download's positions found held here ("table db" -> numbers): with the
    // changes applied during it, what a replay over its blocks can apply.
    // A number between a block's floor and the position that is in neither
    // is a change the replay would miss.
    QHash<QString, QSet<qint64>> whole_download_known;
    // The highest change number a record of each block of the running whole
    // download was seen to hold ("table db" -> block -> number): the server
    // built that block after it. Under -30, a settings record older than a
    // settings change applied during the download, and the number it holds
    // up to.
    QHash<QString, QHash<qint64, qint64>> whole_download_floor;
    // Where the running whole download put each record (table -> id ->
    // block, line): a record met again in another block keeps only the later.
    QHash<QString, QHash<QString, QPair<qint64, int>>> whole_download_rows;
    // The highest change number of each table the editor had seen, applied
    // or held, when the running whole download was asked for ("table db" ->
    // number): the blocks hold those changes.
    QHash<QString, qint64> whole_request_seen;
    // Tables ("table db") whose position the running whole download's own
    // packs brought: their blocks and max agree.
    QSet<QString> whole_download_positioned;
    void replay_changes_over_blocks();
    // A "data_package" of the running download is being processed: only its
    // blocks and positions are what the download brings, not a push's.
    bool download_pack_running = false;
    // The requests whose replies the connection tells apart, in the order
    // they were sent, each until its first reply: the server answers in that
    // order, so a reply belongs to the oldest request waiting, and a
    // sync_missing_data that cannot be that request's answer (the rest of a
    // split answer, a repeat, one nobody asked for) answers none. A
    // missing_sync_data right after another is sent behind a stay_alive, so
    // that an answer without any number, which names no request, is never
    // taken for the answer to the wrong one.
    enum class asked_kind
    {
        missing,        // missing_sync_data: `numbers` holds what it asked for
        stay_alive,
        pack,           // send_pack
        download        // send_whole_database, sync_database
    };
    struct asked_request
    {
        asked_kind kind = asked_kind::stay_alive;
        QList<sync_table_entry> numbers;
        bool queued = false;        // not yet written: it goes out on the next socket
    };
    QList<asked_request> requests_waiting;
    // Change commands sent (a page's save) not answered yet: the line closing
    // meanwhile loses their answer. A save is answered by the first of its
    // echo, "command_received", "error" or "db_warning" (a server need not
    // reply to a save at all: its echo is then the answer).
    int changes_unanswered = 0;
    // Saves whose "command_received" came before their echo: the echo is
    // still awaited (a refused save has none to wait for).
    int saves_received = 0;
    // A reply to a later request came while a save had none: this server
    // does not reply to saves, and a save's echo is its answer. (Until then
    // a push the pages take for their echo may be a colleague's change of
    // the same value, while the server still holds the save unanswered.)
    bool saves_go_unanswered = false;
    // Asked as the line closes, one a view dock joined: whether a page's save
    // whose "command_received" came still waits for the server's copy of it.
    // That copy comes only over this line, so its close loses contact as a
    // request waiting does; after connecting again the page compares.
    QHash<const QObject*, std::function<bool()>> saves_awaiting_echo;
    // Every request's command, in the order sent, until a reply comes for
    // it: replies come in that order, so each reply but a push takes the
    // oldest. A request stops counting once its time-out and the checking
    // state's 30 s have passed: had the call timer watched it alone, contact
    // would have been lost by then. A request written on a line that closes
    // can have no answer; one still queued goes out on the next line.
    struct line_request
    {
        QString command;
        bool queued = false;
        bool save = false;          // a page's change command
        bool echoed = false;        // a save whose echo came: no more an answer awaited
        qint64 lifetime = 0;        // ms
        qint64 expires = 0;         // on line_clock, from its writing
    };
    QList<line_request> line_requests;
    QElapsedTimer line_clock;
    static constexpr int max_line_requests = 200;
    void clear_request_queue();
    // The reply takes the request it answers; false when it answered a save.
    bool line_request_answered(int reply_type);
    // After a message: when no page of a joined dock waits for the echo of a
    // save any more, every save sent has been echoed (or given up by its page).
    void note_echoes();
    // A request written on the line waits for its answer.
    bool request_waits();
    // One does, other than the content editor's own save, which keeps its
    // queue and sends it again over a new line.
    bool answer_lost_with_line();
    bool save_awaits_echo() const;
    // Ends a logged-on connection at once with a warning of that key: an
    // answer the editor waits for can no longer come.
    void lose_contact(const QString& warning_key);
    // The reply in reply_buffer is watched for its rate: it began, or went
    // on, while a request of ours waited. Bytes nobody asked for (a push
    // still coming, a line end after an end marker) run no call timer.
    bool reply_watched = false;
    // The numbers the next missing_sync_data send carries.
    QList<sync_table_entry> numbers_being_asked;
    // The last request told apart was a missing_sync_data.
    bool last_asked_missing = false;
    int missing_requests_sent = 0;
    static constexpr int max_requests_waiting = 200;
    // "sync_request_being_prepared" came and its "download_packets_available" not yet.
    bool download_start_taken = false;
    void note_request_sent(const QString& command, bool queued, int timeout);
    // The first reply of the oldest request waiting, if it is of one of
    // these kinds: it goes with every request before it, whose replies
    // have come. False when the oldest request waiting is of another kind
    // or none waits.
    bool take_first_reply(std::initializer_list<asked_kind> kinds, asked_request* taken = nullptr);
    // A reply of one of these kinds came: the oldest request of those kinds
    // and every request before it have had their replies.
    void take_reply_of(std::initializer_list<asked_kind> kinds);

    // States, timers and the socket.
    void change_state(int target);
    void create_new_socket();
    void make_connection();
    void end_connection();
    void start_visible_timer();
    void stop_visible_timer();

    // Reply reading without a socket: the bytes as they would arrive.
    void process_reply_chunk(const QByteArray& chunk);
    int reply_type_of(const QString& command) const;

    // Synchronisation and download packs (bw_connect_sync.cpp, bw_connect_sync_log.cpp,
    // bw_connect_download.cpp).
    void end_download();
    void fail_download(QString log_text, QString warning_text);
    bool process_download_package(QString bw_data);
    // The same from the pack's base64 bytes, without a text copy of the pack.
    bool process_pack_bytes(const QByteArray& bw_data);
    QList<sync_table_entry> parse_sync_log(QString text);
    QString sync_log_text(const QList<sync_table_entry>& list);
    QString check_total(QString record, QStringList keys);
    QString check_s_total(QString record, QStringList keys);
    void sync_update_reply(const bw_tag_record& reply);
    void sync_missing_data_reply(const bw_tag_record& reply);
    void sync_request_being_prepared_reply(const bw_tag_record& reply);
    void download_packets_available_reply(const bw_tag_record& reply);
    void data_package_reply(const bw_tag_record& reply);
    // "sync_update" and "data_package" from the bytes of their message [begin, end).
    void pack_reply(int reply_type, const QByteArray& bytes, int begin, int end);
    void sync_update(const QByteArray& bw_data);
    void data_package(qint64 pack_number, const QByteArray& bw_data);
    // "sync_database" with the sync log, or "send_whole_database".
    void send_sync_request(bool whole);
    // The same as a download of its own: synchronising, its packs counted afresh.
    void start_sync_request(bool whole);
    // The sync log a sync request carries: the tables cache.bwc vouches for
    // only, whatever an interrupted write left in it.
    QString settled_sync_log() const;
    // A download came to its end: the status is asked for, then what the
    // download left to ask: the settled tables a log-on's whole download did
    // not bring, the missing changes, the tables given up.
    void download_finished();
    // "missing_sync_data" for every missing change number of the sync log.
    void ask_for_missing_changes();
    // Missing changes asked for and still not come: asked for again, or, once
    // asked for max_missing_asks times, their table is given up and asked
    // for whole. True when a request asked for them again.
    bool ask_again_for_missing_changes();
    // An "error" reply while a missing_sync_data request is unanswered: the
    // server refused it; its numbers are asked for again after a pause.
    // False when no such request was waiting.
    bool missing_request_refused();
    // Missing changes still missing are asked for again once a pause has
    // passed, so that the rest of an answer on its way comes first.
    void ask_again_after_pause();
    static constexpr int max_missing_asks = 3;
    // How long the checking state waits for a byte: 300 ticks of 100 ms.
    static constexpr int checking_allowance_ms = 30000;
    static constexpr int missing_ask_pause_ms = 5000;
    // A refused request waits for its pause.
    bool missing_ask_pending = false;
    // The numbers after a settled table's max up to `top` are missing; too
    // many, and the table is given up (false).
    bool note_missing_up_to(sync_table_entry& entry, qint64 top);
    // A position that came without the changes before it: the entry goes
    // back to `from` and the numbers up to where it stood are missing; too
    // many, and the table is given up, not to be settled by a download.
    void ask_from(sync_table_entry& entry, qint64 from);
    // A whole download running now will bring this given-up table: its
    // pending changes wait for its position, and none is asked for.
    bool awaiting_whole_download(const QString& table_type) const;
    // Tables left out of the sync log cannot catch up change by change: they
    // are asked for with a whole download, once a session, when none runs.
    // True when it was asked for.
    bool ask_for_unsettled_tables();
    // The tables a download left out of the sync log in an earlier run.
    void load_unsettled_tables();
    // Leaves a table out of cache.bwc; with `downloaded` the end of the
    // download that brings its blocks or positions settles it again.
    void unsettle_table(const QString& table_type, bool downloaded, bool save_now);
    // The blocks and positions of the given tables are all on disk.
    void settle_tables(const QStringList& tables);
    // Called after each stale block file the end of a whole download removes:
    // a test stops the program there as a crash would.
    virtual void stale_block_removed(const QString& table_type, qint64 block);
    // The block files of a table folder not in `kept`, in number order: the
    // one listing of the folder the end of a whole download makes per table.
    virtual QList<qint64> list_block_files(const QString& folder, const QList<qint64>& kept);
    // Held changes whose turn has come, until none moves.
    void apply_held_changes();

    // Local folder, tables and caches.
    void choose_local_folder();
    void open_table(QString data_type);
    void close_table(QString data_type);
    void clear_cache();
    void update_styles();
    void emit_live_info();
    // db_settings = settings, style update, db.bweset written, db_name and service_name taken.
    void store_db_settings(QString settings);
    // cache_record = the sync log text of sync_list, written enciphered to
    // cache.bwc, and the tables it leaves out named in unsettled.bwc.
    void store_sync_log();
    QStringList stored_unsettled_tables();
    bool write_unsettled_tables(const QStringList& names);
    // The changed-object lists and their file id_list.bwc.
    void load_changed_objects();
    void store_changed_objects();

    // A text of connection_strings by key.
    QString string_for(const QString& key) const;
    // connection_name + " - " + the download_failed_advice text + " " + address.
    QString download_failed_advice() const;
    // A request of the running download got no answer within its time-out
    // and the checking state's 30 s.
    void fail_unanswered_download();

signals:
    void connection_changed(e_cs_state state, ushort array_position);
    void connection_update();
    void time_out_pulse(int ticks);
    void text_pulse(QString text);
    void warning_message(QString text);
    void update_live_connections(bool live, QString address);
    void need_log_on_details(ushort array_position);
    void data_change_signal(QStringList data_types, QStringList data_list);
    void data_available_signal(QString type, QString data);
    void upload_change(int part);

public slots:
    void send(QString msg, int timeout);
    void activity_timer_slot();

private slots:
    void socket_state_change(QAbstractSocket::SocketState socket_state);
    void socket_state_connected();
    void socket_error(QAbstractSocket::SocketError sock_error);
    void socket_read();
    void visible_timer_slot();
    void call_timer_slot();
    void sleep_timer_slot();
    void reply_timer_slot();
    void upload_timer_slot();
    void pack_timer_slot();
    void data_sent(qlonglong bytes);

protected:
    // Seams: tests shorten the intervals and move the clock. The defaults are
    // the real clock and the intervals as given.
    virtual QDateTime current_time() const;
    virtual int timer_interval(int milliseconds) const;
    // The pause before a refused missing_sync_data is made again.
    virtual int missing_ask_pause() const;
    virtual qint64 reply_buffer_limit() const;
    virtual qint64 version_file_limit() const;
    // Called after each file store_sync_log writes, numbered from 1 in each
    // call: a test stops the program there as a crash would.
    virtual void sync_log_file_written(const QString& file_name, int step);
    // Called after each message of a reply has been handled: the moments
    // between events where a crash can stop the program, counted so that a
    // test can stop it at the same one again.
    virtual void reply_message_handled();

private:
    void log_line(const QString& text) const;
    bool guard_local(const char* operation) const;
    // connection_name + " - " + the key's text + before_address + address.
    QString warning_text(const QString& key, const QString& before_address = QString()) const;
    void send_local(const QString& msg);
    void watch_unfinished_reply(bool reply_begins);
    void drop_blank_buffer();
    void start_reply_window(qint64 milliseconds);
    bool silence_paused_window() const;
    void resume_reply_window();
    void end_slow_reply();
    bool handle_value(const QByteArray& value);
    bool handle_message_bytes(const QByteArray& bytes, int begin, int end);
    bool handle_message(const QString& command, QString text);
    void forced_log_off(int reply_type);
    void refuse_log_on(const QString& warning_key, bool ask_details);
    void end_log_on_with_warning();
    bool log_on();
    void log_on_reply(const bw_tag_record& reply);
    void content_download_reply(const bw_tag_record& reply);
    void part_received_reply(const bw_tag_record& reply);
    QString objects_to_check();
    QByteArray build_request(const QByteArray& body) const;
    void start_timer(QTimer* timer, int milliseconds);
    void set_labels(const QString& status_key, const QString& button_key);
    void seed_personal_database();
    void restore_styles();

    int end_marker_scan = 0;      // where the next end-marker search starts
    int html_scan = 0;            // where the next "</html>" search starts
};
