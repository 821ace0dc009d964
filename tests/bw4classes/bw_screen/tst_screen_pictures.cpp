/*
 * Builds one screen of ten objects over a generated background picture and saves a picture of its
 * edit view and of its preview view. A temporary copy of the default style supplies the files,
 * while the changed position tags stay in memory and reach the editor through style.data. The
 * style is handed over before the screen is made and shown. The edit background is checked first,
 * then one pixel of each saved picture shows that the background was painted.
 */
#include "bw_background.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using editor = bw_test_content_editor;

// A screen over a style's background picture with its reference label and
// objects of many kinds, in the edit and preview views.
class tst_screen_pictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mixed_screen_in_both_views();
};

void tst_screen_pictures::initTestCase()
{
    bw_time_scale::set_factor(0.01);
}

void tst_screen_pictures::mixed_screen_in_both_views()
{
    // Declared before the editor, so it is destroyed after it and the style folder lasts as long
    // as the editor does.
    QTemporaryDir style_dir;
    QVERIFY(style_dir.isValid());
    const QString folder = style_dir.path() + "/";
    const QString default_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    for (const QString& name : QDir(default_folder).entryList(QDir::Files))
        QVERIFY(QFile::copy(default_folder + name, folder + name));
    QImage corner(220, 120, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the rounded rectangle leaves its corners unpainted,
    // so the image is cleared first.
    corner.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&corner);
        QLinearGradient gradient(0, 0, 220, 120);
        gradient.setColorAt(0, QColor("#dbe8f5"));
        gradient.setColorAt(1, QColor("#1f4e79"));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, 220, 120), 30, 30);
    }
    QVERIFY(corner.save(folder + "background.png"));
    bw_tag_record style;
    style.read_text_file(folder + "style.txt");
    style.set_tag("background.position", "4");
    style.set_tag("screen_reference.position", "1");
    style.set_tag("screen_reference.display", "1");

    const QString text = "<bwml><bws>0<bws>Which of these are prime numbers?</bwml>";
    editor ed;
    ed.use_style(folder, style.data);
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S7", {{"bw_object-1", editor::object_data(1, 40, 40, 420, 40, text)},
               {"bw_object-2", editor::object_data(2, 40, 120, 200, 120, "<style>1</style><name>Target</name>")},
               {"bw_object-3", editor::object_data(4, 300, 130, 40, 40)},
               {"bw_object-4", editor::object_data(6, 300, 200, 40, 40)},
               {"bw_object-5", editor::object_data(7, 40, 280, 180, 30)},
               {"bw_object-6", editor::object_data(8, 260, 280, 180, 30)},
               {"bw_object-7", editor::object_data(5, 480, 120, 100, 80)},
               {"bw_object-8", editor::object_data(11, 600, 40, 120, 40)},
               {"bw_object-9", editor::object_data(13, 40, 360, 200, 30)},
               {"bw_object-10", editor::object_data(10, 480, 300, 60, 60)}}));
    ed.show(screen);
    QTest::qWait(100);
    screen->select_objects({"bw_object-2"});

    QVERIFY(screen->edit_background->background_image);
    // The picture keeps 4 units from the right and bottom of an 802 by 602 area, which puts its
    // top left at (578, 478).
    QCOMPARE(screen->edit_background->background_image->pos(), QPointF(802 - 220 - 4, 602 - 120 - 4));
    QVERIFY(screen->edit_background->reference_label->isVisible());
    QCOMPARE(screen->edit_background->reference_label->text(), QString("C1 S7"));

    const QString out = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(out));
    for (bool edit : {true, false})
    {
        const QImage picture = ed.picture(edit);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(out + (edit ? "/screen_edit_view.png" : "/screen_preview_view.png")));
        // The background picture's dark corner shows at the page's lower right.
        const QPoint corner_point = (edit ? ed.edit_view : ed.preview_view).mapFromScene(QPointF(780, 590));
        // Scene point (780, 590) is (202, 112) inside the picture, about 0.92 along the gradient,
        // where blue is near 131. The light end has 245, so 200 tells them apart.
        QVERIFY(picture.pixelColor(corner_point).blue() < 200);
    }
}

QTEST_MAIN(tst_screen_pictures)
#include "tst_screen_pictures.moc"
