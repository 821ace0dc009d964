#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The work that decoding image bytes would take, read from the bytes without
// decoding them. The header's pixel count bounds the memory of a picture, not
// its work: a progressive JPEG may repeat a scan of every block a thousand
// times, and a PNG or GIF may carry far more compressed data than its rows
// hold, which the decoder still unpacks. Each check walks the file's markers
// or chunks once, or unpacks no more than the rows hold and a little after.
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
    // Empty when decoding the bytes takes work in line with their pixels, or
    // when they are not a JPEG, PNG, GIF or icon; else why they are refused.
    static QString excess(const QByteArray& bytes);

    static QString jpeg_excess(const QByteArray& bytes);
    static QString png_excess(const QByteArray& bytes);
    static QString gif_excess(const QByteArray& bytes);
    static QString ico_excess(const QByteArray& bytes);

    // The bytes without a PNG's text chunks: the image reader unpacks and
    // gathers their text, a second for tens of megabytes of it, and the
    // pictures never show it.
    static QByteArray without_text(const QByteArray& bytes);
};
