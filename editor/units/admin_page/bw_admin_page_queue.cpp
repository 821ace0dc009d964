// The frame's change queue: recording, withdrawing and sending changes, and the change history.
#include "bw_admin_page.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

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
    if (filling || read_only || key.isEmpty())
        return;
    bool created = false;
    change_queue_entry& entry = queue_entry_of(bwid, created);
    const QString tag = tag_text(key);
    if (!entry.change_list.contains(tag))
        entry.change_list += tag;
    entry.change_data.set_tag(key, value);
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
    if (value == shown_value(key))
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
        }
        else
            answered_yes = true;
    }

    bool sent = false;
    if (!change_queue.isEmpty())
    {
        sending_changes();
        write_change_command(command_buffer);
        // The personal database echoes inside the emit: the queue is empty by then.
        change_queue.clear();
        emit call_to_connection_signal(command_buffer, 20000);
        sent = true;
    }
    return finish_save(sent, ask && !answered_yes);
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

namespace
{
// A value as the message shows it: the text of its elements, not their
// markup, and not more than a line.
QString message_value(const QString& value)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString text = QString(value).replace(markup, QStringLiteral(" ")).simplified();
    if (text.size() > 80)
        text = text.left(79) + QChar(0x2026);
    return text;
}
} // namespace

bool bw_admin_page::keep_unsent_edit(const QString& bwid, const QString& key, const QString& value)
{
    const int position = queued_position(bwid);
    if (position < 0 || key.isEmpty())
        return false;
    change_queue_entry& entry = change_queue[position];
    const QString inside = key + QLatin1Char('.');
    bool same_key = false;
    bool nested = false;
    for (const QString& queued : queued_keys(entry))
    {
        if (queued == key)
            same_key = true;
        else if (queued.startsWith(inside) || key.startsWith(queued + QLatin1Char('.')))
            nested = true;
    }
    if (!same_key && !nested)
        return false;
    if (same_key && !nested && entry.change_data.get_tag(key) == value)
    {
        if (drop_queued_tag(entry, key))
            change_queue.removeAt(position);
        return false;
    }
    const QString note = page_spec.get_tag(QStringLiteral("pushed_over_unsent_warning"))
                             .replace(QStringLiteral("__field__"), field_caption(key))
                             .replace(QStringLiteral("__value__"), message_value(value));
    if (!kept_edit_notes.contains(note))
        kept_edit_notes.append(note);
    return true;
}

bw_tag_record bw_admin_page::with_unsent_edits(const QString& bwid, const bw_tag_record& stored) const
{
    bw_tag_record shown(stored.data);
    if (bwid.isEmpty())
        return shown;
    for (const change_queue_entry& entry : change_queue)
    {
        if (entry.bwid != bwid)
            continue;
        for (const QString& key : queued_keys(entry))
            shown.set_tag(key, entry.change_data.get_tag(key));
        break;
    }
    return shown;
}

void bw_admin_page::tell_kept_edits()
{
    if (kept_edit_notes.isEmpty())
        return;
    const QString text = kept_edit_notes.join(QLatin1Char('\n'));
    kept_edit_notes.clear();
    emit msg_display(text);
}

QString bw_admin_page::field_caption(const QString& key) const
{
    const QString caption =
        page_spec.get_tag(QStringLiteral("individual_") + key + QStringLiteral(".label")).simplified();
    return caption.isEmpty() ? key : caption;
}

bool bw_admin_page::plain_key(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.\\-]*$"));
    return key.size() <= 200 && plain.match(key).hasMatch();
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
