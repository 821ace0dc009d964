// Page access and page driving: which pages a user is offered, their set-up
// for the user, and the operations the dock drives them with.
#include "bw_dock.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "bw_connect.h"
#include "bw_page_accounts.h"
#include "bw_page_analysis.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_table.h"

namespace
{
// The pages a user type may be offered on a server, each behind its
// "editor_pages.<role>_access.<page>_page" setting.
struct access_rule
{
    // Must equal the name of a view_entry, since get_connection_state looks the page up by it.
    const char* page;
    // The last part of the setting's name; add_permitted puts the role in front of it.
    const char* key;
};

// Shared by tutor and learning_manager. Each still has its own settings, because the role is part
// of the key.
const access_rule teaching_pages[] = {
    {"page_content", "content_page"},
    {"page_users", "users_page"},
    {"page_user_groups", "user_groups_page"},
    {"page_analysis", "analysis_page"},
};

// Adds the accounts and database pages to the teaching ones. page_logs is not in either table;
// offered_pages gives it to super_user alone.
const access_rule database_manager_pages[] = {
    {"page_content", "content_page"},
    {"page_users", "users_page"},
    {"page_user_groups", "user_groups_page"},
    {"page_accounts", "accounts_page"},
    {"page_analysis", "analysis_page"},
    {"page_database", "database_page"},
};

template <std::size_t n>
void add_permitted(QStringList& names, const bw_tag_record& settings, const QString& role,
                   const access_rule (&rules)[n])
{
    // The array's length is deduced from the argument, so a table can grow without a count to
    // maintain.
    for (const access_rule& rule : rules)
    {
        const QString key = QStringLiteral("editor_pages.") + role + QStringLiteral("_access.")
                            + QString::fromLatin1(rule.key);
        // For role "tutor" and key "users_page" the setting read is
        // editor_pages.tutor_access.users_page. Only the value 1 grants the page; a missing
        // setting counts as 0 and withholds it.
        if (settings.get_tag_int(key, 0) == 1)
            names.append(QString::fromLatin1(rule.page));
    }
}
}

bool bw_dock::read_only_of(const bw_tag_record& user_details)
{
    return user_details.get_tag(QStringLiteral("edit_rs.read_only")) == QLatin1String("1");
}

// Answers from the page combo, which get_connection_state fills with just the pages offered to
// this user, so the answer is as recent as the last refresh.
bool bw_dock::offered(const QString& page) const
{
    for (int i = 0; i < page_combo->count(); ++i)
    {
        const QString data = page_combo->itemData(i).toString();
        // An item without a page name ends the search. combo_change stops at the same place, so
        // the two agree on what can be reached.
        if (data.isEmpty())
            return false;
        if (data == page)
            return true;
    }
    return false;
}

// Returns the page names in the order the combo will show them, page_me first and page_help last.
// It also has a side effect: with a server connection that is logged off it clears the pages, so
// it must run before they are filled again.
QStringList bw_dock::offered_pages(bw_connect* connection)
{
    QStringList names{QStringLiteral("page_me")};
    const int state = connection->state;
    if (connection->local_data.is_local)
    {
        names << QStringLiteral("page_content") << QStringLiteral("help_links");
    }
    else if (connection->synchronising || state < connected)
    {
        // While a log-on is under way, above disconnected, the pages are left as they are; at
        // disconnected or below they are emptied.
        if (state <= disconnected)
            clear_pages();
    }
    else if (state == connected || state == checking_connection)
    {
        const bw_tag_record& settings = connection->local_data.db_settings;
        switch (connection->user_type)
        {
        case tutor:
            add_permitted(names, settings, QStringLiteral("tutor"), teaching_pages);
            break;
        case learning_manager:
            add_permitted(names, settings, QStringLiteral("learning_manager"), teaching_pages);
            break;
        case database_manager:
            add_permitted(names, settings, QStringLiteral("database_manager"), database_manager_pages);
            break;
        case super_user:
            names << QStringLiteral("page_content") << QStringLiteral("page_users")
                  << QStringLiteral("page_user_groups") << QStringLiteral("page_accounts")
                  << QStringLiteral("page_analysis") << QStringLiteral("page_database") << QStringLiteral("page_logs");
            break;
        // An unknown user type is given no further pages.
        default:
            break;
        }
    }
    names << QStringLiteral("page_help");
    return names;
}

void bw_dock::set_up_page(const QString& page, bw_connect* connection)
{
    // Set up again for the person it is set up for (a page keeps a record on
    // show only until it is cleared, at every log-off and change of
    // connection), a page whose set-up finds again keeps the record and tab
    // they were on. Not the users page: showing a user asks the server for
    // the results, and at a closed line that request opens the line again
    // inside this very refresh.
    bw_admin_page* admin = nullptr;
    if (page == QLatin1String("page_content"))
        admin = page_content.data();
    else if (page == QLatin1String("page_user_groups"))
        admin = page_user_groups.data();
    else if (page == QLatin1String("page_accounts"))
        admin = page_accounts.data();
    // Stays empty unless the same person is still logged on. show_place_again then receives an
    // empty place, and nothing of the previous user's position is carried over.
    bw_admin_page::place kept;
    if (admin
        && admin->logged_on_user.get_tag(QStringLiteral("bwid")) == connection->user_details.get_tag(QStringLiteral("bwid")))
        kept = admin->place_on_show();
    // The place has to be read before this call and restored after it, because the set-up rebuilds
    // what the page shows.
    set_up_page_for_user(page, connection);
    if (admin)
        admin->show_place_again(kept);
}

// Passes each page the settings, the user and the tables it works from. Pages without a branch
// here, such as page_me and page_help, need no set-up at this point, and a page that was not built
// is skipped.
void bw_dock::set_up_page_for_user(const QString& page, bw_connect* connection)
{
    const QString settings = connection->local_data.db_settings.data;
    const QString user_details = connection->user_details.data;
    const int user_type = connection->user_type;
    if (page == QLatin1String("page_database"))
    {
        if (page_database)
            page_database->update_settings(settings, user_type == super_user, user_details);
    }
    else if (page == QLatin1String("page_analysis"))
    {
        // Stricter than the offer: during checking_connection the page is still in the menu but is
        // not set up again.
        if (page_analysis && connection->state == connected)
            page_analysis->set_up_for_user(settings, user_details, user_type, connection->content_records_table);
    }
    else if (page == QLatin1String("page_users"))
    {
        if (page_users)
            page_users->set_up_for_user(settings, user_type, user_details, connection->users_table,
                                        connection->accounts_table, connection->usergroups_table,
                                        connection->content_records_table);
    }
    else if (page == QLatin1String("page_user_groups"))
    {
        if (page_user_groups)
            page_user_groups->set_up_for_user(settings, user_type, user_details, connection->accounts_table,
                                              connection->usergroups_table, connection->content_records_table);
    }
    else if (page == QLatin1String("page_accounts"))
    {
        if (page_accounts)
            page_accounts->set_up_for_user(settings, user_type, user_details, connection->accounts_table);
    }
    else if (page == QLatin1String("page_content"))
    {
        if (page_content)
        {
            // Writes the local folder into the connection's own settings. The copy in settings was
            // taken before that and lacks db_path, which is why the text is read afresh for the
            // call below.
            connection->local_data.db_settings.set_tag(QStringLiteral("db_path"), connection->local_data.local_folder);
            page_content->set_up_for_user(connection->local_data.db_settings.data, user_type, user_details,
                                          connection->content_records_table, connection->content_edit_table,
                                          connection->usergroups_table, connection->accounts_table);
        }
    }
}

// The central refresh, run at each connection_update and by make_connections. It updates the
// status controls, works out the offered pages, refills the combo, sets those pages up and returns
// the dock to its first page.
void bw_dock::get_connection_state()
{
    bw_connect* connection = current();
    if (!connection)
        return;

    status_label->setText(QStringLiteral("  ") + connection->status_text);
    connect_button->setText(connection->button_text);
    connect_button->setEnabled(connection->button_enabled && connecting_allowed);

    // Clearing and refilling the combo changes its index several times. With the signal on, each
    // change could run view_change, with its save question and a switch of page.
    join_page_combo(false);
    page_combo->clear();

    // Must precede the page_me block: this call may clear all pages, and would wipe what is
    // written there.
    const QStringList names = offered_pages(connection);

    if (page_me)
    {
        page_me->page_list.clear();
        page_me->connection_record = connection->connection_record.data;
        // The user facts are valid only when logged on; in other states page_me gets just its page
        // list and the connection record.
        if (connection->state == connected)
        {
            page_me->user_type = connection->user_type;
            page_me->user_account_id = connection->user_details.get_tag(QStringLiteral("account_id"));
            page_me->user_bwid = connection->user_details.get_tag(QStringLiteral("bwid"));
            page_me->read_only = read_only_of(connection->user_details);
            page_me->connection_address = connection->connection_record.get_tag(QStringLiteral("address"));
            page_me->set_up_for_user(connection->local_data.db_settings.data);
            page_me->db_name = connection->local_data.db_name;
            page_me->service_name = connection->local_data.service_name;
        }
        page_me->show_logged_on_as();
    }

    for (const QString& name : names)
    {
        // The list takes every offered name, even one for which no page was built; the combo below
        // takes only names with a view_entry.
        if (page_me && !page_me->page_list.contains(name))
            page_me->page_list.append(name);
        for (const view_entry& entry : qAsConst(view_entries))
        {
            if (entry.name != name)
                continue;
            page_combo->addItem(entry.icon, entry.title, entry.name);
            // Pages that are not offered are not set up, so they receive none of this user's data
            // here.
            set_up_page(name, connection);
            break;
        }
    }

    // Combo and stack both go to their first position while the signal is off, so view_change does
    // not run. Joining again afterwards leaves later choices to the user.
    if (page_combo->count() > 0)
        page_combo->setCurrentIndex(0);
    page_stack->setCurrentIndex(0);
    join_page_combo(true);

    if (page_me)
    {
        if (connection->synchronising)
            page_me->show_connecting();
        else
            page_me->hide_connecting();
    }

    set_window_title(connection);
}

// Asks the page on show and returns its answer, or false if there is no page or it has nothing to
// save. The other pages need no question, since view_change asks a page before it leaves it.
bool bw_dock::check_for_save(bool ask)
{
    // Asked by which page is on show: stack positions move when a section is missing.
    QWidget* shown = page_stack ? page_stack->currentWidget() : nullptr;
    if (!shown)
        return false;
    // shown is not null here, so being equal also proves that the page exists and can be called.
    if (shown == page_content.data())
        return page_content->check_for_save(ask);
    if (shown == page_users.data())
        return page_users->check_for_save(ask);
    if (shown == page_user_groups.data())
        return page_user_groups->check_for_save(ask);
    if (shown == page_accounts.data())
        return page_accounts->check_for_save(ask);
    if (shown == page_database.data())
        return page_database->check_for_save(ask);
    return false;
}

// True as soon as one page still waits. The connection reaches this through the function that join
// registers with it.
bool bw_dock::saves_awaiting_echo() const
{
    for (const bw_admin_page* page : {static_cast<bw_admin_page*>(page_content.data()),
                                      static_cast<bw_admin_page*>(page_users.data()),
                                      static_cast<bw_admin_page*>(page_user_groups.data()),
                                      static_cast<bw_admin_page*>(page_accounts.data())})
    {
        if (page && page->awaits_echo())
            return true;
    }
    // Asked separately, as this page is not handled as a bw_admin_page here.
    return page_database && page_database->awaits_echo();
}

// Called on a change of connection, on log-off, and by offered_pages when it finds the server
// connection logged off. Unsaved input goes with the records, so callers that want a save check
// must run it first. page_help holds nothing to clear.
void bw_dock::clear_pages()
{
    if (page_me)
        page_me->clear_page();
    if (page_content)
        page_content->clear_page();
    if (page_users)
        page_users->clear_page();
    if (page_user_groups)
        page_user_groups->clear_page();
    if (page_accounts)
        page_accounts->clear_page();
    // The settings page keeps its form; what it saved and the line lost is named.
    if (page_database)
        page_database->keep_lost_saves();
    if (page_analysis)
        page_analysis->clear_page();
    if (page_logs)
        page_logs->clear_page();
}

// Translates the changed tables into the pages that show them. The flags are gathered first, so a
// page is updated once however many types arrive. For example, "usergroups" alone updates users,
// user groups and content, and through content also analysis. Unknown types are ignored.
void bw_dock::data_change_slot(QStringList data_types, QStringList data_list)
{
    bool users = false;
    bool user_groups = false;
    bool accounts = false;
    bool content = false;
    bool database = false;
    for (const QString& type : qAsConst(data_types))
    {
        if (type == QLatin1String("accounts"))
            users = user_groups = accounts = content = true;
        else if (type == QLatin1String("content_records") || type == QLatin1String("usergroups"))
            users = user_groups = content = true;
        else if (type == QLatin1String("content_edit"))
            content = true;
        else if (type == QLatin1String("users"))
            users = true;
        else if (type == QLatin1String("settings"))
            users = content = database = true;
    }
    if (users && page_users)
        page_users->update_data(data_types, data_list);
    if (user_groups && page_user_groups)
        page_user_groups->update_data(data_types, data_list);
    if (accounts && page_accounts)
        page_accounts->update_data(data_types, data_list);
    if (content && page_content)
        page_content->update_data(data_types, data_list);
    // The reports' content menus follow the content table as the pages' lists do.
    if (content && page_analysis)
        page_analysis->update_data(data_types, data_list);
    // The settings page is given the connection's present settings, not data_list, so the
    // connection must have taken them over before it signals.
    if (database && page_database)
    {
        if (bw_connect* connection = current())
            page_database->show_pushed_settings(connection->local_data.db_settings.data,
                                                connection->user_type == super_user, connection->user_details.data);
    }
}

// Turns a combo position into a stack position by page name, as the combo holds only offered
// pages. With just users_page permitted to a tutor, index 1 is page_users, wherever that page lies
// in the stack.
void bw_dock::view_change(int new_view)
{
    // Index -1 has no item data, so an emptied combo ends here.
    const QString name = page_combo->itemData(new_view).toString();
    if (name.isEmpty())
        return;
    QWidget* shown = page_stack->currentWidget();
    // Choosing the page already on show must not raise a save question.
    if (shown && shown->objectName() == name)
        return;
    // Has to come before the stack moves, because check_for_save asks the page currently on show.
    check_for_save(true);
    for (int i = 0; i < page_stack->count(); ++i)
    {
        QWidget* page = page_stack->widget(i);
        if (page->objectName() != name)
            continue;
        page_stack->setCurrentIndex(i);
        if (page == page_content.data())
            page_content->sparkle_view_buttons();
        else if (page == page_users.data())
            page_users->sparkle_view_buttons();
        else if (page == page_user_groups.data())
            page_user_groups->sparkle_view_buttons();
        else if (page == page_accounts.data())
            page_accounts->sparkle_view_buttons();
        break;
    }
}

// Opens a page by name. Setting the index triggers view_change, which does the actual switch; a
// name that is not offered changes nothing.
void bw_dock::combo_change(QString new_view)
{
    for (int i = 0; i < page_combo->count(); ++i)
    {
        const QString data = page_combo->itemData(i).toString();
        if (data.isEmpty())
            return;
        if (data == new_view)
        {
            page_combo->setCurrentIndex(i);
            return;
        }
    }
}

void bw_dock::user_link(QString link)
{
    // "user:123" has its colon at 4, so the id is "123". Without a colon indexOf gives -1 and the
    // whole link is taken, but then neither prefix matches.
    const QString id = link.mid(link.indexOf(QLatin1Char(':')) + 1);
    // A link leads only to a page this user is offered.
    if (link.startsWith(QLatin1String("user:")))
    {
        if (!page_users || !offered(QStringLiteral("page_users")))
            return;
        // The page is switched first, so the save check for the page being left is over before the
        // linked record is opened.
        combo_change(QStringLiteral("page_users"));
        page_users->view_button_slot(id);
    }
    else if (link.startsWith(QLatin1String("org:")))
    {
        if (!page_accounts || !offered(QStringLiteral("page_accounts")))
            return;
        combo_change(QStringLiteral("page_accounts"));
        page_accounts->view_button_slot(id);
    }
}

void bw_dock::show_help(QString topic)
{
    if (!page_help)
        return;
    // "context" stands for the page on show. Its name must be read before combo_change below
    // brings the help page to the front, or the topic would be the help page itself.
    if (topic == QLatin1String("context"))
    {
        QWidget* shown = page_stack->currentWidget();
        topic = shown ? shown->objectName() : QString();
    }
    page_help->show_topic(topic);
    combo_change(QStringLiteral("page_help"));
}
