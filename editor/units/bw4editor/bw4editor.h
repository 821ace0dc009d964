#pragma once

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "e_local_command.h"

class QAction;
class QCloseEvent;
class QMenu;
class bw_client;
class bw_connect;
class bw_connections;
class bw_dock;
class bw_message;
class bw_server;
class bw_update_client;
class connection_handler;

// The editor's one main window: its files, menus, connections and docks, the
// single-instance check on the local server port, the update check and the
// quit sequence, each in a source of its own.
class bw4editor : public QMainWindow
{
    Q_OBJECT

public:
    bw4editor(QWidget* parent, Qt::WindowFlags flags, QString database_folder, QRect screen);
    ~bw4editor() override;

    // The edit menu's Delete keys from the platform's list, and its Duplicate key.
    static QList<QKeySequence> delete_menu_keys(QList<QKeySequence> platform_keys);
    static QKeySequence duplicate_menu_key();

    QList<bw_connect*> connections;            // index = array position
    QPointer<bw_connections> connections_dialog; // the connections dialog, once opened
    QString database_folder;                   // ends with "/"
    QString data_folder;                       // user's application data + "Brenlow/"
    bw_tag_record specification;
    bw_tag_record configuration;
    bw_encrypt cipher;
    QPointer<QMenu> file_menu;
    QList<bw_dock*> docks;                     // the first is the base dock
    QStringList live_connections;
    QPointer<QAction> connections_action;
    QPointer<bw_client> local_client;
    QHash<QString, e_local_command> local_commands;
    QPointer<bw_server> local_server;
    QByteArray link_buffer;
    int link_searched = 0;                     // how far link_buffer was searched for "<bwend>"
    QByteArrayMatcher end_marker_matcher;      // "<bwend>"
    QPointer<bw_message> message_box;
    QPointer<bw_update_client> update_client;
    QByteArray update_buffer;
    bw_tag_record installation_id;
    bw_tag_record last_version_checked;
    QString program_folder;                    // ends with "/"

    // Exit status of the event loop: non-zero once start-up has failed.
    int exit_status = 0;
    // Set once the program is to end, with exit_status.
    bool loop_end_requested = false;
    // Set once the quit sequence has written the configuration.
    bool quitting = false;
    // Set once the start-up actions have opened the local server: from then on
    // connections may be started.
    bool started = false;
    // The stored configuration did not decipher: it is kept as it is on disk.
    bool configuration_unreadable = false;
    // Subfolders of the database folder that belong to live connections.
    QStringList folders_to_keep;
    // The secret of this user's editors: the single-instance exchange only
    // takes messages that carry it.
    QString link_secret;

signals:
    void update_connection_menus(bw_connect* connection);

public slots:
    void try_quit();
    void update_message(QByteArray msg);
    void edit_update_slot(int state);
    void new_connection_to_add(bw_connect* connection);
    void update_live_connection_list(bool connecting, QString address);
    void message_from_connection(QString msg);
    void dock_closed(bw_dock* dock);
    void reset_size_minimum(QSize new_minimum);
    void message_from_local_server(QByteArray msg);
    void message_from_local_client(connection_handler* socket);
    void display_connections();
    void show_log_on(ushort array_number);
    void connection_from_dialog_slot(QString connection_id);
    void preference_help();

private slots:
    void start_up_actions();
    void ask_about_editing();
    void check_for_update();
    void new_dock();
    void quit_action();
    void save_slot();
    void edit_menu_cut();
    void edit_menu_copy();
    void edit_menu_paste();
    void edit_menu_duplicate();
    void edit_menu_delete();
    void edit_menu_select_all();
    void context_help();
    void contents_help();
    void search_help();
    void send_feedback();
    void visit_website();
    void show_log_file();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int minimum_window_width = 740;
    static constexpr int minimum_window_height = 440;

    // Whether a window frame shows enough of itself on one of the screens to be
    // found and moved by the user.
    static bool on_a_screen(const QRect& frame);
    void end_event_loop();
    void edit_menu_action(QString letter);
    bw_dock* create_dock(QString last_connection, QString display);
    void read_configuration();
    void read_installation_id();
    bool read_specification();
    bool read_ports();
    // The closing message's word on the ports file, with the file's path.
    QString ports_file_hint() const;
    void place_window(QRect screen);
    void build_menus();
    void build_connections();
    void wire_connection(bw_connect* connection);
    // The message box titled with the connection's name, or the program's alone.
    void show_message(const QString& msg, const QString& connection_name);
    void restore_docks();
    void ask_single_instance();
    void remove_orphan_folders();
    void delete_paste_file();
    QString dock_layout_text();
    QString connection_list_text();
    void write_configuration();
    void stop_start_up(QString message_text, bool in_message_box);
};
