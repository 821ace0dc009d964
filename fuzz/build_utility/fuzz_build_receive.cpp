// Feeds fuzzed bytes to bw_main_app::msg_received in chunks, as the link
// hands them on: cutting, deciphering, dispatch, the start fields and the
// build they start. Frames go to a sink instead of a socket.
//
// Input: one flags byte (bit 0: the rest is plain messages separated by the
// byte 0x01, each enciphered and enveloped here; otherwise raw bytes of the
// stream; bits 1-7: chunk size - 1), then the data.

#include "build_utility/bw_main_app.h"

#include <QCoreApplication>

#include <cstdint>

namespace
{
class fuzz_app : public bw_main_app
{
public:
    fuzz_app() : bw_main_app(0, false) {}
    QByteArray envelope(const QByteArray& plain) { return frame_of(plain); }

protected:
    void send_frame(const QByteArray&) override {}
    void end_event_loop() override {}
};

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_build_receive";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    application();
    const uint8_t flags = data[0];
    const int chunk = 1 + (flags >> 1);
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));

    fuzz_app app;
    QByteArray stream;
    if (flags & 1)
    {
        for (QByteArray plain : input.split('\x01'))
        {
            // A style folder named by the input would read whatever it names.
            plain.replace("style_folder", "style_f0lder");
            stream += app.envelope(plain);
        }
    }
    else
        stream = input;
    for (int at = 0; at < stream.size(); at += chunk)
        app.msg_received(stream.mid(at, chunk));
    return 0;
}
