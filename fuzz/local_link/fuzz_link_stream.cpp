// Feeds fuzzed bytes to a connection handler in chunks, the way its socket
// reads hand them on, with a receiver that does what the editor's does: cut
// and decipher the messages, take only those with the user's secret, look up
// their command and log an unknown one by its name.
//
// Input: one flags byte (bit 0 wait_for_end, bits 1-6 chunk size - 1, bit 7
// a buffer limit of 4 KB instead of the single-instance one, so that seeds
// reach the dropping of a peer), then the stream. The secret is fuzz_secret below, as the seeds carry it.

#include "bw_encrypt.h"
#include "bw_link_log.h"
#include "bw_local_envelope.h"
#include "bw_server.h"
#include "connection_handler.h"

#include <QByteArrayMatcher>
#include <QHash>
#include <QObject>

#include <cstdint>

namespace
{
const char* const fuzz_secret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

bw_encrypt& link_cipher()
{
    static bw_encrypt cipher;
    if (cipher.not_initialized)
        cipher.initialize();
    return cipher;
}

const QHash<QString, int>& known_commands()
{
    static const QHash<QString, int> commands{{QStringLiteral("editor_starting"), 1},
                                              {QStringLiteral("shut_down"), 3},
                                              {QStringLiteral("build_ready"), 4}};
    return commands;
}

// The receiver's own search when the handler hands on every read.
int receiver_searched = 0;

void take(connection_handler* handler)
{
    static const QByteArrayMatcher end_matcher(QByteArrayLiteral("<bwend>"));
    if (!handler->wait_for_end)
    {
        if (!bw_local_envelope::end_found(end_matcher, handler->buffer, receiver_searched))
            return;
        receiver_searched = 0;
    }
    for (const QString& message : bw_local_envelope::take_messages(handler->buffer, link_cipher()))
    {
        handler->check_build_token(message);
        if (!handler->check_link_secret(message))
            continue;
        if (!known_commands().contains(bw_local_envelope::command_name(message)))
            connection_handler::write_log(
                log_warning, bw_local_envelope::unrecognised_log_text(QStringLiteral("Unrecognized: "), message));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    bw_link_log::reset();
    receiver_searched = 0;
    const uint8_t flags = data[0];
    const int chunk = 1 + ((flags >> 1) & 63);
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, int(size - 1));

    connection_handler handler(nullptr, nullptr, (flags & 1) != 0);
    handler.buffer_limit = (flags & 128) ? 4096 : bw_server::single_instance_buffer_limit;
    handler.set_build_token(QStringLiteral("0123456789abcdef"));
    handler.link_secret = QString::fromLatin1(fuzz_secret);
    QObject::connect(&handler, &connection_handler::message_arrived, &take);
    for (int at = 0; at < stream.size(); at += chunk)
    {
        const QByteArray piece = stream.mid(at, chunk);
        const bool past_limit = handler.buffer.size() + piece.size() > handler.buffer_limit;
        handler.receive(piece);
        // The handler drops such a peer: nothing more is read from it.
        if (past_limit)
            break;
    }
    return 0;
}
