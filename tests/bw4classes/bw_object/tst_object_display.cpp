/*
 * Checks how a bw_object puts its graphics items into an edit scene and a preview scene, animates
 * them and takes them away again. Each test builds a tagged record with object_text, hands it to a
 * bw_object together with the shared options and two scenes of its own, calls display, and then
 * inspects scenes, animation group and signals. Animations are mostly jumped to their end instead
 * of waited for, while deferred deletion and the glide after a run mode change are left to the
 * event loop.
 */
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_item_common.h"
#include "bw_object.h"
#include "bw_time_scale.h"

#include <QGraphicsScene>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Reads specification.txt from the directory of the test executable, so the file has to be put
// there before the tests run.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// Builds the record of one object. Checks below rely on its numbers: layer 3 is the z value most
// kinds rest at, and left 100, top 80 is the expected item position.
QString object_text(int kind, QString extra = {})
{
    return "<otype>" + QString::number(kind)
           + "</otype><layer>3</layer><position><left>100</left><top>80</top><width>120</width><height>60</height>"
             "</position>"
           + extra;
}

// Passes null on, so pointers can be compared even when an object has no such item.
QGraphicsItem* item_of(bw_item_common* item)
{
    return item ? item->self : nullptr;
}

// Items of an object in a scene, found by the id every item carries.
int items_of(QGraphicsScene& scene, QString id)
{
    int count = 0;
    // scene.items() lists child items too. Only items without a parent count, so an item made of
    // several parts is still one.
    for (QGraphicsItem* item : scene.items())
        if (!item->parentItem() && item->data(0).toString() == id)
            ++count;
    return count;
}
}

static bw_item_common* edit_of(bw_object& o)
{
    return o.edit_item();
}

static bw_item_common* preview_of(bw_object& o)
{
    return o.preview_item();
}

class tst_object_display : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before the tests, and each _data function before the test it
    // is named after.
    void initTestCase();
    void items_per_kind_data();
    void items_per_kind();
    void second_display_warns_and_builds_nothing();
    void appear_animation_data();
    void appear_animation();
    void no_group_started_without_targets();
    void take_down_data();
    void take_down();
    void scene_deleted_before_take_down();
    void drag_image_moves_only_when_elsewhere();
    void setters_wait_for_first_display();

private:
    QString options;
};

void tst_object_display::initTestCase()
{
    // Shortens time-scaled delays and animations. Expected durations therefore go through
    // bw_time_scale::ms as well.
    bw_time_scale::set_factor(0.01);
    options = options_text();
    // Without a readable specification this tag is absent. A failure in initTestCase keeps the
    // tests from running, so the cause shows here and not as odd display results.
    QVERIFY(options.contains("ob_graphic_button"));
}

void tst_object_display::items_per_kind_data()
{
    QTest::addColumn<int>("kind");
    // A plain int that the test casts to e_screen_type, so reordering that enum would change what
    // the rows mean.
    QTest::addColumn<int>("screen_type");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("preview_visible");
    // Compared only when edit is true, so the 0 in the last two rows is never checked.
    QTest::addColumn<int>("resting_z");

    QTest::newRow("text") << 1 << 0 << "" << true << true << true << 3;
    // A hidden text or shape gets no preview item at all, whereas the hidden audio further down
    // gets one that is merely invisible. Hence the separate columns preview and preview_visible.
    QTest::newRow("text hidden") << 1 << 0 << "<hidden>2</hidden>" << true << false << false << 3;
    QTest::newRow("shape hidden") << 2 << 0 << "<hidden>2</hidden>" << true << false << false << 3;
    QTest::newRow("shape") << 2 << 0 << "" << true << true << true << 3;
    QTest::newRow("picture on preparation") << 3 << 1 << "" << true << true << true << 3;
    QTest::newRow("button") << 4 << 0 << "" << true << true << true << 3;
    QTest::newRow("button on preparation") << 4 << 1 << "" << true << false << false << 3;
    QTest::newRow("hotspot on preparation") << 5 << 1 << "" << true << false << false << 3;
    QTest::newRow("true/false on preparation") << 6 << 1 << "" << true << false << false << 3;
    QTest::newRow("true/false shown last") << 6 << 3 << "" << true << true << true << 3;
    QTest::newRow("menu on preparation") << 7 << 1 << "" << true << true << true << 3;
    QTest::newRow("field") << 8 << 0 << "" << true << true << true << 3;
    QTest::newRow("drag on preparation") << 9 << 1 << "" << true << false << false << 3;
    QTest::newRow("drag") << 9 << 0 << "" << true << true << true << 3;
    // Feedback rests at 30 and the start button at 40 although their records say layer 3.
    QTest::newRow("feedback") << 10 << 0 << "" << true << false << false << 30;
    QTest::newRow("start button on preparation") << 11 << 1 << "" << true << true << true << 40;
    QTest::newRow("video") << 12 << 0 << "" << true << true << true << 3;
    QTest::newRow("audio hidden") << 13 << 0 << "<hidden>2</hidden>" << true << true << false << 3;
    // 0 and 14 lie just outside the kinds 1 to 13 and must yield no item in either scene.
    QTest::newRow("kind 0") << 0 << 0 << "" << false << false << false << 0;
    QTest::newRow("kind 14") << 14 << 0 << "" << false << false << false << 0;
}

void tst_object_display::items_per_kind()
{
    QFETCH(int, kind);
    QFETCH(int, screen_type);
    QFETCH(QString, extra);
    QFETCH(bool, edit);
    QFETCH(bool, preview);
    QFETCH(bool, preview_visible);
    QFETCH(int, resting_z);

    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // Declared after the scenes, so it is destroyed before them and its scene pointers stay valid.
    bw_object object(nullptr, "bw_object-1", object_text(kind, extra), options, &edit_scene, &preview_scene, false);
    // Must be set before display, which copies it into the record of the numbered kinds.
    object.object_number = 4;
    object.display(animation_none, static_cast<e_screen_type>(screen_type));

    QCOMPARE(object.updating, false);
    QCOMPARE(items_of(edit_scene, "bw_object-1"), edit ? 1 : 0);
    QCOMPARE(items_of(preview_scene, "bw_object-1"), preview ? 1 : 0);
    QCOMPARE(edit_of(object) != nullptr, edit);
    QCOMPARE(preview_of(object) != nullptr, preview);
    if (edit)
    {
        QCOMPARE(edit_of(object)->self->scene(), &edit_scene);
        QCOMPARE(edit_of(object)->self->zValue(), static_cast<qreal>(resting_z));
        QCOMPARE(edit_of(object)->self->pos(), QPointF(100, 80));
    }
    if (preview)
    {
        QCOMPARE(preview_of(object)->self->scene(), &preview_scene);
        QCOMPARE(preview_of(object)->self->isVisible(), preview_visible);
    }
    // Numbered kinds write their number before the edit item is built.
    const bool numbered = kind == 2 || kind == 7 || kind == 8 || kind == 10 || kind == 12 || kind == 13;
    // The other kinds must leave the tag out; an empty result equals QString().
    QCOMPARE(object.data.get_tag("object_number"), numbered ? QString("4") : QString());
    if (numbered)
        QCOMPARE(edit_of(object)->item_data.get_tag("object_number"), QString("4"));
    object.remove_items_from_scenes();
}

void tst_object_display::second_display_warns_and_builds_nothing()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-2", object_text(4), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QGraphicsItem* edit = item_of(edit_of(object));
    QGraphicsItem* preview = item_of(preview_of(object));

    // The test fails if an announced warning does not come. The anchors matter: without them the
    // second pattern would also match inside the preview warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^preview item add, yet already there<otype>4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^item add, yet already there<otype>4"));
    object.display(animation_none, screen_normal);
    // Equal pointers show that the old items were kept. The counts alone would not, since a
    // replaced item also counts as one.
    QCOMPARE(item_of(edit_of(object)), edit);
    QCOMPARE(item_of(preview_of(object)), preview);
    QCOMPARE(items_of(edit_scene, "bw_object-2"), 1);
    QCOMPARE(items_of(preview_scene, "bw_object-2"), 1);
    object.remove_items_from_scenes();
}

void tst_object_display::appear_animation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("screen_type");
    QTest::addColumn<int>("animation");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("alternates");

    // The count is steps per item times animated items: 3 x 2 = 6 for appearing, 1 x 2 = 2 for
    // fading in, 3 x 1 = 3 where only the edit item is animated.
    QTest::newRow("button appears") << 4 << 0 << 1 << 6 << true;
    QTest::newRow("button fades in") << 4 << 0 << 3 << 2 << true;
    QTest::newRow("hotspot: edit item only") << 5 << 0 << 1 << 3 << false;
    QTest::newRow("hotspot on preparation: edit item only") << 5 << 1 << 1 << 3 << false;
    QTest::newRow("drag on preparation: edit item only") << 9 << 1 << 1 << 3 << false;
    // This drag does have a preview item, as its row in items_per_kind_data shows, but the
    // animation leaves it out.
    QTest::newRow("drag: edit item only") << 9 << 0 << 1 << 3 << false;
    QTest::newRow("feedback") << 10 << 0 << 1 << 3 << false;
    QTest::newRow("shape") << 2 << 0 << 1 << 6 << true;
}

void tst_object_display::appear_animation()
{
    QFETCH(int, kind);
    QFETCH(int, screen_type);
    QFETCH(int, animation);
    QFETCH(int, count);
    QFETCH(bool, alternates);

    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-3", object_text(kind), options, &edit_scene, &preview_scene, false);
    object.display(static_cast<e_edit_animation_type>(animation), static_cast<e_screen_type>(screen_type));
    QVERIFY(object.animation_group);
    QCOMPARE(object.animation_group->animationCount(), count);
    QCOMPARE(object.animation_group->state(), QAbstractAnimation::Running);

    QObject* edit = dynamic_cast<QObject*>(edit_of(object));
    QObject* preview = preview_of(object) ? dynamic_cast<QObject*>(preview_of(object)) : nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* step = qobject_cast<QPropertyAnimation*>(object.animation_group->animationAt(i));
        QVERIFY(step);
        // With count 6 and alternation, steps 0, 2 and 4 target the edit item and steps 1, 3 and 5
        // the preview item. Without alternation each step targets the edit item.
        QCOMPARE(step->targetObject(), alternates && i % 2 == 1 ? preview : edit);
        QCOMPARE(step->duration(), bw_time_scale::ms(animation == 3 ? 300 : 800));
        QCOMPARE(step->easingCurve().type(), QEasingCurve::InOutQuad);
    }
    // Jumping to the end sets the final property values at once, so no event loop has to run
    // before the checks.
    object.animation_group->setCurrentTime(object.animation_group->totalDuration());
    // Covers a preview item that was not animated too; it must have the same resting values.
    for (QObject* target : {edit, preview})
    {
        if (!target)
            continue;
        QCOMPARE(target->property("opacity").toDouble(), 1.0);
        QCOMPARE(target->property("rotation").toDouble(), 0.0);
        QCOMPARE(target->property("scale").toDouble(), 1.0);
    }
    // Animation 1 also leaves the object selected and its edit item raised, for a shape from 3 to
    // 250.
    if (animation == 1)
    {
        QVERIFY(object.selected);
        QCOMPARE(edit_of(object)->self->zValue(), 250.0);
    }
    object.remove_items_from_scenes();
}

void tst_object_display::no_group_started_without_targets()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // A hidden text has no preview item; a button on a preparation screen neither.
    bw_object hidden_text(nullptr, "bw_object-4", object_text(1, "<hidden>2</hidden>"), options, &edit_scene,
                          &preview_scene, false);
    hidden_text.display(animation_appear, screen_normal);
    bw_object button(nullptr, "bw_object-5", object_text(4), options, &edit_scene, &preview_scene, false);
    button.display(animation_appear, screen_preparation);
    for (bw_object* object : {&hidden_text, &button})
    {
        // Two outcomes are accepted: no group at all, or an empty one that is not running.
        QVERIFY(!object->animation_group || object->animation_group->animationCount() == 0);
        QVERIFY(!object->animation_group || object->animation_group->state() == QAbstractAnimation::Stopped);
        // The edit item must not be left at the start values of an animation that never runs.
        QCOMPARE(edit_of(*object)->self->opacity(), 1.0);
        QCOMPARE(edit_of(*object)->self->scale(), 1.0);
        object->remove_items_from_scenes();
    }
}

void tst_object_display::take_down_data()
{
    QTest::addColumn<bool>("animated");
    QTest::newRow("at once") << false;
    QTest::newRow("animated") << true;
}

void tst_object_display::take_down()
{
    QFETCH(bool, animated);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // On the heap, since take_down ends with the object deleting itself. The QPointer turns null
    // when that happens.
    QPointer<bw_object> object =
        new bw_object(nullptr, "bw_object-6", object_text(2), options, &edit_scene, &preview_scene, false);
    object->display(animation_none, screen_normal);
    QPointer<QObject> edit = dynamic_cast<QObject*>(edit_of(*object));
    QPointer<QObject> preview = dynamic_cast<QObject*>(preview_of(*object));
    // Taking an object down must not be recorded as a change. The spy is read after the object is
    // gone.
    QSignalSpy changes(object.data(), &bw_object::add_to_change_queue);

    object->take_down(animated);
    QVERIFY(object->updating);
    if (animated)
    {
        QCOMPARE(object->animation_group->state(), QAbstractAnimation::Running);
        // The end of the animation does not empty the scene yet; the items leave it later, when
        // events are processed.
        object->animation_group->setCurrentTime(object->animation_group->totalDuration());
        QCOMPARE(edit->property("opacity").toDouble(), 0.0);
        QCOMPARE(edit->property("scale").toDouble(), 5.0);
        QCOMPARE(preview->property("rotation").toDouble(), 180.0);
        QCOMPARE(edit_scene.items().isEmpty(), false);
    }
    else
    {
        // Without animation the scenes are empty and the timers gone as soon as take_down returns,
        // although the object itself still exists.
        QVERIFY(edit_scene.items().isEmpty());
        QVERIFY(preview_scene.items().isEmpty());
        QVERIFY(!object->key_timer);
        QVERIFY(!object->redisplay_timer);
    }
    QTRY_VERIFY(!object);
    QVERIFY(!edit);
    QVERIFY(!preview);
    QVERIFY(edit_scene.items().isEmpty());
    QCOMPARE(changes.count(), 0);
}

void tst_object_display::scene_deleted_before_take_down()
{
    // On the heap, so they can be deleted while the object lives. A QGraphicsScene deletes its
    // items with it.
    auto* edit_scene = new QGraphicsScene;
    auto* preview_scene = new QGraphicsScene;
    QPointer<bw_object> object =
        new bw_object(nullptr, "bw_object-7", object_text(1), options, edit_scene, preview_scene, false);
    object->display(animation_appear, screen_normal);
    delete edit_scene;
    delete preview_scene;
    // The item pointers must have become null by themselves, whereas the test resets the scene
    // pointers by hand.
    QVERIFY(!object->edit_text_item);
    QVERIFY(!object->preview_text_item);
    object->edit_scene = nullptr;
    object->preview_scene = nullptr;
    // Both calls now find neither scenes nor items. take_down must still lead to the deletion of
    // the object, even with an animation asked for.
    object->highlight(true, highlight_red);
    object->take_down(true);
    QTRY_VERIFY(!object);
}

void tst_object_display::drag_image_moves_only_when_elsewhere()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-8", object_text(9), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    object.animate_to_position();
    QPointer<QParallelAnimationGroup> running = object.animation_group;
    const int before = running->animationCount();
    // The drag item is already at 100, 80, so the running group must be neither replaced nor
    // extended.
    object.animate_drag_image_to(100, 80);
    QCOMPARE(object.animation_group.data(), running.data());
    QCOMPARE(running->animationCount(), before);
    QCOMPARE(running->state(), QAbstractAnimation::Running);

    // A different target gives a group with a single step, the move of the preview drag item.
    object.animate_drag_image_to(300, 20);
    QCOMPARE(object.animation_group->animationCount(), 1);
    object.animation_group->setCurrentTime(object.animation_group->totalDuration());
    QCOMPARE(object.preview_drag_item->pos(), QPointF(300, 20));

    // Run mode 2 puts it straight back; any other glides it there.
    object.set_run_mode(2);
    QCOMPARE(object.preview_drag_item->pos(), QPointF(100, 80));
    // Moved away by hand so that mode 3 has a distance to cover. Right after the call the item is
    // still at 10, 10 and reaches 100, 80 only as events are processed.
    object.preview_drag_item->setPos(10, 10);
    object.set_run_mode(3);
    QCOMPARE(object.preview_drag_item->pos(), QPointF(10, 10));
    QTRY_COMPARE(object.preview_drag_item->pos(), QPointF(100, 80));
    QCOMPARE(object.answer_index, -1);
    object.remove_items_from_scenes();
}

void tst_object_display::setters_wait_for_first_display()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-9", object_text(4), options, &edit_scene, &preview_scene, false);
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    // Before the first display none of the three setters may queue a change, and the lock must not
    // reach the record.
    object.lock_changed(2);
    object.mark_if_selected_change(1.5);
    object.name_change("x");
    QCOMPARE(changes.count(), 0);
    QCOMPARE(object.data.get_tag("locked"), QString());
    object.display(animation_none, screen_normal);
    // The same call now counts, so the earlier silence came from the missing display and not from
    // the value 2.
    object.lock_changed(2);
    QCOMPARE(changes.count(), 1);
    object.remove_items_from_scenes();
}

// Supplies the application object that applicationDirPath() needs. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_object_display)
#include "tst_object_display.moc"
