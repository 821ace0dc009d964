#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_tag_record.h"

class bw_table;

// The user groups page. Until its subsystem is built it carries the interface
// the dock drives and keeps its saved display settings unchanged.
class bw_page_user_groups : public QWidget
{
    Q_OBJECT

public:
    bw_page_user_groups(QWidget* parent, QString spec, QString display_settings);

    QString connection_name;   // set by the dock on every change of connection

    virtual bool check_for_save(bool ask);
    virtual void clear_page();
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* accounts,
                                 bw_table* usergroups, bw_table* content_records);
    virtual QString display_settings();
    virtual void sparkle_view_buttons();

public slots:
    virtual void update_data(QStringList type_list, QStringList data_list);
    virtual void data_available_slot(QString type, QString data);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);
    void text_pulse(QString text);

protected:
    bw_tag_record page_spec;
    bw_tag_record display_record;   // the value of <user_groups_dl>
};
