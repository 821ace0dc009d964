// The mid-request shapes of the synchronisation simulation: what the server
// does while a request of the editor waits, packs built one by one, odd
// answers to missing_sync_data, and the checks that every download ends and
// that the server's error texts are shown.
#include "bw_sync_model.h"
#include "bw_sync_model_mid.h"

#include "bw_sync_fixture.h"
#include "bw_sync_model_connect.h"
#include "bw_tag_record.h"
#include "bw_test_database.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#endif

namespace
{
#ifdef Q_OS_UNIX
// A count the system keeps for a socket (bytes queued one way or the other).
qint64 bytes_held(const QTcpSocket* socket, unsigned long request)
{
    int held = 0;
    if (socket && socket->socketDescriptor() >= 0 && ::ioctl(int(socket->socketDescriptor()), request, &held) == 0)
        return held;
    return 0;
}
#endif

const QString& mid(bw_sync_mid_choice choice)
{
    return bw_sync_model_mid_choices[choice];
}
}

bool bw_sync_model::mid_chance(int percent)
{
    return mid_request_shapes && int(draw(mid_draws, 100)) < percent;
}

int bw_sync_model::mid_pick(int bound)
{
    return bound <= 0 ? 0 : int(draw(mid_draws, bound));
}

bool bw_sync_model::rare_chance(int percent)
{
    return mid_request_shapes && rare_boost && int(draw(rare_draws, 100)) < percent;
}

bool bw_sync_model::push_lower_position(const QString& waiting, const QString& t, qint64 lower)
{
    bw_test_database& db = server->database();
    // Only of a table the editor holds: a position vouches for the
    // records below it, which the editor must already have. Seen equal at
    // the last quiet point is not enough: a download cut since may have
    // left the table given up, its records and where it stood forgotten,
    // and then nothing on the wire says the position is a late one.
    const bool given_up = connection && connection->unsettled_tables.contains(t)
                          && !connection->downloaded_tables.contains(t);
    // Nor of a table whose blocks came since without a position: the editor
    // then knows no position above the late one, and nothing on the wire
    // says that one is older than the blocks.
    qint64 held_at = -1;
    if (connection)
        for (const sync_table_entry& entry : qAsConst(connection->local_data.sync_list))
            if (entry.table_name == t && entry.db_name == db.db_name)
                held_at = entry.max;
    if (lower < 0 || lower + 1 < server->sync().trimmed_below.value(t, 0) || !equal_known.value(t) || given_up
        || held_at <= lower)
        return false;
    play(mid(mid_lower_position));
    server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                     + bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(
                         t, bw_test_pack_builder::sync_log_entry(db.db_name, t, lower))})
                     + QStringLiteral("</bw_data>"),
                 server->last_session().session_id);
    step(QStringLiteral("  while its %1 request waits: push a late position of %2 at %3 (max %4)")
             .arg(waiting, t)
             .arg(lower)
             .arg(db.max(t)));
    return true;
}

QString bw_sync_model::error_message(const QString& what)
{
    // Numbered, so that each one can be found in what the person was shown.
    const QString text = what + QStringLiteral(" #") + QString::number(++next_error);
    // Read on a live connection, it is shown: one that a disconnection on
    // its way may drop unread is not counted.
    if (connection && connection->state == connected && !disconnect_expected && !stall_expected)
        errors_pending.append(text);
    return QStringLiteral("<cmd>error</cmd><explanation>") + text + QStringLiteral("</explanation>");
}

void bw_sync_model::mid_request_action(const QString& waiting)
{
    if (!mid_request_shapes || draws_stopped() || !connection || connection->state != connected)
        return;
    const bool pack = waiting == QLatin1String("pack");
    bw_test_database& db = server->database();
    if (rare_chance(10))
    {
        // A late, lower position of a table the editor holds, drawn apart.
        QStringList held;
        for (const QString& t : bw_test_database::table_types())
            if (equal_known.value(t))
                held.append(t);
        if (!held.isEmpty())
        {
            const QString t = held.at(int(draw(rare_draws, held.size())));
            if (push_lower_position(waiting, t, db.max(t) - 1 - int(draw(rare_draws, 5))))
                return;
        }
    }
    if (!mid_chance(pack ? 20 : 35))
        return;
    const QString session = server->last_session().session_id;
    const int kind = mid_pick(pack ? 6 : 4);
    if (kind == 0)
    {
        step(QStringLiteral("  while its ") + waiting + QStringLiteral(" request waits:"));
        play(mid(pack ? mid_push_pack : waiting == QLatin1String("missing") ? mid_push_missing : mid_push_status));
        online_action(true);
        return;
    }
    if (kind == 1)
    {
        const QStringList types = bw_test_database::table_types();
        const QString t = types.at(mid_pick(types.size()));
        const qint64 below = server->sync().trimmed_below.value(t, 0);
        if (db.max(t) < below || db.max(t) < 0)
            return;
        const qint64 number = below + mid_pick(int(db.max(t) - below + 1));
        play(mid(mid_unasked));
        server->push(QStringLiteral("<cmd>sync_missing_data</cmd>") + bw_test_pack_builder::sync_chunk_of(db, t, {number}),
                     session);
        step(QStringLiteral("  while its %1 request waits: push sync_missing_data of %2 number %3, never asked for")
                 .arg(waiting, t)
                 .arg(number));
        return;
    }
    if (kind == 2)
    {
        // An error while a download runs ends it, with the server's text.
        if (connection->synchronising && mid_cuts >= 2)
            return;
        const QString error = error_message(QStringLiteral("interrupted"));
        if (connection->synchronising)
        {
            ++mid_cuts;
            disconnect_expected = true;
        }
        play(mid(pack ? mid_error_pack : waiting == QLatin1String("missing") ? mid_error_missing : mid_error_status));
        server->push(error, session);
        step(QStringLiteral("  while its %1 request waits: push an error").arg(waiting));
        return;
    }
    if (kind == 3)
    {
        // A position of a while ago: the changes since are asked for again.
        const QStringList types = bw_test_database::table_types();
        const QString t = types.at(mid_pick(types.size()));
        push_lower_position(waiting, t, db.max(t) - 1 - mid_pick(5));
        return;
    }
    if (kind == 4 && connection->synchronising && mid_cuts < 2)
    {
        // The forced log-offs: the editor ends the connection; its user logs on again.
        static const QStringList commands = {QStringLiteral("logged_on_elsewhere"), QStringLiteral("host_not_found"),
                                             QStringLiteral("log_off_accepted")};
        const QString command = commands.at(mid_pick(commands.size()));
        ++mid_cuts;
        disconnect_expected = true;
        play(mid(mid_log_off));
        server->push(QStringLiteral("<cmd>") + command + QStringLiteral("</cmd>"), session);
        step(QStringLiteral("  while its pack request waits: push %1").arg(command));
        return;
    }
    if (kind == 5)
    {
        // A minute of quiet on a moved clock: the stay-alive goes out.
        play(mid(mid_activity_tick));
        connection->now = QDateTime::currentDateTime().addSecs(61 + connection->clock_ahead_seconds);
        connection->activity_timer_slot();
        connection->now = QDateTime();
        step(QStringLiteral("  while its pack request waits: the activity timer ticks"));
    }
}

bw_test_reply bw_sync_model::answer_status(const bw_test_request&)
{
    mid_request_action(QStringLiteral("status"));
    return bw_test_reply::message(QStringLiteral("<cmd>status_information</cmd>") + server->sync().status_information);
}

bw_test_reply bw_sync_model::odd_missing_answer(const bw_test_request& r, const QStringList& chunks, bool& served)
{
    served = false;
    mid_request_action(QStringLiteral("missing"));
    const bool in_download = connection && connection->synchronising;
    const bool odd = !draws_stopped() && mid_chance(25);
    // Left unanswered in a download, drawn apart: the error for its next pack follows it.
    const bool leave_unanswered = !draws_stopped() && !odd && in_download && rare_chance(25);
    if (!odd && !leave_unanswered)
        return bw_test_reply::none();
    served = true;
    if (in_download)
        play(mid(mid_odd_in_download));
    // The tables the request names.
    QStringList tables;
    const bw_tag_record request(r.message);
    qint64 position = 0;
    for (;;)
    {
        const bw_tag_record miss(request.read_tag_at(position, QStringLiteral("miss_list")));
        if (miss.is_empty())
            break;
        tables.append(miss.get_tag(QStringLiteral("table_name")));
    }
    const int kind = leave_unanswered ? 0 : mid_pick(3);
    if (kind == 0)
    {
        play(mid(mid_unanswered));
        missing_unanswered = missing_unanswered || in_download;
        step(QStringLiteral("  server leaves missing_sync_data unanswered"));
        return bw_test_reply::none();
    }
    bw_test_database& db = server->database();
    if (kind == 1 || tables.isEmpty())
    {
        // Numbers nobody asked for, with or without those asked.
        QStringList answer = mid_chance(50) ? chunks : QStringList();
        const QStringList types = bw_test_database::table_types();
        const QString t = tables.isEmpty() ? types.at(mid_pick(types.size())) : tables.at(mid_pick(tables.size()));
        const qint64 below = server->sync().trimmed_below.value(t, 0);
        QList<qint64> numbers;
        for (int i = 1 + mid_pick(3); i > 0 && db.max(t) >= below && db.max(t) >= 0; --i)
            numbers.append(below + mid_pick(int(db.max(t) - below + 1)));
        for (const qint64 n : qAsConst(numbers))
            answer.append(bw_test_pack_builder::sync_chunk_of(db, t, {n}));
        play(mid(mid_not_asked));
        step(QStringLiteral("  server answers missing_sync_data with %1 of the numbers asked and %2 of %3 not asked")
                 .arg(answer.size() - numbers.size())
                 .arg(QString::number(numbers.size()), t));
        return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>") + answer.join(QString()));
    }
    // The log trimmed further since the last ask: what is left of it.
    for (const QString& t : qAsConst(tables))
        if (bw_test_database::table_types().contains(t))
            trim(t);
    const QStringList left = server->missing_chunks(r);
    play(mid(mid_trimmed_further));
    step(QStringLiteral("  server answers missing_sync_data from its log trimmed further: %1 of the changes").arg(left.size()));
    return bw_test_reply::message(QStringLiteral("<cmd>sync_missing_data</cmd>") + left.join(QString()));
}

void bw_sync_model::plan_one_by_one(const QStringList& specs, int pack_count)
{
    planned_packs.clear();
    rendered.clear();
    prepared.clear();
    // Nothing to send is no pack at all, as when the packs are dealt at once.
    const int count = specs.isEmpty() ? 0 : qBound(1, pack_count, specs.size());
    for (int i = 0; i < count; ++i)
    {
        const int from = int(qint64(i) * specs.size() / count);
        const int to = int(qint64(i + 1) * specs.size() / count);
        planned_packs.append(specs.mid(from, to - from));
        rendered.append(false);
        prepared.append(QString());
    }
    play(mid(mid_one_by_one));
}

QString bw_sync_model::render_chunk(const QString& spec, bw_test_pack_builder& builder)
{
    const bw_test_database& db = server->database();
    const QStringList parts = spec.split(QLatin1Char('\t'));
    if (parts.first() == QLatin1String("S"))
        return bw_test_pack_builder::settings_chunk(db.settings);
    // A table's position as it stands now; one sent as a position alone as
    // it stood when the download was planned.
    const auto position = [&](const QString& t) { return alone_positions.value(t, db.max(t)); };
    if (parts.first() == QLatin1String("P"))
        return bw_test_pack_builder::position_chunk(
            parts.at(1), bw_test_pack_builder::sync_log_entry(db.db_name, parts.at(1), position(parts.at(1))));
    if (parts.first() == QLatin1String("L"))
    {
        QString log;
        for (const QString& t : parts.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            log += bw_test_pack_builder::sync_log_entry(db.db_name, t, position(t));
        return bw_test_pack_builder::position_chunk(parts.at(1), log);
    }
    // A block as the table's rows stand now: a row keeps its place, a
    // record removed leaves its row empty, a new one takes the next row.
    const QString t = parts.at(1);
    QStringList& rows = stable_rows[t];
    const QStringList ids = db.bwids(t);
    const QSet<QString> known(rows.cbegin(), rows.cend());
    for (const QString& id : ids)
        if (!known.contains(id))
            rows.append(id);
    const int per_block = bw_test_database::lines_per_block(t);
    const int block = parts.at(2).toInt();
    QStringList lines;
    for (int row = block * per_block; row < qMin(rows.size(), (block + 1) * per_block); ++row)
    {
        const QString record = rows.at(row).isEmpty() ? QString() : db.record(t, rows.at(row));
        lines.append(record.isEmpty() ? QString() : builder.line(record, bw_test_sync::line_form::enciphered));
    }
    return bw_test_pack_builder::table_chunk(t, parts.at(3).toLongLong(), lines);
}

QString bw_sync_model::render_pack(int n)
{
    bw_test_pack_builder builder(&server->cipher());
    QStringList chunks;
    for (const QString& spec : planned_packs.at(n))
        chunks.append(render_chunk(spec, builder));
    rendered[n] = true;
    step(QStringLiteral("  server builds pack %1 now").arg(n));
    return bw_test_pack_builder::pack(chunks);
}

void bw_sync_model::change_after_building(int n)
{
    if (draws_stopped() || !connection || connection->state != connected || !mid_chance(30))
        return;
    QStringList blocks;
    for (const QString& spec : planned_packs.at(n))
        if (spec.startsWith(QLatin1Char('B')))
            blocks.append(spec);
    if (blocks.isEmpty())
        return;
    const QStringList parts = blocks.at(mid_pick(blocks.size())).split(QLatin1Char('\t'));
    const QString t = parts.at(1);
    const int per_block = bw_test_database::lines_per_block(t);
    const QStringList rows = stable_rows.value(t).mid(parts.at(2).toInt() * per_block, per_block);
    bw_test_database& db = server->database();
    QStringList held;
    for (const QString& id : rows)
        if (!id.isEmpty() && !db.record(t, id).isEmpty())
            held.append(id);
    if (held.isEmpty())
        return;
    const QString id = held.at(mid_pick(held.size()));
    const bool removal = mid_chance(30);
    const qint64 number = removal ? db.remove(t, id)
                                  : db.change(t, id, {QStringLiteral("name")},
                                              QStringLiteral("<name>after its block %1</name>").arg(++next_id));
    equal_known[t] = layout_known[t] = false;
    play(mid(mid_push_pack));
    server->push(QStringLiteral("<cmd>sync_update</cmd><bw_data>")
                     + bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk_of(db, t, {number})})
                     + QStringLiteral("</bw_data>"),
                 server->last_session().session_id);
    step(QStringLiteral("  after pack %1 was built: %2 %3 (change %4 of %5), pushed before the pack")
             .arg(n)
             .arg(removal ? QStringLiteral("removes") : QStringLiteral("changes"), id)
             .arg(number)
             .arg(t));
}

bw_test_reply bw_sync_model::paced(bw_test_reply reply)
{
    if (!mid_request_shapes || draws_stopped() || !mid_chance(8))
        return reply;
    // Small pieces a few milliseconds apart, and a stall in the middle.
    const qint64 size = reply.messages.isEmpty() ? 0 : reply.messages.first().text.size();
    reply.dribble_bytes = int(qMax<qint64>(64, size / (4 + mid_pick(12))));
    reply.dribble_interval_ms = 1 + mid_pick(8);
    reply.pause_after_bytes = qMax<qint64>(1, size / 2);
    reply.pause_ms = 20 + mid_pick(200);
    play(mid(mid_pieces));
    step(QStringLiteral("  the reply goes in pieces of %1 bytes, %2 ms apart, with a pause of %3 ms")
             .arg(reply.dribble_bytes)
             .arg(reply.dribble_interval_ms)
             .arg(reply.pause_ms));
    return reply;
}

// What the server wrote that the editor's socket has not read yet: the
// system holds it until the event loop hands it on.
qint64 bw_sync_model::unread_bytes(const QTcpSocket* socket)
{
#ifdef Q_OS_UNIX
    return bytes_held(socket, FIONREAD);
#else
    Q_UNUSED(socket)
    return 0;
#endif
}

// What the editor wrote that the system has not sent yet: a small request
// written while an earlier one waits for its acknowledgement is held back
// (up to the peer's delayed acknowledgement, tens of milliseconds), though
// the socket's own buffer is empty.
qint64 bw_sync_model::unsent_bytes(const QTcpSocket* socket)
{
#ifdef Q_OS_LINUX
    return bytes_held(socket, SIOCOUTQNSD);
#else
    Q_UNUSED(socket)
    return 0;
#endif
}

bool bw_sync_model::download_stalled()
{
    if (!hang_failure.isEmpty())
        return true;
    // A pack held for the administrator's save comes with the save's answer.
    if (!mid_request_shapes || killed || !connection || pack_held)
        return false;
    const bool waiting = connection->state == connected && connection->synchronising && server->idle()
                         && connection->reply_buffer.isEmpty() && connection->request_queue.isEmpty()
                         && !connection->missing_ask_pending && connection->socket
                         && connection->socket->state() == QAbstractSocket::ConnectedState
                         && connection->socket->bytesToWrite() == 0 && connection->socket->bytesAvailable() == 0
                         && unread_bytes(connection->socket) == 0 && unsent_bytes(connection->socket) == 0;
    if (!waiting)
    {
        still_since = -1;
        still_checks = 0;
        return false;
    }
    // Still for a while and over several turns of the event loop: on a busy
    // machine one turn can outlast the while.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (still_since < 0)
        still_since = now;
    if (++still_checks < 5 || now - still_since < 300)
        return false;
    still_since = -1;
    still_checks = 0;
    // Everything sent has been read: the errors among it have been shown.
    hang_failure = check_errors_shown();
    if (!hang_failure.isEmpty())
        return true;
    // The connection's timers that end a wait: all but the stay-alive's
    // and the sleep check's, which never end a download.
    QList<QTimer*> running;
    for (QTimer* timer : connection->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer != connection->activity_timer && timer != connection->sleep_timer)
            running.append(timer);
    if (running.isEmpty())
    {
        hang_failure = QStringLiteral("a download waits with nothing on its way and no time-out running: it never ends "
                                      "(%1 of %2 packs in, %3 warning(s) shown)")
                           .arg(connection->packs_received)
                           .arg(connection->packs_expected)
                           .arg(warnings_seen.size());
        return true;
    }
    // The time-outs pass at once: the download must end with a message.
    play(mid(mid_time_outs));
    step(QStringLiteral("  the download waits with nothing on its way: its time-outs pass at once"));
    const int warned = warnings_seen.size();
    disconnect_expected = true;
    connection->timer_divisor = 1000;
    for (QTimer* timer : qAsConst(running))
        timer->start(1);
    bw_sync_fixture::wait_for([this]() { return killed || connection->state == disconnected; }, 20000);
    connection->timer_divisor = 1;
    if (killed)
        return true;
    if (connection->state != disconnected)
        hang_failure = QStringLiteral("a download's time-outs passed and it is still running (state %1)").arg(connection->state);
    else if (warnings_seen.size() == warned)
        hang_failure = QStringLiteral("a download's time-outs passed and it ended without a message");
    return true;
}

bool bw_sync_model::tick_for_missing()
{
    if (!mid_request_shapes || killed || !connection || connection->state != connected || connection->synchronising)
        return false;
    bool waiting = false;
    for (const sync_table_entry& entry : qAsConst(connection->local_data.sync_list))
        if (!connection->unsettled_tables.contains(entry.table_name))
            for (const sync_log_item& item : entry.items)
                waiting = waiting || (item.missing && item.time.isValid());
    if (!waiting)
        return false;
    play(mid(mid_activity_tick));
    step(QStringLiteral("  changes still missing: the activity timer ticks with the clock 121 s on"));
    connection->now = QDateTime::currentDateTime().addSecs(121 + connection->clock_ahead_seconds);
    connection->activity_timer_slot();
    connection->now = QDateTime();
    return true;
}

void bw_sync_model::watch_connection()
{
    errors_pending.clear();
    warnings_seen.clear();
    hang_failure.clear();
    still_since = -1;
    mid_cuts = 0;
    missing_unanswered = false;
    error_warned = false;
    QObject::connect(connection, &bw_connect::warning_message, connection, [this](const QString& text) {
        warnings_seen.append(text);
        error_warned = error_warned
                       || std::any_of(errors_pending.cbegin(), errors_pending.cend(),
                                      [&text](const QString& e) { return text.contains(e); });
        errors_pending.erase(std::remove_if(errors_pending.begin(), errors_pending.end(),
                                            [&text](const QString& e) { return text.contains(e); }),
                             errors_pending.end());
    });
    QObject::connect(connection, &bw_connect::connection_changed, connection, [this](e_cs_state state, ushort) {
        // Replies are told apart by their order only: an error sent while no
        // download was on its way may reach the editor after it asked for
        // one, and be taken for that download's refusal, which ends it.
        if (error_warned && (state == disconnecting || state == disconnected))
            disconnect_expected = true;
        error_warned = false;
        if (state == connecting)
            missing_unanswered = false;
        // What a connection that ended had not read, it could not show; what
        // it had read and not shown was found at a stall or a quiet point.
        else if (state == disconnected)
            errors_pending.clear();
    });
}

QString bw_sync_model::check_errors_shown()
{
    if (errors_pending.isEmpty() || killed)
        return QString();
    return QStringLiteral("the server's error \"%1\" was never shown (%2 warning(s) shown this session)")
        .arg(errors_pending.first())
        .arg(warnings_seen.size());
}
