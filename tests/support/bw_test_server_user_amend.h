#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bw_test_reply.h"
#include "bw_test_request.h"

class bw_tag_record;
class bw_test_server;

// Amending, cancelling and restoring a stored result on the test server, on
// the per-user result store.
//   "amend_result" (user_id, ruid, amender_explanation and the change record)
//   sets "percent_int_manual" / "percent_str_manual" / "pass_level_manual" to
//   the values sent (those present), the session's user as "amender", the
//   explanation and "amended_date"; answers "db_amend_result" with success,
//   ruid, the values set, amender, amender_explanation and amended_date.
//   "cancel_resurrect_result" (action, ubwid, ruid, explanation) sets
//   "cancelled" to the action (1 cancels, anything else restores), the
//   explanation (emptied on a restore), "cancel_date" and the session's user
//   as "canceller"; answers "db_cancel_resurrect_result" with success, ruid,
//   action, explanation, cancel_date and canceller.
// Values are set, never toggled: a repeat leaves the same state, and is
// counted. A ruid the named user does not hold answers success 0 and changes
// nothing. delay_ms holds each reply back that long.
class bw_test_server_user_amend : public QObject
{
    Q_OBJECT

public:
    int delay_ms = 0;
    // Requests applied, per ruid (repeats included).
    QHash<QString, int> amended;
    QHash<QString, int> cancelled;
    // The external-call elements of each applied amend that asked for one, as sent.
    QStringList external_calls;

    static bool handles(const QString& command);
    static bw_test_server_user_amend& of(bw_test_server& server);

    bw_test_reply answer(const bw_test_request& request);

    // The changes to one stored result block; `person` is the acting user as
    // an "in_first_name"/"in_last_name"/"in_username" record, `when` yyyyMMddhhmmss.
    // Each returns the reply's elements after "success" and "ruid".
    static QString amend_block(bw_tag_record& block, const bw_tag_record& message, const QString& person,
                               const QString& when);
    static QString cancel_block(bw_tag_record& block, const bw_tag_record& message, const QString& person,
                                const QString& when);

private:
    explicit bw_test_server_user_amend(bw_test_server& server);
    // The acting user of a request's session.
    QString person_of(const bw_test_request& request) const;
    bw_test_server& server;
};
