#pragma once

#include "bw_splitter.h"
#include <QString>

#include "bw_tag_record.h"

// The help page. Until its subsystem is built it carries the interface the
// dock drives and keeps its saved splitter sizes unchanged.
class bw_page_help : public bw_splitter
{
    Q_OBJECT

public:
    bw_page_help(QWidget* parent, QString spec, QString display_settings);

    virtual QString display_settings();
    virtual void show_topic(QString topic);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

protected:
    bw_tag_record page_spec;
    QString saved_sizes;   // the value of <help_splitter>
};
