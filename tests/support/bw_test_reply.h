#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// How one reply message goes on the wire. A correct server uses `automatic`;
// the other forms are faults a test asks for.
enum class bw_test_form
{
    automatic,      // default keys with the session keys when the editor does not hold them yet,
                    // session keys afterwards, plain when the server runs without encryption
    plain,          // the message text itself inside <bw_msg> (no cipher)
    default_keys,   // enciphered with the default keys (wrong once the session keys are held)
    session_keys,   // enciphered with the session keys (wrong for the first log-on message)
    other_keys,     // enciphered with keys nobody knows
    bad_base64,     // a correct cipher text with characters outside base64 put into it
    garbage         // the message text put inside <bw_msg> as it stands (say "%%%")
};

// One message of a reply: a tagged text such as "<cmd>stay_alive_acknowleged</cmd>".
class bw_test_message
{
public:
    QString text;
    bw_test_form form = bw_test_form::automatic;
    bool prefix = true;         // a random prefix before the inner "<bw_msg>" (ignored by readers)

    bw_test_message() = default;
    bw_test_message(const QString& message_text);   // NOLINT: implicit on purpose
    bw_test_message(const char* message_text);      // NOLINT: implicit on purpose
    bw_test_message(const QString& message_text, bw_test_form message_form);
};

// What the server writes for one request (or for a push). Framing: every
// message becomes "<bw_msg>" + body + "</bw_msg>", and the reply ends with
// "<bw_ed_end>". The faults below act on those framed bytes.
class bw_test_reply
{
public:
    enum class kind
    {
        messages,   // the messages, framed
        silence,    // nothing at all; the socket stays open
        close,      // nothing; the server closes the connection
        raw         // `raw` written as it stands (HTML pages, HTTP status lines, noise)
    };

    kind what = kind::messages;
    QList<bw_test_message> messages;
    QByteArray raw;
    bool end_marker = true;         // close the reply with "<bw_ed_end>"

    // Timing, applied in order on one connection (later replies wait their turn).
    int delay_ms = 0;               // wait before the first byte
    int dribble_bytes = 0;          // > 0: write in pieces of this many bytes ...
    int dribble_interval_ms = 1;    // ... this far apart
    int dribble_first_bytes = 0;    // > 0: the first piece is this large (a burst, then the dribble)
    // A stall in the middle: once this many bytes are written, the rest waits
    // `pause_ms` (the socket stays open).
    qint64 pause_after_bytes = -1;
    int pause_ms = 0;

    // Cuts. Only the first `cut_after_bytes` bytes of the framed reply are
    // written, or only the first `cut_after_messages` whole messages (no end
    // marker). Then the connection is closed when `close_at_cut`, else the
    // server just stops (a truncated reply on an open socket).
    qint64 cut_after_bytes = -1;
    int cut_after_messages = -1;
    bool close_at_cut = true;
    bool close_after = false;       // close the connection once everything is written

    // Factories for the usual cases.
    static bw_test_reply message(const QString& text);
    static bw_test_reply of(const QList<bw_test_message>& list);
    static bw_test_reply none();                        // silence
    static bw_test_reply close_connection();            // close at once, no reply
    static bw_test_reply bytes(const QByteArray& data); // raw bytes
    // An error page as a proxy or web server sends it: an HTTP status line, headers
    // and "<html>...<body>" + body_html + "</body></html>".
    static bw_test_reply html_page(const QString& body_html);
};
