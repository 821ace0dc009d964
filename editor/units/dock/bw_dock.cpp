#include "bw_dock.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "bw_connect.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_analysis.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_factory.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_table.h"
#include "bw_progress_window.h"

namespace
{
// The rows of the page table that differ only in data: section, title key and
// icon file follow from the object name.
struct page_row
{
    const char* name;
    const char* section;
    const char* title_key;
};

const page_row page_table[] = {
    {"page_me", "me_spec", "page_me_name"},
    {"page_content", "content_spec", "page_content_name"},
    {"page_users", "user_spec", "page_users_name"},
    {"page_user_groups", "user_groups_spec", "page_usergroups_name"},
    {"page_accounts", "accounts_spec", "page_accounts_name"},
    {"page_analysis", "analysis_spec", "page_analysis_name"},
    {"page_database", "database_spec", "page_database_name"},
    {"page_logs", "logs_spec", "page_logs_name"},
    {"page_help", "help_spec", "page_help_name"},
};

QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// Makes or undoes one join; make_connections undoes exactly what it made.
template <typename sender_type, typename signal_type, typename receiver_type, typename slot_type>
void link(bool make, sender_type* sender, signal_type signal, receiver_type* receiver, slot_type slot)
{
    if (!sender || !receiver)
        return;
    if (make)
        QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    else
        QObject::disconnect(sender, signal, receiver, slot);
}

bool read_only_of(const bw_tag_record& user_details)
{
    return user_details.get_tag(QStringLiteral("edit_rs.read_only")) == QLatin1String("1");
}

// The pages a user type may be offered on a server, each behind its
// "editor_pages.<role>_access.<page>_page" setting.
struct access_rule
{
    const char* page;
    const char* key;
};

const access_rule teaching_pages[] = {
    {"page_content", "content_page"},
    {"page_users", "users_page"},
    {"page_user_groups", "user_groups_page"},
    {"page_analysis", "analysis_page"},
};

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
    for (const access_rule& rule : rules)
    {
        const QString key = QStringLiteral("editor_pages.") + role + QStringLiteral("_access.")
                            + QString::fromLatin1(rule.key);
        if (settings.get_tag_int(key, 0) == 1)
            names.append(QString::fromLatin1(rule.page));
    }
}
}

bw_dock::bw_dock(QString title, QWidget* parent, QString specification_text, QList<bw_connect*> connection_list,
                 QString last_connection_id, QString display_settings, bw_page_factory* factory)
    : QDockWidget(title, parent)
{
    // The window's class is not known here (it includes this one), so its
    // slots are found by name, and only when it has them.
    if (parent && parent->metaObject()->indexOfSlot("dock_closed(bw_dock*)") >= 0)
        connect(this, SIGNAL(bw_dock_closed(bw_dock*)), parent, SLOT(dock_closed(bw_dock*)));

    // Other parts find a dock by this name.
    setObjectName(QStringLiteral("bw_dock"));

    specification.data = specification_text;
    current_connection = -1;
    for (bw_connect* connection : connection_list)
        connections.append(connection);
    connection_id = last_connection_id;

    inner_widget = new QWidget;
    setWidget(inner_widget);

    const QString application_title = specification.get_tag(QStringLiteral("application_title"));
    const QString tail = element(QStringLiteral("application_title"), application_title)
                         + element(QStringLiteral("shading_opacity"),
                                   specification.get_tag(QStringLiteral("shading_opacity")));

    message_box = new bw_message(nullptr, application_title + QStringLiteral(": "),
                                 specification.get_tag(QStringLiteral("ok_button")));

    bw_page_factory plain_factory;
    if (!factory)
        factory = &plain_factory;

    QList<QWidget*> built;
    for (const page_row& row : page_table)
    {
        const QString name = QString::fromLatin1(row.name);
        const QString section_key = QString::fromLatin1(row.section);
        const QString section = specification.get_tag(section_key);
        if (section.isEmpty())
            continue;
        const QString spec = element(section_key, section) + tail;

        QWidget* page = nullptr;
        if (name == QLatin1String("page_me"))
        {
            page_me = factory->make_page_me(this, spec);
            page = page_me;
            connect(page_me, &bw_page_me::view_change_button, this, &bw_dock::combo_change);
            connect(page_me, &bw_page_me::msg_display, this, &bw_dock::display_message);
            connect(page_me, &bw_page_me::user_link, this, &bw_dock::user_link);
        }
        else if (name == QLatin1String("page_content"))
        {
            // The results tab of the content page reads the analysis texts.
            const QString content_spec =
                element(section_key, section)
                + element(QStringLiteral("analysis_spec"), specification.get_tag(QStringLiteral("analysis_spec")))
                + tail
                + element(QStringLiteral("local_preview_port"),
                          specification.get_tag(QStringLiteral("local_preview_port")));
            page_content = factory->make_page_content(this, content_spec, display_settings);
            page = page_content;
            connect(page_content, &bw_page_content::msg_display, this, &bw_dock::display_message);
            connect(page_content, &bw_page_content::show_progress, this, &bw_dock::show_progress_window);
            connect(page_content, &bw_page_content::move_progress, this, &bw_dock::move_progress_window);
        }
        else if (name == QLatin1String("page_users"))
        {
            page_users = factory->make_page_users(this, spec, display_settings);
            page = page_users;
            connect(page_users, &bw_page_users::msg_display, this, &bw_dock::display_message);
            if (page_me)
            {
                connect(page_me, &bw_page_me::live_user_info, page_users, &bw_page_users::live_user_info_slot);
                connect(page_users, &bw_page_users::get_live_user_info, page_me,
                        &bw_page_me::get_live_user_info_slot);
            }
        }
        else if (name == QLatin1String("page_user_groups"))
        {
            page_user_groups = factory->make_page_user_groups(this, spec, display_settings);
            page = page_user_groups;
            connect(page_user_groups, &bw_page_user_groups::msg_display, this, &bw_dock::display_message);
        }
        else if (name == QLatin1String("page_accounts"))
        {
            page_accounts = factory->make_page_accounts(this, spec, display_settings);
            page = page_accounts;
            connect(page_accounts, &bw_page_accounts::msg_display, this, &bw_dock::display_message);
        }
        else if (name == QLatin1String("page_analysis"))
        {
            page_analysis = factory->make_page_analysis(this, spec);
            page = page_analysis;
            connect(page_analysis, &bw_page_analysis::msg_display, this, &bw_dock::display_message);
        }
        else if (name == QLatin1String("page_database"))
        {
            page_database = factory->make_page_database(this, spec);
            page = page_database;
            connect(page_database, &bw_page_database::msg_display, this, &bw_dock::display_message);
        }
        else if (name == QLatin1String("page_logs"))
        {
            page_logs = factory->make_page_logs(this, spec);
            page = page_logs;
            connect(page_logs, &bw_page_logs::msg_display, this, &bw_dock::display_message);
        }
        else if (name == QLatin1String("page_help"))
        {
            page_help = factory->make_page_help(this, spec, display_settings);
            page = page_help;
            connect(page_help, &bw_page_help::msg_display, this, &bw_dock::display_message);
        }
        if (!page)
            continue;
        page->setObjectName(name);
        built.append(page);
        view_entries.append(view_entry{name, specification.get_tag(QString::fromLatin1(row.title_key)),
                                       QIcon(QStringLiteral("resources/") + name + QStringLiteral(".png"))});
    }

    page_stack = new QStackedWidget(this);
    for (QWidget* page : built)
        page_stack->addWidget(page);

    connection_combo = new QComboBox(this);
    connection_combo->setFocusPolicy(Qt::NoFocus);

    status_progress = new QProgressBar(this);
    status_progress->setTextVisible(false);
    status_progress->setRange(0, 300);
    status_progress->setValue(0);

    status_label = new QLabel(this);

    connect_button = new QPushButton(this);
    connect_button->setFocusPolicy(Qt::NoFocus);
    connect(connect_button, &QPushButton::clicked, this, &bw_dock::connection_button_press);

    page_combo = new QComboBox(this);
    page_combo->setFocusPolicy(Qt::NoFocus);
    if (!view_entries.isEmpty())
    {
        const view_entry& first = view_entries.first();
        page_combo->addItem(first.icon, first.title, first.name);
        page_combo->setCurrentIndex(0);
    }
    page_combo->setStyleSheet(QStringLiteral("QComboBox {padding-left: 8px;} \nQComboBox QAbstractItemView::item { \n"
                                             " padding-top: 12px;\n padding-bottom: 12px;\n }"));
    page_combo->setView(new QListView(page_combo));
    page_combo->setIconSize(QSize(32, 27));
    QFont combo_font = page_combo->font();
    combo_font.setPointSize(combo_font.pointSize() + 2);
    page_combo->setFont(combo_font);
    page_combo->view()->setFont(combo_font);
    join_page_combo(true);

    auto* grid = new QGridLayout;
    grid->addWidget(page_combo, 0, 0);
    grid->setColumnStretch(0, 2);
    grid->addWidget(new QLabel(this), 0, 1);
    grid->setColumnMinimumWidth(1, 30);
    grid->addWidget(new QLabel(specification.get_tag(QStringLiteral("dock_connection_label")) + QLatin1Char(' '), this),
                    0, 2);
    grid->addWidget(connection_combo, 0, 3);
    grid->setColumnStretch(3, 2);
    grid->addWidget(status_progress, 0, 4);
    grid->addWidget(status_label, 0, 4);
    grid->setColumnStretch(4, 1);
    grid->addWidget(connect_button, 0, 5);

    auto* box = new QVBoxLayout;
    box->addLayout(grid);
    box->addWidget(page_stack);
    inner_widget->setLayout(box);

    if (parent && parent->metaObject()->indexOfSlot("reset_size_minimum(QSize)") >= 0)
        connect(this, SIGNAL(tell_window_minimum_size(QSize)), parent, SLOT(reset_size_minimum(QSize)));

    if (connection_id.isEmpty() && !connections.isEmpty() && connections.first())
        connection_id = connections.first()->connection_record.get_tag(QStringLiteral("connection_id"));

    update_connections_menu();
    connection_menu_change(connection_id);

    progress_window = new bw_progress_window(this);
}

bw_dock::~bw_dock()
{
    // The message box has no parent, so it would outlive the dock.
    delete message_box.data();
}

bw_connect* bw_dock::current() const
{
    if (current_connection < 0 || current_connection >= connections.size())
        return nullptr;
    return connections.at(current_connection).data();
}

void bw_dock::join_connection_combo(bool make)
{
    link(make, connection_combo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
         &bw_dock::connection_combo_change);
}

void bw_dock::join_page_combo(bool make)
{
    link(make, page_combo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_dock::view_change);
}

void bw_dock::update_connections(bw_connect* connection)
{
    if (connection)
        connections.append(connection);
    update_connections_menu();
}

void bw_dock::update_connections_menu()
{
    join_connection_combo(false);
    connection_combo->clear();
    current_connection = -1;
    const QString application_title = specification.get_tag(QStringLiteral("application_title"));
    for (int i = 0; i < connections.size(); ++i)
    {
        bw_connect* connection = connections.at(i);
        // A connection that is gone keeps its item so positions stay those of the list.
        const QString name =
            connection ? connection->connection_record.get_tag(QStringLiteral("connection_name")) : QString();
        connection_combo->addItem(QIcon(), name);
        if (connection && connection->connection_record.get_tag(QStringLiteral("connection_id")) == connection_id)
        {
            current_connection = static_cast<qint16>(i);
            if (message_box)
                message_box->setWindowTitle(application_title + QStringLiteral(": ") + name);
        }
    }
    connection_combo->setCurrentIndex(current_connection);
    join_connection_combo(true);
    emit tell_window_minimum_size(minimumSize());
}

void bw_dock::connection_combo_change(int index)
{
    // The item's position names the connection: names need not be unique.
    if (index < 0 || index >= connections.size() || !connections.at(index))
        return;
    connection_menu_change(connections.at(index)->connection_record.get_tag(QStringLiteral("connection_id")));
}

void bw_dock::connection_menu_change(QString selected_item)
{
    check_for_save(true);
    clear_pages();

    // Ids first: every new connection starts with the same name.
    int found = -1;
    for (int i = 0; i < connections.size() && found < 0; ++i)
    {
        if (connections.at(i)
            && connections.at(i)->connection_record.get_tag(QStringLiteral("connection_id")) == selected_item)
            found = i;
    }
    for (int i = 0; i < connections.size() && found < 0; ++i)
    {
        if (connections.at(i)
            && connections.at(i)->connection_record.get_tag(QStringLiteral("connection_name")) == selected_item)
            found = i;
    }
    if (found < 0)
        return;
    make_connections(found);
    if (bw_connect* connection = current())
        connection->emit_live_info();
}

void bw_dock::connection_button_press(bool)
{
    bw_connect* connection = current();
    if (!connection || connection->local_data.is_local)
        return;

    if (connection->state == connected)
    {
        display_message(QString());
        QPointer<bw_dock> self(this);
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, specification.get_tag(QStringLiteral("application_title")),
            connection->connection_record.get_tag(QStringLiteral("connection_name")) + QStringLiteral(" - ")
                + specification.get_tag(QStringLiteral("dock_disconnect_question")),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (!self || answer != QMessageBox::Yes)
            return;
        // The connection may have changed or gone while the question was open.
        connection = current();
        if (!connection)
            return;
    }

    switch (connection->state)
    {
    case disconnected:
        connection->change_state(connected);
        break;
    case connected:
        check_for_save(true);
        clear_pages();
        connection->change_state(disconnected);
        break;
    default:
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("Unhandled switch in connection_button_press: ")
                                      + QString::number(static_cast<int>(connection->state)),
                                  log_editor);
        break;
    }
}

void bw_dock::closeEvent(QCloseEvent* event)
{
    if (check_for_save(true))
    {
        // The page on show has just sent its changes; try again once they are on their way.
        event->ignore();
        QTimer::singleShot(close_retry_interval(), this, &QWidget::close);
        return;
    }
    QDockWidget::closeEvent(event);
    event->accept();
    emit bw_dock_closed(this);
}

int bw_dock::close_retry_interval() const
{
    return 500;
}

QString bw_dock::display_settings()
{
    QString text;
    if (page_help)
        text += page_help->display_settings();
    if (page_content)
        text += page_content->display_settings();
    if (page_user_groups)
        text += page_user_groups->display_settings();
    if (page_users)
        text += page_users->display_settings();
    if (page_accounts)
        text += page_accounts->display_settings();
    return text;
}

void bw_dock::show_first_page()
{
    page_stack->setCurrentIndex(0);
}

void bw_dock::allow_connecting(bool allowed)
{
    connecting_allowed = allowed;
    bw_connect* connection = current();
    connect_button->setEnabled(allowed && connection && connection->button_enabled);
}

bool bw_dock::offered(const QString& page) const
{
    for (int i = 0; i < page_combo->count(); ++i)
    {
        const QString data = page_combo->itemData(i).toString();
        if (data.isEmpty())
            return false;
        if (data == page)
            return true;
    }
    return false;
}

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
        default:
            break;
        }
    }
    names << QStringLiteral("page_help");
    return names;
}

void bw_dock::set_up_page(const QString& page, bw_connect* connection)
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
            connection->local_data.db_settings.set_tag(QStringLiteral("db_path"), connection->local_data.local_folder);
            page_content->set_up_for_user(connection->local_data.db_settings.data, user_type, user_details,
                                          connection->content_records_table, connection->content_edit_table,
                                          connection->usergroups_table, connection->accounts_table);
        }
    }
}

void bw_dock::get_connection_state()
{
    bw_connect* connection = current();
    if (!connection)
        return;

    status_label->setText(QStringLiteral("  ") + connection->status_text);
    connect_button->setText(connection->button_text);
    connect_button->setEnabled(connection->button_enabled && connecting_allowed);

    join_page_combo(false);
    page_combo->clear();

    const QStringList names = offered_pages(connection);

    if (page_me)
    {
        page_me->page_list.clear();
        page_me->connection_record = connection->connection_record.data;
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
        if (page_me && !page_me->page_list.contains(name))
            page_me->page_list.append(name);
        for (const view_entry& entry : qAsConst(view_entries))
        {
            if (entry.name != name)
                continue;
            page_combo->addItem(entry.icon, entry.title, entry.name);
            set_up_page(name, connection);
            break;
        }
    }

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

void bw_dock::set_window_title(bw_connect* connection)
{
    const QString name = connection->connection_record.get_tag(QStringLiteral("connection_name"));
    if (connection->local_data.is_local)
        setWindowTitle(name);
    else
        setWindowTitle(name + QStringLiteral(" - ") + specification.get_tag(QStringLiteral("dock_title"))
                       + QLatin1Char(' ') + connection->connection_record.get_tag(QStringLiteral("username")));
}

bool bw_dock::check_for_save(bool ask)
{
    // Asked by which page is on show: stack positions move when a section is missing.
    QWidget* shown = page_stack ? page_stack->currentWidget() : nullptr;
    if (!shown)
        return false;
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
    if (page_analysis)
        page_analysis->clear_page();
    if (page_logs)
        page_logs->clear_page();
}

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
    if (database && page_database)
    {
        if (bw_connect* connection = current())
            page_database->update_settings(connection->local_data.db_settings.data,
                                           connection->user_type == super_user, connection->user_details.data);
    }
}

void bw_dock::view_change(int new_view)
{
    const QString name = page_combo->itemData(new_view).toString();
    if (name.isEmpty())
        return;
    QWidget* shown = page_stack->currentWidget();
    if (shown && shown->objectName() == name)
        return;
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
    const QString id = link.mid(link.indexOf(QLatin1Char(':')) + 1);
    // A link leads only to a page this user is offered.
    if (link.startsWith(QLatin1String("user:")))
    {
        if (!page_users || !offered(QStringLiteral("page_users")))
            return;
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
    if (topic == QLatin1String("context"))
    {
        QWidget* shown = page_stack->currentWidget();
        topic = shown ? shown->objectName() : QString();
    }
    page_help->show_topic(topic);
    combo_change(QStringLiteral("page_help"));
}

void bw_dock::display_message(QString msg)
{
    if (message_box)
        message_box->show_text(msg);
}

void bw_dock::show_progress_window(int range, QString title)
{
    if (progress_window)
        progress_window->set_up(range, title);
}

void bw_dock::move_progress_window(int position)
{
    if (!progress_window || !progress_window->progress_bar)
        return;
    if (position == -1)
        progress_window->hide();
    else
        progress_window->progress_bar->setValue(position);
}

void bw_dock::write_facts(bw_connect* connection, bool showing)
{
    // Leaving needs nothing of the connection, which may already be gone.
    showing = showing && connection;
    const QString name =
        showing ? connection->connection_record.get_tag(QStringLiteral("connection_name")) : QString();
    const QString folder = showing ? connection->local_data.local_folder : QString();
    const bool is_local = showing && connection->local_data.is_local;

    if (page_me)
    {
        page_me->connection_name = name;
        if (showing)
        {
            page_me->user_type = connection->user_type;
            page_me->user_account_id = connection->user_details.get_tag(QStringLiteral("account_id"));
            page_me->user_bwid = connection->user_details.get_tag(QStringLiteral("bwid"));
            page_me->read_only = read_only_of(connection->user_details);
            page_me->db_name = connection->local_data.db_name;
            page_me->service_name = connection->local_data.service_name;
        }
    }
    if (page_database)
    {
        page_database->connection_name = name;
        if (showing)
            page_database->data_folder = folder;
    }
    if (page_logs)
    {
        for (const QPointer<bw_log_view>& view : qAsConst(page_logs->log_views))
            if (view)
                view->data_folder = folder;
    }
    if (page_users)
        page_users->connection_name = name;
    if (page_user_groups)
        page_user_groups->connection_name = name;
    if (page_accounts)
        page_accounts->connection_name = name;
    if (page_content)
    {
        page_content->connection_name = name;
        if (showing)
        {
            page_content->server_connection = !is_local;
            page_content->local_content_edit =
                connection->connection_record.get_tag_int(QStringLiteral("sync_edit_data"), 2) == 2 || is_local;
        }
        else
        {
            page_content->local_content_edit = false;
        }
        if (bw_edit* editor = page_content->editor)
        {
            editor->data_folder = folder;
            if (showing)
            {
                editor->server_connection = !is_local;
                editor->check_published_images =
                    connection->connection_record.get_tag_int(QStringLiteral("check_published_images"), 0) == 2;
            }
        }
    }
}

void bw_dock::join(bw_connect* connection, bool make)
{
    link(make, connection, &bw_connect::connection_update, this, &bw_dock::get_connection_state);
    link(make, connection, &bw_connect::time_out_pulse, status_progress.data(), &QProgressBar::setValue);
    link(make, connection, &bw_connect::data_change_signal, this, &bw_dock::data_change_slot);
    if (page_me)
    {
        link(make, page_me.data(), &bw_page_me::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::time_out_pulse, page_me.data(), &bw_page_me::connection_progress);
        link(make, connection, &bw_connect::text_pulse, page_me.data(), &bw_page_me::connection_info);
        link(make, connection, &bw_connect::data_available_signal, page_me.data(), &bw_page_me::data_available_slot);
    }
    if (page_help)
        link(make, page_help.data(), &bw_page_help::call_to_connection_signal, connection, &bw_connect::send);
    if (page_database)
        link(make, page_database.data(), &bw_page_database::call_to_connection_signal, connection, &bw_connect::send);
    if (page_logs)
    {
        link(make, page_logs.data(), &bw_page_logs::call_to_connection_signal, connection, &bw_connect::send);
        for (const QPointer<bw_log_view>& view : qAsConst(page_logs->log_views))
            link(make, connection, &bw_connect::data_available_signal, view.data(), &bw_log_view::data_available_slot);
    }
    if (page_users)
    {
        link(make, page_users.data(), &bw_page_users::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_users.data(),
             &bw_page_users::data_available_slot);
        link(make, page_users.data(), &bw_page_users::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_user_groups)
    {
        link(make, page_user_groups.data(), &bw_page_user_groups::call_to_connection_signal, connection,
             &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_user_groups.data(),
             &bw_page_user_groups::data_available_slot);
        link(make, page_user_groups.data(), &bw_page_user_groups::text_pulse, page_me.data(),
             &bw_page_me::connection_info);
    }
    if (page_accounts)
    {
        link(make, page_accounts.data(), &bw_page_accounts::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_accounts.data(),
             &bw_page_accounts::data_available_slot);
        link(make, page_accounts.data(), &bw_page_accounts::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_content)
    {
        link(make, page_content.data(), &bw_page_content::call_to_connection_signal, connection, &bw_connect::send);
        link(make, page_content.data(), &bw_page_content::call_to_sync_update, connection,
             &bw_connect::activity_timer_slot);
        link(make, connection, &bw_connect::data_available_signal, page_content.data(),
             &bw_page_content::data_available_slot);
        link(make, connection, &bw_connect::upload_change, page_content.data(), &bw_page_content::upload_update);
        link(make, page_content.data(), &bw_page_content::text_pulse, page_me.data(), &bw_page_me::connection_info);
    }
    if (page_analysis)
    {
        link(make, page_analysis.data(), &bw_page_analysis::call_to_connection_signal, connection, &bw_connect::send);
        link(make, connection, &bw_connect::data_available_signal, page_analysis.data(),
             &bw_page_analysis::data_available_slot);
    }
}

void bw_dock::make_connections(int index)
{
    if (current_connection >= 0)
    {
        bw_connect* old = current();
        if (old)
            join(old, false);
        write_facts(old, false);
    }

    current_connection = static_cast<qint16>(index);
    bw_connect* connection = current();
    if (!connection)
        return;
    connection_id = connection->connection_record.get_tag(QStringLiteral("connection_id"));

    join(connection, true);
    write_facts(connection, true);

    int progress = 0;
    if (connection->synchronising)
    {
        if (connection->packs_expected >= 1)
            progress = static_cast<int>((300 / connection->packs_expected) * connection->packs_received);
    }
    else
    {
        progress = connection->visible_ticks;
    }

    get_connection_state();
    status_progress->setValue(progress);

    if (page_me)
    {
        page_me->connection_progress(progress);
        page_me->connection_info(connection->advice_text);
        if ((connection->state == connected && !connection->synchronising) || connection->local_data.is_local)
            page_me->display_page();
    }

    set_window_title(connection);
}
