#pragma once

#include <QString>
#include <QWidget>

#include "bw_tag_record.h"

class connection_handler;

// The content editor that the content page embeds in its screens tab. Until
// its subsystem is built it carries only what the dock, the main window and the
// local link rely on; its object name "edit_class" lets the edit menu find it.
class bw_edit : public QWidget
{
    Q_OBJECT

public:
    bw_edit(QWidget* parent, QString page_text, QString display_settings);

    // Set by the dock on every change of connection.
    bool server_connection = false;
    bool check_published_images = false;
    QString data_folder;

    // An edit-menu command letter; acts only while a screen layout is shown.
    virtual void edit_command(QString command);

public slots:
    virtual void message_from_local_client(connection_handler* socket);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);
    void show_progress(int range, QString title);
    void move_progress(int value);

protected:
    bw_tag_record page_spec;
    bw_tag_record display_record;
};
