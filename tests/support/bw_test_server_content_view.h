#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The change histories of the administration pages on the test server.
//   "send_change_history" with "<type>" and "<bwid>" answers "db_change_data"
//   with "<bwid>" and one "<change>" per logged change of that record, oldest
//   first: in_first_name, in_last_name, in_username, in_id, change_date and a
//   "<tag>" per changed key. Type "content" reads the content commands' own
//   log; every type also reads the rows added here (other pages' logs, or
//   many rows at once).
class bw_test_server_content_view : public QObject
{
    Q_OBJECT

public:
    struct logged_change
    {
        QString bwid;
        QString username;
        QString first_name;
        QString last_name;
        QString user_id;
        QString when;       // yyyyMMddhhmmss
        QStringList tags;
    };

    // Rows by type, after the type's own log.
    QHash<QString, QList<logged_change>> added;

    static bool handles(const QString& command);
    static bw_test_server_content_view& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_content_view(bw_test_server& server);
    bw_test_server& server;
};
