/*
 * Renders one object of each of thirteen kinds in the edit scene before and after it is selected,
 * checks that the selection raises it and changes the picture, and saves the second picture as a
 * PNG file.
 */
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QDir>
#include <QGraphicsItem>
#include <QtTest>

using editor = bw_test_content_editor;

// Each object kind alone in the edit scene, selected with its panel open,
// saved for a person to look at.
class tst_screen_kind_pictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selected_with_panel_data();
    void selected_with_panel();
};

void tst_screen_kind_pictures::initTestCase()
{
    bw_time_scale::set_factor(0.01);
}

void tst_screen_kind_pictures::selected_with_panel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    const QString text = "<bwml>0<bws>0<bws>Which of these are prime numbers?</bwml>";
    // The row name becomes part of the file name, and its leading number keeps the pictures sorted
    // by kind.
    QTest::newRow("01_text") << 1 << text;
    QTest::newRow("02_shape") << 2 << "<name>Target</name>";
    QTest::newRow("03_picture") << 3 << "";
    QTest::newRow("04_button") << 4 << "<mark_if_selected>100</mark_if_selected>";
    QTest::newRow("05_hotspot") << 5 << "";
    QTest::newRow("06_true_false") << 6 << "";
    QTest::newRow("07_menu") << 7 << "<marks_array>three<q3m>0<b6w>four<q3m>100</marks_array>";
    QTest::newRow("08_field") << 8 << "<marks_array>4<q3m>100</marks_array>";
    QTest::newRow("09_drag") << 9 << "<bwml>0<bws>0<bws>Drag me</bwml>";
    QTest::newRow("10_feedback") << 10 << "";
    QTest::newRow("11_start_button") << 11 << "";
    QTest::newRow("12_video") << 12 << "";
    QTest::newRow("13_audio") << 13 << "";
}

void tst_screen_kind_pictures::selected_with_panel()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    editor ed;
    bw_screen* screen = ed.make_screen(
        editor::screen_record("S1", {{"bw_object-1", editor::object_data(kind, 220, 160, 200, 80, extra)}}));
    ed.show(screen);
    // Lets the event loop run, so that delayed layout and painting are finished before the picture
    // is taken.
    QTest::qWait(50);
    // Must be taken before selecting, as it is the reference for the comparison below.
    const QImage unselected = ed.picture(true);
    bw_item_common* item = screen->objects[0]->edit_item();
    QVERIFY(item);
    item->set_selected(true, true);
    QTest::qWait(50);
    QVERIFY(screen->objects[0]->selected);
    // A selected object is lifted to height 250.
    QCOMPARE(item->self->zValue(), 250.0);
    const QImage picture = ed.picture(true);
    QVERIFY(!picture.isNull());
    // The frame, readouts and panel change the picture.
    QVERIFY(picture != unselected);
    // The directory comes from a macro set by the build. The row "07_menu" is saved there as
    // edit_selected_07_menu.png.
    const QString out = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(out));
    QVERIFY(picture.save(out + "/edit_selected_" + QTest::currentDataTag() + ".png"));
}

QTEST_MAIN(tst_screen_kind_pictures)
#include "tst_screen_kind_pictures.moc"
