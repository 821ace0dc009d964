/*
 * Checks picture objects from stored data to shown pixels: the three size modes, importing a file,
 * data that does not decode, scaling while a view is open, and the image element made from a
 * picture. Most tests build a shown fixture, act on the object or its edit item, then compare the
 * tagged data, both scenes' items and the recorded changes. File choices go through a
 * scripted_user installed in bw_ask_user for the length of the call and removed again, since it is
 * a local object. Files to import are written to one temporary folder shared by the tests.
 */
#include "bomb_png.h"
#include "hostile_images.h"
#include "bw_ask_user.h"
#include "bw_graphics_picture_item.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_picture_fetch.h"
#include "bw_time_scale.h"
#include "scripted_user.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The extra text comes last, and since the first match of a key wins it only adds keys that
// content_spec does not hold.
QString options_text(QString extra = {})
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec") + extra;
}

// Encodes one flat colour as PNG. A flat colour stays the same at any scale, so tests can check a
// pixel after scaling without allowing for blending.
QByteArray png_of(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The size mode is stored in the style tag. With no bytes the image tag is left out altogether,
// which is how the case of a picture without an image is made.
QString picture_text(int left, int top, int width, int height, int mode, QByteArray image = {})
{
    return QString("<otype>3</otype><position><left>%1</left><top>%2</top><width>%3</width><height>%4</height>"
                   "</position><style>%5</style>")
               .arg(left)
               .arg(top)
               .arg(width)
               .arg(height)
               .arg(mode)
           + (image.isEmpty() ? QString() : "<image>" + QString::fromLatin1(image.toBase64()) + "</image>");
}

// One picture object with its two scenes and a record of its changes. Member order matters:
// members are destroyed in reverse, so the spy and the object go before the scenes, and the spy
// needs the object to exist when it is built.
struct shown
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object;
    QSignalSpy changes;

    explicit shown(QString data, QString id = "bw_object-1", bool read_only = false)
        : object(nullptr, id, data, options_text(), &edit_scene, &preview_scene, read_only),
          changes(&object, &bw_object::add_to_change_queue)
    {
        // The spy already listens when the object is displayed, so a change recorded by displaying
        // counts too. Tests that expect no changes rely on this.
        object.display(animation_none, screen_normal);
    }
    // The casts are unchecked. They hold because picture_text always writes kind 3; another kind
    // in the data would make them invalid.
    bw_graphics_picture_item* edit() { return static_cast<bw_graphics_picture_item*>(object.edit_item()); }
    bw_graphics_picture_item* preview() { return static_cast<bw_graphics_picture_item*>(object.preview_item()); }
    // Lists changes as "key=value" in the order they came. The part of the key before the first
    // dot is cut off, so a key ending in ".position.width" under one leading part reads
    // "position.width". Image records are left out.
    QStringList records() const
    {
        QStringList seen;
        for (const QList<QVariant>& record : changes)
            if (record[0].toString().section('.', 1) != "image")
                seen.append(record[0].toString().section('.', 1) + "=" + record[1].toString());
        return seen;
    }
};

// QImage comparison also looks at the format, so both sides are brought to ARGB32 before they are
// compared.
QImage empty_picture()
{
    return QPixmap(bw_tag_record::program_folder() + "/resources/empty_picture.png").toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Takes the expected wording from the same specification the object reads, so rewording a warning
// there does not break the tests.
QString warning_text(QString key)
{
    return bw_tag_record(options_text()).get_tag("ob_graphic_picture." + key);
}
}

class tst_picture_item : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void size_modes_data();
    void size_modes();
    void import_fits_data();
    void import_fits();
    void import_refusals_data();
    void import_refusals();
    void chooser_offers_every_shown_format();
    void stored_image_fallbacks_data();
    void stored_image_fallbacks();
    void readouts_follow_the_mode();
    void scaled_on_the_view_fetch();
    void size_mode_menu_records();
    void preview_double_click_chooses_through_the_edit_item();
    void image_elements_data();
    void image_elements();
    void fragment_includes_a_covering_shape();
    void pictures_for_people();

private:
    // Deleted with its contents when the test object goes. Each test builds its own file names, so
    // files of different tests do not meet.
    QTemporaryDir folder;
};

void tst_picture_item::initTestCase()
{
    bw_time_scale::set_factor(0.01);
    QVERIFY(folder.isValid());
}

// The stored picture is 400 x 300. Mode 1 fits it into 200 x 200 by the smaller factor, 200 / 400
// = 0.5, giving 200 x 150; mode 2 fills 200 x 200 and gives up the proportions.
void tst_picture_item::size_modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown_size");
    QTest::newRow("own size ignores the stored size") << 0 << QSize(50, 50) << QSize(400, 300);
    QTest::newRow("resized keeps proportions") << 1 << QSize(200, 200) << QSize(200, 150);
    QTest::newRow("stretched fills the size") << 2 << QSize(200, 200) << QSize(200, 200);
}

void tst_picture_item::size_modes()
{
    QFETCH(int, mode);
    QFETCH(QSize, stored);
    QFETCH(QSize, shown_size);
    shown s(picture_text(0, 0, stored.width(), stored.height(), mode, png_of({400, 300}, Qt::darkCyan)));
    for (bw_graphics_picture_item* item : {s.edit(), s.preview()})
    {
        QCOMPARE(item->size_mode, mode);
        // Whatever is shown, the full picture must be kept beside it, because later resizing
        // starts from that and not from the scaled pixmap.
        QCOMPARE(item->unscaled.size(), QSize(400, 300));
        QCOMPARE(item->pixmap().size(), shown_size);
        QCOMPARE(QSize(item->width, item->height), shown_size);
    }
    QCOMPARE(s.edit()->size_mode_menu->currentIndex(), mode);
    QCOMPARE(s.edit()->size_mode_menu->count(), 3);
    // Building must not record anything, even in mode 0 where the stored 50 x 50 differs from the
    // 400 x 300 shown.
    QCOMPARE(s.changes.count(), 0);
    // Mode 0 takes no typed sizes.
    if (mode == 0)
    {
        s.object.set_common_value(cv_width, 120);
        QCOMPARE(s.changes.count(), 0);
        QCOMPARE(s.edit()->pixmap().size(), QSize(400, 300));
    }
}

// An imported picture has to fit 600 x 400. 599 x 401 is one row too high, so it is scaled by 400
// / 401: 599 becomes 597.5 and is cut to 597. A picture that had to be scaled ends in mode 1 and
// one that fits ends in mode 0, whatever the mode was before.
void tst_picture_item::import_fits_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("mode_before");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("1200 x 300 resized into 600 x 150") << QSize(1200, 300) << 0 << QSize(600, 150) << 1;
    QTest::newRow("600 x 400 kept, mode 2 becomes 0") << QSize(600, 400) << 2 << QSize(600, 400) << 0;
    QTest::newRow("599 x 401 truncated to 597 x 400") << QSize(599, 401) << 0 << QSize(597, 400) << 1;
    QTest::newRow("small picture in mode 1 goes to 0") << QSize(80, 60) << 1 << QSize(80, 60) << 0;
    QTest::newRow("large picture already resized") << QSize(800, 800) << 1 << QSize(400, 400) << 1;
}

// The chooser's filter lets the author pick every kind of file a picture
// object shows, icons too.
void tst_picture_item::chooser_offers_every_shown_format()
{
    shown s(picture_text(5, 5, 100, 100, 0, png_of({100, 100}, Qt::red)));
    scripted_user user;
    bw_ask_user::install(&user);
    // No file is set on the scripted user, so this only opens the question; what is tested is the
    // filter text it was given.
    s.edit()->select_button->click();
    bw_ask_user::install(nullptr);
    QCOMPARE(user.asked, 1);
    for (const char* suffix : {"png", "jpg", "jpeg", "gif", "bmp", "ico"})
        QVERIFY2(user.filter.contains(QStringLiteral("*.") + QLatin1String(suffix)), qPrintable(user.filter));
}

void tst_picture_item::import_fits()
{
    QFETCH(QSize, picture);
    QFETCH(int, mode_before);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    const QString path = folder.filePath(QString("fit_%1x%2.png").arg(picture.width()).arg(picture.height()));
    const QByteArray bytes = png_of(picture, Qt::darkGreen);
    {
        // The block closes the file, which puts all its bytes on disk before the import reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    shown s(picture_text(5, 5, 100, 100, mode_before, png_of({100, 100}, Qt::red)));
    s.changes.clear();
    scripted_user user;
    user.file = path;
    bw_ask_user::install(&user);
    QSignalSpy import_folder(&s.object, &bw_object::set_last_import_directory);
    s.edit()->select_button->click();
    bw_ask_user::install(nullptr);
    QCOMPARE(user.warnings, QStringList());
    QCOMPARE(import_folder.count(), 1);
    // What is announced is the folder of the chosen file, not the path of the file itself.
    QCOMPARE(import_folder[0][0].toString(), folder.path());
    // The file's bytes are stored unchanged, even when the picture is shown smaller: the 1200 x
    // 300 file stays whole in the data while 600 x 150 is displayed.
    QCOMPARE(s.object.data.get_tag("image"), QString::fromLatin1(bytes.toBase64()));
    QCOMPARE(s.object.data.get_tag_int("style"), mode);
    QCOMPARE(s.object.data.get_tag_int("position.width"), size.width());
    QCOMPARE(s.object.data.get_tag_int("position.height"), size.height());
    for (bw_graphics_picture_item* item : {s.edit(), s.preview()})
    {
        QCOMPARE(item->size_mode, mode);
        QCOMPARE(item->unscaled.size(), picture);
        QCOMPARE(QSize(item->width, item->height), size);
        QCOMPARE(item->pixmap().size(), size);
    }
    QCOMPARE(s.edit()->size_mode_menu->currentIndex(), mode);
    QVERIFY(!s.edit()->updating);
    // The same file again records nothing new for the image.
    const int before = s.changes.count();
    // The count covers every record, so a repeated import must leave the style and the size
    // unrecorded as well as the image.
    bw_ask_user::install(&user);
    s.edit()->select_image();
    bw_ask_user::install(nullptr);
    QCOMPARE(s.changes.count(), before);
}

// A positive number is the length the file is padded to; a negative one picks a special case: -1
// plain text, -2 the bomb_png picture, -3 no file on disk, -4 no choice made. An empty warning
// means that none may appear. The size limit is inclusive: 500000 bytes pass and one more does
// not.
void tst_picture_item::import_refusals_data()
{
    QTest::addColumn<int>("padded_to");
    QTest::addColumn<QString>("warning");
    QTest::newRow("500000 bytes taken") << 500000 << "";
    QTest::newRow("500001 bytes refused") << 500001 << "file_too_large";
    QTest::newRow("not a picture") << -1 << "cannot_open_image";
    QTest::newRow("header claiming 400 megapixels") << -2 << "cannot_open_image";
    QTest::newRow("missing file") << -3 << "";
    QTest::newRow("cancelled") << -4 << "";
}

void tst_picture_item::import_refusals()
{
    QFETCH(int, padded_to);
    QFETCH(QString, warning);
    QByteArray bytes = png_of({40, 30}, Qt::blue);
    // A PNG ends at its own end chunk, so zero bytes after it change the length of the file but
    // not the picture. The accepted row therefore still decodes to 40 x 30.
    if (padded_to > 0)
        bytes += QByteArray(padded_to - bytes.size(), '\0');
    if (padded_to == -1)
        bytes = "plain text, not a picture";
    if (padded_to == -2)
        bytes = bomb_png();
    const QString path = folder.filePath(QString("refusal_%1.png").arg(padded_to));
    if (padded_to != -3)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QByteArray old_image = png_of({100, 100}, Qt::red);
    shown s(picture_text(5, 5, 100, 100, 0, old_image));
    scripted_user user;
    // An empty file name stands for a cancelled chooser. The missing file case does return a path,
    // but nothing was written there.
    user.file = padded_to == -4 ? QString() : path;
    bw_ask_user::install(&user);
    s.edit()->select_image();
    bw_ask_user::install(nullptr);
    // The user is asked once in every row, the cancelled one too; a refusal must not open the
    // chooser again.
    QCOMPARE(user.asked, 1);
    QCOMPARE(user.warnings, warning.isEmpty() ? QStringList() : QStringList{warning_text(warning)});
    QVERIFY(!s.edit()->updating);
    // Only the row at the limit is taken. All other rows go on to the checks that nothing changed.
    if (padded_to == 500000)
    {
        QCOMPARE(s.object.data.get_tag("image"), QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(s.edit()->unscaled.size(), QSize(40, 30));
        return;
    }
    // Collecting the keys instead of counting lets a failure name the tag that was wrongly
    // changed.
    QStringList keys;
    for (const QList<QVariant>& record : s.changes)
        keys.append(record[0].toString().section('.', 1));
    QCOMPARE(keys, QStringList());
    QCOMPARE(s.object.data.get_tag("image"), QString::fromLatin1(old_image.toBase64()));
    QCOMPARE(s.edit()->unscaled.size(), QSize(100, 100));
}

// The rows cover an absent image, data that is no picture, and pictures whose headers or contents
// ask for far more work than their size suggests. All of them must end the same way.
void tst_picture_item::stored_image_fallbacks_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("no image") << QString();
    QTest::newRow("not a picture") << QString("bm90IGEgcGljdHVyZQ==");
    QTest::newRow("header claiming 400 megapixels") << QString::fromLatin1(bomb_png().toBase64());
    QTest::newRow("JPEG with its last scan 1000 times more")
        << QString::fromLatin1(repeated_scan_jpeg(progressive_jpeg(64, 64), 1000).toBase64());
    QTest::newRow("PNG running 4 MB past its last row") << QString::fromLatin1(png_past_last_row(16, 16, 4).toBase64());
}

// What does not decode shows the empty picture at its own size.
void tst_picture_item::stored_image_fallbacks()
{
    QFETCH(QString, image);
    shown s(picture_text(0, 0, 300, 200, 1) + (image.isEmpty() ? QString() : "<image>" + image + "</image>"));
    const QImage empty = empty_picture();
    for (bw_graphics_picture_item* item : {s.edit(), s.preview()})
    {
        // The data says mode 1 and 300 x 200, yet the items must switch to mode 0, so the empty
        // picture is not stretched to the stored size.
        QCOMPARE(item->size_mode, 0);
        QCOMPARE(item->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), empty);
        QCOMPARE(QSize(item->width, item->height), empty.size());
        QVERIFY(!item->updating);
    }
    // A good image later shows in the stored size mode's road again.
    s.preview()->apply_image(QString::fromLatin1(png_of({60, 40}, Qt::yellow).toBase64()));
    // Fitted into the stored 300 x 200 this picture would grow by 5 to 300 x 200; the size
    // expected here is its own, 60 x 40.
    QCOMPARE(s.preview()->pixmap().size(), QSize(60, 40));
}

// After the build, a picture shown in a view is scaled smoothly on that
// view's fetch: meanwhile it shows quickly scaled at the size it will have;
// the newest size asked wins; an item deleted or a view closed meanwhile
// drops it. The size is known before the scaling is made.
void tst_picture_item::scaled_on_the_view_fetch()
{
    // Counts the comparisons: 5 source sizes, 7 target sizes and 2 aspect modes make 70. The
    // number is printed, not asserted.
    int checked = 0;
    for (const QSize from : {QSize(3000, 2000), QSize(301, 199), QSize(7, 1000), QSize(1, 1), QSize(333, 777)})
    {
        QPixmap picture(from);
        picture.fill(Qt::red);
        for (const QSize to : {QSize(100, 100), QSize(99, 66), QSize(1, 1), QSize(1000, 3), QSize(3001, 2001),
                               QSize(450, 300), QSize(333, 777)})
            for (const Qt::AspectRatioMode mode : {Qt::KeepAspectRatio, Qt::IgnoreAspectRatio})
            {
                // The size worked out in advance must equal what Qt really produces, rounding and
                // one pixel sides included. Otherwise the item would change size when the smooth
                // picture replaces the quick one.
                QCOMPARE(bw_picture_fetch::scaled_size(from, to, mode),
                         picture.scaled(to, mode, Qt::SmoothTransformation).size());
                ++checked;
            }
    }
    std::printf("sizes checked: %d\n", checked);

    // Lines a pixel apart: a quick scaling and a smooth one differ.
    QImage lines(1200, 800, QImage::Format_RGB32);
    // Neighbouring pixels alternate between white and dark blue. Smooth scaling mixes them while
    // quick scaling picks single ones, so comparing the images tells which was used.
    for (int y = 0; y < lines.height(); ++y)
        for (int x = 0; x < lines.width(); ++x)
            lines.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    lines.save(&buffer, "PNG");

    shown s(picture_text(0, 0, 300, 200, 2, bytes));
    // Held by pointers so that the object and, further down, the views can be destroyed in the
    // middle of a scaling.
    auto gone = std::make_unique<shown>(picture_text(0, 0, 300, 200, 2, bytes), "bw_object-2");
    auto host = std::make_unique<QWidget>();
    auto* fetch = new bw_picture_fetch(host.get(), QString(), QString());
    fetch->setObjectName(QLatin1String(bw_picture_fetch::screen_fetch_name));
    // The views are children of host, so resetting host closes them all. They are added only now,
    // after the objects were built and displayed without a view.
    for (QGraphicsScene* scene : {&s.edit_scene, &s.preview_scene, &gone->edit_scene})
        new QGraphicsView(scene, host.get());
    bw_graphics_picture_item* edit = s.edit();
    const auto smooth = [edit](const QSize& size) {
        return edit->unscaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
    };
    // Built before there was a view, so the picture must already be the smooth one, with no
    // waiting.
    QCOMPARE(edit->pixmap().toImage(), smooth(QSize(300, 200)));

    // Two sizes are asked for without letting the event loop run between them. Only the second may
    // end up on screen. In mode 2 the height stays at 200.
    edit->set_width(150);
    edit->set_width(90);
    QCOMPARE(edit->pixmap().size(), QSize(90, 200));
    // The size is right at once but the pixels are still the quick ones; the next line waits for
    // them to be replaced.
    QVERIFY(edit->pixmap().toImage() != smooth(QSize(90, 200)));
    QTRY_COMPARE(edit->pixmap().toImage(), smooth(QSize(90, 200)));
    // Leaves time for a late result for width 150 to arrive; if it were applied, the comparison
    // after the wait would fail.
    QTest::qWait(100);
    QCOMPARE(edit->pixmap().toImage(), smooth(QSize(90, 200)));
    QCOMPARE(edit->get_width(), 90);

    // Deleted while its scaling is on its way.
    gone->edit()->set_width(70);
    // The object goes while its scaling may still be running. The wait that follows runs the event
    // loop, so a result delivered to the deleted item would do its harm inside this test.
    gone.reset();
    QTest::qWait(100);

    // The view closed while it is on its way: the quick one stays.
    edit->set_width(60);
    // Copied before the event loop runs again, so this is still the quick version. After the views
    // are gone it must stay exactly as it is.
    const QImage quick = edit->pixmap().toImage();
    QCOMPARE(quick.size(), QSize(60, 200));
    host.reset();
    QTest::qWait(100);
    QCOMPARE(edit->pixmap().toImage(), quick);
    // With no view, scaled at once.
    edit->set_width(50);
    // Compared without waiting: with no view left the smooth scaling has to be finished when
    // set_width returns.
    QCOMPARE(edit->pixmap().toImage(), smooth(QSize(50, 200)));
}

void tst_picture_item::readouts_follow_the_mode()
{
    shown s(picture_text(0, 0, 200, 150, 0, png_of({200, 150}, Qt::gray)));
    bw_graphics_picture_item* edit = s.edit();
    // In mode 0 the picture decides its own size, so the width and height readouts are disabled;
    // modes that use the stored size enable them.
    QVERIFY(edit->width_readout->disabled);
    QVERIFY(edit->height_readout->disabled);
    // A change applied from outside must update mode, readouts and menu without being recorded as
    // a new change, or it would be reported a second time.
    s.object.apply_change("style", "1", false);
    QCOMPARE(edit->size_mode, 1);
    QVERIFY(!edit->width_readout->disabled);
    QVERIFY(!edit->height_readout->disabled);
    QCOMPARE(edit->size_mode_menu->currentIndex(), 1);
    QCOMPARE(s.changes.count(), 0);
    // Mode 1: width 200 to 100 records the height first.
    s.object.set_common_value(cv_width, 100);
    // The height follows the proportions: 150 * 100 / 200 = 75. It is recorded before the width
    // that caused it, and this order is part of what is checked.
    QCOMPARE(s.records(), (QStringList{"position.height=75", "position.width=100"}));
    QVERIFY(s.object.animation_group);
    // Jumps to the end of the animation instead of waiting for it, so the final size can be read
    // at once. The check before it keeps a missing group from being dereferenced.
    s.object.animation_group->setCurrentTime(s.object.animation_group->totalDuration());
    QCOMPARE(edit->pixmap().size(), QSize(100, 75));
    // And back to 300: the sides come one at a time, and neither holds the
    // other at the size it shrank to.
    s.object.set_common_value(cv_width, 300);
    // The first two records are from the previous change and are skipped. The new height is 150 *
    // 300 / 200 = 225.
    QCOMPARE(s.records().mid(2), (QStringList{"position.height=225", "position.width=300"}));
    s.object.animation_group->setCurrentTime(s.object.animation_group->totalDuration());
    QCOMPARE(edit->pixmap().size(), QSize(300, 225));
    QCOMPARE(QSize(edit->get_width(), edit->get_height()), QSize(300, 225));
}

void tst_picture_item::size_mode_menu_records()
{
    shown s(picture_text(0, 0, 100, 100, 0, png_of({300, 100}, Qt::gray)));
    QCOMPARE(s.edit()->pixmap().size(), QSize(300, 100));
    // The menu index is the mode number. Setting it by code takes the same road as a choice by the
    // user: it is recorded, and both items follow.
    s.edit()->size_mode_menu->setCurrentIndex(2);
    QCOMPARE(s.object.data.get_tag_int("style"), 2);
    QCOMPARE(s.records().first(), QString("style=2"));
    QCOMPARE(s.preview()->size_mode, 2);
    QCOMPARE(s.edit()->size_mode, 2);
    // Back to own size: the stored size follows the picture.
    s.edit()->size_mode_menu->setCurrentIndex(0);
    // The data began with 100 x 100 while 300 x 100 was shown. Returning to mode 0 must write the
    // picture's real size into the data.
    QCOMPARE(s.object.data.get_tag_int("position.width"), 300);
    QCOMPARE(s.object.data.get_tag_int("position.height"), 100);
}

void tst_picture_item::preview_double_click_chooses_through_the_edit_item()
{
    const QString path = folder.filePath("double_click.png");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png_of({70, 50}, Qt::magenta));
    }
    shown s(picture_text(10, 10, 100, 100, 0, png_of({100, 100}, Qt::red)));
    scripted_user user;
    user.file = path;
    bw_ask_user::install(&user);
    // The event is sent straight to the scene, with no view. The scene finds the item from the
    // scene position, and (20, 20) is inside the picture, which starts at (10, 10) and is 100 x
    // 100.
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
    event.setScenePos({20, 20});
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    QApplication::sendEvent(&s.preview_scene, &event);
    bw_ask_user::install(nullptr);
    QCOMPARE(user.asked, 1);
    // The click was on the preview, yet the edit item, the preview item and the data must all hold
    // the new picture, and the chooser may have opened only once.
    QCOMPARE(s.edit()->unscaled.size(), QSize(70, 50));
    QCOMPARE(s.preview()->unscaled.size(), QSize(70, 50));
    QCOMPARE(s.object.data.get_tag_int("position.width"), 70);
}

// A picture in mode 0 gives no element at all. In the other modes a rendered picture is made,
// since the shown size can differ from the stored image.
void tst_picture_item::image_elements_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("element");
    QTest::newRow("own size gives nothing") << 0 << false;
    QTest::newRow("resized") << 1 << true;
    QTest::newRow("stretched") << 2 << true;
}

void tst_picture_item::image_elements()
{
    QFETCH(int, mode);
    QFETCH(bool, element);
    shown s(picture_text(0, 0, 120, 60, mode, png_of({240, 120}, Qt::darkRed)), "bw_object-12ab-34cd");
    const QString text = s.object.picture_image_element();
    QCOMPARE(!text.isEmpty(), element);
    if (!element)
        return;
    // The tag name is made from the object's id: "bw_object-12ab-34cd" becomes "bw12ab34cd",
    // without the middle word and the dashes. The result begins with a letter, and the same rule
    // turns "bw_object-1" into "bw1" in the next test.
    const QString png = bw_tag_record(text).get_tag("bw12ab34cd_pic_image");
    QVERIFY(text.startsWith("<bw12ab34cd_pic_image>"));
    QVERIFY(text.endsWith("</bw12ab34cd_pic_image>"));
    QImage rendered;
    QVERIFY(rendered.loadFromData(QByteArray::fromBase64(png.toLatin1()), "PNG"));
    // The element holds the picture as displayed, 120 x 60, and not the stored 240 x 120.
    QCOMPARE(rendered.size(), QSize(120, 60));
    QCOMPARE(rendered.pixelColor(60, 30), QColor(Qt::darkRed));
}

void tst_picture_item::fragment_includes_a_covering_shape()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object picture(nullptr, "bw_object-1", picture_text(0, 0, 100, 100, 2, png_of({50, 50}, Qt::white)),
                      options_text(), &edit_scene, &preview_scene, false);
    picture.display(animation_none, screen_normal);
    bw_object shape(nullptr, "bw_object-2",
                    "<otype>2</otype><layer>5</layer><position><left>50</left><top>0</top><width>80</width>"
                    "<height>40</height></position>",
                    options_text(), &edit_scene, &preview_scene, false);
    // The styles are set before display, and the blue fill is what tells the shape from the white
    // picture below it.
    shape.set_styles("", "<shape_styles><ss0><name>P</name><line_colour>000000</line_colour>"
                         "<line_width>1</line_width><fill_colour>0000ff</fill_colour></ss0></shape_styles>");
    shape.display(animation_none, screen_normal);
    const QString text = picture.picture_image_element();
    QImage rendered;
    QVERIFY(rendered.loadFromData(QByteArray::fromBase64(bw_tag_record(text).get_tag("bw1_pic_image").toLatin1())));
    // The shape spans 50 to 130 across and so sticks out 30 beyond the picture, but the result
    // keeps the picture's own 100 x 100.
    QCOMPARE(rendered.size(), QSize(100, 100));
    // (75, 20) lies under the shape and must be blue; (20, 70) lies outside it and must still be
    // the white picture.
    QCOMPARE(rendered.pixelColor(75, 20), QColor(Qt::blue));
    QCOMPARE(rendered.pixelColor(20, 70), QColor(Qt::white));
}

// Pictures in their three size modes, in both scenes.
void tst_picture_item::pictures_for_people()
{
    const QString options = options_text("<show_advanced_controls>1</show_advanced_controls>");
    QGraphicsScene edit_scene(0, 0, 1500, 560);
    QGraphicsScene preview_scene(0, 0, 1500, 560);
    QImage source(320, 200, QImage::Format_ARGB32);
    {
        // The block ends the painter before the image is saved. The gradient covers every pixel,
        // so the image needs no fill first. The circle makes distortion visible: it turns into an
        // oval when the picture is stretched.
        QPainter painter(&source);
        QLinearGradient gradient(0, 0, 320, 200);
        gradient.setColorAt(0, QColor("#1f4e79"));
        gradient.setColorAt(1, QColor("#f4b942"));
        painter.fillRect(source.rect(), gradient);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(160, 100), 60, 60);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    QList<bw_object*> objects;
    // The 320 x 200 source meets a stored size of 260 x 300 in each mode: own size keeps 320 x
    // 200, resizing is limited by the width at 260 / 320, and stretching fills 260 x 300. The
    // objects stand 480 apart.
    for (int mode = 0; mode < 3; ++mode)
    {
        auto* object = new bw_object(nullptr, "bw_object-" + QString::number(mode + 1),
                                     picture_text(60 + mode * 480, 60, 260, 300, mode, bytes), options, &edit_scene,
                                     &preview_scene, false);
        object->display(animation_none, screen_normal);
        object->edit_item()->set_selected(true, true);
        objects.append(object);
    }
    const QString shots = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(shots));
    for (auto [scene, name] : {std::pair<QGraphicsScene*, QString>{&edit_scene, "pictures_edit_scene.png"},
                               std::pair<QGraphicsScene*, QString>{&preview_scene, "pictures_preview_scene.png"}})
    {
        QImage picture(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        scene->render(&painter);
        painter.end();
        QVERIFY(picture.save(shots + "/" + name));
    }
    for (bw_object* object : objects)
        object->take_down(false);
    // Taking down may finish only after events have been handled, so the test polls until the edit
    // scene is empty; the scenes are locals and end right after this.
    QTRY_VERIFY(edit_scene.items().isEmpty());
}

QTEST_MAIN(tst_picture_item)
#include "tst_picture_item.moc"
