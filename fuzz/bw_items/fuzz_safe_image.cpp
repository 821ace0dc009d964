// Image bytes as a server, shared content or a style folder may hold them,
// through the checks that come before decoding and the decoding itself, as
// the image worker runs them, here in the fuzzer's own process. No
// crash, no leak; refused bytes never decode, and a picture asked for at most
// a size never comes back larger. An input whose work outruns its pixels runs
// into the fuzzer's time-out.

#include "bw_image_decoder.h"
#include "bw_safe_image.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace
{
QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_safe_image";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const bool refused = bw_safe_image::refused(bytes);
    // One picture at a time, so what an input may take is one picture's
    // memory and the memory limit tells an input over it.
    if (refused && !bw_image_decoder::decode(bytes, QSize(), nullptr).isNull())
        std::abort();
    const QSize at_most(40, 30);
    const QImage small = bw_image_decoder::decode(bytes, at_most, nullptr);
    if (small.width() > at_most.width() || small.height() > at_most.height())
        std::abort();
    return 0;
}
