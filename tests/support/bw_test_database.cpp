/*
 * Holds the server's side of a test in memory: tables of tag records, one separate settings
 * record, and a change log for each table. set_record and fill only store, while create, change,
 * remove and change_settings also append a numbered entry that item() can turn into the text
 * pushed to clients. A table's records and their order are kept in two containers that must change
 * together. The check functions reduce chosen tags of a record to one number, so that two copies
 * can be compared without sending them whole.
 */
#include "bw_test_database.h"

#include "bw_tag_record.h"

namespace
{
// A settings record without an id is logged under the plain word "settings", so its log entries
// still have one.
QString settings_bwid(const QString& settings)
{
    const QString id = bw_tag_record(settings).get_tag(QStringLiteral("bwid"));
    return id.isEmpty() ? QStringLiteral("settings") : id;
}

// Keeps a running total at or below 1000000000, so the next multiplication by at most 127 cannot
// overflow 64 bits. 1000000001 becomes 900000002, and 1099999999 becomes 1000000000. The two large
// constants differ by a multiple of 99999999, so the remainder by that number survives each fold,
// and the final total does not depend on the order of the bytes.
quint64 fold(quint64 value)
{
    if (value > 1000000000ULL)
        value = ((value - 1000000001ULL) % 99999999ULL) + 900000002ULL;
    return value;
}
}

QString bw_test_change::item() const
{
    QString tag_text;
    for (const QString& t : tags)
        tag_text += QStringLiteral("<tag>") + t + QStringLiteral("</tag>");
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><log_num>") + QString::number(log_num)
           + QStringLiteral("</log_num><tags_changed>") + tag_text + QStringLiteral("</tags_changed><data_changed>")
           + data_changed + QStringLiteral("</data_changed>");
}

bw_test_database::bw_test_database()
{
    settings = QStringLiteral(
        "<bwid>settings-0001</bwid>\n"
        "<db_name>bw_test_db</db_name>\n"
        "<service_name>Loopback Test Service</service_name>\n"
        "<editor_pages><tutor_access><content_page>1</content_page><users_page>1</users_page></tutor_access>"
        "<learning_manager_access><content_page>1</content_page><users_page>1</users_page></learning_manager_access>"
        "<database_manager_access><content_page>1</content_page><users_page>1</users_page>"
        "<accounts_page>1</accounts_page></database_manager_access></editor_pages>\n"
        "<time_zone>UTC</time_zone>\n");
}

// The settings are not listed, as they are a single record and not a table, although they have a
// log of their own.
QStringList bw_test_database::table_types()
{
    return {QStringLiteral("accounts"), QStringLiteral("content_records"), QStringLiteral("content_edit"),
            QStringLiteral("usergroups"), QStringLiteral("users")};
}

int bw_test_database::lines_per_block(const QString& table_type)
{
    return table_type == QLatin1String("accounts") ? 1000 : 100;
}

void bw_test_database::set_record(const QString& table_type, const QString& record)
{
    const QString id = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    // A record without an id could not be found again, so it is not stored.
    if (id.isEmpty())
        return;
    QMap<QString, QString>& table = tables[table_type];
    // The id joins the order only when it is new; replacing a record keeps its place and creates
    // no duplicate.
    if (!table.contains(id))
        order[table_type].append(id);
    table.insert(id, record);
}

QString bw_test_database::record(const QString& table_type, const QString& bwid) const
{
    if (table_type == QLatin1String("settings"))
        return settings;
    return tables.value(table_type).value(bwid);
}

QStringList bw_test_database::bwids(const QString& table_type) const
{
    return order.value(table_type);
}

int bw_test_database::count(const QString& table_type) const
{
    return tables.value(table_type).size();
}

// The settings stay. With the logs gone, numbering starts again at 0.
void bw_test_database::clear()
{
    tables.clear();
    order.clear();
    log.clear();
}

QString bw_test_database::id_prefix(const QString& table_type)
{
    if (table_type == QLatin1String("accounts"))
        return QStringLiteral("ac");
    if (table_type == QLatin1String("content_records"))
        return QStringLiteral("c");
    if (table_type == QLatin1String("content_edit"))
        return QStringLiteral("screen");
    if (table_type == QLatin1String("usergroups"))
        return QStringLiteral("ug");
    return QStringLiteral("u");
}

// Adds records numbered from the present count: 3 into an empty table get 0 to 2, and a further 2
// get 3 and 4, provided none was removed in between. Nothing is logged, so to a client these look
// like records that were there from the start.
void bw_test_database::fill(const QString& table_type, int count, int record_size)
{
    const int first = this->count(table_type);
    for (int i = first; i < first + count; ++i)
    {
        const QString number = QString::number(i).rightJustified(12, QLatin1Char('0'));
        const QString id = id_prefix(table_type) + QStringLiteral("-00000000-0000-4000-8000-") + number;
        QString record = QStringLiteral("<bwid>") + id + QStringLiteral("</bwid><name>") + table_type
                         + QLatin1Char(' ') + number + QStringLiteral("</name><username>user") + number
                         + QStringLiteral("</username><status>1</status><notes>");
        // Words of pseudo-random letters (the same for the same number), so
        // packs compress about as real text does.
        const int tail = QStringLiteral("</notes>").size();
        quint32 seed = quint32(i) * 2654435761u + 12345u;
        // Room for the closing tag is counted in, so a padded record ends at exactly record_size
        // characters. If the fixed part is already that long, the notes stay empty and the record
        // may be longer.
        while (record.size() + tail < record_size)
        {
            // Unsigned arithmetic wraps, which gives the same letters on every platform. For
            // record 0 the seed starts at 12345 and the next one is 87628868; its top byte is 5,
            // so the first letter is "f".
            seed = seed * 1664525u + 1013904223u;
            const int letter = int((seed >> 24) % 27);
            record += letter == 26 ? QLatin1Char(' ') : QLatin1Char(char('a' + letter));
        }
        record += QStringLiteral("</notes>");
        set_record(table_type, record);
    }
}

qint64 bw_test_database::log_raw(const QString& table_type, const QString& bwid, const QStringList& tags,
                                 const QString& data_changed)
{
    bw_test_change c;
    c.table_type = table_type;
    // Each table counts for itself. An empty log reports -1, so the first change gets number 0 and
    // the numbers then rise without gaps.
    c.log_num = max(table_type) + 1;
    c.bwid = bwid;
    c.tags = tags;
    c.data_changed = data_changed;
    log[table_type].append(c);
    return c.log_num;
}

qint64 bw_test_database::create(const QString& table_type, const QString& record)
{
    const QString id = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    set_record(table_type, record);
    // The log entry carries the whole record as its data, under the single tag "create".
    return log_raw(table_type, id, {QStringLiteral("create")}, record);
}

qint64 bw_test_database::change(const QString& table_type, const QString& bwid, const QStringList& tags,
                                const QString& data_changed)
{
    // Only the listed tags are copied into the stored record, even if data_changed holds more. A
    // change to an unknown id leaves the table alone but is still logged, so a test can push a
    // change for a record that is not there.
    if (tables.value(table_type).contains(bwid))
    {
        bw_tag_record r(tables[table_type][bwid]);
        const bw_tag_record values(data_changed);
        for (const QString& t : tags)
            r.set_tag(t, values.get_tag(t));
        tables[table_type][bwid] = r.data;
    }
    return log_raw(table_type, bwid, tags, data_changed);
}

qint64 bw_test_database::remove(const QString& table_type, const QString& bwid)
{
    if (tables[table_type].remove(bwid) > 0)
        order[table_type].removeAll(bwid);
    // Logged whether or not the record existed, with no data, as the id alone says what to delete.
    return log_raw(table_type, bwid, {QStringLiteral("delete_record")}, QString());
}

qint64 bw_test_database::change_settings(const QStringList& tags, const QString& data_changed)
{
    bw_tag_record r(settings);
    const bw_tag_record values(data_changed);
    for (const QString& t : tags)
        r.set_tag(t, values.get_tag(t));
    settings = r.data;
    // The id is read after the change, so a change of the settings' own id is logged under the new
    // one.
    return log_raw(QStringLiteral("settings"), settings_bwid(settings), tags, data_changed);
}

qint64 bw_test_database::max(const QString& table_type) const
{
    const QList<bw_test_change> changes = log.value(table_type);
    // Entries are only ever appended with rising numbers, so the last one is the highest.
    return changes.isEmpty() ? -1 : changes.last().log_num;
}

QList<bw_test_change> bw_test_database::changes(const QString& table_type) const
{
    return log.value(table_type);
}

bw_test_change bw_test_database::change_at(const QString& table_type, qint64 log_num) const
{
    for (const bw_test_change& c : log.value(table_type))
        if (c.log_num == log_num)
            return c;
    return bw_test_change();
}

// Multiplies the UTF-8 bytes of the given tags into one folded total, starting from 1. "AB" gives
// 65 * 66 = 4290, and so does "BA", so a swap of letters goes unnoticed. "zzzzz" passes the limit
// at its fifth letter, where 27027081632 folds to 927081893. An empty tag changes nothing.
QString bw_test_database::check_total(const QString& record, const QStringList& keys)
{
    const bw_tag_record r(record);
    quint64 value = 1;
    for (const QString& key : keys)
    {
        const QByteArray bytes = r.get_tag(key).toUtf8();
        for (const char ch : bytes)
        {
            const auto b = static_cast<unsigned char>(ch);
            // Bytes above 127, which make up every non-ASCII letter, are left out, and so is zero,
            // which would wipe out the product.
            if (b >= 1 && b <= 127)
                value = fold(value * b);
        }
    }
    return QString::number(value);
}

// Adds bytes instead of multiplying them, and reads up to 100 occurrences of each key rather than
// one. Two occurrences holding "A" and "B" give 1 + 65 + 66 = 132. An empty occurrence ends the
// search for that key.
QString bw_test_database::check_s_total(const QString& record, const QStringList& keys)
{
    const bw_tag_record r(record);
    quint64 value = 1;
    for (const QString& key : keys)
    {
        // Starts again at the front for each key, so the keys need not follow the order of the
        // record, and a key listed twice is counted twice.
        qint64 position = 0;
        for (int i = 0; i < 100; ++i)
        {
            const QString v = r.read_tag_at(position, key);
            if (v.isEmpty())
                break;
            for (const char ch : v.toUtf8())
            {
                const auto b = static_cast<unsigned char>(ch);
                if (b >= 1 && b <= 127)
                    value = fold(value + b);
            }
        }
    }
    return QString::number(value);
}

// A total matches only if both sides use the same keys the same number of times, so the repeated
// "bwml" among the object keys counts. An unknown kind gives no keys, and both totals are then
// "1".
QStringList bw_test_database::check_keys(const QString& kind)
{
    if (kind == QLatin1String("u"))
        return {"username", "password", "first_name", "middle_name", "last_name", "account_id", "studentno",
                "status", "user_type", "extra_time", "user_groups", "linked_content", "email_results_to",
                "edit_rs"};
    if (kind == QLatin1String("g"))
        return {"name", "description", "account_id", "status", "linked_content"};
    if (kind == QLatin1String("a"))
        return {"name", "expiry", "maximum_users", "maximum_logged_on_users", "result_credits",
                "number_of_users", "number_of_results", "status"};
    if (kind == QLatin1String("s"))
        return {"content_id", "status", "screen_type", "max_selections", "score_max_type", "max_score_limit",
                "min_score_limit", "results_text_list", "screen_id"};
    if (kind == QLatin1String("objects"))
        return {"otype", "bwml", "position.left", "position.top", "position.width", "position.height", "layer",
                "mark_if_not_selected", "object_number", "marks_array", "text_link", "name", "style", "bwml",
                "hidden", "image", "background_style", "local_audio", "remote_audio", "local_video",
                "remote_video", "mark_if_selected", "mark_if_true_selected", "mark_if_false_selected",
                "display_link_0", "display_link_1", "display_link_2", "display_link_3", "display_link_4",
                "control_link", "autostart", "locked", "mark_if_unmatched", "field_type", "fb_target",
                "fb_condition", "fb_mark_1", "fb_mark_2"};
    if (kind == QLatin1String("c"))
    {
        QStringList keys{"name", "description", "account_id", "c_type", "status", "proxy", "valid_for",
                         "valid_for_type", "current_version"};
        const QStringList subs{"view", "available", "view_result", "allow_results_step_through",
                               "pdf_display_results_text", "pdf_results_text_detail", "pdf_results_certificate",
                               "verification", "verification_password", "dependent"};
        // Builds dotted paths such as "candidate_access.view": three access groups with ten
        // settings each give 30 keys between the plain ones.
        for (const QString& access : {QStringLiteral("candidate_access"), QStringLiteral("tutor_access"),
                                      QStringLiteral("learning_manager_access")})
            for (const QString& s : subs)
                keys << access + QLatin1Char('.') + s;
        keys << QStringList{"pass_category.level_1", "pass_category.level_2", "pass_category.level_3",
                            "availability", "lend_settings", "availability_borrow", "access_borrow",
                            "options_and_buttons_borrow", "pass_categories_borrow", "pass_rules_borrow",
                            "options_and_buttons", "pass_rules"};
        return keys;
    }
    return {};
}
