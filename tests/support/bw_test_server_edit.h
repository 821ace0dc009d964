#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// Faults of the "editor_content_download" answer.
enum class bw_test_download_fault
{
    none,
    other_cid,          // the reply names another content item
    hostile_file_name,  // "ctnt_file" climbs out of the content folder
    silence             // no reply at all
};

// The content editor's command on the test server: "editor_content_download"
// answers "ed_content_download" with a stored version file. Settings live in
// one child object of the server (of()).
class bw_test_server_edit : public QObject
{
    Q_OBJECT

public:
    // Version files the server hands out, by their name without extension.
    QHash<QString, QByteArray> version_files;
    bw_test_download_fault download_fault = bw_test_download_fault::none;

    static bool handles(const QString& command);
    static bw_test_server_edit& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_edit(bw_test_server& server);
    bw_test_server& server;

    bw_test_reply download(const bw_test_request& request);
};
