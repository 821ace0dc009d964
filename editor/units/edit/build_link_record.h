#pragma once

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

#include "bw_server.h"

// The content editor's side of one preview or publication. The constructor
// fills the matchers and tables; the publishing code owns the rest.
class build_link_record
{
public:
    QPointer<QProcess> build_process;
    QPointer<QProgressDialog> build_progress_dialog;
    QPointer<bw_server> preview_server;
    QByteArray local_buffer;
    QByteArrayMatcher end_matcher;          // "<bwend>"
    QByteArrayMatcher end_word_matcher;     // "bwend"
    QByteArrayMatcher get_matcher;          // "GET "
    QByteArrayMatcher post_matcher;         // "POST "
    QHash<QString, int> build_commands;     // message name -> e_local_command
    bool build_cancelled = false;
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
};
