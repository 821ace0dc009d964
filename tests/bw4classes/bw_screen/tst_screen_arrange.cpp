/*
 * Checks the editing commands that act on several objects of a screen: aligning, distributing,
 * grouping, moving together, highlighting and tabbing. Each test builds a record of small objects,
 * shows the screen, selects some of them and then calls a screen command or raises a signal on one
 * object. Results are read back from the data of the objects, from their selected flags, or from a
 * spy on the queue of changes. The screen must be shown before anything is selected, and effects
 * that arrive through timers need settle() or a retrying check before they are compared.
 */
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// qWait keeps the event loop running, so timers and queued calls that are due within the 60 ms get
// delivered; a plain sleep would hold them back.
void settle()
{
    QTest::qWait(60);
}

// Shapes a, b, c, ... at the given rectangles; locked ones carry "locked" 2.
QString shapes_record(QList<QRect> places, QList<bool> locked = {})
{
    QList<QPair<QString, QString>> objects;
    for (int i = 0; i < places.size(); ++i)
    {
        const QRect r = places[i];
        objects.append({QString("bw_object-") + QChar('a' + i),
                        editor::object_data(2, r.x(), r.y(), r.width(), r.height(),
                                            i < locked.size() && locked[i] ? "<locked>2</locked>" : "")});
    }
    return editor::screen_record("S1", objects);
}

// Reads the stored position and not the graphics item, so a move that has only reached the item
// does not show here. The list follows the order of screen->objects, which the expected values
// rely on.
QList<QPoint> places_of(bw_screen* screen)
{
    QList<QPoint> list;
    for (bw_object* object : screen->objects)
        list.append(QPoint(int(object->data.get_tag_int("position.left")), int(object->data.get_tag_int("position.top"))));
    return list;
}

// The ids come in the order of screen->objects, whatever order the selection was made in, so
// expected lists are written in that order.
QStringList selected_ids(bw_screen* screen)
{
    QStringList ids;
    for (bw_object* object : screen->objects)
        if (object->selected)
            ids.append(object->id);
    return ids;
}
}

class tst_screen_arrange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void align_data();
    void align();
    void distribute_data();
    void distribute();
    void groups_data();
    void groups();
    void click_selects_the_last_group();
    void common_value_reaches_the_selection();
    void group_move_moves_the_others();
    void highlight_goes_after_two_seconds();
    void key_burst_commits_once_per_object();
    void tab_order_data();
    void tab_order();
    void focus_call_gives_up_the_pasteboard();
};

void tst_screen_arrange::initTestCase()
{
    // Set once before the first test, since settle() and the timeouts below count on shortened
    // delays.
    bw_time_scale::set_factor(0.01);
}

void tst_screen_arrange::align_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<QRect>>("places");
    QTest::addColumn<QList<bool>>("locked");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<QPoint>>("expected");

    const QList<QRect> three = {QRect(10, 100, 50, 20), QRect(40, 30, 100, 40), QRect(200, 60, 30, 90)};
    // Lefts 10..230 (right edges 60, 140, 230), tops 30..150 (bottoms 120, 70, 150).
    const QStringList all = {"bw_object-a", "bw_object-b", "bw_object-c"};
    QTest::newRow("left") << "left" << three << QList<bool>() << all
                          << QList<QPoint>({{10, 100}, {10, 30}, {10, 60}});
    // The right edge is kept and the widths are taken off it: 230 - 50 = 180, 230 - 100 = 130, 230
    // - 30 = 200.
    QTest::newRow("right") << "right" << three << QList<bool>() << all
                           << QList<QPoint>({{180, 100}, {130, 30}, {200, 60}});
    QTest::newRow("top") << "top" << three << QList<bool>() << all
                         << QList<QPoint>({{10, 30}, {40, 30}, {200, 30}});
    // The lowest edge is 150, so the tops become 150 - 20 = 130, 150 - 40 = 110 and 150 - 90 = 60.
    QTest::newRow("bottom") << "bottom" << three << QList<bool>() << all
                            << QList<QPoint>({{10, 130}, {40, 110}, {200, 60}});
    // Centre of 10..230 is 120.
    QTest::newRow("h centre") << "h_center" << three << QList<bool>() << all
                              << QList<QPoint>({{95, 100}, {70, 30}, {105, 60}});
    // Centre of 30..150 is 90.
    QTest::newRow("v centre") << "v_center" << three << QList<bool>() << all
                              << QList<QPoint>({{10, 80}, {40, 70}, {200, 45}});
    QTest::newRow("locked member stays, still counts") << "left" << three << QList<bool>({true, false, false}) << all
                                                       << QList<QPoint>({{10, 100}, {10, 30}, {10, 60}});
    // The locked c holds the right edge at 230. Were it left out of the bounds, a and b would line
    // up at 140 instead.
    QTest::newRow("locked extreme still counts") << "right" << three << QList<bool>({false, false, true}) << all
                                                 << QList<QPoint>({{180, 100}, {130, 30}, {200, 60}});
    QTest::newRow("all locked") << "top" << three << QList<bool>({true, true, true}) << all
                                << QList<QPoint>({{10, 100}, {40, 30}, {200, 60}});
    QTest::newRow("one selected stays") << "left" << three << QList<bool>() << QStringList({"bw_object-b"})
                                        << QList<QPoint>({{10, 100}, {40, 30}, {200, 60}});
    // The bounds come from b and c alone, so c goes to 40 and not to the 10 of the unselected a.
    QTest::newRow("only the selection") << "left" << three << QList<bool>()
                                        << QStringList({"bw_object-b", "bw_object-c"})
                                        << QList<QPoint>({{10, 100}, {40, 30}, {40, 60}});
    QTest::newRow("nothing selected") << "bottom" << three << QList<bool>() << QStringList()
                                      << QList<QPoint>({{10, 100}, {40, 30}, {200, 60}});
}

void tst_screen_arrange::align()
{
    QFETCH(QString, command);
    QFETCH(QList<QRect>, places);
    QFETCH(QList<bool>, locked);
    QFETCH(QStringList, selected);
    QFETCH(QList<QPoint>, expected);

    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(places, locked));
    ed.show(screen);
    screen->select_objects(selected);
    // The last branch takes every text not listed before it, so a new command in the table needs a
    // branch of its own here.
    if (command == "left")
        screen->align_left();
    else if (command == "right")
        screen->align_right();
    else if (command == "top")
        screen->align_top();
    else if (command == "bottom")
        screen->align_bottom();
    else if (command == "h_center")
        screen->align_h_center();
    else
        screen->align_v_center();
    // There is no settle() before this check: the new positions have to be in the data when the
    // command returns.
    QCOMPARE(places_of(screen), expected);
}

void tst_screen_arrange::distribute_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("expected");

    // The outer two give the span and the rest are spaced evenly by their left or top, not by the
    // gaps between them: (200 - 10) / 2 = 95, so the middle one goes to 105.
    QTest::newRow("10 50 200") << true << QList<int>({10, 50, 200}) << QList<int>({10, 105, 200});
    // Ranks come from the positions, not from the order of the objects: the third object is the
    // middle one and moves to 105, while the first two stay.
    QTest::newRow("in any order") << true << QList<int>({200, 10, 50}) << QList<int>({200, 10, 105});
    // The step is a whole number, (1 - 0) / 2 = 0, so all three end on the first position, the
    // last one included.
    QTest::newRow("step 0") << true << QList<int>({0, 0, 1}) << QList<int>({0, 0, 0});
    // 101 / 3 is cut to 33, and the last object is placed by the step too, so it moves from 101 to
    // 99.
    QTest::newRow("last falls short") << true << QList<int>({0, 10, 100, 101}) << QList<int>({0, 33, 66, 99});
    // The span from -200 to -5 is 195 and the step 97, which gives -200, -103 and -6 from left to
    // right.
    QTest::newRow("negative lefts") << true << QList<int>({-30, -200, -5}) << QList<int>({-103, -200, -6});
    QTest::newRow("negative and positive") << true << QList<int>({-100, 100, -50}) << QList<int>({-100, 100, 0});
    QTest::newRow("down") << false << QList<int>({10, 50, 200}) << QList<int>({10, 105, 200});
    // With one object there is no gap to divide the span by, and it must stay where it is.
    QTest::newRow("one object") << true << QList<int>({70}) << QList<int>({70});
}

void tst_screen_arrange::distribute()
{
    QFETCH(bool, across);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, expected);

    QList<QRect> places;
    // The other axis is spread by 40 per object, more than the 20 or 30 each one takes up, so they
    // never overlap at the start.
    for (int i = 0; i < positions.size(); ++i)
        places.append(across ? QRect(positions[i], 40 * i, 30, 20) : QRect(40 * i, positions[i], 30, 20));
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(places));
    ed.show(screen);
    screen->select_all();
    if (across)
        screen->distribute_h();
    else
        screen->distribute_v();
    QList<int> got;
    for (const QPoint& p : places_of(screen))
        got.append(across ? p.x() : p.y());
    QCOMPARE(got, expected);
}

void tst_screen_arrange::groups_data()
{
    QTest::addColumn<QString>("groups_list");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("expected");

    QTest::newRow("group one does nothing") << "" << "group" << QStringList({"bw_object-a"}) << "";
    // An empty list reads as one empty group, which the text keeps.
    QTest::newRow("group two") << "" << "group" << QStringList({"bw_object-c", "bw_object-a"})
                               << ";bw_object-a,bw_object-c";
    // An object may belong to several groups: b stays in the first one and joins the new one.
    QTest::newRow("group appends") << "bw_object-a,bw_object-b" << "group"
                                   << QStringList({"bw_object-b", "bw_object-c"})
                                   << "bw_object-a,bw_object-b;bw_object-b,bw_object-c";
    // Taking a out leaves b alone in the first group, and a group of one is dropped whole. b is
    // still grouped through the second.
    QTest::newRow("ungroup one of two drops the group") << "bw_object-a,bw_object-b;bw_object-b,bw_object-c"
                                                        << "ungroup" << QStringList({"bw_object-a"})
                                                        << "bw_object-b,bw_object-c";
    QTest::newRow("ungroup one of three") << "bw_object-a,bw_object-b,bw_object-c" << "ungroup"
                                          << QStringList({"bw_object-b"}) << "bw_object-a,bw_object-c";
    // b leaves both groups, each falls to one member, and the list ends up empty.
    QTest::newRow("ungroup a member of both") << "bw_object-a,bw_object-b;bw_object-b,bw_object-c" << "ungroup"
                                              << QStringList({"bw_object-b"}) << "";
}

void tst_screen_arrange::groups()
{
    QFETCH(QString, groups_list);
    QFETCH(QString, command);
    QFETCH(QStringList, selected);
    QFETCH(QString, expected);

    editor ed;
    bw_screen* screen = ed.make_screen(
        shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20), QRect(100, 0, 20, 20)}));
    ed.show(screen);
    screen->update_data("groups_list", groups_list, true);
    screen->select_objects(selected);
    // The spy is created after the list has been set up, so the count covers only the command
    // under test.
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    if (command == "group")
        screen->group_objects();
    else
        screen->ungroup_objects();
    // For the group command an empty expected value means that the list stays as it was given.
    QCOMPARE(screen->groups.join(';'), expected == "" && command == "group" ? groups_list : expected);
    if (command == "group" && selected.size() < 2)
    {
        QCOMPARE(queued.count(), 0);
        return;
    }
    QCOMPARE(queued.count(), 1);
    QCOMPARE(queued[0].at(2).toString(), QString("groups_list"));
    QCOMPARE(queued[0].at(3).toString(), expected);
    QCOMPARE(queued[0].at(4).toString(), QString());
    QCOMPARE(queued[0].at(5).toString(), QString());
    // Not undoable, and the copies wait for the server's echo.
    QCOMPARE(screen->changes.size(), 0);
    // The screen's own groups already hold the new list at this point, while current_data still
    // has the old one.
    QCOMPARE(screen->current_data.get_tag("groups_list"), groups_list);
}

void tst_screen_arrange::click_selects_the_last_group()
{
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(
        {QRect(0, 0, 20, 20), QRect(50, 0, 20, 20), QRect(100, 0, 20, 20), QRect(150, 0, 20, 20)}));
    ed.show(screen);
    screen->update_data("groups_list", "bw_object-a,bw_object-b;bw_object-b,bw_object-c", true);
    // b is in both groups and the later one wins, so c joins the selection and a does not.
    screen->objects[1]->emit_is_focussed(true);
    QCOMPARE(selected_ids(screen), QStringList({"bw_object-b", "bw_object-c"}));
    // An object in no group stays the only one selected.
    screen->object_focus_call("bw_object-d", true);
    QCOMPARE(selected_ids(screen), QStringList());
    // The item is selected by hand first, because the focus call above left nothing selected. The
    // signal must then leave that selection alone.
    screen->objects[3]->edit_item()->set_selected(true, true);
    screen->objects[3]->emit_is_focussed(true);
    QCOMPARE(selected_ids(screen), QStringList({"bw_object-d"}));
}

void tst_screen_arrange::common_value_reaches_the_selection()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20), QRect(100, 0, 20, 20)}, {false, true, false}));
    ed.show(screen);
    screen->select_objects({"bw_object-a", "bw_object-b"});
    // Unlike a group move, a common value also changes the object that sends it: a goes from 0 to
    // 15. The locked b is selected but keeps its top.
    screen->objects[0]->broadcast_common_value(cv_top_delta, 15);
    QCOMPARE(places_of(screen), QList<QPoint>({{0, 15}, {50, 0}, {100, 0}}));
    screen->objects[0]->broadcast_common_value(cv_width, 90);
    QCOMPARE(screen->objects[0]->data.get_tag_int("position.width"), 90);
    QCOMPARE(screen->objects[2]->data.get_tag_int("position.width"), 20);
    settle();
    // The last recorded change has to be marked as an edit point once the delayed work is done.
    QVERIFY(screen->changes.last()->edit_point);
}

void tst_screen_arrange::group_move_moves_the_others()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20), QRect(100, 0, 20, 20), QRect(200, 0, 20, 20)},
                      {false, false, true, false}));
    ed.show(screen);
    settle();
    screen->select_objects({"bw_object-a", "bw_object-b", "bw_object-c"});
    // The offset is added to each object's own place, so b goes from 50, 0 to 80, 40.
    screen->objects[0]->emit_object_move(30, 40, true);
    settle();
    // The sender moves itself; the locked and the unselected stay.
    QCOMPARE(places_of(screen), QList<QPoint>({{0, 0}, {80, 40}, {100, 0}, {200, 0}}));
}

void tst_screen_arrange::highlight_goes_after_two_seconds()
{
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20)}));
    ed.show(screen);
    QGraphicsRectItem* frame = screen->objects[1]->edit_item()->highlight_frame;
    // The signal comes from a but names b, so the frame to watch is the one of the named object.
    emit screen->objects[0]->mouse_press("bw_object-b", highlight_red);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->pen().color(), QColor(Qt::red));
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 2000);
    // An unknown id still schedules the removal.
    screen->highlight_all_objects(true);
    QVERIFY(frame->isVisible());
    screen->highlight_object_slot("bw_object-none", highlight_red);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 2000);
}

void tst_screen_arrange::key_burst_commits_once_per_object()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20), QRect(100, 0, 20, 20)}));
    ed.show(screen);
    settle();
    screen->select_objects({"bw_object-a", "bw_object-b"});
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    // Five steps of 2 and one of 3 downwards add up to 10, 3 for each selected object. The item
    // follows at once, so b shows 60 while nothing has been queued yet.
    for (int i = 0; i < 5; ++i)
        screen->objects[0]->start_key_move(cv_left_delta, 2);
    screen->objects[0]->start_key_move(cv_top_delta, 3);
    QCOMPARE(queued.count(), 0);
    QCOMPARE(screen->objects[1]->edit_item()->left, 60);
    QTRY_COMPARE(queued.count(), 2);
    // The extra wait catches a late third change, which the retrying check would miss because it
    // stops as soon as it sees two.
    settle();
    QCOMPARE(queued.count(), 2);
    // Both axes travel in one position change, so moving left and top in the same burst does not
    // double the count.
    QCOMPARE(queued[0].at(2).toString(), QString("bw_object-a.position"));
    QCOMPARE(queued[1].at(2).toString(), QString("bw_object-b.position"));
    QCOMPARE(places_of(screen), QList<QPoint>({{10, 3}, {60, 3}, {100, 0}}));
}

void tst_screen_arrange::tab_order_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("next");

    QTest::newRow("same row to the right") << "bw_object-t1" << "bw_object-t2";
    QTest::newRow("next row, least left") << "bw_object-t2" << "bw_object-t3";
    QTest::newRow("equal lefts: the later wins") << "bw_object-t3" << "bw_object-d2";
    // The button at left 5 and t4 at top 1200 are both passed over, so the search starts again at
    // t1.
    QTest::newRow("last wraps to the top") << "bw_object-d2" << "bw_object-t1";
    QTest::newRow("caller below 1000 ends") << "bw_object-t5" << "bw_object-t1";
    QTest::newRow("caller above 0 ends") << "bw_object-t6" << "bw_object-t1";
    // The button is no tab stop as a caller either: nothing is raised or selected.
    QTest::newRow("button caller does nothing") << "bw_object-b" << "";
    QTest::newRow("unknown caller does nothing") << "bw_object-none" << "";
}

void tst_screen_arrange::tab_order()
{
    QFETCH(QString, caller);
    QFETCH(QString, next);

    const QString bwml = "<bwml></bwml>";
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{"bw_object-t1", editor::object_data(1, 10, 10, 150, 30, bwml)},
               {"bw_object-t2", editor::object_data(1, 300, 10, 150, 30, bwml)},
               {"bw_object-t3", editor::object_data(1, 50, 300, 150, 30, bwml)},
               {"bw_object-b", editor::object_data(4, 5, 10)},
               {"bw_object-d1", editor::object_data(9, 400, 400, 150, 30, bwml)},
               {"bw_object-d2", editor::object_data(9, 400, 400, 150, 30, bwml)},
               {"bw_object-t4", editor::object_data(1, 0, 1200, 150, 30, bwml)},
               {"bw_object-t5", editor::object_data(1, 100, 5000, 150, 30, bwml)},
               {"bw_object-t6", editor::object_data(1, 100, -40, 150, 30, bwml)}}));
    ed.show(screen);
    settle();
    // The selection is cleared so that whatever is selected afterwards comes from the slot.
    screen->select_objects({});
    screen->tab_to_next_control_slot(caller);
    QStringList raised;
    for (bw_object* object : screen->objects)
        if (object->edit_item() && object->edit_item()->self->zValue() == 250)
            raised.append(object->id);
    QCOMPARE(raised, next.isEmpty() ? QStringList() : QStringList({next}));
    QCOMPARE(selected_ids(screen), next.isEmpty() ? QStringList() : QStringList({next}));
}

void tst_screen_arrange::focus_call_gives_up_the_pasteboard()
{
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record({QRect(0, 0, 20, 20), QRect(50, 0, 20, 20)}));
    ed.show(screen);
    screen->select_all();
    // The content editor before it saves: nothing deselected.
    screen->object_focus_call(QString(), false);
    QCOMPARE(selected_ids(screen), QStringList({"bw_object-a", "bw_object-b"}));
    QCOMPARE(ed.pasteboard_requests, QStringList({QString()}));
    screen->object_focus_call(QString(), true);
    QCOMPARE(selected_ids(screen), QStringList());
}

QTEST_MAIN(tst_screen_arrange)
#include "tst_screen_arrange.moc"
