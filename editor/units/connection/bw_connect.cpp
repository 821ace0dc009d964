#include "bw_connect.h"

#include "bw_platform.h"
#include "bw_table.h"
#include "editor_version.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QVector>

#include <cstring>

namespace
{
const QByteArray end_marker = QByteArrayLiteral("<bw_ed_end>");
const QByteArray html_end = QByteArrayLiteral("</html>");
const QByteArray msg_open = QByteArrayLiteral("<bw_msg>");
const QByteArray msg_close = QByteArrayLiteral("</bw_msg>");
const QByteArray cmd_open = QByteArrayLiteral("<cmd>");
const QByteArray cmd_close = QByteArrayLiteral("</cmd>");

const QString local_id = QStringLiteral("local_id");
const QString object_splitter = QStringLiteral("bw_5768object_splitter");

// Bounds on what the server may make us write for a style update.
const int max_style_folders = 1000;
const int max_style_files = 20000;
const qint64 max_style_bytes = 256LL * 1024 * 1024;
const int max_name_length = 255;

// The largest version file a content download reply may write.
const qint64 max_version_file_bytes = 64LL * 1024 * 1024;

// Storage a connection keeps between replies.
const int kept_buffer_bytes = 64 * 1024 * 1024;

const char* const reply_type_names[] = {
    "",
    "host_not_found",
    "log_on_successful",
    "log_on_failed_account_inactive",
    "log_on_failed_user_inactive",
    "log_on_failed",
    "log_on_failed_too_low",
    "log_on_failed_too_many_users",
    "stay_alive_acknowleged",
    "sync_update",
    "sync_missing_data",
    "sync_request_being_prepared",
    "download_packets_available",
    "data_package",
    "db_change_data",
    "db_user_activity_data",
    "db_users_created",
    "db_user_groups_created",
    "db_accounts_created",
    "db_content_created",
    "db_individual_results",
    "new_preview_feedback",
    "new_version_feedback",
    "ed_content_download",
    "live_result_summary_update",
    "db_user_pause",
    "db_force_pause_ruid",
    "db_force_finish_ruid",
    "db_user_log_on",
    "db_user_log_off",
    "db_amend_result",
    "db_cancel_resurrect_result",
    "status_information",
    "ed_log_request",
    "ed_report_request",
    "command_received",
    "part_received",
    "log_off_accepted",
    "logged_on_elsewhere",
    "db_warning",
    "error"};

// First occurrence of the pattern within data[from, to), or -1. The search
// runs on the pattern's first byte, "<", which cipher text never holds, so a
// long reply is passed over at memory speed.
int find_in(const QByteArray& data, const QByteArray& pattern, int from, int to = -1)
{
    if (to < 0 || to > data.size())
        to = data.size();
    const char* base = data.constData();
    const int n = pattern.size();
    int at = qMax(0, from);
    while (at + n <= to)
    {
        const void* hit = std::memchr(base + at, pattern.at(0), size_t(to - n + 1 - at));
        if (!hit)
            return -1;
        const int pos = int(static_cast<const char*>(hit) - base);
        if (std::memcmp(base + pos, pattern.constData(), size_t(n)) == 0)
            return pos;
        at = pos + 1;
    }
    return -1;
}

// Where the first element of a key stands within data[begin, end), found as
// the tagged text finds it (first opening tag, first closing tag, both from
// the start). False when it is missing; the value is then empty.
bool element_range(const QByteArray& data, int begin, int end, const QByteArray& open, const QByteArray& close,
                   int* value_begin, int* value_end, int* element_begin = nullptr, int* element_end = nullptr)
{
    *value_begin = *value_end = begin;
    const int o = find_in(data, open, begin, end);
    if (o < 0)
        return false;
    const int c = find_in(data, close, begin, end);
    if (c < o + open.size())
        return false;
    *value_begin = o + open.size();
    *value_end = c;
    if (element_begin)
        *element_begin = o;
    if (element_end)
        *element_end = c + close.size();
    return true;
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

struct table_kind
{
    const char* data_type;
    qint64 lines_per_block;
    const char* id_prefix;
};

const table_kind table_kinds[] = {
    {"accounts", 1000, "ac"},
    {"content_records", 100, "c"},
    {"content_edit", 100, "screen"},
    {"usergroups", 100, "ug"},
    {"users", 100, "u"}};

// Field lists of the check numbers a log-on sends for locally changed objects.
QStringList user_fields()
{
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

// Header values must not be able to end a header line or start another.
bool fit_for_header(const QString& value)
{
    for (const QChar c : value)
    {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<')
            || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

// A server address that a log-on may send and a local folder may be kept for:
// it fits a header line and, with its dots made "_", is an element name of the
// database list.
bool usable_address(const QString& address)
{
    return !address.isEmpty() && fit_for_header(address) && !address.contains(QLatin1Char('/'));
}

// One plain path component: never a way out of the folder it is put in.
bool plain_component(const QString& name)
{
    if (name.isEmpty() || name.size() > max_name_length || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
    {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0
            || c.category() == QChar::Other_Control)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

// Record ids and element keys from the server: letters, digits, "_" and "-".
bool plain_id(const QString& id)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,200}$"));
    return form.match(id).hasMatch();
}

bool plain_file_name(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return form.match(name).hasMatch();
}

bool database_folder_id(const QString& id)
{
    static const QRegularExpression form(QStringLiteral(
        "^db-[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return form.match(id).hasMatch();
}

// Dotted version numbers compared part by part (missing parts count as 0).
// False in *comparable when a part is not a number.
int compare_versions(const QString& a, const QString& b, bool* comparable)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    *comparable = true;
    const int n = qMax(pa.size(), pb.size());
    int result = 0;
    for (int i = 0; i < n; ++i)
    {
        bool ok_a = true, ok_b = true;
        const qlonglong va = i < pa.size() ? pa.at(i).toLongLong(&ok_a) : 0;
        const qlonglong vb = i < pb.size() ? pb.at(i).toLongLong(&ok_b) : 0;
        if (!ok_a || !ok_b)
        {
            *comparable = false;
            return 0;
        }
        if (result == 0 && va != vb)
            result = va < vb ? -1 : 1;
    }
    return result;
}


QString creation_record(const QString& bwid, const QString& record)
{
    return QStringLiteral("<bwid>") + bwid
           + QStringLiteral("</bwid><tags_changed><tag>create</tag></tags_changed><data_changed>")
           + record + QStringLiteral("</data_changed>");
}

// A change block as the pages receive it.
QString handed_on(QString block)
{
    block.replace(QLatin1String("<change_list>"), QLatin1String("<tags_changed>"));
    block.replace(QLatin1String("</change_list>"), QLatin1String("</tags_changed>"));
    block.replace(QLatin1String("<change_data>"), QLatin1String("<data_changed>"));
    block.replace(QLatin1String("</change_data>"), QLatin1String("</data_changed>"));
    return block;
}

void delete_files_in(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

// Every subfolder: its files deleted, then the folder removed (it stays when it
// still holds folders).
void empty_subfolders(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
    {
        delete_files_in(dir.filePath(name));
        dir.rmdir(name);
    }
}

// Upload parts end where a character ends, never between the halves of a
// surrogate pair.
int part_boundary(const QString& text, int position)
{
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate())
        return position + 1;
    return position;
}
}

// ---------------------------------------------------------------------------
// Construction

bw_connect::bw_connect(QObject* parent, QString record, ushort position, QString folder,
                       QString strings)
    : QObject(parent)
{
    qRegisterMetaType<e_cs_state>("e_cs_state");
    upload_part = -1;
    platform = bw_platform::version_code();

    connection_strings.data = strings;
    encryption_on = connection_strings.get_tag_int(QStringLiteral("bw_use_editor_encryption"), 1) == 1;
    if (!encryption_on)
        log_line(QStringLiteral("Editor communication class started in a debug, no-encryption mode."));

    cipher.initialize();

    state = disconnected;
    connection_record.data = record;
    array_position = position;
    user_type = 0;
    keys_held = false;
    local_data.is_local = connection_record.get_tag(QStringLiteral("connection_id")) == local_id;

    if (local_data.is_local)
    {
        seed_personal_database();
    }
    else
    {
        local_data.connection_folder = folder;
        bw_tag_record stored;
        stored.read_text_file(folder + QStringLiteral("db_list.bwc"));
        if (stored.data.isEmpty())
        {
            db_list.read_text_file(folder + QStringLiteral("db_list.txt"));
        }
        else
        {
            db_list.data = cipher.decrypt_text(stored.data.toUtf8());
            if (QFile::exists(folder + QStringLiteral("db_list.txt")))
                bw_tag_record::write_file_atomically(folder + QStringLiteral("db_list.txt"), db_list.data.toUtf8());
        }
        choose_local_folder();
    }

    packs_expected = 0;
    packs_received = 0;
    synchronising = false;
    request_queue.clear();
    reply_buffer.clear();
    session_id.clear();

    for (int i = 0; i < int(sizeof(reply_type_names) / sizeof(reply_type_names[0])); ++i)
        reply_types.insert(QString::fromLatin1(reply_type_names[i]), i);

    if (local_data.is_local)
    {
        status_text = string_for(QStringLiteral("connected_label"));
        button_text = QStringLiteral("-");
        button_enabled = false;
        user_type = 4;
        bw_tag_record stored;
        stored.read_text_file(local_data.local_folder + QStringLiteral("db.bweset"));
        local_data.db_settings.data = cipher.decrypt_text(stored.data.toUtf8());
        open_table(QStringLiteral("all"));
        // Deleted content is dropped from the personal database for good.
        for (bw_table* table : {content_records_table.data(), content_edit_table.data()})
        {
            if (!table)
                continue;
            for (qint64 row = 0; row < table->row_count; ++row)
            {
                const QString line = table->get_record_at(row);
                if (!line.isEmpty() && bw_tag_record(line).get_tag_int(QStringLiteral("status")) == -1)
                    table->remove_record_at(row);
            }
        }
        state = connected;
        return;
    }

    visible_timer = new QTimer(this);
    visible_timer->setInterval(100);
    connect(visible_timer, &QTimer::timeout, this, &bw_connect::visible_timer_slot);
    activity_timer = new QTimer(this);
    activity_timer->setInterval(60000);
    connect(activity_timer, &QTimer::timeout, this, &bw_connect::activity_timer_slot);
    call_timer = new QTimer(this);
    connect(call_timer, &QTimer::timeout, this, &bw_connect::call_timer_slot);
    sleep_timer = new QTimer(this);
    sleep_timer->setInterval(10000);
    connect(sleep_timer, &QTimer::timeout, this, &bw_connect::sleep_timer_slot);
    create_new_socket();
    status_text = string_for(QStringLiteral("disconnected_label"));
    button_text = string_for(QStringLiteral("connect_label"));
    button_enabled = true;
}

bw_connect::~bw_connect() = default;

int bw_connect::reply_type_of(const QString& command) const
{
    return reply_types.value(command, 0);
}

QString bw_connect::string_for(const QString& key) const
{
    return connection_strings.get_tag(key);
}

void bw_connect::log_line(const QString& text) const
{
    bw_tag_record().write_log(e_log_level::log_warning, text, log_editor);
}

bool bw_connect::guard_local(const char* operation) const
{
    if (!local_data.is_local)
        return false;
    log_line(QString::fromLatin1(operation)
             + QStringLiteral(" called in connection object set for local database."));
    return true;
}

QDateTime bw_connect::current_time() const
{
    return QDateTime::currentDateTime();
}

int bw_connect::timer_interval(int milliseconds) const
{
    return milliseconds;
}

qint64 bw_connect::reply_buffer_limit() const
{
    return 256LL * 1024 * 1024;
}

qint64 bw_connect::version_file_limit() const
{
    return max_version_file_bytes;
}

void bw_connect::start_timer(QTimer* timer, int milliseconds)
{
    if (timer)
        timer->start(timer_interval(milliseconds));
}

void bw_connect::set_labels(const QString& status_key, const QString& button_key)
{
    status_text = string_for(status_key);
    button_text = string_for(button_key);
}

QString bw_connect::warning_text(const QString& key, const QString& before_address) const
{
    return connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
           + string_for(key) + before_address + connection_record.get_tag(QStringLiteral("address"));
}

// ---------------------------------------------------------------------------
// Sending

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
                                        : qMax(start, part_boundary(msg, (i + 1) * part_length));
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

// The personal database answers its content commands from its own tables.
void bw_connect::send_local(const QString& msg)
{
    const bw_tag_record message(msg);
    const QString command = message.get_tag(QStringLiteral("cmd"));

    if (command == QLatin1String("editor_c_edit_change")
        || command == QLatin1String("editor_content_change"))
    {
        const bool screens = command == QLatin1String("editor_c_edit_change");
        bw_table* table = screens ? content_edit_table.data() : content_records_table.data();
        if (!table)
            return;
        const QString block_key = screens ? QStringLiteral("c_edit") : QStringLiteral("content");
        const QString data_type = screens ? QStringLiteral("content_edit") : QStringLiteral("content_records");
        for (int i = 0; i < 50000; ++i)
        {
            const QString block = message.get_tag(block_key + QString::number(i));
            if (block.isEmpty())
                break;
            const bw_tag_record b(block);
            const QString bwid = b.get_tag(QStringLiteral("bwid"));
            const bw_tag_record change_data(b.get_tag(QStringLiteral("change_data")));
            const bw_tag_record change_list(b.get_tag(QStringLiteral("change_list")));
            if (bwid.size() < 4 || change_data.data.size() < 6)
            {
                log_line((screens ? QStringLiteral("Edit content called with inadequate bwid of bwdata ")
                                  : QStringLiteral("editor_content_change called with inadequate bwid of bwdata "))
                         + QStringLiteral("(block %1, bwid of %2 characters, data of %3 characters)")
                               .arg(i).arg(bwid.size()).arg(change_data.data.size()));
                continue;
            }
            bw_tag_record stored(table->get_record(bwid));
            qint64 position = 0;
            for (int t = 0; t < 500; ++t)
            {
                const QString key = change_list.read_tag_at(position, QStringLiteral("tag"));
                if (key.isEmpty())
                    break;
                stored.set_tag(key, change_data.get_tag(key));
            }
            if (!change_list.data.isEmpty())
            {
                table->write_record(stored.data);
                emit data_change_signal({data_type}, {handed_on(block)});
            }
        }
        return;
    }

    if (command == QLatin1String("editor_c_edit_create_screen"))
    {
        const QString screen = message.get_tag(QStringLiteral("new_screen_data"));
        if (!content_edit_table || screen.isEmpty())
            return;
        const QString id = content_edit_table->write_record(screen);
        if (id.isEmpty())
        {
            log_line(QStringLiteral("The personal database refused a new screen."));
            return;
        }
        emit data_change_signal({QStringLiteral("content_edit")},
                                {creation_record(id, content_edit_table->get_record(id))});
        return;
    }

    if (command == QLatin1String("editor_new_content"))
    {
        if (!content_edit_table || !content_records_table)
            return;
        bw_tag_record content(message.get_tag(QStringLiteral("new_content")));
        QString first_screen = content.take_tag(QStringLiteral("first_bw_screen"));
        const QString content_id = content_records_table->write_record(content.data);
        if (content_id.isEmpty())
        {
            log_line(QStringLiteral("The personal database refused new content."));
            return;
        }
        if (!content.data.contains(QLatin1String("<bwid>")))
            content.data = QStringLiteral("\n<bwid>") + content_id + QStringLiteral("</bwid>\n") + content.data;
        QString screen_id;
        if (!first_screen.isEmpty())
        {
            first_screen += QStringLiteral("<content_id>") + content_id + QStringLiteral("</content_id>");
            screen_id = content_edit_table->write_record(first_screen);
            if (!first_screen.contains(QLatin1String("<bwid>")))
                first_screen = QStringLiteral("\n<bwid>") + screen_id + QStringLiteral("</bwid>\n") + first_screen;
            content.set_tag(QStringLiteral("screen_list"), screen_id);
            content_records_table->write_record(content.data);
        }
        emit data_change_signal({QStringLiteral("content_records")}, {creation_record(content_id, content.data)});
        if (!screen_id.isEmpty())
            emit data_change_signal({QStringLiteral("content_edit")}, {creation_record(screen_id, first_screen)});
        emit data_available_signal(QStringLiteral("new_content_feedback"), creation_record(content_id, content.data));
        return;
    }

    log_line(QStringLiteral("command in send for local database was not handled: ") + command);
}

// ---------------------------------------------------------------------------
// Reading replies

void bw_connect::socket_read()
{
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
    reply_buffer.append(chunk);
    if (call_timer)
        call_timer->stop();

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
        if (find_in(reply_buffer, html_end, html_scan - (html_end.size() - 1)) >= 0)
        {
            // A proxy or web server answered with a page instead of a reply.
            const QString page = QString::fromUtf8(reply_buffer);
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
    for (int at = find_in(reply_buffer, end_marker, end_marker_scan - (end_marker.size() - 1)); at >= 0;
         at = find_in(reply_buffer, end_marker, at + end_marker.size()))
        markers.append(at);
    if (markers.isEmpty())
    {
        end_marker_scan = reply_buffer.size();
        return;
    }

    // Everything up to the last end marker is complete; the rest waits.
    const int complete_end = markers.last() + end_marker.size();
    QByteArray complete;
    complete.swap(reply_buffer);
    reply_buffer = complete.mid(complete_end);
    end_marker_scan = reply_buffer.size();
    html_scan = 0;

    // The bw_msg values of each piece between end markers; what follows the
    // last complete value of a piece is dropped with the piece.
    QList<QPair<int, int>> values;
    int p = 0;
    for (const int m : qAsConst(markers))
    {
        int q = p;
        for (;;)
        {
            const int open = find_in(complete, msg_open, q, m);
            if (open < 0)
                break;
            const int close = find_in(complete, msg_close, q, m);
            if (close < open + msg_open.size())
                break;
            values.append(qMakePair(open + msg_open.size(), close - open - msg_open.size()));
            q = close + msg_close.size();
        }
        p = m + end_marker.size();
    }

    QPointer<bw_connect> alive(this);
    for (const auto& v : qAsConst(values))
    {
        if (!alive)
            return;
        if (!handle_value(QByteArray::fromRawData(complete.constData() + v.first, v.second)))
            return;
    }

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
        element_range(plain, 0, plain.size(), msg_open, msg_close, &begin, &end);
        return handle_message_bytes(plain, begin, end);
    }

    // Until the log-on reply has given the session keys every message comes
    // under the default keys; a message pushed before that reply never ends
    // the wait for them. Keys found elsewhere are taken out unread.
    bw_tag_record message(bw_tag_record(cipher.decrypt_text(value)).get_tag(QStringLiteral("bw_msg")));
    const QString a = message.take_tag(QStringLiteral("qqverk"));
    const QString b = message.take_tag(QStringLiteral("qqhozk"));
    const QString command = message.take_tag(QStringLiteral("cmd"));
    if (reply_type_of(command) == reply_log_on_successful)
    {
        const QByteArray key_a = cipher.key_from_hex(cipher.decrypt(a.toUtf8()));
        const QByteArray key_b = cipher.key_from_hex(cipher.decrypt(b.toUtf8()));
        const auto key_fits = [](const QByteArray& key) { return key.size() >= 50 && key.size() <= 1999; };
        if (!key_fits(key_a) || !key_fits(key_b))
        {
            log_line(QStringLiteral("Log-on reply without usable session keys, key lengths: %1 and %2")
                         .arg(key_a.size()).arg(key_b.size()));
            end_log_on_with_warning();
            return false;
        }
        session_key_a = key_a;
        session_key_b = key_b;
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
    if (!element_range(bytes, begin, end, cmd_open, cmd_close, &value_begin, &value_end, &element_begin, &element_end))
        return handle_message(QString(), QString::fromUtf8(bytes.constData() + begin, end - begin));
    const QString command = QString::fromUtf8(bytes.constData() + value_begin, value_end - value_begin);
    QString text;
    if (element_begin > begin)
        text = QString::fromUtf8(bytes.constData() + begin, element_begin - begin)
               + QString::fromUtf8(bytes.constData() + element_end, end - element_end);
    else
        text = QString::fromUtf8(bytes.constData() + element_end, end - element_end);
    return handle_message(command, std::move(text));
}

bool bw_connect::handle_message(const QString& command, QString text)
{
    bw_tag_record reply(std::move(text));
    const int type = reply_type_of(command);
    bool refresh = true;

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
                             + reply.get_tag(QStringLiteral("explanation")) + QStringLiteral(" - ")
                             + connection_record.get_tag(QStringLiteral("address")));
        if (reply.get_tag(QStringLiteral("notify")) == QLatin1String("users"))
            emit data_change_signal({QStringLiteral("users")}, QStringList());
        break;
    case reply_error:
    {
        const QString explanation = reply.get_tag(QStringLiteral("explanation"));
        const QString error = string_for(QStringLiteral("error_label")) + QLatin1Char(' ') + explanation
                              + QStringLiteral(" - ") + connection_record.get_tag(QStringLiteral("address"));
        // The explanation is the server's text: only its length is logged.
        const QString logged = QStringLiteral("Server error reply%1, explanation of %2 characters.")
                                   .arg(synchronising ? QStringLiteral(" during a download") : QString())
                                   .arg(explanation.size());
        if (synchronising)
        {
            fail_download(logged, error);
        }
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
    const QString folder = reply.get_tag(QStringLiteral("client_db_path"));
    const QString name = reply.get_tag(QStringLiteral("ctnt_file"));
    if (folder.isEmpty() || !content_download_folders.contains(folder) || !plain_file_name(name))
    {
        log_line(QStringLiteral("download for content version failed."));
        return;
    }
    const QString content_folder = folder + QStringLiteral("bwcontent/");
    const QString path = content_folder + name + QStringLiteral(".bwef");
    const QByteArray package = reply.get_tag(QStringLiteral("package")).toUtf8();
    if (package.size() > version_file_limit())
    {
        log_line(QStringLiteral("download for content version failed. The version file of %1 bytes is over the "
                                "limit of %2.")
                     .arg(package.size()).arg(version_file_limit()));
        return;
    }
    if (!bw_tag_record::write_file_atomically(path, package))
    {
        if (!QDir().mkpath(content_folder))
            return;
        if (!bw_tag_record::write_file_atomically(path, package))
        {
            log_line(QStringLiteral("download for content version failed."));
            return;
        }
    }
    emit data_available_signal(QStringLiteral("content_download"), reply.data);
}

void bw_connect::part_received_reply(const bw_tag_record& reply)
{
    if (upload_part < 0)
    {
        log_line(QStringLiteral("An upload part was acknowledged while no upload was running."));
        return;
    }
    upload_part = int(reply.get_tag_int(QStringLiteral("part_number"), -2)) + 1;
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

// ---------------------------------------------------------------------------
// States

void bw_connect::change_state(int target)
{
    if (guard_local("change_state"))
        return;

    switch (target)
    {
    case deleted:
        request_queue.clear();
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
            start_visible_timer();
            set_labels(QStringLiteral("deleting_label"), QStringLiteral("deleting_label"));
        }
        break;
    case disconnected_for_quit:
        if (synchronising)
            end_download();
        request_queue.clear();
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
        request_queue.clear();
        reply_buffer.clear();
        if (user_type < 1)
        {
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
    emit connection_changed(state, array_position);
    emit connection_update();
}

// Starts a log-on; false when it stopped before state 7 (no signal then).
bool bw_connect::log_on()
{
    const QString address = connection_record.get_tag(QStringLiteral("address"));
    if (address.size() < 4)
        return false;
    if (!usable_address(address))
    {
        log_line(QStringLiteral("Log-on refused: the server address holds characters a request or a local folder cannot carry."));
        emit warning_message(warning_text(QStringLiteral("address_invalid_warning")));
        return false;
    }
    const QStringList live = live_connections.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (live.contains(address))
    {
        emit warning_message(string_for(QStringLiteral("single_connection_only_warning")) + address);
        return false;
    }
    if (state == deleted || state == disconnected_for_quit)
        return false;
    request_queue.clear();
    reply_buffer.clear();
    end_marker_scan = 0;
    html_scan = 0;
    if (connection_record.get_tag(QStringLiteral("password")).isEmpty())
    {
        emit need_log_on_details(array_position);
        return false;
    }

    state = connecting;
    QString username = connection_record.get_tag(QStringLiteral("username"));
    QString command = QStringLiteral("database_log_on");
    if (username.contains(QLatin1String("(s)")))
    {
        username.remove(QStringLiteral("(s)"));
        username = username.trimmed();
        command = QStringLiteral("server_log_on");
    }
    host = address.toUtf8();
    keys_held = false;
    emit update_live_connections(true, address);

    QString check;
    if (!local_data.changed_object_list.isEmpty()
        && local_data.changed_object_list.size() == local_data.changed_object_bwid_list.size())
        check = objects_to_check();
    local_data.changed_object_list.clear();
    local_data.changed_object_bwid_list.clear();
    if (!local_data.local_folder.isEmpty())
        QFile::remove(local_data.local_folder + QStringLiteral("id_list.bwc"));

    reply_deadline = current_time().addSecs(300);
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

QString bw_connect::objects_to_check()
{
    QString text = QStringLiteral("<obs_to_check>");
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
        text += QStringLiteral("<ob><t>") + letter + QStringLiteral("</t><bwid>") + bwid
                + QStringLiteral("</bwid><size>") + QString::number(object.size())
                + QStringLiteral("</size><total>") + check_total(object, fields) + QStringLiteral("</total>");
        if (letter == QLatin1String("s"))
            text += QStringLiteral("<s_total>") + check_s_total(object, object_fields()) + QStringLiteral("</s_total>");
        text += QStringLiteral("</ob>");
    }
    return text + QStringLiteral("</obs_to_check>");
}

void bw_connect::log_on_reply(const bw_tag_record& reply)
{
    const QString new_session = reply.get_tag(QStringLiteral("session_id"));
    if (!fit_for_header(new_session))
    {
        log_line(QStringLiteral("Log-on reply refused: its session id cannot stand in a header line."));
        end_log_on_with_warning();
        return;
    }

    stop_visible_timer();
    state = connected;
    button_enabled = true;
    set_labels(QStringLiteral("connected_label"), QStringLiteral("disconnect_label"));

    user_type = int(reply.get_tag_int(QStringLiteral("user_type"), 0));
    user_details.data = reply.get_tag(QStringLiteral("user_details"));
    session_id = new_session.toUtf8();

    choose_local_folder();
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + QStringLiteral("db.bweset"));
    local_data.db_settings.data = cipher.decrypt_text(stored.data.toUtf8());
    stored.read_text_file(local_data.local_folder + QStringLiteral("cache.bwc"));
    local_data.cache_record.data = cipher.decrypt_text(stored.data.toUtf8());
    local_data.sync_list = parse_sync_log(local_data.cache_record.data);

    local_data.db_settings.set_tag(QStringLiteral("server_version_number"),
                                   reply.get_tag(QStringLiteral("version_number")));
    local_data.db_name = local_data.db_settings.get_tag(QStringLiteral("db_name"));
    local_data.service_name = local_data.db_settings.get_tag(QStringLiteral("service_name"));

    bool comparable = false;
    const QString minimum = reply.get_tag(QStringLiteral("editor_minimum_version"));
    if (!minimum.isEmpty() && compare_versions(editor_version, minimum, &comparable) < 0 && comparable)
    {
        stop_visible_timer();
        if (activity_timer)
            activity_timer->stop();
        change_state(disconnected);
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                             + string_for(QStringLiteral("editor_too_old_warning")));
        return;
    }

    lrs_text = QStringLiteral("<lrs>") + reply.get_tag(QStringLiteral("lrs")) + QStringLiteral("</lrs>");
    prs_text = QStringLiteral("<prs>") + reply.get_tag(QStringLiteral("prs")) + QStringLiteral("</prs>");
    if (reply.data.contains(QLatin1String("bw35restricted")))
        lrs_text = QStringLiteral("bw35restricted") + lrs_text;
    emit data_available_signal(QStringLiteral("live_result_info"), lrs_text + prs_text);

    synchronising = true;
    // The download this log-on asks for counts its packs from the first.
    packs_received = 0;
    wrong_pack_count = 0;
    emit connection_changed(connected, array_position);
    emit connection_update();

    QString sync_setting = connection_record.get_tag(QStringLiteral("sync_edit_data"));
    if (sync_setting.isEmpty())
        sync_setting = QStringLiteral("2");

    const QString oldest = reply.get_tag(QStringLiteral("db_oldest_sync_date"));
    bool oldest_ok = false;
    const qint64 oldest_value = oldest.toLongLong(&oldest_ok);
    if (oldest.size() == 14 && oldest_ok
        && local_data.cache_record.get_tag_int(QStringLiteral("last_sync")) < oldest_value)
    {
        local_data.db_settings.data.clear();
        clear_cache();
    }

    const QString sync_tail = local_data.cache_record.data + QStringLiteral("<sync_edit_data>") + sync_setting
                              + QStringLiteral("</sync_edit_data></editor_sync_data>");
    if (local_data.db_settings.data.size() >= 200)
    {
        open_table(QStringLiteral("all"));
        qint64 position = 0;
        for (int i = 0; i < 10; ++i)
        {
            const QString ob = reply.read_tag_at(position, QStringLiteral("ob"));
            if (ob.isEmpty())
                break;
            const bw_tag_record item(ob);
            const QString bwid = item.get_tag(QStringLiteral("bwid"));
            const QString letter = item.get_tag(QStringLiteral("t"));
            if (!plain_id(bwid))
            {
                log_line(QStringLiteral("Object sent at log-on refused: its id is not an id."));
                continue;
            }
            log_line(QStringLiteral("Object retrieved from database because of mismatch: ") + bwid);
            const QString record = reply.get_tag(bwid);
            if (record.isEmpty())
                continue;
            QPointer<bw_table> table;
            QString prefix;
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
        send(QStringLiteral("<cmd>sync_database</cmd><editor_sync_data>") + sync_tail, 40000);
    }
    else
    {
        send(QStringLiteral("<cmd>send_whole_database</cmd><editor_sync_data>") + sync_tail, 60000);
    }
    reply_deadline = current_time().addSecs(300);
}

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

void bw_connect::create_new_socket()
{
    if (guard_local("create_new_socket"))
        return;
    if (socket)
    {
        QTcpSocket* old = socket.data();
        disconnect(old, nullptr, this, nullptr);
        old->close();
        old->deleteLater();
    }
    // Bytes of an old socket never join a new one's reply.
    reply_buffer.clear();
    end_marker_scan = 0;
    html_scan = 0;

    socket = new QTcpSocket(this);
    connect(socket, &QAbstractSocket::stateChanged, this, &bw_connect::socket_state_change);
    connect(socket, &QAbstractSocket::connected, this, &bw_connect::socket_state_connected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &bw_connect::socket_error);
    connect(socket, &QIODevice::readyRead, this, &bw_connect::socket_read);
    connect(socket, &QIODevice::bytesWritten, this, &bw_connect::data_sent);
}

void bw_connect::end_connection()
{
    if (guard_local("end_connection"))
        return;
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
    if (activity_timer)
        activity_timer->stop();
    session_id.clear();
    // An upload cut off here would otherwise wait for parts forever.
    upload_part = -1;
    upload_parts.clear();
    emit update_live_connections(false, connection_record.get_tag(QStringLiteral("address")));
    if (!local_data.changed_object_bwid_list.isEmpty())
    {
        store_changed_objects();
        local_data.changed_object_list.clear();
        local_data.changed_object_bwid_list.clear();
    }
}

void bw_connect::socket_state_change(QAbstractSocket::SocketState socket_state)
{
    if (guard_local("socket_state_change"))
        return;
    if (state == deleted || state == disconnected_for_quit)
        return;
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

void bw_connect::socket_state_connected()
{
    if (guard_local("socket_state_connected"))
        return;
    if (state == 0 || state == deleted || state == disconnecting_for_quit || state == disconnected)
    {
        log_line(QStringLiteral("Socket state connected called while the connection state was not in an appropriate state."));
        return;
    }
    const QList<QByteArray> queue = request_queue;
    request_queue.clear();
    for (const QByteArray& request : queue)
        socket->write(request);
    start_timer(sleep_timer, 10000);
}

void bw_connect::socket_error(QAbstractSocket::SocketError sock_error)
{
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
        if (state < connected)
            key = sock_error == QAbstractSocket::ConnectionRefusedError
                      ? QStringLiteral("address_found_service_not_found")
                      : QStringLiteral("address_not_found_warning");
        else
            key = QStringLiteral("connection_lost_warning");
        user_type = 0;
        change_state(disconnected);
        emit warning_message(warning_text(key));
        break;
    }
    case QAbstractSocket::RemoteHostClosedError:
        break;
    default:
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(": ")
                             + string_for(QStringLiteral("connection_problem_warning"))
                             + connection_record.get_tag(QStringLiteral("address")));
        break;
    }
}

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
        change_state(disconnected);
        key = QStringLiteral("lost_contact_warning");
        break;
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
    emit warning_message(warning_text(key, QStringLiteral(" ")));
}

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
    bool late = false;
    for (const sync_table_entry& entry : qAsConst(local_data.sync_list))
    {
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
    if (late)
        emit warning_message(connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                             + string_for(QStringLiteral("sync_problem_warning")));
    send(QStringLiteral("<cmd>stay_alive</cmd>"), 20000);
}

void bw_connect::sleep_timer_slot()
{
    if (reply_deadline.isValid() && reply_deadline < current_time())
    {
        user_type = 0;
        change_state(disconnected);
        emit warning_message(warning_text(QStringLiteral("machine_asleep_warning")));
    }
}

void bw_connect::data_sent(qlonglong bytes)
{
    if (guard_local("data_sent"))
        return;
    if (call_timer)
        call_timer->start();
}

void bw_connect::start_visible_timer()
{
    if (guard_local("start_visible_timer"))
        return;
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
    emit time_out_pulse(0);
}

// ---------------------------------------------------------------------------
// Local folder, tables and caches

void bw_connect::seed_personal_database()
{
    local_data.local_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/personal_db/");
    bw_tag_record::make_folder(local_data.local_folder);
    if (QFile::exists(local_data.local_folder + QStringLiteral("db.bweset")))
        return;
    const QString seed = bw_tag_record::program_folder() + QStringLiteral("/resources/pdb/");
    QFile::copy(seed + QStringLiteral("db.bweset"), local_data.local_folder + QStringLiteral("db.bweset"));
    const QStringList folders = {QStringLiteral("content_edit"), QStringLiteral("content_records"),
                                 QStringLiteral("styles")};
    for (const QString& name : folders)
        QDir().mkpath(local_data.local_folder + name);
    // Two levels only: the files of each folder, and the files of its subfolders.
    for (const QString& name : folders)
    {
        const QDir from(seed + name);
        const QString to = local_data.local_folder + name + QLatin1Char('/');
        for (const QString& file : from.entryList(QDir::Files))
            QFile::copy(from.filePath(file), to + file);
        for (const QString& sub : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        {
            QDir().mkpath(to + sub);
            const QDir inner(from.filePath(sub));
            for (const QString& file : inner.entryList(QDir::Files))
                QFile::copy(inner.filePath(file), to + sub + QLatin1Char('/') + file);
        }
    }
}

void bw_connect::choose_local_folder()
{
    if (!local_data.local_folder.isEmpty())
        return;
    const QString address = connection_record.get_tag(QStringLiteral("address"));
    QString key = address;
    key.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (key.isEmpty())
        return;
    if (!usable_address(address))
    {
        log_line(QStringLiteral("No local folder for a server address that cannot be a key."));
        return;
    }
    QString id = db_list.get_tag(key);
    if (!id.isEmpty() && !database_folder_id(id))
    {
        log_line(QStringLiteral("A database folder name in the database list was not in its form; a new one is made."));
        id.clear();
    }
    if (id.isEmpty())
    {
        id = bw_tag_record::unique_id(QStringLiteral("db"));
        db_list.set_tag(key, id);
        QDir().mkpath(local_data.connection_folder);
        bw_tag_record::write_file_atomically(local_data.connection_folder + QStringLiteral("db_list.bwc"),
                         cipher.encrypt_text(db_list.data).toUtf8());
    }
    local_data.local_folder = local_data.connection_folder + id + QLatin1Char('/');
    load_changed_objects();
}

void bw_connect::load_changed_objects()
{
    bw_tag_record stored;
    stored.read_text_file(local_data.local_folder + QStringLiteral("id_list.bwc"));
    if (stored.data.isEmpty())
        return;
    const bw_tag_record lists(cipher.decrypt_text(stored.data.toUtf8()));
    local_data.changed_object_bwid_list =
        lists.get_tag_list_skip_empty(QStringLiteral("changed_object_bwid_list"), QStringLiteral(","));
    local_data.changed_object_list =
        lists.get_tag_list_skip_empty(QStringLiteral("changed_object_list"), object_splitter);
}

void bw_connect::store_changed_objects()
{
    if (local_data.local_folder.isEmpty())
        return;
    bw_tag_record lists;
    lists.set_tag(QStringLiteral("changed_object_bwid_list"), local_data.changed_object_bwid_list.join(QLatin1Char(',')));
    lists.set_tag(QStringLiteral("changed_object_list"), local_data.changed_object_list.join(object_splitter));
    QDir().mkpath(local_data.local_folder);
    if (!bw_tag_record::write_file_atomically(local_data.local_folder + QStringLiteral("id_list.bwc"),
                          cipher.encrypt_text(lists.data).toUtf8()))
        log_line(QStringLiteral("The list of changed objects could not be written."));
}

QPointer<bw_table>* bw_connect::table_member(const QString& data_type)
{
    if (data_type == QLatin1String("accounts"))
        return &accounts_table;
    if (data_type == QLatin1String("content_records"))
        return &content_records_table;
    if (data_type == QLatin1String("content_edit"))
        return &content_edit_table;
    if (data_type == QLatin1String("usergroups"))
        return &usergroups_table;
    if (data_type == QLatin1String("users"))
        return &users_table;
    return nullptr;
}

void bw_connect::open_table(QString data_type)
{
    choose_local_folder();
    if (local_data.local_folder.isEmpty())
        return;
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (data_type != QLatin1String("all") && data_type != name)
            continue;
        QPointer<bw_table>* member = table_member(name);
        if (*member)
            continue;
        *member = new bw_table(this, local_data.local_folder + name, kind.lines_per_block,
                               QString::fromLatin1(kind.id_prefix), encryption_enciphered, true);
    }
}

void bw_connect::close_table(QString data_type)
{
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (data_type != QLatin1String("all") && data_type != name)
            continue;
        QPointer<bw_table>* member = table_member(name);
        if (*member)
        {
            // Closed at once so nothing more is written; gone once control returns.
            (*member)->close();
            (*member)->deleteLater();
            *member = nullptr;
        }
    }
}

void bw_connect::update_styles()
{
    const bw_tag_record update(local_data.db_settings.take_tag(QStringLiteral("bw_update_style")));
    if (update.data.isEmpty())
        return;
    const QString folder = local_data.local_folder;
    if (folder.isEmpty())
        return;

    // The new set is built beside the old one and swapped in only when whole.
    const QString staging = folder + QStringLiteral("styles_update/");
    QDir(staging).removeRecursively();
    const auto give_up = [&](const QString& why) {
        log_line(QStringLiteral("Style update refused, the old styles stay: ") + why);
        QDir(staging).removeRecursively();
    };
    if (!QDir().mkpath(staging))
        return give_up(QStringLiteral("no room for the new styles"));

    const QStringList folders = update.get_tag_list(QStringLiteral("bw_folders"), QStringLiteral("<bwfolder>"));
    if (folders.size() > max_style_folders)
        return give_up(QStringLiteral("too many folders: ") + QString::number(folders.size()));
    QStringList made;
    for (const QString& name : folders)
    {
        if (name.isEmpty())
            continue;
        if (!plain_component(name))
            return give_up(QStringLiteral("a folder name is not a plain name"));
        if (!QDir().mkpath(staging + name))
            return give_up(QStringLiteral("a folder could not be made"));
        made << name;
    }

    qint64 position = 0;
    qint64 total = 0;
    for (int i = 0; i < max_style_files; ++i)
    {
        const QString entry = update.read_tag_at(position, QStringLiteral("bwf"));
        if (entry.isEmpty())
            break;
        const bw_tag_record file(entry);
        const QString name = file.get_tag(QStringLiteral("bw_nme"));
        const QString sub = file.get_tag(QStringLiteral("bw_fldr"));
        if (!plain_component(name) || (!sub.isEmpty() && !plain_component(sub)))
            return give_up(QStringLiteral("a file or folder name is not a plain name"));
        const QByteArray bytes = QByteArray::fromBase64(file.get_tag(QStringLiteral("bw_fdata")).toLatin1());
        total += bytes.size();
        if (total > max_style_bytes)
            return give_up(QStringLiteral("more than the styles may hold"));
        const QString path = staging + (sub.isEmpty() ? QString() : sub + QLatin1Char('/')) + name;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;   // a file whose folder was not announced is passed over
        if (out.write(bytes) != bytes.size())
            return give_up(QStringLiteral("a file could not be written"));
    }

    // Swap: the old set's loose files (not in a style folder) are kept.
    const QString styles = folder + QStringLiteral("styles");
    const QString old = folder + QStringLiteral("styles_old");
    QDir(old).removeRecursively();
    const bool had_old = QDir(styles).exists();
    if (had_old && !QDir().rename(styles, old))
        return give_up(QStringLiteral("the old styles could not be moved"));
    if (!QDir().rename(staging.left(staging.size() - 1), styles))
    {
        if (had_old)
            QDir().rename(old, styles);
        return give_up(QStringLiteral("the new styles could not be moved in"));
    }
    if (had_old)
    {
        const QDir old_dir(old);
        for (const QString& name : old_dir.entryList(QDir::Files | QDir::Hidden))
            if (!QFile::exists(styles + QLatin1Char('/') + name))
                QFile::rename(old_dir.filePath(name), styles + QLatin1Char('/') + name);
        QDir(old).removeRecursively();
    }
}

void bw_connect::store_db_settings(QString settings)
{
    local_data.db_settings.data = settings;
    update_styles();
    if (!local_data.local_folder.isEmpty())
    {
        QDir().mkpath(local_data.local_folder);
        if (!bw_tag_record::write_file_atomically(local_data.local_folder + QStringLiteral("db.bweset"),
                              cipher.encrypt_text(local_data.db_settings.data).toUtf8()))
            log_line(QStringLiteral("The database settings could not be written."));
    }
    local_data.db_name = local_data.db_settings.get_tag(QStringLiteral("db_name"));
    local_data.service_name = local_data.db_settings.get_tag(QStringLiteral("service_name"));
}

void bw_connect::clear_cache()
{
    local_data.cache_record.data.clear();
    local_data.sync_list.clear();
    local_data.changed_object_list.clear();
    local_data.changed_object_bwid_list.clear();
    local_data.db_settings.data.clear();
    const QString folder = local_data.local_folder;
    if (folder.isEmpty())
        return;

    // A table must not outlive its files: close the open ones first and open
    // them again, empty, afterwards.
    QStringList reopen;
    for (const table_kind& kind : table_kinds)
    {
        const QString name = QString::fromLatin1(kind.data_type);
        if (*table_member(name))
            reopen << name;
    }
    close_table(QStringLiteral("all"));

    QStringList files;
    for (const char* name : {"cache.bwc", "cache.txt", "db.bweset", "db.bwset"})
        files << folder + QString::fromLatin1(name);
    empty_subfolders(folder + QStringLiteral("styles/"));
    empty_subfolders(folder + QStringLiteral("bwcontent/"));
    for (const char* name : {"accounts", "content_edit", "content_records", "usergroups", "users", "results", "bwcontent"})
    {
        const QDir dir(folder + QString::fromLatin1(name));
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            files << dir.filePath(file);
    }
    for (const QString& file : qAsConst(files))
        if (QFile::exists(file))
            QFile::remove(file);

    for (const QString& name : qAsConst(reopen))
        open_table(name);
}

void bw_connect::emit_live_info()
{
    emit data_available_signal(QStringLiteral("live_result_info"),
                               QStringLiteral("<lrs>") + lrs_text + QStringLiteral("</lrs><prs>") + prs_text
                                   + QStringLiteral("</prs>"));
    emit data_available_signal(QStringLiteral("status_information"), status_information_text);
}
