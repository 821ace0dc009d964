/*
 * Drives text objects from markup to recorded change: a bw_object gets data, options and a style,
 * is displayed on an edit and a preview scene, and is then edited through its menus, its editor or
 * direct calls. The checks read the two text items back and count the signals that carry changes.
 * In the markup, bwb separates paragraphs, bws separates a paragraph's fields (paragraph style,
 * comma list of character styles, text) and bwf separates the runs that the list entries belong
 * to. Apart from the picture test, tests build their own text_object, so only the time factor set
 * at the start is shared.
 */
#include "bw_bwml.h"
#include "bw_button_holder.h"
#include "bw_graphics_text_item.h"
#include "bw_object.h"
#include "bw_text_edit.h"
#include "bw_time_scale.h"
#include "text_style_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

namespace
{
// Takes the options from the specification file beside the test program, so that file has to be
// deployed with it. The extra tags go behind the content_spec text; the picture test uses this to
// add one option.
QString options_text(QString extra = {})
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec") + extra;
}

// A text object on two bare scenes, displayed in the fixture style.
struct text_object
{
    // Both scenes are declared before the object because members are built in this order and
    // destroyed in reverse: the object gets their addresses in its constructor and is gone before
    // they are.
    QGraphicsScene edit_scene;
    QGraphicsScene preview_scene;
    bw_object object;

    explicit text_object(QString data, bool read_only = false, QString style = text_style_fixture())
        : object(nullptr, "bw_object-12ab-34cd", "<otype>1</otype>" + data, options_text(), &edit_scene,
                 &preview_scene, read_only)
    {
        // The style is set before display, so the items are first shown with the fixture's styles.
        // Signals sent up to here reach no spy, since tests attach theirs after construction.
        object.set_styles("fixture", style);
        object.display(animation_none, screen_normal);
    }
    bw_graphics_text_item* edit() const
    {
        return object.edit_text_item;
    }
    bw_graphics_text_item* preview() const
    {
        return object.preview_text_item;
    }
};

// The markup records among the changes; ending an edit also commits the
// text's size, which data without a position records too.
QList<QList<QVariant>> markup_changes(const QSignalSpy& spy)
{
    // Builds a new list on each call, so a test calls it again after every action; an earlier
    // result does not grow with the spy. A change holds the object name and tag joined by a dot at
    // 0, the new value at 1 and the old value at 3.
    QList<QList<QVariant>> found;
    for (const QList<QVariant>& change : spy)
        if (change[0].toString().endsWith(".bwml"))
            found.append(change);
    return found;
}

// Wraps only the markup, so other tags such as background_style can be appended beside it in the
// object's data.
QString bwml(QString markup)
{
    return "<bwml>" + markup + "</bwml>";
}
}

// QtTest runs initTestCase first and then the slots in declared order. A slot ending in _data is
// no test itself: it supplies the rows for the slot of the same name without that ending, which
// runs once per row.
class tst_text_item : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults_without_data();
    void styles_stop_at_the_first_gap();
    void background_frame();
    void restyling_keeps_the_background_and_records_nothing();
    void read_only_panel_is_disabled_and_silent();
    void tab_ends_editing_without_a_tab();
    void closing_without_edits_records_nothing();
    void paragraphs_the_style_lacks_are_kept_data();
    void paragraphs_the_style_lacks_are_kept();
    void an_edit_records_markup_at_once();
    void paragraph_style_keeps_character_styles();
    void character_style_across_paragraphs();
    void paragraph_style_for_all_on_short_paragraphs();
    void style_menus_below_the_text();
    void pictures_for_people();
};

void tst_text_item::initTestCase()
{
    // Has to happen before the first object is made, which initTestCase guarantees; the factor
    // then stays in force for the whole run.
    bw_time_scale::set_factor(0.01);
}

void tst_text_item::defaults_without_data()
{
    // The data holds nothing but the object type, so the width of 100, layer entry 0 and the
    // missing frame are all fallbacks.
    text_object t("");
    QCOMPARE(t.edit()->width, 100);
    QCOMPARE(t.edit()->textWidth(), 100.0);
    QCOMPARE(t.preview()->textWidth(), 100.0);
    QCOMPARE(t.edit()->layer_menu->currentIndex(), 0);
    QCOMPARE(t.edit()->paragraph_menu->count(), 4);
    QCOMPARE(t.edit()->character_menu->count(), 3);
    // None and the two shape styles.
    QCOMPARE(t.edit()->background_style_menu->count(), 3);
    QVERIFY(!t.edit()->background_frame);
}

void tst_text_item::styles_stop_at_the_first_gap()
{
    // Moves the fixture's ps3 entry to ps5, then adds a new ps3 and an empty ps4. Reading has to
    // stop at the empty ps4, which leaves four styles; reading on past the gap would find ps5 and
    // give five.
    const QString style = QString(text_style_fixture()).replace("<ps3>", "<ps5>").replace("</ps3>", "</ps5>")
                          + "<ps3><name>x</name><start_tag><p></start_tag><end_tag></p></end_tag></ps3>"
                          + "<ps4></ps4>";
    text_object t(bwml("0<bws>0<bws>a"), false, style);
    QCOMPARE(t.edit()->paragraph_styles.size(), 4);
    QCOMPARE(t.edit()->paragraph_menu->count(), 4);
}

void tst_text_item::background_frame()
{
    text_object t(bwml("0<bws>0<bws>framed") + "<background_style>2</background_style>");
    for (bw_graphics_text_item* item : {t.edit(), t.preview()})
    {
        QVERIFY(item->background_frame);
        QCOMPARE(item->background_frame->pen().widthF(), 3.0);
        QCOMPARE(item->background_frame->brush().color(), QColor("#dbe8f5"));
        // The frame stands 2 units outside the text on every side, so a text rectangle of 100 by
        // 40 gets a frame of 104 by 44.
        QCOMPARE(item->background_frame->rect(), item->boundingRect().adjusted(-2, -2, 2, 2));
    }
    QCOMPARE(t.edit()->background_style_menu->currentIndex(), 2);

    QSignalSpy changes(&t.object, &bw_object::add_to_change_queue);
    t.edit()->background_style_menu->setCurrentIndex(0);
    QVERIFY(!t.edit()->background_frame);
    QVERIFY(!t.preview()->background_frame);
    // One choice removes the frame from both items but is recorded once, with new value 0 and old
    // value 2.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes[0][1].toString(), QString("0"));
    QCOMPARE(changes[0][3].toString(), QString("2"));

    // Entry 1 is the other shape style, told apart by its pen width of 1 instead of 3.
    t.edit()->background_style_menu->setCurrentIndex(1);
    QVERIFY(t.edit()->background_frame);
    QCOMPARE(t.edit()->background_frame->pen().widthF(), 1.0);
    // Beyond the list: ignored.
    t.edit()->background_style_menu_changed(3);
    // The menu has entries 0 to 2. The handler is called directly with 3 because a combo box
    // cannot select an entry it lacks; the earlier choice of 1 must survive.
    QCOMPARE(t.edit()->background_style, 1);
}

void tst_text_item::restyling_keeps_the_background_and_records_nothing()
{
    text_object t(bwml("0<bws>0<bws>a") + "<background_style>2</background_style>");
    QSignalSpy changes(&t.object, &bw_object::add_to_change_queue);
    QSignalSpy points(&t.object, &bw_object::set_edit_point);
    // A style with one shape style: the stored entry 2 lies beyond its list.
    QString narrow = text_style_fixture();
    // The dot in the pattern does not match a line break, so the entry is removed only while the
    // fixture keeps it on one line. The menu count of 2 below, None plus one shape style, confirms
    // the removal.
    narrow.remove(QRegularExpression("<ss1>.*</ss1>"));
    t.object.set_styles("narrow", narrow);
    QCOMPARE(t.edit()->background_style_menu->count(), 2);
    // The menu can no longer show entry 2, yet the stored value must stay. If refilling the menu
    // wrote its new index back, the user's choice would be lost merely by trying another style.
    QCOMPARE(t.object.data.get_tag("background_style"), QString("2"));
    // Back to the full style: entry 2 again, still nothing recorded.
    t.object.set_styles("fixture", text_style_fixture());
    QCOMPARE(t.edit()->background_style_menu->currentIndex(), 2);
    QCOMPARE(t.object.data.get_tag("background_style"), QString("2"));
    // Runs the event loop briefly so that a change or edit point sent with a delay would be
    // counted too.
    QTest::qWait(10);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(points.count(), 0);
}

void tst_text_item::read_only_panel_is_disabled_and_silent()
{
    text_object t(bwml("0<bws>0<bws>a"), true);
    QSignalSpy changes(&t.object, &bw_object::add_to_change_queue);
    for (QWidget* widget : {static_cast<QWidget*>(t.edit()->paragraph_menu.data()),
                            static_cast<QWidget*>(t.edit()->character_menu.data()),
                            static_cast<QWidget*>(t.edit()->background_style_menu.data()),
                            static_cast<QWidget*>(t.edit()->edit_button.data())})
        QVERIFY(!widget->isEnabled());
    // Disabling a combo box stops the user but not setCurrentIndex, which still changes the index
    // and signals it. The object itself therefore has to stay silent. The click below does
    // nothing, because a disabled button ignores click().
    t.edit()->background_style_menu->setCurrentIndex(1);
    t.edit()->edit_button->click();
    QVERIFY(!t.edit()->editor);
    QCOMPARE(changes.count(), 0);
}

void tst_text_item::tab_ends_editing_without_a_tab()
{
    text_object t(bwml("0<bws>0<bws>Hello"));
    QSignalSpy tabs(&t.object, &bw_object::tab_to_next_control);
    QSignalSpy spy(&t.object, &bw_object::add_to_change_queue);
    t.edit()->edit_button->click();
    // A guarded pointer, since the test looks at the editor again after editing has ended and the
    // widget may be deleted by then.
    QPointer<bw_text_edit> editor = t.edit()->editor;
    QVERIFY(editor);
    QVERIFY(t.edit()->paragraph_holder->isVisible());
    QVERIFY(!t.edit()->edit_button_holder->isVisible());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor.data(), Qt::Key_Tab);
    QVERIFY(!t.edit()->editor);
    QCOMPARE(tabs.count(), 1);
    // The Tab must neither reach the text nor count as an edit. Only markup records are counted,
    // because closing may also record the size.
    QCOMPARE(markup_changes(spy).count(), 0);
    QCOMPARE(t.object.data.get_tag("bwml"), QString("0<bws>0<bws>Hello"));
    QVERIFY(!t.edit()->paragraph_holder->isVisible());
    // The item lets go of its editor at once, but the widget itself may go later through the event
    // loop, so this check waits.
    QTRY_VERIFY(!editor);
}

void tst_text_item::closing_without_edits_records_nothing()
{
    // Covers two runs with different character styles and a last paragraph whose style list and
    // text are both empty; neither may make an untouched text look edited.
    text_object t(bwml("0<bws>0,1<bws>Hello <bwf>world<bwb>2<bws><bws>"));
    QSignalSpy spy(&t.object, &bw_object::add_to_change_queue);
    t.object.edit_button_pressed();
    QVERIFY(t.edit()->editor);
    t.object.apply_focus(true);
    QVERIFY(!t.edit()->editor);
    QCOMPARE(markup_changes(spy).count(), 0);
}

void tst_text_item::paragraphs_the_style_lacks_are_kept_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("edited");
    // With four styles the valid numbers are 0 to 3, so 7 has no match. The edit goes into the
    // first paragraph, and the second must come out with its 7 and both runs unchanged.
    QTest::newRow("style 7 of 4") << "0<bws>0<bws>Hi<bwb>7<bws>0,1<bws>kept <bwf>text"
                                  << "0<bws>0<bws>Hi there<bwb>7<bws>0,1<bws>kept <bwf>text";
    QTest::newRow("style field no number") << "0<bws>0<bws>Hi<bwb>x<bws>0<bws>kept text"
                                           << "0<bws>0<bws>Hi there<bwb>x<bws>0<bws>kept text";
    QTest::newRow("only paragraph") << "9<bws>0<bws>kept text" << "9<bws>0<bws>kept text there";
    // Markup the writer would store otherwise is left as it is too.
    QTest::newRow("not as the writer stores it") << "0<bws><bws>Hi<bwb>0<bws>1,1<bws>kept <bwf>text"
                                                 << "0<bws>0<bws>Hi there<bwb>0<bws>1<bws>kept text";
}

// Opening and closing the editor (edit button, double-click or Tab, then a
// click elsewhere) stores nothing; an edit stores every paragraph's text.
void tst_text_item::paragraphs_the_style_lacks_are_kept()
{
    QFETCH(QString, markup);
    QFETCH(QString, edited);
    text_object t(bwml(markup));
    // The plain text joins the runs, so "kept" and "text" are found as one phrase even where the
    // markup splits them.
    QVERIFY(t.edit()->toPlainText().contains("kept text"));
    QSignalSpy spy(&t.object, &bw_object::add_to_change_queue);
    t.object.edit_button_pressed();
    QVERIFY(t.edit()->editor->toPlainText().contains("kept text"));
    t.object.apply_focus(true);
    // Opens the editor a second time by the item's own call instead of the object's button
    // handler, so both ways in are covered.
    t.edit()->start_editing();
    QVERIFY(t.edit()->editor);
    t.object.apply_focus(true);
    QCOMPARE(markup_changes(spy).count(), 0);
    QCOMPARE(t.object.data.get_tag("bwml"), markup);

    t.object.edit_button_pressed();
    QTextCursor cursor(t.edit()->editor->document()->firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    // True only for the row with a single paragraph, where the added word ends the whole text. In
    // the other rows it ends the first paragraph and kept text follows.
    if (edited.endsWith(" there"))
        cursor.movePosition(QTextCursor::End);
    cursor.insertText(" there");
    t.object.apply_focus(true);
    QCOMPARE(markup_changes(spy).count(), 1);
    QCOMPARE(markup_changes(spy)[0][1].toString(), edited);
}

void tst_text_item::an_edit_records_markup_at_once()
{
    text_object t(bwml("0<bws>0<bws>Hello"));
    QSignalSpy spy(&t.object, &bw_object::add_to_change_queue);
    QSignalSpy points(&t.object, &bw_object::set_edit_point);
    t.object.edit_button_pressed();
    t.edit()->editor->moveCursor(QTextCursor::End);
    t.edit()->editor->insertPlainText(" there");
    t.object.apply_focus(false);
    // Checked without running the event loop, so the record must be sent while the editor closes.
    // The single edit gives one markup record and one edit point, and the preview already shows
    // the new text.
    QCOMPARE(markup_changes(spy).count(), 1);
    QCOMPARE(markup_changes(spy)[0][0].toString(), QString("bw_object-12ab-34cd.bwml"));
    QCOMPARE(markup_changes(spy)[0][1].toString(), QString("0<bws>0<bws>Hello there"));
    QCOMPARE(markup_changes(spy)[0][3].toString(), QString("0<bws>0<bws>Hello"));
    QCOMPARE(points.count(), 1);
    QCOMPARE(t.preview()->markup, QString("0<bws>0<bws>Hello there"));
    QVERIFY(t.preview()->toPlainText().contains("Hello there"));
}

void tst_text_item::paragraph_style_keeps_character_styles()
{
    text_object t(bwml("0<bws>0,1<bws>a<bwf>b<bwb>0<bws>2<bws>c<bwb>1<bws>0,1<bws>d<bwf>e"));
    t.object.edit_button_pressed();
    t.edit()->editor->selectAll();
    t.object.paragraph_menu_changed(1);
    // Only the first field of each paragraph changes: styles 0, 0, 1 become 1, 1, 1, while the
    // character lists 0,1 and 2 and 0,1 stay as they were.
    QCOMPARE(t.edit()->get_markup(), QString("1<bws>0,1<bws>a<bwf>b<bwb>1<bws>2<bws>c<bwb>1<bws>0,1<bws>d<bwf>e"));
    // One undo step takes the whole choice back.
    t.edit()->editor->undo();
    // Undo brings back 0, 0, 1 in one go, so the three paragraph changes have to form one edit
    // block; separate steps would restore just the last one changed.
    QCOMPARE(t.edit()->get_markup(), QString("0<bws>0,1<bws>a<bwf>b<bwb>0<bws>2<bws>c<bwb>1<bws>0,1<bws>d<bwf>e"));
}

void tst_text_item::character_style_across_paragraphs()
{
    text_object t(bwml("0<bws>0<bws>abcd<bwb>1<bws>0<bws>efgh"));
    t.object.edit_button_pressed();
    QTextCursor cursor = t.edit()->editor->textCursor();
    // The paragraph break takes a position of its own: abcd covers 0 to 4 and efgh starts at 5.
    // Selecting 2 to 7 thus takes cd, the break and ef, which splits both paragraphs into two
    // runs, with lists 0,1 and 1,0.
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    t.edit()->editor->setTextCursor(cursor);
    t.object.character_menu_changed(1);
    QCOMPARE(t.edit()->get_markup(), QString("0<bws>0,1<bws>ab<bwf>cd<bwb>1<bws>1,0<bws>ef<bwf>gh"));
    // The menus follow the cursor.
    cursor.setPosition(6);
    t.edit()->editor->setTextCursor(cursor);
    QCOMPARE(t.edit()->paragraph_menu->currentIndex(), 1);
    QCOMPARE(t.edit()->character_menu->currentIndex(), 1);
}

void tst_text_item::paragraph_style_for_all_on_short_paragraphs()
{
    // These paragraphs have two fields instead of three. They must come back unchanged, with no
    // style number written into them, while each call still adds one markup record.
    text_object t(bwml("0<bws>a<bwb>1<bws>b"));
    QSignalSpy spy(&t.object, &bw_object::add_to_change_queue);
    t.object.set_paragraph_style_all("3");
    QCOMPARE(markup_changes(spy).count(), 1);
    QCOMPARE(markup_changes(spy)[0][1].toString(), QString("0<bws>a<bwb>1<bws>b"));

    t.object.set_paragraph_style_all("2");
    QCOMPARE(markup_changes(spy).count(), 2);
}

void tst_text_item::style_menus_below_the_text()
{
    text_object t(bwml("0<bws>0<bws>short"));
    t.object.edit_button_pressed();
    // Makes sure the text is short enough for the lower limit to decide: the menus sit 15 below
    // the text but never above 100.
    QVERIFY(t.edit()->boundingRect().bottom() + 15 < 100);
    QCOMPARE(t.edit()->paragraph_holder->pos().y(), 100.0);
    QCOMPARE(t.edit()->character_holder->pos().y(), 100.0);
    t.object.apply_focus(true);

    text_object tall(bwml("0<bws>0<bws>a<bwb>0<bws>0<bws>b<bwb>1<bws>0<bws>c<bwb>1<bws>0<bws>d<bwb>1<bws>0<bws>e"));
    tall.object.edit_button_pressed();
    // Uses whole numbers on purpose: QRect::bottom() is top plus height minus 1, so a rectangle
    // from 0 with height 120 gives 119 and puts the menus at 134.
    const int bottom = tall.edit()->boundingRect().toRect().bottom();
    QVERIFY(bottom + 15 > 100);
    QCOMPARE(tall.edit()->paragraph_holder->pos().y(), static_cast<qreal>(bottom + 15));
}

// Texts in the installed style: paragraph and character styles, both lists,
// a background frame, and one text with its in-place editor open.
void tst_text_item::pictures_for_people()
{
    const QString style_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    QVERIFY(style.read_text_file(style_folder + "style.txt"));
    // A fixed scene rectangle keeps the picture size independent of the items. Texts start at 60,
    // 480, 900 and 1320 and are 260 wide, so the last ends at 1580, inside the 1760.
    QGraphicsScene edit_scene(0, 0, 1760, 420);
    QGraphicsScene preview_scene(0, 0, 1760, 420);
    const QStringList markups = {
        "1<bws>0<bws>Heading<bwb>0<bws>0,1,0,2<bws>Body text with <bwf>bold<bwf> and <bwf>highlighted<bwf> runs.",
        "0<bws>0<bws>Bullets:<bwb>2<bws>0<bws>first<bwb>2<bws>0<bws>second<bwb>3<bws>0<bws>one<bwb>3<bws>0<bws>two",
        "0<bws>0,1<bws>A text in a <bwf>background frame",
        "0<bws>0<bws>Being edited in place<bwb>2<bws>1<bws>a listed line",
    };
    QList<bw_object*> objects;
    for (int i = 0; i < markups.size(); ++i)
    {
        // The markup is filled in last, so a percent sign with a digit in it could not be taken
        // for a place marker by a later arg call.
        const QString data = QString("<otype>1</otype><position><left>%1</left><top>40</top><width>260</width>"
                                     "</position><background_style>%2</background_style><bwml>%3</bwml>")
                                 .arg(60 + i * 420)
                                 .arg(i == 2 ? 2 : 0)
                                 .arg(markups[i]);
        auto* object = new bw_object(nullptr, "bw_object-" + QString::number(i + 1), data,
                                     options_text("<show_advanced_controls>1</show_advanced_controls>"), &edit_scene,
                                     &preview_scene, false);
        object->set_styles(style_folder, style.data);
        object->display(animation_none, screen_normal);
        objects.append(object);
    }
    // Puts the second text in its selected state and the fourth in its editor, so the edit picture
    // shows these beside plain texts.
    objects[1]->edit_item()->set_selected(true, true);
    objects[3]->edit_text_item->start_editing();
    QVERIFY(objects[3]->edit_text_item->editor);
    const QString shots = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(shots));
    for (auto [scene, name] : {std::pair<QGraphicsScene*, QString>{&edit_scene, "texts_edit_scene.png"},
                               std::pair<QGraphicsScene*, QString>{&preview_scene, "texts_preview_scene.png"}})
    {
        // The image has the scene's size, so render draws it at scale 1. A new QImage holds
        // undefined pixels, which is why it is filled first.
        QImage picture(scene->sceneRect().size().toSize(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        scene->render(&painter);
        painter.end();
        QVERIFY(picture.save(shots + "/" + name));
    }
    // Editing ends before the objects are taken down, so no editor is open while its object leaves
    // the scenes.
    objects[3]->edit_text_item->end_editing(false);
    for (bw_object* object : objects)
        object->take_down(false);
    // Items may leave only once the event loop runs, so this waits for them. The scenes are
    // locals, and a QGraphicsScene deletes whatever items it still holds when it is destroyed.
    QTRY_VERIFY(edit_scene.items().isEmpty());
}

// Creates the application object that the widgets need and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_text_item)
#include "tst_text_item.moc"
