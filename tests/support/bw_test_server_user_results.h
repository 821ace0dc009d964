#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_test_server;

// The users page's result store on the test server: result blocks per user.
//   "editor_get_user_results" (<bwid>) answers "db_individual_results" with
//   the bwid and that user's blocks joined by "bw_2711_result_delim" (none
//   for a user without results); asked records each bwid asked for.
// A block is the tagged text of one result, "ruid" and "cid" among its
// elements; compressed data travels as "bw_compressed" in base64.
// delay_ms holds each answer of this store back that long (later replies on
// the same connection wait behind it).
class bw_test_server_user_results : public QObject
{
    Q_OBJECT

public:
    QHash<QString, QStringList> results;    // user bwid -> blocks, in reply order
    QStringList asked;
    int delay_ms = 0;

    static bool handles(const QString& command);
    static bw_test_server_user_results& of(bw_test_server& server);

    // Appends a result; compressed bytes, when given, go in as "bw_compressed".
    void add_result(const QString& user_bwid, const QString& block, const QByteArray& compressed = QByteArray());
    // The user who holds a result and the result's block; empty when no user does.
    QString owner_of(const QString& ruid) const;
    QString result(const QString& ruid) const;
    // Replaces a stored result's block; false for an unknown ruid.
    bool set_result(const QString& ruid, const QString& block);
    // The reply text for one user, as the command answers it.
    QString reply_for(const QString& user_bwid) const;

    bw_test_reply answer(const bw_test_request& request);

private:
    explicit bw_test_server_user_results(bw_test_server& server);
    bw_test_server& server;
};
