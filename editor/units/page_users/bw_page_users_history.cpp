// The users page's templates, change and activity histories and the replies that fill them.
#include "bw_page_users.h"

#include <QTableWidget>

namespace
{
// Each history is cut into rows at its closing tag. The text given to set_value must therefore end
// its rows with the separator passed along with it.
const QString change_separator = QStringLiteral("</change>");
const QString activity_separator = QStringLiteral("</e>");

// For "status" and "1" this gives a tab, <status>1</status> and a line end.
QString element_line(const QString& name, const QString& value)
{
    return QStringLiteral("\t<") + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QStringLiteral(">\n");
}
} // namespace

// The name is used as the tag of the stored setting. Type 5 and unknown types give a null text,
// and save_as_template_slot stops on it.
QString bw_page_users::template_name(int type)
{
    switch (type)
    {
    case 1:
        return QStringLiteral("candidate_template");
    case 2:
        return QStringLiteral("tutor_template");
    case 3:
        return QStringLiteral("learning_manager_template");
    case 4:
        return QStringLiteral("database_manager_template");
    default:
        return QString();
    }
}

// The template always has status 1, whatever the status of the user it is taken from, and holds no
// names or log-on details. Types 1 to 3 also get extra time, groups and linked content; type 4
// gets its type and the two common tags below.
QString bw_page_users::user_template(const bw_tag_record& record, int type)
{
    QString text = QStringLiteral("\n") + element_line(QStringLiteral("status"), QStringLiteral("1"));
    if (type >= 1 && type <= 4)
        text += element_line(QStringLiteral("user_type"), QString::number(type));
    if (type >= 1 && type <= 3)
    {
        for (const char* key : {"extra_time", "user_groups", "linked_content"})
            text += element_line(QLatin1String(key), record.get_tag(QLatin1String(key)));
    }
    for (const char* key : {"edit_rs", "email_results_to"})
        text += element_line(QLatin1String(key), record.get_tag(QLatin1String(key)));
    return text;
}

// The template is made from shown_record as it stands, without the unsent edits that
// show_individual_value lays over it.
void bw_page_users::save_as_template_slot()
{
    if (shown_record.is_empty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("no_selected_user_warning")));
        return;
    }
    const int type = int(shown_record.get_tag_int(QStringLiteral("user_type"), 0));
    const QString name = template_name(type);
    if (name.isEmpty())
    {
        // Super users and unknown types have no template to store.
        emit msg_display(page_spec.get_tag(QStringLiteral("template_type_not_stored_warning")));
        return;
    }
    // The type is 1 to 4 by now and is used as an index, so the titles must reach index 4, which
    // takes five of them. With fewer, the question is left out and the template goes straight on.
    if (type_titles.size() > 4)
    {
        emit msg_display(QString());
        if (!ask_question(type_titles.value(type) + page_spec.get_tag(QStringLiteral("creating_a_template_warning"))))
            return;
    }
    // The name and text are noted before the command leaves, and they are the same as those it
    // carries.
    note_template_sent(name, user_template(shown_record, type));
    // The name appears twice in the command, as the entry in the change list and as the element
    // around the data, and the two must agree.
    emit call_to_connection_signal(QStringLiteral("<cmd>db_settings_change</cmd><change_list><tag>") + name
                                       + QStringLiteral("</tag></change_list><change_data><") + name
                                       + QLatin1Char('>') + user_template(shown_record, type) + QStringLiteral("</")
                                       + name + QStringLiteral("></change_data>"),
                                   20000);
}

// A waiting row is put up first and the request sent after it, so the reply is written later than
// the waiting row. The reply arrives in data_available_slot as user_activity_data.
void bw_page_users::show_activity_history_slot()
{
    const QString bwid = shown_bwid();
    if (bwid.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("no_selected_user_warning")));
        return;
    }
    if (individual_change_history.code_table)
    {
        // The waiting message is dressed as one history row, with the text in the user name
        // element and the activity separator closing it.
        individual_change_history.set_value(
            activity_separator, QStringLiteral("<change><in_username>")
                                    + page_spec.get_tag(QStringLiteral("individual_change_waiting_message"))
                                    + QStringLiteral("</in_username></change>") + activity_separator);
        individual_change_history.code_table->show();
    }
    emit call_to_connection_signal(QStringLiteral("<cmd>send_user_activity</cmd><bwid>") + bwid
                                       + QStringLiteral("</bwid>"),
                                   40000);
}

// Turns the server's short entries into rows of named tags. "<e>Log on-1 May</e>" becomes
// "<tag>Log on</tag><change_date>1 May</change_date></e>". With "bwv/2bwn/A bwdash B" after the
// date, the row also gets version 2 and the cname "A - B".
QString bw_page_users::activity_rows(const QString& ua_data)
{
    bw_tag_record data(ua_data);
    // An id left inside the data would be carried into a row, and a dash in it would be replaced
    // like the one before the date.
    data.remove_tag(QStringLiteral("bwid"));
    QString rows;
    const QStringList parts = data.data.split(activity_separator);
    for (QString part : parts)
    {
        // The text after the last separator, mostly empty, has no opening mark and is dropped
        // here.
        if (!part.contains(QLatin1String("<e>")))
            continue;
        part.replace(QLatin1String("<e>"), QLatin1String("<tag>"));
        // This must come before bwdash is turned back into a dash, or the dashes of a name would
        // be taken for the one that parts the tag from the date.
        part.replace(QLatin1String("-"), QLatin1String("</tag><change_date>"));
        // An entry with bwn/ is expected to have bwv/ before it: the first closes the date, the
        // second the version. Without bwn/ the date is the last tag and is closed below.
        if (part.contains(QLatin1String("bwn/")))
        {
            part.replace(QLatin1String("bwv/"), QLatin1String("</change_date><version>"));
            part.replace(QLatin1String("bwn/"), QLatin1String("</version><cname>"));
            part.replace(QLatin1String("bwdash"), QLatin1String("-"));
            part += QLatin1String("</cname>");
        }
        else
            part += QLatin1String("</change_date>");
        // The split took the separator away, and set_value needs it to tell the rows apart.
        rows += part + activity_separator;
    }
    return rows;
}

// Sends each reply to its handler by type; a type not named here is ignored.
void bw_page_users::data_available_slot(QString type, QString data)
{
    // Only the history replies are for the user shown: the rest, live updates
    // among them, never need the look-up.
    auto for_shown = [&]() {
        // The whole element is looked for, so id 12 does not match a reply for 123. With nobody
        // shown the answer is false, and a late reply for a user already left is dropped.
        const QString bwid = shown_bwid();
        return !bwid.isEmpty() && data.contains(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>"));
    };
    if (type == QLatin1String("change_history_data"))
    {
        if (for_shown())
            individual_change_history.set_value(change_separator, data, QString(), user_type == 5 ? -20 : 0);
    }
    else if (type == QLatin1String("user_activity_data"))
    {
        // The type is tested first, so below type 4 the reply is dropped without the search for
        // the id.
        if (user_type >= 4 && for_shown())
            individual_change_history.set_value(activity_separator,
                                                activity_rows(bw_tag_record(data).get_tag(QStringLiteral("ua_data"))),
                                                page_spec.get_tag(QStringLiteral("individual_selected_user")));
    }
    else if (type == QLatin1String("new_users_feedback"))
        show_new_users_feedback(data);
    else if (type == QLatin1String("individual_results"))
        read_individual_results(data);
    else if (type == QLatin1String("db_amend_result"))
        amend_result_reply(data);
    else if (type == QLatin1String("db_cancel_resurrect_result"))
        cancel_resurrect_reply(data);
}
