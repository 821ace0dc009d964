/*
 * Tests the background of a screen: colour, picture, reference label and the rubber band that
 * selects objects. Simple cases build a bw_background by hand and call apply_style. The others
 * make a screen through the test editor, give it a style, show it and, for the selection tests,
 * send mouse events to a view. The picture is a child of the background while the label stands
 * alone in the scene, so the two are freed differently. Items dropped from a screen wait in its
 * remove_list, and the tests use them only until that list runs empty.
 */
#include "bw_background.h"
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// One plain colour is enough, as the tests tell pictures apart by size. A failed save ends only
// this helper, with the test marked as failed.
void make_picture(QString path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

// The scene finds no fully transparent item, so hit tests wait for the fade-in to end.
bool faded_in(bw_screen* screen)
{
    // An object without an edit item counts as not ready, so callers can poll this from the start.
    for (bw_object* object : screen->objects)
        if (!object->edit_item() || object->edit_item()->self->opacity() < 1)
            return false;
    return true;
}

// The first button is the one that changed, the second set holds those still down: a move has no
// button but the left one held, a release has the left one and none held. sendEvent delivers
// before it returns, so the event can live on the stack and results can be checked on the next
// line.
void send_mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}
}

class tst_background : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void colour_data();
    void colour();
    void picture_place_data();
    void picture_place();
    void picture_order_and_removal();
    void label_place_data();
    void label_place();
    void label_hidden_keeps_text();
    void long_label_stays_inside_data();
    void long_label_stays_inside();
    void rubber_band_selects();
    void click_without_move_clears_selection();
    void preview_background_ignores_mouse();
    void detach_hands_over_every_item();

private:
    QTemporaryDir folder;
    QString style_folder(QString name);
};

void tst_background::initTestCase()
{
    // Set once here, before the first screen is made, and it stays in force for all slots.
    bw_time_scale::set_factor(0.01);
    QVERIFY(folder.isValid());
}

// The closing slash matters, as file names are appended directly. Asking for a name again gives
// the same folder with the files already in it, so each slot uses names of its own.
QString tst_background::style_folder(QString name)
{
    const QString path = folder.path() + "/" + name + "/";
    QDir().mkpath(path);
    return path;
}

// Only six digits give a brush. QColor itself would take #fff as white, so the three digit row
// would fail if the text were simply passed on to it.
void tst_background::colour_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("six digits") << "ffffff" << int(Qt::SolidPattern) << QColor(Qt::white);
    QTest::newRow("three digits give no brush") << "fff" << int(Qt::NoBrush) << QColor();
    QTest::newRow("five characters give no brush") << "12345" << int(Qt::NoBrush) << QColor();
    QTest::newRow("a colour") << "1f4e79" << int(Qt::SolidPattern) << QColor("#1f4e79");
    QTest::newRow("none") << "" << int(Qt::NoBrush) << QColor();
}

void tst_background::colour()
{
    QFETCH(QString, colour);
    QFETCH(int, style);
    QFETCH(QColor, expected);

    bw_background background(nullptr, QRectF(-1, -1, 802, 602), true);
    background.apply_style(style_folder("empty"), "<background><colour>" + colour + "</colour></background>");
    QCOMPARE(int(background.brush().style()), style);
    // Without a brush the colour means nothing, so it is compared for solid fills only.
    if (style == Qt::SolidPattern)
        QCOMPARE(background.brush().color(), expected);
    QVERIFY(!background.background_image);
    // The label has no parent item and is in no scene here, so nothing else would delete it.
    delete background.reference_label;
}

// Corner pictures keep 4 from the edges: 802 - 100 - 4 = 698 and 602 - 50 - 4 = 548. The centre is
// half of each, 349 and 274. A filling picture is scaled to one less than the background each way,
// 801 by 601, and loses its proportions.
void tst_background::picture_place_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("place");
    QTest::addColumn<QSize>("size");

    // W 802, H 602, picture 100 by 50: x = 698, y = 548.
    QTest::newRow("top left") << 1 << QPointF(4, 4) << QSize(100, 50);
    QTest::newRow("top right") << 2 << QPointF(698, 4) << QSize(100, 50);
    QTest::newRow("bottom left") << 3 << QPointF(4, 548) << QSize(100, 50);
    QTest::newRow("bottom right") << 4 << QPointF(698, 548) << QSize(100, 50);
    QTest::newRow("centre") << 5 << QPointF(349, 274) << QSize(100, 50);
    QTest::newRow("fill") << 0 << QPointF(0, 0) << QSize(801, 601);
    QTest::newRow("anything else fills") << 9 << QPointF(0, 0) << QSize(801, 601);
}

void tst_background::picture_place()
{
    QFETCH(int, position);
    QFETCH(QPointF, place);
    QFETCH(QSize, size);

    const QString path = style_folder("placed");
    make_picture(path + "background.png", QSize(100, 50), Qt::red);
    bw_background background(nullptr, QRectF(-1, -1, 802, 602), true);
    // With true as the last argument, the top moves down by 15, from -1 to 14, and the size stays
    // the same.
    QCOMPARE(background.rect(), QRectF(-1, 14, 802, 602));
    background.apply_style(path, "<background><position>" + QString::number(position) + "</position></background>");
    QVERIFY(background.background_image);
    QCOMPARE(background.background_image->parentItem(), &background);
    // The position is relative to the background, as the picture is its child.
    QCOMPARE(background.background_image->pos(), place);
    QCOMPARE(background.background_image->pixmap().size(), size);
    delete background.reference_label;
}

// The sizes show which file was taken: 60 by 40 is the jpg, 30 by 30 the png. The jpg comes first
// although the png exists too, and the png gets its turn once the jpg is deleted.
void tst_background::picture_order_and_removal()
{
    const QString path = style_folder("order");
    make_picture(path + "background.png", QSize(30, 30), Qt::blue);
    make_picture(path + "background.jpg", QSize(60, 40), Qt::green);
    // An unloadable gif between them is skipped.
    QFile gif(path + "background.gif");
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write("not a picture");
    gif.close();

    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.use_style(path, "<background><position>1</position></background>");
    ed.show(screen);
    QVERIFY(screen->edit_background->background_image);
    QCOMPARE(screen->edit_background->background_image->pixmap().size(), QSize(60, 40));

    QFile::remove(path + "background.jpg");
    // The style is applied again because the folder is only looked at then; deleting the file
    // changes nothing on the screen.
    ed.use_style(path, "<background><position>1</position></background>");
    QCOMPARE(screen->edit_background->background_image->pixmap().size(), QSize(30, 30));

    // A style without a picture takes the old one away.
    QGraphicsPixmapItem* old = screen->edit_background->background_image;
    ed.use_style(style_folder("bare"), "<background><colour>ffffff</colour></background>");
    QVERIFY(!screen->edit_background->background_image);
    QVERIFY(!old->scene());
    // The old picture leaves the scene at once but is only queued for removal. It may be gone once
    // the event loop runs, so it isn't touched after the wait below.
    QVERIFY(screen->remove_list.contains(old));
    QTRY_VERIFY(screen->remove_list.isEmpty());
}

// The label starts 10 from the left or top, 80 from the right (802 - 80 = 722) and 25 from the
// bottom (602 - 25 = 577). Offsets are added as they are in each corner, plus being right and
// down: 722 - 20 = 702 and 577 + 7 = 584.
void tst_background::label_place_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QPointF>("place");

    // W 802, H 602.
    QTest::newRow("top left") << "<position>1</position>" << QPointF(10, 10);
    QTest::newRow("top right") << "<position>2</position>" << QPointF(722, 10);
    QTest::newRow("bottom right") << "<position>4</position>" << QPointF(722, 577);
    QTest::newRow("bottom left") << "<position>3</position>" << QPointF(10, 577);
    // Without a position the label goes to the bottom left, the same place as 3.
    QTest::newRow("no position") << "" << QPointF(10, 577);
    QTest::newRow("top left with offsets")
        << "<position>1</position><position_x_offset>5</position_x_offset><position_y_offset>-3</position_y_offset>"
        << QPointF(15, 7);
    QTest::newRow("bottom right with offsets")
        << "<position>4</position><position_x_offset>-20</position_x_offset><position_y_offset>7</position_y_offset>"
        << QPointF(702, 584);
}

void tst_background::label_place()
{
    QFETCH(QString, settings);
    QFETCH(QPointF, place);

    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.use_style(style_folder("label"),
                 "<screen_reference>" + settings
                     + "<font_size>11</font_size><font_bold>1</font_bold><font_colour>#336699</font_colour>"
                       "</screen_reference>");
    ed.show(screen);
    QGraphicsSimpleTextItem* label = screen->edit_background->reference_label;
    QVERIFY(label);
    QCOMPARE(label->scene(), &ed.edit_scene);
    // No parent, so its position is in scene coordinates and it has to be added, removed and
    // deleted apart from the background.
    QCOMPARE(label->parentItem(), nullptr);
    QCOMPARE(label->zValue(), 199.0);
    QCOMPARE(label->pos(), place);
    QVERIFY(label->isVisible());
    QCOMPARE(label->font().pointSize(), 11);
    // On the font weight scale used here 75 is bold and 50 is normal.
    QCOMPARE(label->font().weight(), 75);
    QCOMPARE(label->brush().color(), QColor("#336699"));
    QCOMPARE(label->text(), QString("C1 S1"));
}

// A reference longer than its place on the right ends inside the page, when
// the style is applied and when the screen is renamed.
void tst_background::long_label_stays_inside_data()
{
    // Only the right corners matter, as a label on the left grows into the page.
    QTest::addColumn<int>("corner");
    QTest::newRow("top right") << 2;
    QTest::newRow("bottom right") << 4;
}

void tst_background::long_label_stays_inside()
{
    QFETCH(int, corner);
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.use_style(style_folder("long"), QString("<screen_reference><position>%1</position><font_size>11</font_size>"
                                               "</screen_reference>")
                                           .arg(corner));
    ed.show(screen);
    QGraphicsSimpleTextItem* label = screen->edit_background->reference_label;
    QVERIFY(label);
    // The short text fits, so this is the normal place, used below to see the label move and come
    // back.
    const qreal short_left = label->pos().x();
    screen->set_screen_name("abc123 import 001 of the listening part");
    const qreal right_edge = screen->edit_background->rect().right();
    // The label normally keeps 10 from the edge; the 9 leaves one unit for rounding in the text
    // width.
    QVERIFY2(label->sceneBoundingRect().right() <= right_edge - 9,
             qPrintable(QString::number(label->sceneBoundingRect().right())));
    // It has to be moved to the left, not cut off or made smaller.
    QVERIFY(label->pos().x() < short_left);
    // Short again: back at its place.
    screen->set_screen_name("C1 S1");
    // This works only if the place is worked out afresh from the corner. Starting from the shifted
    // position would leave the label too far left.
    QCOMPARE(label->pos().x(), short_left);
}

// Here the style comes after the screen is shown. A label switched off by the style still exists
// and keeps its text, and with no font tags it falls back to size 8 and normal weight.
void tst_background::label_hidden_keeps_text()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.show(screen);
    ed.use_style(style_folder("hidden"), "<screen_reference><display>0</display></screen_reference>");
    QGraphicsSimpleTextItem* label = screen->edit_background->reference_label;
    QVERIFY(!label->isVisible());
    QCOMPARE(label->text(), QString("C1 S1"));
    QCOMPARE(label->font().pointSize(), 8);
    QCOMPARE(label->font().weight(), 50);
}

// The drag runs from (50, 60) to (350, 300). Object a lies inside it, b reaches from 300 to 380
// and is only cut by the right edge, and c is outside. Both a and b end up selected, so touching
// the band is enough.
void tst_background::rubber_band_selects()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{"bw_object-a", editor::object_data(2, 100, 100, 80, 40)},
               {"bw_object-b", editor::object_data(2, 300, 150, 80, 40)},
               {"bw_object-c", editor::object_data(2, 600, 450, 80, 40)}}));
    ed.show(screen);
    ed.picture(true);
    QTRY_VERIFY(faded_in(screen));
    // Selected beforehand, so the press can be seen to clear an earlier selection.
    screen->select_objects({"bw_object-c"});
    QWidget* viewport = ed.edit_view.viewport();
    const QPoint from = ed.edit_view.mapFromScene(QPointF(50, 60));
    const QPoint to = ed.edit_view.mapFromScene(QPointF(350, 300));

    send_mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    bw_background* background = screen->edit_background;
    QVERIFY(background->rubber_band);
    QCOMPARE(background->rubber_band->zValue(), 201.0);
    QCOMPARE(background->rubber_band->pen().color(), QColor(Qt::red));
    QCOMPARE(background->rubber_band->pen().style(), Qt::DashLine);
    // The press alone already drops the old selection and shows the frames of objects that aren't
    // selected; the release hides them again.
    QVERIFY(!screen->objects[2]->selected);
    QVERIFY(screen->objects[0]->edit_item()->highlight_frame->isVisible());

    send_mouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    const QRectF band = background->rubber_band->rect();
    // Points inside the band are tested instead of its exact edges, because mapping to the view
    // and back rounds to whole pixels.
    QVERIFY(band.contains(QPointF(100, 100)) && band.contains(QPointF(340, 180)));
    // Kept to check the item after the release, when the background no longer points to it.
    QGraphicsRectItem* band_item = background->rubber_band;

    send_mouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!background->rubber_band);
    QVERIFY(!band_item->scene());
    QVERIFY(screen->objects[0]->selected);
    QVERIFY(screen->objects[1]->selected);
    QVERIFY(!screen->objects[2]->selected);
    QVERIFY(!screen->objects[0]->edit_item()->highlight_frame->isVisible());
    QTRY_VERIFY(screen->remove_list.isEmpty());
}

// Press and release at one spot make an empty band. It selects nothing, but the press has cleared
// what was selected.
void tst_background::click_without_move_clears_selection()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        editor::screen_record("S1", {{"bw_object-a", editor::object_data(2, 100, 100, 80, 40)}}));
    ed.show(screen);
    ed.picture(true);
    screen->select_all();
    QVERIFY(screen->objects[0]->selected);
    QWidget* viewport = ed.edit_view.viewport();
    // Bare background, well away from the object, which ends at (180, 140).
    const QPoint at = ed.edit_view.mapFromScene(QPointF(500, 400));
    send_mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!screen->objects[0]->selected);
    QVERIFY(!screen->edit_background->rubber_band);
    // A request with an empty string must have been made, which goes with nothing being selected.
    QVERIFY(ed.pasteboard_requests.contains(QString()));
}

// The same click at the same point clears the selection in the edit view. In the preview it must
// do nothing, so the object stays selected.
void tst_background::preview_background_ignores_mouse()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        editor::screen_record("S1", {{"bw_object-a", editor::object_data(2, 100, 100, 80, 40)}}));
    ed.show(screen);
    ed.picture(false);
    screen->select_all();
    QWidget* viewport = ed.preview_view.viewport();
    const QPoint at = ed.preview_view.mapFromScene(QPointF(500, 400));
    send_mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send_mouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!screen->preview_background->rubber_band);
    QVERIFY(screen->objects[0]->selected);
}

// Whoever calls detach_items gets the label, the picture and the background and has to delete
// them. Nothing may stay in the scene or be handed over twice.
void tst_background::detach_hands_over_every_item()
{
    const QString path = style_folder("detach");
    make_picture(path + "background.png", QSize(20, 20), Qt::red);
    QGraphicsScene scene(0, 0, 400, 300);
    // On the heap, as it is deleted through the list at the end like the other two.
    auto* background = new bw_background(nullptr, QRectF(-1, -1, 402, 302), false);
    background->add_to_scene(&scene);
    background->apply_style(path, "<background><position>1</position></background>");
    QVERIFY(background->reference_label->scene() == &scene);
    QGraphicsItem* label = background->reference_label;
    QGraphicsItem* picture = background->background_image;
    // Taken out and put back: all three return.
    background->remove_from_scene();
    // The label isn't a child, so it doesn't leave with the background by itself and
    // remove_from_scene has to take it out as well.
    QVERIFY(!background->scene() && !label->scene());
    background->add_to_scene(&scene);
    QVERIFY(background->scene() == &scene && label->scene() == &scene && picture->scene() == &scene);

    const QList<QGraphicsItem*> items = background->detach_items();
    QCOMPARE(items, QList<QGraphicsItem*>({label, picture, background}));
    QVERIFY(scene.items().isEmpty());
    // A picture still attached would be deleted by its parent too. Cut loose, the items can be
    // deleted in whatever order.
    QVERIFY(!picture->parentItem());
    // Each goes once.
    qDeleteAll(items);
}

// Makes the application object, which the views and mouse events need, then runs the slots. The
// moc file follows because the test class is declared in this source file.
QTEST_MAIN(tst_background)
#include "tst_background.moc"
