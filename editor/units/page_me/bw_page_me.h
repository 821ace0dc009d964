#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include "banned_entry.h"
#include "bw_tag_record.h"
#include "live_row.h"
#include "me_panel.h"
#include "server_row.h"
#include "user_row.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QTimer;
class QVBoxLayout;
class bw_splitter;

// The user's own page, the first page of every dock: a start page before a
// log-on, the connecting block while the server's tables come down, and then
// the page buttons with the live panels (tests in progress, paused tests,
// logged-on users, server status and the activity pulses) fed by the
// server's replies.
class bw_page_me : public QScrollArea
{
    Q_OBJECT

public:
    bw_page_me(QWidget* parent, QString spec);
    ~bw_page_me() override;

    // Facts the dock writes on every change of connection and state.
    QString connection_record;
    QString connection_name;
    int user_type = 0;                // e_user_type
    QString user_bwid;
    QString user_account_id;
    bool read_only = false;
    QString connection_address;
    QString db_name;
    QString service_name;             // the connection's service
    QStringList page_list;            // page names offered, and "help_links"

    // Operations the dock calls. Virtual so that a dock can be driven with
    // stand-in pages.
    virtual void clear_page();
    virtual void display_page();
    virtual void show_connecting();
    virtual void hide_connecting();
    virtual void set_up_for_user(QString settings);
    virtual void show_logged_on_as();

public slots:
    virtual void connection_progress(int value);
    virtual void connection_info(QString info);
    void change_view(QString id, int type);
    void pause_exam(QString id, int type);
    void finish_exam(QString id, int type);
    void expand_contract_result(QString id, int type);
    virtual void data_available_slot(QString type, QString data);
    void live_info_pulse();
    void user_info_pulse();
    void status_info_pulse();
    virtual void get_live_user_info_slot(QString bwid);
    void set_no_new_log_ons_msg(QString id);
    void wrong_service_warning(QString id);

signals:
    void view_change_button(QString page);
    void msg_display(QString text);
    void call_to_connection_signal(QString command, int timeout);
    void live_user_info(QString bwid, QString data);
    void user_link(QString link);

protected:
    QPointer<QWidget> page_widget;
    QPointer<QVBoxLayout> page_layout;
    QPointer<bw_splitter> page_splitter;
    bw_tag_record settings;
    // The service whose host the server rows put first, looked up from the
    // status information while empty.
    QString status_service_name;
    QPointer<QProgressBar> connecting_bar;
    QPointer<QLabel> connecting_label;
    QPointer<QLabel> logged_on_label;
    bw_tag_record spec;
    QList<live_row> live_rows;
    QList<live_row> paused_rows;
    me_panel live_panel;
    me_panel paused_panel;
    me_panel users_panel;
    me_panel status_panel;
    me_panel system_panel;
    QList<user_row> user_rows;
    QList<server_row> server_rows;
    user_row user_heading_row;
    server_row server_heading_row;
    QStringList exam_status_list;
    QStringList logged_on_list;
    QStringList user_type_titles;
    QStringList platform_list;
    QStringList agent_list;
    QList<banned_entry> banned_list;
    QString date_format;
    QString time_format;
    int force_finish_level = 5;
    struct
    {
        QPointer<QTimer> live_timer;
        QPointer<QTimer> user_timer;
        QPointer<QTimer> status_timer;
        QPointer<QLabel> system_result_label;
        QPointer<QLabel> user_info_label;
        QPointer<QLabel> status_info_label;
        QPointer<QProgressBar> live_pulse_bar;
        QPointer<QProgressBar> user_pulse_bar;
        QPointer<QProgressBar> status_pulse_bar;
    } system_widgets;
    bool counts_only = false;
    // Texts every update of a running test writes, looked up once.
    struct
    {
        QString live;
        QString paused;
        QString last_contact;
        QString today;
        QString yesterday;
        QString percent_correct;
    } heading_texts;

    // The clock the contact times and banned addresses are read against.
    virtual QDateTime current_time() const;
    mutable QDate today;
    // Today and yesterday as the stamps begin, written again only when the day changes.
    mutable QString today_text;
    mutable QString yesterday_text;
    mutable QElapsedTimer today_clock;
    // Where each bwid sits in live_rows and paused_rows: every update looks
    // its row up. Rebuilt after a removal, extended by an append.
    struct row_index
    {
        QHash<QString, int> position;
        bool valid = false;
    };
    mutable row_index live_index;
    mutable row_index paused_index;

    // The page's faces.
    void display_help_links();
    void create_page_widget();
    void delete_page_widgets();
    // The help-link buttons into a new grid; the number made.
    int make_help_link_grid(QGridLayout* grid);
    QString version_text() const;
    QString question_title() const;
    void build_panel(me_panel& panel, const QString& heading, const QString& colour);
    void build_users_grid();
    void build_status_grid();
    void build_system_panel();

    // Live monitoring data.
    bool account_filter_passes(const bw_tag_record& item) const;
    void refresh_live_heading(const QString& number = QString());
    void refresh_paused_heading(const QString& number = QString());
    void refresh_users_heading(const QString& number = QString(), bool counted = true);
    void refresh_status_heading();
    static void start_timer(QTimer* timer);
    static void pulse(QTimer* timer, QProgressBar* bar);
    void live_result_info(const bw_tag_record& reply);
    void live_result_list(const bw_tag_record& list, const QString& element, bool live);
    void live_result_summary_update(const bw_tag_record& reply);
    void user_pause(const bw_tag_record& reply);
    void force_finish(const bw_tag_record& reply);
    void user_log_on_off(const bw_tag_record& reply, bool log_on);
    int find_row(const QList<live_row>& rows, const QString& bwid) const;
    void append_live_row(QList<live_row>& rows, const live_row& row);
    int rows_with_widgets(const QList<live_row>& rows) const;
    void remove_live_row(QList<live_row>& rows, int index);

    // Tests in progress.
    live_row make_live_row(const QString& text, QWidget* parent, bool live, bool with_widgets);
    int show_live_row(live_row& row, const QString& text, bool live);
    void place_live_row(live_row& row, me_panel& panel, int line);
    void add_row_buttons(live_row& row, QWidget* parent, const QString& text);
    bool button_rule(const live_row& row) const;
    void update_row_buttons();
    QString contact_time_text(const QString& time) const;
    QString started_text(const bw_tag_record& data) const;
    static void remove_live_row_widgets(live_row& row);

    // Logged-on users and servers.
    void status_information(const bw_tag_record& reply);
    void status_users(const bw_tag_record& reply);
    void status_servers(const bw_tag_record& reply);
    user_row make_user_row(const bw_tag_record& entry);
    void show_user_row(user_row& row, const bw_tag_record& entry);
    void place_user_row(user_row& row, int line);
    server_row make_server_row(const QString& text);
    void show_server_row(server_row& row, const QString& text);
    void place_server_row(server_row& row, int line);
    static void remove_user_row_widgets(user_row& row);
    static void remove_server_row_widgets(server_row& row);

private slots:
    void user_throw(QString user_id);
};
