// The connection object: construction, members, seams and the small helpers
// every behaviour shares.

#include "bw_connect.h"

#include "bw_platform.h"
#include "bw_table.h"
#include "bw_wire.h"
#include "editor_version.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>

namespace
{
const QString local_id = QStringLiteral("local_id");

// The largest version file a content download reply may write.
const qint64 max_version_file_bytes = 64LL * 1024 * 1024;

// A name's position here is its e_reply_type number: "data_package" stands at index 13, which is
// reply_data_package. The two lists must stay in step, so a new name goes at the same place in
// both. The spelling is matched against the reply's text, so "stay_alive_acknowleged" has to stay
// as it is.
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
}

// Builds one of two objects. A personal database opens its tables, ends up connected and returns
// early; a server connection goes on to get its timers and socket and waits disconnected. The
// strings and the cipher are set up first because both paths read labels or decipher files.
bw_connect::bw_connect(QObject* parent, QString record, ushort position, QString folder,
                       QString strings)
    : QObject(parent)
{
    // Queued connections look argument types up by name at run time, so connection_changed needs
    // this to carry its state across one.
    qRegisterMetaType<e_cs_state>("e_cs_state");
    upload_part = -1;
    platform = bw_platform::version_code();

    connection_strings.data = strings;
    // Any value other than 1 turns encryption off.
    encryption_on = connection_strings.get_tag_int(QStringLiteral("bw_use_editor_encryption"), 1) == 1;
    if (!encryption_on)
        log_line(QStringLiteral("Editor communication class started in a debug, no-encryption mode."));

    // Must come before the decrypt_text calls below, for db_list.bwc and db.bweset.
    cipher.initialize();

    state = disconnected;
    connection_record.data = record;
    array_position = position;
    user_type = 0;
    keys_held = false;
    // Decided once from the record; guard_local and the two branches of this constructor go by it.
    local_data.is_local = connection_record.get_tag(QStringLiteral("connection_id")) == local_id;

    if (local_data.is_local)
    {
        seed_personal_database();
    }
    else
    {
        // The file names are joined straight onto the folder, so it has to end in a separator.
        local_data.connection_folder = folder;
        bw_tag_record stored;
        stored.read_text_file(folder + QStringLiteral("db_list.bwc"));
        // The enciphered list wins; the plain db_list.txt is read only when db_list.bwc gives no
        // text.
        if (stored.data.isEmpty())
        {
            db_list.read_text_file(folder + QStringLiteral("db_list.txt"));
        }
        else
        {
            db_list.data = cipher.decrypt_text(stored.data.toUtf8());
            // A plain copy that already exists is brought level with the deciphered list; none is
            // created here.
            if (QFile::exists(folder + QStringLiteral("db_list.txt")))
                bw_tag_record::write_file_atomically(folder + QStringLiteral("db_list.txt"), db_list.data.toUtf8(), true);
        }
        choose_local_folder();
    }

    packs_expected = 0;
    packs_received = 0;
    synchronising = false;
    request_queue.clear();
    reply_buffer.clear();
    session_id.clear();

    // Turns the table round for lookup by text, so "error" gives 40. The count comes from the
    // array itself, and a longer table needs no change here.
    for (int i = 0; i < int(sizeof(reply_type_names) / sizeof(reply_type_names[0])); ++i)
        reply_types.insert(QString::fromLatin1(reply_type_names[i]), i);

    if (local_data.is_local)
    {
        status_text = string_for(QStringLiteral("connected_label"));
        button_text = QStringLiteral("-");
        button_enabled = false;
        // 4 is database_manager in e_user_type; no log-on reply will ever set it for this object.
        user_type = 4;
        bw_tag_record stored;
        stored.read_text_file(local_data.local_folder + QStringLiteral("db.bweset"));
        local_data.db_settings.data = cipher.decrypt_text(stored.data.toUtf8());
        open_table(QStringLiteral("all"));
        // Deleted content is dropped from the personal database for good.
        // Screens stored here once without a status (which opening passes
        // over) are given the status a new screen gets.
        QStringList screens_without_status;
        // Both tables lose records with status -1, but only content_edit_table has missing
        // statuses filled in.
        for (bw_table* table : {content_records_table.data(), content_edit_table.data()})
        {
            if (!table)
                continue;
            for (qint64 row = 0; row < table->row_count; ++row)
            {
                const QString line = table->get_record_at(row);
                // Without this, an empty row of content_edit_table would pass for a screen without
                // a status and be written back as a record holding nothing else.
                if (line.isEmpty())
                    continue;
                bw_tag_record record(line);
                if (record.get_tag_int(QStringLiteral("status")) == -1)
                    table->remove_record_at(row);
                else if (table == content_edit_table.data() && record.get_tag(QStringLiteral("status")).isEmpty())
                {
                    record.set_tag(QStringLiteral("status"), QStringLiteral("1"));
                    // Kept until the walk is over, so that whatever write_record does to the rows
                    // cannot upset the row numbers in use.
                    screens_without_status.append(record.data);
                }
            }
        }
        // Entries come only from content_edit_table, so when that table is not open the list is
        // empty and the null pointer is never used.
        for (const QString& screen : qAsConst(screens_without_status))
            content_edit_table->write_record(screen);
        state = connected;
        // Leaves every timer pointer null, which is why start_timer checks for null.
        return;
    }

    visible_timer = new QTimer(this);
    // 300 of these ticks make the 30 s of checking_allowance_ms.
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
    reply_timer = new QTimer(this);
    // Single shot: each start bounds one wait, and the next wait needs a new start.
    reply_timer->setSingleShot(true);
    connect(reply_timer, &QTimer::timeout, this, &bw_connect::reply_timer_slot);
    upload_timer = new QTimer(this);
    upload_timer->setSingleShot(true);
    connect(upload_timer, &QTimer::timeout, this, &bw_connect::upload_timer_slot);
    pack_timer = new QTimer(this);
    pack_timer->setSingleShot(true);
    connect(pack_timer, &QTimer::timeout, this, &bw_connect::pack_timer_slot);
    create_new_socket();
    status_text = string_for(QStringLiteral("disconnected_label"));
    button_text = string_for(QStringLiteral("connect_label"));
    button_enabled = true;
}

// The timers are children of this object, so QObject deletes them.
bw_connect::~bw_connect() = default;

int bw_connect::reply_type_of(const QString& command) const
{
    // Unknown text gives 0, reply_unknown, the same as empty text.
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

// True tells the caller to stop, since a personal database has no server to talk to; the refused
// operation is logged by name.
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

// Reached through start_timer and missing_ask_pause. The constructor's setInterval calls bypass
// it, and a virtual call made there would not reach an override anyway.
int bw_connect::timer_interval(int milliseconds) const
{
    return milliseconds;
}

int bw_connect::missing_ask_pause() const
{
    return timer_interval(missing_ask_pause_ms);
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
    // Starting a timer that is already running restarts its wait with the new interval.
    if (timer)
        timer->start(timer_interval(milliseconds));
}

// Changes the two texts only: button_enabled stays as it was and no signal is emitted.
void bw_connect::set_labels(const QString& status_key, const QString& button_key)
{
    status_text = string_for(status_key);
    button_text = string_for(button_key);
}

// No space is added before the address: with the text "Lost" and the address "host", a
// before_address of " " ends the message in "Lost host", and an empty one in "Losthost".
QString bw_connect::warning_text(const QString& key, const QString& before_address) const
{
    return connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
           + string_for(key) + before_address + connection_record.get_tag(QStringLiteral("address"));
}
