// The main window in this process: menus and their routing, files read at
// start, connections and docks, orphan folders and the quit sequence. Each
// case builds its own window over a program folder of its own (free ports,
// the installed specification and cipher table) and the test's private home.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

#include "bw4editor.h"
#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_help.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_quit_progress.h"
#include "bw_client.h"
#include "bw_link_log.h"
#include "bw_link_secret.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "bw_tag_record.h"
#include "bw_test_server.h"
#include "main_window_fixture.h"

namespace
{
// What the stand-ins below were asked to do.
QStringList calls;
// Cleared when answer_question arms its timer and set when that timer fires, which takes a running
// event loop. first_run_question calls ask_about_editing directly, so a true value right after the
// call means a modal loop ran inside it.
bool question_asked = false;

// Takes the place of a real text editor in the focus chain. The override keeps the command from
// editing anything and appends "edit:" plus the letter to calls, so a case can compare the whole
// list and also notice a command that was delivered twice.
class recording_edit : public bw_edit
{
public:
    explicit recording_edit(QWidget* parent) : bw_edit(parent, QString(), QString()) {}
    void edit_command(QString command) override { calls.append(QStringLiteral("edit:") + command); }
};

// The log view receives its menu commands through edit_call instead of edit_command. The different
// prefix "log:" lets edit_routing_chain tell which of the two entry points the main window used.
class recording_log_view : public bw_log_view
{
public:
    explicit recording_log_view(QWidget* parent) : bw_log_view(parent, QString(), 0) {}
    void edit_call(QString action) override { calls.append(QStringLiteral("log:") + action); }
};

// Wraps any of the page classes. The extra types are the constructor arguments that follow the
// parent and the first string: recording_page<bw_page_users, QString> calls page(parent,
// QString(), more), while bw_page_database is used with none.
template <class page, class... extra>
class recording_page : public page
{
public:
    recording_page(QWidget* parent, const char* name, extra... more) : page(parent, QString(), more...)
    {
        // The name is set after the base constructor has run, so it holds whatever the page class
        // chose for itself. The save routing goes by this name: the same class named "Page_users"
        // is expected to be left alone. The this-> is needed because the base class depends on a
        // template parameter.
        this->setObjectName(QLatin1String(name));
    }
    bool check_for_save(bool ask) override
    {
        // The ask flag is kept in the record, so the expected "page_users:save" also states that
        // the menu entry saves without asking. False is returned in either case and nothing is
        // stored.
        calls.append(this->objectName() + (ask ? QStringLiteral(":ask") : QStringLiteral(":save")));
        return false;
    }
};

// A chain of plain widgets under root, depth levels deep; returns the deepest,
// which can take the focus.
QWidget* chain_below(QWidget* root, int depth)
{
    // With depth 3 the result is root, three plain widgets and the button, so a walk up from the
    // button meets root as its fifth widget. With depth 0 the button hangs directly in root. Each
    // widget is owned by the one above it, so deleting root frees the whole chain.
    QWidget* widget = root;
    for (int n = 0; n < depth; ++n) {
        auto* child = new QWidget(widget);
        new QVBoxLayout(child);
        // A parent without a layout still owns the child; it is just not arranged. Calling
        // addWidget without this test would go through a null pointer.
        if (widget->layout())
            widget->layout()->addWidget(child);
        widget = child;
    }
    auto* button = new QPushButton(QStringLiteral("focus"), widget);
    // The policy is set here and not left to the style's own choice for buttons, because
    // focus_in_window waits until exactly this button is the focus widget.
    button->setFocusPolicy(Qt::StrongFocus);
    if (widget->layout())
        widget->layout()->addWidget(button);
    return button;
}

// Shows the window a chain hangs in, makes it the active one and gives the
// chain's button the focus.
void focus_in_window(QWidget& top, QWidget* focus)
{
    // The order matters: QApplication::focusWidget reports a widget of the active window, so the
    // window has to be shown and active before setFocus can show any effect. A failing check in
    // here returns from this helper alone, which is why callers ask QTest::currentTestFailed
    // afterwards.
    top.show();
    QApplication::setActiveWindow(&top);
    QVERIFY(QTest::qWaitForWindowActive(&top));
    focus->setFocus();
    // Focus can arrive with a later event, so the comparison is repeated while events are
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), focus);
}

QAction* action_at(QMainWindow* window, int menu, int position)
{
    // Menu and position count from 0 and separators count as positions, so "save" in the file menu
    // is (0, 3) although it is the third entry with a text. An index past the end, or a title
    // without a menu, gives null; negative indexes are not handled.
    const QList<QAction*> menus = window->menuBar()->actions();
    if (menu >= menus.size() || !menus.at(menu)->menu())
        return nullptr;
    const QList<QAction*> actions = menus.at(menu)->menu()->actions();
    return position < actions.size() ? actions.at(position) : nullptr;
}

QAction* action_named(QMainWindow* window, const QString& text)
{
    // Searches the menus from left to right and top to bottom and returns the first exact match of
    // the text. A null result is an ordinary answer here: log_file_entry turns it into the
    // statement that the entry is not shown.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}

QString connection_record(const QString& name, const QString& user, const QString& extra = QString())
{
    // The id is derived from the name, so a record named "server" is found under "cnid-server".
    // Other cases replace whole elements of this text, such as the port, auto_log_on, the password
    // and remember_password, so a change in their spelling here would make those replacements find
    // nothing.
    return QStringLiteral("<connection_name>") + name + QStringLiteral("</connection_name><connection_id>cnid-") +
           name + QStringLiteral("</connection_id><address>127.0.0.1</address><port>9</port><username>") + user +
           QStringLiteral("</username><password>secret</password><remember_password>0</remember_password>"
                          "<auto_log_on>1</auto_log_on>") +
           extra;
}

// A connection list of the one record.
QString one_connection(const QString& record)
{
    // The line breaks follow the form that the quit case expects the window to write back: one
    // after the opening tag and one after each connection.
    return QStringLiteral("<db_connections>\n<connection>") + record + QStringLiteral("</connection>\n</db_connections>");
}

QString uuid_folder()
{
    // Makes a name of the form that the cleaning of orphan folders accepts, "db-" and a UUID
    // without braces. A new UUID on each call keeps the folders of one case apart; "db-not-a-uuid"
    // is the counterexample in orphan_folders.
    return QStringLiteral("db-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool make_file(const QString& path)
{
    // Creates the parent folders first, so a path such as "bwcontent/v1/c.bwef" works in an empty
    // folder. An existing file is cut to the single byte "x". The file is closed when the function
    // returns, so the window finds it complete.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("x");
    return true;
}

// Records the text of each message box as it is shown.
class shown_boxes : public QObject
{
public:
    // In the order of showing. A box that is hidden and shown again is entered a second time, so a
    // case that wants the first message takes the first entry.
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application object, the filter sees the events of every widget in the
        // main thread and therefore needs no pointer to a box that the window creates itself. The
        // event is passed on by the base class, so the box still opens as usual.
        if (event->type() == QEvent::Show)
        {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                texts.append(box->text());
        }
        return QObject::eventFilter(watched, event);
    }
};

// Answers the next modal question box with the given button.
void answer_question(QMessageBox::StandardButton button)
{
    // Has to be called before the code that opens the box, since that code does not return until
    // the box is answered. The zero timer then fires in the box's own event loop, where the box is
    // the active modal widget. If the box does not offer the button asked for, nothing is clicked.
    question_asked = false;
    QTimer::singleShot(0, [button] {
        question_asked = true;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            if (QAbstractButton* choice = box->button(button))
                choice->click();
    });
}
}

// QTest runs the private slots in the order of their declaration and calls init and cleanup around
// each data row, so each row starts from freshly written files and without a window. Slots ending
// in _data only fill the table for the slot of the same name.
class tst_main_window : public QObject
{
    Q_OBJECT

private:
    // Declared before the window so that it is destroyed after it: the folders and ports it
    // describes have to outlast the window that works on them.
    main_window_fixture fixture;
    // Empty between cases. A case that needs two windows one after the other resets it by itself,
    // because open_window builds the new window before the old one is let go.
    std::unique_ptr<bw4editor> window;
    // The specification as installed, used for looking up expected texts and as the master copy.
    // Cases that need a changed specification alter a copy or the file; init writes this text back
    // before the next row.
    bw_tag_record spec;
    // The handler that QTest itself had in place. It is put back after each case, so a handler
    // installed while a window was alive does not stay in force for the next one.
    QtMessageHandler test_handler = nullptr;

    // The base configuration: no first-run question, no update check.
    static QString quiet(const QString& more = QString())
    {
        return QStringLiteral("<not_first_run>1</not_first_run><do_not_check_for_updates>1</do_not_check_for_updates>") +
               more;
    }

    // Builds a window; started waits for the start-up actions to have run.
    void open_window(const QString& configuration, bool started = true)
    {
        // The configuration has to be on disk before the constructor runs, because the window
        // reads it there: cases that pass false find its docks and connections already built.
        fixture.write_configuration(configuration);
        // The last argument is the screen area the window is to place itself in. It is fixed, so
        // the positions expected in window_kept_on_a_screen do not depend on the machine's real
        // screen.
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1280, 1024)));
        if (!started)
            return;
        // Showing the window sets the start-up actions going, and the existence of local_server is
        // taken as the sign that they are through. Callers that pass false can look at the state
        // before that and call show themselves later.
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
    }

    QString strings(const QString& key) const
    {
        // A lookup in two steps: the block main_app_strings is cut out first and the key is then
        // read inside it. A dotted key such as "send_feedback.label" reaches one level deeper.
        return bw_tag_record(spec.get_tag(QStringLiteral("main_app_strings"))).get_tag(key);
    }

    QString page_on_show(bw_dock* dock) const
    {
        // Identifies a page by its object name. A dock that has no page stack yet, or an empty
        // one, gives an empty string, so a comparison fails with a readable difference instead of
        // a crash.
        return dock->page_stack && dock->page_stack->currentWidget()
                   ? dock->page_stack->currentWidget()->objectName()
                   : QString();
    }

    // The editor's log, which the log writer fills only when it exists.
    QString log_path() const { return fixture.data_folder() + QStringLiteral("logs/editor.log"); }

    QString log_text() const
    {
        // Reads the whole file anew on each call, as the polling checks need. A file that cannot
        // be opened counts as an empty log, so a check that is repeated simply goes on waiting.
        QFile file(log_path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // Qt returns the current handler only when another is installed, so the default is put in
        // for a moment and the old one goes straight back.
        test_handler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(test_handler);
        QVERIFY(fixture.make_program_folder(false));
        // This folder is a setting of the class and not of one record, so it holds for the whole
        // process. cleanupTestCase sets it back to an empty path.
        bw_tag_record::set_program_folder(fixture.program_folder());
        spec.data = fixture.installed_specification();
        // The expected menu texts, warnings and titles come from this text. Without it,
        // comparisons could hold because both sides are empty.
        QVERIFY(!spec.is_empty());
    }

    void init()
    {
        // Records left by the previous row would be counted in the next comparison, which looks at
        // the whole list.
        calls.clear();
        fixture.clear_data_folder();
        // Written before every row because specification_forms deletes the plain file and other
        // cases write a changed text. The ports file is renewed for the same reason:
        // failed_start_saves_nothing removes it and the ports cases fill it with values that
        // cannot be used.
        fixture.write_specification(spec.data);
        fixture.write_ports(QStringLiteral("<local_server_port>") + QString::number(fixture.server_port) +
                            QStringLiteral("</local_server_port><local_preview_port>") +
                            QString::number(fixture.preview_port) + QStringLiteral("</local_preview_port>"));
    }

    void cleanup()
    {
        // Deleting the window before its timers run keeps a scheduled quit
        // from reaching this process's event loop.
        window.reset();
        // Restored after the window is gone, so that nothing the window does while it is being
        // destroyed can change it again.
        qInstallMessageHandler(test_handler);
        // Removed whole and made again empty, so that folders left by one case are not found by
        // the next window's cleaning.
        QDir(fixture.database_folder()).removeRecursively();
        QDir().mkpath(fixture.database_folder());
    }

    void cleanupTestCase() { bw_tag_record::set_program_folder(QString()); }

    // ------------------------------------------------------------------ menus

    void menus_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QKeySequence>>("keys");

        // Most labels are read from the section main_app_strings, while the edit labels stand at
        // the top level of the specification as "ob_edit.cut" and the like. The two helpers keep
        // these sources apart.
        auto section = [this](const char* key) { return strings(QLatin1String(key)); };
        auto top = [this](const char* key) { return spec.get_tag(QLatin1String(key)); };
        const QList<QKeySequence> none;
        // The expected keys are derived from Qt's own list for the platform. With Delete and
        // Ctrl+D in that list, Ctrl+D is taken out and Backspace added, which leaves Delete,
        // Backspace. Ctrl+D belongs to "duplicate": a key shared by two enabled actions is
        // ambiguous in Qt and triggers neither.
        QList<QKeySequence> delete_keys = QKeySequence::keyBindings(QKeySequence::Delete);
        delete_keys.removeAll(QKeySequence(QStringLiteral("Ctrl+D")));
        delete_keys.append(QKeySequence(Qt::Key_Backspace));

        // The positions skip the separators: in the file menu 1 and 4 are lines, so the four
        // entries stand at 0, 2, 3 and 5.
        QTest::newRow("connections") << 0 << 0 << section("connections_menu_label") << none;
        QTest::newRow("new view") << 0 << 2 << section("new_view_menu_label") << none;
        QTest::newRow("save") << 0 << 3 << section("save_menu_label") << QKeySequence::keyBindings(QKeySequence::Save);
        QTest::newRow("quit") << 0 << 5 << section("quit_menu_label_windows")
                              << QKeySequence::keyBindings(QKeySequence::Quit);
        QTest::newRow("cut") << 1 << 0 << top("ob_edit.cut") << QKeySequence::keyBindings(QKeySequence::Cut);
        QTest::newRow("copy") << 1 << 1 << top("ob_edit.copy") << QKeySequence::keyBindings(QKeySequence::Copy);
        QTest::newRow("paste") << 1 << 2 << top("ob_edit.paste") << QKeySequence::keyBindings(QKeySequence::Paste);
        QTest::newRow("duplicate") << 1 << 3 << top("ob_edit.duplicate")
                                   << QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+D"))};
        QTest::newRow("delete, then backspace") << 1 << 4 << top("ob_edit.delete") << delete_keys;
        QTest::newRow("select all") << 1 << 6 << top("ob_edit.select_all")
                                    << QKeySequence::keyBindings(QKeySequence::SelectAll);
        QTest::newRow("help on this: F1, then Ctrl+H")
            << 2 << 0 << section("help_on_this")
            << QList<QKeySequence>{QKeySequence(Qt::Key_F1), QKeySequence(QStringLiteral("Ctrl+H"))};
        QTest::newRow("help contents") << 2 << 1 << section("help_contents") << none;
        QTest::newRow("help search") << 2 << 2 << section("help_search") << none;
        QTest::newRow("feedback after one separator") << 2 << 4 << section("send_feedback.label") << none;
        QTest::newRow("web site") << 2 << 5 << section("web_site.label") << none;
    }

    void menus()
    {
        QFETCH(int, menu);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QList<QKeySequence>, keys);
        // The window is not shown, because the menus are complete once the constructor has
        // returned.
        open_window(quiet(), false);

        const QList<QAction*> titles = window->menuBar()->actions();
        QCOMPARE(titles.size(), 3);
        QCOMPARE(titles.at(0)->text(), strings(QStringLiteral("file_menu_label")));
        QCOMPARE(titles.at(1)->text(), spec.get_tag(QStringLiteral("ob_edit.button")));
        QCOMPARE(titles.at(2)->text(), strings(QStringLiteral("help_menu_label")));
        // An empty expected text would match an action without a text, so a key that gives nothing
        // in the specification fails here with a clear cause.
        QVERIFY(!text.isEmpty());

        QAction* action = action_at(window.get(), menu, position);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // The order is compared too. It counts for what the menu displays, since Qt shows the
        // first shortcut of the list next to the entry.
        QCOMPARE(action->shortcuts(), keys);

        // Separators: file after connections and after save; edit before
        // select all; help after search; nothing else.
        for (auto place : {std::make_pair(0, 1), std::make_pair(0, 4), std::make_pair(1, 5), std::make_pair(2, 3)})
            QVERIFY(action_at(window.get(), place.first, place.second)->isSeparator());
        // Entries and separators together: 4 + 2 in the file menu, 6 + 1 in the edit menu and 5 +
        // 1 in the help menu. An entry added at the end of a menu would pass the checks by
        // position and is caught here.
        QCOMPARE(window->menuBar()->actions().at(0)->menu()->actions().size(), 6);
        QCOMPARE(window->menuBar()->actions().at(1)->menu()->actions().size(), 7);
        QCOMPARE(window->menuBar()->actions().at(2)->menu()->actions().size(), 6);
    }

    void connections_entry_waits_for_start_up()
    {
        // The layout saved in this configuration holds one dock besides the base dock, last used
        // with cnid-server. The window therefore starts with two docks, one on the personal
        // database and one on a server, which need different button states later.
        open_window(quiet(QStringLiteral("<db_connections>\n<connection>") +
                          connection_record(QStringLiteral("server"), QStringLiteral("u")) +
                          QStringLiteral("</connection>\n</db_connections><all_docks><base_dock_last_connection>"
                                         "local_id</base_dock_last_connection>\n<bw_dock><docked>1</docked>\n"
                                         "<last_connection>cnid-server</last_connection>\n<dock_display>\n\n"
                                         "</dock_display>\n</bw_dock></all_docks>")),
                    false);
        QAction* entry = action_at(window.get(), 0, 0);
        // On macOS Qt moves an action with this role into the application menu as its settings
        // entry; elsewhere it stays where it was added.
        QCOMPARE(entry->menuRole(), QAction::PreferencesRole);
        QVERIFY(!entry->isEnabled());
        QCOMPARE(window->docks.size(), 2);
        for (bw_dock* dock : window->docks)
            QVERIFY(!dock->connect_button->isEnabled());
        // The same window is carried on from the state before the start-up to the one after it, so
        // the two halves of the case differ in nothing else.
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        QVERIFY(entry->isEnabled());
        // Each connect button follows its connection: the personal database's
        // never connects, a disconnected server's can.
        QVERIFY(!window->docks.at(0)->connect_button->isEnabled());
        QVERIFY(window->docks.at(1)->connect_button->isEnabled());
    }

    void new_view_waits_for_start_up()
    {
        open_window(quiet(one_connection(connection_record(QStringLiteral("server"), QStringLiteral("u")))),
                    false);
        bw_connect* server = window->connections.last();
        // The connection itself already allows its button. That the dock buttons are disabled
        // below must therefore come from the window still starting, and not from the state of the
        // connection.
        QVERIFY(server->button_enabled);
        // A view made while the single-instance check runs, on the server
        // connection, and a state report of that connection.
        action_at(window.get(), 0, 2)->trigger();
        QCOMPARE(window->docks.size(), 2);
        bw_dock* view = window->docks.at(1);
        // The combo box lists the connections in the window's own order, so the index in
        // window->connections can be used as the row.
        view->connection_combo->setCurrentIndex(window->connections.indexOf(server));
        QCOMPARE(view->connection_id, QStringLiteral("cnid-server"));
        window->docks.first()->connection_combo->setCurrentIndex(window->connections.indexOf(server));
        // A state report normally makes the docks take over the connection's button state. It is
        // sent by hand here to show that it does not enable a button ahead of time.
        emit server->connection_update();
        for (bw_dock* dock : window->docks)
            QVERIFY(!dock->connect_button->isEnabled());

        window->show();
        // The same docks are checked again with no further report from the server: the end of the
        // start-up alone has to enable their buttons.
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        for (bw_dock* dock : window->docks)
            QVERIFY(dock->connect_button->isEnabled());
    }

    void log_file_entry_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("shown");
        // The marker "(s)" counts at the very end of the user name; the third row has the same
        // three characters in the middle and is treated as an ordinary name.
        QTest::newRow("ordinary user name") << QStringLiteral("anne") << false;
        QTest::newRow("user name ending in (s)") << QStringLiteral("anne(s)") << true;
        QTest::newRow("(s) inside the name only") << QStringLiteral("an(s)ne") << false;
    }

    void log_file_entry()
    {
        QFETCH(QString, username);
        QFETCH(bool, shown);
        open_window(quiet(one_connection(connection_record(QStringLiteral("server"), username))),
                    false);
        // The shown and the hidden case are decided by the configured connections alone, so the
        // window does not have to be started for this.
        QCOMPARE(bool(action_named(window.get(), QStringLiteral("Show Log File"))), shown);
        QAction* feedback = action_named(window.get(), strings(QStringLiteral("send_feedback.label")));
        QVERIFY(feedback);
        const QList<QAction*> help = window->menuBar()->actions().at(2)->menu()->actions();
        // The log file entry and a separator push the feedback entry down by two places, from 4 to
        // 6. The separator is then the entry just before it, at 5.
        QCOMPARE(help.indexOf(feedback), shown ? 6 : 4);
        if (shown)
            QVERIFY(help.at(5)->isSeparator());
    }

    // ---------------------------------------------------------- edit routing

    void edit_routing_data()
    {
        // Position 5 is the separator before "select all" and has no command. The letters are what
        // edit_command receives; "delete" is sent as "r" and not as "d", which means "duplicate".
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("letter");
        QTest::newRow("cut") << 0 << QStringLiteral("x");
        QTest::newRow("copy") << 1 << QStringLiteral("c");
        QTest::newRow("paste") << 2 << QStringLiteral("v");
        QTest::newRow("duplicate") << 3 << QStringLiteral("d");
        QTest::newRow("delete") << 4 << QStringLiteral("r");
        QTest::newRow("select all") << 6 << QStringLiteral("a");
    }

    void edit_routing()
    {
        QFETCH(int, position);
        QFETCH(QString, letter);
        open_window(quiet());

        // The editor lives in a top-level window of its own, outside the main window. The command
        // can reach it only if the main window starts from the application's focus widget rather
        // than from its own children.
        QWidget top;
        new QVBoxLayout(&top);
        auto* editor = new recording_edit(&top);
        new QVBoxLayout(editor);
        QWidget* focus = chain_below(editor, 3);
        focus_in_window(top, focus);
        // The checks inside focus_in_window end that helper and not this slot, so without this
        // test the case would go on with the focus in the wrong place and report a misleading
        // second failure.
        if (QTest::currentTestFailed())
            return;

        // Triggering the action in code bypasses the shortcut handling, which edit_shortcuts
        // covers separately. Comparing the whole list also shows that the command arrived exactly
        // once.
        action_at(window.get(), 1, position)->trigger();
        QCOMPARE(calls, QStringList{QStringLiteral("edit:") + letter});
    }

    void edit_routing_chain_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("expected");
        // The walk counts the focus widget as the first. With depth 13 the holder is widget 13 + 2
        // = 15 and is still reached; with depth 14 it is the 16th and is not.
        QTest::newRow("editor 15 widgets up is found")
            << QStringLiteral("editor") << 13 << QStringList{QStringLiteral("edit:c")};
        QTest::newRow("editor 16 widgets up is not") << QStringLiteral("editor") << 14 << QStringList();
        QTest::newRow("log view takes edit_call")
            << QStringLiteral("log view") << 2 << QStringList{QStringLiteral("log:c")};
        // A widget that merely bears the name edit_class is no target. The walk has to go past it
        // and find the real editor further up.
        QTest::newRow("a plain edit_class is passed over")
            << QStringLiteral("plain edit_class under editor") << 2 << QStringList{QStringLiteral("edit:c")};
        QTest::newRow("no editor at all") << QStringLiteral("none") << 2 << QStringList();
    }

    void edit_routing_chain()
    {
        QFETCH(QString, holder);
        QFETCH(int, depth);
        QFETCH(QStringList, expected);
        open_window(quiet());

        // The focus widget is a button depth levels below the holder, so the
        // holder is the (depth + 2)th widget of the chain.
        QWidget top;
        new QVBoxLayout(&top);
        QWidget* root = &top;
        if (holder == QLatin1String("editor")) {
            root = new recording_edit(&top);
        } else if (holder == QLatin1String("log view")) {
            root = new recording_log_view(&top);
        } else if (holder == QLatin1String("plain edit_class under editor")) {
            // Two widgets deep on purpose: the outer one is a real editor that can take commands,
            // the inner one only carries the name. The chain hangs in the inner one, so the walk
            // meets the name first.
            auto* editor = new recording_edit(&top);
            root = new QWidget(editor);
            root->setObjectName(QStringLiteral("edit_class"));
        }
        new QVBoxLayout(root);
        QWidget* focus = chain_below(root, depth);
        focus_in_window(top, focus);
        if (QTest::currentTestFailed())
            return;

        action_at(window.get(), 1, 1)->trigger();
        QCOMPARE(calls, expected);
    }

    // The platforms' Delete lists as Qt gives them: X11's holds Ctrl+D.
    void delete_keys_leave_duplicate_alone_data()
    {
        // The platform's list is a parameter of the function under test, so the lists of all three
        // systems can be tried on whichever one the test runs.
        QTest::addColumn<QList<QKeySequence>>("platform");
        QTest::addColumn<QList<QKeySequence>>("expected");
        const QKeySequence del(Qt::Key_Delete);
        const QKeySequence backspace(Qt::Key_Backspace);
        QTest::newRow("X11") << QList<QKeySequence>{del, QKeySequence(QStringLiteral("Ctrl+D"))}
                             << QList<QKeySequence>{del, backspace};
        QTest::newRow("Windows") << QList<QKeySequence>{del} << QList<QKeySequence>{del, backspace};
        // Meta+D is another key combination than Ctrl+D and does not clash with "duplicate", so it
        // stays, and in its place. Backspace goes to the end of the list each time.
        QTest::newRow("macOS") << QList<QKeySequence>{del, QKeySequence(QStringLiteral("Meta+D"))}
                               << QList<QKeySequence>{del, QKeySequence(QStringLiteral("Meta+D")), backspace};
        QTest::newRow("none") << QList<QKeySequence>{} << QList<QKeySequence>{backspace};
    }

    void delete_keys_leave_duplicate_alone()
    {
        QFETCH(QList<QKeySequence>, platform);
        QFETCH(QList<QKeySequence>, expected);
        const QList<QKeySequence> keys = bw4editor::delete_menu_keys(platform);
        QCOMPARE(keys, expected);
        // The rule behind the rows, checked on its own: whatever the platform offers, the two menu
        // entries never share a key.
        QVERIFY(!keys.contains(bw4editor::duplicate_menu_key()));
        QCOMPARE(bw4editor::duplicate_menu_key(), QKeySequence(QStringLiteral("Ctrl+D")));
    }

    void edit_shortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("letter");
        QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << QStringLiteral("r");
        QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace) << QStringLiteral("r");
        QTest::newRow("Ctrl+D") << QKeySequence(QStringLiteral("Ctrl+D")) << QStringLiteral("d");
        QTest::newRow("Ctrl+C") << QKeySequence(QStringLiteral("Ctrl+C")) << QStringLiteral("c");
    }

    void edit_shortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, letter);
        open_window(quiet());
        // Created without a parent because setCentralWidget hands the ownership to the main
        // window. The editor has to be inside that window here, since menu shortcuts work by
        // default only within the active window they belong to.
        auto* editor = new recording_edit(nullptr);
        new QVBoxLayout(editor);
        QWidget* focus = chain_below(editor, 1);
        window->setCentralWidget(editor);
        // On X11 (run on a bare Xvfb, without a window manager) the window
        // takes the input focus only when asked.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);

        // Sends real key events to the focused button, so Qt's shortcut matching decides which
        // action fires. An ambiguous key would leave calls empty and fail the comparison.
        QTest::keySequence(focus, keys);
        QCOMPARE(calls, QStringList{QStringLiteral("edit:") + letter});
    }

    // ---------------------------------------------------------- save routing

    void save_routing_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("expected");
        const QStringList pages = {QStringLiteral("page_database"), QStringLiteral("page_users"),
                                   QStringLiteral("page_user_groups"), QStringLiteral("page_accounts"),
                                   QStringLiteral("page_content")};
        // One row for each page class that can be saved. The expected ":save" stands for a call
        // with ask = false.
        for (const QString& page : pages)
            QTest::newRow(qPrintable(page)) << page << 2 << QStringList{page + QStringLiteral(":save")};
        // The limit is the same as in the edit routing: depth 13 makes the page the 15th widget
        // from the focus, depth 14 the 16th.
        QTest::newRow("page 15 widgets up is found")
            << QStringLiteral("page_users") << 13 << QStringList{QStringLiteral("page_users:save")};
        // The next two kinds of row expect silence for other reasons. A widget named page_me ends
        // the search although page_users lies above it, unlike the plain edit_class that the edit
        // routing passes over; and "Page_users" differs from the known name in one capital letter.
        QTest::newRow("page 16 widgets up is not") << QStringLiteral("page_users") << 14 << QStringList();
        QTest::newRow("another page_ widget in between stops the walk")
            << QStringLiteral("page_me inside page_users") << 2 << QStringList();
        QTest::newRow("letter case counts") << QStringLiteral("Page_users") << 2 << QStringList();
    }

    void save_routing()
    {
        QFETCH(QString, page);
        QFETCH(int, depth);
        QFETCH(QStringList, expected);
        open_window(quiet());

        QWidget top;
        new QVBoxLayout(&top);
        QWidget* root = nullptr;
        if (page == QLatin1String("page_database"))
            root = new recording_page<bw_page_database>(&top, "page_database");
        else if (page == QLatin1String("page_users") || page == QLatin1String("Page_users"))
            root = new recording_page<bw_page_users, QString>(&top, qPrintable(page), QString());
        else if (page == QLatin1String("page_user_groups"))
            root = new recording_page<bw_page_user_groups, QString>(&top, "page_user_groups", QString());
        else if (page == QLatin1String("page_accounts"))
            root = new recording_page<bw_page_accounts, QString>(&top, "page_accounts", QString());
        else if (page == QLatin1String("page_content"))
            root = new recording_page<bw_page_content, QString>(&top, "page_content", QString());
        else {
            // This branch belongs to "page_me inside page_users": a page that could be saved on
            // the outside and a plain widget named page_me inside it, from which the chain starts.
            auto* users = new recording_page<bw_page_users, QString>(&top, "page_users", QString());
            root = new QWidget(users);
            root->setObjectName(QStringLiteral("page_me"));
        }
        // A page class may bring a layout of its own, and a widget can have only one, so a layout
        // is added just where there is none.
        if (!root->layout())
            new QVBoxLayout(root);
        QWidget* focus = chain_below(root, depth);
        focus_in_window(top, focus);
        if (QTest::currentTestFailed())
            return;

        // The fourth position of the file menu is "save"; the separator at position 1 is counted.
        action_at(window.get(), 0, 3)->trigger();
        QCOMPARE(calls, expected);
    }

    // ------------------------------------------------------------ help menu

    void help_entries_with_two_docks()
    {
        open_window(quiet());
        action_at(window.get(), 0, 2)->trigger();   // new view, tabbed with the base dock
        QCOMPARE(window->docks.size(), 2);
        // Brings each dock up to date with its connection at once, so that its pages exist when
        // the check a few lines below asks for page_help.
        for (bw_dock* dock : window->docks)
            dock->get_connection_state();
        // The main window is made active because the second half of the case sends keys to it, and
        // window shortcuts need an active window.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        bw_dock* first = window->docks.at(0);
        bw_dock* second = window->docks.at(1);
        QVERIFY(first->page_help && second->page_help);

        action_at(window.get(), 2, 1)->trigger();   // contents: the first dock only
        QCOMPARE(page_on_show(first), QStringLiteral("page_help"));
        QCOMPARE(page_on_show(second), QStringLiteral("page_me"));

        // Sets the first dock back, so that its change to the help page in the next check can only
        // come from the search entry.
        first->combo_change(QStringLiteral("page_me"));
        action_at(window.get(), 2, 2)->trigger();   // search: every dock of the window
        QCOMPARE(page_on_show(first), QStringLiteral("page_help"));
        QCOMPARE(page_on_show(second), QStringLiteral("page_help"));

        first->combo_change(QStringLiteral("page_me"));
        second->combo_change(QStringLiteral("page_me"));
        // F1 and Ctrl+H both belong to "help on this" and are tried one after the other with a
        // reset in between. The second dock is checked once at the end, because neither key may
        // change it.
        QTest::keyClick(window.get(), Qt::Key_F1);
        QCOMPARE(page_on_show(first), QStringLiteral("page_help"));
        first->combo_change(QStringLiteral("page_me"));
        QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(page_on_show(first), QStringLiteral("page_help"));
        QCOMPARE(page_on_show(second), QStringLiteral("page_me"));
    }

    // -------------------------------------------------- docks and sizes

    void ten_dock_limit()
    {
        open_window(quiet());
        QAction* new_view = action_at(window.get(), 0, 2);
        // The base dock is already there, so nine more make ten. No message may be visible at that
        // point: the tenth dock is still allowed.
        for (int n = 1; n < 10; ++n)
            new_view->trigger();
        QCOMPARE(window->docks.size(), 10);
        QVERIFY(!window->message_box->isVisible());
        new_view->trigger();
        QCOMPARE(window->docks.size(), 10);
        QVERIFY(window->message_box->isVisible());
        QCOMPARE(window->message_box->label->text(), spec.get_tag(QStringLiteral("maximum_views_warning")));

        // Closing a dock takes it off the list immediately, and a new one can follow. The limit
        // thus counts the docks that are open and not the number of times a view was made.
        bw_dock* closing = window->docks.last();
        closing->close();
        QCOMPARE(window->docks.size(), 9);
        new_view->trigger();
        QCOMPARE(window->docks.size(), 10);
    }

    void minimum_sizes_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("window_size");
        QTest::addColumn<QSize>("dock_size");
        // Width and height are raised to a floor of 740 x 440 independently, and a dock gets 40
        // less in each direction. Asked for 800 x 100, the window takes 800 x 440 and the dock 760
        // x 400.
        QTest::newRow("smaller than the floor") << QSize(600, 400) << QSize(740, 440) << QSize(700, 400);
        QTest::newRow("larger than the floor") << QSize(900, 500) << QSize(900, 500) << QSize(860, 460);
        QTest::newRow("wider only") << QSize(800, 100) << QSize(800, 440) << QSize(760, 400);
    }

    void minimum_sizes()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, window_size);
        QFETCH(QSize, dock_size);
        open_window(quiet());
        // A second dock is opened first, so the loop below shows that the new minimum reaches the
        // added docks as well as the base dock.
        action_at(window.get(), 0, 2)->trigger();
        window->reset_size_minimum(asked);
        QCOMPARE(window->minimumSize(), window_size);
        for (bw_dock* dock : window->docks)
            QCOMPARE(dock->minimumSize(), dock_size);
    }

    void docks_restored_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("three") << 3 << 4;
        // The base dock always exists and comes on top of the saved ones: 3 + 1 = 4. Of twelve
        // saved docks ten are read, which gives 10 + 1 = 11.
        QTest::newRow("twelve: ten are read back") << 12 << 11;
    }

    void docks_restored()
    {
        QFETCH(int, saved);
        QFETCH(int, expected);
        QString layout = QStringLiteral("<base_dock_last_connection>local_id</base_dock_last_connection>");
        // The saved docks differ in nothing, so the result depends on their number alone. The
        // empty lines inside dock_display stand for a dock without saved display settings.
        for (int n = 0; n < saved; ++n)
            layout += QStringLiteral("\n<bw_dock><docked>1</docked>\n<last_connection>local_id</last_connection>"
                                     "\n<dock_display>\n\n</dock_display>\n</bw_dock>");
        open_window(quiet(QStringLiteral("<all_docks>") + layout + QStringLiteral("</all_docks>")));
        QCOMPARE(window->docks.size(), expected);
        // The base dock at index 0 is left out, because a dock is not listed among the docks
        // tabbed with itself.
        for (bw_dock* dock : window->docks.mid(1))
            QCOMPARE(window->tabifiedDockWidgets(dock).contains(window->docks.first()), true);
        QVERIFY(window->docks.first()->titleBarWidget());
    }

    void floating_dock_kept_on_a_screen_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on the screen") << QPoint(100, 80) << true;
        QTest::newRow("far to the left") << QPoint(-5000, 80) << false;
        QTest::newRow("below every screen") << QPoint(100, 9000) << false;
    }

    void floating_dock_kept_on_a_screen()
    {
        QFETCH(QPoint, saved);
        QFETCH(bool, kept);
        // docked = 0 marks a floating dock, and only then do its size and position follow in the
        // record. quit_floating_dock_and_maximised_window checks that the window writes the same
        // order of elements.
        open_window(quiet(QStringLiteral("<all_docks><base_dock_last_connection>local_id</base_dock_last_connection>"
                                         "\n<bw_dock><docked>0</docked><height>300</height><width>400</width><x>") +
                          QString::number(saved.x()) + QStringLiteral("</x><y>") + QString::number(saved.y()) +
                          QStringLiteral("</y>\n<last_connection>local_id</last_connection>\n<dock_display>\n\n"
                                         "</dock_display>\n</bw_dock></all_docks>")));
        QCOMPARE(window->docks.size(), 2);
        bw_dock* dock = window->docks.at(1);
        QVERIFY(dock->isFloating());
        QCOMPARE(dock->objectName(), QStringLiteral("bw_dock"));
        if (kept) {
            QCOMPARE(dock->pos(), saved);
        } else {
            // A dock that was moved back need not lie wholly on the screen or at a particular
            // place; some part of it has to be within reach.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QVERIFY(screen.intersects(QRect(dock->pos(), dock->size())));
        }
    }

    void window_kept_on_a_screen_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QPoint>("position");
        const QRect screen(0, 0, 1280, 1024);
        // QRect::right and bottom are one less than left + width and top + height, so the screen
        // gives 1279 and 1023. The expected position is (1279 - 900) / 2 = 189 and (1023 - 700) /
        // 2 = 161, both rounded down.
        const QPoint centred((screen.right() - 900) / 2, (screen.bottom() - 700) / 2);
        QTest::newRow("on the screen") << QStringLiteral("<window_left>40</window_left><window_top>30</window_top>")
                                       << QPoint(40, 30);
        QTest::newRow("nothing saved: centred") << QString() << centred;
        // One coordinate out of range discards both: the saved top of 30 would fit, yet the window
        // is centred in both directions.
        QTest::newRow("a screen that is gone: centred")
            << QStringLiteral("<window_left>4000</window_left><window_top>30</window_top>") << centred;
    }

    void window_kept_on_a_screen()
    {
        QFETCH(QString, saved);
        QFETCH(QPoint, position);
        // Size and position are set by the constructor. Looking at them before show keeps a window
        // manager from having any say in the numbers.
        open_window(quiet(QStringLiteral("<window_width>900</window_width><window_height>700</window_height>") + saved),
                    false);
        QCOMPARE(window->size(), QSize(900, 700));
        QCOMPARE(window->pos(), position);
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
    }

    // ------------------------------------------------------------- files

    void ports_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<int>("expected_preview");
        QTest::addColumn<QString>("warning");
        const QString invalid = QStringLiteral("ports_invalid_warning");
        QTest::newRow("a valid port") << QStringLiteral("6001") << 6001 << QString();
        QTest::newRow("spaces around a valid port") << QStringLiteral(" 6002 ") << 6002 << QString();
        // An empty element is a wish for the default and gives no message. Text that is present
        // but no port number also leads to the default, 5858, but with a warning.
        QTest::newRow("empty element takes the default") << QString() << 5858 << QString();
        QTest::newRow("not a number") << QStringLiteral("abc") << 5858 << invalid;
        QTest::newRow("zero") << QStringLiteral("0") << 5858 << invalid;
        QTest::newRow("above 65535") << QStringLiteral("65536") << 5858 << invalid;
        QTest::newRow("negative") << QStringLiteral("-5") << 5858 << invalid;
        // "server" and -1 are placeholders that the test replaces with the fixture's server port,
        // which is chosen at run time. Both ports keep that equal value; the user is only told
        // about it.
        QTest::newRow("the server port again") << QStringLiteral("server") << -1 << QStringLiteral("same");
    }

    void ports()
    {
        QFETCH(QString, preview);
        QFETCH(int, expected_preview);
        QFETCH(QString, warning);
        if (preview == QLatin1String("server"))
            preview = QString::number(fixture.server_port);
        if (expected_preview < 0)
            expected_preview = fixture.server_port;
        fixture.write_ports(QStringLiteral("<local_server_port>") + QString::number(fixture.server_port) +
                            QStringLiteral("</local_server_port><local_preview_port>") + preview +
                            QStringLiteral("</local_preview_port>"));
        open_window(quiet(), false);

        // A bad preview port is no reason to stop: the window reports success and the server port
        // is untouched.
        QCOMPARE(window->exit_status, 0);
        QCOMPARE(window->specification.get_tag_int(QStringLiteral("local_server_port")), qint64(fixture.server_port));
        QCOMPARE(window->specification.get_tag_int(QStringLiteral("local_preview_port")), qint64(expected_preview));
        // The label may hold text while the box is hidden, so a message counts only when the box
        // is visible.
        const QString shown = window->message_box->isVisible() ? window->message_box->label->text() : QString();
        if (warning.isEmpty())
            QCOMPARE(shown, QString());
        else if (warning == QLatin1String("same"))
            QVERIFY(shown.startsWith(QStringLiteral("The local server port and local preview port are set to the same value.")));
        else
            QCOMPARE(shown, spec.get_tag(warning));
    }

    void invalid_server_port_falls_back()
    {
        fixture.write_ports(QStringLiteral("<local_server_port>70000</local_server_port><local_preview_port>") +
                            QString::number(fixture.preview_port) + QStringLiteral("</local_preview_port>"));
        // Not started: the default port may be in use on this machine.
        open_window(quiet(), false);
        // 70000 is above the highest port number, 65535, so the default server port 5857 replaces
        // it, with the same warning as for a bad preview port.
        QCOMPARE(window->specification.get_tag_int(QStringLiteral("local_server_port")), qint64(5857));
        QCOMPARE(window->message_box->label->text(), spec.get_tag(QStringLiteral("ports_invalid_warning")));
    }

    void specification_forms()
    {
        const QString program = fixture.program_folder() + QLatin1Char('/');
        // The plain file wins and replaces an older enciphered one.
        QFile::remove(program + QStringLiteral("specification.bwc"));
        // The one-byte file plays the older enciphered specification. If the window read it in
        // preference to the plain file, the title checked below would not come out right.
        QVERIFY(make_file(program + QStringLiteral("specification.bwc")));
        open_window(quiet(), false);
        QCOMPARE(window->windowTitle(), spec.get_tag(QStringLiteral("application_title")));
        // The first window is closed before its output is examined and before the second is built
        // from it.
        window.reset();
        bw_tag_record stored;
        QVERIFY(stored.read_text_file(program + QStringLiteral("specification.bwc")));
        bw_encrypt cipher;
        cipher.initialize();
        // The enciphered file has to give back the specification exactly, since it is all that the
        // second half of the case has to work from.
        QCOMPARE(cipher.decrypt_text(stored.data.toUtf8()), spec.data);

        // Without the plain file the editor works from the enciphered one.
        QVERIFY(QFile::remove(program + QStringLiteral("specification.txt")));
        open_window(quiet());
        QCOMPARE(window->exit_status, 0);
        QCOMPARE(window->specification.get_tag(QStringLiteral("application_title")),
                 spec.get_tag(QStringLiteral("application_title")));
    }

    void plain_configuration_twin()
    {
        // The mere presence of this file makes the window write a readable copy of its
        // configuration there; the "x" in it is replaced.
        QVERIFY(make_file(fixture.data_folder() + QStringLiteral("configuration.txt")));
        open_window(quiet(one_connection(connection_record(QStringLiteral("server"), QStringLiteral("anne"),
                                                           QStringLiteral("<proxy_password>hidden</proxy_password>")))),
                    false);
        bw_tag_record twin;
        QVERIFY(twin.read_text_file(fixture.data_folder() + QStringLiteral("configuration.txt")));
        // The elements stay in the copy with nothing between the tags, so its structure is the
        // same as in the real configuration. The user name is not blanked.
        QVERIFY(twin.data.contains(QStringLiteral("<password></password>")));
        QVERIFY(twin.data.contains(QStringLiteral("<proxy_password></proxy_password>")));
        QVERIFY(!twin.data.contains(QStringLiteral("secret")));
        QVERIFY(!twin.data.contains(QStringLiteral("hidden")));
        QCOMPARE(twin.get_tag(QStringLiteral("username")), QStringLiteral("anne"));
        // The live configuration keeps the password.
        QVERIFY(window->configuration.data.contains(QStringLiteral("secret")));
    }

    void installation_id_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // "-" means that no file is written at all, while the empty string produces a file of zero
        // length. The two lead to the same result by different ways.
        QTest::newRow("missing: made anew") << QStringLiteral("-") << false;
        QTest::newRow("empty: made anew") << QString() << false;
        // This id does not have the form demanded of a new one. It is kept all the same, because
        // any stored text that is not empty is taken as it stands.
        QTest::newRow("present: kept") << QStringLiteral("in_kept_id_44") << true;
    }

    void installation_id()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        const QString path = fixture.data_folder() + QStringLiteral("installation_id.bwc");
        if (stored != QLatin1String("-")) {
            // The file object ends with this block, which closes it, so its contents are on disk
            // before the window looks for them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(stored.toUtf8());
        }
        open_window(quiet(), false);
        bw_tag_record on_disk;
        QVERIFY(on_disk.read_text_file(path));
        QCOMPARE(window->installation_id.data, on_disk.data);
        if (kept) {
            QCOMPARE(on_disk.data, stored);
        } else {
            // The shape of a new id: "in_", a UUID in lower case with underscores for its hyphens,
            // and a decimal number at the end. The anchors at both ends rule out anything before
            // or after it.
            static const QRegularExpression form(QStringLiteral(
                "^in_[0-9a-f]{8}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{4}_[0-9a-f]{12}_[0-9]+$"));
            QVERIFY2(form.match(on_disk.data).hasMatch(), qPrintable(on_disk.data));
        }
    }

    void unreadable_configuration_is_not_used()
    {
        QFile file(fixture.data_folder() + QStringLiteral("configuration.bwc"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not the cipher's text at all");
        file.close();
        // The window is built directly, because open_window would first write a good configuration
        // over the damaged file.
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1280, 1024)));
        QVERIFY(window->configuration_unreadable);
        // The window goes on with a configuration of its own that already has the first-run mark,
        // and nothing of the damaged text gets into it.
        QVERIFY(window->configuration.data.contains(QStringLiteral("<not_first_run>1</not_first_run>")));
        QVERIFY(!window->configuration.data.contains(QStringLiteral("not the cipher")));
    }

    // ------------------------------------------------------ connections

    void connection_order_data()
    {
        // The order is by character code: "C" is 67 and "a" is 97, so the capital comes first
        // although C follows a and b in the alphabet. The personal database precedes the sorted
        // names whatever its label is.
        QTest::addColumn<bool>("show_local_db");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("personal database first")
            << true << QStringList{QStringLiteral("local"), QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("personal database not shown")
            << false << QStringList{QStringLiteral("C"), QStringLiteral("a"), QStringLiteral("b")};
    }

    void connection_order()
    {
        QFETCH(bool, show_local_db);
        QFETCH(QStringList, names);
        // The switch is changed in the text of the specification, in the file only; spec keeps the
        // original and init writes it back.
        if (!show_local_db)
            fixture.write_specification(QString(spec.data).replace(QStringLiteral("<show_local_db>1</show_local_db>"),
                                                                   QStringLiteral("<show_local_db>0</show_local_db>")));
        QString list = QStringLiteral("\n");
        for (const char* name : {"b", "a", "C"})
            list += QStringLiteral("<connection>") + connection_record(QLatin1String(name), QStringLiteral("u")) +
                    QStringLiteral("</connection>\n");
        open_window(quiet(QStringLiteral("<db_connections>") + list + QStringLiteral("</db_connections>")), false);

        QCOMPARE(window->connections.size(), names.size());
        for (int n = 0; n < names.size(); ++n) {
            bw_connect* connection = window->connections.at(n);
            // Each connection stores its own index, and other code may use it in place of a
            // search. It therefore has to match the order after sorting and not the order of
            // reading.
            QCOMPARE(int(connection->array_position), n);
            if (names.at(n) == QLatin1String("local")) {
                QVERIFY(connection->local_data.is_local);
                QCOMPARE(connection->connection_record.get_tag(QStringLiteral("connection_name")),
                         strings(QStringLiteral("local_db_label")));
            } else {
                QCOMPARE(connection->connection_record.get_tag(QStringLiteral("connection_name")), names.at(n));
            }
        }
    }

    void at_most_twenty_connections()
    {
        QString list = QStringLiteral("\n");
        // The numbers are padded to two digits, so sorting by name keeps the order of reading: s00
        // to s19 are taken and s20 to s24 are left out.
        for (int n = 0; n < 25; ++n)
            list += QStringLiteral("<connection>") +
                    connection_record(QStringLiteral("s%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("u")) +
                    QStringLiteral("</connection>\n");
        open_window(quiet(QStringLiteral("<db_connections>") + list + QStringLiteral("</db_connections>")), false);
        QCOMPARE(window->connections.size(), 21);   // the personal database and the first 20
        QCOMPARE(window->connections.last()->connection_record.get_tag(QStringLiteral("connection_name")),
                 QStringLiteral("s19"));
    }

    void live_connections()
    {
        open_window(quiet(one_connection(connection_record(QStringLiteral("server"), QStringLiteral("u")))),
                    false);
        window->update_live_connection_list(true, QStringLiteral("10.0.0.1"));
        window->update_live_connection_list(true, QStringLiteral("host.example"));
        window->update_live_connection_list(true, QStringLiteral("10.0.0.1"));
        for (bw_connect* connection : window->connections)
            QCOMPARE(connection->live_connections, QStringLiteral("10.0.0.1 host.example 10.0.0.1"));
        window->update_live_connection_list(false, QStringLiteral("10.0.0.1"));
        for (bw_connect* connection : window->connections)
            QCOMPARE(connection->live_connections, QStringLiteral("host.example"));
    }

    // A second log-on to a server that a connection is logged on to already,
    // asked in the connections dialog, is refused in a box that names the
    // connection refused.
    void one_connection_at_a_time_names_the_connection()
    {
        QString record = connection_record(QStringLiteral("Harbour"), QStringLiteral("u"));
        // Automatic log-on is switched off so that the connection stays idle after the start and
        // the only attempt is the click made below.
        record.replace(QStringLiteral("<auto_log_on>1</auto_log_on>"), QStringLiteral("<auto_log_on>0</auto_log_on>"));
        open_window(quiet(one_connection(record)));
        // Lists the address as logged on without a real server. It is the address in the record,
        // so connecting has to be refused before any network traffic is needed.
        window->update_live_connection_list(true, QStringLiteral("127.0.0.1"));
        QAction* entry = action_at(window.get(), 0, 0);
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        bw_connections* dialog = window->connections_dialog;
        QTRY_VERIFY(dialog && dialog->isVisible());
        QListWidget* list = dialog->connection_list;
        QListWidgetItem* row = nullptr;
        for (int n = 0; n < list->count(); ++n)
            if (list->item(n)->text().contains(QStringLiteral("Harbour")))
                row = list->item(n);
        QVERIFY(row);
        // The click goes to the viewport because that is the widget in which a list view receives
        // its mouse events, and visualItemRect is given in its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
        // The connect button works on the connection whose details are shown, so the click has to
        // wait until the fields have changed to the chosen row.
        QTRY_COMPARE(dialog->connection_name->text(), QStringLiteral("Harbour"));
        QTest::mouseClick(dialog->connect_button, Qt::LeftButton);
        bw_message* box = window->message_box;
        QTRY_VERIFY(box->isVisible());
        QVERIFY2(box->label->text().endsWith(QStringLiteral("127.0.0.1")), qPrintable(box->label->text()));
        QCOMPARE(box->windowTitle(), spec.get_tag(QStringLiteral("application_title")) + QStringLiteral(": Harbour"));
        dialog->close();
    }

    // ------------------------------------------------------ server texts

    // What a server writes reaches the window's message box as plain text,
    // cut to 2000 characters, in a box no larger than the screen.
    void server_text_is_shown_plain_data()
    {
        QTest::addColumn<QString>("page");      // an HTML page answering the log-on
        QTest::addColumn<QString>("push");      // a message pushed once connected
        QTest::addColumn<QString>("shown");

        // Shown as rich text, an image of this size would stretch the box far beyond the screen;
        // as plain text it is a short string. This gives the size check at the end something to
        // catch.
        const QString image = QStringLiteral("<img width='16000' height='16000'>");
        const QString prompt = QStringLiteral("Session expired, re-enter your password at "
                                              "<a href='http://127.0.0.1/'>the log-on page</a>");
        // 12 characters repeated 20000 times make 240000. Of the whole message 1997 characters are
        // kept, and the three dots bring it to 2000. The address that would stand at the end is
        // cut off with the rest.
        const QString long_text = QStringLiteral("Explanation ").repeated(20000);
        QTest::newRow("a page while connecting")
            << QStringLiteral("<p>") + prompt + QStringLiteral("</p>") << QString()
            << QStringLiteral("Exams - ") + prompt;
        QTest::newRow("a warning") << QString()
                                   << QStringLiteral("<cmd>db_warning</cmd><explanation>") + image +
                                          QStringLiteral("</explanation>")
                                   << QStringLiteral("Server warning: ") + image + QStringLiteral(" - 127.0.0.1");
        QTest::newRow("an error") << QString()
                                  << QStringLiteral("<cmd>error</cmd><explanation>") + prompt +
                                         QStringLiteral("</explanation>")
                                  << QStringLiteral("Server error: ") + prompt + QStringLiteral(" - 127.0.0.1");
        QTest::newRow("a long error") << QString()
                                      << QStringLiteral("<cmd>error</cmd><explanation>") + long_text +
                                             QStringLiteral("</explanation>")
                                      << (QStringLiteral("Server error: ") + long_text).left(1997) +
                                             QStringLiteral("...");
    }

    void server_text_is_shown_plain()
    {
        QFETCH(QString, page);
        QFETCH(QString, push);
        QFETCH(QString, shown);

        bw_test_server server;
        QVERIFY(server.start());
        QString record = connection_record(QStringLiteral("Exams"), QStringLiteral("ann"));
        // The record's own port 9 is replaced by the one the test server was given.
        record.replace(QStringLiteral("<port>9</port>"), QStringLiteral("<port>") + QString::number(server.port()) +
                                                              QStringLiteral("</port>"));
        open_window(quiet(one_connection(record)));
        bw_connect* connection = window->connections.last();
        // The reply has to be queued before the connection starts, because the first request is
        // the one it is to answer.
        if (!page.isEmpty())
            server.queue_reply(QString(), bw_test_reply::html_page(page));
        connection->change_state(connected);
        if (page.isEmpty()) {
            // Waits until the first exchange with the server is over. With no box visible then,
            // the box that appears later must come from the pushed message.
            QTRY_VERIFY_WITH_TIMEOUT(connection->state == connected && !connection->synchronising, 10000);
            QVERIFY(!window->message_box->isVisible());
            QVERIFY(server.push(push));
        }

        bw_message* box = window->message_box;
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 10000);
        QCOMPARE(box->label->textFormat(), Qt::PlainText);
        // U+200B is a zero-width space. It cannot be seen in the box, so it is taken out before
        // the visible text is compared.
        QCOMPARE(box->label->text().remove(QChar(0x200B)), shown);
        const QRect area = box->screen()->availableGeometry();
        QVERIFY2(box->width() <= area.width() && box->height() <= area.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
    }

    // ---------------------------------------------------- orphan folders

    void orphan_folders()
    {
        const QString base = fixture.database_folder();
        const QString orphan = base + uuid_folder() + QLatin1Char('/');
        // Samples of the kinds of file that a connection keeps, at the top and up to two folders
        // deep. When nothing else is in the folder, the folder goes too.
        for (const char* file : {"cache.bwc", "cache.txt", "db.bweset", "db.bwset", "id_list.bwc", "users/0.bwdb",
                                 "accounts/index.bwi", "results/r.bwr", "styles/plain/a.css", "bwcontent/v1/c.bwef",
                                 "bwcontent/top.bwef", "content_edit/0.bwdb"})
            QVERIFY(make_file(orphan + QLatin1String(file)));
        // A valid folder name with one file that the editor does not know. The known file is
        // deleted, the other one stays and therefore the folder does.
        const QString crowded = base + uuid_folder() + QLatin1Char('/');
        QVERIFY(make_file(crowded + QStringLiteral("cache.bwc")));
        QVERIFY(make_file(crowded + QStringLiteral("my notes.txt")));
        // These names do not have the form "db-" plus a UUID. Each holds a cache.bwc that would be
        // deleted elsewhere, so the name alone protects them.
        QVERIFY(make_file(base + QStringLiteral("projects/cache.bwc")));
        QVERIFY(make_file(base + QStringLiteral("db-not-a-uuid/cache.bwc")));
        QVERIFY(make_file(base + QStringLiteral("logs/cache.bwc")));
        QVERIFY(make_file(base + QStringLiteral("personal_db/cache.bwc")));
        QTemporaryDir outside;
        QVERIFY(make_file(outside.path() + QStringLiteral("/cache.bwc")));
        QVERIFY(make_file(outside.path() + QStringLiteral("/users/0.bwdb")));
        // The link has an acceptable name, but it leads out of the database folder. Following it
        // would delete files that belong to somebody else, so neither the link nor its target may
        // change.
        const QString linked = base + uuid_folder();
        QVERIFY(QFile::link(outside.path(), linked));

        open_window(quiet(), false);
        // Nothing is touched before the single-instance check is over.
        QVERIFY(QFileInfo::exists(orphan + QStringLiteral("cache.bwc")));
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);

        QVERIFY(!QFileInfo::exists(orphan));
        QVERIFY(!QFileInfo::exists(crowded + QStringLiteral("cache.bwc")));
        QVERIFY(QFileInfo::exists(crowded + QStringLiteral("my notes.txt")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("projects/cache.bwc")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("db-not-a-uuid/cache.bwc")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("logs/cache.bwc")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("personal_db/cache.bwc")));
        QVERIFY(QFileInfo(linked).isSymLink());
        QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/cache.bwc")));
        QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/users/0.bwdb")));
    }

    void folders_of_live_connections_are_kept()
    {
        open_window(quiet(one_connection(connection_record(QStringLiteral("server"), QStringLiteral("u")))),
                    false);
        // Taken from the connection itself, since the folder is known as soon as the window is
        // built. The file placed in it has a name that the cleaning deletes in an orphan folder,
        // so it survives only because the connection is still configured.
        QString folder = window->connections.last()->local_data.local_folder;
        QVERIFY(folder.startsWith(fixture.database_folder()));
        QVERIFY(make_file(folder + QStringLiteral("cache.bwc")));
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("cache.bwc")));
    }

    void paste_file_deleted_once_started()
    {
        const QString paste = fixture.data_folder() + QStringLiteral("bw_editor_paste_file");
        QVERIFY(make_file(paste));
        open_window(quiet(), false);
        // The file is still there after the constructor and goes only with the start-up actions.
        // quit_saves_layout_and_connections checks that closing the window deletes it as well.
        QVERIFY(QFileInfo::exists(paste));
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        QVERIFY(!QFileInfo::exists(paste));
    }

    // ------------------------------------------------------ first run

    void first_run_question_data()
    {
        QTest::addColumn<bool>("with_content_page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("page");
        QTest::newRow("yes opens the content page")
            << true << int(QMessageBox::Yes) << QStringLiteral("page_content");
        QTest::newRow("no leaves the dock alone") << true << int(QMessageBox::No) << QStringLiteral("page_me");
        QTest::newRow("yes without a content page does nothing")
            << false << int(QMessageBox::Yes) << QStringLiteral("page_me");
    }

    void first_run_question()
    {
        QFETCH(bool, with_content_page);
        QFETCH(int, answer);
        QFETCH(QString, page);
        if (!with_content_page) {
            QString text = spec.data;
            // The element spans many lines, so the dot has to match line breaks too. Without this
            // part of the specification the dock gets no content page.
            text.remove(QRegularExpression(QStringLiteral("<content_spec>.*</content_spec>"),
                                           QRegularExpression::DotMatchesEverythingOption));
            fixture.write_specification(text);
        }
        // quiet is not used here because it sets not_first_run. Leaving the mark out makes this a
        // first run, and the window sets it in its configuration during the start.
        open_window(QStringLiteral("<do_not_check_for_updates>1</do_not_check_for_updates>"));
        QCOMPARE(window->configuration.get_tag_int(QStringLiteral("not_first_run")), qint64(1));
        bw_dock* dock = window->docks.first();
        QCOMPARE(bool(dock->page_content), with_content_page);
        // Armed before the call, since invokeMethod runs the slot directly in this thread and
        // returns only after the question has been answered.
        answer_question(QMessageBox::StandardButton(answer));
        QMetaObject::invokeMethod(window.get(), "ask_about_editing");
        QVERIFY(question_asked);
        QCOMPARE(page_on_show(dock), page);
        if (page == QLatin1String("page_content")) {
            // Entry 1 lies past the one item of a new personal database, its
            // example: the found item before it, the example, is shown.
            const bw_page_content* content = dock->page_content;
            QVERIFY(content->current_index >= 0 && content->current_index < content->content_list.size());
            QCOMPARE(content->content_list.at(content->current_index).bwid, content->found_table->item(0, 0)->text());
            // The remembered tab may lie past the last one of this page, so the smaller of the two
            // numbers is the tab to expect.
            QCOMPARE(dock->page_content->tab_widget->currentIndex(),
                     qMin(dock->page_content->last_content_tab, dock->page_content->tab_widget->count() - 1));
        }
    }

    void unrecognised_local_message_logs_its_command_only()
    {
        // The log file has to exist, as nothing is logged otherwise.
        QVERIFY(make_file(log_path()));
        bw_link_log::reset();
        open_window(quiet());
        // Anyone on the machine may write to the local server port.
        QTcpSocket sender;
        sender.connectToHost(QStringLiteral("127.0.0.1"), fixture.server_port);
        QVERIFY(sender.waitForConnected(5000));
        // The message is enciphered and stamped with the window's own secret so that it gets past
        // those checks. What is left to be refused is the unknown command itself.
        sender.write(bw_local_envelope::wrap(
            window->cipher,
            bw_link_secret::stamp(QStringLiteral("<cmd>build_ready</cmd><detail>whatever the sender chose</detail>"),
                                  window->link_secret)));
        QVERIFY(sender.waitForBytesWritten(5000));

        // Waits for the fixed part of the line first and then checks the rest, so a wrong
        // continuation fails at once with the log as its explanation.
        QTRY_VERIFY_WITH_TIMEOUT(log_text().contains(QStringLiteral("Unrecognized local message: ")), 10000);
        QVERIFY2(log_text().contains(QStringLiteral("Unrecognized local message: build_ready")), qPrintable(log_text()));
        QVERIFY2(!log_text().contains(QStringLiteral("whatever the sender chose")), qPrintable(log_text()));
    }

    void secret_made_on_first_start()
    {
        const QString path = fixture.data_folder() + bw_link_secret::file_name();
        QVERIFY(!QFileInfo::exists(path));
        open_window(quiet(), false);
        QCOMPARE(window->link_secret.size(), 64);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(file.readAll()), window->link_secret);
        // The mask covers the four groups of Qt's permission bits: owner, current user, group and
        // others. Read and write for the first two are expected; any bit for the group or for
        // others makes the comparison fail.
        QCOMPARE(file.permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QString first = window->link_secret;
        window.reset();
        // A second window over the same data folder has to read the stored secret, since two
        // editors of one user recognise each other by it.
        open_window(quiet(), false);
        QCOMPARE(window->link_secret, first);
    }

    void running_editor_needs_the_secret_data()
    {
        QTest::addColumn<QString>("presented");   // "own": the window's secret
        QTest::addColumn<QString>("logged");      // empty: answered
        QTest::newRow("own secret") << QStringLiteral("own") << QString();
        // The expected log lines tell a message without a secret from one with a wrong secret. An
        // empty text in this column means that the question is answered.
        QTest::newRow("no secret") << QString()
                                   << QStringLiteral("editor: a local message without the user's secret was refused");
        QTest::newRow("another user's secret")
            << bw_link_secret::make() << QStringLiteral("editor: a local message with a wrong secret was refused");
        QTest::newRow("the data folder's path, the old identity")
            << QStringLiteral("path") << QStringLiteral("editor: a local message with a wrong secret was refused");
    }

    void running_editor_needs_the_secret()
    {
        QFETCH(QString, presented);
        QFETCH(QString, logged);
        QVERIFY(make_file(log_path()));
        bw_link_log::reset();
        open_window(quiet());
        if (presented == QLatin1String("own"))
            presented = window->link_secret;
        else if (presented == QLatin1String("path"))
            presented = fixture.data_folder();
        // With an empty value the question goes out without any stamp, which is another case than
        // a stamp that holds a wrong value.
        QString question = QStringLiteral("<cmd>editor_starting</cmd>");
        if (!presented.isEmpty())
            question = bw_link_secret::stamp(question, presented);

        QTcpSocket sender;
        sender.connectToHost(QStringLiteral("127.0.0.1"), fixture.server_port);
        QVERIFY(sender.waitForConnected(5000));
        QByteArray received;
        QStringList answers;
        // Called again on each round of the polling checks. TCP may deliver an answer in pieces,
        // so the bytes gather in received and the complete messages are added to answers; the
        // result is their number so far.
        auto read_answers = [&] {
            received += sender.readAll();
            answers += bw_local_envelope::take_messages(received, window->cipher);
            return answers.size();
        };
        sender.write(bw_local_envelope::wrap(window->cipher, question));
        if (logged.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(read_answers(), 1, 10000);
        else
            QTRY_VERIFY2_WITH_TIMEOUT(log_text().contains(logged), qPrintable(log_text()), 10000);
        // The editor's own question is answered on the same connection, and
        // is the only answer when the first was refused.
        sender.write(bw_local_envelope::wrap(
            window->cipher, bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), window->link_secret)));
        // Both questions went over one connection. If the first was answered the total is 2,
        // otherwise 1. An answer that was wrongly given to the refused question would raise the
        // count.
        QTRY_COMPARE_WITH_TIMEOUT(read_answers(), logged.isEmpty() ? 2 : 1, 10000);
        for (const QString& answer : answers) {
            // The running editor tells the starting one to end, and stamps that order with the
            // secret so that the other side can accept it.
            QCOMPARE(bw_local_envelope::command_name(answer), QStringLiteral("shut_down"));
            QCOMPARE(bw_link_secret::secret_of(answer), window->link_secret);
        }
        QVERIFY2(!log_text().contains(window->link_secret), "the secret reached the log");
    }

    void starting_editor_needs_the_secret_data()
    {
        QTest::addColumn<QString>("presented");   // "own": the user's secret
        QTest::addColumn<bool>("ends");
        QTest::newRow("own secret") << QStringLiteral("own") << true;
        QTest::newRow("no secret") << QString() << false;
        QTest::newRow("another secret") << bw_link_secret::make() << false;
    }

    void starting_editor_needs_the_secret()
    {
        QFETCH(QString, presented);
        QFETCH(bool, ends);
        QVERIFY(make_file(log_path()));
        bw_link_log::reset();
        // A program that took the port first answers every question.
        QTcpServer holder;
        // The roles are reversed here: the port is taken before the window is built, so the window
        // finds it in use and asks whoever holds it.
        QVERIFY(holder.listen(QHostAddress::LocalHost, fixture.server_port));
        QByteArray question;
        // A guarded pointer, which becomes null if the socket is deleted.
        QPointer<QTcpSocket> peer;
        connect(&holder, &QTcpServer::newConnection, &holder, [&] {
            peer = holder.nextPendingConnection();
            connect(peer.data(), &QTcpSocket::readyRead, &holder, [&] { question += peer->readAll(); });
        });
        open_window(quiet(), false);
        // "<bwend>" closes a message, so its arrival means that the question is complete and can
        // be taken apart.
        QTRY_VERIFY_WITH_TIMEOUT(question.contains("<bwend>"), 10000);
        const QStringList asked = bw_local_envelope::take_messages(question, window->cipher);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(bw_local_envelope::command_name(asked.first()), QStringLiteral("editor_starting"));
        QCOMPARE(bw_link_secret::secret_of(asked.first()), window->link_secret);
        // The question must not tell the holder of the port where this user's data lies; the
        // secret alone identifies the user.
        QVERIFY(!asked.first().contains(fixture.data_folder()));

        if (presented == QLatin1String("own"))
            presented = window->link_secret;
        QString answer = QStringLiteral("<cmd>shut_down</cmd>");
        if (!presented.isEmpty())
            answer = bw_link_secret::stamp(answer, presented);
        peer->write(bw_local_envelope::wrap(window->cipher, answer));
        if (ends) {
            // An accepted answer ends this editor in good order: exit status 0, and it never
            // starts to listen.
            QTRY_VERIFY_WITH_TIMEOUT(window->loop_end_requested, 10000);
            QCOMPARE(window->exit_status, 0);
            QVERIFY(!window->local_server);
            return;
        }
        // The refusal is awaited in the log first. Looking at loop_end_requested without that
        // would prove nothing, since the answer might not have arrived yet.
        QTRY_VERIFY2_WITH_TIMEOUT(
            log_text().contains(QStringLiteral("A local shut_down without the user's secret was ignored")),
            qPrintable(log_text()), 10000);
        QVERIFY(!window->loop_end_requested);
        // The holder goes away: the start-up goes on and this editor listens.
        holder.close();
        // Closing the listening server leaves an accepted socket open, so the connection is broken
        // separately. After that the port is free and the window can take it.
        peer->abort();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        QVERIFY(window->local_server->isListening());
        QVERIFY(!window->loop_end_requested);
    }

    // Another user's editor holds the local server port and answers nothing
    // this editor can take: the closing message names the ports file where
    // this user gives the editor ports of their own.
    void closing_message_names_the_ports_file()
    {
        QTcpServer holder;
        // The holder listens but never reads or answers, so the window can neither get the port
        // nor learn of another editor of the same user.
        QVERIFY(holder.listen(QHostAddress::LocalHost, fixture.server_port));
        // The box's text is taken as it shows: after an earlier window of this
        // process asked the event loop to end, a modal box returns at once.
        shown_boxes boxes;
        qApp->installEventFilter(&boxes);
        QTimer poll;
        poll.setInterval(20);
        // Closes whichever message box is modal, so that a box waiting for the user does not hold
        // up the case. The text has already been caught by the event filter when the box was
        // shown.
        connect(&poll, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        poll.start();
        open_window(quiet(), false);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 20000);
        poll.stop();
        qApp->removeEventFilter(&boxes);
        const QString shown = boxes.texts.first();
        QVERIFY2(shown.startsWith(spec.get_tag(QStringLiteral("server_cannot_listen_warning"))
                                  + QString::number(fixture.server_port)),
                 qPrintable(shown));
        const QString file = QDir::toNativeSeparators(fixture.program_folder() + QStringLiteral("/ports.txt"));
        QVERIFY2(shown.contains(file), qPrintable(shown));
        // Not being able to listen counts as a failure, with exit status 1, whereas giving way to
        // the user's own running editor ends with 0.
        QTRY_VERIFY_WITH_TIMEOUT(window->loop_end_requested, 10000);
        QCOMPARE(window->exit_status, 1);
    }

    void starting_editor_drops_an_endless_answer()
    {
        QVERIFY(make_file(log_path()));
        bw_link_log::reset();
        open_window(quiet(), false);
        // Whoever holds the port sends without an end marker.
        const QByteArray piece(16 * 1024, 'x');
        for (int n = 0; n < 4; ++n)
            window->message_from_local_server(piece);
        QCOMPARE(window->link_buffer.size(), 4 * piece.size());
        window->message_from_local_server(piece);
        QVERIFY(window->link_buffer.isEmpty());
        QVERIFY(!window->local_client);
        QVERIFY2(log_text().contains(QStringLiteral("The answer on the local server port was too long and is ignored")),
                 qPrintable(log_text()));
        QVERIFY(!window->loop_end_requested);
    }

    // ------------------------------------------------------------ quit

    void quit_saves_layout_and_connections()
    {
        // The stored value runs opposite to the element's name: with 0 the password is written to
        // the file, with 1 it is blanked. The two constants are named after that effect.
        const QString remember = QStringLiteral("<remember_password>0</remember_password>");
        const QString forget = QStringLiteral("<remember_password>1</remember_password>");
        const QString blank = QStringLiteral("<password></password>");
        const QString secret = QStringLiteral("<password>secret</password>");
        // name, user, remember_password stored, whether the server forbids saved passwords
        const QString forgets = connection_record(QStringLiteral("forgets"), QStringLiteral("bob")).replace(remember, forget);
        const QString keeps = connection_record(QStringLiteral("keeps"), QStringLiteral("anne"));
        const QString forbidden = connection_record(QStringLiteral("forbidden"), QStringLiteral("carol"));
        const QString special = connection_record(QStringLiteral("special"), QStringLiteral("root(s)"));
        QString list = QStringLiteral("\n");
        // Deliberately not in name order, so that the sorted list expected at the end cannot arise
        // from simply writing the records back as they were read.
        for (const QString& record : {keeps, special, forgets, forbidden})
            list += QStringLiteral("<connection>") + record + QStringLiteral("</connection>\n");
        open_window(quiet(QStringLiteral("<db_connections>") + list +
                          QStringLiteral("</db_connections><all_docks><base_dock_last_connection>local_id"
                                         "</base_dock_last_connection></all_docks><kept_element>7</kept_element>")));
        for (bw_connect* connection : window->connections) {
            const QString name = connection->connection_record.get_tag(QStringLiteral("connection_name"));
            // The server's ban is set for two connections. "forbidden" has an ordinary user name
            // and loses its password; "special" logs on as root(s), and the ending (s) exempts it.
            if (name == QLatin1String("forbidden") || name == QLatin1String("special"))
                connection->local_data.db_settings.data =
                    QStringLiteral("<editor_do_not_save_password>1</editor_do_not_save_password>");
        }
        action_at(window.get(), 0, 2)->trigger();
        // Gives the second dock another connection than the base dock, so the saved layout shows
        // that each dock's own choice is written.
        window->docks.at(1)->connection_menu_change(QStringLiteral("cnid-forgets"));
        const QString paste = fixture.data_folder() + QStringLiteral("bw_editor_paste_file");
        QVERIFY(make_file(paste));
        window->resize(1000, 760);
        window->move(20, 10);

        window->close();
        // close returns with the quit sequence under way but the window still there. The
        // configuration is already written by then, so it can be read back at once.
        QVERIFY(window->quitting);
        QVERIFY(!window->local_server->isListening());
        QVERIFY(!QFileInfo::exists(paste));
        QCOMPARE(window->findChildren<bw_quit_progress*>().size(), 1);

        bool ok = false;
        const bw_tag_record saved(fixture.read_configuration(&ok));
        QVERIFY(ok);
        // An element that the window has no use for must survive the rewriting of the
        // configuration.
        QCOMPARE(saved.get_tag(QStringLiteral("kept_element")), QStringLiteral("7"));
        QCOMPARE(saved.get_tag(QStringLiteral("not_first_run")), QStringLiteral("1"));
        QCOMPARE(saved.get_tag(QStringLiteral("window_maximized")), QStringLiteral("0"));
        // Compared with the window's actual geometry and not with the numbers given to resize and
        // move, because a window manager may change these.
        QCOMPARE(saved.get_tag(QStringLiteral("window_width")), QString::number(window->width()));
        QCOMPARE(saved.get_tag(QStringLiteral("window_height")), QString::number(window->height()));
        QCOMPARE(saved.get_tag(QStringLiteral("window_left")), QString::number(window->pos().x()));
        QCOMPARE(saved.get_tag(QStringLiteral("window_top")), QString::number(window->pos().y()));

        // Connections in name order, without the personal database; the
        // password blank where it is not to be remembered, and not remembered
        // where the server forbids it for an ordinary user name.
        const QString expected_list = QStringLiteral("\n<connection>") +
                                      QString(forbidden).replace(remember, forget).replace(secret, blank) +
                                      QStringLiteral("</connection>\n<connection>") +
                                      QString(forgets).replace(secret, blank) +
                                      QStringLiteral("</connection>\n<connection>") + keeps +
                                      QStringLiteral("</connection>\n<connection>") + special +
                                      QStringLiteral("</connection>\n");
        QCOMPARE(saved.get_tag(QStringLiteral("db_connections")), expected_list);

        const QString docks = saved.get_tag(QStringLiteral("all_docks"));
        // The docks still exist while the window is quitting, so their display settings can be
        // asked for again and compared with what was saved.
        const QString base_display = window->docks.at(0)->display_settings();
        const QString second_display = window->docks.at(1)->display_settings();
        QCOMPARE(docks, QStringLiteral("<base_dock_last_connection>local_id</base_dock_last_connection>"
                                       "\n<base_dock_display>\n") +
                            base_display +
                            QStringLiteral("\n</base_dock_display>\n<bw_dock><docked>1</docked>"
                                           "\n<last_connection>cnid-forgets</last_connection>\n<dock_display>\n") +
                            second_display + QStringLiteral("\n</dock_display>\n</bw_dock>"));

        // The connections were asked to log off for quit.
        for (bw_connect* connection : window->connections)
            if (!connection->local_data.is_local)
                QCOMPARE(int(connection->state), int(disconnected_for_quit));

        // A second close while quitting changes nothing.
        QVERIFY(QFile::remove(fixture.data_folder() + QStringLiteral("configuration.bwc")));
        window->close();
        QVERIFY(!QFileInfo::exists(fixture.data_folder() + QStringLiteral("configuration.bwc")));
        QCOMPARE(window->findChildren<bw_quit_progress*>().size(), 1);
    }

    void quit_leaves_deleted_connections_out_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("still logging off for delete") << int(disconnecting_for_delete);
        QTest::newRow("deleted") << int(deleted);
    }

    void quit_leaves_deleted_connections_out()
    {
        QFETCH(int, state);
        open_window(quiet(QStringLiteral("<db_connections>\n<connection>") +
                          connection_record(QStringLiteral("gone"), QStringLiteral("u")) +
                          QStringLiteral("</connection>\n<connection>") +
                          connection_record(QStringLiteral("kept"), QStringLiteral("u")) +
                          QStringLiteral("</connection>\n</db_connections>")));
        bw_connect* gone = nullptr;
        for (bw_connect* connection : window->connections)
            if (connection->connection_record.get_tag(QStringLiteral("connection_id")) == QLatin1String("cnid-gone"))
                gone = connection;
        QVERIFY(gone);
        // The state is set directly and not through change_state, so no log-off begins and the
        // connection stays in the state that the row is about.
        gone->state = static_cast<e_cs_state>(state);

        window->close();
        QVERIFY(window->quitting);
        const QString saved = bw_tag_record(fixture.read_configuration()).get_tag(QStringLiteral("db_connections"));
        // The second connection shows that the list was really written; without it an empty list
        // would satisfy the check that follows.
        QVERIFY(saved.contains(QStringLiteral("cnid-kept")));
        QVERIFY2(!saved.contains(QStringLiteral("cnid-gone")), qPrintable(saved));
        // Logging off for quit would make an ordinary connection of it again:
        // it goes on to its deleted state instead.
        QCOMPARE(int(gone->state), state);
    }

    void quit_floating_dock_and_maximised_window()
    {
        open_window(quiet(QStringLiteral("<window_width>900</window_width><window_height>700</window_height>"
                                         "<window_left>33</window_left><window_top>44</window_top>")));
        action_at(window.get(), 0, 2)->trigger();
        bw_dock* floating = window->docks.at(1);
        floating->setFloating(true);
        floating->move(150, 120);
        floating->resize(420, 310);
        // Maximised only after the docks are arranged. The saved width and left edge must remain
        // the 900 and 33 from the configuration, so that the window has a normal size to go back
        // to, while window_maximized becomes 1.
        window->setWindowState(Qt::WindowMaximized);

        window->close();
        const bw_tag_record saved(fixture.read_configuration());
        QCOMPARE(saved.get_tag(QStringLiteral("window_maximized")), QStringLiteral("1"));
        QCOMPARE(saved.get_tag(QStringLiteral("window_width")), QStringLiteral("900"));
        QCOMPARE(saved.get_tag(QStringLiteral("window_left")), QStringLiteral("33"));
        const bw_tag_record dock(saved.get_tag(QStringLiteral("all_docks.bw_dock")));
        QCOMPARE(dock.get_tag(QStringLiteral("docked")), QStringLiteral("0"));
        QCOMPARE(dock.get_tag(QStringLiteral("x")), QString::number(floating->pos().x()));
        QCOMPARE(dock.get_tag(QStringLiteral("y")), QString::number(floating->pos().y()));
        QCOMPARE(dock.get_tag(QStringLiteral("width")), QString::number(floating->width()));
        QCOMPARE(dock.get_tag(QStringLiteral("height")), QString::number(floating->height()));
        // Height follows docked directly in the record of a floating dock, the same order that
        // floating_dock_kept_on_a_screen uses for reading.
        QVERIFY(saved.get_tag(QStringLiteral("all_docks")).contains(
            QStringLiteral("<bw_dock><docked>0</docked><height>")));
    }

    void quit_keeps_an_unreadable_configuration()
    {
        const QString path = fixture.data_folder() + QStringLiteral("configuration.bwc");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("damaged text that is no cipher output");
        file.close();
        // Built without open_window, which would replace the damaged file by a good one before the
        // window saw it.
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1280, 1024)));
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->local_server, 10000);
        window->close();
        QVERIFY(window->quitting);
        // The file is compared byte for byte after a complete start and quit: a configuration that
        // could not be read is left as it was and not overwritten with the substitute.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("damaged text that is no cipher output"));
    }

    void failed_start_saves_nothing()
    {
        // Without the ports file the constructor gives up early: the exit status is 1, a message
        // is visible and no dock is made. init writes the file again for the next case.
        QVERIFY(QFile::remove(fixture.program_folder() + QStringLiteral("/ports.txt")));
        open_window(quiet(QStringLiteral("<kept_element>7</kept_element>")), false);
        QCOMPARE(window->exit_status, 1);
        QVERIFY(window->message_box->isVisible());
        QCOMPARE(window->message_box->label->text(),
                 QStringLiteral("An application ports file cannot be found. This application will now quit."));
        QVERIFY(window->docks.isEmpty());
        window->close();
        // Closing a window that never came up does not enter the quit sequence. Saving would write
        // a configuration without docks and connections, so the file has to be exactly what
        // open_window put there.
        QVERIFY(!window->quitting);
        QCOMPARE(fixture.read_configuration(), quiet(QStringLiteral("<kept_element>7</kept_element>")));
    }
};

// Supplies main with an application object and runs the slots of the class. The moc output is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
