/*
 * Exercises how a screen reads its tag record, changes it, queues the changes and restores what
 * was saved. Helpers build the record as text, the test editor turns it into a bw_screen and shows
 * it, and the tests then read the screen's members, the add_change_to_queue signal and the
 * editor's queue and messages. Many checks turn on the two copies a screen keeps: current_data
 * follows edits at once, while saved_data stays behind until an echo. The time scale set in
 * initTestCase has to come first, because the fixed wait in settle relies on it.
 */
#include "bw_background.h"
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QComboBox>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

using editor = bw_test_content_editor;
using object_list = QList<QPair<QString, QString>>;

namespace
{
// Pads the number to four digits, so oid(7) is bw_object-0007. Numbers start at 1 in objects_of,
// so oid(i + 1) is the id of screen->objects[i] as long as nothing has been added, removed or
// reordered.
QString oid(int n)
{
    return QString("bw_object-%1").arg(n, 4, 10, QChar('0'));
}

// Objects of the kinds listed, one each, at distinct places.
object_list objects_of(QList<int> kinds)
{
    // Each object lies 20 further right and 15 further down than the one before: index 0 at 10, 10
    // and index 2 at 50, 40.
    object_list list;
    for (int i = 0; i < kinds.size(); ++i)
        list.append({oid(i + 1), editor::object_data(kinds[i], 10 + 20 * i, 10 + 15 * i)});
    return list;
}

// The ids of the elements of an "object_list" value, unread ones included.
QSet<QString> ids_in_list(QString list)
{
    // A set ignores both the order and repeats, so callers compare which ids are present and check
    // the order separately through screen->objects.
    QSet<QString> ids;
    const bw_tag_record record(list);
    int position = 0;
    while (true)
    {
        // Matching on the opening text finds elements with an empty value too, which a walk over
        // screen->objects would miss.
        const int start = record.data.indexOf("<bw_object", position);
        if (start < 0)
            break;
        const int close = record.data.indexOf('>', start);
        const QString name = record.data.mid(start + 1, close - start - 1);
        ids.insert(name);
        const int end = record.data.indexOf("</" + name + ">", close);
        // The closing tag is the name plus three characters, "</" and ">", so the search resumes
        // right behind it. Jumping over the whole element keeps tags nested in an object's data
        // from counting as list elements. With no closing tag the scan goes on after the opening
        // one, so the loop still advances.
        position = end < 0 ? close + 1 : end + name.size() + 3;
    }
    return ids;
}

// Picks the emissions whose third argument, the tag being changed, matches, and keeps them in the
// order they were sent. In the same argument list the tests read the new value at 3, the undo tag
// at 4 and the undo value at 5.
QList<QList<QVariant>> changes_of(const QSignalSpy& spy, QString tag)
{
    QList<QList<QVariant>> found;
    for (const QList<QVariant>& args : spy)
        if (args.at(2).toString() == tag)
            found.append(args);
    return found;
}

// Waits by running the event loop, which a plain sleep would not do, so timers fire and objects
// marked for later deletion really go.
void settle()
{
    // Animations and deferred removals end well within this at the test's time scale.
    QTest::qWait(60);
}
}

// QtTest runs the private slots as tests in the order declared, calls initTestCase once before
// them, and calls a slot ending in _data to fill the rows of its namesake. edit_points stands
// outside the slots so that it is not taken for a test.
class tst_screen_records : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction_data();
    void construction();
    void numbering_of_added_objects_data();
    void numbering_of_added_objects();
    void unread_elements_survive_data();
    void unread_elements_survive();
    void full_screen_refuses_an_add();
    void add_without_record_still_orders_results();
    void delete_with_nothing_selected();
    void show_and_hide();
    void duplicate_ids_repaired_on_show();
    void discard_takes_down_new_objects();
    void discard_brings_back_deleted_objects();
    void collect_object_ids();
    void settings_handed_down();
    void dispose_deletes_the_screen();
    void image_data_without_scenes();
    void update_data_object_list();
    void results_menus_follow_the_order();

private:
    int edit_points(bw_screen* screen);
};

// The factor belongs to no editor or screen, so setting it once here serves each test. With a
// larger factor the 60 ms of settle could end before the animations do.
void tst_screen_records::initTestCase()
{
    bw_time_scale::set_factor(0.01);
}

// Counts the undo entries flagged as edit points. Comparing this with changes.size() tells an
// entry that was merely recorded from one that also marks a step.
int tst_screen_records::edit_points(bw_screen* screen)
{
    int n = 0;
    for (screen_change* change : screen->changes)
        n += change->edit_point ? 1 : 0;
    return n;
}

// Each row gives a record and what the constructor must read from it: the object count, the
// groups, the results order, and the number of each object in list order.
void tst_screen_records::construction_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("objects");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("results_order");
    QTest::addColumn<QList<int>>("numbers");

    // Kinds 7 and 4 become bw_object-0001 and bw_object-0002. The groups split at the semicolon
    // into a pair and "x". The results list holds an unknown id, 0002, an empty entry and 0001, of
    // which the two known ids must remain in that order.
    const QString two = editor::screen_record("S1", objects_of({7, 4}),
                                              "<groups_list>" + oid(1) + "," + oid(2) + ";x</groups_list>"
                                              "<results_text_list>bw_object-gone;" + oid(2) + ";;" + oid(1)
                                                  + "</results_text_list>");
    QTest::newRow("unknown results ids dropped") << two << 2 << QStringList({oid(1) + "," + oid(2), "x"})
                                                 << QStringList({oid(2), oid(1)}) << QList<int>({1, 1});
    // Reuses the record above with one tag inserted, so the objects are still in the text and the
    // file_type alone decides that neither they nor the groups and results are read.
    QTest::newRow("file_type 1 reads no objects")
        << QString(two).replace("<bwid>S1</bwid>", "<bwid>S1</bwid><file_type>1</file_type>") << 0 << QStringList()
        << QStringList() << QList<int>();
    // Each kind has a counter of its own: the three objects of kind 10 stand at places 1, 4 and 11
    // and get 1, 2 and 3, whatever lies between them. Without a groups_list the screen still has
    // one group, an empty one.
    QTest::newRow("every kind numbered per kind from 1")
        << editor::screen_record("S1", objects_of({10, 12, 13, 10, 13, 7, 2, 7, 8, 12, 10}))
        << 11 << QStringList({""}) << QStringList() << QList<int>({1, 1, 1, 2, 2, 1, 1, 2, 1, 2, 3});
    // The third element is valid but stands behind the empty one, so a single object is read.
    QTest::newRow("an empty element ends the list")
        << editor::screen_record("S1", {{oid(1), editor::object_data(1, 0, 0)}, {oid(2), ""},
                                        {oid(3), editor::object_data(1, 0, 0)}})
        << 1 << QStringList({""}) << QStringList() << QList<int>({1});
}

void tst_screen_records::construction()
{
    QFETCH(QString, record);
    QFETCH(int, objects);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, results_order);
    QFETCH(QList<int>, numbers);

    editor ed;
    bw_screen* screen = ed.make_screen(record);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    QCOMPARE(screen->screen_id, QString("S1"));
    QCOMPARE(screen->objects.size(), objects);
    QCOMPARE(screen->groups, groups);
    QCOMPARE(screen->results_order, results_order);
    // Numbers are gathered in list order and compared as a whole, so a wrong count and a wrong
    // number both show in one failure.
    QList<int> got;
    for (bw_object* object : screen->objects)
        got.append(object->object_number);
    QCOMPARE(got, numbers);
    // A new screen counts as updating until it is shown; show_and_hide checks the change to false.
    QCOMPARE(screen->updating, true);
    QCOMPARE(screen->shown, false);
    // Dropping unknown results ids is silent and writes neither copy.
    QCOMPARE(queued.count(), 0);
    // Both copies must equal the input character for character, unknown results ids included:
    // reading filters the members, not the stored text.
    QCOMPARE(screen->current_data.data, record);
    QCOMPARE(screen->saved_data.data, record);
}

// The numbers column replaces what the constructor assigned, so the rows can have gaps. In the
// first row menus 1 and 3 exist, and the next is the highest plus one, 4; neither the gap at 2 nor
// a count of the menus gives that. The 9 in the third row belongs to another kind and must not
// count.
void tst_screen_records::numbering_of_added_objects_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");

    QTest::newRow("menus 1 and 3 give 4") << QList<int>({7, 7, 1}) << QList<int>({1, 3, 0}) << 7 << 4;
    QTest::newRow("first menu is 1") << QList<int>({8, 2}) << QList<int>({5, 2}) << 7 << 1;
    QTest::newRow("feedback counts its own kind") << QList<int>({10, 7}) << QList<int>({2, 9}) << 10 << 3;
    QTest::newRow("audio on an empty screen") << QList<int>() << QList<int>() << 13 << 1;
}

void tst_screen_records::numbering_of_added_objects()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, numbers);
    QFETCH(int, kind);
    QFETCH(int, expected);

    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of(kinds)));
    // Set by hand because the constructor numbers without gaps, and a gap is what tells "highest
    // plus one" from "count plus one".
    for (int i = 0; i < numbers.size(); ++i)
        screen->objects[i]->object_number = numbers[i];
    ed.show(screen);
    // A QPointer turns null if the object is deleted, so the check below also catches an object
    // that was created and dropped again.
    QPointer<bw_object> added = screen->add_object(editor::object_data(kind, 400, 400), "bw_object-new", true);
    QVERIFY(added);
    QCOMPARE(added->object_number, expected);
}

void tst_screen_records::unread_elements_survive_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("after_echo");

    object_list many;
    // Twenty elements more than the 500 a screen reads. Kinds alternate between 1 and 2, and the
    // modulo keeps the places within the scene's area.
    for (int i = 1; i <= 520; ++i)
        many.append({oid(i), editor::object_data(i % 2 ? 1 : 2, i % 700, (i * 7) % 500, 60, 30)});
    // After the deletion the 501st element fits, and the echo reads it.
    QTest::newRow("520 objects") << editor::screen_record("S1", many) << 500 << 500;
    // Takes the first six and empties the fourth, so reading stops after three. Elements 4 to 6
    // then exist in the text without objects, and deleting number 2 leaves two objects.
    object_list gap = many.mid(0, 6);
    gap[3].second.clear();
    QTest::newRow("an empty element") << editor::screen_record("S1", gap) << 3 << 2;
}

void tst_screen_records::unread_elements_survive()
{
    QFETCH(QString, record);
    QFETCH(int, read);
    QFETCH(int, after_echo);

    editor ed;
    bw_screen* screen = ed.make_screen(record);
    // Taken from the record text, not from the objects: 520 ids against 500 objects in the first
    // row. Losing the difference on the next write would destroy content the screen never
    // displayed.
    const QSet<QString> all = ids_in_list(bw_tag_record(record).get_tag("object_list"));
    QCOMPARE(screen->objects.size(), read);
    ed.show(screen);
    settle();

    // Deleting one object rewrites the list: the unread elements come after the objects.
    screen->select_objects({oid(2)});
    screen->delete_object();
    settle();
    QSet<QString> expected = all;
    expected.remove(oid(2));
    // The queue entry is what would be saved, so it must already hold the unread elements before
    // the echo.
    const editor::queue_entry* entry = ed.entry_for("S1");
    QVERIFY(entry);
    QCOMPARE(ids_in_list(entry->change_data.get_tag("object_list")), expected);

    // The echo hands the queued change back to the screen as the saved state. From here on
    // saved_data is compared as well, and the list is read again.
    ed.echo_queue();
    settle();
    QCOMPARE(ids_in_list(screen->saved_data.get_tag("object_list")), expected);
    QCOMPARE(ids_in_list(screen->object_list_text()), expected);
    // In the first row 500 objects less the deleted one make 499, and the echo then reads one more
    // element. In the second row the empty element still blocks the rest, so the count stays at 2.
    QCOMPARE(screen->objects.size(), after_echo);
}

// The limit is reached exactly, so one more add must be refused as a whole: a null result, no
// object, nothing queued and one message to the author.
void tst_screen_records::full_screen_refuses_an_add()
{
    object_list many;
    for (int i = 1; i <= 500; ++i)
        many.append({oid(i), editor::object_data(2, i % 700, i % 500, 20, 20)});
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", many));
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    QPointer<bw_object> added = screen->add_object(editor::object_data(1, 0, 0), "bw_object-x", true);
    QVERIFY(!added);
    QCOMPARE(screen->objects.size(), 500);
    QCOMPARE(queued.count(), 0);
    QCOMPARE(ed.messages, QStringList({bw_tag_record(ed.settings_text).get_tag("screen_object_limit_message")}));
    // If the setting were absent, both sides of the comparison above could be empty texts and
    // still match.
    QVERIFY(!ed.messages.first().isEmpty());
}

// The last argument of add_object decides whether the new object list is queued. With false the
// screen's current copy changes and no object_list change goes out, yet an object of kind 4 joins
// the results order, and that change is still sent.
void tst_screen_records::add_without_record_still_orders_results()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of({1})));
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    QPointer<bw_object> added = screen->add_object(editor::object_data(4, 50, 50), "bw_object-b", false);
    QVERIFY(added);
    QCOMPARE(changes_of(queued, "object_list").size(), 0);
    const auto results = changes_of(queued, "results_text_list");
    QCOMPARE(results.size(), 1);
    // The order was empty before, so the new value is the one id, without a separator.
    QCOMPARE(results[0].at(3).toString(), QString("bw_object-b"));
    QCOMPARE(results[0].at(4).toString(), QString("results_text_list"));
    QVERIFY(screen->current_data.get_tag("object_list").contains("<bw_object-b>"));
    QVERIFY(!screen->saved_data.get_tag("object_list").contains("<bw_object-b>"));
    // The list change with undo fields enters the undo list, without an edit point from the add.
    QCOMPARE(screen->changes.size(), 1);
    QCOMPARE(edit_points(screen), 0);
}

// Deleting with an empty selection removes nothing but still queues two changes, the results order
// first and the object list second, each carrying the text as it was. Both enter the undo list,
// and the last one bears the edit point.
void tst_screen_records::delete_with_nothing_selected()
{
    editor ed;
    bw_screen* screen = ed.make_screen(
        editor::screen_record("S1", objects_of({1, 4}), "<results_text_list>" + oid(2) + "</results_text_list>"));
    ed.show(screen);
    screen->select_objects({});
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    // Taken before the call, since the list change must carry this same text as its new and as its
    // former value.
    const QString before = screen->object_list_text();
    screen->delete_object();
    QCOMPARE(queued.count(), 2);
    QCOMPARE(queued[0].at(2).toString(), QString("results_text_list"));
    QCOMPARE(queued[0].at(3).toString(), oid(2));
    QCOMPARE(queued[1].at(2).toString(), QString("object_list"));
    QCOMPARE(queued[1].at(3).toString(), before);
    QCOMPARE(queued[1].at(5).toString(), before);
    QCOMPARE(screen->objects.size(), 2);
    QCOMPARE(screen->changes.size(), 2);
    QVERIFY(screen->changes.last()->edit_point);
}

// Follows two screens that share the editor's scenes through show, hide and show again. The
// background rectangle comes from a scene of 800 by 600: growing it by 1 gives -1, -1, 802, 602,
// and moving it down by 15 puts the top at 14.
void tst_screen_records::show_and_hide()
{
    editor ed;
    bw_screen* first = ed.make_screen(editor::screen_record("S1", objects_of({1, 2, 4})));
    bw_screen* second = ed.make_screen(editor::screen_record("S2", objects_of({3})));
    // Hiding a screen that is not shown does nothing.
    second->show_screen(false);
    QCOMPARE(second->updating, true);
    QVERIFY(!second->edit_background);

    ed.show(first);
    QCOMPARE(first->updating, false);
    QVERIFY(first->edit_background && first->edit_background->scene() == &ed.edit_scene);
    QVERIFY(first->preview_background && first->preview_background->scene() == &ed.preview_scene);
    // The page is the scene rectangle grown by 1, 15 lower.
    QCOMPARE(first->edit_background->rect(), QRectF(-1, 14, 802, 602));
    QCOMPARE(first->edit_background->reference_label->text(), QString("C1 S1"));
    for (bw_object* object : first->objects)
        QVERIFY(object->edit_item() && object->edit_item()->self->scene() == &ed.edit_scene);

    // Showing another screen is what hides the first one. Its items leave the scene with a delay,
    // hence the wait before their scenes are checked.
    ed.show(second);
    settle();
    QCOMPARE(first->shown, false);
    QCOMPARE(first->updating, true);
    QVERIFY(!first->edit_background->scene());
    // A hidden object may have dropped its edit item or kept it outside the scene; both are
    // accepted.
    for (bw_object* object : first->objects)
        QVERIFY(!object->edit_item() || !object->edit_item()->self->scene());
    QCOMPARE(second->shown, true);

    // Shown again: the same backgrounds, back in their scenes.
    bw_background* background = first->edit_background;
    ed.show(first);
    QCOMPARE(first->edit_background, background);
    QCOMPARE(background->scene(), &ed.edit_scene);

    // A read-only screen stays updating, so it relays nothing.
    bw_screen* old = ed.make_screen(editor::screen_record("S3", objects_of({1})), true);
    ed.show(old);
    QCOMPARE(old->updating, true);
}

// Two objects share an id and the repair runs during show. The earlier one is deleted and created
// again at the end under a fresh id, so same, other, same becomes other, same, new. The texts
// "first" and "second" tell which data ended up where.
void tst_screen_records::duplicate_ids_repaired_on_show()
{
    const QString first_data = editor::object_data(1, 10, 10, 200, 40, "<bwml>first</bwml>");
    const QString second_data = editor::object_data(1, 10, 300, 200, 40, "<bwml>second</bwml>");
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{"bw_object-same", first_data}, {"bw_object-other", editor::object_data(2, 0, 0)},
               {"bw_object-same", second_data}}));
    // Set up before show, because the repair queues its changes inside that call.
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    ed.show(screen);
    settle();

    QCOMPARE(screen->objects.size(), 3);
    QCOMPARE(screen->objects[0]->id, QString("bw_object-other"));
    QCOMPARE(screen->objects[1]->id, QString("bw_object-same"));
    QVERIFY(screen->objects[1]->data.data.contains("second"));
    const QString new_id = screen->objects[2]->id;
    QVERIFY(new_id.startsWith("bw_object-"));
    QVERIFY(new_id != "bw_object-same");
    QVERIFY(screen->objects[2]->data.data.contains("first"));
    // delete_object acts on whatever is selected, so a selection left by the repair would put
    // objects at risk in the next deletion.
    for (bw_object* object : screen->objects)
        QVERIFY(!object->selected);
    // The deletion and the re-creation are queued, and one message shown.
    const auto lists = changes_of(queued, "object_list");
    // One change for the deletion and one for the new element; the last one must already name the
    // new id.
    QCOMPARE(lists.size(), 2);
    QVERIFY(lists.last().at(3).toString().contains("<" + new_id + ">"));
    QCOMPARE(ed.messages.size(), 1);
    QCOMPARE(ed.messages.first(), bw_tag_record(ed.settings_text).get_tag("duplicate_content_edit_id_error"));
    QVERIFY(!ed.messages.first().isEmpty());
}

// New objects arrive in two ways, added by the author and pushed in as list text, which makes 2 +
// 1 + 1 = 4. Discarding must remove both sorts and undo an edit inside an object that stays.
void tst_screen_records::discard_takes_down_new_objects()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of({1, 4})));
    ed.show(screen);
    screen->add_object(editor::object_data(7, 300, 300), "bw_object-added", true);
    screen->update_data("object_list", screen->object_list_text() + "\n<bw_object-pushed>"
                                           + editor::object_data(2, 5, 5) + "</bw_object-pushed>\n",
                        false);
    QCOMPARE(screen->objects.size(), 4);
    // Writes the object's current data and leaves its saved_data alone, so the two differ until
    // the discard.
    screen->objects[0]->data.set_tag("bwml", "edited");

    screen->discard_changes();
    settle();
    QStringList ids;
    for (bw_object* object : screen->objects)
        ids.append(object->id);
    QCOMPARE(ids, QStringList({oid(1), oid(2)}));
    QCOMPARE(screen->objects[0]->data.data, screen->objects[0]->saved_data.data);
    QCOMPARE(screen->current_data.data, screen->saved_data.data);
}

// The deleted object must return to its old place in the middle, not to the end, since the order
// of the list is part of the record.
void tst_screen_records::discard_brings_back_deleted_objects()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of({1, 4, 2})));
    ed.show(screen);
    screen->select_objects({oid(2)});
    screen->delete_object();
    settle();
    QCOMPARE(screen->objects.size(), 2);
    screen->discard_changes();
    settle();
    QStringList ids;
    for (bw_object* object : screen->objects)
        ids.append(object->id);
    QCOMPARE(ids, QStringList({oid(1), oid(2), oid(3)}));
    // The next list written still holds the object the author never saved away.
    QCOMPARE(ids_in_list(screen->object_list_text()), QSet<QString>({oid(1), oid(2), oid(3)}));
}

// All three screens append to the same list. The result tells whether an id was there already: the
// third screen repeats bw_object-0002, so it returns true and the id is not added twice.
void tst_screen_records::collect_object_ids()
{
    editor ed;
    bw_screen* first = ed.make_screen(editor::screen_record("S1", objects_of({1, 2})));
    bw_screen* second = ed.make_screen(editor::screen_record("S2", {{"bw_object-x", editor::object_data(1, 0, 0)}}));
    bw_screen* third = ed.make_screen(editor::screen_record("S3", {{oid(2), editor::object_data(1, 0, 0)}}));
    QStringList ids;
    QCOMPARE(first->collect_object_ids(ids), false);
    QCOMPARE(second->collect_object_ids(ids), false);
    QCOMPARE(third->collect_object_ids(ids), true);
    QCOMPARE(ids, QStringList({oid(1), oid(2), "bw_object-x"}));
}

// Objects keep their own copies of these settings, so each setter on the screen has to pass its
// value on to them. The loop reads the copies, not the screen.
void tst_screen_records::settings_handed_down()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of({1, 4})));
    ed.show(screen);
    screen->set_grid(20);
    screen->set_text_links(1);
    screen->set_advanced_controls(1);
    screen->store_last_import_dir("/tmp/pictures");
    for (bw_object* object : screen->objects)
    {
        QCOMPARE(object->grid_size, 20);
        QCOMPARE(object->screen_options.get_tag("show_text_links"), QString("1"));
        QCOMPARE(object->screen_options.get_tag("show_advanced_controls"), QString("1"));
        QCOMPARE(object->screen_options.get_tag("last_import_dir"), QString("/tmp/pictures"));
    }
    QCOMPARE(screen->settings.get_tag("last_import_dir"), QString("/tmp/pictures"));

    screen->set_object_controls_display(1);
    QVERIFY(screen->objects[1]->edit_item()->controls_hidden);
    // The same value again leaves the objects alone.
    screen->objects[1]->edit_item()->controls_hidden = false;
    // The flag was cleared by hand just before, so it would turn true again if this call reached
    // the objects.
    screen->set_object_controls_display(1);
    QVERIFY(!screen->objects[1]->edit_item()->controls_hidden);

    screen->set_screen_name("C1 renamed");
    QCOMPARE(screen->label, QString("C1 renamed"));
    QCOMPARE(screen->edit_background->reference_label->text(), QString("C1 renamed"));
    QCOMPARE(screen->preview_background->reference_label->text(), QString("C1 renamed"));
}

void tst_screen_records::dispose_deletes_the_screen()
{
    editor ed;
    // The QPointer shows the moment the screen is deleted, which no plain pointer could.
    QPointer<bw_screen> screen = ed.make_screen(editor::screen_record("S1", objects_of({1, 2, 3})));
    ed.show(screen);
    // Gives dispose an undo entry to clear; without it the check for zero changes would hold from
    // the start.
    screen->push_undo_record("S1", "screen_type", "1", "screen_type", "0");
    screen->dispose();
    // Deletion is deferred: the screen still exists right after dispose, so its emptied members
    // can be read. The later checks run the event loop until it and its scene items are gone.
    QVERIFY(screen);
    QCOMPARE(screen->changes.size(), 0);
    QCOMPARE(screen->change_position, 0);
    QVERIFY(!screen->edit_background);
    QTRY_VERIFY(!screen);
    QTRY_COMPARE(ed.edit_scene.items().size(), 0);
    QTRY_COMPARE(ed.preview_scene.items().size(), 0);
}

void tst_screen_records::image_data_without_scenes()
{
    // Created on the heap so that it can be deleted while the screen lives on. The preview scene
    // is null from the start, and both cases must give empty image data and a refused add.
    auto* edit_scene = new QGraphicsScene(0, 0, 800, 600);
    bw_screen screen(nullptr, editor::screen_record("S1", objects_of({9, 3})), QString(), QString(), edit_scene,
                     nullptr, "C1 S1", false);
    QCOMPARE(screen.drag_image_data(), QString());
    delete edit_scene;
    QCOMPARE(screen.picture_image_data(), QString());
    QVERIFY(!screen.add_object(editor::object_data(1, 0, 0), "bw_object-x", true));
}

void tst_screen_records::update_data_object_list()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects_of({1, 2})));
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    // The second object is named only inside the first object's data: a link
    // is no element, so that object goes.
    const QString value = "\n<" + oid(1) + ">" + editor::object_data(1, 10, 10, 120, 60, "<text_link>" + oid(2) + "</text_link>")
                          + "</" + oid(1) + ">\n\n<bw_object-n>" + editor::object_data(4, 5, 5) + "</bw_object-n>\n";
    // Text pushed in from outside is taken over without sending a change back, which is why the
    // spy must stay empty.
    screen->update_data("object_list", value, false);
    QCOMPARE(queued.count(), 0);
    QStringList ids;
    for (bw_object* object : screen->objects)
        ids.append(object->id);
    QCOMPARE(ids, QStringList({oid(1), "bw_object-n"}));
    // The new object is in the current list but was never saved, and an empty saved_data records
    // that.
    QVERIFY(screen->objects[1]->saved_data.is_empty());
    QCOMPARE(screen->current_data.get_tag("object_list"), value);
    // The flag must be back to false after the push, or the screen would relay no further edits.
    QCOMPARE(screen->updating, false);
}

void tst_screen_records::results_menus_follow_the_order()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", objects_of({4, 7, 8, 1}), "<results_text_list>" + oid(3) + ";" + oid(1) + "</results_text_list>"));
    ed.show(screen);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    // Looks the menu up on each call instead of keeping a pointer, so the checks follow the
    // objects as the list grows and shrinks.
    auto menu_of = [&](int i) { return screen->objects[i]->edit_item()->results_text_menu.data(); };
    QVERIFY(menu_of(0) && menu_of(3));
    // A menu holds "not included", one entry for each place in the order, and "at end": two ids
    // make 4 entries. The index is 0 for an object left out and otherwise its place from 1, so the
    // order 0003, 0001 gives 2 for the first object and 1 for the third.
    QCOMPARE(menu_of(0)->count(), 4);
    QCOMPARE(menu_of(0)->currentIndex(), 2);
    QCOMPARE(menu_of(2)->currentIndex(), 1);
    QCOMPARE(menu_of(1)->currentIndex(), 0);
    const bw_tag_record texts(ed.settings_text);
    QCOMPARE(menu_of(3)->itemText(0), texts.get_tag("ob_results_text.not_included"));
    QCOMPARE(menu_of(3)->itemText(2), texts.get_tag("ob_results_text.r_position") + "2");
    QCOMPARE(menu_of(3)->itemText(3), texts.get_tag("ob_results_text.at_end"));

    // A new answering object joins the order; every menu grows, and no menu
    // reports a choice of its own.
    screen->add_object(editor::object_data(6, 400, 400), "bw_object-new", true);
    QCOMPARE(menu_of(0)->count(), 5);
    QCOMPARE(menu_of(4)->currentIndex(), 3);
    QCOMPARE(menu_of(0)->currentIndex(), 2);
    QCOMPARE(changes_of(queued, "results_text_list").size(), 1);

    // The author puts the menu object in first place.
    menu_of(1)->setCurrentIndex(1);
    // Index 1 is the first place, so the object goes in front and the others move back by one.
    QCOMPARE(screen->results_order, QStringList({oid(2), oid(3), oid(1), "bw_object-new"}));
    QCOMPARE(menu_of(1)->currentIndex(), 1);
    QCOMPARE(menu_of(2)->currentIndex(), 2);
    QCOMPARE(changes_of(queued, "results_text_list").size(), 2);

    // Deleting shrinks every menu.
    screen->select_objects({oid(3), "bw_object-new"});
    screen->delete_object();
    // The order is down to 0002 and 0001, so the menus are back at 2 + 2 entries and the first
    // object keeps place 2.
    QCOMPARE(menu_of(0)->count(), 4);
    QCOMPARE(menu_of(0)->currentIndex(), 2);
}

// Supplies main and the application object that the combo boxes need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_screen_records)
#include "tst_screen_records.moc"
