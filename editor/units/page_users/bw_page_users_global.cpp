// The users page's global edit: the change of many found users at once, their
// log-on details e-mailed by the server and the found list exported as text.
#include "bw_page_users.h"

#include <functional>

#include "bw_account_filter.h"
#include "bw_table.h"

namespace
{
// The flag actions and the right each sets under "edit_rs".
const QList<QPair<QString, QString>>& flag_rights()
{
    // Both global_edit_flag_actions and global_edit_apply read this one list, so a row added here
    // is offered and handled at once. The second text of a pair is the tag below edit_rs that the
    // action writes.
    static const QList<QPair<QString, QString>> rights = {
        {QStringLiteral("set_read_only"), QStringLiteral("read_only")},
        {QStringLiteral("set_view_change_history"), QStringLiteral("view_change_history")},
        {QStringLiteral("set_global_edit"), QStringLiteral("global_edit")},
        {QStringLiteral("set_can_act_as_proxy"), QStringLiteral("can_act_as_proxy")},
        {QStringLiteral("set_create_users"), QStringLiteral("connect_create_users")},
        {QStringLiteral("set_user_type_er"), QStringLiteral("user_type_r")},
        {QStringLiteral("set_username_er"), QStringLiteral("username_r")},
        {QStringLiteral("set_password_er"), QStringLiteral("user_password_r")},
        {QStringLiteral("set_status_er"), QStringLiteral("user_status_r")},
        {QStringLiteral("set_user_groups_er"), QStringLiteral("user_groups_r")},
        {QStringLiteral("set_user_details_er"), QStringLiteral("user_details_r")},
        {QStringLiteral("set_cannot_edit_user_groups"), QStringLiteral("cannot_edit_user_groups")},
        {QStringLiteral("set_cannot_edit_content"), QStringLiteral("cannot_edit_content")},
        // Offered, but which right it sets is not settled: it changes nobody.
        {QStringLiteral("set_user_groups_edit_er"), QString()}};
    return rights;
}

// The entry comes with its marks, so a search for "<g>12</g>" does not hit "<g>123</g>". A list
// that already holds the entry comes back as it was, which global_edit_apply then takes as no
// change.
QString with_entry(const QString& list, const QString& entry)
{
    return list.contains(entry) ? list : list + entry;
}

// The list is taken by value because remove works in place and the stored text must stay as it is.
// Repeated copies of the entry go too, and an entry that is not there leaves the text equal.
QString without_entry(QString list, const QString& entry)
{
    list.remove(entry);
    return list;
}

// Administrators (4 and 5) and the other types (1 to 3) never cross over here.
bool crosses_band(int from, int to)
{
    // From 3 to 4 and from 5 to 2 are refused, while 1 to 3 and 4 to 5 pass. A record without a
    // type is read as 0 by the caller and so counts with the lower band.
    return (from <= 3 && to >= 4) || (from >= 4 && to <= 3);
}

// A null text stands for types whose users cannot be linked to content here: 4, 5 and unknown
// ones. The caller must test for it before reading the tag.
QString access_key(int type)
{
    switch (type)
    {
    case 1:
        return QStringLiteral("candidate_access.available");
    case 2:
        return QStringLiteral("tutor_access.available");
    case 3:
        return QStringLiteral("learning_manager_access.available");
    default:
        return QString();
    }
}
} // namespace

// The order is that of flag_rights, and the action without a right is in the list as well.
QStringList bw_page_users::global_edit_flag_actions()
{
    QStringList actions;
    for (const auto& flag : flag_rights())
        actions.append(flag.first);
    return actions;
}

// Works in two stages: the action first picks the tag to write and a function that gives one
// user's new value, then a single loop applies it to the ids. The result is -1 when the table,
// group, content item or type number cannot be used, and otherwise the number of changes queued,
// which may be 0. The -1 cases return before the loop, so none of the users is touched by then.
int bw_page_users::global_edit_apply(const QString& action, const QString& value, const QStringList& bwids)
{
    if (!users_table)
        return -1;
    QString key;
    // The new value of one target from its stored record; a null text skips it.
    std::function<QString(const bw_tag_record&)> change;

    if (action == QLatin1String("add_to_usergroup") || action == QLatin1String("remove_from_usergroup"))
    {
        // The value is the group's id. Its record must be found for a removal too, although just
        // the adding branch reads the account list in it.
        const QString group = groups_table ? groups_table->get_record(value) : QString();
        if (group.isEmpty())
            return -1;
        key = QStringLiteral("user_groups");
        const QString entry = QStringLiteral("<g>") + value + QStringLiteral("</g>");
        // Removal asks for no account match, so a group can still be taken from a user whose
        // account it does not serve. Adding skips a user whose account the group's record does not
        // admit.
        if (action == QLatin1String("remove_from_usergroup"))
            change = [entry](const bw_tag_record& user) { return without_entry(user.get_tag(QStringLiteral("user_groups")), entry); };
        else
            change = [entry, group](const bw_tag_record& user) {
                if (!bw_account_filter::record_in_list(group, user.get_tag(QStringLiteral("account_id")),
                                                       bw_account_filter::empty_id::matches_all))
                    return QString();
                return with_entry(user.get_tag(QStringLiteral("user_groups")), entry);
            };
    }
    else if (action == QLatin1String("add_linked_content") || action == QLatin1String("remove_linked_content"))
    {
        const content_entry* item = nullptr;
        // For the linked content actions the value is the id of an item in content_list; the first
        // match is taken, and an id that is not there ends the call with -1.
        for (const content_entry& entry : content_list)
        {
            if (entry.bwid == value)
            {
                item = &entry;
                break;
            }
        }
        if (!item)
            return -1;
        key = QStringLiteral("linked_content");
        const QString entry = QStringLiteral("<c>") + value + QStringLiteral("</c>");
        if (action == QLatin1String("remove_linked_content"))
            change = [entry](const bw_tag_record& user) { return without_entry(user.get_tag(QStringLiteral("linked_content")), entry); };
        else
        {
            // The function keeps its own copy of the record, so it does not lean on the pointer
            // into content_list.
            const bw_tag_record content = item->record;
            change = [entry, content](const bw_tag_record& user) {
                if (!bw_account_filter::record_in_list(content.data, user.get_tag(QStringLiteral("account_id")),
                                                       bw_account_filter::empty_id::matches_all))
                    return QString();
                // The user's own type decides which access tag of the content is read. A tutor,
                // type 2, is linked when tutor_access.available is see_individual_membership; with
                // another value there, or with type 4 or 5, the user is skipped and not counted.
                const QString access = access_key(int(user.get_tag_int(QStringLiteral("user_type"), 0)));
                if (access.isEmpty() || content.get_tag(access) != QLatin1String("see_individual_membership"))
                    return QString();
                return with_entry(user.get_tag(QStringLiteral("linked_content")), entry);
            };
        }
    }
    else if (action == QLatin1String("set_user_type"))
    {
        bool ok = false;
        // Text that is no number, an empty value or one too large for a short, such as 40000,
        // gives -1 here.
        const short type = value.toShort(&ok);
        if (!ok)
            return -1;
        key = QStringLiteral("user_type");
        const QString note =
            page_spec.get_tag(QStringLiteral("incompatible_user_type_warning")) + QStringLiteral("\n\n");
        change = [this, type, value, note](const bw_tag_record& user) {
            // A refused user leaves the warning in global_edit_notes and the loop goes on. With
            // the value 1 and users of types 2, 3 and 4, two changes are queued, the third user
            // sets the note, and the result is 2.
            if (crosses_band(int(user.get_tag_int(QStringLiteral("user_type"), 0)), type))
            {
                global_edit_notes = note;
                return QString();
            }
            return value;
        };
    }
    else if (action == QLatin1String("set_status") || action == QLatin1String("set_account")
             || action == QLatin1String("set_extra_time"))
    {
        // These three actions write the same value to each user without a test against the record,
        // so the action just chooses the tag.
        key = action == QLatin1String("set_status")    ? QStringLiteral("status")
              : action == QLatin1String("set_account") ? QStringLiteral("account_id")
                                                       : QStringLiteral("extra_time");
        change = [value](const bw_tag_record&) { return value; };
    }
    else
    {
        // What is left is a flag action or an unknown one. The dotted key names a single right
        // inside edit_rs.
        for (const auto& flag : flag_rights())
        {
            if (flag.first == action && !flag.second.isEmpty())
                key = QStringLiteral("edit_rs.") + flag.second;
        }
        // An unknown action ends here, as does the flag with no right. Both give 0, not -1.
        if (key.isEmpty())
            return 0;
        change = [value](const bw_tag_record&) { return value; };
    }

    int changed = 0;
    for (const QString& bwid : bwids)
    {
        const bw_tag_record user(users_table->get_record(bwid));
        // An id the table does not hold is passed over, so the result can be lower than the number
        // of ids.
        if (user.data.isEmpty())
            continue;
        const QString next = change(user);
        // The test is for null and not for empty, because an emptied list is a real change: taking
        // "<g>7</g>" from a user with no other group leaves an empty text that must still be
        // queued. A value equal to the stored one is neither queued nor counted.
        if (next.isNull() || next == user.get_tag(key))
            continue;
        add_change_to_queue(bwid, key, next);
        ++changed;
    }
    return changed;
}

// The result tells whether the action was one of the two handled here, not whether something was
// sent: true also comes back when there were no rows and a message was shown instead.
bool bw_page_users::global_edit_other(const QString& action, bool selected)
{
    const bool email = action == QLatin1String("send_details_by_email");
    if (!email && action != QLatin1String("export_list_as_text"))
        return false;
    const QStringList bwids = rows_in_range(selected);
    if (bwids.isEmpty())
    {
        // When rows were found but none is selected, the user is told about the selection; with no
        // rows at all, the message is the one for an empty find.
        const bool rows = found_table && found_table->rowCount() > 0;
        emit msg_display(page_spec.get_tag(selected && rows ? frame.empty_selection_key : frame.empty_find_key));
        return true;
    }
    // The old message is cleared before the work starts, so one shown by the e-mail or the export
    // stays on screen.
    emit msg_display(QString());
    // The e-mail uses the ids read above, while the export gathers its rows again from the
    // selected flag.
    if (email)
        email_found_users(bwids);
    else
        export_found_users(selected);
    return true;
}

// A null block means that the user cannot be mailed; email_found_users leaves such a user out of
// both the command and the count.
QString bw_page_users::email_details_block(const bw_tag_record& user)
{
    // The user name serves as the address when the address field yields none, since a user may log
    // on with an e-mail address.
    QString address = single_address(user.get_tag(QStringLiteral("user_email_address")));
    if (address.isEmpty())
        address = single_address(user.get_tag(QStringLiteral("username")));
    if (address.isEmpty())
        return QString();
    return QStringLiteral("<user><user_email_address>") + address + QStringLiteral("</user_email_address><username>")
           + user.get_tag(QStringLiteral("username")) + QStringLiteral("</username><password>")
           + user.get_tag(QStringLiteral("password")) + QStringLiteral("</password><last_name>")
           + user.get_tag(QStringLiteral("last_name")) + QStringLiteral("</last_name><first_name>")
           + user.get_tag(QStringLiteral("first_name")) + QStringLiteral("</first_name><user_type>")
           + user.get_tag(QStringLiteral("user_type")) + QStringLiteral("</user_type></user>");
}

// Gathers one block for each user who can be mailed into a single command, then asks before it is
// sent. An answer of no sends nothing.
void bw_page_users::email_found_users(const QStringList& bwids)
{
    QString command = QStringLiteral("<cmd>email_user_details</cmd>");
    int count = 0;
    for (const QString& bwid : bwids)
    {
        const bw_tag_record user(users_table ? users_table->get_record(bwid) : QString());
        if (user.data.isEmpty())
            continue;
        const QString block = email_details_block(user);
        if (block.isEmpty())
            continue;
        command += block;
        // Counted after both skips, so the question names the users who will be in the command:
        // three ids, one of them without an address, ask about 2.
        ++count;
    }
    if (count == 0)
    {
        emit msg_display(page_spec.get_tag(frame.none_affected_key));
        return;
    }
    if (ask_question(QString::number(count) + QLatin1Char(' ') + page_spec.get_tag(QStringLiteral("email_send_warning"))))
        emit call_to_connection_signal(command, 20000);
}

void bw_page_users::export_found_users(bool selected)
{
    // The column numbers and the tabbed headings go in pairs: 2 is First Name, 3 Last Name, 4
    // Username and 6 Type. A change to one list needs the same change to the other.
    const QString text = found_list_text(selected, {2, 3, 4, 6}, QStringLiteral("First Name\tLast Name\tUsername\tType"));
    // With no text the export ends before save_export, and no message is shown.
    if (text.isEmpty())
        return;
    QString file;
    if (!save_export(text, file))
        emit msg_display(page_spec.get_tag(QStringLiteral("problem_opening_file")));
}
