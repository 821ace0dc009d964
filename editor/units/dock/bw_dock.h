#pragma once

#include <QDockWidget>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include "bw_tag_record.h"
#include "view_entry.h"

class QCloseEvent;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class bw_connect;
class bw_message;
class bw_page_accounts;
class bw_page_analysis;
class bw_page_content;
class bw_page_database;
class bw_page_factory;
class bw_page_help;
class bw_page_logs;
class bw_page_me;
class bw_page_user_groups;
class bw_page_users;
class bw_progress_window;

// One view of the main window: shows one connection at a time through its
// pages, decides which pages the logged-on user may open, joins the pages to
// the connection and drives them. It never talks to a server itself.
class bw_dock : public QDockWidget
{
    Q_OBJECT

public:
    // factory makes the pages; null means the plain pages.
    bw_dock(QString title, QWidget* parent, QString specification, QList<bw_connect*> connections,
            QString connection_id, QString display_settings, bw_page_factory* factory = nullptr);
    ~bw_dock() override;

    QString connection_id;                    // the connection on show
    QPushButton* connect_button = nullptr;
    QPointer<bw_page_content> page_content;
    QPointer<QComboBox> connection_combo;
    QPointer<bw_progress_window> progress_window;
    bw_tag_record specification;
    QList<QPointer<bw_connect>> connections;  // the main window's, in its order; not owned
    qint16 current_connection = -1;           // position in connections; -1 when none is shown
    QPointer<QWidget> inner_widget;
    QPointer<bw_page_me> page_me;
    QPointer<bw_page_users> page_users;
    QPointer<bw_page_user_groups> page_user_groups;
    QPointer<bw_page_accounts> page_accounts;
    QPointer<bw_page_analysis> page_analysis;
    QPointer<bw_page_database> page_database;
    QPointer<bw_page_logs> page_logs;
    QPointer<bw_page_help> page_help;
    QPointer<QStackedWidget> page_stack;
    QPointer<QComboBox> page_combo;
    QPointer<QProgressBar> status_progress;
    QPointer<QLabel> status_label;
    QList<view_entry> view_entries;           // one per page built, in stack order
    QPointer<bw_message> message_box;         // parentless; deleted with the dock
    // Whether the connect button may be used at all; the main window holds it
    // off while nothing may log on yet. Otherwise the connection decides.
    bool connecting_allowed = true;

    bool check_for_save(bool ask);
    // A page's save is on its way or waits for the server's copy of it.
    bool saves_awaiting_echo() const;
    void clear_pages();
    void make_connections(int index);
    QString display_settings();
    void show_help(QString topic);
    void show_first_page();
    void allow_connecting(bool allowed);

signals:
    void bw_dock_closed(bw_dock* dock);
    void tell_window_minimum_size(QSize size);

public slots:
    void update_connections(bw_connect* connection);
    void update_connections_menu();
    void get_connection_state();
    void combo_change(QString new_view);
    void view_change(int new_view);
    void data_change_slot(QStringList data_types, QStringList data_list);
    void display_message(QString msg);
    // An administration page's notice about its shown record: it stays above
    // later messages. "" takes it away, from the page whose notice it is.
    void display_notice(QString text);
    void show_progress_window(int range, QString title);
    void move_progress_window(int position);
    void connection_menu_change(QString selected_item);
    void user_link(QString link);

private:
    // The page whose notice the message box holds.
    QPointer<QObject> notice_page;

private slots:
    void connection_button_press(bool checked);
    void connection_combo_change(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Seam: how long a close waits for changes just sent before it is tried again.
    virtual int close_retry_interval() const;

private:
    // The steps of building the dock, in the order the constructor takes them.
    void join_window(const char* signal, const char* window_slot);
    void keep_arguments(const QString& specification_text, const QList<bw_connect*>& connection_list,
                        const QString& last_connection_id);
    void make_inner_widget();
    void make_message_box();
    void build_pages(const QString& display_settings, bw_page_factory* factory);
    QWidget* make_page(const QString& name, const QString& spec, const QString& display_settings,
                       bw_page_factory* factory);
    void make_status_controls();
    void make_page_combo();
    void lay_out();
    void show_first_connection();

    static bool read_only_of(const bw_tag_record& user_details);
    bw_connect* current() const;
    bool offered(const QString& page) const;
    QStringList offered_pages(bw_connect* connection);
    void set_up_page(const QString& page, bw_connect* connection);
    void set_up_page_for_user(const QString& page, bw_connect* connection);
    void join(bw_connect* connection, bool make);
    void write_facts(bw_connect* connection, bool showing);
    void set_window_title(bw_connect* connection);
    void join_connection_combo(bool make);
    void join_page_combo(bool make);
};
