// Reading replies: assembling chunks, cutting messages, deciphering them and
// acting on each reply type.

#include "bw_connect.h"

#include "bw_table.h"
#include "bw_wire.h"

#include <QDir>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>
#include <QVector>

namespace
{
// Storage a connection keeps between replies.
const int kept_buffer_bytes = 64 * 1024 * 1024;
// The message box shows at most 2000 characters of a text; a server's
// explanation is cut to that before it is copied into one.
const int shown_explanation_length = 2000;

QString explanation_of(const bw_tag_record& reply)
{
    const QString& text = reply.data;
    const QString open = QStringLiteral("<explanation>");
    const int start = text.indexOf(open);
    if (start < 0)
        return QString();
    const int end = text.indexOf(QStringLiteral("</explanation>"), start + open.size());
    if (end < 0)
        return QString();
    return text.mid(start + open.size(), qMin(end - start - open.size(), shown_explanation_length));
}

int explanation_length(const bw_tag_record& reply)
{
    const QString& text = reply.data;
    const QString open = QStringLiteral("<explanation>");
    const int start = text.indexOf(open);
    const int end = start < 0 ? -1 : text.indexOf(QStringLiteral("</explanation>"), start + open.size());
    return end < 0 ? 0 : end - start - open.size();
}

// The type the pages receive for the reply types that only carry data.
QString page_type_for(int reply_type)
{
    switch (reply_type)
    {
    case reply_db_change_data: return QStringLiteral("change_history_data");
    case reply_db_user_activity_data: return QStringLiteral("user_activity_data");
    case reply_db_users_created: return QStringLiteral("new_users_feedback");
    case reply_db_user_groups_created: return QStringLiteral("new_user_groups_feedback");
    case reply_db_accounts_created: return QStringLiteral("new_accounts_feedback");
    case reply_db_content_created: return QStringLiteral("new_content_feedback");
    case reply_db_individual_results: return QStringLiteral("individual_results");
    case reply_new_preview_feedback: return QStringLiteral("new_preview_feedback");
    case reply_new_version_feedback: return QStringLiteral("new_version_feedback");
    case reply_live_result_summary_update: return QStringLiteral("live_result_summary_update");
    case reply_db_user_pause: return QStringLiteral("db_user_pause");
    case reply_db_force_pause_ruid: return QStringLiteral("db_force_pause");
    case reply_db_force_finish_ruid: return QStringLiteral("db_force_finish");
    case reply_db_user_log_on: return QStringLiteral("db_user_log_on");
    case reply_db_user_log_off: return QStringLiteral("db_user_log_off");
    case reply_db_amend_result: return QStringLiteral("db_amend_result");
    case reply_db_cancel_resurrect_result: return QStringLiteral("db_cancel_resurrect_result");
    case reply_ed_log_request: return QStringLiteral("log_files");
    case reply_ed_report_request: return QStringLiteral("report_file");
    default: return QString();
    }
}
}

void bw_connect::socket_read()
{
    const socket_handler_scope running(this);
    if (guard_local("socket_read"))
        return;
    if (state == deleted || state == disconnected_for_quit || !socket)
        return;
    process_reply_chunk(socket->readAll());
}

void bw_connect::process_reply_chunk(const QByteArray& chunk)
{
    if (guard_local("socket_read"))
        return;
    if (state == deleted || state == disconnected_for_quit)
        return;

    // A buffer emptied elsewhere (a change of state) is searched from its start.
    if (end_marker_scan > reply_buffer.size())
        end_marker_scan = 0;
    if (html_scan > reply_buffer.size())
        html_scan = 0;
    const bool reply_begins = reply_buffer.isEmpty();
    if (reply_begins)
    {
        reply_window_short = false;
        reply_bytes_since_pause = 0;
        reply_long_pause_taken = false;
    }
    else if (!chunk.isEmpty() && reply_timer && reply_watched && (state == connected || state == checking_connection))
    {
        if (silence_paused_window())
            resume_reply_window();
        else if (reply_window_short)
        {
            // Its window ended short and the silence was no pause: a trickle.
            end_slow_reply();
            return;
        }
    }
    reply_buffer.append(chunk);
    reply_window_bytes += chunk.size();
    reply_bytes_since_pause += chunk.size();
    if (call_timer)
        call_timer->stop();
    drop_blank_buffer();

    if (reply_buffer.size() > reply_buffer_limit())
    {
        log_line(QStringLiteral("Reply larger than the connection accepts, bytes held: ")
                 + QString::number(reply_buffer.size()));
        reply_buffer.clear();
        end_marker_scan = 0;
        html_scan = 0;
        stop_visible_timer();
        if (activity_timer)
            activity_timer->stop();
        user_type = 0;
        change_state(disconnected);
        emit warning_message(warning_text(QStringLiteral("reply_too_large_warning")));
        return;
    }

    if (state == checking_connection)
    {
        state = connected;
        stop_visible_timer();
        start_timer(activity_timer, 60000);
        status_text = string_for(QStringLiteral("connected_label"));
        emit connection_changed(state, array_position);
        emit connection_update();
    }

    if (state == connecting)
    {
        if (bw_wire::find_in(reply_buffer, bw_wire::html_end(), html_scan - (bw_wire::html_end().size() - 1)) >= 0)
        {
            // A proxy or web server answered with a page instead of a reply.
            const QString page = bw_tag_record::utf8_text(reply_buffer);
            QString text = page;
            const int p = page.indexOf(QLatin1String("<p>"));
            if (p >= 0)
            {
                text = page.mid(p + 3);
                const int end = text.lastIndexOf(QLatin1String("</p>"));
                text = end >= 0 ? text.left(end) : QString();
            }
            if (text.isEmpty())
                text = page;
            stop_visible_timer();
            if (activity_timer)
                activity_timer->stop();
            change_state(disconnected);
            emit warning_message(connection_record.get_tag(QStringLiteral("connection_name"))
                                 + QStringLiteral(" - ") + text);
            return;
        }
        html_scan = reply_buffer.size();
    }

    // Only bytes not searched before can hold an end marker.
    QVector<int> markers;
    for (int at = bw_wire::find_in(reply_buffer, bw_wire::end_marker(), end_marker_scan - (bw_wire::end_marker().size() - 1)); at >= 0;
         at = bw_wire::find_in(reply_buffer, bw_wire::end_marker(), at + bw_wire::end_marker().size()))
        markers.append(at);
    if (markers.isEmpty())
    {
        end_marker_scan = reply_buffer.size();
        watch_unfinished_reply(reply_begins);
        return;
    }

    // Everything up to the last end marker is complete; the rest waits.
    const int complete_end = markers.last() + bw_wire::end_marker().size();
    QByteArray complete;
    complete.swap(reply_buffer);
    reply_buffer = complete.mid(complete_end);
    end_marker_scan = reply_buffer.size();
    html_scan = 0;
    drop_blank_buffer();

    // The bw_msg values of each piece between end markers; what follows the
    // last complete value of a piece is dropped with the piece.
    QList<QPair<int, int>> values;
    int p = 0;
    for (const int m : qAsConst(markers))
    {
        int q = p;
        for (;;)
        {
            const int open = bw_wire::find_in(complete, bw_wire::msg_open(), q, m);
            if (open < 0)
                break;
            const int close = bw_wire::find_in(complete, bw_wire::msg_close(), q, m);
            if (close < open + bw_wire::msg_open().size())
                break;
            values.append(qMakePair(open + bw_wire::msg_open().size(), close - open - bw_wire::msg_open().size()));
            q = close + bw_wire::msg_close().size();
        }
        p = m + bw_wire::end_marker().size();
    }

    QPointer<bw_connect> alive(this);
    for (const auto& v : qAsConst(values))
    {
        if (!alive)
            return;
        const bool go_on = handle_value(QByteArray::fromRawData(complete.constData() + v.first, v.second));
        if (alive)
            reply_message_handled();
        if (!go_on)
            break;
    }
    if (!alive)
        return;
    // What follows the last end marker is the start of the next reply: once
    // the replies before it have been taken, it is known whether a request
    // of ours still waits for it.
    watch_unfinished_reply(true);

    // Download packs come one after another: the next reply fills the same
    // storage instead of faulting in fresh pages, up to a bound.
    if (alive && complete.capacity() <= kept_buffer_bytes && complete.capacity() > reply_buffer.capacity())
    {
        complete.reserve(complete.capacity());
        complete.resize(0);
        complete.append(reply_buffer);
        reply_buffer.swap(complete);
    }
}

void bw_connect::reply_message_handled()
{
}

// A line end a server writes after an end marker begins no reply: kept, it
// would be watched as a reply that never comes, and the link cut as lost
// while the server's pushes come and go.
void bw_connect::drop_blank_buffer()
{
    for (const char ch : qAsConst(reply_buffer))
        if (ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t')
            return;
    reply_buffer.clear();
    end_marker_scan = 0;
    html_scan = 0;
}

// A reply still unfinished keeps the call timer running, so a stall in its
// middle is noticed, and must bring a few kilobytes in every window of the
// call's time-out, so a server trickling bytes cannot hold the connection open.
void bw_connect::watch_unfinished_reply(bool reply_begins)
{
    // Bytes that came with nothing of ours waiting are no answer late: they
    // run no call timer and no window, until a request is sent.
    if (reply_begins)
        reply_watched = false;
    if (!reply_buffer.isEmpty() && !reply_watched && request_waits())
    {
        reply_watched = true;
        reply_begins = true;
    }
    if (reply_buffer.isEmpty() || !reply_watched)
    {
        if (reply_timer)
            reply_timer->stop();
        reply_window_bytes = 0;
        reply_bytes_since_pause = 0;
        reply_window_short = false;
        if (reply_buffer.isEmpty())
            reply_watched = false;
        return;
    }
    if (!call_timer || call_timer->interval() <= 0)
        return;
    call_timer->start();
    if (!reply_timer)
        return;
    if (reply_begins || (!reply_timer->isActive() && !reply_window_short))
    {
        reply_clock.start();
        reply_window_bytes = reply_buffer.size();
        reply_bytes_since_pause = reply_buffer.size();
        reply_window_short = false;
        start_reply_window(call_timer->interval());
    }
    reply_last_byte = reply_clock.elapsed();
    reply_last_byte_time = current_time();
}

void bw_connect::start_reply_window(qint64 milliseconds)
{
    reply_window_length = milliseconds;
    reply_window_end = reply_clock.elapsed() + milliseconds;
    reply_timer->start(int(milliseconds));
}

// A silence longer than a quarter of the time-out, after a few kilobytes since
// the reply began or since the last such pause, is a pause of a live reply
// (a busy server, a slow disk): it belongs to no window, and only the checking
// state bounds it. So is the first silence of a reply that reaches the
// time-out, whatever came before it. Any other silence counts toward the
// window, so a server that sends a little after each silence is cut like any
// trickle.
bool bw_connect::silence_paused_window() const
{
    if (reply_window_length <= 0)
        return false;
    const qint64 silence = reply_clock.elapsed() - reply_last_byte;
    if (reply_bytes_since_pause >= min_reply_window_bytes)
        return silence > reply_window_length / 4;
    return !reply_long_pause_taken && silence >= reply_window_length;
}

// The bytes are back after a pause: the window goes on for what it had left
// at the last byte before it (a window begun during the pause, all of it).
void bw_connect::resume_reply_window()
{
    const qint64 window_start = reply_window_end - reply_window_length;
    const qint64 left =
        qBound<qint64>(0, reply_window_end - qMax(reply_last_byte, window_start), reply_window_length);
    reply_window_short = false;
    reply_long_pause_taken = reply_long_pause_taken || reply_bytes_since_pause < min_reply_window_bytes;
    reply_bytes_since_pause = 0;
    reply_window_end = reply_clock.elapsed() + left;
    reply_timer->start(int(qMax<qint64>(1, left)));
}

void bw_connect::reply_timer_slot()
{
    if (guard_local("reply_timer_slot"))
        return;
    if (reply_buffer.isEmpty() || (state != connected && state != checking_connection))
        return;
    if (reply_window_bytes >= min_reply_window_bytes)
    {
        // Live: the next window counts afresh.
        reply_window_bytes = 0;
        if (call_timer && call_timer->interval() > 0)
            start_reply_window(call_timer->interval());
        return;
    }
    // Short: the reply ends at its next byte, unless what passes until then is a pause.
    reply_window_short = true;
}

void bw_connect::end_slow_reply()
{
    log_line(QStringLiteral("A reply brought only %1 bytes in a window of its call's time-out, bytes held: %2")
                 .arg(reply_window_bytes)
                 .arg(reply_buffer.size()));
    reply_buffer.clear();
    reply_window_bytes = 0;
    reply_bytes_since_pause = 0;
    reply_window_short = false;
    if (reply_timer)
        reply_timer->stop();
    end_marker_scan = 0;
    stop_visible_timer();
    user_type = 0;
    change_state(disconnected);
    emit warning_message(warning_text(QStringLiteral("lost_contact_warning"), QStringLiteral(" ")));
}

// Deciphers one message and acts on it; false when the rest of the reply must
// not be read (the log-on was ended for a protocol fault).
bool bw_connect::handle_value(const QByteArray& value)
{
    if (!encryption_on)
        return handle_message_bytes(value, 0, value.size());
    if (keys_held)
    {
        const QByteArray plain = cipher.decrypt(value, session_key_a, session_key_b);
        int begin = 0;
        int end = 0;
        bw_wire::element_range(plain, 0, plain.size(), bw_wire::msg_open(), bw_wire::msg_close(), &begin, &end);
        return handle_message_bytes(plain, begin, end);
    }

    // Until the log-on reply has given the session keys every message comes
    // under the default keys; a message pushed before that reply never ends
    // the wait for them. Keys found elsewhere are taken out unread.
    bw_tag_record message(bw_tag_record(cipher.decrypt_text(value)).get_tag(QStringLiteral("bw_msg")));
    const QString a = message.take_tag(QStringLiteral("qqverk"));
    const QString b = message.take_tag(QStringLiteral("qqhozk"));
    const QString command = message.take_tag(QStringLiteral("cmd"));
    if (reply_type_of(command) == reply_log_on_successful && state == connecting)
    {
        // A key that is missing, unreadable or not 50 to 1999 bytes long gives
        // way to the default key, on the server's side as on ours: the session
        // goes on under the keys its log-on already used, never weaker.
        const auto key_of = [this](const QString& text) {
            return text.isEmpty() ? QByteArray() : cipher.key_from_hex(cipher.decrypt(text.toUtf8()));
        };
        const QByteArray key_a = key_of(a);
        const QByteArray key_b = key_of(b);
        const auto key_fits = [](const QByteArray& key) { return key.size() >= 50 && key.size() <= 1999; };
        if (!key_fits(key_a) || !key_fits(key_b))
            log_line(QStringLiteral("Log-on reply without usable session keys (key A of %1 bytes, key B of %2); the "
                                    "session runs under the default keys in their place.")
                         .arg(key_a.size())
                         .arg(key_b.size()));
        session_key_a = key_fits(key_a) ? key_a : cipher.default_key1;
        session_key_b = key_fits(key_b) ? key_b : cipher.default_key2;
        keys_held = true;
    }
    return handle_message(command, std::move(message.data));
}

// The message text of bytes[begin, end): its command taken out, the rest
// decoded once (replies can be tens of megabytes).
bool bw_connect::handle_message_bytes(const QByteArray& bytes, int begin, int end)
{
    int value_begin = 0;
    int value_end = 0;
    int element_begin = 0;
    int element_end = 0;
    if (!bw_wire::element_range(bytes, begin, end, bw_wire::cmd_open(), bw_wire::cmd_close(), &value_begin, &value_end, &element_begin, &element_end))
        return handle_message(QString(), bw_tag_record::utf8_text(bytes.constData() + begin, end - begin));
    const QString command = bw_tag_record::utf8_text(bytes.constData() + value_begin, value_end - value_begin);
    const int type = reply_type_of(command);
    if (type == reply_sync_update || type == reply_data_package)
    {
        // A pack is read from the bytes: a text copy would hold the reply twice more.
        line_request_answered(type);
        pack_reply(type, bytes, begin, end);
        reply_deadline = current_time().addSecs(300);
        note_echoes();
        return true;
    }
    QString text;
    if (element_begin > begin)
        text = bw_tag_record::utf8_text(bytes.constData() + begin, element_begin - begin)
               + bw_tag_record::utf8_text(bytes.constData() + element_end, end - element_end);
    else
        text = bw_tag_record::utf8_text(bytes.constData() + element_end, end - element_end);
    return handle_message(command, std::move(text));
}

bool bw_connect::handle_message(const QString& command, QString text)
{
    bw_tag_record reply(std::move(text));
    const int type = reply_type_of(command);
    bool refresh = true;
    const bool answered_no_save = line_request_answered(type);

    switch (type)
    {
    case reply_unknown:
        refresh = false;
        if (reply_deadline.isValid() && reply_deadline < current_time())
        {
            user_type = 0;
            change_state(disconnected);
            emit warning_message(warning_text(QStringLiteral("machine_asleep_warning")));
        }
        break;
    case reply_host_not_found:
    case reply_log_off_accepted:
    case reply_logged_on_elsewhere:
        refresh = false;
        forced_log_off(type);
        break;
    case reply_log_on_successful:
        refresh = false;
        // Only the answer to this log-on: taken in any other state it would
        // undo a log-off (for quit or delete too) and stop its fallback.
        if (state != connecting)
        {
            log_line(QStringLiteral("Reply ignored outside a log-on: ") + command);
            break;
        }
        log_on_reply(reply);
        break;
    case reply_log_on_failed_account_inactive:
    case reply_log_on_failed_user_inactive:
    case reply_log_on_failed:
    case reply_log_on_failed_too_low:
    case reply_log_on_failed_too_many_users:
    {
        // Every refusal but "too many users" asks the user for other details.
        static const QHash<int, QString> warning_of{
            {reply_log_on_failed_account_inactive, QStringLiteral("account_inactive_warning")},
            {reply_log_on_failed_user_inactive, QStringLiteral("user_account_inactive")},
            {reply_log_on_failed, QStringLiteral("username_not_recognized_warning")},
            {reply_log_on_failed_too_low, QStringLiteral("log_on_too_low_warning")},
            {reply_log_on_failed_too_many_users, QStringLiteral("log_on_too_many_users_warning")}};
        refresh = false;
        refuse_log_on(warning_of.value(type), type != reply_log_on_failed_too_many_users);
        break;
    }
    case reply_stay_alive_acknowleged:
        take_reply_of({asked_kind::stay_alive});
        break;
    case reply_command_received:
        break;
    case reply_sync_update:
        sync_update_reply(reply);
        break;
    case reply_sync_missing_data:
        sync_missing_data_reply(reply);
        break;
    case reply_sync_request_being_prepared:
        sync_request_being_prepared_reply(reply);
        break;
    case reply_download_packets_available:
        download_packets_available_reply(reply);
        break;
    case reply_data_package:
        data_package_reply(reply);
        break;
    case reply_ed_content_download:
        content_download_reply(reply);
        break;
    case reply_live_result_summary_update:
    case reply_db_user_pause:
    case reply_db_force_pause_ruid:
    case reply_db_force_finish_ruid:
    case reply_db_user_log_on:
    case reply_db_user_log_off:
        refresh = false;
        emit data_available_signal(page_type_for(type), reply.data);
        break;
    case reply_status_information:
        status_information_text = reply.data;
        emit data_available_signal(QStringLiteral("status_information"), reply.data);
        break;
    case reply_part_received:
        refresh = false;
        part_received_reply(reply);
        break;
    case reply_db_warning:
        emit warning_message(string_for(QStringLiteral("warning_label")) + QLatin1Char(' ')
                             + explanation_of(reply) + QStringLiteral(" - ")
                             + connection_record.get_tag(QStringLiteral("address")));
        if (reply.get_tag(QStringLiteral("notify")) == QLatin1String("users"))
            emit data_change_signal({QStringLiteral("users")}, QStringList());
        break;
    case reply_error:
    {
        const QString explanation = explanation_of(reply);
        const QString error = string_for(QStringLiteral("error_label")) + QLatin1Char(' ') + explanation
                              + QStringLiteral(" - ") + connection_record.get_tag(QStringLiteral("address"));
        // The explanation is the server's text: only its length is logged.
        const QString logged = QStringLiteral("Server error reply%1, explanation of %2 characters.")
                                   .arg(synchronising ? QStringLiteral(" during a download") : QString())
                                   .arg(explanation_length(reply));
        // Replies come in the order of the requests: the error answers the
        // oldest request waiting. A refused missing_sync_data is made again
        // after a pause, and a refused stay_alive is no download's failure;
        // the person sees the server's text either way.
        if (missing_request_refused())
        {
            log_line(logged);
            emit warning_message(error);
            break;
        }
        // A page's save refused is no download's failure either.
        asked_request refused;
        const bool told_apart = answered_no_save
                                && take_first_reply({asked_kind::stay_alive, asked_kind::pack, asked_kind::download},
                                                    &refused);
        if (synchronising && answered_no_save && !(told_apart && refused.kind == asked_kind::stay_alive))
            fail_download(logged, error);
        else
        {
            log_line(logged);
            emit warning_message(error);
        }
        break;
    }
    default:
        // 14 to 22, 30, 31, 33, 34: data for the pages.
        emit data_available_signal(page_type_for(type), reply.data);
        break;
    }

    if (refresh)
        reply_deadline = current_time().addSecs(300);
    note_echoes();
    return true;
}

void bw_connect::forced_log_off(int reply_type)
{
    user_details.data.clear();
    user_type = 0;
    if (state == disconnecting_for_quit)
    {
        end_connection();
        change_state(disconnected_for_quit);
    }
    else if (state == disconnecting)
    {
        end_connection();
        change_state(disconnected);
    }
    else if (state == disconnecting_for_delete)
    {
        end_connection();
        change_state(deleted);
    }
    else
    {
        // A log-off nobody asked for.
        state = disconnecting;
        emit connection_update();
        end_connection();
        change_state(disconnected);
        if (reply_type == reply_logged_on_elsewhere)
            emit warning_message(connection_record.get_tag(QStringLiteral("connection_name"))
                                 + QStringLiteral(" - ") + string_for(QStringLiteral("logged_on_elsewhere")));
        else if (reply_type == reply_host_not_found)
            emit warning_message(connection_record.get_tag(QStringLiteral("connection_name"))
                                 + QStringLiteral(" - ") + string_for(QStringLiteral("host_not_found")));
        else
            log_line(QStringLiteral("A log off accepted command was received from the server. A log off had not been requested."));
    }
    if (activity_timer)
        activity_timer->stop();
}

void bw_connect::refuse_log_on(const QString& warning_key, bool ask_details)
{
    stop_visible_timer();
    if (activity_timer)
        activity_timer->stop();
    change_state(disconnected);
    if (ask_details)
        emit need_log_on_details(array_position);
    emit warning_message(warning_text(warning_key));
}

void bw_connect::end_log_on_with_warning()
{
    stop_visible_timer();
    if (activity_timer)
        activity_timer->stop();
    user_type = 0;
    change_state(disconnected);
    emit warning_message(warning_text(QStringLiteral("log_on_reply_invalid_warning")));
}

void bw_connect::content_download_reply(const bw_tag_record& reply)
{
    // Whatever is refused here, the user who asked for the version is told
    // rather than left waiting for it.
    const auto refuse = [this](const QString& log_text) {
        log_line(log_text);
        emit warning_message(warning_text(QStringLiteral("version_download_failed_warning")));
    };
    const QString folder = reply.get_tag(QStringLiteral("client_db_path"));
    const QString name = reply.get_tag(QStringLiteral("ctnt_file"));
    if (folder.isEmpty() || !content_download_folders.contains(folder) || !bw_wire::version_file_name(name))
    {
        refuse(QStringLiteral("download for content version failed."));
        return;
    }
    const QString content_folder = folder + QStringLiteral("bwcontent/");
    const QString path = content_folder + name + QStringLiteral(".bwef");
    const QByteArray package = reply.get_tag(QStringLiteral("package")).toUtf8();
    if (package.size() > version_file_limit())
    {
        refuse(QStringLiteral("download for content version failed. The version file of %1 bytes is over the "
                              "limit of %2.")
                   .arg(package.size())
                   .arg(version_file_limit()));
        return;
    }
    if (!bw_tag_record::write_file_atomically(path, package, true))
    {
        if (!bw_tag_record::make_folder(content_folder, true))
        {
            refuse(QStringLiteral("download for content version failed. Its folder could not be made."));
            return;
        }
        if (!bw_tag_record::write_file_atomically(path, package, true))
        {
            refuse(QStringLiteral("download for content version failed."));
            return;
        }
    }
    emit data_available_signal(QStringLiteral("content_download"), reply.data);
}

void bw_connect::upload_timer_slot()
{
    if (upload_part < 0)
        return;
    log_line(QStringLiteral("Upload abandoned: part ") + QString::number(upload_part)
             + QStringLiteral(" was not acknowledged in time."));
    upload_part = -1;
    upload_parts.clear();
    emit upload_change(-1);
    emit data_available_signal(QStringLiteral("upload_failed"), QString());
}

void bw_connect::part_received_reply(const bw_tag_record& reply)
{
    if (upload_part < 0)
    {
        log_line(QStringLiteral("An upload part was acknowledged while no upload was running."));
        return;
    }
    const int acknowledged = int(reply.get_tag_int(QStringLiteral("part_number"), -2));
    if (acknowledged != upload_part)
    {
        // Not the part sent: the wait for it goes on, bounded by upload_timer.
        log_line(QStringLiteral("An upload reply did not acknowledge part ") + QString::number(upload_part)
                 + QStringLiteral(", part number: ") + reply.get_tag(QStringLiteral("part_number")));
        return;
    }
    if (upload_timer)
        upload_timer->stop();
    upload_part = acknowledged + 1;
    emit upload_change(upload_part);
    if (upload_part > 99)
    {
        upload_part = -1;
        upload_parts.clear();
        emit data_available_signal(QStringLiteral("upload_complete"), QString());
    }
    if (upload_part >= 0)
        send(QStringLiteral("next"), 40000);
    else
        upload_parts.clear();
}

