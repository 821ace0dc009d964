// The reply stream of a server connection: assembly by end marker, deciphering
// under the default or the session keys, taking the session keys, and dispatch
// by reply type, all on a connection whose socket never connects.
//
// Input: a flags byte, a chunk-size byte, then the payload.
// Flags: bit 0 encryption off; bit 1 session keys already held; bits 2-5 the
// state (values outside 1..9 become 8); bit 6 a user is logged on; bit 7
// compose mode.
// Raw mode: the payload is the byte stream itself. Compose mode: the payload is
// message texts separated by NUL bytes, each framed as the server frames it
// (under the keys the connection expects, the first one carrying session keys
// when none are held); a text starting with "!" is framed with no end marker
// after it, so that messages run together.
// The stream is handed over in chunks of the chunk-size byte + 1 bytes.

#include "bw_connect.h"
#include "bw_encrypt.h"
#include "reply_frames.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

namespace
{
QByteArray test_key(int length, int seed)
{
    return patterned_key(length, seed, 13);
}

const QString strings = QStringLiteral(
    "<connect_label>Connect</connect_label><connected_label>Connected</connected_label>"
    "<machine_asleep_warning>asleep </machine_asleep_warning><error_label>Error</error_label>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_connect_reply";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir root;
    static bw_encrypt cipher;
    static const QByteArray key_a = test_key(80, 1);
    static const QByteArray key_b = test_key(97, 5);
    if (cipher.not_initialized)
        cipher.initialize();
    if (size < 2)
        return 0;

    const uint8_t flags = data[0];
    const int chunk = data[1] + 1;
    const QByteArray payload(reinterpret_cast<const char*>(data) + 2, int(size - 2));
    const bool plain = flags & 1;
    const bool keys = flags & 2;
    int state = (flags >> 2) & 15;
    if (state < 1 || state > 9)
        state = 8;

    QString text = strings;
    if (plain)
        text = QStringLiteral("<bw_use_editor_encryption>0</bw_use_editor_encryption>") + text;
    const QString folder = root.path() + QStringLiteral("/c/");
    // Port 1 on loopback: any log-off the replies provoke is queued and never delivered.
    bw_connect connection(nullptr, unanswered_record(QStringLiteral("fuzz")), 0, folder, text);
    connection.state = e_cs_state(state);
    connection.user_type = (flags & 64) ? 5 : 0;
    connection.reply_deadline = QDateTime::currentDateTime().addSecs(300);
    if (keys)
    {
        connection.keys_held = true;
        connection.session_key_a = key_a;
        connection.session_key_b = key_b;
    }

    QByteArray stream;
    if (flags & 128)
    {
        bool held = keys;
        for (const QByteArray& part : payload.split('\0'))
        {
            QString message = QString::fromUtf8(part);
            const bool run_on = message.startsWith(QLatin1Char('!'));
            if (run_on)
                message.remove(0, 1);
            QByteArray body;
            if (plain)
                body = message.toUtf8();
            else if (held)
                body = session_key_body(cipher, message, key_a, key_b);
            else
            {
                body = default_key_body(cipher, QStringLiteral("k9"), message, hex_of(key_a), hex_of(key_b));
                held = true;
            }
            stream += "<bw_msg>" + body + "</bw_msg>";
            if (!run_on)
                stream += "<bw_ed_end>";
        }
    }
    else
    {
        stream = payload;
    }

    for (int at = 0; at < stream.size(); at += chunk)
        connection.process_reply_chunk(stream.mid(at, chunk));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(folder).removeRecursively();
    return 0;
}
