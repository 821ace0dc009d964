/*
 * Drives displayed objects with made-up mouse, hover, key, drop and menu events and checks the
 * geometry, the change records and the looks that result. Many tests start from the struct shown,
 * which builds one object in an edit and a preview scene, gives it styles and a grid and catches
 * its change records. The edit item carries the controls and takes the editing input, the preview
 * item shows how the object looks in a run, and both follow the data of the same object. Dialogs
 * are answered by a scripted_user, which is installed before the input and taken out before it
 * goes out of scope. Later tests cover hotspot, start button, shape, audio and video styles in the
 * same way.
 */
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_double_spin.h"
#include "bw_graphics_audio_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_start_button_item.h"
#include "bw_item_common.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPen>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Labels and messages that some tests expect are read from this same text, so their wording can
// change without breaking those tests.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// The position comes ready-made, so a test can leave it out or give just a part of it to see the
// defaults.
QString object_text(int kind, QString position, QString extra = {})
{
    return "<otype>" + QString::number(kind) + "</otype>" + position + extra;
}

// The image element of a plain picture of the given size.
QString picture_image(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved; it fills bytes directly,
    // which are then stored as base64 inside the object's data.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "<image>" + QString::fromLatin1(bytes.toBase64()) + "</image>";
}

QString box(int left, int top, int width, int height)
{
    return QString("<position><left>%1</left><top>%2</top><width>%3</width><height>%4</height></position>")
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height);
}

QString hotspot_styles()
{
    // The first style has an opacity for each of the three states and the second has none, which
    // lets a test tell fading by state from drawing whole.
    return "<hs0><name>Plain</name><fill_colour>ff0000</fill_colour><normal>0</normal><over>0.3</over>"
           "<down>0.6</down></hs0><hs1><name>Other</name><fill_colour>00ff00</fill_colour></hs1>";
}

QString shape_styles(int count)
{
    // The styles are numbered from 0 without a gap and differ just in their names. A yellow brush
    // therefore proves that some style was applied, but not which; for that a test has to look at
    // the index.
    QString text = "<shape_styles>";
    for (int n = 0; n < count; ++n)
        text += QString("<ss%1><name>S%1</name><line_colour>0000ff</line_colour><line_width>3</line_width>"
                        "<fill_colour>ffff00</fill_colour></ss%1>")
                    .arg(n);
    return text + "</shape_styles>";
}

// One object shown in a pair of bare scenes, the edit scene active.
struct shown
{
    // The order of the members counts: the scenes are built before the object that is given their
    // addresses and destroyed after it, and the spy comes after the object it watches.
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object;
    QSignalSpy changes;

    // The spy is connected before the styles are set and the object is displayed, so a record sent
    // while the object is being built would be counted too. The number has to be set before
    // display, since a shape without a name shows it in its label.
    shown(QString data, QString settings = {}, bool read_only = false, int grid = 0, int number = -1)
        : object(nullptr, "bw_object-1", data, options_text(), &edit_scene, &preview_scene, read_only),
          changes(&object, &bw_object::add_to_change_queue)
    {
        object.object_number = number;
        object.set_styles("", settings);
        object.display(animation_none, screen_normal);
        object.set_grid_size(grid);
        // No view is attached that could tell the scenes their window is active, so that event is
        // sent by hand.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&edit_scene, &activate);
        QApplication::sendEvent(&preview_scene, &activate);
    }
    bw_item_common* edit() { return object.edit_item(); }
    bw_item_common* preview() { return object.preview_item(); }
};

void mouse(QGraphicsScene& scene, QEvent::Type type, QPointF at, QPointF down,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event goes to the scene, which finds the item under the point itself, so stacking, flags
    // and mouse grabbing work as in real use. All events of one drag must pass the same down
    // point, because Qt's own item dragging measures the distance from there.
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(at);
    event.setButtonDownScenePos(Qt::LeftButton, down);
    event.setButtonDownScreenPos(Qt::LeftButton, down.toPoint());
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setModifiers(modifiers);
    QApplication::sendEvent(&scene, &event);
}

void hover(bw_item_common* item, QPointF at)
{
    // Calls the item's handler directly, past the scene. The point is in the item's own
    // coordinates, and the scene point is worked out from it.
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
    event.setPos(at);
    event.setScenePos(item->self->mapToScene(at));
    item->on_hover_move(&event);
}

void key(QGraphicsScene& scene, int code, Qt::KeyboardModifiers modifiers)
{
    // The scene hands a key to the item that has the focus, so callers set the focus on the edit
    // item first.
    QKeyEvent event(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&scene, &event);
}

// Answers the dialogs of the seam from a script.
class scripted_user : public bw_ask_user
{
public:
    // Unless a test changes them, questions are answered with No and the input dialogs are
    // accepted, with an empty text or 0.
    QString file;
    bool answer_yes = false;
    bool text_ok = true;
    QString text_value;
    int questions = 0;
    // Of the questions, those asked with No as the default.
    int no_default_questions = 0;
    QString open_file_name(QWidget*, QString, QString, QString) override { return file; }
    bool question(QWidget*, QString, QString) override
    {
        ++questions;
        return answer_yes;
    }
    // Goes through question as well, so such a call raises both counters. Equal counters mean that
    // every question so far had No as its default.
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        ++no_default_questions;
        return question(parent, title, message);
    }
    bool text(QWidget*, QString, QString, QString, QString& result) override
    {
        if (text_ok)
            result = text_value;
        return text_ok;
    }
    bool integer_ok = true;
    int integer_value = 0;
    int asked = 0;
    int minimum = 0;
    int maximum = 0;
    bool integer(QWidget*, QString, QString, int, int min, int max, int, int& result) override
    {
        // The offered range is noted too, so a test can check the limits and not just the answer.
        // On a cancel result stays untouched.
        ++asked;
        minimum = min;
        maximum = max;
        if (integer_ok)
            result = integer_value;
        return integer_ok;
    }
};

QColor brush_colour(bw_item_common* item)
{
    // The cast is unchecked, so this may be used just for items that are shape items in Qt's
    // sense, such as hotspots and shapes, and not for the start button, which holds a pixmap.
    return static_cast<QAbstractGraphicsShapeItem*>(item->self)->brush().color();
}
}

class tst_geometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void snap_rule_data();
    void snap_rule();
    void edge_zones_data();
    void edge_zones();
    void drag_gives_one_position_record();
    void released_move_snaps();
    void corner_drag_keeps_the_minimum_data();
    void corner_drag_keeps_the_minimum();
    void arrow_keys_data();
    void arrow_keys();
    void key_burst_is_one_position_change();
    void locked_and_read_only_items();
    void shift_click_toggles_without_release();
    void readout_dialog_data();
    void readout_dialog();
    void text_drop_asks_for_paste();
    void context_menu_reaches_the_object();
    void tracking_and_fading();
    void group_move_data();
    void group_move();
    void locked_object_ignores_common_values();
    void audio_height_is_fixed();
    void geometry_defaults();
    void picture_size_modes_data();
    void picture_size_modes();

    void new_hotspot_defaults();
    void hotspot_preview_looks();
    void selected_hotspot_stays_down();
    void toggle_selected_twice();
    void read_only_hotspot_panel_disabled();
    void low_hotspot_layout();

    void installed_default_style();
    void start_button_images();
    void start_button_selection();

    void shape_style_lists_data();
    void shape_style_lists();
    void shape_style_beyond_list_is_picked();
    void new_visual_style_reaches_the_items();
    void audio_and_video_have_no_outline();
    void audio_style_choice_is_recorded();
    void media_file_and_link_buttons();
    void read_only_video_ignores_its_buttons();
    void shape_names_data();
    void shape_names();
};

void tst_geometry::initTestCase()
{
    bw_time_scale::set_factor(0.01);
}

void tst_geometry::snap_rule_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("snapped");
    // snap_size(15, 15) and snap_size(9, 15) on the same grid.
    QTest::addColumn<int>("size_15");
    QTest::addColumn<int>("size_9");
    // The expected values come from adding half the grid and dividing as integers: (29 + 10) / 20
    // is 1, so 20, and (30 + 10) / 20 is 2, so 40. The division cuts toward zero, so -15 gives -5
    // / 20 = 0, and -35 gives -25 / 20 = -1, so -20.
    QTest::newRow("20: 29") << 20 << 29 << 20 << 20 << 15;
    QTest::newRow("20: 30") << 20 << 30 << 40 << 20 << 15;
    QTest::newRow("20: -15") << 20 << -15 << 0 << 20 << 15;
    QTest::newRow("20: -35") << 20 << -35 << -20 << 20 << 15;
    // Half of 25 is cut to 12: (112 + 12) / 25 is 4, so 100, while (113 + 12) / 25 is just 5, so
    // 125.
    QTest::newRow("25: 112") << 25 << 112 << 100 << 25 << 15;
    QTest::newRow("25: 113") << 25 << 113 << 125 << 25 << 15;
    // Grids of 19 and 0 leave a value as it is, while 20 snaps it. The size of 9 still comes out
    // as 15, so the minimum holds without a grid too.
    QTest::newRow("19 leaves it") << 19 << 29 << 29 << 15 << 15;
    QTest::newRow("none leaves it") << 0 << 33 << 33 << 15 << 15;
}

void tst_geometry::snap_rule()
{
    QFETCH(int, grid);
    QFETCH(int, value);
    QFETCH(int, snapped);
    QFETCH(int, size_15);
    QFETCH(int, size_9);
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), {}, false, grid);
    QCOMPARE(s.edit()->snap(value), snapped);
    // A size snaps up to the grid but never below the kind's minimum.
    QCOMPARE(s.edit()->snap_size(15, 15), size_15);
    QCOMPARE(s.edit()->snap_size(9, 15), size_9);
}

void tst_geometry::edge_zones_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("zone");
    // Zone 0 is the inside, 1 the right edge, 2 the bottom edge and 3 the corner. On the object
    // 100 wide the edge begins between 93 and 93.5.
    QTest::newRow("inside at 93") << int(bwob_hotspot) << QString() << QPointF(93, 10) << 0;
    QTest::newRow("edge at 93.5") << int(bwob_hotspot) << QString() << QPointF(93.5, 10) << 1;
    QTest::newRow("bottom") << int(bwob_shape) << QString() << QPointF(10, 55) << 2;
    QTest::newRow("corner") << int(bwob_shape) << QString() << QPointF(95, 55) << 3;
    // The size mode of a picture decides which zones it has: with 0 it keeps its own size and has
    // none, with 1 it is resized in proportion and has just the corner, with 2 it can be stretched
    // and the edge works as well.
    QTest::newRow("picture own size") << int(bwob_picture) << "<style>0</style>" + picture_image(100, 60) << QPointF(95, 55) << 0;
    QTest::newRow("picture resized: corner") << int(bwob_picture) << "<style>1</style>" + picture_image(100, 60) << QPointF(95, 55) << 3;
    QTest::newRow("picture resized: edge") << int(bwob_picture) << "<style>1</style>" + picture_image(100, 60) << QPointF(95, 10) << 0;
    QTest::newRow("picture stretched: edge") << int(bwob_picture) << "<style>2</style>" + picture_image(100, 60) << QPointF(95, 10) << 1;
}

void tst_geometry::edge_zones()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QPointF, at);
    QFETCH(int, zone);
    shown s(object_text(kind, box(0, 0, 100, 60), extra));
    hover(s.edit(), at);
    QCOMPARE(s.edit()->hover_zone, zone);
    // Indexed by zone, so the order must follow the zone numbers: open hand for a move, then the
    // arrows for width, height and both.
    static const Qt::CursorShape cursors[] = {Qt::OpenHandCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
                                              Qt::SizeFDiagCursor};
    QCOMPARE(s.edit()->self->cursor().shape(), cursors[zone]);
}

void tst_geometry::drag_gives_one_position_record()
{
    shown s(object_text(bwob_shape, box(100, 100, 100, 60)));
    QSignalSpy moves(&s.object, &bw_object::object_move);
    QSignalSpy points(&s.object, &bw_object::set_edit_point);
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {120, 120}, {120, 120});
    // The item stays half transparent from the press until the release.
    QCOMPARE(s.edit()->self->opacity(), 0.5);
    // Two moves of one drag take the pointer from 120 to 180, so the left edge goes from 100 to
    // 160. Just one record may come of it, sent at the release.
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {150, 120}, {120, 120});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {180, 120}, {120, 120});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {180, 120}, {120, 120});
    QCOMPARE(s.edit()->self->opacity(), 1.0);
    QCOMPARE(s.edit()->self->pos(), QPointF(160, 100));
    QCOMPARE(s.changes.count(), 1);
    const QList<QVariant> record = s.changes.first();
    // The record covers the whole position. Its new value at 1 and its former value at 3 are
    // themselves tagged text, which is why they are parsed again before left and top are read.
    QCOMPARE(record[0].toString(), QString("bw_object-1.position"));
    QCOMPARE(bw_tag_record(record[1].toString()).get_tag_int("left"), 160);
    QCOMPARE(bw_tag_record(record[1].toString()).get_tag_int("top"), 100);
    QCOMPARE(bw_tag_record(record[3].toString()).get_tag_int("left"), 100);
    QVERIFY(!moves.isEmpty());
    // The last report is marked as final at 3 and carries the full distance of 60 at 1, not the
    // last step alone.
    QCOMPARE(moves.last()[3].toBool(), true);
    QCOMPARE(moves.last()[1].toInt(), 60);
    QCOMPARE(s.preview()->self->pos(), QPointF(160, 100));
    QTRY_COMPARE(points.count(), 1);
}

void tst_geometry::released_move_snaps()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), hotspot_styles(), false, 20);
    // The drag covers (29, 30), so the hotspot is dropped at that point. On grid 20 this becomes
    // (20, 40), as 29 rounds down and 30 is the halfway point that rounds up. Item, readout and
    // stored data must agree on it.
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {10, 10}, {10, 10});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {39, 40}, {10, 10});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {39, 40}, {10, 10});
    QCOMPARE(s.edit()->self->pos(), QPointF(20, 40));
    QCOMPARE(s.edit()->x_readout->value, 20);
    QCOMPARE(s.object.data.get_tag_int("position.top"), 40);
}

void tst_geometry::corner_drag_keeps_the_minimum_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("grid");
    QTest::addColumn<QSize>("size");
    QTest::newRow("hotspot") << int(bwob_hotspot) << 0 << QSize(15, 15);
    QTest::newRow("shape") << int(bwob_shape) << 0 << QSize(15, 15);
    // On grid 40 the size of 15 would round to (15 + 20) / 40 = 0, so the minimum is kept even
    // though it is no multiple of the grid.
    QTest::newRow("shape on grid 40") << int(bwob_shape) << 40 << QSize(15, 15);
    // Fields and menus need more width, 60 and 120, but share the least height of 15 with the
    // others.
    QTest::newRow("field") << int(bwob_field) << 0 << QSize(60, 15);
    QTest::newRow("menu") << int(bwob_menu) << 0 << QSize(120, 15);
}

void tst_geometry::corner_drag_keeps_the_minimum()
{
    QFETCH(int, kind);
    QFETCH(int, grid);
    QFETCH(QSize, size);
    shown s(object_text(kind, box(0, 0, 200, 100)), {}, false, grid);
    // The hover marks the corner, as it would in real use; the press that follows then starts drag
    // mode 4, the resize by the corner.
    hover(s.edit(), {197, 97});
    QCOMPARE(s.edit()->hover_zone, 3);
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {197, 97}, {197, 97});
    QCOMPARE(s.edit()->drag_mode, 4);
    // This is far beyond the top left corner and would give a negative size. The size stops at the
    // minimum, and the object neither flips over nor moves.
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {-50, -50}, {197, 97});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {-50, -50}, {197, 97});
    QCOMPARE(QSize(s.edit()->width, s.edit()->height), size);
    QCOMPARE(s.edit()->self->pos(), QPointF(0, 0));
    QCOMPARE(s.object.data.get_tag_int("position.width"), size.width());
    QCOMPARE(s.object.data.get_tag_int("position.height"), size.height());
    // A resize gives one record for the width and one for the height, whereas a move gives a
    // single record for the position.
    QCOMPARE(s.changes.count(), 2);
}

void tst_geometry::arrow_keys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("shift");
    // Holds the expected e_common_value as a number, or 0 for a key that must send nothing; step
    // is signed, negative for left and up.
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("step");
    QTest::newRow("hotspot right") << int(bwob_hotspot) << 0 << int(Qt::Key_Right) << false << int(cv_left_delta) << 1;
    // Without a grid a key moves by 1. A grid sets the step from 20 upwards, while 19 still gives
    // 1, the same bound as for snapping. With shift the key changes the size instead of the place.
    QTest::newRow("hotspot left, grid 50") << int(bwob_hotspot) << 50 << int(Qt::Key_Left) << false
                                           << int(cv_left_delta) << -50;
    QTest::newRow("hotspot page up") << int(bwob_hotspot) << 0 << int(Qt::Key_PageUp) << false << int(cv_top_delta)
                                     << -1;
    QTest::newRow("hotspot shift up") << int(bwob_hotspot) << 0 << int(Qt::Key_Up) << true << int(cv_height_delta)
                                      << -1;
    QTest::newRow("shape shift right, grid 50") << int(bwob_shape) << 50 << int(Qt::Key_Right) << true
                                                << int(cv_width_delta) << 50;
    QTest::newRow("grid 19 steps 1") << int(bwob_shape) << 19 << int(Qt::Key_Down) << false << int(cv_top_delta)
                                     << 1;
    // Text takes shift with the sideways keys but not with the upright ones: its width can be
    // changed by key, its height cannot.
    QTest::newRow("text shift up") << int(bwob_text) << 0 << int(Qt::Key_Up) << true << 0 << 0;
    QTest::newRow("text shift right") << int(bwob_text) << 0 << int(Qt::Key_Right) << true << int(cv_width_delta)
                                      << 1;
    QTest::newRow("drag shift down") << int(bwob_drag) << 0 << int(Qt::Key_Down) << true << 0 << 0;
    QTest::newRow("start button down, grid 20") << int(bwob_start_button) << 20 << int(Qt::Key_Down) << false
                                                << int(cv_top_delta) << 20;
    // Feedback is the exception: shift and grid are both left out of account, so the key moves it
    // by 1 instead of widening it by 50.
    QTest::newRow("feedback ignores shift and grid") << int(bwob_feedback) << 50 << int(Qt::Key_Right) << true
                                                     << int(cv_left_delta) << 1;
    QTest::newRow("other key") << int(bwob_hotspot) << 0 << int(Qt::Key_A) << false << 0 << 0;
}

void tst_geometry::arrow_keys()
{
    QFETCH(int, kind);
    QFETCH(int, grid);
    QFETCH(int, code);
    QFETCH(bool, shift);
    QFETCH(int, which);
    QFETCH(int, step);
    shown s(object_text(kind, box(0, 0, 100, 60)), {}, false, grid);
    QSignalSpy moves(&s.object, &bw_object::key_move);
    // The item must be selected and have the focus before the key is sent, or the scene would have
    // nobody to give it to.
    s.edit()->set_selected(true, true);
    s.edit()->self->setFocus();
    key(s.edit_scene, code, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // There is no report to look into here, so reading the first entry of the spy has to be left
    // out.
    if (which == 0)
    {
        QCOMPARE(moves.count(), 0);
        return;
    }
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.first()[0].value<e_common_value>(), static_cast<e_common_value>(which));
    QCOMPARE(moves.first()[1].toInt(), step);
}

void tst_geometry::key_burst_is_one_position_change()
{
    shown s(object_text(bwob_shape, box(100, 100, 100, 60)), {}, false, 10);
    QSignalSpy complete(&s.object, &bw_object::key_move_complete);
    // The test plays the screen's part.
    connect(&s.object, &bw_object::key_move, &s.object, &bw_object::apply_key_move);
    connect(&s.object, &bw_object::key_move_complete, &s.object, &bw_object::commit_geometry);
    s.edit()->set_selected(true, true);
    s.edit()->self->setFocus();
    // Grid 10 lies below the bound of 20, so each key moves by 1, and five of them lead from 100
    // to 105.
    for (int i = 0; i < 5; ++i)
        key(s.edit_scene, Qt::Key_Right, Qt::NoModifier);
    // During the burst the shading is hidden and nothing is recorded. Once the keys rest,
    // key_move_complete comes by itself, one record is written for all five steps, and the shading
    // returns.
    QVERIFY(!s.edit()->shading_panel->isVisible());
    QCOMPARE(s.edit()->self->pos(), QPointF(105, 100));
    QCOMPARE(s.changes.count(), 0);
    QTRY_COMPARE(complete.count(), 1);
    QCOMPARE(s.changes.count(), 1);
    QCOMPARE(s.changes.first()[0].toString(), QString("bw_object-1.position"));
    QCOMPARE(s.object.data.get_tag_int("position.left"), 105);
    QTRY_VERIFY(s.edit()->shading_panel->isVisible());
}

void tst_geometry::locked_and_read_only_items()
{
    // A locked object and a read-only one must resist in the same way. Both can still be selected
    // by a press, but hover, drag and keys change nothing and leave no record.
    for (bool read_only : {false, true})
    {
        shown s(object_text(bwob_hotspot, box(0, 0, 100, 100), read_only ? QString() : "<locked>2</locked>"), {},
                read_only);
        QSignalSpy moves(&s.object, &bw_object::key_move);
        QSignalSpy menus(&s.object, &bw_object::context_menu_call);
        hover(s.edit(), {97, 97});
        mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
        QVERIFY(s.object.selected);
        QCOMPARE(s.edit()->drag_mode, 0);
        // Without this flag Qt's own mouse handling does not move the item either.
        QVERIFY(!(s.edit()->self->flags() & QGraphicsItem::ItemIsMovable));
        mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {90, 50}, {50, 50});
        mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {90, 50}, {50, 50});
        QCOMPARE(s.edit()->self->pos(), QPointF(0, 0));
        s.edit()->self->setFocus();
        key(s.edit_scene, Qt::Key_Right, Qt::NoModifier);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(s.changes.count(), 0);
        // The context menu is tested for the read-only object alone, where it must not appear.
        if (read_only)
        {
            QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
            event.setScenePos({50, 50});
            QApplication::sendEvent(&s.edit_scene, &event);
            QCOMPARE(menus.count(), 0);
        }
    }
}

void tst_geometry::shift_click_toggles_without_release()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)));
    QSignalSpy focussed(&s.object, &bw_object::is_focussed);
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {50, 50}, {50, 50});
    QVERIFY(s.object.selected);
    // The second argument of is_focussed tells whether the object is now selected.
    QCOMPARE(focussed.first()[1].toBool(), true);
    // The shift press already takes the selection away. The release that follows must not toggle
    // it once more, or the object would end up selected again.
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50}, Qt::ShiftModifier);
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {50, 50}, {50, 50}, Qt::ShiftModifier);
    QCOMPARE(focussed.last()[1].toBool(), false);
    QVERIFY(!s.object.selected);
    QVERIFY(!s.edit()->selection_frame->isVisible());
    // Back to the z value a hotspot starts with, so it no longer lies above its neighbours.
    QCOMPARE(s.edit()->self->zValue(), 1.0);
}

void tst_geometry::readout_dialog_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("broadcast");
    QTest::newRow("answered") << true << 240 << true;
    QTest::newRow("cancelled") << false << 0 << false;
}

void tst_geometry::readout_dialog()
{
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(bool, broadcast);
    scripted_user user;
    user.integer_ok = ok;
    user.integer_value = value;
    bw_ask_user::install(&user);
    shown s(object_text(bwob_hotspot, box(10, 0, 100, 100)));
    QSignalSpy values(&s.object, &bw_object::broadcast_value);
    QSignalSpy points(&s.object, &bw_object::set_edit_point);
    s.edit()->set_selected(true, true);
    // The point is taken from where the layout has put the readout, so the test does not depend on
    // its exact place.
    const QPointF at = s.edit()->x_readout->sceneBoundingRect().center();
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, at, at);
    // The dialog is answered within the press, so the script can go at once. A failing check
    // leaves the function early, and by then no pointer to the local object may remain installed.
    bw_ask_user::install(nullptr);
    QCOMPARE(user.asked, 1);
    // The dialog offers only the range the screen can hold.
    QCOMPARE(user.minimum, -2000);
    QCOMPARE(user.maximum, 4000);
    QCOMPARE(values.count(), broadcast ? 1 : 0);
    // The readout still shows 10 even after an answer: the value is just broadcast, and nothing in
    // this test hands it back to the object.
    QCOMPARE(s.edit()->x_readout->value, 10);
    if (broadcast)
    {
        QCOMPARE(values.first()[0].value<e_common_value>(), cv_left);
        QCOMPARE(values.first()[1].toInt(), value);
        // The edit point may follow later, so it is awaited here, after the broadcast has been
        // checked directly.
        QTRY_COMPARE(points.count(), 1);
    }
}

void tst_geometry::text_drop_asks_for_paste()
{
    for (int kind : {int(bwob_shape), int(bwob_audio), int(bwob_text)})
    {
        shown s(object_text(kind, box(0, 0, 100, 60)));
        QSignalSpy pastes(&s.object, &bw_object::ask_for_text_paste);
        QMimeData mime;
        mime.setText("words");
        // The scene delivers a drop to the item that accepted the drag before, so enter and move
        // have to be sent ahead of it. Leaving out the move would make the drop reach nobody.
        QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
        enter.setMimeData(&mime);
        enter.setPossibleActions(Qt::CopyAction);
        enter.setProposedAction(Qt::CopyAction);
        enter.setScenePos({20, 20});
        QApplication::sendEvent(&s.edit_scene, &enter);
        QGraphicsSceneDragDropEvent move(QEvent::GraphicsSceneDragMove);
        move.setMimeData(&mime);
        move.setPossibleActions(Qt::CopyAction);
        move.setProposedAction(Qt::CopyAction);
        move.setScenePos({20, 20});
        QApplication::sendEvent(&s.edit_scene, &move);
        QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
        drop.setMimeData(&mime);
        drop.setPossibleActions(Qt::CopyAction);
        drop.setProposedAction(Qt::CopyAction);
        drop.setScenePos({20, 20});
        QApplication::sendEvent(&s.edit_scene, &drop);
        // Shapes and texts ask for the paste, while audio objects do not take dropped text.
        QCOMPARE(pastes.count(), kind == bwob_audio ? 0 : 1);
    }
}

void tst_geometry::context_menu_reaches_the_object()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)));
    QSignalSpy menus(&s.object, &bw_object::context_menu_call);
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScenePos({50, 50});
    // Set far away from the scene point, so that the check can tell the two apart: a menu is
    // opened in screen coordinates.
    event.setScreenPos({300, 200});
    QApplication::sendEvent(&s.edit_scene, &event);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.first()[2].toPoint(), QPoint(300, 200));
}

void tst_geometry::tracking_and_fading()
{
    shown s(object_text(bwob_shape, box(0, 0, 100, 60)));
    mouse(s.edit_scene, QEvent::GraphicsSceneMousePress, {10, 10}, {10, 10});
    // The press starts the tracking timer, which keeps the readouts up to date while the item is
    // being dragged.
    QVERIFY(s.object.track_timer->isActive());
    QVERIFY(s.edit()->faded);
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseMove, {40, 10}, {10, 10});
    // The pointer has moved by 30, but the readout follows with the timer and not with the event,
    // so the value is awaited.
    QTRY_COMPARE(s.edit()->x_readout->value, 30);
    // A typed value ends the fading of a move that never finished.
    s.edit()->set_common_value(cv_top, 5, false);
    QVERIFY(!s.edit()->faded);
    QCOMPARE(s.edit()->self->opacity(), 1.0);
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseRelease, {40, 10}, {10, 10});
    QVERIFY(!s.object.track_timer->isActive());
    // Outside a move the tracking stops itself.
    s.object.track_timer->start();
    s.edit()->check_movement();
    QVERIFY(!s.object.track_timer->isActive());
}

void tst_geometry::group_move_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QPoint>("landed");
    // The object goes from (100, 40) by (13, 17) to (113, 57). On grid 20 this snaps to (120, 60):
    // (113 + 10) / 20 is 6 and (57 + 10) / 20 is 3.
    QTest::newRow("hotspot snaps") << int(bwob_hotspot) << QString() << QPoint(120, 60);
    QTest::newRow("feedback does not snap") << int(bwob_feedback) << QString() << QPoint(113, 57);
    QTest::newRow("locked stays") << int(bwob_shape) << "<locked>2</locked>" << QPoint(100, 40);
}

// Another selected object dragged by (13, 17) on grid 20.
void tst_geometry::group_move()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QPoint, landed);
    shown s(object_text(kind, box(100, 40, 100, 60), extra), {}, false, 20);
    s.object.group_move(13, 17, false);
    // With false as the last argument the group is still on its way: the object follows to the
    // pixel, its readout too, and nothing is snapped or recorded. Passing true ends the move.
    if (extra.isEmpty())
    {
        QCOMPARE(s.edit()->self->pos(), QPointF(113, 57));
        QCOMPARE(s.edit()->x_readout->value, 113);
        QCOMPARE(s.changes.count(), 0);
    }
    // The distance is counted from the start of the drag, not from the last call. Otherwise the
    // second call would carry the object on to (126, 74).
    s.object.group_move(13, 17, true);
    QCOMPARE(s.edit()->self->pos().toPoint(), landed);
    QCOMPARE(QPoint(s.edit()->left, s.edit()->top), landed);
    // Snapped or not, an object that can move gives one record; the locked one gives none and
    // keeps its stored place.
    QCOMPARE(s.changes.count(), extra.isEmpty() ? 1 : 0);
    QCOMPARE(QPoint(s.object.data.get_tag_int("position.left"), s.object.data.get_tag_int("position.top")), landed);
}

void tst_geometry::locked_object_ignores_common_values()
{
    shown s(object_text(bwob_shape, box(0, 0, 100, 60), "<locked>2</locked>"));
    s.object.set_common_value(cv_left, 40);
    s.object.set_common_value(cv_width, 40);
    QCOMPARE(s.changes.count(), 0);
    QCOMPARE(s.edit()->left, 0);
    QCOMPARE(s.edit()->width, 100);
    // Without an animation group nothing is left running that could still move or resize the
    // object after the checks.
    QVERIFY(!s.object.animation_group);
}

void tst_geometry::audio_height_is_fixed()
{
    shown s(object_text(bwob_audio, box(0, 0, 100, 40)));
    s.edit()->set_height_property(40);
    s.object.commit_size();
    // The stored height of 40 is put right to 30 in the data, but no change record is sent for it.
    QCOMPARE(s.changes.count(), 0);
    QCOMPARE(s.object.data.get_tag_int("position.height"), 30);
    QVERIFY(s.object.animation_group);
    // The item takes on its height through an animation. Jumping to the end shows the final height
    // without waiting.
    s.object.animation_group->setCurrentTime(s.object.animation_group->totalDuration());
    QCOMPARE(s.edit()->height, 30);
}

void tst_geometry::geometry_defaults()
{
    shown s(object_text(bwob_picture, "<position><left>7</left><top>9</top></position>"));
    // Left and top are taken from the data; a picture without a stored size gets 50 by 50.
    QCOMPARE(s.object.geometry(), QRect(7, 9, 50, 50));
}

void tst_geometry::picture_size_modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("records");
    // A picture shown in its own size accepts neither a width nor a height, so nothing is recorded
    // and no animation starts.
    QTest::newRow("own size: width") << 0 << int(cv_width) << QStringList();
    QTest::newRow("own size: height") << 0 << int(cv_height) << QStringList();
    // In mode 1 the other side follows in proportion and is recorded first: a width of 100 gives
    // 100 * 150 / 200 = 75 for the height, and a height of 100 gives 100 * 200 / 150 = 133 for the
    // width.
    QTest::newRow("resized: width") << 1 << int(cv_width)
                                    << QStringList{"position.height=75", "position.width=100"};
    QTest::newRow("resized: height") << 1 << int(cv_height)
                                     << QStringList{"position.width=133", "position.height=100"};
    // In mode 2 the sides are independent, so just the one that was set is recorded.
    QTest::newRow("stretched: width") << 2 << int(cv_width) << QStringList{"position.width=100"};
}

// Sizes of a 200 by 150 picture set to 100.
void tst_geometry::picture_size_modes()
{
    QFETCH(int, mode);
    QFETCH(int, which);
    QFETCH(QStringList, records);
    shown s(object_text(bwob_picture, box(0, 0, 200, 150),
                        QString("<style>%1</style>").arg(mode) + picture_image(200, 150)));
    s.object.set_common_value(static_cast<e_common_value>(which), 100);
    QStringList seen;
    // Cuts off the object's id up to the first point, which leaves position.width or
    // position.height for the comparison. The order of the records is kept and compared as well.
    for (const QList<QVariant>& record : s.changes)
        seen.append(record[0].toString().section('.', 1) + "=" + record[1].toString());
    QCOMPARE(seen, records);
    QCOMPARE(!s.object.animation_group.isNull(), !records.isEmpty());
}

void tst_geometry::new_hotspot_defaults()
{
    // No position at all is given, so the hotspot falls back to (0, 0) with a size of 100 by 100,
    // style 0 and z value 1.
    shown s(object_text(bwob_hotspot, {}), hotspot_styles());
    auto* hotspot = static_cast<bw_graphics_hotspot_item*>(s.edit());
    QCOMPARE(QRect(hotspot->left, hotspot->top, hotspot->width, hotspot->height), QRect(0, 0, 100, 100));
    QCOMPARE(hotspot->zValue(), 1.0);
    QCOMPARE(hotspot->style_index, 0);
    QCOMPARE(hotspot->style_menu->count(), 2);
    // The edit item shows the fill colour at full opacity.
    QCOMPARE(brush_colour(hotspot), QColor("#ff0000"));
    QCOMPARE(hotspot->opacity(), 1.0);
    QCOMPARE(hotspot->pen().style(), Qt::NoPen);
}

void tst_geometry::hotspot_preview_looks()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), hotspot_styles());
    QSignalSpy toggled(&s.object, &bw_object::select_button_toggled);
    auto* preview = static_cast<bw_graphics_hotspot_item*>(s.preview());
    // The style asks for 0 in the normal state, but the preview stays at 0.05. Qt passes over a
    // fully transparent item when it looks for the one under the mouse, so at 0 the hotspot could
    // no longer be clicked.
    QCOMPARE(preview->opacity(), 0.05);
    preview->set_visual_state("over");
    QCOMPARE(preview->opacity(), 0.3);
    mouse(s.preview_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
    QCOMPARE(preview->opacity(), 0.6);
    QCOMPARE(toggled.count(), 1);
    mouse(s.preview_scene, QEvent::GraphicsSceneMouseRelease, {50, 50}, {50, 50});
    // The second press takes the selection back. The pointer is still over the hotspot, so the
    // look goes from down to over, 0.3, and not straight to normal.
    mouse(s.preview_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
    QCOMPARE(preview->opacity(), 0.3);
    preview->set_visual_state("normal");
    QCOMPARE(preview->opacity(), 0.05);
    // A style without opacities is drawn whole.
    preview->change_style(1);
    QCOMPARE(preview->opacity(), 1.0);
}

void tst_geometry::selected_hotspot_stays_down()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), hotspot_styles());
    auto* preview = static_cast<bw_graphics_hotspot_item*>(s.preview());
    mouse(s.preview_scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
    // An answer_index of 1 stands for a selected hotspot; toggling back or a new run returns it to
    // 0.
    QCOMPARE(s.object.answer_index, 1);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // While the hotspot is selected the down look of 0.6 outranks hovering: neither entering nor
    // leaving may change it.
    preview->on_hover_enter(&enter);
    QCOMPARE(preview->opacity(), 0.6);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    preview->on_hover_leave(&leave);
    QCOMPARE(preview->opacity(), 0.6);

    // The screen's answer displays and a new run.
    s.object.show_pressed(false);
    QCOMPARE(preview->opacity(), 0.05);
    s.object.show_answer(0);
    QCOMPARE(preview->opacity(), 0.6);
    // A new run clears the answer itself and not just the look, so the opacity goes back to the
    // normal 0.05.
    s.object.set_run_mode(3);
    QCOMPARE(s.object.answer_index, 0);
    QCOMPARE(preview->opacity(), 0.05);
    s.object.show_pressed(true);
    QCOMPARE(preview->opacity(), 0.6);
}

void tst_geometry::toggle_selected_twice()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), hotspot_styles());
    QSignalSpy toggled(&s.object, &bw_object::select_button_toggled);
    // The return value is the new state, and each call sends one signal with that same state as
    // its second argument, so the second call ends where the object began.
    QVERIFY(s.object.toggle_selected());
    QVERIFY(!s.object.toggle_selected());
    QCOMPARE(s.object.answer_index, 0);
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled[0][1].toBool(), true);
    QCOMPARE(toggled[1][1].toBool(), false);
}

void tst_geometry::read_only_hotspot_panel_disabled()
{
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 100)), hotspot_styles(), true);
    bw_item_common* edit = s.edit();
    // A read-only object can still be selected and shows its panel, but the controls on it have to
    // be disabled.
    edit->set_selected(true, true);
    QVERIFY(!edit->style_menu->isEnabled());
    QVERIFY(!edit->selected_mark->isEnabled());
    QVERIFY(!edit->not_selected_mark->isEnabled());
    QVERIFY(!edit->lock_box->isEnabled());
    QVERIFY(!edit->layer_menu->isEnabled());
    // Disabling a menu stops the user, not the program. Setting the index by code therefore shows
    // that the handler behind it records nothing either.
    edit->style_menu->setCurrentIndex(1);
    QCOMPARE(s.changes.count(), 0);
}

void tst_geometry::low_hotspot_layout()
{
    // At 10 the hotspot is lower than the 15 at which a resize stops, so this is a stored size
    // that dragging would not give, and the controls must still find their places beside it.
    shown s(object_text(bwob_hotspot, box(0, 0, 100, 10)), hotspot_styles());
    bw_item_common* edit = s.edit();
    edit->reposition_controls();
    QCOMPARE(edit->text_link->pos().y(), 17.0);
    QCOMPARE(edit->height_readout->pos().y(), 21.0);
    // The shading reaches 10 past every control counted.
    edit->set_selected(true, true);
    const QRectF shade = edit->shading_panel->rect();
    // The panel must reach 10 beyond the right end of the marks and, below, 10 beyond the bottom
    // of the style menu; one pixel less is let pass.
    QVERIFY(shade.right() >= edit->marks_panel_holder->pos().x() + edit->marks_panel_holder->boundingRect().width()
                                 + 10 - 1);
    QVERIFY(shade.bottom() >= edit->style_holder->pos().y() + edit->style_holder->boundingRect().height() + 10 - 1);
}

// The style the personal database starts with gives each of these kinds
// what it reads.
void tst_geometry::installed_default_style()
{
    const QString folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    // The folder has to be copied beside the test program. The check stops the test at once if it
    // is not there, before the style is used.
    QVERIFY(style.read_text_file(folder + "style.txt"));
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    QList<bw_object*> objects;
    for (int kind : {int(bwob_start_button), int(bwob_hotspot), int(bwob_shape)})
    {
        auto* object = new bw_object(&edit_scene, "bw_object-" + QString::number(kind),
                                     object_text(kind, box(0, 0, 100, 100)), options_text(), &edit_scene,
                                     &preview_scene, false);
        object->set_styles(folder, style.data);
        object->display(animation_none, screen_normal);
        objects.append(object);
        // An item notes in style_log what it could not get from the style, such as an image file,
        // so an empty log means the style was complete for it.
        for (bw_item_common* item : {object->edit_item(), object->preview_item()})
            QCOMPARE(item->style_log, QStringList());
    }
    auto* start = static_cast<bw_graphics_start_button_item*>(objects[0]->preview_item()->self);
    QVERIFY(!start->over_image->pixmap().isNull());
    QVERIFY(!start->pressed_image->pixmap().isNull());
    auto* hotspot = static_cast<bw_graphics_hotspot_item*>(objects[1]->preview_item()->self);
    // Lower limits, here and for the shapes, let further styles be added to the installed set
    // without a change of the test.
    QVERIFY(hotspot->styles.size() >= 3);
    // A hotspot style without opacities would be drawn whole and cover what lies below it, so
    // every installed one must name all three states.
    for (const bw_tag_record& record : hotspot->styles)
        for (QString state : {"normal", "over", "down"})
            QVERIFY2(!record.get_tag(state).isEmpty(), qPrintable(record.get_tag("name") + " " + state));
    QVERIFY(static_cast<bw_graphics_shape_item*>(objects[2]->edit_item()->self)->styles.size() >= 4);
    for (bw_object* object : objects)
        object->take_down(false);
}

void tst_geometry::start_button_images()
{
    QTemporaryDir folder;
    QImage face(40, 20, QImage::Format_ARGB32);
    face.fill(Qt::green);
    // The number in the file name tells the use: 0 is the main image, 1 the one for hovering and 2
    // the pressed one. Number 1 is left out, and the pressed image must then stay empty although
    // its file exists.
    QVERIFY(face.save(folder.filePath("start0.png")));
    face.fill(Qt::red);
    QVERIFY(face.save(folder.filePath("start2.png")));
    // This file exists but holds no image, which has to give another message than a file that is
    // not there.
    QFile broken(folder.filePath("broken0.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    struct row
    {
        QString file_name;
        QStringList log;
        bool main_loaded;
    };
    const QString dir = folder.path() + "/";
    const QString cannot = bw_tag_record(options_text()).get_tag("ob_graphic_button.cannot_open_image");
    // The last three names lead out of the style folder, by a step upwards, by a detour through a
    // subfolder, or as a full path. They count as not found even if the file exists, as in the
    // last row, and the log then repeats the name as it was given.
    const QList<row> rows = {
        {"start", {"Could not find over button image: " + dir + "start1.png"}, true},
        {"missing", {"Could not find main button image. Filename: " + dir + "missing0.png"}, false},
        {"broken", {cannot + " " + dir + "broken0.png"}, false},
        {"../start", {"Could not find main button image. Filename: ../start0.png"}, false},
        {"sub/../../start", {"Could not find main button image. Filename: sub/../../start0.png"}, false},
        {dir + "start", {"Could not find main button image. Filename: " + dir + "start0.png"}, false},
    };
    for (const row& r : rows)
    {
        QGraphicsScene edit_scene;
        QGraphicsScene preview_scene;
        bw_object object(nullptr, "bw_object-1", object_text(bwob_start_button, box(0, 0, 0, 0)), options_text(),
                         &edit_scene, &preview_scene, false);
        object.set_styles(dir, "<start_button><file_name>" + r.file_name
                                   + "</file_name><suffix>.png</suffix></start_button>");
        object.display(animation_none, screen_normal);
        auto* preview = static_cast<bw_graphics_start_button_item*>(object.preview_item());
        QCOMPARE(preview->style_log, r.log);
        // Covers both outcomes at once: the pixmap has the size of the drawn face exactly when the
        // row says the main image loads.
        QCOMPARE(preview->pixmap().size() == QSize(40, 20), r.main_loaded);
        // No over image, so hovering and pressing show nothing.
        QVERIFY(preview->over_image->pixmap().isNull());
        QVERIFY(preview->pressed_image->pixmap().isNull());
    }
}

void tst_geometry::start_button_selection()
{
    QTemporaryDir folder;
    QImage face(40, 20, QImage::Format_ARGB32);
    // All three images are there this time, in different hues, so hovering and pressing have
    // something to show.
    for (int n = 0; n < 3; ++n)
    {
        face.fill(QColor::fromHsv(n * 100, 200, 200));
        QVERIFY(face.save(folder.filePath(QString("start%1.png").arg(n))));
    }
    const QString settings = "<start_button><file_name>start</file_name><suffix>.png</suffix></start_button>";
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // The stored size is 0 by 0. The button takes its size from the image, 40 by 20 at (10, 10),
    // so the presses at (20, 20) below do hit it.
    bw_object object(nullptr, "bw_object-1", object_text(bwob_start_button, box(10, 10, 0, 0)), options_text(),
                     &edit_scene, &preview_scene, false);
    object.set_styles(folder.path() + "/", settings);
    object.display(animation_none, screen_normal);
    auto* edit = static_cast<bw_graphics_start_button_item*>(object.edit_item());
    auto* preview = static_cast<bw_graphics_start_button_item*>(object.preview_item());
    QVERIFY(!preview->over_image->pixmap().isNull());

    // The edit item has no hover look.
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // The same event is given to both items; just the preview answers it with the image for
    // hovering.
    edit->on_hover_enter(&enter);
    QVERIFY(!edit->over_image->isVisible());
    preview->on_hover_enter(&enter);
    QVERIFY(preview->over_image->isVisible());
    mouse(preview_scene, QEvent::GraphicsSceneMousePress, {20, 20}, {20, 20});
    QVERIFY(preview->pressed_image->isVisible());
    mouse(preview_scene, QEvent::GraphicsSceneMouseRelease, {20, 20}, {20, 20});
    QVERIFY(!preview->pressed_image->isVisible());

    edit->set_selected(true, true);
    // Selecting raises the button to 250, above its resting value of 40, and deselecting has to
    // bring it back as well as hide the frame, the shading and the readouts.
    QCOMPARE(edit->zValue(), 250.0);
    edit->set_selected(false, false);
    QCOMPARE(edit->zValue(), 40.0);
    QVERIFY(!edit->selection_frame->isVisible());
    QVERIFY(!edit->shading_panel->isVisible());
    QVERIFY(!edit->x_readout->isVisible());

    // Controls hidden: a press still raises, but shows nothing.
    edit->hide_controls(true);
    // The scenes are built here without the helper struct, so the edit scene has to be activated
    // before it gets the press.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&edit_scene, &activate);
    mouse(edit_scene, QEvent::GraphicsSceneMousePress, {20, 20}, {20, 20});
    QCOMPARE(edit->zValue(), 250.0);
    QVERIFY(!edit->selection_frame->isVisible());
    QVERIFY(!edit->shading_panel->isVisible());
    QVERIFY(!edit->x_readout->isVisible());
}

void tst_geometry::shape_style_lists_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("applied");
    QTest::newRow("three") << 3 << 2 << 3 << true;
    // Style 49 is the last of fifty, numbered 0 to 49, and must still be found.
    QTest::newRow("fifty, last used") << 50 << 49 << 50 << true;
    // A stored number beyond the list does not shorten the menu; the object is merely drawn
    // without any of the styles.
    QTest::newRow("beyond the list") << 3 << 7 << 3 << false;
    QTest::newRow("none") << 0 << 0 << 0 << false;
}

void tst_geometry::shape_style_lists()
{
    QFETCH(int, count);
    QFETCH(int, stored);
    QFETCH(int, listed);
    QFETCH(bool, applied);
    // A gap after the listed styles: the list stops at the first missing one.
    const QString settings =
        shape_styles(count) + "<shape_styles><ss52><name>late</name></ss52></shape_styles>";
    shown s(object_text(bwob_shape, box(0, 0, 100, 60), QString("<style>%1</style>").arg(stored)), settings);
    auto* edit = static_cast<bw_graphics_shape_item*>(s.edit());
    QCOMPARE(edit->styles.size(), listed);
    QCOMPARE(edit->style_menu->count(), listed);
    QCOMPARE(brush_colour(edit) == QColor("#ffff00"), applied);
    if (applied)
    {
        // The fill is the same in all styles made here, so the menu index checked below is what
        // shows that the stored one was chosen.
        QCOMPARE(edit->pen().width(), 3);
        QCOMPARE(edit->pen().joinStyle(), Qt::MiterJoin);
        QCOMPARE(edit->style_menu->currentIndex(), stored);
    }
}

void tst_geometry::shape_style_beyond_list_is_picked()
{
    shown s(object_text(bwob_shape, box(0, 0, 100, 60), "<style>7</style>"), shape_styles(3));
    auto* edit = static_cast<bw_graphics_shape_item*>(s.edit());
    // A combo box sends no change when it is set to the entry it already shows. With the stored
    // style 7 not in the list, the menu must therefore not rest on entry 0, or picking the first
    // style would go unnoticed.
    edit->style_menu->setCurrentIndex(0);
    QCOMPARE(s.changes.count(), 1);
    QCOMPARE(s.changes.first()[1].toString(), QString("0"));
    QCOMPARE(brush_colour(edit), QColor("#ffff00"));
    QCOMPARE(brush_colour(s.preview()), QColor("#ffff00"));
}

void tst_geometry::new_visual_style_reaches_the_items()
{
    // Style 2 is stored while just one style exists. It must be kept, because the new settings
    // bring three styles and make it valid.
    shown shape(object_text(bwob_shape, box(0, 0, 100, 60), "<style>2</style>"), shape_styles(1));
    QCOMPARE(shape.edit()->style_menu->count(), 1);
    shape.object.set_styles("", shape_styles(3));
    auto* edit = static_cast<bw_graphics_shape_item*>(shape.edit());
    QCOMPARE(edit->style_menu->count(), 3);
    QCOMPARE(edit->style_menu->currentIndex(), 2);
    QCOMPARE(brush_colour(shape.preview()), QColor("#ffff00"));
    // Filling the menu again and moving it to the stored style is no choice of the user and must
    // not be recorded as one.
    QCOMPARE(shape.changes.count(), 0);

    // Without settings the menu is empty. The stored style 1 takes effect as soon as the styles
    // arrive.
    shown hotspot(object_text(bwob_hotspot, box(0, 0, 100, 60), "<style>1</style>"));
    QCOMPARE(hotspot.edit()->style_menu->count(), 0);
    hotspot.object.set_styles("", hotspot_styles());
    QCOMPARE(hotspot.edit()->style_menu->currentIndex(), 1);
    QCOMPARE(brush_colour(hotspot.preview()), QColor("#00ff00"));
    QCOMPARE(hotspot.changes.count(), 0);
}

void tst_geometry::audio_and_video_have_no_outline()
{
    for (int kind : {int(bwob_audio), int(bwob_video)})
    {
        shown s(object_text(kind, box(0, 0, 100, 60)), shape_styles(2));
        for (bw_item_common* item : {s.edit(), s.preview()})
        {
            auto* shape = static_cast<bw_graphics_shape_item*>(item->self);
            // The style does ask for a line of width 3, but for these two kinds just the fill is
            // used, in the edit item as well as in the preview.
            QCOMPARE(shape->pen().style(), Qt::NoPen);
            QCOMPARE(brush_colour(item), QColor("#ffff00"));
        }
        QVERIFY(!static_cast<bw_graphics_shape_item*>(s.preview()->self)->highlight_frame);
    }
}

void tst_geometry::audio_style_choice_is_recorded()
{
    shown s(object_text(bwob_audio, box(0, 0, 100, 30)), shape_styles(3));
    QSignalSpy points(&s.object, &bw_object::set_edit_point);
    // Changing the index has the effect of a choice by the user: one record, the new number in the
    // data, an edit point, and the preview redrawn in the same style.
    s.edit()->style_menu->setCurrentIndex(2);
    QCOMPARE(s.changes.count(), 1);
    QCOMPARE(s.changes.first()[0].toString(), QString("bw_object-1.style"));
    QCOMPARE(s.object.data.get_tag("style"), QString("2"));
    QCOMPARE(points.count(), 1);
    QCOMPARE(static_cast<bw_graphics_shape_item*>(s.preview()->self)->style_index, 2);
}

void tst_geometry::media_file_and_link_buttons()
{
    QTemporaryDir folder;
    // An empty file with the right name is enough, since the test looks just at the path that gets
    // stored and at the name shown.
    const QString chosen = folder.filePath("song.ogg");
    QFile song(chosen);
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.close();
    const bw_tag_record texts(options_text());
    scripted_user user;
    bw_ask_user::install(&user);
    shown s(object_text(bwob_audio, box(0, 0, 100, 30), "<local_audio>/old/tune.mp3</local_audio>"), shape_styles(1));
    QSignalSpy folders(&s.object, &bw_object::set_last_import_directory);
    auto* edit = static_cast<bw_graphics_shape_item*>(s.edit());
    // The one button has two uses: with a file set it offers to clear it, without one it offers to
    // choose. The tool tip shows the file name without its folder.
    QCOMPARE(edit->file_button->text(), texts.get_tag("ob_graphic_shape.clear_audio"));
    QCOMPARE(edit->file_button->toolTip(), QString("tune.mp3"));

    // No to the question keeps the file.
    edit->file_button->click();
    QCOMPARE(user.questions, 1);
    // Clearing loses the link to the file, so the question must come with No as its default.
    QCOMPARE(user.no_default_questions, 1);
    QCOMPARE(s.changes.count(), 0);
    user.answer_yes = true;
    edit->file_button->click();
    QCOMPARE(s.object.data.get_tag("local_audio"), QString());
    QCOMPARE(edit->file_button->text(), texts.get_tag("ob_graphic_shape.select_audio"));
    QCOMPARE(edit->file_button->toolTip(), QString());

    // A double click chooses a file when none is set.
    user.file = chosen;
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseDoubleClick, {20, 10}, {20, 10});
    QCOMPARE(s.object.data.get_tag("local_audio"), chosen);
    QCOMPARE(edit->file_button->text(), texts.get_tag("ob_graphic_shape.clear_audio"));
    QCOMPARE(edit->file_button->toolTip(), QString("song.ogg"));
    // Just the choice of a file reports a folder for the next import; clearing the file before did
    // not.
    QCOMPARE(folders.count(), 1);

    // The link: typed, cleared by an empty text, kept when cancelled.
    user.text_value = "https://media.example/song.ogg";
    edit->link_button->click();
    QCOMPARE(s.object.data.get_tag("remote_audio"), user.text_value);
    user.text_ok = false;
    edit->link_button->click();
    QCOMPARE(s.object.data.get_tag("remote_audio"), QString("https://media.example/song.ogg"));
    user.text_ok = true;
    // An accepted empty text removes the link, while a cancelled dialog leaves it alone. This is
    // why the answer and the text are handed back separately.
    user.text_value.clear();
    edit->link_button->click();
    QCOMPARE(s.object.data.get_tag("remote_audio"), QString());
    bw_ask_user::install(nullptr);
}

void tst_geometry::read_only_video_ignores_its_buttons()
{
    scripted_user user;
    // The test program itself serves as a file that surely exists, so a double click that wrongly
    // got through would leave its path in the data.
    user.file = QCoreApplication::applicationFilePath();
    bw_ask_user::install(&user);
    shown s(object_text(bwob_video, box(0, 0, 100, 60)), shape_styles(1), true);
    auto* edit = static_cast<bw_graphics_shape_item*>(s.edit());
    QVERIFY(!edit->file_button->isEnabled());
    QVERIFY(!edit->link_button->isEnabled());
    QVERIFY(!edit->style_menu->isEnabled());
    mouse(s.edit_scene, QEvent::GraphicsSceneMouseDoubleClick, {20, 10}, {20, 10});
    bw_ask_user::install(nullptr);
    QCOMPARE(s.object.data.get_tag("local_video"), QString());
    QCOMPARE(s.changes.count(), 0);
}

void tst_geometry::shape_names_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("label");
    // Without a name the label is made from the kind and the object number, which is passed as 4
    // to the helper struct below.
    QTest::newRow("no name") << int(bwob_shape) << QString() << "Shape 4";
    QTest::newRow("trimmed") << int(bwob_shape) << "<name>  Box  </name>" << "Box";
    // Video and audio show their kind in the label, even if a name is stored.
    QTest::newRow("video") << int(bwob_video) << "<name>x</name>" << "Video";
    QTest::newRow("audio") << int(bwob_audio) << QString() << "Audio";
}

void tst_geometry::shape_names()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QString, label);
    shown s(object_text(kind, box(0, 0, 100, 60), extra), shape_styles(1), false, 0, 4);
    auto* edit = static_cast<bw_graphics_shape_item*>(s.edit());
    QCOMPARE(edit->name_label->text(), label);
    // Controls that a kind does not have stay null: a shape has a field for its name and no file
    // button, and for audio and video it is the other way round. Code that uses either pointer
    // must check it first.
    QCOMPARE(!edit->name_edit.isNull(), kind == bwob_shape);
    QCOMPARE(!edit->file_button.isNull(), kind != bwob_shape);
}

QTEST_MAIN(tst_geometry)
#include "tst_geometry.moc"
