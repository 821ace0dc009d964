// Construction, the installed and per-user files read at start, the
// single-instance check on the local server port, and the start-up actions.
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
#include "bw_text_fill.h"
#include "bw_update_client.h"
#include "editor_version.h"
#include "bw_link_log.h"
#include "bw_link_secret.h"
#include "bw_local_envelope.h"
#include "connection_handler.h"

namespace
{
const quint16 default_server_port = 5857;
const quint16 default_preview_port = 5858;
// Closes each message on the local link. Both receiving methods look for it before they take
// messages out of a buffer.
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
    // toInt clears ok for text such as "58x7" and for numbers too large for an int. The range test
    // must come before the cast: 70000 would otherwise wrap to port 4464.
    if (ok && value >= 1 && value <= 65535)
        return static_cast<quint16>(value);
    // The flag is set here but not cleared for a good port, so one variable can gather the result
    // of both ports.
    invalid = true;
    log_line(log_warning, QStringLiteral("ports.txt holds an invalid ") + key + QStringLiteral(": \"") + text +
                              QStringLiteral("\"; the default ") + QString::number(default_port) +
                              QStringLiteral(" is used"));
    return default_port;
}

// The folders that connections keep their local copies in: "db-" and a UUID.
bool connection_folder_name(const QString& name)
{
    // Anchored at both ends, so a folder with a suffix such as "-old" after the UUID does not
    // match. remove_orphan_folders deletes on the strength of this test, so loosening the pattern
    // widens what may be deleted.
    static const QRegularExpression form(QStringLiteral(
        "^db-[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(name).hasMatch();
}

// Plain entries of a folder, never through a link.
QStringList files_in(const QString& folder)
{
    QStringList paths;
    // The NoSymLinks filter below applies to the entries, not to the folder itself. Without this
    // test a linked folder would list files that live elsewhere, and the callers delete what they
    // are given.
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
    // NoDotAndDotDot matters here: with ".." in the list, remove_subfolders would delete the files
    // of the parent folder.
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
        // rmdir removes empty folders only, so a subfolder that still holds a folder or a link
        // stays. The clearing goes one level deep and does not recurse.
        QDir().rmdir(subfolder);
    }
}

// The local copies of a connection that no longer exists. Only the files a
// connection writes are deleted; a folder that holds anything else stays.
void remove_connection_folder(const QString& folder)
{
    // Works from the inside out, because rmdir fails on a folder that still has entries: first the
    // nested subfolders, then the listed files, then the table folders and last the connection
    // folder itself.
    const QString base = folder + QLatin1Char('/');
    QStringList doomed;
    for (const char* name : {"id_list.bwc", "cache.bwc", "cache.txt", "db.bweset", "db.bwset"})
        doomed.append(base + QLatin1String(name));

    remove_subfolders(base + QStringLiteral("styles"));
    QDir().rmdir(base + QStringLiteral("styles"));
    // bwcontent is handled in two steps: its subfolders go here, while the files directly in it
    // and the folder itself go with the tables below.
    remove_subfolders(base + QStringLiteral("bwcontent"));

    const QStringList tables = {QStringLiteral("accounts"), QStringLiteral("content_edit"),
                                QStringLiteral("content_records"), QStringLiteral("usergroups"),
                                QStringLiteral("users"), QStringLiteral("results"), QStringLiteral("bwcontent")};
    for (const QString& table : tables)
        doomed.append(files_in(base + table));

    for (const QString& file : doomed) {
        const QFileInfo info(file);
        // exists() follows a link and is false for a dangling one, so isSymLink is asked as well.
        // A folder that happens to bear one of the file names is passed over.
        if ((info.exists() || info.isSymLink()) && !info.isDir())
            QFile::remove(file);
    }
    for (const QString& table : tables)
        QDir().rmdir(base + table);
    // Succeeds only when nothing unknown is left inside, which is what keeps a folder with other
    // content.
    QDir().rmdir(folder);
}
}

// Whether a window frame shows enough of itself on one of the screens to be
// found and moved by the user.
bool bw4editor::on_a_screen(const QRect& frame)
{
    // A frame 800 wide must show at least 50 pixels on one screen, one only 30 wide all 30 of
    // them. The lower bound of 1 keeps an empty frame from counting as visible, since a shared
    // width of 0 would otherwise satisfy it.
    const int need_width = qMin(50, qMax(1, frame.width()));
    const int need_height = qMin(50, qMax(1, frame.height()));
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        if (shared.width() >= need_width && shared.height() >= need_height)
            return true;
    }
    return false;
}

// The order of the steps matters. The cipher is initialized before the configuration and
// specification are read, the specification supplies the texts for the message box, menus and
// title, and read_ports stores the ports that ask_single_instance uses. A failed specification or
// ports file returns early, so docks, menus and the start-up timers do not exist in that case.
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
    link_secret = bw_link_secret::load_or_make(data_folder);

    setWindowIcon(QIcon(program_folder + QStringLiteral("resources/owl_icon.png")));

    read_configuration();
    read_installation_id();
    last_version_checked.read_text_file(data_folder + QStringLiteral("last_version_checked"));

    // No bw_message exists yet, as its title and button text come from the specification; hence
    // the plain message box with fixed English text.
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

    // The commands understood on the local link, used in both directions. A text that is not in
    // the table is looked up as unknown.
    local_commands.insert(QStringLiteral("editor_starting"), e_local_command::editor_starting);
    local_commands.insert(QStringLiteral("shut_down"), e_local_command::shut_down);
    local_commands.insert(QStringLiteral("no_server_connection"), e_local_command::no_server_connection);

    // Two ways lead to start_up_actions: a no_server_connection message, or the five-second timer
    // when no answer settles the matter. Whichever comes second finds local_server already set and
    // does not listen again.
    ask_single_instance();
    QTimer::singleShot(5000, this, &bw4editor::start_up_actions);

    if (configuration.get_tag_int(QStringLiteral("do_not_check_for_updates")) == 0)
        QTimer::singleShot(4000, this, &bw4editor::check_for_update);

    if (configuration.get_tag_int(QStringLiteral("not_first_run")) == 0) {
        // Set in the configuration at once, before the question appears, so the answer has no
        // influence on it.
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
    // A missing or empty file is an ordinary first start: the configuration stays empty and is not
    // marked unreadable.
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
    // The readable copy is refreshed only where a configuration.txt already exists; none is
    // created here. Passwords are blanked in the copy alone, and configuration.data keeps them for
    // the connections.
    if (QFileInfo::exists(plain_path)) {
        QString plain = configuration.data;
        // The lazy .*? stops at the first closing tag. A greedy match would run from the first
        // connection's password to the last one's and drop everything between them. The dot option
        // lets a value span lines.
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
    // An id that was stored once is kept for good; the rest runs only when the file is missing or
    // empty.
    if (!installation_id.data.isEmpty())
        return;
    // The result is "in_", the UUID with its four dashes turned into underscores, another
    // underscore and Qt's number for the system's country.
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    installation_id.data = QStringLiteral("in_") + id + QLatin1Char('_') +
                           QString::number(static_cast<int>(QLocale::system().country()));
    save_text_file(path, installation_id.data);
}

bool bw4editor::read_specification()
{
    specification.read_text_file(program_folder + QStringLiteral("specification.txt"));
    // The plain file wins when it is present, and each such start renews the enciphered copy from
    // it. Without the plain file the copy is deciphered instead. The method returns false only
    // when neither yields any text, and the constructor then gives up.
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
    // Only a missing or empty file stops the start. Bad values inside it fall back to the defaults
    // and lead to a warning.
    if (ports.data.isEmpty())
        return false;

    bool invalid = false;
    const quint16 server_port = port_from(ports, QStringLiteral("local_server_port"), default_server_port, invalid);
    const quint16 preview_port =
        port_from(ports, QStringLiteral("local_preview_port"), default_preview_port, invalid);
    QStringList warnings;
    if (invalid)
        warnings.append(specification.get_tag(QStringLiteral("ports_invalid_warning")));
    // Compared after the defaults are filled in, so a clash can arise from a single entry: a file
    // that sets only the preview port, to 5857, ends up with 5857 for both.
    if (server_port == preview_port)
        warnings.append(QStringLiteral("The local server port and local preview port are set to the same value. "
                                       "Content preview in a browser will not work. "
                                       "The ports.txt file needs to be altered."));
    // The warnings are joined and shown in one call, so both can be read when both apply.
    if (!warnings.isEmpty())
        message_box->show_text(warnings.join(QStringLiteral("\n\n")), bw_shown_text::own_text);

    // From here on the specification is where the ports are read from, including by
    // ask_single_instance and start_up_actions. The values stored are the checked ones, not the
    // text of the file.
    specification.set_tag_int(QStringLiteral("local_server_port"), static_cast<qint64>(server_port));
    specification.set_tag_int(QStringLiteral("local_preview_port"), static_cast<qint64>(preview_port));
    return true;
}

// A start that cannot go on: the program ends shortly after, with a failure
// status and without touching the configuration.
void bw4editor::stop_start_up(QString message_text, bool in_message_box)
{
    // Besides being the program's result, a nonzero status makes start_up_actions return before it
    // opens the server.
    exit_status = 1;
    if (in_message_box && message_box)
        message_box->show_text(message_text, bw_shown_text::own_text);
    // The timer can fire only once the event loop runs, so try_quit is not called from inside the
    // constructor.
    QTimer::singleShot(100, this, &bw4editor::try_quit);
}

// ---------------------------------------------------------------------------
// Single-instance check and start-up

void bw4editor::ask_single_instance()
{
    local_client = new bw_client(this);
    // Queued: a refused connection is reported at once, inside send_message,
    // and the start-up actions must run on the event loop, not in the constructor.
    connect(local_client, &bw_client::finished, this, &bw4editor::message_from_local_server, Qt::QueuedConnection);
    // Stamped with the user's secret, because the running editor skips any message that fails its
    // secret check.
    const QByteArray question =
        bw_local_envelope::wrap(cipher, bw_link_secret::stamp(QStringLiteral("<cmd>editor_starting</cmd>"), link_secret));
    local_client->send_message(
        QString(),
        static_cast<ushort>(specification.get_tag_int(QStringLiteral("local_server_port"), default_server_port)),
        QString::fromUtf8(question));
}

void bw4editor::message_from_local_server(QByteArray msg)
{
    // An answer may arrive in several pieces, so they are gathered until an end marker is found.
    link_buffer.append(msg);
    // Whoever holds the port may send without end; the answer is a few hundred bytes.
    if (link_buffer.size() > bw_server::single_instance_buffer_limit) {
        bw_link_log::write(log_warning, QStringLiteral("The answer on the local server port was too long and is ignored"));
        link_buffer.clear();
        // The search position refers to the bytes in link_buffer, so it has to go back to 0
        // whenever the buffer is emptied or messages are taken out.
        link_searched = 0;
        if (local_client) {
            local_client->close_down();
            // Only the question is abandoned here. The five-second timer is still pending and will
            // run start_up_actions, which skips the client because the pointer is null.
            local_client = nullptr;
        }
        return;
    }
    if (!bw_local_envelope::end_found(end_marker_matcher, link_buffer, link_searched))
        return;
    link_searched = 0;
    const QStringList messages = bw_local_envelope::take_messages(link_buffer, cipher);
    for (const QString& message : messages) {
        const bw_tag_record command(message);
        switch (local_commands.value(command.get_tag(QStringLiteral("cmd")), e_local_command::unknown)) {
        case e_local_command::no_server_connection:
            if (local_client) {
                local_client->close_down();
                local_client = nullptr;
            }
            // No other editor answered on the port, so this one starts at once instead of waiting
            // for the timer.
            start_up_actions();
            break;
        case e_local_command::shut_down:
            // Only this user's running editor may send this one away.
            if (!bw_link_secret::matches(link_secret, bw_link_secret::secret_of(message))) {
                bw_link_log::write(log_warning, QStringLiteral("A local shut_down without the user's secret was ignored"));
                break;
            }
            // A null handler puts Qt's own message output back before the program ends.
            qInstallMessageHandler(nullptr);
            end_event_loop();
            // Leaves any further messages unread, as this editor is closing.
            return;
        default:
            break;
        }
    }
}

void bw4editor::message_from_local_client(connection_handler* socket)
{
    // The other end of the single-instance check: a newly started editor asks, and this running
    // one comes to the front and tells it to shut down. A message without its end marker stays in
    // the socket's buffer for a later call.
    if (!socket || !socket->buffer.contains(end_marker))
        return;
    const QStringList messages = bw_local_envelope::take_messages(socket->buffer, cipher);
    for (const QString& message : messages) {
        // Anyone on the machine may write here: only this user's editors know the secret.
        if (!socket->check_link_secret(message))
            continue;
        const bw_tag_record command(message);
        if (local_commands.value(command.get_tag(QStringLiteral("cmd")), e_local_command::unknown) !=
            e_local_command::editor_starting) {
            connection_handler::write_log(
                log_warning,
                bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized local message: "), message));
            continue;
        }
        // showNormal alone would bring back a minimized window but would also shrink a maximized
        // one, so the two cases are kept apart.
        if (isMaximized())
            showMaximized();
        else
            showNormal();
        raise();
        activateWindow();
        // The reply carries the secret too, since message_from_local_server ignores a shut_down
        // without it.
        socket->send(
            bw_local_envelope::wrap(cipher, bw_link_secret::stamp(QStringLiteral("<cmd>shut_down</cmd>"), link_secret)));
    }
}

QString bw4editor::ports_file_hint() const
{
    // Every copy of the program starts on the same two ports: the file that
    // gives another pair is named where a second user meets the clash.
    const QString file = QDir::toNativeSeparators(QDir(program_folder).absoluteFilePath(QStringLiteral("ports.txt")));
    // The __file__ mark in the text is replaced by the full path, written with the platform's own
    // separators.
    return bw_text_fill::fill(specification.get_tag(QStringLiteral("server_cannot_listen_ports_file")),
                              {{QStringLiteral("__file__"), file}});
}

void bw4editor::start_up_actions()
{
    // Reached from the timer with the client possibly still waiting. No answer within five seconds
    // is treated like no running editor, and the attempt to listen below decides.
    if (local_client) {
        local_client->close_down();
        local_client = nullptr;
    }
    // Makes a second call harmless once the server exists, and stops a start that has already
    // failed.
    if (local_server || exit_status != 0)
        return;

    const quint16 port =
        static_cast<quint16>(specification.get_tag_int(QStringLiteral("local_server_port"), default_server_port));
    local_server = new bw_server(this);
    local_server->set_link_secret(link_secret);
    // Holding this port is what marks the running editor, and later starts send their question to
    // it. When listening fails, the program warns, logs the reason and ends with status 1 before
    // any folder is touched.
    if (!local_server->listen(QHostAddress::LocalHost, port)) {
        if (message_box)
            message_box->show_text(QString());
        QMessageBox::warning(this, specification.get_tag(QStringLiteral("application_title")),
                             specification.get_tag(QStringLiteral("server_cannot_listen_warning")) +
                                 QString::number(port) + ports_file_hint());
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
    // An empty path must not go further: QDir takes it as the current directory, whose subfolders
    // would then be searched.
    if (database_folder.isEmpty())
        return;
    for (const QString& folder : folders_in(database_folder)) {
        const QString name = QFileInfo(folder).fileName();
        // Both conditions protect a folder: its name is among those to keep, or it does not have
        // the form that connections use. folders_to_keep must therefore be complete before this
        // runs, as a missing name costs that connection its local copies.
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
    // The question runs its own event loop, so timers and local messages are still handled while
    // it is open, start_up_actions included. The docks are therefore looked up after the answer.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, specification.get_tag(QStringLiteral("application_title")),
        specification.get_tag(QStringLiteral("ask_about_editing")), QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes);
    // Yes has no effect either when there is no dock, or when the first dock has no content page.
    if (answer != QMessageBox::Yes || docks.isEmpty())
        return;
    bw_dock* dock = docks.first();
    bw_page_content* page = dock->page_content;
    if (!page)
        return;
    dock->combo_change(QStringLiteral("page_content"));
    page->current_index = 1;
    page->display_previous_content(true);
    // The tab is chosen last, from the value last_content_tab holds after display_previous_content
    // has run; the page may have no tab widget.
    if (page->tab_widget)
        page->tab_widget->setCurrentIndex(page->last_content_tab);
}
