// Image bytes as a server, shared content or a style folder may hold them,
// through the image worker's own path, here in the fuzzer's process: the
// checks that come before decoding; then, only for bytes they pass, the
// bound read from the header, the size read the publish build asks for, and
// a decoding at full size and at an account logo's size, each within the
// memory and the processor time of its own bound (scaled for the sanitizers)
// and at the size the editor holds the worker's answer to. No crash, no
// leak; refused bytes never decode, and a picture asked for at most a size
// never comes back larger.

#include "bw_image_decoder.h"
#include "bw_safe_image.h"

#include <QGuiApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The sanitizers' allocator, when the target is built with them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
}

namespace
{
// The sanitizers make decoding some times slower; their own bookkeeping is
// not counted in the bytes allocated.
constexpr double instrumented_time = 10;

bool counting = false;
size_t peak = 0;

void on_malloc(const volatile void*, size_t)
{
    if (counting)
    {
        const size_t now = __sanitizer_get_current_allocated_bytes();
        if (now > peak)
            peak = now;
    }
}

void on_free(const volatile void*)
{
}

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_safe_image";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    static const bool ready = [] {
        // As the worker: the readers' plugins are loaded before any picture.
        QImageReader::supportedImageFormats();
        if (__sanitizer_install_malloc_and_free_hooks && __sanitizer_get_current_allocated_bytes)
            __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
        return true;
    }();
    Q_UNUSED(ready);
    return app;
}

double processor_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Decodes as the worker does, and stops the run when the decoding passed
// the memory or the processor time its bound allows.
QImage bounded_decode(const QByteArray& bytes, const QSize& at_most)
{
    const bw_image_decoder::cost cost = bw_image_decoder::bound(bytes, at_most);
    const size_t before = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0;
    peak = before;
    counting = true;
    const double start = processor_ms();
    QImage image = bw_image_decoder::decode(bytes, at_most, nullptr);
    const double took = processor_ms() - start;
    counting = false;
    const qint64 taken = static_cast<qint64>(peak - before);
    if (taken > cost.memory || took > cost.wall_ms * instrumented_time)
    {
        std::fprintf(stderr, "decoding took %lld bytes and %.0f ms, its bound %lld bytes and %d ms\n",
                     static_cast<long long>(taken), took, static_cast<long long>(cost.memory), cost.wall_ms);
        std::abort();
    }
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QSize at_most(40, 30);
    // One picture at a time, so what an input may take is one picture's.
    if (bw_safe_image::refused(bytes))
    {
        if (!bw_image_decoder::decode(bytes, QSize(), nullptr).isNull()
            || !bw_image_decoder::decode(bytes, at_most, nullptr).isNull())
            std::abort();
        return 0;
    }
    QSize header;
    const bool known = bw_image_decoder::header_size(bytes, header, nullptr);
    const QImage image = bounded_decode(bytes, QSize());
    // The editor refuses a worker's picture of another size than the size
    // read gives.
    if (!image.isNull() && known && image.size() != header)
        std::abort();
    const QImage small = bounded_decode(bytes, at_most);
    if (small.width() > at_most.width() || small.height() > at_most.height())
        std::abort();
    return 0;
}
