/*
 * Drives the select button and true/false items of bw_object through Qt Test and compares their
 * pictures, menus, stored tags and change records with expected values. The helpers write coloured
 * PNG files and the matching style text into a temporary folder, and a fixture builds one object
 * in an edit and a preview scene from them. Tests then act on the edit item's menus and boxes, or
 * send mouse and hover events to the preview scene, and read the result back from both items.
 * Later tests put several objects in a shown view to check dragging links, stacking and drawing. A
 * final test saves both scenes as image files for people to look at.
 */
#include "bomb_png.h"
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"
#include "scripted_user.h"

#include <QApplication>
#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The specification is read afresh from the program's folder at each call, and the extra tags are
// put after its content_spec text. A test that needs another option passes it here as a complete
// tag, such as "<show_text_links>1</show_text_links>".
QString options_text(QString extra = {})
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec") + extra;
}

// Picture n of style s, coloured so a test can tell which one is shown.
QColor colour_of(int style, int n)
{
    // Style 2, picture 7 gives hue (140 + 280) % 360 = 60 and value 100 + 105 = 205. The value
    // differs for each n and the hue for each of the styles 0 to 2, so no two pictures share a
    // colour. Going through rgb() turns the HSV colour into an RGB one; QColor's comparison also
    // looks at the colour model, and colours read back from an image are RGB.
    return QColor(QColor::fromHsv((style * 70 + n * 40) % 360, 200, 100 + n * 15).rgb());
}

// The PNG is encoded in memory, so the same bytes can go into a file, be turned into base64 for an
// image tag, or be altered first. ARGB32 keeps the colour's alpha, which the see-through pictures
// of the last test need.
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

// An existing file of that name is replaced. QVERIFY returns from this function alone: a file that
// cannot be opened marks the test as failed, but the caller runs on.
void write_file(QString path, QByteArray bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Button styles 0 to count - 1 in a folder, each with its three select and
// seven true/false pictures.
QString button_styles(QString folder, int count)
{
    // The returned text lists every style up to count, while files are written for the listed ones
    // among styles 0 to 2. Since the pictures are written again on each call, a test starts from
    // whole pictures for these styles even if an earlier one changed them.
    QString text = "<button_styles>";
    for (int s = 0; s < count; ++s)
    {
        text += QString("<bs%1><name>Style %1</name><suffix>.png</suffix><select><file_name>select%1_</file_name>"
                        "</select><tf><file_name>tf%1_</file_name></tf></bs%1>")
                    .arg(s);
        // A style above 2 has a name in the list but no pictures, so a long list stays quick to
        // make. The test that stores style 49 relies on this to get its "Could not find" entry.
        if (s > 2)
            continue;
        // Select pictures are 100 by 30 and true/false pictures 140 by 30. Tests below count on
        // these sizes when they choose points to press and hover.
        for (int n = 1; n <= 3; ++n)
            write_file(folder + QString("/select%1_%2.png").arg(s).arg(n), png_of({100, 30}, colour_of(s, n)));
        for (int n = 1; n <= 7; ++n)
            write_file(folder + QString("/tf%1_%2.png").arg(s).arg(n), png_of({140, 30}, colour_of(s, n)));
    }
    return text + "</button_styles>";
}

QString object_text(int kind, QString extra = {})
{
    // The place is fixed at left 10, top 20. A true/false picture 140 wide therefore covers x 10
    // to 150 and y 20 to 50, and the mouse positions in the tests are worked out from that.
    return "<otype>" + QString::number(kind) + "</otype><position><left>10</left><top>20</top></position>" + extra;
}

// The member order matters: members are destroyed in reverse, so the spy goes first, then the
// object, and the two scenes it was given outlive it. The spy must also come after the object
// because its constructor connects to it.
struct shown
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object;
    QSignalSpy changes;

    // The spy is connected before set_styles and display run, so a change recorded while the
    // object is being set up would be counted too. Tests that expect zero changes cover the set-up
    // as well as their own steps.
    shown(QString data, QString folder, QString settings, QString options = options_text(), bool read_only = false)
        : object(nullptr, "bw_object-1", data, options, &edit_scene, &preview_scene, read_only),
          changes(&object, &bw_object::add_to_change_queue)
    {
        // Styles are handed over before the first display, so the items have a style list and
        // folder to take their pictures from when they are shown.
        object.set_styles(folder, settings);
        object.display(animation_none, screen_normal);
    }
    // The cast is unchecked. It holds for objects of the button and true/false kinds, which are
    // the kinds this fixture is built with; another kind would need its own accessor.
    bw_graphics_button_item* edit() { return static_cast<bw_graphics_button_item*>(object.edit_item()); }
    bw_graphics_button_item* preview() { return static_cast<bw_graphics_button_item*>(object.preview_item()); }
    QStringList keys() const
    {
        QStringList seen;
        // The first argument of a record is a dotted key, and section drops what stands before the
        // first dot: "x.position.width" becomes "position.width". The list keeps the order in
        // which the changes were sent, and tests compare that order.
        for (const QList<QVariant>& record : changes)
            seen.append(record[0].toString().section('.', 1));
        return seen;
    }
};

QColor shown_colour(const QPixmap& pixmap)
{
    // One pixel is enough because the test pictures are of a single colour: for a 140 by 30
    // picture it is the one at 35, 15. A null pixmap gives an invalid QColor, which equals none of
    // the expected colours, so a picture that was not loaded fails the comparison.
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(pixmap.width() / 4, pixmap.height() / 2);
}

QImage empty_picture()
{
    // QImage's comparison takes the format into account, so this picture and the one it is
    // compared with are both converted to ARGB32.
    return QPixmap(bw_tag_record::program_folder() + "/resources/empty_picture.png").toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Sends a press and its release straight to the scene, so no view has to be shown. sendEvent
// returns after the scene has handled the event, and a test can check the outcome on the next
// line. The release ends the scene's mouse grab; without it a second press could go to the item
// that took the first one, wherever it lands.
void mouse_press(QGraphicsScene& scene, QPointF at)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setButtonDownScenePos(Qt::LeftButton, at);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    QApplication::sendEvent(&scene, &event);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(at);
    release.setButton(Qt::LeftButton);
    QApplication::sendEvent(&scene, &release);
}

// The scene works out from this move which item lies under the point, and sends enter and leave
// events to the items concerned. Moving to an empty spot is therefore how the tests make an item
// lose its hover.
void hover_at(QGraphicsScene& scene, QPointF at)
{
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
    event.setScenePos(at);
    event.setLastScenePos(at);
    QApplication::sendEvent(&scene, &event);
}

}

// Qt Test runs the private slots in the order they are declared here, and calls a slot ending in
// _data first to fill the rows for the test of the same name. A new test has to be declared in
// this section to be run.
class tst_button_items : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void style_lists_data();
    void style_lists();
    void style_images_follow_the_menu();
    void custom_set_import_data();
    void custom_set_import();
    void leaving_the_custom_style_clears_the_image();
    void apply_image_data();
    void apply_image();
    void button_preview_hover_and_press();
    void true_false_clicks_data();
    void true_false_clicks();
    void true_false_hover_per_half();
    void panels_data();
    void panels();
    void button_layout();
    void link_icon_over_the_next_button_takes_the_press();
    void link_icon_over_the_next_button_is_drawn();
    void feedback_control_link_on_an_answer_data();
    void feedback_control_link_on_an_answer();
    void style_menu_fits_its_longest_name_data();
    void style_menu_fits_its_longest_name();
    void pictures_for_people();

private:
    // One folder serves the whole run and is deleted with the test object. A test that removes or
    // changes a picture in it affects the tests after it unless the picture is written again.
    QTemporaryDir folder;
};

void tst_button_items::initTestCase()
{
    // Set before any object is made, so the same time factor holds in every test of the run.
    bw_time_scale::set_factor(0.01);
    QVERIFY(folder.isValid());
}

void tst_button_items::style_lists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("styles");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("current");
    // The columns separate what the data asks for from what should come out: stored is the style
    // tag, index the style_index the items should end with, and current the row the menu should
    // show. entries is the number of styles plus one, for the custom entry at the end.
    QTest::addColumn<bool>("main_missing");
    for (int kind : {int(bwob_button), int(bwob_true_false)})
    {
        const QString k = kind == bwob_button ? "button: " : "true/false: ";
        // With an empty list the custom entry is the sole row, at position 0, while style_index
        // falls back to 0, which has no pictures to load. That is why the main picture is expected
        // to be reported missing.
        QTest::newRow(qPrintable(k + "no style 0")) << kind << 0 << 3 << 1 << 0 << 0 << true;
        // Rows 0 to 49 are the styles and row 50 is the custom entry, so 49 is the highest number
        // that can be kept. It stays chosen although it has no picture files, which shows that a
        // missing picture does not reset the style.
        QTest::newRow(qPrintable(k + "fifty styles, 49 stays")) << kind << 50 << 49 << 51 << 49 << 49 << true;
        // Style number 100 stands for the custom set whatever the length of the list, so index and
        // row differ here: style_index is 100 while the menu shows row 2, just after styles 0 and
        // 1.
        QTest::newRow(qPrintable(k + "custom selects the last entry")) << kind << 2 << 100 << 3 << 100 << 2 << false;
        QTest::newRow(qPrintable(k + "custom with fifty styles")) << kind << 50 << 100 << 51 << 100 << 50 << false;
        QTest::newRow(qPrintable(k + "beyond the list becomes 0")) << kind << 2 << 5 << 3 << 0 << 0 << false;
        QTest::newRow(qPrintable(k + "second style")) << kind << 2 << 1 << 3 << 1 << 1 << false;
    }
}

void tst_button_items::style_lists()
{
    QFETCH(int, kind);
    QFETCH(int, styles);
    QFETCH(int, stored);
    QFETCH(int, entries);
    QFETCH(int, index);
    QFETCH(int, current);
    QFETCH(bool, main_missing);
    const QString settings = button_styles(folder.path(), styles);
    shown s(object_text(kind, QString("<style>%1</style>").arg(stored)), folder.path() + "/", settings);
    bw_graphics_button_item* edit = s.edit();
    QCOMPARE(edit->style_menu->count(), entries);
    QCOMPARE(edit->style_menu->itemText(entries - 1),
             bw_tag_record(options_text())
                 .get_tag(kind == bwob_button ? "ob_graphic_button.custom_option" : "ob_graphic_true_false.custom_option"));
    QCOMPARE(edit->style_index, index);
    QCOMPARE(s.preview()->style_index, index);
    QCOMPARE(edit->style_menu->currentIndex(), current);
    const bool logged_main = !edit->style_log.filter("Could not find main button image").isEmpty();
    QCOMPARE(logged_main, main_missing);
    // The custom rows give no image tag, so no known colour can be expected for them. For the
    // others the item's own pixmap is picture 1 of its style.
    if (!main_missing && index != 100)
        QCOMPARE(shown_colour(edit->pixmap()), colour_of(index, 1));
    // Filling the menus records nothing.
    QCOMPARE(s.changes.count(), 0);
}

void tst_button_items::style_images_follow_the_menu()
{
    shown s(object_text(bwob_true_false), folder.path() + "/", button_styles(folder.path(), 3));
    QCOMPARE(s.preview()->image_count(), 7);
    // Picture 1 is the item's own pixmap; 2 to 7 are separate images laid over it. They are loaded
    // at once but stay hidden until the preview is hovered or answered.
    for (int n = 2; n <= 7; ++n)
    {
        QCOMPARE(shown_colour(s.preview()->image(n)->pixmap()), colour_of(0, n));
        QVERIFY(!s.preview()->image(n)->isVisible());
    }
    // Setting the row from code raises the menu's signal just as a user's choice does, so this one
    // line must record the change, store the tag and reload the pictures in both items.
    s.edit()->style_menu->setCurrentIndex(2);
    QCOMPARE(s.keys(), QStringList{"style"});
    QCOMPARE(s.object.data.get_tag("style"), QString("2"));
    for (bw_graphics_button_item* item : {s.edit(), s.preview()})
    {
        QCOMPARE(item->style_index, 2);
        QCOMPARE(shown_colour(item->pixmap()), colour_of(2, 1));
        QCOMPARE(shown_colour(item->image(7)->pixmap()), colour_of(2, 7));
    }
    // Undo runs the style road again.
    s.object.apply_change("style", "0", false);
    QCOMPARE(shown_colour(s.edit()->pixmap()), colour_of(0, 1));
    QCOMPARE(s.edit()->style_menu->currentIndex(), 0);

    // A style whose third picture is missing keeps the earlier ones and logs.
    QFile::remove(folder.path() + "/tf1_3.png");
    // Style 0 was showing before this choice. Picture 2 therefore changes to style 1's colour
    // while picture 3, whose file was just removed, must still have the colour of style 0.
    s.edit()->style_menu->setCurrentIndex(1);
    QCOMPARE(shown_colour(s.edit()->image(2)->pixmap()), colour_of(1, 2));
    QCOMPARE(shown_colour(s.edit()->image(3)->pixmap()), colour_of(0, 3));
    QVERIFY(!s.edit()->style_log.filter("Could not find over button image: ").isEmpty());
    // The file is put back so that the shared folder is whole again for the tests that follow.
    write_file(folder.path() + "/tf1_3.png", png_of({140, 30}, colour_of(1, 3)));
}

void tst_button_items::custom_set_import_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("missing");
    // padded_to says what is done to the second file: 0 leaves it alone, a positive number fills
    // it up to that many bytes, -1 replaces it by plain text and -2 by the PNG from bomb_png. The
    // warning column holds the last part of a tag name; the text itself is looked up in the
    // options.
    QTest::addColumn<int>("padded_to");
    QTest::addColumn<QString>("warning");
    // The user may pick any member of the set. From star2.png the import has to find star1.png and
    // star3.png too, and still store star1.png as the first picture.
    QTest::newRow("button: second file names the set") << int(bwob_button) << "star2.png" << "" << 0 << "";
    QTest::newRow("true/false: seven files") << int(bwob_true_false) << "star5.png" << "" << 0 << "";
    QTest::newRow("button: third file missing")
        << int(bwob_button) << "star1.png" << "star3.png" << 0 << "missing_custom_files";
    QTest::newRow("true/false: seventh file missing")
        << int(bwob_true_false) << "star1.png" << "star7.png" << 0 << "missing_custom_files";
    // This row and the next fix the size limit on both sides: a file of exactly 200000 bytes is
    // taken and one byte more is refused.
    QTest::newRow("button: 200000 bytes taken") << int(bwob_button) << "star1.png" << "" << 200000 << "";
    QTest::newRow("button: 200001 bytes refused")
        << int(bwob_button) << "star1.png" << "" << 200001 << "file_too_large";
    QTest::newRow("button: not a picture") << int(bwob_button) << "star1.png" << "" << -1 << "cannot_open_image";
    QTest::newRow("button: picture claiming 400 megapixels")
        << int(bwob_button) << "star1.png" << "" << -2 << "cannot_open_image";
    QTest::newRow("button: cancelled") << int(bwob_button) << "" << "" << 0 << "";
}

void tst_button_items::custom_set_import()
{
    QFETCH(int, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, missing);
    QFETCH(int, padded_to);
    QFETCH(QString, warning);
    QTemporaryDir set_folder;
    const int count = kind == bwob_button ? 3 : 7;
    QByteArray first_bytes;
    for (int n = 1; n <= count; ++n)
    {
        QByteArray bytes = png_of({80, 24}, QColor::fromHsv(n * 45, 255, 200));
        // The zeros come after the PNG's end chunk, where a decoder has already stopped, so the
        // picture still loads and its size is the one thing that changes. The altered file is the
        // second while star1.png is the one chosen, so the import must check the files it finds by
        // itself and not just the picked one.
        if (n == 2 && padded_to > 0)
            bytes += QByteArray(padded_to - bytes.size(), '\0');
        if (n == 2 && padded_to == -1)
            bytes = "not a picture at all";
        if (n == 2 && padded_to == -2)
            bytes = bomb_png();
        if (n == 1)
            first_bytes = bytes;
        write_file(set_folder.filePath(QString("star%1.png").arg(n)), bytes);
    }
    if (!missing.isEmpty())
        QFile::remove(set_folder.filePath(missing));

    shown s(object_text(kind), folder.path() + "/", button_styles(folder.path(), 2));
    scripted_user user;
    user.file = chosen.isEmpty() ? QString() : set_folder.filePath(chosen);
    // The scripted user has to be in place before the menu moves, because choosing the custom
    // entry asks for a file within that same call.
    bw_ask_user::install(&user);
    QSignalSpy import_folder(&s.object, &bw_object::set_last_import_directory);
    const QImage before = s.edit()->pixmap().toImage();
    s.edit()->style_menu->setCurrentIndex(s.edit()->style_menu->count() - 1);
    // Removed straight after the choice and before any comparison. A failing QCOMPARE leaves the
    // function, and the user is a local variable that would then be gone while still installed.
    bw_ask_user::install(nullptr);
    QCOMPARE(user.asked, 1);

    const QString prefix = kind == bwob_button ? "ob_graphic_button." : "ob_graphic_true_false.";
    const bool taken = !chosen.isEmpty() && warning.isEmpty();
    QCOMPARE(user.warnings,
             warning.isEmpty() ? QStringList() : QStringList{bw_tag_record(options_text()).get_tag(prefix + warning)});
    // The folder is remembered as soon as a file was chosen, even if the set is refused
    // afterwards. Cancelling leaves it alone.
    QCOMPARE(import_folder.count(), chosen.isEmpty() ? 0 : 1);
    if (!taken)
    {
        // A refused or cancelled import must leave no trace: nothing recorded, the menu back on
        // row 0 and the very same picture as before.
        QCOMPARE(s.changes.count(), 0);
        QCOMPARE(s.edit()->style_index, 0);
        QCOMPARE(s.edit()->style_menu->currentIndex(), 0);
        QCOMPARE(s.edit()->pixmap().toImage(), before);
        return;
    }
    // The order is part of what is checked: the pictures and the new size are recorded before the
    // style that uses them.
    QCOMPARE(s.keys(), (QStringList{"image", "position.width", "position.height", "style"}));
    const bw_tag_record image(s.object.data.get_tag("image"));
    // Button sets are stored from cf0 and true/false sets from cf1. For a button cf2 must be the
    // last part and cf3 empty; for true/false cf7 is the last and cf8 empty.
    const int first = kind == bwob_button ? 0 : 1;
    // The stored part is the file's own bytes in base64, not a picture that was decoded and
    // encoded again.
    QCOMPARE(image.get_tag_utf8("cf" + QString::number(first)), first_bytes.toBase64());
    QVERIFY(!image.get_tag("cf" + QString::number(first + count - 1)).isEmpty());
    QVERIFY(image.get_tag("cf" + QString::number(first + count)).isEmpty());
    QCOMPARE(s.object.data.get_tag("style"), QString("100"));
    QCOMPARE(s.object.data.get_tag_int("position.width"), 80);
    for (bw_graphics_button_item* item : {s.edit(), s.preview()})
    {
        QCOMPARE(item->style_index, 100);
        QCOMPARE(item->pixmap().size(), QSize(80, 24));
        // image() counts from 1 for both kinds, so the last picture of a button is image(3)
        // although its data sits in cf2. Comparing rgb() leaves out the colour model, as the
        // expected colour is made from HSV.
        QCOMPARE(shown_colour(item->image(count)->pixmap()).rgb(), QColor::fromHsv(count * 45, 255, 200).rgb());
    }
    QCOMPARE(s.edit()->style_menu->currentIndex(), s.edit()->style_menu->count() - 1);
    // A new object built from the stored data shows the same set.
    shown again(s.object.data.data, folder.path() + "/", button_styles(folder.path(), 2));
    QCOMPARE(again.preview()->pixmap().size(), QSize(80, 24));
    QCOMPARE(again.edit()->style_menu->currentIndex(), again.edit()->style_menu->count() - 1);
}

void tst_button_items::leaving_the_custom_style_clears_the_image()
{
    QString set;
    for (int n = 0; n < 3; ++n)
        set += QString("<cf%1>%2</cf%1>").arg(n).arg(QString::fromLatin1(png_of({60, 20}, Qt::red).toBase64()));
    shown s(object_text(bwob_button, "<style>100</style><image>" + set + "</image>"), folder.path() + "/",
            button_styles(folder.path(), 2));
    QCOMPARE(s.edit()->pixmap().size(), QSize(60, 20));
    // Row 1 is an ordinary style, so the custom set is no longer needed and its tag becomes "0".
    s.edit()->style_menu->setCurrentIndex(1);
    QCOMPARE(s.keys(), (QStringList{"image", "style"}));
    // Argument 3 of the record is the value from before the change. It must hold the whole set,
    // because an undo has nowhere else to get the pictures from.
    QCOMPARE(s.changes[0][3].toString(), set);
    QCOMPARE(s.object.data.get_tag("image"), QString("0"));
    QCOMPARE(s.edit()->style_index, 1);
    QCOMPARE(shown_colour(s.preview()->pixmap()), colour_of(1, 1));
    // Undo brings the set back, picture by picture.
    s.object.apply_change("image", set, false);
    s.object.apply_change("style", "100", false);
    QCOMPARE(s.edit()->style_index, 100);
    QCOMPARE(s.edit()->pixmap().size(), QSize(60, 20));
    QCOMPARE(s.edit()->style_menu->currentIndex(), s.edit()->style_menu->count() - 1);
}

void tst_button_items::apply_image_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("image");
    // changes tells whether the item's pictures should be replaced at all. empty_number is the
    // picture, counted from 1, that should end up as the empty picture, with 0 for none.
    QTest::addColumn<bool>("changes");
    QTest::addColumn<int>("empty_number");
    const QString good = QString::fromLatin1(png_of({60, 20}, Qt::red).toBase64());
    // "0" is the value an object without a custom set has in its image tag, so it must leave the
    // present pictures alone. The 19 characters of the next row are likewise too short to count as
    // a set.
    QTest::newRow("button: \"0\"") << int(bwob_button) << "0" << false << 0;
    QTest::newRow("button: 19 characters") << int(bwob_button) << QString(19, 'a') << false << 0;
    // Button parts count from cf0, so the bad part cf1 belongs to picture 2. In the true/false row
    // the parts count from cf1, and the bad cf2 is picture 2 as well.
    QTest::newRow("button: second part undecodable")
        << int(bwob_button) << "<cf0>" + good + "</cf0><cf1>bm90IGEgcGljdHVyZQ==</cf1><cf2>" + good + "</cf2>"
        << true << 2;
    QTest::newRow("button: bomb header") << int(bwob_button)
                                         << "<cf0>" + QString::fromLatin1(bomb_png().toBase64()) + "</cf0><cf1>" + good + "</cf1>"
                                         << true << 1;
    QString tf;
    for (int n = 1; n <= 7; ++n)
        tf += QString("<cf%1>%2</cf%1>").arg(n).arg(n == 2 ? QString("AAAA") : good);
    QTest::newRow("true/false: over-true undecodable") << int(bwob_true_false) << tf << true << 2;
}

void tst_button_items::apply_image()
{
    QFETCH(int, kind);
    QFETCH(QString, image);
    QFETCH(bool, changes);
    QFETCH(int, empty_number);
    shown s(object_text(kind), folder.path() + "/", button_styles(folder.path(), 2));
    bw_graphics_button_item* item = s.preview();
    // A pixmap's cache key changes when another pixmap is put in its place. Comparing keys shows
    // whether a picture was replaced even if the new one looked the same.
    const qint64 main_key = item->pixmap().cacheKey();
    const qint64 over_key = item->image(2)->pixmap().cacheKey();
    item->apply_image(image);
    QCOMPARE(item->pixmap().cacheKey() != main_key, changes);
    QCOMPARE(item->image(2)->pixmap().cacheKey() != over_key, changes);
    // apply_image changes the pictures alone; the style number is left to whoever called it.
    QCOMPARE(item->style_index, 0);
    if (!changes)
        return;
    const QPixmap shown_empty = empty_number == 1 ? item->pixmap() : item->image(empty_number)->pixmap();
    QCOMPARE(shown_empty.toImage().convertToFormat(QImage::Format_ARGB32), empty_picture());
    // One bad part must not spoil the rest: the main picture still comes from its own good part,
    // which is 60 by 20.
    if (empty_number != 1)
        QCOMPARE(item->pixmap().size(), QSize(60, 20));
}

void tst_button_items::button_preview_hover_and_press()
{
    shown s(object_text(bwob_button), folder.path() + "/", button_styles(folder.path(), 1));
    // The button covers x 10 to 110 and y 20 to 50. The point 30, 30 is on it, and 300, 250 is
    // inside the scene but off the button.
    s.preview_scene.setSceneRect(0, 0, 400, 300);
    bw_graphics_button_item* item = s.preview();
    QVERIFY(item->acceptHoverEvents());
    hover_at(s.preview_scene, {30, 30});
    QVERIFY(item->image(2)->isVisible());
    QVERIFY(!item->image(3)->isVisible());
    // For a button, image 2 is the hover picture and image 3 the one for a chosen answer. The
    // first press sets answer_index to 1 and shows image 3; a second press on the same button
    // takes both back.
    mouse_press(s.preview_scene, {30, 30});
    QCOMPARE(s.object.answer_index, 1);
    QVERIFY(item->image(3)->isVisible());
    mouse_press(s.preview_scene, {30, 30});
    QCOMPARE(s.object.answer_index, 0);
    QVERIFY(!item->image(3)->isVisible());
    hover_at(s.preview_scene, {300, 250});
    QVERIFY(!item->image(2)->isVisible());
}

void tst_button_items::true_false_clicks_data()
{
    QTest::addColumn<QList<double>>("clicks");
    // choice is the expected answer_index after the last click: 0 for no answer, 1 for true and 2
    // for false.
    QTest::addColumn<int>("choice");
    // The picture is 140 wide at x 10: its halves meet at x 80.
    QTest::newRow("exactly half is false") << QList<double>{80} << 2;
    QTest::newRow("just left of half is true") << QList<double>{79.5} << 1;
    QTest::newRow("true twice clears") << QList<double>{20, 20} << 0;
    QTest::newRow("false twice clears") << QList<double>{120, 120} << 0;
    QTest::newRow("false while true moves") << QList<double>{20, 120} << 2;
    QTest::newRow("true while false moves") << QList<double>{120, 20} << 1;
}

void tst_button_items::true_false_clicks()
{
    QFETCH(QList<double>, clicks);
    QFETCH(int, choice);
    shown s(object_text(bwob_true_false), folder.path() + "/", button_styles(folder.path(), 1));
    auto* item = static_cast<bw_graphics_true_false_item*>(s.object.preview_item());
    QCOMPARE(item->half_width(), 70);
    for (double x : clicks)
        mouse_press(s.preview_scene, {x, 30});
    QCOMPARE(s.object.answer_index, choice);
    QCOMPARE(item->image(4)->isVisible(), choice == 1);
    QCOMPARE(item->image(5)->isVisible(), choice == 2);
    // Answers given in the preview are not edits of the object, so nothing may reach the change
    // queue.
    QCOMPARE(s.changes.count(), 0);
}

void tst_button_items::true_false_hover_per_half()
{
    shown s(object_text(bwob_true_false), folder.path() + "/", button_styles(folder.path(), 1));
    s.preview_scene.setSceneRect(0, 0, 400, 300);
    auto* item = static_cast<bw_graphics_true_false_item*>(s.object.preview_item());
    QVERIFY(item->acceptHoverEvents());
    // Lists the overlay pictures that are visible at the moment of the call, in rising order, so
    // one comparison shows both that the right ones are on and that the others are off.
    auto visible = [&]() {
        QList<int> shown_images;
        for (int n = 2; n <= 7; ++n)
            if (item->image(n)->isVisible())
                shown_images.append(n);
        return shown_images;
    };
    // With nothing chosen, one picture follows the mouse: 2 over the true half and 3 over the
    // false half.
    hover_at(s.preview_scene, {20, 30});
    QCOMPARE(visible(), QList<int>{2});
    hover_at(s.preview_scene, {120, 30});
    QCOMPARE(visible(), QList<int>{3});
    // True is now chosen, which shows picture 4 wherever the mouse is. Over the false half,
    // pictures 3 and 6 join it; back over the true half there is 2 but no 6.
    mouse_press(s.preview_scene, {20, 30});
    hover_at(s.preview_scene, {120, 30});
    QCOMPARE(visible(), (QList<int>{3, 4, 6}));
    hover_at(s.preview_scene, {20, 30});
    QCOMPARE(visible(), (QList<int>{2, 4}));
    // The mirror case: with false chosen picture 5 stays on, and 7 appears over the true half.
    // Once the mouse has left the item, the chosen answer's picture is the one that remains.
    mouse_press(s.preview_scene, {120, 30});
    hover_at(s.preview_scene, {20, 30});
    QCOMPARE(visible(), (QList<int>{2, 5, 7}));
    hover_at(s.preview_scene, {350, 250});
    QCOMPARE(visible(), QList<int>{5});
}

void tst_button_items::panels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("button") << int(bwob_button) << false << QStringList{"mark_if_selected", "mark_if_not_selected"};
    QTest::newRow("true/false") << int(bwob_true_false) << false
                                << QStringList{"mark_if_true_selected", "mark_if_false_selected",
                                               "mark_if_not_selected"};
    QTest::newRow("read-only true/false") << int(bwob_true_false) << true
                                          << QStringList{"mark_if_true_selected", "mark_if_false_selected",
                                                         "mark_if_not_selected"};
}

void tst_button_items::panels()
{
    QFETCH(int, kind);
    QFETCH(bool, read_only);
    QFETCH(QStringList, marks);
    QString data = "<layer>4</layer><locked>2</locked>";
    // Marks are stored as whole hundredths, so the tags get 150, 300 and 450 and the boxes must
    // show 1.5, 3.0 and 4.5. Different values for each box would reveal two boxes that were mixed
    // up.
    for (int i = 0; i < marks.size(); ++i)
        data += QString("<%1>%2</%1>").arg(marks[i]).arg((i + 1) * 150);
    shown s(object_text(kind, data), folder.path() + "/", button_styles(folder.path(), 2), options_text(),
            read_only);
    bw_graphics_button_item* edit = s.edit();
    QCOMPARE(edit->zValue(), 4.0);
    QCOMPARE(s.preview()->zValue(), 4.0);
    // Layers count from 1 and menu rows from 0, so layer 4 is row 3. The stored lock value 2 is
    // the number of Qt::Checked.
    QCOMPARE(edit->layer_menu->currentIndex(), 3);
    QCOMPARE(edit->lock_box->checkState(), Qt::Checked);
    QCOMPARE(edit->results_text_menu->width(), 160);
    QCOMPARE(edit->style_holder->zValue(), 99.0);
    // The marks panel is seen, and made, once the object is raised.
    QVERIFY(!edit->marks_panel_holder);
    edit->set_selected(true, true);
    QCOMPARE(edit->marks_panel_holder->zValue(), 99.0);
    // The boxes are collected after set_selected, because the panel that holds them does not exist
    // before that. Their order must match the marks column, since the loop below pairs them by
    // position.
    QList<QPointer<bw_double_spin>> boxes;
    if (kind == bwob_button)
        boxes = {edit->selected_mark, edit->not_selected_mark};
    else
        boxes = {edit->true_selected_mark, edit->false_selected_mark, edit->not_selected_mark};
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(boxes[i]->value(), (i + 1) * 1.5);
    const QList<QWidget*> controls = {edit->style_menu.data(), edit->layer_menu.data(), edit->results_text_menu.data(),
                                      edit->lock_box.data(), boxes[0].data()};
    for (QWidget* widget : controls)
        QCOMPARE(widget->isEnabled(), !read_only);
    if (read_only)
        return;
    // 2.25 goes back to the data as the whole number 225, and only the tag of the box that was
    // changed is recorded.
    boxes[0]->setValue(2.25);
    QCOMPARE(s.keys(), QStringList{marks[0]});
    QCOMPARE(s.object.data.get_tag(marks[0]), QString("225"));
}

// A 100-wide picture puts the link icon at 92 and the marks panel at 115;
// advanced controls swap the style and results text menus.
void tst_button_items::button_layout()
{
    QString set;
    for (int n = 0; n < 3; ++n)
        set += QString("<cf%1>%2</cf%1>").arg(n).arg(QString(png_of({100, 40}, Qt::gray).toBase64()));
    // Both starting states are tried, and each is then switched to the other, so the order of the
    // menus is checked when the item is made and again when the option changes later.
    for (int advanced : {0, 1})
    {
        shown s(object_text(bwob_button, "<style>100</style><image>" + set + "</image>"), folder.path() + "/",
                button_styles(folder.path(), 1),
                options_text(QString("<show_advanced_controls>%1</show_advanced_controls>").arg(advanced)));
        bw_graphics_button_item* edit = s.edit();
        edit->set_selected(true, true);
        QCOMPARE(edit->pixmap().width(), 100);
        QCOMPARE(edit->text_link->pos().x(), 92.0);
        QCOMPARE(edit->marks_panel_holder->pos().x(), 115.0);
        const qreal style_y = edit->style_holder->pos().y();
        const qreal results_y = edit->results_holder->pos().y();
        QCOMPARE(style_y > results_y, advanced == 1);
        // 1 - advanced is the opposite state. Starting from 0 the controls are now on, and the
        // style menu must have moved below the results text menu.
        edit->set_show_advanced_controls(1 - advanced);
        QCOMPARE(edit->style_holder->pos().y() > edit->results_holder->pos().y(), advanced == 0);
    }
}

// A style menu is as wide as its longest name needs, measured as the menu
// itself would measure its entries; menus with the same entries share one
// measure, so the second object's menu is as wide as the first's.

// Two select buttons 40 pixels apart with their text links shown: the upper
// one's link icon reaches over the lower one, made later and so stacked above
// it; a text object far off to link to.
namespace
{
// The upper button covers y 20 to 50 and the lower one starts at y 60, so the icon has to bridge a
// gap of ten pixels to reach it. The view and the objects are declared after the scenes and are
// therefore destroyed before them.
struct stacked_buttons
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    QScopedPointer<bw_object> upper;
    QScopedPointer<bw_object> lower;
    QScopedPointer<bw_object> text;
    QList<QPointer<bw_object>> objects;
    QGraphicsView view{&edit_scene};

    explicit stacked_buttons(const QString& folder)
    {
        const QString options = options_text("<show_text_links>1</show_text_links>");
        const QString settings = button_styles(folder, 1);
        auto button = [&](QString id, int top) {
            const QString place = QString("<position><left>20</left><top>%1</top></position>").arg(top);
            auto* made = new bw_object(nullptr, id, "<otype>4</otype>" + place, options, &edit_scene, &preview_scene, false);
            made->set_styles(folder + "/", settings);
            return made;
        };
        upper.reset(button("bw_object-b1", 20));
        lower.reset(button("bw_object-b2", 60));
        text.reset(new bw_object(nullptr, "bw_object-t",
                                 "<otype>1</otype><position><left>300</left><top>300</top><width>120</width>"
                                 "<height>60</height></position>",
                                 options, &edit_scene, &preview_scene, false));
        objects = {upper.data(), lower.data(), text.data()};
        // The three objects exist before this loop starts, so each gets the complete list when it
        // updates its link lines.
        for (const QPointer<bw_object>& object : objects)
        {
            object->display(animation_none, screen_normal);
            object->update_link_lines(objects);
            object->set_show_text_links(1);
        }
        edit_scene.setSceneRect(0, 0, 500, 500);
        view.resize(540, 540);
        view.show();
    }
    bw_text_link* icon() const { return upper->edit_item()->text_link; }
    QGraphicsItem* next() const { return lower->edit_item()->self; }
    void show_links(int on)
    {
        for (const QPointer<bw_object>& object : objects)
            object->set_show_text_links(on);
    }
    // Pending events are handled first so that changes just made to the scene are in the picture.
    // Dropping alpha through RGB32 lets pixels be compared by their plain colour.
    QImage drawn()
    {
        QApplication::processEvents();
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};
} // namespace

// Dragging the icon links the upper button; the lower one stays put.
void tst_button_items::link_icon_over_the_next_button_takes_the_press()
{
    stacked_buttons shown(folder.path());
    QGraphicsView& view = shown.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    bw_text_link* icon = shown.icon();
    QVERIFY(icon->isVisible());
    QGraphicsItem* next = shown.next();
    const QRectF overlap = icon->sceneBoundingRect() & next->sceneBoundingRect();
    QVERIFY2(!overlap.isEmpty(), "the icon does not reach the next button");
    // The bounding rectangles may overlap where the icon is transparent, so the search looks for a
    // point that lies within the shape of both items. A null point means "not found yet"; that
    // cannot be confused with a real one, as the overlap is nowhere near 0, 0.
    QPointF press;
    for (int y = qCeil(overlap.top()); press.isNull() && y < overlap.bottom(); ++y)
        for (int x = qCeil(overlap.left()); press.isNull() && x < overlap.right(); ++x)
            if (icon->contains(icon->mapFromScene(QPointF(x, y))) && next->contains(next->mapFromScene(QPointF(x, y))))
                press = QPointF(x, y);
    QVERIFY2(!press.isNull(), "no drawn pixel of the icon lies over the next button");
    const QPointF lower_place = next->pos();

    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, view.mapFromScene(press));
    // The point 320, 320 is inside the text object, which starts at 300, 300 and is 120 by 60.
    const QPoint target = view.mapFromScene(QPointF(320, 320));
    // The move event is built by hand so that it carries the left button as held down, which makes
    // it part of a drag.
    QMouseEvent move(QEvent::MouseMove, target, port->mapToGlobal(target), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, target);

    // The link must be stored on the upper button, whose icon was pressed. The checks on the lower
    // one show that the press did not fall through: it was neither moved nor selected.
    QCOMPARE(shown.upper->data.get_tag("text_link"), QString("bw_object-t"));
    QCOMPARE(next->pos(), lower_place);
    QVERIFY(!shown.lower->selected);
}

// A feedback object's control link dragged from its panel onto an answer
// object as the editor makes it (the installed template and style): a select
// or true/false button is as wide as its picture, wider than its template's
// box, and the icon dropped on the picture's right half links it.
void tst_button_items::feedback_control_link_on_an_answer_data()
{
    QTest::addColumn<QString>("template_key");
    QTest::addColumn<double>("across");
    QTest::newRow("select button, right of its picture") << "new_select_template" << 0.8;
    QTest::newRow("true/false button, right of its picture") << "new_true_false_template" << 0.8;
    QTest::newRow("entry field, middle") << "new_field_template" << 0.5;
}

void tst_button_items::feedback_control_link_on_an_answer()
{
    QFETCH(QString, template_key);
    QFETCH(double, across);
    const QString options = options_text();
    const bw_tag_record spec(options);
    const QString style_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    QVERIFY(style.read_text_file(style_folder + "style.txt"));
    // Takes a template from the specification and sets nothing but its position, so the object has
    // the same tags as a new one made from that template.
    auto placed = [&](const QString& key, int left, int top) {
        bw_tag_record made(spec.get_tag(key));
        made.set_tag_int("position.left", left);
        made.set_tag_int("position.top", top);
        return made.data;
    };
    QVERIFY(!spec.get_tag(template_key).isEmpty());
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object answer(nullptr, "bw_object-a", placed(template_key, 300, 80), options, &edit_scene, &preview_scene, false);
    bw_tag_record rule(placed("new_feedback_template", 40, 300));
    rule.set_tag_int("fb_target", 1);
    bw_object feedback(nullptr, "bw_object-fb", rule.data, options, &edit_scene, &preview_scene, false);
    const QList<QPointer<bw_object>> objects{&answer, &feedback};
    for (bw_object* object : {&answer, &feedback})
    {
        object->set_styles(style_folder, style.data);
        object->display(animation_none, screen_normal);
    }
    // A separate loop, because both objects must be displayed before the links between them are
    // worked out.
    for (bw_object* object : {&answer, &feedback})
        object->update_link_lines(objects);
    edit_scene.setSceneRect(0, 0, 600, 500);
    QGraphicsView view(&edit_scene);
    view.resize(640, 540);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    feedback.edit_feedback_item->set_selected(true, true);
    bw_text_link* icon = feedback.edit_feedback_item->control_link;
    QVERIFY(icon && icon->isVisible());
    const QRectF picture = answer.edit_item()->self->sceneBoundingRect();
    QVERIFY(!picture.isEmpty());
    // The drop point comes from the picture as drawn and not from the stored width. With 0.8 and a
    // picture 100 wide at x 300 it would be x 380, at half the height.
    const QPointF drop(picture.left() + picture.width() * across, picture.center().y());

    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, view.mapFromScene(icon->sceneBoundingRect().center()));
    const QPoint target = view.mapFromScene(drop);
    QMouseEvent move(QEvent::MouseMove, target, port->mapToGlobal(target), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    // The frame is checked between the move and the release, since it is shown just while the link
    // hovers over a possible target; after the release it must be hidden again.
    QGraphicsRectItem* frame = answer.edit_item()->highlight_frame;
    QVERIFY2(frame && frame->isVisible(), "no frame over the answer while the link is over it");
    QCOMPARE(frame->pen().color(), QColor(Qt::darkGreen));
    QTest::mouseRelease(port, Qt::LeftButton, {}, target);

    QCOMPARE(feedback.data.get_tag("control_link"), QString("bw_object-a"));
    QVERIFY(!frame->isVisible());
}

// The icon is drawn over the next button, where it is pressed: the view's
// pixels there are the icon's, as made, after its button was dragged, after
// a change moved it back, and after the text links were turned off and on
// again; turned off, they are the button's.
void tst_button_items::link_icon_over_the_next_button_is_drawn()
{
    stacked_buttons shown(folder.path());
    QGraphicsView& view = shown.view;
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bw_text_link* icon = shown.icon();
    const QImage face = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!face.isNull());

    // The icon's opaque pixels over the next button whose colour differs from
    // what is drawn there without the icon, and of those, how many show it.
    struct count
    {
        int telling = 0;
        int showing = 0;
    };
    // Walks through the icon's own pixels and finds each one's place in the view. A pixel that is
    // partly transparent mixes with what is behind it, and one that has the same colour as the
    // background proves nothing, so neither is counted.
    auto look = [&](const QImage& with_icon, const QImage& without) {
        count c;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
            {
                const QColor colour = face.pixelColor(x, y);
                // The pixmap may be drawn at an offset within its item, so that is added first.
                // The half pixel moves the point from the corner of the pixel to its centre, away
                // from the border where rounding could pick a neighbour.
                const QPointF at = icon->mapToScene(icon->offset() + QPointF(x + 0.5, y + 0.5));
                if (colour.alpha() != 255 || !shown.next()->contains(shown.next()->mapFromScene(at)))
                    continue;
                // The view pixel whose square holds the icon pixel's centre.
                const QPointF in_view = view.viewportTransform().map(at);
                const QPoint pixel(qFloor(in_view.x()), qFloor(in_view.y()));
                if (!with_icon.rect().contains(pixel) || without.pixelColor(pixel).rgb() == colour.rgb())
                    continue;
                ++c.telling;
                if (with_icon.pixelColor(pixel).rgb() == colour.rgb())
                    ++c.showing;
            }
        return c;
    };
    const QStringList steps{"as made", "after its button was dragged", "after a change moved its button back",
                            "after the links were turned off and on"};
    QStringList reached;
    // The steps build on each other in one view: the drag moves the button, the next step brings
    // it back. Each round ends with the links shown, as the following one expects.
    for (const QString& step : steps)
    {
        if (step == steps.at(1))
        {
            // Ten pixels left, by the mouse on the button's body.
            const QRectF icon_before = icon->sceneBoundingRect();
            // The point is 30 right and 10 down from the button's corner, on its body and away
            // from the icon near its right edge. The press must take hold of the button and not
            // start a link.
            const QPointF from = shown.upper->edit_item()->self->sceneBoundingRect().topLeft() + QPointF(30, 10);
            QWidget* port = view.viewport();
            QTest::mousePress(port, Qt::LeftButton, {}, view.mapFromScene(from));
            const QPoint to = view.mapFromScene(from - QPointF(10, 0));
            QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(port, &move);
            QTest::mouseRelease(port, Qt::LeftButton, {}, to);
            // Unselected again, so its icon shows.
            shown.upper->edit_item()->set_selected(false, false);
            QTRY_VERIFY(icon->isVisible());
            QVERIFY2(icon->sceneBoundingRect() != icon_before, "the button did not move");
        }
        else if (step == steps.at(2))
        {
            // As an undo or a colleague's saved change moves it: the icon
            // stays shown all the while.
            const QRectF icon_before = icon->sceneBoundingRect();
            shown.upper->apply_change("position.left", "20", true);
            // Waits until the button has arrived, as the move need not be finished when
            // apply_change returns. The icon's place is compared after that.
            QTRY_VERIFY(shown.upper->edit_item()->self->pos() == QPointF(20, 20));
            QVERIFY2(icon->sceneBoundingRect() != icon_before, "the button did not move");
        }
        else if (step == steps.at(3))
        {
            shown.show_links(0);
            shown.show_links(1);
        }
        QVERIFY2(icon->isVisible(), qPrintable(step));
        // The same spot is photographed twice with nothing changed in between but the text links.
        // Differences between the two pictures are therefore due to the links.
        const QImage with_icon = shown.drawn();
        shown.show_links(0);
        QVERIFY(!icon->isVisible());
        const QImage without = shown.drawn();
        shown.show_links(1);
        const count c = look(with_icon, without);
        qInfo("%s: %d of the icon's %d telling pixels over the next button show it", qPrintable(step), c.showing,
              c.telling);
        // Without this lower bound, an icon that did not touch the next button at all would pass,
        // because 0 of 0 pixels are equal.
        QVERIFY2(c.telling >= 10, qPrintable(step + ": the icon hardly reaches the next button"));
        QVERIFY2(c.showing == c.telling, qPrintable(QString("%1: %2 of %3 pixels show the icon")
                                                        .arg(step).arg(c.showing).arg(c.telling)));
        reached.append(step);
    }
    QCOMPARE(reached, steps);
}

void tst_button_items::style_menu_fits_its_longest_name_data()
{
    QTest::addColumn<QString>("long_name");
    QTest::newRow("short names") << QString("Blue");
    QTest::newRow("one long name") << QString("Rounded blue buttons with a darker edge, for dark screens");
    // This name has fewer characters than the one above but is made of wide letters, so a width
    // worked out from the number of characters would not do for both rows.
    QTest::newRow("wide letters") << QString("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
}

void tst_button_items::style_menu_fits_its_longest_name()
{
    QFETCH(QString, long_name);
    QString settings = button_styles(folder.path(), 3);
    settings.replace("<name>Style 1</name>", "<name>" + long_name + "</name>");
    for (int kind : {bwob_button, bwob_true_false})
    {
        shown first(object_text(kind), folder.path() + "/", settings);
        shown second(object_text(kind), folder.path() + "/", settings);
        QComboBox* menu = first.edit()->style_menu;
        QVERIFY(menu);
        QCOMPARE(menu->itemText(1), long_name);
        // A second box with the same style and entries lets Qt itself say how wide the contents
        // are. Its policy is set to AdjustToContents so that the size hint takes in the longest
        // entry, and the real menu must be at least 4 pixels wider than that.
        QComboBox twin;
        twin.setStyle(menu->style());
        for (int i = 0; i < menu->count(); ++i)
            twin.addItem(menu->itemText(i));
        twin.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        QVERIFY2(menu->minimumWidth() >= twin.sizeHint().width() + 4,
                 qPrintable(QString("%1 px of %2").arg(menu->minimumWidth()).arg(twin.sizeHint().width() + 4)));
        QCOMPARE(second.edit()->style_menu->minimumWidth(), menu->minimumWidth());
    }
}

// Buttons and true/false items in both installed button styles and in a
// custom set, in both scenes, with the preview showing chosen answers.
void tst_button_items::pictures_for_people()
{
    const QString style_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    QVERIFY(style.read_text_file(style_folder + "style.txt"));
    const QString options = options_text("<show_advanced_controls>1</show_advanced_controls>");
    QGraphicsScene edit_scene(0, 0, 2200, 620);
    QGraphicsScene preview_scene(0, 0, 2200, 620);
    QString button_set;
    QString tf_set;
    for (int n = 0; n < 3; ++n)
        button_set += QString("<cf%1>%2</cf%1>")
                          .arg(n)
                          .arg(QString(png_of({90, 36}, QColor::fromHsv(n * 60 + 20, 160, 230)).toBase64()));
    // Picture 1 is opaque and the others have an alpha of 140, so the base picture can still be
    // seen through the ones laid over it.
    for (int n = 1; n <= 7; ++n)
        tf_set += QString("<cf%1>%2</cf%1>")
                      .arg(n)
                      .arg(QString(png_of({120, 36}, QColor::fromHsv(n * 45, 120, 240, n == 1 ? 255 : 140))
                                       .toBase64()));
    struct placed
    {
        int kind;
        int left;
        int top;
        QString extra;
        // For a button 1 means chosen and 0 not chosen; for true/false 1 is true and 2 is false.
        int answer;
    };
    // Three columns, 700 apart, hold the two installed styles and the custom set, with buttons in
    // the upper row and true/false items in the lower. The distances leave room for the opened
    // panels within the 2200 by 620 scenes.
    const QList<placed> places = {
        {bwob_button, 60, 40, "<style>0</style>", 1},
        {bwob_button, 760, 40, "<style>1</style>", 0},
        {bwob_button, 1460, 40, "<style>100</style><image>" + button_set + "</image>", 1},
        {bwob_true_false, 60, 340, "<style>0</style>", 1},
        {bwob_true_false, 760, 340, "<style>1</style>", 2},
        {bwob_true_false, 1460, 340, "<style>100</style><image>" + tf_set + "</image>", 1},
    };
    QList<bw_object*> objects;
    int number = 0;
    for (const placed& p : places)
    {
        const QString data = "<otype>" + QString::number(p.kind) + "</otype><position><left>"
                             + QString::number(p.left) + "</left><top>" + QString::number(p.top) + "</top></position>"
                             + p.extra;
        auto* object = new bw_object(nullptr, "bw_object-" + QString::number(++number), data, options, &edit_scene,
                                     &preview_scene, false);
        object->set_styles(style_folder, style.data);
        object->display(animation_none, screen_normal);
        // An empty log means that the pictures of the style were found. It is checked for each
        // object, so a missing file in an installed style fails here and not as a gap in the saved
        // picture.
        QCOMPARE(object->edit_item()->style_log, QStringList());
        object->edit_item()->set_selected(true, true);
        auto* preview = static_cast<bw_graphics_button_item*>(object->preview_item());
        // The answer pictures are switched on directly instead of by a press: image 3 for a chosen
        // button, image 4 for true and 5 for false.
        if (p.kind == bwob_button)
            preview->image(3)->setVisible(p.answer == 1);
        else
            preview->image(p.answer == 1 ? 4 : 5)->setVisible(true);
        objects.append(object);
    }
    const QString shots = BW_SCREENSHOT_DIR;
    // mkpath also succeeds if the folder already exists, so later runs overwrite the earlier
    // pictures.
    QVERIFY(QDir().mkpath(shots));
    for (auto [scene, name] :
         {std::pair<QGraphicsScene*, QString>{&edit_scene, "buttons_true_false_edit_scene.png"},
          std::pair<QGraphicsScene*, QString>{&preview_scene, "buttons_true_false_preview_scene.png"}})
    {
        QImage picture(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
        // A new QImage has undefined contents and the scene need not paint its whole area, so the
        // picture is filled before it is drawn on.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        scene->render(&painter);
        // Painting is ended before the image is saved, while the painter object itself still
        // exists.
        painter.end();
        QVERIFY(picture.save(shots + "/" + name));
    }
    for (bw_object* object : objects)
        object->take_down(false);
    // The items may leave the scene some time after take_down returns. Waiting here keeps the
    // local scenes alive until the edit scene is empty.
    QTRY_VERIFY(edit_scene.items().isEmpty());
}

// The macro supplies main, with a QApplication because widgets and pixmaps are used. The class
// with Q_OBJECT is declared in a source file and not a header, so its moc output has to be
// included at the end.
QTEST_MAIN(tst_button_items)
#include "tst_button_items.moc"
