#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

// The work and memory that decoding image bytes would take, read from the
// values the decoder itself uses, without decoding them. The size a reader
// reports bounds neither: a progressive JPEG may repeat a scan of every block
// a thousand times and keeps every coefficient, a PNG or GIF may carry far
// more compressed data than its rows hold, which the decoder still unpacks, a
// GIF's canvas may be far larger than the frame whose size is reported, or
// its first frame lie wholly off it, an icon's PNG may be larger than its
// directory says. Each check walks the
// file's markers, chunks or entries once, or unpacks no more than the rows
// hold and a little after.
class bw_image_work
{
public:
    // A normal progressive encoder passes over each block of a JPEG at most
    // six times on average (a colour picture's ten-scan script 5.3 times, a
    // four-colour one's eighteen scans 6); more are refused. A repeated scan
    // full of data costs more than a pass, so the margin is one pass.
    static constexpr int jpeg_passes_per_block = 7;
    // Image data allowed past a PNG's last row or a GIF's last pixel.
    static constexpr qint64 slack_bytes = 1 << 20;
    // An icon shows one picture; a few sizes and depths of it make a dozen
    // entries.
    static constexpr int max_icon_entries = 256;
    // Empty when decoding the bytes takes work in line with their pixels, or
    // when they are not a JPEG, PNG, GIF, icon or BMP; else why they are
    // refused.
    // Without count_png_data, a PNG's image data (an icon's first entry's)
    // is left for the caller to count as it is decoded; every other check
    // holds.
    static QString excess(const QByteArray& bytes, bool count_png_data = true);

    static QString jpeg_excess(const QByteArray& bytes);
    static QString png_excess(const QByteArray& bytes, bool count_data = true);
    static QString gif_excess(const QByteArray& bytes);
    static QString ico_excess(const QByteArray& bytes, bool count_png_data = true);
    static QString bmp_excess(const QByteArray& bytes);

    // An icon or a cursor, which the icon reader reads alike.
    static bool icon(const QByteArray& bytes);
    // An icon's entry of that index when it holds a PNG, which the icon
    // reader decodes whole at its own size; else empty.
    static QByteArray icon_png(const QByteArray& bytes, int index);
    // The size bytes that passed the checks decode to, given the size their
    // header reports: an icon's first PNG entry's own, whatever its
    // directory says; a GIF's canvas, whatever its reader reports.
    static QSize decoded_size(const QByteArray& bytes, const QSize& header);

    // Where a PNG's image data lies, when it is one run of data chunks whose
    // checks hold, behind a plain zlib header, in a file whose chunks all lie
    // in it up to its end chunk: the run's first byte and the byte after it,
    // and the bytes its data may unpack to (its rows and the slack).
    struct png_data_run
    {
        qint64 start = -1;
        qint64 end = -1;
        qint64 limit = 0;
    };
    static bool png_plain_data(const QByteArray& bytes, png_data_run& run);

    // The bytes a PNG's compressed text unpacks to, which its reader
    // unpacks with its header; counted up to a little past slack_bytes.
    static qint64 png_text_size(const QByteArray& bytes);

    // The bytes without a PNG's text chunks: the image reader unpacks and
    // gathers their text, a second for tens of megabytes of it, and the
    // pictures never show it.
    static QByteArray without_text(const QByteArray& bytes);
};
