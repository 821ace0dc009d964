#pragma once

#include <QScrollArea>
#include <QString>

#include "bw_tag_record.h"

// The database settings page. Until its subsystem is built it carries the
// interface the dock and the main window drive. It takes no replies: table
// changes reach it through update_settings.
class bw_page_database : public QScrollArea
{
    Q_OBJECT

public:
    bw_page_database(QWidget* parent, QString spec);

    // Set by the dock on every change of connection.
    QString connection_name;
    QString data_folder;

    virtual bool check_for_save(bool ask);
    virtual void update_settings(QString settings, bool super_user, QString user_details);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

protected:
    bw_tag_record page_spec;
    bw_tag_record settings;
};
