// The users page's set-up for the logged-on user, clearing and display settings.
#include "bw_page_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QTableWidget>

#include <cstring>

#include "bw_account_filter.h"
#include "bw_table.h"

namespace
{
// Prepares the users page for the person who logged on, empties it again and writes back its
// display choices. set_up_for_user drives the work: settings, page texts and rights come first,
// then the choice lists, then user_list, and last the find and the lost saves. Table records are
// tagged text; user_fields reads one in a single pass and copies the differences into a
// user_record. The order matters because later steps read members that earlier ones fill, such as
// user_type, type_titles and account_names. clear_page empties these and drops the table pointers
// before another set-up.
const QString any_account_test = QStringLiteral("<a>any_account</a>");

// A date range end from settings, padded to 14 digits; the fallback when it is
// not a number or out of range.
qint64 range_value(const QString& text, qint64 fallback, const char* what)
{
    // "20240315" becomes 20240315000000, the start of that day. Text longer than 14 characters is
    // not cut, so a 15-digit number without leading zeros lands above the upper limit and gives
    // the fallback.
    QString padded = text;
    while (padded.size() < 14)
        padded.append(QLatin1Char('0'));
    bool ok = false;
    const qint64 value = padded.toLongLong(&ok);
    // An empty text does not warn: it pads to fourteen zeros, converts to 0 and takes the fallback
    // below because it is under the lower limit.
    if (!ok)
        qWarning("%s date failed to convert to number %s", what, qPrintable(text.left(40)));
    if (!ok || value < 20000101000000LL || value > 21000101000000LL)
        return fallback;
    return value;
}

// The fields of a users-table record that the user list keeps.
enum user_field_index
{
    // These values index both values and seen in user_fields, so they must run from 0 without
    // gaps.
    f_bwid,
    f_user_type,
    f_status,
    f_first_name,
    f_last_name,
    f_username,
    f_account_id,
    f_user_groups,
    f_linked_content,
    f_studentno,
    // Stays last, since it sizes the arrays and tells read how many fields are left to find.
    field_count
};

// The field a tag name stands for, -1 for any other tag. Sorting by length
// first leaves at most three names to compare.
int user_field(const QChar* name, int size)
{
    // The name is a stretch of the record with no terminator, so exactly size characters are
    // compared. Each key must be as long as its case label says, or the loop would run past the
    // literal or accept a mere prefix.
    auto is = [name, size](const char* key) {
        for (int i = 0; i < size; ++i)
        {
            if (name[i].unicode() != ushort(key[i]))
                return false;
        }
        return true;
    };
    // A new field needs an entry in the enum, a key under the case for its length here, and a line
    // in refresh; without the last it is read but not kept.
    switch (size)
    {
    case 4:
        return is("bwid") ? f_bwid : -1;
    case 6:
        return is("status") ? f_status : -1;
    case 8:
        return is("username") ? f_username : -1;
    case 9:
        if (is("user_type"))
            return f_user_type;
        if (is("last_name"))
            return f_last_name;
        return is("studentno") ? f_studentno : -1;
    case 10:
        if (is("first_name"))
            return f_first_name;
        return is("account_id") ? f_account_id : -1;
    case 11:
        return is("user_groups") ? f_user_groups : -1;
    case 14:
        return is("linked_content") ? f_linked_content : -1;
    default:
        return -1;
    }
}

// toLongLong's reading of a number, without its general parser for the one or
// two digits a type or status holds.
int small_number(QStringView value, int fallback)
{
    // For "-12" sign is 1, leaving two digits to read, and the result is -12. The limit of four
    // digits keeps the running total far inside an int.
    const int size = int(value.size());
    const int sign = size > 0 && value.at(0) == QLatin1Char('-') ? 1 : 0;
    if (size - sign >= 1 && size - sign <= 4)
    {
        int read = 0;
        int at = sign;
        for (; at < size && value.at(at) >= QLatin1Char('0') && value.at(at) <= QLatin1Char('9'); ++at)
            read = read * 10 + (value.at(at).unicode() - '0');
        // A character that is not a digit stops the loop early, and the text then goes to the
        // general parser instead of giving a partly read number.
        if (at == size)
            return sign ? -read : read;
    }
    // Empty text, a lone "-", a leading "+" and longer numbers come this way. A null view becomes
    // an empty string, which fails to convert, so a missing field yields the fallback.
    bool ok = false;
    const qint64 read = value.toString().toLongLong(&ok, 10);
    return ok ? int(read) : fallback;
}

// toLower, with plain ASCII lowered in one pass; other text goes through Qt.
QString lower_copy(const QString& text)
{
    const int size = text.size();
    const QChar* d = text.constData();
    // The first pass runs to the end even after it has found a capital, because one character
    // beyond ASCII anywhere hands the whole text to Qt.
    int first_upper = -1;
    for (int i = 0; i < size; ++i)
    {
        const ushort c = d[i].unicode();
        if (c >= 0x80)
            return text.toLower();
        if (first_upper < 0 && c >= 'A' && c <= 'Z')
            first_upper = i;
    }
    // With nothing to lower, the same string is returned and shares its buffer, so no text is
    // copied.
    if (first_upper < 0)
        return text;
    QString lower(text);
    // data() detaches the copy from text, so writing through out leaves the caller's string alone.
    // For "anna Smith" the loop starts at 5, the first capital.
    QChar* out = lower.data();
    for (int i = first_upper; i < size; ++i)
    {
        const ushort c = out[i].unicode();
        if (c >= 'A' && c <= 'Z')
            out[i] = QChar(ushort(c + ('a' - 'A')));
    }
    return lower;
}
// The kept fields of one users-table record, as views into its text. Each
// value is the one get_tag gives: the first opening tag of the key and the
// first closing tag after it. A null view stands for a field get_tag does not
// find.
struct user_fields
{
    // The views point into the text given to read and own nothing, so that string must stay alive
    // and unchanged until refresh has run.
    QStringView values[field_count];

    // One pass over the record instead of a search per field: set-up reads
    // every user. Every "<" is looked at in order, as a search for each
    // opening tag would meet them.
    void read(const QString& text)
    {
        // Marks a field at its first opening tag, whether or not a closing tag follows. A later
        // repeat of the tag is then ignored, and a first one left unclosed keeps its null view.
        bool seen[field_count] = {};
        int remaining = field_count;
        const QChar* const begin = text.constData();
        const QChar* const end = begin + text.size();
        const QChar* p = begin;
        // Stops as soon as each kept field has been met, so the tail of a long record need not be
        // scanned.
        while (remaining > 0)
        {
            while (p < end && *p != QLatin1Char('<'))
                ++p;
            if (p >= end)
                break;
            const QChar* q = p + 1;
            while (q < end && *q != QLatin1Char('>') && *q != QLatin1Char('<'))
                ++q;
            // No ">" or "<" remains after this point, so no further opening tag can be complete.
            if (q >= end)
                break;
            // A "<" before the ">" means the earlier one was a stray character. In "a < b <bwid>"
            // the search starts again at the second "<", which opens the real tag.
            if (*q == QLatin1Char('<'))
            {
                p = q;
                continue;
            }
            const QChar* name = p + 1;
            const int size = int(q - name);
            const QChar* value = q + 1;
            // Closing tags reach this point too; their name starts with "/", matches no key and
            // gives -1.
            const int k = user_field(name, size);
            const bool wanted = k >= 0 && !seen[k];
            if (wanted)
            {
                seen[k] = true;
                --remaining;
            }
            // Most values hold no tags: the next "<" then opens their closing
            // tag, which can be stepped over whole.
            const QChar* next = value;
            while (next < end && *next != QLatin1Char('<'))
                ++next;
            // In "<bwid>ab</bwid>" the value starts at 6 and next stops at 8. The closing tag is
            // seven characters, size + 3, so p moves to 15. Nothing is missed by the jump, since
            // the value held no "<".
            if (closes_at(next, end, name, size))
            {
                // An empty value gives a view of length 0 that still points into the text, so it
                // is not null and stays distinct from a missing field.
                if (wanted)
                    values[k] = QStringView(value, next - value);
                p = next + size + 3;
                continue;
            }
            // The value holds other tags, or its closing tag is missing. The scan goes on from the
            // first inner "<" rather than after the value, so a kept name first met inside another
            // value counts as its first opening.
            p = next;
            if (!wanted)
                continue;
            // Looks ahead for the closing tag without moving p, so the tags inside this value are
            // still visited by the outer loop.
            for (const QChar* at = next; at < end; ++at)
            {
                if (*at == QLatin1Char('<') && closes_at(at, end, name, size))
                {
                    values[k] = QStringView(value, at - value);
                    break;
                }
            }
        }
    }

    // Whether "</" + name + ">" starts at at.
    static bool closes_at(const QChar* at, const QChar* end, const QChar* name, int size)
    {
        // The length test comes first because the others read up to at[size + 2]. The caller has
        // already found "<" at at, so that character is not tested again. memcmp counts bytes,
        // hence the factor for the two-byte characters.
        return end - at >= size + 3 && at[1] == QLatin1Char('/') && at[size + 2] == QLatin1Char('>')
               && std::memcmp(at + 2, name, size_t(size) * sizeof(QChar)) == 0;
    }

    // Brings an entry to these values, replacing only the texts that differ:
    // a set-up over unchanged tables then makes and frees no strings. True
    // when the entry's bwid changed.
    bool refresh(user_record& user, const QHash<QString, QString>& account_names) const
    {
        // Returns whether kept changed, which tells the code below when a lowered copy must be
        // made again. Null and empty count as different: a field that vanished from the record
        // makes the kept text null, while an empty tag makes it empty.
        auto take = [this](QString& kept, int k) {
            const QStringView value = values[k];
            if (value.isNull())
            {
                if (kept.isNull())
                    return false;
                kept = QString();
                return true;
            }
            if (!kept.isNull() && QStringView(kept) == value)
                return false;
            kept = value.toString();
            return true;
        };
        const bool new_bwid = take(user.bwid, f_bwid);
        // A record without a type reads as 0, which offered_types gives nothing for, and one
        // without a status reads as -2.
        user.user_type = small_number(values[f_user_type], 0);
        user.status = small_number(values[f_status], -2);
        // The lowered copies must follow their sources, so each is made anew exactly when take
        // reports a change.
        if (take(user.first_name, f_first_name))
            user.first_name_lower = lower_copy(user.first_name);
        if (take(user.last_name, f_last_name))
            user.last_name_lower = lower_copy(user.last_name);
        take(user.username, f_username);
        take(user.account_id, f_account_id);
        // Looked up even when the account id is unchanged, because the account's name may have
        // changed since the last set-up. An id that is not in account_names gives an empty name.
        user.account_name = account_names.value(user.account_id);
        take(user.user_groups, f_user_groups);
        take(user.linked_content, f_linked_content);
        if (take(user.studentno, f_studentno))
            user.studentno_lower = lower_copy(user.studentno);
        // The caller needs this to know that positions looked up by bwid are out of date.
        return new_bwid;
    }
};

// The yyyyMMdd date a value starts with; invalid unless those are eight digits
// of a real date. The parser of a date format is not needed for these.
QDate plain_date(const QString& value)
{
    // Settings dates carry a time after the day, so longer values are accepted and the rest is
    // ignored: "20240315000000" gives 15 March 2024.
    if (value.size() < 8)
        return QDate();
    int parts[3] = {};
    // Widths of year, month and day; at runs on across the three parts and reaches 8 at the end,
    // which the size test above has covered.
    const int widths[3] = {4, 2, 2};
    int at = 0;
    for (int part = 0; part < 3; ++part)
    {
        for (int i = 0; i < widths[part]; ++i, ++at)
        {
            const QChar c = value.at(at);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
            parts[part] = parts[part] * 10 + (c.unicode() - '0');
        }
    }
    // QDate itself rejects impossible days, so "20240231" comes out invalid.
    return QDate(parts[0], parts[1], parts[2]);
}

// set_value empties a control before it fills it; a control that already shows
// the value is left as it is, so a set-up does not re-lay its date edits and
// combos to end where they were.
void set_unless_shown(bw_form_control& control, const QString& value)
{
    switch (e_form_control_type(control.type))
    {
    case e_form_control_type::date_edit:
        // An invalid value gives an invalid QDate, which does not equal a date the edit shows, so
        // the call goes on to set_value. The same happens when the edit's minimum lies after
        // no_date().
        if (control.date_edit && control.date_edit->minimumDate() <= bw_form_control::no_date()
            && control.date_edit->date() == plain_date(value))
            return;
        break;
    case e_form_control_type::combo_box:
        // findData gives -1 for a value that is not in the list, so a combo with nothing selected
        // also counts as already showing it.
        if (control.combo_box
            && control.combo_box->currentIndex()
                   == control.combo_box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive))
            return;
        break;
    case e_form_control_type::check_box:
        // Just "1" stands for ticked; other text, the empty one included, matches an unticked box.
        if (control.check_box && control.check_box->isChecked() == (value == QLatin1String("1")))
            return;
        break;
    default:
        break;
    }
    // Reached by the other control types as well, and by controls whose widget does not exist.
    control.set_value(QString(), value);
}
} // namespace

QString bw_page_users::user_account() const
{
    // Read from the record at each call, so logged_on_user.data must be set first. The fill
    // methods use it to narrow the lists for types below 4.
    return logged_on_user.get_tag(QStringLiteral("account_id"));
}

QList<int> bw_page_users::offered_types(int logged_on_type)
{
    // Types 3 to 5 may pick their own type and those below it, type 2 just type 1. The order here
    // is the order of the combo entries, highest first.
    switch (logged_on_type)
    {
    case 2:
        return {1};
    case 3:
        return {3, 2, 1};
    case 4:
        return {4, 3, 2, 1};
    case 5:
        return {5, 4, 3, 2, 1};
    default:
        return {};
    }
}

user_record bw_page_users::read_user(const QString& text) const
{
    // Takes the same path as the set-up loop, so one record read here gives the same entry as a
    // row of user_list. account_names must be filled beforehand or account_name stays empty.
    user_fields fields;
    fields.read(text);
    user_record user;
    fields.refresh(user, account_names);
    return user;
}

int bw_page_users::user_index(const QString& bwid) const
{
    // The answer holds as long as user_positions matches user_list, so index_user_list must run
    // after entries are added, removed or given another bwid.
    return user_positions.find(user_list, bwid);
}

void bw_page_users::index_user_list()
{
    user_positions.rebuild(user_list);
}

void bw_page_users::apply_rights()
{
    // Reads user_type, logged_on_user and database_settings, so set_up_for_user assigns these
    // three before it calls here.
    const bw_tag_record& own = logged_on_user;
    const bw_tag_record& settings = database_settings;
    auto own_set = [&own](const char* key, qint64 fallback = 0) { return own.get_tag_int(QLatin1String(key), fallback) != 0; };
    // Starts from a fresh record so that no right of the previous user survives; the cases below
    // fill in just what their type has.
    logged_on = user_record();
    logged_on.bwid = own.get_tag(QStringLiteral("bwid"));
    logged_on.user_type = user_type;
    logged_on.account_id = user_account();
    // The lowest user type that may cancel. With a setting of 3, type 3 may (3 <= 3) and type 2
    // may not; the fallback of 4 bars both. can_resurrect works the same way.
    const qint64 cancel_from = settings.get_tag_int(QStringLiteral("can_cancel"), 4);
    const qint64 resurrect_from = settings.get_tag_int(QStringLiteral("can_resurrect"), 4);
    switch (user_type)
    {
    case 1:
        logged_on.pdf_results_access = int(settings.get_tag_int(QStringLiteral("pdf_results_access.candidate"), 1));
        logged_on.can_verify = own_set("edit_rs.can_verify");
        break;
    case 2:
    case 3:
        logged_on.pdf_results_access = int(settings.get_tag_int(
            user_type == 2 ? QStringLiteral("pdf_results_access.tutor") : QStringLiteral("pdf_results_access.learning_manager"),
            2));
        logged_on.can_act_as_proxy = own_set("edit_rs.can_act_as_proxy");
        logged_on.can_cancel = cancel_from <= user_type;
        logged_on.can_resurrect = resurrect_from <= user_type;
        logged_on.can_amend_results = own_set("edit_rs.can_amend_results");
        break;
    case 4:
        logged_on.pdf_results_access = 2;
        // Type 4 may act as proxy unless the record says 0, the reverse of types 2 and 3, which
        // need it granted.
        logged_on.can_act_as_proxy = own_set("edit_rs.can_act_as_proxy", 1);
        logged_on.can_view_previews = own_set("edit_rs.can_view_previews");
        logged_on.can_cancel = logged_on.can_resurrect = logged_on.can_amend_results = true;
        break;
    case 5:
        logged_on.pdf_results_access = 2;
        logged_on.can_act_as_proxy = logged_on.can_view_previews = true;
        logged_on.can_cancel = logged_on.can_resurrect = logged_on.can_amend_results = true;
        break;
    default:
        break;
    }

    // Exactly 1 counts here, unlike own_set, which accepts whatever is not 0.
    read_only = own.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;
    logged_on.read_only = read_only;
    for (QPushButton* button : {save_button.data(), individual_save_button.data(), save_as_button.data(), email_button.data()})
    {
        if (button)
            button->setDisabled(read_only);
    }
    // Type 5 ignores cannot_create_users, but read_only bars creation for it too.
    const bool create_barred =
        read_only || (own.get_tag_int(QStringLiteral("edit_rs.cannot_create_users")) == 1 && user_type < 5);
    // The three pointers differ in type, so they are cast to QWidget* to share one list.
    for (QWidget* widget : {static_cast<QWidget*>(create_button.data()), static_cast<QWidget*>(import_button.data()),
                            static_cast<QWidget*>(create_table.data())})
    {
        if (widget)
            widget->setDisabled(create_barred);
    }
}

void bw_page_users::fill_user_type_choices()
{
    QComboBox* find_combo = find_user_type.combo_box;
    // value(6) gives an empty control when there is no such entry, so its combo is null and the
    // loop passes over it.
    const QList<QComboBox*> combos = {find_combo, individual_controls.value(6).combo_box.data(),
                                      global_edit_user_type.combo_box.data()};
    for (QComboBox* combo : combos)
    {
        if (!combo)
            continue;
        combo->clear();
        // The find combo alone gets an "all types" entry, with -1 as its data; the edit combos
        // must hold a real type.
        if (combo == find_combo)
            combo->addItem(page_spec.get_tag(QStringLiteral("find_user_type_all_label")), QStringLiteral("-1"));
        for (int type : offered_types(user_type))
        {
            // Titles are stored at the index of their type, so type_titles must be filled before
            // this runs. A type without a title is left out.
            if (type_titles.size() > type)
                combo->addItem(type_titles.at(type), QString::number(type));
        }
    }
}

void bw_page_users::fill_group_choices()
{
    QStringList groups;
    if (groups_table)
    {
        for (qint64 row = 0; row < groups_table->row_count; ++row)
        {
            const QString text = groups_table->get_record_at(row);
            const bw_tag_record record(text);
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
                continue;
            // Types 4 and 5 see groups of every account; lower types see those whose record lists
            // their own account, or passes under the matches_all rule for an empty id.
            if (user_type < 4
                && !bw_account_filter::record_in_list(text, user_account(), bw_account_filter::empty_id::matches_all))
                continue;
            // The name stands in front so that sorting the strings sorts by name, and the bwid
            // travels along and settles equal names.
            groups.append(QStringLiteral("<ug_name>") + record.get_tag(QStringLiteral("name"))
                          + QStringLiteral("</ug_name><bwid>") + bwid + QStringLiteral("</bwid>"));
        }
    }
    // Sorts by character code, so "Zeta" comes before "alpha".
    groups.sort(Qt::CaseSensitive);
    if (QComboBox* combo = find_user_group.combo_box)
    {
        combo->clear();
        // The two fixed entries go in before the groups and so stay on top whatever the names are.
        // The global edit combo gets the groups alone.
        combo->addItem(page_spec.get_tag(QStringLiteral("find_user_groups_dnm")), QString());
        combo->addItem(page_spec.get_tag(QStringLiteral("find_user_groups_uwbng")), QStringLiteral("bw_no_user_group"));
    }
    if (global_edit_user_groups.combo_box)
        global_edit_user_groups.combo_box->clear();
    for (const QString& text : groups)
    {
        const bw_tag_record entry(text);
        const QString name = entry.get_tag(QStringLiteral("ug_name"));
        const QString bwid = entry.get_tag(QStringLiteral("bwid"));
        if (find_user_group.combo_box)
            find_user_group.combo_box->addItem(name, bwid);
        if (global_edit_user_groups.combo_box)
            global_edit_user_groups.combo_box->addItem(name, bwid);
    }
}

void bw_page_users::fill_account_choices()
{
    // refresh takes account names from this map, so this method must run before the user list is
    // read.
    account_names.clear();
    QStringList accounts;
    if (accounts_table)
    {
        for (qint64 row = 0; row < accounts_table->row_count; ++row)
        {
            const QString text = accounts_table->get_record_at(row);
            const bw_tag_record record(text);
            const QString bwid = record.get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
                continue;
            if (user_type < 4
                && !bw_account_filter::is_account(text, user_account(), bw_account_filter::empty_id::matches_all))
                continue;
            QString name = record.get_tag(QStringLiteral("name"));
            // Stored before the space below is added, so users show the plain account name. For
            // types below 4 the map holds just the accounts that pass the filter.
            account_names.insert(bwid, name);
            // Special accounts sort first.
            if (record.get_tag_int(QStringLiteral("special")) == 1)
                name.prepend(QLatin1Char(' '));
            accounts.append(QStringLiteral("<a_name>") + name + QStringLiteral("</a_name><bwid>") + bwid
                            + QStringLiteral("</bwid>"));
        }
    }
    accounts.sort(Qt::CaseSensitive);
    const QList<QComboBox*> others = {global_edit_account.combo_box.data(), individual_controls.value(8).combo_box.data(),
                                      create_account_menu.combo_box.data()};
    if (find_accounts.combo_box)
        find_accounts.combo_box->clear();
    for (QComboBox* combo : others)
    {
        if (combo)
            combo->clear();
    }
    for (const QString& text : accounts)
    {
        const bw_tag_record entry(text);
        const QString name = entry.get_tag(QStringLiteral("a_name"));
        const QString bwid = entry.get_tag(QStringLiteral("bwid"));
        if (find_accounts.combo_box)
            find_accounts.combo_box->addItem(name, bwid);
        // The any_account entry can be searched for but not assigned, so it goes into the find
        // combo alone.
        if (bwid == QLatin1String("any_account"))
            continue;
        for (QComboBox* combo : others)
        {
            if (combo)
                combo->addItem(name, bwid);
        }
    }
    if (user_type >= 4)
    {
        // Administrators find across every account at first; a server
        // without an any-account record still gets an entry that says so.
        if (QComboBox* combo = find_accounts.combo_box)
        {
            // The record may sort to any position, so it is found by its data. If it is missing, a
            // labelled entry is put at 0 and selected.
            int any = combo->findData(QStringLiteral("any_account"));
            if (any < 0)
            {
                combo->insertItem(0, page_spec.get_tag(QStringLiteral("find_any_account_label")),
                                  QStringLiteral("any_account"));
                any = 0;
            }
            combo->setCurrentIndex(any);
        }
        // Leaves no account chosen for new users, so types 4 and 5 do not start with whichever
        // account sorted first.
        if (create_account_menu.combo_box)
            create_account_menu.combo_box->setCurrentIndex(-1);
        return;
    }
    // Types below 4 start on the first account in each combo; an empty combo is passed over.
    for (QComboBox* combo : QList<QComboBox*>{find_accounts.combo_box.data()} + others)
    {
        if (combo && combo->count() > 0)
            combo->setCurrentIndex(0);
    }
}

namespace
{
bool has_screens(int type)
{
    return type >= 1 && type <= 3;
}

// An exam, survey or lesson that lends its settings.
bool lends(const content_entry& entry)
{
    return has_screens(entry.c_type) && entry.record.get_tag_int(QStringLiteral("lend_settings")) == 1;
}
} // namespace

QString bw_page_users::content_order(const bw_tag_record& record)
{
    // A sort_order of "5" becomes "005" and a missing one "050", so comparing text agrees with
    // comparing numbers up to three digits. Longer values are not cut. Entries with equal order
    // then sort by name.
    QString order = record.get_tag(QStringLiteral("sort_order"));
    if (order.isEmpty())
        order = QStringLiteral("050");
    return order.rightJustified(3, QLatin1Char('0')) + record.get_tag(QStringLiteral("name"));
}

bool bw_page_users::linked_one_by_one(const content_entry& entry)
{
    // Searches the raw record text, so the element is found at whatever depth it stands, but must
    // be spelled exactly like this.
    return entry.record.data.contains(QStringLiteral("<available>see_individual_membership</available>"));
}

QHash<QString, int> bw_page_users::lender_positions() const
{
    // Holds positions in content_list, so the map is valid only until that list is sorted,
    // shortened or refilled.
    QHash<QString, int> lenders;
    for (int i = 0; i < content_list.size(); ++i)
    {
        const content_entry& entry = content_list.at(i);
        // When two lenders share a bwid, the first in list order wins.
        if (lends(entry) && !lenders.contains(entry.bwid))
            lenders.insert(entry.bwid, i);
    }
    return lenders;
}

void bw_page_users::take_lent_settings(content_entry& entry, const QHash<QString, int>& lenders) const
{
    // Lenders give groups of settings to the exams, surveys and lessons that borrow them.
    static const QList<QPair<QString, QStringList>> borrowed = {
        {QStringLiteral("availability_borrow"), {QStringLiteral("availability")}},
        {QStringLiteral("access_borrow"),
         {QStringLiteral("guest_access"), QStringLiteral("candidate_access"), QStringLiteral("tutor_access"),
          QStringLiteral("learning_manager_access"), QStringLiteral("higher_access")}},
        {QStringLiteral("advanced_borrow"),
         {QStringLiteral("resume"), QStringLiteral("proxy"), QStringLiteral("valid_for_type"),
          QStringLiteral("valid_for"), QStringLiteral("valid_until"), QStringLiteral("valid_from")}},
        {QStringLiteral("pass_categories_borrow"), {QStringLiteral("pass_category")}},
        {QStringLiteral("pass_rules_borrow"), {QStringLiteral("pass_rules"), QStringLiteral("bwcats")}},
        {QStringLiteral("options_and_buttons_borrow"), {QStringLiteral("options_and_buttons")}}};
    // A lender does not borrow, so its record stays as it was read. The result therefore does not
    // depend on the order in which entries are handled, and settings do not pass along a chain.
    if (!has_screens(entry.c_type) || lends(entry))
        return;
    for (const auto& group : borrowed)
    {
        // The borrow tag holds the bwid of the lender. Text under four characters, or a bwid that
        // is not a lender in the list, leaves the entry's own settings in place.
        const QString lender = entry.record.get_tag(group.first);
        if (lender.size() < 4 || !lenders.contains(lender))
            continue;
        const bw_tag_record& source = content_list.at(lenders.value(lender)).record;
        // Every key of the group is written, even one the lender does not have, so a borrowed
        // group replaces the entry's own as a whole.
        for (const QString& key : group.second)
            entry.record.set_tag(key, source.get_tag(key));
    }
}

void bw_page_users::fill_content_list()
{
    QStringList keyed;
    if (content_table)
    {
        for (qint64 row = 0; row < content_table->row_count; ++row)
        {
            const QString text = content_table->get_record_at(row);
            const bw_tag_record record(text);
            if (record.get_tag(QStringLiteral("bwid")).isEmpty())
                continue;
            if (user_type < 4
                && !bw_account_filter::record_in_list(text, user_account(), bw_account_filter::empty_id::matches_all))
                continue;
            // The separator sorts below printable characters, so "050Art" comes before "050Art 2".
            // It also marks where the key ends, so the record can be cut out again after sorting.
            keyed.append(content_order(record) + QLatin1Char('\x01') + text);
        }
    }
    keyed.sort(Qt::CaseSensitive);
    content_list.clear();
    for (const QString& text : keyed)
    {
        content_entry entry;
        entry.read_record(text.mid(text.indexOf(QLatin1Char('\x01')) + 1));
        content_list.append(entry);
    }

    // Lending starts once the list is complete, because a lender may sort after the entries that
    // borrow from it.
    const QHash<QString, int> lenders = lender_positions();
    for (content_entry& entry : content_list)
        take_lent_settings(entry, lenders);

    // Comes after the lending, so an availability setting taken from a lender counts in
    // linked_one_by_one.
    QStringList linked;
    for (const content_entry& entry : content_list)
    {
        if (linked_one_by_one(entry))
            linked.append(QStringLiteral("<c_name>") + entry.name + QStringLiteral("</c_name><bwid>") + entry.bwid
                          + QStringLiteral("</bwid>"));
    }
    linked.sort(Qt::CaseSensitive);
    if (QComboBox* combo = find_linked_content.combo_box)
    {
        combo->clear();
        // The find combo starts with a fixed entry above the sorted names; the global edit combo
        // holds the content alone.
        combo->addItem(page_spec.get_tag(QStringLiteral("find_linked_content_dnm")), QString());
    }
    if (global_edit_linked_content.combo_box)
        global_edit_linked_content.combo_box->clear();
    for (const QString& text : linked)
    {
        const bw_tag_record entry(text);
        for (QComboBox* combo : {find_linked_content.combo_box.data(), global_edit_linked_content.combo_box.data()})
        {
            if (combo)
                combo->addItem(entry.get_tag(QStringLiteral("c_name")), entry.get_tag(QStringLiteral("bwid")));
        }
    }
}

void bw_page_users::set_results_defaults()
{
    // The indexes below go up to 4, so a page with fewer filters is left alone. Filter 1 gets no
    // value here.
    if (results_filters.size() < 5)
        return;
    set_unless_shown(results_filters[0], database_settings.get_tag(QStringLiteral("results_display_type")));
    const qint64 end = range_value(database_settings.get_tag(QStringLiteral("results_display_end_range")),
                                   21000101000000LL, "end_range_str");
    QString start_text;
    const qint64 relative = database_settings.get_tag_int(QStringLiteral("results_display_start_range_relative"), 0);
    // A number of days from 1 to 999 wins over the fixed start date. With 7 on 15 March 2024 the
    // range starts at 20240308000000. Other numbers, and the fallback of 0, use the fixed date.
    if (relative >= 1 && relative <= 999)
        start_text = QDate::currentDate().addDays(-relative).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000");
    else
        start_text = QString::number(range_value(database_settings.get_tag(QStringLiteral("results_display_start_range")),
                                                 20000101000000LL, "start_range_str"));
    set_unless_shown(results_filters[2], start_text);
    set_unless_shown(results_filters[3], QString::number(end));
    set_unless_shown(results_filters[4], database_settings.get_tag(QStringLiteral("results_display_show_cancelled_results")));
    for (bw_form_control& control : results_filters)
        control.set_hidden(true);
}

void bw_page_users::set_up_for_user(QString settings, int user_type_in, QString user_details, bw_table* users,
                                    bw_table* accounts, bw_table* usergroups, bw_table* content_records)
{
    // The earlier value is kept and put back at the end, so a set-up started while filling was
    // already true does not clear it.
    const bool was_filling = filling;
    filling = true;
    stop_sparkle();
    // Comes first because the date formats, titles, rights, results defaults and colours below are
    // read from it.
    database_settings.data = settings;
    date_format_long_day = database_settings.get_tag(QStringLiteral("date_format_long_day"));
    date_format_long_no_day = database_settings.get_tag(QStringLiteral("date_format_long_no_day"));
    date_format_time_only = database_settings.get_tag(QStringLiteral("date_format_time_only"));
    date_format_short = database_settings.get_tag(QStringLiteral("date_format_short"));

    // Each set-up substitutes into a fresh copy, so a second server's titles replace the first's.
    QString text = page_text_original;
    // Replaces "__user_title__" and its fellows in the page text. This must happen before labels
    // are read from page_spec, or they would show the marks.
    for (const char* key : {"user_title", "tutor_title", "learning_manager_title", "database_manager_title",
                            "super_user_title"})
        text.replace(QStringLiteral("__") + QLatin1String(key) + QStringLiteral("__"),
                     database_settings.get_tag(QLatin1String(key)));
    page_spec.data = text;

    logged_on_user.data = user_details;
    // apply_rights and the fill methods choose by user_type, so it is set before them.
    user_type = user_type_in;
    apply_rights();

    // The page keeps plain pointers to the caller's tables, so the tables must outlive their use
    // here; clear_page sets them to null and does not delete them.
    users_table = users;
    stored_table = users;
    accounts_table = accounts;
    groups_table = usergroups;
    content_table = content_records;

    // Type 2 gets level 1, types 3 and 4 get 3, or 4 when edit_rs.global_edit is 1, and type 5
    // gets 4.
    if (user_type == 2)
        max_find_detail = 1;
    else if (user_type == 3 || user_type == 4)
        max_find_detail = logged_on_user.get_tag_int(QStringLiteral("edit_rs.global_edit")) == 1 ? 4 : 3;
    else if (user_type == 5)
        max_find_detail = 4;

    find_advanced_detail = int(display_record.get_tag_int(QStringLiteral("find_advanced_detail"), 0));
    individual_display_level = int(display_record.get_tag_int(QStringLiteral("individual_display_level"), 0));
    const QString import_folder = display_record.get_tag(QStringLiteral("last_import_directory"));
    if (!import_folder.isEmpty())
        last_import_directory = import_folder;
    // The fallback of 2 ticks the box for a user with no saved choice. display_settings saves "2"
    // for ticked and "0" for not.
    if (create_email_users.check_box && display_record.get_tag_int(QStringLiteral("email_users"), 2) >= 1)
        create_email_users.check_box->setChecked(true);
    apply_find_detail_level();
    apply_individual_display_level();

    if (history_button)
        history_button->setVisible(logged_on_user.get_tag_int(QStringLiteral("edit_rs.view_change_history")) == 1
                                   || user_type == 5);
    if (activity_button)
        activity_button->setVisible(user_type >= 4);
    individual_change_history.date_format = date_format_long_no_day;
    for (bw_form_control* control : {&global_edit_range, &global_edit_status})
    {
        if (control->combo_box && control->combo_box->count() > 0)
            control->combo_box->setCurrentIndex(0);
    }

    // The empty text at 0 lines the titles up with the types: type 1 finds user_title at 1 and
    // type 5 super_user_title at 5. fill_user_type_choices relies on this.
    type_titles = QStringList{QString()};
    for (const char* key : {"user_title", "tutor_title", "learning_manager_title", "database_manager_title",
                            "super_user_title"})
        type_titles.append(database_settings.get_tag(QLatin1String(key)));
    status_labels = QStringList{page_spec.get_tag(QStringLiteral("individual_status_deleted_label")),
                     page_spec.get_tag(QStringLiteral("individual_status_inactive_label")),
                     page_spec.get_tag(QStringLiteral("individual_status_active_label"))};
    if (save_as_button)
        save_as_button->setVisible(user_type >= 4);
    // Uses the level read from display_record above, so it cannot move ahead of that step.
    if (email_button)
        email_button->setVisible(user_type >= 2 && individual_display_level >= 1);
    if (find_status.combo_box && find_status.combo_box->count() > 0)
        find_status.combo_box->setCurrentIndex(0);

    // Needs type_titles from above. The account names filled two steps later must in turn be ready
    // before the user rows are read.
    fill_user_type_choices();
    fill_group_choices();
    fill_account_choices();
    fill_content_list();

    // Entries are refreshed where they stand: a set-up over the tables of the
    // last one (a reconnection, a state re-read) keeps the strings it has.
    const int rows = users_table ? int(users_table->row_count) : 0;
    // True when the positions by bwid must be rebuilt. A different length is enough; otherwise the
    // loop below compares each bwid.
    bool moved = user_list.size() != rows;
    // Surplus entries go before the loop, so row n of the table and entry n of the list then
    // describe the same user.
    while (user_list.size() > rows)
        user_list.removeLast();
    if (users_table)
    {
        // Tells the user about the wait when the table is long.
        if (users_table->row_count > 1000)
            emit text_pulse(page_spec.get_tag(QStringLiteral("preparing_user_table")));
        user_list.reserve(rows);
        user_fields fields;
        for (int row = 0; row < rows; ++row)
        {
            // The views in fields point into this string, so it is held in a local until refresh
            // has copied what it needs.
            const QString text = users_table->get_record_at(row);
            // read writes just the fields it finds, so without this reset a field missing from
            // this row would keep a view into the text of the row before.
            fields = user_fields();
            fields.read(text);
            if (row < user_list.size())
            {
                if (fields.refresh(user_list[row], account_names))
                    moved = true;
                continue;
            }
            user_record user;
            fields.refresh(user, account_names);
            user_list.append(user);
        }
    }
    // Skipped when the length and each bwid are as before, since the positions then still hold.
    // Changes to other fields do not affect them.
    if (moved)
        index_user_list();

    // Fills the type cell of the single starting row if it is still empty, so a repeated set-up
    // keeps what is there. clear_page empties the table to one row, which makes this run again at
    // the next log-on.
    if (create_table && create_table->rowCount() == 1 && !create_table->item(0, 6))
    {
        auto* cell = new QTableWidgetItem(type_titles.value(1));
        // Enabled without the editable or selectable flag, so the cell shows its title but cannot
        // be typed in.
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setTextAlignment(Qt::AlignCenter);
        create_table->setItem(0, 6, cell);
    }

    set_results_defaults();

    colours.clear();
    for (int index = 0; index < 20; ++index)
    {
        const QString key = QStringLiteral("colour_") + QString::number(index);
        const bw_tag_record colour(database_settings.get_tag(key));
        // Reading stops at the first gap: with colour_0, colour_1 and colour_3 set, colour_3 is
        // not read.
        if (colour.data.isEmpty())
            break;
        // Stored under both its label and its numbered key, so a colour can be looked up either
        // way.
        colours.insert(colour.get_tag(QStringLiteral("label")), colour.get_tag(QStringLiteral("value")));
        colours.insert(key, colour.get_tag(QStringLiteral("value")));
    }

    // From here display_settings may save the e-mail box, which now shows the saved choice.
    set_up_done = true;
    filling = was_filling;
    // The find, the results and the lost saves come last, when rights, tables, choices and
    // user_list are in place and filling has its earlier value again.
    find_users_slot();
    display_results();
    resume_lost_saves();
    resume_lost_result_saves();
}

void bw_page_users::clear_page()
{
    // Named with the page's other saves caught by the drop, as the base clears.
    keep_lost_result_saves();
    found_items.clear();
    bw_admin_page::clear_page();
    shown_record.data.clear();
    logged_on = user_record();
    // Puts the unreplaced text back, so the last server's titles do not stay on the cleared page.
    // The display limit below is read from it.
    page_spec.data = page_text_original;
    find_advanced_detail = 0;
    individual_display_level = 0;
    max_individual_display = int(page_spec.get_tag_int(QStringLiteral("individual_max_display_level"), 2));
    // Applied after both levels are set to 0, so the controls match the reset values.
    apply_find_detail_level();
    apply_individual_display_level();
    user_list.clear();
    // Emptied along with user_list, since its positions would otherwise point at entries that are
    // gone.
    user_positions.clear();
    found_list.clear();
    account_names.clear();
    type_titles.clear();
    status_labels.clear();
    change_queue.clear();
    content_list.clear();
    // The page does not own the tables, so the pointers are dropped without deleting anything.
    users_table = nullptr;
    accounts_table = nullptr;
    groups_table = nullptr;
    content_table = nullptr;
    set_found_number(0);
    if (create_table)
    {
        create_table->clearContents();
        // One empty row is what set_up_for_user looks for when it fills the type cell.
        create_table->setRowCount(1);
    }
    for (bw_form_control* control : {&find_first_name, &find_last_name, &find_username, &find_user_type, &find_status,
                                     &find_user_group, &find_accounts, &find_student_number, &find_linked_content,
                                     &find_any_text})
        control->clear();
    // The next log-on may offer other types and groups.
    for (QComboBox* combo : {find_user_type.combo_box.data(), find_user_group.combo_box.data(),
                             global_edit_user_type.combo_box.data()})
    {
        if (combo)
            combo->clear();
    }
    for (bw_form_control* control : {&global_edit_user_groups, &global_edit_extra_time, &global_edit_yes_no,
                                     &global_edit_account, &global_edit_status, &global_edit_linked_content})
        control->clear();
    for (const char* key : {"user_groups", "linked_content"})
    {
        if (bw_form_control* control = individual_control(QLatin1String(key)))
        {
            // These two controls keep their entries in a table, so its rows are removed here as
            // well as the global edit choices above.
            if (control->list_table)
            {
                control->list_table->clearContents();
                control->list_table->setRowCount(0);
            }
        }
    }
    if (bw_form_control* control = individual_control(QStringLiteral("user_type")))
    {
        if (control->combo_box)
            control->combo_box->clear();
    }
    if (bw_form_control* control = individual_control(QStringLiteral("email_results_to")))
        control->set_disabled(true);
    // The frame closes every tab but the find tab; the create tab stays open.
    if (tab_widget && tab_widget->count() > 2)
        tab_widget->setTabEnabled(2, true);
}

QString bw_page_users::display_settings()
{
    // The folder is kept once an import or the saved settings changed it; the
    // box only after a set-up has shown the saved choice.
    if (found_table && last_import_directory != bw_tag_record::folder_path(1))
        display_record.set_tag(QStringLiteral("last_import_directory"), last_import_directory);
    if (found_table && set_up_done && create_email_users.check_box)
        display_record.set_tag(QStringLiteral("email_users"),
                               create_email_users.check_box->isChecked() ? QStringLiteral("2") : QStringLiteral("0"));
    // The base method runs last, after both tags have been written to display_record.
    return bw_admin_page::display_settings();
}
