#include <QImage>
#include <QtTest>

#include "bomb_png.h"
#include "bw_safe_image.h"
#include "picture_bytes.h"

// Which image bytes are drawn: raster pictures within the pixel bound, never
// a drawing format, whatever a file or a server says it is.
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
