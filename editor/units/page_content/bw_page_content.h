#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_tag_record.h"

class QTabWidget;
class bw_edit;
class bw_table;

// The content administration page. Until its subsystem is built it carries
// the interface the dock and the main window drive, holds the embedded content
// editor and keeps its saved display settings unchanged.
class bw_page_content : public QWidget
{
    Q_OBJECT

public:
    bw_page_content(QWidget* parent, QString spec, QString display_settings);

    // Set by the dock on every change of connection.
    QString connection_name;
    bool server_connection = false;
    bool local_content_edit = false;
    QPointer<bw_edit> editor;

    // Touched by the main window for the first-run question.
    int current_index = -1;
    QPointer<QTabWidget> tab_widget;
    int last_content_tab = 3;

    virtual void clear_page();
    virtual void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* content_records,
                                 bw_table* content_edit, bw_table* usergroups, bw_table* accounts);
    virtual QString display_settings();
    virtual void sparkle_view_buttons();

public slots:
    virtual bool check_for_save(bool ask);
    virtual void update_data(QStringList type_list, QStringList data_list);
    virtual void display_previous_content(bool clicked);
    virtual void data_available_slot(QString type, QString data);
    virtual void upload_update(int value);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void call_to_sync_update();
    void msg_display(QString text);
    void show_progress(int range, QString title);
    void move_progress(int value);
    void text_pulse(QString text);

protected:
    bw_tag_record page_spec;
    bw_tag_record display_record;   // the value of <content_dl>
};
