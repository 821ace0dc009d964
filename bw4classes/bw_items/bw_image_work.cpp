#include "bw_image_work.h"

#include <zlib.h>

#include <algorithm>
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

bool jpeg_frame_marker(quint8 marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Deflate gives at most about 1032 bytes for one.
constexpr qint64 deflate_ratio = 1040;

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
    const auto pass_bytes = [&](qint64 w, qint64 h) -> qint64 {
        if (w <= 0 || h <= 0)
            return 0;
        return h * (1 + (w * channels * depth + 7) / 8);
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
        total += pass_bytes(w, h);
    }
    return total;
}
} // namespace

QString bw_image_work::excess(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xd8"))
        return jpeg_excess(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return png_excess(bytes);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return gif_excess(bytes);
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)))
        return ico_excess(bytes);
    return QString();
}

QString bw_image_work::ico_excess(const QByteArray& bytes)
{
    // An icon may hold PNG files, which the icon reader decodes whole,
    // whatever their header claims: at most 256 by 256, and their data ends
    // at their last row.
    const qint64 size = bytes.size();
    if (size < 6)
        return QString();
    const int count = byte_at(bytes, 4) | (byte_at(bytes, 5) << 8);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i)
    {
        const qint64 entry = 6 + 16 * i;
        const qint64 length = qint64(byte_at(bytes, entry + 8)) | (qint64(byte_at(bytes, entry + 9)) << 8)
                              | (qint64(byte_at(bytes, entry + 10)) << 16) | (qint64(byte_at(bytes, entry + 11)) << 24);
        const qint64 offset = qint64(byte_at(bytes, entry + 12)) | (qint64(byte_at(bytes, entry + 13)) << 8)
                              | (qint64(byte_at(bytes, entry + 14)) << 16) | (qint64(byte_at(bytes, entry + 15)) << 24);
        if (offset >= size)
            continue;
        const QByteArray image = bytes.mid(static_cast<int>(offset), static_cast<int>(qMin(length, size - offset)));
        if (!image.startsWith("\x89PNG\r\n\x1a\n"))
            continue;
        if (image.size() >= 24 && (big_endian_32(image, 16) > 256 || big_endian_32(image, 20) > 256))
            return QStringLiteral("icon refused: it holds a PNG larger than 256 by 256.");
        const QString excess = png_excess(image);
        if (!excess.isEmpty())
            return QStringLiteral("icon refused, for its ") + excess;
    }
    return QString();
}

QString bw_image_work::jpeg_excess(const QByteArray& bytes)
{
    // The decoder visits every block of each component a scan names, however
    // little the scan holds (a scan cut short is filled with zeros), so the
    // work is the sum over the scans of their components' blocks.
    const qint64 size = bytes.size();
    std::vector<jpeg_component> components;
    qint64 frame_blocks = 0;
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
            }
        }
        at += length;
        if (marker != 0xDA)
            continue;
        ++scans;
        const int count = length >= 3 ? byte_at(bytes, body) : 0;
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

QString bw_image_work::png_excess(const QByteArray& bytes)
{
    const qint64 size = bytes.size();
    qint64 at = 8;
    qint64 expected = -1;
    std::vector<std::pair<qint64, qint64>> data; // offset and length of each IDAT
    qint64 data_bytes = 0;
    while (at + 12 <= size)
    {
        const qint64 length = big_endian_32(bytes, at);
        const QByteArray type = bytes.mid(static_cast<int>(at + 4), 4);
        const qint64 body = at + 8;
        if (length > size - body - 4)
            break;
        if (type == "IHDR" && length >= 13)
            expected = png_row_bytes(big_endian_32(bytes, body), big_endian_32(bytes, body + 4),
                                     byte_at(bytes, body + 8), byte_at(bytes, body + 9), byte_at(bytes, body + 12) == 1);
        else if (type == "IDAT")
        {
            data.emplace_back(body, length);
            data_bytes += length;
        }
        else if (type == "IEND")
            break;
        at = body + length + 4;
    }
    if (expected < 0 || data_bytes * deflate_ratio <= expected + slack_bytes)
        return QString();

    // Unpack no further than the last row and the slack: what lies beyond is
    // work the decoder would do for nothing.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QString();
    std::vector<Bytef> scratch(64 * 1024);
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
    // The decoder unpacks all of the first picture's codes, also those past
    // its last pixel; the codes give their lengths without unpacking them.
    const qint64 size = bytes.size();
    if (size < 13)
        return QString();
    qint64 at = 13;
    const quint8 screen_flags = byte_at(bytes, 10);
    if (screen_flags & 0x80)
        at += 3LL << ((screen_flags & 7) + 1);
    const auto skip_blocks = [&]() {
        while (at < size)
        {
            const int n = byte_at(bytes, at);
            at += 1 + n;
            if (n == 0)
                break;
        }
    };
    while (at < size)
    {
        const quint8 kind = byte_at(bytes, at);
        if (kind == 0x21)
        {
            at += 2;
            skip_blocks();
            continue;
        }
        if (kind != 0x2C || at + 11 > size)
            return QString();
        const qint64 width = byte_at(bytes, at + 5) | (byte_at(bytes, at + 6) << 8);
        const qint64 height = byte_at(bytes, at + 7) | (byte_at(bytes, at + 8) << 8);
        const quint8 flags = byte_at(bytes, at + 9);
        at += 10;
        if (flags & 0x80)
            at += 3LL << ((flags & 7) + 1);
        if (at >= size)
            return QString();
        const int min_code_size = byte_at(bytes, at++);
        if (min_code_size < 1 || min_code_size > 11)
            return QString();
        const qint64 limit = width * height + slack_bytes;

        const int clear = 1 << min_code_size;
        std::vector<quint16> lengths(4096, 1);
        int code_size = min_code_size + 1;
        int next = clear + 2;
        int previous = -1;
        qint64 pixels = 0;
        quint32 bits = 0;
        int bit_count = 0;
        while (at < size)
        {
            const int n = byte_at(bytes, at++);
            if (n == 0)
                break;
            const qint64 end = qMin(size, at + n);
            for (; at < end; ++at)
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
                        previous = -1;
                        continue;
                    }
                    if (code == clear + 1)
                        return QString();
                    int length = 1;
                    if (previous >= 0)
                    {
                        length = code < next ? lengths[code] : lengths[previous] + 1;
                        if (next < 4096)
                        {
                            lengths[next] = static_cast<quint16>(qMin(4096, lengths[previous] + 1));
                            ++next;
                            if (next == (1 << code_size) && code_size < 12)
                                ++code_size;
                        }
                    }
                    pixels += length;
                    previous = code;
                    if (pixels > limit)
                        return QStringLiteral("GIF refused: its image data runs more than ")
                               + QString::number(slack_bytes >> 20) + QStringLiteral(" MB past its last pixel.");
                }
            }
        }
        // Only the first picture is shown.
        return QString();
    }
    return QString();
}
