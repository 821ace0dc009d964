#pragma once

#include "bw_tag_record.h"

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include "bw_preview_http.h"

#include <memory>

class QTimer;
class bw_preview_owner;
class connection_handler;

// The content editor's side of one preview or publication. The constructor
// fills the matchers and tables; the publishing code owns the rest.
class build_link_record
{
public:
    QPointer<QProcess> build_process;
    QPointer<QProgressDialog> build_progress_dialog;
    QPointer<bw_preview_http> preview_server;
    QByteArray local_buffer;
    QByteArrayMatcher end_matcher;          // "<bwend>"
    QByteArrayMatcher end_word_matcher;     // "bwend"
    QByteArrayMatcher get_matcher;          // "GET "
    QByteArrayMatcher post_matcher;         // "POST "
    QHash<QString, int> build_commands;     // message name -> e_local_command
    bool build_cancelled = false;
    // Counts the builds started: a request made apart is sent only to the
    // build that asked for it.
    quint64 build_number = 0;
    QString build_feedback_key;
    int current_publish_type = 0;           // e_publish_type
    QStringList served_file_names;
    QList<QByteArray> served_file_data;
    quint16 preview_port = 0;
    QHash<QString, QByteArray> content_types;   // extension -> content type
    QString browser_path;
    int publish_screen_index = -1;
    bool publish_save_done = false;
    QString publish_item_id;
    bool publish_pending = false;
    QString new_version_command;
    QString export_folder;
    // The content record the build request carried, as sent: the record
    // of the runs of what that build serves.
    bw_tag_record built_record;

    // A build runs from the start of its process until it has ended and been
    // cleared up; build messages count only meanwhile.
    bool build_active = false;
    // The build's token, on the server and in the process's environment.
    QString build_token;
    // The connection that brought the build's first message.
    QPointer<connection_handler> build_socket;
    // Set once build_finished or build_failed has been handled.
    bool build_result_seen = false;
    // Ends a process that outlives its close_down.
    QPointer<QTimer> build_end_timer;
    std::shared_ptr<bw_preview_owner> preview_owner;
    // The built pack is on its way to the server: the dialog shows the upload
    // and stays after the build has ended.
    bool uploading = false;
};
