/*
 * Builds live bw_object instances from tagged text, renders the edit and preview scenes, and
 * writes them as PNG files into BW_SCREENSHOT_DIR. Both tests take the same path: read the
 * specification beside the program, compose each object's data, display and select the object,
 * render, then take the objects down and wait for the edit scene to empty. Little about the looks
 * is asserted, so a wrong drawing mostly shows only when somebody opens the pictures.
 */
#include "bw_graphics_hotspot_item.h"
#include "bw_item_common.h"
#include "bw_object.h"
#include "bw_time_scale.h"

#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QtTest>

// One object of each kind in the edit scene (selected, panel open) and in the
// preview scene, saved as pictures for a person to look at.
class tst_item_pictures : public QObject
{
    Q_OBJECT

private slots:
    void one_of_each_kind();
    void styled_kinds_in_the_installed_style();
};

namespace
{
// The QVERIFY calls return from this helper alone: a failure is recorded for the running test, but
// the caller goes on to its next statement.
void save_scene(QGraphicsScene& scene, QString name)
{
    const QString folder = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(folder));
    // One picture pixel per scene unit, so a 1900 x 720 scene gives a 1900 x 720 picture.
    QImage picture(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    scene.render(&painter);
    painter.end();
    QVERIFY(picture.save(folder + "/" + name));
}
}

// Start button, hotspots in their three looks, shapes in two styles, video
// and audio shapes, drawn in the style the personal database starts with.
void tst_item_pictures::styled_kinds_in_the_installed_style()
{
    bw_time_scale::set_factor(0.01);
    bw_tag_record spec;
    QVERIFY(spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt"));
    // The flag is appended after the installed options. The first match of a key wins, so it
    // counts only as long as content_spec holds no such key itself.
    const QString options = spec.get_tag("content_spec") + "<show_advanced_controls>1</show_advanced_controls>";
    const QString style_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    QVERIFY(style.read_text_file(style_folder + "style.txt"));

    QGraphicsScene edit_scene(0, 0, 1900, 720);
    QGraphicsScene preview_scene(0, 0, 1900, 720);
    struct placed
    {
        int kind;
        int left;
        int top;
        QString extra;
    };
    // Four columns 460 apart in two rows 340 apart, which leaves room for the open panel round
    // each 140 wide object. The order matters: objects is filled in the same order and is indexed
    // by position below.
    const QList<placed> places = {
        {bwob_start_button, 60, 40, {}},
        {bwob_hotspot, 520, 40, "<style>0</style>"},
        {bwob_hotspot, 980, 40, "<style>1</style>"},
        {bwob_hotspot, 1440, 40, "<style>2</style>"},
        {bwob_shape, 60, 380, "<style>1</style><name>Blue</name>"},
        {bwob_shape, 520, 380, "<style>3</style>"},
        {bwob_video, 980, 380, "<style>2</style><local_video>/media/clip.mp4</local_video>"},
        {bwob_audio, 1440, 380, "<style>1</style>"},
    };
    QList<bw_object*> objects;
    int number = 0;
    for (const placed& p : places)
    {
        const QString data = "<otype>" + QString::number(p.kind) + "</otype><position><left>" + QString::number(p.left)
                             + "</left><top>" + QString::number(p.top)
                             + "</top><width>140</width><height>" + (p.kind == bwob_audio ? "30" : "90")
                             + "</height></position>" + p.extra;
        auto* object = new bw_object(nullptr, "bw_object-" + QString::number(++number), data, options, &edit_scene,
                                     &preview_scene, false);
        object->object_number = number;
        object->set_styles(style_folder, style.data);
        object->display(animation_none, screen_normal);
        // Nothing may have been logged while the style was applied and drawn; the first entry
        // stops the test before any picture is saved.
        QCOMPARE(object->edit_item()->style_log, QStringList());
        object->edit_item()->set_selected(true, true);
        objects.append(object);
    }
    // The three hotspot looks, one on each preview hotspot.
    static_cast<bw_graphics_hotspot_item*>(objects[2]->preview_item()->self)->set_visual_state("over");
    // Indexes follow places: 1, 2 and 3 are the hotspots, and 1 keeps the look that display gave
    // it. The unchecked casts hold only while these entries stay hotspots.
    static_cast<bw_graphics_hotspot_item*>(objects[3]->preview_item()->self)->set_visual_state("down");
    save_scene(edit_scene, "styled_objects_edit_scene.png");
    save_scene(preview_scene, "styled_objects_preview_scene.png");
    for (bw_object* object : objects)
        object->take_down(false);
    // Items may leave the scene only after the event loop has run, so this polls instead of
    // checking once. Both scenes are locals and end with this function.
    QTRY_VERIFY(edit_scene.items().isEmpty());
}

void tst_item_pictures::one_of_each_kind()
{
    bw_time_scale::set_factor(0.01);
    bw_tag_record spec;
    QVERIFY(spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt"));
    const QString options = spec.get_tag("content_spec")
                            + "<show_advanced_controls>1</show_advanced_controls><show_text_links>1</show_text_links>";
    QGraphicsScene edit_scene(0, 0, 1600, 1000);
    QGraphicsScene preview_scene(0, 0, 1600, 1000);
    edit_scene.setBackgroundBrush(Qt::white);
    preview_scene.setBackgroundBrush(Qt::white);
    QList<bw_object*> objects;
    for (int kind = 1; kind <= 13; ++kind)
    {
        // Five objects to a row: kind 7 lands at left 60 + 1 * 310 = 370 and top 40 + 1 * 320 =
        // 360, and the last, kind 13, at 680, 680.
        const int left = 60 + ((kind - 1) % 5) * 310;
        const int top = 40 + ((kind - 1) / 5) * 320;
        const QString data = "<otype>" + QString::number(kind) + "</otype><position><left>" + QString::number(left)
                             + "</left><top>" + QString::number(top) + "</top><width>120</width><height>60</height>"
                             "</position>";
        auto* object = new bw_object(nullptr, "bw_object-" + QString::number(kind), data, options, &edit_scene,
                                     &preview_scene, false);
        object->display(animation_none, screen_normal);
        object->edit_item()->set_selected(true, true);
        objects.append(object);
    }

    const QString folder = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(folder));
    // The pixel checked after saving, (375, 45), lies 5 inside the corner of kind 2 at (370, 40).
    // The background is white, so another colour there means something was drawn. The preview
    // scene is exempt from this check.
    for (auto [scene, name] : {std::pair<QGraphicsScene*, QString>{&edit_scene, "objects_edit_scene.png"},
                               std::pair<QGraphicsScene*, QString>{&preview_scene, "objects_preview_scene.png"}})
    {
        QImage picture(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        scene->render(&painter);
        painter.end();
        QVERIFY(picture.save(folder + "/" + name));
        // Something besides the background was drawn.
        QVERIFY(picture.pixelColor(60 + 310 + 5, 40 + 5) != QColor(Qt::white) || scene == &preview_scene);
    }
    for (bw_object* object : objects)
        object->take_down(false);
    QTRY_VERIFY(edit_scene.items().isEmpty());
}

// The class is declared in a .cpp file, so the generated .moc must be included here for its slots
// to be found and linked.
QTEST_MAIN(tst_item_pictures)
#include "tst_item_pictures.moc"
