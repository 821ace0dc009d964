#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The decoding of outside image bytes itself, as the image worker runs it:
// the header and work checks first, then Qt's readers. It holds no limit of
// its own beyond the checks; the worker runs it under the operating system's
// bound worked out here (bound), and the fuzzer runs it in its own process.
class bw_image_decoder
{
public:
    // What decoding some bytes may legitimately cost: the address space the
    // decoder may add to its process, and the wall-clock time it may take
    // (the processor limit is its whole seconds and one more).
    struct cost
    {
        qint64 memory = 0;
        int wall_ms = 0;
    };
    // Every picture is allowed this much beside its pixels: the decoder's own
    // tables and buffers, a thread's stack, the input's copies.
    static constexpr qint64 base_memory = 96ll << 20;
    static constexpr int base_wall_ms = 2000;
    // Reading a header (the format and the size) is allowed this much.
    static cost header_cost(const QByteArray& bytes);
    // From the header: the shown size, the format and what it costs per
    // pixel (a JPEG's coefficients by its sampling and coding, a PNG's bit
    // depth, a GIF's canvas and the copy kept for its frames).
    static cost bound(const QByteArray& bytes, const QSize& at_most);
    // What the editor holds the worker's answer to, worked out in its own
    // process after the checks that unpack nothing: the bound, and the size
    // the picture comes back at (invalid when the header gives none; with
    // at_most, the most it may come back at). False, with why in refusal
    // when the checks refuse them, for bytes not to send to the worker.
    struct expectation
    {
        cost bound;
        QSize size;
    };
    static bool expect(const QByteArray& bytes, const QSize& at_most, expectation& expected, QString* refusal);
    // The size a picture decoded at that size comes back at when asked for
    // at most at_most: its own, or shrunk into at_most, its aspect kept.
    static QSize shown_size(const QSize& decoded, const QSize& at_most);
    // True when a decoded picture of that size is one the expectation
    // allows: the header's size, or exactly its shrinking into at_most.
    static bool allowed_size(const expectation& expected, const QSize& at_most, const QSize& size);

    // A null image, with why in refusal, for refused or undecodable bytes.
    // With at_most, a larger picture is decoded straight into that size,
    // its aspect kept. Pixels the file does not give are cleared, never left
    // as the memory the decoder was given.
    static QImage decode(const QByteArray& bytes, const QSize& at_most, QString* refusal);
    // The size the header gives, after the header and work checks.
    static bool header_size(const QByteArray& bytes, QSize& size, QString* refusal);
    // The image reader's format names of the pictures the pages use.
    static bool raster_format(const QByteArray& format);
    // Empty when the header's format and size and the work the bytes ask
    // are acceptable; else why not. Nothing is decoded.
    static QString refusal(const QByteArray& bytes);
};
