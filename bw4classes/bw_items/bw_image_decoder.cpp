#include "bw_image_decoder.h"
#include "bw_window_work.h"

#include "bw_image_work.h"
#include "bw_safe_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A PNG as the decoder reads it, its image data unpacked here, once, counted
// as it is unpacked, and handed on in stored blocks, which the decoder only
// copies: unpacking is most of the cost of decoding a PNG, and checking the
// data before the decoder unpacks it again made every PNG cost half as much
// again. The data is unpacked straight into the chunk handed on, in one
// buffer kept for the whole file, and its check value is left to the
// decoder: a pass over the rows or a fresh page costs a screenshot as much
// as a tenth of its decoding. Data running past the rows and the slack ends the
// file with an error, so the decoding fails where the check would refuse.
class png_unpacked_device : public QIODevice
{
public:
    png_unpacked_device(const QByteArray& png, const bw_image_work::png_data_run& run)
        : png(png), run(run), chunk(chunk_room)
    {
    }
    ~png_unpacked_device() override
    {
        if (stage == in_data)
            inflateEnd(&stream);
    }
    bool isSequential() const override { return true; }
    bool exceeded() const { return over; }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        qint64 given = 0;
        while (given < most)
        {
            if (pending_at >= pending_size)
            {
                if (!refill())
                    break;
                continue;
            }
            const qint64 n = qMin(most - given, pending_size - pending_at);
            memcpy(data + given, pending + pending_at, static_cast<size_t>(n));
            given += n;
            pending_at += n;
        }
        return given == 0 && over ? -1 : given;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum { before_data, in_data, after_data, done };
    // A data chunk handed on holds up to four stored blocks, each of the
    // most a stored block holds.
    static constexpr qint64 block_most = 65535;
    static constexpr int blocks_per_chunk = 4;
    static constexpr size_t chunk_room = 8 + 2 + blocks_per_chunk * (5 + block_most) + 4 + 4;

    static void put_32(char* to, quint32 value)
    {
        to[0] = static_cast<char>(value >> 24);
        to[1] = static_cast<char>((value >> 16) & 0xff);
        to[2] = static_cast<char>((value >> 8) & 0xff);
        to[3] = static_cast<char>(value & 0xff);
    }

    void hand_on(const char* bytes, qint64 size)
    {
        pending = bytes;
        pending_size = size;
        pending_at = 0;
    }

    // The next part of the file into pending; false at its end.
    bool refill()
    {
        hand_on(nullptr, 0);
        switch (stage)
        {
        case before_data:
            hand_on(png.constData(), run.start);
            if (inflateInit(&stream) != Z_OK)
            {
                stage = done;
                return false;
            }
            // The decoder tests the check value the file gives.
            inflateValidate(&stream, 0);
            stage = in_data;
            chunk_at = run.start;
            return true;
        case in_data:
            return next_data_chunk();
        case after_data:
            hand_on(png.constData() + run.end, png.size() - run.end);
            stage = done;
            return true;
        default:
            return false;
        }
    }

    // Unpacks into `to` up to `room` bytes; false while the data goes on.
    bool unpack(Bytef* to, uInt room)
    {
        stream.next_out = to;
        stream.avail_out = room;
        while (stream.avail_out > 0)
        {
            if (stream.avail_in == 0)
            {
                if (chunk_at >= run.end)
                {
                    ending = cut_short;
                    return true;
                }
                const auto* at = reinterpret_cast<const uchar*>(png.constData() + chunk_at);
                const auto length = static_cast<uInt>(qFromBigEndian<quint32>(at));
                stream.next_in = const_cast<Bytef*>(at + 8);
                stream.avail_in = length;
                chunk_at += 12 + length;
                continue;
            }
            const Bytef* const from = stream.next_in;
            const int result = inflate(&stream, Z_NO_FLUSH);
            // The last four bytes read, which hold the check value when the
            // data ends.
            for (const Bytef* at = std::max<const Bytef*>(from, stream.next_in - 4); at < stream.next_in; ++at)
                check = (check << 8) | *at;
            if (result == Z_STREAM_END)
            {
                ending = ended;
                return true;
            }
            if (result != Z_OK)
            {
                ending = broken;
                return true;
            }
        }
        return false;
    }

    // The next data chunk handed on. It ends as the file's data does: at
    // its end, with the check value the file gives, which the decoder then
    // tests as it would the file's; cut short, as the file's is; or broken,
    // by a block the decoder finds broken there.
    bool next_data_chunk()
    {
        char* const out = chunk.data();
        qint64 size = 8;
        if (!header_sent)
        {
            out[size++] = '\x78';
            out[size++] = '\x01';
            header_sent = true;
        }
        bool last = false;
        for (int block = 0; block < blocks_per_chunk && !last; ++block)
        {
            char* const head = out + size;
            last = unpack(reinterpret_cast<Bytef*>(head + 5), static_cast<uInt>(block_most));
            const qint64 produced = block_most - stream.avail_out;
            unpacked += produced;
            if (unpacked > run.limit)
            {
                over = true;
                inflateEnd(&stream);
                stage = done;
                return false;
            }
            head[0] = static_cast<char>(last && ending == ended ? 1 : 0);
            head[1] = static_cast<char>(produced & 0xff);
            head[2] = static_cast<char>(produced >> 8);
            head[3] = static_cast<char>(~produced & 0xff);
            head[4] = static_cast<char>((~produced >> 8) & 0xff);
            size += 5 + produced;
        }
        if (last && ending == ended)
        {
            put_32(out + size, check);
            size += 4;
        }
        else if (last && ending == broken)
            out[size++] = '\x07'; // a final block of the reserved type
        put_32(out, static_cast<quint32>(size - 8));
        memcpy(out + 4, "IDAT", 4);
        put_32(out + size, static_cast<quint32>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out + 4),
                                                      static_cast<uInt>(size - 4))));
        size += 4;
        hand_on(out, size);
        if (last)
        {
            inflateEnd(&stream);
            stage = after_data;
        }
        return true;
    }

    const QByteArray png;
    const bw_image_work::png_data_run run;
    std::vector<char> chunk;
    const char* pending = nullptr;
    qint64 pending_size = 0;
    qint64 pending_at = 0;
    int stage = before_data;
    z_stream stream{};
    qint64 chunk_at = 0;
    qint64 unpacked = 0;
    quint32 check = 0;
    enum { going_on, ended, cut_short, broken } ending = going_on;
    bool header_sent = false;
    bool over = false;
};

// Empty when what the reader's header says, and with the bytes at hand the
// work their decoding would take, is acceptable; else why not.
QString refusal_of(QImageReader& reader, const QByteArray* bytes = nullptr, bool count_png_data = true)
{
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return QString();
    if (!bw_image_decoder::raster_format(format))
        return "image in the format " + QString::fromLatin1(format) + " refused: only raster pictures are drawn.";
    // The bytes first: reading the size, the PNG library already allocates
    // what a chunk claims.
    if (bytes)
    {
        const QString excess = bw_image_work::excess(*bytes, count_png_data);
        if (!excess.isEmpty())
            return excess;
    }
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > bw_safe_image::max_pixels)
        return "image of " + QString::number(size.width()) + " by " + QString::number(size.height())
               + " pixels refused before decoding.";
    return QString();
}

void set_refusal(QString* refusal, const QString& why)
{
    if (refusal)
        *refusal = why;
}

// A JPEG's sampled components per pixel, in sixteenths, and whether its
// coefficients may all be kept (progressive or arithmetic coding, or a scan
// per component): from its frame header.
struct jpeg_frame
{
    int samples_16 = 48;
    bool whole_coefficients = true;
};

jpeg_frame jpeg_frame_of(const QByteArray& bytes)
{
    jpeg_frame frame;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const int size = bytes.size();
    int at = 2;
    while (at + 4 <= size)
    {
        if (data[at] != 0xff)
            return frame;
        const int marker = data[at + 1];
        if (marker == 0xff)
        {
            ++at;
            continue;
        }
        const int length = (data[at + 2] << 8) | data[at + 3];
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof && at + 10 <= size)
        {
            const int components = data[at + 9];
            int h_max = 1;
            int v_max = 1;
            for (int c = 0; c < components && at + 12 + 3 * c <= size; ++c)
            {
                h_max = std::max(h_max, data[at + 11 + 3 * c] >> 4);
                v_max = std::max(v_max, data[at + 11 + 3 * c] & 15);
            }
            int samples = 0;
            for (int c = 0; c < components && at + 12 + 3 * c <= size; ++c)
                samples += 16 * std::max(1, data[at + 11 + 3 * c] >> 4) * std::max(1, data[at + 11 + 3 * c] & 15)
                           / (h_max * v_max);
            frame.samples_16 = std::max(16, samples);
            // Sequential Huffman coding of one component keeps no
            // coefficients; every other kind may.
            frame.whole_coefficients = !((marker == 0xc0 || marker == 0xc1) && components == 1);
            return frame;
        }
        if (marker == 0xda || length < 2)
            return frame;
        at += 2 + length;
    }
    return frame;
}

// The nanoseconds a decoder takes per pixel, and the bytes it keeps per
// pixel, with room for a conversion of the picture and for a machine five
// times busier than its processors (the editor waits in wall-clock time).
struct format_cost
{
    qint64 bytes_16 = 0; // per pixel, in sixteenths
    qint64 ns = 0;
};

format_cost cost_of(const QByteArray& format, const QByteArray& bytes)
{
    if (format == "jpeg" || format == "jpg")
    {
        const jpeg_frame frame = jpeg_frame_of(bytes);
        // Each kept coefficient is two bytes.
        const qint64 coefficients_16 = frame.whole_coefficients ? 2 * frame.samples_16 : 0;
        return {4 * 16 + coefficients_16, frame.whole_coefficients ? 400 : 200};
    }
    if (format == "png")
    {
        // 16 bits a sample come out as 8 bytes a pixel.
        const bool deep = bytes.size() > 24 && quint8(bytes.at(24)) == 16;
        return {deep ? 16 * 16 : 8 * 16, deep ? 400 : 200};
    }
    if (format == "gif")
        return {12 * 16, 200}; // the canvas, the copy kept between frames, a conversion
    return {8 * 16, 200};
}

// The pixels a format's decoder works on, at least what the header says: a
// GIF's canvas is its screen (and at least 200 pixels a side), an icon's
// entries may each be up to 256 by 256.
qint64 decoded_pixels(const QByteArray& format, const QSize& size, const QByteArray& bytes)
{
    qint64 width = size.isValid() ? size.width() : 0;
    qint64 height = size.isValid() ? size.height() : 0;
    if (format == "gif" && bytes.size() >= 10)
    {
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
        width = std::max<qint64>({width, qFromLittleEndian<quint16>(data + 6), 200});
        height = std::max<qint64>({height, qFromLittleEndian<quint16>(data + 8), 200});
    }
    if (format == "ico" || format == "cur")
    {
        width = std::max<qint64>(width, 256);
        height = std::max<qint64>(height, 256);
    }
    return std::min(width * height, bw_safe_image::max_pixels);
}
} // namespace

bool bw_image_decoder::raster_format(const QByteArray& format)
{
    const QByteArray lower = format.toLower();
    return lower == "png" || lower == "jpeg" || lower == "jpg" || lower == "gif" || lower == "bmp"
           || lower == "ico";
}

bw_image_decoder::cost bw_image_decoder::header_cost(const QByteArray& bytes)
{
    return {base_memory + 4 * static_cast<qint64>(bytes.size()), 2000};
}

QString bw_image_decoder::refusal(const QByteArray& bytes)
{
    // The reader unpacks a PNG's text with its header.
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return refusal_of(reader, &bytes);
}

namespace
{
bw_image_decoder::cost bound_of(const QByteArray& format, const QSize& size, const QByteArray& bytes,
                                const QSize& at_most)
{
    const qint64 pixels = decoded_pixels(format, size, bytes);
    const format_cost per_pixel = cost_of(format, bytes);
    qint64 shown = 0;
    if (at_most.isValid())
        shown = std::min(pixels, static_cast<qint64>(at_most.width()) * std::min(at_most.height(), 1 << 16));
    bw_image_decoder::cost c;
    // The input is held as it came, without its text and handed on.
    c.memory = bw_image_decoder::base_memory + 3 * static_cast<qint64>(bytes.size())
               + pixels * per_pixel.bytes_16 / 16 + 4 * shown;
    c.wall_ms = bw_image_decoder::base_wall_ms + static_cast<int>(pixels * per_pixel.ns / 1000000);
    return c;
}
} // namespace

bw_image_decoder::cost bw_image_decoder::bound(const QByteArray& bytes, const QSize& at_most)
{
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    return bound_of(format, reader.size(), bytes, at_most);
}

bool bw_image_decoder::expect(const QByteArray& bytes, const QSize& at_most, expectation& expected, QString* refusal)
{
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // The reader's own choice of format asks every plugin in turn, a tenth
    // of a small picture's decoding; the pictures the pages use are known by
    // their first bytes.
    QByteArray known;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        known = "png";
    else if (bytes.startsWith("\xff\xd8\xff"))
        known = "jpeg";
    else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        known = "gif";
    QImageReader reader(&buffer, known);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return false;
    // The checks before the header is read: reading a PNG's size, the PNG
    // library already allocates what a chunk claims. A PNG's image data is
    // left to the worker to count, where unpacking it costs the editor
    // nothing.
    const QString why = refusal_of(reader, &bytes, false);
    if (!why.isEmpty())
    {
        set_refusal(refusal, why);
        return false;
    }
    const QSize header = reader.size();
    expected.bound = bound_of(format, header, bytes, at_most);
    expected.size = bw_image_work::decoded_size(bytes, header);
    return true;
}

QSize bw_image_decoder::shown_size(const QSize& decoded, const QSize& at_most)
{
    if (!at_most.isValid() || (decoded.width() <= at_most.width() && decoded.height() <= at_most.height()))
        return decoded;
    return decoded.scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool bw_image_decoder::allowed_size(const expectation& expected, const QSize& at_most, const QSize& size)
{
    if (size.isEmpty())
        return false;
    const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
    // The header's size, or its shrinking into at_most as decode shrinks
    // it: any other answer, even one that fits at_most, is a lie.
    if (expected.size.isValid())
        return size == shown_size(expected.size, at_most);
    // No size in the header: no more pixels than its memory bound holds.
    if (at_most.isValid() && (size.width() > at_most.width() || size.height() > at_most.height()))
        return false;
    return 4 * pixels <= expected.bound.memory - base_memory;
}

bool bw_image_decoder::header_size(const QByteArray& bytes, QSize& size, QString* refusal)
{
    bw_window_work::picture_work("bw_image_decoder::header_size");
    QByteArray copy = bw_image_work::without_text(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty())
        return false;
    const QString why = refusal_of(reader, &bytes);
    if (!why.isEmpty())
    {
        set_refusal(refusal, why);
        return false;
    }
    // The size a decode gives, which is what the pages are told.
    const QSize decoded = bw_image_work::decoded_size(bytes, reader.size());
    if (!decoded.isValid() || decoded.isEmpty())
        return false;
    size = decoded;
    return true;
}

QImage bw_image_decoder::decode(const QByteArray& bytes, const QSize& at_most, QString* refusal)
{
    bw_window_work::picture_work("bw_image_decoder::decode");
    if (bytes.isEmpty())
        return QImage();
    QByteArray copy = bw_image_work::without_text(bytes);
    bw_image_work::png_data_run run;
    std::unique_ptr<QIODevice> device;
    png_unpacked_device* unpacked = nullptr;
    QByteArray png = copy;
    bool plain = bw_image_work::png_plain_data(png, run);
    if (!plain && bw_image_work::icon(bytes))
    {
        // The icon reader decodes a first entry that is a PNG whole, as a
        // PNG: it is read as one here, its data counted once, as it is
        // decoded, after the icon's other checks.
        QBuffer probe(&copy);
        probe.open(QIODevice::ReadOnly);
        QImageReader icon_reader(&probe);
        if (icon_reader.format().toLower() == "ico")
        {
            png = bw_image_work::without_text(bw_image_work::icon_png(bytes, 0));
            plain = !png.isEmpty() && bw_image_work::png_plain_data(png, run);
            const QString why = plain ? refusal_of(icon_reader, &bytes, false) : QString();
            if (!why.isEmpty())
            {
                set_refusal(refusal, why);
                return QImage();
            }
        }
    }
    if (plain)
    {
        auto device_of_png = std::make_unique<png_unpacked_device>(png, run);
        unpacked = device_of_png.get();
        device = std::move(device_of_png);
    }
    else
        device = std::make_unique<QBuffer>(&copy);
    // The unpacked data is read once, straight from the chunk it is built in.
    device->open(unpacked ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
    QImageReader reader(device.get(), unpacked ? QByteArray("png") : QByteArray());
    // Asked first: the icon reader forgets its format once asked for the size.
    const QByteArray format = reader.format().toLower();
    // An unpacked PNG's data is counted as the decoder reads it.
    const QString why = refusal_of(reader, unpacked ? nullptr : &bytes);
    if (!why.isEmpty())
    {
        set_refusal(refusal, why);
        return QImage();
    }
    if (format.isEmpty())
        return QImage();
    const QSize size = reader.size();
    QImage image;
    // The BMP reader stops where the data does and leaves the rows after
    // unwritten: it is given a cleared picture of its own size and format to
    // read into, and what it does not fill stays clear. Shrunk afterwards,
    // so the picture read is that one.
    const bool bmp = format == "bmp";
    if (bmp)
    {
        const QImage::Format kind = reader.imageFormat();
        if (!size.isValid() || kind == QImage::Format_Invalid)
            return QImage();
        image = QImage(size, kind);
        if (image.isNull())
            return QImage();
        image.fill(0);
    }
    else if (at_most.isValid() && size.isValid())
    {
        // Shrunk from the size it decodes to, which a GIF's reader may not
        // report.
        const QSize decoded = bw_image_work::decoded_size(bytes, size);
        if (decoded.isValid() && (decoded.width() > at_most.width() || decoded.height() > at_most.height()))
            reader.setScaledSize(shown_size(decoded, at_most));
    }
    const uchar* cleared = image.constBits();
    const bool read = reader.read(&image);
    // Data past the rows and the slack ends the file with an error: the
    // refusal is said, and remembered.
    if (!read && !(unpacked && unpacked->exceeded()))
        return QImage();
    if (read && bmp && image.constBits() != cleared)
    {
        set_refusal(refusal, QStringLiteral("BMP refused: it was not read into a cleared picture."));
        return QImage();
    }
    if (unpacked && unpacked->exceeded())
    {
        set_refusal(refusal, QStringLiteral("PNG refused: its image data runs more than ")
                                 + QString::number(bw_image_work::slack_bytes >> 20)
                                 + QStringLiteral(" MB past its last row."));
        return QImage();
    }
    // A header without a size is shrunk after decoding.
    if (at_most.isValid() && !image.isNull()
        && (image.width() > at_most.width() || image.height() > at_most.height()))
        return image.scaled(shown_size(image.size(), at_most), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
