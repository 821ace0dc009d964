#pragma once

#include <QObject>
#include <QString>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// How the server answers the administration pages' saves (the users, user
// groups, accounts and content change commands), as a server may:
//   received    stores the change, pushes its echo, answers "command_received"
//               (the default: the pages' own handlers as they are);
//   echo_only   stores the change and pushes its echo, and answers nothing of
//               its own, as a server that awaits no reply to a save does;
//   error       refuses it: stores nothing, answers "error" with `explanation`;
//   warning     refuses it: stores nothing, answers "db_warning" with `explanation`.
// The setting lives in one child object of the server (of()).
class bw_test_server_save_answer : public QObject
{
    Q_OBJECT

public:
    enum class kind
    {
        received,
        echo_only,
        error,
        warning
    };
    kind answer = kind::received;
    QString explanation = QStringLiteral("The record is locked by another user.");

    static bw_test_server_save_answer& of(bw_test_server& server);
    // A save this setting changes the answer of.
    static bool handles(bw_test_server& server, const QString& command);
    // The server's answer under the setting.
    bw_test_reply answer_for(const bw_test_request& request);

private:
    explicit bw_test_server_save_answer(bw_test_server& server);

    bw_test_server& server;
};
