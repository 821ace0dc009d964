/*
 * Checks how a screen behaves in its preview: showing correct answers under a protective overlay,
 * limiting selections, stacking placed drags, and hiding or showing linked objects. The helpers
 * write object records as tagged text, and shown() turns them into a screen in a fresh editor.
 * Tests that need a run call set_run_mode(3) first, then act through the objects' own methods or
 * through mouse events. Results are read back from the scene items and from the answer fields of
 * the objects. Two tests take their rows from a _data slot.
 */
#include "bw_ask_user.h"
#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_hotspot_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_text_item.h"
#include "bw_protective_screen.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"
#include "scene_mouse.h"

#include <QComboBox>
#include <QGraphicsSceneMouseEvent>
#include <QStyleOptionComboBox>
#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// Answers the seam's warnings by remembering them.
class warnings_kept : public bw_ask_user
{
public:
    // One "title|message" entry for each warning, in the order they came, so the size is also the
    // number of warnings.
    QStringList seen;
    void warning(QWidget*, QString title, QString message) override { seen.append(title + "|" + message); }
};

// What selecting gains is the selected mark minus the not-selected mark: button(-50, 50) gains 100
// and button(100, 0) loses 100. Kind 4 makes a button and the tests pass 5 for a hotspot. The
// rectangle is the same for each one, so buttons on one screen overlap and the tests toggle them
// by method instead of clicking.
QString button(int not_selected, int selected, int kind = 4)
{
    return editor::object_data(kind, 20, 20, 60, 30,
                               QString("<mark_if_not_selected>%1</mark_if_not_selected>"
                                       "<mark_if_selected>%2</mark_if_selected>")
                                   .arg(not_selected)
                                   .arg(selected));
}

// Takes short ids and gives each target a mark of 100. Entries are separated by <b6w> with none at
// the end, so drag({"t1", "t2"}) has one separator. The item's home is (20, 300), which the drag
// test relies on when it checks the way back.
QString drag(QStringList targets)
{
    QStringList entries;
    for (const QString& target : targets)
        entries.append("<sid>bw_object-" + target + "</sid><mk>100</mk><tg>2</tg>");
    return editor::object_data(9, 20, 300, 100, 40,
                               "<bwml>0<bws>0<bws>drag</bwml><mark_if_not_selected>0</mark_if_not_selected><marks_array>"
                                   + entries.join("<b6w>") + "</marks_array>");
}

QString text(QString words, int top = 100)
{
    return editor::object_data(1, 300, top, 200, 40, "<bwml>0<bws>0<bws>" + words + "</bwml>");
}

// The extra text goes into the screen's own record, not into an object; the tests use it for
// max_selections. The screen must be used while the editor passed in is still alive.
bw_screen* shown(editor& ed, QList<QPair<QString, QString>> objects, QString extra = {})
{
    bw_screen* screen = ed.make_screen(editor::screen_record("S1", objects, extra));
    ed.show(screen);
    return screen;
}

// Objects are held by QPointer, so entries whose object is gone read as null and are skipped. Most
// callers use the result at once, so the id has to be in the record they made.
bw_object* object(bw_screen* screen, QString short_id)
{
    for (const QPointer<bw_object>& o : screen->objects)
        if (o && o->id == "bw_object-" + short_id)
            return o;
    return nullptr;
}

// QGraphicsScene::items() also lists invisible items, so an empty result means the overlay has
// left the scene and is not just hidden.
QList<QGraphicsItem*> overlays(QGraphicsScene& scene)
{
    QList<QGraphicsItem*> found;
    for (QGraphicsItem* item : scene.items())
        if (dynamic_cast<bw_protective_screen*>(item))
            found.append(item);
    return found;
}

// A hotspot shows its look by the opacity its style gives the look.
double look_opacity(bw_graphics_hotspot_item* item, QString look)
{
    bool ok = false;
    const double value = item->styles.value(item->style_index).get_tag(look).toDouble(&ok);
    // A tag that is not a number counts as fully opaque, 1.0, and a value under 0.05 is raised to
    // it, so "0" gives 0.05. The result is therefore never zero, a value qFuzzyCompare cannot
    // handle.
    return qMax(0.05, ok ? value : 1.0);
}

// Buttons and hotspots show the pressed state differently: a button by making its image 3 visible,
// a hotspot by its opacity. An object with neither preview item counts as not pressed.
bool pressed(bw_object* o)
{
    if (o->preview_button_item)
        return o->preview_button_item->image(3)->isVisible();
    bw_graphics_hotspot_item* item = o->preview_hotspot_item;
    if (!item)
        return false;
    // If both looks had the same opacity the comparison below could not tell them apart. QVERIFY
    // returns without a value, which a bool function does not allow, so it runs inside a lambda; a
    // failure is recorded and this function carries on.
    [&] { QVERIFY(!qFuzzyCompare(look_opacity(item, "down"), look_opacity(item, "normal"))); }();
    return qFuzzyCompare(item->opacity(), look_opacity(item, "down"));
}

// Sends the press straight to the scene, without a view, so the scene itself picks the item at
// that point. sendEvent is synchronous, so its effects can be checked on return. No release
// follows.
void press(QGraphicsScene& scene, QPointF at)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setButtonDownScenePos(Qt::LeftButton, at);
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    QApplication::sendEvent(&scene, &event);
}
}

// Each test makes its own editor, so screens and answers do not carry over. The time factor and
// the installed bw_ask_user are shared by the process, so a test that installs one has to take it
// out again.
class tst_screen_preview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bw_time_scale::set_factor(0.01); }
    void overlay_covers_the_preview();
    void correct_buttons_by_gain_data();
    void correct_buttons_by_gain();
    void state_0_shows_the_given_answers();
    void selection_limit_on_buttons();
    void selection_limit_on_drags();
    void placed_drag_is_drawn_above_every_object();
    void background_menu_entries_shown_whole_data();
    void background_menu_entries_shown_whole();
    void feedback_display();
    void audio_shown_by_feedback_is_spared();
    void picture_shown_by_picture_hides_on_click();
};

void tst_screen_preview::overlay_covers_the_preview()
{
    editor ed;
    bw_screen* screen = shown(ed, {{"bw_object-b", button(0, 100)}});
    screen->set_run_mode(3);
    screen->show_answers(2);
    // Asking for the same state twice must still leave a single overlay, which the size check
    // below confirms.
    screen->show_answers(2);
    const QList<QGraphicsItem*> found = overlays(ed.preview_scene);
    QCOMPARE(found.size(), 1);
    auto* cover = static_cast<bw_protective_screen*>(found.first());
    // The rectangle runs from -200 to 1000 across and from -200 to 600 down.
    QCOMPARE(cover->rect(), QRectF(-200, -200, 1200, 800));
    QCOMPARE(cover->rect().bottom(), 600.0);
    QCOMPARE(cover->zValue(), 260.0);
    QCOMPARE(cover->pen().style() == Qt::NoPen || cover->pen().brush().style() == Qt::NoBrush, true);
    // With neither outline nor fill the overlay cannot be seen, yet it has to catch the press sent
    // below.
    QCOMPARE(cover->brush().style(), Qt::NoBrush);

    // A press anywhere, over the button too, warns and answers nothing.
    warnings_kept user;
    // The object installed is a local, so it is taken out again before any check: a failing
    // QCOMPARE returns at once and would leave a pointer to a dead object behind.
    bw_ask_user::install(&user);
    bw_object* b = object(screen, "b");
    press(ed.preview_scene, b->preview_button_item->mapToScene(QPointF(5, 5)));
    bw_ask_user::install(nullptr);
    QCOMPARE(user.seen.size(), 1);
    QCOMPARE(user.seen.first(), screen->settings.get_tag("application_title") + "|"
                                    + screen->settings.get_tag("ob_results_text.cannot_touch_with_cheat"));
    // The comparison above would also hold if the message tag were empty on both sides; this makes
    // sure there is a text after the separator.
    QVERIFY(!user.seen.first().endsWith('|'));
    QCOMPARE(b->answer_index, 0);

    // Another state or a new run takes it away, and it is deleted later.
    screen->show_answers(0);
    QVERIFY(overlays(ed.preview_scene).isEmpty());
    QVERIFY(!screen->protective_screen);
    screen->show_answers(2);
    QCOMPARE(overlays(ed.preview_scene).size(), 1);
    screen->set_run_mode(3);
    QVERIFY(overlays(ed.preview_scene).isEmpty());
    // The removed overlay waits in remove_list and is deleted later, so the check keeps the event
    // loop running until the list is empty.
    QTRY_VERIFY(screen->remove_list.isEmpty());
}

void tst_screen_preview::correct_buttons_by_gain_data()
{
    // A limit of 0 means no limit. The string has one digit for each of the objects a to d, 1 for
    // pressed; e is checked separately.
    QTest::addColumn<int>("max_selections");
    QTest::addColumn<QString>("shown_pressed");
    // Gains 50, 100, 100 and 0; the last is a hotspot.
    QTest::newRow("limit 2: the two best, in screen order") << 2 << "0110";
    QTest::newRow("no limit: every positive gain") << 0 << "1110";
    QTest::newRow("limit 1: the first of the best") << 1 << "0100";
}

void tst_screen_preview::correct_buttons_by_gain()
{
    QFETCH(int, max_selections);
    QFETCH(QString, shown_pressed);
    editor ed;
    // The marks are chosen so that ranking by gain and ranking by selected mark differ. Object b
    // reaches just 50 but gains 100, while d reaches 100 and gains nothing. With a limit of 1, the
    // selected mark would pick c; the gain ties b with c, and b wins by coming first on the
    // screen.
    bw_screen* screen = shown(ed,
                              {{"bw_object-a", button(0, 50)},
                               {"bw_object-b", button(-50, 50)},
                               {"bw_object-c", button(0, 100)},
                               {"bw_object-d", button(100, 100, 5)},
                               {"bw_object-e", button(100, 0)}},
                              QString("<max_selections>%1</max_selections>").arg(max_selections));
    screen->set_run_mode(3);
    screen->show_answers(2);
    QString seen;
    for (QString id : {"a", "b", "c", "d"})
        seen += pressed(object(screen, id)) ? "1" : "0";
    QCOMPARE(seen, shown_pressed);
    // A button whose selected mark is below its not-selected mark never is.
    QVERIFY(!pressed(object(screen, "e")));
}

void tst_screen_preview::state_0_shows_the_given_answers()
{
    editor ed;
    // Selecting b gains nothing, so it is absent from the correct answers. Choosing it as the
    // given answer makes states 0 and 2 differ on a, b and h alike.
    bw_screen* screen = shown(ed,
                              {{"bw_object-s1", editor::object_data(2, 400, 300, 100, 100)},
                               {"bw_object-a", button(0, 100)},
                               {"bw_object-b", button(0, 0)},
                               {"bw_object-h", button(0, 100, 5)},
                               {"bw_object-d", drag({"s1"})}});
    screen->set_run_mode(3);
    bw_object* b = object(screen, "b");
    b->toggle_selected();
    b->show_answer(0);
    screen->show_answers(2);
    QVERIFY(pressed(object(screen, "a")));
    QVERIFY(pressed(object(screen, "h")));
    QVERIFY(!pressed(b));
    QVERIFY(screen->protective_screen);

    screen->show_answers(0);
    QVERIFY(!screen->protective_screen);
    QVERIFY(!pressed(object(screen, "a")));
    QVERIFY(!pressed(object(screen, "h")));
    QVERIFY(pressed(b));
    // The drag went back where it was given: nowhere.
    bw_object* d = object(screen, "d");
    // The drag was never dropped by the user, so the target shown for it in state 2 must not stay
    // behind as an answer.
    QVERIFY(d->answer_text.isEmpty());
}

// The limit of 1 covers buttons and the hotspot c together. The selected list goes from a to b,
// then empty, then c, then a: a choice beyond the limit clears the earlier one, and the cleared
// object loses both its answer_index and its pressed look.
void tst_screen_preview::selection_limit_on_buttons()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-a", button(0, 100)},
                               {"bw_object-b", button(0, 100)},
                               {"bw_object-c", button(0, 100, 5)}},
                              "<max_selections>1</max_selections>");
    screen->set_run_mode(3);
    bw_object* a = object(screen, "a");
    bw_object* b = object(screen, "b");
    bw_object* c = object(screen, "c");
    a->toggle_selected();
    a->show_answer(0);
    QVERIFY(pressed(a));
    b->toggle_selected();
    QCOMPARE(a->answer_index, 0);
    QVERIFY(!pressed(a));
    QCOMPARE(b->answer_index, 1);
    // Deselecting leaves the others alone; the next choice then clears nothing.
    b->toggle_selected();
    QCOMPARE(screen->selected_buttons.size(), 0);
    c->toggle_selected();
    QCOMPARE(c->answer_index, 1);
    a->toggle_selected();
    QCOMPARE(c->answer_index, 0);
    QCOMPARE(a->answer_index, 1);
    // A new run empties the list.
    screen->set_run_mode(3);
    QVERIFY(screen->selected_buttons.isEmpty());
    QCOMPARE(a->answer_index, 0);
}

// A drag item dropped by the mouse on a shape made after it, on a higher
// layer, is drawn above it; taken off again it is back at its own layer, and
// the shape keeps the author's layer throughout.
void tst_screen_preview::placed_drag_is_drawn_above_every_object()
{
    QString shape = editor::object_data(2, 400, 300, 100, 100);
    // Were the layer tag not found, replace() would change nothing; the comparison with 3.0 below
    // would then fail.
    shape.replace("<layer>1</layer>", "<layer>3</layer>");
    editor ed;
    bw_screen* screen = shown(ed, {{"bw_object-d", drag({"s1"})}, {"bw_object-s1", shape}});
    screen->set_run_mode(3);
    ed.picture(false);
    bw_object* d = object(screen, "d");
    bw_object* s1 = object(screen, "s1");
    QVERIFY(d && s1 && d->preview_drag_item && s1->preview_item());
    QGraphicsItem* item = d->preview_drag_item;
    QCOMPARE(s1->preview_item()->self->zValue(), 3.0);
    QCOMPARE(item->zValue(), 1.0);
    // The middle of the shape, which spans 400 to 500 across and 300 to 400 down.
    const QPointF centre(450, 350);
    // Whether one item is painted over the other, as the scene stacks them.
    const auto above = [&](QGraphicsItem* upper, QGraphicsItem* lower) {
        // Descending order lists the topmost item first, so a smaller index means painted later.
        // The contains() test is needed because indexOf() gives -1 for an absent item, which would
        // pass as being above everything.
        const QList<QGraphicsItem*> order = ed.preview_scene.items(Qt::DescendingOrder);
        return order.contains(upper) && order.indexOf(upper) < order.indexOf(lower);
    };
    QGraphicsItem* target = s1->preview_item()->self;
    QVERIFY(above(target, item));

    drag_in_view(&ed.preview_view, item->sceneBoundingRect().center(), centre);
    QTRY_COMPARE(d->answer_text, QString("bw_object-s1"));
    // The item moves to the middle of its target after the drop, so its position is polled, with
    // one unit allowed for rounding.
    QTRY_VERIFY((item->sceneBoundingRect().center() - centre).manhattanLength() <= 1);
    QVERIFY2(above(item, target), "the placed drag item is hidden under its target");
    // The drag item must get on top by being raised itself, not by lowering the shape.
    QCOMPARE(s1->preview_item()->self->zValue(), 3.0);

    // Dropped away from every target it goes home at its own layer.
    drag_in_view(&ed.preview_view, centre, QPointF(700, 100));
    QTRY_VERIFY(d->answer_text.isEmpty());
    // Waiting for the home position from drag() comes first, so the layer is read after the item
    // has arrived.
    QTRY_COMPARE(item->pos(), QPointF(20, 300));
    QCOMPARE(item->zValue(), 1.0);
    QVERIFY(above(target, item));
    QCOMPARE(s1->preview_item()->self->zValue(), 3.0);
}

// The background menu of a narrow text or drag item shows every entry whole
// ("Background: none", not "Background: n").
void tst_screen_preview::background_menu_entries_shown_whole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("advanced");
    QTest::newRow("drag item") << 9 << 0;
    QTest::newRow("drag item, advanced") << 9 << 1;
    QTest::newRow("text item") << 1 << 0;
}

void tst_screen_preview::background_menu_entries_shown_whole()
{
    QFETCH(int, kind);
    QFETCH(int, advanced);
    editor ed;
    // The item is just 40 wide, much narrower than the menu's entries, so a menu sized to its item
    // would cut them off.
    bw_screen* screen = shown(ed, {{"bw_object-n", editor::object_data(kind, 20, 20, 40, 30,
                                                                        "<bwml>0<bws>0<bws>x</bwml>")}});
    bw_item_common* item = object(screen, "n")->edit_item();
    QVERIFY(item);
    item->set_show_advanced_controls(advanced);
    item->set_selected(true, true);
    QComboBox* menu = item->background_style_menu;
    // An empty menu would pass the loop below without checking anything.
    QVERIFY(menu && menu->count() > 0);
    QStyleOptionComboBox option;
    option.initFrom(menu);
    option.rect = QRect(QPoint(0, 0), menu->size());
    // Asks the style for the part of the box left for text once the frame and arrow are taken off,
    // as the full width would be too generous.
    const QRect field = menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
    for (int i = 0; i < menu->count(); ++i)
        QVERIFY2(menu->fontMetrics().horizontalAdvance(menu->itemText(i)) <= field.width(),
                 qPrintable(menu->itemText(i) + " in " + QString::number(field.width())));
}

// With a limit of 2, the third placement sends d1 home because it was placed first. Each drag
// carries the same occupied_targets text, in order of placement and with a space after each id,
// including the last. It must be updated in the drags that did not move as well.
void tst_screen_preview::selection_limit_on_drags()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-t1", editor::object_data(2, 300, 100, 100, 60)},
                               {"bw_object-t2", editor::object_data(2, 300, 200, 100, 60)},
                               {"bw_object-t3", editor::object_data(2, 300, 300, 100, 60)},
                               {"bw_object-d1", drag({"t1", "t2", "t3"})},
                               {"bw_object-d2", drag({"t1", "t2", "t3"})},
                               {"bw_object-d3", drag({"t1", "t2", "t3"})}},
                              "<max_selections>2</max_selections>");
    screen->set_run_mode(3);
    bw_object* d1 = object(screen, "d1");
    bw_object* d2 = object(screen, "d2");
    bw_object* d3 = object(screen, "d3");
    d1->set_drag_target("bw_object-t1", 100);
    QCOMPARE(d2->occupied_targets, QString("bw_object-t1 "));
    d2->set_drag_target("bw_object-t2", 100);
    d3->set_drag_target("bw_object-t3", 100);
    // The drag placed first gives way and goes home.
    QVERIFY(d1->answer_text.isEmpty());
    // The drag sent home ends with run mode 0, although the screen's run was started with 3.
    QCOMPARE(d1->run_mode, 0);
    for (bw_object* d : {d1, d2, d3})
        QCOMPARE(d->occupied_targets, QString("bw_object-t2 bw_object-t3 "));
    // Taken off its target, a drag frees it for every drag.
    d2->set_drag_target(QString(), 0);
    for (bw_object* d : {d1, d2, d3})
        QCOMPARE(d->occupied_targets, QString("bw_object-t3 "));
    QCOMPARE(screen->selected_drags.size(), 1);
}

void tst_screen_preview::feedback_display()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-t", text("shown by feedback")},
                               {"bw_object-u", text("shown by the selected feedback", 200)},
                               {"bw_object-f", editor::object_data(10, 20, 20, 60, 60,
                                                                   "<display_link_0>bw_object-t</display_link_0>")},
                               {"bw_object-g", editor::object_data(10, 20, 100, 60, 60,
                                                                   "<display_link_2>bw_object-u</display_link_2>")}});
    bw_object* t = object(screen, "t");
    bw_object* u = object(screen, "u");
    screen->set_run_mode(3);
    // Hidden in both scenes while feedback display is off.
    QVERIFY(!t->preview_text_item->isVisible());
    QVERIFY(!t->edit_text_item->isVisible());

    // Feedback g links u, so selecting g before display is turned on should leave u hidden while
    // t, linked by f, appears.
    object(screen, "g")->selected = true;
    screen->set_feedback_display(1);
    // The default passed is the opposite of the value expected, here and after switching off, so a
    // tag that was never stored fails the check.
    QCOMPARE(screen->settings.get_tag_int("show_feedbacks", 0), 1);
    QVERIFY(t->preview_text_item->isVisible());
    QVERIFY(t->edit_text_item->isVisible());
    // The selected feedback's object is left as it was.
    QVERIFY(!u->preview_text_item->isVisible());

    // The value already stored changes nothing, whatever else hid the object.
    t->set_link_hidden(1, true);
    screen->set_feedback_display(1);
    QVERIFY(!t->preview_text_item->isVisible());
    QVERIFY(t->edit_text_item->isVisible());

    screen->set_feedback_display(0);
    QCOMPARE(screen->settings.get_tag_int("show_feedbacks", 1), 0);
    QVERIFY(!t->preview_text_item->isVisible());
    QVERIFY(!t->edit_text_item->isVisible());

    // With display on, a run hides the previews but keeps the edit items.
    screen->set_feedback_display(1);
    screen->set_run_mode(2);
    QVERIFY(!t->preview_text_item->isVisible());
    QVERIFY(t->edit_text_item->isVisible());
}

// Both audio objects have the same settings and differ in what links them: fa is linked by a
// feedback, pa by a picture. Starting a run should reset pa but not fa, while both take on the new
// run mode.
void tst_screen_preview::audio_shown_by_feedback_is_spared()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-fa", editor::object_data(13, 20, 20, 60, 60, "<autostart>2</autostart>")},
                               {"bw_object-pa", editor::object_data(13, 20, 100, 60, 60, "<autostart>2</autostart>")},
                               {"bw_object-f", editor::object_data(10, 200, 20, 60, 60,
                                                                   "<display_link_1>bw_object-fa</display_link_1>")},
                               {"bw_object-p", editor::object_data(3, 200, 100, 60, 60,
                                                                   "<display_link_0>bw_object-pa</display_link_0>")}});
    bw_object* spared = object(screen, "fa");
    bw_object* reset = object(screen, "pa");
    // Every reset of an object hides its result marks, which asks for the overall bar to go.
    QSignalSpy spared_resets(spared, &bw_object::hide_overall_score);
    QSignalSpy other_resets(reset, &bw_object::hide_overall_score);
    screen->set_run_mode(3);
    QCOMPARE(spared_resets.count(), 0);
    QCOMPARE(other_resets.count(), 1);
    QCOMPARE(spared->run_mode, 3);
    QCOMPARE(reset->run_mode, 3);
    // Either outcome is accepted here: no preview item at all, or one that is not visible.
    QVERIFY(!spared->preview_audio_item || !spared->preview_audio_item->isVisible());
    QVERIFY(!reset->preview_audio_item || !reset->preview_audio_item->isVisible());
    // Layout mode spares nobody.
    screen->set_run_mode(2);
    // The spy keeps counting, so 1 after the earlier 0 means that layout mode brought the first
    // reset.
    QCOMPARE(spared_resets.count(), 1);
}

void tst_screen_preview::picture_shown_by_picture_hides_on_click()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-p1", editor::object_data(3, 20, 20, 60, 60,
                                                                    "<display_link_0>bw_object-p2</display_link_0>")},
                               {"bw_object-p2", editor::object_data(3, 200, 20, 60, 60)},
                               {"bw_object-p3", editor::object_data(3, 400, 20, 60, 60)}});
    screen->set_run_mode(3);
    bw_object* p2 = object(screen, "p2");
    bw_object* p3 = object(screen, "p3");
    // Puts p2 in view first, so that the call below has something to hide.
    p2->set_link_hidden(0, false);
    QVERIFY(p2->preview_picture_item->isVisible());
    screen->hide_object_if_linked(p2->id);
    QVERIFY(!p2->preview_picture_item->isVisible());
    // A picture no picture links stays.
    screen->hide_object_if_linked(p3->id);
    QVERIFY(p3->preview_picture_item->isVisible());
    // A picture linking itself is passed over.
    screen->hide_object_if_linked("bw_object-p1");
    // Object p1 holds a link to p2 but no picture links to p1, so it stays visible.
    QVERIFY(object(screen, "p1")->preview_picture_item->isVisible());
}

QTEST_MAIN(tst_screen_preview)
#include "tst_screen_preview.moc"
