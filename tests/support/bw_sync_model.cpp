/*
 * Plays random sessions between an editor connection and a test server, decided by a seed, and
 * compares the editor's files with the server's data whenever both have gone quiet. run fills the
 * server once; each run_session then logs on, lets the reply handlers serve planned packs and
 * faults, plays a few server actions and checks after each. A kill copies the editor's folder at
 * that moment, and the copy becomes the folder the next session starts from. equal_known and
 * layout_known carry what the last check proved to the actions that depend on it.
 */
#include "bw_sync_model.h"

#include "bw_sync_fixture.h"
#include "bw_sync_model_connect.h"
#include "bw_table.h"
#include "bw_table_file_reader.h"
#include "bw_test_database.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_write_cut.h"
#include "bw_sync_model_mid.h"
#include "bw_sync_model_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace
{
const QString users = QStringLiteral("users");

void copy_folder(const QString& from, const QString& to)
{
    // The target is emptied first because QFile::copy does not overwrite, and because a file that
    // is gone from the source must not survive in the copy. Both paths end with a slash, so
    // cutting from.size() characters off an entry's path leaves the part below the folder, such as
    // users/x.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        it.next();
        const QString target = to + it.filePath().mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(it.filePath(), target);
    }
}

QString sync_update(const QStringList& chunks)
{
    return QStringLiteral("<cmd>sync_update</cmd><bw_data>") + bw_test_pack_builder::pack(chunks)
           + QStringLiteral("</bw_data>");
}

QString numbers_text(const QList<qint64>& numbers)
{
    QStringList parts;
    for (const qint64 n : numbers)
        parts.append(QString::number(n));
    // Up to 12 numbers are written out. Thirteen numbers from 1 to 13 become
    // 1,2,3,4,5,..(13)..,13: the first five, how many there are, and the last.
    if (parts.size() > 12)
        return parts.mid(0, 5).join(QLatin1Char(',')) + QStringLiteral(",..(") + QString::number(parts.size())
               + QStringLiteral(")..,") + parts.last();
    return parts.join(QLatin1Char(','));
}
}

bw_sync_model::bw_sync_model(quint32 seed, bool timed_kills)
    : seed(seed), timed_kills(timed_kills)
{
    // Each stream gets a seed of its own derived from the one given, so drawing more from one
    // stream leaves the values of the others as they were. That is why a new shape draws from a
    // separate stream: with it switched off, an old seed plays as before.
    streams[main_draws].seed(seed);
    streams[latest_draws].seed(seed ^ 0x68e31da4u);
    streams[shape_draws].seed(seed ^ 0x5bd1e995u);
    streams[extra_draws].seed(seed ^ 0x2545f491u);
    streams[mid_draws].seed(seed ^ 0x1f83d9abu);
    streams[rare_draws].seed(seed ^ 0x7c3e91b5u);
    streams[settings_draws].seed(seed ^ 0x3c6ef372u);
}

namespace
{
// These names are also the keys under which play and kill_now count and by which
// check_given_up_held sorts shapes. Use the constants rather than repeated texts, or a shape would
// be counted under two names.
const QString c_whole = QStringLiteral("whole download");
const QString c_whole_one_chunk = QStringLiteral("whole download: positions in one chunk");
const QString c_whole_alone = QStringLiteral("whole download: a position alone");
const QString c_whole_restart = QStringLiteral("whole download started again mid-way");
const QString c_whole_left_out = QStringLiteral("whole download: a block number left out");
const QString c_whole_no_position = QStringLiteral("whole download: blocks without their position");
const QString c_sync = QStringLiteral("sync_database download");
const QString c_during = QStringLiteral("server changes during a download");
const QString c_wrong_pack = QStringLiteral("pack: wrong number");
const QString c_bad_pack = QStringLiteral("pack: unprocessable");
const QString c_offline = QStringLiteral("offline changes");
const QString c_trim = QStringLiteral("trimmed log");
const QString c_push = QStringLiteral("push: changes");
const QString c_push_later = QStringLiteral("push: changes held back");
const QString c_push_block = QStringLiteral("push: a block again");
const QString c_push_position = QStringLiteral("push: a position");
const QString c_push_log = QStringLiteral("push: positions of every table past unpushed changes");
const QString c_push_trimmed = QStringLiteral("push: changes with the log trimmed among them");
const QString c_push_far = QStringLiteral("push: a change past any gap");
const QString c_push_growth = QStringLiteral("push: growth or shrinking");
const QString c_push_block_moved = QStringLiteral("push: block 0 with a position past unpushed changes");
const QString c_push_min = QStringLiteral("push: min past the position");
const QString c_missing_refused = QStringLiteral("missing_sync_data: refused with an error");
const QString c_missing_split = QStringLiteral("missing_sync_data: answered in two replies");
const QString c_missing_twice = QStringLiteral("missing_sync_data: answered twice");
const QString c_missing_unasked = QStringLiteral("sync_missing_data sent unasked");
const QString c_kill_seam = QStringLiteral("kill at a seam");
const QString c_kill_timed = QStringLiteral("timed kill");
const QString c_two_hosts = QStringLiteral("a second server on another port of the same host");
const QString c_fail_download = QStringLiteral("download: wrong packs until it fails");
const QString c_error_mid = QStringLiteral("download: an error reply in the middle");
const QString c_close_mid = QStringLiteral("download: the connection closed for a pack");
const QString c_cut_mid = QStringLiteral("download: the connection closed inside a pack");
const QString c_oldest_newer = QStringLiteral("log-on: oldest sync date past the last sync");
const QString c_oldest_older = QStringLiteral("log-on: oldest sync date before the last sync");
const QString c_objects = QStringLiteral("log-on: objects sent back");
const QString c_kill_write = QStringLiteral("kill inside a file write");
}

// The mid-request shapes' names, shared with bw_sync_model_mid.cpp.
const QString bw_sync_model_mid_choices[mid_choice_count] = {
    QStringLiteral("mid-request: a push while a pack waits"),
    QStringLiteral("mid-request: a push while missing_sync_data waits"),
    QStringLiteral("mid-request: a push while the status request waits"),
    QStringLiteral("mid-request: sync_missing_data unasked while a request waits"),
    QStringLiteral("mid-request: an error while a pack waits"),
    QStringLiteral("mid-request: an error while missing_sync_data waits"),
    QStringLiteral("mid-request: an error while the status request waits"),
    QStringLiteral("mid-request: an error for a pack while missing_sync_data waits unanswered"),
    QStringLiteral("whole download: packs built one by one as asked"),
    QStringLiteral("missing_sync_data: left unanswered"),
    QStringLiteral("missing_sync_data: answered with numbers not asked"),
    QStringLiteral("missing_sync_data: answered from a log trimmed further"),
    QStringLiteral("missing_sync_data: an odd answer during a download"),
    QStringLiteral("whole download: a block number other than 1 left out"),
    QStringLiteral("whole download: a table's blocks out of order"),
    QStringLiteral("whole download: the same id in two blocks"),
    QStringLiteral("push: a late, lower position"),
    QStringLiteral("download: a forced log-off in the middle"),
    QStringLiteral("replies in small pieces with pauses"),
    QStringLiteral("activity timer ticks by a moved clock"),
    QStringLiteral("download: its time-outs passed at once"),
    QStringLiteral("download: a pack left unanswered"),
};

// The list decides which rows coverage_table prints and in what order. A shape that is played but
// left out here is still counted, yet its count would not appear.
QStringList bw_sync_model::choices()
{
    return QStringList{c_whole, c_whole_one_chunk, c_whole_alone, c_whole_restart, c_whole_left_out, c_whole_no_position,
            c_sync, c_during, c_wrong_pack, c_bad_pack, c_offline, c_trim, c_push, c_push_later, c_push_block,
            c_push_position, c_push_log, c_push_trimmed, c_push_far, c_push_growth, c_push_block_moved, c_push_min,
            c_missing_refused, c_missing_split, c_missing_twice, c_missing_unasked, c_kill_seam, c_kill_timed,
            c_two_hosts, c_fail_download, c_error_mid, c_close_mid, c_cut_mid, c_oldest_newer, c_oldest_older,
            c_objects, c_kill_write}
           + QStringList(std::begin(bw_sync_model_mid_choices), std::end(bw_sync_model_mid_choices))
           + QStringList(std::begin(bw_sync_model_settings_choices), std::end(bw_sync_model_settings_choices));
}

QString bw_sync_model::coverage_table(const QMap<QString, int>& played, const QMap<QString, int>& killed_during)
{
    QStringList lines;
    lines.append(QStringLiteral("%1 %2 %3").arg(QStringLiteral("choice"), -76).arg(QStringLiteral("played"), 8).arg(QStringLiteral("killed"), 8));
    // Rows come from the full list and value gives 0 for a missing key, so a shape that was not
    // played stands in the table with a 0 instead of being absent.
    for (const QString& choice : choices())
        lines.append(QStringLiteral("%1 %2 %3").arg(choice, -76).arg(played.value(choice), 8).arg(killed_during.value(choice), 8));
    return lines.join(QLatin1Char('\n'));
}

void bw_sync_model::play(const QString& choice)
{
    // played grows with each call, while active_choices holds a name once however often the shape
    // came. It gathers the shapes since the last check that passed, and a kill adds one to
    // killed_during for each name in it.
    ++played[choice];
    if (!active_choices.contains(choice))
        active_choices.append(choice);
}

bool bw_sync_model::extra_chance(int percent)
{
    // With the shapes off the test stops before draw, so nothing is taken from the stream. A
    // percent of 12 is met by the draws 0 to 11 out of 0 to 99.
    return later_shapes && int(draw(extra_draws, 100)) < percent;
}

bool bw_sync_model::latest_chance(int percent)
{
    return latest_shapes && int(draw(latest_draws, 100)) < percent;
}

bw_sync_model::~bw_sync_model()
{
    // The write hooks are static and their lambdas hold this object, so they are taken off before
    // it goes. The connection is still set when run_session returned early with a failure, and is
    // deleted here; otherwise the pointer is null.
    bw_write_cut::where = nullptr;
    bw_write_cut::reached = nullptr;
    delete connection;
}

void bw_sync_model::step(const QString& text)
{
    step_list.append(text);
}

quint32 bw_sync_model::draw(draw_stream stream, quint32 bound)
{
    // The value is drawn before it is counted, so drawn holds the number of values handed out. A
    // kill point is stated in these counts, which makes every draw that bypasses this method a
    // break in replay.
    const quint32 value = streams[stream].bounded(bound);
    ++drawn[stream];
    if (replay_draws_reached())
    {
        // The last draw recorded before the kill has now been made. If the kill's message was
        // handled already, the kill comes here. If not, draws_held marks that no further draw
        // belongs before the kill, and the message is still awaited.
        if (replay_taken)
            replayed_kill_comes();
        else
            draws_held = true;
    }
    return value;
}

bool bw_sync_model::replay_draws_reached() const
{
    // A negative replay_draws means there is no kill to replay in this session. Otherwise the main
    // stream is compared first and then the others, and the kill is due only when all recorded
    // counts are reached.
    if (replay_draws < 0 || drawn[main_draws] < replay_draws)
        return false;
    // The list was taken from drawn + 1 onwards, so its entry 0 belongs to stream 1. A list
    // shorter than the streams, or an empty one, leaves the remaining streams untested.
    for (int i = 0; i < replay_others.size() && i + 1 < stream_count; ++i)
        if (drawn[i + 1] < replay_others.at(i))
            return false;
    return true;
}

int bw_sync_model::pick(int bound)
{
    // A bound of 0 or less gives 0 without a draw, so callers may pass the size of an empty list,
    // but must not use the 0 as an index into it.
    return bound <= 0 ? 0 : int(draw(main_draws, quint32(bound)));
}

QString bw_sync_model::pick_table()
{
    // One draw from 0 to 99 weighs the tables: users 35 in 100, usergroups 25, accounts 15,
    // content_records 15 and content_edit 10. A draw of 74, for example, is accounts and 75 is
    // content_records.
    const int r = pick(100);
    if (r < 35)
        return users;
    if (r < 60)
        return QStringLiteral("usergroups");
    if (r < 75)
        return QStringLiteral("accounts");
    if (r < 90)
        return QStringLiteral("content_records");
    return QStringLiteral("content_edit");
}

void bw_sync_model::server_change(const QString& table, QList<qint64>* numbers)
{
    bw_test_database& db = server->database();
    const QStringList ids = db.bwids(table);
    // An empty table can only be added to, so no kind is drawn for it. Otherwise 0 to 3 create, 4
    // to 7 change and 8 or 9 remove a record, which is 4, 4 and 2 times in 10.
    const int kind = ids.isEmpty() ? 0 : pick(10);
    qint64 n;
    // next_id is shared by all tables and counts up for the whole run, so an id is not used again
    // after its record was removed. The notes field, 0 to 299 characters long, gives the records
    // different sizes.
    if (kind < 4)
        n = db.create(table, QStringLiteral("<bwid>%1-m%2</bwid><name>%3 %2</name><status>1</status><notes>%4</notes>")
                                 .arg(bw_test_database::id_prefix(table))
                                 .arg(++next_id)
                                 .arg(table)
                                 .arg(QString(pick(300), QLatin1Char('n'))));
    else if (kind < 8)
        n = db.change(table, ids.at(pick(ids.size())), {QStringLiteral("name")},
                      QStringLiteral("<name>changed %1</name>").arg(++next_id));
    else
        n = db.remove(table, ids.at(pick(ids.size())));
    // The log number goes to callers that will push the change. With a null list the change stays
    // unannounced, and the editor has to find out about it by itself.
    if (numbers)
        numbers->append(n);
    // The editor has not been sent this change yet, so neither its records nor its row order can
    // be relied on until check has compared them again.
    equal_known[table] = false;
    layout_known[table] = false;
}

void bw_sync_model::fill_server()
{
    const QStringList types = bw_test_database::table_types();
    for (const QString& t : types)
    {
        // This counts changes, not records: some of them change or remove what was made before, so
        // a table ends with fewer records than the count may suggest. A count of 0 leaves the
        // table empty, which is a case the download has to cope with as well.
        const int count = pick(t == users ? 320 : t == QLatin1String("content_edit") ? 30 : 220);
        for (int i = 0; i < count; ++i)
            server_change(t, nullptr);
        // The first changes were creations, so the table holds what was made.
        step(QStringLiteral("server: %1 starts with %2 records, max %3").arg(t).arg(server->database().count(t)).arg(server->database().max(t)));
    }
}

void bw_sync_model::offline_changes()
{
    bw_test_database& db = server->database();
    const int count = pick(25);
    QMap<QString, int> made;
    for (int i = 0; i < count; ++i)
    {
        const QString t = pick_table();
        server_change(t, nullptr);
        ++made[t];
    }
    if (count > 0)
        play(c_offline);
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        step(QStringLiteral("offline: %1 changes to %2, max %3").arg(it.value()).arg(it.key()).arg(db.max(it.key())));
    // Growth of 50 to 199 records in one go, while the editor is away. The records are created
    // directly rather than through server_change, so the two flags have to be cleared here.
    if (chance(20))
    {
        const QString t = pick_table();
        const int grow = 50 + pick(150);
        for (int i = 0; i < grow; ++i)
            db.create(t, QStringLiteral("<bwid>%1-g%2</bwid><name>grown %2</name><status>1</status>")
                             .arg(bw_test_database::id_prefix(t))
                             .arg(++next_id));
        equal_known[t] = layout_known[t] = false;
        step(QStringLiteral("offline: %1 grows by %2 to %3, max %4").arg(t).arg(grow).arg(db.count(t)).arg(db.max(t)));
    }
    if (chance(15))
    {
        const QString t = pick_table();
        const QStringList ids = db.bwids(t);
        // Multiplied before it is divided, so that 100 ids give 0, 33 or 66 removals. They are
        // taken from the front of the table, unlike the shrinking in online_action, which takes
        // them from the end.
        const int drop = ids.size() * pick(3) / 3;
        for (int i = 0; i < drop; ++i)
            db.remove(t, ids.at(i));
        equal_known[t] = layout_known[t] = false;
        step(QStringLiteral("offline: %1 shrinks by %2 to %3, max %4").arg(t).arg(drop).arg(db.count(t)).arg(db.max(t)));
    }
    if (chance(30))
    {
        const QString t = pick_table();
        trim(t);
    }
    settings_offline_change();
}

// The log keeps at least its last change, so a change trimmed away is always
// followed by a newer one the editor sees.
void bw_sync_model::trim(const QString& table)
{
    const qint64 max = server->database().max(table);
    if (max < 0)
        return;
    qint64& below = server->sync().trimmed_below[table];
    // The mark is drawn from 0 to max, but an earlier, higher mark stands: with max 50 and a mark
    // of 30, a draw of 12 leaves 30. Changes numbered below it count as gone from the log.
    below = qMax(below, qint64(pick(int(max + 1))));
    // The cap comes after qMax because the mark may stand at max + 1 after extra_online_action
    // trimmed the whole log.
    below = qMin(below, max);
    play(c_trim);
    step(QStringLiteral("server: the log of %1 is trimmed below %2 (max %3)").arg(table).arg(below).arg(max));
}

// ---------------------------------------------------------------------------
// The server's answers.

void bw_sync_model::install_handlers()
{
    // The handlers stay in place for all sessions and run inside the event loop while run_session
    // waits. They may therefore change the server, push, or ask for a kill in the middle of a
    // wait, and the waits test the members they set.
    server->set_handler(QStringLiteral("send_whole_database"), [this](const bw_test_request& r) { return whole_download(r); });
    server->set_handler(QStringLiteral("sync_database"), [this](const bw_test_request& r) { return sync_download(r); });
    server->set_handler(QStringLiteral("send_pack"), [this](const bw_test_request& r) { return serve_pack(r); });
    server->set_handler(QStringLiteral("missing_sync_data"), [this](const bw_test_request& r) { return answer_missing(r); });
    server->set_handler(QStringLiteral("send_status_info"), [this](const bw_test_request& r) { return answer_status(r); });
    server->set_handler(QStringLiteral("db_settings_change"), [this](const bw_test_request& r) { return answer_settings_save(r); });
}

// What the server holds of the numbers asked for; then, drawn apart, the
// answer refused, split over two replies or sent twice.
bw_test_reply bw_sync_model::answer_missing(const bw_test_request& r)
{
    const QStringList chunks = server->missing_chunks(r);
    const QString whole = QStringLiteral("<cmd>sync_missing_data</cmd>") + chunks.join(QString());
    // Once the draws for a replayed kill are used up, the plain answer is given, as each variation
    // below needs a draw.
    if (draws_stopped())
        return bw_test_reply::message(whole);
    if (mid_request_shapes)
    {
        bool served = false;
        const bw_test_reply odd = odd_missing_answer(r, chunks, served);
        if (served)
            return odd;
    }
    // An error during a download ends it, which the model does not play.
    if (!connection->synchronising && extra_chance(12))
    {
        play(c_missing_refused);
        step(QStringLiteral("  server refuses missing_sync_data with an error"));
        return bw_test_reply::message(error_message(QStringLiteral("busy")));
    }
    // The size is tested before the chance, so an answer of one chunk takes no draw. Five chunks
    // are cut into replies of 2 and 3, each a complete sync_missing_data message.
    if (chunks.size() >= 2 && extra_chance(15))
    {
        play(c_missing_split);
        const int cut = chunks.size() / 2;
        step(QStringLiteral("  server answers missing_sync_data in two replies (%1 and %2 changes)").arg(cut).arg(chunks.size() - cut));
        return bw_test_reply::of({QStringLiteral("<cmd>sync_missing_data</cmd>") + chunks.mid(0, cut).join(QString()),
                                  QStringLiteral("<cmd>sync_missing_data</cmd>") + chunks.mid(cut).join(QString())});
    }
    // The second chance is drawn only when the first one failed. Changing the order of the two
    // would change which values the streams hand out and so the course of existing seeds.
    if (extra_chance(8) || rare_chance(5))
    {
        play(c_missing_twice);
        step(QStringLiteral("  server answers missing_sync_data twice"));
        return bw_test_reply::of({whole, whole});
    }
    return bw_test_reply::message(whole);
}

bw_test_reply bw_sync_model::whole_download(const bw_test_request& r)
{
    // A plan cannot be made without draws, so a replay whose draws are used up gets no answer and
    // waits for its kill.
    if (draws_stopped())
        return bw_test_reply::none();
    // Kept because serve_pack may start the download again in place of a pack, and a send_pack
    // request does not bring the editor's positions with it.
    whole_sent = r.sync_positions(server->database().db_name);
    whole_running = true;
    wrong_streak = 0;
    restarted = false;
    wrong_packs = 0;
    return plan_whole_download(whole_sent);
}

// Decides for each table whether it comes as blocks, as a position alone or not at all, adds the
// settings and the positions, shuffles the chunks and deals them into packs. chunks and specs run
// side by side: entry i of specs says what entry i of chunks is, so both must be appended to and
// swapped together. plan is only the text for the step list. The reply announces the number of
// packs; serve_pack hands them out.
bw_test_reply bw_sync_model::plan_whole_download(const QHash<QString, qint64>& sent)
{
    const bw_test_database& db = server->database();
    bw_test_pack_builder builder(&server->cipher());
    play(c_whole);
    QStringList chunks;
    // What each chunk is, for packs built one by one when asked for.
    QStringList specs;
    // Settled before the tables are planned, because a pack built later needs what is noted down
    // during planning: the ids in their row order and the positions sent alone.
    one_by_one = mid_request_shapes && !draws_stopped() && mid_chance(35);
    if (one_by_one)
        stable_rows.clear();
    alone_positions.clear();
    QStringList plan;
    if (chance(85))
    {
        chunks.append(bw_test_pack_builder::settings_chunk(db.settings));
        specs.append(QStringLiteral("S"));
        plan.append(QStringLiteral("settings"));
    }
    QStringList positioned;
    QStringList vouched;
    // Tables with a chunk of their own: blocks, or their own position chunk.
    QStringList own_chunk;
    for (const QString& t : bw_test_database::table_types())
    {
        // A table whose position has not moved may come as a position alone.
        const bool same = sent.contains(t) && sent.value(t) == db.max(t);
        if (same)
            vouched.append(t);
        // A position alone claims that the editor already holds the table, so it can be drawn only
        // where the editor's position equals the server's. For a table that has moved on, the
        // choice is between its blocks and nothing.
        int how = pick(same ? 3 : 2);      // 0 blocks, 1 nothing, 2 a position alone
        // An empty table with a log has no blocks to send, so its position alone is the way to
        // tell the editor that the rows are gone. Half of the tables left out in that state are
        // announced this way.
        if (how == 1 && db.count(t) == 0 && db.max(t) >= 0 && chance(50))
            how = 2;                       // emptied on the server
        bool no_position = false;
        if (how == 0)
        {
            QList<QStringList> blocks = builder.blocks(db, t, bw_test_sync::line_form::enciphered);
            // A block whose rows were all deleted is left out: the blocks
            // after it keep their numbers.
            const bool left_out = blocks.size() >= 2 && extra_chance(40);
            // Any number, the first too.
            const int skip = left_out && mid_request_shapes ? mid_pick(blocks.size()) : 1;
            if (one_by_one)
                stable_rows[t] = db.bwids(t);
            // A record the server moved between building two blocks: its id
            // stands in both, the later block holding where it is now.
            const int per_block = bw_test_database::lines_per_block(t);
            // The copied row needs a free place in the last block, hence the test that it is not
            // full. With a single block there would be no earlier block to copy from.
            if (mid_request_shapes && blocks.size() >= 2 && blocks.last().size() < per_block && mid_chance(15))
            {
                // Picks a row of any block but the last. With 50 rows to a block and 3 blocks,
                // from lies between 0 and 99, and 70 is row 20 of block 1. The id is looked up by
                // the same row number, as the blocks follow the order of bwids.
                const int from = mid_pick((blocks.size() - 1) * per_block);
                const QString id = db.bwids(t).at(from);
                blocks.last().append(blocks.at(from / per_block).at(from % per_block));
                if (one_by_one)
                    stable_rows[t].append(id);
                // The editor receives one id twice, so which row it ends up in is not assumed;
                // layout_equal has to find out.
                layout_known[t] = false;
                bw_sync_model::play(bw_sync_model_mid_choices[mid_same_id]);
                plan.append(t + QStringLiteral(" with ") + id + QStringLiteral(" in blocks %1 and %2").arg(from / per_block).arg(blocks.size() - 1));
            }
            for (int n = 0; n < blocks.size(); ++n)
            {
                // With block number 1 left out, three blocks are sent as 0, 2 and 3: the content
                // stays whole and only the numbering has a gap.
                const int number = left_out && n >= skip ? n + 1 : n;
                chunks.append(bw_test_pack_builder::table_chunk(t, number, blocks.at(n)));
                // Both the block's index and the number it is sent under are kept, as they differ
                // after a gap.
                specs.append(QStringLiteral("B\t%1\t%2\t%3").arg(t).arg(n).arg(number));
            }
            // A table without records has no blocks and so no chunk of its own here. It may still
            // get one below, through its position.
            if (!blocks.isEmpty())
                own_chunk.append(t);
            plan.append(t + QStringLiteral(" whole (") + QString::number(blocks.size()) + QStringLiteral(" blocks")
                        + (left_out ? QStringLiteral(", number %1 left out)").arg(skip) : QStringLiteral(")")));
            if (left_out)
            {
                play(c_whole_left_out);
                // Its blocks are numbered past the gap: a block pushed again
                // by the plain numbering would hold other rows.
                layout_known[t] = false;
            }
            if (left_out && skip != 1)
                play(bw_sync_model_mid_choices[mid_left_out_any]);
            // Tried only where the editor sent no position. It then ends with rows but no position
            // for them, and check does not call such a table synchronised.
            no_position = !sent.contains(t) && extra_chance(6);
            if (no_position)
            {
                play(c_whole_no_position);
                plan.append(t + QStringLiteral(" without its position"));
            }
        }
        else if (how == 2)
        {
            // It says the table stands there, as it does now: a pack built
            // later keeps it, whatever changes since (they are pushed).
            alone_positions.insert(t, db.max(t));
            plan.append(t + QStringLiteral(" position alone"));
            play(c_whole_alone);
        }
        // Tables that bring their position. One that was left out, or whose position is withheld
        // on purpose, must stay off this list, or a chunk below would send the position after all.
        if (how != 1 && !no_position)
            positioned.append(t);
    }
    // The settings' position, only beside the settings record: without it
    // the position would vouch for a record that never came.
    const QString settings = QStringLiteral("settings");
    // plan holds the plain word settings exactly when the settings chunk was added above, so it
    // serves as the test for that. Rewording that entry would switch this shape off.
    if (plan.contains(settings) && db.max(settings) >= 0 && settings_chance(60))
    {
        chunks.append(bw_test_pack_builder::position_chunk(settings, bw_test_pack_builder::sync_log_entry(db.db_name, settings, db.max(settings))));
        specs.append(QStringLiteral("P\t") + settings);
        plan.append(QStringLiteral("the settings' position"));
        play(bw_sync_model_settings_choices[settings_position]);
    }
    // The log may also name tables that are not in this download at all, as long as their position
    // is the one the editor sent. With no positioned table there is no holder for the chunk, and
    // the loop in the else branch has nothing to do either.
    if (!positioned.isEmpty() && chance(40))
    {
        // One chunk holding the whole log: the tables brought and those whose
        // position stands where the editor has it.
        QString log;
        for (const QString& t : bw_test_database::table_types())
            if (positioned.contains(t) || vouched.contains(t))
                log += bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t));
        const QString holder = positioned.at(pick(positioned.size()));
        chunks.append(bw_test_pack_builder::position_chunk(holder, log));
        QStringList logged;
        for (const QString& t : bw_test_database::table_types())
            if (positioned.contains(t) || vouched.contains(t))
                logged.append(t);
        specs.append(QStringLiteral("L\t") + holder + QStringLiteral("\t") + logged.join(QLatin1Char(',')));
        // Only the holder gains a chunk of its own here. A table whose position merely stands in
        // the holder's log, without blocks, is therefore not counted as brought whole below.
        own_chunk.append(holder);
        plan.append(QStringLiteral("positions in one chunk of ") + holder);
        play(c_whole_one_chunk);
    }
    else
        for (const QString& t : qAsConst(positioned))
        {
            chunks.append(bw_test_pack_builder::position_chunk(t, bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t))));
            specs.append(QStringLiteral("P\t") + t);
            own_chunk.append(t);
        }
    // Shuffles from the end, swapping each place with one at or before it, so that any order can
    // come out. specs takes the same swaps to stay in step with chunks.
    for (int i = chunks.size() - 1; i > 0; --i)
    {
        const int j = pick(i + 1);
        chunks.swapItemsAt(i, j);
        specs.swapItemsAt(i, j);
    }
    // A table whose blocks come in another order than their numbers'.
    QHash<QString, int> last_block;
    // Out of order blocks are not arranged but recognised after the shuffle, so that the shape is
    // counted when it came about. Blocks drawn as 0, 2, 1 qualify at the 1, which is lower than
    // the last one seen; -1 stands for no block seen yet.
    bool out_of_order = false;
    for (const QString& spec : qAsConst(specs))
        if (spec.startsWith(QLatin1Char('B')))
        {
            const QString t = spec.section(QLatin1Char('\t'), 1, 1);
            const int n = spec.section(QLatin1Char('\t'), 2, 2).toInt();
            out_of_order = out_of_order || n < last_block.value(t, -1);
            last_block[t] = n;
        }
    if (out_of_order)
        play(bw_sync_model_mid_choices[mid_out_of_order]);
    const int pack_count = 1 + pick(6);
    if (one_by_one)
    {
        plan_one_by_one(specs, pack_count);
        plan.append(QStringLiteral("packs built one by one as asked"));
    }
    else
        prepared = bw_test_pack_builder::deal(chunks, pack_count);
    // Brought whole with its position: a chunk of its own and its position.
    planned_offer.clear();
    // These tables are expected to be settled once everything has gone out. serve_pack moves them
    // to offered_tables with the last pack, not earlier, and check_given_up_held then holds the
    // editor to it.
    for (const QString& t : qAsConst(positioned))
        if (own_chunk.contains(t))
            planned_offer.append(t);
    step(QStringLiteral("server: send_whole_database: ") + plan.join(QStringLiteral(", ")) + QStringLiteral("; ")
         + QString::number(prepared.size()) + QStringLiteral(" packs, chunks shuffled"));
    return bw_sync_fixture::packs_announced(prepared.size());
}

bw_test_reply bw_sync_model::sync_download(const bw_test_request& r)
{
    // As in whole_download, no plan can be drawn up once the draws have stopped.
    if (draws_stopped())
        return bw_test_reply::none();
    const bw_test_database& db = server->database();
    const QHash<QString, qint64> sent = r.sync_positions(db.db_name);
    // Keeps serve_pack from restarting a whole download in the middle of this one.
    whole_running = false;
    // Its packs are all built now: an earlier whole download's plan of packs
    // built one by one does not stand for them.
    one_by_one = false;
    wrong_packs = 0;
    wrong_streak = 0;
    play(c_sync);
    QStringList chunks;
    QStringList plan;
    QStringList logged = bw_test_database::table_types();
    if (settings_shapes)
        logged.append(QStringLiteral("settings"));
    for (const QString& t : qAsConst(logged))
    {
        // Collects the numbers above the editor's position that are still in the log. With
        // position 40, max 50 and the log trimmed below 45, the numbers 45 to 50 are sent and 41
        // to 44 are not. A table without a position counts as -1.
        QList<qint64> numbers;
        for (const bw_test_change& ch : db.changes(t))
            if (ch.log_num > sent.value(t, -1) && ch.log_num >= server->sync().trimmed_below.value(t, 0))
                numbers.append(ch.log_num);
        if (numbers.isEmpty())
            continue;
        QList<QList<qint64>> pieces;
        // Cuts the numbers into pieces of 1 to 400, the last bounded by what is left. Each piece
        // becomes a chunk, so one table's changes can end up in several packs.
        for (int from = 0; from < numbers.size();)
        {
            const int size = 1 + pick(qMin(400, numbers.size() - from));
            pieces.append(numbers.mid(from, size));
            from += size;
        }
        // Only the order of the pieces is shuffled; inside a piece the numbers keep the order they
        // have in the log. The editor then meets later numbers before earlier ones.
        const bool shuffled = chance(40);
        if (shuffled)
            for (int i = pieces.size() - 1; i > 0; --i)
                pieces.swapItemsAt(i, pick(i + 1));
        for (const QList<qint64>& piece : qAsConst(pieces))
            chunks.append(bw_test_pack_builder::sync_chunk_of(db, t, piece));
        plan.append(t + QStringLiteral(" ") + numbers_text(numbers) + (shuffled ? QStringLiteral(" shuffled") : QString()));
    }
    prepared = bw_test_pack_builder::deal(chunks, 1 + pick(4));
    // This download brings changes and no whole table, so nothing may be counted as offered when
    // its last pack goes out.
    planned_offer.clear();
    step(QStringLiteral("server: sync_database: ") + plan.join(QStringLiteral(", ")) + QStringLiteral("; ")
         + QString::number(prepared.size()) + QStringLiteral(" packs"));
    return bw_sync_fixture::packs_announced(prepared.size());
}

// Answers one pack request. The tests below run in a fixed order and the first that applies gives
// the reply; the plain pack comes last. Each test draws under its own conditions, so moving one
// changes the course of existing seeds. Faults that end the download set disconnect_expected, or
// stall_expected where the connection has to run into its time-outs, so that the session logs on
// again instead of failing.
bw_test_reply bw_sync_model::serve_pack(const bw_test_request& r)
{
    const int n = r.get(QStringLiteral("pack_number")).toInt();
    if (n < 0 || n >= prepared.size())
        return bw_test_reply::message(error_message(QStringLiteral("no such pack")));
    // Built now, as it stands now.
    if (one_by_one && n < rendered.size() && !rendered.at(n))
    {
        // Done before any fault is considered, because the faulty replies below also carry the
        // text of prepared.at(n).
        prepared[n] = render_pack(n);
        change_after_building(n);
    }
    if (mid_request_shapes && !draws_stopped())
    {
        // The missing_sync_data on its way got no answer, and this pack gets an error.
        if (missing_unanswered && connection && connection->synchronising && mid_cuts < 2
            && (mid_chance(40) || rare_chance(30)))
        {
            const QString error = error_message(QStringLiteral("pack refused"));
            ++mid_cuts;
            missing_unanswered = false;
            // Without this flag the lost connection would be reported as a failure; with it,
            // log_on_again takes over.
            disconnect_expected = true;
            play(bw_sync_model_mid_choices[mid_error_for_pack]);
            step(QStringLiteral("  server answers send_pack %1 with an error, its missing_sync_data unanswered").arg(n));
            return bw_test_reply::message(error);
        }
        // A pack that never comes: the download ends by its time-outs.
        if (mid_cuts < 2 && mid_chance(3))
        {
            // mid_cuts limits how often these shapes break a download, so that one of the new
            // log-ons can get through.
            ++mid_cuts;
            disconnect_expected = true;
            play(bw_sync_model_mid_choices[mid_pack_unanswered]);
            step(QStringLiteral("  server leaves send_pack %1 unanswered").arg(n));
            return bw_test_reply::none();
        }
        mid_request_action(QStringLiteral("pack"));
    }
    // Something happens on the server while the download runs.
    if (!draws_stopped() && chance(30))
    {
        // The action runs before the pack's reply is returned, and with true its changes are
        // pushed at once rather than held back. The editor thus gets news about tables it is still
        // downloading.
        step(QStringLiteral("  before pack ") + QString::number(n) + QStringLiteral(":"));
        play(c_during);
        online_action(true);
    }
    bool cut = false;
    // The flag says whether a fault was played. The reply alone cannot, since having no answer is
    // a reply of its own kind.
    const bw_test_reply fault = serve_latest_fault(n, cut);
    if (cut)
        return fault;
    // Limited to one restart for each request of a whole download, as whole_download clears the
    // flag and the new plan does not. Pack 0 is left out, since nothing would have been sent
    // before the restart.
    if (!draws_stopped() && whole_running && !restarted && n >= 1 && extra_chance(8))
    {
        // The server starts its whole download again from the first pack.
        restarted = true;
        play(c_whole_restart);
        step(QStringLiteral("  server starts the whole download again instead of pack ") + QString::number(n));
        return plan_whole_download(whole_sent);
    }
    // At most three wrong packs in a download, so that the editor can ask again and still finish.
    // Giving up after too many is played separately, in serve_latest_fault.
    if (!draws_stopped() && wrong_packs < 3 && extra_chance(4))
    {
        ++wrong_packs;
        // Half of the wrong packs carry the right content under the number n + 1, so the number is
        // the only fault. The others carry the right number with a chunk of an unknown transfer
        // kind.
        if (extra_chance(50))
        {
            play(c_wrong_pack);
            step(QStringLiteral("  server answers send_pack %1 with pack %2").arg(n).arg(n + 1));
            return bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd><pack_number>") + QString::number(n + 1)
                                          + QStringLiteral("</pack_number><bw_data>") + prepared.at(n)
                                          + QStringLiteral("</bw_data>"));
        }
        play(c_bad_pack);
        step(QStringLiteral("  server answers send_pack %1 with a pack that cannot be processed").arg(n));
        return bw_test_reply::message(
            QStringLiteral("<cmd>data_package</cmd><pack_number>") + QString::number(n) + QStringLiteral("</pack_number><bw_data>")
            + bw_test_pack_builder::pack({QStringLiteral("<bw_chunk><transfer>unknown</transfer></bw_chunk>")})
            + QStringLiteral("</bw_data>"));
    }
    // Reached only when the last pack is sent as it should be, since the faults have returned
    // before. From here on the planned tables count as brought whole; the test keeps a table from
    // being listed twice.
    if (n == prepared.size() - 1)
        for (const QString& t : qAsConst(planned_offer))
            if (!offered_tables.contains(t))
                offered_tables.append(t);
    return settings_before_pack(paced(bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd><pack_number>")
                                                             + QString::number(n) + QStringLiteral("</pack_number><bw_data>")
                                                             + prepared.at(n) + QStringLiteral("</bw_data>"))));
}

// ---------------------------------------------------------------------------
// Pushes.

void bw_sync_model::push_pack(const QStringList& chunks, const QString& what, bool now)
{
    const QString message = sync_update(chunks);
    if (now)
    {
        server->push(message, server->last_session().session_id);
        step(QStringLiteral("  push ") + what);
    }
    else
    {
        // The message is built now but sent by flush_pushes, so it describes the server as it
        // stood at this moment. held_pushes and held_what share their indexes and have to grow and
        // shrink together.
        held_pushes.append(message);
        held_what.append(what);
        play(c_push_later);
        step(QStringLiteral("  push later ") + what);
    }
}

void bw_sync_model::push_changes(const QString& table, QList<qint64> numbers, bool mid_download)
{
    QList<QList<qint64>> pieces;
    // Cuts the numbers into pieces of random length: of 5 numbers the first piece takes 1 to 5,
    // the next 1 to what is left. An empty list makes no piece, so nothing is pushed or counted.
    for (int from = 0; from < numbers.size();)
    {
        const int size = 1 + pick(numbers.size() - from);
        pieces.append(numbers.mid(from, size));
        from += size;
    }
    // Swapping whole pieces makes the editor receive a later number first, which opens a gap in
    // its log that a following push then closes.
    if (chance(40))
        for (int i = pieces.size() - 1; i > 0; --i)
            pieces.swapItemsAt(i, pick(i + 1));
    if (!numbers.isEmpty())
        play(c_push);
    // During a download the push goes out at once and no chance is drawn. Otherwise 30 in 100
    // pieces are held back until the editor is next brought to a quiet point.
    for (const QList<qint64>& piece : qAsConst(pieces))
        push_pack({bw_test_pack_builder::sync_chunk_of(server->database(), table, piece)},
                  table + QStringLiteral(" changes ") + numbers_text(piece), mid_download || !chance(30));
}

void bw_sync_model::flush_pushes()
{
    // Held messages go out in random order, so a change may arrive after later ones. The same
    // index is taken from both lists, which keeps each description with its message.
    while (!held_pushes.isEmpty())
    {
        const int i = pick(held_pushes.size());
        server->push(held_pushes.takeAt(i), server->last_session().session_id);
        step(QStringLiteral("  pushed now ") + held_what.takeAt(i));
    }
}

// Plays one event on the server and what it pushes about it. Some kinds need something to be true
// first: the same rows, the same position, or a table that is not empty. When that is missing, the
// call falls through to the plain changes at the end, so something happens either way. A
// forced_kind of 0 or more replaces the draw of the kind, not the draw of the table.
void bw_sync_model::online_action(bool mid_download, int forced_kind)
{
    bw_test_database& db = server->database();
    const QString t = pick_table();
    const int kind = forced_kind >= 0 ? forced_kind : pick(7);
    // A block is stored by row number, so pushing one is harmless only while the editor has the
    // same records in the same rows. Otherwise a record could end up in two rows, or a row be
    // lost.
    if (kind == 1 && layout_known.value(t) && db.count(t) > 0)
    {
        // The server sends a block again as it stands: the editor holds the same rows.
        bw_test_pack_builder builder(&server->cipher());
        // Rounded up: 101 records at 50 to a block are 3 blocks, the last with a single record.
        // The count is above 0 here, so there is at least one block to pick.
        const int blocks = (db.count(t) + bw_test_database::lines_per_block(t) - 1) / bw_test_database::lines_per_block(t);
        const int n = pick(blocks);
        play(c_push_block);
        push_pack({bw_test_pack_builder::table_chunk(t, n, builder.block(db, t, n, bw_test_sync::line_form::enciphered))},
                  QStringLiteral("block %1 of %2").arg(n).arg(t), true);
        return;
    }
    // The position pushed is the server's max. It may go to the editor only while it has every
    // change up to there, or it would take changes for received that it does not have.
    if (kind == 2 && equal_known.value(t))
    {
        // Drawn apart: a seed committed before this shape runs as it did
        // until it first comes here.
        if (!mid_download && draw(shape_draws, 2) == 0)
        {
            // The chunk holds the whole log: another table's position stands
            // past changes the editor was never sent.
            const QStringList types = bw_test_database::table_types();
            // Must be another table than the one the chunk is for; if the draw hits the same one,
            // the next in the list is taken, wrapping round to the first.
            QString other = types.at(int(draw(shape_draws, types.size())));
            if (other == t)
                other = types.at((types.indexOf(t) + 1) % types.size());
            const int count = 1 + int(draw(shape_draws, quint32(6)));
            for (int i = 0; i < count; ++i)
                server_change(other, nullptr);
            QString log;
            for (const QString& u : types)
                log += bw_test_pack_builder::sync_log_entry(db.db_name, u, db.max(u));
            step(QStringLiteral("online: %1 changes to %2 not pushed, max %3").arg(count).arg(other).arg(db.max(other)));
            // The server may no longer have them when they are asked for.
            if (draw(shape_draws, 3) == 0)
                trim(other);
            play(c_push_log);
            // The chunk is labelled with one table, but its log moves the position of the other
            // one past changes it was not sent. The editor has to notice the gap and ask, since
            // check later demands equal records of every settled table.
            push_pack({bw_test_pack_builder::position_chunk(t, log)},
                      QStringLiteral("positions of every table in a chunk of %1").arg(t), true);
            return;
        }
        play(c_push_position);
        push_pack({bw_test_pack_builder::position_chunk(t, bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t)))},
                  QStringLiteral("position of %1 at %2").arg(t).arg(db.max(t)), true);
        return;
    }
    if (kind == 3)
    {
        // Changes, the log trimmed among them: only those kept are pushed,
        // the newest among them.
        QList<qint64> numbers;
        const int count = 1 + pick(5);
        for (int i = 0; i < count; ++i)
            server_change(t, &numbers);
        step(QStringLiteral("online: %1 changes to %2, max %3").arg(count).arg(t).arg(db.max(t)));
        trim(t);
        play(c_push_trimmed);
        // trim keeps the mark at or below max, so the newest change is among those kept. With
        // changes 40 to 43 and a mark of 42, the numbers 42 and 43 are pushed, and 40 and 41 can
        // no longer be supplied.
        const qint64 below = server->sync().trimmed_below.value(t, 0);
        QList<qint64> kept;
        for (const qint64 n : qAsConst(numbers))
            if (n >= below)
                kept.append(n);
        push_changes(t, kept, mid_download);
        return;
    }
    if (kind == 4 && db.count(t) > 0)
    {
        // A change far past the last: the editor gives the table up.
        const QStringList ids = db.bwids(t);
        // This change exists in the message alone: the database keeps its records and its max.
        // Were the editor to apply it and still call the table synchronised, the name would differ
        // from the server's and check would report it.
        const bw_test_change far{t, db.max(t) + 2002, ids.at(pick(ids.size())), {QStringLiteral("name")},
                                 QStringLiteral("<name>far</name>")};
        play(c_push_far);
        push_pack({bw_test_pack_builder::sync_chunk(t, db.db_name, {far.item()})},
                  QStringLiteral("a change of %1 numbered %2, past any gap").arg(t).arg(far.log_num), true);
        return;
    }
    if (kind == 5 || kind == 6)
    {
        // Growth or shrinking, pushed as changes.
        QList<qint64> numbers;
        // Growth adds 20 to 79 records during a download and 20 to 169 outside one. Each
        // creation's log number is collected, because the changes are pushed like any others.
        if (kind == 5)
        {
            const int grow = 20 + pick(mid_download ? 60 : 150);
            for (int i = 0; i < grow; ++i)
                numbers.append(db.create(t, QStringLiteral("<bwid>%1-g%2</bwid><name>grown %2</name><status>1</status>")
                                                .arg(bw_test_database::id_prefix(t))
                                                .arg(++next_id)));
        }
        else
        {
            // Removes a half, a third or a quarter of the records, starting from the end: of 100
            // ids 50, 33 or 25 go. An empty table gives a drop of 0, no numbers and so no push.
            const QStringList ids = db.bwids(t);
            const int drop = ids.size() / (2 + pick(3));
            for (int i = 0; i < drop; ++i)
                numbers.append(db.remove(t, ids.at(ids.size() - 1 - i)));
        }
        equal_known[t] = layout_known[t] = false;
        play(c_push_growth);
        step(QStringLiteral("online: %1 %2 by %3 to %4, max %5")
                 .arg(t, kind == 5 ? QStringLiteral("grows") : QStringLiteral("shrinks"))
                 .arg(numbers.size())
                 .arg(db.count(t))
                 .arg(db.max(t)));
        push_changes(t, numbers, mid_download);
        return;
    }
    // Plain changes, 1 to 4 of them. They are kind 0 and also what a kind turns into when its
    // condition did not hold.
    QList<qint64> numbers;
    const int count = 1 + pick(4);
    for (int i = 0; i < count; ++i)
        server_change(t, &numbers);
    step(QStringLiteral("online: %1 changes to %2, max %3").arg(count).arg(t).arg(db.max(t)));
    push_changes(t, numbers, mid_download);
}

// Shapes of a later round, drawn apart: when none comes, the seed draws
// nothing more than before.
bool bw_sync_model::extra_online_action()
{
    // The return value says whether something was played. On false, run_session plays a plain
    // online_action instead, so draws spent on a shape that could not be played do not cost the
    // session its event.
    if (draws_stopped())
        return false;
    bw_test_database& db = server->database();
    const QStringList types = bw_test_database::table_types();
    QString t;
    int kind = -1;
    if (rare_chance(6))
    {
        // The rarest two, drawn apart as well, of a table they can be played on.
        kind = int(draw(rare_draws, 2));
        // Gathers the tables on which the drawn kind can be played now: kind 0 needs the same rows
        // on both sides, kind 1 the same position, and both need records. With no such table t
        // stays empty and the ordinary draw below has its turn.
        QStringList fit;
        for (const QString& u : types)
            if ((kind == 0 ? layout_known.value(u) : equal_known.value(u)) && db.count(u) > 0)
                fit.append(u);
        if (!fit.isEmpty())
            t = fit.at(int(draw(rare_draws, fit.size())));
    }
    // Here the table and the kind are drawn without looking at the table's state, so the
    // conditions below have to be tested again, and a combination that does not fit ends in false.
    if (t.isEmpty())
    {
        if (!extra_chance(30))
            return false;
        t = types.at(int(draw(extra_draws, types.size())));
        kind = int(draw(extra_draws, 3));
    }
    if (kind == 0 && layout_known.value(t) && db.count(t) > 0)
    {
        // Changes never pushed, then block 0 with the position past them: the
        // blocks the server did not send stay as they were.
        const QStringList ids = db.bwids(t);
        // Existing records are only changed, not added or removed, so the rows keep their places
        // and block 0 still covers the same ids.
        const int count = 1 + int(draw(extra_draws, 6));
        for (int i = 0; i < count; ++i)
            db.change(t, ids.at(int(draw(extra_draws, ids.size()))), {QStringLiteral("name")},
                      QStringLiteral("<name>unpushed %1</name>").arg(++next_id));
        equal_known[t] = false;
        step(QStringLiteral("online: %1 changes to %2 not pushed, max %3").arg(count).arg(t).arg(db.max(t)));
        // With the log trimmed as well, some of the unpushed changes may no longer be there when
        // the editor asks for them.
        if (extra_chance(30))
            trim(t);
        bw_test_pack_builder builder(&server->cipher());
        play(c_push_block_moved);
        // Block 0 and the position arrive together. The rows of block 0 are then current, while a
        // change in any other block is covered by the position without having been sent.
        push_pack({bw_test_pack_builder::table_chunk(t, 0, builder.block(db, t, 0, bw_test_sync::line_form::enciphered)),
                   bw_test_pack_builder::position_chunk(t, bw_test_pack_builder::sync_log_entry(db.db_name, t, db.max(t)))},
                  QStringLiteral("block 0 of %1 with its position at %2").arg(t).arg(db.max(t)), true);
        return true;
    }
    if (kind == 1 && equal_known.value(t) && db.count(t) > 0)
    {
        // Changes never pushed and the log trimmed past them: only a min item says so.
        const QStringList ids = db.bwids(t);
        const int count = 1 + int(draw(extra_draws, 3));
        // Removes up to three of the last records; the second limit keeps the index from going
        // below 0 in a table with fewer.
        for (int i = 0; i < count && i < ids.size(); ++i)
            db.remove(t, ids.at(ids.size() - 1 - i));
        equal_known[t] = layout_known[t] = false;
        // The whole log is gone: with max 57 the mark is 58, so none of the removals can be
        // supplied any more. Set directly because trim would stop at max. The min item pushed
        // below carries the same 58.
        server->sync().trimmed_below[t] = db.max(t) + 1;
        play(c_push_min);
        step(QStringLiteral("online: %1 removals from %2 not pushed, the log trimmed past them (max %3)").arg(count).arg(t).arg(db.max(t)));
        push_pack({bw_test_pack_builder::sync_chunk(t, db.db_name, {bw_test_pack_builder::min_item(db.max(t) + 1)})},
                  QStringLiteral("min of %1 at %2").arg(t).arg(db.max(t) + 1), true);
        return true;
    }
    if (kind == 2 && db.max(t) >= 0)
    {
        // An answer nobody asked for, of a change the editor has.
        const qint64 number = qint64(draw(extra_draws, quint32(db.max(t) + 1)));
        if (number < server->sync().trimmed_below.value(t, 0))
            return false;
        play(c_missing_unasked);
        server->push(QStringLiteral("<cmd>sync_missing_data</cmd>") + bw_test_pack_builder::sync_chunk_of(db, t, {number}),
                     server->last_session().session_id);
        step(QStringLiteral("  push sync_missing_data of %1 number %2, never asked for").arg(t).arg(number));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Kills.

void bw_sync_model::kill_now(const QString& why)
{
    // After a replayed kill's message the editor goes on only until the
    // draws catch up: what it does then never happened.
    if (killed || replay_taken)
        return;
    // The folder is copied before anything else happens, so the copy holds the files exactly as
    // the editor's work left them at this moment. The connection lives on for a while and may
    // still write; restore_after_kill throws that away. Setting killed makes the waits end.
    take_snapshot(why);
    killed = true;
    for (const QString& choice : qAsConst(active_choices))
        ++killed_during[choice];
}

void bw_sync_model::take_snapshot(const QString& why)
{
    copy_folder(folder, snapshot);
    step(QStringLiteral("editor killed ") + why);
}

void bw_sync_model::replay_kill(int session, const kill_point& point)
{
    if (killed || replay_taken)
        return;
    // Recorded for a replayed kill too, so that a failure during a replay prints arguments that
    // lead to it again.
    kill_points_used.insert(session, point);
    // The folder as it stood after the message; the step is told where the
    // kill came, once the draws made before it are made again.
    copy_folder(folder, snapshot);
    replay_why = QStringLiteral("after message %1 at draw %2").arg(point.messages).arg(point.draws);
    replay_taken = true;
    play(c_kill_timed);
    for (const QString& choice : qAsConst(active_choices))
        ++killed_during[choice];
    // The draws may have been completed before the message came, and then no later draw would
    // bring the kill about.
    if (replay_draws_reached())
        replayed_kill_comes();
}

void bw_sync_model::replayed_kill_comes()
{
    // May be called from draw, from replay_kill and at the end of the session; the first call
    // counts and the others do nothing.
    if (killed)
        return;
    step(QStringLiteral("editor killed ") + replay_why);
    killed = true;
    // Ends the counting, so that later draws in this session no longer compare themselves with the
    // kill point.
    replay_draws = -1;
}

void bw_sync_model::restore_after_kill()
{
    // Replaces what the dying connection wrote after the kill with the files as they were at the
    // kill. The next session opens these.
    copy_folder(snapshot, folder);
}

// ---------------------------------------------------------------------------
// Sessions.

bool bw_sync_model::wait_until_synced()
{
    // As in log_on_and_sync, connected and idle counts as finished only after a download has been
    // seen. Here the signal matters even more, as a small download can be over between two tests.
    bool seen = false;
    const QMetaObject::Connection watch = QObject::connect(connection, &bw_connect::connection_update, [&]() {
        seen = seen || connection->synchronising;
    });
    const bool ended = bw_sync_fixture::wait_for(
        [&]() {
            // lost_contact_due does more than test: when a cut connection is due to be given up,
            // it runs the time-outs from inside this condition. The wait then ends with the editor
            // disconnected, and the return below is false.
            if (killed || lost_contact_due() || download_stalled())
                return true;
            seen = seen || connection->synchronising;
            return connection->state == disconnected
                   || (connection->state == connected && seen && !connection->synchronising);
        },
        60000);
    QObject::disconnect(watch);
    return ended && !killed && connection->state == connected;
}

// The server has stopped changing and the editor has answered every push:
// two round trips in a row in which the editor asked for nothing else.
bool bw_sync_model::quiet()
{
    // Counts clean round trips in a row; anything that still moves sets it back to 0. The 200
    // rounds are a limit for an editor that does not come to rest, which the caller reports as a
    // failure.
    int clean = 0;
    for (int round = 0; round < 200 && clean < 2; ++round)
    {
        if (!settle())
            return false;
        // Held pushes go out while nothing else is on its way, so their place in the order of
        // events depends on the draws and not on timing.
        flush_pushes();
        if (!bw_sync_fixture::wait_for(
                [this]() { return killed || lost_contact_due() || download_stalled() || !connection->synchronising; }, 60000)
            || !settle() || !hang_failure.isEmpty())
            return false;
        // The connection may have been ended by a fault the model played itself. log_on_again
        // accepts that only when disconnect_expected is set; any other loss makes this return
        // false.
        if (connection->state != connected)
        {
            // A reply of the model ended the connection: logged on again.
            if (log_on_again())
            {
                clean = 0;
                continue;
            }
            return false;
        }
        if (connection->synchronising)
        {
            clean = 0;
            continue;
        }
        if (tick_for_missing())
        {
            clean = 0;
            continue;
        }
        // The counts are taken before the probe is sent. With 40 requests before it, 41 afterwards
        // means that the editor sent the stay_alive and nothing else, while 42 means it still had
        // something to ask, and the count of clean rounds starts again.
        const int before = server->requests().size();
        const int alive = server->count(QStringLiteral("stay_alive"));
        connection->send(QStringLiteral("<cmd>stay_alive</cmd>"), 20000);
        if (!bw_sync_fixture::wait_for([&]() { return killed || server->count(QStringLiteral("stay_alive")) > alive; }, 20000)
            || !settle())
            return false;
        // A push that was held back in the meantime also counts as unrest, since the editor has
        // yet to see it.
        const bool nothing_else = server->requests().size() == before + 1 && held_pushes.isEmpty();
        clean = nothing_else && !connection->synchronising ? clean + 1 : 0;
    }
    return clean >= 2;
}

// The editor and the server have nothing on the way to each other: every
// byte written has been read and answered. The model acts only then, so
// that what the editor sees comes in an order the seed alone decides.
bool bw_sync_model::settle()
{
    QElapsedTimer clock;
    clock.start();
    // Three passes in a row without movement are asked for, because one pass may merely fall
    // between the arrival of bytes and their handling.
    int still = 0;
    while (still < 3 && !killed)
    {
        if (clock.elapsed() > 60000)
            return false;
        const int requests = server->requests().size();
        const int messages = connection->messages;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // As in wait_for, deleteLater is carried out by hand, since processEvents called from
        // plain code leaves it undone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A cut connection that is given up here is reported as settled. quiet then sees that the
        // state is no longer connected and logs on again.
        if (lost_contact_due())
            return !killed;
        // Looks at each place where something could be waiting: the server, the editor's half-read
        // reply, its pending question for missing changes, its queue of requests, and the socket
        // in both directions. The counters compared below catch work that began and ended within
        // this very pass.
        const bool nothing_on_the_way = server->idle() && connection->reply_buffer.isEmpty()
                                        && !connection->missing_ask_pending
                                        && connection->request_queue.isEmpty()
                                        && (!connection->socket || connection->socket->bytesToWrite() == 0)
                                        && unread_bytes(connection->socket) == 0
                                        && unsent_bytes(connection->socket) == 0;
        still = nothing_on_the_way && requests == server->requests().size() && messages == connection->messages
                    ? still + 1
                    : 0;
    }
    return !killed;
}

bool bw_sync_model::run_session(int session, QString& failure)
{
    // A value of 0 means no kill at a seam: the counter is raised before it is compared, so it
    // starts at 1 and cannot match. Otherwise the kill comes at one of the first 15 seams, if the
    // session gets that far.
    const int kill_at = chance(45) ? 1 + pick(15) : 0;
    step(QStringLiteral("session %1: log-on%2").arg(session).arg(kill_at ? QStringLiteral(", to be killed at seam %1").arg(kill_at) : QString()));
    killed = false;
    active_choices.clear();
    whole_running = false;
    // check and check_warning look at the requests from here on, since the server's list goes on
    // growing over all sessions.
    session_request_start = server->requests().size();
    connection = new bw_sync_model_connect(server->port(), folder);
    watch_connection();
    int seams = 0;
    connection->seam = [this, &seams, kill_at](const QString& what) {
        if (++seams == kill_at && !killed && !replay_taken)
        {
            play(c_kill_seam);
            kill_now(QStringLiteral("at seam %1 (%2)").arg(seams).arg(what));
        }
    };
    // The timer below belongs to this object. When the function returns, the object goes and a
    // timer that has not fired goes with it, so it cannot reach into a later session.
    QObject guard;
    if (timed_kills && chance(30))
    {
        // Drawn even when timed_kills_fire is off. A replay, which takes its kills from the kill
        // points, thus uses up the same draws as the run it repeats.
        const int after = pick(1500);
        if (timed_kills_fire)
            QTimer::singleShot(after, &guard, [this, after, session]() {
                // Past the session's end the editor is gone: nothing to kill.
                if (killed || !connection)
                    return;
                // Takes the counts of the streams after the first in one go. Together with the
                // messages handled and the draws of the main stream they state the moment of the
                // kill without any clock.
                const QList<qint64> others(drawn + 1, drawn + stream_count);
                kill_points_used.insert(session, kill_point{connection->messages, drawn[main_draws], others});
                play(c_kill_timed);
                kill_now(QStringLiteral("after %1 ms, after message %2 at draw %3")
                             .arg(after)
                             .arg(connection->messages)
                             .arg(drawn[main_draws]));
            });
    }
    // A timed kill comes between two of the editor's events: the editor had
    // handled so many messages and the model made so many draws. Replayed,
    // the folder is taken after that message and the draws go on to that count.
    const kill_point replayed = kill_points.value(session);
    // Two conditions bring a replayed kill about, in either order: its message has been handled
    // and its draws have been made. replay_taken stands for the first and draws_held for the
    // second when it comes first.
    replay_taken = false;
    draws_held = false;
    replay_draws = replayed.messages >= 0 ? replayed.draws : -1;
    replay_others = replayed.others;
    // The kill may have come before this session made any further draw, and then draw would not
    // get the chance to notice it.
    if (replay_draws_reached())
        draws_held = true;
    connection->message_handled = [this, replayed, session]() {
        if (connection->messages == replayed.messages)
            replay_kill(session, replayed);
    };
    // Examined before the editor logs on, because the files may come straight from a kill. They
    // must be readable even then; whether the records are complete is not asked yet.
    if (latest_shapes)
    {
        failure = check_with_second_reader(false);
        if (!failure.isEmpty())
        {
            failure = QStringLiteral("as the session begins, ") + failure;
            return false;
        }
    }
    // Must come before change_state, as it prepares what the log-on reply will contain and sets
    // the clock the connection starts with.
    latest_log_on(session);
    connection->change_state(8);
    // With a count of 0 the kill came before the first message, so message_handled would be too
    // late to notice it.
    if (replayed.messages == 0)
        replay_kill(session, replayed);
    bool synced = wait_until_synced();
    // Takes the additions out of the log-on reply again, so that a second log-on in this session
    // gets a plain one.
    end_latest_log_on();
    if (!synced && !killed && disconnect_expected && hang_failure.isEmpty())
        synced = log_on_again();
    // Waits for quiet and then compares. A killed session counts as passed, because its connection
    // is no longer one to compare with; its files are judged in the next session. The order of the
    // tests lets hang_failure, which names its cause, stand before the general message.
    const auto checked = [&]() {
        if (killed)
            return true;
        if (!quiet())
        {
            if (!hang_failure.isEmpty())
                failure = hang_failure;
            else if (!killed)
                failure = QStringLiteral("the editor never came to a quiet point (state %1)").arg(connection->state);
            return killed;
        }
        failure = check();
        return failure.isEmpty();
    };
    bool ok = true;
    if (!killed && !hang_failure.isEmpty())
    {
        failure = hang_failure;
        ok = false;
    }
    else if (!killed && !synced)
    {
        failure = QStringLiteral("the log-on did not end synchronised (state %1)").arg(connection->state);
        ok = false;
    }
    else
        ok = checked();
    // Drawn whether or not the checks have passed so far. Zero actions is possible, and the
    // session then consists of the log-on alone.
    const int actions = pick(6);
    for (int i = 0; ok && !killed && i < actions; ++i)
    {
        // Each call returns true when it played something, so at most one event is played in a
        // round and the check that follows can be traced to it.
        if (!settings_online_action() && !extra_online_action())
            // A position pushed, drawn apart as well: among the rarer.
            online_action(false, rare_chance(8) ? 2 : -1);
        ok = checked();
    }
    // The seam hook refers to a local of this function and the others to this object, so all of
    // them are taken off before the connection is deleted, and nothing that happens during the
    // deletion can start a kill.
    connection->seam = nullptr;
    connection->message_handled = nullptr;
    bw_write_cut::where = nullptr;
    bw_write_cut::reached = nullptr;
    delete connection;
    connection = nullptr;
    // What was held back was meant for this connection. Its changes are in the database, and the
    // editor gets them at the next log-on.
    held_pushes.clear();
    held_what.clear();
    pack_held = false;
    // A short pause with events running, so that the server can take note of the closed connection
    // before the next session begins.
    bw_sync_fixture::wait_for([]() { return false; }, 5);
    // A replayed kill whose draws never came is a kill all the same.
    if (replay_taken)
        replayed_kill_comes();
    if (killed)
    {
        restore_after_kill();
        // The restored files are older than the last comparison may have seen, so nothing about
        // the tables is taken as known any more.
        equal_known.clear();
        layout_known.clear();
    }
    // Comes after the connection was deleted, because the second editor opens the same folder.
    if (ok && latest_chance(10))
        play_other_host(failure);
    return ok && failure.isEmpty();
}

QString bw_sync_model::run(int sessions)
{
    server = std::make_unique<bw_test_server>();
    if (!server->start())
        return QStringLiteral("the test server did not start");
    QTemporaryDir dir;
    // Both paths end with a slash. copy_folder and the write hook cut or compare paths by these
    // texts, and the connection appends file names to them.
    folder = dir.path() + QStringLiteral("/editor/");
    snapshot = dir.path() + QStringLiteral("/killed/");
    QDir().mkpath(folder);
    fill_server();
    install_handlers();
    for (int s = 0; s < sessions; ++s)
    {
        // The first session needs no changes beforehand, as its folder is empty and everything on
        // the server is new to it.
        if (s > 0)
            offline_changes();
        QString failure;
        const int first_request = server->requests().size();
        if (!run_session(s, failure))
        {
            // The report joins what is needed to follow a failure: the seed, the steps played, the
            // commands the editor sent in this session and the arguments that repeat the run.
            QStringList asked;
            for (int i = first_request; i < server->requests().size(); ++i)
                asked.append(server->requests().at(i).command);
            return QStringLiteral("sync simulation seed %1: %2\nsteps:\n  ").arg(seed).arg(failure)
                   + step_list.join(QStringLiteral("\n  ")) + QStringLiteral("\nthe editor's requests in its last session: ")
                   + asked.join(QStringLiteral(", ")) + QStringLiteral("\nreplay: sync_simulation ") + replay_arguments();
        }
    }
    return QString();
}

QString bw_sync_model::replay_arguments() const
{
    // Lists the switches that affect the draws, since the seed alone does not fix the course of a
    // run. Kills by the clock cannot be repeated from the seed either, so the points where they
    // came are added.
    QString arguments = QStringLiteral("--seed ") + QString::number(seed);
    if (timed_kills)
        arguments += QStringLiteral(" --timed-kills");
    if (latest_shapes)
        arguments += QStringLiteral(" --latest-shapes");
    if (mid_request_shapes)
        arguments += QStringLiteral(" --mid-request");
    if (mid_request_shapes && !rare_boost)
        arguments += QStringLiteral(" --no-rare-boost");
    if (settings_shapes)
        arguments += QStringLiteral(" --settings-changes");
    if (!kill_points_used.isEmpty())
        arguments += QStringLiteral(" --kill-points ") + kill_points_text(kill_points_used);
    return arguments;
}

QString bw_sync_model::kill_points_text(const QMap<int, kill_point>& points)
{
    // Each kill is written as session, messages and draws parted by colons, then the counts of the
    // other streams parted by dots. Session 2 with 17 messages, 340 draws and the counts 5, 0 and
    // 3 is written 2:17:340:5.0.3. Several kills are joined by commas, and a point without other
    // counts ends after its third number.
    QStringList parts;
    for (auto it = points.cbegin(); it != points.cend(); ++it)
    {
        QStringList others;
        for (const qint64 n : it.value().others)
            others.append(QString::number(n));
        parts.append(QStringLiteral("%1:%2:%3").arg(it.key()).arg(it.value().messages).arg(it.value().draws)
                     + (others.isEmpty() ? QString() : QLatin1Char(':') + others.join(QLatin1Char('.'))));
    }
    return parts.join(QLatin1Char(','));
}

QMap<int, bw_sync_model::kill_point> bw_sync_model::kill_points_from(const QString& text)
{
    QMap<int, kill_point> points;
    // Reads what kill_points_text writes. A part without the fourth field gives an empty list, so
    // that only the main stream is compared in the replay. If a session is named twice, the later
    // point stands.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
    {
        QList<qint64> others;
        for (const QString& n : part.section(QLatin1Char(':'), 3, 3).split(QLatin1Char('.'), Qt::SkipEmptyParts))
            others.append(n.toLongLong());
        points.insert(part.section(QLatin1Char(':'), 0, 0).toInt(),
                      kill_point{part.section(QLatin1Char(':'), 1, 1).toInt(), part.section(QLatin1Char(':'), 2, 2).toLongLong(),
                                 others});
    }
    return points;
}

// ---------------------------------------------------------------------------
// Checks.

QString bw_sync_model::check_table(const QString& table) const
{
    const bw_test_database& db = server->database();
    qint64 used = 0;
    const QMap<QString, QString> local = bw_sync_fixture::local_records(connection->local_data.local_folder, table, &used);
    for (const QString& id : db.bwids(table))
    {
        if (!local.contains(id))
            return QStringLiteral("%1 lacks %2 (%3 records here, %4 on the server)").arg(table, id).arg(used).arg(db.count(table));
        if (local.value(id) != db.record(table, id))
            return QStringLiteral("%1 differs at %2").arg(table, id);
    }
    // The loop has found every server record here. This count finds what is too much: a record the
    // server removed, or one that stands in two rows and so appears once in the map.
    if (used != db.count(table))
        return QStringLiteral("%1: %2 rows used, %3 records on the server").arg(table).arg(used).arg(db.count(table));
    return QString();
}

bool bw_sync_model::layout_equal(const QString& table) const
{
    const bw_test_database& db = server->database();
    bw_table local(nullptr, connection->local_data.local_folder + table, bw_test_database::lines_per_block(table),
                   bw_test_database::id_prefix(table), encryption_enciphered, true);
    const QStringList ids = db.bwids(table);
    // Compares up to the longer side, with an empty text for rows beyond an end. Ten server
    // records equal twelve local rows whose last two are empty, but an empty row in the middle
    // shifts the rest and makes the layouts differ.
    const qint64 rows = qMax<qint64>(local.row_count, ids.size());
    for (qint64 row = 0; row < rows; ++row)
    {
        const QString here = row < local.row_count ? local.get_record_at(row) : QString();
        const QString there = row < ids.size() ? db.record(table, ids.at(int(row))) : QString();
        if (here != there)
            return false;
    }
    return true;
}

QString bw_sync_model::check_warning()
{
    const QString problem = bw_tag_record(bw_sync_fixture::connection_strings()).get_tag(QStringLiteral("sync_problem_warning"));
    QString warned;
    const QMetaObject::Connection watch =
        QObject::connect(connection, &bw_connect::warning_message, [&warned](const QString& text) { warned += text; });
    // A set now is used as it is, so the seconds by which this session's clock runs ahead have to
    // be added. The timer slot is called directly, so the test need not wait the two minutes.
    connection->now = QDateTime::currentDateTime().addSecs(121 + connection->clock_ahead_seconds);
    connection->activity_timer_slot();
    // Back to the running clock before anything else is handled, or the rest of the session would
    // take place at one frozen moment.
    connection->now = QDateTime();
    QObject::disconnect(watch);
    // What the editor sent then is counted once it has come.
    settle();
    // Without the warning there is nothing to hold the editor to. The same goes for a
    // specification that has no such text.
    if (problem.isEmpty() || !warned.contains(problem))
        return QString();
    const QList<bw_test_request>& requests = server->requests();
    for (const sync_table_entry& entry : qAsConst(connection->local_data.sync_list))
        for (const sync_log_item& item : entry.items)
        {
            if (!item.missing || !item.time.isValid())
                continue;
            // "Asked for again": at least a second request named it.
            int asked = 0;
            // Stops at the second request that names the number, as two are enough to bear the
            // warning out. Earlier sessions' requests are left out.
            for (int i = session_request_start; i < requests.size() && asked < 2; ++i)
            {
                if (requests.at(i).command != QLatin1String("missing_sync_data"))
                    continue;
                const bw_tag_record request(requests.at(i).message);
                qint64 position = 0;
                for (;;)
                {
                    // A request can hold several lists, one for each table. They are read one
                    // after the other until an empty one shows the end.
                    const bw_tag_record miss(request.read_tag_at(position, QStringLiteral("miss_list")));
                    if (miss.is_empty())
                        break;
                    if (miss.get_tag(QStringLiteral("table_name")) == entry.table_name
                        && miss.get_tag_list_skip_empty(QStringLiteral("missing"), QStringLiteral(","))
                               .contains(QString::number(item.log_number)))
                    {
                        ++asked;
                        // Leaves this request after the first match, so that a number standing
                        // twice in one request is not taken for two requests.
                        break;
                    }
                }
            }
            if (asked < 2)
                return QStringLiteral("the editor warns that it has asked again for changes, but number %1 of %2 was asked for %3 time(s)")
                    .arg(item.log_number)
                    .arg(entry.table_name)
                    .arg(asked);
        }
    return QString();
}

QString bw_sync_model::check_files() const
{
    const QString local = connection->local_data.local_folder;
    // A file that is absent passes, since the editor may not have written it yet. One that exists
    // must decipher to a text with the expected tag in it; a damaged or half-written file would
    // not give that.
    const auto readable = [&](const QString& name, const QString& holds) {
        if (!QFile::exists(local + name))
            return true;
        bw_tag_record file;
        if (!file.read_text_file(local + name))
            return false;
        return connection->cipher.decrypt_text(file.data.toUtf8()).contains(holds);
    };
    if (!readable(QStringLiteral("cache.bwc"), QStringLiteral("<last_sync>")))
        return QStringLiteral("cache.bwc does not read");
    if (!readable(QStringLiteral("unsettled.bwc"), QStringLiteral("<unsettled_tables>")))
        return QStringLiteral("unsettled.bwc does not read");
    return QString();
}

QString bw_sync_model::check()
{
    const bw_test_database& db = server->database();
    for (const QString& t : bw_test_database::table_types())
    {
        // A table given up, or one the editor holds no position for, is not
        // called synchronised: the editor asks for it at the next log-on.
        const sync_table_entry* entry = sync_table_entry::find(connection->local_data.sync_list, t, db.db_name);
        // No comparison for these tables, but the flags are cleared, so that online_action does
        // not push a block or a position that depends on an equality nobody has confirmed.
        if (connection->unsettled_tables.contains(t) || !entry)
        {
            equal_known[t] = layout_known[t] = false;
            continue;
        }
        const QString differs = check_table(t);
        if (!differs.isEmpty())
            return QStringLiteral("at a quiet point the editor calls %1 synchronised, but %2").arg(t, differs);
        // Equal records do not suffice here: the editor's position must have reached the server's
        // max as well. The layout, which costs a reading of the whole table, is compared only when
        // that holds.
        equal_known[t] = entry->max == db.max(t);
        layout_known[t] = equal_known[t] && layout_equal(t);
    }
    // From here on the first failure stands and the later checks are passed over, so the message
    // names the earliest one found.
    QString failure = check_settings();
    if (failure.isEmpty())
        failure = check_warning();
    if (failure.isEmpty())
        failure = check_files();
    if (failure.isEmpty())
        failure = check_errors_shown();
    // Counts the requests of this session so far, those of repeated log-ons included. An editor
    // that asks for the same thing over and over would otherwise reach a correct state and go
    // unnoticed.
    const int requests = server->requests().size() - session_request_start;
    if (failure.isEmpty() && requests > max_requests_per_session)
        failure = QStringLiteral("the editor sent %1 requests in one log-on, more than %2: a loop or a flood")
                      .arg(requests)
                      .arg(max_requests_per_session);
    if (failure.isEmpty() && (latest_shapes || mid_request_shapes))
        failure = check_with_second_reader(true);
    if (failure.isEmpty() && latest_shapes)
        failure = check_given_up_held();
    // Cleared only now, because check_given_up_held reads both lists. What is gathered next
    // belongs to the time after this quiet point, and so does what a kill is counted against.
    if (failure.isEmpty())
    {
        active_choices.clear();
        offered_tables.clear();
    }
    if (failure.isEmpty())
        step(QStringLiteral("  quiet point: every settled table equals the server's")
             + (connection->unsettled_tables.isEmpty() ? QString()
                                                       : QStringLiteral(" (given up: ") + connection->unsettled_tables.join(QStringLiteral(", ")) + QLatin1Char(')')));
    return failure;
}

// ---------------------------------------------------------------------------
// The latest shapes: drawn from a generator of their own, so that with them
// off a seed draws what it drew before.

void bw_sync_model::latest_log_on(int session)
{
    // These are reset before the test of latest_shapes, because the mid-request shapes use some of
    // them too.
    wrong_streak = 0;
    cuts_in_session = 0;
    disconnect_expected = false;
    stall_expected = false;
    given_up_at_log_on.clear();
    offered_tables.clear();
    if (!latest_shapes)
        return;
    // A day between log-ons, so that the dates of the sync log part them.
    connection->clock_ahead_seconds = qint64(session) * 86400;
    // Read from the files before the log-on, as the editor may settle or give up tables as soon as
    // the first reply arrives. check_given_up_held compares this list with the editor's own later.
    bw_table_file_reader::read_sync_files(connection->local_data.local_folder, connection->cipher, &given_up_at_log_on,
                                          nullptr);
    bw_test_database& db = server->database();
    if (latest_chance(12) || rare_chance(10))
    {
        // The server's oldest kept change is dated half a day after the
        // last session, or a day and a half before it.
        const bool newer = latest_chance(50);
        // Sessions lie a day apart on this clock. Half a day back, 43200 seconds, is therefore
        // after the previous session, and a day and a half back, 129600 seconds, is before it.
        const QDateTime day = QDateTime::currentDateTime().addSecs(connection->clock_ahead_seconds);
        server->log_on().db_oldest_sync_date =
            day.addSecs(newer ? -43200 : -86400 - 43200).toString(QStringLiteral("yyyyMMddhhmmss"));
        // A date past the last session says that older changes are gone, so the logs are trimmed
        // to match it: with max 50 only number 50 stays. A mark that is already higher is kept.
        if (newer)
            for (const QString& t : bw_test_database::table_types())
                if (db.max(t) >= 0)
                    server->sync().trimmed_below[t] = qMax(server->sync().trimmed_below.value(t, 0), db.max(t));
        play(newer ? c_oldest_newer : c_oldest_older);
        // The log-on may now take another course than the positions suggest, so nothing is assumed
        // about the tables until the next check.
        equal_known.clear();
        layout_known.clear();
        step(QStringLiteral("  the log-on reply dates the server's oldest change %1 (%2)")
                 .arg(server->log_on().db_oldest_sync_date,
                      newer ? QStringLiteral("past the last session, its log trimmed to each table's last change")
                            : QStringLiteral("before the last session")));
    }
    if (latest_chance(15))
    {
        // Records the server sends back at log-on, as it stands now.
        const QStringList types = bw_test_database::table_types();
        // Entry k of this list belongs to entry k of the table types, so the two have to agree in
        // order and length.
        const QStringList letters = {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("g"),
                                     QStringLiteral("u")};
        QString text;
        QStringList sent;
        const int count = 1 + int(draw(latest_draws, 3));
        for (int i = 0; i < count; ++i)
        {
            const int k = int(draw(latest_draws, types.size()));
            const QStringList ids = db.bwids(types.at(k));
            // An empty table has nothing to send back. If all the draws hit empty tables, sent
            // stays empty and the reply is left plain.
            if (ids.isEmpty())
                continue;
            const QString id = ids.at(int(draw(latest_draws, ids.size())));
            // Two parts for each record: an entry with the letter and the id, and the record
            // itself in an element named after the id. The text is made now, so it holds the
            // record as it stands before the log-on.
            text += QStringLiteral("<ob><t>") + letters.at(k) + QStringLiteral("</t><bwid>") + id + QStringLiteral("</bwid></ob><")
                    + id + QLatin1Char('>') + db.record(types.at(k), id) + QStringLiteral("</") + id + QLatin1Char('>');
            sent.append(id);
        }
        if (!sent.isEmpty())
        {
            server->log_on().extra = text;
            play(c_objects);
            step(QStringLiteral("  the log-on reply sends back ") + sent.join(QStringLiteral(", ")));
        }
    }
    arm_write_cut();
}

void bw_sync_model::end_latest_log_on()
{
    server->log_on().db_oldest_sync_date.clear();
    server->log_on().extra.clear();
}

void bw_sync_model::arm_write_cut()
{
    // A value of -1 means no cut in this session. Reset first, so that a mark left from the
    // previous session cannot fire when the chance below fails.
    write_cut_at = -1;
    writes_seen = 0;
    if (!latest_chance(25))
        return;
    // Picks one of the first 80 writes into the editor's folder, and how far into it the cut comes
    // in thousandths. If the session makes fewer writes, no kill comes of it.
    write_cut_at = 1 + qint64(draw(latest_draws, 80));
    write_cut_fraction = int(draw(latest_draws, 1000));
    step(QStringLiteral("  to be killed inside file write %1").arg(write_cut_at));
    bw_write_cut::where = [this](const QString& path, qint64 size) -> qint64 {
        // The order of the tests matters: the counter rises only for a write inside the editor's
        // folder while a cut is still wanted, so other files do not shift the count. The return of
        // -1 leaves a write alone, and any other value is the number of bytes after which it is
        // cut. For 100 bytes and a fraction of 500 that is 1 + 98 * 500 / 1000 = 50; the lowest
        // result is 1 and the highest 98.
        if (write_cut_at < 0 || killed || replay_taken || !path.startsWith(folder) || ++writes_seen != write_cut_at)
            return -1;
        // A byte inside the write: at least one written, at least one not.
        return size <= 1 ? 0 : 1 + (size - 2) * write_cut_fraction / 1000;
    };
    // Called with part of the bytes written, so the copy of the folder that kill_now takes
    // contains the unfinished file.
    bw_write_cut::reached = [this](const QString& path, qint64 written, qint64 size) {
        play(c_kill_write);
        kill_now(QStringLiteral("inside the write of %1, %2 of its %3 bytes written").arg(path.mid(folder.size())).arg(written).arg(size));
    };
}

bw_test_reply bw_sync_model::serve_latest_fault(int n, bool& served)
{
    // served tells the caller whether to use the reply. It is set to false before the first
    // return, so a caller's old value cannot be taken for a fault.
    served = false;
    // At most three such faults begin in a session. Without a limit the repeated log-ons could be
    // cut off again and again until log_on_again runs out of attempts.
    if (draws_stopped() || cuts_in_session >= 3)
        return bw_test_reply::none();
    // Starts a run of six wrong answers, of which the first is given in this same call. A run that
    // is under way is not started anew.
    if (wrong_streak == 0 && latest_chance(3))
    {
        // More wrong packs in a row than the editor takes.
        wrong_streak = 6;
        ++cuts_in_session;
        play(c_fail_download);
        step(QStringLiteral("  server answers send_pack %1 with wrong pack numbers until the editor gives the download up").arg(n));
    }
    // Uses up one wrong answer for each pack request, the repeated ones included. If the editor
    // gives up sooner, log_on_again sets the rest to 0, so that the new download begins clean.
    if (wrong_streak > 0)
    {
        --wrong_streak;
        served = true;
        disconnect_expected = true;
        return bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd><pack_number>") + QString::number(n + 1)
                                      + QStringLiteral("</pack_number><bw_data>") + prepared.at(n)
                                      + QStringLiteral("</bw_data>"));
    }
    if (latest_chance(3))
    {
        const QString error = error_message(QStringLiteral("download stopped"));
        ++cuts_in_session;
        served = true;
        disconnect_expected = true;
        play(c_error_mid);
        step(QStringLiteral("  server answers send_pack %1 with an error").arg(n));
        return bw_test_reply::message(error);
    }
    if (latest_chance(3) || rare_chance(2))
    {
        ++cuts_in_session;
        served = true;
        // Here the socket is closed without a word, so the editor is not yet disconnected in its
        // own view. lost_contact_due waits for that state and then lets the time-outs pass.
        stall_expected = true;
        if (latest_chance(50))
        {
            play(c_close_mid);
            step(QStringLiteral("  server closes the connection instead of answering send_pack %1").arg(n));
            return bw_test_reply::close_connection();
        }
        bw_test_reply reply = bw_test_reply::message(QStringLiteral("<cmd>data_package</cmd><pack_number>") + QString::number(n)
                                                     + QStringLiteral("</pack_number><bw_data>") + prepared.at(n)
                                                     + QStringLiteral("</bw_data>"));
        // The cut lies at 1 byte up to half the pack's length plus 1: for a pack of 1000
        // characters at 1 to 501 bytes. The message is longer than its pack, so its end is not
        // reached.
        reply.cut_after_bytes = 1 + qint64(draw(latest_draws, quint32(prepared.at(n).size() / 2 + 1)));
        reply.close_at_cut = true;
        play(c_cut_mid);
        step(QStringLiteral("  server closes the connection after %1 bytes of pack %2").arg(reply.cut_after_bytes).arg(n));
        return reply;
    }
    return bw_test_reply::none();
}

bool bw_sync_model::lost_contact_due()
{
    // Due only once the server has nothing more to do and, by the next test, the socket is no
    // longer connected. Acting sooner would cut off data that is still on its way.
    if (!stall_expected || killed || !connection || !server->idle())
        return false;
    if (connection->socket && connection->socket->state() == QAbstractSocket::ConnectedState)
        return false;
    // Cleared before the wait below, so that the time-outs are run once for each cut. From here on
    // the loss of the connection is an expected one.
    stall_expected = false;
    disconnect_expected = true;
    step(QStringLiteral("  the editor's call times out and it gives the connection up"));
    // The time-outs pass at once.
    connection->timer_divisor = 1000;
    // The slot is called by name and directly, so its work is done when this line returns. With
    // the divisor raised to 1000, the pauses it starts are a thousandth of their length, but at
    // least 1 ms.
    if (connection->state == connected)
        QMetaObject::invokeMethod(connection, "call_timer_slot", Qt::DirectConnection);
    // A timer that is already running keeps the interval it was started with, so the divisor alone
    // would not shorten it.
    if (connection->visible_timer)
        connection->visible_timer->setInterval(1);
    bw_sync_fixture::wait_for([this]() { return killed || connection->state == disconnected; }, 20000);
    // Back to the real intervals, or the next log-on would run into time-outs while the server is
    // still answering.
    connection->timer_divisor = 1;
    return true;
}

bool bw_sync_model::log_on_again()
{
    // A log-on again may be cut off again, a few times a session (the
    // mid-request shapes cut a few more).
    for (int again = 0; again < (mid_request_shapes ? 8 : 4); ++again)
    {
        // Only a loss the model brought about is answered by a new log-on. One that comes without
        // a fault played returns false here and ends up as a failure of the session.
        if (!disconnect_expected || killed || !connection)
            return false;
        bw_sync_fixture::wait_for([this]() { return killed || connection->state == disconnected; }, 30000);
        if (killed || connection->state != disconnected)
            return false;
        // Cleared before the new log-on, so that the flags show whether this attempt was cut off
        // too. If it was, the loop goes round once more; if it failed for another reason, the next
        // pass returns false.
        disconnect_expected = false;
        stall_expected = false;
        wrong_streak = 0;
        step(QStringLiteral("  the editor is disconnected; its user logs on again"));
        connection->change_state(8);
        if (wait_until_synced())
            return true;
    }
    return false;
}

void bw_sync_model::play_other_host(QString& failure)
{
    // The second server is started once and kept, so on later calls its tables grow by another 1
    // to 8 records each.
    if (!other_server)
    {
        other_server = std::make_unique<bw_test_server>();
        if (!other_server->start())
        {
            failure = QStringLiteral("the second test server did not start");
            return;
        }
        // Positions are stored with the name of the database. A name of its own keeps this
        // server's positions apart from those of the main one.
        other_server->database().db_name = QStringLiteral("bw_other_db");
    }
    bw_test_database& other = other_server->database();
    for (const QString& t : bw_test_database::table_types())
    {
        const int count = 1 + int(draw(latest_draws, 8));
        for (int i = 0; i < count; ++i)
            other.create(t, QStringLiteral("<bwid>%1-o%2</bwid><name>other %2</name><status>1</status>")
                                .arg(bw_test_database::id_prefix(t))
                                .arg(++next_id));
    }
    play(c_two_hosts);
    step(QStringLiteral("a second server on port %1 of the same host, its users %2: an editor logs on to it with the same folders")
             .arg(other_server->port())
             .arg(other.count(users)));
    // Uses the same base folder under another port. The comparison below is made with the second
    // server's data, so records of the first one that got into its tables would be found.
    bw_sync_model_connect second(other_server->port(), folder);
    if (!bw_sync_fixture::log_on_and_sync(second))
    {
        failure = QStringLiteral("the log-on to the second server did not end synchronised");
        return;
    }
    const QString differs = bw_sync_fixture::compare_with_server(second.local_data.local_folder, other);
    if (!differs.isEmpty())
        failure = QStringLiteral("the second server's tables differ: ") + differs;
    second.change_state(6);
    // Waits for the editor to be disconnected before it is destroyed at the end of this function.
    bw_sync_fixture::wait_for([&second]() { return second.state == disconnected; }, 20000);
}

QString bw_sync_model::check_with_second_reader(bool at_quiet_point)
{
    const QString local = connection->local_data.local_folder;
    // The reader goes through the files by itself instead of asking the editor's own table code,
    // so an error that the editor makes in the same way when writing and reading can still be
    // found.
    const QString sync = bw_table_file_reader::read_sync_files(local, connection->cipher, nullptr, nullptr);
    if (!sync.isEmpty())
        return QStringLiteral("the second reader finds: ") + sync;
    const bw_test_database& db = server->database();
    for (const QString& t : bw_test_database::table_types())
    {
        // A table that has no files yet is not an error; it may not have been downloaded.
        if (!QFileInfo::exists(local + t))
            continue;
        const bw_table_file_reader reader(local + t, bw_test_database::lines_per_block(t), connection->cipher);
        // Holds at any time, also right after a kill: whatever state the records are in, the files
        // themselves must be readable.
        if (!reader.problem.isEmpty())
            return QStringLiteral("the second reader finds the files of %1 wrong: %2").arg(t, reader.problem);
        // Left by a write a kill cut off: the table's opening removes them.
        if (at_quiet_point && !reader.stray_files.isEmpty())
            return QStringLiteral("the folder of %1 holds files that are none of the table's: %2")
                .arg(t, reader.stray_files.join(QStringLiteral(", ")));
        const sync_table_entry* entry = sync_table_entry::find(connection->local_data.sync_list, t, db.db_name);
        // The comparisons below need the editor at rest and a table it calls synchronised. As a
        // session begins, or for a table given up, the files may rightly differ from the server.
        if (!at_quiet_point || connection->unsettled_tables.contains(t) || !entry)
            continue;
        if (!reader.unread_blocks.isEmpty())
            return QStringLiteral("the second reader finds block files of %1 that are never read: %2")
                .arg(t, reader.unread_blocks.join(QStringLiteral(", ")));
        // Looked for before the records are compared, because a record found twice would still
        // give the right content in a lookup by id.
        if (!reader.duplicate_ids.isEmpty())
            return QStringLiteral("the second reader finds records of %1 in two rows: %2")
                .arg(t, reader.duplicate_ids.mid(0, 3).join(QStringLiteral(", ")));
        // value gives an empty text for an id the reader did not find, so a missing record is
        // reported here as well as a wrong one.
        for (const QString& id : db.bwids(t))
            if (reader.records.value(id) != db.record(t, id))
                return QStringLiteral("the second reader finds %1 of %2 not as the server has it").arg(id, t);
        // With every server record found equal, a different count can only mean records here that
        // the server no longer has.
        if (reader.records.size() != db.count(t))
            return QStringLiteral("the second reader finds %1 records of %2, the server %3").arg(reader.records.size()).arg(t).arg(db.count(t));
    }
    return QString();
}

// A table given up when the session began is asked for whole in it, and
// once a whole download has brought it with its position, with nothing since
// that could give it up again, it is no longer given up.
QString bw_sync_model::check_given_up_held()
{
    // Only tables that were given up at the start and still are can fail here. One that was given
    // up later in the session is not in the first list.
    QStringList held;
    for (const QString& t : qAsConst(given_up_at_log_on))
        if (connection->unsettled_tables.contains(t))
            held.append(t);
    if (held.isEmpty())
        return QString();
    // Shapes after which a table has no reason to be given up once more. A new shape left off this
    // list merely keeps the first test below from being applied; one added wrongly would make it
    // report an editor that acted correctly.
    static const QStringList quiet_shapes = {c_whole,        c_whole_one_chunk, c_whole_alone,  c_whole_left_out,
                                             c_sync,         c_offline,         c_trim,         c_oldest_newer,
                                             c_oldest_older, c_objects,         c_two_hosts};
    // True when each shape since the last passed check is on the list, and also when there was
    // none. A single other shape may have given the table up again, and then its state proves
    // nothing.
    const bool only_downloads = std::all_of(active_choices.cbegin(), active_choices.cend(),
                                            [](const QString& choice) { return quiet_shapes.contains(choice); });
    for (const QString& t : qAsConst(held))
        if (only_downloads && offered_tables.contains(t))
            return QStringLiteral("%1 given up when the session began, brought whole with its position, still given up").arg(t);
    // One request for the whole database in this session is enough, even if the server left some
    // of the tables out of its answer. Without any such request the editor has dropped the matter,
    // which is the failure reported last.
    for (int i = session_request_start; i < server->requests().size(); ++i)
        if (server->requests().at(i).command == QLatin1String("send_whole_database"))
            return QString();
    return QStringLiteral("%1 given up when the session began, still given up and never asked for whole")
        .arg(held.join(QStringLiteral(", ")));
}
