#pragma once

#include <QString>
#include <QWidget>

#include "bw_tag_record.h"

// One viewer of the server's day logs on the logs page. Its object name
// "edit_class" lets the main window's edit menu find it. Until its subsystem
// is built it carries the interface the dock and the main window drive.
class bw_log_view : public QWidget
{
    Q_OBJECT

public:
    bw_log_view(QWidget* parent, QString spec_text, int index);

    QString data_folder;   // set by the dock on every change of connection
    QString view_number;

    // An edit-menu command letter: "c" copies the selected cells of the log
    // table; every other letter does nothing.
    virtual void edit_call(QString action);

public slots:
    virtual void data_available_slot(QString type, QString data);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

protected:
    bw_tag_record spec;
};
