/*
 * Runs a screen through edits and checks that undo and redo bring back exactly what was there
 * before. Each case builds its own editor and screen from record text, shows the screen, changes
 * it, then presses undo or redo and compares the result with snapshots or expected values. The
 * shared state is the screen's list of changes: change_position counts the records now applied,
 * and a record with edit_point set closes a step. Edit points set by the screen itself may come
 * late, so cases that need closed steps wait between edits. The last cases check update_data,
 * which writes tags without queueing a change.
 */
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QGraphicsItem>
#include <QSignalSpy>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// The wait keeps the event loop running, so delayed work such as setting a step's edit point can
// finish. Without it, edits made one after the other can still be part of an open step.
void settle()
{
    QTest::qWait(60);
}

// What undo and redo must restore: ids in order, each object's data, the
// results order and the lists of the working copy.
struct screen_state
{
    QStringList ids;
    QStringList data;
    QStringList results_order;
    QString object_list;

    // Takes copies of the text, not pointers to objects, so a snapshot stays valid when a later
    // undo or redo removes or rebuilds objects. Entry i of ids and entry i of data belong to the
    // same object, in the screen's own order.
    static screen_state of(bw_screen* screen)
    {
        screen_state s;
        for (bw_object* object : screen->objects)
        {
            s.ids.append(object->id);
            s.data.append(object->data.data);
        }
        s.results_order = screen->results_order;
        s.object_list = screen->object_list_text();
        return s;
    }
};

// The ids come first, so a missing or misplaced object is reported as such rather than as a data
// mismatch. A failing QCOMPARE returns from this helper only; the calling case goes on with its
// next line.
void compare(const screen_state& got, const screen_state& expected)
{
    QCOMPARE(got.ids, expected.ids);
    QCOMPARE(got.data, expected.data);
    QCOMPARE(got.results_order, expected.results_order);
    QCOMPARE(got.object_list, expected.object_list);
}

// Builds the record of a screen with fifteen objects whose ids count from 1 while the list counts
// from 0, so screen->objects[1] is bw_object-2. The positions are staggered: for i = 8 the object
// is bw_object-9, of kind 9, placed with the numbers 340 and 260.
QString mixed_record()
{
    QList<QPair<QString, QString>> objects;
    // The index in this list fixes the id, and several cases rely on it. The two extra entries at
    // the end make bw_object-14 a second object of kind 7 and bw_object-15 a second one of kind 2,
    // which the marks below name, so a reordering here breaks those ids.
    const QList<int> kinds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 7, 2};
    for (int i = 0; i < kinds.size(); ++i)
        objects.append({QString("bw_object-%1").arg(i + 1),
                        editor::object_data(kinds[i], 20 + 40 * i, 20 + 30 * i, 100, 40,
                                            kinds[i] == 1 ? "<bwml></bwml>"
                                            : kinds[i] == 9
                                                // The drag already lists the screen's two shapes, so showing it records nothing.
                                                ? "<bwml></bwml><marks_array><sid>bw_object-2</sid><mk>0</mk><tg>2</tg><b6w>"
                                                  "<sid>bw_object-15</sid><mk>0</mk><tg>2</tg></marks_array>"
                                                : "")});
    // The results list names the objects of kinds 4, 7 and 8, including the second 7, in the order
    // of the objects.
    return editor::screen_record("S1", objects,
                                 "<results_text_list>bw_object-4;bw_object-7;bw_object-8;bw_object-14</results_text_list>");
}
}

// Qt Test runs the private slots as cases in the order they are declared. A slot ending in _data
// is no case itself: it fills the table of rows for the slot of the same name, which then runs
// once per row.
class tst_screen_undo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walk_of_two_steps();
    void nothing_to_undo_or_redo();
    void new_change_drops_redo_tail();
    void delete_undo_redo_on_a_mixed_screen();
    void feedback_text_after_delete_undo_redo();
    void each_step_takes_back_one_change();
    void paste_is_one_step_data();
    void paste_is_one_step();
    void undo_before_the_edit_point();
    void echo_leaves_saved_equal_to_current();
    void object_path_outside_the_list_refused();
    void records_of_another_screen();
    void update_data_by_tag_data();
    void update_data_by_tag();
    void working_copy_writes_data();
    void working_copy_writes();
};

void tst_screen_undo::initTestCase()
{
    // Qt Test calls this slot before the first case, so the factor is already in force when any
    // editor below is built.
    bw_time_scale::set_factor(0.01);
}

// Four records form two steps, a with b and c with d. Undo walks back from position 4 over d and c
// and stops at 2, because the record before that position closes the earlier step; redo walks
// forward up to and including the next closing record.
void tst_screen_undo::walk_of_two_steps()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.show(screen);
    for (QString step : {"a", "b", "c", "d"})
        QVERIFY(screen->push_undo_record("S1", "t_" + step, step + "1", "t_" + step, step + "0"));
    // The closing marks are set by hand on the second and fourth record, so the borders of the
    // steps don't depend on any delay.
    screen->changes[1]->edit_point = true;
    screen->changes[3]->edit_point = true;
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    // Returns the changes sent since the last call as tag=value, and empties the spy so that the
    // next call sees only its own press. A filled undo field adds an extra entry, which makes the
    // list comparison fail.
    auto applied = [&]() {
        QStringList list;
        for (const QList<QVariant>& args : queued)
        {
            list.append(args.at(2).toString() + "=" + args.at(3).toString());
            // Applied records go out with empty undo fields.
            if (!args.at(4).toString().isEmpty() || !args.at(5).toString().isEmpty())
                list.append("undo fields!");
        }
        queued.clear();
        return list;
    };

    ed.undo();
    // Undo sends the newest record first, each with its old value; redo sends the oldest first
    // with the new value. The order matters when two records of one step touch the same tag.
    QCOMPARE(applied(), QStringList({"t_d=d0", "t_c=c0"}));
    QCOMPARE(screen->change_position, 2);
    QCOMPARE(screen->current_data.get_tag("t_c"), QString("c0"));
    QVERIFY(ed.undo_enabled && ed.redo_enabled);
    ed.undo();
    QCOMPARE(applied(), QStringList({"t_b=b0", "t_a=a0"}));
    QCOMPARE(screen->change_position, 0);
    QVERIFY(!ed.undo_enabled && ed.redo_enabled);
    ed.redo();
    QCOMPARE(applied(), QStringList({"t_a=a1", "t_b=b1"}));
    QCOMPARE(screen->change_position, 2);
    ed.redo();
    QCOMPARE(applied(), QStringList({"t_c=c1", "t_d=d1"}));
    QCOMPARE(screen->change_position, 4);
    QVERIFY(ed.undo_enabled && !ed.redo_enabled);
    // The re-emitted changes were queued but pushed nothing.
    QCOMPARE(screen->changes.size(), 4);
    // The queue entry got d0 from the undo and d1 from the redo; the later value must win.
    QCOMPARE(ed.entry_for("S1")->change_data.get_tag("t_d"), QString("d1"));
}

void tst_screen_undo::nothing_to_undo_or_redo()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    ed.undo();
    ed.redo();
    // One pushed record puts the position at 1, the end of the list, so the redo after it still
    // has nothing ahead. The push itself sends no change, which the count of 0 below also covers.
    screen->push_undo_record("S1", "t", "1", "t", "0");
    ed.redo();
    QCOMPARE(queued.count(), 0);
    QCOMPARE(screen->change_position, 1);
}

// Three steps of one record each, less two undos, leave the position at 1. The new change then
// removes the records of b and c before it is appended, so the list holds t_a and t_e and the
// position is 2.
void tst_screen_undo::new_change_drops_redo_tail()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.show(screen);
    for (QString step : {"a", "b", "c"})
    {
        screen->push_undo_record("S1", "t_" + step, "1", "t_" + step, "0");
        screen->set_edit_point();
    }
    ed.undo();
    ed.undo();
    QCOMPARE(screen->change_position, 1);
    const int updates = ed.undo_and_redo_updates;
    // This change carries undo fields, so it is recorded. The changes sent by undo and redo have
    // them empty, which is how they pass through the queue without being recorded again.
    ed.add_change_to_queue("S1", "C1 S1", "t_e", "1", "t_e", "0");
    QCOMPARE(screen->changes.size(), 2);
    QCOMPARE(screen->changes[1]->tag, QString("t_e"));
    QCOMPARE(screen->change_position, 2);
    QVERIFY(ed.undo_and_redo_updates > updates);
    QVERIFY(!ed.redo_enabled);
}

void tst_screen_undo::delete_undo_redo_on_a_mixed_screen()
{
    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    settle();
    const screen_state loaded = screen_state::of(screen);

    // The selection is deliberately not in screen order, and bw_object-9 holds marks that name
    // bw_object-2, so the undo must put back both the places and the links. Of the three only
    // bw_object-7 is in the results order.
    screen->select_objects({"bw_object-7", "bw_object-2", "bw_object-9"});
    screen->delete_object();
    settle();
    const screen_state deleted = screen_state::of(screen);
    QCOMPARE(deleted.ids.size(), loaded.ids.size() - 3);
    QCOMPARE(deleted.results_order, QStringList({"bw_object-4", "bw_object-8", "bw_object-14"}));
    QVERIFY(ed.undo_enabled);

    // Undo runs twice and redo once: the second undo starts from a state that redo made rather
    // than from the deletion itself. The loop leaves the screen undone, with both records still in
    // the list.
    for (int round = 0; round < 2; ++round)
    {
        ed.undo();
        settle();
        compare(screen_state::of(screen), loaded);
        QCOMPARE(screen->change_position, 0);
        QVERIFY(!ed.undo_enabled && ed.redo_enabled);
        if (round == 1)
            break;
        ed.redo();
        settle();
        compare(screen_state::of(screen), deleted);
        QCOMPARE(screen->change_position, screen->changes.size());
        QVERIFY(ed.undo_enabled && !ed.redo_enabled);
    }
    // Neither press grew the undo list.
    QCOMPARE(screen->changes.size(), 2);
}

// A feedback object shows its text only while selected; deleted, its text
// is an object of its own and shows; undone, hidden again; redone, shown.
void tst_screen_undo::feedback_text_after_delete_undo_redo()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{"bw_object-t", editor::object_data(1, 300, 40, 200, 40, "<bwml>0<bws>0<bws>Well done</bwml>")},
               {"bw_object-f", editor::object_data(10, 20, 20, 40, 40, "<display_link_0>bw_object-t</display_link_0>")}}));
    ed.show(screen);
    settle();
    // Looks the object up by id on each call, since undo and redo change the list of objects. A
    // missing object or one without an edit item counts as not shown, so after an undo the count
    // of 2 is checked first to rule out that the text is simply gone.
    auto text_shown = [&]() {
        for (bw_object* object : screen->objects)
            if (object->id == "bw_object-t")
                return object->edit_item() && object->edit_item()->self->isVisible();
        return false;
    };
    QVERIFY(!text_shown());
    screen->select_objects({"bw_object-f"});
    screen->delete_object();
    settle();
    QVERIFY(text_shown());
    for (int round = 0; round < 2; ++round)
    {
        ed.undo();
        settle();
        QCOMPARE(screen->objects.size(), 2);
        QVERIFY2(!text_shown(), "the feedback is back: its text shows only while it is selected");
        ed.redo();
        settle();
        QCOMPARE(screen->objects.size(), 1);
        QVERIFY2(text_shown(), "the feedback is gone again: its text is shown");
    }
}

// Additions, a paste, a duplicate, a deletion and a move in the results menu,
// each its own step: undo takes back exactly the last one, redo brings it back.
void tst_screen_undo::each_step_takes_back_one_change()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{"bw_object-1", editor::object_data(4, 20, 20, 100, 40)}},
        "<results_text_list>bw_object-1</results_text_list>"));
    ed.show(screen);
    settle();
    // Entry i is the screen after i steps, with entry 0 as loaded. The loops below depend on this
    // numbering.
    QList<screen_state> states = {screen_state::of(screen)};
    // Waits first, because the closing mark must be in place before the next edit starts;
    // otherwise two edits could merge into one step and the snapshots would no longer match the
    // presses.
    auto step_done = [&]() {
        settle();
        states.append(screen_state::of(screen));
        QCOMPARE(screen->change_position, screen->changes.size());
        QVERIFY(screen->changes.last()->edit_point);
    };

    screen->add_object(editor::object_data(4, 200, 20, 100, 40), "bw_object-a", true);
    step_done();
    screen->add_object(editor::object_data(7, 200, 120, 100, 40), "bw_object-b", true);
    step_done();
    screen->select_objects({"bw_object-a"});
    screen->copy_object(false);
    screen->paste_object();
    step_done();
    screen->select_objects({"bw_object-b"});
    screen->duplicate_object();
    step_done();
    screen->select_objects({"bw_object-a"});
    screen->delete_object();
    step_done();
    // Takes the last id of the order that the deletion left, so it names an object that still
    // exists.
    screen->update_results_text(states.last().results_order.last(), 0);
    step_done();
    // Six steps were made. The screen began with one object, gained four by two additions, a paste
    // and a duplicate, and lost one, which leaves 4. All of them are of kind 4 or 7, so the
    // results order has 4 entries as well.
    const int steps = states.size() - 1;
    QCOMPARE(states[steps].ids.size(), 4);
    QCOMPARE(states[steps].results_order.size(), 4);

    for (int round = 0; round < 2; ++round)
    {
        // The first undo leaves step 6 and must match entry 5, and the last must match entry 0.
        for (int i = steps - 1; i >= 0; --i)
        {
            ed.undo();
            settle();
            compare(screen_state::of(screen), states[i]);
            // The queue entry is compared too, not just the screen, so what is queued for S1 after
            // each press describes the same state as the objects shown.
            QCOMPARE(ed.entry_for("S1")->change_data.get_tag("object_list"), states[i].object_list);
            QCOMPARE(ed.entry_for("S1")->change_data.get_tag("results_text_list"), states[i].results_order.join(';'));
        }
        QVERIFY(!ed.undo_enabled && ed.redo_enabled);
        for (int i = 1; i <= steps; ++i)
        {
            ed.redo();
            settle();
            compare(screen_state::of(screen), states[i]);
            QCOMPARE(ed.entry_for("S1")->change_data.get_tag("object_list"), states[i].object_list);
            QCOMPARE(ed.entry_for("S1")->change_data.get_tag("results_text_list"), states[i].results_order.join(';'));
        }
        QVERIFY(ed.undo_enabled && !ed.redo_enabled);
    }

    // After one undo a new change keeps everything before the undone step.
    ed.undo();
    settle();
    screen->add_object(editor::object_data(2, 400, 400, 40, 40), "bw_object-c", true);
    settle();
    // The undone step was the move in the results order, so the screen is back at entry 5 with 4
    // objects, and the new one makes 5. The check below shows that an object from an earlier step
    // is still in the queued list.
    QCOMPARE(screen->objects.size(), states[steps - 1].ids.size() + 1);
    QVERIFY(ed.entry_for("S1")->change_data.get_tag("object_list").contains("<bw_object-b>"));
}

// However many objects a paste or a duplicate brings, it is one step: one
// undo takes all of them back and one redo brings all of them again.
void tst_screen_undo::paste_is_one_step_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("paste one") << QStringList({"bw_object-2"}) << false;
    // This row includes bw_object-1, which is of kind 2 and not in the results text, so its copy
    // must not join it either.
    QTest::newRow("paste several") << QStringList({"bw_object-1", "bw_object-2", "bw_object-3", "bw_object-4"})
                                   << false;
    QTest::newRow("duplicate one") << QStringList({"bw_object-3"}) << true;
    QTest::newRow("duplicate several") << QStringList({"bw_object-2", "bw_object-3", "bw_object-4"}) << true;
}

void tst_screen_undo::paste_is_one_step()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, duplicate);
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1",
        {{"bw_object-1", editor::object_data(2, 20, 20, 100, 40)},
         {"bw_object-2", editor::object_data(4, 20, 120, 100, 40)},
         {"bw_object-3", editor::object_data(7, 20, 220, 100, 40)},
         {"bw_object-4", editor::object_data(4, 20, 320, 100, 40)}},
        "<results_text_list>bw_object-2;bw_object-3;bw_object-4</results_text_list>"));
    ed.show(screen);
    settle();
    // A step before the paste, which the paste's undo must leave in place.
    QList<screen_state> states = {screen_state::of(screen)};
    screen->add_object(editor::object_data(4, 400, 20, 100, 40), "bw_object-a", true);
    settle();
    states.append(screen_state::of(screen));
    screen->select_objects(chosen);
    if (duplicate)
        screen->duplicate_object();
    else
    {
        screen->copy_object(false);
        screen->paste_object();
    }
    settle();
    states.append(screen_state::of(screen));
    // For the row with four chosen objects the screen grows by 4 objects but the results order by
    // only 3, since bw_object-1 doesn't count there.
    QCOMPARE(states[2].ids.size(), states[1].ids.size() + chosen.size());
    // Every pasted answer object joins the results text.
    QCOMPARE(states[2].results_order.size(), states[1].results_order.size() + chosen.size()
                                                 - (chosen.contains("bw_object-1") ? 1 : 0));
    QCOMPARE(screen->change_position, screen->changes.size());
    // Counts closed steps rather than records, as a paste may record more than one change. Exactly
    // two marks may exist, one for the addition and one for the whole paste, with the latter on
    // the last record.
    int steps = 0;
    for (const screen_change* change : screen->changes)
        steps += change->edit_point ? 1 : 0;
    QCOMPARE(steps, 2);
    QVERIFY(screen->changes.last()->edit_point);
    const int recorded = screen->changes.size();

    // Compares screen and queue entry with snapshot i: 0 is the loaded screen, 1 follows the
    // addition and 2 follows the paste.
    auto check = [&](int i) {
        compare(screen_state::of(screen), states[i]);
        QCOMPARE(ed.entry_for("S1")->change_data.get_tag("object_list"), states[i].object_list);
        QCOMPARE(ed.entry_for("S1")->change_data.get_tag("results_text_list"), states[i].results_order.join(';'));
    };
    for (int round = 0; round < 2; ++round)
    {
        ed.undo();
        settle();
        check(1);
        QVERIFY(ed.undo_enabled && ed.redo_enabled);
        ed.undo();
        settle();
        check(0);
        QVERIFY(!ed.undo_enabled && ed.redo_enabled);
        ed.redo();
        settle();
        check(1);
        ed.redo();
        settle();
        check(2);
        QVERIFY(ed.undo_enabled && !ed.redo_enabled);
    }
    // Neither press grew the undo list.
    QCOMPARE(screen->changes.size(), recorded);
}

void tst_screen_undo::undo_before_the_edit_point()
{
    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    settle();
    // This pointer is used again after the undo and the redo, so the case also relies on layer and
    // lock changes being written into the existing object instead of a rebuilt one.
    bw_object* shape = screen->objects[1];
    shape->layer_menu_changed(3);
    settle();
    QCOMPARE(screen->changes.size(), 1);
    QVERIFY(screen->changes.last()->edit_point);

    // The second step's edit point is not yet due.
    shape->layer_menu_changed(6);
    // There is no wait after these two edits, so their records are still open. Undo must
    // nevertheless take both back as one step and stop at the closed record, at position 1.
    shape->lock_changed(2);
    QCOMPARE(screen->changes.size(), 3);
    QVERIFY(!screen->changes.last()->edit_point);
    ed.undo();
    QCOMPARE(screen->change_position, 1);
    // The stored layer is the menu value plus one: 3 gives 4 and, after the redo, 6 gives 7. The
    // lock value is stored unchanged.
    QCOMPARE(shape->data.get_tag("layer"), QString("4"));
    // The undo value is what the data held: nothing.
    QCOMPARE(shape->data.get_tag("locked"), QString());
    settle();
    ed.redo();
    QCOMPARE(screen->change_position, 3);
    QCOMPARE(shape->data.get_tag("layer"), QString("7"));
    QCOMPARE(shape->data.get_tag("locked"), QString("2"));
}

void tst_screen_undo::echo_leaves_saved_equal_to_current()
{
    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    settle();
    // Mixes changes to single values, an addition, a deletion and a grouping without waiting
    // between them, and an undo follows, so the queue holds changes of different kinds and their
    // reversal.
    screen->objects[1]->layer_menu_changed(2);
    screen->objects[3]->set_common_value(cv_left, 333);
    screen->add_object(editor::object_data(7, 500, 500), "bw_object-new", true);
    screen->objects[0]->set_common_value(cv_top, 77);
    screen->select_objects({"bw_object-5"});
    screen->delete_object();
    screen->select_objects({"bw_object-6", "bw_object-8"});
    screen->group_objects();
    settle();
    ed.undo();
    settle();
    // With an empty queue the echo would have nothing to play back, and the comparison below would
    // prove little.
    QVERIFY(!ed.queue.isEmpty());
    ed.echo_queue();
    settle();
    // Compares the whole text, so the order of the tags must agree as well as their values.
    QCOMPARE(screen->saved_data.data, screen->current_data.data);
    QCOMPARE(screen->saved_data.get_tag("groups_list"), screen->groups.join(';'));
    QCOMPARE(screen->current_data.get_tag("object_list"), screen->object_list_text());
}

void tst_screen_undo::object_path_outside_the_list_refused()
{
    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    const QString before = screen->current_data.data;
    // The expected message has to be announced before the call that prints it. Qt Test also fails
    // the case if the message never comes, so this line checks that the refusal is reported.
    QTest::ignoreMessage(QtDebugMsg, "bw_object-nowhere.position <left>5</left>");
    screen->update_data("bw_object-nowhere.position", "<left>5</left>", true);
    QCOMPARE(screen->current_data.data, before);
    QVERIFY(!screen->saved_data.data.contains("bw_object-nowhere"));
    // The refused path must clear this flag as well, not just the path that writes the data.
    QCOMPARE(screen->updating, false);
}

void tst_screen_undo::records_of_another_screen()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {}));
    ed.show(screen);
    // A record for another screen id is turned down with false and leaves the list empty.
    QVERIFY(!screen->push_undo_record("S2", "t", "1", "t", "0"));
    QCOMPARE(screen->changes.size(), 0);

    // A record slipped in from elsewhere is walked over, not applied.
    screen->push_undo_record("S1", "t_a", "1", "t_a", "0");
    auto* foreign = new screen_change{"S2", "t_b", "1", "t_b", "0", false};
    screen->changes.append(foreign);
    // Appending directly to the list goes around push_undo_record, so the position has to be moved
    // by hand. Neither record is closed, so one undo walks from 2 to 0 and sends only the one for
    // S1.
    screen->change_position = 2;
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    ed.undo();
    QCOMPARE(queued.count(), 1);
    QCOMPARE(queued[0].at(2).toString(), QString("t_a"));
    QCOMPARE(screen->change_position, 0);
    QCOMPARE(screen->current_data.get_tag("t_b"), QString());
}

void tst_screen_undo::update_data_by_tag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("also_saved");

    // The first two rows differ only in the last column, so they show that the flag alone decides
    // whether the saved copy follows.
    QTest::newRow("object key") << "bw_object-2.layer" << "5" << false;
    QTest::newRow("object key, saved") << "bw_object-2.layer" << "5" << true;
    QTest::newRow("groups") << "groups_list" << "bw_object-1,bw_object-2;;x" << false;
    QTest::newRow("results order") << "results_text_list" << ";bw_object-8;;bw_object-4" << true;
    QTest::newRow("plain screen tag") << "screen_type" << "3" << true;
}

void tst_screen_undo::update_data_by_tag()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QFETCH(bool, also_saved);

    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    screen->update_data(tag, value, also_saved);
    QCOMPARE(queued.count(), 0);
    QCOMPARE(screen->current_data.get_tag(tag), value);
    // The saved copy must hold the new value exactly when the flag is set. For rows without the
    // flag this needs a value that differs from the loaded one, or the comparison would be true
    // anyway.
    QCOMPARE(screen->saved_data.get_tag(tag) == value, also_saved);
    if (tag == "bw_object-2.layer")
    {
        QCOMPARE(screen->objects[1]->data.get_tag("layer"), value);
        QCOMPARE(screen->objects[1]->saved_data.get_tag("layer") == value, also_saved);
        QCOMPARE(screen->objects[1]->edit_item()->layer, 5);
    }
    // Splitting the groups keeps empty parts, so two semicolons in a row give an empty entry in
    // the middle. The results order drops them: ";bw_object-8;;bw_object-4" becomes two ids. The
    // tag in the data keeps the text as given in both cases.
    if (tag == "groups_list")
        QCOMPARE(screen->groups, QStringList({"bw_object-1,bw_object-2", "", "x"}));
    if (tag == "results_text_list")
        QCOMPARE(screen->results_order, QStringList({"bw_object-8", "bw_object-4"}));
    // The member keeps its value; only the data copies change.
    if (tag == "screen_type")
        QCOMPARE(screen->screen_type, 0);
}

// The class is declared in a .cpp file, so the code that moc generates for it has to be included
// here, after the declaration. The slots defined further down belong to the same class.
QTEST_MAIN(tst_screen_undo)
#include "tst_screen_undo.moc"

// Object values are written into the working copy in place; the text must
// come out as the tagged text's own writes make it, also when values change
// length, keys are missing, or values hold object names.
void tst_screen_undo::working_copy_writes_data()
{
    // Each entry is one write in the form tag=value, and the entries of a row are applied in order
    // to the same screen, so a later write meets the text that the earlier ones left.
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("same length") << QStringList({"bw_object-2.layer=5", "bw_object-2.layer=1"});
    // A longer value moves the text of the objects behind it but not of those before it, so the
    // row writes to both sides afterwards.
    QTest::newRow("longer, then later and earlier objects")
        << QStringList({"bw_object-2.position.left=123456", "bw_object-14.position.top=7", "bw_object-1.layer=3",
                        "bw_object-15.position.width=88"});
    QTest::newRow("shorter, then later objects")
        << QStringList({"bw_object-3.position.left=", "bw_object-4.layer=8", "bw_object-15.layer=2"});
    QTest::newRow("missing keys appended")
        << QStringList({"bw_object-3.note=1", "bw_object-3.position.depth=4", "bw_object-3.nothing.x=1",
                        "bw_object-5.layer=2"});
    // While the value stands there, the id of bw_object-7 also occurs inside the earlier
    // bw_object-3. The write to bw_object-7 must reach the object itself, both with that text
    // present and after it is emptied.
    QTest::newRow("value naming an object") << QStringList({"bw_object-3.text_link=bw_object-7", "bw_object-7.layer=3",
                                                           "bw_object-3.text_link=", "bw_object-7.layer=4"});
    QTest::newRow("value holding an element of a later object")
        << QStringList({"bw_object-1.bwml=<bw_object-5>x</bw_object-5>", "bw_object-5.layer=4",
                        "bw_object-1.bwml=", "bw_object-5.layer=6"});
    // The empty value after object_list is replaced in the case below by the screen's current
    // list.
    QTest::newRow("whole list between writes")
        << QStringList({"bw_object-6.layer=2", "object_list=", "bw_object-6.layer=3", "bw_object-9.layer=5"});
    QTest::newRow("plain tags between writes")
        << QStringList({"bw_object-8.layer=2", "screen_type=12345", "bw_object-8.layer=3", "groups_list=",
                        "bw_object-9.position.top=1"});
    QTest::newRow("empty key parts") << QStringList({"bw_object-2..layer=7", "bw_object-2.layer.=8"});
}

void tst_screen_undo::working_copy_writes()
{
    QFETCH(QStringList, writes);

    editor ed;
    bw_screen* screen = ed.make_screen(mixed_record());
    ed.show(screen);
    // A separate record starts from the same text and takes the same writes through set_tag, which
    // serves as the reference for the result.
    bw_tag_record expected(screen->current_data.data);
    for (const QString& write : writes)
    {
        // Splits at the first equals sign only: the second call returns everything behind it, so a
        // value could itself contain one.
        const QString tag = write.section('=', 0, 0);
        QString value = write.section('=', 1);
        // A whole list written back as the screen holds it, one object longer.
        if (tag == "object_list")
            value = screen->object_list_text().replace("<layer>2</layer>", "<layer>20</layer>");
        // Passing false limits the write to the working copy, the only text compared here. The
        // check follows each write, so a failure points to the write that caused it instead of the
        // end of the row.
        screen->update_data(tag, value, false);
        expected.set_tag(tag, value);
        QCOMPARE(screen->current_data.data, expected.data);
    }
}
