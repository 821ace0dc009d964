/*
 * Checks how picture files become the text stored for an account's logo and icon, and how a stored
 * logo is read back. Most logo rows make a picture in memory with encoded(), pass it through
 * logo_element(), and decode the result again to compare size, bytes and colours. Other rows feed
 * in text, drawings and pictures with huge claimed dimensions, which must give an empty element or
 * a null image. The file names are only passed along as strings; the tests create no files.
 */
#include "../../bw4classes/bw_items/bomb_png.h"
#include "../../bw4classes/bw_items/hostile_images.h"
#include "bw_account_picture.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// Returns a blue picture with a yellow top left corner, a quarter of the width by a quarter of the
// height, as the bytes of a file in the given format.
QByteArray encoded(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    // A mark in one corner shows that scaling kept the picture, not just its size.
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x)
            image.setPixelColor(x, y, QColor(250, 250, 0));
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the finished file once save()
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF: Qt reads GIF but cannot write it.
QByteArray tiny_gif()
{
    // The literal is split before "D" because D is a hexadecimal digit: joined together, the
    // compiler would read it as part of the \x02 escape.
    static const char bytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
                                "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;";
    // The bytes contain zeros, so the length must be given; one is taken off for the terminating
    // zero of the literal.
    return QByteArray(bytes, sizeof(bytes) - 1);
}

// Well formed and only 40 x 20, so neither its syntax nor its size can be the reason for a
// refusal.
QByteArray small_svg()
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                      "<script>alert(1)</script><rect width=\"40\" height=\"20\" fill=\"red\"/></svg>");
}

// Returns the text between the quotes of the first attribute with this name, or an empty string if
// there is none. The name goes into the pattern unescaped, so it must hold no special characters.
QString element_part(const QString& element, const QString& name)
{
    const QRegularExpression pattern(name + QStringLiteral("=\"([^\"]*)\""));
    return pattern.match(element).captured(1);
}
} // namespace

class tst_account_picture : public QObject
{
    Q_OBJECT

private slots:
    void logo_element_data();
    void logo_element();
    void logo_element_form();
    void text_never_kept();
    void svg_never_kept();
    void logo_read_back_data();
    void logo_read_back();
    void fav_icon_data();
    void fav_icon();
};

void tst_account_picture::logo_element_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bytes_kept");

    // Logos are fitted into 200 x 90 with their proportions kept. For 400 x 100 the width decides:
    // 200 / 400 = 0.5, which gives 200 x 50.
    QTest::newRow("wide png scaled to the width") << encoded(400, 100, "PNG") << "/tmp/wide.png" << true << "png"
                                                  << 200 << 50 << false;
    // Fitting 600 x 300 to the width would give 200 x 100, which is too high, so the height
    // decides: 90 / 300 = 0.3 gives 180 x 90.
    QTest::newRow("large jpeg scaled to the height, stored as png")
        << encoded(600, 300, "JPG") << "/tmp/large.jpg" << true << "png" << 180 << 90 << false;
    // 90 / 400 = 0.225, and 100 x 0.225 = 22.5 is expected as 22.
    QTest::newRow("tall picture scaled to the height") << encoded(100, 400, "PNG") << "/tmp/tall.png" << true
                                                       << "png" << 22 << 90 << false;
    // Both limits are inclusive: a picture of exactly 200 x 90 keeps its bytes.
    QTest::newRow("exactly the limit kept") << encoded(200, 90, "PNG") << "/tmp/edge.png" << true << "png" << 200
                                            << 90 << true;
    QTest::newRow("small jpeg kept with jpg") << encoded(120, 60, "JPG") << "/tmp/small.jpg" << true << "jpg" << 120
                                              << 60 << true;
    QTest::newRow("small jpeg kept with jpeg") << encoded(120, 60, "JPG") << "/tmp/small.jpeg" << true << "jpeg"
                                               << 120 << 60 << true;
    QTest::newRow("suffix case as written") << encoded(50, 50, "PNG") << "/tmp/LOGO.PNG" << true << "PNG" << 50
                                            << 50 << true;
    QTest::newRow("small gif kept") << tiny_gif() << "/tmp/dot.gif" << true << "gif" << 1 << 1 << true;
    // Bytes are kept only if content and suffix agree. Otherwise even a small picture is written
    // again as PNG, so the stored name matches what is inside.
    QTest::newRow("png bytes under a jpg suffix re-encoded")
        << encoded(40, 40, "PNG") << "/tmp/wrong.jpg" << true << "png" << 40 << 40 << false;
    QTest::newRow("jpeg bytes under a png suffix re-encoded")
        << encoded(40, 40, "JPG") << "/tmp/wrong.png" << true << "png" << 40 << 40 << false;
    // The quotes in this suffix would end the src attribute and begin another one if the suffix
    // were copied into the element.
    QTest::newRow("hostile suffix re-encoded") << encoded(40, 40, "PNG")
                                               << "/tmp/a.png\" onerror=\"alert(1)" << true << "png" << 40 << 40
                                               << false;
    QTest::newRow("no suffix re-encoded") << encoded(40, 40, "PNG") << "/tmp/logo" << true << "png" << 40 << 40
                                          << false;
    QTest::newRow("bmp re-encoded") << encoded(30, 20, "BMP") << "/tmp/logo.bmp" << true << "png" << 30 << 20
                                    << false;
    // With stored false the test stops after checking that the element is empty, so the remaining
    // columns are only fillers.
    QTest::newRow("no picture") << QByteArray("just some text, not a picture") << "/tmp/text.png" << false << ""
                                << 0 << 0 << false;
    QTest::newRow("empty file") << QByteArray() << "/tmp/empty.png" << false << "" << 0 << 0 << false;
    QTest::newRow("header claiming a huge picture") << bomb_png() << "/tmp/bomb.png" << false << "" << 0 << 0
                                                    << false;
    // The reader reports the frame's size; the decoder fills the screen.
    QTest::newRow("GIF of a 16000 by 16000 screen behind a small frame")
        << gif_on_screen(16000, 16000, 0, 0, 16, 11, 16 * 11) << "/tmp/canvas.gif" << false << "" << 0 << 0 << false;
}

void tst_account_picture::logo_element()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(bool, stored);
    QFETCH(QString, ext);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, bytes_kept);

    const QString element = bw_account_picture::logo_element(bytes, file_name);
    if (!stored)
    {
        QVERIFY(element.isEmpty());
        return;
    }
    QCOMPARE(element_part(element, QStringLiteral("src")), QStringLiteral("bw_account_logo.") + ext);
    QCOMPARE(element_part(element, QStringLiteral("width")), QString::number(width));
    QCOMPARE(element_part(element, QStringLiteral("height")), QString::number(height));

    // Decodes the stored element rather than the input, so the size and colour checks below apply
    // to what was really stored.
    const QByteArray back = bw_account_picture::logo_bytes(element);
    QImage image;
    QVERIFY(image.loadFromData(back));
    QCOMPARE(image.size(), QSize(width, height));
    // A PNG written again may come out byte for byte the same: what matters
    // for a re-encoded picture is that it is a PNG and the name is ours.
    if (bytes_kept)
        QCOMPARE(back, bytes);
    else
        QVERIFY(back.startsWith("\x89PNG"));
    QVERIFY(!element.contains(QStringLiteral("onerror")));
    // The 1 x 1 GIF has no marked corner, so the colour checks leave it out.
    if (width > 4 && height > 4)
    {
        // The marked corner stays yellow, the rest blue.
        QVERIFY(image.pixelColor(0, 0).blue() < 100);
        // The drawn blue values are 0 in the corner and 200 elsewhere. The bounds of 100 and 150
        // leave room for JPEG loss and for blending while scaling.
        QVERIFY(image.pixelColor(width - 1, height - 1).blue() > 150);
    }
}

void tst_account_picture::logo_element_form()
{
    const QString element = bw_account_picture::logo_element(encoded(400, 100, "PNG"), QStringLiteral("/tmp/w.png"));
    // Fixes the exact text of the element, including the order of the attributes. A change to this
    // form must also suit the code that reads stored logos.
    const QString head =
        QStringLiteral("<lhtml><img src=\"bw_account_logo.png\" width=\"200\" height=\"50\" border=\"0\"></lhtml>"
                       "<flogo_data>");
    QVERIFY2(element.startsWith(head), qPrintable(element.left(120)));
    QVERIFY(element.endsWith(QStringLiteral("</flogo_data>")));
    // 13 is the length of "</flogo_data>", so what remains between head and end tag is the base64
    // text alone.
    const QString base64 = element.mid(head.size(), element.size() - head.size() - 13);
    // The plus sign demands at least one character, and the set allows no spaces or line breaks
    // inside the data.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/=]+$")).match(base64).hasMatch());
}

void tst_account_picture::text_never_kept()
{
    // A logo larger than shown is written again: without the text of the
    // file, which is never unpacked.
    const QString element =
        bw_account_picture::logo_element(png_with_text_chunks(encoded(400, 100, "PNG"), 4), QStringLiteral("/tmp/t.png"));
    const QByteArray back = bw_account_picture::logo_bytes(element);
    QVERIFY(back.startsWith("\x89PNG"));
    // PNG stores the keyword of a text chunk uncompressed, so a search of the raw bytes would find
    // it even where the text itself is compressed.
    QVERIFY(!back.contains("Comment"));
    QImage image;
    QVERIFY(image.loadFromData(back));
    QCOMPARE(image.size(), QSize(200, 50));
}

void tst_account_picture::svg_never_kept()
{
    // A drawing format is never drawn, so neither its cost nor its script
    // reaches the stored element: the logo is refused as no picture.
    const QString element = bw_account_picture::logo_element(small_svg(), QStringLiteral("/tmp/logo.svg"));
    QVERIFY(element.isEmpty());
    // Reading is checked separately, since a stored value need not come from logo_element(): SVG
    // bytes already inside an element must give a null image too.
    QVERIFY(bw_account_picture::logo_image(QStringLiteral("<flogo_data>") + QString::fromLatin1(small_svg().toBase64())
                                           + QStringLiteral("</flogo_data>"))
                .isNull());
}

void tst_account_picture::logo_read_back_data()
{
    QTest::addColumn<QString>("logo_data");
    QTest::addColumn<QSize>("size");

    QTest::newRow("stored element") << bw_account_picture::logo_element(encoded(60, 30, "PNG"), "/tmp/a.png")
                                    << QSize(60, 30);
    // A default QSize is -1 x -1 and so not valid, which is how a row says that no image is
    // expected.
    QTest::newRow("empty value") << QString() << QSize();
    QTest::newRow("element without picture bytes") << "<lhtml><img></lhtml><flogo_data></flogo_data>" << QSize();
    QTest::newRow("bytes that are no picture") << "<flogo_data>" + QString::fromLatin1(QByteArray("xyz").toBase64())
                                                      + "</flogo_data>"
                                               << QSize();
    QTest::newRow("header claiming a huge picture")
        << "<flogo_data>" + QString::fromLatin1(bomb_png().toBase64()) + "</flogo_data>" << QSize();
    QTest::newRow("GIF of a 16000 by 16000 screen behind a small frame")
        << "<flogo_data>" + QString::fromLatin1(gif_on_screen(16000, 16000, 0, 0, 16, 11, 16 * 11).toBase64())
               + "</flogo_data>"
        << QSize();
    // A server may store any logo: it is shown no larger than the editor's own.
    QTest::newRow("logo larger than shown") << "<flogo_data>" + QString::fromLatin1(encoded(800, 200, "PNG").toBase64())
                                                   + "</flogo_data>"
                                            << QSize(200, 50);
}

void tst_account_picture::logo_read_back()
{
    QFETCH(QString, logo_data);
    QFETCH(QSize, size);
    const QImage image = bw_account_picture::logo_image(logo_data);
    // Null image and invalid size must go together. The 800 x 200 row has a valid size and is
    // expected at 200 x 50, because reading applies the same limits as storing.
    QCOMPARE(image.isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(image.size(), size);
}

void tst_account_picture::fav_icon_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("name");

    // The length is given because the data begins with a zero byte: four header bytes and "icon"
    // make 8.
    QTest::newRow("icon file") << QByteArray("\x00\x00\x01\x00icon", 8) << "/home/u/Desktop/site.ico"
                               << "site.ico";
    // The part between the first and the last dot is dropped, so "site.v2.ico" becomes "site.ico".
    QTest::newRow("base name stops at the first dot") << QByteArray("abc") << "/tmp/site.v2.ico" << "site.ico";
    QTest::newRow("any content is taken") << QByteArray("not an icon at all") << "/tmp/x.ico" << "x.ico";
    // Without bytes the name stays empty too, although the path has a usable one.
    QTest::newRow("empty file changes nothing") << QByteArray() << "/tmp/empty.ico" << "";
}

void tst_account_picture::fav_icon()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file_name);
    QFETCH(QString, name);

    const bw_account_picture::fav_icon icon = bw_account_picture::fav_icon_of(bytes, file_name);
    QCOMPARE(icon.name, name);
    // The icon data is base64 text, and decoding it must give back the file's bytes unaltered,
    // whatever they contain.
    QCOMPARE(QByteArray::fromBase64(icon.data.toLatin1()), bytes);
    QCOMPARE(icon.data.isEmpty(), bytes.isEmpty());

    const bw_account_picture::fav_icon removed = bw_account_picture::no_fav_icon();
    QVERIFY(removed.name.isEmpty());
    QVERIFY(removed.data.isEmpty());
}

// QImage works without a GUI application, unlike QPixmap, so these tests need no display.
QTEST_GUILESS_MAIN(tst_account_picture)
#include "tst_account_picture.moc"
