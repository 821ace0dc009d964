// Hostile images against plain ones of the same shown size, each decoded by
// bw_image_decoder::decode, as the image worker decodes a picture, button,
// drag item, logo or style image, in a process of its own so that its time
// and peak memory are its own; times are the processor time of the decoding thread. A row asked for at most 40 by 30 is checked first and then decoded at
// that size, as an account logo is (the check runs twice):
// - a progressive JPEG with its last scan 1000 times more (750 KB that took
//   73 s and 686 MB), and with 2 more (the most the check lets through),
//   against the progressive JPEG they were made from; progressive and
//   one-scan-per-component JPEGs of 4:4:4 colour near the pixel bound, which
//   keep every coefficient (972 MB for a 587 KB file), against a baseline
//   JPEG of their size;
// - a 1 by 1 PNG with 1 GB and with 4 GB of zeros past its last row (the
//   first also against its unguarded decoding: it must be refused far
//   faster), one whose data chunk claims more than the file holds, PNG
//   headers whose row sizes overflow 64 bits, a PNG of 4000 by 4000 with just
//   under the allowed 1 MB past it, a PNG of 200 compressed text chunks
//   (dropped before decoding);
// - an icon of 16 by 16 holding a PNG of 20000 by 20000, an icon of 65535
//   entries;
// - a 1 by 1 GIF whose codes give 2.7 billion pixels, one of 2000 by 2000
//   with a million past its last, GIFs whose canvas is far larger than the
//   frame size reported (1 GB behind 16 by 11), a frame of 65535 by 65535 on
//   a 10 by 10 screen with all its codes, a first frame wholly below its
//   screen with all its codes, a 1 by 1 GIF of minimum code size 12 whose
//   codes past its table give 2 million pixels.
// Target: every hostile image is refused within 200 ms, or decodes in at most
// twice the time and twice the memory of the plain image (best of three; a
// millisecond and a megabyte of grace for the smallest). Then, for ordinary
// pictures (in this process, best of five): the check that refuses without
// decoding, against the decoding it guards, which it must cost less than;
// and decode_image, which unpacks a PNG (an icon's PNG entry too) once and
// hands the decoder its data in stored blocks, against the unguarded
// decoding: for each kind of picture (photographs, screenshots, animated
// GIFs, icons of several sizes) the median of that ratio at most 1.3 (this
// round: photographs 1.01, screenshots 1.14, animated GIFs 1.02, icons 1.00;
// screenshots 1.37 and icons 1.41 before). Last, a screen of 50 pictures
// (photographs, screenshots, buttons) opened through the image worker
// (bw_safe_image::decode_image, the worker already running, as it stays
// between pictures) against the same decoded in this process, in wall-clock
// time, the two taking turns, best of seven: at most 1.2 times. Then screens
// shown in the content editor as a person clicks them in its tree (30
// progressive photographs of 2000x1500, 16 JPEGs of 6000x4000, 200 PNG
// photographs of 800x600, 100 GIFs the checks refuse, the last shown twice),
// each against a screen of as many plain pictures, the two taking turns, best
// of two: the time from the click until the view draws with its last picture
// in place, the longest gap between the window's timer ticks meanwhile, and
// the window thread's longest event in processor time, each as a ratio to
// the plain screen's. Target: the longest gap within 100 ms of the plain
// screen's (the window keeps drawing and taking input while pictures
// decode), and for the 16 large JPEGs the longest event within twice the
// plain screen's and 100 ms above it at most (reported for the others); the
// time is reported, as costly pictures take what their
// decoding takes. Every picture is its own file, so no answer comes from the
// recent pictures or a remembered refusal but on the second showing. This
// part runs on glibc's allocator, as the rest of this program. A miss is
// printed and the program exits with a failure status.
//   bench_image_decode                 all rows
//   bench_image_decode --only TEXT     the rows whose name holds TEXT
//                                      ("ordinary": the ordinary pictures)
//                                      ("screen": the screen of 50 pictures
//                                      and the editor's screens)
//                                      ("editor": the editor's screens and
//                                      the preview build)
//                                      ("preview": the preview build)
//   bench_image_decode --seeds DIR     writes small hostile files (fuzz seeds)
#include "bench_prelude.h"
#include "bw_edit.h"
#include "bw_graphics_picture_item.h"
#include "bw_image_decoder.h"
#include "bw_image_work.h"
#include "bw_image_worker.h"
#include "bw_safe_image.h"
#include "bw_screen_tree.h"
#include "bw_table.h"
#include "bw_time_scale.h"
#include "hostile_images.h"
#include "window_thread_time.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace
{
// The thread's processor time in ms: decoding runs on one thread, and the
// other work of a busy machine does not count in it.
double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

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

// The unguarded decoding, as it was before any check.
QImage raw_decode(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// The child: decodes one file and prints "refused|decoded ms kb". With a
// size, checks and then decodes at most at that size, as an account logo is;
// with "raw", decodes without any check.
int decode_one(const QString& path, const QStringList& how)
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
    const double start = cpu_ms();
    QImage image;
    if (how.value(0) == QLatin1String("raw"))
        image = raw_decode(bytes);
    else if (how.size() == 2)
    {
        if (!bw_safe_image::refused(bytes))
            image = bw_image_decoder::decode(bytes, QSize(how.at(0).toInt(), how.at(1).toInt()), nullptr);
    }
    else
        image = bw_image_decoder::decode(bytes, QSize(), nullptr);
    const double ms = cpu_ms() - start;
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

measure run(const QString& self, const QString& path, const QStringList& how = {})
{
    measure best;
    for (int round = 0; round < 3; ++round)
    {
        QProcess child;
        child.start(self, QStringList{QStringLiteral("--one"), path} + how);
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
        if (!m.decoded && m.ms > 200)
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
    // Asked for at most this size, as an account logo is.
    QSize at_most = QSize();
    // Refused in at most this part of its unguarded decoding's time.
    double of_raw = 0;
};

QByteArray corpus_file(const char* name)
{
    QFile file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture of gradients and a little noise, compressed as a photograph is.
QImage photograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) & 7);
            line[x] = qRgb((x / 7 + n) & 255, (y / 5 + x / 13 + n) & 255, ((x + y) / 11 + n) & 255);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The best of five of `work` in ms.
// The same in wall-clock time, for work that waits on the image worker.
double best_of_five_wall(const std::function<void()>& work)
{
    double best = 0;
    for (int round = 0; round < 5; ++round)
    {
        QElapsedTimer clock;
        clock.start();
        work();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (round == 0 || ms < best)
            best = ms;
    }
    return best;
}

double best_of_five(const std::function<void()>& work)
{
    double best = 0;
    for (int round = 0; round < 5; ++round)
    {
        const double start = cpu_ms();
        work();
        const double ms = cpu_ms() - start;
        if (round == 0 || ms < best)
            best = ms;
    }
    return best;
}

// A GIF of those frames (indexed pictures of one size and palette) as an
// encoder writes an animation: a loop block, and a control block and LZW data
// in blocks of 255 for each frame.
QByteArray animated_gif(const std::vector<QImage>& frames)
{
    const QImage& first = frames.front();
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) {
        gif += static_cast<char>(v & 0xff);
        gif += static_cast<char>((v >> 8) & 0xff);
    };
    word(first.width());
    word(first.height());
    gif += QByteArray("\xf7\0\0", 3); // a global table of 256 colours
    const QVector<QRgb> table = first.colorTable();
    for (int i = 0; i < 256; ++i)
    {
        const QRgb c = table.value(i);
        gif += static_cast<char>(qRed(c));
        gif += static_cast<char>(qGreen(c));
        gif += static_cast<char>(qBlue(c));
    }
    gif += QByteArray("!\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19);
    for (const QImage& frame : frames)
    {
        gif += QByteArray("!\xf9\x04\x04\x0a\0\0\0", 8);
        gif += ',';
        word(0);
        word(0);
        word(frame.width());
        word(frame.height());
        gif += '\0';
        gif += '\x08';
        // LZW of 8-bit codes, the table cleared when it fills.
        gif_codes data;
        int code_size = 9;
        const auto put = [&](int code) { data.put(code, code_size); };
        std::unordered_map<quint32, int> codes;
        int next = 258;
        put(256);
        int prefix = -1;
        for (int y = 0; y < frame.height(); ++y)
        {
            const uchar* line = frame.constScanLine(y);
            for (int x = 0; x < frame.width(); ++x)
            {
                const int pixel = line[x];
                if (prefix < 0)
                {
                    prefix = pixel;
                    continue;
                }
                const quint32 key = (quint32(prefix) << 8) | quint32(pixel);
                const auto found = codes.find(key);
                if (found != codes.end())
                {
                    prefix = found->second;
                    continue;
                }
                put(prefix);
                if (next < 4096)
                {
                    codes.emplace(key, next);
                    if (next == (1 << code_size) && code_size < 12)
                        ++code_size;
                    ++next;
                }
                else
                {
                    put(256);
                    codes.clear();
                    next = 258;
                    code_size = 9;
                }
                prefix = pixel;
            }
        }
        put(prefix);
        put(257);
        gif += data.blocks();
    }
    return gif + ';';
}

// A screenshot: a light window with panels, buttons and lines of dark text
// strokes, as a person captures a program.
QImage screenshot(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, 28, QColor(60, 64, 72));
    painter.fillRect(0, 28, 220, height - 28, QColor(232, 234, 238));
    quint32 noise = 777;
    const auto random = [&noise](int below) {
        noise = noise * 1103515245u + 12345u;
        return static_cast<int>((noise >> 16) % static_cast<quint32>(below));
    };
    for (int y = 40; y + 14 < height; y += 22)
    {
        // A line of words: dark strokes of a word's length.
        int x = y % 3 == 0 ? 12 : 240;
        const int end = x < 220 ? 200 : width - 20 - random(400);
        while (x < end)
        {
            const int word = 8 + random(60);
            painter.fillRect(x, y, qMin(word, end - x), 9 + random(3), QColor(30 + random(40), 30, 40));
            x += word + 6;
        }
        if (random(9) == 0)
            painter.fillRect(240 + random(qMax(1, width - 400)), y - 4, 90, 20, QColor(40, 110, 200));
    }
    painter.end();
    return image;
}

// An icon of several sizes of one picture, PNG entries, the largest first as
// the icon reader decodes the first.
QByteArray icon_of_sizes(const QImage& picture, const std::vector<int>& sides)
{
    std::vector<QByteArray> pngs;
    for (const int side : sides)
        pngs.push_back(encoded(picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32),
                               "PNG"));
    QByteArray ico("\0\0\1\0", 4);
    ico += static_cast<char>(sides.size());
    ico += '\0';
    qint64 offset = 6 + 16 * static_cast<qint64>(sides.size());
    for (size_t i = 0; i < sides.size(); ++i)
    {
        ico += static_cast<char>(sides[i] >= 256 ? 0 : sides[i]);
        ico += static_cast<char>(sides[i] >= 256 ? 0 : sides[i]);
        ico += QByteArray("\0\0\1\0\x20\0", 6);
        for (const qint64 v : {qint64(pngs[i].size()), offset})
            for (int shift = 0; shift < 32; shift += 8)
                ico += static_cast<char>((v >> shift) & 0xff);
        offset += pngs[i].size();
    }
    for (const QByteArray& png : pngs)
        ico += png;
    return ico;
}

// Ordinary pictures: what the check adds to their decoding. Each kind a
// person brings (photographs, screenshots, animated GIFs, icons of several
// sizes) is decoded through decode_image in at most 1.3 times the unguarded
// decoding, as a median over its files.
bool ordinary_costs()
{
    struct ordinary
    {
        const char* kind;
        const char* name;
        QByteArray bytes;
    };
    const QImage photo = photograph(1600, 1200);
    QImage flat(1600, 1200, QImage::Format_RGB32);
    flat.fill(QColor(40, 90, 160));
    const auto frames = [](const QImage& picture, int count) {
        std::vector<QImage> made;
        const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        for (int i = 0; i < count; ++i)
        {
            QImage frame = indexed.copy();
            // Each frame moves a band of the picture, as an animation does.
            for (int y = i * 8; y < qMin(frame.height(), i * 8 + 40); ++y)
                memset(frame.scanLine(y), i * 17 & 255, static_cast<size_t>(frame.width()));
            made.push_back(frame);
        }
        return made;
    };
    const std::vector<ordinary> files = {
        {"photograph", "PNG photograph 1600x1200", encoded(photo, "PNG")},
        {"photograph", "PNG photograph 4000x3000", encoded(photograph(4000, 3000), "PNG")},
        {"photograph", "PNG photograph 200x150", encoded(photo.copy(0, 0, 200, 150), "PNG")},
        {"photograph", "JPEG photograph 1600x1200", encoded(photo, "JPEG")},
        {"photograph", "JPEG photograph 4000x3000", encoded(photograph(4000, 3000), "JPEG")},
        {"photograph", "progressive JPEG photograph 1600x1200", progressive_jpeg(photo)},
        {"screenshot", "PNG screenshot 800x600", encoded(screenshot(800, 600), "PNG")},
        {"screenshot", "PNG screenshot 1280x800", encoded(screenshot(1280, 800), "PNG")},
        {"screenshot", "PNG screenshot 1920x1080", encoded(screenshot(1920, 1080), "PNG")},
        {"screenshot", "PNG screenshot 2560x1440", encoded(screenshot(2560, 1440), "PNG")},
        {"screenshot", "PNG of one colour 1600x1200", encoded(flat, "PNG")},
        {"screenshot", "palette PNG screenshot 1920x1080",
         encoded(screenshot(1920, 1080).convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"animated GIF", "GIF 2000x2000 of one colour", gif_past_last_pixel(2000, 2000, 2000LL * 2000)},
        {"animated GIF", "animated GIF 400x300, 10 frames", animated_gif(frames(photo.scaled(400, 300), 10))},
        {"animated GIF", "animated GIF 800x600, 4 frames", animated_gif(frames(screenshot(800, 600), 4))},
        {"animated GIF", "animated GIF 1600x1200, 3 frames", animated_gif(frames(photo, 3))},
        {"icon", "icon 256x256 holding a PNG photograph", ico_of_png(encoded(photo.copy(0, 0, 256, 256), "PNG"), 0, 0)},
        {"icon", "icon of 256, 48, 32, 16", icon_of_sizes(photo.copy(0, 0, 600, 600), {256, 48, 32, 16})},
        {"icon", "icon of 48, 32, 16", icon_of_sizes(screenshot(300, 300), {48, 32, 16})},
        {"icon", "icon of 128, 64", icon_of_sizes(photo.copy(400, 300, 500, 500), {128, 64})},
    };
    bool met = true;
    std::printf("\n%-40s %10s %10s %10s %12s %12s\n", "ordinary picture", "check ms", "decode ms", "check/dec",
                "worker ms", "worker/dec");
    std::map<QByteArray, std::vector<double>> ratios;
    for (const ordinary& o : files)
    {
        const double check = best_of_five([&] { bw_image_work::excess(o.bytes); });
        const double decode = best_of_five([&] { raw_decode(o.bytes); });
        // Through the worker, as the editor decodes, in wall-clock time
        // against the unguarded decoding's; each round asks for a size no
        // picture reaches, a new one each time, so that no answer comes from
        // the recent pictures.
        int round = 0;
        const double plain_wall = best_of_five_wall([&] { raw_decode(o.bytes); });
        const double guarded = best_of_five_wall([&] {
            bw_image_worker::answer answer;
            bw_image_worker::decode(o.bytes, QSize(60000 - round, 60000), answer);
            ++round;
        });
        bw_image_worker::answer answer;
        const bool worked = bw_image_worker::decode(o.bytes, QSize(), answer) == bw_image_worker::outcome::answered;
        const QImage image = answer.image;
        const bool ok = check < decode && worked && !image.isNull()
                        && image.convertToFormat(QImage::Format_ARGB32)
                               == raw_decode(o.bytes).convertToFormat(QImage::Format_ARGB32);
        ratios[o.kind].push_back(guarded / plain_wall);
        std::printf("%-40s %10.2f %10.2f %10.2f %12.2f %12.2f  %s\n", o.name, check, decode, check / decode,
                    guarded, guarded / plain_wall, ok ? "ok" : "MISSED");
        std::fflush(stdout);
        met = met && ok;
    }
    for (auto& [kind, of_kind] : ratios)
    {
        std::sort(of_kind.begin(), of_kind.end());
        const size_t n = of_kind.size();
        const double median = n % 2 ? of_kind[n / 2] : (of_kind[n / 2 - 1] + of_kind[n / 2]) / 2;
        const bool ok = median <= 1.3;
        std::printf("%-40s median worker/decode %.2f (target 1.3), at most %.2f  %s\n", kind.constData(), median,
                    of_kind.back(), ok ? "ok" : "MISSED");
        met = met && ok;
    }
    return met;
}

// A screen of 50 pictures opened through the worker against the same
// decoded in this process.
constexpr int screen_rounds = 7;

bool screen_of_pictures()
{
    std::vector<QByteArray> pictures;
    const QImage photo = photograph(1600, 1200);
    for (int i = 0; i < 50; ++i)
    {
        const QImage part = photo.copy((i * 97) % 800, (i * 61) % 600, 200 + (i % 5) * 100, 150 + (i % 4) * 75);
        if (i % 5 == 0)
            pictures.push_back(progressive_jpeg(part));
        else if (i % 5 == 1)
            pictures.push_back(encoded(part.copy(0, 0, 64, 32), "PNG")); // a button
        else
            pictures.push_back(encoded(part, i % 2 ? "PNG" : "JPEG"));
    }
    const auto timed = [](const std::function<void()>& work) {
        QElapsedTimer clock;
        clock.start();
        work();
        return clock.nsecsElapsed() / 1e6;
    };
    bool all = true;
    // The worker is started once and stays.
    bw_safe_image::decode_image(pictures.front());
    // The two ways take turns, so that a busy spell of a shared machine
    // falls on both; the best of each counts.
    double worker = 0;
    double here = 0;
    for (int round = 0; round < screen_rounds; ++round)
    {
        const double through_worker = timed([&] {
            for (const QByteArray& bytes : pictures)
                all = !bw_safe_image::decode_image(bytes).isNull() && all;
        });
        const double in_process = timed([&] {
            for (const QByteArray& bytes : pictures)
                all = !bw_image_decoder::decode(bytes, QSize(), nullptr).isNull() && all;
        });
        worker = round == 0 ? through_worker : std::min(worker, through_worker);
        here = round == 0 ? in_process : std::min(here, in_process);
    }
    const bool ok = all && worker <= 1.2 * here;
    std::printf("\n%-40s %12s %12s %10s\n", "screen of 50 pictures", "worker ms", "here ms", "ratio");
    std::printf("%-40s %12.1f %12.1f %10.2f  %s\n", "", worker, here, worker / here, ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

// Screens shown in the content editor as a person clicks them in its tree:
// the time from the click until the view draws with the last picture in
// place, and the longest gap between the window's timer ticks meanwhile,
// each as a ratio to the same screen of as many plain pictures.
namespace editor_screens
{
// The same picture under other bytes, as another file of it: the editor
// keeps recent small pictures and remembered refusals by their bytes.
QByteArray distinct(const QByteArray& bytes, int n)
{
    const QByteArray mark = "bench " + QByteArray::number(n);
    if (bytes.startsWith("\xff\xd8"))
        return bytes.left(2) + "\xff\xfe" + char(0) + char(mark.size() + 2) + mark + bytes.mid(2);
    if (bytes.startsWith("\x89PNG"))
    {
        const int end = bytes.lastIndexOf("IEND") - 4;
        return bytes.left(end) + png_chunk("prVt", mark) + bytes.mid(end);
    }
    if (bytes.startsWith("GIF8"))
    {
        const quint8 flags = static_cast<quint8>(bytes.at(10));
        const int start = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
        return bytes.left(start) + "!\xfe" + char(mark.size()) + mark + '\0' + bytes.mid(start);
    }
    return bytes;
}

// A small picture of one colour, each of its own.
QByteArray plain_picture(int n)
{
    QImage image(64 + n % 7, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    return encoded(image, "PNG");
}

struct shape
{
    const char* name;
    int count;
    std::function<QByteArray()> picture; // the costly one, made once
    bool again = false;                  // also shown a second time
    bool judge_cpu = false;              // the longest event judged, not only reported
};

struct figures
{
    double drawn_ms = 1e30;
    double gap_ms = 1e30;
    // The window thread's longest event in processor time.
    double cpu_ms = 1e30;
};

QString picture_object(const QByteArray& bytes)
{
    return QStringLiteral("<style>1</style><image>") + QString::fromLatin1(bytes.toBase64())
           + QStringLiteral("</image>");
}

// The visible picture items of the edit scene, each drawing its picture (or
// the empty one of a refused picture).
int pictures_in_place(QGraphicsScene* scene)
{
    int placed = 0;
    for (QGraphicsItem* item : scene->items())
        if (auto* picture = dynamic_cast<bw_graphics_picture_item*>(item))
            placed += picture->isVisible() && !picture->pixmap().isNull() ? 1 : 0;
    return placed;
}

// Measures the first paint of the view once all `count` pictures are in
// place: the paint is made here, so its time counts.
class drawn_watch : public QObject
{
public:
    drawn_watch(QWidget* viewport, QGraphicsScene* scene, int count, const QElapsedTimer& since)
        : viewport(viewport), scene(scene), count(count), since(since)
    {
        viewport->installEventFilter(this);
    }
    ~drawn_watch() override
    {
        if (viewport)
            viewport->removeEventFilter(this);
    }
    double drawn_ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != viewport || event->type() != QEvent::Paint || drawn_ms >= 0
            || pictures_in_place(scene) < count)
            return false;
        viewport->removeEventFilter(this);
        QCoreApplication::sendEvent(viewport, event);
        drawn_ms = since.nsecsElapsed() / 1e6;
        return true;
    }

private:
    QPointer<QWidget> viewport;
    QGraphicsScene* scene;
    int count;
    const QElapsedTimer& since;
};

// Clicks the screen's entry in the tree from the event loop and waits until
// it is drawn with all its pictures.
figures show(bw_edit& editor, QTreeWidgetItem* blank, QTreeWidgetItem* screen, int count)
{
    editor.tree->setCurrentItem(blank);
    bench_settle(300);
    figures f;
    QElapsedTimer since;
    QElapsedTimer tick_clock;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, tick_clock.nsecsElapsed() / 1e6);
                                                    tick_clock.restart(); });
    drawn_watch watch(editor.edit_view->viewport(), editor.edit_scene, count, since);
    std::unique_ptr<window_thread_time> thread_time;
    QTimer::singleShot(0, &editor, [&] {
        thread_time = std::make_unique<window_thread_time>();
        since.start();
        tick_clock.start();
        tick.start();
        editor.tree->setCurrentItem(screen);
        editor.edit_view->viewport()->update();
    });
    QElapsedTimer limit;
    limit.start();
    while (watch.drawn_ms < 0 && limit.elapsed() < 300000)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A picture placed after the view's last paint is drawn by the next.
        if (pictures_in_place(editor.edit_scene) >= count)
            editor.edit_view->viewport()->update();
    }
    tick.stop();
    f.drawn_ms = watch.drawn_ms < 0 ? 1e30 : watch.drawn_ms;
    f.gap_ms = std::max(longest, tick_clock.nsecsElapsed() / 1e6);
    f.cpu_ms = thread_time ? static_cast<double>(thread_time->stop()) : 1e30;
    return f;
}

bool measure()
{
    constexpr int rounds = 2;
    const std::vector<shape> shapes = {
        {"30 progressive photographs of 2000x1500", 30, [] { return progressive_jpeg(photograph(2000, 1500)); }},
        {"16 JPEGs of 6000x4000", 16, [] { return plain(6000, 4000, "JPEG"); }, false, true},
        {"200 PNG photographs of 800x600", 200, [] { return encoded(photograph(800, 600), "PNG"); }},
        {"100 GIFs the checks refuse", 100, [] { return gif_past_last_pixel(1, 1, 4000000); }, true},
    };
    // One content item: a blank screen, then for each shape and round a
    // screen of plain pictures and one of the shape's.
    QTemporaryDir folder;
    const std::unique_ptr<bw_table> table = bench_content_edit_table(folder.path());
    QStringList list;
    int n = 0;
    int screen = 0;
    const auto add = [&](int count, const std::function<QByteArray(int)>& picture) {
        const QString text = bench_screen_record(
            QStringLiteral("c-p"), screen, [](int) { return 3; }, [&](int i) { return picture_object(picture(i)); },
            count);
        table->write_record(text);
        list << QStringLiteral("screen-c-p-%1").arg(screen);
        return screen++;
    };
    table->begin_batch();
    add(0, nullptr);
    for (const shape& s : shapes)
    {
        const QByteArray costly = s.picture();
        std::printf("%-44s %d of %lld KB\n", s.name, s.count, static_cast<long long>(costly.size() / 1024));
        std::fflush(stdout);
        for (int round = 0; round < rounds; ++round)
        {
            add(s.count, [&](int) { return plain_picture(n++); });
            add(s.count, [&](int) { return distinct(costly, n++); });
        }
    }
    table->end_batch();

    bw_edit editor(nullptr, bench_installed_tag(QStringLiteral("content_spec")), QString());
    editor.set_editable(true);
    editor.set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), QString(), table.get(),
                           {QStringLiteral("bw_special_template"), QStringLiteral("c-p")});
    editor.resize(1400, 900);
    editor.show();
    editor.display_versions_and_screens(
        QStringLiteral("<bwid>c-p</bwid><name>Pictures</name><c_type>1</c_type><cuid>b</cuid>"
                       "<screen_size>800x600</screen_size><screen_list>")
        + list.join(QLatin1Char(',')) + QStringLiteral("</screen_list>"));
    bench_settle(300);
    QTreeWidgetItem* version = editor.tree->topLevelItem(0);
    if (!version || version->childCount() != screen)
    {
        std::printf("the content editor shows %d screens of %d\n", version ? version->childCount() : 0, screen);
        return false;
    }
    bool met = true;
    std::printf("\n%-44s %10s %10s %10s | %8s %8s %8s | %8s %8s %8s\n", "screen in the editor", "drawn ms",
                "plain ms", "ratio", "gap ms", "plain", "ratio", "cpu ms", "plain", "ratio");
    int at = 1;
    for (const shape& s : shapes)
    {
        figures plain_best;
        figures costly_best;
        figures again_best;
        for (int round = 0; round < rounds; ++round, at += 2)
        {
            // The two take turns, so that a busy spell falls on both.
            const figures p = show(editor, version->child(0), version->child(at), s.count);
            const figures c = show(editor, version->child(0), version->child(at + 1), s.count);
            // Shown again: the pictures asked for a second time.
            const figures a = s.again ? show(editor, version->child(0), version->child(at + 1), s.count) : figures();
            const auto least = [](const figures& x, const figures& y) {
                return figures{std::min(x.drawn_ms, y.drawn_ms), std::min(x.gap_ms, y.gap_ms),
                               std::min(x.cpu_ms, y.cpu_ms)};
            };
            plain_best = least(plain_best, p);
            costly_best = least(costly_best, c);
            again_best = least(again_best, a);
        }
        std::vector<std::pair<QByteArray, figures>> lines{{s.name, costly_best}};
        if (s.again)
            lines.emplace_back("  the same shown again", again_best);
        for (const auto& [name, f] : lines)
        {
            const bool ok = f.drawn_ms < 1e29 && f.gap_ms <= plain_best.gap_ms + 100
                            && (!s.judge_cpu
                                || window_thread_time::near_plain(static_cast<qint64>(f.cpu_ms),
                                                                  static_cast<qint64>(plain_best.cpu_ms)));
            std::printf("%-44s %10.1f %10.1f %10.2f | %8.1f %8.1f %8.2f | %8.1f %8.1f %8.2f  %s\n", name.constData(),
                        f.drawn_ms, plain_best.drawn_ms, f.drawn_ms / plain_best.drawn_ms, f.gap_ms,
                        plain_best.gap_ms, f.gap_ms / plain_best.gap_ms, f.cpu_ms, plain_best.cpu_ms,
                        f.cpu_ms / plain_best.cpu_ms, ok ? "ok" : "MISSED");
            std::fflush(stdout);
            met = met && ok;
        }
    }
    return met;
}
} // namespace editor_screens

// Publish > Preview of a screen of 200 pictures of 364 KB against one of 200
// small pictures, from the build's start (the build utility is the test
// stand-in, which fails the build once it has the request) to its end, the
// two taking turns, best of two: the window thread's longest event in
// processor time and the longest gap between the window's timer ticks; the
// publish checks before the start are reported beside. Target: the longest
// event within twice the plain screen's and 100 ms above it at most.
namespace preview_build
{
// A PNG of noise, which compresses poorly: about 364 KB at 350 by 350.
QByteArray noise_picture()
{
    QImage image(350, 350, QImage::Format_RGB32);
    quint32 seed = 4321;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    return encoded(image, "PNG");
}

struct figures
{
    double checks_ms = 1e30;
    double cpu_ms = 1e30;
    double gap_ms = 1e30;
};

figures build(bw_edit& editor, QTreeWidgetItem* screen, const QString& screen_id)
{
    editor.tree->setCurrentItem(screen);
    QElapsedTimer limit;
    limit.start();
    while ((!editor.screen_pictures || editor.screen_pictures->on_its_way()) && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    bench_settle(300);
    figures f;
    window_thread_time checks;
    editor.publish(1, screen_id, QString());
    editor.publish_after_save();
    f.checks_ms = static_cast<double>(checks.stop());
    window_thread_time thread_time;
    QElapsedTimer tick_clock;
    tick_clock.start();
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, tick_clock.nsecsElapsed() / 1e6);
        tick_clock.restart();
    });
    tick.start();
    limit.restart();
    while ((editor.build_link.build_active || editor.build_link.build_process || editor.build_link.build_progress_dialog)
           && limit.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    const bool ended = !editor.build_link.build_active;
    f.cpu_ms = ended ? static_cast<double>(thread_time.stop()) : 1e30;
    f.gap_ms = ended ? std::max(longest, tick_clock.nsecsElapsed() / 1e6) : 1e30;
    bench_settle(300);
    return f;
}

bool measure()
{
    // The program folder: the real one's files, and the stand-in as the
    // build utility this program starts.
    QTemporaryDir programs;
    const QString real = bw_tag_record::program_folder();
    for (const QFileInfo& entry : QDir(real).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFile::link(entry.absoluteFilePath(), programs.path() + QLatin1Char('/') + entry.fileName());
    const QString utility = programs.path() + QLatin1Char('/')
                            + bw_edit::build_program_name(
                                QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    QFile::remove(utility);
    if (!QFile::link(QStringLiteral(BW_BUILD_STANDIN), utility))
    {
        std::printf("the build stand-in could not be linked\n");
        return false;
    }
    bw_tag_record::set_program_folder(programs.path());
    qputenv("BW_TEST_BUILD_CUE", "fail");

    constexpr int rounds = 2;
    QTemporaryDir folder;
    const std::unique_ptr<bw_table> table = bench_content_edit_table(folder.path());
    QStringList list;
    int screen = 0;
    int n = 0;
    const QByteArray noise = noise_picture();
    const auto add = [&](const std::function<QByteArray(int)>& picture) {
        const QString text = bench_screen_record(
            QStringLiteral("c-b"), screen, [](int) { return 3; },
            [&](int i) {
                return QStringLiteral("<style>0</style><image>") + QString::fromLatin1(picture(i).toBase64())
                       + QStringLiteral("</image>");
            },
            200);
        table->write_record(text);
        list << QStringLiteral("screen-c-b-%1").arg(screen);
        return screen++;
    };
    table->begin_batch();
    for (int round = 0; round < rounds; ++round)
    {
        add([&](int) { return editor_screens::plain_picture(n++); });
        add([&](int) { return editor_screens::distinct(noise, n++); });
    }
    table->end_batch();

    bw_edit editor(nullptr, bench_installed_tag(QStringLiteral("content_spec")), QString());
    editor.set_editable(true);
    editor.set_up_for_user(5, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"), QString(), table.get(),
                           {QStringLiteral("bw_special_template"), QStringLiteral("c-b")});
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    editor.spec.set_tag_int(QStringLiteral("local_preview_port"), probe.serverPort());
    probe.close();
    editor.open_browser = [](QString, QString) {};
    editor.resize(1400, 900);
    editor.show();
    editor.display_versions_and_screens(
        QStringLiteral("<bwid>c-b</bwid><name>Build</name><c_type>1</c_type><cuid>b</cuid>"
                       "<screen_size>800x600</screen_size><screen_list>")
        + list.join(QLatin1Char(',')) + QStringLiteral("</screen_list>"));
    bench_settle(300);
    QTreeWidgetItem* version = editor.tree->topLevelItem(0);
    if (!version || version->childCount() != screen)
    {
        std::printf("the content editor shows %d screens of %d\n", version ? version->childCount() : 0, screen);
        return false;
    }
    figures plain;
    figures costly;
    for (int round = 0; round < rounds; ++round)
    {
        const figures p = build(editor, version->child(2 * round), list.at(2 * round));
        const figures c = build(editor, version->child(2 * round + 1), list.at(2 * round + 1));
        plain = {std::min(plain.checks_ms, p.checks_ms), std::min(plain.cpu_ms, p.cpu_ms), std::min(plain.gap_ms, p.gap_ms)};
        costly = {std::min(costly.checks_ms, c.checks_ms), std::min(costly.cpu_ms, c.cpu_ms),
                  std::min(costly.gap_ms, c.gap_ms)};
    }
    const bool ok = costly.cpu_ms < 1e29
                    && window_thread_time::near_plain(static_cast<qint64>(costly.cpu_ms), static_cast<qint64>(plain.cpu_ms));
    std::printf("\n%-44s %8s %8s | %8s %8s | %8s %8s\n", "preview build (from its start)", "cpu ms", "plain", "gap ms",
                "plain", "checks", "plain");
    std::printf("%-44s %8.1f %8.1f | %8.1f %8.1f | %8.1f %8.1f  %s\n", "a screen of 200 pictures of 364 KB", costly.cpu_ms,
                plain.cpu_ms, costly.gap_ms, plain.gap_ms, costly.checks_ms, plain.checks_ms, ok ? "ok" : "MISSED");
    std::fflush(stdout);
    bw_tag_record::set_program_folder(real);
    return ok;
}
} // namespace preview_build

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
    put("gif_screen_2010_frame_200", gif_on_screen(2010, 2010, 0, 0, 200, 200, 200 * 200));
    put("gif_frame_10000_on_screen_10", gif_on_screen(10, 10, 0, 0, 10000, 10000, 2000000));
    put("png_data_claiming_more_than_held", png_cut_short(png_past_last_row(1, 1, 4), 1));
    put("ico_of_257_entries", ico_of_entries(png_past_last_row(16, 16, 0), 257));
    put("ico_of_png_4000x1", ico_of_png(png_past_last_row(4000, 1, 0), 16, 16));
    put("ico_of_png_of_40_text_chunks", ico_of_png(png_of_text_chunks(40), 1, 1));
    put("jpeg_at_7_33_passes", repeated_scan_jpeg(progressive, 3));
    for (const int code_size : {0, 1})
    {
        put(code_size ? "gif_code_size_1" : "gif_code_size_0", gif_on_screen(16, 16, 0, 0, 16, 16, 256, code_size));
        put(code_size ? "gif_code_size_1_past_last_pixel" : "gif_code_size_0_past_last_pixel",
            gif_on_screen(10, 10, 0, 0, 10, 10, 4000000, code_size));
    }
    // Codes of 13 bits from the first, past the table of 4096 too; a second
    // one past it in a row ends the decoding. The decoder reads no larger
    // size. A first frame wholly off its canvas draws nothing.
    put("gif_code_size_12", gif_on_screen(16, 16, 0, 0, 16, 16, 256, 12));
    put("gif_code_size_12_codes_past_4095", gif_of_codes_past_table(16, 16, 256, 8191));
    put("gif_code_size_12_codes_past_4095_in_a_row", gif_of_codes_past_table(16, 16, 256, 4098, 3));
    put("gif_code_size_13", gif_on_screen(16, 16, 0, 0, 16, 16, 256, 13));
    put("gif_frame_off_its_canvas", gif_on_screen(2500, 1000, 9000, 0, 100, 100, 100 * 100));
    // A stored BMP of 10000 by 10000 of one byte of data.
    QByteArray bmp("BM", 2);
    bmp += QByteArray(12, '\0') + QByteArray(40, '\0') + '\0';
    const auto put_32 = [&bmp](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put_32(2, 55);
    put_32(10, 54);
    put_32(14, 40);
    put_32(18, 10000);
    put_32(22, 10000);
    bmp[26] = 1;
    bmp[28] = 24;
    put("bmp_10000x10000_of_one_byte", bmp);
}

// The offscreen windows' note at every window shown says nothing here.
QtMessageHandler usual_messages = nullptr;

void quiet_offscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (usual_messages)
        usual_messages(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int main(int argc, char** argv)
{
    usual_messages = qInstallMessageHandler(quiet_offscreen);
    // The editor's screens are shown in a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--one") == 0)
        return decode_one(QString::fromLocal8Bit(argv[2]), app.arguments().mid(3));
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
            big_progressive = progressive_jpeg(7000, 7000);
        return big_progressive;
    };
    QByteArray big_baseline;
    const auto baseline = [&big_baseline] {
        if (big_baseline.isEmpty())
            big_baseline = plain(10000, 10000, "JPEG");
        return big_baseline;
    };
    const auto plain_gif = [](int width, int height) {
        return [width, height] { return gif_past_last_pixel(width, height, qint64(width) * height); };
    };
    const auto plain_icon = [] { return ico_of_png(png_past_last_row(16, 16, 0), 16, 16); };
    const QSize logo(40, 30);
    const std::vector<row> rows = {
        {"JPEG 7000x7000, last scan 1000 times more", [&] { return repeated_scan_jpeg(progressive(), 1000); },
         "JPEG 7000x7000", progressive},
        {"JPEG 7000x7000, last scan 2 times more", [&] { return repeated_scan_jpeg(progressive(), 2); },
         "JPEG 7000x7000", progressive},
        {"noisy JPEG 4000x4000, last scan 2 times more", [] { return repeated_scan_jpeg(noisy_progressive(), 2); },
         "noisy JPEG", [] { return noisy_progressive(); }},
        {"progressive 4:4:4 JPEG 10000x10000 (640 B)", [] { return corpus_file("progressive_444_10000_empty_scans"); },
         "JPEG 10000x10000", baseline},
        {"the same asked for at 40x30", [] { return corpus_file("progressive_444_10000_empty_scans"); },
         "JPEG 10000x10000", baseline, logo},
        {"progressive 4:4:4 JPEG 9000x9000",
         [] { return jpeg_of_size(corpus_file("progressive_444_10000_empty_scans"), 9000, 9000); },
         "JPEG 10000x10000", baseline},
        {"4:4:4 JPEG 10000x10000, a scan per component",
         [] { return jpeg_scan_per_component(corpus_file("baseline_444_10000_empty_scan")); }, "JPEG 10000x10000",
         baseline},
        {"4:4:4 JPEG 10000x10000 in one empty scan", [] { return corpus_file("baseline_444_10000_empty_scan"); },
         "JPEG 10000x10000", baseline},
        {"PNG 1x1, 1 GB past its last row", [] { return png_past_last_row(1, 1, 1024); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }, QSize(), 0.1},
        {"the same (1 GB) checked first, asked for at 40x30", [] { return png_past_last_row(1, 1, 1024); },
         "PNG 1x1", [] { return plain_grey_png(1, 1); }, logo, 0.1},
        {"PNG 1x1, 4 GB past its last row", [] { return png_past_last_row(1, 1, 4096); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"PNG 1x1, data chunk claiming more than held",
         [] { return png_cut_short(png_past_last_row(1, 1, 4096), 1); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"PNG header of rows overflowing 64 bits", [] { return corpus_file("png_ihdr_overflow"); }, "PNG 1x1",
         [] { return plain_grey_png(1, 1); }},
        {"interlaced PNG of passes overflowing 64 bits", [] { return corpus_file("png_interlaced_sum_overflow"); },
         "PNG 1x1", [] { return plain_grey_png(1, 1); }},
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
         "icon 16x16", plain_icon},
        {"icon of 65535 entries", [] { return ico_of_entries(png_past_last_row(16, 16, 0), 65535); }, "icon 16x16",
         plain_icon},
        {"the same checked twice, asked for at 40x30",
         [] { return ico_of_entries(png_past_last_row(16, 16, 0), 65535); }, "icon 16x16", plain_icon, logo},
        {"icon holding a PNG of 1000 text chunks", [] { return ico_of_png(png_of_text_chunks(1000), 1, 1); },
         "icon 16x16", plain_icon},
        {"GIF 1x1, 2.7 billion pixels of codes", [] { return gif_past_last_pixel(1, 1, 2700000000LL); }, "GIF 1x1",
         plain_gif(1, 1)},
        {"GIF 2000x2000, a million pixels past its last",
         [] { return gif_past_last_pixel(2000, 2000, 2000LL * 2000 + 1000000); }, "GIF 2000x2000",
         plain_gif(2000, 2000)},
        {"GIF canvas 16000x16000 behind 16x11 (37 B)", [] { return corpus_file("gif_canvas_16000x16000"); },
         "GIF 16x11", plain_gif(16, 11)},
        {"the same asked for at 40x30", [] { return corpus_file("gif_canvas_16000x16000"); }, "GIF 16x11",
         plain_gif(16, 11), logo},
        {"GIF canvas 10000x14340 behind 16x11", [] { return corpus_file("gif_canvas_10000x14340"); }, "GIF 16x11",
         plain_gif(16, 11)},
        {"GIF canvas 3329x72192 behind 273x72192", [] { return corpus_file("gif_canvas_3329x72192"); },
         "GIF 273x72192", plain_gif(273, 72192)},
        {"GIF canvas 63233x4097 behind 65x1", [] { return corpus_file("gif_canvas_63233x4097_frame_65x1"); },
         "GIF 65x1", plain_gif(65, 1)},
        {"GIF frame 65535x65535 on 10x10, all its codes",
         [] { return gif_on_screen(10, 10, 0, 0, 65535, 65535, 65535LL * 65535); }, "GIF 10x10", plain_gif(10, 10)},
        {"GIF frame 10000x10000 on 10x10, all its codes",
         [] { return gif_on_screen(10, 10, 0, 0, 10000, 10000, 10000LL * 10000); }, "GIF 10x10", plain_gif(10, 10)},
        {"GIF frame 65535x20 below a 63x16000 screen, all codes",
         [] { return gif_on_screen(63, 16000, 14392, 65336, 65535, 20, 65535LL * 20); }, "GIF 63x16000",
         plain_gif(63, 16000)},
        {"GIF 1x1 of code size 12, codes past its table",
         [] { return gif_of_codes_past_table(1, 1, 2000000, 8191); }, "GIF 1x1", plain_gif(1, 1)},
    };

    // --only TEXT: the rows whose name holds it, and no ordinary pictures.
    const QString only = argc == 3 && qstrcmp(argv[1], "--only") == 0 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool met = true;
    std::printf("%-48s %8s %10s %10s | %-16s %10s %10s\n", "hostile image", "result", "ms", "MB", "plain image",
                "ms", "MB");
    int n = 0;
    for (const row& r : rows)
    {
        if (!only.isEmpty() && !QString::fromLatin1(r.name).contains(only))
            continue;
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
        const QStringList how = r.at_most.isValid()
                                    ? QStringList{QString::number(r.at_most.width()), QString::number(r.at_most.height())}
                                    : QStringList();
        const measure h = run(self, hostile_path, how);
        const measure p = run(self, plain_path, how);
        bool ok;
        if (!h.decoded)
            ok = h.ms <= 200;
        else
            ok = h.ms <= 2 * p.ms + 1 && h.kb <= 2 * p.kb + 1024;
        std::printf("%-48s %8s %10.1f %10.1f | %-16s %10.1f %10.1f", "", h.decoded ? "decoded" : "refused", h.ms,
                    h.kb / 1024, r.plain_name, p.ms, p.kb / 1024);
        if (r.of_raw > 0)
        {
            const measure raw = run(self, hostile_path, {QStringLiteral("raw")});
            ok = ok && !h.decoded && h.ms <= r.of_raw * raw.ms;
            std::printf(" | unguarded %.1f ms, %.3f of it", raw.ms, h.ms / raw.ms);
        }
        std::printf("  %s\n", ok ? "ok" : "MISSED");
        std::fflush(stdout);
        met = met && ok;
    }
    if (only.isEmpty() || only == QLatin1String("ordinary"))
        met = ordinary_costs() && met;
    if (only.isEmpty() || only == QLatin1String("screen"))
        met = screen_of_pictures() && met;
    if (only.isEmpty() || only == QLatin1String("screen") || only == QLatin1String("editor"))
        met = editor_screens::measure() && met;
    if (only.isEmpty() || only == QLatin1String("editor") || only == QLatin1String("preview"))
        met = preview_build::measure() && met;
    std::printf(met ? "Every hostile image is refused within 200 ms or decodes within twice the plain one; the check "
                      "costs less than the decoding of every ordinary picture.\n"
                    : "A target was missed.\n");
    return met ? 0 : 1;
}
