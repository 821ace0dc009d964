#include <QImage>
#include <QtTest>

#include "bomb_png.h"
#include "bw_safe_image.h"
#include "hostile_images.h"
#include "picture_bytes.h"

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

private slots:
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
        // The icon reader decodes a PNG it holds whole, whatever its size.
        QTest::newRow("icon holding a PNG") << ico_of_png(png_past_last_row(16, 16, 0), 16, 16) << QSize(16, 16)
                                            << false;
        QTest::newRow("icon holding a PNG of 400 megapixels") << ico_of_png(large_real_png(), 16, 16) << QSize()
                                                              << true;
        QTest::newRow("icon holding a PNG running 4 MB past its last row")
            << ico_of_png(png_past_last_row(16, 16, 4), 16, 16) << QSize() << true;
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
        QCOMPARE(bw_safe_image::file_size(path, read), size.isValid());
        QCOMPARE(read, size.isValid() ? size : QSize(-7, -7));
        QVERIFY(!bw_safe_image::file_size(folder.path() + QStringLiteral("/missing.png"), read));
    }
};

QTEST_MAIN(tst_safe_image)
#include "tst_safe_image.moc"
