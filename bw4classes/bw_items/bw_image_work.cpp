#include "bw_image_work.h"

#include "bw_safe_image.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
quint8 byte_at(const QByteArray& bytes, qint64 at)
{
    return static_cast<quint8>(bytes.at(static_cast<int>(at)));
}

quint32 big_endian_16(const QByteArray& bytes, qint64 at)
{
    return (quint32(byte_at(bytes, at)) << 8) | byte_at(bytes, at + 1);
}

quint32 big_endian_32(const QByteArray& bytes, qint64 at)
{
    return (big_endian_16(bytes, at) << 16) | big_endian_16(bytes, at + 2);
}

// One component of a JPEG frame.
struct jpeg_component
{
    int id = 0;
    int h = 1;
    int v = 1;
    qint64 blocks = 0;
};

// 64 coefficients of two bytes; four bytes a decoded pixel.
constexpr qint64 jpeg_block_bytes = 128;
constexpr qint64 jpeg_pixel_bytes = 4;

bool jpeg_frame_marker(quint8 marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Deflate gives at most about 1032 bytes for one.
constexpr qint64 deflate_ratio = 1040;

// Counts that stand for "more than any file can ask": sums and products of
// header values stop here, so no header can overflow them, and the slack can
// still be added.
constexpr qint64 too_many = std::numeric_limits<qint64>::max() / 4;

qint64 bounded_product(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > too_many / b ? too_many : a * b;
}

qint64 bounded_sum(qint64 a, qint64 b)
{
    return a > too_many - b ? too_many : a + b;
}

// The bytes a zlib stream unpacks to, counted up to a little past `limit`.
qint64 unpacked_size(const char* data, qint64 length, qint64 limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    std::vector<Bytef> scratch(64 * 1024);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(length);
    qint64 unpacked = 0;
    while (unpacked <= limit)
    {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        unpacked += static_cast<qint64>(scratch.size()) - stream.avail_out;
        if (result != Z_OK)
            break;
    }
    inflateEnd(&stream);
    return unpacked;
}

// The bytes of a PNG's rows after unfiltering's filter bytes are added: what
// the image data holds when it ends at its last row. -1 for a header no
// decoder reads.
qint64 png_row_bytes(quint32 width, quint32 height, int depth, int colour_type, bool interlaced)
{
    int channels = 0;
    switch (colour_type)
    {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return -1;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return -1;
    // Sides above 2^31 - 1 are no PNG.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return -1;
    const auto pass_bytes = [&](qint64 w, qint64 h) -> qint64 {
        if (w <= 0 || h <= 0)
            return 0;
        // w * channels * depth stays below 2^38.
        return bounded_product(h, 1 + (w * channels * depth + 7) / 8);
    };
    if (!interlaced)
        return pass_bytes(width, height);
    // Adam7: the start and step of each pass, across and down.
    static const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                     {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& p : passes)
    {
        const qint64 w = (qint64(width) + p[1] - 1 - p[0]) / p[1];
        const qint64 h = (qint64(height) + p[3] - 1 - p[2]) / p[3];
        total = bounded_sum(total, pass_bytes(w, h));
    }
    return total;
}

// A GIF frame's header.
struct gif_frame
{
    qint64 left = 0;
    qint64 top = 0;
    qint64 width = 0;
    qint64 height = 0;
};

// Where a GIF's blocks start, past its screen and global colour table.
qint64 gif_blocks_start(const QByteArray& bytes)
{
    const quint8 screen_flags = byte_at(bytes, 10);
    return 13 + ((screen_flags & 0x80) ? 3LL << ((screen_flags & 7) + 1) : 0);
}

// Past a run of data blocks and the empty block that ends it.
void skip_gif_blocks(const QByteArray& bytes, qint64& at)
{
    while (at < bytes.size())
    {
        const int n = byte_at(bytes, at);
        at += 1 + n;
        if (n == 0)
            break;
    }
}

// The next frame's header from `at`, past the extensions before it, as the
// decoder reads them; `at` is left at the frame's minimum code size. False
// where the decoder meets no whole frame header.
bool next_gif_frame(const QByteArray& bytes, qint64& at, gif_frame& frame)
{
    const qint64 size = bytes.size();
    while (at < size)
    {
        const quint8 kind = byte_at(bytes, at);
        if (kind != 0x21)
            break;
        // The decoder reads a control or application extension's first
        // block whole, whatever its size, 0 too, and only then looks for
        // the blocks' end; any other extension ends at the first 0.
        const quint8 label = at + 1 < size ? byte_at(bytes, at + 1) : 0;
        at += 2;
        if ((label == 0xF9 || label == 0xFF) && at < size)
            at += 1 + byte_at(bytes, at);
        skip_gif_blocks(bytes, at);
    }
    // The decoder allocates its canvas once the frame's header is read,
    // before its colour table and data.
    if (at >= size || byte_at(bytes, at) != 0x2C || at + 10 > size)
        return false;
    frame.left = byte_at(bytes, at + 1) | (byte_at(bytes, at + 2) << 8);
    frame.top = byte_at(bytes, at + 3) | (byte_at(bytes, at + 4) << 8);
    frame.width = byte_at(bytes, at + 5) | (byte_at(bytes, at + 6) << 8);
    frame.height = byte_at(bytes, at + 7) | (byte_at(bytes, at + 8) << 8);
    const quint8 flags = byte_at(bytes, at + 9);
    at += 10;
    if (flags & 0x80)
        at += 3LL << ((flags & 7) + 1);
    return true;
}

// The canvas the decoder makes at the first frame and hands back: the
// screen, but for a side the screen leaves at 0 (or one over ten times the
// frame's and 16384), which runs to the frame's far edge. The size it
// reports follows the frame already past ten times its side and 200, so
// the two differ for a frame lying off a large screen.
QSize gif_canvas_of(qint64 screen_width, qint64 screen_height, const gif_frame& frame)
{
    const auto side = [](qint64 screen, qint64 start, qint64 length) {
        return screen / 10 > qMax<qint64>(length, 16384) || screen <= 0 ? start + length : screen;
    };
    return QSize(static_cast<int>(side(screen_width, frame.left, frame.width)),
                 static_cast<int>(side(screen_height, frame.top, frame.height)));
}
} // namespace

QString bw_image_work::excess(const QByteArray& bytes, bool count_png_data)
{
    if (bytes.startsWith("\xff\xd8"))
        return jpeg_excess(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return png_excess(bytes, count_png_data);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return gif_excess(bytes);
    if (icon(bytes))
        return ico_excess(bytes, count_png_data);
    if (bytes.startsWith("BM"))
        return bmp_excess(bytes);
    return QString();
}

QString bw_image_work::bmp_excess(const QByteArray& bytes)
{
    // The reader makes the picture at the header's size before it reads the
    // rows, and ends at the data's end: a file of a few bytes claiming 10000
    // by 10000 costs 400 MB and seconds. Rows unpacked from runs are shorter
    // by design; rows stored as they are must all be there, but for the last
    // row's padding.
    const qint64 size = bytes.size();
    if (size < 26)
        return QString();
    const auto word = [&](qint64 at) {
        return quint32(byte_at(bytes, at)) | (quint32(byte_at(bytes, at + 1)) << 8)
               | (quint32(byte_at(bytes, at + 2)) << 16) | (quint32(byte_at(bytes, at + 3)) << 24);
    };
    const auto half = [&](qint64 at) { return quint32(byte_at(bytes, at)) | (quint32(byte_at(bytes, at + 1)) << 8); };
    const qint64 header = word(14);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    quint32 compression = 0;
    if (header == 12)
    {
        width = half(18);
        height = half(20);
        bits = half(24);
    }
    else if (header >= 40 && size >= 14 + 40)
    {
        width = static_cast<qint32>(word(18));
        height = static_cast<qint32>(word(22));
        bits = half(28);
        compression = word(30);
    }
    else
        return QString();
    // Stored rows: plain, or with bit fields; runs (1, 2) and others are
    // left to the reader.
    if ((compression != 0 && compression != 3) || width <= 0 || height == 0 || bits <= 0 || bits > 32)
        return QString();
    height = qAbs(height);
    const qint64 offset = word(10);
    const qint64 start = qMax<qint64>(offset, 14 + header);
    const qint64 given = qMax<qint64>(0, size - start);
    const qint64 row = (width * bits + 31) / 32 * 4;
    const qint64 needed = bounded_sum(bounded_product(row, height - 1), (width * bits + 7) / 8);
    if (given < needed)
        return QStringLiteral("BMP refused: its data holds ") + QString::number(given)
               + QStringLiteral(" bytes of the ") + QString::number(needed)
               + QStringLiteral(" its rows of ") + QString::number(width) + QStringLiteral(" by ")
               + QString::number(height) + QStringLiteral(" pixels need.");
    return QString();
}

QString bw_image_work::ico_excess(const QByteArray& bytes, bool count_png_data)
{
    // The icon reader reports the size its directory gives, at most 256 by
    // 256, and decodes the first entry only; a PNG entry it decodes whole,
    // whatever its own header claims, with its text. Each entry's header is
    // read here, never its data, except the first's image data and text.
    const qint64 size = bytes.size();
    if (size < 6)
        return QString();
    const int count = byte_at(bytes, 4) | (byte_at(bytes, 5) << 8);
    if (count > max_icon_entries)
        return QStringLiteral("icon of ") + QString::number(count) + QStringLiteral(" entries refused: more than ")
               + QString::number(max_icon_entries) + QStringLiteral(".");
    // The reader reads the decoded entry's bytes whole into a buffer of the
    // length its directory claims, allocated before they are found missing.
    if (count > 0 && size >= 22)
    {
        const qint64 length = qint64(byte_at(bytes, 14)) | (qint64(byte_at(bytes, 15)) << 8)
                              | (qint64(byte_at(bytes, 16)) << 16) | (qint64(byte_at(bytes, 17)) << 24);
        const qint64 offset = qint64(byte_at(bytes, 18)) | (qint64(byte_at(bytes, 19)) << 8)
                              | (qint64(byte_at(bytes, 20)) << 16) | (qint64(byte_at(bytes, 21)) << 24);
        if (offset > size || length > size - offset)
            return QStringLiteral("icon refused: its entry claims ") + QString::number(length)
                   + QStringLiteral(" bytes, more than the file holds.");
    }
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i)
    {
        const QByteArray image = icon_png(bytes, i);
        if (image.isEmpty())
            continue;
        if (big_endian_32(image, 16) > 256 || big_endian_32(image, 20) > 256)
            return QStringLiteral("icon refused: it holds a PNG larger than 256 by 256.");
        if (i > 0)
            continue;
        const QString excess = png_excess(image, count_png_data);
        if (!excess.isEmpty())
            return QStringLiteral("icon refused, for its ") + excess;
        if (png_text_size(image) > slack_bytes)
            return QStringLiteral("icon refused: its PNG holds more than ") + QString::number(slack_bytes >> 20)
                   + QStringLiteral(" MB of compressed text.");
    }
    return QString();
}

QByteArray bw_image_work::icon_png(const QByteArray& bytes, int index)
{
    const qint64 size = bytes.size();
    const qint64 entry = 6 + 16LL * index;
    if (entry + 16 > size)
        return QByteArray();
    const auto word = [&](qint64 at) {
        return qint64(byte_at(bytes, at)) | (qint64(byte_at(bytes, at + 1)) << 8)
               | (qint64(byte_at(bytes, at + 2)) << 16) | (qint64(byte_at(bytes, at + 3)) << 24);
    };
    const qint64 length = word(entry + 8);
    const qint64 offset = word(entry + 12);
    if (offset >= size)
        return QByteArray();
    // The entry as the reader hands it to the PNG reader, not copied.
    const QByteArray image =
        QByteArray::fromRawData(bytes.constData() + offset, static_cast<int>(qMin(length, size - offset)));
    if (!image.startsWith("\x89PNG\r\n\x1a\n") || image.size() < 24)
        return QByteArray();
    return image;
}

bool bw_image_work::icon(const QByteArray& bytes)
{
    // The icon reader reads cursors (type 2) as it reads icons.
    return bytes.startsWith(QByteArray("\0\0\1\0", 4)) || bytes.startsWith(QByteArray("\0\0\2\0", 4));
}

QSize bw_image_work::decoded_size(const QByteArray& bytes, const QSize& header)
{
    if ((bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) && bytes.size() >= 13)
    {
        qint64 at = gif_blocks_start(bytes);
        gif_frame frame;
        if (!next_gif_frame(bytes, at, frame))
            return header;
        return gif_canvas_of(byte_at(bytes, 6) | (byte_at(bytes, 7) << 8), byte_at(bytes, 8) | (byte_at(bytes, 9) << 8),
                             frame);
    }
    if (!icon(bytes))
        return header;
    const QByteArray image = icon_png(bytes, 0);
    if (image.isEmpty())
        return header;
    return QSize(static_cast<int>(big_endian_32(image, 16)), static_cast<int>(big_endian_32(image, 20)));
}

qint64 bw_image_work::png_text_size(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    qint64 text = 0;
    qint64 at = 8;
    while (at + 8 <= size && text <= slack_bytes)
    {
        const qint64 length = big_endian_32(bytes, at);
        const QByteArray type = bytes.mid(static_cast<int>(at + 4), 4);
        const qint64 body = at + 8;
        const qint64 present = qMin(length, size - body);
        // zTXt: keyword, zero, method, text; iTXt: keyword, zero, flag,
        // method, language, zero, translated keyword, zero, text.
        const bool text_chunk = type == "zTXt" || type == "iTXt";
        const int keyword_end = text_chunk ? bytes.indexOf('\0', static_cast<int>(body)) : -1;
        qint64 stream = -1;
        if (type == "zTXt" && keyword_end >= 0)
            stream = keyword_end + 2;
        else if (type == "iTXt" && keyword_end >= 0 && keyword_end + 1 < body + present
                 && byte_at(bytes, keyword_end + 1) == 1)
        {
            const int language_end = bytes.indexOf('\0', keyword_end + 3);
            const int translated_end = language_end < 0 ? -1 : bytes.indexOf('\0', language_end + 1);
            if (translated_end >= 0)
                stream = translated_end + 1;
        }
        if (stream >= 0 && stream < body + present)
            text += unpacked_size(bytes.constData() + stream, body + present - stream, slack_bytes - text);
        if (length > size - body - 4 || type == "IEND")
            break;
        at = body + length + 4;
    }
    return text;
}

QString bw_image_work::jpeg_excess(const QByteArray& bytes)
{
    // The decoder visits every block of each component a scan names, however
    // little the scan holds (a scan cut short is filled with zeros), so the
    // work is the sum over the scans of their components' blocks.
    const qint64 size = bytes.size();
    std::vector<jpeg_component> components;
    qint64 frame_blocks = 0;
    qint64 coefficient_bytes = 0;
    qint64 pixels = 0;
    bool progressive = false;
    qint64 passes = 0;
    int scans = 0;
    qint64 at = 2;
    while (at + 1 < size)
    {
        if (byte_at(bytes, at) != 0xFF)
        {
            ++at;
            continue;
        }
        quint8 marker = byte_at(bytes, at + 1);
        if (marker == 0xFF)
        {
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            break;
        const qint64 length = big_endian_16(bytes, at);
        // The decoder skips a marker of a length below 2 with its length
        // bytes and reads on; a frame or scan header that short ends it.
        if (length < 2 && !jpeg_frame_marker(marker) && marker != 0xDA)
        {
            at += 2;
            continue;
        }
        if (length < 2 || at + length > size)
            break;
        const qint64 body = at + 2;
        if (jpeg_frame_marker(marker))
        {
            // The decoder reads one frame.
            if (!components.empty() || length < 8)
                break;
            const quint32 height = big_endian_16(bytes, body + 1);
            const quint32 width = big_endian_16(bytes, body + 3);
            const int count = byte_at(bytes, body + 5);
            if (length < 8 + 3 * count)
                break;
            int h_max = 1;
            int v_max = 1;
            for (int i = 0; i < count; ++i)
            {
                jpeg_component c;
                c.id = byte_at(bytes, body + 6 + 3 * i);
                c.h = qMax(1, byte_at(bytes, body + 7 + 3 * i) >> 4);
                c.v = qMax(1, byte_at(bytes, body + 7 + 3 * i) & 15);
                h_max = qMax(h_max, c.h);
                v_max = qMax(v_max, c.v);
                components.push_back(c);
            }
            for (jpeg_component& c : components)
            {
                const qint64 w = (qint64(width) * c.h + h_max - 1) / h_max;
                const qint64 h = (qint64(height) * c.v + v_max - 1) / v_max;
                c.blocks = ((w + 7) / 8) * ((h + 7) / 8);
                frame_blocks += c.blocks;
                // The decoder's coefficient buffer rounds each component up
                // to whole sampling units.
                coefficient_bytes += ((w + 7) / 8 + c.h - 1) / c.h * c.h * (((h + 7) / 8 + c.v - 1) / c.v * c.v)
                                     * jpeg_block_bytes;
            }
            pixels = qint64(width) * height;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        at += length;
        if (marker != 0xDA)
            continue;
        ++scans;
        const int count = length >= 3 ? byte_at(bytes, body) : 0;
        // A file in several scans is decoded into every block's coefficients
        // first, then into pixels: the coefficients and the picture must
        // fit in what a picture at the pixel bound takes.
        if (scans == 1 && (progressive || count < static_cast<int>(components.size()))
            && coefficient_bytes + pixels * jpeg_pixel_bytes > bw_safe_image::max_pixels * jpeg_pixel_bytes)
            return QStringLiteral("JPEG in several scans refused: its ") + QString::number(pixels)
                   + QStringLiteral(" pixels take ") + QString::number(coefficient_bytes >> 20)
                   + QStringLiteral(" MB of coefficients besides the picture.");
        for (int i = 0; i < count && body + 1 + 2 * i < at; ++i)
        {
            const int id = byte_at(bytes, body + 1 + 2 * i);
            for (const jpeg_component& c : components)
                if (c.id == id)
                {
                    passes += c.blocks;
                    break;
                }
        }
        if (frame_blocks > 0 && passes > jpeg_passes_per_block * frame_blocks)
            return QStringLiteral("JPEG of ") + QString::number(scans) + QStringLiteral(" scans or more refused: ")
                   + QStringLiteral("its scans pass over each block more than ")
                   + QString::number(jpeg_passes_per_block) + QStringLiteral(" times.");
        // The scan's coded data runs to the next marker other than a restart.
        while (at + 1 < size)
        {
            if (byte_at(bytes, at) == 0xFF)
            {
                marker = byte_at(bytes, at + 1);
                if (marker != 0x00 && marker != 0xFF && !(marker >= 0xD0 && marker <= 0xD7))
                    break;
            }
            ++at;
        }
    }
    return QString();
}

bool bw_image_work::png_plain_data(const QByteArray& bytes, png_data_run& run)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    const qint64 size = bytes.size();
    qint64 at = 8;
    qint64 expected = -1;
    run = png_data_run();
    while (at + 12 <= size)
    {
        const qint64 length = big_endian_32(bytes, at);
        const QByteArray type = bytes.mid(static_cast<int>(at + 4), 4);
        const qint64 body = at + 8;
        if (length > size - body - 4)
            return false;
        if (type == "IHDR" && length >= 13)
        {
            const quint32 width = big_endian_32(bytes, body);
            const quint32 height = big_endian_32(bytes, body + 4);
            if (bounded_product(width, height) > bw_safe_image::max_pixels)
                return false;
            expected = png_row_bytes(width, height, byte_at(bytes, body + 8), byte_at(bytes, body + 9),
                                     byte_at(bytes, body + 12) == 1);
        }
        else if (type == "IDAT")
        {
            if (run.start >= 0 && run.end != at)
                return false;
            const uLong check = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData() + at + 4),
                                      static_cast<uInt>(length + 4));
            if (check != big_endian_32(bytes, body + length))
                return false;
            if (run.start < 0)
            {
                // A zlib header of a 32 KB window at most and no dictionary.
                if (length < 2)
                    return false;
                const quint32 cmf = byte_at(bytes, body);
                const quint32 flg = byte_at(bytes, body + 1);
                if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
                    return false;
                run.start = at;
            }
            run.end = body + length + 4;
        }
        else if (type == "IEND")
        {
            if (expected < 0 || run.start < 0)
                return false;
            run.limit = bounded_sum(expected, slack_bytes);
            return true;
        }
        at = body + length + 4;
    }
    return false;
}

QString bw_image_work::png_excess(const QByteArray& bytes, bool count_data)
{
    const qint64 size = bytes.size();
    qint64 at = 8;
    qint64 expected = -1;
    std::vector<std::pair<qint64, qint64>> data; // offset and length of each IDAT
    qint64 data_bytes = 0;
    while (at + 8 <= size)
    {
        const qint64 length = big_endian_32(bytes, at);
        const QByteArray type = bytes.mid(static_cast<int>(at + 4), 4);
        const qint64 body = at + 8;
        // A chunk claiming more than the file holds ends it; the decoder still
        // unpacks the image data that is there before it stops. Any other
        // chunk the PNG library reads whole into a buffer of the length it
        // claims, allocated and cleared before the bytes are found missing.
        const bool cut = length > size - body - 4;
        if (cut && type != "IDAT")
            return QStringLiteral("PNG refused: a chunk claims ") + QString::number(length)
                   + QStringLiteral(" bytes, more than the file holds.");
        if (type == "IHDR" && !cut && length >= 13)
        {
            const quint32 width = big_endian_32(bytes, body);
            const quint32 height = big_endian_32(bytes, body + 4);
            if (bounded_product(width, height) > bw_safe_image::max_pixels)
                return QStringLiteral("PNG refused: its header claims ") + QString::number(width)
                       + QStringLiteral(" by ") + QString::number(height) + QStringLiteral(" pixels.");
            expected = png_row_bytes(width, height, byte_at(bytes, body + 8), byte_at(bytes, body + 9),
                                     byte_at(bytes, body + 12) == 1);
        }
        else if (type == "IDAT")
        {
            const qint64 present = qMin(length, size - body);
            data.emplace_back(body, present);
            data_bytes += present;
        }
        else if (type == "IEND")
            break;
        if (cut)
            break;
        at = body + length + 4;
    }
    if (!count_data || expected < 0 || data_bytes * deflate_ratio <= expected + slack_bytes)
        return QString();

    // Unpack no further than the last row and the slack: what lies beyond is
    // work the decoder would do for nothing.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QString();
    // Only the length counts: no check value, and a buffer large enough that
    // the window is seldom copied.
    inflateValidate(&stream, 0);
    std::vector<Bytef> scratch(256 * 1024);
    qint64 unpacked = 0;
    bool ended = false;
    for (const auto& [offset, length] : data)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + offset));
        stream.avail_in = static_cast<uInt>(length);
        while (stream.avail_in > 0 && !ended)
        {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            unpacked += static_cast<qint64>(scratch.size()) - stream.avail_out;
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                ended = true;
            else if (result == Z_BUF_ERROR && stream.avail_out > 0)
                break;
            if (unpacked > expected + slack_bytes)
                break;
        }
        if (ended || unpacked > expected + slack_bytes)
            break;
    }
    inflateEnd(&stream);
    if (unpacked > expected + slack_bytes)
        return QStringLiteral("PNG refused: its image data runs more than ") + QString::number(slack_bytes >> 20)
               + QStringLiteral(" MB past its last row.");
    return QString();
}

QByteArray bw_image_work::without_text(const QByteArray& bytes)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return bytes;
    const qint64 size = bytes.size();
    QByteArray kept;
    qint64 copied = 0;
    qint64 at = 8;
    while (at + 12 <= size)
    {
        const qint64 length = big_endian_32(bytes, at);
        const QByteArray type = bytes.mid(static_cast<int>(at + 4), 4);
        if (length > size - at - 12 || type == "IEND")
            break;
        const qint64 next = at + 12 + length;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt")
        {
            kept += bytes.mid(static_cast<int>(copied), static_cast<int>(at - copied));
            copied = next;
        }
        at = next;
    }
    if (copied == 0)
        return bytes;
    return kept + bytes.mid(static_cast<int>(copied));
}

QString bw_image_work::gif_excess(const QByteArray& bytes)
{
    // The decoder allocates its canvas from the logical screen and the first
    // frame, by other rules than the size it reports, which follows the
    // first frame when the screen is more than ten times as wide or high. It
    // unpacks all of the first frame's codes, also those past its last pixel
    // or off the screen; the codes give their lengths without unpacking them.
    const qint64 size = bytes.size();
    if (size < 13)
        return QString();
    const qint64 screen_width = byte_at(bytes, 6) | (byte_at(bytes, 7) << 8);
    const qint64 screen_height = byte_at(bytes, 8) | (byte_at(bytes, 9) << 8);
    qint64 at = gif_blocks_start(bytes);
    gif_frame frame;
    bool first = true;
    while (next_gif_frame(bytes, at, frame))
    {
        const qint64 left = frame.left;
        const qint64 top = frame.top;
        const qint64 width = frame.width;
        const qint64 height = frame.height;
        if (width * height > bw_safe_image::max_pixels)
            return QStringLiteral("GIF refused: a frame of ") + QString::number(width) + QStringLiteral(" by ")
                   + QString::number(height) + QStringLiteral(" pixels.");
        if (!first)
        {
            // Only the first frame is decoded; the others' headers are
            // looked at above.
            ++at;
            skip_gif_blocks(bytes, at);
            continue;
        }
        first = false;

        // The size Qt's reader reports, and the canvas the decoder fills.
        const auto reported_side = [](qint64 screen, qint64 start, qint64 side) {
            return screen / 10 > qMax<qint64>(side, 200) || screen <= 0 ? start + side : screen;
        };
        const QSize canvas = gif_canvas_of(screen_width, screen_height, frame);
        const qint64 canvas_width = canvas.width();
        const qint64 canvas_height = canvas.height();
        const qint64 reported = reported_side(screen_width, left, width) * reported_side(screen_height, top, height);
        if (canvas_width * canvas_height > bw_safe_image::max_pixels || canvas_width * canvas_height > reported)
            return QStringLiteral("GIF refused: it is decoded on a canvas of ") + QString::number(canvas_width)
                   + QStringLiteral(" by ") + QString::number(canvas_height)
                   + QStringLiteral(" pixels, larger than the size its header reports.");
        // A first frame wholly off its canvas draws nothing of the picture,
        // yet the decoder unpacks all of its codes.
        if (left >= canvas_width || top >= canvas_height)
            return QStringLiteral("GIF refused: its first frame, of ") + QString::number(width)
                   + QStringLiteral(" by ") + QString::number(height) + QStringLiteral(" pixels at ")
                   + QString::number(left) + QStringLiteral(", ") + QString::number(top)
                   + QStringLiteral(", lies wholly outside its canvas of ") + QString::number(canvas_width)
                   + QStringLiteral(" by ") + QString::number(canvas_height) + QStringLiteral(" pixels.");
        const qint64 visible = qMax<qint64>(0, qMin(left + width, canvas_width) - left)
                               * qMax<qint64>(0, qMin(top + height, canvas_height) - top);

        if (at >= size)
            return QString();
        // The decoder reads every minimum code size up to 12 (0 and 1 too)
        // and fails at once on a larger one, giving no picture: refused here
        // with why.
        const int min_code_size = byte_at(bytes, at++);
        if (min_code_size > 12)
            return QStringLiteral("GIF refused: its first frame's minimum code size is ")
                   + QString::number(min_code_size) + QStringLiteral(", more than the 12 a decoder reads.");
        const qint64 limit = visible + slack_bytes;

        const int clear = 1 << min_code_size;
        // Codes up to 13 bits wide are read at size 12: a code past the
        // table (4098 and above there) is looked up as its width allows.
        std::vector<quint16> lengths(8192, 1);
        int code_size = min_code_size + 1;
        int next = clear + 2;
        // The decoder widens its codes when the next code reaches this, which
        // doubles at each widening; at sizes 0 and 1 the first codes made are
        // already past it, so the width lags behind the table there.
        int widen_at = 2 * clear;
        int previous = -1;
        qint64 pixels = 0;
        quint32 bits = 0;
        int bit_count = 0;
        // The decoder reads no code after the end code.
        bool ended = false;
        while (at < size)
        {
            const int n = byte_at(bytes, at++);
            if (n == 0)
                break;
            const qint64 end = qMin(size, at + n);
            for (; at < end && !ended; ++at)
            {
                bits |= quint32(byte_at(bytes, at)) << bit_count;
                bit_count += 8;
                while (bit_count >= code_size)
                {
                    const int code = static_cast<int>(bits & ((1u << code_size) - 1));
                    bits >>= code_size;
                    bit_count -= code_size;
                    if (code == clear)
                    {
                        code_size = min_code_size + 1;
                        next = clear + 2;
                        widen_at = 2 * clear;
                        previous = -1;
                        continue;
                    }
                    if (code == clear + 1)
                    {
                        ended = true;
                        break;
                    }
                    int length = 1;
                    if (previous >= 0)
                    {
                        length = code < next ? lengths[code] : lengths[previous] + 1;
                        if (next < 4096)
                        {
                            lengths[next] = static_cast<quint16>(qMin(4096, lengths[previous] + 1));
                            ++next;
                            if (next >= widen_at && widen_at < 4096)
                            {
                                widen_at *= 2;
                                ++code_size;
                            }
                        }
                    }
                    pixels += length;
                    previous = code;
                    if (pixels > limit)
                        return QStringLiteral("GIF refused: its image data runs more than ")
                               + QString::number(slack_bytes >> 20)
                               + QStringLiteral(" MB past its last pixel on the screen.");
                }
            }
            at = end;
        }
    }
    return QString();
}
