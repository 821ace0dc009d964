// The user's own page: the logged-on users and the servers' status from the
// status information, throwing a user off and a server's reject message.
#include "bw_page_me.h"

#include <QGridLayout>
#include <QLabel>
#include <QSet>

#include "bw_ask_user.h"
#include "bw_free_text.h"
#include "bw_shown_text.h"

namespace
{
// Labels that show text from a reply are filled through here, so that bw_shown_text is told it
// comes from outside.
void set_plain(QLabel* label, const QString& text)
{
    bw_shown_text::set_label(label, text, bw_shown_text::outside_text);
}

// The "database" elements of a server's text, at most `limit`.
QStringList databases_of(const bw_tag_record& server, int limit)
{
    // The loop does not change position itself and relies on read_tag_at to move it past the
    // element just read. Without that the same element would fill the list up to the limit.
    QStringList list;
    int position = 0;
    while (list.size() < limit)
    {
        const QString database = server.read_tag_at(QStringLiteral("database"), position);
        // An empty element ends the list just as a missing one does.
        if (database.isEmpty())
            break;
        list.append(database);
    }
    return list;
}

// Counts the databases that have a last_error text, not the errors themselves: three databases of
// which two carry a text give 2. It looks at no more than the first 20 databases of the server.
int database_errors(const bw_tag_record& server)
{
    int errors = 0;
    for (const QString& database : databases_of(server, 20))
    {
        if (!bw_tag_record(database).get_tag(QStringLiteral("last_error")).isEmpty())
            ++errors;
    }
    return errors;
}
} // namespace

// Entry point for a status reply. The users' part depends on counts_only, the servers' part on the
// viewer being type 5, and the two choices are independent of each other.
void bw_page_me::status_information(const bw_tag_record& reply)
{
    // With counts_only the user rows stay as they are and the heading takes its number straight
    // from the reply.
    if (counts_only)
        refresh_users_heading(reply.get_tag(QStringLiteral("number_of_live_users")), false);
    else
        status_users(reply);
    if (user_type == 5)
        status_servers(reply);
}

// Merges the reply into user_rows instead of rebuilding them. Entries are read, counted and
// sorted, then matched to rows by bwid: a known user's labels are refreshed, a new user gets a
// row, and rows that no entry matched are removed at the end.
void bw_page_me::status_users(const bw_tag_record& reply)
{
    QSet<QString> seen;
    // Both figures are counted afresh from this reply: count_1 takes the entries with a bwid and
    // count_2 those without. Counting happens before the filters below, so the figures can exceed
    // the number of rows.
    users_panel.count_1 = 0;
    users_panel.count_2 = 0;

    QStringList entries;
    int position = 0;
    while (entries.size() < 1000)
    {
        const QString user = reply.read_tag_at(QStringLiteral("user"), position);
        if (user.isEmpty())
            break;
        const bw_tag_record entry(user);
        // A sort key is put in front of the entry's own text: 5 minus the type, then last name,
        // then first name. Type 5 gives "0" and type 1 gives "4", so higher types come first. A
        // missing type counts as 0 and gives "5".
        entries.append(QString::number(5 - entry.get_tag_int(QStringLiteral("user_type"), 0))
                       + entry.get_tag(QStringLiteral("last_name")) + entry.get_tag(QStringLiteral("first_name"))
                       + user);
        if (entry.get_tag(QStringLiteral("bwid")).isEmpty())
            ++users_panel.count_2;
        else
            ++users_panel.count_1;
    }
    std::sort(entries.begin(), entries.end());

    // The limit counts sorted entries, not rows: an entry skipped below still uses up one of the
    // 200 places.
    for (int i = 0; i < entries.size() && i < 200; ++i)
    {
        // The text still has its sort key in front. The tags are looked up by name, so the key
        // does not have to be cut off.
        const bw_tag_record entry(entries.at(i));
        if (!account_filter_passes(entry))
            continue;
        // A viewer below type 5 sees the users of the page's own service and no others.
        if (user_type < 5 && entry.get_tag(QStringLiteral("service_name")) != service_name)
            continue;
        const QString bwid = entry.get_tag(QStringLiteral("bwid"));
        // Rows are matched by bwid, so an entry without one gets no row, though it was counted
        // above.
        if (bwid.isEmpty())
            continue;
        int index = -1;
        for (int r = 0; r < user_rows.size(); ++r)
        {
            if (user_rows.at(r).bwid == bwid)
            {
                index = r;
                break;
            }
        }
        // Marked for known and new users alike, or the removal loop below would take the row away
        // again. A second entry with the same bwid finds the first one's row and refreshes it.
        seen.insert(bwid);
        if (index >= 0)
        {
            // A known user's row keeps its line in the grid, so the sort settles the order of
            // newly added rows, not of the whole panel.
            show_user_row(user_rows[index], entry);
            continue;
        }
        user_rows.append(make_user_row(entry));
        // rowCount() is one past the grid's last line and does not shrink when widgets go, so a
        // new row cannot land on a line used before.
        if (users_panel.grid)
            place_user_row(user_rows.last(), users_panel.grid->rowCount());
    }
    // Runs backwards because removeAt shifts the later rows down by one. Going forwards would skip
    // the row after a removed one.
    for (int r = user_rows.size() - 1; r >= 0; --r)
    {
        if (!seen.contains(user_rows.at(r).bwid))
        {
            remove_user_row_widgets(user_rows[r]);
            user_rows.removeAt(r);
        }
    }
    // Comes last, when both counts are complete.
    refresh_users_heading();
}

// Works in passes over the server texts, because the central server's row needs averages that are
// known only after all the others are read. The first pass sums errors and response times and
// collects banned addresses, then the status service is looked up, and last the rows are merged by
// server_id as for the users.
void bw_page_me::status_servers(const bw_tag_record& reply)
{
    QStringList servers;
    int position = 0;
    while (servers.size() < 60)
    {
        const QString server = reply.read_tag_at(QStringLiteral("server_info"), position);
        if (server.isEmpty())
            break;
        servers.append(server);
    }
    // Starts from zero for each reply. Every server then adds its databases with an error and its
    // controller's own figure, so 2 databases and 3 controller errors add 5.
    status_panel.count_3 = 0;

    const QDateTime now = current_time();
    // Taken once, so that adding and dropping banned addresses below use the same limit.
    const QDateTime hour_ago = now.addSecs(-3600);
    // Index of the server that reported no mean, or -1 if there is none. If several lack one, the
    // last of them is used.
    int central = -1;
    qint64 mean_sum = 0;
    qint64 max_sum = 0;
    qint64 min_sum = 0;
    int counted = 0;
    for (int j = 0; j < servers.size(); ++j)
    {
        const bw_tag_record server(servers.at(j));
        status_panel.count_3 += database_errors(server)
                                + int(server.get_tag_int(QStringLiteral("controller.number_of_errors"), 0));
        int banned_position = 0;
        for (int b = 0; b < 1000; ++b)
        {
            const bw_tag_record banned(server.read_tag_at(QStringLiteral("banned"), banned_position));
            if (banned.data.isEmpty())
                break;
            const QString ip = banned.get_tag(QStringLiteral("ip"));
            const QDateTime time =
                QDateTime::fromString(banned.get_tag(QStringLiteral("time")), QStringLiteral("yyyyMMddhhmmss"));
            // A time that cannot be read is skipped too, since such an entry could not be aged out
            // later.
            if (!time.isValid() || time < hour_ago)
                continue;
            // An address already listed is not added again and keeps the time it was first listed
            // with.
            bool known = false;
            for (const banned_entry& entry : qAsConst(banned_list))
                known = known || entry.ip == ip;
            if (!known)
                banned_list.append({ip, time});
        }
        // The default -2000 stands for a missing mean, which is how the central server is told
        // from the others. A mean of 0 is still a real figure and is counted.
        const qint64 mean = server.get_tag_int(QStringLiteral("mean"), -2000);
        if (mean == -2000)
            central = j;
        else
        {
            mean_sum += mean;
            max_sum += server.get_tag_int(QStringLiteral("max"), 0);
            min_sum += server.get_tag_int(QStringLiteral("min"), 0);
            ++counted;
        }
    }
    QString summary;
    // Guards the divisions when no server reported a mean. They are whole-number divisions: means
    // of 10 and 15 give 25 / 2 = 12. The result is written as tags so that show_server_row can
    // read it like a server's own figures.
    if (counted > 0)
        summary = QStringLiteral("<mean>") + QString::number(mean_sum / counted) + QStringLiteral("</mean><max>")
                  + QString::number(max_sum / counted) + QStringLiteral("</max><min>")
                  + QString::number(min_sum / counted)
                  + QStringLiteral("</min><is_central_server> *</is_central_server>");

    // Looks for the service whose database runs on the host this page is connected to. Once a name
    // is found, later replies skip the search.
    if (status_service_name.isEmpty() && !connection_address.isEmpty())
    {
        for (const QString& text : qAsConst(servers))
        {
            // A plain text search first, so that servers that do not mention the address are not
            // taken apart.
            if (!text.contains(connection_address))
                continue;
            for (const QString& database : databases_of(bw_tag_record(text), 60))
            {
                const bw_tag_record record(database);
                if (record.get_tag(QStringLiteral("host_name")) == connection_address)
                {
                    status_service_name = record.get_tag(QStringLiteral("service_name"));
                    break;
                }
            }
            // The inner break leaves the database loop only. If the matching record had no service
            // name, the search goes on with the next server.
            if (!status_service_name.isEmpty())
                break;
        }
    }

    QSet<QString> seen;
    for (int j = 0; j < servers.size(); ++j)
    {
        // The averages are appended to the central server's text. That text has no mean of its
        // own, so the lookup finds the appended one.
        const QString text = j == central ? servers.at(j) + summary : servers.at(j);
        const QString id = bw_tag_record(text).get_tag(QStringLiteral("server_id"));
        int index = -1;
        for (int r = 0; r < server_rows.size(); ++r)
        {
            if (server_rows.at(r).server_id == id)
            {
                index = r;
                break;
            }
        }
        if (index >= 0)
        {
            seen.insert(id);
            show_server_row(server_rows[index], text);
        }
        else if (!id.isEmpty())
        {
            // Rows are made just for servers with an id, so an empty id cannot match an existing
            // row either.
            seen.insert(id);
            server_rows.append(make_server_row(text));
            if (status_panel.grid)
                place_server_row(server_rows.last(), status_panel.grid->rowCount());
        }
    }
    for (int r = server_rows.size() - 1; r >= 0; --r)
    {
        if (!seen.contains(server_rows.at(r).server_id))
        {
            remove_server_row_widgets(server_rows[r]);
            server_rows.removeAt(r);
        }
    }
    // Addresses age out here even if no server mentions them any more. The loop runs backwards
    // because of removeAt.
    for (int b = banned_list.size() - 1; b >= 0; --b)
    {
        if (banned_list.at(b).seen_at <= hour_ago)
            banned_list.removeAt(b);
    }
    // Refreshed after the error count and the banned list have both been brought up to date.
    refresh_status_heading();
}

// Makes the labels as children of the users panel and sets what is fixed for the life of the row:
// name, links and tooltips. What can change between replies is left to show_user_row. The caller
// puts the row into the grid.
user_row bw_page_me::make_user_row(const bw_tag_record& entry)
{
    user_row row;
    row.bwid = entry.get_tag(QStringLiteral("bwid"));
    row.data = entry;
    QWidget* parent = users_panel.widget;
    row.icon_label = new bw_label(QStringLiteral(" "), parent, row.bwid);
    const bool own_service = entry.get_tag(QStringLiteral("service_name")) == service_name;
    const QString name =
        entry.get_tag(QStringLiteral("first_name")) + QLatin1Char(' ') + entry.get_tag(QStringLiteral("last_name"));
    // A type 5 user's name and account are plain labels: they get no link text and no click
    // connection.
    if (entry.get_tag(QStringLiteral("user_type")) == QLatin1String("5"))
    {
        row.name_label = new bw_label(QString(), parent, QString());
        row.account_label = new bw_label(QString(), parent, QString());
    }
    else
    {
        row.name_label = new bw_label(QString(), parent, QStringLiteral("user:") + row.bwid);
        row.account_label =
            new bw_label(QString(), parent, QStringLiteral("org:") + entry.get_tag(QStringLiteral("account_id")));
        // The links work for users of the page's own service. For a user of another service a
        // click brings a warning instead.
        for (bw_label* label : {row.name_label.data(), row.account_label.data()})
        {
            if (own_service)
                connect(label, &bw_label::clicked, this, &bw_page_me::user_link);
            else
                connect(label, &bw_label::clicked, this, &bw_page_me::wrong_service_warning);
        }
    }
    set_plain(row.name_label, name);
    set_plain(row.account_label, entry.get_tag(QStringLiteral("account_name")));
    // Throwing off starts from the icon, and is connected only if the viewer is type 5 and the
    // user belongs to the same service.
    if (user_type == 5 && own_service)
        connect(row.icon_label, &bw_label::clicked, this, &bw_page_me::user_throw);
    row.host_label = new QLabel(parent);
    set_plain(row.host_label, entry.get_tag(QStringLiteral("host_name")));
    if (user_type == 4 || user_type == 5)
        row.host_label->setToolTip(bw_shown_text::shown(entry.get_tag(QStringLiteral("db_name")) + QStringLiteral(", ")
                                                        + entry.get_tag(QStringLiteral("service_name"))));
    row.exam_label = new QLabel(parent);
    row.inactivity_label = new QLabel(parent);
    row.type_label = new QLabel(parent);
    // The type title is set with setText and not through set_plain, so the label is fixed to plain
    // text here.
    row.type_label->setTextFormat(Qt::PlainText);

    QString tip;
    bool ok = false;
    const int agent = entry.get_tag(QStringLiteral("agent")).toInt(&ok);
    // toInt gives 0 when the tag is missing or not a number, so the first name in the list is used
    // then. A number beyond the list adds nothing to the tooltip.
    if (agent >= 0 && agent < agent_list.size())
        tip += agent_list.at(ok ? agent : 0) + QStringLiteral(", ");
    const int platform = entry.get_tag(QStringLiteral("platform")).toInt(&ok);
    if (platform >= 0 && platform < platform_list.size())
        tip += platform_list.at(ok ? platform : 0) + QStringLiteral(", ");
    tip += entry.get_tag(QStringLiteral("ip"));
    row.name_label->setToolTip(bw_shown_text::shown(tip));
    // Has to follow the creation of the labels, since it writes into them.
    show_user_row(row, entry);
    return row;
}

// Brings a row up to the latest entry, for new and known users alike. The name, links and tooltips
// from make_user_row are not touched.
void bw_page_me::show_user_row(user_row& row, const bw_tag_record& entry)
{
    row.data = entry;
    // Zero or a missing value leaves the label empty instead of showing "0" minutes.
    const qint64 inactivity = entry.get_tag_int(QStringLiteral("user_inactivity"), 0);
    if (row.inactivity_label)
        row.inactivity_label->setText(inactivity > 0 ? QString::number(inactivity) + QLatin1Char(' ')
                                                           + spec.get_tag(QStringLiteral("minutes"))
                                                     : QString());
    bool ok = false;
    const int type = entry.get_tag(QStringLiteral("user_type")).toInt(&ok);
    // A missing, unreadable or out-of-range type falls back to the first title.
    if (row.type_label)
        row.type_label->setText(user_type_titles.value(ok && type >= 0 && type < user_type_titles.size() ? type : 0));
    if (row.icon_label)
    {
        // Only our six pictures: the type is a number from the server, never part of a path as it stands.
        if (ok && type >= 0 && type <= 5)
            row.icon_label->setPixmap(QPixmap(QStringLiteral("resources/user") + QString::number(type)
                                              + QStringLiteral(".png")));
        else
            row.icon_label->setPixmap(QPixmap());
    }
    set_plain(row.exam_label, entry.get_tag(QStringLiteral("exam_name")));
    const QString host = entry.get_tag(QStringLiteral("host_name"));
    // The label holds the text as bw_shown_text changed it, so the new value goes through the same
    // change before comparing. An unchanged host is then not set again.
    if (row.host_label && row.host_label->text() != bw_shown_text::shown(host))
        set_plain(row.host_label, host);
    const QString account = entry.get_tag(QStringLiteral("account_name"));
    // A type 5 user's account label keeps the text it got when the row was made.
    if (row.account_label && type != 5 && row.account_label->text() != bw_shown_text::shown(account))
        set_plain(row.account_label, account);
}

void bw_page_me::place_user_row(user_row& row, int line)
{
    QGridLayout* grid = users_panel.grid;
    if (!grid)
        return;
    // The order of this list is the order of the columns. A label that is gone leaves its column
    // empty and does not shift the others.
    const QList<QWidget*> widgets{row.icon_label, row.name_label,  row.type_label,      row.account_label,
                                  row.host_label, row.exam_label, row.inactivity_label};
    for (int column = 0; column < widgets.size(); ++column)
    {
        if (widgets.at(column))
            grid->addWidget(widgets.at(column), line, column);
    }
}

// Makes the labels as children of the status panel and lets show_server_row fill them. The caller
// adds the row to the grid.
server_row bw_page_me::make_server_row(const QString& text)
{
    server_row row;
    row.server_id = bw_tag_record(text).get_tag(QStringLiteral("server_id"));
    QWidget* parent = status_panel.widget;
    row.icon_label = new QLabel(parent);
    row.icon_label->setPixmap(QPixmap(QStringLiteral("resources/server.png")));
    row.id_label = new bw_label(QString(), parent, row.server_id);
    set_plain(row.id_label, text);
    // Connected for every viewer; the slot itself checks the user type.
    connect(row.id_label, &bw_label::clicked, this, &bw_page_me::set_no_new_log_ons_msg);
    row.services_label = new QLabel(parent);
    row.hosts_label = new QLabel(parent);
    row.users_label = new QLabel(parent);
    row.mean_label = new QLabel(parent);
    row.max_label = new QLabel(parent);
    row.errors_label = new QLabel(parent);
    show_server_row(row, text);
    return row;
}

// Fills a row from a server's text, which for the central server has the averages of the others
// appended by status_servers.
void bw_page_me::show_server_row(server_row& row, const QString& text)
{
    const bw_tag_record server(text);
    set_plain(row.users_label, server.get_tag(QStringLiteral("number_of_live_users")));
    const int errors = database_errors(server) + int(server.get_tag_int(QStringLiteral("number_of_errors"), 0));

    const QString ms = spec.get_tag(QStringLiteral("milliseconds"));
    // The helper takes hundredths, so a mean of 12 is passed as 1200.
    const QString mean = bw_tag_record::hundredths_to_decimal(server.get_tag_int(QStringLiteral("mean"), 0) * 100);
    const QString max = bw_tag_record::hundredths_to_decimal(server.get_tag_int(QStringLiteral("max"), 0) * 100);
    const QString min = bw_tag_record::hundredths_to_decimal(server.get_tag_int(QStringLiteral("min"), 0) * 100);
    const QString tip = spec.get_tag(QStringLiteral("mean_response")) + mean + ms + QStringLiteral(", ")
                        + spec.get_tag(QStringLiteral("max_response")) + max + ms + QStringLiteral(", ")
                        + spec.get_tag(QStringLiteral("min_response")) + min + ms;
    // Holds " *" when status_servers appended the averages, which marks the shown figures as
    // averages and not the server's own.
    const QString central = server.get_tag(QStringLiteral("is_central_server"));
    if (row.mean_label)
    {
        set_plain(row.mean_label, mean + ms + central);
        row.mean_label->setToolTip(tip);
    }
    if (row.max_label)
    {
        set_plain(row.max_label, max + ms + central);
        row.max_label->setToolTip(tip);
    }
    if (row.errors_label)
    {
        row.errors_label->setText(QString::number(errors));
        row.errors_label->setStyleSheet(errors > 0 ? QStringLiteral("QLabel { color: red; font: bold; }") : QString());
    }
    if (row.id_label)
    {
        // A reject message turns the id red and adds a note. Both branches set text and style,
        // because the row is reused and must return to normal once the message is gone.
        if (server.get_tag(QStringLiteral("controller.no_new_log_ons_msg")).isEmpty())
        {
            set_plain(row.id_label, row.server_id);
            row.id_label->setStyleSheet(QString());
        }
        else
        {
            set_plain(row.id_label, row.server_id + spec.get_tag(QStringLiteral("set_to_reject")));
            row.id_label->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        }
    }

    QStringList services;
    QStringList hosts;
    // Position of the database that belongs to the status service, or -1. The two lists are filled
    // in step, so a position in services is valid for hosts too.
    int own = -1;
    for (const QString& text_of_database : databases_of(server, 60))
    {
        const bw_tag_record database(text_of_database);
        QString service = database.get_tag(QStringLiteral("service_name"));
        if (database.get_tag(QStringLiteral("db_type")) == QLatin1String("2"))
            service += QLatin1Char('*');
        if (!status_service_name.isEmpty() && service == status_service_name)
            own = services.size();
        services.append(service);
        hosts.append(database.get_tag(QStringLiteral("host_name")));
    }
    // With no databases in the reply the label keeps its earlier text.
    if (row.services_label && !services.isEmpty())
    {
        row.services_label->setText(QString::number(services.size()));
        row.services_label->setToolTip(bw_shown_text::shown(services.join(QStringLiteral(", "))));
    }
    if (row.hosts_label && !hosts.isEmpty())
    {
        // Puts the status service's host first, since the label shows the first host. With hosts
        // a, b, c and own 2 the order becomes c, a, b. Position 0 needs no move and -1 means no
        // match.
        if (own > 0)
            hosts.move(own, 0);
        set_plain(row.hosts_label, hosts.first());
        row.hosts_label->setToolTip(bw_shown_text::shown(hosts.join(QStringLiteral(", "))));
    }
}

void bw_page_me::place_server_row(server_row& row, int line)
{
    QGridLayout* grid = status_panel.grid;
    if (!grid)
        return;
    // The list order gives the columns, and a missing label leaves its column empty.
    const QList<QWidget*> widgets{row.icon_label, row.id_label,   row.users_label, row.services_label,
                                  row.hosts_label, row.mean_label, row.max_label,   row.errors_label};
    for (int column = 0; column < widgets.size(); ++column)
    {
        if (widgets.at(column))
            grid->addWidget(widgets.at(column), line, column);
    }
}

// Empties the row and schedules its labels for deletion; taking the row out of user_rows is the
// caller's job. deleteLater waits for the event loop, so a label still handling an event is not
// destroyed under it.
void bw_page_me::remove_user_row_widgets(user_row& row)
{
    row.bwid.clear();
    row.data.data.clear();
    for (QWidget* widget : std::initializer_list<QWidget*>{row.icon_label, row.name_label, row.account_label,
                                                          row.type_label, row.host_label, row.exam_label,
                                                          row.inactivity_label})
    {
        if (widget)
            widget->deleteLater();
    }
}

// The same for a server's row: the caller removes it from server_rows afterwards.
void bw_page_me::remove_server_row_widgets(server_row& row)
{
    row.server_id.clear();
    for (QWidget* widget : std::initializer_list<QWidget*>{row.icon_label, row.id_label, row.services_label,
                                                          row.hosts_label, row.users_label, row.mean_label,
                                                          row.max_label, row.errors_label})
    {
        if (widget)
            widget->deleteLater();
    }
}

// Sends nothing unless the user confirms. The id is a copy, so it stays valid even if a status
// reply removes the row while the question is open.
void bw_page_me::user_throw(QString user_id)
{
    emit msg_display(QString());
    if (!bw_ask_user::current().warning_question(this, question_title(),
                                                 spec.get_tag(QStringLiteral("user_throw_question"))))
        return;
    emit call_to_connection_signal(
        QStringLiteral("<cmd>throw_off_server</cmd><bwid>") + user_id + QStringLiteral("</bwid>"), 20000);
}

void bw_page_me::set_no_new_log_ons_msg(QString id)
{
    // make_server_row connects the label without looking at the user type, so the check is made
    // here.
    if (user_type != 5)
        return;
    QString message;
    if (!bw_ask_user::current().text(this, spec.get_tag(QStringLiteral("no_new_log_ons_title")),
                                     spec.get_tag(QStringLiteral("no_new_log_ons_msg_title")),
                                     spec.get_tag(QStringLiteral("no_new_log_ons_msg")), message))
        return;
    // Tagged text has no escaping: a typed "<" could end the element early.
    if (!bw_free_text::acceptable(message))
    {
        emit msg_display(spec.get_tag(QStringLiteral("free_text_warning")));
        return;
    }
    // Nothing on the page changes yet. The red label appears when a later status reply carries the
    // message for this server.
    emit call_to_connection_signal(QStringLiteral("<cmd>set_server_reject_message</cmd><server_id>") + id
                                       + QStringLiteral("</server_id><no_new_log_ons_msg>") + message
                                       + QStringLiteral("</no_new_log_ons_msg>"),
                                   20000);
}

// Stands in for user_link on users of another service. The argument is there to fit the clicked
// signal and is not used.
void bw_page_me::wrong_service_warning(QString)
{
    emit msg_display(spec.get_tag(QStringLiteral("wrong_service_warning")));
}
