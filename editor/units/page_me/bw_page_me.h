#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include "bw_tag_record.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

// The user's own page: the first page of every dock. Until its subsystem is
// built it shows the connecting block, a button per page offered and the
// logged-on-as line; the live panels come later.
class bw_page_me : public QScrollArea
{
    Q_OBJECT

public:
    bw_page_me(QWidget* parent, QString spec);

    // Facts the dock writes on every change of connection and state.
    QString connection_record;
    QString connection_name;
    int user_type = 0;                // e_user_type
    QString user_bwid;
    QString user_account_id;
    bool read_only = false;
    QString connection_address;
    QString db_name;
    QString service_name;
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
    virtual void data_available_slot(QString type, QString data);
    virtual void get_live_user_info_slot(QString bwid);

signals:
    void view_change_button(QString page);
    void msg_display(QString text);
    void call_to_connection_signal(QString command, int timeout);
    void live_user_info(QString bwid, QString data);
    void user_link(QString link);

protected:
    bw_tag_record spec;
    bw_tag_record settings;
    QPointer<QWidget> page_widget;
    QPointer<QVBoxLayout> page_layout;
    QPointer<QLabel> connecting_label;
    QPointer<QProgressBar> connecting_bar;
    QPointer<QLabel> logged_on_label;

    void create_page_widget();
};
