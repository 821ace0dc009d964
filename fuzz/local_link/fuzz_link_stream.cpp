// Feeds fuzzed bytes to a connection handler in chunks, the way a peer on the
// local link sends them, and cuts and deciphers the messages as a receiver
// does after every read.
//
// Input: one flags byte (bit 0 wait_for_end, bits 1-6 chunk size - 1), then
// the stream.

#include "bw_encrypt.h"
#include "bw_local_envelope.h"
#include "connection_handler.h"

#include <cstdint>

namespace
{
bw_encrypt& link_cipher()
{
    static bw_encrypt cipher;
    if (cipher.not_initialized)
        cipher.initialize();
    return cipher;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    bw_encrypt& cipher = link_cipher();
    const uint8_t flags = data[0];
    const int chunk = 1 + ((flags >> 1) & 63);
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, int(size - 1));

    connection_handler handler(nullptr, nullptr, (flags & 1) != 0);
    handler.buffer_limit = 4096;
    handler.set_build_token(QStringLiteral("0123456789abcdef"));
    for (int at = 0; at < stream.size(); at += chunk)
    {
        if (!handler.take_bytes(stream.mid(at, chunk)))
            break;   // the handler drops such a peer
        if (handler.wait_for_end && handler.end_matcher.indexIn(handler.buffer) < 0)
            continue;
        for (const QString& message : bw_local_envelope::take_messages(handler.buffer, cipher))
        {
            bw_local_envelope::command_name(message);
            handler.check_build_token(message);
        }
    }
    return 0;
}
