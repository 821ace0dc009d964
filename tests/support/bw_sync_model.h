#pragma once

#include "bw_test_reply.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <memory>

class bw_test_server;
class bw_test_request;
class QTcpSocket;
class bw_sync_model_connect;
class bw_test_pack_builder;

// A seeded simulation of a server that sends whatever the synchronisation
// protocol allows, in any order, against one editor folder over several
// sessions. From the seed it picks, step by step: changes between sessions
// and online (creations, changes, removals, growth and shrinking), whole
// downloads of any subset of tables with their blocks in any order and
// their positions one chunk per table or one chunk holding the whole log,
// positions alone, pushes of changes, blocks and positions at any moment (in
// the middle of a download too), a pushed position chunk holding the whole
// log with another table's position past changes never pushed, trimmed logs
// and gaps. It only does what an
// editor could learn of: a change below a trimmed log is always followed by a
// newer change of its table, or by a push the editor must give the table up
// for.
//
// The editor is "killed" at the n-th seam between its files (the sync-log
// files and the removal of stale blocks), the n chosen by the seed: the folder
// is taken as it stands at that moment and the next session starts from it,
// so that a seed replays exactly. With `timed_kills` it is also killed at
// timed moments. A timed moment falls between two of the editor's events, so
// it is kept as the number of messages the editor had handled by then and the
// number of draws the model had made, and a finding's replay takes the folder
// after that message and kills the editor at that draw. The model acts only
// when nothing is on the way between the editor and the server, and draws
// nothing once the editor is killed, so that the seed and those kill points
// alone decide what happens.
//
// At each quiet point (the server has stopped changing and every push has
// been answered) it checks that every table the editor does not hold given up
// equals the server's record for record, that a warning that changes "have
// been asked for again" follows a missing_sync_data that asked for them, and
// that the sync-log files read.
class bw_sync_model
{
public:
    explicit bw_sync_model(quint32 seed, bool timed_kills = false);
    ~bw_sync_model();

    // Empty when every check held; else the seed, what failed, the steps and
    // the arguments of sync_simulation that replay it.
    QString run(int sessions = 5);
    QStringList steps() const { return step_list; }
    QString replay_arguments() const;

    // Off: the timed kills are drawn from the seed but come only at the
    // kill points, so that a timed run's finding replays exactly.
    bool timed_kills_fire = true;
    // Where a timed kill came: after the editor's `messages`-th message of
    // its session, when the model had made `draws` draws from the seed.
    // `others`: the draws then of the other streams (latest, shape, extra,
    // mid-request, rare), in that order; empty for kill points found before
    // they were counted, which replay on the main draws alone.
    struct kill_point
    {
        int messages = -1;
        qint64 draws = -1;
        QList<qint64> others;
    };
    // Off: only the shapes of the rounds before the coverage table, so that a
    // seed committed then plays as it did.
    bool later_shapes = true;
    // On: also a second server on another port of the same host, downloads
    // that fail or are cut by an error or a closed connection, log-on replies
    // with an oldest sync date or objects, and kills inside a file write. Off
    // (the default) a seed plays as it did before them.
    bool latest_shapes = false;
    // On: the server also acts in the middle of any request (a push, an
    // unasked sync_missing_data, an error or a forced log-off while a pack,
    // a missing_sync_data or the status request waits), builds a download's
    // packs one by one as they are asked for while its log moves, answers
    // missing_sync_data oddly or not at all, leaves out any block number,
    // sends an id in two blocks, a late lower position and replies in small
    // pieces with pauses, and the activity timer ticks by a moved clock. Then
    // every download must end, with a message or at a quiet point, within
    // the time-outs, and every error text the server sends must be shown.
    // Off (the default) a seed plays as it did before them.
    bool mid_request_shapes = false;
    // On, with the mid-request shapes: the rarest choices (a late, lower
    // position; an error for a pack while missing_sync_data waits unanswered;
    // block 0 beside a moved position; a min past the position; a position
    // pushed; oldest sync dates; a closed connection; an answer sent twice)
    // get draws of their own as well, so that a long run plays each of them
    // often. Off, a seed found before them plays as it did.
    bool rare_boost = true;
    // On: the database settings change on the server too (between sessions,
    // pushed, and the echo of the administrator's own save sent by the
    // editor), between downloads and while a pack waits, and a whole
    // download may bring the settings' position. Off (the default) a seed
    // plays as it did before them. The settings are compared with the
    // server's at every quiet point either way.
    bool settings_shapes = false;
    // Every choice the model can make, by name, in the order a table lists them.
    static QStringList choices();
    // How often each choice was played, and how often the editor was killed
    // while it was on its way (between the choice and the next quiet point).
    QMap<QString, int> played;
    QMap<QString, int> killed_during;
    // The table of a run: one line per choice, "played" and "killed during".
    static QString coverage_table(const QMap<QString, int>& played, const QMap<QString, int>& killed_during);
    // Requests of one log-on above this are a loop or a flood.
    static constexpr int max_requests_per_session = 3000;

    // Session -> where the editor is killed: a finding's timed kills, replayed.
    QMap<int, kill_point> kill_points;
    // The timed kills that came, in the same form.
    QMap<int, kill_point> kill_points_used;
    // "0:7:120,3:12:480": session 0 killed after its 7th message at draw 120,
    // session 3 after its 12th at draw 480; "0:7:120:4.0.9.31.2" also gives
    // the other streams' draws.
    static QString kill_points_text(const QMap<int, kill_point>& points);
    static QMap<int, kill_point> kill_points_from(const QString& text);

private:
    enum draw_stream
    {
        main_draws,
        latest_draws,
        shape_draws,
        extra_draws,
        mid_draws,
        rare_draws,
        settings_draws,
        stream_count
    };
    // One draw below `bound` from `stream`; a replayed timed kill comes once
    // every stream has made its draws.
    quint32 draw(draw_stream stream, quint32 bound);
    bool replay_draws_reached() const;
    void step(const QString& text);
    void play(const QString& choice);
    // Draws for the shapes added in a later round: a seed keeps its path
    // until one of them first comes.
    bool extra_chance(int percent);
    int pick(int bound);
    bool chance(int percent) { return pick(100) < percent; }

    void fill_server();
    void offline_changes();
    void server_change(const QString& table, QList<qint64>* numbers);
    QString pick_table();
    void trim(const QString& table);
    bool run_session(int session, QString& failure);
    bool wait_until_synced();
    bool quiet();
    bool settle();
    QString check();
    QString check_table(const QString& table) const;
    bool layout_equal(const QString& table) const;
    QString check_warning();
    QString check_files() const;

    void install_handlers();
    bw_test_reply whole_download(const bw_test_request& r);
    bw_test_reply plan_whole_download(const QHash<QString, qint64>& sent);
    bw_test_reply sync_download(const bw_test_request& r);
    bw_test_reply serve_pack(const bw_test_request& r);
    // `forced_kind` 0 to 6 plays that kind of action; -1 draws it.
    void online_action(bool mid_download, int forced_kind = -1);
    void push_changes(const QString& table, QList<qint64> numbers, bool mid_download);
    void push_pack(const QStringList& chunks, const QString& what, bool now);
    void flush_pushes();
    bw_test_reply answer_missing(const bw_test_request& r);
    bool extra_online_action();

    void kill_now(const QString& why);
    void take_snapshot(const QString& why);
    // A replayed timed kill comes: the folder was taken at its message.
    void replayed_kill_comes();
    void replay_kill(int session, const kill_point& point);
    // Once the editor is killed, or a replayed kill's draws are all made,
    // the server's answers draw nothing more.
    bool draws_stopped() const { return killed || draws_held; }
    void restore_after_kill();

    // The latest shapes, drawn apart again.
    bool latest_chance(int percent);
    void latest_log_on(int session);
    void end_latest_log_on();
    // A reply of the model ended the connection: the user logs on again.
    bool log_on_again();
    // A download the server cut off: the call's time-out passes and the
    // editor gives the connection up, as it would after a silence.
    bool lost_contact_due();
    void play_other_host(QString& failure);
    void arm_write_cut();
    QString check_with_second_reader(bool at_quiet_point);
    QString check_given_up_held();
    bw_test_reply serve_latest_fault(int n, bool& served);

    // The mid-request shapes (bw_sync_model_mid.cpp), drawn apart again.
    bool mid_chance(int percent);
    int mid_pick(int bound);
    bool rare_chance(int percent);
    // A position `lower` of `t` pushed while a request waits; false (nothing
    // sent) unless the editor holds the table and the log reaches it.
    bool push_lower_position(const QString& waiting, const QString& t, qint64 lower);
    // Something the server does while the editor waits for the answer to
    // `waiting` ("pack", "missing", "status"), before it answers.
    void mid_request_action(const QString& waiting);
    // An "error" reply whose text is recorded, to be seen by the person.
    QString error_message(const QString& what);
    bw_test_reply answer_status(const bw_test_request& r);
    bw_test_reply odd_missing_answer(const bw_test_request& r, const QStringList& chunks, bool& served);
    // A whole download's packs built one by one, when each is asked for.
    void plan_one_by_one(const QStringList& specs, int pack_count);
    QString render_pack(int n);
    // A record of a block just built changes or goes, and the change is
    // pushed before the pack: the block goes out older than the change.
    void change_after_building(int n);
    QString render_chunk(const QString& spec, bw_test_pack_builder& builder);
    bw_test_reply paced(bw_test_reply reply);
    // A download waiting with nothing on the way: its time-outs pass at once,
    // and it must end with a message; with no time-out running it never ends.
    bool download_stalled();
    static qint64 unread_bytes(const QTcpSocket* socket);
    static qint64 unsent_bytes(const QTcpSocket* socket);
    // Missing changes waiting with nothing on the way: the activity timer
    // ticks with the clock moved past their 120 seconds.
    bool tick_for_missing();
    void watch_connection();
    QString check_errors_shown();

    // The settings shapes (bw_sync_model_settings.cpp), drawn apart again.
    bool settings_chance(int percent);
    // A setting changes on the server; gives the change's number.
    qint64 change_a_setting(const QString& why);
    void push_settings_change(const QString& why);
    // The editor sends the administrator's save of a setting.
    void save_a_setting(const QString& why);
    bw_test_reply answer_settings_save(const bw_test_request& r);
    bool settings_online_action();
    void settings_offline_change();
    // Before a pack goes out: a settings change pushed, or the pack held
    // back until the administrator's save, sent meanwhile, is echoed.
    bw_test_reply settings_before_pack(bw_test_reply pack);
    QString check_settings() const;
    bw_test_reply pack_held_for_save;
    bool pack_held = false;

    bool one_by_one = false;
    QList<QStringList> planned_packs;               // the chunk plans of each pack, one by one
    QList<bool> rendered;
    QHash<QString, QStringList> stable_rows;        // a table's rows as the server keeps them during the download
    QHash<QString, qint64> alone_positions;         // tables the download brings as a position alone, and where
    bool missing_unanswered = false;                // a missing_sync_data of the running download got no answer
    int mid_cuts = 0;                               // downloads this session the mid-request shapes ended
    int next_error = 0;
    QStringList errors_pending;                     // error texts sent and not yet shown
    bool error_warned = false;                      // one of them was shown since the last change of state
    QStringList warnings_seen;
    QString hang_failure;
    qint64 still_since = -1;
    int still_checks = 0;

    quint32 seed;
    bool timed_kills;
    std::unique_ptr<bw_test_server> other_server;   // a second database on the same host
    bool disconnect_expected = false;
    bool stall_expected = false;
    int wrong_streak = 0;
    int cuts_in_session = 0;
    QStringList given_up_at_log_on;
    QStringList planned_offer;                      // tables the running whole download brings with their positions
    QStringList offered_tables;                     // brought so by a whole download since the last quiet point
    qint64 write_cut_at = -1;                       // the n-th file write of the session is cut
    int write_cut_fraction = 0;                     // where in it, per thousand
    qint64 writes_seen = 0;
    // The streams of draws, each seeded apart (the shapes added after seeds
    // were committed draw from streams of their own: those seeds keep their
    // steps), each counted, so that a timed kill replays at the same draw of
    // every stream.
    QRandomGenerator streams[stream_count];
    qint64 drawn[stream_count] = {};
    QStringList active_choices;     // played since the last quiet point
    QHash<QString, qint64> whole_sent;  // the positions the running whole download was asked with
    bool whole_running = false;
    bool restarted = false;
    int wrong_packs = 0;                // wrong or unprocessable packs sent in the running download
    QStringList step_list;
    std::unique_ptr<bw_test_server> server;
    QString folder;             // the connection folder
    QString snapshot;           // the folder as the kill left it
    bw_sync_model_connect* connection = nullptr;
    int session_request_start = 0;
    bool killed = false;
    // A replayed timed kill: the folder is taken after its message, and the
    // editor is killed once the model has made as many draws as then.
    qint64 replay_draws = -1;
    QList<qint64> replay_others;
    QString replay_why;
    bool replay_taken = false;
    bool draws_held = false;
    QStringList prepared;       // packs of the running download
    QStringList held_pushes;    // pushes the model sends later, before the next quiet point
    QStringList held_what;
    int next_id = 0;
    // Tables whose local copy was seen equal to the server's at a quiet point
    // with nothing changed on the server since; with the same rows too.
    QHash<QString, bool> equal_known;
    QHash<QString, bool> layout_known;
};
