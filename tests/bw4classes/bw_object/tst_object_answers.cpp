/*
 * Tests how bw_object stores answers and marks, and how its edit and preview items follow. A test
 * builds objects from tagged text in a screen_fixture, acts through an object's calls or its
 * widgets, then compares the stored tags, the items' state and the signals caught by QSignalSpy.
 * Changes made while editing are seen through add_to_change_queue, and drops through
 * drag_is_moved. Marks are stored as whole hundredths, so 1.5 in a mark box is 150 in the text.
 */
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_drag_targets.h"
#include "bw_field_match.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_field_item.h"
#include "bw_item_common.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_line_edit.h"
#include "bw_marks_array.h"
#include "bw_object.h"
#include "bw_time_scale.h"

#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// The specification is read from the folder of the test program, so the file has to lie beside the
// executable whatever the working directory is.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// The position here is relied on elsewhere: drops expects a missed item back at (100, 80), and its
// edge rows count on the width of 120.
QString object_text(int kind, QString extra = {})
{
    return "<otype>" + QString::number(kind)
           + "</otype><position><left>100</left><top>80</top><width>120</width><height>40</height></position>" + extra;
}

// Each shape gets object number 4, so tests tell shapes apart by the id given to add, not by this
// number.
QString shape_text(int left, int top, int width, int height, QString name = {})
{
    return QString("<otype>2</otype><name>%1</name><object_number>4</object_number><position><left>%2</left><top>%3"
                   "</top><width>%4</width><height>%5</height></position>")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height);
}

// A screen's worth of objects in two scenes, shown as the screen shows them.
struct screen_fixture
{
    // Members are destroyed in reverse order of declaration, so the list lets go of the objects
    // before the scenes they point to are destroyed. Keep the scenes above the list.
    QGraphicsScene edit_scene{0, 0, 1200, 800};
    QGraphicsScene preview_scene{0, 0, 1200, 800};
    QString options;
    QList<std::shared_ptr<bw_object>> objects;

    explicit screen_fixture(QString options) : options(options) {}

    // The list holds shared pointers, so the returned reference stays good when later calls make
    // the list grow. It lasts as long as the fixture does.
    bw_object& add(QString id, QString text, bool read_only = false)
    {
        auto object = std::make_shared<bw_object>(nullptr, id, text, options, &edit_scene, &preview_scene, read_only);
        object->display(animation_none, screen_normal);
        // Leaves the object in the state where the tests expect edits to be recorded.
        // set_drag_target_marks switches updating back on for its own case.
        object->set_updating(false);
        objects.append(object);
        return *object;
    }
};

QList<QPointer<bw_object>> pointers(std::initializer_list<bw_object*> list)
{
    QList<QPointer<bw_object>> result;
    for (bw_object* o : list)
        result.append(o);
    return result;
}

// Hands the release straight to the item, with no press or move before it and no view needed. The
// item is placed first, so its top left corner and the event's scene position are the same point
// when the release is handled.
void release_at(QGraphicsScene& scene, QGraphicsItem* item, QPointF pos)
{
    item->setPos(pos);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    release.setScenePos(pos);
    scene.sendEvent(item, &release);
}
}

class tst_object_answers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matching_data();
    void matching();
    void typed_entries_and_marks();
    void panel_rows_follow_the_entries();
    void sorting_and_bulk_entry();
    void menu_option_refill_keeps_the_pick();
    void drag_key_text_and_check_boxes();
    void drag_target_highlights();
    void shape_count_test();
    void set_drag_target_marks_data();
    void set_drag_target_marks();
    void drops_data();
    void drops();
    void set_to_correct_calls();
    void answer_calls_before_and_after_the_panel_data();
    void answer_calls_before_and_after_the_panel();

private:
    // Filled once in initTestCase and only read afterwards; each test passes it to its own
    // screen_fixture.
    QString options;
};

void tst_object_answers::initTestCase()
{
    bw_time_scale::set_factor(0.01);
    options = options_text();
    // Qt Test skips the remaining tests when initTestCase fails, so a specification that could not
    // be read shows up here once and not as a failure in each test.
    QVERIFY(options.contains("ob_graphic_field"));
}

void tst_object_answers::matching_data()
{
    QTest::addColumn<int>("field_type");
    QTest::addColumn<QString>("marks_array");
    QTest::addColumn<int>("unmatched");
    QTest::addColumn<QString>("answer");
    // Zero or more is the position of the matched entry, -1 means there is no usable answer, and
    // -2 means an answer was read but fits no entry. In marks_array, <b6w> parts the entries and
    // <q3m> parts a text from its mark.
    QTest::addColumn<int>("index");

    const QString paris = "Paris<q3m>100<b6w>paris<q3m>50";
    // PARIS fits both entries once case is ignored, and the first one is taken.
    QTest::newRow("exact, first of equal case") << 1 << paris << 0 << "PARIS" << 0;
    QTest::newRow("flexible, one missing") << 0 << "Paris<q3m>100" << 0 << "Pari" << 0;
    QTest::newRow("flexible, one too many") << 0 << "Paris<q3m>100" << 0 << "Parris" << 0;
    QTest::newRow("flexible, one wrong") << 0 << "Paris<q3m>100" << 0 << "Pbris" << 0;
    // The flexible kind forgives one missing, extra or wrong letter, but not in first place:
    // "aris" is one letter short just as "Pari" is, yet it finds nothing.
    QTest::newRow("flexible, first dropped") << 0 << "Paris<q3m>100" << 0 << "aris" << -2;
    QTest::newRow("flexible, first wrong") << 0 << "Paris<q3m>100" << 0 << "Xaris" << -2;
    // With [CS] a letter in the wrong case counts as a wrong letter. "PAris" has one, in second
    // place, and is forgiven; "paris" has one in first place and is not.
    QTest::newRow("case-sensitive, second wrong") << 0 << "[CS]Paris<q3m>100" << 0 << "PAris" << 0;
    QTest::newRow("case-sensitive, first case") << 0 << "[CS]Paris<q3m>100" << 0 << "paris" << -2;
    QTest::newRow("case-sensitive, two off") << 0 << "[CS]Paris<q3m>100" << 0 << "pARis" << -2;
    const QString places = "DP2:3.5<q3m>100<b6w>3-4<q3m>50";
    QTest::newRow("places, two") << 5 << places << 0 << "3.50" << 0;
    // DP2 asks for two decimal places. "3.50" has them and takes entry 0; "3.5" has the same value
    // but only one place, so it drops through to the range 3-4, which is entry 1.
    QTest::newRow("places, one falls to range") << 5 << places << 0 << "3.5" << 1;
    QTest::newRow("range end") << 5 << places << 0 << "4" << 1;
    // A number the runner cannot read is posted as no answer.
    QTest::newRow("lone minus") << 5 << places << 0 << "-" << -1;
    // The digit alone would fit the second entry, but a minus after it makes the whole answer
    // unreadable, so the result is -1 and not 1.
    QTest::newRow("minus behind") << 4 << "-5<q3m>100<b6w>5<q3m>50" << 0 << "5-" << -1;
    QTest::newRow("two points") << 5 << places << 0 << "3.5.0" << -1;
    QTest::newRow("letters dropped") << 4 << "10-20<q3m>100" << 0 << "15 apples" << 0;
    // For the integer kind the point is dropped, not rounded at: "1.5" is read as 15.
    QTest::newRow("integer point dropped") << 4 << "15<q3m>100" << 0 << "1.5" << 0;
    QTest::newRow("negative integer") << 4 << "-3<q3m>100<b6w>3<q3m>50" << 0 << "-3" << 0;
    // DP0 wants the point itself with nothing behind it, so "7." fits and a plain "7" does not.
    QTest::newRow("no places with point") << 5 << "DP0:7<q3m>100" << 0 << "7." << 0;
    QTest::newRow("no places without point") << 5 << "DP0:7<q3m>100" << 0 << "7" << -2;
    // The text splits as -5, a dash, and -1. Both ends belong to the range, and -0.5 lies just
    // above the upper one.
    QTest::newRow("negative range low") << 5 << "-5--1<q3m>100" << 0 << "-5" << 0;
    QTest::newRow("negative range inside") << 5 << "-5--1<q3m>100" << 0 << "-3" << 0;
    QTest::newRow("negative range high") << 5 << "-5--1<q3m>100" << 0 << "-1" << 0;
    QTest::newRow("negative range outside") << 5 << "-5--1<q3m>100" << 0 << "-0.5" << -2;
    // A matched entry stands even when its mark of 0 is lower than the 20 given for unmatched
    // answers.
    QTest::newRow("first match under unmatched mark") << 1 << "x<q3m>0" << 20 << "x" << 0;
    QTest::newRow("spaces only") << 1 << "x<q3m>0" << 0 << "   " << -1;
    QTest::newRow("inner spaces") << 1 << "New York<q3m>100" << 0 << "New   York" << 0;
    // The expected -2, not -1, says that this counts as a readable number which fits no entry.
    QTest::newRow("comma decimal") << 5 << "3.5<q3m>100" << 0 << "3,5" << -2;
    QTest::newRow("integer kind") << 4 << "10-20<q3m>100" << 0 << "15" << 0;
    QTest::newRow("no spaces kind, exact") << 3 << "word<q3m>100" << 0 << "Word" << 0;
}

// Each case through the shared function and through a preview field the
// candidate types into.
void tst_object_answers::matching()
{
    QFETCH(int, field_type);
    QFETCH(QString, marks_array);
    QFETCH(int, unmatched);
    QFETCH(QString, answer);
    QFETCH(int, index);

    QStringList texts;
    QList<qint64> marks;
    for (const bw_marks_array::entry& e : bw_marks_array::read_entries(marks_array, true))
    {
        texts.append(e.text);
        marks.append(e.mark);
    }
    const QString normalised = bw_field_match::normalise(answer);
    // An answer of spaces normalises to nothing and skips the direct call; its -1 is then checked
    // through the field alone.
    if (!normalised.isEmpty())
    {
        field_answer read;
        read.text = normalised;
        // Text kinds count as having a number without being read, so the -1 below can only come
        // from a number kind whose answer could not be read. The last argument of read_number is
        // true for field type 5 alone.
        read.has_number = !bw_field_match::is_number_type(field_type)
                          || bw_field_match::read_number(normalised, field_type == 5, read.number);
        const field_entry_match taken =
            bw_field_match::match(field_type, texts, marks, read, e_entry_choice::first_then_higher, unmatched);
        QCOMPARE(!read.has_number ? -1 : taken.matched() ? taken.index : -2, index);
    }

    screen_fixture screen(options);
    bw_object& field = screen.add(
        "bw_object-f",
        object_text(8, QString("<field_type>%1</field_type><mark_if_unmatched>%2</mark_if_unmatched><marks_array>%3"
                               "</marks_array>")
                           .arg(field_type)
                           .arg(unmatched)
                           .arg(marks_array)));
    QVERIFY(field.preview_field_item && field.preview_field_item->answer_edit);
    // QLineEdit::setText emits textChanged but not textEdited. The checks follow with no turn of
    // the event loop between, so the field has to take the answer during this call.
    field.preview_field_item->answer_edit->setText(answer);
    QCOMPARE(field.answer_index, index);
    // The normalised text is kept whatever the index is, even when the answer is unreadable or
    // unmatched.
    QCOMPARE(field.answer_text, normalised);
}

void tst_object_answers::typed_entries_and_marks()
{
    screen_fixture screen(options);
    bw_object& menu = screen.add("bw_object-m", object_text(7));
    QSignalSpy changes(&menu, &bw_object::add_to_change_queue);
    // A QString argument sets the entry's text and a double sets its mark. A new text is trimmed
    // and starts with mark 0, and each of the two calls here records one change.
    menu.entry_changed(0, QString("  Paris  "));
    QCOMPARE(menu.data.get_tag("marks_array"), QString("Paris<q3m>0"));
    menu.entry_changed(0, 1.5);
    QCOMPARE(menu.data.get_tag("marks_array"), QString("Paris<q3m>150"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(menu.preview_menu_item->answer_menu->count(), 1);
    QCOMPARE(menu.preview_menu_item->entry_marks, QList<int>{150});

    // Rows outside the panel change nothing.
    for (int position : {100, -1})
    {
        menu.entry_changed(position, QString("x"));
        menu.entry_changed(position, 2.0);
    }
    QCOMPARE(changes.count(), 2);
    QVERIFY(!menu.updating);

    // Typed text is one line of words and holds no record separators.
    menu.entry_changed(1, QString("New \t  York<b6w>x"));
    QCOMPARE(menu.data.get_tag("marks_array"), QString("Paris<q3m>150<b6w>New Yorkx<q3m>0"));

    // A cleared text keeps its place by its mark.
    menu.entry_changed(0, QString());
    QCOMPARE(menu.data.get_tag("marks_array"), QString("<q3m>150<b6w>New Yorkx<q3m>0"));
    // The list now stores two entries, but the one without text is not offered to the candidate,
    // so the menu shows one choice.
    QCOMPARE(menu.preview_menu_item->answer_menu->count(), 1);
}

void tst_object_answers::panel_rows_follow_the_entries()
{
    screen_fixture screen(options);
    bw_object& field = screen.add("bw_object-f", object_text(8, "<marks_array>a<q3m>100</marks_array>"));
    bw_graphics_field_item* item = field.edit_field_item;
    QVERIFY(item);
    // The panel's widgets are not made when the object is displayed but when the item is first
    // selected. Code that touches entry_edits or mark_spins has to select the item before.
    QVERIFY(!item->marks_panel.built());
    item->set_selected(true, true);
    QVERIFY(item->marks_panel.built());
    QCOMPARE(item->marks_panel.entry_edits.size(), 100);
    auto enabled_rows = [&] {
        int n = 0;
        for (const QPointer<bw_line_edit>& edit : item->marks_panel.entry_edits)
            n += edit->isEnabled() ? 1 : 0;
        return n;
    };
    // The first empty row takes input; the rows after it wait for it.
    QCOMPARE(enabled_rows(), 2);
    QCOMPARE(item->marks_panel.entry_edits[0]->text(), QString("a"));
    QCOMPARE(item->marks_panel.mark_spins[0]->value(), 1.0);
    QTest::keyClicks(item->marks_panel.entry_edits[1], "b");
    QCOMPARE(field.data.get_tag("marks_array"), QString("a<q3m>100<b6w>b<q3m>0"));
    QCOMPARE(enabled_rows(), 3);
    QVERIFY(!item->marks_panel.entry_edits[3]->isEnabled());

    // Undo brings the rows back to the stored list: row i shows entry i.
    field.apply_change("marks_array", "c<q3m>50", false);
    QCOMPARE(item->marks_panel.entry_edits[0]->text(), QString("c"));
    QCOMPARE(item->marks_panel.entry_edits[1]->text(), QString());
    // The stored 50 hundredths show as 0.5, and the row that held "b" is emptied and becomes the
    // one open row after the entry.
    QCOMPARE(item->marks_panel.mark_spins[0]->value(), 0.5);
    QCOMPARE(enabled_rows(), 2);

    bw_object& fixed = screen.add("bw_object-r", object_text(8, "<marks_array>a<q3m>100</marks_array>"), true);
    fixed.edit_field_item->set_selected(true, true);
    // A read-only object still fills its rows so the entries can be read, but none of them takes
    // input, not even the first empty one.
    for (const QPointer<bw_line_edit>& edit : fixed.edit_field_item->marks_panel.entry_edits)
        QVERIFY(!edit->isEnabled());
    QCOMPARE(fixed.edit_field_item->marks_panel.entry_edits[0]->text(), QString("a"));
    QVERIFY(!fixed.edit_field_item->unmatched_mark->isEnabled());
}

void tst_object_answers::sorting_and_bulk_entry()
{
    screen_fixture screen(options);
    bw_object& menu = screen.add("bw_object-m", object_text(7, "<marks_array>b<q3m>0<b6w>a<q3m>100<b6w>B<q3m>0</marks_array>"));
    menu.sort_marks_array();
    // The order goes by character code: B is 66, a is 97, b is 98. A sort that ignored case would
    // put a first. Each mark moves with its text, so a keeps its 100.
    QCOMPARE(menu.data.get_tag("marks_array"), QString("B<q3m>0<b6w>a<q3m>100<b6w>b<q3m>0"));
    QCOMPARE(menu.preview_menu_item->answer_menu->itemText(0), QString("B"));

    bw_object& field = screen.add("bw_object-f", object_text(8));
    // Lines are trimmed, including the carriage return, and blank ones are left out. Each
    // remaining line becomes an entry with mark 0, and the list is filled up with empty entries to
    // 100, here 3 plus 97.
    field.apply_magic_entry("Paris\n\n  Rome \r\nOslo");
    const QString stored = field.data.get_tag("marks_array");
    const QStringList parts = stored.split("<b6w>");
    QCOMPARE(parts.size(), 100);
    QCOMPARE(parts.mid(0, 3), (QStringList{"Paris<q3m>0", "Rome<q3m>0", "Oslo<q3m>0"}));
    QCOMPARE(parts.count(QString()), 97);
    QCOMPARE(field.preview_field_item->entry_texts.mid(0, 4), (QStringList{"Paris", "Rome", "Oslo", ""}));
    // An ordinary edit afterwards writes the list back without the 97 empty entries at its end.
    field.entry_changed(1, 2.0);
    QCOMPARE(field.data.get_tag("marks_array"), QString("Paris<q3m>0<b6w>Rome<q3m>200<b6w>Oslo<q3m>0"));
}

void tst_object_answers::menu_option_refill_keeps_the_pick()
{
    screen_fixture screen(options);
    bw_object& menu = screen.add("bw_object-m", object_text(7, "<marks_array>red<q3m>0<b6w>green<q3m>150</marks_array>"));
    QComboBox* combo = menu.preview_menu_item->answer_menu;
    QCOMPARE(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    QCOMPARE(menu.answer_index, 1);
    // Adding an option changes the combo's items under a pick already made. The candidate's answer
    // must still be entry 1 afterwards, not the -1 that an empty combo reports.
    menu.entry_changed(2, QString("blue"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(menu.answer_index, 1);
}

void tst_object_answers::drag_key_text_and_check_boxes()
{
    screen_fixture screen(options);
    bw_object& a = screen.add("a", shape_text(400, 300, 100, 100, "Box A"));
    bw_object& b = screen.add("b", shape_text(600, 300, 100, 100));
    bw_object& drag = screen.add("bw_object-d", object_text(9));
    QSignalSpy changes(&drag, &bw_object::add_to_change_queue);
    drag.set_shape_objects(pointers({&a, &b}));
    // Each shape becomes an entry with its id in sid, a mark of 0 and tg 2. The tg number equals
    // the Qt check state: Qt::Checked is 2 and Qt::Unchecked is 0. Both shapes are added in a
    // single recorded change.
    QCOMPARE(drag.data.get_tag("marks_array"),
             QString("<sid>a</sid><mk>0</mk><tg>2</tg><b6w><sid>b</sid><mk>0</mk><tg>2</tg>"));
    QCOMPARE(changes.count(), 1);

    bw_graphics_drag_item* item = drag.edit_drag_item;
    item->set_selected(true, true);
    QCOMPARE(item->target_boxes.size(), 100);
    QCOMPARE(item->target_boxes[0]->text(), QString("Box A"));
    // A shape without a name is listed by its kind's name and its number.
    QCOMPARE(item->target_boxes[1]->text(),
             bw_tag_record(options).get_tag("ob_graphic_shape.name") + " " + b.data.get_tag("object_number"));
    QVERIFY(!item->target_boxes[2]->isEnabled());

    item->mark_boxes[0]->setValue(1.0);
    // Unchecking turns tg to 0 but keeps the entry and its mark in the list. The row's mark box is
    // closed, and the preview's copy of the targets follows at once.
    item->target_boxes[1]->setCheckState(Qt::Unchecked);
    QCOMPARE(drag.data.get_tag("marks_array"),
             QString("<sid>a</sid><mk>100</mk><tg>2</tg><b6w><sid>b</sid><mk>0</mk><tg>0</tg>"));
    QVERIFY(!item->mark_boxes[1]->isEnabled());
    QVERIFY(item->mark_boxes[0]->isEnabled());
    QCOMPARE(drag.preview_drag_item->targets[1].state, 0);
    QVERIFY(!drag.updating);

    // A shape that goes loses its row; a new one comes in as a target with mark 0.
    bw_object& c = screen.add("c", shape_text(800, 300, 50, 50, "C"));
    drag.set_shape_objects(pointers({&a, &c}));
    QCOMPARE(drag.data.get_tag("marks_array"),
             QString("<sid>a</sid><mk>100</mk><tg>2</tg><b6w><sid>c</sid><mk>0</mk><tg>2</tg>"));
    QCOMPARE(item->target_boxes[1]->text(), QString("C"));
    // Row 1 is used again for the new shape, so its key has to change along with its label;
    // otherwise the box would still carry the id of the shape that left.
    QCOMPARE(item->mark_boxes[1]->key, QString("c"));
}

void tst_object_answers::drag_target_highlights()
{
    screen_fixture screen(options);
    bw_object& drag = screen.add("bw_object-d", object_text(9, "<marks_array><sid>a</sid><mk>0</mk><tg>2</tg><b6w><sid>b</sid><mk>50</mk><tg>2</tg><b6w><sid>c</sid><mk>70</mk><tg>0</tg></marks_array>"));
    QSignalSpy presses(&drag, &bw_object::mouse_press);
    // Target a has mark 0 and shows magenta, b has 50 and shows dark green. An id that is not in
    // the list is treated like a target without a mark.
    drag.drag_target_pressed("a");
    drag.drag_target_pressed("b");
    drag.drag_target_pressed("none");
    QCOMPARE(presses.count(), 3);
    QCOMPARE(presses[0][1].value<e_highlight_type>(), highlight_magenta);
    QCOMPARE(presses[1][1].value<e_highlight_type>(), highlight_dark_green);
    QCOMPARE(presses[2][1].value<e_highlight_type>(), highlight_magenta);
    // The spy keeps adding up, so it is emptied before the next count. Target c is then left out
    // although its mark is 70, because its tg is 0.
    presses.clear();
    drag.highlight_drag_targets();
    QCOMPARE(presses.count(), 2);
    QCOMPARE(presses[0][0].toString(), QString("a"));
    QCOMPARE(presses[1][0].toString(), QString("b"));
}

void tst_object_answers::shape_count_test()
{
    screen_fixture screen(options);
    bw_object& a = screen.add("a", shape_text(400, 300, 100, 100));
    bw_object& one = screen.add("bw_object-1", object_text(9));
    QSignalSpy one_changes(&one, &bw_object::add_to_change_queue);
    one.set_shape_objects(pointers({&a}));
    QCOMPARE(one_changes.count(), 1);
    QCOMPARE(one.edit_drag_item->targets.size(), 1);

    bw_object& none = screen.add("bw_object-0", object_text(9));
    // A drag object without a marks_array starts with one row whose sid is empty, not with no
    // rows. Code that goes through targets has to expect such a row.
    QCOMPARE(none.edit_drag_item->targets.size(), 1);
    QVERIFY(none.edit_drag_item->targets[0].sid.isEmpty());
    none.set_shape_objects({});
    QCOMPARE(none.data.get_tag("marks_array"), QString());
    QVERIFY(none.edit_drag_item->targets.isEmpty());
    // Reading the empty list back gives its row without geometry, which no drop reaches.
    for (const drag_target_entry& row : none.preview_drag_item->targets)
        QCOMPARE(row.left, -2000);
}

void tst_object_answers::set_drag_target_marks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<double>("mark");
    QTest::addColumn<int>("expected");
    // The fraction is cut off, not rounded: 150.7 gives 150, not 151.
    QTest::newRow("on a target") << "s1" << 150.7 << 150;
    QTest::newRow("empty id takes not-selected") << "" << 150.0 << -30;
    QTest::newRow("huge mark clamped") << "s1" << 1e15 << std::numeric_limits<int>::max();
    QTest::newRow("huge negative clamped") << "s1" << -1e15 << std::numeric_limits<int>::min();
    // Values that are not finite become 0, while finite ones too large for an int are held at its
    // nearest limit.
    QTest::newRow("not a number") << "s1" << std::nan("") << 0;
    QTest::newRow("infinity") << "s1" << std::numeric_limits<double>::infinity() << 0;
}

void tst_object_answers::set_drag_target_marks()
{
    QFETCH(QString, target);
    QFETCH(double, mark);
    QFETCH(int, expected);
    screen_fixture screen(options);
    bw_object& drag = screen.add("bw_object-d", object_text(9, "<mark_if_not_selected>-30</mark_if_not_selected>"));
    // The answer must be taken and drag_is_moved sent even while the object is marked as updating.
    drag.set_updating(true);
    QSignalSpy moved(&drag, &bw_object::drag_is_moved);
    drag.set_drag_target(target, mark);
    QCOMPARE(drag.answer_text, target);
    QCOMPARE(drag.answer_mark, expected);
    QCOMPARE(moved.count(), 1);
    // The second signal argument tells whether the item lies on a target, so it is false for the
    // empty id.
    QCOMPARE(moved[0][1].toBool(), !target.isEmpty());
}

void tst_object_answers::drops_data()
{
    QTest::addColumn<QString>("marks_array");
    QTest::addColumn<QString>("occupied");
    QTest::addColumn<QPoint>("drop");
    QTest::addColumn<QString>("target");

    const QString both = "<sid>a</sid><mk>100</mk><tg>2</tg><b6w><sid>b</sid><mk>50</mk><tg>2</tg>";
    // Shapes a at (400, 300) and b at (450, 300), both 100 by 100.
    QTest::newRow("over both takes the first") << both << "" << QPoint(440, 320) << "a";
    QTest::newRow("over b only") << both << "" << QPoint(520, 320) << "b";
    // Edges that only touch count as a hit. From 280 the item ends at 400, exactly where a begins;
    // from 550 it begins where b ends, and 551 is already a miss.
    QTest::newRow("left edge touches") << both << "" << QPoint(400 - 120, 320) << "a";
    QTest::newRow("right edge touches") << both << "" << QPoint(550, 320) << "b";
    QTest::newRow("one pixel off") << both << "" << QPoint(551, 320) << "";
    QTest::newRow("state 0 never") << "<sid>a</sid><mk>100</mk><tg>0</tg><b6w><sid>b</sid><mk>50</mk><tg>0</tg>" << ""
                                   << QPoint(440, 320) << "";
    // Occupied ids are parted by spaces. A held target is passed over and the next one under the
    // item is tried.
    QTest::newRow("held target refused") << both << "a" << QPoint(440, 320) << "b";
    QTest::newRow("both held") << both << "a b" << QPoint(440, 320) << "";
    QTest::newRow("nowhere") << both << "" << QPoint(10, 10) << "";
}

void tst_object_answers::drops()
{
    QFETCH(QString, marks_array);
    QFETCH(QString, occupied);
    QFETCH(QPoint, drop);
    QFETCH(QString, target);

    screen_fixture screen(options);
    bw_object& a = screen.add("a", shape_text(400, 300, 100, 100));
    bw_object& b = screen.add("b", shape_text(450, 300, 100, 100));
    bw_object& drag = screen.add("bw_object-d", object_text(9, "<marks_array>" + marks_array + "</marks_array>"
                                                                "<mark_if_not_selected>-20</mark_if_not_selected>"));
    // The marks text names a and b but holds no positions; the shapes passed here supply them. It
    // has to come before the drop, and the stored marks are kept for ids already in the list.
    drag.set_shape_objects(pointers({&a, &b}));
    drag.set_run_mode(3);
    drag.occupied_targets = occupied;
    bw_graphics_drag_item* item = drag.preview_drag_item;
    QVERIFY(item);
    QSignalSpy moved(&drag, &bw_object::drag_is_moved);
    release_at(screen.preview_scene, item, drop);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(drag.answer_text, target);
    // Rows follow the order of the marks text, a first. A miss has no row and takes the -20 from
    // mark_if_not_selected.
    const int row = target.isEmpty() ? -1 : target == "a" ? 0 : 1;
    QCOMPARE(drag.answer_mark, row < 0 ? -20 : bw_marks_array::whole_mark(item->targets[row].mark));
    const QSize size = item->boundingRect().toRect().size();
    const QPoint expected = row < 0 ? QPoint(100, 80)
                                    : bw_drag_targets::answer_position(item->targets[row], size.width(), size.height());
    // The item may still be on its way when the release returns, so the position is polled while
    // events run. A hit ends at the place worked out for that target, a miss at the item's
    // starting place.
    QTRY_COMPARE(item->pos().toPoint(), expected);
    // Dragging is switched off once the item has landed, after a miss as well as after a hit.
    QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
}

void tst_object_answers::set_to_correct_calls()
{
    screen_fixture screen(options);
    bw_object& hotspot = screen.add("bw_object-h", object_text(5));
    QSignalSpy changes(&hotspot, &bw_object::add_to_change_queue);
    hotspot.set_to_correct_call();
    QCOMPARE(hotspot.data.get_tag("mark_if_selected"), QString("100"));
    QCOMPARE(changes.count(), 1);
    // The mark is 100 already, so repeating the call records nothing and the undo list gains no
    // empty step.
    hotspot.set_to_correct_call();
    QCOMPARE(changes.count(), 1);
    hotspot.set_to_incorrect_call();
    QCOMPARE(hotspot.data.get_tag("mark_if_selected"), QString("0"));
    // Not a true/false pair: nothing.
    hotspot.set_false_to_correct_call();
    QCOMPARE(changes.count(), 2);
}

void tst_object_answers::answer_calls_before_and_after_the_panel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("read_only");
    // Each string reads as field, new value and the value undo goes back to, in the order the
    // changes are recorded. A field that already has the wanted value is absent: for "button
    // incorrect" only the 50 goes to 0, since mark_if_selected is 0 from the start.
    QTest::addColumn<QStringList>("recorded");

    const QString selection = "<mark_if_selected>0</mark_if_selected><mark_if_not_selected>50</mark_if_not_selected>";
    const QString pair = "<mark_if_true_selected>100</mark_if_true_selected>"
                         "<mark_if_false_selected>0</mark_if_false_selected>"
                         "<mark_if_not_selected>50</mark_if_not_selected>";
    QTest::newRow("button correct") << int(bwob_button) << selection << "correct" << false
                                    << QStringList{"mark_if_not_selected=0 undo 50", "mark_if_selected=100 undo 0"};
    QTest::newRow("button incorrect") << int(bwob_button) << selection << "incorrect" << false
                                      << QStringList{"mark_if_not_selected=0 undo 50"};
    QTest::newRow("hotspot correct") << int(bwob_hotspot) << selection << "correct" << false
                                     << QStringList{"mark_if_not_selected=0 undo 50", "mark_if_selected=100 undo 0"};
    QTest::newRow("true correct") << int(bwob_true_false) << pair << "correct" << false
                                  << QStringList{"mark_if_not_selected=0 undo 50"};
    // All three marks change here: not selected from 50 to 0, true from 100 to 0, then false from
    // 0 to 100. The true mark is cleared before the false one is set.
    QTest::newRow("false correct") << int(bwob_true_false) << pair << "false correct" << false
                                   << QStringList{"mark_if_not_selected=0 undo 50", "mark_if_true_selected=0 undo 100",
                                                  "mark_if_false_selected=100 undo 0"};
    QTest::newRow("neither correct") << int(bwob_true_false) << pair << "incorrect" << false
                                     << QStringList{"mark_if_not_selected=0 undo 50", "mark_if_true_selected=0 undo 100"};
    QTest::newRow("read-only button") << int(bwob_button) << selection << "correct" << true << QStringList{};
    QTest::newRow("read-only true/false") << int(bwob_true_false) << pair << "false correct" << true << QStringList{};
}

// The context menu's answer calls on an object never raised, whose mark
// boxes are not made yet, and on one raised first: the same changes, and
// the boxes, once made, show what was stored.
void tst_object_answers::answer_calls_before_and_after_the_panel()
{
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(QString, call);
    QFETCH(bool, read_only);
    QFETCH(QStringList, recorded);

    screen_fixture screen(options);
    bw_object& late = screen.add("bw_object-l", object_text(kind, stored), read_only);
    bw_object& early = screen.add("bw_object-e", object_text(kind, stored), read_only);
    early.edit_item()->set_selected(true, true);
    // The spies start after the early object is selected, so only changes from the answer calls
    // are counted.
    QSignalSpy late_changes(&late, &bw_object::add_to_change_queue);
    QSignalSpy early_changes(&early, &bw_object::add_to_change_queue);
    for (bw_object* object : {&late, &early})
    {
        if (call == "correct")
            object->set_to_correct_call();
        else if (call == "false correct")
            object->set_false_to_correct_call();
        else
            object->set_to_incorrect_call();
    }
    auto records = [](const QSignalSpy& spy) {
        QStringList list;
        // The first argument holds the object's id, a dot and the field. Dropping the part before
        // the dot lets the two objects, whose ids differ, be compared with the same list.
        for (const QList<QVariant>& record : spy)
            list.append(record[0].toString().section('.', 1) + "=" + record[1].toString() + " undo "
                        + record[3].toString());
        return list;
    };
    QCOMPARE(records(late_changes), recorded);
    QCOMPARE(records(early_changes), recorded);
    QCOMPARE(late.data.data, early.data.data);

    // Only now are the late object's boxes made, so the values checked below must come from the
    // stored text and not from the call itself.
    late.edit_item()->set_selected(true, true);
    bw_item_common* item = late.edit_item();
    // Only the boxes that belong to this kind are listed, because each one listed must exist: a
    // true/false object has three, the others two.
    const QList<QPair<QString, bw_double_spin*>> boxes =
        kind == bwob_true_false
            ? QList<QPair<QString, bw_double_spin*>>{{"mark_if_true_selected", item->true_selected_mark},
                                                     {"mark_if_false_selected", item->false_selected_mark},
                                                     {"mark_if_not_selected", item->not_selected_mark}}
            : QList<QPair<QString, bw_double_spin*>>{{"mark_if_selected", item->selected_mark},
                                                     {"mark_if_not_selected", item->not_selected_mark}};
    for (const auto& [key, box] : boxes)
    {
        QVERIFY2(box, qPrintable(key));
        QCOMPARE(box->value(), late.data.get_tag_double(key, 0) / 100);
        QCOMPARE(box->isEnabled(), !read_only);
    }
}

QTEST_MAIN(tst_object_answers)
#include "tst_object_answers.moc"
