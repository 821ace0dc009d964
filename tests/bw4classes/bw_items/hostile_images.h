#pragma once

// Image files that are small and within the pixel bound, but whose decoding
// takes work far beyond their pixels, each made here from a plain picture:
// a progressive JPEG with one scan repeated, a PNG or GIF whose data runs on
// past its last row, a PNG of many compressed text chunks. Shared by the
// image-check test, its bench and the seeds of its fuzz target.

#include "bomb_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>

#include <vector>

// A picture as a progressive JPEG (the standard scan script: ten scans of a
// colour picture).
inline QByteArray progressive_jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// A plain picture of that size as a progressive JPEG.
inline QByteArray progressive_jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    return progressive_jpeg(image);
}

// That JPEG with its last scan (header and data) repeated `repeats` more
// times before its end marker.
inline QByteArray repeated_scan_jpeg(const QByteArray& jpeg, int repeats)
{
    const int last_scan = jpeg.lastIndexOf(QByteArray("\xff\xda", 2));
    const int end = jpeg.lastIndexOf(QByteArray("\xff\xd9", 2));
    if (last_scan < 0 || end < last_scan)
        return jpeg;
    const QByteArray scan = jpeg.mid(last_scan, end - last_scan);
    QByteArray result = jpeg.left(end);
    result.reserve(result.size() + scan.size() * repeats + 2);
    for (int i = 0; i < repeats; ++i)
        result += scan;
    return result + jpeg.mid(end);
}

// A zlib stream of `rows` followed by `zero_megabytes` MB of zeros, made
// without holding the zeros: the block of one megabyte of zeros, flushed so it
// stands alone, is repeated.
inline QByteArray zlib_rows_and_zeros(const QByteArray& rows, qint64 zero_megabytes)
{
    const auto raw = [](const QByteArray& data, int flush) {
        z_stream s{};
        deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        std::vector<Bytef> out(deflateBound(&s, static_cast<uLong>(data.size())) + 64);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        s.avail_in = static_cast<uInt>(data.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, flush);
        const QByteArray made(reinterpret_cast<const char*>(out.data()), static_cast<int>(out.size() - s.avail_out));
        deflateEnd(&s);
        return made;
    };
    const QByteArray megabyte(1 << 20, '\0');
    const QByteArray zero_block = raw(megabyte, Z_FULL_FLUSH);
    uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                          static_cast<uInt>(rows.size()));
    const uLong zero_adler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(megabyte.constData()), megabyte.size());
    QByteArray stream("\x78\xda", 2);
    stream += raw(rows, Z_FULL_FLUSH);
    stream.reserve(static_cast<int>(stream.size() + zero_block.size() * zero_megabytes + 16));
    for (qint64 i = 0; i < zero_megabytes; ++i)
    {
        stream += zero_block;
        adler = adler32_combine(adler, zero_adler, megabyte.size());
    }
    stream += raw(QByteArray(), Z_FINISH);
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>((adler >> shift) & 0xff);
    return stream;
}

// A grey PNG of that size whose image data runs `zero_megabytes` MB of zeros
// past its last row.
inline QByteArray png_past_last_row(int width, int height, qint64 zero_megabytes)
{
    const QByteArray rows(static_cast<int>((width + 1) * height), '\0');
    return png_header(width, height, 8, 0) + png_chunk("IDAT", zlib_rows_and_zeros(rows, zero_megabytes))
           + png_chunk("IEND", {});
}

// That PNG with `count` compressed text chunks "Comment" of `megabytes` MB
// each after its header, zTXt or iTXt.
inline QByteArray png_with_text_chunks(const QByteArray& png, int count, int megabytes = 1,
                                       const QByteArray& kind = "zTXt")
{
    // iTXt: compressed, method 0, no language, no translated keyword.
    const QByteArray fields = kind == "iTXt" ? QByteArray("\0\1\0\0\0", 5) : QByteArray("\0\0", 2);
    const QByteArray text = "Comment" + fields + qCompress(QByteArray(megabytes << 20, 'a'), 9).mid(4);
    const int after_header = 8 + 12 + 13;
    QByteArray made = png.left(after_header);
    const QByteArray chunk = png_chunk(kind, text);
    made.reserve(made.size() + chunk.size() * count + png.size());
    for (int i = 0; i < count; ++i)
        made += chunk;
    return made + png.mid(after_header);
}

// A 1 by 1 PNG carrying `count` compressed text chunks of `megabytes` MB each.
inline QByteArray png_of_text_chunks(int count, int megabytes = 1, const QByteArray& kind = "zTXt")
{
    return png_with_text_chunks(png_header(1, 1, 8, 0) + png_chunk("IDAT", qCompress(QByteArray(2, '\0'), 9).mid(4))
                                    + png_chunk("IEND", {}),
                                count, megabytes, kind);
}

// A 1 by 1 PNG ending in a chunk of that kind that claims `length` bytes and
// holds a few.
inline QByteArray png_claiming(const QByteArray& kind, quint32 length)
{
    QByteArray made = png_header(1, 1, 8, 0);
    for (int shift = 24; shift >= 0; shift -= 8)
        made += static_cast<char>((length >> shift) & 0xff);
    return made + kind + QByteArray("\0\x08", 2);
}

// LZW codes packed as a GIF frame holds them, the first in the lowest bits,
// each as wide as the decoder reads it at that point.
struct gif_codes
{
    QByteArray data;
    quint32 bits = 0;
    int bit_count = 0;

    void put(int code, int width)
    {
        bits |= quint32(code) << bit_count;
        bit_count += width;
        while (bit_count >= 8)
        {
            data += static_cast<char>(bits & 0xff);
            bits >>= 8;
            bit_count -= 8;
        }
    }
    // The codes in blocks of at most 255 bytes and the empty block that ends
    // them.
    QByteArray blocks() const
    {
        QByteArray all = data;
        if (bit_count > 0)
            all += static_cast<char>(bits & 0xff);
        QByteArray made;
        for (int at = 0; at < all.size(); at += 255)
        {
            const QByteArray block = all.mid(at, 255);
            made += static_cast<char>(block.size());
            made += block;
        }
        return made + '\0';
    }
};

// A GIF of a logical screen of that size whose first frame stands at left,
// top with that width and height, and whose codes give `pixels` pixels of
// colour 0: each code is the longest string its width can name, and after
// the table fills, the longest string is sent again and again. The codes
// widen as the decoder widens them, also at minimum code sizes 0 and 1.
inline QByteArray gif_on_screen(int screen_width, int screen_height, int left, int top, int width, int height,
                                qint64 pixels, int min_code_size = 2)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) {
        gif += static_cast<char>(v & 0xff);
        gif += static_cast<char>((v >> 8) & 0xff);
    };
    word(screen_width);
    word(screen_height);
    gif += QByteArray("\x80\x00\x00", 3);              // a global table of two colours
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += ',';
    word(left);
    word(top);
    word(width);
    word(height);
    gif += '\0';
    gif += static_cast<char>(min_code_size);

    gif_codes codes;
    int code_size = min_code_size + 1;
    const auto put = [&](int code) { codes.put(code, code_size); };
    const int clear = 1 << min_code_size;
    put(clear);
    put(0);
    qint64 made = 1;
    int next = clear + 2;
    int widen_at = 2 * clear;
    std::vector<qint64> lengths(4096, 1);
    int previous = 0;
    while (made < pixels)
    {
        // The code about to be made (the last string and its first pixel),
        // or the longest one the width names; a literal while the width
        // names only the clear and end codes.
        int code = std::min({next, (1 << code_size) - 1, 4095});
        if (code == clear || code == clear + 1)
            code = 0;
        const qint64 length = code < next ? lengths[code] : lengths[previous] + 1;
        put(code);
        made += length;
        if (next < 4096)
        {
            lengths[next] = lengths[previous] + 1;
            ++next;
            if (next >= widen_at && widen_at < 4096)
            {
                widen_at *= 2;
                ++code_size;
            }
        }
        previous = code;
    }
    put(clear + 1);
    return gif + codes.blocks() + ';';
}

// A GIF of that size, of minimum code size 12, whose codes of 13 bits give
// `pixels` pixels as the check counts them: a literal, then `in_a_row` times
// `past` (a code past the table of 4096, 4098 to 8191), each counted as the
// literal's pixel twice, and again. The decoder reads the first as that, and
// ends the picture at a second in a row. At this size the table never grows.
inline QByteArray gif_of_codes_past_table(int width, int height, qint64 pixels, int past, int in_a_row = 1)
{
    QByteArray gif = gif_on_screen(width, height, 0, 0, width, height, 1, 12);
    gif = gif.left(gif.indexOf(',', 13) + 11);
    gif_codes codes;
    codes.put(4096, 13);
    for (qint64 made = 0; made < pixels; made += 1 + 2 * in_a_row)
    {
        codes.put(1, 13);
        for (int i = 0; i < in_a_row; ++i)
            codes.put(past, 13);
    }
    codes.put(4097, 13);
    return gif + codes.blocks() + ';';
}

// A GIF of a 10 by 10 screen whose extension of that label (a control or an
// application block) has a first block of size 0. The decoder reads the next
// byte as the size of another block: frame A's introducer, 44, so it skips
// the rest of frame A, of 10 by 10, up to its terminator, and decodes frame
// B, of 10000 by 10000, whose codes give `pixels` pixels.
inline QByteArray gif_behind_empty_extension(char label, qint64 pixels)
{
    QByteArray gif = gif_on_screen(10, 10, 0, 0, 10, 10, 1);
    const int frame = gif.indexOf(',', 13);
    gif = gif.left(frame) + '!' + label + '\0';
    // Frame A: its header, a minimum code size, one block of 33 bytes.
    gif += QByteArray(",\0\0\0\0\x0a\0\x0a\0\0\x02\x21", 12) + QByteArray(33, '\0') + '\0';
    const QByteArray b = gif_on_screen(10, 10, 0, 0, 10000, 10000, pixels);
    return gif + b.mid(b.indexOf(',', 13));
}

// That icon or cursor file as a cursor (type 2).
inline QByteArray cursor_of(QByteArray ico)
{
    ico[2] = 2;
    return ico;
}

// A GIF of that size whose first picture's codes give `pixels` pixels, most
// of them past its last one.
inline QByteArray gif_past_last_pixel(int width, int height, qint64 pixels)
{
    return gif_on_screen(width, height, 0, 0, width, height, pixels);
}

// That PNG without its last `cut` bytes, taken from its end chunk, the check
// of its data chunk and then the data: the data chunk claims more bytes than
// the file holds.
inline QByteArray png_cut_short(const QByteArray& png, int cut)
{
    return png.left(png.size() - 12 - 4 - cut);
}

// An icon whose directory holds `count` entries, each of them that PNG file.
inline QByteArray ico_of_entries(const QByteArray& png, int count)
{
    QByteArray ico("\0\0\1\0", 4);
    ico += static_cast<char>(count & 0xff);
    ico += static_cast<char>((count >> 8) & 0xff);
    const qint64 offset = 6 + 16LL * count;
    for (int i = 0; i < count; ++i)
    {
        ico += QByteArray("\x10\x10\0\0\1\0\x20\0", 8);
        for (const qint64 v : {qint64(png.size()), offset})
            for (int shift = 0; shift < 32; shift += 8)
                ico += static_cast<char>((v >> shift) & 0xff);
    }
    return ico + png;
}

// That JPEG with the size in its frame header changed: a file whose scans
// hold nothing decodes at any size.
inline QByteArray jpeg_of_size(QByteArray jpeg, int width, int height)
{
    for (int at = 0; at + 9 < jpeg.size(); ++at)
    {
        const auto marker = static_cast<quint8>(jpeg.at(at + 1));
        if (static_cast<quint8>(jpeg.at(at)) == 0xff && marker >= 0xc0 && marker <= 0xc2)
        {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xff);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xff);
            break;
        }
    }
    return jpeg;
}

// That JPEG with its frame marker changed to `marker`, as 0xCA, an
// arithmetic-coded progressive one.
inline QByteArray jpeg_with_frame_marker(QByteArray jpeg, quint8 marker)
{
    for (int at = 0; at + 1 < jpeg.size(); ++at)
    {
        const auto found = static_cast<quint8>(jpeg.at(at + 1));
        if (static_cast<quint8>(jpeg.at(at)) == 0xff && found >= 0xc0 && found <= 0xc2)
        {
            jpeg[at + 1] = static_cast<char>(marker);
            break;
        }
    }
    return jpeg;
}

// That JPEG with its first scan cut down to its first component: a file of
// one scan for each component, which the decoder holds as coefficients as it
// does a progressive one.
inline QByteArray jpeg_scan_per_component(const QByteArray& jpeg)
{
    const int scan = jpeg.indexOf(QByteArray("\xff\xda", 2));
    if (scan < 0 || scan + 5 > jpeg.size())
        return jpeg;
    const int count = static_cast<quint8>(jpeg.at(scan + 4));
    const int length = (static_cast<quint8>(jpeg.at(scan + 2)) << 8) | static_cast<quint8>(jpeg.at(scan + 3));
    const QByteArray one = QByteArray("\xff\xda\x00\x08\x01", 5) + jpeg.mid(scan + 5, 2)
                           + jpeg.mid(scan + 5 + 2 * count, 3);
    return jpeg.left(scan) + one + jpeg.mid(scan + 2 + length);
}

// An icon of one entry holding that PNG file, as the icon format allows.
inline QByteArray ico_of_png(const QByteArray& png, int width, int height)
{
    QByteArray ico("\0\0\1\0\1\0", 6);
    ico += static_cast<char>(width >= 256 ? 0 : width);
    ico += static_cast<char>(height >= 256 ? 0 : height);
    ico += QByteArray("\0\0\1\0\x20\0", 6);
    for (const qint64 v : {qint64(png.size()), qint64(22)})
        for (int shift = 0; shift < 32; shift += 8)
            ico += static_cast<char>((v >> shift) & 0xff);
    return ico + png;
}
