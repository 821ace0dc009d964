/*
 * Drives bw_object through its slots and methods over a pair of graphics scenes, one for editing
 * and one for preview. Each test builds its object from tag text, displays it, puts signal spies
 * on it, makes the calls, and then compares the emitted change records, the object's working and
 * saved data, and what its items show. The author's own changes are expected to emit records,
 * while changes relayed through apply_change must stay silent. The row functions feed the
 * data-driven tests. initTestCase must run first, because it shortens the timers and loads the
 * option text that the objects are built with.
 */
#include "bw_double_spin.h"
#include "bw_item_common.h"
#include "bw_graphics_audio_item.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_shape_item.h"
#include "bw_graphics_text_item.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// The specification is looked up beside the test program, not in the working directory, so the
// file has to be copied there for the objects to get their options.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// The extra text goes after the position block at the top level, so object_text(4,
// "<layer>5</layer>") gives an object of kind 4 with a layer. Several tests rely on the fixed
// place and size: left 100, top 80, width 120, height 60.
QString object_text(int kind, QString extra = {})
{
    return "<otype>" + QString::number(kind)
           + "</otype><position><left>100</left><top>80</top><width>120</width><height>60</height></position>" + extra;
}

// Four shape styles, so shape kinds can show the styles the rows choose.
QString shape_styles()
{
    QString text = "<shape_styles>";
    // QString::arg replaces all the %1 marks of the template, so the pass with n = 2 yields the
    // tag ss2 with the name S2, open and close tags matching.
    for (int n = 0; n < 4; ++n)
        text += QString("<ss%1><name>S%1</name><fill_colour>ffff00</fill_colour></ss%1>").arg(n);
    return text + "</shape_styles>";
}

// The panel widget that shows a key of the answer kinds, and what it shows
// in the stored form (marks in hundredths, menus by index).
QWidget* panel_widget(bw_item_common* item, const QString& key)
{
    if (key == "fb_target")
        return item->fb_target_menu;
    if (key == "fb_condition")
        return item->fb_condition_menu;
    // The table is built anew on each call, so it holds the item's box pointers of that moment. A
    // table kept from before the panel was made would hold stale ones.
    const QHash<QString, bw_double_spin*> boxes = {
        {"mark_if_not_selected", item->not_selected_mark}, {"mark_if_selected", item->selected_mark},
        {"mark_if_true_selected", item->true_selected_mark}, {"mark_if_false_selected", item->false_selected_mark},
        {"mark_if_unmatched", item->unmatched_mark},         {"fb_mark_1", item->fb_mark_1_box},
        {"fb_mark_2", item->fb_mark_2_box}};
    // A key that is not in the table gives a null pointer, which the caller has to check before it
    // reads the widget.
    return boxes.value(key);
}

// Turns what a widget shows back into stored text, so that it can be compared directly with a tag
// value. The widget must not be null: a null one fails the menu cast and is then read as a number
// box.
QString shown_value(QWidget* widget)
{
    if (auto* menu = qobject_cast<QComboBox*>(widget))
        return QString::number(menu->currentIndex());
    // Rounding is needed because 0.29 * 100 comes out slightly below 29 in binary floating point,
    // and a plain cast to int would give 28.
    return QString::number(qRound(static_cast<QDoubleSpinBox*>(widget)->value() * 100));
}

// One slot call of a setter row: the slot's name and its one argument.
void call(bw_object& object, QString slot, QVariant argument)
{
    // The bytes are kept in a named variable because both the invocation and the failure message
    // use the pointer into them.
    const QByteArray name = slot.toLatin1();
    bool ok = false;
    // invokeMethod finds a slot by its name and exact argument types, so an int sent to a slot
    // that takes a double is not found. The type a row gives its QVariant therefore has to match
    // the slot: QVariant(0.0) for a mark, QVariant(0) for a menu.
    switch (argument.type())
    {
    case QVariant::Int:
        ok = QMetaObject::invokeMethod(&object, name.constData(), Q_ARG(int, argument.toInt()));
        break;
    case QVariant::Double:
        ok = QMetaObject::invokeMethod(&object, name.constData(), Q_ARG(double, argument.toDouble()));
        break;
    default:
        ok = QMetaObject::invokeMethod(&object, name.constData(), Q_ARG(QString, argument.toString()));
        break;
    }
    // A failure here leaves only this helper. The calling test is marked as failed but goes on to
    // its own comparisons.
    QVERIFY2(ok, name.constData());
}
}

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data is not a test of its own: it fills the rows for the slot of the same name without the
// ending.
class tst_object_changes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setter_rows_data();
    void setter_rows();
    void edit_point_follows_each_change();
    void apply_change_keys_data();
    void apply_change_keys();
    void relayed_changes_reach_panels_made_later_data();
    void relayed_changes_reach_panels_made_later();
    void apply_change_hidden_drops_and_rebuilds_preview();
    void hide_box_hands_shape_preview_to_screen();
    void set_link_and_media_keys();
    void results_text_menu();
    void geometry_of_data_and_text();
    void move_becomes_one_position_record();
    void key_burst_timers();
    void content_hooks_data();
    void content_hooks();
    void paragraph_style_for_all();
    void selection_marks_reach_their_own_keys();
    void edit_point_timer_dies_with_the_object();
    void items_outliving_their_object_do_nothing();
    void selection_by_list_and_key_moves();

private:
    // Filled once before the first test and then passed to each object; the tests only read it.
    QString options;
};

void tst_object_changes::initTestCase()
{
    // Waits in the tests go through bw_time_scale::ms, so they are written in unscaled
    // milliseconds and shrink together with the object's timers.
    bw_time_scale::set_factor(0.01);
    options = options_text();
}

// In each row, stored is put into the object's text, updating is set just before the slot is
// called, and value is what the working data must hold afterwards. For a row that records nothing,
// value is thus the untouched stored value, and undo is not compared.
void tst_object_changes::setter_rows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("updating");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("undo");

    // Menu entries count from 0 and layers from 1, so entry 2 is stored as layer 3.
    QTest::newRow("layer 1 to 3") << 4 << "<layer>1</layer>" << false << "layer_menu_changed" << QVariant(2) << "layer"
                                  << true << "3" << "1";
    // With no layer stored, the undo value is empty rather than 1, so undoing restores the missing
    // tag's value and does not invent a default.
    QTest::newRow("layer absent to 3") << 4 << "" << false << "layer_menu_changed" << QVariant(2) << "layer" << true
                                       << "3" << "";
    QTest::newRow("layer entry 0 stores 1") << 4 << "<layer>5</layer>" << false << "layer_menu_changed" << QVariant(0)
                                            << "layer" << true << "1" << "5";
    // A missing layer counts as layer 1. Entry 0 also means layer 1, so nothing has changed and no
    // tag is written.
    QTest::newRow("layer entry 0 over absent: equal") << 4 << "" << false << "layer_menu_changed" << QVariant(0)
                                                      << "layer" << false << "" << "";
    QTest::newRow("layer entry 9 stores 10") << 4 << "" << false << "layer_menu_changed" << QVariant(9) << "layer"
                                             << true << "10" << "";
    // A QComboBox reports -1 when it has no current entry. Without the range check, index plus one
    // would store layer 0.
    QTest::newRow("layer index -1 ignored") << 4 << "<layer>5</layer>" << false << "layer_menu_changed"
                                            << QVariant(-1) << "layer" << false << "5" << "";
    // The highest index accepted is 9, for layer 10. Index 10 would store 11, so the stored 5 has
    // to stay.
    QTest::newRow("layer index 10 ignored") << 4 << "<layer>5</layer>" << false << "layer_menu_changed"
                                            << QVariant(10) << "layer" << false << "5" << "";
    QTest::newRow("layer while updating") << 4 << "" << true << "layer_menu_changed" << QVariant(4) << "layer" << false
                                          << "" << "";
    // A missing lock is not treated as equal to 0, unlike the layer, where a missing tag equals
    // its default. The change is recorded, with an empty undo value.
    QTest::newRow("lock absent to 0") << 4 << "" << false << "lock_changed" << QVariant(0) << "locked" << true << "0"
                                      << "";
    // The argument is a check state, where Qt::Checked is 2, so 2 over a stored 2 is no change.
    QTest::newRow("lock 2 to 2") << 4 << "<locked>2</locked>" << false << "lock_changed" << QVariant(2) << "locked"
                                 << false << "2" << "";
    QTest::newRow("lock while updating") << 4 << "" << true << "lock_changed" << QVariant(2) << "locked" << false << ""
                                         << "";
    QTest::newRow("hide absent to 0") << 1 << "" << false << "hide_changed" << QVariant(0) << "hidden" << true << "0"
                                      << "";
    QTest::newRow("note absent to 2") << 1 << "" << false << "note_changed" << QVariant(2) << "note" << true << "2"
                                      << "";
    QTest::newRow("note while updating") << 1 << "" << true << "note_changed" << QVariant(2) << "note" << false << ""
                                         << "";
    QTest::newRow("autostart absent to 0") << 13 << "" << false << "autostart_changed" << QVariant(0) << "autostart"
                                           << true << "0" << "";
    // Marks are stored as whole hundredths. The value 0.29 is the telling one, since cutting off
    // the fraction instead of rounding would store 28.
    QTest::newRow("mark 0.29 stores 29") << 4 << "" << false << "mark_if_selected_change" << QVariant(0.29)
                                         << "mark_if_selected" << true << "29" << "";
    QTest::newRow("mark -1.5 stores -150") << 4 << "<mark_if_not_selected>10</mark_if_not_selected>" << false
                                           << "mark_if_not_selected_change" << QVariant(-1.5) << "mark_if_not_selected"
                                           << true << "-150" << "10";
    // The comparison has to be made in hundredths: 0.29 becomes 29, equals the stored 29, and
    // leaves no record.
    QTest::newRow("mark equal to stored") << 4 << "<mark_if_selected>29</mark_if_selected>" << false
                                          << "mark_if_selected_change" << QVariant(0.29) << "mark_if_selected" << false
                                          << "29" << "";
    // A missing mark counts as 0, so setting 0 neither records nor writes a tag.
    QTest::newRow("mark 0 over absent") << 8 << "" << false << "mark_if_unmatched_change" << QVariant(0.0)
                                        << "mark_if_unmatched" << false << "" << "";
    QTest::newRow("true mark") << 6 << "" << false << "mark_if_true_selected_change" << QVariant(1.0)
                               << "mark_if_true_selected" << true << "100" << "";
    QTest::newRow("false mark") << 6 << "" << false << "mark_if_false_selected_change" << QVariant(2.5)
                                << "mark_if_false_selected" << true << "250" << "";
    QTest::newRow("feedback mark 1") << 10 << "" << false << "feedback_mark_1_change" << QVariant(0.5) << "fb_mark_1"
                                     << true << "50" << "";
    QTest::newRow("feedback mark 2 while updating") << 10 << "" << true << "feedback_mark_2_change" << QVariant(0.5)
                                                    << "fb_mark_2" << false << "" << "";
    // A missing condition counts as 1, so choosing 1 is no change.
    QTest::newRow("condition 1 over absent") << 10 << "" << false << "fb_condition_changed" << QVariant(1)
                                             << "fb_condition" << false << "" << "";
    // The updating flag does not hold this slot back, nor the target and background style slots in
    // the next rows, whereas the layer, lock, note and feedback mark slots do nothing while it is
    // set.
    QTest::newRow("condition runs while updating") << 10 << "" << true << "fb_condition_changed" << QVariant(4)
                                                   << "fb_condition" << true << "4" << "";
    QTest::newRow("target runs while updating") << 10 << "" << true << "fb_target_changed" << QVariant(2)
                                                << "fb_target" << true << "2" << "";
    QTest::newRow("background style runs while updating") << 1 << "" << true << "background_style_menu_changed"
                                                          << QVariant(3) << "background_style" << true << "3" << "";
    QTest::newRow("field type") << 8 << "" << false << "field_type_changed" << QVariant(4) << "field_type" << true
                                << "4" << "";
    QTest::newRow("name trimmed") << 2 << "" << false << "name_change" << QVariant(QString("  Title  ")) << "name"
                                  << true << "Title" << "";
    // Trimming leaves an empty name, which is still a change from Old, so it is recorded with Old
    // as the undo value.
    QTest::newRow("name of spaces") << 2 << "<name>Old</name>" << false << "name_change" << QVariant(QString("   "))
                                    << "name" << true << "" << "Old";
    // Tags that the record format itself uses are cut out of a typed name. If they were kept, a
    // closing name tag would end the stored value early.
    QTest::newRow("name loses record tags") << 2 << "" << false << "name_change"
                                            << QVariant(QString("</name>Mine<b6w>")) << "name" << true << "Mine" << "";
    // Only the format's own tags are removed; ordinary markup in a name is kept as typed.
    QTest::newRow("name keeps html") << 2 << "" << false << "name_change" << QVariant(QString("<b>Mine</b>")) << "name"
                                     << true << "<b>Mine</b>" << "";
    // The name is trimmed before it is compared, so a leading space alone does not count as a
    // change.
    QTest::newRow("name unchanged") << 2 << "<name>Same</name>" << false << "name_change"
                                    << QVariant(QString(" Same")) << "name" << false << "Same" << "";
}

// Calls one slot with the row's argument and checks three things: whether a record was emitted,
// what the working data holds, and that the saved copy still equals the text the object was built
// from.
void tst_object_changes::setter_rows()
{
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(bool, updating);
    QFETCH(QString, slot);
    QFETCH(QVariant, argument);
    QFETCH(QString, key);
    QFETCH(bool, recorded);
    QFETCH(QString, value);
    QFETCH(QString, undo);

    // The scenes are declared before the object so that they outlive it. A QGraphicsScene deletes
    // the items still in it when it is destroyed, which clears up what the object leaves behind.
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-1", object_text(kind, stored), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    object.set_updating(updating);
    // The spy is attached after display and set_updating, so it counts only what the slot call
    // itself emits.
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    call(object, slot, argument);

    QCOMPARE(changes.count(), recorded ? 1 : 0);
    // A missing tag and an empty one both read as an empty string, so rows with an empty value
    // accept either.
    QCOMPARE(object.data.get_tag(key), value);
    if (recorded)
    {
        // A record holds the changed key path, the new value, the key path to undo, and the old
        // value. For "layer 1 to 3" that is bw_object-1.layer, 3, bw_object-1.layer, 1.
        const QList<QVariant> record = changes.first();
        QCOMPARE(record[0].toString(), "bw_object-1." + key);
        QCOMPARE(record[1].toString(), value);
        QCOMPARE(record[2].toString(), "bw_object-1." + key);
        QCOMPARE(record[3].toString(), undo);
    }
    // The stored copy moves only with confirmed changes.
    QCOMPARE(object.saved_data.data, object_text(kind, stored));
}

void tst_object_changes::edit_point_follows_each_change()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-2", object_text(4), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy points(&object, &bw_object::set_edit_point);
    object.lock_changed(2);
    // The edit point is not set within the slot call. It follows from a timer, so it can only
    // arrive once the event loop runs in the next line.
    QCOMPARE(points.count(), 0);
    QTRY_COMPARE(points.count(), 1);
    // Locking a locked object changes nothing, so no second edit point may follow. The wait gives
    // a wrongly started timer time to fire.
    object.lock_changed(2);
    QTest::qWait(bw_time_scale::ms(800));
    QCOMPARE(points.count(), 1);
}

// The also_saved column goes straight to apply_change and decides whether the saved copy takes the
// value too. Keys without a branch of their own in the item checks, such as name, note and
// field_type, are checked only in the data and for silence.
void tst_object_changes::apply_change_keys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key_path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("also_saved");

    // A dotted path reaches a nested tag, so this row changes the left edge alone, while the next
    // row replaces the whole position block in a single change.
    QTest::newRow("position.left") << 2 << "position.left" << "120" << false;
    QTest::newRow("position whole") << 3 << "position" << "<left>5</left><top>6</top><width>70</width><height>80</height>"
                                    << true;
    QTest::newRow("layer") << 4 << "layer" << "3" << false;
    QTest::newRow("layer saved") << 5 << "layer" << "7" << true;
    QTest::newRow("locked") << 7 << "locked" << "2" << false;
    QTest::newRow("autostart") << 13 << "autostart" << "2" << true;
    QTest::newRow("bwml") << 1 << "bwml" << "p1<bws>x<bws>words" << false;
    QTest::newRow("background_style") << 9 << "background_style" << "2" << false;
    QTest::newRow("style") << 2 << "style" << "3" << false;
    QTest::newRow("image") << 3 << "image" << "aGVsbG8=" << true;
    QTest::newRow("marks_array") << 7 << "marks_array" << "yes<q3m>100<b6w>no<q3m>0" << false;
    QTest::newRow("text_link") << 4 << "text_link" << "bw_object-9" << false;
    QTest::newRow("control_link") << 10 << "control_link" << "bw_object-9" << false;
    // On a picture this link is shown by the text_link widget, which is where the test looks for
    // it. On kind 10, display_link_3 is looked up in the display_links array instead.
    QTest::newRow("display_link_0 of a picture") << 3 << "display_link_0" << "bw_object-9" << false;
    QTest::newRow("display_link_3") << 10 << "display_link_3" << "bw_object-9" << false;
    QTest::newRow("mark_if_not_selected") << 4 << "mark_if_not_selected" << "250" << false;
    QTest::newRow("field_type") << 8 << "field_type" << "3" << false;
    QTest::newRow("fb_condition") << 10 << "fb_condition" << "4" << false;
    QTest::newRow("name") << 2 << "name" << "Box" << true;
    QTest::newRow("note") << 1 << "note" << "2" << false;
    QTest::newRow("local_audio") << 13 << "local_audio" << "/tmp/a.wav" << false;
}

// Applies a change as if it came from elsewhere and checks the data, the items in both scenes, and
// that the object reports nothing back.
void tst_object_changes::apply_change_keys()
{
    QFETCH(int, kind);
    QFETCH(QString, key_path);
    QFETCH(QString, value);
    QFETCH(bool, also_saved);

    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-3", object_text(kind), options, &edit_scene, &preview_scene, false);
    // The styles are given before display, so they are already known when the items are first
    // shown.
    object.set_styles("", shape_styles());
    object.display(animation_none, screen_normal);
    const QString saved_before = object.saved_data.data;
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    QSignalSpy points(&object, &bw_object::set_edit_point);

    object.apply_change(key_path, value, also_saved);
    // The flag must be off again after the call. If it stayed set, later edits through slots that
    // respect it would be dropped.
    QCOMPARE(object.updating, false);
    QCOMPARE(object.data.get_tag(key_path), value);
    if (also_saved)
        QCOMPARE(object.saved_data.get_tag(key_path), value);
    else
        QCOMPARE(object.saved_data.data, saved_before);

    // What the items show of it.
    const QString first = key_path.section('.', 0, 0);
    // scene.items() also returns child items such as panels, so the loops keep only an item
    // without a parent, which is the object's own item in that scene. The preview pointer stays
    // null if that scene has none.
    QGraphicsItem* edit_item = nullptr;
    QGraphicsItem* preview_item = nullptr;
    for (QGraphicsItem* item : edit_scene.items())
        if (!item->parentItem())
            edit_item = item;
    for (QGraphicsItem* item : preview_scene.items())
        if (!item->parentItem())
            preview_item = item;
    // The cast yields null both for an empty scene and for an item of another type, so the check
    // below covers both cases.
    auto* edit = dynamic_cast<bw_item_common*>(edit_item);
    QVERIFY(edit);
    if (first == "position")
    {
        QVERIFY(object.animation_group);
        // A position change is animated. Jumping to the end of the group puts the items at their
        // final place without waiting.
        object.animation_group->setCurrentTime(object.animation_group->totalDuration());
        QCOMPARE(edit_item->pos(), QPointF(object.data.get_tag_int("position.left"), object.data.get_tag_int("position.top")));
        if (preview_item)
            QCOMPARE(preview_item->pos(), edit_item->pos());
    }
    else if (first == "layer")
    {
        QCOMPARE(edit_item->zValue(), value.toDouble());
        QCOMPARE(preview_item->zValue(), value.toDouble());
        QCOMPARE(edit->layer_menu->currentIndex(), value.toInt() - 1);
    }
    else if (first == "locked")
        QCOMPARE(edit->lock_box->checkState(), Qt::Checked);
    else if (first == "autostart")
        QCOMPARE(edit->autostart_box->checkState(), Qt::Checked);
    else if (first == "text_link" || first == "display_link_0")
        QCOMPARE(edit->text_link->link_id, value);
    else if (first == "control_link")
        QCOMPARE(edit->control_link->link_id, value);
    else if (first == "display_link_3")
        QCOMPARE(edit->display_links[3]->link_id, value);
    else if (first == "bwml" || first == "style" || first == "image" || first == "marks_array"
             || first == "background_style")
    {
        // Each item keeps its own copy of the data, so a change has to reach both copies as well
        // as the object's record.
        QCOMPARE(edit->item_data.get_tag(first), value);
        QCOMPARE(dynamic_cast<bw_item_common*>(preview_item)->item_data.get_tag(first), value);
    }
    // Edit points arrive late, so the silence can only be judged after a wait. A relayed change
    // that was recorded again would come back as a new change of the author.
    QTest::qWait(bw_time_scale::ms(500));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(points.count(), 0);
}

// Values are in stored form, so 250 is shown as 2.5 in a mark box, and -75 as -0.75. For the two
// menus the value is the index itself.
void tst_object_changes::relayed_changes_reach_panels_made_later_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("button selected") << 4 << "mark_if_selected" << "250";
    QTest::newRow("button not selected") << 4 << "mark_if_not_selected" << "-75";
    QTest::newRow("true/false true") << 6 << "mark_if_true_selected" << "125";
    QTest::newRow("true/false false") << 6 << "mark_if_false_selected" << "300";
    QTest::newRow("true/false not selected") << 6 << "mark_if_not_selected" << "-50";
    QTest::newRow("hotspot selected") << 5 << "mark_if_selected" << "80";
    QTest::newRow("hotspot not selected") << 5 << "mark_if_not_selected" << "-10";
    QTest::newRow("menu not selected") << 7 << "mark_if_not_selected" << "40";
    QTest::newRow("field unmatched") << 8 << "mark_if_unmatched" << "60";
    QTest::newRow("drag not selected") << 9 << "mark_if_not_selected" << "-20";
    QTest::newRow("feedback target") << 10 << "fb_target" << "1";
    QTest::newRow("feedback condition") << 10 << "fb_condition" << "4";
    QTest::newRow("feedback mark 1") << 10 << "fb_mark_1" << "150";
    QTest::newRow("feedback mark 2") << 10 << "fb_mark_2" << "-29";
}

// Undo, redo and pushed changes reach an object whose panel is made on its
// first raise: raised before or after, the panel shows the value, records
// nothing of its own, and the author's next change undoes to that value.
void tst_object_changes::relayed_changes_reach_panels_made_later()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);

    // Both orders are tried on a fresh object: with the panel made first, the change has to update
    // existing widgets; with the panel made later, the widgets have to be filled from the changed
    // data.
    for (bool raised_first : {true, false})
    {
        QGraphicsScene edit_scene;
        QGraphicsScene preview_scene;
        bw_object object(nullptr, "bw_object-r", object_text(kind), options, &edit_scene, &preview_scene, false);
        object.display(animation_none, screen_normal);
        QSignalSpy changes(&object, &bw_object::add_to_change_queue);
        bw_item_common* edit = object.edit_item();
        if (raised_first)
            edit->set_selected(true, true);
        object.apply_change(key, value, false);
        if (!raised_first)
            edit->set_selected(true, true);
        // The widget is looked up only now, since in the second pass it does not exist before the
        // item is raised.
        QWidget* widget = panel_widget(edit, key);
        QVERIFY(widget);
        QCOMPARE(shown_value(widget), value);
        // Filling the widgets makes them emit their own change signals, and none of these may end
        // up as a record.
        QCOMPARE(changes.count(), 0);

        // The new value is chosen to differ from the shown one, or the widget would emit nothing.
        // A menu at 4 goes to 0, and a mark of 250 goes from 2.5 to 3.5.
        if (auto* menu = qobject_cast<QComboBox*>(widget))
            menu->setCurrentIndex(value.toInt() == 0 ? 1 : 0);
        else
            static_cast<QDoubleSpinBox*>(widget)->setValue(value.toDouble() / 100 + 1);
        QCOMPARE(changes.count(), 1);
        // The undo value has to be the relayed value. If the panel or the data had missed the
        // change, the undo would go back to the older, empty state.
        QCOMPARE(changes[0][3].toString(), value);
    }
}

// Hiding deletes the preview item and showing builds a new one, so a pointer to the old preview
// item must not be kept across such a change.
void tst_object_changes::apply_change_hidden_drops_and_rebuilds_preview()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-4", object_text(1), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_preparation);
    QVERIFY(object.preview_text_item);
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);

    object.apply_change("hidden", "2", false);
    QVERIFY(!object.preview_text_item);
    QVERIFY(preview_scene.items().isEmpty());
    // The box must follow the relayed value without recording it, which the count of 0 further
    // down confirms.
    QCOMPARE(object.edit_text_item->hide_box->checkState(), Qt::Checked);

    object.apply_change("hidden", "0", false);
    QVERIFY(object.preview_text_item);
    QCOMPARE(object.preview_text_item->scene(), &preview_scene);
    QCOMPARE(object.edit_text_item->hide_box->checkState(), Qt::Unchecked);
    QCOMPARE(changes.count(), 0);

    // The author's own hide box records and drops the preview item.
    object.edit_text_item->hide_box->setCheckState(Qt::Checked);
    QCOMPARE(changes.count(), 1);
    // The record holds the check state as a number, 2 for checked, the same form that apply_change
    // was given above.
    QCOMPARE(changes.first()[1].toString(), QString("2"));
    QVERIFY(!object.preview_text_item);
}

void tst_object_changes::hide_box_hands_shape_preview_to_screen()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-5", object_text(2), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy handed(&object, &bw_object::remove_graphic_item);
    // The plain pointer is taken before hiding, because the object no longer refers to the item
    // afterwards.
    QGraphicsItem* preview = object.preview_shape_item.data();
    object.hide_changed(2);
    // The object takes the preview out of its scene and passes it on with the signal instead of
    // deleting it. Whoever receives the signal then owns the item.
    QCOMPARE(handed.count(), 1);
    QCOMPARE(handed.first()[0].value<QGraphicsItem*>(), preview);
    QVERIFY(!preview->scene());
    // No receiver is connected here and the item is in no scene, so the test has to delete it
    // itself.
    delete preview;
    object.hide_changed(0);
    QVERIFY(object.preview_shape_item);
    QCOMPARE(object.preview_shape_item->scene(), &preview_scene);
}

void tst_object_changes::set_link_and_media_keys()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-6", object_text(10, "<display_link_3>bw_object-1</display_link_3>"), options,
                     &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    QSignalSpy forbids(&object, &bw_object::forbid_hide);

    // The number picks the kind of link: 1 writes display_link_ followed by the third argument,
    // and 2 writes control_link. Setting a display link also emits forbid_hide.
    object.set_link("bw_object-2", 1, "0");
    QCOMPARE(object.data.get_tag("display_link_0"), QString("bw_object-2"));
    QCOMPARE(forbids.count(), 1);
    // An empty id clears the link. This is recorded with the old id for undo, but emits no further
    // forbid_hide.
    object.set_link("", 1, "3");
    QCOMPARE(object.data.get_tag("display_link_3"), QString());
    QCOMPARE(changes.last()[3].toString(), QString("bw_object-1"));
    QCOMPARE(forbids.count(), 1);
    // Neither of these two calls counts: the first repeats the stored link, and the second gives a
    // number, 5, that stands for no link.
    object.set_link("bw_object-2", 1, "0");
    object.set_link("x", 5, "0");
    QCOMPARE(changes.count(), 2);
    object.set_link("bw_object-3", 2, "");
    QCOMPARE(object.data.get_tag("control_link"), QString("bw_object-3"));

    object.set_local_audio("/tmp/a.wav");
    object.set_local_audio("/tmp/a.wav");
    object.set_remote_video("http://127.0.0.1/v");
    // The five records are two display links, one control link, one audio and one video. The
    // repeated audio path added none.
    QCOMPARE(changes.count(), 5);
    object.set_updating(true);
    object.set_link("bw_object-4", 0, "");
    object.set_image("abc");
    QCOMPARE(changes.count(), 5);
}

void tst_object_changes::results_text_menu()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "b", object_text(4), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy order(&object, &bw_object::results_text_order_change);
    // The object's own id, b, is second in the list, so the menu stands at entry 2, after the
    // entry for no position and position 1. Filling the menu must not emit an order change.
    object.fill_results_text_menu({"a", "b", "c"});
    QComboBox* menu = object.edit_button_item->results_text_menu;
    QCOMPARE(menu->count(), 5);
    QCOMPARE(menu->currentIndex(), 2);
    QCOMPARE(menu->itemText(1), QString("Results text position 1"));
    QCOMPARE(order.count(), 0);
    // The signal carries the entry index less one: entry 4 gives 3, one past the last of the three
    // listed ids, and entry 0 gives -1 for no position.
    menu->setCurrentIndex(4);
    QCOMPARE(order.last()[1].toInt(), 3);
    menu->setCurrentIndex(0);
    QCOMPARE(order.last()[1].toInt(), -1);
    // An object that is not in the list falls back to entry 0, and this refill is silent too, so
    // the count stays at the two changes made above.
    object.fill_results_text_menu({"x"});
    QCOMPARE(menu->currentIndex(), 0);
    QCOMPARE(order.count(), 2);
}

void tst_object_changes::geometry_of_data_and_text()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object picture(nullptr, "bw_object-p", "<otype>3</otype><position><left>7</left><top>9</top></position>",
                      options, &edit_scene, &preview_scene, false);
    // Before display there is no item to measure, so the geometry comes from the data, with 50 by
    // 50 standing in for the missing width and height. Displaying must not alter the answer.
    QCOMPARE(picture.geometry(), QRect(7, 9, 50, 50));
    picture.display(animation_none, screen_normal);
    QCOMPARE(picture.geometry(), QRect(7, 9, 50, 50));

    bw_object text(nullptr, "bw_object-t", object_text(1), options, &edit_scene, &preview_scene, false);
    text.display(animation_none, screen_normal);
    // A displayed text is measured by its item's bounds in the scene rather than by the stored
    // size, because its height depends on its content.
    QCOMPARE(text.geometry(), text.edit_item()->self->sceneBoundingRect().toRect());
    QCOMPARE(text.geometry().left(), 100);
}

void tst_object_changes::move_becomes_one_position_record()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object shape(nullptr, "bw_object-s",
                    "<otype>2</otype><position><left>100</left><top>100</top><width>80</width><height>40</height>"
                    "</position>",
                    options, &edit_scene, &preview_scene, false);
    shape.display(animation_none, screen_normal);
    QSignalSpy changes(&shape, &bw_object::add_to_change_queue);
    QSignalSpy points(&shape, &bw_object::set_edit_point);
    // With false the move is still in progress, so the item moves but nothing is recorded yet.
    shape.edit_item()->move_by(60, 0, false);
    QCOMPARE(changes.count(), 0);
    // Offsets count from where the move began, not from the last step: 100 + 60 gives 160,
    // although this is the second call with 60.
    shape.edit_item()->move_by(60, 0, true);
    QCOMPARE(changes.count(), 1);
    const QList<QVariant> record = changes.first();
    QCOMPARE(record[0].toString(), QString("bw_object-s.position"));
    QCOMPARE(record[2].toString(), QString("bw_object-s.position"));
    // The whole position block is recorded as a single change, so one undo restores all of it. The
    // new value holds left 160 and the undo value left 100.
    QCOMPARE(bw_tag_record(record[1].toString()).get_tag_int("left"), 160);
    QCOMPARE(bw_tag_record(record[1].toString()).get_tag_int("top"), 100);
    QCOMPARE(bw_tag_record(record[3].toString()).get_tag_int("left"), 100);
    QCOMPARE(shape.preview_item()->self->pos(), QPointF(160, 100));
    QCOMPARE(points.count(), 0);
    QTRY_COMPARE(points.count(), 1);

    // A locked object takes no group move and no common value.
    shape.lock_changed(2);
    // Locking the object is itself recorded, so the spy is emptied before the calls that must do
    // nothing.
    changes.clear();
    shape.group_move(10, 10, true);
    shape.set_common_value(cv_left, 5);
    QCOMPARE(shape.edit_item()->self->pos(), QPointF(160, 100));
    QCOMPARE(changes.count(), 0);
}

void tst_object_changes::key_burst_timers()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-k", object_text(5), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    // The item has to be selected first, so that its panel and frame are showing and can be seen
    // to disappear during the key presses.
    object.edit_item()->set_selected(true, true);
    QSignalSpy moves(&object, &bw_object::key_move);
    QSignalSpy complete(&object, &bw_object::key_move_complete);
    for (int i = 0; i < 5; ++i)
        object.start_key_move(cv_left_delta, 1);
    // Each key press is passed on at once, while the panel and the frame stay hidden until the
    // burst is over.
    QCOMPARE(moves.count(), 5);
    QVERIFY(!object.edit_item()->shading_panel->isVisible());
    QVERIFY(!object.edit_item()->selection_frame->isVisible());
    QCOMPARE(complete.count(), 0);
    // Five presses end in a single completion signal, sent by a timer. The panel comes back
    // separately after that, hence the second wait.
    QTRY_COMPARE(complete.count(), 1);
    QTRY_VERIFY(object.edit_item()->shading_panel->isVisible());
    // Both timers must have stopped by now; one that kept running would fire again with no key
    // pressed.
    QVERIFY(!object.redisplay_timer->isActive());
    QVERIFY(!object.key_timer->isActive());
}

// An empty key marks a kind for which set_content changes nothing. points_at_once counts the edit
// points set within the call itself; for button and picture the point comes only later, from the
// timer.
void tst_object_changes::content_hooks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("points_at_once");
    QTest::newRow("text") << 1 << "bwml" << 1;
    QTest::newRow("drag") << 9 << "bwml" << 1;
    QTest::newRow("shape") << 2 << "style" << 1;
    QTest::newRow("video") << 12 << "style" << 1;
    QTest::newRow("button") << 4 << "style" << 0;
    QTest::newRow("picture") << 3 << "style" << 0;
    QTest::newRow("menu") << 7 << "" << 0;
    QTest::newRow("audio") << 13 << "style" << 1;
    QTest::newRow("start button") << 11 << "" << 0;
}

void tst_object_changes::content_hooks()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(int, points_at_once);
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    // A picture shows its image at the stored size, so the size
    // mode change has no size to commit.
    QString extra;
    if (kind == 3)
    {
        // The image is 120 by 60 to match the size written by object_text.
        QImage image(120, 60, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Base64 keeps the binary PNG data from clashing with the tags around it.
        extra = "<image>" + QString::fromLatin1(bytes.toBase64()) + "</image>";
    }
    bw_object object(nullptr, "bw_object-c", object_text(kind, extra), options, &edit_scene, &preview_scene, false);
    // Shapes take only a style their visual style lists.
    object.set_styles("", shape_styles());
    object.display(animation_none, screen_normal);
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    QSignalSpy points(&object, &bw_object::set_edit_point);
    // The same text serves all kinds; which tag it lands in, bwml or style, depends on the kind
    // and is given by the row's key.
    object.set_content("2");
    QCOMPARE(changes.count(), key.isEmpty() ? 0 : 1);
    QCOMPARE(points.count(), points_at_once);
    if (!key.isEmpty())
    {
        QCOMPARE(object.data.get_tag(key), QString("2"));
        QCOMPARE(object.preview_item()->item_data.get_tag(key), QString("2"));
        // Rows that already have their point pass at once, and the others wait here for the
        // delayed one. It needs the recorded change, so rows without a key are left out.
        QTRY_COMPARE(points.count(), 1);
    }
}

void tst_object_changes::paragraph_style_for_all()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-t", object_text(1, "<bwml>p1<bws>a<bws>b<bwb>p2<bws>c</bwml>"), options,
                     &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    // Paragraphs are separated by bwb and their fields by bws, with the style as the first field.
    // The first paragraph has three fields and goes from p1 to h1; the second has only two and
    // keeps p2.
    object.set_paragraph_style_all("h1");
    QCOMPARE(object.data.get_tag("bwml"), QString("h1<bws>a<bws>b<bwb>p2<bws>c"));
    QCOMPARE(changes.first()[1].toString(), QString("h1<bws>a<bws>b<bwb>p2<bws>c"));

    // Paragraphs of two fields stay, yet the change is still recorded.
    bw_object two(nullptr, "bw_object-u", object_text(1, "<bwml>p1<bws>a</bwml>"), options, &edit_scene,
                  &preview_scene, false);
    two.display(animation_none, screen_normal);
    QSignalSpy more(&two, &bw_object::add_to_change_queue);
    two.set_paragraph_style_all("h1");
    QCOMPARE(two.data.get_tag("bwml"), QString("p1<bws>a"));
    QCOMPARE(more.first()[0].toString(), QString("bw_object-u.bwml"));
    // The text's size is committed after it, since the text may have changed height.
    for (int i = 1; i < more.count(); ++i)
        QVERIFY(more[i][0].toString().startsWith("bw_object-u.position."));
}

void tst_object_changes::selection_marks_reach_their_own_keys()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-m", object_text(4), options, &edit_scene, &preview_scene, false);
    object.display(animation_none, screen_normal);
    bw_double_spin not_selected(nullptr, 0, "", "0");
    bw_double_spin is_selected(nullptr, 0, "", "0");
    // The box for not selected comes first. The two different values would show a swap: 1 is
    // stored as 100 and -0.5 as -50, each under its own key.
    object.connect_selection_marks(&not_selected, &is_selected);
    is_selected.setValue(1);
    not_selected.setValue(-0.5);
    QCOMPARE(object.data.get_tag("mark_if_selected"), QString("100"));
    QCOMPARE(object.data.get_tag("mark_if_not_selected"), QString("-50"));
}

// Deletes the object while its delayed edit point is still pending. A timer that outlived the
// object would call into freed memory during the wait.
void tst_object_changes::edit_point_timer_dies_with_the_object()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    auto* object = new bw_object(nullptr, "bw_object-d", object_text(4), options, &edit_scene, &preview_scene, false);
    object->display(animation_none, screen_normal);
    object->lock_changed(2);
    delete object;
    QTest::qWait(bw_time_scale::ms(800));
    // The edit item belongs to the scene and stays there after the object is gone, so items have
    // to cope without their object.
    QVERIFY(!edit_scene.items().isEmpty());
}

void tst_object_changes::items_outliving_their_object_do_nothing()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    auto* object = new bw_object(nullptr, "bw_object-o", object_text(4), options, &edit_scene, &preview_scene, false);
    object->display(animation_none, screen_normal);
    // The item is fetched while the object still exists, since afterwards only the scene holds it.
    bw_item_common* edit = object->edit_item();
    delete object;
    // Selecting the item must work without its object, and its stacking value stays at 1, as no
    // layer was stored.
    edit->set_selected(true, true);
    QCOMPARE(edit->self->zValue(), 1.0);
    edit->hide_controls(true);
    // Asking for text links must not bring up the link widget once there is no object to serve it.
    edit->set_show_text_links(1);
    QVERIFY(!edit->text_link->isVisible());
}

void tst_object_changes::selection_by_list_and_key_moves()
{
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object(nullptr, "bw_object-l", object_text(8, "<layer>2</layer>"), options, &edit_scene,
                     &preview_scene, false);
    object.display(animation_none, screen_normal);
    // Selecting through a list marks the object as selected but leaves the item at its layer, 2,
    // and opens no panel, so several objects can be selected without covering the scene.
    object.select_if_listed({"bw_object-x", "bw_object-l"});
    QVERIFY(object.selected);
    QCOMPARE(object.edit_item()->self->zValue(), 2.0);
    QVERIFY(!object.edit_item()->shading_panel->isVisible());
    // Ids are compared with regard to case, so this list does not contain the object, and being
    // left out of a list deselects it.
    object.select_if_listed({"BW_OBJECT-L"});
    QVERIFY(!object.selected);

    QSignalSpy changes(&object, &bw_object::add_to_change_queue);
    // Key moves go to both items at once but are not recorded: left goes from 100 to 95 and height
    // from 60 to 80, and the data catches up only with commit_geometry.
    object.apply_key_move(cv_left_delta, -5);
    object.apply_key_move(cv_height_delta, 20);
    for (bw_item_common* item : {object.edit_item(), object.preview_item()})
    {
        QCOMPARE(item->self->pos(), QPointF(95, 80));
        QCOMPARE(item->height, 80);
    }
    QCOMPARE(changes.count(), 0);
    object.commit_geometry();
    QCOMPARE(object.data.get_tag("position.left"), QString("95"));
    QCOMPARE(object.data.get_tag("position.height"), QString("80"));
    // Only the values that changed are recorded, each under its own key: left and height, but not
    // top and width. A finished move_by records the whole block instead.
    QCOMPARE(changes.count(), 2);
}

// The macro supplies main with an application object, which the widgets and timers need. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(tst_object_changes)
#include "tst_object_changes.moc"
