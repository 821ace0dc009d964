/*
 * Tests the small controls that surround an object in the edit scene: holders, spin and check
 * boxes, line edits, link icons and number readouts. The plain widgets are built alone and watched
 * by signal spies, while icons and readouts are reached through the edit item of a bw_object that
 * has been displayed in a pair of scenes. Mouse input is sent as hand-made events straight to an
 * item, and the integer dialog is answered by a scripted object, so nothing waits for a person. A
 * link test first hands the objects to update_link_lines, which gives the icons their candidates
 * and lines.
 */
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_item_common.h"
#include "bw_line_edit.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QPen>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// The specification is looked for beside the test program, whatever the working folder is, so it
// has to be copied there before the tests run.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec") + "<show_text_links>1</show_text_links>";
}

// Every object gets the size 120 by 60; one placed at (200, 200) therefore covers x from 200 to
// 320 and y from 200 to 260. Further tags of the object go into extra.
QString object_text(int kind, int left, int top, QString extra = {})
{
    return "<otype>" + QString::number(kind) + "</otype><position><left>" + QString::number(left) + "</left><top>"
           + QString::number(top) + "</top><width>120</width><height>60</height></position>" + extra;
}

// Sends the event to the target itself, so neither the stacking order nor another item above it
// decides who receives it. A release carries no held button, as in Qt's own events, and the point
// of the press is taken as the middle of the target.
void mouse(QGraphicsScene& scene, QGraphicsItem* target, QEvent::Type type, QPointF scene_point)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scene_point);
    event.setPos(target->mapFromScene(scene_point));
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setButtonDownScenePos(Qt::LeftButton, target->sceneBoundingRect().center());
    scene.sendEvent(target, &event);
}

// Answers every question with what the test set.
class scripted_answers : public bw_ask_user
{
public:
    bool accept = true;
    int value = 0;
    QString asked_title;
    // On a refusal result stays as it came in, and the caller has to go by the return value.
    bool integer(QWidget*, QString title, QString, int, int, int, int, int& result) override
    {
        asked_title = title;
        if (accept)
            result = value;
        return accept;
    }
};
}

class tst_edit_controls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holder_springs_home();
    void double_spin_shows_marks_data();
    void double_spin_shows_marks();
    void double_spin_reports_by_index_or_key();
    void check_box_reports_with_key();
    void line_edit_reports_user_edits_only();
    void link_icon_links_the_last_candidate_under_it();
    void link_icon_forgets_a_deleted_object();
    void fixed_link_icon_ignores_the_mouse();
    void readout_asks_and_broadcasts();
};

void tst_edit_controls::initTestCase()
{
    bw_time_scale::set_factor(0.01);
    // A signal spy keeps arguments as QVariant, and the enum must be registered for the first
    // argument of broadcast_value to be read back.
    qRegisterMetaType<e_common_value>();
}

void tst_edit_controls::holder_springs_home()
{
    QGraphicsScene scene;
    auto* parent = new QGraphicsRectItem(0, 0, 100, 100);
    scene.addItem(parent);
    // The last four arguments are left, top, opacity and z value, as the checks on both holders
    // show.
    auto* holder = new bw_button_holder(parent, new QLabel("x"), nullptr, 10, 10, 1, 99);
    QCOMPARE(holder->zValue(), 99.0);
    QCOMPARE(holder->pos(), QPointF(10, 10));
    // A plain setPos does not stick: the holder goes back to its home. Just set_position moves the
    // home itself, here to (10, 20), and the next setPos springs back to that point.
    holder->setPos(50, 60);
    QCOMPARE(holder->pos(), QPointF(10, 10));
    holder->set_position(10, 20);
    QCOMPARE(holder->pos(), QPointF(10, 20));
    holder->setPos(0, 0);
    QCOMPARE(holder->pos(), QPointF(10, 20));

    auto* faint = new bw_button_holder(parent, new QLabel("y"), nullptr, 0, 0, 0.4, 98);
    QCOMPARE(faint->opacity(), 0.4);
}

void tst_edit_controls::double_spin_shows_marks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("shown");
    // Marks are stored in hundredths, so 250 is shown as 2.5. Text that is no number counts as 0,
    // and 2000000, which would be 20000, is held at the upper limit of 9999.
    QTest::newRow("250") << "250" << 2.5;
    QTest::newRow("-150") << "-150" << -1.5;
    QTest::newRow("abc") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("beyond the range") << "2000000" << 9999.0;
}

void tst_edit_controls::double_spin_shows_marks()
{
    QFETCH(QString, stored);
    QFETCH(double, shown);
    bw_double_spin box(nullptr, 0, "", stored);
    QCOMPARE(box.value(), shown);
    QCOMPARE(box.minimum(), -9999.0);
    QCOMPARE(box.maximum(), 9999.0);
}

void tst_edit_controls::double_spin_reports_by_index_or_key()
{
    // An empty key makes the box report through the int overload with its index 7, and the QString
    // overload stays silent. With a key, as in the second box, the QString overload fires. Both
    // signals share one name, so QOverload has to pick between them.
    bw_double_spin by_index(nullptr, 7, "", "0");
    QSignalSpy index_spy(&by_index, QOverload<const int, double>::of(&bw_double_spin::mark_value_changed));
    QSignalSpy key_spy(&by_index, QOverload<const QString, double>::of(&bw_double_spin::mark_value_changed));
    by_index.setValue(1.25);
    QCOMPARE(index_spy.count(), 1);
    QCOMPARE(index_spy.first()[0].toInt(), 7);
    QCOMPARE(index_spy.first()[1].toDouble(), 1.25);
    QCOMPARE(key_spy.count(), 0);

    bw_double_spin by_key(nullptr, 7, "bw_object-s", "0");
    QSignalSpy keyed(&by_key, QOverload<const QString, double>::of(&bw_double_spin::mark_value_changed));
    QSignalSpy pressed(&by_key, &bw_double_spin::mouse_press);
    by_key.setValue(2);
    QCOMPARE(keyed.count(), 1);
    QCOMPARE(keyed.first()[0].toString(), QString("bw_object-s"));
    // The focus event is sent by hand, which spares showing the box and giving it real focus.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&by_key, &focus);
    QCOMPARE(pressed.count(), 1);
}

void tst_edit_controls::check_box_reports_with_key()
{
    bw_check_box keyed("t", nullptr, "bw_object-s", 2);
    QCOMPARE(keyed.checkState(), Qt::Checked);
    QSignalSpy states(&keyed, &bw_check_box::state_value_changed);
    keyed.setCheckState(Qt::Unchecked);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.first()[0].toString(), QString("bw_object-s"));
    QCOMPARE(states.first()[1].toInt(), 0);

    // Without a key the box reports neither a change of state nor the gain of focus.
    bw_check_box plain("t", nullptr, "", 0);
    QSignalSpy none(&plain, &bw_check_box::state_value_changed);
    QSignalSpy pressed(&plain, &bw_check_box::mouse_press);
    plain.setCheckState(Qt::Checked);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&plain, &focus);
    QCOMPARE(none.count(), 0);
    QCOMPARE(pressed.count(), 0);
}

void tst_edit_controls::line_edit_reports_user_edits_only()
{
    bw_line_edit box(nullptr, 4, 0, "start");
    QCOMPARE(box.maxLength(), 400);
    QSignalSpy edits(&box, &bw_line_edit::text_edited);
    // Text set by the program is no edit and stays unreported. It leaves the cursor at the end, so
    // the typed x follows it and the spy sees one report with the whole new text.
    box.setText("set by program");
    QCOMPARE(edits.count(), 0);
    box.show();
    QTest::keyClicks(&box, "x");
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.first()[0].toInt(), 4);
    QCOMPARE(edits.first()[1].toString(), QString("set by programx"));
}

void tst_edit_controls::link_icon_links_the_last_candidate_under_it()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    const QString options = options_text();
    // The two texts, of kind 1, overlap: the first covers (200, 200) to (320, 260), the second
    // (250, 205) to (370, 265). The shape, of kind 2, also lies under the point used below but is
    // no candidate for a text link, which leaves two candidates.
    bw_object button(nullptr, "bw_object-b", object_text(4, 20, 20), options, &edit_scene, &preview_scene, false);
    bw_object first(nullptr, "bw_object-t1", object_text(1, 200, 200), options, &edit_scene, &preview_scene, false);
    bw_object second(nullptr, "bw_object-t2", object_text(1, 250, 205), options, &edit_scene, &preview_scene, false);
    bw_object shape(nullptr, "bw_object-s", object_text(2, 240, 190), options, &edit_scene, &preview_scene, false);
    for (bw_object* object : {&button, &first, &second, &shape})
        object->display(animation_none, screen_normal);
    // The order matters: when several candidates lie under the icon, the later one wins, which is
    // the second text here.
    const QList<QPointer<bw_object>> objects{&button, &first, &second, &shape};
    button.update_link_lines(objects);
    button.set_show_text_links(1);
    bw_text_link* icon = button.edit_item()->text_link;
    QCOMPARE(icon->candidates.size(), 2);
    QVERIFY(icon->isVisible());
    QSignalSpy changes(&button, &bw_object::add_to_change_queue);
    QSignalSpy info(&button, &bw_object::object_info_update_needed);

    const QPointF over_both(260, 212);
    QVERIFY(first.geometry().contains(over_both.toPoint()));
    QVERIFY(second.geometry().contains(over_both.toPoint()));
    mouse(edit_scene, icon, QEvent::GraphicsSceneMousePress, icon->sceneBoundingRect().center());
    QCOMPARE(info.count(), 1);
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseMove, over_both);
    // While the icon hangs over both, both show a frame, although the release will link just one
    // of them.
    for (bw_object* candidate : {&first, &second})
    {
        QVERIFY(candidate->edit_item()->highlight_frame->isVisible());
        QCOMPARE(candidate->edit_item()->highlight_frame->pen().color(), QColor(Qt::darkGreen));
    }
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseRelease, over_both);
    QCOMPARE(changes.count(), 1);
    // A change record names the object and the tag at 0 and holds the new value at 1 and the
    // former one at 3, which the second release below relies on.
    QCOMPARE(changes.first()[0].toString(), QString("bw_object-b.text_link"));
    QCOMPARE(changes.first()[1].toString(), QString("bw_object-t2"));
    QCOMPARE(button.data.get_tag("text_link"), QString("bw_object-t2"));
    // The icon itself springs back after the drag; the dashed line is what shows the link.
    QCOMPARE(icon->pos(), icon->home);
    QVERIFY(!first.edit_item()->highlight_frame->isVisible());
    QVERIFY(icon->line);
    QCOMPARE(icon->line->pen().style(), Qt::DashLine);
    // From (5, 5) in the icon to 15 pixels inside the linked object's corner.
    const QPointF end = icon->mapToScene(icon->line->line().p2());
    // The second text sits at (250, 205), so the line must end at (265, 220). The end is kept in
    // the icon's coordinates and has to be mapped to the scene before it is compared.
    QCOMPARE(end.toPoint(), second.geometry().topLeft() + QPoint(15, 15));

    // Released over empty space: the link goes.
    mouse(edit_scene, icon, QEvent::GraphicsSceneMousePress, icon->sceneBoundingRect().center());
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseMove, QPointF(600, 600));
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseRelease, QPointF(600, 600));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last()[1].toString(), QString());
    QCOMPARE(changes.last()[3].toString(), QString("bw_object-t2"));
    // The line item is kept and shrunk to no length, so icon->line remains a usable pointer after
    // the link is gone.
    QCOMPARE(icon->line->line().p1(), icon->line->line().p2());
    QCOMPARE(icon->pos(), icon->home);
}

void tst_edit_controls::link_icon_forgets_a_deleted_object()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    const QString options = options_text();
    bw_object feedback(nullptr, "bw_object-f", object_text(10, 20, 20, "<display_link_2>bw_object-p</display_link_2>"),
                       options, &edit_scene, &preview_scene, false);
    // Held by a QPointer on the heap, because take_down ends with the object deleted and the
    // pointer must then read as null.
    QPointer<bw_object> picture =
        new bw_object(nullptr, "bw_object-p", object_text(3, 300, 300), options, &edit_scene, &preview_scene, false);
    feedback.display(animation_none, screen_normal);
    picture->display(animation_none, screen_normal);
    feedback.update_link_lines({&feedback, picture});
    bw_text_link* icon = feedback.edit_item()->display_links[2];
    QCOMPARE(icon->link_id, QString("bw_object-p"));
    QVERIFY(icon->line);

    picture->take_down(false);
    // The deletion may wait for the event loop, so the test keeps processing events until the
    // pointer is null.
    QTRY_VERIFY(!picture);
    QSignalSpy changes(&feedback, &bw_object::add_to_change_queue);
    // The list now has a null entry in the picture's place, which the update must pass over.
    feedback.update_link_lines({&feedback, picture});
    QCOMPARE(icon->link_id, QString());
    QCOMPARE(icon->line->line().p1(), icon->line->line().p2());
    // Just the icon forgets the link. The stored data keeps the id and no change is recorded, so
    // the loss of a target does not count as an edit.
    QCOMPARE(feedback.data.get_tag("display_link_2"), QString("bw_object-p"));
    QCOMPARE(changes.count(), 0);
}

void tst_edit_controls::fixed_link_icon_ignores_the_mouse()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // The last argument makes the objects read-only. The point (210, 210) lies inside the text, so
    // the same drag on an editable object would have found a target.
    bw_object button(nullptr, "bw_object-b", object_text(4, 20, 20), options_text(), &edit_scene, &preview_scene, true);
    bw_object text(nullptr, "bw_object-t", object_text(1, 200, 200), options_text(), &edit_scene, &preview_scene, true);
    button.display(animation_none, screen_normal);
    text.display(animation_none, screen_normal);
    button.update_link_lines({&button, &text});
    bw_text_link* icon = button.edit_item()->text_link;
    QSignalSpy changes(&button, &bw_object::add_to_change_queue);
    mouse(edit_scene, icon, QEvent::GraphicsSceneMousePress, icon->sceneBoundingRect().center());
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseMove, QPointF(210, 210));
    mouse(edit_scene, icon, QEvent::GraphicsSceneMouseRelease, QPointF(210, 210));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!text.edit_item()->highlight_frame->isVisible());
}

void tst_edit_controls::readout_asks_and_broadcasts()
{
    scripted_answers answers;
    bw_ask_user::install(&answers);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-r", object_text(5, 20, 20), options_text(), &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy values(&object, &bw_object::broadcast_value);
    QSignalSpy points(&object, &bw_object::set_edit_point);
    object.edit_item()->set_selected(true, false);
    bw_number_display* readout = object.edit_item()->x_readout;
    QVERIFY(readout->isVisible());

    answers.value = 333;
    mouse(edit_scene, readout, QEvent::GraphicsSceneMousePress, readout->sceneBoundingRect().center());
    QCOMPARE(answers.asked_title, QString("Set for all selected objects"));
    // The answer is broadcast instead of being set on this object alone, since it is meant for all
    // selected objects.
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.first()[0].value<e_common_value>(), cv_left);
    QCOMPARE(values.first()[1].toInt(), 333);
    // The edit point may come later from the event loop, so it is awaited, unlike the broadcast.
    QTRY_COMPARE(points.count(), 1);

    answers.accept = false;
    // A refused dialog sends nothing, and the count stays at the one broadcast from before.
    mouse(edit_scene, readout, QEvent::GraphicsSceneMousePress, readout->sceneBoundingRect().center());
    QCOMPARE(values.count(), 1);
    // Takes the local answers object out before it goes out of scope, so that no pointer to it
    // stays installed.
    bw_ask_user::install(nullptr);
}

QTEST_MAIN(tst_edit_controls)
#include "tst_edit_controls.moc"
