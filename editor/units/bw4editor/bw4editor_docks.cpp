// The connections and the docks: building them, the docks' layout and sizes,
// the connections dialog, and the messages and log-on requests of connections.
#include "bw4editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include "bw_connect.h"
#include "bw_connections.h"
#include "bw_dock.h"
#include "bw_message.h"

namespace
{
// Bounds how many stored connections build_connections reads. The local database entry is added
// after that loop and is not counted, so the list built at start can hold 21.
const int maximum_connections = 20;
// Counts the saved docks beside the base dock, which restore_docks makes separately. maximum_docks
// below is compared with the whole list, base dock included.
const int maximum_restored_docks = 10;
const int maximum_docks = 10;
// Pixels by which a dock's minimum size stays below the window's: a window minimum of 740 by 440
// gives docks 700 by 400.
const int dock_margin = 40;
}

// Turns the stored connection elements into bw_connect objects, sorted by name and with the local
// database in front. The order has to be final before the first object is made, because each one
// is given its list position as its number.
void bw4editor::build_connections()
{
    const bw_tag_record saved(configuration.get_tag(QStringLiteral("db_connections")));
    QStringList entries;
    qint64 position = 0;
    for (int n = 0; n < maximum_connections; ++n) {
        // The loop relies on read_tag_at moving position past the element it returned. The first
        // empty result ends the list.
        const QString element = saved.read_tag_at(position, QStringLiteral("connection"));
        if (element.isEmpty())
            break;
        const bw_tag_record record(element);
        // The name is put in front of the element purely as a sort key; the text between the
        // connection tags is read back out below. The sort is case sensitive, so "Zeta" comes
        // before "alpha".
        entries.append(record.get_tag(QStringLiteral("connection_name")) + QStringLiteral("<connection>") + element +
                       QStringLiteral("</connection>"));
    }
    entries.sort(Qt::CaseSensitive);

    if (specification.get_tag_int(QStringLiteral("show_local_db"), 1) == 1) {
        const QString name = bw_tag_record(specification.get_tag(QStringLiteral("main_app_strings")))
                                 .get_tag(QStringLiteral("local_db_label"));
        // Prepended after the sort, so the local database takes index 0 whatever its label is.
        entries.prepend(name + QStringLiteral("<connection><connection_name>") + name +
                        QStringLiteral("</connection_name><connection_id>local_id</connection_id></connection>"));
    }

    // The list holds names relative to database_folder. These two are in it whether or not a
    // connection names them.
    folders_to_keep = QStringList{QStringLiteral("logs"), QStringLiteral("personal_db")};
    const QString connection_strings = specification.get_tag(QStringLiteral("connection_strings"));
    for (const QString& entry : entries) {
        const bw_tag_record record(entry);
        // The size before the append is the index this connection is about to take, so each object
        // made here must also be appended, in the same order. show_log_on uses such a number as a
        // row of the dialog's list.
        auto* connection =
            new bw_connect(this, record.get_tag(QStringLiteral("connection")),
                           static_cast<ushort>(connections.size()), database_folder, connection_strings);
        QString folder = connection->local_data.local_folder;
        if (!folder.isEmpty() && folder.startsWith(database_folder)) {
            // With a database folder "/data/", a local folder "/data/abc/" is listed as "abc". A
            // folder outside the database folder is not listed at all.
            folder = folder.mid(database_folder.size());
            if (folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            folders_to_keep.append(folder);
        }
        wire_connection(connection);
        connections.append(connection);
    }
}

// Shared by build_connections and new_connection_to_add, so stored and added connections report in
// the same way. Call it once for each connection: a second call would show every warning twice.
void bw4editor::wire_connection(bw_connect* connection)
{
    // A connection's own warning is titled with its name, as the docks' messages are.
    QPointer<bw_connect> from(connection);
    // The guarded pointer turns null if the connection is deleted, and the title then falls back
    // to the program's name alone.
    connect(connection, &bw_connect::warning_message, this, [this, from](QString msg) {
        show_message(msg, from ? from->connection_record.get_tag(QStringLiteral("connection_name")) : QString());
    });
    connect(connection, &bw_connect::need_log_on_details, this, &bw4editor::show_log_on);
    connect(connection, &bw_connect::update_live_connections, this, &bw4editor::update_live_connection_list);
}

// Makes a dock, wires it and appends it to docks. The first dock made becomes docks.first(), which
// the layout code takes for the base dock, so restore_docks has to run before new_dock can.
bw_dock* bw4editor::create_dock(QString last_connection, QString display)
{
    auto* dock = new bw_dock(specification.get_tag(QStringLiteral("default_view_name")), this, specification.data,
                             connections, last_connection, display);
    // This is how a dock already open learns of a connection added later: new_connection_to_add
    // emits the signal.
    connect(this, &bw4editor::update_connection_menus, dock, &bw_dock::update_connections);
    // Nothing may log on before the single-instance check is over, whenever
    // the dock is made.
    dock->allow_connecting(started);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    docks.append(dock);
    return dock;
}

// Rebuilds the docks from the layout that dock_layout_text saved: the base dock first, then one
// dock for each bw_dock element, either as a tab on the base dock or floating at its old place.
void bw4editor::restore_docks()
{
    bw_dock* base = create_dock(configuration.get_tag(QStringLiteral("base_dock_last_connection")),
                                configuration.get_tag(QStringLiteral("base_dock_display")));
    // An empty widget as title bar leaves the base dock nothing to be dragged or closed by. Qt
    // does not delete the title bar widget it replaces, so that is done here; deleting a null
    // pointer does nothing.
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
        // Floating comes before the move and resize below: the main window lays out a docked dock
        // itself, and only a floating one takes the frame as its place on the screen.
        dock->setFloating(true);
        dock->setObjectName(QStringLiteral("bw_dock"));
        QRect frame(static_cast<int>(saved.get_tag_int(QStringLiteral("x"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("y"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("width"))),
                    static_cast<int>(saved.get_tag_int(QStringLiteral("height"))));
        // A frame out of reach is centred on the primary screen and keeps its size. On an
        // available area of 1920 by 1040 at 0,0 a frame of 700 by 500 moves to 610,270.
        if (!on_a_screen(frame)) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            frame.moveTo(area.x() + (area.width() - frame.width()) / 2,
                         area.y() + (area.height() - frame.height()) / 2);
        }
        dock->move(frame.topLeft());
        dock->resize(frame.size());
    }
}

// Opens an empty view with the display settings stored for the base dock, as a tab beside the
// first dock. At the limit it shows a warning and makes nothing.
void bw4editor::new_dock()
{
    if (docks.size() >= maximum_docks) {
        message_box->show_text(specification.get_tag(QStringLiteral("maximum_views_warning")), bw_shown_text::own_text);
        return;
    }
    bw_dock* dock = create_dock(QString(), configuration.get_tag(QStringLiteral("base_dock_display")));
    // create_dock has already appended the new dock, so if the list was empty it is now the first
    // itself and has nothing to be tabbed with.
    if (!docks.isEmpty() && docks.first() != dock)
        tabifyDockWidget(docks.first(), dock);
    dock->show();
    dock->raise();
}

// The dock leaves the list first, so that loops over docks no longer meet it. deleteLater lets
// code of the dock that is still running return before the object goes.
void bw4editor::dock_closed(bw_dock* dock)
{
    docks.removeAll(dock);
    dock->deleteLater();
}

// The request can raise the window's minimum but never take it below the constants. A new minimum
// of 900 by 400 gives a window minimum of 900 by 440 and docks of 860 by 400.
void bw4editor::reset_size_minimum(QSize new_minimum)
{
    const int width = qMax(minimum_window_width, new_minimum.width());
    const int height = qMax(minimum_window_height, new_minimum.height());
    setMinimumSize(width, height);
    for (bw_dock* dock : docks)
        dock->setMinimumSize(width - dock_margin, height - dock_margin);
}

// The signal goes out even for a null pointer, which reaches the docks but changes nothing here. A
// real connection is then listed, wired and given the current live addresses, which it would
// otherwise lack until the next change.
void bw4editor::new_connection_to_add(bw_connect* connection)
{
    emit update_connection_menus(connection);
    if (!connection)
        return;
    connections.append(connection);
    wire_connection(connection);
    connection->live_connections = live_connections.join(QLatin1Char(' '));
}

// Keeps the list of live addresses and hands every connection the same text, the addresses joined
// by spaces. Disconnecting removes all entries equal to the address, however often it was added.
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
    show_message(msg, QString());
}

void bw4editor::show_message(const QString& msg, const QString& connection_name)
{
    // Warnings of connections carry what servers and proxies wrote.
    if (!message_box)
        return;
    QString title = specification.get_tag(QStringLiteral("application_title"));
    if (!connection_name.isEmpty())
        title += QStringLiteral(": ") + connection_name;
    // Set on every call, so that a connection's name from an earlier warning does not stay in the
    // title.
    message_box->setWindowTitle(title);
    message_box->show_text(msg, bw_shown_text::outside_text);
}

// Keeps to one dialog: an existing one is shown again and raised. The guarded pointer turns null
// when the dialog is deleted, and the next call then builds a new one.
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
    // Filled in before edit_update_check is connected below, so that showing the stored choice is
    // not taken for a change by the user.
    connections_dialog->update_check_box->setChecked(
        configuration.get_tag_int(QStringLiteral("do_not_check_for_updates")) == 1);
    connect(connections_dialog, &bw_connections::edit_update_check, this, &bw4editor::edit_update_slot);
}

// Opens the connections dialog at the connection that needs details, with the cursor in the
// password field. A number beyond the list leaves the dialog open as it was.
void bw4editor::show_log_on(ushort array_number)
{
    display_connections();
    if (!connections_dialog || array_number >= connections_dialog->connection_list->count())
        return;
    // Setting the row that is already current makes the list emit no change signal, so in that
    // case the connection is displayed directly.
    if (connections_dialog->connection_list->currentRow() == array_number)
        connections_dialog->display_connection(array_number);
    else
        connections_dialog->connection_list->setCurrentRow(array_number);
    connections_dialog->tabs->setCurrentIndex(0);
    connections_dialog->password->setFocus();
}

// Selects the connection in the first visible dock that has a combo box, and in no other. The
// search ends at that dock even if it does not hold the connection.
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

// Changes the configuration in memory only; the quit sequence writes it to disk.
// display_connections reads the same tag to set the check box.
void bw4editor::edit_update_slot(int state)
{
    configuration.set_tag(QStringLiteral("do_not_check_for_updates"),
                          state == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
}
