// A connection handler of the local link taking one message that arrives in
// reads of 64 KB, its end marker in the last one, as a build reply does: the
// time to keep the bytes and find the end must grow in proportion to the
// message. Figures with the buffer in fresh memory, as the program runs
// (first touching each page costs several ms per MB on some machines), and
// with the buffer's memory touched beforehand, which is the handler's own
// work and is judged: a size against the size a tenth of it, at most 11
// times as long. Sizes are timed in alternation and the ratio is the median
// of each pair's, so that load from other programs falls on both alike. The
// judged pair is 10 MB against 100 MB; 1.6 against 16 MB (the small one fits
// in the processor's caches) and 16 against 160 MB (past the address cache's
// reach, pages cost a little more each) are printed beside it. Exits non-zero
// on a miss.

#include "bw_server.h"
#include "connection_handler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
constexpr int read_size = 64 * 1024;
constexpr qint64 mb = 1024 * 1024;
constexpr int rounds = 11;

// One message of the given size, in milliseconds.
double take_message(qint64 size, bool warm)
{
    static const QByteArray read(read_size, 'm');
    static const QByteArray last = QByteArray(read_size - 7, 'm') + "<bwend>";
    auto handler = std::make_unique<connection_handler>(nullptr, nullptr, true);
    handler->buffer_limit = bw_server::build_buffer_limit;
    if (warm)
    {
        // A reserved buffer keeps its memory when emptied.
        handler->buffer.reserve(int(size) + read_size);
        handler->buffer.fill('w', int(size) + read_size);
        handler->buffer.resize(0);
    }
    int arrived = 0;
    QObject::connect(handler.get(), &connection_handler::message_arrived, [&arrived] { ++arrived; });
    QElapsedTimer clock;
    clock.start();
    for (qint64 at = 0; at + read_size < size; at += read_size)
        handler->receive(read);
    handler->receive(last);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (arrived != 1)
    {
        std::fprintf(stderr, "the message was handed on %d times\n", arrived);
        std::exit(2);
    }
    return ms;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A fixed threshold: every large buffer is fresh memory from the system,
    // at each size alike. By default the allocator keeps freed blocks of up to
    // 32 MB for reuse, which would give the small sizes warm memory and the
    // large ones the cost of first touching each page.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    struct pair
    {
        qint64 small;
        qint64 large;
        bool judged;
    };
    // 16 MB is a large build reply.
    const pair pairs[] = {{16 * mb / 10, 16 * mb, false}, {10 * mb, 100 * mb, true}, {16 * mb, 160 * mb, false}};
    bool linear = true;
    for (const bool warm : {false, true})
    {
        std::printf("%s\n", warm ? "memory touched beforehand (the handler's own work; judged)"
                                 : "fresh memory (as the program runs; for information)");
        std::printf("%9s %9s %8s %9s %9s %8s %13s\n", "small MB", "best ms", "ms/MB", "large MB", "best ms", "ms/MB",
                    "median ratio");
        for (const pair& p : pairs)
        {
            double small_best = 1e300;
            double large_best = 1e300;
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round)
            {
                const double small_ms = take_message(p.small, warm);
                const double large_ms = take_message(p.large, warm);
                small_best = std::min(small_best, small_ms);
                large_best = std::min(large_best, large_ms);
                ratios.push_back(large_ms / small_ms);
            }
            std::sort(ratios.begin(), ratios.end());
            const double ratio = ratios[ratios.size() / 2];
            const bool within = !warm || !p.judged || ratio <= 11.0;
            linear = linear && within;
            std::printf("%9.1f %9.2f %8.3f %9.1f %9.2f %8.3f %13.2f%s\n", double(p.small) / mb, small_best,
                        small_best / (double(p.small) / mb), double(p.large) / mb, large_best,
                        large_best / (double(p.large) / mb), ratio,
                        !within ? "  MISS (at most 11)" : (warm && !p.judged) ? "  (not judged)" : "");
        }
    }
    std::printf("message time linear in its size: %s\n", linear ? "yes" : "no");
    return linear ? 0 : 1;
}
