// The frame's change queue: recording, withdrawing and sending changes, and the change history.
#include "bw_admin_page.h"

#include <algorithm>

#include <QDate>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTime>
#include <QTimer>

#include "bw_date_edit.h"
#include "bw_three_way_merge.h"
#include "bw_time_scale.h"

namespace
{
QString simplified(const QString& value)
{
    return value.simplified();
}

QString tag_text(const QString& key)
{
    return QStringLiteral("<tag>") + key + QStringLiteral("</tag>");
}

} // namespace

change_queue_entry& bw_admin_page::queue_entry_of(const QString& bwid, bool& created)
{
    // Global edits queue thousands of records: look them up by bwid. Every
    // entry is appended here, so the index follows the queue by its count.
    queue_positions.follow(change_queue);
    int position = queue_positions.find(change_queue, bwid);
    if (position < 0 && bwid.isEmpty())
    {
        // The index leaves out an empty bwid; its entry is found as any other.
        for (int i = 0; i < change_queue.size() && position < 0; ++i)
            position = change_queue.at(i).bwid.isEmpty() ? i : -1;
    }
    created = position < 0;
    if (!created)
        return change_queue[position];
    change_queue.append(change_queue_entry());
    change_queue.last().bwid = bwid;
    queue_positions.index_last(change_queue);
    return change_queue.last();
}

void bw_admin_page::add_change_to_queue(const QString bwid, const QString key, const QString value)
{
    if (filling || read_only || key.isEmpty() || deleted_records.contains(bwid))
        return;
    bool created = false;
    change_queue_entry& entry = queue_entry_of(bwid, created);
    const QString tag = tag_text(key);
    // What the server holds of the key, while the stored record is at hand:
    // a save of the key on its way stores what the screen showed.
    const auto sent = sent_unconfirmed.constFind(bwid);
    const bool in_flight = sent != sent_unconfirmed.constEnd() && sent->contains(key);
    const bool known = in_flight || (!bwid.isEmpty() && bwid == shown_bwid());
    const QString held = in_flight                              ? sent->value(key)
                         : !known                               ? QString()
                         : sent == sent_unconfirmed.constEnd() ? shown_value(key)
                                                                : with_sent(*sent, key, shown_value(key));
    if (!entry.change_list.contains(tag))
    {
        entry.change_list += tag;
        // What the person changed it from.
        if (known)
            entry.base_values.insert(key, held);
        else
            entry.base_values.remove(key);
    }
    else if (known && entry.base_values.contains(key))
        entry.base_values.insert(key, bw_three_way_merge::rebase_toggled_rows(key, entry.base_values.value(key),
                                                                              entry.change_data.get_tag(key), value,
                                                                              held));
    entry.change_data.set_tag(key, value);
}

QString bw_admin_page::with_sent(const QHash<QString, QString>& sent, const QString& key, const QString& stored)
{
    // The screen shows a save on its way of the block that holds the key, or
    // of rows inside it: the edit was made over that.
    QString value = stored;
    const QString inside = key + QLatin1Char('.');
    QStringList inner;
    for (auto other = sent.constBegin(); other != sent.constEnd(); ++other)
    {
        if (key.startsWith(other.key() + QLatin1Char('.')))
            value = bw_tag_record(other.value()).get_tag(key.mid(other.key().size() + 1));
        else if (other.key().startsWith(inside))
            inner.append(other.key());
    }
    if (inner.isEmpty())
        return value;
    // Blocks before the elements inside them.
    std::sort(inner.begin(), inner.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('.')) != b.count(QLatin1Char('.')) ? a.count(QLatin1Char('.')) < b.count(QLatin1Char('.'))
                                                                      : a < b;
    });
    bw_tag_record block(value);
    for (const QString& element : qAsConst(inner))
        block.set_tag(element.mid(inside.size()), sent.value(element));
    return block.data;
}

bw_admin_page::change_batch::change_batch(bw_admin_page& page, const QString& key, const QString& value,
                                         bool compared, int expected)
    : page(page), open(!page.filling && !page.read_only && !key.isEmpty()), key(key), value(value),
      tag(tag_text(key))
{
    if (!open)
        return;
    first.set_tag(key, value);
    // Only a value that reads back whole is known to have been compared as
    // the check before saving would compare it.
    reads_back = compared && first.get_tag(key) == value;
    page.change_queue.reserve(page.change_queue.size() + expected);
    page.queue_positions.follow(page.change_queue);
    page.queue_positions.reserve(page.change_queue.size() + expected);
}

void bw_admin_page::change_batch::add(const QString& bwid)
{
    if (!open)
        return;
    bool created = false;
    change_queue_entry& entry = page.queue_entry_of(bwid, created);
    if (!created)
    {
        entry.compared_at = 0;
        if (!entry.change_list.contains(tag))
            entry.change_list += tag;
        entry.change_data.set_tag(key, value);
        return;
    }
    entry.change_list = tag;
    entry.change_data.data = first.data;
    if (reads_back)
    {
        entry.compared_at = page.list_changes;
        entry.compared_list = entry.change_list;
        entry.compared_data = entry.change_data.data;
    }
}

bool bw_admin_page::drop_queued_tag(change_queue_entry& entry, const QString& key)
{
    entry.change_list.remove(tag_text(key));
    // The elements queued inside the block go with it: their values were in it.
    for (const QString& inner : queued_keys(entry))
    {
        if (inner.startsWith(key + QLatin1Char('.')))
            entry.change_list.remove(tag_text(inner));
    }
    // The line break that set_tag wrote after the element goes with it.
    const int before = entry.change_data.data.size();
    const qint64 at = entry.change_data.remove_tag(key);
    if (entry.change_data.data.size() < before && at < entry.change_data.data.size()
        && entry.change_data.data.at(int(at)) == QLatin1Char('\n'))
        entry.change_data.data.remove(int(at), 1);
    return entry.change_list.isEmpty();
}

void bw_admin_page::record_individual_change(QString key, QString value)
{
    const QString bwid = shown_bwid();
    if (filling || current_index < 0 || bwid.isEmpty())
        return;
    stop_sparkle();
    value = simplified(value);
    // While a save of the key is on its way, the screen stands on the sent
    // value: back to the stored one is a change of its own.
    const auto sent = sent_unconfirmed.constFind(bwid);
    const bool in_flight = sent != sent_unconfirmed.constEnd() && sent->contains(key);
    if (value == (in_flight ? simplified(sent->value(key)) : shown_value(key)))
    {
        withdraw_queued_change(bwid, key);
        return;
    }
    add_change_to_queue(bwid, key, value);
}

void bw_admin_page::withdraw_queued_change(const QString& bwid, const QString& key)
{
    for (int i = 0; i < change_queue.size(); ++i)
    {
        change_queue_entry& entry = change_queue[i];
        if (entry.bwid != bwid || !entry.change_list.contains(tag_text(key)))
            continue;
        if (drop_queued_tag(entry, key))
            change_queue.removeAt(i);
        break;
    }
}

void bw_admin_page::commit_open_edits()
{
    QScopedValueRollback<bool> put_aside(filling, false);
    // Every save of every page comes here first: a date still being typed,
    // in a form or in a found cell, is taken or refused before the queue is read.
    bw_date_edit::end_typing_within(this);
    commit_cell_edits();
}

void bw_admin_page::write_change_command(QString& text) const
{
    // A global edit queues thousands of blocks: the text is sized once and
    // each block appended in place, not rebuilt through growing copies.
    const QString head = QStringLiteral("<cmd>") + frame.change_command + QStringLiteral("</cmd>");
    const QLatin1String bwid_open("><bwid>"), list_open("</bwid><change_list>"),
        data_open("</change_list><change_data>"), data_close("</change_data></");
    qsizetype size = head.size();
    for (const change_queue_entry& entry : change_queue)
        size += 2 * (frame.block_element.size() + 10) + bwid_open.size() + list_open.size() + data_open.size()
                + data_close.size() + 2 + entry.bwid.size() + entry.change_list.size() + entry.change_data.data.size();
    text.resize(0);
    text.reserve(int(size));
    text += head;
    // The block's name is written in place, not made per block.
    auto block_name = [&text, this](int number) {
        text += frame.block_element;
        QChar digits[12];
        int n = 0;
        do
        {
            digits[n++] = QChar(u'0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (n > 0)
            text += digits[--n];
    };
    for (int i = 0; i < change_queue.size(); ++i)
    {
        const change_queue_entry& entry = change_queue.at(i);
        text += QLatin1Char('<');
        block_name(i);
        text += bwid_open;
        text += entry.bwid;
        text += list_open;
        text += entry.change_list;
        text += data_open;
        text += entry.change_data.data;
        text += data_close;
        block_name(i);
        text += QLatin1Char('>');
    }
}

bool bw_admin_page::check_for_save(bool ask)
{
    // A question of this save is open: whatever asks again waits for its answer.
    if (save_running)
        return false;
    if (read_only)
    {
        read_only_save();
        return false;
    }
    QScopedValueRollback<bool> guard(save_running, true);
    stop_sparkle();
    commit_open_edits();
    remove_all_cell_widgets();

    for (int i = 0; i < change_queue.size(); ++i)
        check_queue_entry(change_queue[i]);
    refuse_gone_references();
    for (int i = change_queue.size() - 1; i >= 0; --i)
    {
        if (change_queue.at(i).change_list.isEmpty())
            change_queue.removeAt(i);
    }

    bool answered_yes = false;
    if (!change_queue.isEmpty() && ask)
    {
        emit msg_display(QString());
        if (!ask_question(page_spec.get_tag(QStringLiteral("details_have_changed_warning"))))
        {
            change_queue.clear();
            queue_dropped();
            show_stored_values();
        }
        else
            answered_yes = true;
    }

    bool sent = false;
    if (!change_queue.isEmpty())
    {
        sending_changes();
        write_change_command(command_buffer);
        const int timeout = 20000;
        note_sent_changes(timeout);
        // A notice of edits kept "until you save" is stale once they are sent.
        for (const change_queue_entry& entry : qAsConst(change_queue))
        {
            if (!notice_bwid.isEmpty() && entry.bwid == notice_bwid)
            {
                notice_bwid.clear();
                emit notice_display(QString());
                break;
            }
        }
        // The personal database echoes inside the emit: the queue is empty by then.
        change_queue.clear();
        emit call_to_connection_signal(command_buffer, timeout);
        sent = true;
    }
    return finish_save(sent, ask && !answered_yes);
}

void bw_admin_page::show_stored_values()
{
    const QString bwid = shown_bwid();
    if (current_index < 0 || bwid.isEmpty() || deleted_records.contains(bwid))
        return;
    // The record is shown again where the person is: the question may have
    // come from a move to another tab, which stays.
    const int tab = tab_widget ? tab_widget->currentIndex() : -1;
    const bool was_filling = filling;
    {
        const QSignalBlocker quiet(tab_widget.data());
        display_individual(bwid);
        if (tab >= 0 && tab_widget->currentIndex() != tab)
            tab_widget->setCurrentIndex(tab);
    }
    filling = was_filling;
}

void bw_admin_page::save_button_slot()
{
    check_for_save(false);
}

void bw_admin_page::show_change_history_slot()
{
    const QString bwid = shown_bwid();
    if (current_index < 0 || bwid.isEmpty())
    {
        emit msg_display(page_spec.get_tag(frame.no_selection_key));
        return;
    }
    if (individual_change_history.code_table)
    {
        individual_change_history.set_value(
            QStringLiteral("</change>"),
            QStringLiteral("<change><in_username>")
                + page_spec.get_tag(QStringLiteral("individual_change_waiting_message"))
                + QStringLiteral("</in_username></change>"));
        individual_change_history.code_table->show();
    }
    emit call_to_connection_signal(QStringLiteral("<cmd>send_change_history</cmd><type>") + frame.history_type
                                       + QStringLiteral("</type><bwid>") + bwid + QStringLiteral("</bwid>"),
                                   frame.history_timeout);
}

int bw_admin_page::queued_position(const QString& bwid)
{
    if (bwid.isEmpty() || change_queue.isEmpty())
        return -1;
    queue_positions.follow(change_queue);
    const int position = queue_positions.find(change_queue, bwid);
    if (position >= 0 && change_queue.at(position).bwid == bwid)
        return position;
    for (int i = 0; i < change_queue.size(); ++i)
    {
        if (change_queue.at(i).bwid == bwid)
            return i;
    }
    return -1;
}

QString bw_admin_page::message_value(const QString& value)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString text = QString(value).replace(markup, QStringLiteral(" ")).simplified();
    if (text.size() > 80)
        text = text.left(79) + QChar(0x2026);
    return text;
}

void bw_admin_page::note_sent_changes(int timeout)
{
    for (const change_queue_entry& entry : change_queue)
    {
        if (entry.bwid.isEmpty())
            continue;
        QHash<QString, QString>& sent = sent_unconfirmed[entry.bwid];
        QHash<QString, QString>& bases = sent_bases[entry.bwid];
        for (const QString& key : queued_keys(entry))
        {
            sent.insert(key, entry.change_data.get_tag(key));
            if (entry.base_values.contains(key))
                bases.insert(key, entry.base_values.value(key));
            else
                bases.remove(key);
            QHash<QString, QString>& crossed = crossed_in_flight[entry.bwid];
            crossed.remove(key);
            for (auto inner = crossed.begin(); inner != crossed.end();)
                inner = inner.key().startsWith(key + QLatin1Char('.')) ? crossed.erase(inner) : std::next(inner);
        }
    }
    if (!sent_wait)
    {
        sent_wait = new QTimer(this);
        sent_wait->setSingleShot(true);
        connect(sent_wait, &QTimer::timeout, this, &bw_admin_page::save_not_echoed);
    }
    sent_wait->start(bw_time_scale::ms(timeout));
}

void bw_admin_page::save_not_echoed()
{
    // The server did not push back what was sent: it holds the values this
    // editor last had from it (a colleague's value held off the screen
    // meanwhile among them). The screen shows them again and the person is told.
    const QHash<QString, QHash<QString, QString>> unconfirmed = sent_unconfirmed;
    sent_unconfirmed.clear();
    sent_bases.clear();
    crossed_in_flight.clear();
    const QString shown = shown_bwid();
    for (auto record = unconfirmed.constBegin(); record != unconfirmed.constEnd(); ++record)
    {
        if (deleted_records.contains(record.key()))
            continue;
        QStringList keys = record->keys();
        keys.sort();
        for (const QString& key : qAsConst(keys))
        {
            // An edit typed since stays on screen and is sent with the next save.
            const int position = queued_position(record.key());
            const bool typed_since = position >= 0 && change_queue.at(position).change_list.contains(tag_text(key));
            const bool was_filling = filling;
            filling = true;
            // The found row showed the value sent: it shows the record as the server holds it.
            if (!typed_since)
                show_stored_found_cell(record.key(), key);
            filling = was_filling;
            if (record.key() != shown || shown.isEmpty())
            {
                note_change(record.key(), key, QString(), QStringLiteral("save_not_echoed_unshown_warning"));
                continue;
            }
            if (typed_since)
                continue;
            filling = true;
            show_stored_key(key);
            filling = was_filling;
            note_change(shown, key, shown_value(key), QStringLiteral("save_not_echoed_warning"));
        }
    }
    if (!unconfirmed.isEmpty())
        set_save_buttons_enabled(!read_only);
    // Told while the person stays on the record shown, whichever record it is about.
    if (!shown.isEmpty() && !kept_edit_notes.isEmpty())
        notice_bwid = shown;
    tell_kept_edits();
}

void bw_admin_page::keep_lost_saves()
{
    if (sent_wait)
        sent_wait->stop();
    // A page left on purpose was asked to save first: a queue still here met a lost line.
    // A read-only page's queue could never be sent.
    bool unsent = false;
    for (const change_queue_entry& entry : qAsConst(change_queue))
        unsent = unsent || (!read_only && !entry.bwid.isEmpty() && !entry.change_list.isEmpty());
    if (sent_unconfirmed.isEmpty() && !unsent && saved_in_session.isEmpty())
        return;
    // Saves lost on another connection, or by another user, are not this one's to resume.
    const QString owner = connection_name + QLatin1Char('\n') + logged_on_user.get_tag(QStringLiteral("bwid"));
    if (owner != lost_saves_owner)
    {
        lost_saves.clear();
        lost_names.clear();
    }
    lost_saves_owner = owner;
    saved_at_drop = saved_in_session;
    if (sent_unconfirmed.isEmpty() && !unsent)
        return;
    QStringList records = sent_unconfirmed.keys();
    records.sort();
    for (const QString& bwid : qAsConst(records))
    {
        if (deleted_records.contains(bwid))
            continue;
        const QString name = record_name(bwid);
        if (!name.isEmpty())
            lost_names.insert(bwid, name);
        const QHash<QString, QString>& sent = sent_unconfirmed[bwid];
        const QHash<QString, QString> bases = sent_bases.value(bwid);
        QStringList keys = sent.keys();
        keys.sort();
        for (const QString& key : qAsConst(keys))
        {
            lost_save& lost = lost_saves[bwid][key];
            lost.sent = sent.value(key);
            lost.base_known = bases.contains(key);
            lost.base = bases.value(key);
            note_change(bwid, key, lost.sent, QStringLiteral("save_unconfirmed_at_drop_warning"));
        }
    }
    for (const change_queue_entry& entry : qAsConst(change_queue))
    {
        if (!unsent || entry.bwid.isEmpty() || deleted_records.contains(entry.bwid))
            continue;
        const QString name = record_name(entry.bwid);
        if (!name.isEmpty())
            lost_names.insert(entry.bwid, name);
        for (const QString& key : queued_keys(entry))
        {
            if (!entry.change_list.contains(tag_text(key)))
                continue;
            lost_save& kept = lost_saves[entry.bwid][key];
            // Typed over a save on its way: the edit goes on from what that save sent.
            const bool over_sent = sent_unconfirmed.value(entry.bwid).contains(key);
            kept.unsent = !over_sent;
            kept.sent = entry.change_data.get_tag(key);
            if (!over_sent)
            {
                kept.base_known = entry.base_values.contains(key);
                kept.base = entry.base_values.value(key);
            }
            note_change(entry.bwid, key, kept.sent, QStringLiteral("unsent_kept_at_drop_warning"));
        }
    }
}

bool bw_admin_page::resume_saved_at_drop()
{
    const QHash<QString, QHash<QString, saved_change>> saved = saved_at_drop;
    saved_at_drop.clear();
    bool told = false;
    for (auto record = saved.constBegin(); record != saved.constEnd(); ++record)
    {
        const bw_tag_record stored(stored_record(record.key()));
        if (stored.data.isEmpty() || deleted_records.contains(record.key()))
            continue;
        for (auto change = record->constBegin(); change != record->constEnd(); ++change)
        {
            const QString held = stored.get_tag(change.key());
            // This person's later save of the key, caught by the drop: what
            // the server holds may be that save, which is no colleague's.
            // The lost save is compared on its own and, when stored, watched
            // from there on as going on from this one.
            if (own_lost_save_stored(record.key(), change.key(), stored))
            {
                if (!saved_in_session.value(record.key()).contains(change.key()))
                    saved_in_session[record.key()].insert(change.key(), change.value());
                continue;
            }
            if (bw_three_way_merge::lacks_change(change.key(), change->base, change->base_known, change->saved, held)
                || (change->last_known
                    && bw_three_way_merge::lacks_change(change.key(), change->last_base, true, change->saved, held)))
            {
                note_change(record.key(), change.key(), held, QStringLiteral("pushed_over_saved_warning"));
                told = true;
            }
            else if (!saved_in_session.value(record.key()).contains(change.key()))
                saved_in_session[record.key()].insert(change.key(), change.value());
        }
    }
    return told;
}

bool bw_admin_page::own_lost_save_stored(const QString& bwid, const QString& key, const bw_tag_record& stored) const
{
    const QHash<QString, lost_save> saves = lost_saves.value(bwid);
    for (auto save = saves.constBegin(); save != saves.constEnd(); ++save)
    {
        if (save.key() != key && !key.startsWith(save.key() + QLatin1Char('.')))
            continue;
        if (save->after_reconnect(stored.get_tag(save.key())) == lost_save::outcome::stored)
            return true;
    }
    return false;
}

void bw_admin_page::resume_lost_saves()
{
    if (read_only || lost_saves_owner != connection_name + QLatin1Char('\n') + logged_on_user.get_tag(QStringLiteral("bwid")))
        return;
    if (resume_saved_at_drop() && lost_saves.isEmpty())
    {
        tell_kept_edits();
        notice_bwid.clear();
    }
    if (lost_saves.isEmpty())
        return;
    const auto plain = [](const QString& text) { return QString(text).remove(QLatin1Char('\n')); };
    const QHash<QString, QHash<QString, lost_save>> lost = lost_saves;
    lost_saves.clear();
    QStringList records = lost.keys();
    records.sort();
    // The first record with a change the server does not hold is shown, with
    // its fields as the person left them, so that they read as not saved.
    QString to_show;
    for (const QString& bwid : qAsConst(records))
    {
        const bw_tag_record stored(stored_record(bwid));
        const QHash<QString, lost_save> saves = lost.value(bwid);
        for (auto save = saves.constBegin(); save != saves.constEnd() && to_show.isEmpty(); ++save)
        {
            if (!stored.data.isEmpty() && !deleted_records.contains(bwid)
                && plain(stored.get_tag(save.key())) != plain(save->sent))
                to_show = bwid;
        }
        if (!to_show.isEmpty())
            break;
    }
    if (!to_show.isEmpty() && shown_bwid().isEmpty() && change_queue.isEmpty())
        display_individual(to_show);
    for (const QString& bwid : qAsConst(records))
    {
        const bw_tag_record stored(stored_record(bwid));
        if (stored.data.isEmpty() || deleted_records.contains(bwid))
        {
            // Gone from the server meanwhile: nothing of it can be saved.
            record_deleted(bwid, name_of_record(bwid));
            continue;
        }
        QStringList keys = lost.value(bwid).keys();
        keys.sort();
        for (const QString& key : qAsConst(keys))
        {
            const lost_save& save = lost.value(bwid).value(key);
            const QString held = stored.get_tag(key);
            const lost_save::outcome found = save.after_reconnect(held);
            if (found == lost_save::outcome::still_unsent)
                continue;
            if (found == lost_save::outcome::stored)
            {
                // Stored before the line dropped: a later push without it is told.
                note_saved(bwid, key, saved_change{save.base, save.sent, save.base_known, QString(), false});
                note_change(bwid, key, held, QStringLiteral("save_stored_after_drop_warning"));
                continue;
            }
            bool created = false;
            change_queue_entry& entry = queue_entry_of(bwid, created);
            if (entry.change_list.contains(tag_text(key)))
                continue;
            entry.change_list += tag_text(key);
            entry.change_data.set_tag(key, save.sent);
            if (save.base_known)
                entry.base_values.insert(key, save.base);
            else
                entry.base_values.remove(key);
            // A colleague's save stored meanwhile meets it as a push meets any
            // unsent edit: merged where they touch different parts, else told.
            const bool told = save.base_known && plain(held) != plain(save.base) && keep_unsent_edit(bwid, key, held);
            // The entry may have moved or gone with the merge.
            const int position = queued_position(bwid);
            if (!told && position >= 0 && change_queue.at(position).change_list.contains(tag_text(key)))
                note_change(bwid, key, held,
                            save.unsent ? QStringLiteral("unsent_kept_after_drop_warning") : QStringLiteral("save_lost_unsent_warning"));
        }
    }
    const QString shown = shown_bwid();
    const int position = queued_position(shown);
    if (!shown.isEmpty() && position >= 0)
    {
        const bool was_filling = filling;
        filling = true;
        const QStringList keys = queued_keys(change_queue.at(position));
        for (const QString& key : keys)
            show_stored_key(key);
        filling = was_filling;
    }
    if (!change_queue.isEmpty())
        set_save_buttons_enabled(true);
    // Told until the person dismisses it, whichever record is shown.
    tell_kept_edits();
    notice_bwid.clear();
}

QString bw_admin_page::record_name(const QString&) const
{
    return QString();
}

QString bw_admin_page::name_of_record(const QString& bwid) const
{
    const QString name = record_name(bwid);
    return name.isEmpty() ? lost_names.value(bwid) : name;
}

void bw_admin_page::show_stored_key(const QString&)
{
}

void bw_admin_page::show_stored_found_cell(const QString&, const QString&)
{
}

bool bw_admin_page::held_for_sent_save(const QString& bwid, const QString& key, const QString& value)
{
    const auto record = sent_unconfirmed.find(bwid);
    if (record == sent_unconfirmed.end())
        return false;
    const auto plain = [](const QString& text) { return QString(text).remove(QLatin1Char('\n')); };
    const auto sent = record->find(key);
    if (sent == record->end())
    {
        // A colleague's save of one element inside a block this save sends
        // whole, stored before it: the block is about to replace it.
        for (auto block = record->constBegin(); block != record->constEnd(); ++block)
        {
            if (!key.startsWith(block.key() + QLatin1Char('.')))
                continue;
            if (plain(bw_tag_record(block.value()).get_tag(key.mid(block.key().size() + 1))) == plain(value))
                return false;
            crossed_in_flight[bwid].insert(key, value);
            return true;
        }
        return false;
    }
    // Line breaks are the layout of elements set into a block, not their value.
    if (sent.value() != value && QString(sent.value()).remove(QLatin1Char('\n')) != QString(value).remove(QLatin1Char('\n')))
    {
        // A colleague's save, stored before this one: this one is about to replace it.
        crossed_in_flight[bwid].insert(key, value);
        return true;
    }
    // The save's own value came back: later pushes of the key are newer saves.
    const QString saved = sent.value();
    record->erase(sent);
    if (record->isEmpty())
        sent_unconfirmed.erase(record);
    QHash<QString, QString> bases = sent_bases.value(bwid);
    const bool base_known = bases.contains(key);
    const QString base = bases.value(key);
    sent_bases[bwid].remove(key);
    auto crossed = crossed_in_flight.find(bwid);
    if (crossed != crossed_in_flight.end() && crossed->contains(key))
    {
        const QString theirs = crossed->take(key);
        // The colleague's change the save replaced, unseen by this person.
        if (bw_three_way_merge::lacks_change(key, base, base_known, theirs, saved))
            note_change(bwid, key, theirs, QStringLiteral("own_save_replaced_warning"));
    }
    if (crossed != crossed_in_flight.end())
    {
        // A colleague's change inside the block this save stored whole.
        const QString inside = key + QLatin1Char('.');
        QStringList inner;
        for (auto other = crossed->constBegin(); other != crossed->constEnd(); ++other)
        {
            if (other.key().startsWith(inside))
                inner.append(other.key());
        }
        inner.sort();
        for (const QString& element : qAsConst(inner))
        {
            const QString theirs = crossed->take(element);
            const QString path = element.mid(inside.size());
            if (bw_three_way_merge::lacks_change(element, bw_tag_record(base).get_tag(path), base_known, theirs,
                                                 bw_tag_record(saved).get_tag(path)))
                note_change(bwid, element, theirs, QStringLiteral("own_save_replaced_warning"));
        }
    }
    note_saved(bwid, key, saved_change{base, saved, base_known, QString(), false});
    // This save's block stands for what this person saved inside it before.
    const auto earlier = saved_in_session.find(bwid);
    for (auto inner = earlier->begin(); inner != earlier->end();)
        inner = inner.key().startsWith(key + QLatin1Char('.')) ? earlier->erase(inner) : std::next(inner);
    return false;
}

void bw_admin_page::note_saved(const QString& bwid, const QString& key, const saved_change& change)
{
    QHash<QString, saved_change>& record = saved_in_session[bwid];
    const auto earlier = record.constFind(key);
    const bool follows = earlier != record.constEnd() && earlier->base_known && change.base_known;
    const bool chained =
        follows && QString(earlier->saved).remove(QLatin1Char('\n')) == QString(change.base).remove(QLatin1Char('\n'));
    const bool lists = follows && bw_three_way_merge::is_list(key, earlier->base)
                       && bw_three_way_merge::is_list(key, earlier->saved)
                       && bw_three_way_merge::is_list(key, change.base) && bw_three_way_merge::is_list(key, change.saved)
                       && (!earlier->last_known || bw_three_way_merge::is_list(key, earlier->last_base));
    // A list saved again: over this person's earlier save, or over a
    // colleague's rows that still held its rows. Each row this person
    // changed in any of the saves stands in the base as it was before
    // their last change of it, so a later push that undoes any of them is
    // told, not only those of the first and the last save.
    if (lists && (chained || !bw_three_way_merge::lacks_change(key, earlier->base, true, earlier->saved, change.base)))
    {
        QStringList was, own, last, from, to;
        QString tag =
            bw_three_way_merge::read_lists(key, earlier->base, earlier->saved, change.base, was, own, from);
        QString other_tag;
        if (earlier->last_known)
            bw_three_way_merge::read_list(key, earlier->last_base, last, other_tag);
        bw_three_way_merge::read_list(key, change.saved, to, other_tag);
        tag = tag.isEmpty() ? other_tag : tag;
        QStringList rows;
        for (const QStringList* list : {&from, &to, &own, &was, &last})
        {
            for (const QString& row : *list)
            {
                if (!rows.contains(row))
                    rows.append(row);
            }
        }
        QStringList base;
        for (const QString& row : qAsConst(rows))
        {
            // An earlier change counts while the rows this save went on from still hold it.
            const bool changed_before = (was.contains(row) != own.contains(row)
                                         || (earlier->last_known && last.contains(row) != own.contains(row)))
                                        && from.contains(row) == own.contains(row);
            const bool changed = changed_before || from.contains(row) != to.contains(row);
            if (changed != to.contains(row))
                base.append(row);
        }
        record.insert(key,
                      saved_change{bw_three_way_merge::list_text(tag, base), change.saved, true, change.base, true});
    }
    // A save that went on from this person's earlier one keeps that one's
    // base: a later push is told when it drops the change of either.
    else if (chained)
        record.insert(key, saved_change{earlier->base, change.saved, true, change.base, true});
    else
        record.insert(key, change);
}

bool bw_admin_page::keep_unsent_edit(const QString& bwid, const QString& key, const QString& value)
{
    if (held_for_sent_save(bwid, key, value))
        return true;
    const auto saved_record = saved_in_session.find(bwid);
    if (saved_record != saved_in_session.end() && saved_record->contains(key))
    {
        // A colleague's later save took out what this person's save stored.
        const saved_change saved = saved_record->value(key);
        if (bw_three_way_merge::lacks_change(key, saved.base, saved.base_known, saved.saved, value)
            || (saved.last_known && bw_three_way_merge::lacks_change(key, saved.last_base, true, saved.saved, value)))
        {
            saved_record->remove(key);
            note_change(bwid, key, value, QStringLiteral("pushed_over_saved_warning"));
        }
    }
    if (saved_record != saved_in_session.end())
    {
        // A colleague's save of a whole block (a results rule removed sends
        // every rule) carries its own copy of what this person saved inside it.
        const QString inside = key + QLatin1Char('.');
        const bw_tag_record block(value);
        QStringList lost;
        for (auto saved = saved_record->constBegin(); saved != saved_record->constEnd(); ++saved)
        {
            if (!saved.key().startsWith(inside))
                continue;
            const QString part = block.get_tag(saved.key().mid(inside.size()));
            if (bw_three_way_merge::lacks_change(saved.key(), saved->base, saved->base_known, saved->saved, part)
                || (saved->last_known
                    && bw_three_way_merge::lacks_change(saved.key(), saved->last_base, true, saved->saved, part)))
                lost.append(saved.key());
        }
        lost.sort();
        for (const QString& inner : qAsConst(lost))
        {
            saved_record->remove(inner);
            note_change(bwid, inner, block.get_tag(inner.mid(inside.size())), QStringLiteral("pushed_over_saved_warning"));
        }
    }
    const int position = queued_position(bwid);
    if (position < 0 || key.isEmpty())
        return false;
    change_queue_entry& entry = change_queue[position];
    const QString inside = key + QLatin1Char('.');
    bool clash = false;
    bool touched = false;
    bool quietly_kept = false;
    // The key's base moves to the pushed value once the person is told of it.
    bool rebase = false;
    // Rows a colleague's save removed: the ids the pushed value still lists.
    QString own_list = row_list_element(key);
    const QString parent = key.section(QLatin1Char('.'), 0, -2);
    const bool list_of_parent = !parent.isEmpty() && row_list_element(parent) == key.section(QLatin1Char('.'), -1);
    QStringList pushed_rows;
    if (!own_list.isEmpty() && !value.contains(QLatin1Char('<') + own_list + QLatin1Char('>')))
        own_list.clear();
    if (!own_list.isEmpty())
        pushed_rows = bw_tag_record(value).get_tag(own_list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    else if (list_of_parent)
        pushed_rows = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList gone;
    for (const QString& queued : queued_keys(entry))
    {
        // Dropped with its block on the way.
        if (!entry.change_list.contains(tag_text(queued)))
            continue;
        if ((!own_list.isEmpty() && row_gone(entry, key, queued, pushed_rows))
            || (list_of_parent && row_gone(entry, parent, queued, pushed_rows)))
        {
            gone.append(queued);
            touched = true;
            continue;
        }
        const bool known = entry.base_values.contains(queued);
        const QString base = entry.base_values.value(queued);
        const QString edited = entry.change_data.get_tag(queued);
        if (queued == key)
        {
            touched = true;
            if (edited != value && known && bw_three_way_merge::is_list(key, base)
                && bw_three_way_merge::is_list(key, edited) && bw_three_way_merge::is_list(key, value))
            {
                // Both people's rows: this person's additions and removals laid over the pushed list.
                bool both_reordered = false;
                const QString merged = bw_three_way_merge::merge_list(key, base, edited, value, &both_reordered);
                // A merge never makes what the page would not let one person store:
                // this person's choice stays whole and is told.
                // Both people moved rows: this person's order stays and is told.
                if (!bw_three_way_merge::list_allowed(key, merged, merge_rules()) || both_reordered)
                    clash = true;
                else
                    entry.change_data.set_tag(key, merged);
                entry.base_values.insert(key, bw_three_way_merge::base_after_merge(key, base, edited, value));
            }
            // The echo of this person's own save, on its way when the edit was
            // made: the edit was made over it, and it is no news.
            else if (edited != value && known && base == value
                     && saved_in_session.value(bwid).value(key).saved == value)
                quietly_kept = true;
            // Only where both changed it: a choice this person queued that
            // matches what the server held is still theirs, kept and told.
            else if (edited != value && known && !bw_three_way_merge::same_value(base, value)
                     && !bw_three_way_merge::same_value(edited, base))
            {
                // Both people changed other parts of one block: each keeps its own.
                bool merged = false;
                const QString both = bw_three_way_merge::merge_value(key, base, edited, value, merged, merge_rules());
                if (merged)
                {
                    entry.change_data.set_tag(key, both);
                    entry.base_values.insert(key, value);
                }
                else
                    clash = true;
            }
            else if (edited != value)
                clash = true;
            // Told of the server's value, the person's edit now stands over it:
            // set back to it, the field has no change; kept otherwise, a save
            // of it is a change a later colleague's save can take out.
            rebase = clash && known
                     && !(bw_three_way_merge::is_list(key, base) && bw_three_way_merge::is_list(key, edited)
                          && bw_three_way_merge::is_list(key, value));
            // A queued value equal to the pushed one is no edit any more: the
            // server holds this person's change, and a later push without it is told.
            if (entry.change_data.get_tag(key) == value)
            {
                if (known && base != value)
                    note_saved(bwid, key, saved_change{base, value, true, QString(), false});
                drop_queued_tag(entry, key);
            }
        }
        else if (queued.startsWith(inside))
        {
            // The pushed element holds an edited one: a clash only where the server's
            // value of that one moved from what this person changed it from.
            touched = true;
            const QString theirs = bw_tag_record(value).get_tag(queued.mid(inside.size()));
            bool merged = known && theirs == base;
            if (known && !merged)
            {
                // Both changed it: merged where their changes meet in no part.
                const QString both =
                    bw_three_way_merge::merge_value(queued, base, edited, theirs, merged, merge_rules());
                if (merged)
                {
                    entry.change_data.set_tag(queued, both);
                    entry.base_values.insert(queued,
                                             bw_three_way_merge::base_after_merge(queued, base, edited, theirs));
                }
            }
            clash = clash || !merged;
        }
        else if (key.startsWith(queued + QLatin1Char('.')))
        {
            // The pushed element lies inside an edited one: it goes into the edit
            // where this person left it as it was.
            touched = true;
            const QString path = key.mid(queued.size() + 1);
            bw_tag_record block(edited);
            bw_tag_record before(base);
            bool merged = known && block.get_tag(path) == before.get_tag(path);
            QString part = value;
            if (known && !merged)
                part = bw_three_way_merge::merge_value(key, before.get_tag(path), block.get_tag(path), value, merged,
                                                       merge_rules());
            if (merged)
            {
                // A row this person took out stays out: no empty element of it is written.
                if (part != block.get_tag(path))
                    block.set_tag(path, part);
                before.set_tag(path, value);
                entry.change_data.set_tag(queued, block.data);
                entry.base_values.insert(queued, before.data);
            }
            else
                clash = true;
        }
    }
    for (const QString& queued : qAsConst(gone))
    {
        // Told while the row is still named as this person's screen showed it.
        const QString row_key = queued.section(QLatin1Char('.'), 0, queued.startsWith(inside) ? key.count(QLatin1Char('.')) + 1
                                                                                              : parent.count(QLatin1Char('.')) + 1);
        note_change(bwid, row_key, QString(), QStringLiteral("row_removed_under_edit_warning"));
        drop_queued_tag(entry, queued);
        entry.base_values.remove(queued);
    }
    if (!touched)
        return false;
    if (entry.change_list.isEmpty())
    {
        change_queue.removeAt(position);
        return false;
    }
    if (!clash)
        return quietly_kept && entry.change_list.contains(tag_text(key));
    note_kept_edit(bwid, key, value);
    const int kept = queued_position(bwid);
    if (rebase && kept >= 0 && change_queue.at(kept).change_list.contains(tag_text(key)))
        change_queue[kept].base_values.insert(key, value);
    return true;
}

bw_three_way_merge::list_rules bw_admin_page::merge_rules() const
{
    return {{QStringLiteral("any_account")}};
}

QString bw_admin_page::row_list_element(const QString&) const
{
    return QString();
}

bool bw_admin_page::row_gone(const change_queue_entry& entry, const QString& element, const QString& queued,
                             const QStringList& list) const
{
    const QString list_name = row_list_element(element);
    const QString inside = element + QLatin1Char('.');
    if (list_name.isEmpty() || !queued.startsWith(inside))
        return false;
    const QString row = queued.mid(inside.size()).section(QLatin1Char('.'), 0, 0);
    if (row.isEmpty() || row == list_name || list.contains(row))
        return false;
    // A row this person added is queued whole, and its place in the list is theirs to send.
    const QString whole = inside + row;
    return !(queued == whole || entry.change_list.contains(tag_text(whole)));
}

void bw_admin_page::note_change(const QString& bwid, const QString& key, const QString& value, const QString& text_key)
{
    const bw_form_control* control = view_control(key);
    const QString last = key.section(QLatin1Char('.'), -1);
    const bool secret = (last.endsWith(QLatin1String("password")) && !last.contains(QLatin1String("_block_")))
                        || (control && control->line_edit && control->line_edit->echoMode() != QLineEdit::Normal);
    const QScopedValueRollback<QString> about(noted_bwid, bwid);
    QString note = page_spec.get_tag(text_key);
    note.replace(QStringLiteral("__field__"), field_caption(key));
    if (note.contains(QLatin1String("__name__")))
        note.replace(QStringLiteral("__name__"), message_value(name_of_record(bwid)));
    // A password is never shown: the person is told it changed.
    note.replace(QStringLiteral("__value__"), secret ? page_spec.get_tag(QStringLiteral("pushed_value_hidden"))
                                                     : message_value(value_as_shown(key, value)));
    if (!kept_edit_notes.contains(note))
    {
        kept_edit_notes.append(note);
        kept_edit_fields.append(bwid + QLatin1Char('\n') + key + QLatin1Char('\n') + text_key);
    }
    notice_bwid = bwid;
}

void bw_admin_page::note_kept_edit(const QString& bwid, const QString& key, const QString& value)
{
    const bw_form_control* control = view_control(key);
    // A "..._block_..._password" tick says whether passwords are blocked: it holds none.
    const QString last = key.section(QLatin1Char('.'), -1);
    const bool secret = (last.endsWith(QLatin1String("password")) && !last.contains(QLatin1String("_block_")))
                        || (control && control->line_edit && control->line_edit->echoMode() != QLineEdit::Normal);
    const QScopedValueRollback<QString> about(noted_bwid, bwid);
    // A password is never shown: the person is told it changed.
    QString note = page_spec.get_tag(secret ? QStringLiteral("pushed_secret_over_unsent_warning")
                                            : QStringLiteral("pushed_over_unsent_warning"));
    note.replace(QStringLiteral("__field__"), field_caption(key));
    if (!secret)
        note.replace(QStringLiteral("__value__"), message_value(value_as_shown(key, value)));
    // A field pushed twice in one message is told once, with its last value.
    const QString field = bwid + QLatin1Char('\n') + key;
    const int told = kept_edit_fields.indexOf(field);
    if (told >= 0)
        kept_edit_notes[told] = note;
    else if (!kept_edit_notes.contains(note))
    {
        kept_edit_notes.append(note);
        kept_edit_fields.append(field);
    }
    notice_bwid = bwid;
}

bw_tag_record bw_admin_page::with_unsent_edits(const QString& bwid, const bw_tag_record& stored) const
{
    bw_tag_record shown(stored.data);
    if (bwid.isEmpty())
        return shown;
    const auto sent = sent_unconfirmed.constFind(bwid);
    if (sent != sent_unconfirmed.constEnd())
    {
        for (auto key = sent->constBegin(); key != sent->constEnd(); ++key)
            shown.set_tag(key.key(), key.value());
    }
    if (const change_queue_entry* entry = queued_entry(bwid))
    {
        for (const QString& key : queued_keys(*entry))
            shown.set_tag(key, entry->change_data.get_tag(key));
    }
    return shown;
}

QString bw_admin_page::unsent_value(const QString& bwid, const QString& key) const
{
    const change_queue_entry* entry = queued_entry(bwid);
    return entry && entry->change_list.contains(tag_text(key)) ? entry->change_data.get_tag(key) : QString();
}

const change_queue_entry* bw_admin_page::queued_entry(const QString& bwid) const
{
    if (bwid.isEmpty() || change_queue.isEmpty())
        return nullptr;
    // Every entry is appended through the index, and a removal changes the
    // count it follows: once followed, it finds each queued bwid.
    queue_positions.follow(change_queue);
    const int position = queue_positions.find(change_queue, bwid);
    return position < 0 ? nullptr : &change_queue.at(position);
}

void bw_admin_page::tell_kept_edits()
{
    if (kept_edit_notes.isEmpty())
        return;
    const QString text = kept_edit_notes.join(QLatin1Char('\n'));
    kept_edit_notes.clear();
    kept_edit_fields.clear();
    emit notice_display(text);
}

void bw_admin_page::record_deleted(const QString& bwid, const QString& name)
{
    if (bwid.isEmpty())
        return;
    deleted_records.insert(bwid);
    if (!name.isEmpty() && name != bwid)
        gone_names.insert(bwid, name);
    // A save on its way counts as changes made, as a queued one does.
    const bool on_its_way = sent_unconfirmed.contains(bwid);
    sent_unconfirmed.remove(bwid);
    sent_bases.remove(bwid);
    crossed_in_flight.remove(bwid);
    saved_in_session.remove(bwid);
    const int position = queued_position(bwid);
    const bool shown = bwid == shown_bwid();
    if (position >= 0)
        change_queue.removeAt(position);
    if (position < 0 && !shown)
        return;
    notice_bwid = bwid;
    // Changes are spoken of only when there were some.
    const QString key = position >= 0 || on_its_way ? QStringLiteral("deleted_on_server_warning")
                                                    : QStringLiteral("deleted_on_server_unchanged_warning");
    emit notice_display(page_spec.get_tag(key).replace(QStringLiteral("__name__"), message_value(name)));
    // Nothing of it is waiting: the save buttons stay usable for what is.
    set_save_buttons_enabled(!read_only);
}

void bw_admin_page::drop_found_row(const QString& bwid)
{
    const int row = found_row_of(bwid);
    if (row < 0)
        return;
    remove_all_cell_widgets();
    found_table->removeRow(row);
    set_found_number(qMax(0, found_count - 1));
}

void bw_admin_page::release_notice_if_left()
{
    if (notice_bwid.isEmpty() || notice_bwid == shown_bwid())
        return;
    notice_bwid.clear();
    emit notice_display(QString());
}

void bw_admin_page::show_queued_text_when_left(QLineEdit* edit, const QString& key)
{
    if (!edit)
        return;
    QPointer<QLineEdit> line = edit;
    QObject* self = this;
    connect(edit, &QLineEdit::editingFinished, this, [self, line, key] {
        // A page taking its widgets down loses the focus too: it is a page no more by then.
        auto* page = qobject_cast<bw_admin_page*>(self);
        if (!page || !line || page->filling)
            return;
        const QString sent = page->unsent_value(page->shown_bwid(), key);
        if (!sent.isEmpty())
            bw_form_control::show_as_sent(line, sent);
    });
}

const bw_form_control* bw_admin_page::view_control(const QString&) const
{
    return nullptr;
}

QStringList bw_admin_page::view_keys() const
{
    return QStringList();
}

QStringList bw_admin_page::view_inputs_without_key() const
{
    return QStringList();
}

QStringList bw_admin_page::named_keys() const
{
    return QStringList();
}

QString bw_admin_page::value_as_shown(const QString& key, const QString& value) const
{
    QStringList rows;
    QString tag;
    const bool list =
        bw_three_way_merge::read_list(key, value, rows, tag) && (!tag.isEmpty() || !value.contains(QLatin1Char('<')));
    const bw_form_control* control = view_control(key);
    if (control && control->combo_box)
    {
        const int index = control->combo_box->findData(value);
        if (index >= 0)
            return control->combo_box->itemText(index);
    }
    if (control && (control->check_box || control->radio_button || (control->group_box && control->group_box->isCheckable())))
    {
        const bool on = value == QLatin1String("1") || value == QLatin1String("yes") || value == QLatin1String("true");
        return page_spec.get_tag(on ? QStringLiteral("pushed_value_on") : QStringLiteral("pushed_value_off"));
    }
    if (control && control->time_edit)
    {
        const QTime time = QTime::fromString(value, QStringLiteral("HHmm"));
        if (time.isValid())
            return time.toString(control->time_edit->displayFormat());
    }
    if (control && control->date_edit)
    {
        // As the field shows it: in its own format, or the field's word for none.
        const QDate date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
        if (date.isValid() && date >= control->date_edit->minimumDate() && date <= control->date_edit->maximumDate())
            return date.toString(control->date_edit->displayFormat());
        const QString none = control->definition.get_tag(QStringLiteral("no_date_text"));
        return none.isEmpty() ? page_spec.get_tag(QStringLiteral("pushed_value_off")) : none;
    }
    if (list && control && control->list_table)
    {
        QStringList names;
        for (const QString& row : rows)
        {
            QString name = known_as(row, control);
            for (int r = 0; r < control->list_table->rowCount(); ++r)
            {
                const QTableWidgetItem* code = control->list_table->item(r, 0);
                const QTableWidgetItem* shown = control->list_table->item(r, 1);
                if (code && shown && code->text() == row)
                    name = shown->text();
            }
            names.append(name);
        }
        return names.join(QStringLiteral(", "));
    }
    if (list && !tag.isEmpty())
    {
        for (QString& row : rows)
            row = known_as(row, control);
        return rows.join(QStringLiteral(", "));
    }
    QStringList codes;
    QHash<QString, QString> flags;
    if (control && control->list_table && bw_three_way_merge::read_block(value, codes, flags))
    {
        // Ticks kept as one element a row: the rows ticked, by their names.
        QStringList names;
        for (int r = 0; r < control->list_table->rowCount(); ++r)
        {
            const QTableWidgetItem* code = control->list_table->item(r, 0);
            const QTableWidgetItem* shown = control->list_table->item(r, 1);
            if (code && shown && flags.value(code->text()).trimmed().toInt() != 0)
                names.append(shown->text());
        }
        return names.isEmpty() ? page_spec.get_tag(QStringLiteral("pushed_value_off")) : names.join(QStringLiteral(", "));
    }
    // A record deleted on the server, out of the lists: the name it had.
    return known_as(value, control);
}

QString bw_admin_page::control_caption(const bw_form_control& control)
{
    QString caption;
    if (control.label)
        caption = control.label->text();
    if (caption.trimmed().isEmpty() && control.check_box)
        caption = control.check_box->text();
    if (caption.trimmed().isEmpty() && control.radio_button)
        caption = control.radio_button->text();
    if (caption.trimmed().isEmpty() && control.group_box)
        caption = control.group_box->title();
    if (caption.trimmed().isEmpty())
        caption = control.definition.get_tag(QStringLiteral("list_label"));
    if (caption.trimmed().isEmpty() && control.spin_box)
    {
        // A number standing in a box is known by the box and its unit.
        const QGroupBox* box = nullptr;
        for (QWidget* up = control.spin_box->parentWidget(); up && !box; up = up->parentWidget())
            box = qobject_cast<QGroupBox*>(up);
        const QString unit = control.spin_box->suffix().trimmed();
        if (box && !box->title().trimmed().isEmpty())
            caption = unit.isEmpty() ? box->title() : box->title() + QStringLiteral(" (") + unit + QLatin1Char(')');
    }
    // A shortcut's mark is no part of the name.
    caption.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return caption.simplified();
}

QString bw_admin_page::field_caption(const QString& key) const
{
    if (const bw_form_control* control = view_control(key))
    {
        const QString own = control_caption(*control);
        if (!own.isEmpty())
            return own;
    }
    QString caption = page_spec.get_tag(QStringLiteral("individual_") + key + QStringLiteral(".label")).simplified();
    // A list of ticks is titled above its rows.
    if (caption.isEmpty())
        caption = page_spec.get_tag(QStringLiteral("individual_") + key + QStringLiteral("_box.list_label")).simplified();
    return caption.isEmpty() ? key : caption;
}

bool bw_admin_page::plain_key(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$"));
    return key.size() <= 200 && plain.match(key).hasMatch();
}

void bw_admin_page::drop_values_held(change_queue_entry& entry, const bw_tag_record& stored)
{
    const auto sent = sent_unconfirmed.constFind(entry.bwid);
    for (const QString& key : queued_keys(entry))
    {
        const bool in_flight = sent != sent_unconfirmed.constEnd() && sent->contains(key);
        if (entry.change_data.get_tag(key) == (in_flight ? sent->value(key) : stored.get_tag(key)))
            drop_queued_tag(entry, key);
    }
}

QStringList bw_admin_page::queued_keys(const change_queue_entry& entry)
{
    const bw_tag_record list(entry.change_list);
    QStringList keys;
    int position = 0;
    for (int n = 0; n < 500; ++n)
    {
        const QString key = list.read_tag_at(QStringLiteral("tag"), position);
        if (key.isEmpty())
            break;
        keys.append(key);
    }
    return keys;
}
