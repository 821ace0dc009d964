// States and timers: connecting, log-on and log-off, the socket's events, the
// activity, visible, call and sleep timers.

#include "bw_connect.h"

#include "bw_table.h"
#include "bw_wire.h"
#include "editor_version.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace
{
// Field lists of the check numbers a log-on sends for locally changed objects.
QStringList user_fields()
{
    // Fields that objects_to_check() hands to check_total() for a changed object whose id starts
    // with "u-".
    return {"username", "password", "first_name", "middle_name", "last_name", "account_id",
            "studentno", "status", "user_type", "extra_time", "user_groups", "linked_content",
            "email_results_to", "edit_rs"};
}

QStringList user_group_fields()
{
    return {"name", "description", "account_id", "status", "linked_content"};
}

QStringList account_fields()
{
    return {"name", "expiry", "maximum_users", "maximum_logged_on_users", "result_credits",
            "number_of_users", "number_of_results", "status"};
}

// Built rather than written out in full: the three roles and ten access keys are joined with a
// dot, giving thirty names such as "candidate_access.view". A key added to access therefore enters
// the check number three times, once for each role.
QStringList content_fields()
{
    QStringList keys = {"name", "description", "account_id", "c_type", "status", "proxy",
                        "valid_for", "valid_for_type", "current_version"};
    const QStringList roles = {"candidate_access", "tutor_access", "learning_manager_access"};
    const QStringList access = {"view", "available", "view_result", "allow_results_step_through",
                                "pdf_display_results_text", "pdf_results_text_detail",
                                "pdf_results_certificate", "verification",
                                "verification_password", "dependent"};
    for (const QString& role : roles)
        for (const QString& key : access)
            keys << role + QLatin1Char('.') + key;
    keys << "pass_category.level_1" << "pass_category.level_2" << "pass_category.level_3"
         << "availability" << "lend_settings" << "availability_borrow" << "access_borrow"
         << "options_and_buttons_borrow" << "pass_categories_borrow" << "pass_rules_borrow"
         << "options_and_buttons" << "pass_rules";
    return keys;
}

QStringList screen_fields()
{
    return {"content_id", "status", "screen_type", "max_selections", "score_max_type",
            "max_score_limit", "min_score_limit", "results_text_list", "screen_id"};
}

// Used only for screens: objects_to_check() passes this list to check_s_total(), next to the
// ordinary total made from screen_fields().
QStringList object_fields()
{
    return {"otype", "bwml", "position.left", "position.top", "position.width", "position.height",
            "layer", "mark_if_not_selected", "object_number", "marks_array", "text_link", "name",
            "style", "bwml", "hidden", "image", "background_style", "local_audio", "remote_audio",
            "local_video", "remote_video", "mark_if_selected", "mark_if_true_selected",
            "mark_if_false_selected", "display_link_0", "display_link_1", "display_link_2",
            "display_link_3", "display_link_4", "control_link", "autostart", "locked",
            "mark_if_unmatched", "field_type", "fb_target", "fb_condition", "fb_mark_1",
            "fb_mark_2"};
}
}

// The target is a wish, not the state that results. Without a logged-on user (user_type below 1)
// the line is torn down at once and the target state is reached here. With one, a log-off is sent
// and an intermediate disconnecting state is entered; socket_state_change() finishes it when the
// line closes, or visible_timer_slot() when nothing happens in time. Callers that must not wait
// for the server set user_type to 0 first.
void bw_connect::change_state(int target)
{
    if (guard_local("change_state"))
        return;

    switch (target)
    {
    case deleted:
        // Emptied before the log-off is handed to send(), so that the log-off is not dropped
        // together with the older requests.
        clear_request_queue();
        reply_buffer.clear();
        button_enabled = false;
        if (user_type < 1)
        {
            state = deleted;
            end_connection();
            set_labels(QStringLiteral("deleted_label"), QStringLiteral("deleted_label"));
        }
        else
        {
            send(QStringLiteral("<cmd>log_off</cmd>"), 20000);
            state = disconnecting_for_delete;
            // Bounds the wait for the server to close the line; without it a silent server would
            // leave the connection in the disconnecting state.
            start_visible_timer();
            set_labels(QStringLiteral("deleting_label"), QStringLiteral("deleting_label"));
        }
        break;
    case disconnected_for_quit:
        if (synchronising)
            end_download();
        clear_request_queue();
        reply_buffer.clear();
        button_enabled = false;
        if (user_type < 1)
        {
            set_labels(QStringLiteral("disconnected_label"), QStringLiteral("about_to_quit_label"));
            state = disconnected_for_quit;
            end_connection();
        }
        else
        {
            send(QStringLiteral("<cmd>log_off</cmd>"), 20000);
            synchronising = false;
            state = disconnecting_for_quit;
            start_visible_timer();
            set_labels(QStringLiteral("disconnecting_label"), QStringLiteral("disconnecting_label"));
        }
        break;
    case disconnected:
        if (synchronising)
            end_download();
        clear_request_queue();
        reply_buffer.clear();
        if (user_type < 1)
        {
            // Of the three closing targets only this one gives the button back, since a deleted or
            // quitting connection is not to be connected again from here.
            button_enabled = true;
            set_labels(QStringLiteral("disconnected_label"), QStringLiteral("connect_label"));
            state = disconnected;
            end_connection();
        }
        else
        {
            start_visible_timer();
            send(QStringLiteral("<cmd>log_off</cmd>"), 20000);
            state = disconnecting;
            button_enabled = false;
            set_labels(QStringLiteral("disconnecting_label"), QStringLiteral("disconnect_label"));
        }
        break;
    case connected:
        if (!log_on())
            return;
        break;
    default:
        log_line(QStringLiteral("Connection Object: Unhandled switch in change_state: ") + QString::number(target));
        break;
    }
    // Sends the state actually reached, which after a log-off request is the disconnecting one and
    // not the target.
    emit connection_changed(state, array_position);
    emit connection_update();
}

// Starts a log-on; false when it stopped before state 7 (no signal then).
bool bw_connect::log_on()
{
    const QString address = connection_record.get_tag(QStringLiteral("address"));
    // An address of fewer than four characters ends the log-on silently, with neither a warning
    // nor a log line.
    if (address.size() < 4)
        return false;
    if (!bw_wire::usable_address(address))
    {
        log_line(QStringLiteral("Log-on refused: the server address holds characters a request or a local folder cannot carry."));
        emit warning_message(warning_text(QStringLiteral("address_invalid_warning")));
        return false;
    }
    // Compared as whole entries of the space-separated list, so an address that is merely the
    // beginning of a longer live one is not mistaken for it.
    const QStringList live = live_connections.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (live.contains(address))
    {
        emit warning_message(string_for(QStringLiteral("single_connection_only_warning")) + address);
        return false;
    }
    if (state == deleted || state == disconnected_for_quit)
        return false;
    // What is left of an earlier line must not mix with this log-on. The two scan values return to
    // zero along with the buffer, here as in create_new_socket().
    clear_request_queue();
    reply_buffer.clear();
    end_marker_scan = 0;
    html_scan = 0;
    // Tested before state becomes connecting, so a missing password leaves the state as it was and
    // the log-on can simply be started again once the details are there.
    if (connection_record.get_tag(QStringLiteral("password")).isEmpty())
    {
        emit need_log_on_details(array_position);
        return false;
    }

    state = connecting;
    QString username = connection_record.get_tag(QStringLiteral("username"));
    QString command = QStringLiteral("database_log_on");
    // A "(s)" in the user name selects the server log-on and is not sent: "anna (s)" becomes "anna
    // " and, trimmed, "anna". Without the mark the name goes out exactly as stored.
    if (username.contains(QLatin1String("(s)")))
    {
        username.remove(QStringLiteral("(s)"));
        username = username.trimmed();
        command = QStringLiteral("server_log_on");
    }
    host = address.toUtf8();
    keys_held = false;
    // Announced only after the checks above have passed; end_connection() sends the counterpart
    // with false for the same address.
    emit update_live_connections(true, address);

    QString check;
    if (!local_data.changed_object_list.isEmpty()
        && local_data.changed_object_list.size() == local_data.changed_object_bwid_list.size())
        check = objects_to_check();
    // Emptied whether or not a check text was built, so changes noted from here on belong to the
    // new log-on. Lists of unequal length cannot be paired by index and are dropped without being
    // reported.
    local_data.changed_object_list.clear();
    local_data.changed_object_bwid_list.clear();
    // The folder and the file name are joined without a separator, so local_folder has to end with
    // its own.
    if (!local_data.local_folder.isEmpty())
        QFile::remove(local_data.local_folder + QStringLiteral("id_list.bwc"));

    // Read by sleep_timer_slot(), which disconnects once this moment has passed; log_on_reply()
    // moves it on for the download that follows.
    reply_deadline = current_time().addSecs(300);
    // Handed to send() before make_connection(). Requests marked as queued survive the change of
    // socket in create_new_socket(), and socket_state_connected() writes them when the line is up.
    send(QStringLiteral("<cmd>") + command + QStringLiteral("</cmd><username>") + username
             + QStringLiteral("</username><password>") + connection_record.get_tag(QStringLiteral("password"))
             + QStringLiteral("</password><host>") + address + QStringLiteral("</host>") + check,
         20000);
    button_enabled = false;
    set_labels(QStringLiteral("connecting_label"), QStringLiteral("connect_label"));
    start_visible_timer();
    make_connection();
    return true;
}

// Describes up to ten locally changed objects by size and check numbers, so that the server can
// send back those that differ; log_on_reply() reads them. The kind is the part of the id before
// the first dash and is turned into one letter: "ug-12" is sent with type g and the full id. The
// two lists run in parallel, so they must be of equal length, which log_on() tests before calling.
QString bw_connect::objects_to_check()
{
    QString text = QStringLiteral("<obs_to_check>");
    // Entries skipped below still count towards the ten; nothing further down the list takes their
    // place.
    const int count = qMin(10, local_data.changed_object_bwid_list.size());
    for (int i = 0; i < count; ++i)
    {
        const QString bwid = local_data.changed_object_bwid_list.at(i);
        const QString object = local_data.changed_object_list.at(i);
        if (!bwid.contains(QLatin1Char('-')))
            continue;
        const QString kind = bwid.section(QLatin1Char('-'), 0, 0);
        QString letter;
        QStringList fields;
        // The comma joins both assignments into one statement, so both depend on the condition
        // although there are no braces.
        if (kind == QLatin1String("u"))
            letter = QStringLiteral("u"), fields = user_fields();
        else if (kind == QLatin1String("ug"))
            letter = QStringLiteral("g"), fields = user_group_fields();
        else if (kind == QLatin1String("c"))
            letter = QStringLiteral("c"), fields = content_fields();
        else if (kind == QLatin1String("screen"))
            letter = QStringLiteral("s"), fields = screen_fields();
        else if (kind == QLatin1String("ac"))
            letter = QStringLiteral("a"), fields = account_fields();
        else
            continue;
        // The size is that of the QString, counted in UTF-16 units and not in UTF-8 bytes.
        text += QStringLiteral("<ob><t>") + letter + QStringLiteral("</t><bwid>") + bwid
                + QStringLiteral("</bwid><size>") + QString::number(object.size())
                + QStringLiteral("</size><total>") + check_total(object, fields) + QStringLiteral("</total>");
        if (letter == QLatin1String("s"))
            text += QStringLiteral("<s_total>") + check_s_total(object, object_fields()) + QStringLiteral("</s_total>");
        text += QStringLiteral("</ob>");
    }
    return text + QStringLiteral("</obs_to_check>");
}

// Turns an accepted log-on into a working session: takes over the session id and user, loads the
// local settings and cache, checks the editor's version, stores the objects the server found to
// differ, and asks for the synchronisation. The order matters, because the later steps read the
// local folder, the settings and the cache that the earlier ones fill.
void bw_connect::log_on_reply(const bw_tag_record& reply)
{
    const QString new_session = reply.get_tag(QStringLiteral("session_id"));
    // Tested before anything is changed, so a refused reply leaves no half-opened session with
    // state connected.
    if (!bw_wire::fit_for_header(new_session))
    {
        log_line(QStringLiteral("Log-on reply refused: its session id cannot stand in a header line."));
        end_log_on_with_warning();
        return;
    }

    stop_visible_timer();
    state = connected;
    button_enabled = true;
    set_labels(QStringLiteral("connected_label"), QStringLiteral("disconnect_label"));

    // A reply without this tag gives 0, which the rest of the class treats as nobody logged on:
    // change_state() would then close the line without sending a log-off.
    user_type = int(reply.get_tag_int(QStringLiteral("user_type"), 0));
    user_details.data = reply.get_tag(QStringLiteral("user_details"));
    session_id = new_session.toUtf8();

    // Has to come before the two reads below, which take their path from local_folder.
    choose_local_folder();
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + QStringLiteral("db.bweset"));
    local_data.db_settings.data = cipher.decrypt_text(stored.data.toUtf8());
    stored.read_text_file(local_data.local_folder + QStringLiteral("cache.bwc"));
    local_data.cache_record.data = cipher.decrypt_text(stored.data.toUtf8());
    // The list of awaited changes is derived from the cache text, so it can only be parsed once
    // that has been decrypted.
    local_data.sync_list = parse_sync_log(local_data.cache_record.data);

    local_data.db_settings.set_tag(QStringLiteral("server_version_number"),
                                   reply.get_tag(QStringLiteral("version_number")));
    local_data.db_name = local_data.db_settings.get_tag(QStringLiteral("db_name"));
    local_data.service_name = local_data.db_settings.get_tag(QStringLiteral("service_name"));

    bool comparable = false;
    const QString minimum = reply.get_tag(QStringLiteral("editor_minimum_version"));
    // The comparison fills comparable, so the flag has to be tested after the call, as the
    // left-to-right order of && ensures. An absent minimum, or versions that cannot be compared,
    // do not shut the user out.
    if (!minimum.isEmpty() && bw_wire::compare_versions(editor_version, minimum, &comparable) < 0 && comparable)
    {
        stop_visible_timer();
        if (activity_timer)
            activity_timer->stop();
        // The user is already logged on here, so with a user_type of 1 or more this sends a
        // log-off first and the state becomes disconnecting. Returning afterwards keeps the
        // download from being asked for.
        change_state(disconnected);
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                             + string_for(QStringLiteral("editor_too_old_warning")));
        return;
    }

    lrs_text = QStringLiteral("<lrs>") + reply.get_tag(QStringLiteral("lrs")) + QStringLiteral("</lrs>");
    prs_text = QStringLiteral("<prs>") + reply.get_tag(QStringLiteral("prs")) + QStringLiteral("</prs>");
    // Searched for in the whole reply, not in one tag, and put in front of the lrs element, so
    // readers of lrs_text cannot assume that it begins with the element.
    if (reply.data.contains(QLatin1String("bw35restricted")))
        lrs_text = QStringLiteral("bw35restricted") + lrs_text;
    emit data_available_signal(QStringLiteral("live_result_info"), lrs_text + prs_text);

    // Set before the signals below, so that whoever handles them already finds a download under
    // way.
    synchronising = true;
    // The download this log-on asks for counts its packs from the first.
    packs_received = 0;
    wrong_pack_count = 0;
    emit connection_changed(connected, array_position);
    emit connection_update();

    // Used only when it is a number of exactly 14 characters; any other value leaves the local
    // copy alone. A smaller last_sync means the copy ends before the oldest point the server
    // names, so it is thrown away and, with the settings now empty, the branch further down asks
    // for everything.
    const QString oldest = reply.get_tag(QStringLiteral("db_oldest_sync_date"));
    bool oldest_ok = false;
    const qint64 oldest_value = oldest.toLongLong(&oldest_ok);
    if (oldest.size() == 14 && oldest_ok
        && local_data.cache_record.get_tag_int(QStringLiteral("last_sync")) < oldest_value)
    {
        local_data.db_settings.data.clear();
        clear_cache();
    }

    // A new session asks afresh; tables a download left out of the sync log,
    // in this run or an earlier one, come whole.
    whole_asked_tables.clear();
    requests_waiting.clear();
    last_asked_missing = false;
    download_start_taken = false;
    // What a download of the last log-on brought before it failed or was cut
    // off is not what this log-on's download brings.
    downloaded_tables.clear();
    load_unsettled_tables();
    // A length is tested, not emptiness, because the version number set above can already be in a
    // record that had nothing else in it. Fewer than 200 characters counts as having no usable
    // settings.
    if (local_data.db_settings.data.size() >= 200)
    {
        // The tables must be open before the loop, which writes the returned objects into them.
        open_table(QStringLiteral("all"));
        qint64 position = 0;
        // Ten rounds match the ten objects that objects_to_check() offers at most. The position is
        // kept between rounds so that reading goes on after the object just found; the first empty
        // result ends the loop early.
        for (int i = 0; i < 10; ++i)
        {
            const QString ob = reply.read_tag_at(position, QStringLiteral("ob"));
            if (ob.isEmpty())
                break;
            const bw_tag_record item(ob);
            const QString bwid = item.get_tag(QStringLiteral("bwid"));
            const QString letter = item.get_tag(QStringLiteral("t"));
            // The id becomes a tag name for the lookup below and is also written to the log, so
            // anything that is not a plain id is turned away first.
            if (!bw_wire::plain_id(bwid))
            {
                log_line(QStringLiteral("Object sent at log-on refused: its id is not an id."));
                continue;
            }
            log_line(QStringLiteral("Object retrieved from database because of mismatch: ") + bwid);
            // The ob element carries only the id and the letter; the record itself stands
            // elsewhere in the reply, under a tag named after the id.
            const QString record = reply.get_tag(bwid);
            if (record.isEmpty())
                continue;
            // A QPointer becomes null when its table is destroyed, so an object whose table does
            // not exist is passed over instead of being written through a stale pointer.
            QPointer<bw_table> table;
            QString prefix;
            // The reverse of the letters chosen in objects_to_check(). The dash belongs to the
            // prefix: "ug-7" sent with the letter u fails the test for "u-" and is not stored as a
            // user.
            if (letter == QLatin1String("u"))
                table = users_table, prefix = QStringLiteral("u-");
            else if (letter == QLatin1String("g"))
                table = usergroups_table, prefix = QStringLiteral("ug-");
            else if (letter == QLatin1String("c"))
                table = content_records_table, prefix = QStringLiteral("c-");
            else if (letter == QLatin1String("s"))
                table = content_edit_table, prefix = QStringLiteral("screen-");
            else if (letter == QLatin1String("a"))
                table = accounts_table, prefix = QStringLiteral("ac-");
            else
                continue;
            // Written only under the id of the object it was sent for.
            if (!bwid.startsWith(prefix) || bw_tag_record(record).get_tag(QStringLiteral("bwid")) != bwid)
            {
                log_line(QStringLiteral("Object sent at log-on refused: it does not belong to ") + bwid);
                continue;
            }
            if (table)
                table->write_record(record);
        }
        sync_after_whole_download = !unsettled_tables.isEmpty();
        send_sync_request(sync_after_whole_download);
    }
    else
    {
        // Without settings the copy is asked for whole, but the server may
        // still bring only some tables: the others keep their positions.
        sync_after_whole_download = true;
        send_sync_request(true);
    }
    // The log-on has been answered; the download gets five minutes of its own, counted from now.
    reply_deadline = current_time().addSecs(300);
}

// Opens a fresh line to the server, through a proxy if one is set. It only starts the attempt:
// success arrives in socket_state_connected(), failure in socket_error(). The state must already
// be a fitting one, which is why log_on() sets connecting before calling.
void bw_connect::make_connection()
{
    if (guard_local("make_connection"))
        return;
    if (state == 0 || state == deleted || state == disconnecting_for_quit || state == disconnected)
    {
        log_line(QStringLiteral("Make connection called while the connection state was not in an appropriate state."));
        return;
    }
    create_new_socket();
    // Set explicitly because a new Qt socket otherwise follows the application-wide proxy setting.
    socket->setProxy(QNetworkProxy::NoProxy);

    const QString proxy_address = connection_record.get_tag(QStringLiteral("proxy_address")).trimmed();
    const qint64 proxy_type = connection_record.get_tag_int(QStringLiteral("proxy_type"), 0);
    if (!proxy_address.isEmpty() && proxy_type != 0)
    {
        QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
        if (proxy_type == 1)
        {
            type = QNetworkProxy::HttpProxy;
        }
        else if (proxy_type == 2)
        {
            // A caching proxy cannot carry a raw TCP stream; the tunnelling
            // HTTP proxy reaches the same server.
            log_line(QStringLiteral("Proxy type 2 (HTTP caching) is used as a tunnelling HTTP proxy."));
            type = QNetworkProxy::HttpProxy;
        }
        else if (proxy_type == 3)
        {
            type = QNetworkProxy::Socks5Proxy;
        }
        // A proxy type other than 1, 2 or 3 leaves NoProxy in place, so the connection is then
        // made directly.
        if (type != QNetworkProxy::NoProxy)
        {
            socket->setProxy(QNetworkProxy(type, proxy_address,
                                           quint16(connection_record.get_tag_int(QStringLiteral("proxy_port"), 8080)),
                                           connection_record.get_tag(QStringLiteral("proxy_username")),
                                           connection_record.get_tag(QStringLiteral("proxy_password"))));
        }
    }
    socket->connectToHost(connection_record.get_tag(QStringLiteral("address")),
                          quint16(connection_record.get_tag_int(QStringLiteral("port"), 80)),
                          QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

// Replaces the socket and forgets everything tied to the old line. end_connection() uses it too,
// as its way of closing: it leaves a new, unconnected socket behind.
void bw_connect::create_new_socket()
{
    if (guard_local("create_new_socket"))
        return;
    if (socket)
    {
        QTcpSocket* old = socket.data();
        // Done before close(), whose state changes would otherwise come back into
        // socket_state_change() and be taken for a lost line.
        disconnect(old, nullptr, this, nullptr);
        old->close();
        // Under a handler of a socket signal the socket (this one or an
        // earlier one) may still be running its own code below us.
        if (socket_handlers_running > 0)
            retired_sockets.append(old);
        else
            old->deleteLater();
    }
    // Bytes of an old socket never join a new one's reply, and no reply
    // comes for what was written on it.
    reply_buffer.clear();
    // Entries still marked as queued stay, because they have not been written yet and will go out
    // on the new line.
    requests_waiting.erase(std::remove_if(requests_waiting.begin(), requests_waiting.end(),
                                          [](const asked_request& r) { return !r.queued; }),
                           requests_waiting.end());
    line_requests.erase(std::remove_if(line_requests.begin(), line_requests.end(),
                                       [](const line_request& r) { return !r.queued; }),
                        line_requests.end());
    end_marker_scan = 0;
    html_scan = 0;

    // The signals are connected before make_connection() starts connecting, so no state change of
    // the new line is missed. As a child of this object the socket is destroyed with it.
    socket = new QTcpSocket(this);
    connect(socket, &QAbstractSocket::stateChanged, this, &bw_connect::socket_state_change);
    connect(socket, &QAbstractSocket::connected, this, &bw_connect::socket_state_connected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &bw_connect::socket_error);
    connect(socket, &QIODevice::readyRead, this, &bw_connect::socket_read);
    connect(socket, &QIODevice::bytesWritten, this, &bw_connect::data_sent);
}

// Counts the socket handlers now running. The handlers here open one of these as their first step,
// so the count is right on every return path, and above 1 when a handler sets off another.
bw_connect::socket_handler_scope::socket_handler_scope(bw_connect* owner) : connection(owner)
{
    ++connection->socket_handlers_running;
}

bw_connect::socket_handler_scope::~socket_handler_scope()
{
    // Only the outermost handler releases the retired sockets; an inner one returns to code that
    // may still be running inside one of them.
    if (--connection->socket_handlers_running > 0)
        return;
    // Gone once control is back in the loop that called the outermost handler.
    const QList<QPointer<QTcpSocket>> retired = connection->retired_sockets;
    connection->retired_sockets.clear();
    // An entry is null if its socket has been destroyed in the meantime, for example together with
    // its parent.
    for (const QPointer<QTcpSocket>& old : retired)
        if (old)
            old->deleteLater();
}

// Common teardown for every way a connection ends. It does not touch state: the callers here set
// that first, so whoever is told by the signals sent on the way sees the final value. With
// user_type back at 0, a later change_state() takes the direct route.
void bw_connect::end_connection()
{
    if (guard_local("end_connection"))
        return;
    // A deadline in the past would make sleep_timer_slot() disconnect at its next tick, so the
    // sleep timer has to be stopped as well; log_on() sets a fresh deadline.
    reply_deadline = current_time().addSecs(-300);
    create_new_socket();
    close_table(QStringLiteral("all"));
    user_type = 0;
    synchronising = false;
    stop_visible_timer();
    if (sleep_timer)
        sleep_timer->stop();
    if (call_timer)
        call_timer->stop();
    if (reply_timer)
        reply_timer->stop();
    if (activity_timer)
        activity_timer->stop();
    session_id.clear();
    changes_unanswered = 0;
    saves_received = 0;
    saves_go_unanswered = false;
    // What the server said was live belongs to this log-on: shown again for
    // the next one, a test finished meanwhile would read as running.
    lrs_text.clear();
    prs_text.clear();
    status_information_text.clear();
    // An upload cut off here would otherwise wait for parts forever.
    upload_part = -1;
    upload_parts.clear();
    if (upload_timer)
        upload_timer->stop();
    if (pack_timer)
        pack_timer->stop();
    emit update_live_connections(false, connection_record.get_tag(QStringLiteral("address")));
    // Stored first, because emptying the lists discards the only copy held here.
    if (!local_data.changed_object_bwid_list.isEmpty())
    {
        store_changed_objects();
        local_data.changed_object_list.clear();
        local_data.changed_object_bwid_list.clear();
    }
}

// Watches for the line closing. With an answer outstanding that is a lost contact; with a log-off
// pending it is the expected end, and the final state is set. Other changes, such as looking up
// the host, leave the state as it is and only pass the signals on.
void bw_connect::socket_state_change(QAbstractSocket::SocketState socket_state)
{
    // Needed because end_connection() below replaces the very socket whose signal is being
    // handled; the old one is then kept in retired_sockets until the handlers are done.
    const socket_handler_scope running(this);
    if (guard_local("socket_state_change"))
        return;
    if (state == deleted || state == disconnected_for_quit)
        return;
    // Closing comes before unconnected, and whoever is told of it may send:
    // a send then opens another line and this one's end is never seen.
    const bool closing = socket_state == QAbstractSocket::ClosingState;
    // Received saves count only while one of them still waits for its echo: with saves_received at
    // 2 and no echo awaited, the close is not a loss.
    if ((closing || socket_state == QAbstractSocket::UnconnectedState) && (state == connected || state == checking_connection)
        && user_type >= 1
        && (changes_unanswered > 0 || answer_lost_with_line() || (saves_received > 0 && save_awaits_echo())))
    {
        // Closed while a request of ours waits for its answer: that answer
        // can never come (and a save is not confirmed). The person is told
        // now, not after the call's time-out and the check that follows it.
        // (A close with nothing waiting changes nothing: the next request
        // opens the line again.)
        lose_contact(QStringLiteral("connection_lost_warning"));
        return;
    }
    if (socket_state == QAbstractSocket::UnconnectedState)
    {
        // The server closed while a log-off was pending: that ends it. The
        // labels follow the new state so that the connect button comes back.
        if (state == disconnecting_for_delete)
        {
            state = deleted;
            set_labels(QStringLiteral("deleted_label"), QStringLiteral("deleted_label"));
            end_connection();
        }
        else if (state == disconnecting_for_quit)
        {
            state = disconnected_for_quit;
            set_labels(QStringLiteral("disconnected_label"), QStringLiteral("about_to_quit_label"));
            end_connection();
        }
        else if (state == disconnecting)
        {
            state = disconnected;
            button_enabled = true;
            set_labels(QStringLiteral("disconnected_label"), QStringLiteral("connect_label"));
            end_connection();
        }
    }
    emit connection_changed(state, array_position);
    emit connection_update();
}

bool bw_connect::save_awaits_echo() const
{
    // An empty std::function is skipped, as calling it would throw. With no entries the result is
    // false.
    return std::any_of(saves_awaiting_echo.cbegin(), saves_awaiting_echo.cend(),
                       [](const std::function<bool()>& waits) { return waits && waits(); });
}

void bw_connect::socket_state_connected()
{
    const socket_handler_scope running(this);
    if (guard_local("socket_state_connected"))
        return;
    if (state == 0 || state == deleted || state == disconnecting_for_quit || state == disconnected)
    {
        log_line(QStringLiteral("Socket state connected called while the connection state was not in an appropriate state."));
        return;
    }
    // Copied and emptied before writing, so a request that is queued meanwhile stays in the queue
    // for the next time instead of being wiped.
    const QList<QByteArray> queue = request_queue;
    request_queue.clear();
    for (line_request& r : line_requests)
        if (r.queued)
        {
            // The lifetime starts now and not when the request was queued: if the line took 8000
            // ms to open, a lifetime of 20000 still runs for its full 20000 from here.
            r.queued = false;
            r.expires = line_clock.elapsed() + r.lifetime;
        }
    for (const QByteArray& request : queue)
        socket->write(request);
    // From here on these answers can come only on this line, so create_new_socket() will drop the
    // entries if the line is replaced.
    for (asked_request& r : requests_waiting)
        r.queued = false;
    // Ticks every ten seconds and lets sleep_timer_slot() compare the clock with reply_deadline.
    start_timer(sleep_timer, 10000);
}

void bw_connect::socket_error(QAbstractSocket::SocketError sock_error)
{
    const socket_handler_scope running(this);
    if (guard_local("socket_error"))
        return;
    if (state == deleted || state == disconnected_for_quit)
        return;
    switch (sock_error)
    {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    {
        QString key;
        // Relies on the numeric order of the states: those below connected are still on the way
        // in. It is evaluated before change_state(), which alters state.
        if (state < connected)
            key = sock_error == QAbstractSocket::ConnectionRefusedError
                      ? QStringLiteral("address_found_service_not_found")
                      : QStringLiteral("address_not_found_warning");
        else
            key = QStringLiteral("connection_lost_warning");
        // There is no line to carry a log-off, so change_state() must take the direct route to
        // disconnected.
        user_type = 0;
        change_state(disconnected);
        emit warning_message(warning_text(key));
        break;
    }
    // No message here: the close also arrives in socket_state_change(), which knows whether
    // anything was waiting for an answer.
    case QAbstractSocket::RemoteHostClosedError:
        break;
    // Only reported; the state stays, and the timers decide whether the connection is given up.
    default:
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(": ")
                             + string_for(QStringLiteral("connection_problem_warning"))
                             + connection_record.get_tag(QStringLiteral("address")));
        break;
    }
}

// Runs every 100 ms while something is awaited and gives listeners the tick count. At 300 ticks,
// about 30 seconds, the wait is over and what follows depends on the state.
void bw_connect::visible_timer_slot()
{
    if (guard_local("visible_timer_slot"))
        return;
    ++visible_ticks;
    emit time_out_pulse(visible_ticks);
    if (visible_ticks < 300)
        return;
    stop_visible_timer();
    QString key;
    // A log-off the server never confirmed is treated as finished: each disconnecting state moves
    // to the same end state that a closing line would have given it.
    switch (state)
    {
    case disconnecting_for_delete:
        state = deleted;
        key = QStringLiteral("failed_to_disconnect_for_delete_warning");
        break;
    case disconnecting_for_quit:
        state = disconnected_for_quit;
        key = QStringLiteral("failed_to_disconnect_for_quit_warning");
        break;
    case disconnecting:
        state = disconnected;
        key = QStringLiteral("failed_to_disconnect_warning");
        break;
    case connecting:
        state = disconnected;
        key = QStringLiteral("failed_to_connect_warning");
        break;
    case checking_connection:
        user_type = 0;
        // The download's own time-out bounds the same wait and ends as soon:
        // whichever timer runs first, the download ends with its message.
        if (synchronising && pack_timer && pack_timer->isActive())
        {
            fail_unanswered_download();
            return;
        }
        change_state(disconnected);
        key = QStringLiteral("lost_contact_warning");
        break;
    // No wait belongs to the other states, so the connection is left standing; only the timer,
    // already stopped above, ends.
    default:
        log_line(QStringLiteral("Unhandled switch in visible_timer_slot: ") + QString::number(state));
        emit connection_changed(state, array_position);
        emit connection_update();
        return;
    }
    button_enabled = true;
    set_labels(QStringLiteral("disconnected_label"), QStringLiteral("connect_label"));
    end_connection();
    emit connection_changed(state, array_position);
    emit connection_update();
    // Comes last, when state, labels and socket are settled, so a handler that opens a dialog does
    // not hold up the teardown.
    emit warning_message(warning_text(key, QStringLiteral(" ")));
}

// Runs out when too much time has passed since the last write restarted it in data_sent(). That
// alone does not end the session: the state becomes checking_connection and the visible timer
// allows about 30 seconds more before visible_timer_slot() gives up.
void bw_connect::call_timer_slot()
{
    if (guard_local("call_timer_slot"))
        return;
    if (call_timer)
        call_timer->stop();
    if (state == connected && user_type >= 1)
    {
        state = checking_connection;
        start_visible_timer();
        status_text = string_for(QStringLiteral("checking_connection_label"));
        emit connection_changed(state, array_position);
        emit connection_update();
    }
}

// Keeps the session alive and looks for changes that were asked for but have not arrived. In a
// state other than connected, checking_connection included, the timer stops itself.
void bw_connect::activity_timer_slot()
{
    if (guard_local("activity_timer_slot"))
        return;
    if (state != connected)
    {
        log_line(QStringLiteral("activity_timer_slot called although the state is not connected and hence the stay alive call will not be made. m_state: ")
                 + QString::number(state) + QLatin1Char(' '));
        if (activity_timer)
            activity_timer->stop();
        return;
    }
    if (user_type < 1)
        return;
    // Held changes carry no request time and never count as overdue.
    const QDateTime overdue = current_time().addSecs(-120);
    // Becomes true at the first change asked for two minutes ago or longer: one from 150 seconds
    // ago counts, one from 90 seconds ago does not.
    bool late = false;
    for (const sync_table_entry& entry : qAsConst(local_data.sync_list))
    {
        // A table given up is asked for whole, not change by change.
        if (unsettled_tables.contains(entry.table_name))
            continue;
        for (const sync_log_item& item : entry.items)
        {
            if (item.time.isValid() && item.time <= overdue)
            {
                late = true;
                break;
            }
        }
        if (late)
            break;
    }
    // The warning says they have been asked for again: only when they were.
    if (late && !synchronising && ask_again_for_missing_changes())
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                             + string_for(QStringLiteral("sync_problem_warning")));
    send(QStringLiteral("<cmd>stay_alive</cmd>"), 20000);
}

void bw_connect::sleep_timer_slot()
{
    // An invalid deadline means that none is set. Timers stand still while a machine sleeps, so
    // the first tick after waking finds the deadline long past.
    if (reply_deadline.isValid() && reply_deadline < current_time())
    {
        // A reply whose bytes are still coming (the last within two ticks)
        // is slow, not a machine that slept through its silence.
        const bool reply_flowing =
            !reply_buffer.isEmpty() && reply_last_byte_time.isValid()
            && reply_last_byte_time.msecsTo(current_time()) <= 2 * 10000;
        // reply_flowing had to be worked out before this point, because change_state() empties
        // reply_buffer. A last byte 15 seconds ago gives the slow-reply warning, one 25 seconds
        // ago the sleep warning.
        user_type = 0;
        change_state(disconnected);
        emit warning_message(
            warning_text(reply_flowing ? QStringLiteral("reply_too_slow_warning") : QStringLiteral("machine_asleep_warning")));
    }
}

void bw_connect::data_sent(qlonglong bytes)
{
    const socket_handler_scope running(this);
    if (guard_local("data_sent"))
        return;
    // start() on a running QTimer begins its interval anew, so the time-out counts from the latest
    // write.
    if (call_timer)
        call_timer->start();
}

void bw_connect::start_visible_timer()
{
    if (guard_local("start_visible_timer"))
        return;
    // Starting again in the middle of a wait gives the new wait its full 300 ticks.
    visible_ticks = 0;
    start_timer(visible_timer, 100);
}

void bw_connect::stop_visible_timer()
{
    if (guard_local("stop_visible_timer"))
        return;
    visible_ticks = 0;
    if (visible_timer)
        visible_timer->stop();
    // Tells listeners that nothing is awaited any more, so a progress display can go back to its
    // start.
    emit time_out_pulse(0);
}

void bw_connect::lose_contact(const QString& warning_key)
{
    // Makes a second call harmless: the first leaves the state at disconnected, so the person is
    // warned once per loss.
    if (state != connected && state != checking_connection)
        return;
    user_type = 0;
    change_state(disconnected);
    emit warning_message(warning_text(warning_key));
}
