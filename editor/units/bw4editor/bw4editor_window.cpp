// The window's place on the screen, its menus and the actions of its menus.
#include "bw4editor.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"

namespace
{
// Used by place_window when the configuration holds no size yet.
const int default_window_width = 1130;
const int default_window_height = 870;
// How far up from the focused widget a menu action looks for its page or editor.
const int focus_chain_length = 15;
}

// Restores the saved size and position, with a centred default for whatever is missing. It reads
// the configuration, which must be loaded by then.
void bw4editor::place_window(QRect screen)
{
    const int width = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_width"), default_window_width));
    const int height =
        static_cast<int>(configuration.get_tag_int(QStringLiteral("window_height"), default_window_height));
    // On a screen of 1920 by 1080 at 0,0 the right edge is 1919 and the bottom 1079, so the
    // default size gives a left of 394 and a top of 104.
    const int centred_left = (screen.right() - width) / 2;
    const int centred_top = (screen.bottom() - height) / 2;
    int left = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_left"), centred_left));
    int top = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_top"), centred_top));
    // A position saved on a screen that is gone would leave the window out of reach.
    if (!on_a_screen(QRect(left, top, width, height))) {
        left = centred_left;
        top = centred_top;
    }
    // Size and position are set before the maximized state, so that leaving that state brings the
    // window back to them. closeEvent likewise leaves the stored values alone while the window is
    // maximized.
    resize(width, height);
    move(left, top);
    if (configuration.get_tag_int(QStringLiteral("window_maximized")) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Builds the File, Edit and Help menus with labels from the specification. Both the specification
// and the configuration have to be read before, since the labels and the log entry are settled
// here once.
void bw4editor::build_menus()
{
    const bw_tag_record strings(specification.get_tag(QStringLiteral("main_app_strings")));
    // Labels come from two places: text looks inside the main_app_strings record, edit_text in the
    // specification itself. text holds a reference to the local record and must not outlive this
    // function.
    auto text = [&strings](const char* key) { return strings.get_tag(QLatin1String(key)); };
    auto edit_text = [this](const char* key) { return specification.get_tag(QLatin1String(key)); };

    file_menu = menuBar()->addMenu(text("file_menu_label"));
    connections_action = new QAction(text("connections_menu_label"), this);
    // On macOS this role moves the entry into the application menu, at the place of the
    // preferences.
    connections_action->setMenuRole(QAction::PreferencesRole);
    connections_action->setEnabled(false);
    connect(connections_action, &QAction::triggered, this, &bw4editor::display_connections);
    file_menu->addAction(connections_action);
    file_menu->addSeparator();

    auto* new_view_action = new QAction(text("new_view_menu_label"), this);
    connect(new_view_action, &QAction::triggered, this, &bw4editor::new_dock);
    file_menu->addAction(new_view_action);

    auto* save_action = new QAction(text("save_menu_label"), this);
    save_action->setShortcuts(QKeySequence::Save);
    connect(save_action, &QAction::triggered, this, &bw4editor::save_slot);
    file_menu->addAction(save_action);
    file_menu->addSeparator();

    auto* quit_menu_action = new QAction(text("quit_menu_label_windows"), this);
    quit_menu_action->setShortcuts(QKeySequence::Quit);
    connect(quit_menu_action, &QAction::triggered, this, &bw4editor::quit_action);
    file_menu->addAction(quit_menu_action);

    QMenu* edit_menu = menuBar()->addMenu(edit_text("ob_edit.button"));
    // The Edit actions belong to the window, not to an editor widget; their slots look for the
    // focused editor only when triggered.
    auto add_edit = [this, edit_menu](const QString& label, const QList<QKeySequence>& keys,
                                      void (bw4editor::*slot)()) {
        auto* action = new QAction(label, this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        edit_menu->addAction(action);
    };
    add_edit(edit_text("ob_edit.cut"), QKeySequence::keyBindings(QKeySequence::Cut), &bw4editor::edit_menu_cut);
    add_edit(edit_text("ob_edit.copy"), QKeySequence::keyBindings(QKeySequence::Copy), &bw4editor::edit_menu_copy);
    add_edit(edit_text("ob_edit.paste"), QKeySequence::keyBindings(QKeySequence::Paste),
             &bw4editor::edit_menu_paste);
    add_edit(edit_text("ob_edit.duplicate"), {duplicate_menu_key()},
             &bw4editor::edit_menu_duplicate);
    // The platform's keys are filtered first, because one of them may be the Duplicate key just
    // given to the action above.
    add_edit(edit_text("ob_edit.delete"), delete_menu_keys(QKeySequence::keyBindings(QKeySequence::Delete)),
             &bw4editor::edit_menu_delete);
    edit_menu->addSeparator();
    add_edit(edit_text("ob_edit.select_all"), QKeySequence::keyBindings(QKeySequence::SelectAll),
             &bw4editor::edit_menu_select_all);

    QMenu* help_menu = menuBar()->addMenu(text("help_menu_label"));
    auto* context_action = new QAction(text("help_on_this"), this);
    context_action->setShortcuts({QKeySequence(Qt::Key_F1), QKeySequence(QStringLiteral("Ctrl+H"))});
    connect(context_action, &QAction::triggered, this, &bw4editor::context_help);
    help_menu->addAction(context_action);
    auto* contents_action = new QAction(text("help_contents"), this);
    connect(contents_action, &QAction::triggered, this, &bw4editor::contents_help);
    help_menu->addAction(contents_action);
    auto* search_action = new QAction(text("help_search"), this);
    connect(search_action, &QAction::triggered, this, &bw4editor::search_help);
    help_menu->addAction(search_action);
    help_menu->addSeparator();
    // The log entry appears when the configuration's text holds a user name ending in "(s)", in
    // whichever connection. A name entered later does not add it to menus already built.
    if (configuration.data.contains(QStringLiteral("(s)</username>"))) {
        auto* log_action = new QAction(QStringLiteral("Show Log File"), this);
        connect(log_action, &QAction::triggered, this, &bw4editor::show_log_file);
        help_menu->addAction(log_action);
        help_menu->addSeparator();
    }
    auto* feedback_action = new QAction(text("send_feedback.label"), this);
    connect(feedback_action, &QAction::triggered, this, &bw4editor::send_feedback);
    help_menu->addAction(feedback_action);
    auto* website_action = new QAction(text("web_site.label"), this);
    connect(website_action, &QAction::triggered, this, &bw4editor::visit_website);
    help_menu->addAction(website_action);
}

// For a platform list of Del and Ctrl+D the result is Del and Backspace. The list is taken by
// value, so the caller's own stays as it was.
QList<QKeySequence> bw4editor::delete_menu_keys(QList<QKeySequence> platform_keys)
{
    // X11 lists Ctrl+D among its Delete keys; it is Duplicate's here, and a
    // key two actions share does nothing at all.
    platform_keys.removeAll(duplicate_menu_key());
    platform_keys.append(QKeySequence(Qt::Key_Backspace));
    return platform_keys;
}

// The one place that names this key: the menu and delete_menu_keys both ask here, so a change
// keeps them in step.
QKeySequence bw4editor::duplicate_menu_key()
{
    return QKeySequence(QStringLiteral("Ctrl+D"));
}

// close() leads to closeEvent, which runs the quit sequence. closeEvent also calls this again
// after half a second when a dock has just sent a save, so that the docks are checked anew.
void bw4editor::quit_action()
{
    close();
}

// Climbs from the focused widget to the nearest one whose object name contains "page_" and has
// that page save. That widget ends the search even if its name is none of those listed; without a
// focused widget nothing happens.
void bw4editor::save_slot()
{
    QWidget* widget = QApplication::focusWidget();
    for (int n = 0; widget && n < focus_chain_length; ++n, widget = widget->parentWidget()) {
        const QString name = widget->objectName();
        if (!name.contains(QStringLiteral("page_")))
            continue;
        if (name == QLatin1String("page_database")) {
            // The object name alone does not prove the class. The cast gives null for another
            // type, and the call is then skipped.
            if (auto* page = qobject_cast<bw_page_database*>(widget))
                page->check_for_save(false);
        } else if (name == QLatin1String("page_users")) {
            if (auto* page = qobject_cast<bw_page_users*>(widget))
                page->check_for_save(false);
        } else if (name == QLatin1String("page_user_groups")) {
            if (auto* page = qobject_cast<bw_page_user_groups*>(widget))
                page->check_for_save(false);
        } else if (name == QLatin1String("page_accounts")) {
            if (auto* page = qobject_cast<bw_page_accounts*>(widget))
                page->check_for_save(false);
        } else if (name == QLatin1String("page_content")) {
            if (auto* page = qobject_cast<bw_page_content*>(widget))
                page->check_for_save(false);
        }
        return;
    }
}

// Carries out all the Edit menu's commands: climbs from the focused widget to an editor or log
// view and passes it the letter of the command. If none is found within the limit, the command
// does nothing.
void bw4editor::edit_menu_action(QString letter)
{
    QWidget* widget = QApplication::focusWidget();
    for (int n = 0; widget && n < focus_chain_length; ++n, widget = widget->parentWidget()) {
        // Editors and log views share this object name, and the casts below tell them apart. A
        // widget of neither type does not stop the climb.
        if (widget->objectName() != QLatin1String("edit_class"))
            continue;
        if (auto* editor = qobject_cast<bw_edit*>(widget)) {
            editor->edit_command(letter);
            return;
        }
        if (auto* view = qobject_cast<bw_log_view*>(widget)) {
            view->edit_call(letter);
            return;
        }
    }
}

void bw4editor::edit_menu_cut()
{
    edit_menu_action(QStringLiteral("x"));
}

void bw4editor::edit_menu_copy()
{
    edit_menu_action(QStringLiteral("c"));
}

void bw4editor::edit_menu_paste()
{
    edit_menu_action(QStringLiteral("v"));
}

void bw4editor::edit_menu_duplicate()
{
    edit_menu_action(QStringLiteral("d"));
}

// Delete goes by "r", since "d" already stands for Duplicate.
void bw4editor::edit_menu_delete()
{
    edit_menu_action(QStringLiteral("r"));
}

void bw4editor::edit_menu_select_all()
{
    edit_menu_action(QStringLiteral("a"));
}

// Docks inside the main window count as active together with it, while a floating dock is a window
// of its own. The return makes the first match the only one to show help.
void bw4editor::context_help()
{
    for (bw_dock* dock : docks) {
        if (dock->isActiveWindow()) {
            dock->show_help(QStringLiteral("context"));
            return;
        }
    }
}

// Chooses its dock as context_help does and asks for the index.
void bw4editor::contents_help()
{
    for (bw_dock* dock : docks) {
        if (dock->isActiveWindow()) {
            dock->show_help(QStringLiteral("index"));
            return;
        }
    }
}

// There is no return here, so each dock belonging to the active window gets the request.
void bw4editor::search_help()
{
    for (bw_dock* dock : docks)
        if (dock->isActiveWindow())
            dock->show_help(QStringLiteral("search"));
}

// Goes by visibility and not by the active window: the request comes from the connections dialog,
// which normally is the active window at that moment, so a dock would not count as active.
void bw4editor::preference_help()
{
    for (bw_dock* dock : docks)
        if (dock->isVisible())
            dock->show_help(QStringLiteral("preferences"));
}

// A specification without this link makes the menu entry do nothing; visit_website works the same
// way.
void bw4editor::send_feedback()
{
    const QString link = specification.get_tag(QStringLiteral("send_feedback.link"));
    if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}

void bw4editor::visit_website()
{
    const QString link = specification.get_tag(QStringLiteral("web_site.link"));
    if (!link.isEmpty())
        QDesktopServices::openUrl(QUrl(link));
}

// fromLocalFile turns the path into a file URL, and the desktop opens it with whatever program it
// has for such files.
void bw4editor::show_log_file()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log")));
}
