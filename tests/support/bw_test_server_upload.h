#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The editor's uploads on the test server.
//   The whole upload, joined from its 100 parts by the server (uploads()), is
//   read as "upload_command", "file_name" and "all_pack_files" and kept per
//   file name; its pack ("pack_bw287files") is read with the build host's pack
//   reader, so tests list and read the files that went up.
//   "editor_c_edit_new_version_settings": block "content0" must name a content
//   record the server holds and, with "current_version" in its change list,
//   the new "version" + N element's "version_file" must name a kept upload;
//   then it is applied and echoed as "editor_content_change" is, and answered
//   "new_version_feedback" ("new_preview_feedback" when the change list holds
//   only "preview_available"). A refusal is answered "error".
//   Fault: with stop_after_part = k, parts up to k are answered and later
//   parts are taken and, by stall_reply, never answered, answered without a
//   part number, or answered with part k's number again.
// Settings live in one child object of the server (of()).
class bw_test_server_upload : public QObject
{
    Q_OBJECT

public:
    struct upload
    {
        QString upload_command;
        QString file_name;
        QString all_pack_files;
        QByteArray pack() const;
        QString edit_files() const;
        // The pack's files; false when the pack is malformed.
        bool files(QStringList& names, QList<QByteArray>& data) const;
    };

    int stop_after_part = -1;
    enum class stall
    {
        silent,
        no_part_number,
        earlier_part
    };
    stall stall_reply = stall::silent;
    // Settings commands refused for this reason, whatever they hold.
    QString refuse;
    QStringList refusals;       // every refusal's explanation, in order
    int settings_applied = 0;

    static bw_test_server_upload& of(bw_test_server& server);

    // The reply to an upload part or a settings command; nothing for others.
    std::optional<bw_test_reply> answer(const bw_test_request& request);

    // The whole uploads in order of completion, and the last one of a name.
    QList<upload> kept() const;
    std::optional<upload> find(const QString& file_name) const;

private:
    explicit bw_test_server_upload(bw_test_server& server);
    bw_test_reply settings(const bw_test_request& request);
    bw_test_reply refused(const QString& why);

    bw_test_server& server;
};
