/*
 * Drives copy, cut, duplicate and paste of screen objects through the real system clipboard, then
 * the entry of question text into objects and the list of paste targets. A test builds a screen
 * from a record string, selects objects, calls the screen and reads back its objects, the
 * selection, the queued changes and the clipboard. The clipboard holds enciphered text in which
 * copied ids stand as placeholders, and pasting turns these into new ids. New objects are
 * appended, so the tests find them by index behind the loaded ones or by their offset from the
 * source. The clipboard is shared by the tests and is therefore reset before each of them.
 */
#include "bw_button_holder.h"
#include "bw_graphics_text_item.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_text_edit.h"
#include "bw_time_scale.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// Pads the number to twelve decimal digits, so uid(7) ends in 000000000007. Decimal digits are
// also hex digits, which is why these ids pass well_formed().
QString uid(int n)
{
    return QString("bw_object-00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'));
}

// The text is the third of the parts separated by <bws>; question_entry() reads it back from that
// place.
QString text_extra(QString text)
{
    return "<bwml>0<bws>0<bws>" + text + "</bwml>";
}

// A clipboard that does not decrypt gives an empty string, so a test that looks for a placeholder
// in the result fails rather than reading cipher text.
QString clipboard_plain()
{
    bw_encrypt cipher;
    cipher.initialize();
    bool ok = false;
    const QString plain = cipher.decrypt_text(QGuiApplication::clipboard()->text().toUtf8(), &ok);
    return ok ? plain : QString();
}

// Enciphers a handmade copy, so that a test can offer paste_object() entries that copy_object()
// would not produce.
void set_clipboard_plain(QString plain)
{
    bw_encrypt cipher;
    cipher.initialize();
    QGuiApplication::clipboard()->setText(cipher.encrypt_text(plain));
}

// The ids come in screen order, not in the order of selecting, so they can be compared with a list
// directly.
QStringList selected_ids(bw_screen* screen)
{
    QStringList ids;
    for (bw_object* object : screen->objects)
        if (object->selected)
            ids.append(object->id);
    return ids;
}

bw_object* object_of(bw_screen* screen, QString id)
{
    for (bw_object* object : screen->objects)
        if (object->id == id)
            return object;
    return nullptr;
}

// Read from the stored data rather than from the graphics item, so it shows what would be saved.
QPoint place(const bw_object* object)
{
    return QPoint(int(object->data.get_tag_int("position.left")), int(object->data.get_tag_int("position.top")));
}

// The pasted object standing 10 right and 10 down of the source.
bw_object* copy_of(bw_screen* screen, const bw_object* source)
{
    // Pasting leaves the new objects selected, which tells a copy from an older object at the same
    // place. For a source at 300,10 the match stands at 310,20. The first match wins, so two
    // copied sources must not themselves lie 10 right and 10 down of each other.
    for (bw_object* object : screen->objects)
        if (object->selected && object != source && place(object) == place(source) + QPoint(10, 10))
            return object;
    return nullptr;
}

bool well_formed(QString id)
{
    // Anchored at both ends and limited to lower case hex, so a leftover placeholder or a short id
    // such as bw_object-x does not match.
    static const QRegularExpression form(
        "^bw_object-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return form.match(id).hasMatch();
}

// Lays shapes of 15 by 15 on a grid with a step of 20 and 40 to a row, so none overlap: number 41
// stands at left 20, top 20.
QString shapes_record(int count)
{
    QList<QPair<QString, QString>> objects;
    for (int i = 0; i < count; ++i)
        objects.append({uid(i), editor::object_data(2, (i % 40) * 20, (i / 40) * 20, 15, 15)});
    return editor::screen_record("S1", objects);
}
}

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself but fills the table for the test of the same name, which then runs once per
// row. The slot initTestCase() runs once at the start, and init() before each test and each row.
class tst_screen_clipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void nothing_selected();
    void links_follow_the_copy_data();
    void links_follow_the_copy();
    void paste_offset_and_second_paste();
    void cut_then_paste_lands_in_place();
    void cut_without_the_cipher_keeps_the_objects();
    void duplicate();
    void pasted_answer_objects_build_panels_when_picked_data();
    void pasted_answer_objects_build_panels_when_picked();
    void single_duplicate_or_paste_raised_data();
    void single_duplicate_or_paste_raised();
    void order_shape_text_picture();
    void foreign_clipboard_texts_data();
    void foreign_clipboard_texts();
    void in_place_editor_takes_the_clipboard();
    void many_objects_round_trip();
    void paste_stops_at_the_object_limit();
    void entries_without_proper_ids();
    void question_entry_data();
    void question_entry();
    void question_entry_to_one_object();
    void paste_targets_short_texts_data();
    void paste_targets_short_texts();
    void paste_targets_order();
};

void tst_screen_clipboard::initTestCase()
{
    // Set before any screen is made, so that the waits of the screens under test already run on
    // the scaled clock.
    bw_time_scale::set_factor(0.01);
    bw_encrypt cipher;
    cipher.initialize();
    // A failure here makes Qt Test skip the remaining tests, which would otherwise fail one by one
    // for want of the cipher.
    QVERIFY2(!cipher.not_initialized, "the installed cipher table must be beside the test");
}

void tst_screen_clipboard::init()
{
    // A known text that no copy produces: a test that still finds it knows that the clipboard was
    // not written.
    QGuiApplication::clipboard()->setText("before");
}

void tst_screen_clipboard::nothing_selected()
{
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(2));
    ed.show(screen);
    screen->select_objects({});
    // The spy starts after the setup, so only changes queued by the two copy calls are counted.
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    screen->copy_object(false);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    // A cut with nothing selected must be as idle as a copy: no clipboard text, no removed object
    // and no queued change.
    screen->copy_object(true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QCOMPARE(screen->objects.size(), 2);
    QCOMPARE(queued.count(), 0);
}

// The rows pair links whose target is copied along with links whose target stays behind. The first
// kind must move to the new target, the second must go on naming the old one.
void tst_screen_clipboard::links_follow_the_copy_data()
{
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QString>("linker");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("targets");

    // 1 text, 2 feedback linked to it, 3 and 4 shapes, 5 drag onto both shapes.
    QTest::newRow("feedback with its text") << QStringList{uid(1), uid(2)} << uid(2) << "text_link"
                                            << QStringList{uid(1)};
    QTest::newRow("feedback alone") << QStringList{uid(2)} << uid(2) << "text_link" << QStringList{uid(1)};
    QTest::newRow("drag with its shapes") << QStringList{uid(3), uid(4), uid(5)} << uid(5) << "marks_array"
                                          << QStringList{uid(3), uid(4)};
    // Shape 4 is left out of the copy, so the pasted drag must name the new copy of shape 3 but
    // still the old shape 4.
    QTest::newRow("drag without one shape") << QStringList{uid(3), uid(5)} << uid(5) << "marks_array"
                                            << QStringList{uid(3), uid(4)};
}

void tst_screen_clipboard::links_follow_the_copy()
{
    QFETCH(QStringList, copied);
    QFETCH(QString, linker);
    QFETCH(QString, key);
    QFETCH(QStringList, targets);

    editor ed;
    // The two shapes get different marks, 100 and 50, so that a mark still tells which shape it
    // was meant for once the ids have changed.
    const QString marks = "<sid>" + uid(3) + "</sid><mk>100</mk><tg>2</tg><b6w><sid>" + uid(4)
                          + "</sid><mk>50</mk><tg>2</tg>";
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(1, 10, 10, 200, 40, text_extra("Linked text"))},
               {uid(2), editor::object_data(10, 300, 10, 40, 40, "<text_link>" + uid(1) + "</text_link>")},
               {uid(3), editor::object_data(2, 10, 200, 80, 80, "<name>left</name>")},
               {uid(4), editor::object_data(2, 200, 200, 80, 80, "<name>right</name>")},
               {uid(5), editor::object_data(9, 400, 200, 100, 40, text_extra("Drag") + "<marks_array>" + marks
                                                                       + "</marks_array>")}}));
    ed.show(screen);
    screen->select_objects(copied);
    screen->copy_object(false);
    const QString plain = clipboard_plain();
    for (const QString& id : copied)
        QVERIFY2(!plain.contains(id), "copied ids become placeholders");
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 5 + copied.size());
    QCOMPARE(selected_ids(screen).size(), copied.size());

    // The new linker has an unknown id, so it is found by its place: the feedback at 300,10 gives
    // a copy at 310,20.
    bw_object* new_linker = copy_of(screen, object_of(screen, linker));
    QVERIFY(new_linker);
    const QString value = new_linker->data.get_tag(key);
    // A drag lists every shape of the screen; its marks say which it targets.
    auto links_to = [&](QString id, QString source) {
        // A feedback holds a single id, so the whole value must equal it. For a drag the id is
        // looked for together with the mark that belonged to the source shape, since the bare id
        // of a shape may be listed without being a target.
        if (key == "text_link")
            return value == id;
        const QString mark = source == uid(3) ? "100" : "50";
        return value.contains("<sid>" + id + "</sid><mk>" + mark + "</mk>");
    };
    for (const QString& target : targets)
    {
        if (copied.contains(target))
        {
            bw_object* new_target = copy_of(screen, object_of(screen, target));
            QVERIFY(new_target);
            QVERIFY2(links_to(new_target->id, target), qPrintable(value));
            // Finding the new link is not enough: the old id must also have lost its mark, or the
            // copy would target both the old shape and the new one.
            QVERIFY2(!links_to(target, target), qPrintable(value));
        }
        else
            QVERIFY2(links_to(target, target), qPrintable(value));
    }
    for (const QString& id : selected_ids(screen))
    {
        QVERIFY(well_formed(id));
        // An empty saved_data marks an object that was not there when the screen was loaded;
        // paste_offset_and_second_paste() shows that discarding removes such objects.
        QVERIFY(object_of(screen, id)->saved_data.is_empty());
    }
}

void tst_screen_clipboard::paste_offset_and_second_paste()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(2, 100, 50, 40, 40)}, {uid(2), editor::object_data(2, 300, 50, 40, 40)}}));
    ed.show(screen);
    screen->select_objects({uid(1)});
    screen->copy_object(false);
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 3);
    // The source at 100,50 still occupies its place, so the copy goes 10 right and 10 down to
    // 110,60. Index 2 is the first place behind the two loaded shapes.
    QCOMPARE(place(screen->objects[2]), QPoint(110, 60));
    QCOMPARE(selected_ids(screen), QStringList{screen->objects[2]->id});
    // The clipboard's place is compared, and the source still stands there.
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 4);
    // The second paste lands at 110,60 again and not at 120,70, because the offset is worked out
    // from the copied place and does not grow with the number of pastes.
    QCOMPARE(place(screen->objects[3]), QPoint(110, 60));
    QVERIFY(screen->objects[3]->id != screen->objects[2]->id);
    QCOMPARE(selected_ids(screen), QStringList{screen->objects[3]->id});
    // Pasting must also leave an entry for the screen that names its object list, otherwise the
    // new objects would not count as a change.
    QVERIFY(ed.entry_for("S1"));
    QVERIFY(ed.entry_for("S1")->tags().contains("object_list"));
    // Pasted objects count as made since loading: discarding removes them.
    screen->discard_changes();
    QCOMPARE(screen->objects.size(), 2);
}

void tst_screen_clipboard::cut_then_paste_lands_in_place()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {{uid(1), editor::object_data(2, 100, 50, 40, 40)}}));
    ed.show(screen);
    screen->select_objects({uid(1)});
    screen->copy_object(true);
    QCOMPARE(screen->objects.size(), 0);
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 1);
    // The cut has freed the place, so the object returns to exactly 100,50 without the offset.
    QCOMPARE(place(screen->objects[0]), QPoint(100, 50));
    // Even though the old id is free again after the cut, the pasted object gets a new one, as the
    // clipboard held only a placeholder.
    QVERIFY(screen->objects[0]->id != uid(1));
}

void tst_screen_clipboard::cut_without_the_cipher_keeps_the_objects()
{
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(2));
    ed.show(screen);
    screen->select_all();
    QTemporaryDir empty;
    // Points the program folder at an empty directory, where the cipher table cannot be found, so
    // the cut has nothing it could put on the clipboard.
    bw_tag_record::set_program_folder(empty.path());
    screen->copy_object(true);
    // Set back before the checks: a failing QCOMPARE leaves the function at once, and the later
    // tests would then run without the cipher.
    bw_tag_record::set_program_folder(QString());
    // A cut may delete only after the copy has reached the clipboard; deleting first would lose
    // both objects here.
    QCOMPARE(screen->objects.size(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
}

void tst_screen_clipboard::duplicate()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(2, 100, 50, 40, 40)},
               {uid(2), editor::object_data(1, 200, 80, 100, 40, text_extra("Some text"))}}));
    ed.show(screen);
    screen->select_objects({uid(1), uid(2)});
    screen->duplicate_object();
    // Taken after duplicating, to show below that a paste reads the clipboard without rewriting
    // it.
    const QString held = QGuiApplication::clipboard()->text();
    QCOMPARE(screen->objects.size(), 4);
    QCOMPARE(selected_ids(screen).size(), 2);
    QVERIFY(copy_of(screen, screen->objects[0]));
    QVERIFY(copy_of(screen, screen->objects[1]));
    // The copy stays on the clipboard and pastes again.
    QVERIFY(clipboard_plain().contains("__bw_ob_id_0__"));
    screen->paste_object();
    QCOMPARE(QGuiApplication::clipboard()->text(), held);
    // Two loaded, two duplicated and two pasted objects make six.
    QCOMPARE(screen->objects.size(), 6);
}

// An answer object's marks panel holds a hundred rows: each object of a paste
// used to build one on appearing, for the next to hide again. They are built
// when the object is picked alone; an object added on its own still shows it.
void tst_screen_clipboard::pasted_answer_objects_build_panels_when_picked_data()
{
    // The rows are the kinds that can hold a marks panel and are tested here; the number is the
    // otype of the object.
    QTest::addColumn<int>("kind");
    QTest::newRow("button") << 4;
    QTest::newRow("hotspot") << 5;
    QTest::newRow("menu") << 7;
    QTest::newRow("field") << 8;
    QTest::newRow("drag") << 9;
}

void tst_screen_clipboard::pasted_answer_objects_build_panels_when_picked()
{
    QFETCH(int, kind);
    editor ed;
    // Only the drag, kind 9, shows text of its own; the other kinds are made without extra data.
    const QString extra = kind == 9 ? text_extra("Drag") : QString();
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(kind, 100, 50, 120, 40, extra)},
               {uid(2), editor::object_data(kind, 100, 150, 120, 40, extra)},
               {uid(3), editor::object_data(2, 400, 50, 40, 40)}}));
    ed.show(screen);
    screen->select_objects({uid(1), uid(2), uid(3)});
    screen->duplicate_object();
    QCOMPARE(screen->objects.size(), 6);
    QStringList pasted;
    // The pasted objects stand at 3 to 5 behind the three loaded ones. The plain shape among them
    // is only checked for being selected, as the panel check applies to the kind of the row.
    for (int i = 3; i < 6; ++i)
    {
        bw_object* object = screen->objects[i];
        QVERIFY(object->selected);
        pasted.append(object->id);
        if (object->otype == kind)
            QVERIFY2(!object->edit_item()->marks_panel_holder, qPrintable(object->id));
    }
    QCOMPARE(selected_ids(screen).size(), 3);

    // Picked alone, a pasted object builds its panel.
    bw_object* first = screen->objects[3]->otype == kind ? screen->objects[3] : screen->objects[4];
    // A paste puts shapes first, so index 3 may hold the copy of the plain shape; then index 4
    // holds the first object of the wanted kind.
    QCOMPARE(first->otype, kind);
    // The batch selection is cleared first, because the panel is built for an object that is
    // picked alone.
    screen->select_objects({});
    first->edit_item()->set_selected(true, true);
    QVERIFY(first->edit_item()->marks_panel_holder);

    // A guarded pointer, which turns null if the object is deleted, so the check that follows also
    // covers an object that was made and dropped again.
    QPointer<bw_object> added =
        screen->add_object(editor::object_data(kind, 300, 300, 120, 40, extra), uid(9), true);
    QVERIFY(added);
    QVERIFY(added->edit_item()->marks_panel_holder);
}

// An object duplicated or pasted on its own appears raised above the others
// with its panel, as one made from the create menu does; a batch does not.
void tst_screen_clipboard::single_duplicate_or_paste_raised_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("paste");
    QTest::newRow("menu duplicated") << 7 << false;
    QTest::newRow("menu pasted") << 7 << true;
    QTest::newRow("button duplicated") << 4 << false;
    QTest::newRow("text duplicated") << 1 << false;
    QTest::newRow("shape pasted") << 2 << true;
}

void tst_screen_clipboard::single_duplicate_or_paste_raised()
{
    QFETCH(int, kind);
    QFETCH(bool, paste);
    editor ed;
    const QString extra = kind == 1 ? text_extra("Text") : QString();
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(kind, 100, 50, 120, 40, extra)},
               {uid(2), editor::object_data(2, 300, 50, 40, 40)},
               {uid(3), editor::object_data(1, 100, 200, 100, 40, text_extra("Below"))}}));
    ed.show(screen);
    screen->select_objects({uid(1)});
    if (paste)
    {
        screen->copy_object(false);
        // Clears the selection, so that the selected object found afterwards was selected by the
        // paste and is not a leftover from copying.
        screen->select_objects({});
        screen->paste_object();
    }
    else
        screen->duplicate_object();
    QCOMPARE(screen->objects.size(), 4);
    bw_object* made = screen->objects[3];
    QCOMPARE(made->otype, kind);
    QCOMPARE(selected_ids(screen), QStringList{made->id});
    // The height is compared with the three loaded objects one by one, so being level with the
    // highest of them is not enough.
    const qreal z = made->edit_item()->self->zValue();
    for (int i = 0; i < 3; ++i)
        QVERIFY2(z > screen->objects[i]->edit_item()->self->zValue(), qPrintable(QString::number(z)));
    // Of the kinds in the table only the button and the menu are checked for a panel; it must be
    // shown, not merely built.
    if (kind == 7 || kind == 4)
    {
        QVERIFY(made->edit_item()->marks_panel_holder);
        QVERIFY(made->edit_item()->marks_panel_holder->isVisible());
    }
}

void tst_screen_clipboard::order_shape_text_picture()
{
    editor ed;
    // The screen order is picture, text, shape, which is the reverse of the order expected on the
    // clipboard.
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(3, 10, 10, 40, 40)},
               {uid(2), editor::object_data(1, 100, 10, 100, 40, text_extra("Words"))},
               {uid(3), editor::object_data(2, 300, 10, 40, 40)}}));
    ed.show(screen);
    screen->select_all();
    screen->copy_object(false);
    const QStringList entries = clipboard_plain().split("<bw_ob_divider>");
    QCOMPARE(entries.size(), 3);
    QList<int> kinds;
    for (const QString& entry : entries)
        kinds.append(int(bw_tag_record(entry).get_tag_int("otype")));
    QCOMPARE(kinds, QList<int>({2, 1, 3}));
    // Placeholders count in screen order, whatever the order of the entries.
    QCOMPARE(bw_tag_record(entries[0]).get_tag("new_object_id"), QString("__bw_ob_id_2__"));
    QCOMPARE(bw_tag_record(entries[2]).get_tag("new_object_id"), QString("__bw_ob_id_0__"));

    screen->paste_object();
    QCOMPARE(screen->objects.size(), 6);
    // Pasting keeps the order of the entries, so shapes come to lie at the front of the new
    // objects and pictures at the end.
    QCOMPARE(screen->objects[3]->otype, 2);
    QCOMPARE(screen->objects[4]->otype, 1);
    QCOMPARE(screen->objects[5]->otype, 3);
}

void tst_screen_clipboard::foreign_clipboard_texts_data()
{
    // The first row is a well formed object that merely lacks the cipher: being readable is not
    // enough for a paste. The third can be decoded from base64, but the result does not decipher.
    QTest::addColumn<QString>("held");
    const QString object_text = "<otype>2</otype><position><left>5</left><top>5</top><width>20</width>"
                                "<height>20</height></position><new_object_id>__bw_ob_id_0__</new_object_id>";
    QTest::newRow("object text in plain form") << object_text;
    QTest::newRow("ordinary text") << "just some words";
    QTest::newRow("base64 that is no cipher text") << QString(QByteArray("<otype>2</otype>").toBase64());
    QTest::newRow("empty") << "";
}

void tst_screen_clipboard::foreign_clipboard_texts()
{
    QFETCH(QString, held);
    editor ed;
    bw_screen* screen = ed.make_screen(shapes_record(1));
    ed.show(screen);
    QGuiApplication::clipboard()->setText(held);
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 1);
    // A refused text must not even queue a change, or the screen would count as edited.
    QCOMPARE(queued.count(), 0);
}

void tst_screen_clipboard::in_place_editor_takes_the_clipboard()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(1, 10, 10, 200, 60, text_extra("Old words"))},
               {uid(2), editor::object_data(2, 300, 10, 40, 40)}}));
    ed.show(screen);
    bw_object* text = screen->objects[0];
    QVERIFY(text->edit_text_item);
    // The shape is selected before the editor opens, so that a copy that went by the selected
    // objects would be noticed.
    screen->select_objects({uid(2)});
    text->edit_text_item->start_editing();
    QVERIFY(text->edit_text_item->editor);
    QTextEdit* in_place = text->edit_text_item->editor;

    // Copy takes the editor's selection, not the selected shape.
    screen->copy_object(false);
    // The test makes no selection in the editor, so this also relies on start_editing() leaving
    // the whole text selected.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Old words"));

    // Ordinary text is pasted into the editor only.
    QGuiApplication::clipboard()->setText("New words");
    // With the whole text selected the paste replaces it; otherwise the old words would stay
    // beside the new ones.
    in_place->selectAll();
    screen->paste_object();
    QCOMPARE(in_place->toPlainText(), QString("New words"));
    QCOMPARE(screen->objects.size(), 2);

    // An object copy, plain or enciphered, inserts nothing.
    for (bool enciphered : {false, true})
    {
        const QString copy = "<otype>2</otype><new_object_id>__bw_ob_id_0__</new_object_id>";
        if (enciphered)
            set_clipboard_plain(copy);
        else
            QGuiApplication::clipboard()->setText(copy);
        // Selecting the text first makes any insertion visible, since it would replace the words
        // compared below.
        in_place->selectAll();
        screen->paste_object();
        QCOMPARE(in_place->toPlainText(), QString("New words"));
        QCOMPARE(screen->objects.size(), 2);
    }

    // Cut with the editor open cuts its selection and deletes no object.
    in_place->selectAll();
    screen->copy_object(true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("New words"));
    QCOMPARE(in_place->toPlainText(), QString());
    QCOMPARE(screen->objects.size(), 2);
}

void tst_screen_clipboard::many_objects_round_trip()
{
    editor ed;
    // With 201 objects the placeholder numbers run from 0 to 200, so they have one, two and three
    // digits. Replacing number 1 must not damage 10 or 100.
    bw_screen* screen = ed.make_screen(shapes_record(201));
    ed.show(screen);
    screen->select_all();
    screen->copy_object(false);
    QVERIFY(clipboard_plain().contains("__bw_ob_id_200__"));
    screen->paste_object();
    QCOMPARE(screen->objects.size(), 402);
    QSet<QString> ids;
    for (bw_object* object : screen->objects)
    {
        QVERIFY2(well_formed(object->id), qPrintable(object->id));
        ids.insert(object->id);
        // Searches the whole data and not just the id, because a placeholder can also stand inside
        // a link to another object.
        QVERIFY(!object->data.data.contains("__bw_ob_id_"));
    }
    // A set drops duplicates, so 402 entries prove that no id was given twice among the old and
    // new objects.
    QCOMPARE(ids.size(), 402);
    QCOMPARE(selected_ids(screen).size(), 201);
}

void tst_screen_clipboard::paste_stops_at_the_object_limit()
{
    editor ed;
    // Pasting 300 onto 300 would give 600. The test has a meaning only while object_limit lies
    // between these numbers.
    bw_screen* screen = ed.make_screen(shapes_record(300));
    ed.show(screen);
    screen->select_all();
    screen->copy_object(false);
    screen->paste_object();
    QCOMPARE(screen->objects.size(), bw_screen::object_limit);
    QCOMPARE(ed.messages.size(), 1);
    // The paste fills the screen up to the limit and drops the rest with one message, not one per
    // dropped object.
    QCOMPARE(selected_ids(screen).size(), bw_screen::object_limit - 300);
}

void tst_screen_clipboard::entries_without_proper_ids()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", {{uid(1), editor::object_data(2, 500, 500, 20, 20)}}));
    ed.show(screen);
    const QString shape = editor::object_data(2, 10, 10, 20, 20);
    // The ids are in turn absent, malformed, empty, already on the screen, a placeholder with
    // leading zeros, proper and unused, and finally the same proper one a second time. The entry
    // before the last has no otype at all.
    const QStringList entries = {shape, shape + "<new_object_id>bw_object-x</new_object_id>",
                                 shape + "<new_object_id></new_object_id>",
                                 shape + "<new_object_id>" + uid(1) + "</new_object_id>",
                                 shape + "<new_object_id>__bw_ob_id_007__</new_object_id>",
                                 shape + "<new_object_id>" + uid(9) + "</new_object_id>",
                                 "no kind here", shape + "<new_object_id>" + uid(9) + "</new_object_id>"};
    set_clipboard_plain(entries.join("<bw_ob_divider>"));
    screen->paste_object();
    // Of the eight entries the one without a kind is skipped; the other seven join the one loaded
    // shape.
    QCOMPARE(screen->objects.size(), 8);
    QSet<QString> ids;
    for (bw_object* object : screen->objects)
    {
        QVERIFY2(well_formed(object->id), qPrintable(object->id));
        ids.insert(object->id);
    }
    QCOMPARE(ids.size(), 8);
    // A proper id not yet on the screen is kept, once.
    QVERIFY(ids.contains(uid(9)));
}

void tst_screen_clipboard::question_entry_data()
{
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // The first line goes to the stem and the following ones to the answers. The empty line is not
    // counted, and a label such as "a)" is cut while the space behind it stays, which gives " 3".
    QTest::newRow("stem and two answers")
        << QStringList{"Question Stem", "Answer 1", "Answer 2"} << "What is 2+2?\na) 3\n\nb. 4"
        << QStringList{"What is 2+2?", " 3", " 4"};
    // Shows that runs of blanks and tabs shrink to one space and the ends are trimmed. Answer 0
    // stands for the question line itself.
    QTest::newRow("answer 0 takes the question line")
        << QStringList{"Question Stem", "Answer 0"} << "  What   is\t2+2?  \nx" << QStringList{"What is 2+2?", "What is 2+2?"};
    QTest::newRow("answer 10 first takes line 1") << QStringList{"Answer 10", "Answer 1"} << "Q\nA) one\nB) two"
                                                  << QStringList{" one", "Answer 1"};
    // A label counts only near the start of a line: here the dot has four characters before it and
    // the bracket five, so both lines are kept whole.
    QTest::newRow("labels too far in stay") << QStringList{"Answer 1", "Answer 2"} << "Q\nabcd. e\nabcde) f"
                                            << QStringList{"abcd. e", "abcde) f"};
    // Without a single filled line nothing is replaced, and the holder keeps its words rather than
    // becoming empty.
    QTest::newRow("no lines") << QStringList{"Question Stem"} << "\n\n" << QStringList{"Question Stem"};
    QTest::newRow("no marks") << QStringList{"Plain"} << "Q\nA" << QStringList{"Plain"};
}

void tst_screen_clipboard::question_entry()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QList<QPair<QString, QString>> objects;
    for (int i = 0; i < holders.size(); ++i)
        objects.append({uid(i), editor::object_data(1, 10, 10 + 60 * i, 200, 40, text_extra(holders[i]))});
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects));
    ed.show(screen);
    // The name magic_entry stands for no object but for all holders of the screen; paste_targets()
    // offers it as its last entry.
    screen->enter_question_text("magic_entry", text);
    QStringList got;
    // Takes everything from the third part on, so an added paragraph would show up in the
    // comparison too.
    for (bw_object* object : screen->objects)
        got.append(object->data.get_tag("bwml").section("<bws>", 2));
    QCOMPARE(got, expected);
}

void tst_screen_clipboard::question_entry_to_one_object()
{
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(7, 10, 10, 200, 30)}, {uid(2), editor::object_data(1, 10, 100, 200, 40, text_extra("x"))}}));
    ed.show(screen);
    screen->enter_question_text(uid(1), "red\n\ngreen\n");
    // Each filled line becomes an answer with mark 0, and the blank line is skipped. Only the
    // first two answers are compared; what the menu holds behind them is left open.
    QCOMPARE(screen->objects[0]->data.get_tag("marks_array").section("<b6w>", 0, 1), QString("red<q3m>0<b6w>green<q3m>0"));
    // No object has this id, so the call must change nothing; the text object still holds its x.
    screen->enter_question_text(uid(7), "nothing");
    QCOMPARE(screen->objects[1]->data.get_tag("bwml"), QString("0<bws>0<bws>x"));
}

void tst_screen_clipboard::paste_targets_short_texts_data()
{
    QTest::addColumn<QString>("bwml");
    QTest::addColumn<QString>("shown");
    // 26 letters and 4 digits, exactly the greatest length that is shown whole.
    const QString thirty = "abcdefghijklmnopqrstuvwxyz0123";
    QTest::newRow("30 characters whole") << "0<bws>0<bws>" + thirty << thirty;
    // One character more is cut to 27 plus three dots, so the shown text is again 30 long.
    QTest::newRow("31 characters cut") << "0<bws>0<bws>" + thirty + "4" << thirty.left(27) + "...";
    QTest::newRow("marks removed before counting") << "0<bws>0<bws><bwf>" + thirty + "<bwb>" << thirty;
    QTest::newRow("two parts only") << "0<bws>0" << "";
    // The label comes from the third part alone, which is "ab<bwb>1"; with the mark removed this
    // leaves "ab1". The 1 belongs to the start of the second paragraph, and "cd" in the fifth part
    // is not reached.
    QTest::newRow("second paragraph joins") << "0<bws>0<bws>ab<bwb>1<bws>0<bws>cd" << "ab1";
}

void tst_screen_clipboard::paste_targets_short_texts()
{
    QFETCH(QString, bwml);
    QFETCH(QString, shown);
    editor ed;
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(1, 10, 10, 300, 40, "<bwml>" + bwml + "</bwml>")},
               {uid(2), editor::object_data(9, 10, 100, 300, 40, "<bwml>" + bwml + "</bwml>")}}));
    const QString text_label = screen->settings.get_tag("ob_graphic_text.paste_into");
    const QString drag_label = screen->settings.get_tag("ob_graphic_drag.paste_into");
    // A missing setting would leave both labels empty, and the comparison below would then say
    // little.
    QVERIFY(!text_label.isEmpty() && !drag_label.isEmpty());
    // Only the first two entries are compared, as the list ends with the entry for the whole
    // screen.
    QCOMPARE(screen->paste_targets().mid(0, 2),
             QStringList({text_label + ": " + shown + "<bwsp>" + uid(1), drag_label + ": " + shown + "<bwsp>" + uid(2)}));
}

void tst_screen_clipboard::paste_targets_order()
{
    editor ed;
    // The objects stand in mixed order on purpose, so the list cannot come out right by following
    // the screen. The first shape has a name of blanks only.
    bw_screen* screen = ed.make_screen(editor::screen_record(
        "S1", {{uid(1), editor::object_data(2, 0, 0, 20, 20, "<name>  </name>")},
               {uid(2), editor::object_data(7, 0, 30)},
               {uid(3), editor::object_data(8, 0, 100)},
               {uid(4), editor::object_data(9, 0, 200, 100, 40, text_extra("Drag me"))},
               {uid(5), editor::object_data(1, 0, 300, 100, 40, text_extra("Text"))},
               {uid(6), editor::object_data(2, 200, 0, 20, 20, "<name> Circle </name>")},
               {uid(7), editor::object_data(7, 200, 30)},
               {uid(8), editor::object_data(3, 300, 30)}}));
    auto t = [&](QString key) { return screen->settings.get_tag(key); };
    // Grouped as texts, drags, fields, menus and shapes, in screen order within a group. Fields
    // and menus are numbered from 1 within their kind. The blank name counts as none, so that
    // shape gets a number, while " Circle " is trimmed and used. The picture is no target.
    QCOMPARE(screen->paste_targets(),
             QStringList({t("ob_graphic_text.paste_into") + ": Text<bwsp>" + uid(5),
                          t("ob_graphic_drag.paste_into") + ": Drag me<bwsp>" + uid(4),
                          t("ob_graphic_field.paste_into") + " 1<bwsp>" + uid(3),
                          t("ob_graphic_menu.paste_into") + " 1<bwsp>" + uid(2),
                          t("ob_graphic_menu.paste_into") + " 2<bwsp>" + uid(7),
                          t("ob_graphic_shape.paste_into") + " 1<bwsp>" + uid(1), "Circle<bwsp>" + uid(6),
                          t("magic_paste") + "<bwsp>magic_entry"}));
}

// Supplies main() with an application object, which clipboard and widgets need. The moc file must
// be included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_screen_clipboard)
#include "tst_screen_clipboard.moc"
