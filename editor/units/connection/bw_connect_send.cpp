// Sending: the request envelope, the queue while connecting, enciphering and
// uploads in parts.

#include "bw_connect.h"

#include "bw_wire.h"

#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace
{
// The administration pages' saves; the content editor keeps its own queue
// over a closed line and sends it again after its time-out.
bool is_save_command(const QString& command)
{
    return command.startsWith(QLatin1String("editor_")) && command.endsWith(QLatin1String("_change"))
           && command != QLatin1String("editor_c_edit_change");
}
}

void bw_connect::send(QString msg, int timeout)
{
    if (msg.isEmpty())
        return;
    if (local_data.is_local)
    {
        send_local(msg);
        return;
    }

    const QString command = bw_tag_record(msg).get_tag(QStringLiteral("cmd"));
    if (state == 0 || state == deleted || state == disconnecting_for_quit || state == disconnected)
    {
        log_line(QStringLiteral("Send called while the connection was not in an appropriate state, msg: ")
                 + command);
        return;
    }

    if (reply_deadline.isValid() && reply_deadline < current_time())
    {
        user_type = 0;
        change_state(disconnected);
        emit warning_message(warning_text(QStringLiteral("machine_asleep_warning")));
        return;
    }

    const bool upload = timeout == -1000;
    if (upload)
    {
        if (upload_part >= 0)
        {
            log_line(QStringLiteral("Error. Upload called when an upload has yet to complete."));
            return;
        }
        // Parts only go out under the session keys; otherwise the upload is
        // one ordinary request and no part mode is left waiting for replies.
        if (encryption_on && keys_held)
        {
            upload_part = 0;
            upload_parts.clear();
            const int length = msg.size();
            const int part_length = length / 100;
            int start = 0;
            for (int i = 0; i < 100; ++i)
            {
                const int end = i == 99 ? length
                                        : qMax(start, bw_wire::part_boundary(msg, (i + 1) * part_length));
                upload_parts << msg.mid(start, end - start);
                start = end;
            }
        }
    }

    if (command == QLatin1String("editor_content_download"))
    {
        const QString folder = bw_tag_record(msg).get_tag(QStringLiteral("client_db_path"));
        content_download_folders.removeAll(folder);
        content_download_folders << folder;
        while (content_download_folders.size() > 20)
            content_download_folders.removeFirst();
    }

    QByteArray body;
    const bool part_mode = encryption_on && keys_held && upload_part >= 0 && upload_part <= 99
                           && upload_parts.size() == 100
                           && (upload || msg == QLatin1String("next"));
    if (part_mode)
    {
        const QString part = QStringLiteral("<cmd>editor_c_edit_upload_part</cmd><part_number>")
                             + QString::number(upload_part) + QStringLiteral("</part_number><bw44pack>")
                             + upload_parts.at(upload_part) + QStringLiteral("</bw44pack>");
        body = cipher.encrypt(part.toUtf8(), session_key_a, session_key_b);
        start_timer(upload_timer, 40000);
    }
    else if (!encryption_on)
    {
        body = msg.toUtf8();
    }
    else if (!keys_held)
    {
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        QRandomGenerator* random = QRandomGenerator::global();
        const int draws = int(random->bounded(32768u)) / 327 + 5;
        QString prefix;
        for (int i = 0; i < draws; ++i)
        {
            const int index = int(random->bounded(32768u)) / 910;
            if (index < 36)
                prefix += QLatin1Char(alphabet[index]);
        }
        body = cipher.encrypt_text(prefix + msg).toUtf8();
    }
    else
    {
        body = cipher.encrypt(msg.toUtf8(), session_key_a, session_key_b);
    }

    const QByteArray request = build_request(body);
    note_request_sent(command, !(socket && socket->state() == QAbstractSocket::ConnectedState), upload ? 40000 : timeout);
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
    {
        socket->write(request);
        start_timer(activity_timer, 60000);
    }
    else
    {
        request_queue << request;
        make_connection();
    }
    start_timer(call_timer, upload ? 40000 : timeout);
    if (command == QLatin1String("send_pack") || command == QLatin1String("send_whole_database")
        || command == QLatin1String("sync_database"))
        start_timer(pack_timer, timeout + checking_allowance_ms);
}

void bw_connect::note_request_sent(const QString& command, bool queued, int timeout)
{
    if (!line_clock.isValid())
        line_clock.start();
    line_request sent;
    sent.command = command;
    sent.queued = queued;
    sent.save = is_save_command(command);
    sent.lifetime = timer_interval(qMax(0, timeout) + checking_allowance_ms);
    sent.expires = line_clock.elapsed() + sent.lifetime;
    line_requests.append(sent);
    while (line_requests.size() > max_line_requests)
        line_requests.removeFirst();
    // The administration pages' saves; the content editor keeps its own
    // queue over a closed line and sends it again after its time-out.
    if (sent.save)
        ++changes_unanswered;
    asked_request asked;
    asked.queued = queued;
    if (command == QLatin1String("missing_sync_data"))
    {
        asked.kind = asked_kind::missing;
        asked.numbers = numbers_being_asked;
        ++missing_requests_sent;
    }
    else if (command == QLatin1String("stay_alive"))
        asked.kind = asked_kind::stay_alive;
    else if (command == QLatin1String("send_pack"))
        asked.kind = asked_kind::pack;
    else if (command == QLatin1String("send_whole_database") || command == QLatin1String("sync_database"))
        asked.kind = asked_kind::download;
    else
        return;
    numbers_being_asked.clear();
    last_asked_missing = asked.kind == asked_kind::missing;
    requests_waiting.append(asked);
    // A server that answers none of them must not make the list grow for ever.
    while (requests_waiting.size() > max_requests_waiting)
        requests_waiting.removeFirst();
}

void bw_connect::clear_request_queue()
{
    request_queue.clear();
    line_requests.erase(std::remove_if(line_requests.begin(), line_requests.end(),
                                       [](const line_request& r) { return r.queued; }),
                        line_requests.end());
}

bool bw_connect::line_request_answered(int reply_type)
{
    // Pushes answer nothing, nor does the notice that a download is being
    // prepared: its packets' count follows. (A reply that may be either is
    // taken as an answer: a request missed is only noticed later.)
    switch (reply_type)
    {
    case reply_sync_update:
    case reply_sync_request_being_prepared:
    case reply_live_result_summary_update:
    case reply_db_user_pause:
    case reply_db_user_log_on:
        return true;
    default:
        break;
    }
    // A save is answered by one of these, or by its echo alone: a reply of
    // another kind answers a later request, and passes over the saves.
    const bool save_answer =
        reply_type == reply_command_received || reply_type == reply_error || reply_type == reply_db_warning;
    for (int i = 0; i < line_requests.size(); ++i)
    {
        const line_request r = line_requests.at(i);
        if (r.queued)
            continue;
        if (r.save && !save_answer)
        {
            saves_go_unanswered = true;
            // Echoed, it needs no answer of its own any more.
            if (r.echoed)
                line_requests.removeAt(i--);
            continue;
        }
        line_requests.removeAt(i);
        if (!r.save)
            return true;
        if (!r.echoed)
        {
            changes_unanswered = qMax(0, changes_unanswered - 1);
            if (reply_type == reply_command_received)
                ++saves_received;
        }
        return false;
    }
    // No save of this line waits (it was echoed and passed over, or sent on
    // an earlier line): "command_received" is still a save's answer.
    if (reply_type == reply_command_received && changes_unanswered > 0)
    {
        --changes_unanswered;
        ++saves_received;
    }
    return reply_type != reply_command_received;
}

void bw_connect::note_echoes()
{
    if ((changes_unanswered == 0 && saves_received == 0) || saves_awaiting_echo.isEmpty() || save_awaits_echo())
        return;
    // An echo answers what "command_received" was awaited for.
    saves_received = 0;
    if (!saves_go_unanswered)
        return;
    changes_unanswered = 0;
    for (line_request& r : line_requests)
        if (r.save)
            r.echoed = true;
}

bool bw_connect::request_waits()
{
    const qint64 now = line_clock.isValid() ? line_clock.elapsed() : 0;
    for (int i = 0; i < line_requests.size(); ++i)
    {
        const line_request& r = line_requests.at(i);
        if (r.queued || r.expires >= now)
            continue;
        // A save past its time stops counting as a request does.
        if (r.save && !r.echoed)
            changes_unanswered = qMax(0, changes_unanswered - 1);
        line_requests.removeAt(i--);
    }
    return std::any_of(line_requests.cbegin(), line_requests.cend(),
                       [](const line_request& r) { return !r.queued && !r.echoed; });
}

bool bw_connect::answer_lost_with_line()
{
    return request_waits() && std::any_of(line_requests.cbegin(), line_requests.cend(), [](const line_request& r) {
        return !r.queued && !r.echoed && r.command != QLatin1String("editor_c_edit_change");
    });
}

bool bw_connect::take_first_reply(std::initializer_list<asked_kind> kinds, asked_request* taken)
{
    if (requests_waiting.isEmpty() || std::find(kinds.begin(), kinds.end(), requests_waiting.first().kind) == kinds.end())
        return false;
    const asked_request first = requests_waiting.takeFirst();
    if (taken)
        *taken = first;
    return true;
}

void bw_connect::take_reply_of(std::initializer_list<asked_kind> kinds)
{
    for (int i = 0; i < requests_waiting.size(); ++i)
        if (std::find(kinds.begin(), kinds.end(), requests_waiting.at(i).kind) != kinds.end())
        {
            requests_waiting.erase(requests_waiting.begin(), requests_waiting.begin() + i + 1);
            return;
        }
}

QByteArray bw_connect::build_request(const QByteArray& body) const
{
    QByteArray request;
    request.reserve(body.size() + 400);
    request += "POST /bw_station.bw HTTP/1.1\r\n";
    request += "Host: " + host + "\r\n";
    request += "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>" + platform
               + "</platform>\r\n";
    request += "Accept: text/xml, text/plain, \r\n";
    request += "Session: <session_id>" + session_id + "</session_id>\r\n";
    request += "Connection: keep-alive\r\n";
    request += "\r\n";
    request += "<bw_msg>" + body + "</bw_msg><bwend><bwend>";
    return request;
}
