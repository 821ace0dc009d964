#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The content editor's screen commands on the test server.
//   "editor_c_edit_change": each block "c_edit" + k applied to the server's
//   content_edit copy as the personal database applies it (a bwid of at least
//   4 characters, change data of at least 6, at most 500 tags; records the
//   server lacks are skipped), one logged change per block, pushed as a
//   "sync_update" to every logged-on session, the sender's included.
//   "editor_c_edit_create_screen": the record stored under the given "bwid"
//   and its "create" pushed the same way.
// Both answer "command_received". Settings live in one child object of the
// server (of()).
class bw_test_server_screens : public QObject
{
    Q_OBJECT

public:
    // Pushes wait in held_pushes until release_pushes().
    bool hold_pushes = false;
    // Pushes skip the session that sent the command.
    bool others_only = false;
    // Commands taken and dropped: no answer, nothing applied, nothing pushed.
    QSet<QString> swallow;
    // Commands applied whose pushes never leave and whose reply is cut after
    // cut_after_bytes bytes, the connection closed: the server went down
    // part-way through answering.
    QSet<QString> cut_after_applying;
    qint64 cut_after_bytes = 24;
    int applied_blocks = 0;
    int skipped_blocks = 0;

    static bool handles(const QString& command);
    static bw_test_server_screens& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);
    // Sends the held pushes in order; the number sent.
    int release_pushes();
    int held() const { return held_pushes.size(); }

private:
    explicit bw_test_server_screens(bw_test_server& server);

    struct held_push
    {
        QString message;
        QString sender;
    };

    bw_test_reply change(const bw_test_request& request);
    bw_test_reply create_screen(const bw_test_request& request);
    void push_logged(const QList<qint64>& log_nums, const QString& sender);
    void push_now(const QString& message, const QString& sender);

    bw_test_server& server;
    QList<held_push> held_pushes;
    bool dropping_pushes = false;
};
