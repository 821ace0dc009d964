// Hostile images against plain ones of the same pixel size, each decoded by
// bw_safe_image::decode_image, as a picture, button, drag item, logo or style
// image is, in a process of its own so that its time and peak memory are its
// own:
// - a progressive JPEG of 10000 by 10000 with its last scan 1000 times more
//   (750 KB that took 73 s and 686 MB), and the same with 2 more (the most
//   the check lets through), and a noisy one of 4000 by 4000 with 2 more,
//   against the progressive JPEG they were made from;
// - a 1 by 1 PNG with 1 GB and with 4 GB of zeros past its last row, a PNG of
//   4000 by 4000 with just under the allowed 1 MB past it, a PNG of 200
//   compressed text chunks (dropped before decoding);
// - an icon of 16 by 16 holding a PNG of 20000 by 20000;
// - a 1 by 1 GIF whose codes give 2.7 billion pixels, one of 2000 by 2000
//   with a million past its last.
// Target: every hostile image is refused within 1 s, or decodes in at most
// twice the time and twice the memory of the plain image (best of three; a
// millisecond and a megabyte of grace for the smallest). A miss is printed and
// the program exits with a failure status.
//   bench_image_decode                 all rows
//   bench_image_decode --seeds DIR     writes small hostile files (fuzz seeds)
#include "bw_safe_image.h"
#include "hostile_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace
{
qint64 status_kb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The child: decodes one file and prints "refused|decoded ms kb".
int decode_one(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    file.close();
    // The peak from here on is the decoding's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = status_kb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const QImage image = bw_safe_image::decode_image(bytes);
    const double ms = timer.nsecsElapsed() / 1e6;
    const qint64 peak = status_kb("VmHWM:");
    std::printf("%s %.2f %lld\n", image.isNull() ? "refused" : "decoded", ms,
                static_cast<long long>(qMax<qint64>(0, peak - before)));
    return 0;
}

QByteArray plain(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A progressive JPEG of 4000 by 4000 whose scans are full of data.
QByteArray noisy_progressive()
{
    QImage image(4000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y * 13) & 255, (x * y) & 255, (x ^ y) & 255);
    }
    return progressive_jpeg(image);
}

QByteArray plain_grey_png(int width, int height)
{
    return png_past_last_row(width, height, 0);
}

struct measure
{
    bool decoded = false;
    double ms = 0;
    double kb = 0;
};

measure run(const QString& self, const QString& path)
{
    measure best;
    for (int round = 0; round < 3; ++round)
    {
        QProcess child;
        child.start(self, {QStringLiteral("--one"), path});
        child.waitForFinished(300000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        measure m;
        m.decoded = words.value(0) == "decoded";
        m.ms = words.value(1).toDouble();
        m.kb = words.value(2).toDouble();
        if (round == 0 || m.ms < best.ms)
            best.ms = m.ms, best.decoded = m.decoded;
        if (round == 0 || m.kb < best.kb)
            best.kb = m.kb;
        // A refusal that took long needs no second try.
        if (!m.decoded && m.ms > 1000)
            break;
    }
    return best;
}

struct row
{
    const char* name;
    std::function<QByteArray()> hostile;
    const char* plain_name;
    std::function<QByteArray()> plain;
};

void write_seeds(const QString& folder)
{
    QDir().mkpath(folder);
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    const QByteArray progressive = progressive_jpeg(64, 64);
    put("progressive_jpeg", progressive);
    put("jpeg_last_scan_two_more", repeated_scan_jpeg(progressive, 2));
    put("jpeg_last_scan_1000_more", repeated_scan_jpeg(progressive, 1000));
    put("baseline_jpeg", plain(16, 16, "JPEG"));
    put("png", plain(16, 16, "PNG"));
    put("png_4_mb_past_last_row", png_past_last_row(16, 16, 4));
    put("png_of_40_text_chunks", png_of_text_chunks(40));
    put("gif", gif_past_last_pixel(16, 16, 256));
    put("gif_4_million_pixels_past_last", gif_past_last_pixel(1, 1, 4000000));
    put("bmp", plain(16, 16, "BMP"));
    put("ico_of_png", ico_of_png(png_past_last_row(16, 16, 0), 16, 16));
    put("ico_of_png_4_mb_past_last_row", ico_of_png(png_past_last_row(16, 16, 4), 16, 16));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--one") == 0)
        return decode_one(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--seeds") == 0)
    {
        write_seeds(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir folder;

    QByteArray big_progressive;
    const auto progressive = [&big_progressive] {
        if (big_progressive.isEmpty())
            big_progressive = progressive_jpeg(10000, 10000);
        return big_progressive;
    };
    const std::vector<row> rows = {
        {"JPEG 10000x10000, last scan 1000 times more", [&] { return repeated_scan_jpeg(progressive(), 1000); },
         "JPEG 10000x10000", progressive},
        {"JPEG 10000x10000, last scan 2 times more", [&] { return repeated_scan_jpeg(progressive(), 2); },
         "JPEG 10000x10000", progressive},
        {"noisy JPEG 4000x4000, last scan 2 times more", [] { return repeated_scan_jpeg(noisy_progressive(), 2); },
         "noisy JPEG", [] { return noisy_progressive(); }},
        {"PNG 1x1, 1 GB past its last row", [] { return png_past_last_row(1, 1, 1024); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"PNG 1x1, 4 GB past its last row", [] { return png_past_last_row(1, 1, 4096); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"PNG 4000x4000, under 1 MB past its last row",
         [] {
             const QByteArray rows((4000 + 1) * 4000 + 1000000, '\0');
             return png_header(4000, 4000, 8, 0) + png_chunk("IDAT", qCompress(rows, 6).mid(4))
                    + png_chunk("IEND", {});
         },
         "PNG 4000x4000", [] { return plain_grey_png(4000, 4000); }},
        {"PNG 1x1, 200 compressed text chunks", [] { return png_of_text_chunks(200); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"icon 16x16 holding a PNG of 20000x20000", [] { return ico_of_png(large_real_png(), 16, 16); },
         "icon 16x16", [] { return ico_of_png(png_past_last_row(16, 16, 0), 16, 16); }},
        {"GIF 1x1, 2.7 billion pixels of codes", [] { return gif_past_last_pixel(1, 1, 2700000000LL); }, "GIF 1x1",
         [] { return gif_past_last_pixel(1, 1, 1); }},
        {"GIF 2000x2000, a million pixels past its last",
         [] { return gif_past_last_pixel(2000, 2000, 2000LL * 2000 + 1000000); }, "GIF 2000x2000",
         [] { return gif_past_last_pixel(2000, 2000, 2000LL * 2000); }},
    };

    bool met = true;
    std::printf("%-48s %8s %10s %10s | %-16s %10s %10s\n", "hostile image", "result", "ms", "MB", "plain image",
                "ms", "MB");
    int n = 0;
    for (const row& r : rows)
    {
        const QString hostile_path = folder.path() + QStringLiteral("/hostile") + QString::number(n);
        const QString plain_path = folder.path() + QStringLiteral("/plain") + QString::number(n);
        ++n;
        {
            QFile h(hostile_path);
            h.open(QIODevice::WriteOnly);
            const QByteArray bytes = r.hostile();
            h.write(bytes);
            QFile p(plain_path);
            p.open(QIODevice::WriteOnly);
            p.write(r.plain());
            std::printf("%-48s (%lld KB)\n", r.name, static_cast<long long>(bytes.size() / 1024));
        }
        const measure h = run(self, hostile_path);
        const measure p = run(self, plain_path);
        bool ok;
        if (!h.decoded)
            ok = h.ms <= 1000;
        else
            ok = h.ms <= 2 * p.ms + 1 && h.kb <= 2 * p.kb + 1024;
        std::printf("%-48s %8s %10.1f %10.1f | %-16s %10.1f %10.1f  %s\n", "", h.decoded ? "decoded" : "refused", h.ms,
                    h.kb / 1024, r.plain_name, p.ms, p.kb / 1024, ok ? "ok" : "MISSED");
        std::fflush(stdout);
        met = met && ok;
    }
    std::printf(met ? "Every hostile image is refused within 1 s or decodes within twice the plain one.\n"
                    : "A hostile image missed its target.\n");
    return met ? 0 : 1;
}
