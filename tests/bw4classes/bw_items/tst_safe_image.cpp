#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QDir>
#include <QImageReader>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "arithmetic_jpeg.h"
#include "bomb_png.h"
#include "bw_image_decoder.h"
#include "bw_image_worker.h"
#include "bw_picture_fetch.h"
#include "bw_safe_image.h"
#include "bw_tag_record.h"
#include "hostile_images.h"
#include "picture_bytes.h"

#include <sys/mman.h>
#include <sched.h>
#include <time.h>
#include <atomic>
#include <thread>
#include <QSet>
#include <QPointer>
#include <csignal>
#include <unistd.h>

// Which image bytes are drawn: raster pictures within the pixel bound whose
// data asks no more work than their pixels, never a drawing format, whatever
// a file or a server says it is.
class tst_safe_image : public QObject
{
    Q_OBJECT

    static QByteArray encoded(const char* format) { return picture_bytes(30, 20, format); }

    // An SVG of many shapes: a few kilobytes whose drawing takes seconds and
    // hundreds of megabytes.
    static QByteArray heavy_svg()
    {
        QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\">"
                       "<defs><filter id=\"b\"><feGaussianBlur stdDeviation=\"90\"/></filter></defs>");
        for (int i = 0; i < 60; ++i)
            svg += "<circle cx=\"" + QByteArray::number(i * 300) + "\" cy=\"9000\" r=\"9000\" filter=\"url(#b)\"/>";
        return svg + "</svg>";
    }


    // A 100 by 100 BMP with a 40-byte header: its bits a pixel, compression,
    // colour table or bit fields, and pixel data (often less than it needs).
    static QByteArray bmp(int bits, int compression, const QByteArray& table, const QByteArray& data)
    {
        QByteArray header(40, '\0');
        qToLittleEndian<quint32>(40, header.data());
        qToLittleEndian<qint32>(100, header.data() + 4);
        qToLittleEndian<qint32>(100, header.data() + 8);
        qToLittleEndian<quint16>(1, header.data() + 12);
        qToLittleEndian<quint16>(static_cast<quint16>(bits), header.data() + 14);
        qToLittleEndian<quint32>(static_cast<quint32>(compression), header.data() + 16);
        if (bits <= 8)
            qToLittleEndian<quint32>(static_cast<quint32>(table.size() / 4), header.data() + 32);
        QByteArray file("BM", 2);
        file += QByteArray(12, '\0');
        const int offset = 14 + 40 + table.size();
        qToLittleEndian<quint32>(static_cast<quint32>(offset + data.size()), file.data() + 2);
        qToLittleEndian<quint32>(static_cast<quint32>(offset), file.data() + 10);
        return file + header + table + data;
    }

    static QByteArray grey_table()
    {
        QByteArray table;
        for (int i = 0; i < 256; ++i)
            table += QByteArray(3, static_cast<char>(i)) + '\0';
        return table;
    }

    // Pixels of 0x99 bytes in blocks the size of a 100 by 100 picture and
    // more, freed, as memory that held other pictures is.
    static void leave_freed_pixels()
    {
        std::vector<void*> blocks;
        for (int round = 0; round < 16; ++round)
            for (const size_t size : {size_t(10000), size_t(20000), size_t(30000), size_t(40000), size_t(60000)})
            {
                void* block = std::malloc(size);
                std::memset(block, 0x99, size);
                blocks.push_back(block);
            }
        for (void* block : blocks)
            std::free(block);
    }

    static int freed_pixels_in(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == qRgb(153, 153, 153) ? 1 : 0;
        return count;
    }

    // Writes the bytes to a file in that folder and returns its path.
    static QString written_file(const QTemporaryDir& folder, const QByteArray& bytes)
    {
        const QString path = folder.path() + QStringLiteral("/picture.png");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // The next worker starts with that fault, its deadlines scaled by
    // factor; the picture's deadline so scaled.
    static qint64 faulty_worker(const QByteArray& picture, bw_image_worker::test_fault fault, double factor)
    {
        bw_image_worker::end();
        bw_image_worker::set_test_fault(fault);
        bw_image_worker::set_deadline_factor(factor);
        return qRound64((bw_image_decoder::header_cost(picture).wall_ms
                         + bw_image_decoder::bound(picture, QSize()).wall_ms) * factor);
    }

    // A refusal is quick: what is refused costs no more than a plain picture.
    static constexpr qint64 quick_ms = 200;

private slots:
    // A closed view's fetch may leave its thread finishing: no test finds
    // the worker of another's.
    void cleanup() { bw_picture_fetch::end_all(); }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");   // invalid: nothing decoded
        QTest::addColumn<bool>("refused");
        QTest::newRow("PNG") << encoded("PNG") << QSize(30, 20) << false;
        QTest::newRow("JPEG") << encoded("JPEG") << QSize(30, 20) << false;
        // Qt writes no GIF: a one-pixel one by hand.
        QTest::newRow("GIF") << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                           "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                           35)
                             << QSize(1, 1) << false;
        QTest::newRow("BMP") << encoded("BMP") << QSize(30, 20) << false;
        QTest::newRow("SVG of many shapes") << heavy_svg() << QSize() << true;
        QTest::newRow("small SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                                                 "<rect width=\"4\" height=\"4\"/></svg>")
                                   << QSize() << true;
        QTest::newRow("header claiming 400 megapixels") << bomb_png() << QSize() << true;
        QTest::newRow("whole PNG of 400 megapixels") << large_real_png() << QSize() << true;
        // No reader knows it: nothing to refuse, and nothing decodes.
        QTest::newRow("not a picture") << QByteArray("plain words") << QSize() << false;

        // Work beyond the pixels, refused from the markers and chunks.
        const QByteArray progressive = progressive_jpeg(64, 64);
        QTest::newRow("progressive JPEG") << progressive << QSize(64, 64) << false;
        QTest::newRow("JPEG with its last scan twice more") << repeated_scan_jpeg(progressive, 2) << QSize(64, 64)
                                                             << false;
        QTest::newRow("JPEG with its last scan 1000 times more")
            << repeated_scan_jpeg(progressive, 1000) << QSize() << true;
        QTest::newRow("PNG ending at its last row") << png_past_last_row(16, 16, 0) << QSize(16, 16) << false;
        QTest::newRow("PNG running 4 MB past its last row") << png_past_last_row(16, 16, 4) << QSize() << true;
        // Their text is never unpacked.
        QTest::newRow("PNG of forty compressed text chunks") << png_of_text_chunks(40) << QSize(1, 1) << false;
        QTest::newRow("GIF ending at its last pixel") << gif_past_last_pixel(64, 64, 64 * 64) << QSize(64, 64)
                                                      << false;
        QTest::newRow("GIF running 4 million pixels past its last")
            << gif_past_last_pixel(1, 1, 4000000) << QSize() << true;
        // Codes of minimum size 0 and 1 are counted as the decoder widens
        // them, which lags behind the table at these sizes; at 12 they are
        // 13 bits wide from the first, and the table never grows.
        for (const int code_size : {0, 1, 12})
        {
            QTest::addRow("GIF of minimum code size %d ending at its last pixel", code_size)
                << gif_on_screen(64, 64, 0, 0, 64, 64, 64 * 64, code_size) << QSize(64, 64) << false;
            QTest::addRow("GIF of minimum code size %d running 2 million pixels past its last", code_size)
                << gif_on_screen(1, 1, 0, 0, 1, 1, 2000000, code_size) << QSize() << true;
        }
        // At size 12 a code past the table (4098 to 8191) after a literal is
        // read as that pixel twice; a second one in a row ends the decoding.
        for (const int past : {4098, 8191})
        {
            QTest::addRow("GIF of minimum code size 12, code %d after each literal, ending at its last pixel", past)
                << gif_of_codes_past_table(64, 64, 64 * 64, past) << QSize(64, 64) << false;
            QTest::addRow("GIF of minimum code size 12, code %d after each literal, 2 million pixels past its last",
                          past)
                << gif_of_codes_past_table(1, 1, 2000000, past) << QSize() << true;
            QTest::addRow("GIF of minimum code size 12, code %d twice after each literal", past)
                << gif_of_codes_past_table(8, 8, 64, past, 2) << QSize(8, 8) << false;
        }
        // No decoder reads a larger size: it gives no picture, and the check
        // says why.
        QTest::newRow("GIF of minimum code size 13") << gif_on_screen(8, 8, 0, 0, 8, 8, 64, 13)
                                                     << QSize() << true;
        // The icon reader decodes a PNG it holds whole, whatever its size.
        QTest::newRow("icon holding a PNG") << ico_of_png(png_past_last_row(16, 16, 0), 16, 16) << QSize(16, 16)
                                            << false;
        QTest::newRow("icon holding a PNG of 400 megapixels") << ico_of_png(large_real_png(), 16, 16) << QSize()
                                                              << true;
        QTest::newRow("icon holding a PNG running 4 MB past its last row")
            << ico_of_png(png_past_last_row(16, 16, 4), 16, 16) << QSize() << true;

        // What the decoder itself allocates and unpacks, whatever the header
        // the size is read from says.
        QTest::newRow("GIF of a 16000 by 16000 screen behind a frame of 16 by 11")
            << gif_on_screen(16000, 16000, 0, 0, 16, 11, 16 * 11) << QSize() << true;
        QTest::newRow("GIF of a 2010 by 2010 screen behind a frame of 200 by 200")
            << gif_on_screen(2010, 2010, 0, 0, 200, 200, 200 * 200) << QSize() << true;
        QTest::newRow("GIF of a 2000 by 2000 screen behind a frame of 200 by 200")
            << gif_on_screen(2000, 2000, 0, 0, 200, 200, 200 * 200) << QSize(2000, 2000) << false;
        // The decoder hands back its canvas, the screen, even where the size
        // its reader reports follows a frame off a screen over ten times the
        // frame's side and 200; a first frame wholly off its canvas draws
        // nothing of it, yet all its codes are unpacked: refused, with why
        // (refusals_say_why), on every road.
        QFile found(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/gif_screen_63x16000_frame_far_below_as_found"));
        if (!found.open(QIODevice::ReadOnly))
            qFatal("fuzz corpus file missing");
        QTest::newRow("GIF of a 63 by 16000 screen, no colours, a frame of 65535 by 20 far below it")
            << found.readAll() << QSize() << true;
        for (const int side : {16384, 16385})
            QTest::addRow("GIF of a 63 by %d screen behind a frame of 65535 by 20 far below it", side)
                << gif_on_screen(63, side, 14392, 65336, 65535, 20, 1) << QSize() << true;
        QTest::newRow("GIF of a 2500 by 2500 screen behind a frame of 100 by 100 off it")
            << gif_on_screen(2500, 2500, 3000, 3000, 100, 100, 100 * 100) << QSize() << true;
        QTest::newRow("GIF of a 2500 by 1000 screen behind a frame of 100 by 100 right of it")
            << gif_on_screen(2500, 1000, 9000, 0, 100, 100, 100 * 100) << QSize() << true;
        // Its first column or row on the canvas's last: drawn.
        QTest::newRow("GIF of a 2500 by 2500 screen behind a frame of 100 by 100 at 2499, 2499")
            << gif_on_screen(2500, 2500, 2499, 2499, 100, 100, 100 * 100) << QSize(2500, 2500) << false;
        // Around ten times the frame's side and 200, the frame lying across
        // the screen's far corner.
        for (const auto& [screen, frame] : {std::pair<int, int>{2009, 200}, {2010, 200}, {2019, 201}, {2020, 201}})
            QTest::addRow("GIF of a %d by %d screen behind a frame of %d by %d across its corner", screen, screen,
                          frame, frame)
                << gif_on_screen(screen, screen, 2000, 2000, frame, frame, qint64(frame) * frame)
                << QSize(screen, screen) << false;
        // A screen of 0 a side follows the frame's far edge.
        QTest::newRow("GIF of a 0 by 0 screen behind a frame of 10 by 10 at 5, 5")
            << gif_on_screen(0, 0, 5, 5, 10, 10, 100) << QSize(15, 15) << false;
        QTest::newRow("GIF frame of 65535 by 65535 on a 10 by 10 screen")
            << gif_on_screen(10, 10, 0, 0, 65535, 65535, 100) << QSize() << true;
        QTest::newRow("GIF frame of 10000 by 10000 on a 10 by 10 screen, all its pixels")
            << gif_on_screen(10, 10, 0, 0, 10000, 10000, 10000LL * 10000) << QSize() << true;
        QTest::newRow("GIF frame of 10000 by 10000 on a 10 by 10 screen, the screen's pixels")
            << gif_on_screen(10, 10, 0, 0, 10000, 10000, 100) << QSize(10, 10) << false;
        QTest::newRow("PNG data chunk claiming more than the file holds")
            << png_cut_short(png_past_last_row(1, 1, 64), 1) << QSize() << true;
        QTest::newRow("icon of 65535 entries") << ico_of_entries(png_past_last_row(16, 16, 0), 65535) << QSize()
                                               << true;
        QTest::newRow("icon of 257 entries") << ico_of_entries(png_past_last_row(16, 16, 0), 257) << QSize() << true;
        QTest::newRow("icon of 256 entries") << ico_of_entries(png_past_last_row(16, 16, 0), 256) << QSize(16, 16)
                                             << false;
        QTest::newRow("icon holding a PNG of 4000 by 1") << ico_of_png(png_past_last_row(4000, 1, 0), 16, 16)
                                                         << QSize() << true;
        QTest::newRow("icon holding a PNG of 256 by 256") << ico_of_png(png_past_last_row(256, 256, 0), 0, 0)
                                                          << QSize(256, 256) << false;
        QTest::newRow("icon holding a PNG of forty compressed text chunks")
            << ico_of_png(png_of_text_chunks(40), 1, 1) << QSize() << true;
        QTest::newRow("icon holding a PNG under a directory of 256 by 256")
            << ico_of_png(png_past_last_row(16, 16, 0), 0, 0) << QSize(16, 16) << false;
        QTest::newRow("cursor holding a PNG") << cursor_of(ico_of_png(png_past_last_row(16, 16, 0), 16, 16))
                                              << QSize(16, 16) << false;
        // The decoder's canvas and reported size follow a frame of at least
        // 200 pixels, so a small first frame of an animation is drawn on its
        // screen.
        QTest::newRow("GIF of a 2000 by 2000 screen behind a frame of 100 by 100")
            << gif_on_screen(2000, 2000, 0, 0, 100, 100, 100 * 100) << QSize(2000, 2000) << false;
        // Blocks of the sizes every encoder writes.
        QTest::newRow("GIF with a control and an application block")
            << gif_on_screen(8, 8, 0, 0, 8, 8, 64).insert(13 + 6, QByteArray("!\xf9\x04\0\0\0\0\0", 8)
                                                                  + QByteArray("!\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19))
            << QSize(8, 8) << false;
        QTest::newRow("JPEG at 7.33 passes over each block") << repeated_scan_jpeg(progressive, 3) << QSize()
                                                             << true;
        // Stored rows are all there before the picture is made: the reader
        // makes it at the header's size and stops where the data does.
        QByteArray masks(12, '\0');
        qToLittleEndian<quint32>(0xf800, masks.data());
        qToLittleEndian<quint32>(0x07e0, masks.data() + 4);
        qToLittleEndian<quint32>(0x001f, masks.data() + 8);
        QTest::newRow("16-bit BMP of bit fields without data") << bmp(16, 3, masks, {}) << QSize() << true;
        QTest::newRow("24-bit BMP with half its rows") << bmp(24, 0, {}, QByteArray(300 * 50, '\x40')) << QSize()
                                                       << true;
        QTest::newRow("24-bit BMP a byte short") << bmp(24, 0, {}, QByteArray(300 * 100 - 1, '\x40')) << QSize()
                                                 << true;
        // Rows of 13 bytes padded to 16: the last row's padding may lack.
        QTest::newRow("1-bit BMP without its last row's padding")
            << bmp(1, 0, QByteArray("\0\0\0\0\xff\xff\xff\0", 8), QByteArray(16 * 99 + 13, '\x55'))
            << QSize(100, 100) << false;
        QTest::newRow("8-bit BMP of runs ending at once") << bmp(8, 1, grey_table(), QByteArray("\x00\x01", 2))
                                                          << QSize(100, 100) << false;
        QTest::newRow("PNG of 2^31 + 1 by 2^31 + 1")
            << png_header(0x80000001u, 0x80000001u, 16, 6) + png_chunk("IDAT", QByteArray(16, '\0'))
                   + png_chunk("IEND", {})
            << QSize() << true;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(bool, refused);
        QCOMPARE(bw_safe_image::refused(bytes), refused);
        const QImage image = bw_safe_image::decode_image(bytes);
        const QPixmap pixmap = bw_safe_image::decode(bytes);
        QCOMPARE(image.isNull(), !size.isValid());
        QCOMPARE(pixmap.isNull(), !size.isValid());
        if (size.isValid())
        {
            QCOMPARE(image.size(), size);
            QCOMPARE(pixmap.size(), size);
        }
        // The publish build is given the size the editor shows, and none for
        // what it refuses.
        QTemporaryDir folder;
        QSize read(-7, -7);
        QCOMPARE(bw_safe_image::file_size(written_file(folder, bytes), read), size.isValid());
        QCOMPARE(read, size.isValid() ? size : QSize(-7, -7));
        // A file's text is never unpacked (the text chunks made here are
        // "Comment").
        QVERIFY(image.text(QStringLiteral("Comment")).isEmpty());
        // As an account logo is asked for: no larger, and the same refusals.
        const QSize at_most(40, 30);
        const QImage small = bw_safe_image::decode_image(bytes, at_most);
        QCOMPARE(small.isNull(), !size.isValid());
        QVERIFY(small.width() <= at_most.width() && small.height() <= at_most.height());
        // Shrunk from the size it decodes to, its aspect kept.
        if (size.isValid())
            QCOMPARE(small.size(), size.boundedTo(at_most) == size
                                       ? size
                                       : size.scaled(at_most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }

    // Files measured costing seconds and gigabytes through the decoder, each
    // refused on every road within a fraction of a second.
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The icon reader reads cursors, and decodes a PNG entry whole.
        QTest::newRow("cursor holding a 1-bit PNG of 20000 by 20000") << cursor_of(ico_of_png(large_real_png(), 0, 0));
        QTest::newRow("cursor holding a 1 by 1 PNG and 1 GB of zeros")
            << cursor_of(ico_of_png(png_past_last_row(1, 1, 1024), 1, 1));
        QTest::newRow("cursor holding compressed text") << cursor_of(ico_of_png(png_of_text_chunks(40), 1, 1));
        QTest::newRow("icon holding a PNG of forty compressed iTXt chunks")
            << ico_of_png(png_of_text_chunks(40, 1, "iTXt"), 1, 1);
        // A first block of size 0 is read as the decoder reads it: frame B is
        // the one decoded.
        QTest::newRow("GIF control block of size 0 before a frame of 10000 by 10000")
            << gif_behind_empty_extension('\xf9', 100000000);
        QTest::newRow("GIF application block of size 0 before a frame of 10000 by 10000")
            << gif_behind_empty_extension('\xff', 100000000);
        QByteArray large_bmp = bmp(24, 0, {}, QByteArray(1, '\0'));
        qToLittleEndian<qint32>(10000, large_bmp.data() + 18);
        qToLittleEndian<qint32>(10000, large_bmp.data() + 22);
        QTest::newRow("BMP of 55 bytes claiming 10000 by 10000") << large_bmp;
        QTest::newRow("GIF of minimum code size 0 of 10 by 10 giving 100 million pixels")
            << gif_on_screen(10, 10, 0, 0, 10, 10, 100000000, 0);
        QTest::newRow("GIF of minimum code size 1 on a 10000 by 10000 screen giving 2 billion pixels")
            << gif_on_screen(10000, 10000, 0, 0, 10000, 10000, 2000000000, 1);
        // Decoded, all its codes, it drew nothing and gave no picture.
        QTest::newRow("GIF of a 63 by 16000 screen behind a frame of 65535 by 20 far below it, all its codes")
            << gif_on_screen(63, 16000, 14392, 65336, 65535, 20, 65535LL * 20);
        // The PNG library allocates and clears what such a chunk claims.
        for (const char* kind : {"zTXt", "iTXt", "tEXt", "sPLT", "pCAL", "iCCP"})
        {
            QTest::addRow("PNG whose %s chunk claims 2^31 - 1 bytes", kind) << png_claiming(kind, 0x7fffffffu);
            QTest::addRow("icon holding a PNG whose %s chunk claims 2^31 - 1 bytes", kind)
                << ico_of_png(png_claiming(kind, 0x7fffffffu), 1, 1);
        }
        // The icon reader reads an entry whole, of the length it claims.
        QByteArray claiming = ico_of_png(png_past_last_row(16, 16, 0), 16, 16);
        claiming.replace(14, 4, QByteArray("\xff\xff\xff\x7f", 4));
        QTest::newRow("icon whose entry claims 2^31 - 1 bytes") << claiming;
        // Its data is unpacked no further than the rows and the slack.
        QTest::newRow("PNG of 1 by 1 whose one data chunk unpacks to 4 GB") << png_past_last_row(1, 1, 4096);
    }

    void hostile()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = written_file(folder, bytes);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(bw_safe_image::refused(bytes));
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed()) + " ms to refuse"));
        clock.restart();
        QVERIFY(bw_safe_image::decode_image(bytes).isNull());
        QVERIFY(bw_safe_image::decode_image(bytes, QSize(40, 30)).isNull());
        QVERIFY2(clock.elapsed() < 2 * quick_ms, qPrintable(QString::number(clock.elapsed()) + " ms to decode"));
        clock.restart();
        QSize size;
        QVERIFY(!bw_safe_image::file_size(path, size));
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed()) + " ms to read the size"));
    }

    // What the checks refuse, they refuse with the reason, on the editor's
    // side and in the worker alike, where a decoding would give no picture
    // and no reason.
    void refusals_say_why_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("GIF whose first frame lies below its canvas")
            << gif_on_screen(63, 16000, 14392, 65336, 65535, 20, 65535LL * 20)
            << "GIF refused: its first frame, of 65535 by 20 pixels at 14392, 65336, lies wholly outside its "
               "canvas of 63 by 16000 pixels.";
        QTest::newRow("GIF whose first frame lies right of its canvas")
            << gif_on_screen(2500, 1000, 9000, 0, 100, 100, 100 * 100)
            << "GIF refused: its first frame, of 100 by 100 pixels at 9000, 0, lies wholly outside its canvas of "
               "2500 by 1000 pixels.";
        QTest::newRow("GIF of minimum code size 13") << gif_on_screen(8, 8, 0, 0, 8, 8, 64, 13)
                                                     << "GIF refused: its first frame's minimum code size is 13, "
                                                        "more than the 12 a decoder reads.";
    }

    void refusals_say_why()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QCOMPARE(bw_image_decoder::refusal(bytes), why);
        for (const QSize& at_most : {QSize(), QSize(40, 30)})
        {
            bw_image_decoder::expectation expected;
            QString refusal;
            QVERIFY(!bw_image_decoder::expect(bytes, at_most, expected, &refusal));
            QCOMPARE(refusal, why);
            refusal.clear();
            QVERIFY(bw_image_decoder::decode(bytes, at_most, &refusal).isNull());
            QCOMPARE(refusal, why);
        }
        QSize size;
        QString refusal;
        QVERIFY(!bw_image_decoder::header_size(bytes, size, &refusal));
        QCOMPARE(refusal, why);
    }

    // A data chunk claiming more than the file holds is unpacked only as far
    // as its bytes go: the file ends where nothing may be read.
    void data_cut_short_before_an_unreadable_page()
    {
        // A stored block of 65535 bytes of which 2000 are there.
        QByteArray png = png_header(1, 1, 8, 0) + QByteArray("\x7f\xff\0\0IDAT\x78\x01\0\xff\xff\0\0", 15)
                         + QByteArray(2000, 'x');
        const long page = sysconf(_SC_PAGESIZE);
        const size_t readable = static_cast<size_t>((png.size() / page + 1) * page);
        void* region = mmap(nullptr, readable + static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(region != MAP_FAILED);
        char* end = static_cast<char*>(region) + readable;
        QCOMPARE(mprotect(end, static_cast<size_t>(page), PROT_NONE), 0);
        memcpy(end - png.size(), png.constData(), static_cast<size_t>(png.size()));
        const QByteArray bytes = QByteArray::fromRawData(end - png.size(), png.size());
        // Within its rows and the slack: not refused, and nothing decodes.
        QVERIFY(!bw_safe_image::refused(bytes));
        QVERIFY(bw_safe_image::decode_image(bytes).isNull());
        munmap(region, readable + static_cast<size_t>(page));
    }

    // A PNG's image data is unpacked once, before the decoder reads it: every
    // kind of PNG decodes to the same picture as through the plain reader.
    void png_kinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QImage colour(97, 61, QImage::Format_ARGB32);
        for (int y = 0; y < colour.height(); ++y)
            for (int x = 0; x < colour.width(); ++x)
                colour.setPixel(x, y, qRgba(x * 2, y * 4, (x * y) & 255, (x + y) * 3 & 255));
        const auto written = [](const QImage& image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        QTest::newRow("colour and alpha") << written(colour);
        QTest::newRow("colour") << written(colour.convertToFormat(QImage::Format_RGB32));
        QTest::newRow("grey") << written(colour.convertToFormat(QImage::Format_Grayscale8));
        QTest::newRow("sixteen bits") << written(colour.convertToFormat(QImage::Format_RGBA64));
        QTest::newRow("palette") << written(colour.convertToFormat(QImage::Format_Indexed8));
        QTest::newRow("one bit") << written(colour.convertToFormat(QImage::Format_Mono));
        QTest::newRow("large") << written(colour.scaled(1500, 900));
        // The icon reader decodes a first entry that is a PNG as that PNG.
        QTest::newRow("inside an icon") << ico_of_png(written(colour), 97, 61);
        QTest::newRow("sixteen bits inside an icon")
            << ico_of_png(written(colour.convertToFormat(QImage::Format_RGBA64)), 97, 61);
        // Adam7 passes of a 5 by 5 grey picture, by hand: Qt writes none.
        QByteArray passes;
        const int starts[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
        for (const auto& p : starts)
            for (int y = p[2]; y < 5; y += p[3])
            {
                QByteArray line;
                for (int x = p[0]; x < 5; x += p[1])
                    line += static_cast<char>(x * 50 + y * 5);
                if (!line.isEmpty())
                    passes += '\0' + line;
            }
        QByteArray interlaced = png_header(5, 5, 8, 0);
        interlaced[8 + 8 + 12] = 1;
        interlaced = interlaced.left(8 + 8 + 13) + png_chunk("IHDR", interlaced.mid(16, 13)).right(4)
                     + interlaced.mid(8 + 8 + 13 + 4);
        QTest::newRow("interlaced") << interlaced + png_chunk("IDAT", qCompress(passes).mid(4)) + png_chunk("IEND", {});
        // The image data spread over many chunks, one of them empty.
        const QByteArray whole = written(colour);
        const int data = whole.indexOf("IDAT") - 4;
        const int length = static_cast<int>(qFromBigEndian<quint32>(whole.constData() + data));
        const QByteArray zlib = whole.mid(data + 8, length);
        QByteArray spread = whole.left(data);
        for (int at = 0; at < zlib.size(); at += 100)
            spread += png_chunk("IDAT", zlib.mid(at, 100)) + (at == 200 ? png_chunk("IDAT", {}) : QByteArray());
        QTest::newRow("many data chunks") << spread + whole.mid(data + 12 + length);
        // Data chunks apart, a broken check, data ending early: decoded, or
        // not, as the plain reader does.
        QTest::newRow("data chunks apart")
            << whole.left(data) + png_chunk("IDAT", zlib.left(50)) + png_chunk("tIME", QByteArray(7, '\1'))
                   + png_chunk("IDAT", zlib.mid(50)) + whole.mid(data + 12 + length);
        QByteArray broken = whole;
        broken[data + 8 + length] = static_cast<char>(broken.at(data + 8 + length) ^ 1);
        QTest::newRow("data chunk failing its check") << broken;
        QTest::newRow("data ending early") << whole.left(data) + png_chunk("IDAT", zlib.left(zlib.size() / 2))
                                                  + whole.mid(data + 12 + length);
        // The decoder tests the data's check value and its end as the file
        // gives them.
        QByteArray wrong_check = whole;
        wrong_check[data + 8 + length - 1] = static_cast<char>(wrong_check.at(data + 8 + length - 1) ^ 1);
        QTest::newRow("data failing its check value")
            << whole.left(data) + png_chunk("IDAT", wrong_check.mid(data + 8, length)) + whole.mid(data + 12 + length);
        QTest::newRow("data ending without its check value")
            << whole.left(data) + png_chunk("IDAT", zlib.left(zlib.size() - 4)) + whole.mid(data + 12 + length);
        QTest::newRow("data broken in the middle")
            << whole.left(data) + png_chunk("IDAT", zlib.left(300) + QByteArray(40, '\xff') + zlib.mid(340))
                   + whole.mid(data + 12 + length);
    }

    void png_kinds()
    {
        QFETCH(QByteArray, bytes);
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QImage plain = QImageReader(&buffer).read();
        const QImage image = bw_safe_image::decode_image(bytes);
        QCOMPARE(image.isNull(), plain.isNull());
        QCOMPARE(image.format(), plain.format());
        QCOMPARE(image.size(), plain.size());
        QVERIFY(image == plain);
    }

    // Qt's BMP reader stops where the data does and leaves the rows after
    // unwritten. No pixel the file does not give comes back: not memory the
    // editor freed, nor a picture the worker decoded before.
    void short_bmp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("before");   // a picture of 0x99 bytes in the same format
        QTest::addColumn<int>("given");           // rows the file gives, of (10, 200, 30)
        QByteArray row;
        for (int x = 0; x < 100; ++x)
            row += QByteArray("\x1e\xc8\x0a", 3);
        QByteArray grey_row;
        for (int x = 0; x < 100; ++x)
            grey_row += QByteArray("\x99\x99\x99", 3);
        const QByteArray grey = bmp(24, 0, {}, grey_row.repeated(100));
        QTest::newRow("RLE8 ending at once") << bmp(8, 1, grey_table(), QByteArray("\x00\x01", 2))
                                             << bmp(8, 0, grey_table(), QByteArray(100 * 100, '\x99')) << 0;
        // Stored rows short of the rows are refused (decode_data); all of
        // them come back as the file gives them.
        QTest::newRow("24-bit with all its rows") << bmp(24, 0, {}, row.repeated(100)) << grey << 100;
    }

    void short_bmp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, before);
        QFETCH(int, given);
        // In the fuzzer's way, in this process, after freed pixels.
        leave_freed_pixels();
        const QImage here = bw_image_decoder::decode(bytes, QSize(), nullptr);
        // Through the worker, after a picture of those pixels.
        QVERIFY(!bw_safe_image::decode_image(before).isNull());
        const QImage worked = bw_safe_image::decode_image(bytes);
        for (const QImage& image : {here, worked})
        {
            // The rows it lacks are cleared.
            QCOMPARE(image.size(), QSize(100, 100));
            QCOMPARE(freed_pixels_in(image), 0);
            // BMP rows run from the bottom.
            for (int y = 0; y < 100; ++y)
                QCOMPARE(image.pixel(50, 99 - y) == qRgb(10, 200, 30), y < given);
        }
    }

    // Pictures that legitimately cost several times a plain one decode
    // within the worker's bound.
    void costly_pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // The worker's bounds scaled by it: its processor time is then held
        // to a fifth of the picture's bound, but a bound without the
        // picture's pixels in it would be 0.4 s.
        QTest::addColumn<double>("factor");
        QFile file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/progressive_444_10000_empty_scans"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow("progressive 4:4:4 JPEG of 4000 by 3000") << jpeg_of_size(file.readAll(), 4000, 3000)
                                                                << QSize(4000, 3000) << 1.0;
        QFile baseline_file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/baseline_444_10000_empty_scan"));
        QVERIFY(baseline_file.open(QIODevice::ReadOnly));
        const QByteArray baseline = baseline_file.readAll();
        QTest::newRow("baseline 4:4:4 JPEG of 4000 by 3000, a scan for each component")
            << jpeg_scan_per_component(jpeg_of_size(baseline, 4000, 3000)) << QSize(4000, 3000) << 1.0;
        // 400 MB of pixels come back whole over the worker's socket.
        QTest::newRow("JPEG at the pixel cap") << baseline << QSize(10000, 10000) << 0.2;
        QImage deep(2000, 1500, QImage::Format_RGBA64);
        for (int y = 0; y < deep.height(); ++y)
            for (int x = 0; x < deep.width(); ++x)
                deep.setPixelColor(x, y, QColor::fromRgba64(qRgba64(quint16(x * 31), quint16(y * 43), 0, 65535)));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        deep.save(&buffer, "PNG", 100);
        QTest::newRow("16-bit PNG of 2000 by 1500") << png << QSize(2000, 1500) << 1.0;
        // Arithmetic coding, as a camera or an archive may write it: the
        // progressive file keeps every coefficient (240 MB with its picture
        // at this size, more than a picture's allowance), the baseline one
        // takes the longest per pixel.
        QImage gradient(6000, 4000, QImage::Format_RGB888);
        for (int y = 0; y < gradient.height(); ++y)
        {
            uchar* line = gradient.scanLine(y);
            for (int x = 0; x < gradient.width(); ++x)
            {
                line[3 * x] = static_cast<uchar>(x / 24);
                line[3 * x + 1] = static_cast<uchar>(y / 16);
                line[3 * x + 2] = static_cast<uchar>((x + y) / 40);
            }
        }
        QTest::newRow("arithmetic-coded 4:4:4 JPEG of 6000 by 4000") << arithmetic_jpeg(gradient, false)
                                                                     << QSize(6000, 4000) << 1.0;
        QTest::newRow("arithmetic-coded progressive 4:4:4 JPEG of 6000 by 4000") << arithmetic_jpeg(gradient, true)
                                                                                 << QSize(6000, 4000) << 1.0;
    }

    void costly_pictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(double, factor);
        bw_image_worker::set_deadline_factor(factor);
        const auto restore = qScopeGuard([] {
            bw_image_worker::set_deadline_factor(1);
            bw_image_worker::end();
        });
        // A fresh worker: memory freed by the pictures before, still held by
        // its process, would hide what this one takes.
        bw_image_worker::end();
        QCOMPARE(bw_safe_image::decode_image(bytes).size(), size);
        bw_image_worker::end();
        QCOMPARE(bw_safe_image::decode_image(bytes, QSize(200, 90)).height(), 90);
    }

    // The system's figures of this process's running worker, after its
    // name (state, parent, ...), and its pid; empty when none runs. With a
    // name, of a running child of that name.
    static QList<QByteArray> worker_stat(pid_t* pid = nullptr, const QByteArray& name = "bw4image")
    {
        const QDir proc(QStringLiteral("/proc"));
        for (const QString& entry : proc.entryList(QDir::Dirs))
        {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const int name_end = line.lastIndexOf(')');
            if (name_end < 0 || !line.contains("(" + name + ")"))
                continue;
            const QList<QByteArray> fields = line.mid(name_end + 2).split(' ');
            if (fields.size() > 12 && fields.at(1).toLongLong() == getpid() && fields.at(0) != "Z")
            {
                if (pid)
                    *pid = static_cast<pid_t>(entry.toLongLong());
                return fields;
            }
        }
        return {};
    }

    // The processor seconds the running worker has used; -1 when none runs.
    static double worker_seconds()
    {
        const QList<QByteArray> fields = worker_stat();
        // User time (12th), system time (13th).
        return fields.isEmpty() ? -1 : (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
    }

    // A worker stays running between pictures: the processor time it has
    // used on the ones before does not count against the next one's limit.
    void long_lived_worker_keeps_decoding()
    {
        QImage noise(1000, 1000, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG", 100);
        // One picture of this size is allowed 5 processor seconds; the
        // worker runs on past them.
        const double allowed = 1 + (bw_image_decoder::bound(png, QSize()).wall_ms + 999) / 1000 + 1;
        bw_image_worker::end();
        int decoded = 0;
        int refused = 0;
        double used = 0;
        QElapsedTimer clock;
        clock.start();
        while (used < allowed + 1 && refused == 0 && clock.elapsed() < 30000)
        {
            // A size no picture reaches, a new one each time: never an
            // answer from the recent pictures.
            bw_image_worker::answer answer;
            bw_image_worker::decode(png, QSize(60000 - decoded - refused, 60000), answer);
            (answer.image.size() == QSize(1000, 1000) ? decoded : refused) += 1;
            used = std::max(used, worker_seconds());
        }
        bw_image_worker::end();
        std::printf("one worker used %.1f processor seconds (%.0f allowed a picture) on %d pictures, refused %d\n",
                    used, allowed, decoded, refused);
        QVERIFY(used > allowed);
        QCOMPARE(refused, 0);
    }

    // A worker switched to overrun its bound: the system stops its memory at
    // the bound, its processor bound ends it, and a second worker's too; the
    // picture is refused for the session, and the next picture is decoded by
    // a new worker at once.
    void worker_overrunning_its_bound()
    {
        // A picture of its own: the refusal is remembered.
        const QByteArray picture = picture_bytes(29, 19, "PNG");
        const qint64 deadline = faulty_worker(picture, bw_image_worker::test_fault::overrun, 0.5);
        QElapsedTimer clock;
        clock.start();
        const QImage refused = bw_safe_image::decode_image(picture);
        const qint64 answered = clock.elapsed();
        bw_image_worker::set_deadline_factor(1);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::end();
        QVERIFY(refused.isNull());
        QVERIFY2(answered < 2 * deadline + 1000, qPrintable(QString::number(answered)));
        QVERIFY(bw_image_worker::overrun_reached() > 0);
        QVERIFY(bw_image_worker::overrun_reached() <= bw_image_worker::overrun_bound());
        // Refused by its processor bound twice: refused again at once.
        clock.restart();
        QVERIFY(bw_safe_image::decode_image(picture).isNull());
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(bw_safe_image::decode_image(encoded("PNG")).size(), QSize(30, 20));
    }

    // The tests' fault is an argument the worker is started with: the old
    // switch in a user's environment changes nothing.
    void test_fault_not_from_the_environment()
    {
        bw_image_worker::end();
        qputenv("BW_IMAGE_WORKER_TEST_OVERRUN", "1");
        const QImage image = bw_safe_image::decode_image(encoded("PNG"));
        qunsetenv("BW_IMAGE_WORKER_TEST_OVERRUN");
        bw_image_worker::end();
        QCOMPARE(image.size(), QSize(30, 20));
    }

    // The worker is where a decoder's flaw would run: what it says is held
    // to the bound and the size the editor works out from the header.
    void lying_worker_data()
    {
        QTest::addColumn<int>("fault");
        // Deadlines shortened so that the ceiling comes before the 5 s.
        QTest::addColumn<double>("factor");
        QTest::newRow("sending a new bound every 50 ms for 5 s") << int(bw_image_worker::test_fault::endless_bound)
                                                                 << 0.01;
        QTest::newRow("answering a small PNG at 1000 by 1000") << int(bw_image_worker::test_fault::wrong_size)
                                                               << 0.05;
    }

    void lying_worker()
    {
        QFETCH(int, fault);
        QFETCH(double, factor);
        // A picture of its own: a wrong answer is remembered for the session.
        const QByteArray picture = picture_bytes(20 + fault, 13, "PNG");
        const qint64 deadline = faulty_worker(picture, static_cast<bw_image_worker::test_fault>(fault), factor);
        QElapsedTimer clock;
        clock.start();
        const QImage answered = bw_safe_image::decode_image(picture);
        const QImage small = bw_safe_image::decode_image(picture, QSize(40, 30));
        const qint64 took = clock.elapsed();
        bw_image_worker::set_deadline_factor(1);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::end();
        QVERIFY(answered.isNull());
        QVERIFY(small.isNull());
        // A silent worker, which spends no processor time, is ended at the
        // wall-clock ceiling, some times the backstop of some times its bound,
        // and the picture tried once more with a fresh one.
        const qint64 ceiling = 8 * 4 * deadline;
        QVERIFY2(took < 2 * 2 * ceiling + 1000, qPrintable(QString::number(took)));
        // The next worker decodes the next picture.
        QCOMPARE(bw_safe_image::decode_image(encoded("PNG")).size(), QSize(30, 20));
    }

    // A worker asked for a picture at most a size answers one that fits
    // that size, in no more pixels than the header gives, but larger than
    // the header's size shrunk into it: refused, whatever size was asked.
    void oversize_answer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("at_most");
        QTest::addColumn<QSize>("lie");
        QTest::newRow("100 by 20 asked for at 40 by 30, answered at 40 by 30") << QSize(100, 20) << QSize(40, 30)
                                                                              << QSize(40, 30);
        QTest::newRow("20 by 13 asked for at 200 by 200, answered at 200 by 1") << QSize(20, 13) << QSize(200, 200)
                                                                              << QSize(200, 1);
    }

    void oversize_answer()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, at_most);
        QFETCH(QSize, lie);
        // Within the rule a header-sized answer held to: the lie fits the
        // size asked for and the header's pixels.
        QVERIFY(lie.width() <= at_most.width() && lie.height() <= at_most.height());
        QVERIFY(lie.width() * lie.height() <= size.width() * size.height());
        const QByteArray picture = picture_bytes(size.width(), size.height(), "PNG");
        faulty_worker(picture, bw_image_worker::test_fault::asked_width, 1);
        const QImage answered = bw_safe_image::decode_image(picture, at_most);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::end();
        QVERIFY2(answered.isNull(), qPrintable(QStringLiteral("taken at %1 by %2").arg(answered.width())
                                                   .arg(answered.height())));
        // A truthful worker's answer at that size is taken.
        const QByteArray next = picture_bytes(size.width() + 1, size.height(), "PNG");
        QCOMPARE(bw_safe_image::decode_image(next, at_most).size(),
                 bw_image_decoder::shown_size(QSize(size.width() + 1, size.height()), at_most));
    }

    // A refused picture shown on many objects costs one refusal: one its
    // processor bound refused, one the worker's checks refuse, both for the
    // session.
    void refusals_remembered()
    {
        const QByteArray picture = picture_bytes(23, 17, "PNG");
        const qint64 deadline = faulty_worker(picture, bw_image_worker::test_fault::overrun, 0.1);
        QElapsedTimer clock;
        clock.start();
        int refused = 0;
        for (int i = 0; i < 10; ++i)
            refused += bw_safe_image::decode_image(picture).isNull() ? 1 : 0;
        const qint64 ten = clock.elapsed();
        // The worker's checks refuse this one: its data is counted there.
        const QByteArray past_rows = png_past_last_row(16, 16, 4);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::end();
        const bool checked = bw_safe_image::decode_image(past_rows).isNull();
        // Asked again from an overrunning worker, it would wait its deadline.
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::overrun);
        bw_image_worker::end();
        clock.restart();
        const bool again = bw_safe_image::decode_image(past_rows).isNull();
        const qint64 second = clock.elapsed();
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        bw_image_worker::end();
        const bool before_reopening = bw_safe_image::decode_image(picture).isNull();
        QCOMPARE(refused, 10);
        // The first, in two workers.
        QVERIFY2(ten < 2 * deadline + 1000, qPrintable(QString::number(ten) + " ms for ten"));
        QVERIFY(checked);
        QVERIFY(again);
        QVERIFY2(second < quick_ms, qPrintable(QString::number(second) + " ms the second time"));
        QVERIFY(before_reopening);
    }

    // The texts of pictures as an object's data stores them.
    static QStringList texts_of(const QList<QByteArray>& pictures)
    {
        QStringList texts;
        for (const QByteArray& bytes : pictures)
            texts.append(QString::fromLatin1(bytes.toBase64()));
        return texts;
    }

    // Fetches the pictures as a view does, the window's timer ticking
    // meanwhile; the longest gap between ticks and the number shown.
    static int fetched(bw_picture_fetch& fetch, const QStringList& texts, qint64& longest)
    {
        QElapsedTimer since;
        since.start();
        longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        bool complete = false;
        // Asked for from the event loop, as a click asks.
        QTimer::singleShot(0, &fetch, [&] { fetch.request(texts, [&] { complete = true; }); });
        tick.start();
        QElapsedTimer limit;
        limit.start();
        while (!complete && limit.elapsed() < 60000)
            QTest::qWait(5);
        QTest::qWait(20);
        tick.stop();
        int shown = 0;
        QPixmap picture;
        for (const QString& text : texts)
            shown += fetch.find(text, picture) && !picture.isNull() ? 1 : 0;
        return shown;
    }

    // The window's timers tick while a set of costly pictures is fetched
    // (100 each running to its processor bound, shortened, in an overrunning
    // worker; or one from a worker that answers slowly), as they do while
    // the same set of plain pictures is fetched.
    void window_draws_while_pictures_decode_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("factor");
        QTest::newRow("30 pictures overrunning their bound") << int(bw_image_worker::test_fault::overrun) << 30
                                                              << 0.01;
        QTest::newRow("one picture from a worker that answers slowly") << int(bw_image_worker::test_fault::slow) << 1
                                                                       << 0.5;
    }

    void window_draws_while_pictures_decode()
    {
        QFETCH(int, fault);
        QFETCH(int, count);
        QFETCH(double, factor);
        QWidget window;
        window.resize(200, 100);
        window.show();
        bw_image_worker::set_deadline_factor(factor);
        int attempt = 0;
        const auto open_screen = [&](bool costly, qint64& longest) {
            bw_image_worker::set_test_fault(costly ? static_cast<bw_image_worker::test_fault>(fault)
                                                   : bw_image_worker::test_fault::none);
            // A view of its own, its worker started afresh; none left on the
            // window's thread.
            bw_image_worker::end();
            bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
            QList<QByteArray> pictures;
            for (int i = 0; i < count; ++i)
                // Pictures of their own each time: a refusal is remembered.
                pictures.append(picture_bytes(40 + i, costly ? 31 + fault + 10 * attempt : 30, "PNG"));
            return fetched(fetch, texts_of(pictures), longest);
        };
        qint64 plain_gap = 0;
        qint64 costly_gap = 0;
        int plain_shown = 0;
        int costly_shown = 0;
        QElapsedTimer clock;
        // A busy machine can hold the window back once in either screen; a
        // window that waits on the worker is held back every time.
        for (attempt = 0; attempt < 3; ++attempt)
        {
            plain_shown = open_screen(false, plain_gap);
            clock.start();
            costly_shown = open_screen(true, costly_gap);
            std::printf("attempt %d: longest gap %lld ms plain, %lld ms costly (%lld ms)\n", attempt + 1,
                        static_cast<long long>(plain_gap), static_cast<long long>(costly_gap),
                        static_cast<long long>(clock.elapsed()));
            if (costly_gap <= plain_gap + 100)
                break;
        }
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        QCOMPARE(plain_shown, count);
        QCOMPARE(costly_shown, fault == int(bw_image_worker::test_fault::slow) ? count : 0);
        QVERIFY2(costly_gap <= plain_gap + 100, qPrintable(QString::number(costly_gap)));
    }

    // A set that takes more than a moment shows a progress; its Cancel
    // completes the set at once, the pictures not come missing, and they
    // decode when asked for again.
    void cancel_while_pictures_decode()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::overrun);
        bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        const QByteArray picture = picture_bytes(33, 21, "PNG");
        const QStringList texts = texts_of({picture, picture_bytes(34, 21, "PNG")});
        const qint64 deadline = bw_image_decoder::header_cost(picture).wall_ms
                                + bw_image_decoder::bound(picture, QSize()).wall_ms;
        bool shown_progress = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QProgressDialog* progress = fetch.progress();
            QPushButton* button = progress ? progress->findChild<QPushButton*>() : nullptr;
            if (button && progress->isVisible() && !shown_progress)
            {
                shown_progress = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        watch.start();
        bool complete = false;
        QElapsedTimer clock;
        clock.start();
        fetch.request(texts, [&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 30000);
        const qint64 took = clock.elapsed();
        watch.stop();
        int missing = 0;
        QPixmap shown;
        for (const QString& text : texts)
            missing += fetch.find(text, shown) && shown.isNull() ? 1 : 0;
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        // Asked for again, they come: a cancelled picture is not remembered.
        complete = false;
        fetch.request(texts, [&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 30000);
        QVERIFY(fetch.find(texts.first(), shown));
        QVERIFY(shown_progress);
        QCOMPARE(missing, 2);
        QVERIFY2(took < deadline, qPrintable(QString::number(took)));
        QCOMPARE(shown.size(), QSize(33, 21));
    }

    // The pid of this process's running worker, 0 when none runs.
    static pid_t worker_pid()
    {
        pid_t pid = 0;
        worker_stat(&pid);
        return pid;
    }

    // Whether the process sleeps (the slow worker, on its picture).
    static bool asleep(pid_t pid)
    {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("nanosleep");
    }

    // A worker ended from outside while it decodes (as the memory killer, a
    // person's kill or a task manager's End process ends it): the picture is
    // tried again with a fresh worker at once, and shows in the same set.
    // One stopped as long as a backstop in wall-clock time would allow, then
    // continued: it spent no processor time, so it is waited for, and shows.
    // A worker that ends by itself (a decoder refused memory at its bound
    // aborts) refuses the picture for the session at once.
    void worker_stopped_or_killed_mid_decode_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("shows");
        QTest::newRow("killed") << int(SIGKILL) << true;
        QTest::newRow("ended by SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("ended by SIGHUP") << int(SIGHUP) << true;
        QTest::newRow("ended by SIGINT") << int(SIGINT) << true;
        QTest::newRow("stopped past its backstop, then continued") << int(SIGSTOP) << true;
        QTest::newRow("aborted, as at its memory bound") << int(SIGABRT) << false;
    }

    void worker_stopped_or_killed_mid_decode()
    {
        QFETCH(int, signal);
        QFETCH(bool, shows);
        // The window's own worker is not the one hit.
        bw_image_worker::end();
        QWidget window;
        // The slow worker sleeps a quarter of the picture's bound before it
        // decodes it: the moment it is hit in.
        const double factor = 0.4;
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::slow);
        bw_image_worker::set_deadline_factor(factor);
        bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        QByteArray picture;
        bool complete = false;
        pid_t hit = 0;
        // Its request taken, the worker sleeps on it (not on its start); a
        // busy machine may keep this thread from seeing it before it
        // answered: then another picture.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            picture = picture_bytes(35 + signal, 22 + attempt, "PNG");
            complete = false;
            fetch.request(texts_of({picture}), [&] { complete = true; });
            QElapsedTimer clock;
            clock.start();
            while (!complete && (hit = worker_pid()) == 0 && clock.elapsed() < 30000)
                QTest::qWait(5);
            QVERIFY(hit != 0 || complete);
            clock.restart();
            while (!complete && !asleep(hit) && clock.elapsed() < 20000)
                QTest::qWait(1);
            if (!complete && asleep(hit))
                break;
            QTRY_VERIFY_WITH_TIMEOUT(complete, 20000);
        }
        QVERIFY(asleep(hit));
        QVERIFY(!complete);
        ::kill(hit, signal);
        if (signal == SIGSTOP)
        {
            QTest::qWait(static_cast<int>(4 * (bw_image_decoder::header_cost(picture).wall_ms
                                               + bw_image_decoder::bound(picture, QSize()).wall_ms) * factor)
                         + 500);
            ::kill(hit, SIGCONT);
        }
        QTRY_VERIFY_WITH_TIMEOUT(complete, 20000);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        QPixmap shown;
        QVERIFY(fetch.find(texts_of({picture}).first(), shown));
        if (shows)
        {
            QCOMPARE(shown.width(), 35 + signal);
            return;
        }
        QVERIFY(shown.isNull());
        // Not tried again: refused for the session.
        bw_image_worker::end();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(bw_safe_image::decode_image(picture).isNull());
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed())));
    }

    // A picture whose worker stopped answering is missing from its set,
    // not refused: the same screen shown again asks for it again.
    void not_answered_is_tried_when_shown_again()
    {
        bw_image_worker::end();
        QWidget window;
        // Sending bounds for 5 s instead of an answer, the deadlines short:
        // both workers are ended at the ceiling.
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::endless_bound);
        bw_image_worker::set_deadline_factor(0.01);
        bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        const QByteArray picture = picture_bytes(37, 23, "PNG");
        const QString text = texts_of({picture}).first();
        bool complete = false;
        fetch.request({text}, [&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 30000);
        QPixmap shown;
        const bool missing = fetch.find(text, shown) && shown.isNull();
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        QVERIFY(missing);
        // Shown again: decoded this time.
        complete = false;
        fetch.request({text}, [&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 30000);
        QVERIFY(fetch.find(text, shown));
        QCOMPARE(shown.size(), QSize(37, 23));
    }

    // A picture its processor bound ended is tried once more with a fresh
    // worker before it is refused for the session.
    void processor_refusal_tried_with_a_fresh_worker()
    {
        bw_image_worker::end();
        QWidget window;
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::overrun);
        bw_image_worker::set_deadline_factor(0.1);
        bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        const QString text = texts_of({picture_bytes(38, 23, "PNG")}).first();
        bool complete = false;
        QSet<pid_t> workers;
        fetch.request({text}, [&] { complete = true; });
        QElapsedTimer clock;
        clock.start();
        while (!complete && clock.elapsed() < 30000)
        {
            if (const pid_t one = worker_pid())
                workers.insert(one);
            QTest::qWait(5);
        }
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::set_deadline_factor(1);
        QVERIFY(complete);
        QPixmap shown;
        QVERIFY(fetch.find(text, shown));
        QVERIFY(shown.isNull());
        QCOMPARE(workers.size(), 2);
        // Refused for the session: not decoded, even by a worker that would.
        bw_image_worker::end();
        QVERIFY(bw_safe_image::decode_image(QByteArray::fromBase64(text.toLatin1())).isNull());
    }

    // Busy programs beside the editor, of its own weight, on the one
    // processor it and its worker are held to, do not leave a picture
    // missing: the worker is not lowered with the fetch's thread, and the
    // backstop counts the processor time the worker spends.
    void picture_shows_beside_busy_programs()
    {
        QImage noise(1200, 1200, QImage::Format_RGB32);
        quint32 seed = 11;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG", 100);
        cpu_set_t before;
        QCOMPARE(sched_getaffinity(0, sizeof before, &before), 0);
        int one_processor = 0;
        while (!CPU_ISSET(one_processor, &before))
            ++one_processor;
        cpu_set_t held;
        CPU_ZERO(&held);
        CPU_SET(one_processor, &held);
        QCOMPARE(sched_setaffinity(0, sizeof held, &held), 0);
        const auto restore = qScopeGuard([&] { sched_setaffinity(0, sizeof before, &before); });
        // The processor time its decoding takes here and in a worker, taken
        // and sent back; the worker's own limit is made four times that.
        timespec start{};
        timespec end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        QCOMPARE(bw_image_decoder::decode(png, QSize(), nullptr).size(), QSize(1200, 1200));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        bw_image_worker::end();
        QVERIFY(!bw_safe_image::decode_image(encoded("PNG")).isNull());
        const double before_ms = worker_seconds() * 1000;
        QCOMPARE(bw_safe_image::decode_image(png).size(), QSize(1200, 1200));
        const double in_worker_ms = worker_seconds() * 1000 - before_ms;
        bw_image_worker::end();
        const double took_ms = std::max({20.0, in_worker_ms,
                                         (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6});
        const double factor = 4 * took_ms / bw_image_decoder::bound(png, QSize()).wall_ms;
        bw_image_worker::set_deadline_factor(factor);
        QWidget window;
        // Its thread, its worker and the busy threads are held to the one
        // processor too. Six busy threads, for at most a minute.
        bw_picture_fetch fetch(&window, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        std::atomic<bool> busy{true};
        std::vector<std::thread> loops;
        for (int i = 0; i < 6; ++i)
            loops.emplace_back([&busy] {
                QElapsedTimer limit;
                limit.start();
                volatile quint64 turns = 0;
                while (busy.load(std::memory_order_relaxed) && limit.elapsed() < 60000)
                    turns = turns + 1;
            });
        const auto stop = qScopeGuard([&] {
            busy = false;
            for (std::thread& loop : loops)
                loop.join();
            bw_image_worker::set_deadline_factor(1);
        });
        const QString text = QString::fromLatin1(png.toBase64());
        bool complete = false;
        QElapsedTimer clock;
        clock.start();
        fetch.request({text}, [&] { complete = true; });
        QTRY_VERIFY_WITH_TIMEOUT(complete, 60000);
        std::printf("decoded in %.0f ms here, shown in %lld ms beside six busy threads (deadline factor %.3f)\n",
                    took_ms, static_cast<long long>(clock.elapsed()), factor);
        QPixmap shown;
        QVERIFY(fetch.find(text, shown));
        QCOMPARE(shown.size(), QSize(1200, 1200));
    }

    // Closing a view does not wait on a worker that is starting and never
    // says it is ready: the worker is ended.
    void view_closed_while_its_worker_starts()
    {
        const QString folder = bw_tag_record::program_folder();
        QTemporaryDir fake;
        QFile script(fake.path() + QStringLiteral("/bw4image"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 30\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        bw_image_worker::end();
        bw_tag_record::set_program_folder(fake.path());
        const auto back = qScopeGuard([&] { bw_tag_record::set_program_folder(folder); });
        auto* view = new QWidget;
        view->show();
        const QPointer<QWidget> alive(view);
        auto* fetch = new bw_picture_fetch(view, QStringLiteral("Decoding pictures..."), QStringLiteral("Cancel"));
        fetch->request(texts_of({picture_bytes(41, 26, "PNG")}), [] {});
        pid_t starting = 0;
        QTRY_VERIFY_WITH_TIMEOUT(worker_stat(&starting, "sleep").size() > 0, 10000);
        QElapsedTimer clock;
        clock.start();
        delete view;
        const qint64 took = clock.elapsed();
        QVERIFY(!alive);
        QVERIFY2(took < 1000, qPrintable(QString::number(took) + " ms to close"));
        // Ended, not left to wait.
        QTRY_VERIFY_WITH_TIMEOUT(worker_stat(nullptr, "sleep").isEmpty(), 5000);
    }

    // A worker that ends before it is ready (a library it needs is missing)
    // was never started: pictures are decoded here, and the worker is tried
    // again after a pause, not at every picture.
    void worker_ending_at_once()
    {
        const QString folder = bw_tag_record::program_folder();
        QTemporaryDir fake;
        QFile script(fake.path() + QStringLiteral("/bw4image"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 127\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A worker that starts overruns every picture: what is shown was
        // decoded here.
        bw_image_worker::end();
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::overrun);
        bw_image_worker::set_deadline_factor(0.05);
        bw_tag_record::set_program_folder(fake.path());
        int shown = 0;
        for (int i = 0; i < 50; ++i)
            shown += bw_safe_image::decode_image(picture_bytes(30 + i, 20, "PNG")).isNull() ? 0 : 1;
        // The real worker in its place: not tried before the pause is over.
        QVERIFY(QFile::remove(script.fileName()));
        QVERIFY(QFile::copy(folder + QStringLiteral("/bw4image"), script.fileName()));
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const bool shown_in_pause = !bw_safe_image::decode_image(picture_bytes(31, 23, "PNG")).isNull();
        // After the pause the worker is started again, and it decodes (its
        // fault refuses the pictures: each of its own, the refusals last).
        bool worker_again = false;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; !worker_again && clock.elapsed() < 5000; ++i)
            worker_again = bw_safe_image::decode_image(picture_bytes(32, 23 + i, "JPEG")).isNull();
        bw_tag_record::set_program_folder(folder);
        bw_image_worker::set_deadline_factor(1);
        bw_image_worker::set_test_fault(bw_image_worker::test_fault::none);
        bw_image_worker::end();
        QCOMPARE(shown, 50);
        QVERIFY(shown_in_pause);
        QVERIFY(worker_again);
    }

    // A small picture may carry megabytes beside its pixels: its bytes are
    // not kept with the recent pictures.
    void recent_pictures_keep_no_bytes()
    {
        QByteArray png = picture_bytes(1, 1, "PNG");
        const int end = png.indexOf("IEND") - 4;
        png = png.left(end) + png_chunk("prVt", QByteArray(4 << 20, 'x')) + png.mid(end);
        bw_image_worker::end();
        QCOMPARE(bw_safe_image::decode_image(png).size(), QSize(1, 1));
        QVERIFY(png.isDetached());
    }

    // Without a worker beside the program, pictures are decoded here, with
    // the header and work checks.
    void without_a_worker()
    {
        const QString folder = bw_tag_record::program_folder();
        QTemporaryDir empty;
        bw_image_worker::end();
        bw_tag_record::set_program_folder(empty.path());
        const QImage here = bw_safe_image::decode_image(encoded("PNG"));
        const bool refused = bw_safe_image::decode_image(bomb_png()).isNull();
        bw_tag_record::set_program_folder(folder);
        QCOMPARE(here.size(), QSize(30, 20));
        QVERIFY(refused);
        QCOMPARE(bw_safe_image::decode_image(encoded("PNG")).size(), QSize(30, 20));
    }

    // Files the fuzzer found costing seconds or a gigabyte, or running into
    // undefined arithmetic; their seeds are these files.
    void fuzz_findings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("GIF canvas of 16000 by 16000") << "gif_canvas_16000x16000" << true;
        QTest::newRow("GIF canvas of 10000 by 14340") << "gif_canvas_10000x14340" << true;
        QTest::newRow("GIF canvas of 3329 by 72192") << "gif_canvas_3329x72192" << true;
        QTest::newRow("GIF canvas of 63233 by 4097, frame of 65 by 1") << "gif_canvas_63233x4097_frame_65x1" << true;
        QTest::newRow("PNG header overflowing its rows") << "png_ihdr_overflow" << true;
        QTest::newRow("interlaced PNG overflowing its passes") << "png_interlaced_sum_overflow" << true;
        QTest::newRow("progressive JPEG of 10000 by 10000") << "progressive_444_10000_empty_scans" << true;
        // One scan of all components: no coefficients held, a plain picture
        // at the pixel bound.
        QTest::newRow("baseline JPEG of 10000 by 10000") << "baseline_444_10000_empty_scan" << false;
        // The decoder allocates the screen's canvas once a frame's header is
        // read.
        QTest::newRow("GIF of a 16000 by 16000 screen ending after its frame header")
            << "gif_canvas_16000_cut_after_frame_header" << true;
        QTest::newRow("GIF of a 16000 by 16000 screen ending in its frame's colour table")
            << "gif_canvas_16000_cut_in_colour_table_as_found" << true;
        QTest::newRow("PNG whose sPLT chunk claims 2 GB") << "png_sPLT_claiming_2gb" << true;
        QTest::newRow("PNG whose third zTXt chunk claims 1879049241 bytes")
            << "png_third_zTXt_claiming_1879049241_as_found" << true;
        QTest::newRow("PNG whose zTXt chunk claims 1526727705 bytes") << "png_zTXt_claiming_1526727705_as_found"
                                                                      << true;
        // The decoder reads on past a comment of length 0 to the frame.
        QTest::newRow("progressive 4:4:4 JPEG of 10000 by 10000 behind a comment of length 0")
            << "progressive_444_10000_behind_comment_of_length_0_as_found" << true;
        // The icon reader reads an entry whole, of the length it claims.
        QTest::newRow("icon whose entry claims 1987263578 bytes") << "ico_entry_claiming_1987263578_as_found" << true;
    }

    void fuzz_findings()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QFile file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(bw_safe_image::refused(bytes), refused);
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed()) + " ms to check"));
        // What is refused never decodes, asked for at any size.
        if (refused)
        {
            QVERIFY(bw_safe_image::decode_image(bytes).isNull());
            QVERIFY(bw_safe_image::decode_image(bytes, QSize(40, 30)).isNull());
        }
    }

    // Files on both sides of a bound whose decoding takes hundreds of
    // megabytes when accepted: only the check runs.
    void near_the_bounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused");
        QFile file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/progressive_444_10000_empty_scans"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray progressive_444 = file.readAll();
        // Colour at full resolution: two bytes a pixel of each component's
        // coefficients and four of the picture, 400 MB at most.
        QTest::newRow("progressive 4:4:4 JPEG of 6000 by 6000") << jpeg_of_size(progressive_444, 6000, 6000)
                                                                << false;
        QTest::newRow("progressive 4:4:4 JPEG of 6400 by 6400") << jpeg_of_size(progressive_444, 6400, 6400)
                                                                << true;
        QFile baseline_file(QStringLiteral(BW_SAFE_IMAGE_CORPUS "/baseline_444_10000_empty_scan"));
        QVERIFY(baseline_file.open(QIODevice::ReadOnly));
        const QByteArray baseline = baseline_file.readAll();
        QTest::newRow("baseline 4:4:4 JPEG of 6400 by 6400 in one scan") << jpeg_of_size(baseline, 6400, 6400)
                                                                         << false;
        QTest::newRow("baseline 4:4:4 JPEG of 6400 by 6400, a scan for each component")
            << jpeg_scan_per_component(jpeg_of_size(baseline, 6400, 6400)) << true;
        QTest::newRow("baseline 4:4:4 JPEG of 6000 by 6000, a scan for each component")
            << jpeg_scan_per_component(jpeg_of_size(baseline, 6000, 6000)) << false;
        // Arithmetic coding keeps every coefficient as a progressive file does.
        QTest::newRow("arithmetic-coded progressive 4:4:4 JPEG of 6000 by 6000")
            << jpeg_with_frame_marker(jpeg_of_size(progressive_444, 6000, 6000), 0xca) << false;
        QTest::newRow("arithmetic-coded progressive 4:4:4 JPEG of 6400 by 6400")
            << jpeg_with_frame_marker(jpeg_of_size(progressive_444, 6400, 6400), 0xca) << true;
        QTest::newRow("GIF of 10000 by 10000") << gif_on_screen(10000, 10000, 0, 0, 10000, 10000, 1) << false;
        QTest::newRow("GIF of 10001 by 10000") << gif_on_screen(10001, 10000, 0, 0, 10001, 10000, 1) << true;
    }

    void near_the_bounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);
        QCOMPARE(bw_safe_image::refused(bytes), refused);
    }

    // Style images are read from a folder the server fills: the same checks.
    void style_file_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("PNG") << encoded("PNG") << true;
        QTest::newRow("JPEG with its last scan 1000 times more")
            << repeated_scan_jpeg(progressive_jpeg(64, 64), 1000) << false;
        QTest::newRow("PNG running 4 MB past its last row") << png_past_last_row(16, 16, 4) << false;
        QTest::newRow("SVG") << heavy_svg() << false;
    }

    void style_file()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/select1.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(!bw_safe_image::load_file(path).isNull(), shown);
        QVERIFY(bw_safe_image::load_file(folder.path() + QStringLiteral("/missing.png")).isNull());
    }

    void file_size_from_header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << encoded("PNG") << QSize(30, 20);
        QTest::newRow("whole PNG of 400 megapixels") << large_real_png() << QSize();
        QTest::newRow("SVG") << heavy_svg() << QSize();
        QTest::newRow("not a picture") << QByteArray("plain words") << QSize();
        // Read without unpacking a byte of its text.
        QTest::newRow("PNG of 100 compressed text chunks of 8 MB") << png_of_text_chunks(100, 8) << QSize(1, 1);
        QTest::newRow("cursor holding a PNG of 20000 by 20000") << cursor_of(ico_of_png(large_real_png(), 0, 0))
                                                                << QSize();
        QTest::newRow("GIF of a 16000 by 16000 screen behind a frame of 16 by 11")
            << gif_on_screen(16000, 16000, 0, 0, 16, 11, 16 * 11) << QSize();
    }

    void file_size_from_header()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/background.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QSize read(-7, -7);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(bw_safe_image::file_size(path, read), size.isValid());
        QVERIFY2(clock.elapsed() < quick_ms, qPrintable(QString::number(clock.elapsed()) + " ms to read the size"));
        QCOMPARE(read, size.isValid() ? size : QSize(-7, -7));
        QVERIFY(!bw_safe_image::file_size(folder.path() + QStringLiteral("/missing.png"), read));
    }
};

QTEST_MAIN(tst_safe_image)
#include "tst_safe_image.moc"
