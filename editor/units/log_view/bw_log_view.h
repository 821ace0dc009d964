#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_encrypt.h"
#include "bw_form_control.h"
#include "bw_tag_record.h"

class bw_table_widget;

// One viewer of the server's day logs on the logs page. Its object name
// "edit_class" lets the main window's edit menu find it. Days that are over
// are kept in an enciphered cache file each under the data folder's "logs/".
class bw_log_view : public QWidget
{
    Q_OBJECT

public:
    bw_log_view(QWidget* parent, QString spec_text, int index);

    QString data_folder;   // set by the dock on every change of connection
    QString view_number;
    QString filter;        // the filter in force, lower-case
    bw_tag_record spec;
    bw_encrypt cipher;
    bw_form_control log_type;
    QString chosen_log_type;
    QStringList severity_names;
    bw_form_control start_date;
    bw_form_control end_date;
    bw_form_control find_control;
    bw_form_control filter_control;
    bw_form_control view_tick;
    QPointer<bw_table_widget> table;
    QStringList day_names;
    QStringList day_texts;

    // An edit-menu command letter: "c" copies the selected cells of the log
    // table; every other letter does nothing.
    virtual void edit_call(QString action);

    // The cache file of a day, or empty when there is no data folder.
    QString cache_path(QString day_name) const;

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

public slots:
    virtual void data_available_slot(QString type, QString data);
    void log_type_slot(int current);
    void find_slot();
    void view_change(bool ticked);
    void filter_changed(QString filter_str);

private:
    void display();
    void apply_filter();
    void reset_table(int rows);
    bool read_cache(int day);
    void write_cache(QString day_name, QString text);
};
