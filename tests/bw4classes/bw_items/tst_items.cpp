/*
 * Checks the state of the graphics items behind a bw_object: stacking, which controls show,
 * highlight pens, opacity, layer, grid moves and control positions. Each test builds its own two
 * scenes and one object from tagged text, displays it, drives it through the object or its edit
 * item, and then reads the items' members directly. The tests share no objects; only the time
 * factor set in initTestCase carries over. In every test the scenes are declared before the
 * object, so the object is destroyed first. Many expected numbers come from the rectangle and
 * layer in object_text and move with them.
 */
#include "bw_button_holder.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_start_button_item.h"
#include "bw_item_common.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QtTest>

namespace
{
// Options as installed, with extra at the end. The first match of a key wins, so extra can add a
// key that content_spec lacks but cannot override one it has; a test that must override puts its
// text in front instead.
QString options_text(QString extra = {})
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec") + extra;
}

// Layer 4 and the rectangle 100, 80, 120 x 60 are what the tests below count on: 4 is the resting
// z of most kinds, and the left and top are the start of the grid move.
QString object_text(int kind, QString extra = {})
{
    return "<otype>" + QString::number(kind)
           + "</otype><layer>4</layer><position><left>100</left><top>80</top><width>120</width><height>60</height>"
             "</position>"
           + extra;
}
}

class tst_items : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest pairs a slot with the one named the same plus _data, and runs the test once for each
    // row added here. The column names must match the QFETCH names.
    void resting_and_raised_z_data();
    void resting_and_raised_z();
    void visibility_rules_data();
    void visibility_rules();
    void highlight_pens_data();
    void highlight_pens();
    void shading_opacity_data();
    void shading_opacity();
    void layer_reaches_both_items();
    void start_button_takes_grid_changes();
    void read_only_panel_is_disabled_and_unwired();
    void shading_covers_the_controls();
    void low_hotspot_keeps_its_controls_below();
};

// QtTest calls this once before the other slots, so the factor is in place before the first object
// is built.
void tst_items::initTestCase()
{
    bw_time_scale::set_factor(0.01);
}

void tst_items::resting_and_raised_z_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("resting");
    // Every kind is given layer 4 in its data, but kinds 10 and 11 must rest at 30 and 40 whatever
    // that layer says.
    for (int kind = 1; kind <= 13; ++kind)
        QTest::newRow(qPrintable(QString("kind %1").arg(kind)))
            << kind << (kind == 10 ? 30 : kind == 11 ? 40 : 4);
}

void tst_items::resting_and_raised_z()
{
    QFETCH(int, kind);
    QFETCH(int, resting);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-1", object_text(kind), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    bw_item_common* edit = object.edit_item();
    QCOMPARE(edit->self->zValue(), static_cast<qreal>(resting));
    // The preview item is compared only where there is one; a null pointer is accepted and not
    // reported.
    if (bw_item_common* preview = object.preview_item())
        QCOMPARE(preview->self->zValue(), static_cast<qreal>(resting));

    // Raising lifts the edit item to 250, above every resting value in the table (4, 30 and 40),
    // and opens the shading panel as well as the frame and readouts.
    edit->set_selected(true, true);
    QCOMPARE(edit->self->zValue(), 250.0);
    QVERIFY(object.selected);
    QVERIFY(edit->selection_frame->isVisible());
    QVERIFY(edit->shading_panel->isVisible());
    QVERIFY(edit->x_readout->isVisible());

    // Both flags off must undo the raise completely: the item returns to its own resting z, not to
    // a common one, so kind 11 goes from 250 back to 40.
    edit->set_selected(false, false);
    QCOMPARE(edit->self->zValue(), static_cast<qreal>(resting));
    QVERIFY(!object.selected);
    QVERIFY(!edit->selection_frame->isVisible());
    QVERIFY(!edit->x_readout->isVisible());

    // Selected without raise: frame and readouts, resting z, panel closed.
    edit->set_selected(true, false);
    QCOMPARE(edit->self->zValue(), static_cast<qreal>(resting));
    QVERIFY(edit->selection_frame->isVisible());
    QVERIFY(edit->y_readout->isVisible());
    QVERIFY(!edit->shading_panel->isVisible());
}

// The rows spell out the rules. The results menu needs selected and advanced; the layer menu needs
// the raise too. The link icon shows only on an unselected item, and hiding the controls does not
// hide it. Everything else goes when the controls are hidden.
void tst_items::visibility_rules_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("raise");
    QTest::addColumn<bool>("controls_hidden");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("links");
    // What shows: frame, shading, results menu, layer menu, link icon, readouts.
    QTest::addColumn<QList<bool>>("shown");

    using L = QList<bool>;
    // Positions in L are read by index in the test, so their order is fixed. Index 3 serves both
    // the layer menu and the lock box.
    QTest::newRow("unselected") << false << false << false << false << false << L{0, 0, 0, 0, 0, 0};
    QTest::newRow("selected") << true << false << false << false << false << L{1, 0, 0, 0, 0, 1};
    QTest::newRow("raised, advanced") << true << true << false << true << false << L{1, 1, 1, 1, 0, 1};
    QTest::newRow("selected, advanced") << true << false << false << true << false << L{1, 0, 1, 0, 0, 1};
    QTest::newRow("raised, basic") << true << true << false << false << false << L{1, 1, 0, 0, 0, 1};
    QTest::newRow("unselected with links") << false << false << false << false << true << L{0, 0, 0, 0, 1, 0};
    QTest::newRow("raised with links") << true << true << false << false << true << L{1, 1, 0, 0, 0, 1};
    QTest::newRow("controls hidden, raised") << true << true << true << true << false << L{0, 0, 0, 0, 0, 0};
    QTest::newRow("controls hidden, unselected, links") << false << false << true << false << true
                                                        << L{0, 0, 0, 0, 1, 0};
}

void tst_items::visibility_rules()
{
    QFETCH(bool, selected);
    QFETCH(bool, raise);
    QFETCH(bool, controls_hidden);
    QFETCH(bool, advanced);
    QFETCH(bool, links);
    QFETCH(QList<bool>, shown);

    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-2", object_text(4), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    // The three switches are set after display and before the selection, so set_selected has to
    // work out what shows from their current values.
    object.set_show_advanced_controls(advanced ? 1 : 0);
    object.set_show_text_links(links ? 1 : 0);
    object.hide_controls(controls_hidden);
    bw_item_common* edit = object.edit_item();
    edit->set_selected(selected, raise);

    // The z value follows raise alone: in the row with hidden controls and raise it is still 250
    // although nothing of the panel shows.
    QCOMPARE(edit->self->zValue(), raise ? 250.0 : 4.0);
    QCOMPARE(edit->selection_frame->isVisible(), shown[0]);
    QCOMPARE(edit->shading_panel->isVisible(), shown[1]);
    QCOMPARE(edit->results_holder->isVisible(), shown[2]);
    QCOMPARE(edit->layer_holder->isVisible(), shown[3]);
    QCOMPARE(edit->lock_holder->isVisible(), shown[3]);
    QCOMPARE(edit->text_link->isVisible(), shown[4]);
    QCOMPARE(edit->x_readout->isVisible(), shown[5]);

    // Showing the controls again returns a selected item to selected, not raised.
    if (controls_hidden && selected)
    {
        // Of the rows above only "controls hidden, raised" gets here, and it has advanced on. So
        // the results menu must come back while the layer menu, which needs the raise, stays
        // closed.
        object.hide_controls(false);
        QVERIFY(edit->selection_frame->isVisible());
        QVERIFY(!edit->shading_panel->isVisible());
        QVERIFY(edit->x_readout->isVisible());
        QCOMPARE(edit->results_holder->isVisible(), advanced);
        QVERIFY(!edit->layer_holder->isVisible());
    }
}

// Types 1 and 2 draw 3 wide, types 3 and 4 draw 1 wide. Type 5 has no pen of its own in this table
// and must give what a default QPen has: black, solid, 1 wide.
void tst_items::highlight_pens_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("width");
    QTest::newRow("red") << 1 << QColor(Qt::red) << 3;
    QTest::newRow("dark green") << 2 << QColor(Qt::darkGreen) << 3;
    QTest::newRow("magenta") << 3 << QColor(Qt::magenta) << 1;
    QTest::newRow("blue") << 4 << QColor(Qt::blue) << 1;
    QTest::newRow("other: default pen") << 5 << QColor(Qt::black) << 1;
}

void tst_items::highlight_pens()
{
    QFETCH(int, type);
    QFETCH(QColor, colour);
    QFETCH(int, width);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-3", object_text(7), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    object.highlight(true, static_cast<e_highlight_type>(type));
    // One call on the object must reach the items in both scenes.
    for (bw_item_common* item : {object.edit_item(), object.preview_item()})
    {
        QVERIFY(item->highlight_frame->isVisible());
        QCOMPARE(item->highlight_frame->pen().color(), colour);
        QCOMPARE(item->highlight_frame->pen().width(), width);
        QCOMPARE(item->highlight_frame->pen().style(), Qt::SolidLine);
    }
    // The type passed here does not follow the row. Switching off must hide the frame whichever
    // pen it was shown with.
    object.highlight(false, highlight_red);
    QVERIFY(!object.edit_item()->highlight_frame->isVisible());
}

// The used opacity is kept between 0.5 and 1: 0.3 is lifted to 0.5, 2 is cut to 1, and 0.8 passes
// unchanged. A missing or unreadable setting ends at the lower bound.
void tst_items::shading_opacity_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<qreal>("opacity");
    QTest::newRow("0.3 raised to 0.5") << "<shading_opacity>0.3</shading_opacity>" << 0.5;
    QTest::newRow("missing") << "" << 0.5;
    QTest::newRow("not a number") << "<shading_opacity>x</shading_opacity>" << 0.5;
    QTest::newRow("0.8") << "<shading_opacity>0.8</shading_opacity>" << 0.8;
    QTest::newRow("1: opaque") << "<shading_opacity>1</shading_opacity>" << 1.0;
    QTest::newRow("2: opaque") << "<shading_opacity>2</shading_opacity>" << 1.0;
}

void tst_items::shading_opacity()
{
    QFETCH(QString, setting);
    QFETCH(qreal, opacity);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // The setting goes first: the first match of a key wins, and the installed options carry one too.
    bw_object object(nullptr, "bw_object-4", object_text(5), setting + options_text(), &edit_scene, &preview_scene,
                     false);
    object.display(animation_none, screen_normal);
    // One setting feeds three places: the shading panel, which is read on the edit item, and the
    // highlight frames of both items.
    QCOMPARE(object.edit_item()->shading_panel->opacity(), opacity);
    QCOMPARE(object.edit_item()->highlight_frame->opacity(), opacity);
    QCOMPARE(object.preview_item()->highlight_frame->opacity(), opacity);
}

void tst_items::layer_reaches_both_items()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-5", object_text(6), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    // The menu index counts from 0 and layers from 1, so index 6 stores layer 7. The object is not
    // selected, hence its z is the layer itself and not the raised value.
    object.edit_item()->layer_menu->setCurrentIndex(6);
    QCOMPARE(object.data.get_tag("layer"), QString("7"));
    QCOMPARE(object.edit_item()->self->zValue(), 7.0);
    QCOMPARE(object.preview_item()->self->zValue(), 7.0);
    // The opposite direction: a layer set by code must move the menu along, layer 3 to index 2.
    object.edit_item()->set_layer(3);
    QCOMPARE(object.edit_item()->self->zValue(), 3.0);
    QCOMPARE(object.edit_item()->layer_menu->currentIndex(), 2);
}

void tst_items::start_button_takes_grid_changes()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-6", object_text(11), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    object.set_grid_size(25);
    QCOMPARE(object.edit_item()->grid_size, 25);
    // From 100, 80 the move leads to 112, 93. On a grid of 25 the nearest points are 100 and 100;
    // rounding down would have given 75 for the top. The snapped position, not the raw one, must
    // be what the data records.
    object.edit_item()->move_by(12, 13, true);
    QCOMPARE(object.edit_item()->self->pos(), QPointF(100, 100));
    QCOMPARE(object.data.get_tag("position.top"), QString("100"));
}

void tst_items::read_only_panel_is_disabled_and_unwired()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // The last argument makes the object read only; the other tests in this class pass false.
    bw_object object(nullptr, "bw_object-7", object_text(1), options_text(), &edit_scene, &preview_scene, true);
    object.display(animation_none, screen_normal);
    bw_item_common* edit = object.edit_item();
    QVERIFY(!edit->layer_menu->isEnabled());
    QVERIFY(!edit->lock_box->isEnabled());
    // A disabled box refuses clicks but still changes when code sets it. That makes this a check
    // of the wiring: the box does change, and the tag stays empty only if nothing passes the
    // change on to the data.
    edit->lock_box->setCheckState(Qt::Checked);
    QCOMPARE(object.data.get_tag("locked"), QString());
}

void tst_items::shading_covers_the_controls()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-8", object_text(2), options_text("<show_advanced_controls>1</show_advanced_controls>"),
                     &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    bw_item_common* edit = object.edit_item();
    edit->set_selected(true, true);
    const QRectF shading = edit->shading_panel->rect();
    const QRectF r = edit->self->boundingRect();
    // The shading starts 32 left of the item and 20 above it.
    QCOMPARE(shading.left(), r.left() - 32);
    QCOMPARE(shading.top(), r.top() - 20);
    // A shape counts its layer menu's right edge and its hide box's bottom edge.
    const QRectF layer = edit->layer_holder->mapRectToParent(edit->layer_holder->boundingRect());
    // boundingRect is in the holder's own coordinates, so it is mapped to the parent's before it
    // is compared with the shading rectangle.
    const QRectF hide = edit->hide_holder->mapRectToParent(edit->hide_holder->boundingRect());
    QVERIFY(edit->layer_holder->isVisible());
    // The column stands right of the shape and of its 160-wide style menu.
    QCOMPARE(layer.topLeft(), QPointF(160 + 15, 20));
    // At least 9 units of shading must remain beyond the furthest controls on the right and at the
    // bottom. A control added outside these two edges needs its own check.
    QVERIFY(shading.right() >= layer.right() + 9);
    QVERIFY(shading.bottom() >= hide.bottom() + 9);
    // The column shares one left edge, 175, the shape being 120 wide but its menu 160. Going down
    // it holds the layer menu at 20, the lock box at 50 and the hide box at 72.
    QCOMPARE(edit->lock_holder->pos(), QPointF(layer.left(), 50));
    QCOMPARE(edit->hide_holder->pos(), QPointF(layer.left(), 72));
}

void tst_items::low_hotspot_keeps_its_controls_below()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-9",
                     "<otype>5</otype><position><left>0</left><top>0</top><width>120</width><height>10</height>"
                     "</position>",
                     options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    bw_item_common* edit = object.edit_item();
    // The hotspot is only 10 high, so both 17 and 21 lie below its bottom edge and the controls do
    // not cover it. Position and home must agree, as nothing has moved the link yet.
    QCOMPARE(edit->text_link->pos(), QPointF(112, 17));
    QCOMPARE(edit->text_link->home, QPointF(112, 17));
    QCOMPARE(edit->height_readout->pos(), QPointF(0, 21));
}

QTEST_MAIN(tst_items)
#include "tst_items.moc"
