#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The service pages' commands on the test server. "editor_log_request" is
// answered "ed_log_request" with a block for each asked day the store holds
// (in the log writer's record format), echoing "log_tag"; with
// hostile_names set it adds blocks whose names climb out of any folder.
// Settings live in one child object of the server (of()).
class bw_test_server_service : public QObject
{
    Q_OBJECT

public:
    QMap<QString, QString> day_logs;    // day name -> the day's log text
    bool hostile_names = false;
    QList<QStringList> log_requests;    // the day names of every request, in order

    static bool handles(const QString& command);
    static bw_test_server_service& of(bw_test_server& server);

    // One record as the log writer writes it.
    static QString log_record(QString time, QString category, QString server_name, int level, QString message);

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_service(bw_test_server& server);

    bw_test_server& server;
};
