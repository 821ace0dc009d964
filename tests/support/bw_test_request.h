#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Which keys opened a request body on the test server.
enum class bw_test_keys
{
    plain,          // the server runs without encryption: the body is the command itself
    default_keys,   // the cipher's default keys (the log-on form, random prefix in front)
    session_keys,   // the session keys the server handed out at log-on
    undecipherable  // none of them gave a text holding "<cmd>"
};

// One request as the test server received it: the raw bytes and what they
// meant. Tests assert on these; nothing here is trusted from the editor's side.
class bw_test_request
{
public:
    int sequence = -1;          // 0, 1, 2 ... in order of arrival over all connections
    int connection = 0;         // 1, 2, 3 ... the TCP connection it came on (accept order)
    QByteArray raw;             // the whole request as received: request line, headers, body
    QByteArray request_line;    // first line, without its CR LF
    QList<QPair<QByteArray, QByteArray>> headers;  // in order, name and value as sent
    QByteArray body;            // between "<bw_msg>" and "</bw_msg>", as sent
    QString session_id;         // the value between <session_id> and </session_id> of "Session"
    bw_test_keys keys = bw_test_keys::undecipherable;
    QString plain;              // the deciphered body text, random prefix included
    QString prefix;             // text before the command's first "<" (default-key form only)
    QString message;            // the command text without the prefix
    QString command;            // the <cmd> value
    QStringList framing_errors; // how this request strays from the envelope (empty when exact)

    // Value of the first header of that name (case-insensitive), empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool has_header(const QByteArray& name) const;
    // Value of an element of the deciphered command (plain search, as the tagged text does).
    QString get(const QString& key) const;
    // The positions of a sync request's "editor_sync_data" for one server
    // database: table name -> max (-1 when the entry gives none).
    QHash<QString, qint64> sync_positions(const QString& db_name) const;
};
