#include "bw_safe_image.h"

#include "bw_image_work.h"
#include "bw_tag_record.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A PNG as the decoder reads it, its image data unpacked here, once, counted
// as it is unpacked, and handed on in stored blocks, which the decoder only
// copies: unpacking is most of the cost of decoding a PNG, and checking the
// data before the decoder unpacks it again made every PNG cost half as much
// again. Data running past the rows and the slack ends the file with an
// error, so the decoding fails where the check would refuse.
class png_unpacked_device : public QIODevice
{
public:
    png_unpacked_device(const QByteArray& png, const bw_image_work::png_data_run& run)
        : png(png), run(run), piece(256 * 1024)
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
            if (pending_at >= pending.size())
            {
                if (!refill())
                    break;
                continue;
            }
            const qint64 n = qMin(most - given, static_cast<qint64>(pending.size()) - pending_at);
            memcpy(data + given, pending.constData() + pending_at, static_cast<size_t>(n));
            given += n;
            pending_at += n;
        }
        return given == 0 && over ? -1 : given;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum { before_data, in_data, after_data, done };

    static void put_32(QByteArray& to, quint32 value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            to += static_cast<char>((value >> shift) & 0xff);
    }

    // The next part of the file into pending; false at its end.
    bool refill()
    {
        pending.clear();
        pending_at = 0;
        switch (stage)
        {
        case before_data:
            pending = png.left(static_cast<int>(run.start));
            if (inflateInit(&stream) != Z_OK)
            {
                stage = done;
                return false;
            }
            stage = in_data;
            chunk_at = run.start;
            return true;
        case in_data:
            return next_data_chunk();
        case after_data:
            pending = png.mid(static_cast<int>(run.end));
            stage = done;
            return true;
        default:
            return false;
        }
    }

    bool next_data_chunk()
    {
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(piece.size());
        int result = Z_OK;
        while (stream.avail_out > 0)
        {
            if (stream.avail_in == 0)
            {
                if (chunk_at >= run.end)
                    break;
                const auto length = static_cast<uInt>(
                    (quint32(quint8(png.at(static_cast<int>(chunk_at)))) << 24)
                    | (quint32(quint8(png.at(static_cast<int>(chunk_at + 1)))) << 16)
                    | (quint32(quint8(png.at(static_cast<int>(chunk_at + 2)))) << 8)
                    | quint32(quint8(png.at(static_cast<int>(chunk_at + 3)))));
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.constData() + chunk_at + 8));
                stream.avail_in = length;
                chunk_at += 12 + length;
                continue;
            }
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK)
                break;
        }
        const qint64 produced = static_cast<qint64>(piece.size()) - stream.avail_out;
        // Stopped with room left: the data ended, or broke off.
        const bool last = stream.avail_out > 0 || result != Z_OK;
        unpacked += produced;
        if (unpacked > run.limit)
        {
            over = true;
            inflateEnd(&stream);
            stage = done;
            return false;
        }
        adler = adler32(adler, piece.data(), static_cast<uInt>(produced));

        QByteArray data;
        data.reserve(static_cast<int>(produced + produced / 65535 * 5 + 16));
        if (!header_sent)
        {
            data += QByteArray("\x78\x01", 2);
            header_sent = true;
        }
        qint64 at = 0;
        do
        {
            const qint64 n = qMin<qint64>(65535, produced - at);
            const bool final_block = last && at + n == produced;
            data += static_cast<char>(final_block ? 1 : 0);
            data += static_cast<char>(n & 0xff);
            data += static_cast<char>(n >> 8);
            data += static_cast<char>(~n & 0xff);
            data += static_cast<char>((~n >> 8) & 0xff);
            data.append(reinterpret_cast<const char*>(piece.data()) + at, static_cast<int>(n));
            at += n;
        } while (at < produced);
        if (last)
            put_32(data, static_cast<quint32>(adler));

        put_32(pending, static_cast<quint32>(data.size()));
        pending += "IDAT";
        pending += data;
        put_32(pending, static_cast<quint32>(crc32(crc32(0, nullptr, 0),
                                                   reinterpret_cast<const Bytef*>(pending.constData() + 4),
                                                   static_cast<uInt>(pending.size() - 4))));
        if (last)
        {
            inflateEnd(&stream);
            stage = after_data;
        }
        return true;
    }

    const QByteArray png;
    const bw_image_work::png_data_run run;
    std::vector<Bytef> piece;
    QByteArray pending;
    qint64 pending_at = 0;
    int stage = before_data;
    z_stream stream{};
    qint64 chunk_at = 0;
    qint64 unpacked = 0;
    uLong adler = adler32(0, nullptr, 0);
    bool header_sent = false;
    bool over = false;
};

void log_refusal(const QString& what)
{
    bw_tag_record log;
    log.write_log(log_warning, what, log_editor);
}

// Checks what the reader's header says, and with the bytes at hand the work
// their decoding would take; logs and answers false for a format, a size or
// a work we do not decode.
bool acceptable(QImageReader& reader, const QByteArray* bytes = nullptr)
{
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return true;
    if (!bw_safe_image::raster_format(format))
    {
        log_refusal("image in the format " + QString::fromLatin1(format) + " refused: only raster pictures are drawn.");
        return false;
    }
    // The bytes first: reading the size, the PNG library already allocates
    // what a chunk claims.
    if (bytes)
    {
        const QString excess = bw_image_work::excess(*bytes);
        if (!excess.isEmpty())
        {
            log_refusal(excess);
            return false;
        }
    }
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > bw_safe_image::max_pixels)
    {
        log_refusal("image of " + QString::number(size.width()) + " by " + QString::number(size.height())
                    + " pixels refused before decoding.");
        return false;
    }
    return true;
}

// A reader of the bytes as they are decoded: the reader unpacks a PNG's text
// with its header.
struct text_free_reader
{
    explicit text_free_reader(const QByteArray& bytes) : copy(bw_image_work::without_text(bytes)), buffer(&copy)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QByteArray copy;
    QBuffer buffer;
    QImageReader reader;
};
} // namespace

bool bw_safe_image::raster_format(const QByteArray& format)
{
    const QByteArray lower = format.toLower();
    return lower == "png" || lower == "jpeg" || lower == "jpg" || lower == "gif" || lower == "bmp"
           || lower == "ico";
}

bool bw_safe_image::refused(const QByteArray& bytes)
{
    text_free_reader read(bytes);
    return !acceptable(read.reader, &bytes);
}

QImage bw_safe_image::decode_image(const QByteArray& bytes, const QSize& at_most)
{
    if (bytes.isEmpty())
        return QImage();
    QByteArray copy = bw_image_work::without_text(bytes);
    bw_image_work::png_data_run run;
    std::unique_ptr<QIODevice> device;
    png_unpacked_device* unpacked = nullptr;
    if (bw_image_work::png_plain_data(copy, run))
    {
        auto png = std::make_unique<png_unpacked_device>(copy, run);
        unpacked = png.get();
        device = std::move(png);
    }
    else
        device = std::make_unique<QBuffer>(&copy);
    device->open(QIODevice::ReadOnly);
    QImageReader reader(device.get(), unpacked ? QByteArray("png") : QByteArray());
    // Asked first: the icon reader forgets its format once asked for the size.
    const bool known = !reader.format().isEmpty();
    // An unpacked PNG's data is counted as the decoder reads it.
    if (!acceptable(reader, unpacked ? nullptr : &bytes) || !known)
        return QImage();
    const QSize size = reader.size();
    if (at_most.isValid() && size.isValid()
        && (size.width() > at_most.width() || size.height() > at_most.height()))
        reader.setScaledSize(size.scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (unpacked && unpacked->exceeded())
    {
        log_refusal(QStringLiteral("PNG refused: its image data runs more than ")
                    + QString::number(bw_image_work::slack_bytes >> 20) + QStringLiteral(" MB past its last row."));
        return QImage();
    }
    // A header without a size is shrunk after decoding.
    if (at_most.isValid() && !image.isNull()
        && (image.width() > at_most.width() || image.height() > at_most.height()))
        return image.scaled(image.size().scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QPixmap bw_safe_image::load_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    return decode(file.readAll());
}

QPixmap bw_safe_image::decode(const QByteArray& bytes)
{
    const QImage image = decode_image(bytes);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

bool bw_safe_image::file_size(const QString& path, QSize& size)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Read and checked as a decode reads them, so the pages are given the
    // size the editor shows, and nothing for what it refuses.
    const QByteArray bytes = file.readAll();
    text_free_reader read(bytes);
    if (read.reader.format().isEmpty() || !acceptable(read.reader, &bytes))
        return false;
    const QSize decoded = bw_image_work::decoded_size(bytes, read.reader.size());
    if (!decoded.isValid() || decoded.isEmpty())
        return false;
    size = decoded;
    return true;
}
