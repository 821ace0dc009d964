#include "bw4editor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include "bw_client.h"
#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_edit.h"
#include "bw_log_view.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_quit_progress.h"
#include "bw_server.h"
#include "bw_update_client.h"
#include "editor_version.h"
#include "bw_local_envelope.h"
#include "connection_handler.h"

namespace
{
const quint16 default_server_port = 5857;
const quint16 default_preview_port = 5858;
const int default_window_width = 1130;
const int default_window_height = 870;
const int maximum_connections = 20;
const int maximum_restored_docks = 10;
const int maximum_docks = 10;
const int minimum_window_width = 740;
const int minimum_window_height = 440;
const int dock_margin = 40;
const int focus_chain_length = 15;
const char* const end_marker = "<bwend>";
const char* const paste_file_name = "bw_editor_paste_file";

void log_line(e_log_level level, const QString& text)
{
    bw_tag_record log;
    log.write_log(level, text, log_editor);
}

// Files that must never be found half-written: the text goes to a temporary
// file that replaces the old one only once it is complete.
bool save_text_file(const QString& path, const QString& text)
{
    return bw_tag_record::write_file_atomically(path, text.toUtf8());
}

// A port of the ports file: a missing or empty element takes the default;
// anything that is not a whole number from 1 to 65535 takes it too and is reported.
quint16 port_from(const bw_tag_record& ports, const QString& key, quint16 default_port, bool& invalid)
{
    const QString text = ports.get_tag(key).trimmed();
    if (text.isEmpty())
        return default_port;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok && value >= 1 && value <= 65535)
        return static_cast<quint16>(value);
    invalid = true;
    log_line(log_warning, QStringLiteral("ports.txt holds an invalid ") + key + QStringLiteral(": \"") + text +
                              QStringLiteral("\"; the default ") + QString::number(default_port) +
                              QStringLiteral(" is used"));
    return default_port;
}

// Whether a window frame shows enough of itself on one of the screens to be
// found and moved by the user.
bool on_a_screen(const QRect& frame)
{
    const int need_width = qMin(50, qMax(1, frame.width()));
    const int need_height = qMin(50, qMax(1, frame.height()));
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        if (shared.width() >= need_width && shared.height() >= need_height)
            return true;
    }
    return false;
}

// The folders that connections keep their local copies in: "db-" and a UUID.
bool connection_folder_name(const QString& name)
{
    static const QRegularExpression form(QStringLiteral(
        "^db-[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(name).hasMatch();
}

// Plain entries of a folder, never through a link.
QStringList files_in(const QString& folder)
{
    QStringList paths;
    if (QFileInfo(folder).isSymLink())
        return paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        paths.append(entry.absoluteFilePath());
    return paths;
}

QStringList folders_in(const QString& folder)
{
    QStringList paths;
    if (QFileInfo(folder).isSymLink())
        return paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        paths.append(entry.absoluteFilePath());
    return paths;
}

// Empties the subfolders of a folder of their files and removes them.
void remove_subfolders(const QString& folder)
{
    for (const QString& subfolder : folders_in(folder)) {
        for (const QString& file : files_in(subfolder))
            QFile::remove(file);
        QDir().rmdir(subfolder);
    }
}

// The local copies of a connection that no longer exists. Only the files a
// connection writes are deleted; a folder that holds anything else stays.
void remove_connection_folder(const QString& folder)
{
    const QString base = folder + QLatin1Char('/');
    QStringList doomed;
    for (const char* name : {"id_list.bwc", "cache.bwc", "cache.txt", "db.bweset", "db.bwset"})
        doomed.append(base + QLatin1String(name));

    remove_subfolders(base + QStringLiteral("styles"));
    QDir().rmdir(base + QStringLiteral("styles"));
    remove_subfolders(base + QStringLiteral("bwcontent"));

    const QStringList tables = {QStringLiteral("accounts"), QStringLiteral("content_edit"),
                                QStringLiteral("content_records"), QStringLiteral("usergroups"),
                                QStringLiteral("users"), QStringLiteral("results"), QStringLiteral("bwcontent")};
    for (const QString& table : tables)
        doomed.append(files_in(base + table));

    for (const QString& file : doomed) {
        const QFileInfo info(file);
        if ((info.exists() || info.isSymLink()) && !info.isDir())
            QFile::remove(file);
    }
    for (const QString& table : tables)
        QDir().rmdir(base + table);
    QDir().rmdir(folder);
}
}

bw4editor::bw4editor(QWidget* parent, Qt::WindowFlags flags, QString database_folder_in, QRect screen)
    : QMainWindow(parent, flags)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication::setOrganizationName(QStringLiteral("Brenlow"));
    QCoreApplication::setApplicationName(QStringLiteral("Brenlow Editor"));

    database_folder = database_folder_in;
    program_folder = bw_tag_record::program_folder() + QLatin1Char('/');

    end_marker_matcher.setPattern(QByteArray(end_marker));
    cipher.initialize();
    // The preview's screen selection draws from this generator with qrand.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(static_cast<uint>(QDateTime::currentSecsSinceEpoch()));
    QT_WARNING_POP

    data_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");
    bw_tag_record::make_folder(data_folder);
    editor_user = data_folder;

    setWindowIcon(QIcon(program_folder + QStringLiteral("resources/owl_icon.png")));

    read_configuration();
    read_installation_id();
    last_version_checked.read_text_file(data_folder + QStringLiteral("last_version_checked"));

    if (!read_specification()) {
        QMessageBox::critical(nullptr, QStringLiteral("Brenlow Editor"),
                              QStringLiteral("An application specification file cannot be found. "
                                             "This application will now quit."),
                              QMessageBox::Ok);
        stop_start_up(QString(), false);
        return;
    }

    message_box = new bw_message(this, specification.get_tag(QStringLiteral("application_title")),
                                 specification.get_tag(QStringLiteral("ok_button")));

    if (!read_ports()) {
        stop_start_up(QStringLiteral("An application ports file cannot be found. This application will now quit."),
                      true);
        return;
    }

    place_window(screen);
    setWindowTitle(specification.get_tag(QStringLiteral("application_title")));
    build_menus();
    build_connections();

    setDockOptions(QMainWindow::AllowNestedDocks | QMainWindow::VerticalTabs);
    // Every dock's connect button stays disabled until the start-up actions
    // enable it (create_dock).
    restore_docks();

    local_commands.insert(QStringLiteral("editor_starting"), e_local_command::editor_starting);
    local_commands.insert(QStringLiteral("shut_down"), e_local_command::shut_down);
    local_commands.insert(QStringLiteral("no_server_connection"), e_local_command::no_server_connection);

    ask_single_instance();
    QTimer::singleShot(5000, this, &bw4editor::start_up_actions);

    if (configuration.get_tag_int(QStringLiteral("do_not_check_for_updates")) == 0)
        QTimer::singleShot(4000, this, &bw4editor::check_for_update);

    if (configuration.get_tag_int(QStringLiteral("not_first_run")) == 0) {
        configuration.set_tag_int(QStringLiteral("not_first_run"), 1);
        QTimer::singleShot(2000, this, &bw4editor::ask_about_editing);
    }
}

bw4editor::~bw4editor() = default;

// ---------------------------------------------------------------------------
// Files

void bw4editor::read_configuration()
{
    bw_tag_record stored;
    stored.read_text_file(data_folder + QStringLiteral("configuration.bwc"));
    if (stored.data.isEmpty())
        return;
    bool ok = false;
    const QString text = cipher.decrypt_text(stored.data.toUtf8(), &ok);
    if (!ok) {
        // Most likely another cipher table: the file is worth more than a fresh
        // set of defaults, so this run starts empty and never writes over it.
        configuration_unreadable = true;
        log_line(log_critical, QStringLiteral("configuration.bwc in ") + data_folder +
                                   QStringLiteral(" does not decipher; it is left unchanged and not written at quit"));
        return;
    }
    configuration.data = text;

    const QString plain_path = data_folder + QStringLiteral("configuration.txt");
    if (QFileInfo::exists(plain_path)) {
        QString plain = configuration.data;
        plain.replace(QRegularExpression(QStringLiteral("<password>.*?</password>"),
                                         QRegularExpression::DotMatchesEverythingOption),
                      QStringLiteral("<password></password>"));
        plain.replace(QRegularExpression(QStringLiteral("<proxy_password>.*?</proxy_password>"),
                                         QRegularExpression::DotMatchesEverythingOption),
                      QStringLiteral("<proxy_password></proxy_password>"));
        save_text_file(plain_path, plain);
    }
}

void bw4editor::read_installation_id()
{
    const QString path = data_folder + QStringLiteral("installation_id.bwc");
    installation_id.read_text_file(path);
    if (!installation_id.data.isEmpty())
        return;
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    installation_id.data = QStringLiteral("in_") + id + QLatin1Char('_') +
                           QString::number(static_cast<int>(QLocale::system().country()));
    save_text_file(path, installation_id.data);
}

bool bw4editor::read_specification()
{
    specification.read_text_file(program_folder + QStringLiteral("specification.txt"));
    if (!specification.data.isEmpty()) {
        save_text_file(program_folder + QStringLiteral("specification.bwc"),
                       cipher.encrypt_text(specification.data));
        return true;
    }
    bw_tag_record stored;
    stored.read_text_file(program_folder + QStringLiteral("specification.bwc"));
    if (!stored.data.isEmpty())
        specification.data = cipher.decrypt_text(stored.data.toUtf8());
    return !specification.data.isEmpty();
}

bool bw4editor::read_ports()
{
    bw_tag_record ports;
    ports.read_text_file(program_folder + QStringLiteral("ports.txt"));
    if (ports.data.isEmpty())
        return false;

    bool invalid = false;
    const quint16 server_port = port_from(ports, QStringLiteral("local_server_port"), default_server_port, invalid);
    const quint16 preview_port =
        port_from(ports, QStringLiteral("local_preview_port"), default_preview_port, invalid);
    QStringList warnings;
    if (invalid)
        warnings.append(specification.get_tag(QStringLiteral("ports_invalid_warning")));
    if (server_port == preview_port)
        warnings.append(QStringLiteral("The local server port and local preview port are set to the same value. "
                                       "Content preview in a browser will not work. "
                                       "The ports.txt file needs to be altered."));
    if (!warnings.isEmpty())
        message_box->show_text(warnings.join(QStringLiteral("\n\n")));

    specification.set_tag_int(QStringLiteral("local_server_port"), static_cast<qint64>(server_port));
    specification.set_tag_int(QStringLiteral("local_preview_port"), static_cast<qint64>(preview_port));
    return true;
}

// A start that cannot go on: the program ends shortly after, with a failure
// status and without touching the configuration.
void bw4editor::stop_start_up(QString message_text, bool in_message_box)
{
    exit_status = 1;
    if (in_message_box && message_box)
        message_box->show_text(message_text);
    QTimer::singleShot(100, this, &bw4editor::try_quit);
}

// ---------------------------------------------------------------------------
// Window, menus

void bw4editor::place_window(QRect screen)
{
    const int width = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_width"), default_window_width));
    const int height =
        static_cast<int>(configuration.get_tag_int(QStringLiteral("window_height"), default_window_height));
    const int centred_left = (screen.right() - width) / 2;
    const int centred_top = (screen.bottom() - height) / 2;
    int left = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_left"), centred_left));
    int top = static_cast<int>(configuration.get_tag_int(QStringLiteral("window_top"), centred_top));
    // A position saved on a screen that is gone would leave the window out of reach.
    if (!on_a_screen(QRect(left, top, width, height))) {
        left = centred_left;
        top = centred_top;
    }
    resize(width, height);
    move(left, top);
    if (configuration.get_tag_int(QStringLiteral("window_maximized")) == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void bw4editor::build_menus()
{
    const bw_tag_record strings(specification.get_tag(QStringLiteral("main_app_strings")));
    auto text = [&strings](const char* key) { return strings.get_tag(QLatin1String(key)); };
    auto edit_text = [this](const char* key) { return specification.get_tag(QLatin1String(key)); };

    file_menu = menuBar()->addMenu(text("file_menu_label"));
    connections_action = new QAction(text("connections_menu_label"), this);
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
    add_edit(edit_text("ob_edit.duplicate"), {QKeySequence(QStringLiteral("Ctrl+D"))},
             &bw4editor::edit_menu_duplicate);
    QList<QKeySequence> delete_keys = QKeySequence::keyBindings(QKeySequence::Delete);
    delete_keys.append(QKeySequence(Qt::Key_Backspace));
    add_edit(edit_text("ob_edit.delete"), delete_keys, &bw4editor::edit_menu_delete);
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

// ---------------------------------------------------------------------------
// Connections and docks

void bw4editor::build_connections()
{
    const bw_tag_record saved(configuration.get_tag(QStringLiteral("db_connections")));
    QStringList entries;
    qint64 position = 0;
    for (int n = 0; n < maximum_connections; ++n) {
        const QString element = saved.read_tag_at(position, QStringLiteral("connection"));
        if (element.isEmpty())
            break;
        const bw_tag_record record(element);
        entries.append(record.get_tag(QStringLiteral("connection_name")) + QStringLiteral("<connection>") + element +
                       QStringLiteral("</connection>"));
    }
    entries.sort(Qt::CaseSensitive);

    if (specification.get_tag_int(QStringLiteral("show_local_db"), 1) == 1) {
        const QString name = bw_tag_record(specification.get_tag(QStringLiteral("main_app_strings")))
                                 .get_tag(QStringLiteral("local_db_label"));
        entries.prepend(name + QStringLiteral("<connection><connection_name>") + name +
                        QStringLiteral("</connection_name><connection_id>local_id</connection_id></connection>"));
    }

    folders_to_keep = QStringList{QStringLiteral("logs"), QStringLiteral("personal_db")};
    const QString connection_strings = specification.get_tag(QStringLiteral("connection_strings"));
    for (const QString& entry : entries) {
        const bw_tag_record record(entry);
        auto* connection =
            new bw_connect(this, record.get_tag(QStringLiteral("connection")),
                           static_cast<ushort>(connections.size()), database_folder, connection_strings);
        QString folder = connection->local_data.local_folder;
        if (!folder.isEmpty() && folder.startsWith(database_folder)) {
            folder = folder.mid(database_folder.size());
            if (folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            folders_to_keep.append(folder);
        }
        wire_connection(connection);
        connections.append(connection);
    }
}

void bw4editor::wire_connection(bw_connect* connection)
{
    connect(connection, &bw_connect::warning_message, this, &bw4editor::message_from_connection);
    connect(connection, &bw_connect::need_log_on_details, this, &bw4editor::show_log_on);
    connect(connection, &bw_connect::update_live_connections, this, &bw4editor::update_live_connection_list);
}

bw_dock* bw4editor::create_dock(QString last_connection, QString display)
{
    auto* dock = new bw_dock(specification.get_tag(QStringLiteral("default_view_name")), this, specification.data,
                             connections, last_connection, display);
    connect(this, &bw4editor::update_connection_menus, dock, &bw_dock::update_connections);
    // Nothing may log on before the single-instance check is over, whenever
    // the dock is made.
    dock->allow_connecting(started);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    docks.append(dock);
    return dock;
}

void bw4editor::restore_docks()
{
    bw_dock* base = create_dock(configuration.get_tag(QStringLiteral("base_dock_last_connection")),
                                configuration.get_tag(QStringLiteral("base_dock_display")));
    QWidget* old_title_bar = base->titleBarWidget();
    base->setTitleBarWidget(new QWidget(base));
    delete old_title_bar;

    const bw_tag_record layout(configuration.get_tag(QStringLiteral("all_docks")));
    qint64 position = 0;
    for (int n = 0; n < maximum_restored_docks; ++n) {
        const QString element = layout.read_tag_at(position, QStringLiteral("bw_dock"));
        if (element.isEmpty())
            break;
        const bw_tag_record saved(element);
        bw_dock* dock = create_dock(saved.get_tag(QStringLiteral("last_connection")),
                                    saved.get_tag(QStringLiteral("dock_display")));
        if (saved.get_tag_int(QStringLiteral("docked")) == 1) {
            tabifyDockWidget(base, dock);
            continue;
        }
        dock->setFloating(true);
        dock->setObjectName(QStringLiteral("bw_dock"));
        QRect frame(static_cast<int>(saved.get_tag_int(QStringLiteral("x"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("y"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("width"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("height"))));
        if (!on_a_screen(frame)) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            frame.moveTo(area.x() + (area.width() - frame.width()) / 2,
                         area.y() + (area.height() - frame.height()) / 2);
        }
        dock->move(frame.topLeft());
        dock->resize(frame.size());
    }
}

void bw4editor::new_dock()
{
    if (docks.size() >= maximum_docks) {
        message_box->show_text(specification.get_tag(QStringLiteral("maximum_views_warning")));
        return;
    }
    bw_dock* dock = create_dock(QString(), configuration.get_tag(QStringLiteral("base_dock_display")));
    if (!docks.isEmpty() && docks.first() != dock)
        tabifyDockWidget(docks.first(), dock);
    dock->show();
    dock->raise();
}

void bw4editor::dock_closed(bw_dock* dock)
{
    docks.removeAll(dock);
    dock->deleteLater();
}

void bw4editor::reset_size_minimum(QSize new_minimum)
{
    const int width = qMax(minimum_window_width, new_minimum.width());
    const int height = qMax(minimum_window_height, new_minimum.height());
    setMinimumSize(width, height);
    for (bw_dock* dock : docks)
        dock->setMinimumSize(width - dock_margin, height - dock_margin);
}

void bw4editor::new_connection_to_add(bw_connect* connection)
{
    emit update_connection_menus(connection);
    if (!connection)
        return;
    connections.append(connection);
    wire_connection(connection);
    connection->live_connections = live_connections.join(QLatin1Char(' '));
}

void bw4editor::update_live_connection_list(bool connecting, QString address)
{
    if (connecting)
        live_connections.append(address);
    else
        live_connections.removeAll(address);
    const QString joined = live_connections.join(QLatin1Char(' '));
    for (bw_connect* connection : connections)
        connection->live_connections = joined;
}

void bw4editor::message_from_connection(QString msg)
{
    if (message_box)
        message_box->show_text(msg);
}

void bw4editor::display_connections()
{
    if (connections_dialog) {
        connections_dialog->show();
        connections_dialog->raise();
        return;
    }
    connections_dialog = new bw_connections(this, connections, database_folder, specification.data);
    connect(connections_dialog, &bw_connections::warning_message, this, &bw4editor::message_from_connection);
    connect(connections_dialog, &bw_connections::pref_help, this, &bw4editor::preference_help);
    connect(connections_dialog, &bw_connections::connection_from_dialog, this,
            &bw4editor::connection_from_dialog_slot);
    connections_dialog->move(x() + (width() - connections_dialog->width()) / 2,
                             y() + (height() - connections_dialog->height()) / 2);
    connections_dialog->show();
    connections_dialog->update_check_box->setChecked(
        configuration.get_tag_int(QStringLiteral("do_not_check_for_updates")) == 1);
    connect(connections_dialog, &bw_connections::edit_update_check, this, &bw4editor::edit_update_slot);
}

void bw4editor::show_log_on(ushort array_number)
{
    display_connections();
    if (!connections_dialog || array_number >= connections_dialog->connection_list->count())
        return;
    if (connections_dialog->connection_list->currentRow() == array_number)
        connections_dialog->display_connection(array_number);
    else
        connections_dialog->connection_list->setCurrentRow(array_number);
    connections_dialog->tabs->setCurrentIndex(0);
    connections_dialog->password->setFocus();
}

void bw4editor::connection_from_dialog_slot(QString connection_id)
{
    for (bw_dock* dock : docks) {
        if (!dock->isVisible() || !dock->connection_combo)
            continue;
        // The combo's items stand for the dock's connections position by
        // position; their texts are names, which need not be unique.
        for (int index = 0; index < dock->connections.size() && index < dock->connection_combo->count(); ++index) {
            const bw_connect* connection = dock->connections.at(index);
            if (connection && connection->connection_record.get_tag(QStringLiteral("connection_id")) == connection_id) {
                dock->connection_combo->setCurrentIndex(index);
                break;
            }
        }
        return;
    }
}

void bw4editor::edit_update_slot(int state)
{
    configuration.set_tag(QStringLiteral("do_not_check_for_updates"),
                          state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void bw4editor::check_for_update()
{
    if (update_client)
        return;
    update_buffer.clear();
    update_client = new bw_update_client(this);
    connect(update_client, &bw_update_client::finished, this, &bw4editor::update_message);
    update_client->time_limit = static_cast<int>(
        specification.get_tag_int(QStringLiteral("update_time_limit"), update_client->time_limit));
    const QString host = specification.get_tag(QStringLiteral("update_host"));
    const QString request = QStringLiteral("GET /ed_version.xml?") + installation_id.data +
                            QStringLiteral(" HTTP/1.1\r\nHost: ") + host + QStringLiteral("\r\n") +
                            QStringLiteral("User-Agent: bw4editor\r\nAccept: text/html\r\nAccept-Language: en-gb,en;\r\n") +
                            QStringLiteral("Accept-Charset: utf-8\r\nConnection: keep-alive\r\n\r\n");
    update_client->send_message(host, static_cast<quint16>(specification.get_tag_int(QStringLiteral("update_port"), 80)),
                                request);
}

void bw4editor::update_message(QByteArray msg)
{
    if (!update_client)
        return;
    update_buffer.append(msg);
    if (!update_buffer.contains("</update_information>"))
        return;
    update_client->die();

    // The reply comes over plain HTTP and may be forged: every test must pass,
    // and only a newer version with a web link is ever offered.
    const bw_tag_record record(QString::fromUtf8(update_buffer));
    const QString company = specification.get_tag(QStringLiteral("update_company"));
    const QString first_marker = specification.get_tag(QStringLiteral("update_first_marker"));
    const QString second_marker = specification.get_tag(QStringLiteral("update_second_marker"));
    if (company.isEmpty() || first_marker.isEmpty() || second_marker.isEmpty())
        return;
    if (record.get_tag(QStringLiteral("company")) != company)
        return;
    if (record.get_tag(QStringLiteral("product")) != QLatin1String("Editor"))
        return;
    const QString latest_version = record.get_tag(QStringLiteral("latest_version"));
    if (!bw_update_client::newer_version(latest_version, editor_version))
        return;
    bool deciphered = false;
    const QString version_info =
        cipher.decrypt_text(record.get_tag_utf8(QStringLiteral("encrypted_version_info")), &deciphered);
    if (!deciphered || !version_info.contains(QLatin1Char('<') + first_marker + QLatin1Char('>')) ||
        !version_info.contains(QLatin1Char('<') + second_marker + QLatin1Char('>')))
        return;
    if (latest_version == last_version_checked.data)
        return;

    last_version_checked.data = latest_version;
    last_version_checked.write_text_file(data_folder + QStringLiteral("last_version_checked"));
    const QString link = record.get_tag(QStringLiteral("win.link"));
    if (link.isEmpty())
        return;
    if (!bw_update_client::web_link(link)) {
        log_line(log_warning, QStringLiteral("An update reply named a link that is not a web address; it is ignored"));
        return;
    }
    if (QMessageBox::question(this, specification.get_tag(QStringLiteral("application_title")),
                              specification.get_tag(QStringLiteral("update_question")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

// ---------------------------------------------------------------------------
// Single-instance check and start-up

void bw4editor::ask_single_instance()
{
    local_client = new bw_client(this);
    // Queued: a refused connection is reported at once, inside send_message,
    // and the start-up actions must run on the event loop, not in the constructor.
    connect(local_client, &bw_client::finished, this, &bw4editor::message_from_local_server, Qt::QueuedConnection);
    const QByteArray question = bw_local_envelope::wrap(
        cipher, QStringLiteral("<cmd>editor_starting</cmd><editor_user>") + editor_user +
                    QStringLiteral("</editor_user>"));
    local_client->send_message(
        QString(),
        static_cast<ushort>(specification.get_tag_int(QStringLiteral("local_server_port"), default_server_port)),
        QString::fromUtf8(question));
}

void bw4editor::message_from_local_server(QByteArray msg)
{
    link_buffer.append(msg);
    if (end_marker_matcher.indexIn(link_buffer) < 0)
        return;
    const QStringList messages = bw_local_envelope::take_messages(link_buffer, cipher);
    for (const QString& message : messages) {
        const bw_tag_record command(message);
        switch (local_commands.value(command.get_tag(QStringLiteral("cmd")), e_local_command::unknown)) {
        case e_local_command::no_server_connection:
            if (local_client) {
                local_client->close_down();
                local_client = nullptr;
            }
            start_up_actions();
            break;
        case e_local_command::shut_down:
            // Only an editor of the same user may send this one away.
            if (command.get_tag(QStringLiteral("editor_user")) != editor_user)
                break;
            qInstallMessageHandler(nullptr);
            end_event_loop();
            return;
        default:
            break;
        }
    }
}

void bw4editor::message_from_local_client(connection_handler* socket)
{
    if (!socket || !socket->buffer.contains(end_marker))
        return;
    const QStringList messages = bw_local_envelope::take_messages(socket->buffer, cipher);
    for (const QString& message : messages) {
        const bw_tag_record command(message);
        if (local_commands.value(command.get_tag(QStringLiteral("cmd")), e_local_command::unknown) !=
            e_local_command::editor_starting) {
            // Anyone on the machine may write here: the command name only.
            log_line(log_warning,
                     bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized local message: "), message));
            continue;
        }
        if (command.get_tag(QStringLiteral("editor_user")) != editor_user) {
            // Another user's editor is neither raised for nor told to end;
            // it finds the port taken when it tries to listen.
            log_line(log_warning, QStringLiteral("Local editor_starting message from another user ignored"));
            continue;
        }
        if (isMaximized())
            showMaximized();
        else
            showNormal();
        raise();
        activateWindow();
        socket->send(bw_local_envelope::wrap(cipher, QStringLiteral("<cmd>shut_down</cmd><editor_user>") +
                                                         editor_user + QStringLiteral("</editor_user>")));
    }
}

void bw4editor::start_up_actions()
{
    if (local_client) {
        local_client->close_down();
        local_client = nullptr;
    }
    if (local_server || exit_status != 0)
        return;

    const quint16 port =
        static_cast<quint16>(specification.get_tag_int(QStringLiteral("local_server_port"), default_server_port));
    local_server = new bw_server(this);
    if (!local_server->listen(QHostAddress::LocalHost, port)) {
        if (message_box)
            message_box->show_text(QString());
        QMessageBox::warning(this, specification.get_tag(QStringLiteral("application_title")),
                             specification.get_tag(QStringLiteral("server_cannot_listen_warning")) +
                                 QString::number(port));
        log_line(log_fatal, QStringLiteral("Editor internal server failed to listen on localhost, port ") +
                                QString::number(port) + QStringLiteral(", Error: ") + local_server->errorString());
        exit_status = 1;
        qInstallMessageHandler(nullptr);
        end_event_loop();
        return;
    }

    // This editor is the one that runs: only now is it safe to tidy the
    // folders that another running editor might still be using.
    remove_orphan_folders();
    delete_paste_file();

    started = true;
    if (connections_action)
        connections_action->setEnabled(true);
    // Each dock's connect button follows the state of its connection.
    for (bw_dock* dock : docks) {
        dock->allow_connecting(true);
        dock->get_connection_state();
    }
    reset_size_minimum(QSize(minimum_window_width, minimum_window_height));
    for (bw_connect* connection : connections)
        if (connection->connection_record.get_tag_int(QStringLiteral("auto_log_on"), 1) == 0)
            connection->change_state(connected);
}

void bw4editor::remove_orphan_folders()
{
    if (database_folder.isEmpty())
        return;
    for (const QString& folder : folders_in(database_folder)) {
        const QString name = QFileInfo(folder).fileName();
        if (folders_to_keep.contains(name) || !connection_folder_name(name))
            continue;
        remove_connection_folder(folder);
    }
}

void bw4editor::delete_paste_file()
{
    const QString path = data_folder + QLatin1String(paste_file_name);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

void bw4editor::ask_about_editing()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, specification.get_tag(QStringLiteral("application_title")),
        specification.get_tag(QStringLiteral("ask_about_editing")), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes);
    if (answer != QMessageBox::Yes || docks.isEmpty())
        return;
    bw_dock* dock = docks.first();
    bw_page_content* page = dock->page_content;
    if (!page)
        return;
    dock->combo_change(QStringLiteral("page_content"));
    page->current_index = 1;
    page->display_previous_content(true);
    if (page->tab_widget)
        page->tab_widget->setCurrentIndex(page->last_content_tab);
}

// ---------------------------------------------------------------------------
// Menu actions

void bw4editor::quit_action()
{
    close();
}

void bw4editor::save_slot()
{
    QWidget* widget = QApplication::focusWidget();
    for (int n = 0; widget && n < focus_chain_length; ++n, widget = widget->parentWidget()) {
        const QString name = widget->objectName();
        if (!name.contains(QStringLiteral("page_")))
            continue;
        if (name == QLatin1String("page_database")) {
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

void bw4editor::edit_menu_action(QString letter)
{
    QWidget* widget = QApplication::focusWidget();
    for (int n = 0; widget && n < focus_chain_length; ++n, widget = widget->parentWidget()) {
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

void bw4editor::edit_menu_delete()
{
    edit_menu_action(QStringLiteral("r"));
}

void bw4editor::edit_menu_select_all()
{
    edit_menu_action(QStringLiteral("a"));
}

void bw4editor::context_help()
{
    for (bw_dock* dock : docks) {
        if (dock->isActiveWindow()) {
            dock->show_help(QStringLiteral("context"));
            return;
        }
    }
}

void bw4editor::contents_help()
{
    for (bw_dock* dock : docks) {
        if (dock->isActiveWindow()) {
            dock->show_help(QStringLiteral("index"));
            return;
        }
    }
}

void bw4editor::search_help()
{
    for (bw_dock* dock : docks)
        if (dock->isActiveWindow())
            dock->show_help(QStringLiteral("search"));
}

void bw4editor::preference_help()
{
    for (bw_dock* dock : docks)
        if (dock->isVisible())
            dock->show_help(QStringLiteral("preferences"));
}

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

void bw4editor::show_log_file()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/editor.log")));
}

// ---------------------------------------------------------------------------
// Quit

void bw4editor::closeEvent(QCloseEvent* event)
{
    // The window itself never closes: the quit sequence ends the event loop.
    event->ignore();
    // A failed start ends on its own and must not save what it never read;
    // a quit already under way has written the configuration once.
    if (quitting || exit_status != 0)
        return;

    bool just_sent = false;
    for (bw_dock* dock : docks)
        if (dock->check_for_save(true))
            just_sent = true;
    if (just_sent) {
        QTimer::singleShot(500, this, &bw4editor::quit_action);
        return;
    }
    quitting = true;

    if (message_box)
        message_box->show_text(QString());
    if (local_server)
        local_server->close();

    if (windowState() & Qt::WindowMaximized) {
        configuration.set_tag_int(QStringLiteral("window_maximized"), 1);
    } else {
        configuration.set_tag_int(QStringLiteral("window_maximized"), 0);
        configuration.set_tag_int(QStringLiteral("window_width"), width());
        configuration.set_tag_int(QStringLiteral("window_height"), height());
        configuration.set_tag_int(QStringLiteral("window_left"), pos().x());
        configuration.set_tag_int(QStringLiteral("window_top"), pos().y());
    }
    configuration.set_tag(QStringLiteral("all_docks"), dock_layout_text());
    configuration.set_tag(QStringLiteral("db_connections"), connection_list_text());
    write_configuration();

    for (bw_connect* connection : connections) {
        if (connection->local_data.is_local)
            continue;
        connect(connection, &bw_connect::connection_update, this, &bw4editor::try_quit);
        // A deleted connection finishes its own log-off; logging it off for
        // quit would make an ordinary connection of it again.
        if (connection->state == deleted || connection->state == disconnecting_for_delete)
            continue;
        connection->change_state(disconnected_for_quit);
    }
    for (bw_dock* dock : docks)
        dock->get_connection_state();
    try_quit();

    auto* progress = new bw_quit_progress(this, specification.get_tag(QStringLiteral("quit_progress_dialog_title")));
    progress->setModal(true);
    progress->show();
}

QString bw4editor::dock_layout_text()
{
    QString text;
    if (docks.isEmpty())
        return text;
    bw_dock* base = docks.first();
    text = QStringLiteral("<base_dock_last_connection>") + base->connection_id +
           QStringLiteral("</base_dock_last_connection>") + QStringLiteral("\n<base_dock_display>\n") +
           base->display_settings() + QStringLiteral("\n</base_dock_display>");
    for (int n = 1; n < docks.size(); ++n) {
        bw_dock* dock = docks.at(n);
        text += QStringLiteral("\n<bw_dock>");
        if (dock->isFloating()) {
            text += QStringLiteral("<docked>0</docked><height>") + QString::number(dock->height()) +
                    QStringLiteral("</height><width>") + QString::number(dock->width()) +
                    QStringLiteral("</width><x>") + QString::number(dock->pos().x()) + QStringLiteral("</x><y>") +
                    QString::number(dock->pos().y()) + QStringLiteral("</y>");
        } else {
            text += QStringLiteral("<docked>1</docked>");
        }
        text += QStringLiteral("\n<last_connection>") + dock->connection_id + QStringLiteral("</last_connection>") +
                QStringLiteral("\n<dock_display>\n") + dock->display_settings() +
                QStringLiteral("\n</dock_display>") + QStringLiteral("\n</bw_dock>");
        dock->show_first_page();
    }
    return text;
}

QString bw4editor::connection_list_text()
{
    QString text = QStringLiteral("\n");
    for (bw_connect* connection : connections) {
        // One still logging off for delete is on its way to deleted.
        if (connection->state == deleted || connection->state == disconnecting_for_delete ||
            connection->local_data.is_local)
            continue;
        bw_tag_record& record = connection->connection_record;
        if (connection->local_data.db_settings.get_tag_int(QStringLiteral("editor_do_not_save_password")) == 1 &&
            !record.get_tag(QStringLiteral("username")).contains(QStringLiteral("(s)")))
            record.set_tag(QStringLiteral("remember_password"), QStringLiteral("1"));
        if (record.get_tag_int(QStringLiteral("remember_password")) == 1)
            record.set_tag(QStringLiteral("password"), QString());
        text += QStringLiteral("<connection>") + record.data + QStringLiteral("</connection>\n");
    }
    return text;
}

void bw4editor::write_configuration()
{
    if (configuration_unreadable) {
        log_line(log_warning, QStringLiteral("configuration.bwc was not written: the stored one did not decipher"));
        return;
    }
    save_text_file(data_folder + QStringLiteral("configuration.bwc"), cipher.encrypt_text(configuration.data));
}

void bw4editor::try_quit()
{
    // Only the editor that holds the local server owns the paste file; a
    // start that failed may stand beside one that runs.
    if (local_server)
        delete_paste_file();
    for (bw_connect* connection : connections) {
        if (connection->local_data.is_local)
            continue;
        switch (connection->state) {
        case disconnecting_for_delete:
        case disconnecting_for_quit:
        case disconnecting:
        case connecting:
        case connected:
            return;
        default:
            break;
        }
    }
    qInstallMessageHandler(nullptr);
    QTimer::singleShot(100, this, &bw4editor::end_event_loop);
}

void bw4editor::end_event_loop()
{
    // Events also run before the program entry's event loop starts (while it
    // waits for the window to be shown), and an exit asked for then would be
    // forgotten by the loop; the program entry looks at this flag first.
    loop_end_requested = true;
    QCoreApplication::exit(exit_status);
}
