#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The reports that the test server hands out.
//   "report_request" answers "ed_report_request" echoing the request's
//   c_bwid, folder, suffix and target, with "<found>1</found>" and the stored
//   body when a test stored a report under (c_bwid, folder, suffix), and
//   "<found>0</found>" otherwise. The suffix is part of the key as sent
//   ("_e", "_0_2"; empty for folders that carry none).
class bw_test_server_reports : public QObject
{
    Q_OBJECT

public:
    // Every request's text, in order of arrival.
    QStringList requests;

    static bool handles(const QString& command);
    static bw_test_server_reports& of(bw_test_server& server);

    // body: the report's elements as the reply carries them (say
    // "<analysed>3</analysed><current_version><all_attempts>...").
    void store(const QString& c_bwid, const QString& folder, const QString& suffix, const QString& body);
    void forget_all();

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_reports(bw_test_server& server);
    static QString key(const QString& c_bwid, const QString& folder, const QString& suffix);

    QHash<QString, QString> reports;
};
