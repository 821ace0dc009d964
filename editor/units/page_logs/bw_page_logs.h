#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "bw_tag_record.h"

class QTabWidget;
class bw_log_view;

// The server logs page: three log viewers in tabs. It speaks for its viewers;
// the dock joins each viewer to the replies of its connection.
class bw_page_logs : public QWidget
{
    Q_OBJECT

public:
    bw_page_logs(QWidget* parent, QString spec);

    QList<QPointer<bw_log_view>> log_views;

    virtual void clear_page();

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

protected:
    bw_tag_record page_spec;
    QPointer<QTabWidget> tabs;
};
