// A connection handler of the local link taking one message that arrives in
// reads of 64 KB, its end marker in the last one, as a build reply does: the
// time to keep the bytes and find the end must grow in proportion to the
// message. Prints the time and time per MB at each size and the ratio of each
// size's time to the size a tenth of it (linear: at most 11); exits non-zero
// on a miss.

#include "bw_server.h"
#include "connection_handler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <cstdio>
#include <malloc.h>
#include <cstdlib>

namespace
{
constexpr int read_size = 64 * 1024;
constexpr qint64 mb = 1024 * 1024;

// Best of the rounds, in milliseconds, for a message of the given size.
double take_message(qint64 size, int rounds)
{
    const QByteArray read(read_size, 'm');
    const QByteArray last = QByteArray(read_size - 7, 'm') + "<bwend>";
    double best = 1e300;
    for (int round = 0; round < rounds; ++round)
    {
        connection_handler handler(nullptr, nullptr, true);
        handler.buffer_limit = bw_server::build_buffer_limit;
        int arrived = 0;
        QObject::connect(&handler, &connection_handler::message_arrived, [&](connection_handler* h) {
            ++arrived;
            h->buffer.clear();
        });
        QElapsedTimer clock;
        clock.start();
        for (qint64 at = 0; at + read_size < size; at += read_size)
            handler.receive(read);
        handler.receive(last);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (arrived != 1)
        {
            std::fprintf(stderr, "the message was handed on %d times\n", arrived);
            std::exit(2);
        }
        best = qMin(best, ms);
    }
    return best;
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
    };
    // 16 MB is a large build reply; 100 MB against 10 MB shows the trend.
    const pair pairs[] = {{16 * mb / 10, 16 * mb}, {10 * mb, 100 * mb}};
    bool linear = true;
    std::printf("%10s %10s %9s %10s %10s %9s %7s\n", "small MB", "ms", "ms/MB", "large MB", "ms", "ms/MB", "ratio");
    for (const pair& p : pairs)
    {
        const double small_ms = take_message(p.small, 7);
        const double large_ms = take_message(p.large, 5);
        const double ratio = large_ms / small_ms;
        const bool within = ratio <= 11.0;
        linear = linear && within;
        std::printf("%10.1f %10.2f %9.3f %10.1f %10.2f %9.3f %7.2f%s\n", double(p.small) / mb, small_ms,
                    small_ms / (double(p.small) / mb), double(p.large) / mb, large_ms,
                    large_ms / (double(p.large) / mb), ratio, within ? "" : "  MISS (at most 11)");
    }
    std::printf("message time linear in its size: %s\n", linear ? "yes" : "no");
    return linear ? 0 : 1;
}
