// Downloads: the sync request of a log-on, the replies that announce and
// bring the packs of a download, and its end or failure.

#include "bw_connect.h"

#include "bw_table.h"

#include <QTimer>

#include <algorithm>

namespace
{
// A table the whole download brought, as blocks or as a sync position, is
// replaced by what it brought: its other block files go, the table named as
// given up before any of them goes, so that a kill in the middle leaves it to
// be asked for whole. A table it did not bring is the server's choice, not a
// loss: it keeps its files, its index and its sync-log entry. Gives the
// tables that changed; those whose files could not all go are in `failed`.
QStringList drop_blocks_not_sent(bw_connect& c, QStringList& failed)
{
    QStringList stale;
    QHash<QString, QList<qint64>> going;
    QHash<QString, QList<qint64>> holes;
    for (const QString& type : sync_table_entry::table_types())
    {
        if (!c.whole_download_blocks.contains(type))
            continue;
        const QList<qint64> brought = c.whole_download_blocks.value(type);
        const qint64 top = brought.isEmpty() ? -1 : *std::max_element(brought.cbegin(), brought.cend());
        // A number the server left out below its last block is an empty
        // block: a block file stands for it, so that the blocks after it keep
        // the server's numbering (a block pushed later names its number).
        QList<qint64> empty_blocks;
        for (qint64 n = 0; n < top; ++n)
            if (!brought.contains(n))
                empty_blocks.append(n);
        QList<qint64> blocks = c.list_block_files(c.local_data.local_folder + type, brought);
        blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [top](qint64 n) { return n < top; }), blocks.end());
        if (blocks.isEmpty() && empty_blocks.isEmpty())
            continue;
        going.insert(type, blocks);
        holes.insert(type, empty_blocks);
        stale.append(type);
        c.unsettle_table(type, true, false);
    }
    if (stale.isEmpty())
        return stale;
    c.store_sync_log();
    for (const QString& type : qAsConst(stale))
    {
        c.close_table(type);
        bool written = true;
        for (const qint64 n : holes.value(type))
            written = written && bw_table::replace_block_file(c.local_data.local_folder + type + QLatin1Char('/'), n, QByteArray());
        if (!written)
        {
            failed.append(type);
            c.downloaded_tables.removeAll(type);
            continue;
        }
        // One file at a time from the last, so that the blocks left are
        // numbered without a gap (the index file goes first).
        if (bw_table::remove_block_files(c.local_data.local_folder + type, going.value(type),
                                         [&c, &type](qint64 block) { c.stale_block_removed(type, block); }))
            continue;
        // Left given up: the next log-on asks for it whole again.
        failed.append(type);
        c.downloaded_tables.removeAll(type);
    }
    return stale;
}

// A table the whole download did not bring, whose position came only inside
// another table's chunk and ahead of where the table stood, lacks the changes
// between: its max goes back and they are asked for as a gap is.
void ask_for_changes_not_brought(bw_connect& c)
{
    for (auto it = c.whole_download_moved_from.cbegin(); it != c.whole_download_moved_from.cend(); ++it)
    {
        const int space = it.key().indexOf(QLatin1Char(' '));
        const QString table = it.key().left(space);
        if (c.whole_download_blocks.contains(table) || !c.downloaded_tables.contains(table))
            continue;
        sync_table_entry* entry = sync_table_entry::find(c.local_data.sync_list, table, it.key().mid(space + 1));
        if (!entry || entry->max <= it.value())
            continue;
        // Settled by the end of the download, unless too many are missing.
        c.ask_from(*entry, it.value());
    }
    c.whole_download_moved_from.clear();
}

// A block of the download holds a held change's record without the change:
// the server built it before the change. The table goes back to just before
// that change, and the changes from it up to where the table stands are
// asked for again once the download is in, to be applied over the blocks in
// order (as a gap is, bounded as a gap is); nothing of them is replayed.
void ask_again_over_older_blocks(bw_connect& c, const QHash<QString, QList<qint64>>& blocks)
{
    // A record a change created while its table came whole, which the table
    // lacks now: a block built before the change was written after it. A
    // table that came whole with no block at all came empty as the server
    // laid it out before the change, and is no different.
    for (auto it = c.whole_download_applied.cbegin(); it != c.whole_download_applied.cend(); ++it)
    {
        const QString table = it.key().left(it.key().indexOf(QLatin1Char(' ')));
        QPointer<bw_table>* member = c.table_member(table);
        if (!blocks.contains(table) || !member || member->isNull())
            continue;
        // Each record's creation that no later change of the download removed.
        QHash<QString, qint64> created;
        for (auto change = it.value().cbegin(); change != it.value().cend(); ++change)
        {
            const QString id = bw_tag_record(change.value()).get_tag(QStringLiteral("bwid"));
            if (change.value().contains(QLatin1String("<tag>delete_record</tag>")))
                created.remove(id);
            else if (change.value().contains(QLatin1String("<tag>create</tag>")) && !created.contains(id))
                created.insert(id, change.key());
        }
        for (auto made = created.cbegin(); made != created.cend(); ++made)
            if ((*member)->get_record(made.key()).isEmpty())
                c.whole_download_ask_from[it.key()] = qMin(c.whole_download_ask_from.value(it.key(), made.value()), made.value());
    }
    // A change replayed over a record of the download's blocks is right only
    // when every change after the block was built, up to the position, is
    // here to be replayed with it. The block was built after the request's
    // position and after every change a record of it was seen to hold. A
    // record no block brought says only that the block it would stand in
    // was built before the replayed change, and any block may be that one:
    // its floor is the lowest of theirs, not the change's own number, for
    // changes made between that block and the change may never have come
    // here. Where a number between that floor and the position never came
    // here, the block may lack that change (made after the block was built
    // and never pushed), or be newer than the replayed change, which would
    // then undo a later one: the server's log decides, and every change
    // from the floor on is asked for again.
    for (auto it = c.replay_after_download.cbegin(); it != c.replay_after_download.cend(); ++it)
    {
        const int space = it.key().indexOf(QLatin1Char(' '));
        const QString table = it.key().left(space);
        const sync_table_entry* entry = sync_table_entry::find(c.local_data.sync_list, table, it.key().mid(space + 1));
        if (!entry || it.value().isEmpty())
            continue;
        const qint64 seen = c.whole_request_seen.value(it.key(), -1);
        const QSet<qint64> known = c.whole_download_known.value(it.key());
        const QMap<qint64, QString> applied = c.whole_download_applied.value(it.key());
        const QHash<qint64, qint64> floors = c.whole_download_floor.value(it.key());
        const QHash<QString, QPair<qint64, int>> rows = c.whole_download_rows.value(table);
        qint64 lowest_floor = -1;
        bool first_block = true;
        for (const qint64 block : blocks.value(table))
        {
            const qint64 floor = qMax(seen, floors.value(block, -1));
            lowest_floor = first_block ? floor : qMin(lowest_floor, floor);
            first_block = false;
        }
        if (first_block)
            lowest_floor = seen;
        qint64 ask_from = -1;
        for (auto change = it.value().cbegin(); change != it.value().cend(); ++change)
        {
            if (change.key() > entry->max)
                continue;
            const QString id = bw_tag_record(bw_tag_record(change.value()).get_tag(QStringLiteral("bw_sync_data")))
                                   .get_tag(QStringLiteral("bwid"));
            const auto row = rows.constFind(id);
            const qint64 floor = row == rows.cend() ? lowest_floor : qMax(seen, floors.value(row.value().first, -1));
            // More numbers than came here: one is missing, whatever the position says.
            bool gap = entry->max - floor > qint64(known.size()) + applied.size();
            for (qint64 n = floor + 1; n <= entry->max && !gap; ++n)
                gap = !known.contains(n) && !applied.contains(n);
            if (gap)
                ask_from = ask_from < 0 ? floor + 1 : qMin(ask_from, floor + 1);
        }
        if (ask_from >= 0)
            c.whole_download_ask_from[it.key()] = qMin(c.whole_download_ask_from.value(it.key(), ask_from), ask_from);
    }
    for (auto it = c.whole_download_ask_from.cbegin(); it != c.whole_download_ask_from.cend(); ++it)
    {
        const int space = it.key().indexOf(QLatin1Char(' '));
        const QString table = it.key().left(space);
        if (!c.downloaded_tables.contains(table))
            continue;
        sync_table_entry* entry = sync_table_entry::find(c.local_data.sync_list, table, it.key().mid(space + 1));
        if (!entry || it.value() > entry->max)
            continue;
        qint64& reached = c.whole_download_reached[it.key()];
        reached = qMax(reached, entry->max);
        entry->max = it.value() - 1;
        QMap<qint64, QString>& replay = c.replay_after_download[it.key()];
        while (!replay.isEmpty() && replay.lastKey() >= it.value())
            replay.erase(std::prev(replay.end()));
        bw_tag_record().write_log(::log_warning, QStringLiteral("A block of the whole download of ") + table
                   + QStringLiteral(" is older than a change pushed during it; the changes from number ")
                   + QString::number(it.value()) + QStringLiteral(" are asked for again."), log_editor);
    }
    c.whole_download_ask_from.clear();
}

// A settings record of the download older than a settings change applied
// here during it had those changes applied again over it. Every change from
// its floor up to the position must have come here for that to be right: one
// that never came (made after the record was built and never pushed) is
// asked for again with those after it, to be applied over the record in order.
void ask_again_over_older_settings(bw_connect& c)
{
    for (auto it = c.whole_download_floor.cbegin(); it != c.whole_download_floor.cend(); ++it)
    {
        const int space = it.key().indexOf(QLatin1Char(' '));
        if (it.key().left(space) != QLatin1String("settings") || !it.value().contains(-30))
            continue;
        sync_table_entry* entry = sync_table_entry::find(c.local_data.sync_list, it.key().left(space), it.key().mid(space + 1));
        if (!entry)
            continue;
        const qint64 floor = it.value().value(-30);
        const QSet<qint64> known = c.whole_download_known.value(it.key());
        const QMap<qint64, QString> applied = c.whole_download_applied.value(it.key());
        bool gap = entry->max - floor > qint64(known.size()) + applied.size();
        for (qint64 n = floor + 1; n <= entry->max && !gap; ++n)
            gap = !known.contains(n) && !applied.contains(n);
        if (!gap)
            continue;
        qint64& reached = c.whole_download_reached[it.key()];
        reached = qMax(reached, entry->max);
        entry->max = floor;
        QMap<qint64, QString>& replay = c.replay_after_download[it.key()];
        while (!replay.isEmpty() && replay.lastKey() > floor)
            replay.erase(std::prev(replay.end()));
        bw_tag_record().write_log(::log_warning, QStringLiteral("The settings record of the whole download is older "
                                                                "than a change pushed during it; the changes from number ")
                   + QString::number(floor + 1) + QStringLiteral(" are asked for again."), log_editor);
    }
}
}

void bw_connect::sync_request_being_prepared_reply(const bw_tag_record& reply)
{
    Q_UNUSED(reply)
    // The answer to a sync request, or to a pack request the server answers
    // by starting again.
    take_reply_of({asked_kind::download, asked_kind::pack});
    if (pack_timer)
        pack_timer->stop();
    download_start_taken = true;
    // The server started its download again: only what comes after this
    // start is what the download brings; a table only the first start
    // brought stays given up.
    if (synchronising && (packs_received > 0 || !whole_download_blocks.isEmpty()))
    {
        downloaded_tables.clear();
        whole_download_positioned.clear();
        // The blocks of the first start are not what the download brings:
        // the changes held beside them are measured against the new ones.
        replay_after_download.clear();
        whole_download_known.clear();
        whole_download_floor.clear();
        whole_download_ask_from.clear();
        for (sync_table_entry& entry : local_data.sync_list)
            for (sync_log_item& item : entry.items)
                item.in_later_block = false;
    }
    whole_download_blocks.clear();
    whole_download_rows.clear();
    packs_received = 0;
    wrong_pack_count = 0;
    status_text = string_for(QStringLiteral("preparing_label"));
    advice_text = string_for(QStringLiteral("preparing_advice"));
    emit text_pulse(advice_text);
    emit connection_changed(state, array_position);
    emit connection_update();
}

void bw_connect::download_packets_available_reply(const bw_tag_record& reply)
{
    // The same request's second reply, or its only one.
    if (!download_start_taken)
        take_reply_of({asked_kind::download, asked_kind::pack});
    download_start_taken = false;
    if (pack_timer)
        pack_timer->stop();
    packs_expected = reply.get_tag_int(QStringLiteral("number_of_packs"), 0);
    if (packs_expected == 0)
    {
        download_finished();
        return;
    }
    download_timer.start();
    status_text = string_for(QStringLiteral("downloading_label"));
    emit connection_changed(state, array_position);
    emit connection_update();
    if (state == connected)
    {
        send(QStringLiteral("<cmd>send_pack</cmd><pack_number>") + QString::number(packs_received)
                 + QStringLiteral("</pack_number>"),
             20000);
        advice_text = string_for(QStringLiteral("downloading_advice"));
        emit text_pulse(advice_text);
    }
}

void bw_connect::data_package_reply(const bw_tag_record& reply)
{
    data_package(reply.get_tag_int(QStringLiteral("pack_number"), -1), reply.get_tag(QStringLiteral("bw_data")).toLatin1());
}

void bw_connect::data_package(qint64 number, const QByteArray& bw_data)
{
    const QString failed_advice = download_failed_advice();
    const QString ask_again = QStringLiteral("<cmd>send_pack</cmd><pack_number>") + QString::number(packs_received)
                              + QStringLiteral("</pack_number>");
    take_reply_of({asked_kind::pack});
    if (pack_timer)
        pack_timer->stop();
    // Only a running download's packs go in. One read after its download
    // failed or was cut (an error, a forced log-off, a time-out: the rest of
    // that read is still handled) brings blocks and positions that no end of
    // a download weighs: a table would be called synchronised at a position
    // whose blocks never came.
    if (!synchronising || (state != connected && state != checking_connection))
    {
        log_line(QStringLiteral("A download pack came with no download running and was not applied. Pack number: ")
                 + QString::number(number));
        return;
    }

    if (number == packs_received)
    {
        choose_local_folder();
        if (local_data.local_folder.isEmpty())
        {
            fail_download(QStringLiteral("Download failed: the connection has no local folder for its packs."),
                          failed_advice);
            return;
        }
        download_pack_running = true;
        const quint16 wrong_before = wrong_pack_count;
        const bool processed = process_pack_bytes(bw_data);
        download_pack_running = false;
        if (processed)
            ++packs_received;
        else if (wrong_pack_count == wrong_before)
            // A pack that never unpacks counts as any bad one: sent again and
            // again, it would keep the download asking for it for ever.
            ++wrong_pack_count;
        if (packs_received == packs_expected || !synchronising)
            download_finished();
        else if (wrong_pack_count > 4)
            fail_download(string_for(QStringLiteral("download_failed_warning")), failed_advice);
        else
        {
            send(QStringLiteral("<cmd>send_pack</cmd><pack_number>") + QString::number(packs_received)
                     + QStringLiteral("</pack_number>"),
                 20000);
            emit time_out_pulse(packs_expected < 1 ? 0 : int(300 / packs_expected * packs_received));
            advice_text = string_for(QStringLiteral("downloading_advice"));
            if (packs_received > 0)
            {
                const qint64 remaining =
                    (packs_expected - packs_received) * (download_timer.elapsed() / packs_received);
                const qint64 seconds = remaining / 1000;
                advice_text += QStringLiteral("%1:%2:%3")
                                   .arg(seconds / 3600)
                                   .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                   .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                               + QStringLiteral(" ") + string_for(QStringLiteral("download_packs_remaining"));
            }
            emit text_pulse(advice_text);
        }
        return;
    }

    if (wrong_pack_count > 4)
    {
        fail_download(string_for(QStringLiteral("wrong_package_warning")) + QString::number(number)
                          + QStringLiteral(" ") + string_for(QStringLiteral("wrong_package_n_text"))
                          + QStringLiteral(" ") + QString::number(packs_received),
                      failed_advice);
        return;
    }
    if (synchronising)
        send(ask_again, 20000);
    log_line(QStringLiteral("The wrong number package was sent. Number received:") + QString::number(number)
             + QStringLiteral(", Number wanted: ") + QString::number(packs_received));
    ++wrong_pack_count;
}

QString bw_connect::download_failed_advice() const
{
    return connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
           + string_for(QStringLiteral("download_failed_advice")) + QStringLiteral(" ")
           + connection_record.get_tag(QStringLiteral("address"));
}

void bw_connect::pack_timer_slot()
{
    if (guard_local("pack_timer_slot"))
        return;
    if (!synchronising || (state != connected && state != checking_connection))
        return;
    // A reply on its way may be the pack; its own windows bound it.
    if (!reply_buffer.isEmpty())
    {
        if (pack_timer)
            pack_timer->start();
        return;
    }
    fail_unanswered_download();
}

void bw_connect::fail_unanswered_download()
{
    fail_download(QStringLiteral("The download ended: a request of it got no answer within its time-out."),
                  download_failed_advice());
}

// ---------------------------------------------------------------------------
// Sync requests.

void bw_connect::send_sync_request(bool whole)
{
    QString sync_setting = connection_record.get_tag(QStringLiteral("sync_edit_data"));
    if (sync_setting.isEmpty())
        sync_setting = QStringLiteral("2");
    const QString sync_tail = settled_sync_log() + QStringLiteral("<sync_edit_data>") + sync_setting
                              + QStringLiteral("</sync_edit_data></editor_sync_data>");
    whole_download_running = whole;
    whole_download_blocks.clear();
    replay_after_download.clear();
    whole_download_ask_from.clear();
    whole_download_applied.clear();
    whole_download_known.clear();
    whole_download_floor.clear();
    whole_download_rows.clear();
    whole_request_positions.clear();
    whole_download_reached.clear();
    whole_download_moved_from.clear();
    whole_request_seen.clear();
    whole_download_positioned.clear();
    if (whole)
        for (const sync_table_entry& entry : qAsConst(local_data.sync_list))
        {
            const QString key = entry.table_name + QLatin1Char(' ') + entry.db_name;
            if (!unsettled_tables.contains(entry.table_name))
                whole_request_positions.insert(key, entry.max);
            qint64 seen = entry.max;
            for (const sync_log_item& item : entry.items)
                if (!item.missing)
                    seen = qMax(seen, item.log_number);
            whole_request_seen.insert(key, seen);
        }
    if (whole)
    {
        for (const QString& table : qAsConst(unsettled_tables))
            if (!whole_asked_tables.contains(table))
                whole_asked_tables.append(table);
        send(QStringLiteral("<cmd>send_whole_database</cmd><editor_sync_data>") + sync_tail, 60000);
    }
    else
        send(QStringLiteral("<cmd>sync_database</cmd><editor_sync_data>") + sync_tail, 40000);
}

// No server is bound to send a table whole because its entry is missing from
// the sync log, so it is asked for.
bool bw_connect::ask_for_unsettled_tables()
{
    if (guard_local("ask_for_unsettled_tables"))
        return false;
    if (synchronising || state != connected || user_type < 1)
        return false;
    const bool new_table = std::any_of(unsettled_tables.cbegin(), unsettled_tables.cend(),
                                       [this](const QString& table) { return !whole_asked_tables.contains(table); });
    if (!new_table)
        return false;
    log_line(QStringLiteral("Tables left out of the sync log are asked for whole: ")
             + unsettled_tables.join(QStringLiteral(", ")));
    start_sync_request(true);
    return true;
}

void bw_connect::start_sync_request(bool whole)
{
    synchronising = true;
    packs_received = 0;
    wrong_pack_count = 0;
    emit connection_changed(state, array_position);
    emit connection_update();
    send_sync_request(whole);
}

bool bw_connect::awaiting_whole_download(const QString& table_type) const
{
    return synchronising && whole_download_running && unsettled_tables.contains(table_type);
}

void bw_connect::download_finished()
{
    // A log-on's whole download may bring only the tables given up: the
    // others have changes of their own since the last session.
    bool follow_with_sync = false;
    if (sync_after_whole_download && whole_download_running)
        for (const sync_table_entry& entry : qAsConst(local_data.sync_list))
            if (sync_table_entry::table_types().contains(entry.table_name)
                && !unsettled_tables.contains(entry.table_name)
                && !whole_download_blocks.contains(entry.table_name))
                follow_with_sync = true;
    sync_after_whole_download = false;
    end_download();
    send(QStringLiteral("<cmd>send_status_info</cmd>"), 20000);
    if (follow_with_sync && state == connected && user_type >= 1)
    {
        log_line(QStringLiteral("Tables the whole download did not bring are asked for change by change."));
        start_sync_request(false);
        return;
    }
    // A gap the download left is asked for as a push's gap is, and so is
    // one the server answered with nothing while it ran.
    for (auto it = gaps_after_download.cbegin(); it != gaps_after_download.cend(); ++it)
        whole_download_reached[it.key()] = qMax(whole_download_reached.value(it.key(), -1), it.value());
    gaps_after_download.clear();
    ask_for_missing_changes();
    ask_for_unsettled_tables();
}

// ---------------------------------------------------------------------------
// The end of a download.

void bw_connect::end_download()
{
    if (guard_local("end_download"))
        return;
    if (pack_timer)
        pack_timer->stop();
    // A whole download that came to its end holds every block the server
    // has of each table it brought: the other block files of those tables
    // hold records the server no longer sends.
    QStringList emptied;
    QStringList not_emptied;
    if (whole_download_running && packs_received > 0 && packs_received >= packs_expected)
    {
        emptied = drop_blocks_not_sent(*this, not_emptied);
        ask_for_changes_not_brought(*this);
    }
    if (!not_emptied.isEmpty())
        log_line(QStringLiteral("Block files a whole download did not bring could not be removed: ")
                 + not_emptied.join(QStringLiteral(", ")));
    const bool was_whole = whole_download_running;
    const QHash<QString, QList<qint64>> blocks_brought = whole_download_blocks;
    whole_download_running = false;
    whole_download_blocks.clear();
    open_table(QStringLiteral("all"));
    // Every pack is in and every block on disk: the positions may be kept.
    if (packs_received >= packs_expected)
    {
        if (was_whole)
        {
            ask_again_over_older_blocks(*this, blocks_brought);
            ask_again_over_older_settings(*this);
        }
        settle_tables(QStringList(downloaded_tables));
        replay_changes_over_blocks();
    }
    replay_after_download.clear();
    whole_download_ask_from.clear();
    whole_download_applied.clear();
    whole_download_known.clear();
    whole_download_floor.clear();
    whole_download_rows.clear();
    if (!emptied.isEmpty())
    {
        // The pages that show those tables read them again.
        QStringList no_changes;
        for (int i = 0; i < emptied.size(); ++i)
            no_changes.append(QString());
        emit data_change_signal(emptied, no_changes);
    }
    // A table the download settled may be given up and asked for again later
    // in the session; one it was to bring and did not waits for the next log-on.
    whole_asked_tables.erase(std::remove_if(whole_asked_tables.begin(), whole_asked_tables.end(),
                                            [this](const QString& table) { return !unsettled_tables.contains(table); }),
                             whole_asked_tables.end());
    // Changes for tables that were closed during the download.
    apply_held_changes();

    synchronising = false;
    status_text = string_for(QStringLiteral("connected_label"));
    emit connection_changed(state, array_position);
    emit connection_update();
    emit time_out_pulse(0);
    advice_text.clear();
    emit text_pulse(advice_text);
}

void bw_connect::fail_download(QString log_text, QString warning_text)
{
    if (guard_local("fail_download"))
        return;
    if (pack_timer)
        pack_timer->stop();
    synchronising = false;
    status_text = string_for(QStringLiteral("download_failed_label"));
    emit connection_changed(state, array_position);
    emit connection_update();
    emit time_out_pulse(0);
    advice_text = status_text;
    emit text_pulse(advice_text);
    log_line(log_text);
    emit warning_message(warning_text);
    change_state(6);
}
