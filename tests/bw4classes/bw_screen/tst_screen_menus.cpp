#include "bw_ask_user.h"
#include "bw_item_common.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QAction>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// The numbers match the places in all_kinds(): uid(n) belongs to the object at index n - 1.
QString uid(int n)
{
    return QString("bw_object-00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0'));
}

// The leading 0 is the paragraph style, which paragraph_style_of() reads back.
QString text_extra(QString text)
{
    return "<bwml>0<bws>0<bws>" + text + "</bwml>";
}

// Reads every menu it is asked to run and picks the entry whose data (or,
// for entries without data, whose label) is wanted; nothing when none is.
class menu_reader : public bw_ask_user
{
public:
    // Compared with both the data and the label of an entry. Empty means that nothing is picked,
    // as with a menu closed by the user.
    QString wanted;
    QStringList entries;
    QPoint shown_at;
    // Counts the calls, so a test can tell an empty menu that was run from a menu that was not run
    // at all.
    int runs = 0;

    // Writes an entry as its label, then " | " and its data if it has any, then its check state:
    // "Body | ps0" or, with the label for locking in front, " | lock [ ]". Separators become "-".
    // The state is noted before the chosen entry is triggered, so the list shows the menu as it
    // was opened.
    QAction* menu_at(QMenu* menu, QPoint point) override
    {
        ++runs;
        shown_at = point;
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
        {
            if (action->isSeparator())
            {
                entries.append("-");
                continue;
            }
            QString entry = action->text();
            if (!action->data().toString().isEmpty())
                entry += " | " + action->data().toString();
            if (action->isCheckable())
                entry += action->isChecked() ? " [x]" : " [ ]";
            entries.append(entry);
            // The loop goes on after a match, so the list is complete whatever is picked; with
            // several matches the last one counts.
            if (!wanted.isEmpty() && (action->data().toString() == wanted || action->text() == wanted))
                chosen = action;
        }
        // As the menu does: the chosen entry triggers (and a checkable one toggles).
        if (chosen)
            chosen->trigger();
        return chosen;
    }
};

// Turns a row's "key" words into the screen's texts: "ob_graphic_menu.name 2" -> "Menu 2".
QStringList texts_of(bw_screen* screen, QStringList rows)
{
    // Only words that start with "ob_" and contain a dot are looked up, so "Bullet list | ps2"
    // passes unchanged. A key without a text stays as it is and then shows up in the failed
    // comparison.
    QStringList out;
    for (const QString& row : rows)
    {
        QStringList words = row.split(' ');
        for (QString& word : words)
            if (word.startsWith("ob_") && word.contains('.'))
            {
                const QString text = screen->settings.get_tag(word);
                if (!text.isEmpty())
                    word = text;
            }
        out.append(words.join(' '));
    }
    return out;
}

// The style is the first part of the bwml value: "1<bws>0<bws>Text" gives 1.
int paragraph_style_of(bw_object* object)
{
    return object->data.get_tag("bwml").section("<bws>", 0, 0).toInt();
}
}

// Qt Test calls the slots in this order. The reader is installed once, before the first test, and
// taken out after the last.
class tst_screen_menus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void entries_per_kind_data();
    void entries_per_kind();
    void copy_answers_data();
    void copy_answers();
    void correct_answer_entries_data();
    void correct_answer_entries();
    void hide_and_lock_toggle_data();
    void hide_and_lock_toggle();
    void paragraph_style_reaches_the_selection();
    void add_missing_to_results_text();
    void sort_answers();
    void zoom_data();
    void zoom();

private:
    // A member and not a local variable, because bw_ask_user keeps using it from one test to the
    // next.
    menu_reader reader;
    // 1 text, 2 shape, 3 picture, 4 button, 5 hotspot, 6 true/false, menus 7
    // (number 1), 8 (2) and 9 (3), 10 field, drags 11 and 12, 13 feedback, 14
    // start button, 15 video, 16 audio, 17 hidden locked shape.
    QString all_kinds();
};

void tst_screen_menus::initTestCase()
{
    bw_time_scale::set_factor(0.01);
    bw_ask_user::install(&reader);
}

void tst_screen_menus::cleanupTestCase()
{
    // Taken out before the test object and its reader are destroyed, so no pointer to it is left
    // behind.
    bw_ask_user::install(nullptr);
}

// Clears what the last test or row wanted; otherwise a test that only reads a menu would pick an
// entry in it.
void tst_screen_menus::init()
{
    reader.wanted.clear();
    reader.entries.clear();
    reader.runs = 0;
}

// Menu 7 has answers while menus 8 and 9 have none, so copying can be seen. The answers of field
// 10 are out of order for the sorting test. Object 17 starts with both hidden and locked at 2, the
// stored value for on.
QString tst_screen_menus::all_kinds()
{
    const QString marks = "a<q3m>100<b6w>b<q3m>0";
    return editor::screen_record(
        "S1", {{uid(1), editor::object_data(1, 10, 10, 200, 40, text_extra("Text"))},
               {uid(2), editor::object_data(2, 10, 60, 40, 40)},
               {uid(3), editor::object_data(3, 60, 60, 40, 40)},
               {uid(4), editor::object_data(4, 110, 60, 40, 40)},
               {uid(5), editor::object_data(5, 160, 60, 40, 40)},
               {uid(6), editor::object_data(6, 210, 60, 60, 40)},
               {uid(7), editor::object_data(7, 10, 120, 120, 30, "<marks_array>" + marks + "</marks_array>")},
               {uid(8), editor::object_data(7, 140, 120, 120, 30)},
               {uid(9), editor::object_data(7, 270, 120, 120, 30)},
               {uid(10), editor::object_data(8, 10, 160, 120, 30, "<marks_array>z<q3m>5<b6w>y<q3m>0</marks_array>")},
               {uid(11), editor::object_data(9, 10, 200, 100, 30, text_extra("First drag"))},
               {uid(12), editor::object_data(9, 120, 200, 100, 30, text_extra("Second drag"))},
               {uid(13), editor::object_data(10, 400, 10, 40, 40)},
               {uid(14), editor::object_data(11, 400, 60, 40, 40)},
               {uid(15), editor::object_data(12, 400, 110, 80, 60)},
               {uid(16), editor::object_data(13, 400, 180, 40, 40)},
               {uid(17), editor::object_data(2, 500, 10, 40, 40, "<hidden>2</hidden><locked>2</locked>")}});
}

void tst_screen_menus::entries_per_kind_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<QStringList>("expected");

    const QString lock = "ob_graphic_text.lock | lock [ ]";
    const QString results = "ob_graphic_button.add_all_missing_to_results_text | add_to_results_text";
    // Shared by texts and drags. The names are those of the test style, and the data is "ps" with
    // the number of the style.
    const QStringList styles = {"Body | ps0", "Heading | ps1", "Bullet list | ps2", "Numbered list | ps3", "-"};
    QTest::newRow("text") << 1 << styles + QStringList{"ob_graphic_text.hide | hide [ ]", lock};
    QTest::newRow("shape") << 2 << QStringList{"ob_graphic_text.hide | hide [ ]", lock};
    QTest::newRow("hidden locked shape")
        << 17 << QStringList{"ob_graphic_text.hide | hide [x]", "ob_graphic_text.lock | lock [x]"};
    QTest::newRow("picture") << 3 << QStringList{lock};
    QTest::newRow("button") << 4
                            << QStringList{"ob_graphic_button.set_to_correct", "ob_graphic_button.set_to_incorrect",
                                           lock, "-", results};
    QTest::newRow("hotspot") << 5
                             << QStringList{"ob_graphic_button.set_to_correct", "ob_graphic_button.set_to_incorrect",
                                            lock, "-", results};
    QTest::newRow("true/false") << 6
                                << QStringList{"ob_graphic_true_false.set_true_to_correct",
                                               "ob_graphic_true_false.set_false_to_correct",
                                               "ob_graphic_true_false.set_neither_to_correct", lock, "-", results};
    // Object 8 is the second menu, so it offers menus 1 and 3 but not itself.
    QTest::newRow("menu 2") << 8
                            << QStringList{"ob_graphic_menu.copy_answers_to ob_graphic_menu.name 1 | copy_to 1",
                                           "ob_graphic_menu.copy_answers_to ob_graphic_menu.name 3 | copy_to 3",
                                           "ob_graphic_menu.copy_answers_to_all | copy_all",
                                           "ob_graphic_menu.sort_answers | sort_answers", "-", lock, "-", results};
    // With no second field on the screen there is nobody to copy to, and the copy entries are
    // missing.
    QTest::newRow("only field") << 10
                                << QStringList{"ob_graphic_field.sort_answers | sort_answers", "-", lock, "-", results};
    // Drags are named by their text and not by a number. The 11 in the data is the index of object
    // 12, unlike the running number used for menus.
    QTest::newRow("drag") << 11
                          << QStringList{"ob_graphic_drag.copy_answers_to ob_graphic_drag.name Second drag | copy_to 11",
                                         "ob_graphic_drag.copy_answers_to_all | copy_all", "-"}
                                 + styles + QStringList{lock, "-", results};
    // From here on the expected list is empty, but the menu is still run once, as the test counts.
    QTest::newRow("feedback") << 13 << QStringList();
    QTest::newRow("start button") << 14 << QStringList();
    QTest::newRow("video") << 15 << QStringList();
    QTest::newRow("audio") << 16 << QStringList();
}

void tst_screen_menus::entries_per_kind()
{
    QFETCH(int, object);
    QFETCH(QStringList, expected);
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    bw_object* ob = screen->objects[object - 1];
    // Confirms that index and id agree before the expectations of the row are applied.
    QVERIFY(ob->id == uid(object));
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    ob->emit_context_menu_call(QPoint(123, 45));
    QCOMPARE(reader.runs, 1);
    QCOMPARE(reader.shown_at, QPoint(123, 45));
    QCOMPARE(reader.entries, texts_of(screen, expected));
    // Opening a menu without picking anything must not queue a change.
    QCOMPARE(queued.count(), 0);
}

void tst_screen_menus::copy_answers_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<int>>("receivers");

    // For menus the number counts menus only: the third one is object 9.
    QTest::newRow("menu to number 3") << 7 << "copy_to 3" << QList<int>{9};
    QTest::newRow("menu to all") << 7 << "copy_all" << QList<int>{8, 9};
    // For drags the number is the index on the screen: 10 is object 11.
    QTest::newRow("drag to position 11") << 12 << "copy_to 10" << QList<int>{11};
}

void tst_screen_menus::copy_answers()
{
    QFETCH(int, object);
    QFETCH(QString, choice);
    QFETCH(QList<int>, receivers);
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    bw_object* ob = screen->objects[object - 1];
    // The drags are loaded without marks, so the source gets some here to have something to copy.
    if (ob->otype == bwob_drag)
        ob->set_marks_array("<sid>" + uid(2) + "</sid><mk>100</mk><tg>2</tg>");
    const QString value = ob->data.get_tag("marks_array");
    // An empty value would equal that of the untouched objects and make the comparison below
    // meaningless.
    QVERIFY(!value.isEmpty());
    reader.wanted = choice;
    ob->emit_context_menu_call(QPoint());
    for (int i = 0; i < screen->objects.size(); ++i)
    {
        bw_object* other = screen->objects[i];
        if (other == ob || other->otype != ob->otype)
            continue;
        const bool receives = receivers.contains(i + 1);
        // Compares in both directions: a receiver must have the value, and another object of the
        // same kind must not.
        QCOMPARE(other->data.get_tag("marks_array") == value, receives);
        // The frame may not exist yet on an object that was never highlighted, so null counts as
        // not visible.
        QGraphicsRectItem* frame = other->edit_item()->highlight_frame;
        QCOMPARE(frame && frame->isVisible(), receives);
    }
    // The red frames go 2 seconds later.
    const int first = receivers.first() - 1;
    QTRY_VERIFY_WITH_TIMEOUT(!screen->objects[first]->edit_item()->highlight_frame->isVisible(), 2000);
}

void tst_screen_menus::correct_answer_entries_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("values");

    QTest::newRow("button correct") << 4 << "ob_graphic_button.set_to_correct" << QStringList{"mark_if_selected"}
                                    << QList<int>{100};
    QTest::newRow("hotspot correct") << 5 << "ob_graphic_button.set_to_correct" << QStringList{"mark_if_selected"}
                                     << QList<int>{100};
    QTest::newRow("true/false true correct") << 6 << "ob_graphic_true_false.set_true_to_correct"
                                             << QStringList{"mark_if_true_selected"} << QList<int>{100};
    QTest::newRow("true/false false correct") << 6 << "ob_graphic_true_false.set_false_to_correct"
                                              << QStringList{"mark_if_false_selected"} << QList<int>{100};
}

void tst_screen_menus::correct_answer_entries()
{
    QFETCH(int, object);
    QFETCH(QString, entry);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, values);
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    bw_object* ob = screen->objects[object - 1];
    // These entries carry no data, so the reader has to find them by their label in the settings.
    reader.wanted = screen->settings.get_tag(entry);
    ob->emit_context_menu_call(QPoint());
    // The default of -1 separates a tag that is missing from one that holds 0.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(ob->data.get_tag_int(keys[i], -1), values[i]);
}

void tst_screen_menus::hide_and_lock_toggle_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("stored");

    // The stored values are 2 for on and 0 for off. Two rows start from the shape that is already
    // hidden and locked, so both directions are covered.
    QTest::newRow("hide a shown shape") << 2 << "hide" << "hidden" << 2;
    QTest::newRow("show a hidden shape") << 17 << "hide" << "hidden" << 0;
    QTest::newRow("lock a picture") << 3 << "lock" << "locked" << 2;
    QTest::newRow("unlock a locked shape") << 17 << "lock" << "locked" << 0;
}

void tst_screen_menus::hide_and_lock_toggle()
{
    QFETCH(int, object);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(int, stored);
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    bw_object* ob = screen->objects[object - 1];
    reader.wanted = choice;
    ob->emit_context_menu_call(QPoint());
    QCOMPARE(ob->data.get_tag_int(key, -1), stored);
    QVERIFY(ed.entry_for("S1"));
    // The change is logged under the id and the key, for example uid(2) followed by ".hidden".
    QVERIFY(ed.entry_for("S1")->tags().contains(ob->id + "." + key));
    // The next menu shows the new state.
    reader.wanted.clear();
    ob->emit_context_menu_call(QPoint());
    // After hiding, the entry must read " | hide [x]" behind its label; after showing, it ends in
    // "[ ]".
    QVERIFY(reader.entries.contains(
        texts_of(screen, {QString("ob_graphic_text.") + (choice == "hide" ? "hide" : "lock") + " | " + choice
                          + (stored == 2 ? " [x]" : " [ ]")})
            .first()));
}

void tst_screen_menus::paragraph_style_reaches_the_selection()
{
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    // Text 1 and drag 12 selected; the menu of the unselected drag 11.
    screen->select_objects({uid(1), uid(12), uid(2)});
    reader.wanted = "ps1";
    // Index 10 is drag 11, which is not selected: its menu only opens the choice, and the style
    // goes to the selected text and drag.
    screen->objects[10]->emit_context_menu_call(QPoint());
    QCOMPARE(paragraph_style_of(screen->objects[0]), 1);
    QCOMPARE(paragraph_style_of(screen->objects[11]), 1);
    // The object whose menu was used keeps style 0, because it is not part of the selection.
    QCOMPARE(paragraph_style_of(screen->objects[10]), 0);

    // With style 2 missing only styles 0 and 1 are offered.
    bw_tag_record style(ed.style_settings);
    style.remove_tag("ps2");
    ed.use_style(ed.style_folder, style.data);
    reader.wanted.clear();
    screen->objects[0]->emit_context_menu_call(QPoint());
    // Style 3 still exists, but the list ends at the first gap. The separator in third place
    // proves that it is not offered.
    QCOMPARE(reader.entries.mid(0, 3), QStringList({"Body | ps0", "Heading | ps1", "-"}));
}

void tst_screen_menus::add_missing_to_results_text()
{
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    // Puts menu 7 first and button 4 second, an order that differs from the screen and must
    // survive.
    screen->update_results_text(uid(7), 0);
    screen->update_results_text(uid(4), 1);
    QCOMPARE(screen->results_order, QStringList({uid(7), uid(4)}));
    QSignalSpy queued(screen, &bw_screen::add_change_to_queue);
    reader.wanted = "add_to_results_text";
    // The menu used is that of hotspot 5, yet the entry adds the missing answer objects of the
    // whole screen.
    screen->objects[4]->emit_context_menu_call(QPoint());
    // The two listed ones keep their places, and 5, 6 and 8 to 12 follow in screen order. Texts,
    // shapes, pictures, feedback, start button, video and audio are not added.
    const QStringList expected = {uid(7), uid(4), uid(5), uid(6), uid(8), uid(9), uid(10), uid(11), uid(12)};
    QCOMPARE(screen->results_order, expected);
    QCOMPARE(queued.count(), 1);
    // Of the signal's arguments, index 2 is the key and index 3 the new value, here the ids joined
    // by semicolons.
    QCOMPARE(queued[0].at(2).toString(), QString("results_text_list"));
    QCOMPARE(queued[0].at(3).toString(), expected.join(';'));
    QCOMPARE(screen->current_data.get_tag("results_text_list"), expected.join(';'));
    // All listed already: the change is still sent, unchanged.
    screen->objects[4]->emit_context_menu_call(QPoint());
    QCOMPARE(queued.count(), 2);
    QCOMPARE(queued[1].at(3).toString(), expected.join(';'));
}

void tst_screen_menus::sort_answers()
{
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    reader.wanted = "sort_answers";
    screen->objects[9]->emit_context_menu_call(QPoint());
    // The marks move with their answers: y with 0 comes before z with 5.
    QCOMPARE(screen->objects[9]->data.get_tag("marks_array"), QString("y<q3m>0<b6w>z<q3m>5"));
}

void tst_screen_menus::zoom_data()
{
    // The choice is the data of a menu entry; the numbers 1 to 4 are the scale types the editor
    // must be asked for.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<e_scale_type>>("zooms");
    QTest::newRow("zoom in") << "zoom_in" << QList<e_scale_type>{e_scale_type(1)};
    QTest::newRow("zoom out") << "zoom_out" << QList<e_scale_type>{e_scale_type(2)};
    QTest::newRow("normal") << "zoom_normal" << QList<e_scale_type>{e_scale_type(3)};
    QTest::newRow("fit") << "zoom_fit" << QList<e_scale_type>{e_scale_type(4)};
    // Closing the menu without a choice must not ask for any zoom, so the list stays empty.
    QTest::newRow("no choice") << "" << QList<e_scale_type>{};
}

void tst_screen_menus::zoom()
{
    QFETCH(QString, choice);
    QFETCH(QList<e_scale_type>, zooms);
    editor ed;
    bw_screen* screen = ed.make_screen(all_kinds());
    ed.show(screen);
    reader.wanted = choice;
    screen->background_menu(QPoint(5, 6));
    // The order in the menu differs from that of the scale numbers: the normal size, type 3,
    // stands second.
    QCOMPARE(reader.entries, texts_of(screen, {"ob_zoom.zoom_in | zoom_in", "ob_zoom.zoom_normal | zoom_normal",
                                               "ob_zoom.zoom_out | zoom_out", "ob_zoom.zoom_fit | zoom_fit"}));
    // The test editor collects the requested zooms, so a request sent twice would fail as well.
    QCOMPARE(ed.zooms, zooms);
}

// The moc file is included here because the Q_OBJECT class above has no header of its own.
QTEST_MAIN(tst_screen_menus)
#include "tst_screen_menus.moc"
