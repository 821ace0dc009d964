// The view dock: its pages, the pages a user is offered, how it drives them,
// and how it joins them to the connection it shows. The connections are real
// bw_connect objects whose public members the tests set; no server is needed.
// The pages are stand-ins that note every call the dock makes on them.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "bw_connect.h"
#include "bw_dock.h"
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
#include "bw_progress_window.h"

namespace
{
// Every call the dock makes on a stand-in page, in order.
QStringList calls;
// Pages whose check_for_save reports changes just sent.
QStringList saving_pages;
// What the last set-up of the content page was given as settings.
QString content_settings;
// The page texts the pages were built with, by page.
QHash<QString, QString> page_specs;

// An empty tag leaves the entry bare. With the tag "first", the entry "users.clear_page" is kept
// as "first:users.clear_page", so two docks that write to this one list can be told apart.
void note(const QString& tag, const QString& entry)
{
    calls << (tag.isEmpty() ? entry : tag + QLatin1Char(':') + entry);
}

// Hands back the list and empties it. A test that calls it just before a step and again after it
// sees the calls of that step alone, without those made while the dock was built. A second call
// straight after the first gives an empty list.
QStringList take_calls()
{
    const QStringList taken = calls;
    calls.clear();
    return taken;
}

bool saving(const QString& page, const QString& tag, bool ask)
{
    note(tag, page + QStringLiteral(".check_for_save(") + (ask ? QStringLiteral("true") : QStringLiteral("false"))
                  + QLatin1Char(')'));
    return saving_pages.contains(page);
}

// The overrides from clear_page to set_up_for_user note the call and then run the real page code,
// so the real page still changes. The later ones only note the call, and nothing of the real page
// runs for them.
struct me_stand_in : bw_page_me
{
    QString tag;
    // C++ does not reach these overrides while the base class is still being built, so what the
    // real page calls on itself in its constructor is not noted. The tag is still empty here too;
    // the factory fills it in afterwards.
    me_stand_in(QWidget* parent, QString spec) : bw_page_me(parent, spec) {}
    void clear_page() override { note(tag, QStringLiteral("me.clear_page")); bw_page_me::clear_page(); }
    void display_page() override { note(tag, QStringLiteral("me.display_page")); bw_page_me::display_page(); }
    void show_connecting() override { note(tag, QStringLiteral("me.show_connecting")); bw_page_me::show_connecting(); }
    void hide_connecting() override { note(tag, QStringLiteral("me.hide_connecting")); bw_page_me::hide_connecting(); }
    void set_up_for_user(QString settings) override
    {
        note(tag, QStringLiteral("me.set_up_for_user"));
        bw_page_me::set_up_for_user(settings);
    }
    // The real code is left out, so a test can look for the call and its place in the order but
    // not for any text the page would show.
    void show_logged_on_as() override { note(tag, QStringLiteral("me.show_logged_on_as")); }
    void connection_progress(int value) override
    {
        note(tag, QStringLiteral("me.connection_progress(%1)").arg(value));
    }
    void connection_info(QString info) override { note(tag, QStringLiteral("me.connection_info(") + info + ')'); }
    void data_available_slot(QString type, QString) override { note(tag, QStringLiteral("me.data_available:") + type); }
};

struct content_stand_in : bw_page_content
{
    QString tag;
    content_stand_in(QWidget* parent, QString spec, QString display) : bw_page_content(parent, spec, display) {}
    bool check_for_save(bool ask) override { return saving(QStringLiteral("content"), tag, ask); }
    void clear_page() override { note(tag, QStringLiteral("content.clear_page")); }
    void set_up_for_user(QString settings, int, QString, bw_table*, bw_table*, bw_table*, bw_table*) override
    {
        note(tag, QStringLiteral("content.set_up_for_user"));
        content_settings = settings;
    }
    void sparkle_view_buttons() override { note(tag, QStringLiteral("content.sparkle_view_buttons")); }
    // The types are joined with commas, so a change of "users" and "accounts" gives
    // "content.update_data:users,accounts". The record texts are not noted: the tests check which
    // pages are reached and with which types, not the payload.
    void update_data(QStringList types, QStringList) override
    {
        note(tag, QStringLiteral("content.update_data:") + types.join(','));
    }
    void data_available_slot(QString type, QString) override
    {
        note(tag, QStringLiteral("content.data_available:") + type);
    }
    void upload_update(int value) override { note(tag, QStringLiteral("content.upload_update(%1)").arg(value)); }
};

struct users_stand_in : bw_page_users
{
    QString tag;
    users_stand_in(QWidget* parent, QString spec, QString display) : bw_page_users(parent, spec, display) {}
    bool check_for_save(bool ask) override { return saving(QStringLiteral("users"), tag, ask); }
    void clear_page() override { note(tag, QStringLiteral("users.clear_page")); }
    void set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*, bw_table*) override
    {
        note(tag, QStringLiteral("users.set_up_for_user"));
    }
    void sparkle_view_buttons() override { note(tag, QStringLiteral("users.sparkle_view_buttons")); }
    void update_data(QStringList types, QStringList) override
    {
        note(tag, QStringLiteral("users.update_data:") + types.join(','));
    }
    // The argument is part of the entry, so user_link can check which part of the link text the
    // dock passed on.
    void view_button_slot(QString bwid) override { note(tag, QStringLiteral("users.view_button_slot(") + bwid + ')'); }
    void data_available_slot(QString type, QString) override
    {
        note(tag, QStringLiteral("users.data_available:") + type);
    }
    void live_user_info_slot(QString bwid, QString) override
    {
        note(tag, QStringLiteral("users.live_user_info_slot(") + bwid + ')');
    }
};

struct user_groups_stand_in : bw_page_user_groups
{
    QString tag;
    user_groups_stand_in(QWidget* parent, QString spec, QString display)
        : bw_page_user_groups(parent, spec, display)
    {
    }
    bool check_for_save(bool ask) override { return saving(QStringLiteral("user_groups"), tag, ask); }
    void clear_page() override { note(tag, QStringLiteral("user_groups.clear_page")); }
    void set_up_for_user(QString, int, QString, bw_table*, bw_table*, bw_table*) override
    {
        note(tag, QStringLiteral("user_groups.set_up_for_user"));
    }
    void sparkle_view_buttons() override { note(tag, QStringLiteral("user_groups.sparkle_view_buttons")); }
    void update_data(QStringList types, QStringList) override
    {
        note(tag, QStringLiteral("user_groups.update_data:") + types.join(','));
    }
    void data_available_slot(QString type, QString) override
    {
        note(tag, QStringLiteral("user_groups.data_available:") + type);
    }
};

struct accounts_stand_in : bw_page_accounts
{
    QString tag;
    accounts_stand_in(QWidget* parent, QString spec, QString display) : bw_page_accounts(parent, spec, display) {}
    bool check_for_save(bool ask) override { return saving(QStringLiteral("accounts"), tag, ask); }
    void clear_page() override { note(tag, QStringLiteral("accounts.clear_page")); }
    void set_up_for_user(QString, int, QString, bw_table*) override
    {
        note(tag, QStringLiteral("accounts.set_up_for_user"));
    }
    void sparkle_view_buttons() override { note(tag, QStringLiteral("accounts.sparkle_view_buttons")); }
    void update_data(QStringList types, QStringList) override
    {
        note(tag, QStringLiteral("accounts.update_data:") + types.join(','));
    }
    void view_button_slot(QString bwid) override
    {
        note(tag, QStringLiteral("accounts.view_button_slot(") + bwid + ')');
    }
    void data_available_slot(QString type, QString) override
    {
        note(tag, QStringLiteral("accounts.data_available:") + type);
    }
};

// It has no check_for_save, sparkle_view_buttons or update_data of its own. The expected lists
// therefore have no analysis entries when the page is left, shown or when table data changes.
struct analysis_stand_in : bw_page_analysis
{
    QString tag;
    analysis_stand_in(QWidget* parent, QString spec) : bw_page_analysis(parent, spec) {}
    void clear_page() override { note(tag, QStringLiteral("analysis.clear_page")); }
    void set_up_for_user(QString, QString, int, bw_table*) override
    {
        note(tag, QStringLiteral("analysis.set_up_for_user"));
    }
    void data_available_slot(QString type, QString) override
    {
        note(tag, QStringLiteral("analysis.data_available:") + type);
    }
};

// It notes no clear_page, which is why the lists of cleared pages in the tests have no database
// entry. Its set-up is update_settings, not set_up_for_user.
struct database_stand_in : bw_page_database
{
    QString tag;
    database_stand_in(QWidget* parent, QString spec) : bw_page_database(parent, spec) {}
    bool check_for_save(bool ask) override { return saving(QStringLiteral("database"), tag, ask); }
    // Of the three arguments only the super user flag is noted, as "super" or "not super"; the two
    // texts are ignored.
    void update_settings(QString, bool super_user, QString) override
    {
        note(tag, QStringLiteral("database.update_settings(") + (super_user ? QStringLiteral("super)") : QStringLiteral("not super)")));
    }
};

// Only clear_page is replaced. The log views inside are the real ones, and the tests use them to
// send requests and messages and to look at their joins.
struct logs_stand_in : bw_page_logs
{
    QString tag;
    logs_stand_in(QWidget* parent, QString spec) : bw_page_logs(parent, spec) {}
    void clear_page() override { note(tag, QStringLiteral("logs.clear_page")); }
};

// Notes the topic instead of showing it, so a test sees exactly which text the dock passed, for
// example "page_users" when help is asked for with "context".
struct help_stand_in : bw_page_help
{
    QString tag;
    help_stand_in(QWidget* parent, QString spec, QString display) : bw_page_help(parent, spec, display) {}
    void show_topic(QString topic) override { note(tag, QStringLiteral("help.show_topic(") + topic + ')'); }
};

class stand_in_factory : public bw_page_factory
{
public:
    // The default empty tag gives entries without a prefix, which is what the tests with a single
    // dock compare against.
    explicit stand_in_factory(QString tag_text = QString()) : tag(tag_text) {}

    // The text is noted before the page is built. A later dock replaces the entry, so page_specs
    // describes the dock built last.
    bw_page_me* make_page_me(QWidget* parent, QString spec) override
    {
        page_specs.insert(QStringLiteral("me"), spec);
        return tagged(new me_stand_in(parent, spec));
    }
    bw_page_content* make_page_content(QWidget* parent, QString spec, QString display) override
    {
        page_specs.insert(QStringLiteral("content"), spec);
        return tagged(new content_stand_in(parent, spec, display));
    }
    bw_page_users* make_page_users(QWidget* parent, QString spec, QString display) override
    {
        page_specs.insert(QStringLiteral("users"), spec);
        return tagged(new users_stand_in(parent, spec, display));
    }
    // The texts of this page and of the five below are not kept. Only the me, content and users
    // texts are compared, in pages_get_their_section_and_the_common_tail.
    bw_page_user_groups* make_page_user_groups(QWidget* parent, QString spec, QString display) override
    {
        return tagged(new user_groups_stand_in(parent, spec, display));
    }
    bw_page_accounts* make_page_accounts(QWidget* parent, QString spec, QString display) override
    {
        return tagged(new accounts_stand_in(parent, spec, display));
    }
    bw_page_analysis* make_page_analysis(QWidget* parent, QString spec) override
    {
        return tagged(new analysis_stand_in(parent, spec));
    }
    bw_page_database* make_page_database(QWidget* parent, QString spec) override
    {
        return tagged(new database_stand_in(parent, spec));
    }
    bw_page_logs* make_page_logs(QWidget* parent, QString spec) override
    {
        return tagged(new logs_stand_in(parent, spec));
    }
    bw_page_help* make_page_help(QWidget* parent, QString spec, QString display) override
    {
        return tagged(new help_stand_in(parent, spec, display));
    }

private:
    QString tag;

    template <typename page_type>
    page_type* tagged(page_type* page)
    {
        page->tag = tag;
        return page;
    }
};

// A real connection that also tells whether anything listens to a signal.
struct watched_connect : bw_connect
{
    using bw_connect::bw_connect;
    // isSignalConnected is a protected member of QObject, so a subclass has to open it up. It
    // answers for any receiver at all, so a false result shows that the dock and all of its pages
    // have let go of the signal.
    bool joined(const QMetaMethod& signal) const { return isSignalConnected(signal); }
};

// A dock whose close retry does not wait half a second.
class quick_dock : public bw_dock
{
public:
    using bw_dock::bw_dock;

protected:
    int close_retry_interval() const override { return 0; }
};

// Reads the item data, which holds the page name, and not the visible title. The result is the
// list of pages offered, in combo order; the stack may hold more pages than these.
QStringList combo_pages(const bw_dock& dock)
{
    QStringList names;
    for (int i = 0; i < dock.page_combo->count(); ++i)
        names << dock.page_combo->itemData(i).toString();
    return names;
}

// currentWidget is null when the stack has no pages; the name is then empty instead of a crash in
// the test.
QString shown_page(const bw_dock& dock)
{
    return dock.page_stack->currentWidget() ? dock.page_stack->currentWidget()->objectName() : QString();
}

// Lists the pages that were built, whether or not the user is offered them. Compare combo_pages,
// which lists only the offered ones.
QStringList stack_pages(const bw_dock& dock)
{
    QStringList names;
    for (int i = 0; i < dock.page_stack->count(); ++i)
        names << dock.page_stack->widget(i)->objectName();
    return names;
}

// The order matters: it is the expected order both of the stack and of a super user's combo.
// Counting from 0, page_logs is at 7 and page_help at 8. When a page is left out, each one after
// it moves up by one, so without the logs page help is at 7.
const QStringList all_pages{"page_me",       "page_content",  "page_users",
                            "page_user_groups", "page_accounts", "page_analysis",
                            "page_database", "page_logs",     "page_help"};
}

// Qt Test runs the private slots in the order they are declared. initTestCase runs once at the
// start, while init and cleanup run around each test and around each row of a table. A slot whose
// name ends in _data fills the table for the slot of the same name without that ending.
class tst_bw_dock : public QObject
{
    Q_OBJECT

private:
    // The full program specification, read once and shared by the tests. A test that needs a
    // section missing removes it from a copy, so this text must stay unchanged.
    QString specification;
    QString connection_strings;
    // Each connection is given this folder's path as its place on disk. QTemporaryDir removes the
    // folder with all its contents when the test object is destroyed.
    QTemporaryDir connection_folder;
    // The connections have no parent, so this list owns them and cleanup deletes them. Its size
    // also serves as the number of the next connection made.
    QList<bw_connect*> made;
    // Stays 0 until initTestCase has found a port; server writes it into each record.
    quint16 closed_port = 0;

    watched_connect* server(const QString& name, const QString& id, const QString& extra = QString());
    watched_connect* personal_database();
    void log_on(bw_connect* connection, int user_type, const QString& settings = QString());
    std::unique_ptr<bw_dock> dock_on(QList<bw_connect*> connections, const QString& id = QString(),
                                     const QString& spec = QString(), const QString& display = QString(),
                                     bw_page_factory* factory = nullptr);

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builds_the_nine_pages_in_table_order();
    void pages_get_their_section_and_the_common_tail();
    void missing_section_leaves_the_page_out_data();
    void missing_section_leaves_the_page_out();
    void dock_is_named_bw_dock();
    void no_connections_shows_only_the_me_page();
    void empty_connection_id_shows_the_first_connection();
    void unknown_connection_id_shows_none();
    void refill_reports_the_dock_minimum_size();

    void pages_offered_data();
    void pages_offered();
    void personal_database_offers_me_content_and_help();
    void me_page_gets_the_connection_facts();
    void offered_pages_are_set_up_for_the_user();
    void state_6_clears_the_pages_state_7_does_not();
    void every_refresh_returns_to_the_me_page();
    void window_title_names_connection_and_user();
    void window_title_names_no_user_until_logged_on();

    void check_for_save_asks_the_page_on_show_data();
    void check_for_save_asks_the_page_on_show();
    void data_change_routing_data();
    void data_change_routing();
    void view_change_saves_the_page_left_and_sparkles_the_page_shown();
    void combo_change_ignores_pages_not_offered();
    void user_link_data();
    void user_link();
    void show_help_context_names_the_page_on_show();

    void switching_connection_moves_every_join();
    void dock_without_me_page_joins_the_other_pages();
    void switching_connection_writes_the_page_facts();
    void two_connections_of_the_same_name_are_both_reachable();
    void two_docks_on_one_connection_both_get_its_replies();
    void progress_value_after_a_change_data();
    void progress_value_after_a_change();

    void page_messages_reach_the_dock_message_box();
    void a_page_takes_away_only_its_own_notice();
    void page_messages_are_shown_plain();
    void message_box_goes_with_the_dock();
    void progress_window_follows_the_content_page();
    void display_settings_join_the_pages_in_order();
    void connect_button_data();
    void connect_button();
    void disconnect_question_shows_the_connection_name_plain();
    void close_waits_for_changes_just_sent();

    void picture_of_a_dock_on_the_personal_database();
};

// Builds a connection from a record such as the configuration holds. The name goes in as it
// stands, which lets disconnect_question_shows_the_connection_name_plain use a name with markup in
// it. The user name in the record is the one the window title tests look for, and extra adds
// further settings at the end.
watched_connect* tst_bw_dock::server(const QString& name, const QString& id, const QString& extra)
{
    const QString record = QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name><connection_id>")
                           + id + QStringLiteral("</connection_id><address>127.0.0.1</address><port>")
                           + QString::number(closed_port) + QStringLiteral("</port><username>ann</username>") + extra;
    // The size is read before the connection is appended, so the first connection of a test gets
    // number 0, the second 1 and so on. cleanup empties the list, and the count starts again.
    auto* connection = new watched_connect(nullptr, record, static_cast<ushort>(made.size()),
                                      connection_folder.path() + QLatin1Char('/'), connection_strings);
    made << connection;
    return connection;
}

// The record has no address, port or user name. That a connection made from it counts as local is
// checked in personal_database_offers_me_content_and_help. It shares the numbering in made with
// the server connections.
watched_connect* tst_bw_dock::personal_database()
{
    auto* connection = new watched_connect(nullptr,
                                      QStringLiteral("<connection_name>Personal Database</connection_name>"
                                                     "<connection_id>local_id</connection_id>"),
                                      static_cast<ushort>(made.size()), connection_folder.path() + QLatin1Char('/'),
                                      connection_strings);
    made << connection;
    return connection;
}

// Puts the connection into the state a finished log-on leaves, by setting its members alone. No
// signal is sent, so a dock that already exists learns nothing until the test emits
// connection_update. A test that wants another state or synchronising value must set it after this
// call, since both are overwritten here.
void tst_bw_dock::log_on(bw_connect* connection, int user_type, const QString& settings)
{
    connection->state = connected;
    connection->synchronising = false;
    connection->user_type = user_type;
    // Replaces the settings as a whole; calling log_on without settings empties them.
    connection->local_data.db_settings.data = settings;
    connection->status_text = QStringLiteral("Connected");
    connection->button_text = QStringLiteral("Disconnect");
    connection->button_enabled = true;
}

std::unique_ptr<bw_dock> tst_bw_dock::dock_on(QList<bw_connect*> connections, const QString& id, const QString& spec,
                                              const QString& display, bw_page_factory* factory)
{
    // Static so that it outlives each dock built with it. It has no tag, so its pages write
    // entries without a prefix.
    static stand_in_factory stand_ins;
    return std::make_unique<bw_dock>(QStringLiteral("View"), nullptr, spec.isEmpty() ? specification : spec,
                                     connections, id, display, factory ? factory : &stand_ins);
}

void tst_bw_dock::initTestCase()
{
    // The editor runs in its program folder; the page icons are found from there.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // A relative name, so this works only after the current folder has been set above.
    QFile file(QStringLiteral("specification.txt"));
    // A failed check in initTestCase makes Qt Test give up on the whole run, which is wanted here:
    // without the specification no dock could be built.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The preview port is added by hand so that pages_get_their_section_and_the_common_tail can
    // find a known value at the end of the content page's text.
    specification = QString::fromUtf8(file.readAll())
                    + QStringLiteral("<local_preview_port>5858</local_preview_port>");
    connection_strings = bw_tag_record(specification).get_tag(QStringLiteral("connection_strings"));
    QVERIFY(connection_folder.isValid());

    // Commands that would leave for a server go to a port where nobody listens.
    QTcpServer probe;
    // Port 0 asks the system for any free port. The probe closes when this function returns, and
    // from then on its number leads to no listener.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    closed_port = probe.serverPort();
}

// The four variables are shared by the whole program, and Qt Test does not reset them. Without
// this, calls or saving answers of one test, or of one table row, would show up in the next.
void tst_bw_dock::init()
{
    calls.clear();
    saving_pages.clear();
    content_settings.clear();
    page_specs.clear();
}

// Runs after the test function has returned, also when a check in it failed and it returned early.
// The docks were local to that function, so none of them still shows a connection when these are
// deleted. The list must be cleared too, or the next cleanup would delete the same connections
// again.
void tst_bw_dock::cleanup()
{
    qDeleteAll(made);
    made.clear();
}

void tst_bw_dock::builds_the_nine_pages_in_table_order()
{
    auto dock = dock_on({});
    QCOMPARE(stack_pages(*dock), all_pages);
    QCOMPARE(dock->view_entries.size(), 9);
    const bw_tag_record spec(specification);
    // Written out instead of being built from the page names, because they do not quite match: the
    // page is page_user_groups, while its title key is page_usergroups_name.
    const QStringList title_keys{"page_me_name",       "page_content_name",  "page_users_name",
                                 "page_usergroups_name", "page_accounts_name", "page_analysis_name",
                                 "page_database_name", "page_logs_name",     "page_help_name"};
    // Each entry must agree with the page at the same position: its name with the stack, its title
    // with the specification. The title must also not be empty, because two missing texts would
    // compare as equal.
    for (int i = 0; i < 9; ++i)
    {
        QCOMPARE(dock->view_entries.at(i).name, all_pages.at(i));
        QCOMPARE(dock->view_entries.at(i).title, spec.get_tag(title_keys.at(i)));
        QVERIFY(!dock->view_entries.at(i).title.isEmpty());
        QVERIFY2(!dock->view_entries.at(i).icon.isNull(), qPrintable(all_pages.at(i)));
    }
    QVERIFY(dock->page_content && dock->page_content->parentWidget() == dock->page_stack);
    // The logs page has three views even when there is no connection; later tests index into them
    // without checking.
    QCOMPARE(dock->page_logs->log_views.size(), 3);
}

void tst_bw_dock::pages_get_their_section_and_the_common_tail()
{
    auto dock = dock_on({});
    const bw_tag_record spec(specification);
    // The common tail is the application title followed by the shading opacity, with nothing
    // between them. The comparisons below are for the whole text, so a change of order or an added
    // line break fails the test.
    const QString tail = QStringLiteral("<application_title>") + spec.get_tag(QStringLiteral("application_title"))
                         + QStringLiteral("</application_title><shading_opacity>")
                         + spec.get_tag(QStringLiteral("shading_opacity")) + QStringLiteral("</shading_opacity>");
    QCOMPARE(page_specs.value(QStringLiteral("me")),
             QStringLiteral("<me_spec>") + spec.get_tag(QStringLiteral("me_spec")) + QStringLiteral("</me_spec>") + tail);
    // The key is user_spec, in the singular, though the page is page_users.
    QCOMPARE(page_specs.value(QStringLiteral("users")),
             QStringLiteral("<user_spec>") + spec.get_tag(QStringLiteral("user_spec")) + QStringLiteral("</user_spec>")
                 + tail);
    // The content page gets more than its own section: the analysis section follows it, then comes
    // the common tail, and the preview port is last, after the tail.
    QCOMPARE(page_specs.value(QStringLiteral("content")),
             QStringLiteral("<content_spec>") + spec.get_tag(QStringLiteral("content_spec"))
                 + QStringLiteral("</content_spec><analysis_spec>") + spec.get_tag(QStringLiteral("analysis_spec"))
                 + QStringLiteral("</analysis_spec>") + tail
                 + QStringLiteral("<local_preview_port>5858</local_preview_port>"));
}

// Each row removes one section and names the one page that should disappear with it.
void tst_bw_dock::missing_section_leaves_the_page_out_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("page");

    QTest::newRow("no logs section: help moves up to 7") << QStringLiteral("logs_spec") << QStringLiteral("page_logs");
    QTest::newRow("no user groups section") << QStringLiteral("user_groups_spec")
                                            << QStringLiteral("page_user_groups");
    QTest::newRow("no me section: content is first") << QStringLiteral("me_spec") << QStringLiteral("page_me");
    // The content page's text includes the analysis section too, but a missing one costs only the
    // analysis page.
    QTest::newRow("no analysis section: content is still built")
        << QStringLiteral("analysis_spec") << QStringLiteral("page_analysis");
}

// The dock has no connection here, so the test is about which pages are built, not which are
// offered. The other eight must keep their order.
void tst_bw_dock::missing_section_leaves_the_page_out()
{
    QFETCH(QString, section);
    QFETCH(QString, page);
    bw_tag_record spec(specification);
    // Works on a copy made from the specification, so the shared text keeps its section for the
    // following rows.
    spec.remove_tag(section);
    auto dock = dock_on({}, QString(), spec.data);
    QStringList expected = all_pages;
    expected.removeAll(page);
    QCOMPARE(stack_pages(*dock), expected);
    QCOMPARE(dock->view_entries.size(), 8);
}

// Both docks are alive at the same time, so this also fixes that the name is the same for each
// dock and cannot be used to tell them apart.
void tst_bw_dock::dock_is_named_bw_dock()
{
    auto first = dock_on({});
    auto second = dock_on({});
    QCOMPARE(first->objectName(), QStringLiteral("bw_dock"));
    QCOMPARE(second->objectName(), QStringLiteral("bw_dock"));
}

// With no connection the combo offers the me page alone, not even help, though all nine pages are
// in the stack. The value -1 for current_connection means that none is shown. It is wrapped in
// qint16 because QCOMPARE wants the same type on both sides.
void tst_bw_dock::no_connections_shows_only_the_me_page()
{
    auto dock = dock_on({});
    QCOMPARE(combo_pages(*dock), QStringList{"page_me"});
    QCOMPARE(dock->connection_combo->count(), 0);
    QCOMPARE(dock->connect_button->text(), QString());
    QCOMPARE(dock->current_connection, qint16(-1));
    QCOMPARE(shown_page(*dock), QStringLiteral("page_me"));
}

// An empty id means the first connection in the list, unlike an id that matches none, which shows
// no connection at all.
void tst_bw_dock::empty_connection_id_shows_the_first_connection()
{
    bw_connect* a = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    bw_connect* b = server(QStringLiteral("Beta"), QStringLiteral("id-b"));
    auto dock = dock_on({a, b});
    QCOMPARE(dock->connection_id, QStringLiteral("id-a"));
    QCOMPARE(dock->current_connection, qint16(0));
    QCOMPARE(dock->connection_combo->currentIndex(), 0);
    QCOMPARE(dock->connection_combo->currentText(), QStringLiteral("Alpha"));
}

void tst_bw_dock::unknown_connection_id_shows_none()
{
    watched_connect* a = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({a}, QStringLiteral("id-gone"));
    QCOMPARE(dock->current_connection, qint16(-1));
    QCOMPARE(dock->connection_combo->currentIndex(), -1);
    // The connection can still be chosen from the combo; it is only not the one on show.
    QCOMPARE(dock->connection_combo->count(), 1);
    // A dock that shows no connection must not follow the state of one it merely lists.
    QVERIFY(!a->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));
}

void tst_bw_dock::refill_reports_the_dock_minimum_size()
{
    auto dock = dock_on({server(QStringLiteral("Alpha"), QStringLiteral("id-a"))});
    // The size the dock is held to, not what its widgets would like.
    dock->setMinimumSize(20, 10);
    // Makes sure the two sizes differ in the first place. If the hint happened to be 20 by 10, the
    // last comparison could not tell which of them was sent.
    QVERIFY2(dock->minimumSizeHint() != QSize(20, 10), "the pages ask for more room than that");
    // Set up only now, so signals sent while the dock was built are not counted and exactly one is
    // expected from the refill.
    QSignalSpy told(dock.get(), &bw_dock::tell_window_minimum_size);
    dock->update_connections(server(QStringLiteral("Beta"), QStringLiteral("id-b")));
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().toSize(), QSize(20, 10));
}

// Each row gives a user type, that user's settings, the state number, two flags and the combo
// pages expected. In these rows state 8 is connected, 9 checking the connection, 7 connecting and
// 6 disconnected.
void tst_bw_dock::pages_offered_data()
{
    QTest::addColumn<int>("user_type");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("synchronising");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QStringList>("expected");

    // Writes the settings that open pages to a role. For the role tutor and the page users_page it
    // gives an editor_pages block holding a tutor_access block, in which users_page has the value
    // 1. An empty page list gives an empty access block.
    auto access = [](const QString& role, const QStringList& pages, const QString& value = QStringLiteral("1")) {
        QString text = QStringLiteral("<editor_pages><") + role + QStringLiteral("_access>");
        for (const QString& page : pages)
            text += QLatin1Char('<') + page + QLatin1Char('>') + value + QStringLiteral("</") + page + QLatin1Char('>');
        return text + QStringLiteral("</") + role + QStringLiteral("_access></editor_pages>");
    };
    // The logs_page key is left out on purpose; two rows add it to show that it opens nothing for
    // a tutor or a database manager.
    const QStringList six{"content_page", "users_page",    "user_groups_page",
                          "accounts_page", "analysis_page", "database_page"};

    QTest::newRow("tutor with only the users page")
        << 2 << access(QStringLiteral("tutor"), {"users_page"}) << 8 << false << false
        << QStringList{"page_me", "page_users", "page_help"};
    // All seven keys are set, yet accounts, database and logs stay away: a key can only open a
    // page that the role may have at all.
    QTest::newRow("tutor with every key gets its four pages")
        << 2 << access(QStringLiteral("tutor"), six + QStringList{"logs_page"}) << 8 << false << false
        << QStringList{"page_me", "page_content", "page_users", "page_user_groups", "page_analysis", "page_help"};
    // Only the value 1 opens a page; 2 counts as closed.
    QTest::newRow("tutor page with a value other than 1")
        << 2 << access(QStringLiteral("tutor"), {"content_page"}, QStringLiteral("2")) << 8 << false << false
        << QStringList{"page_me", "page_help"};
    // The keys are there, but under the tutor's block, and user type 3 reads only its own.
    QTest::newRow("learning manager is not given the tutor's pages")
        << 3 << access(QStringLiteral("tutor"), six) << 8 << false << false << QStringList{"page_me", "page_help"};
    QTest::newRow("learning manager with content and analysis")
        << 3 << access(QStringLiteral("learning_manager"), {"content_page", "analysis_page"}) << 8 << false << false
        << QStringList{"page_me", "page_content", "page_analysis", "page_help"};
    QTest::newRow("database manager never gets the logs page")
        << 4 << access(QStringLiteral("database_manager"), six + QStringList{"logs_page"}) << 8 << false << false
        << QStringList{"page_me",       "page_content",  "page_users", "page_user_groups",
                       "page_accounts", "page_analysis", "page_database", "page_help"};
    // The access block is empty, and all nine pages are still offered: for user type 5 the
    // settings are not what decides.
    QTest::newRow("super user gets every page whatever the settings")
        << 5 << access(QStringLiteral("super_user"), {}) << 8 << false << false << all_pages;
    QTest::newRow("checking the connection keeps the pages") << 5 << QString() << 9 << false << false << all_pages;
    QTest::newRow("guest") << 0 << access(QStringLiteral("tutor"), six) << 8 << false << false
                           << QStringList{"page_me", "page_help"};
    QTest::newRow("candidate") << 1 << QString() << 8 << false << false << QStringList{"page_me", "page_help"};
    QTest::newRow("unknown user type") << 9 << QString() << 8 << false << false << QStringList{"page_me", "page_help"};
    // A super user in state 8, but still synchronising, gets just the me and help pages. Both the
    // state and the flag have to allow the others.
    QTest::newRow("synchronising offers no more") << 5 << QString() << 8 << true << false
                                                  << QStringList{"page_me", "page_help"};
    QTest::newRow("connecting") << 5 << QString() << 7 << false << false << QStringList{"page_me", "page_help"};
    QTest::newRow("disconnected") << 5 << QString() << 6 << false << false << QStringList{"page_me", "page_help"};
    QTest::newRow("personal database") << 4 << QString() << 8 << false << true
                                       << QStringList{"page_me", "page_content", "page_help"};
    // A guest, disconnected and synchronising would each be enough to hide the content page on a
    // server connection. None of them counts for the personal database.
    QTest::newRow("personal database whatever the members say")
        << 0 << access(QStringLiteral("tutor"), six) << 6 << true << true
        << QStringList{"page_me", "page_content", "page_help"};
}

void tst_bw_dock::pages_offered()
{
    QFETCH(int, user_type);
    QFETCH(QString, settings);
    QFETCH(int, state);
    QFETCH(bool, synchronising);
    QFETCH(bool, personal);
    QFETCH(QStringList, expected);

    // The dock is built first, on a connection that is not logged on. The expected pages must
    // therefore come from the update emitted below and not from the construction.
    bw_connect* connection = personal ? personal_database() : server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, user_type, settings);
    // These two lines have to follow log_on, which sets the state to connected and synchronising
    // to false.
    connection->state = static_cast<e_cs_state>(state);
    connection->synchronising = synchronising;
    emit connection->connection_update();

    QCOMPARE(combo_pages(*dock), expected);
    // The me page also learns whether to show its help links.
    QStringList me_list = expected;
    // For the personal database the list reads page_me, page_content, help_links, page_help. The
    // extra entry goes just before page_help and is no page, so it does not appear in the combo.
    if (personal)
        me_list.insert(me_list.indexOf(QStringLiteral("page_help")), QStringLiteral("help_links"));
    QCOMPARE(dock->page_me->page_list, me_list);
    QCOMPARE(dock->page_combo->currentIndex(), 0);
    QCOMPARE(shown_page(*dock), QStringLiteral("page_me"));
    // The list of calls has not been emptied since init, so it covers the building of the dock as
    // well as the update. The connecting row expects false too: the display follows the
    // synchronising flag, not state 7.
    QCOMPARE(calls.contains(QStringLiteral("me.show_connecting")), synchronising);
}

void tst_bw_dock::personal_database_offers_me_content_and_help()
{
    // No log_on and no update follow; what is checked here is what the dock does on its own while
    // it is built.
    bw_connect* local = personal_database();
    QVERIFY(local->local_data.is_local);
    auto dock = dock_on({local});
    QCOMPARE(combo_pages(*dock), (QStringList{"page_me", "page_content", "page_help"}));
    QCOMPARE(dock->page_me->page_list, (QStringList{"page_me", "page_content", "help_links", "page_help"}));
    // The content page is set up at once, with the connection's folder as db_path.
    QVERIFY(calls.contains(QStringLiteral("content.set_up_for_user")));
    QCOMPARE(bw_tag_record(content_settings).get_tag(QStringLiteral("db_path")), local->local_data.local_folder);
    QVERIFY(dock->page_content->local_content_edit);
    // The two flags are separate: the content is edited locally, and there is no server behind it.
    // A server connection can have both set, as switching_connection_writes_the_page_facts shows.
    QVERIFY(!dock->page_content->server_connection);
    QVERIFY(!dock->page_content->editor->server_connection);
    QVERIFY(calls.contains(QStringLiteral("me.display_page")));
}

// The dock copies facts from the connection to members of the me page before the page displays
// them. Each fact is given its own value here, so a mix-up, such as the bwid in place of the
// account id, would be noticed.
void tst_bw_dock::me_page_gets_the_connection_facts()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 3, QStringLiteral("<db_name>exams</db_name>"));
    // The read_only mark sits inside the edit_rs block, and the value 1 must reach the page as
    // true.
    connection->user_details.data =
        QStringLiteral("<bwid>u-17</bwid><account_id>acc-4</account_id><edit_rs><read_only>1</read_only></edit_rs>");
    connection->local_data.db_name = QStringLiteral("exams");
    connection->local_data.service_name = QStringLiteral("north");
    // Drops the calls made while the dock was built, so the order checked below is that of this
    // one update.
    take_calls();
    emit connection->connection_update();

    bw_page_me* me = dock->page_me;
    QCOMPARE(me->connection_record, connection->connection_record.data);
    QCOMPARE(me->user_type, 3);
    QCOMPARE(me->user_bwid, QStringLiteral("u-17"));
    QCOMPARE(me->user_account_id, QStringLiteral("acc-4"));
    QVERIFY(me->read_only);
    QCOMPARE(me->connection_address, QStringLiteral("127.0.0.1"));
    QCOMPARE(me->db_name, QStringLiteral("exams"));
    QCOMPARE(me->service_name, QStringLiteral("north"));
    const QStringList seen = take_calls();
    // Only the order of these three is fixed: set up first, then show who is logged on, then hide
    // the connecting display. Other calls may come between them.
    QVERIFY(seen.indexOf(QStringLiteral("me.set_up_for_user")) < seen.indexOf(QStringLiteral("me.show_logged_on_as")));
    QVERIFY(seen.indexOf(QStringLiteral("me.show_logged_on_as")) < seen.indexOf(QStringLiteral("me.hide_connecting")));
}

void tst_bw_dock::offered_pages_are_set_up_for_the_user()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    connection->local_data.local_folder = QStringLiteral("/data/db-1/");
    take_calls();
    emit connection->connection_update();
    QStringList set_ups;
    // The database page has update_settings where the others have set_up_for_user, so both names
    // are needed to see the whole sequence.
    for (const QString& call : take_calls())
        if (call.contains(QLatin1String("set_up_for_user")) || call.contains(QLatin1String("update_settings")))
            set_ups << call;
    // The pages are set up in stack order. The logs and help pages are offered as well but have no
    // set-up of this kind.
    QCOMPARE(set_ups, (QStringList{"me.set_up_for_user", "content.set_up_for_user", "users.set_up_for_user",
                                   "user_groups.set_up_for_user", "accounts.set_up_for_user",
                                   "analysis.set_up_for_user", "database.update_settings(super)"}));
    // The dock is expected to add db_path to the connection's own settings, and not just to the
    // text handed to the content page, so both places are checked.
    QCOMPARE(connection->local_data.db_settings.get_tag(QStringLiteral("db_path")), QStringLiteral("/data/db-1/"));
    QCOMPARE(bw_tag_record(content_settings).get_tag(QStringLiteral("db_path")), QStringLiteral("/data/db-1/"));

    // While the connection is being checked the analysis page is not set up again.
    connection->state = checking_connection;
    emit connection->connection_update();
    const QStringList checking = take_calls();
    QVERIFY(!checking.contains(QStringLiteral("analysis.set_up_for_user")));
    QVERIFY(checking.contains(QStringLiteral("users.set_up_for_user")));
}

void tst_bw_dock::state_6_clears_the_pages_state_7_does_not()
{
    const QStringList cleared{"me.clear_page",       "content.clear_page",  "users.clear_page",
                              "user_groups.clear_page", "accounts.clear_page", "analysis.clear_page",
                              "logs.clear_page"};
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    connection->state = connecting;
    take_calls();
    emit connection->connection_update();
    for (const QString& call : take_calls())
        QVERIFY2(!call.endsWith(QLatin1String(".clear_page")), qPrintable(call));

    // The loop above emptied the list of calls by taking it, so what is collected below belongs to
    // this second update alone.
    connection->state = disconnected;
    emit connection->connection_update();
    QStringList clears;
    for (const QString& call : take_calls())
        if (call.endsWith(QLatin1String(".clear_page")))
            clears << call;
    QCOMPARE(clears, cleared);
}

// An update fills the page combo anew, because the offered pages may have changed, and the dock
// ends on the me page even if the page that was on show is still offered.
void tst_bw_dock::every_refresh_returns_to_the_me_page()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    emit connection->connection_update();
    dock->combo_change(QStringLiteral("page_accounts"));
    QCOMPARE(shown_page(*dock), QStringLiteral("page_accounts"));
    emit connection->connection_update();
    QCOMPARE(shown_page(*dock), QStringLiteral("page_me"));
    QCOMPARE(dock->page_combo->currentIndex(), 0);
    // The combo is joined again: choosing a page still shows it.
    dock->page_combo->setCurrentIndex(2);
    // Item 2 of a super user's combo is page_users, after page_me at 0 and page_content at 1.
    QCOMPARE(shown_page(*dock), QStringLiteral("page_users"));
}

void tst_bw_dock::window_title_names_connection_and_user()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    bw_connect* local = personal_database();
    auto dock = dock_on({connection, local});
    log_on(connection, 5);
    emit connection->connection_update();
    // Expected is the connection name, a dash, the dock_title text from the specification, a space
    // and the user name from the record.
    QCOMPARE(dock->windowTitle(), QStringLiteral("Alpha - ")
                                      + bw_tag_record(specification).get_tag(QStringLiteral("dock_title"))
                                      + QStringLiteral(" ann"));
    // The label puts two spaces in front of the connection's status text.
    QCOMPARE(dock->status_label->text(), QStringLiteral("  Connected"));
    QCOMPARE(dock->connect_button->text(), QStringLiteral("Disconnect"));
    QVERIFY(dock->connect_button->isEnabled());
    dock->connection_combo->setCurrentIndex(1);
    // The personal database is named alone, with no dock title text and no user.
    QCOMPARE(dock->windowTitle(), QStringLiteral("Personal Database"));
    // Compared with the connection's own flag, not with a fixed value: after a switch the button
    // must follow the connection now on show.
    QCOMPARE(dock->connect_button->isEnabled(), local->button_enabled);
}

void tst_bw_dock::window_title_names_no_user_until_logged_on()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    emit connection->connection_update();
    // Makes sure the name was there before, or its absence below would prove nothing.
    QVERIFY(dock->windowTitle().endsWith(QStringLiteral(" ann")));
    // The log-on fails, or the connection ends: the title no longer says
    // that anyone is logged on.
    connection->state = disconnected;
    emit connection->connection_update();
    QCOMPARE(dock->windowTitle(), QStringLiteral("Alpha"));
}

// An empty asked column means that no page may be asked. The rows with a missing section shift the
// later pages: without user groups, accounts is at 3, analysis at 4 and database at 5. A dock that
// went by fixed positions would ask the wrong page there.
void tst_bw_dock::check_for_save_asks_the_page_on_show_data()
{
    QTest::addColumn<QString>("missing_section");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("asked");

    QTest::newRow("database page") << QString() << QStringLiteral("page_database") << QStringLiteral("database");
    QTest::newRow("content page") << QString() << QStringLiteral("page_content") << QStringLiteral("content");
    QTest::newRow("analysis page asks nobody") << QString() << QStringLiteral("page_analysis") << QString();
    QTest::newRow("help page asks nobody") << QString() << QStringLiteral("page_help") << QString();
    QTest::newRow("no logs section: database still asked")
        << QStringLiteral("logs_spec") << QStringLiteral("page_database") << QStringLiteral("database");
    QTest::newRow("no logs section: help at 7 asks nobody")
        << QStringLiteral("logs_spec") << QStringLiteral("page_help") << QString();
    QTest::newRow("no user groups section: accounts at 3")
        << QStringLiteral("user_groups_spec") << QStringLiteral("page_accounts") << QStringLiteral("accounts");
    QTest::newRow("no user groups section: database at 5")
        << QStringLiteral("user_groups_spec") << QStringLiteral("page_database") << QStringLiteral("database");
    QTest::newRow("no user groups section: analysis at 4 asks nobody")
        << QStringLiteral("user_groups_spec") << QStringLiteral("page_analysis") << QString();
    QTest::newRow("no me section: content at 0")
        << QStringLiteral("me_spec") << QStringLiteral("page_content") << QStringLiteral("content");
}

void tst_bw_dock::check_for_save_asks_the_page_on_show()
{
    QFETCH(QString, missing_section);
    QFETCH(QString, page);
    QFETCH(QString, asked);

    bw_tag_record spec(specification);
    if (!missing_section.isEmpty())
        spec.remove_tag(missing_section);
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection}, QString(), spec.data);
    log_on(connection, 5);
    emit connection->connection_update();
    dock->combo_change(page);
    QCOMPARE(shown_page(*dock), page);

    // Each page that can be asked would answer true. So a true result means the question got
    // through, and a false one means nobody was asked.
    saving_pages = QStringList{"content", "users", "user_groups", "accounts", "database"};
    take_calls();
    const bool sent = dock->check_for_save(true);
    // The dock passes on the page's answer; for a page that has nothing to save it answers false.
    QCOMPARE(sent, !asked.isEmpty());
    const QStringList expected =
        asked.isEmpty() ? QStringList() : QStringList{asked + QStringLiteral(".check_for_save(true)")};
    QCOMPARE(take_calls(), expected);
    // Asked a second time with false, to show that the flag is handed on unchanged and not fixed
    // to true.
    dock->check_for_save(false);
    if (!asked.isEmpty())
        QCOMPARE(take_calls(), QStringList{asked + QStringLiteral(".check_for_save(false)")});
}

// The expected lists are in the order the pages are reached: users, user groups, accounts, content
// and last the database settings. This is not the stack order, in which content comes before
// users.
void tst_bw_dock::data_change_routing_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("accounts reaches users, user groups, accounts and content")
        << QStringList{"accounts"}
        << QStringList{"users.update_data:accounts", "user_groups.update_data:accounts",
                       "accounts.update_data:accounts", "content.update_data:accounts"};
    QTest::newRow("content_records")
        << QStringList{"content_records"}
        << QStringList{"users.update_data:content_records", "user_groups.update_data:content_records",
                       "content.update_data:content_records"};
    QTest::newRow("content_edit reaches the content page only")
        << QStringList{"content_edit"} << QStringList{"content.update_data:content_edit"};
    QTest::newRow("usergroups")
        << QStringList{"usergroups"}
        << QStringList{"users.update_data:usergroups", "user_groups.update_data:usergroups",
                       "content.update_data:usergroups"};
    QTest::newRow("users reaches the users page only") << QStringList{"users"}
                                                       << QStringList{"users.update_data:users"};
    // The database page has no update_data in this list; a change of settings reaches it through
    // update_settings, with the flag of the logged-on user.
    QTest::newRow("settings reaches users, content and the database settings")
        << QStringList{"settings"}
        << QStringList{"users.update_data:settings", "content.update_data:settings",
                       "database.update_settings(super)"};
    // The accounts page alone would need only "accounts", but it gets all three types. A page that
    // matches several types, as the users page does here with two, is still called once.
    QTest::newRow("several types: each page once, whole lists, in page order")
        << QStringList{"users", "content_edit", "accounts"}
        << QStringList{"users.update_data:users,content_edit,accounts",
                       "user_groups.update_data:users,content_edit,accounts",
                       "accounts.update_data:users,content_edit,accounts",
                       "content.update_data:users,content_edit,accounts"};
    QTest::newRow("a type no page shows reaches nobody") << QStringList{"results"} << QStringList();
}

void tst_bw_dock::data_change_routing()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, expected);

    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    // A super user, so that all pages are set up and offered, and the logon flag for the database
    // page is the same in each row.
    log_on(connection, 5);
    emit connection->connection_update();
    take_calls();
    // The two lists run in parallel, one record text for each type, so they must have the same
    // length.
    QStringList data;
    for (int i = 0; i < types.size(); ++i)
        data << QStringLiteral("<bwid>r%1</bwid>").arg(i);
    emit connection->data_change_signal(types, data);
    QCOMPARE(take_calls(), expected);
}

void tst_bw_dock::view_change_saves_the_page_left_and_sparkles_the_page_shown()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    emit connection->connection_update();
    take_calls();

    // The dock was on the me page, which is not asked about changes, so only the page shown makes
    // an entry.
    dock->combo_change(QStringLiteral("page_users"));
    QCOMPARE(take_calls(), QStringList{"users.sparkle_view_buttons"});
    dock->combo_change(QStringLiteral("page_content"));
    // The page being left is asked before the new one sparkles. The flag is true, as it is for
    // each question in this test.
    QCOMPARE(take_calls(), (QStringList{"users.check_for_save(true)", "content.sparkle_view_buttons"}));
    dock->combo_change(QStringLiteral("page_user_groups"));
    QCOMPARE(take_calls(), (QStringList{"content.check_for_save(true)", "user_groups.sparkle_view_buttons"}));
    dock->combo_change(QStringLiteral("page_accounts"));
    QCOMPARE(take_calls(), (QStringList{"user_groups.check_for_save(true)", "accounts.sparkle_view_buttons"}));
    dock->combo_change(QStringLiteral("page_analysis"));
    // The analysis page has no view buttons to sparkle, so only the question to the accounts page
    // is left.
    QCOMPARE(take_calls(), QStringList{"accounts.check_for_save(true)"});
    dock->combo_change(QStringLiteral("page_database"));
    // The analysis page has nothing to save and the database page has nothing to sparkle, so this
    // step makes no call at all.
    QCOMPARE(take_calls(), QStringList());
    // Whatever the page left answers, the page chosen is shown.
    saving_pages << QStringLiteral("database");
    dock->combo_change(QStringLiteral("page_logs"));
    QCOMPARE(take_calls(), QStringList{"database.check_for_save(true)"});
    QCOMPARE(shown_page(*dock), QStringLiteral("page_logs"));
    // The page on show again changes nothing.
    dock->view_change(dock->page_combo->currentIndex());
    QCOMPARE(take_calls(), QStringList());
}

// A guest is offered the me and help pages only. The users page does exist in the stack, so this
// shows that the dock goes by what is offered and not by what was built. An unknown name is
// ignored in the same way.
void tst_bw_dock::combo_change_ignores_pages_not_offered()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 0);
    emit connection->connection_update();
    dock->combo_change(QStringLiteral("page_users"));
    dock->combo_change(QStringLiteral("page_nowhere"));
    QCOMPARE(shown_page(*dock), QStringLiteral("page_me"));
    dock->combo_change(QStringLiteral("page_help"));
    QCOMPARE(shown_page(*dock), QStringLiteral("page_help"));
}

// An empty expected list goes with page_me: a link that is refused must neither call a page nor
// change the one on show.
void tst_bw_dock::user_link_data()
{
    QTest::addColumn<int>("user_type");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("expected");

    // Only the first colon separates the prefix, so "user:ab:cd" gives "ab:cd". The page is
    // brought up before the record is opened on it.
    QTest::newRow("user link opens the users page on the text after the first colon")
        << 5 << QString() << QStringLiteral("user:ab:cd") << QStringLiteral("page_users")
        << QStringList{"users.sparkle_view_buttons", "users.view_button_slot(ab:cd)"};
    QTest::newRow("org link opens the accounts page")
        << 5 << QString() << QStringLiteral("org:acc-1") << QStringLiteral("page_accounts")
        << QStringList{"accounts.sparkle_view_buttons", "accounts.view_button_slot(acc-1)"};
    // User type 2 has only the users page open to it, so the link to an account leads nowhere
    // although its form is right.
    QTest::newRow("no link to a page the user is not offered")
        << 2
        << QStringLiteral("<editor_pages><tutor_access><users_page>1</users_page></tutor_access></editor_pages>")
        << QStringLiteral("org:acc-1") << QStringLiteral("page_me") << QStringList();
    QTest::newRow("a guest follows no user link")
        << 0 << QString() << QStringLiteral("user:u1") << QStringLiteral("page_me") << QStringList();
    QTest::newRow("other links do nothing")
        << 5 << QString() << QStringLiteral("mail:u1") << QStringLiteral("page_me") << QStringList();
    // "User:" with a capital letter is treated like any unknown prefix.
    QTest::newRow("the prefix is case sensitive")
        << 5 << QString() << QStringLiteral("User:u1") << QStringLiteral("page_me") << QStringList();
}

void tst_bw_dock::user_link()
{
    QFETCH(int, user_type);
    QFETCH(QString, settings);
    QFETCH(QString, link);
    QFETCH(QString, page);
    QFETCH(QStringList, expected);

    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, user_type, settings);
    emit connection->connection_update();
    take_calls();
    // The me page's links reach the dock through its signal.
    emit dock->page_me->user_link(link);
    QCOMPARE(take_calls(), expected);
    QCOMPARE(shown_page(*dock), page);
}

void tst_bw_dock::show_help_context_names_the_page_on_show()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    emit connection->connection_update();
    dock->combo_change(QStringLiteral("page_users"));
    take_calls();
    dock->show_help(QStringLiteral("context"));
    // "context" is replaced by the object name of the page on show. The name has to be taken
    // before the dock turns to the help page, which is why the topic comes first and the question
    // to the users page second.
    QCOMPARE(take_calls(), (QStringList{"help.show_topic(page_users)", "users.check_for_save(true)"}));
    QCOMPARE(shown_page(*dock), QStringLiteral("page_help"));
    dock->show_help(QStringLiteral("search"));
    // Any other topic is passed on as it is. The help page is already on show, so there is no page
    // to leave and no question to save.
    QCOMPARE(take_calls(), QStringList{"help.show_topic(search)"});

    bw_tag_record spec(specification);
    spec.remove_tag(QStringLiteral("help_spec"));
    // Without the help section there is no help page. The request must then do nothing, and the me
    // page stays on show.
    auto without_help = dock_on({}, QString(), spec.data);
    without_help->show_help(QStringLiteral("index"));
    QCOMPARE(shown_page(*without_help), QStringLiteral("page_me"));
}

void tst_bw_dock::switching_connection_moves_every_join()
{
    watched_connect* a = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    watched_connect* b = server(QStringLiteral("Beta"), QStringLiteral("id-b"));
    auto dock = dock_on({a, b});
    QCOMPARE(dock->current_connection, qint16(0));
    const QMetaMethod data_available = QMetaMethod::fromSignal(&bw_connect::data_available_signal);
    // Shows that the joins were there before the switch; otherwise their absence afterwards would
    // prove nothing.
    QVERIFY(a->joined(data_available));

    dock->connection_combo->setCurrentIndex(1);
    QCOMPARE(dock->current_connection, qint16(1));
    QCOMPARE(dock->connection_id, QStringLiteral("id-b"));

    // Nothing of the dock is joined to A any more.
    for (const auto& signal : {QMetaMethod::fromSignal(&bw_connect::connection_update),
                               QMetaMethod::fromSignal(&bw_connect::time_out_pulse),
                               QMetaMethod::fromSignal(&bw_connect::text_pulse),
                               QMetaMethod::fromSignal(&bw_connect::data_change_signal),
                               QMetaMethod::fromSignal(&bw_connect::data_available_signal),
                               QMetaMethod::fromSignal(&bw_connect::upload_change)})
        QVERIFY2(!a->joined(signal), signal.methodSignature().constData());

    // A's replies and table changes no longer reach the pages; B's do.
    take_calls();
    // The emits on the first connection cover replies, table changes and upload progress. One join
    // left behind would put an entry in the list.
    emit a->data_available_signal(QStringLiteral("from_a"), QString());
    emit a->data_change_signal({QStringLiteral("users")}, {QString()});
    emit a->upload_change(4);
    QCOMPARE(take_calls(), QStringList());
    emit b->data_available_signal(QStringLiteral("from_b"), QString());
    emit b->upload_change(4);
    // A reply goes to six pages, in the order in which they were joined: me, users, user groups,
    // accounts, content, analysis. Upload progress goes to the content page alone.
    QCOMPARE(take_calls(), (QStringList{"me.data_available:from_b", "users.data_available:from_b",
                                        "user_groups.data_available:from_b", "accounts.data_available:from_b",
                                        "content.data_available:from_b", "analysis.data_available:from_b",
                                        "content.upload_update(4)"}));
    for (const QPointer<bw_log_view>& view : dock->page_logs->log_views)
    {
        // The log views are real and note nothing, so disconnect is used as a probe: it returns
        // true only if it broke a join. It also removes that join, so after this loop the views no
        // longer hear from the connection.
        QVERIFY(QObject::disconnect(b, &bw_connect::data_available_signal, view.data(),
                                    &bw_log_view::data_available_slot));
        QVERIFY(!QObject::disconnect(a, &bw_connect::data_available_signal, view.data(),
                                     &bw_log_view::data_available_slot));
    }

    // A request of any page goes to B only.
    a->state = connecting;
    // In this state the requests stay in request_queue instead of leaving, so the test can count
    // them without a server.
    b->state = connecting;
    emit dock->page_users->call_to_connection_signal(QStringLiteral("<cmd>editor_users_change</cmd>"), 20000);
    emit dock->page_logs->log_views.first()->call_to_connection_signal(QStringLiteral("<cmd>editor_log_request</cmd>"),
                                                                       20000);
    QCOMPARE(a->request_queue.size(), 0);
    // Two requests were made, one by the users page and one by a log view, and both are on the
    // connection now shown. A double join would give more than two.
    QCOMPARE(b->request_queue.size(), 2);
    QVERIFY(b->request_queue.first().startsWith("POST /bw_station.bw HTTP/1.1\r\n"));

    // B's state changes drive the dock; A's do not.
    log_on(a, 5);
    emit a->connection_update();
    // The second connection is still in the connecting state, so the dock offers the me and help
    // pages. Had it followed the first one, a logged-on super user's nine pages would be here.
    QCOMPARE(combo_pages(*dock), (QStringList{"page_me", "page_help"}));
    log_on(b, 5);
    emit b->connection_update();
    QCOMPARE(combo_pages(*dock), all_pages);
    emit a->time_out_pulse(123);
    // The bar must not move for the connection no longer shown; the same value from the other one,
    // just below, does move it.
    QCOMPARE(dock->status_progress->value(), 0);
    emit b->time_out_pulse(123);
    QCOMPARE(dock->status_progress->value(), 123);
}

// The me page is the first in the joining order. Its absence must not keep the pages after it from
// being joined.
void tst_bw_dock::dock_without_me_page_joins_the_other_pages()
{
    bw_tag_record spec(specification);
    spec.remove_tag(QStringLiteral("me_spec"));
    watched_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection}, QString(), spec.data);
    QVERIFY(!dock->page_me);
    take_calls();
    emit connection->data_available_signal(QStringLiteral("reply"), QString());
    QCOMPARE(take_calls(), (QStringList{"users.data_available:reply", "user_groups.data_available:reply",
                                        "accounts.data_available:reply", "content.data_available:reply",
                                        "analysis.data_available:reply"}));
    // With no me page the pages' status texts go nowhere.
    QVERIFY(!QObject::disconnect(dock->page_users.data(), &bw_page_users::text_pulse, nullptr, nullptr));
    // With null for the receiver and the method, disconnect matches any join of this signal. A
    // false result therefore means there was none.
    QVERIFY(!QObject::disconnect(dock->page_content.data(), &bw_page_content::text_pulse, nullptr, nullptr));
    QVERIFY(!connection->joined(QMetaMethod::fromSignal(&bw_connect::text_pulse)));
    connection->state = connecting;
    emit dock->page_accounts->call_to_connection_signal(QStringLiteral("<cmd>editor_accounts_change</cmd>"), 20000);
    // Exactly one request: the accounts page is joined to the connection, and joined only once.
    QCOMPARE(connection->request_queue.size(), 1);
}

void tst_bw_dock::switching_connection_writes_the_page_facts()
{
    // Each record sets one value the other leaves out: sync_edit_data is 1 for Alpha and
    // check_published_images is 2 for Beta. So each fact is seen both given and left to its
    // default.
    bw_connect* a = server(QStringLiteral("Alpha"), QStringLiteral("id-a"), QStringLiteral("<sync_edit_data>1</sync_edit_data>"));
    bw_connect* b =
        server(QStringLiteral("Beta"), QStringLiteral("id-b"), QStringLiteral("<check_published_images>2</check_published_images>"));
    a->local_data.local_folder = QStringLiteral("/data/db-a/");
    b->local_data.local_folder = QStringLiteral("/data/db-b/");
    auto dock = dock_on({a, b});
    QCOMPARE(dock->page_users->connection_name, QStringLiteral("Alpha"));
    // With sync_edit_data at 1 the content is not edited locally.
    QVERIFY(!dock->page_content->local_content_edit);
    QVERIFY(dock->page_content->server_connection);
    // Alpha's record does not mention check_published_images, and the editor's flag is then false.
    // Beta's value 2 turns it on further down.
    QVERIFY(!dock->page_content->editor->check_published_images);
    QCOMPARE(dock->page_database->data_folder, QStringLiteral("/data/db-a/"));

    dock->connection_combo->setCurrentIndex(1);
    QCOMPARE(dock->page_me->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_users->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_user_groups->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_accounts->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_content->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_database->connection_name, QStringLiteral("Beta"));
    QCOMPARE(dock->page_database->data_folder, QStringLiteral("/data/db-b/"));
    for (const QPointer<bw_log_view>& view : dock->page_logs->log_views)
        QCOMPARE(view->data_folder, QStringLiteral("/data/db-b/"));
    // sync_edit_data is 2 when the record does not say.
    QVERIFY(dock->page_content->local_content_edit);
    // Local editing and a server connection at once: this is a server whose content is also kept
    // locally, unlike the personal database, which has no server.
    QVERIFY(dock->page_content->server_connection);
    QVERIFY(dock->page_content->editor->server_connection);
    QVERIFY(dock->page_content->editor->check_published_images);
    QCOMPARE(dock->page_content->editor->data_folder, QStringLiteral("/data/db-b/"));
}

// The two combo items have the same text, so a lookup by name would find the first one each time.
// The position and the id are what tell them apart.
void tst_bw_dock::two_connections_of_the_same_name_are_both_reachable()
{
    watched_connect* first = server(QStringLiteral("New connection"), QStringLiteral("id-1"));
    watched_connect* second = server(QStringLiteral("New connection"), QStringLiteral("id-2"));
    auto dock = dock_on({first, second});
    QCOMPARE(dock->current_connection, qint16(0));

    dock->connection_combo->setCurrentIndex(1);
    QCOMPARE(dock->current_connection, qint16(1));
    QCOMPARE(dock->connection_id, QStringLiteral("id-2"));
    QVERIFY(second->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));
    QVERIFY(!first->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));

    // A refill after a rename keeps the second one chosen.
    dock->update_connections(nullptr);
    // Passing null adds no connection and only fills the combo again. Matching the old choice by
    // its name would have gone back to item 0.
    QCOMPARE(dock->connection_combo->currentIndex(), 1);
    QCOMPARE(dock->current_connection, qint16(1));

    // Chosen by id, as the main window does, each of them is reached.
    dock->connection_menu_change(QStringLiteral("id-1"));
    // Both directions are tried, because going to the first connection would succeed even if the
    // name were used.
    QCOMPARE(dock->connection_id, QStringLiteral("id-1"));
    QVERIFY(first->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));
    dock->connection_menu_change(QStringLiteral("id-2"));
    QCOMPARE(dock->connection_id, QStringLiteral("id-2"));
    QVERIFY(second->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));
    QVERIFY(!first->joined(QMetaMethod::fromSignal(&bw_connect::connection_update)));

    // A dock restored on the second one shows it.
    auto restored = dock_on({first, second}, QStringLiteral("id-2"));
    QCOMPARE(restored->current_connection, qint16(1));
    QCOMPARE(restored->connection_combo->currentIndex(), 1);
}

void tst_bw_dock::two_docks_on_one_connection_both_get_its_replies()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    // Two factories, because the tag belongs to the factory. They are declared before the docks
    // and so are destroyed after them.
    stand_in_factory first_pages(QStringLiteral("first"));
    stand_in_factory second_pages(QStringLiteral("second"));
    auto first = dock_on({connection}, QString(), QString(), QString(), &first_pages);
    auto second = dock_on({connection}, QString(), QString(), QString(), &second_pages);
    take_calls();
    emit connection->data_available_signal(QStringLiteral("reply"), QString());
    const QStringList seen = take_calls();
    QVERIFY(seen.contains(QStringLiteral("first:users.data_available:reply")));
    QVERIFY(seen.contains(QStringLiteral("second:users.data_available:reply")));
    emit connection->data_change_signal({QStringLiteral("users")}, {QString()});
    // Qt calls the receivers in the order in which they were joined, so the dock built first comes
    // first.
    QCOMPARE(take_calls(), (QStringList{"first:users.update_data:users", "second:users.update_data:users"}));
}

// While synchronising, the bar runs to 300 and each pack is worth 300 divided by the packs
// expected, as a whole number. With 7 packs that is 42, so 2 received give 84, where multiplying
// first would give 85, and all 7 give 294. With 3 packs each is worth 100, so 2 give 200. With
// none expected the value is 0, without a division.
void tst_bw_dock::progress_value_after_a_change_data()
{
    QTest::addColumn<bool>("synchronising");
    QTest::addColumn<qint64>("expected_packs");
    QTest::addColumn<qint64>("received_packs");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("progress");

    QTest::newRow("no packs announced yet") << true << qint64(0) << qint64(0) << 55 << 0;
    QTest::newRow("3 packs, 2 received") << true << qint64(3) << qint64(2) << 55 << 200;
    QTest::newRow("7 packs, 2 received, whole steps") << true << qint64(7) << qint64(2) << 55 << 84;
    QTest::newRow("7 packs, all received stops short of 300") << true << qint64(7) << qint64(7) << 55 << 294;
    QTest::newRow("not synchronising shows the state ticks") << false << qint64(7) << qint64(2) << 55 << 55;
}

void tst_bw_dock::progress_value_after_a_change()
{
    QFETCH(bool, synchronising);
    QFETCH(qint64, expected_packs);
    QFETCH(qint64, received_packs);
    QFETCH(int, ticks);
    QFETCH(int, progress);

    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    // Everything is set before the dock is built, so the dock has to show the values at once,
    // without waiting for a signal. log_on comes first because it resets the synchronising flag.
    log_on(connection, 5);
    connection->synchronising = synchronising;
    connection->packs_expected = expected_packs;
    connection->packs_received = received_packs;
    connection->visible_ticks = ticks;
    connection->advice_text = QStringLiteral("Downloading");
    auto dock = dock_on({connection});
    QCOMPARE(dock->status_progress->value(), progress);
    const QStringList seen = take_calls();
    const int at = seen.indexOf(QStringLiteral("me.connection_progress(%1)").arg(progress));
    // indexOf gives -1 when the entry is missing, and at + 1 below would then point at the first
    // entry of the list.
    QVERIFY(at >= 0);
    // value gives an empty text past the end of the list, so a missing entry fails the comparison
    // and does not stop the program. The advice text must follow the progress directly.
    QCOMPARE(seen.value(at + 1), QStringLiteral("me.connection_info(Downloading)"));
    QCOMPARE(seen.contains(QStringLiteral("me.display_page")), !synchronising);
}

void tst_bw_dock::page_messages_reach_the_dock_message_box()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    QCOMPARE(dock->message_box->windowTitle(),
             bw_tag_record(specification).get_tag(QStringLiteral("application_title")) + QStringLiteral(": Alpha"));
    // The box has no parent, so Qt does not delete it along with the dock by itself.
    // message_box_goes_with_the_dock checks that it goes all the same.
    QVERIFY(!dock->message_box->parent());
    emit dock->page_accounts->msg_display(QStringLiteral("Name too short."));
    QVERIFY(dock->message_box->isVisible());
    QCOMPARE(dock->message_box->label->text(), QStringLiteral("Name too short."));
    emit dock->page_logs->log_views.at(1)->msg_display(QString());
    // An empty message hides the box, even though it comes from a log view and the text shown came
    // from the accounts page. With notice_display this is different, as the next test shows.
    QVERIFY(!dock->message_box->isVisible());
}

void tst_bw_dock::a_page_takes_away_only_its_own_notice()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    // notice_display, unlike msg_display, ties the text to the page that sent it. An empty text
    // then hides the box only if it comes from that same page.
    emit dock->page_content->notice_display(QStringLiteral("The content notice."));
    QVERIFY(dock->message_box->isVisible());
    // The users page leaving its record takes nothing of the content page's.
    emit dock->page_users->notice_display(QString());
    QVERIFY(dock->message_box->isVisible());
    QCOMPARE(dock->message_box->label->text(), QStringLiteral("The content notice."));
    emit dock->page_content->notice_display(QString());
    QVERIFY(!dock->message_box->isVisible());
}

void tst_bw_dock::page_messages_are_shown_plain()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    // What a page passes on may be a server's text.
    const QString image = QStringLiteral("<img width='16000' height='16000'>");
    // Read as rich text, this would be an empty picture of 16000 by 16000 pixels. As plain text it
    // is just a short line of characters.
    emit dock->page_users->msg_display(image);
    QVERIFY(dock->message_box->isVisible());
    QCOMPARE(dock->message_box->label->textFormat(), Qt::PlainText);
    QCOMPARE(dock->message_box->label->text(), image);
    const QRect area = dock->message_box->screen()->availableGeometry();
    // The box must fit the free area of its screen, whatever text it is given.
    QVERIFY(dock->message_box->width() <= area.width() && dock->message_box->height() <= area.height());

    emit dock->page_content->msg_display(QStringLiteral("Explanation ").repeated(400));
    QCOMPARE(dock->message_box->label->textFormat(), Qt::PlainText);
    // The 12 characters repeated 400 times make 4800. The text is cut to 1997 characters and gets
    // three dots, which makes 2000 in all.
    QCOMPARE(dock->message_box->label->text(),
             QStringLiteral("Explanation ").repeated(400).left(1997) + QStringLiteral("..."));
}

void tst_bw_dock::message_box_goes_with_the_dock()
{
    auto dock = dock_on({});
    // A QPointer turns null by itself when its object is deleted, so it can be asked about the box
    // after the dock is gone.
    QPointer<bw_message> box = dock->message_box.data();
    dock->display_message(QStringLiteral("shown"));
    QVERIFY(box);
    dock.reset();
    // Checked with no event loop in between, so the box must be gone as soon as the dock is;
    // deleting it later would fail here.
    QVERIFY(!box);
}

void tst_bw_dock::progress_window_follows_the_content_page()
{
    auto dock = dock_on({});
    QVERIFY(dock->progress_window);
    QCOMPARE(dock->progress_window->parentWidget(), dock.get());
    // The text before the separator is the window title, and the rest is the format of the bar. Qt
    // puts the current value in for %v and the maximum for %m.
    emit dock->page_content->show_progress(100, QStringLiteral("Publishing<|>%v of %m"));
    QVERIFY(dock->progress_window->isVisible());
    QCOMPARE(dock->progress_window->windowTitle(), QStringLiteral("Publishing"));
    emit dock->page_content->move_progress(40);
    QCOMPARE(dock->progress_window->progress_bar->value(), 40);
    // The text has a space in front, so 40 of a maximum of 100 reads " 40 of 100".
    QCOMPARE(dock->progress_window->progress_bar->text(), QStringLiteral(" 40 of 100"));
    emit dock->page_content->move_progress(-1);
    QVERIFY(!dock->progress_window->isVisible());
    // The value -1 only closes the window; it is not written to the bar, which keeps its 40.
    QCOMPARE(dock->progress_window->progress_bar->value(), 40);
    emit dock->page_content->show_progress(10, QStringLiteral("Again"));
    QVERIFY(dock->progress_window->isVisible());
    // A new show_progress starts again from 0 and does not go on from the 40 left by the last run.
    // A text without the separator is accepted too.
    QCOMPARE(dock->progress_window->progress_bar->value(), 0);
}

void tst_bw_dock::display_settings_join_the_pages_in_order()
{
    // The plain pages hand back what they were given until they keep settings of their own.
    const QString saved = QStringLiteral("<users_dl><email_users>1</email_users></users_dl>\n"
                                         "<account_dl><find_advanced_detail>2</find_advanced_detail></account_dl>\n"
                                         "<content_dl><last_content_tab>2</last_content_tab></content_dl>\n"
                                         "<user_groups_dl>g</user_groups_dl>\n"
                                         "<help_splitter>200,600</help_splitter>");
    bw_page_factory plain;
    auto dock = dock_on({}, QString(), QString(), saved, &plain);
    // The content page writes its own keys back, the stored ones first.
    const QString content = dock->page_content->display_settings();
    QVERIFY(content.startsWith(QLatin1String("<content_dl><last_content_tab>2</last_content_tab>")));
    QVERIFY(content.endsWith(QLatin1String("</content_dl>\n")));
    // So does the users page.
    const QString users = dock->page_users->display_settings();
    QVERIFY(users.startsWith(QLatin1String("<users_dl><email_users>1</email_users>")));
    // And the user groups page.
    const QString groups = dock->page_user_groups->display_settings();
    QVERIFY(groups.startsWith(QLatin1String("<user_groups_dl>g")));
    // The order is help splitter, content, user groups, users, accounts, whatever the order in the
    // text read at the start. The parts are joined with nothing between them, and each of the last
    // four ends in its own line break.
    QCOMPARE(dock->display_settings(),
             QStringLiteral("<help_splitter>200,600</help_splitter>") + content + groups + users
                 + QStringLiteral("<account_dl><find_advanced_detail>2</find_advanced_detail></account_dl>\n"));
    // Shows that the stored value was also read by the page, not just carried through.
    QCOMPARE(dock->page_content->last_content_tab, 2);

    bw_tag_record spec(specification);
    spec.remove_tag(QStringLiteral("help_spec"));
    spec.remove_tag(QStringLiteral("user_spec"));
    auto fewer = dock_on({}, QString(), spec.data, saved, &plain);
    // A page that was not built adds nothing, so its settings are left out of the text although
    // they were in the one given to the dock.
    QVERIFY(!fewer->display_settings().contains(QLatin1String("help_splitter")));
    QVERIFY(!fewer->display_settings().contains(QLatin1String("users_dl")));
}

// An empty answer means that no question is expected, so none is answered. The expected column
// lists only the questions to save and the clearing of pages.
void tst_bw_dock::connect_button_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("state_after");
    QTest::addColumn<QStringList>("expected");

    const QStringList cleared{"me.clear_page",       "content.clear_page",  "users.clear_page",
                              "user_groups.clear_page", "accounts.clear_page", "analysis.clear_page",
                              "logs.clear_page"};
    QTest::newRow("personal database: nothing happens") << true << 8 << QString() << 8 << QStringList();
    QTest::newRow("connected, answer No: only the message box goes")
        << false << 8 << QStringLiteral("No") << 8 << QStringList();
    // The page on show is asked to save first, while the connection is still there to send the
    // changes. Only then are the pages cleared, and state 6 is disconnected.
    QTest::newRow("connected, answer Yes: save, clear, log off")
        << false << 8 << QStringLiteral("Yes") << 6
        << (QStringList{"users.check_for_save(true)"} + cleared);
    QTest::newRow("connecting: nothing changes") << false << 7 << QString() << 7 << QStringList();
}

void tst_bw_dock::connect_button()
{
    QFETCH(bool, local);
    QFETCH(int, state);
    QFETCH(QString, answer);
    QFETCH(int, state_after);
    QFETCH(QStringList, expected);

    bw_connect* connection = local ? personal_database() : server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    if (!local)
    {
        // A guest's log-off needs no request, so no server is asked.
        log_on(connection, 5);
        // The dock is told about a super user so that the users page is offered and can be shown.
        // The changes to the user type and the state below are not announced, so the dock stays on
        // that page.
        emit connection->connection_update();
        dock->combo_change(QStringLiteral("page_users"));
        connection->user_type = 0;
        connection->state = static_cast<e_cs_state>(state);
    }
    // Puts a text in the message box beforehand, so it can be seen afterwards whether the button
    // press took it away.
    dock->display_message(QStringLiteral("an earlier message"));
    take_calls();

    QString question;
    if (!answer.isEmpty())
    {
        // Has to be set up before the button is pressed. The question is modal and holds up the
        // call below until it is answered, and the timer fires inside the event loop that runs
        // meanwhile. Answering also ends the wait, so the variables it refers to are still alive.
        QTimer::singleShot(0, this, [&question, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            question = box->text();
            box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        });
    }
    // Calls the slot by its name. The result is false if there is no such slot with one bool, so a
    // renamed slot fails the test here.
    QVERIFY(QMetaObject::invokeMethod(dock.get(), "connection_button_press", Q_ARG(bool, false)));

    QCOMPARE(static_cast<int>(connection->state), state_after);
    QStringList seen;
    for (const QString& call : take_calls())
        if (call.contains(QLatin1String("check_for_save")) || call.endsWith(QLatin1String(".clear_page")))
            seen << call;
    // After a log-off the dock can clear its pages once more when the connection reports its new
    // state. Only the first eight entries, one question and seven clears, are compared.
    if (answer == QLatin1String("Yes"))
        seen = seen.mid(0, expected.size());
    QCOMPARE(seen, expected);
    if (!answer.isEmpty())
    {
        QCOMPARE(question, QStringLiteral("Alpha - ")
                               + bw_tag_record(specification).get_tag(QStringLiteral("dock_disconnect_question")));
        // The earlier message goes for either answer, Yes or No.
        QVERIFY(!dock->message_box->isVisible());
    }
    else
    {
        // Where no question is asked, the press leaves the message alone.
        QVERIFY(dock->message_box->isVisible());
    }
}

void tst_bw_dock::disconnect_question_shows_the_connection_name_plain()
{
    // The name is the user's, from the configuration file.
    const QString name = QStringLiteral("<a href='http://127.0.0.1/'>Alpha</a>");
    bw_connect* connection = server(name, QStringLiteral("id-a"));
    auto dock = dock_on({connection});
    log_on(connection, 5);
    emit connection->connection_update();
    // As in connect_button, the type is changed without an update, so the dock still treats the
    // connection as logged on.
    connection->user_type = 0;

    // Starts with a value other than the one expected, so the comparison fails if the question
    // never appeared and nothing was written here.
    Qt::TextFormat format = Qt::AutoText;
    QString question;
    QTimer::singleShot(0, this, [&format, &question] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat();
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(QMetaObject::invokeMethod(dock.get(), "connection_button_press", Q_ARG(bool, false)));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(question, name + QStringLiteral(" - ")
                           + bw_tag_record(specification).get_tag(QStringLiteral("dock_disconnect_question")));
    // The answer was No, so the connection is still in state 8, connected, as log_on left it.
    QCOMPARE(static_cast<int>(connection->state), 8);
}

void tst_bw_dock::close_waits_for_changes_just_sent()
{
    bw_connect* connection = server(QStringLiteral("Alpha"), QStringLiteral("id-a"));
    stand_in_factory pages;
    // Built directly because dock_on makes a plain bw_dock, whose retry would slow the test down.
    auto dock = std::make_unique<quick_dock>(QStringLiteral("View"), nullptr, specification,
                                             QList<bw_connect*>{connection}, QString(), QString(), &pages);
    log_on(connection, 5);
    emit connection->connection_update();
    dock->combo_change(QStringLiteral("page_user_groups"));
    dock->show();
    QSignalSpy closed(dock.get(), &bw_dock::bw_dock_closed);

    saving_pages << QStringLiteral("user_groups");
    // close returns false when the window refuses it. The user groups page said that changes were
    // just sent, so the dock stays open and does not yet report itself closed.
    QVERIFY(!dock->close());
    QVERIFY(dock->isVisible());
    QCOMPARE(closed.count(), 0);

    // The retry asks again; with nothing more to send the dock closes.
    saving_pages.clear();
    take_calls();
    // This keeps the event loop running until the value is reached or the time is up. The retry
    // comes by itself; the test does not call close again.
    QTRY_COMPARE(closed.count(), 1);
    // The signal carries the dock itself, so a receiver that holds several knows which of them was
    // closed.
    QCOMPARE(closed.first().first().value<bw_dock*>(), static_cast<bw_dock*>(dock.get()));
    // The page must have been asked again on the retry. A dock that simply closed after the wait
    // would lose changes made in the meantime.
    QVERIFY(take_calls().contains(QStringLiteral("user_groups.check_for_save(true)")));
    QVERIFY(!dock->isVisible());
}

void tst_bw_dock::picture_of_a_dock_on_the_personal_database()
{
    bw_connect* local = personal_database();
    bw_connect* other = server(QStringLiteral("Exam Server"), QStringLiteral("id-a"));
    bw_page_factory plain;
    auto dock = dock_on({local, other}, QStringLiteral("local_id"), QString(), QString(), &plain);
    dock->resize(900, 560);
    dock->show();
    // Waits until the window system has really shown the window, so that sizes and layout are
    // settled before the picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(dock.get()));

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test_pictures");
    // mkpath also succeeds when the folder is already there, so the test can be run again and
    // replaces the old picture.
    QVERIFY(QDir().mkpath(folder));
    const QPixmap picture = dock->grab();
    // The picture is not compared with another one. The test fails only if it cannot be taken or
    // saved; judging how it looks is left to a person.
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(folder + QStringLiteral("/dock_personal_database.png")));
}

// Makes the main function, with a QApplication since widgets are used. The moc file has to be
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_bw_dock)
#include "tst_bw_dock.moc"
