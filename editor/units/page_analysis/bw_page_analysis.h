#pragma once

#include <QString>
#include <QTabWidget>

#include "bw_tag_record.h"

class bw_table;

// The analysis page. Until its subsystem is built it carries the interface the
// dock drives.
class bw_page_analysis : public QTabWidget
{
    Q_OBJECT

public:
    bw_page_analysis(QWidget* parent, QString spec);

    virtual void clear_page();
    virtual void set_up_for_user(QString settings, QString user_details, int user_type, bw_table* content_records);

public slots:
    virtual void data_available_slot(QString type, QString data);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

protected:
    bw_tag_record page_spec;
};
