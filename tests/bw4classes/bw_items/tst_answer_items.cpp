/*
 * Builds live objects from tagged text, each shown in an edit scene and a preview scene, then
 * works their widgets from code and compares what they show with what the object stores. The
 * option text is read once and a scripted user is installed before the first test, since objects
 * take the one and the image button needs the other. Each test owns its scenes and objects, so
 * nothing of them passes to the next test. The scripted user is shared, and is emptied after every
 * table row. Two of the helpers make image files and save pictures of a scene.
 */
#include "bomb_png.h"
#include "bw_ask_user.h"
#include "bw_button_holder.h"
#include "bw_check_box.h"
#include "bw_double_spin.h"
#include "bw_drag_image.h"
#include "bw_drag_targets.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_feedback_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_line_edit.h"
#include "bw_number_display.h"
#include "bw_object.h"
#include "bw_text_link.h"
#include "bw_time_scale.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QValidator>
#include <QtTest>

#include <memory>

namespace
{
QString options_text()
{
    // The specification is looked for beside the test program, not in the working directory. A
    // failed read is not noticed here; initTestCase checks the text that comes back.
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

QString object_text(int kind, QString extra = {}, QString position = "<left>100</left><top>80</top><width>120</width><height>30</height>")
{
    // The tests use kind 2 for a shape, 7 for a menu, 8 for a field, 9 for a drag and 10 for
    // feedback. A given position replaces the default one whole: "<left>5</left>" leaves the
    // object without top, width or height.
    return "<otype>" + QString::number(kind) + "</otype><position>" + position + "</position>" + extra;
}

// The world of one test. Members are destroyed in reverse order, so the objects go first, while
// the two scenes they were given still exist.
struct scenes
{
    // The scene rectangle is fixed, so saved pictures measure 1400 by 900 wherever the items
    // stand.
    QGraphicsScene edit_scene{0, 0, 1400, 900};
    QGraphicsScene preview_scene{0, 0, 1400, 900};
    QString options;
    QList<std::shared_ptr<bw_object>> objects;

    explicit scenes(QString options) : options(options) {}

    // Makes an object, displays it and hands back a reference. The list keeps the object alive,
    // and later additions move just the shared pointers, so earlier references stay valid until
    // the scenes object ends.
    bw_object& add(QString id, QString text, bool read_only = false)
    {
        auto object = std::make_shared<bw_object>(nullptr, id, text, options, &edit_scene, &preview_scene, read_only);
        object->display(animation_none, screen_normal);
        object->set_updating(false);
        objects.append(object);
        return *object;
    }
};

// Answers the dialogs as a test script says.
class scripted_user : public bw_ask_user
{
public:
    QString file;
    QStringList warnings;
    QString open_file_name(QWidget*, QString, QString, QString) override { return file; }
    void warning(QWidget*, QString, QString message) override { warnings.append(message); }
};

// Makes a readable PNG of exactly the given number of bytes, which must be no fewer than the
// encoded picture needs. Its 20 by 10 pixels are the size drag_image_files expects to see on the
// object.
QByteArray png_of_size(int bytes)
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The decoder stops at the image's end; the rest only makes the file large.
    png.append(QByteArray(bytes - png.size(), '\0'));
    return png;
}

// Turns the first marks into text, so that they compare with a table column. It stops at the end
// of a list that is too short; the comparison then fails on the length instead of reading past the
// end.
QStringList marks_of(const QList<int>& marks, int count)
{
    QStringList list;
    for (int i = 0; i < count && i < marks.size(); ++i)
        list.append(QString::number(marks[i]));
    return list;
}

// Draws a whole scene at one pixel per unit into the screenshot folder. QVERIFY returns from the
// function it stands in, so a failure here is recorded but the calling test runs on.
void save_scene(QGraphicsScene& scene, QString name)
{
    const QString folder = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(folder));
    QImage picture(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the scene paints just where its items are.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    scene.render(&painter);
    painter.end();
    QVERIFY(picture.save(folder + "/" + name));
}
}

class tst_answer_items : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these slots: it runs initTestCase once at the start and
    // cleanup after each test or row, and takes the rows of a test from the slot of the same name
    // ending in _data.
    void initTestCase();
    void cleanup();
    void reading_marks_lists_data();
    void reading_marks_lists();
    void each_read_clears_the_answer();
    void widths_data();
    void widths();
    void validators_data();
    void validators();
    void read_only_panels();
    void drag_image_files_data();
    void drag_image_files();
    void drag_labels_and_many_shapes();
    void drag_rendering_grows_by_the_line();
    void feedback_conditions_data();
    void feedback_conditions();
    void feedback_marks();
    void feedback_control_link_before_the_first_raise();
    void pictures();

private:
    QString options;
    // The installed address points at this member, which lives as long as the test object and so
    // outlasts every object made in a test.
    scripted_user user;
};

void tst_answer_items::initTestCase()
{
    // The wait in pictures is asked of the same class, so it follows this factor instead of being
    // a fixed time.
    bw_time_scale::set_factor(0.01);
    options = options_text();
    // Stops the run early when the specification was not found or lacks the drag texts: after a
    // failure here Qt Test runs none of the tests, instead of letting each fail for a reason hard
    // to see.
    QVERIFY(options.contains("ob_graphic_drag"));
    bw_ask_user::install(&user);
}

// drag_image_files counts warnings exactly, one or none, so a warning left by an earlier row would
// fail the next.
void tst_answer_items::cleanup()
{
    user.file.clear();
    user.warnings.clear();
}

// In a marks list <b6w> parts the entries and <q3m> parts an entry's text from its mark. The same
// value goes to a field and to a menu, which have separate expected columns because they treat
// blank entries differently.
void tst_answer_items::reading_marks_lists_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("field_texts");
    QTest::addColumn<QStringList>("field_marks");
    QTest::addColumn<QStringList>("menu_options");
    QTest::addColumn<QStringList>("menu_marks");

    QTest::newRow("empty") << "" << QStringList{"", ""} << QStringList{"0", "0"} << QStringList{} << QStringList{};
    // Empty pieces between separators take no row: b lands in row 1 although two separators stand
    // before it, and row 2 is already padding with mark 0.
    QTest::newRow("doubled and edge separators")
        << "<b6w>a<q3m>1<b6w><b6w>b<q3m>2<b6w>" << QStringList{"a", "b", ""} << QStringList{"1", "2", "0"}
        << QStringList{"a", "b"} << QStringList{"1", "2"};
    // Blanks count as text for the field, which keeps "  " and its 50 in row 1. The menu drops
    // that entry together with its mark, so menu index 1 is " no " with -50. Spaces around a word
    // are kept in both.
    QTest::newRow("blank second menu entry")
        << "yes<q3m>100<b6w>  <q3m>50<b6w> no <q3m>-50" << QStringList{"yes", "  ", " no "}
        << QStringList{"100", "50", "-50"} << QStringList{"yes", " no "} << QStringList{"100", "-50"};
    // A word, a fraction, an empty mark and a missing one all read as 0; 1.5 is not cut to 1.
    QTest::newRow("marks not whole numbers") << "a<q3m>abc<b6w>b<q3m>1.5<b6w>c<q3m><b6w>d"
                                             << QStringList{"a", "b", "c", "d"} << QStringList{"0", "0", "0", "0"}
                                             << QStringList{"a", "b", "c", "d"} << QStringList{"0", "0", "0", "0"};
    // Just the second piece of an entry is its mark: a gets 5 and the x is ignored, while b gets 0
    // from "c" and not the 7 after it.
    QTest::newRow("extra fields and a cut text") << "a<q3m>5<q3m>x<b6w>b<q3m>c<q3m>7" << QStringList{"a", "b"}
                                                 << QStringList{"5", "0"} << QStringList{"a", "b"}
                                                 << QStringList{"5", "0"};
    QStringList many;
    for (int i = 0; i < 120; ++i)
        many.append(QString("e%1<q3m>%1").arg(i));
    // The expected lists name two entries only. The test recognises this row by its 119 separators
    // and checks the limit of 100 itself.
    QTest::newRow("120 entries") << many.join("<b6w>") << QStringList{"e0", "e1"} << QStringList{"0", "1"}
                                 << QStringList{"e0", "e1"} << QStringList{"0", "1"};
}

void tst_answer_items::reading_marks_lists()
{
    QFETCH(QString, value);
    QFETCH(QStringList, field_texts);
    QFETCH(QStringList, field_marks);
    QFETCH(QStringList, menu_options);
    QFETCH(QStringList, menu_marks);

    scenes s(options);
    bw_object& field = s.add("bw_object-f", object_text(8, "<marks_array>" + value + "</marks_array>"));
    bw_object& menu = s.add("bw_object-m", object_text(7, "<marks_array>" + value + "</marks_array>"));
    bw_graphics_field_item* f = field.preview_field_item;
    bw_graphics_menu_item* m = menu.preview_menu_item;
    // The field's lists have 100 places however few entries are given; unused ones hold empty text
    // and mark 0.
    QCOMPARE(f->entry_texts.size(), 100);
    QCOMPARE(f->entry_marks.size(), 100);
    QCOMPARE(f->entry_texts.mid(0, field_texts.size()), field_texts);
    QCOMPARE(marks_of(f->entry_marks, field_marks.size()), field_marks);

    // For 120 entries the menu must stop at 100, the last being e99. In the other rows the
    // expected list is complete, so its length is the count.
    const int expected_options = value.count("<b6w>") >= 119 ? 100 : menu_options.size();
    QCOMPARE(m->answer_menu->count(), expected_options);
    QCOMPARE(m->entry_marks.size(), expected_options);
    for (int i = 0; i < menu_options.size(); ++i)
        QCOMPARE(m->answer_menu->itemText(i), menu_options[i]);
    QCOMPARE(marks_of(m->entry_marks, menu_marks.size()), menu_marks);
    if (expected_options == 100)
        QCOMPARE(m->answer_menu->itemText(99), QString("e99"));

    // The panels show the same: row i entry i, 100 rows however long the list.
    field.edit_field_item->set_selected(true, true);
    const bw_marks_panel& panel = field.edit_field_item->marks_panel;
    QCOMPARE(panel.entry_edits.size(), 100);
    for (int i = 0; i < field_texts.size(); ++i)
        QCOMPARE(panel.entry_edits[i]->text(), field_texts[i]);
    // The panel and the answer item read a fraction differently. For 1.5 the mark used for the
    // answer is 0, as the row expects, yet the author's spin box shows a value above 0; "abc" is 0
    // in both.
    if (value.startsWith("a<q3m>abc"))
    {
        QCOMPARE(panel.mark_spins[0]->value(), 0.0);
        QVERIFY(panel.mark_spins[1]->value() > 0);
    }

    // Reading twice leaves the same.
    const QStringList texts = f->entry_texts;
    f->read_marks_array(value);
    QCOMPARE(f->entry_texts, texts);
    m->read_marks_array(value);
    // The count shows that a second read replaces the options; adding to them would give a
    // two-entry menu four.
    QCOMPARE(m->answer_menu->count(), expected_options);
}

// Even a list identical to the present one must drop the answer, both in the widget and in the
// object's answer_index, where -1 means no answer. The answer is first set and checked, so that
// the clearing can be seen.
void tst_answer_items::each_read_clears_the_answer()
{
    scenes s(options);
    bw_object& field = s.add("bw_object-f", object_text(8, "<field_type>1</field_type><marks_array>a<q3m>100</marks_array>"));
    bw_object& menu = s.add("bw_object-m", object_text(7, "<marks_array>a<q3m>100<b6w>b<q3m>0</marks_array>"));
    field.preview_field_item->answer_edit->setText("a");
    QCOMPARE(field.answer_index, 0);
    field.preview_field_item->read_marks_array("a<q3m>100");
    QCOMPARE(field.preview_field_item->answer_edit->text(), QString());
    QCOMPARE(field.answer_index, -1);
    menu.preview_menu_item->answer_menu->setCurrentIndex(1);
    QCOMPARE(menu.answer_index, 1);
    menu.preview_menu_item->read_marks_array("a<q3m>100<b6w>b<q3m>0");
    QCOMPARE(menu.preview_menu_item->answer_menu->currentIndex(), -1);
    QCOMPARE(menu.answer_index, -1);
}

// A missing width becomes 100 for a field and 120 for a menu, and a missing height 100 for both. A
// stored field width of 40 is raised to 60, while a menu's 200 stays as it is.
void tst_answer_items::widths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("field without width") << 8 << "<left>5</left>" << 100 << 100;
    QTest::newRow("narrow field") << 8 << "<width>40</width><height>30</height>" << 60 << 30;
    QTest::newRow("menu without width") << 7 << "" << 120 << 100;
    QTest::newRow("wide menu") << 7 << "<width>200</width><height>25</height>" << 200 << 25;
}

void tst_answer_items::widths()
{
    QFETCH(int, kind);
    QFETCH(QString, position);
    QFETCH(int, width);
    QFETCH(int, height);
    scenes s(options);
    bw_object& object = s.add("bw_object-1", object_text(kind, {}, position));
    for (bw_item_common* item : {object.edit_item(), object.preview_item()})
    {
        QCOMPARE(dynamic_cast<QGraphicsRectItem*>(item->self)->rect().toRect().size(), QSize(width, height));
        QCOMPARE(item->width, width);
        QCOMPARE(item->height, height);
    }
    // The data keeps what was stored.
    QCOMPARE(object.data.get_tag("position.width"), bw_tag_record("<p>" + position + "</p>").get_tag("p.width"));
    // The casts are needed because a conditional expression cannot find a common type for two
    // unrelated widget pointers.
    QWidget* answer = kind == 8 ? static_cast<QWidget*>(object.preview_field_item->answer_edit)
                                : static_cast<QWidget*>(object.preview_menu_item->answer_menu);
    QCOMPARE(answer->size(), QSize(width, height));
}

// The rows tell what the types take: 0 is free text, 2 and 3 a single word, 4 a whole number and 5
// a real number written with a point.
void tst_answer_items::validators_data()
{
    QTest::addColumn<int>("field_type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("text takes spaces") << 0 << "New York" << true;
    QTest::newRow("one word refuses a space") << 2 << "New York" << false;
    QTest::newRow("one word exact refuses a space") << 3 << "a b" << false;
    QTest::newRow("one word") << 2 << "York" << true;
    QTest::newRow("integer refuses a point") << 4 << "3.5" << false;
    QTest::newRow("negative integer") << 4 << "-12" << true;
    QTest::newRow("negative real, two places") << 5 << "-3.25" << true;
    QTest::newRow("real refuses a comma") << 5 << "3,5" << false;
    QTest::newRow("real refuses letters") << 5 << "3a" << false;
}

void tst_answer_items::validators()
{
    QFETCH(int, field_type);
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    scenes s(options);
    bw_object& field = s.add("bw_object-f", object_text(8));
    QLineEdit* line = field.preview_field_item->answer_edit;
    QCOMPARE(line->maxLength(), 100);
    // The author picks the kinds in turn; the line keeps one restriction, the last.
    for (int type : {4, 5, field_type})
        field.edit_field_item->field_type_menu->setCurrentIndex(type);
    QCOMPARE(field.data.get_tag("field_type"), QString::number(field_type));
    // QLineEdit does not delete its former validator when given a new one. Counting the children
    // therefore shows a validator left behind by types 4 and 5; types 0 and 1 must end with none.
    QCOMPARE(line->findChildren<QValidator*>().size(), field_type <= 1 ? 0 : 1);
    const QValidator* validator = line->validator();
    if (!validator)
    {
        QVERIFY(allowed);
        return;
    }
    // validate takes both arguments by reference and may change them, so it gets copies.
    QString typed = text;
    int cursor = typed.size();
    // Only Invalid counts as refused. An Intermediate text is one the line edit still lets the
    // user type.
    QCOMPARE(validator->validate(typed, cursor) != QValidator::Invalid, allowed);
}

// Read-only objects must show their stored values with the widgets disabled. The shape is not
// read-only, so the drag's disabled boxes come from the drag itself.
void tst_answer_items::read_only_panels()
{
    scenes s(options);
    bw_object& menu = s.add("bw_object-m", object_text(7, "<marks_array>a<q3m>100</marks_array>"), true);
    bw_object& field = s.add("bw_object-f", object_text(8, "<marks_array>a<q3m>100</marks_array>"), true);
    bw_object& drag = s.add("bw_object-d", object_text(9, "<marks_array><sid>x</sid><mk>50</mk><tg>2</tg></marks_array>"), true);
    bw_object& shape = s.add("x", object_text(2));
    // The stored entry's sid is this shape's id, x, so its target 2 and mark 50 appear in row 0 as
    // a checked box and 0.5.
    drag.set_shape_objects({&shape});
    menu.edit_menu_item->set_selected(true, true);
    field.edit_field_item->set_selected(true, true);
    drag.edit_drag_item->set_selected(true, true);
    QCOMPARE(menu.edit_menu_item->marks_panel.entry_edits[0]->text(), QString("a"));
    QVERIFY(!menu.edit_menu_item->marks_panel.entry_edits[0]->isEnabled());
    QVERIFY(!menu.edit_menu_item->not_selected_mark->isEnabled());
    QVERIFY(!field.edit_field_item->field_type_menu->isEnabled());
    QVERIFY(!field.edit_field_item->marks_panel.mark_spins[0]->isEnabled());
    bw_graphics_drag_item* item = drag.edit_drag_item;
    QCOMPARE(item->target_boxes[0]->checkState(), Qt::Checked);
    QCOMPARE(item->mark_boxes[0]->value(), 0.5);
    QVERIFY(!item->target_boxes[0]->isEnabled());
    QVERIFY(!item->mark_boxes[0]->isEnabled());
    QVERIFY(!item->select_button->isEnabled());
    // A disabled spin box still accepts setValue from code. The spy therefore checks the object's
    // own guard: no change may be queued although the value moved.
    QSignalSpy changes(&drag, &bw_object::add_to_change_queue);
    item->mark_boxes[0]->setValue(2);
    QCOMPARE(changes.count(), 0);
}

// A number of zero or more is a file size, with the limit exactly at 500000. The negative ones are
// codes for special content: -1 plain text, -2 the PNG from bomb_png.
void tst_answer_items::drag_image_files_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("500000 bytes") << 500000 << true;
    QTest::newRow("500001 bytes") << 500001 << false;
    QTest::newRow("not an image") << -1 << false;
    QTest::newRow("header claiming 400 megapixels") << -2 << false;
}

void tst_answer_items::drag_image_files()
{
    QFETCH(int, bytes);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes == -1 ? QByteArray("not a picture") : bytes == -2 ? bomb_png() : png_of_size(bytes));
    // Closing writes out what is buffered, so the object finds the whole file when it opens the
    // path.
    file.close();

    scenes s(options);
    bw_object& drag = s.add("bw_object-d", object_text(9, "<bwml>0<bws>0<bws>Drag me</bwml><background_style>1</background_style>"));
    const QString shown_text = drag.preview_drag_item->toPlainText();
    user.file = path;
    drag.image_button_pressed();
    bw_graphics_drag_item* item = drag.edit_drag_item;
    if (!taken)
    {
        QCOMPARE(user.warnings.size(), 1);
        // The 500001-byte file is a readable PNG, so its size alone refuses it. The bomb is 73
        // bytes long and passes that limit; it is refused for its claimed 20000 by 20000 pixels,
        // with the same message as a file that is no picture.
        const QString key = bytes > 500000 ? "ob_graphic_drag.file_too_large" : "ob_graphic_drag.cannot_open_image";
        QCOMPARE(user.warnings[0], bw_tag_record(options).get_tag(key));
        QVERIFY(drag.data.get_tag("image").isEmpty());
        QVERIFY(!item->drag_image);
        // Nor is such an image decoded when it comes stored with the object.
        if (bytes == -2)
        {
            // This way in does not pass through the button or its file dialog, so the refusal has
            // to hold where stored data is read, for the edit and the preview item alike.
            bw_object& stored = s.add("bw_object-e", object_text(9, "<bwml>0<bws>0<bws>x</bwml><image>"
                                                                        + bomb_png().toBase64() + "</image>"));
            QVERIFY(!stored.edit_drag_item->drag_image && !stored.preview_drag_item->drag_image);
        }
        return;
    }
    QVERIFY(user.warnings.isEmpty());
    // The stored size equals the file's, padding included: the file is kept byte for byte and not
    // encoded again.
    QCOMPARE(QByteArray::fromBase64(drag.data.get_tag("image").toLatin1()).size(), bytes);
    QVERIFY(item->drag_image && drag.preview_drag_item->drag_image);
    // An image takes the place of background, width and text. The style drops from 1 to 0, the
    // size becomes the picture's 20 by 10 instead of the stored width of 120, and the text becomes
    // a single space.
    QCOMPARE(drag.data.get_tag("background_style"), QString("0"));
    QCOMPARE(item->select_button->text(), bw_tag_record(options).get_tag("ob_graphic_text.remove"));
    QVERIFY(item->width_readout->disabled);
    QCOMPARE(item->layout_rect().toRect().size(), QSize(20, 10));
    QCOMPARE(drag.preview_drag_item->toPlainText(), QString(" "));

    // The same button removes it again.
    drag.image_button_pressed();
    // The scripted user would still offer the same file, so an empty image tag shows that the
    // second press removed the picture instead of loading it again.
    QVERIFY(drag.data.get_tag("image").isEmpty());
    QCOMPARE(drag.data.get_tag("background_style"), QString("1"));
    QVERIFY(!item->drag_image && !drag.preview_drag_item->drag_image);
    QVERIFY(!item->width_readout->disabled);
    QCOMPARE(drag.preview_drag_item->toPlainText(), shown_text);
}

void tst_answer_items::drag_labels_and_many_shapes()
{
    // Labels of up to 15 characters are shown whole and need no tool tip. One of 16 is cut to its
    // first 12 plus three dots, 15 again, and the tool tip carries the full text.
    QCOMPARE(bw_drag_targets::shown_label("fifteen chars.."), QString("fifteen chars.."));
    QCOMPARE(bw_drag_targets::label_tool_tip("fifteen chars.."), QString());
    QCOMPARE(bw_drag_targets::shown_label("sixteen chars..."), QString("sixteen char..."));
    QCOMPARE(bw_drag_targets::label_tool_tip("sixteen chars..."), QString("sixteen chars..."));

    scenes s(options);
    bw_object& drag = s.add("bw_object-d", object_text(9));
    QList<QPointer<bw_object>> shapes;
    for (int i = 0; i < 120; ++i)
        shapes.append(&s.add(QString("bw_object-s%1").arg(i), object_text(2, QString("<name>shape %1</name>").arg(i))));
    drag.set_shape_objects(shapes);
    // All 120 shapes are kept as targets and in the stored list, but the panel has rows for the
    // first 100. Row 99 is the last, and its key ties the mark to the right shape.
    QCOMPARE(drag.edit_drag_item->targets.size(), 120);
    QCOMPARE(drag.data.get_tag("marks_array").split("<b6w>").size(), 120);
    drag.edit_drag_item->set_selected(true, true);
    QCOMPARE(drag.edit_drag_item->target_boxes.size(), 100);
    QCOMPARE(drag.edit_drag_item->target_boxes[99]->text(), QString("shape 99"));
    QCOMPARE(drag.edit_drag_item->mark_boxes[99]->key, QString("bw_object-s99"));
    QVERIFY(drag.edit_drag_item->target_boxes[99]->isEnabled());
}

void tst_answer_items::drag_rendering_grows_by_the_line()
{
    scenes s(options);
    // The id matters here: the tags read below start with bw12ab34cd, which is this id without
    // "_object" and its dashes.
    bw_object& drag = s.add("bw_object-12ab-34cd", object_text(9, "<bwml>0<bws>0<bws>Word</bwml><background_style>1</background_style>"));
    drag.set_styles("", "<ss0><name>Box</name><line_width>5</line_width><line_colour>000000</line_colour>"
                        "<fill_colour>ffff00</fill_colour></ss0>");
    bw_graphics_drag_item* item = drag.preview_drag_item;
    QVERIFY(item->background_frame);
    const int w = item->width;
    const int h = item->boundingRect().toRect().height();
    const QString element = drag.drag_image_element();
    const bw_tag_record read(element);
    QCOMPARE(read.get_tag("bw12ab34cd_drag_adjustment"), QString("4"));
    QCOMPARE(read.get_tag_int("bw12ab34cd_width", 0), w + 9);
    QCOMPARE(read.get_tag_int("bw12ab34cd_height", 0), h + 9);
    QImage picture;
    QVERIFY(picture.loadFromData(QByteArray::fromBase64(read.get_tag("bw12ab34cd_drag_image").toLatin1()), "PNG"));
    QCOMPARE(picture.size(), QSize(w + 9, h + 9));

    // Without a background style there is no line to make room for, so the adjustment falls to 0.
    drag.background_style_menu_changed(0);
    QCOMPARE(bw_tag_record(drag.drag_image_element()).get_tag("bw12ab34cd_drag_adjustment"), QString("0"));
}

// Target 0 compares marks, 1 looks at a linked object, 2 is always and 3 the last resort.
// Conditions 3 (equals) and 4 (between) enable the first mark under target 0; the second is shown
// just for 4, while the object is selected.
void tst_answer_items::feedback_conditions_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("condition");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("condition_enabled");
    QTest::addColumn<bool>("first_enabled");
    QTest::addColumn<bool>("second_shown");
    QTest::addColumn<bool>("control_shown");

    QTest::newRow("new object") << 0 << 1 << true << false << true << false << false << false;
    // Condition 4 would show the second mark under target 0. Here it stays hidden and the
    // condition menu is disabled, since this target needs no condition.
    QTest::newRow("always") << 2 << 4 << true << false << false << false << false << false;
    QTest::newRow("last resort") << 3 << 3 << true << false << false << false << false << false;
    QTest::newRow("equals") << 0 << 3 << true << false << true << true << false << false;
    QTest::newRow("between, not selected") << 0 << 4 << false << false << true << true << false << false;
    QTest::newRow("between, selected") << 0 << 4 << true << false << true << true << true << false;
    QTest::newRow("linked object, selected") << 1 << 2 << true << false << true << false << false << true;
    QTest::newRow("linked object, not selected") << 1 << 2 << false << false << true << false << false << false;
    // Read-only disables the widgets but hides nothing: the second mark and the control link are
    // still shown.
    QTest::newRow("read-only") << 1 << 4 << true << true << false << false << true << true;
}

void tst_answer_items::feedback_conditions()
{
    QFETCH(int, target);
    QFETCH(int, condition);
    QFETCH(bool, selected);
    QFETCH(bool, read_only);
    QFETCH(bool, condition_enabled);
    QFETCH(bool, first_enabled);
    QFETCH(bool, second_shown);
    QFETCH(bool, control_shown);

    scenes s(options);
    // A read-only object gets its rule with its stored text. The others start without one and are
    // set through their menus, which also tests the way from menu to data.
    const QString rule = read_only ? QString("<fb_target>%1</fb_target><fb_condition>%2</fb_condition>").arg(target).arg(condition)
                                   : QString();
    bw_object& feedback = s.add("bw_object-fb", object_text(10, rule), read_only);
    bw_graphics_feedback_item* item = feedback.edit_feedback_item;
    QVERIFY(item);
    // The rule is seen, and made, once the object is raised.
    QVERIFY(!item->fb_target_menu);
    item->set_selected(true, true);
    if (!read_only)
    {
        QCOMPARE(item->fb_target_menu->currentIndex(), 0);
        QCOMPARE(item->fb_condition_menu->currentIndex(), 1);
        item->fb_target_menu->setCurrentIndex(target);
        // Setting the index from code works on a disabled menu too, so the condition is stored
        // even after target 2 or 3 has switched the menu off.
        item->fb_condition_menu->setCurrentIndex(condition);
        QCOMPARE(feedback.data.get_tag_int("fb_target", 0), target);
        QCOMPARE(feedback.data.get_tag_int("fb_condition", 1), condition);
    }
    item->set_selected(selected, selected);
    QCOMPARE(item->fb_condition_menu->isEnabled(), condition_enabled);
    QCOMPARE(item->fb_mark_1_box->isEnabled(), first_enabled);
    // isVisibleTo asks whether the box would show if its panel did, so the result does not depend
    // on the panel being on screen.
    QCOMPARE(item->fb_mark_2_box->isVisibleTo(item->mark_panel), second_shown);
    QCOMPARE(item->and_label->isVisibleTo(item->mark_panel), second_shown);
    QCOMPARE(item->control_link->isVisible(), control_shown);
    QCOMPARE(item->fb_target_menu->isEnabled(), !read_only);
}

void tst_answer_items::feedback_marks()
{
    scenes s(options);
    bw_object& feedback = s.add("bw_object-fb", object_text(10, "<fb_mark_1>150</fb_mark_1>"));
    bw_graphics_feedback_item* item = feedback.edit_feedback_item;
    item->set_selected(true, true);
    // Marks are stored in hundredths and shown in units, so 150 reads as 1.5. A mark that is not
    // stored reads as 0.
    QCOMPARE(item->fb_mark_1_box->value(), 1.5);
    QCOMPARE(item->fb_mark_2_box->value(), 0.0);
    item->fb_mark_1_box->setValue(2.5);
    QCOMPARE(feedback.data.get_tag("fb_mark_1"), QString("250"));
    // -0.29 times 100 is slightly above -29 in floating point, so cutting off the fraction would
    // store -28. This value checks that the result is rounded.
    item->fb_mark_2_box->setValue(-0.29);
    QCOMPARE(feedback.data.get_tag("fb_mark_2"), QString("-29"));
}

// A feedback object that looks at a linked object shows its control link
// while selected, raised or not; where the link stands does not depend on
// whether the rule's widgets were made by an earlier raise.
void tst_answer_items::feedback_control_link_before_the_first_raise()
{
    scenes s(options);
    const QString rule = "<fb_target>1</fb_target>";
    bw_graphics_feedback_item* never = s.add("bw_object-n", object_text(10, rule)).edit_feedback_item;
    bw_graphics_feedback_item* before = s.add("bw_object-b", object_text(10, rule)).edit_feedback_item;
    bw_graphics_feedback_item* other = s.add("bw_object-o", object_text(10)).edit_feedback_item;
    // Raising and dropping this one makes its rule widgets, while the first object stays without
    // them. The two links can then be compared with the widgets present and absent.
    before->set_selected(true, true);
    before->set_selected(false, false);
    for (bw_graphics_feedback_item* item : {never, before, other})
    {
        QVERIFY(!item->control_link->isVisible());
        // Selected but not raised: the link must appear for the two linked objects, and the panel
        // with the target menu must stay hidden.
        item->set_selected(true, false);
    }
    QVERIFY(never->control_link->isVisible());
    QVERIFY(before->control_link->isVisible());
    QCOMPARE(never->control_link->pos(), before->control_link->pos());
    QVERIFY(!never->target_menu_holder->isVisible());
    QVERIFY(!other->control_link->isVisible());
}

// Field, menu, drags with text and with an image, and a feedback object:
// panels open in the edit scene, answered in the preview.
void tst_answer_items::pictures()
{
    scenes s(options + "<show_advanced_controls>0</show_advanced_controls>");
    bw_object& shape = s.add("bw_object-s", object_text(2, "<name>Target</name>", "<left>700</left><top>600</top><width>160</width><height>80</height>"));
    bw_object& field = s.add("bw_object-f", object_text(8, "<field_type>0</field_type><marks_array>Paris<q3m>100<b6w>Lyon<q3m>50</marks_array>",
                                                            "<left>40</left><top>40</top><width>140</width><height>28</height>"));
    bw_object& menu = s.add("bw_object-m", object_text(7, "<marks_array>red<q3m>0<b6w>green<q3m>150<b6w>blue<q3m>-50</marks_array>",
                                                           "<left>40</left><top>330</top><width>140</width><height>28</height>"));
    bw_object& text_drag = s.add("bw_object-d", object_text(9, "<bwml>0<bws>0<bws>Drag me</bwml>",
                                                                "<left>700</left><top>40</top><width>120</width>"));
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bw_object& image_drag = s.add("bw_object-i", object_text(9, "<bwml>0<bws>0<bws>x</bwml><image>" + png.toBase64() + "</image>",
                                                                 "<left>700</left><top>300</top><width>60</width>"));
    bw_object& feedback = s.add("bw_object-fb", object_text(10, "<fb_target>0</fb_target><fb_condition>4</fb_condition>",
                                                                "<left>1100</left><top>40</top>"));
    for (bw_object* drag : {&text_drag, &image_drag})
        drag->set_shape_objects({&shape});
    // Drawn in the style the personal database starts with.
    const QString style_folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    bw_tag_record style;
    // The style is optional. If its file cannot be read, the objects keep their plain look and the
    // test goes on.
    if (style.read_text_file(style_folder + "style.txt"))
        for (bw_object* o : {&shape, &field, &menu, &text_drag, &image_drag})
            o->set_styles(style_folder, style.data);

    field.edit_field_item->set_selected(true, true);
    menu.edit_menu_item->set_selected(true, true);
    text_drag.edit_drag_item->set_selected(true, true);
    feedback.edit_feedback_item->set_selected(true, true);
    save_scene(s.edit_scene, "answer_items_edit.png");

    for (bw_object* o : {&field, &menu, &text_drag, &image_drag})
        o->set_run_mode(3);
    // Field type 0 forgives a small slip: "Pariss" still counts as entry 0, Paris.
    field.preview_field_item->answer_edit->setText("Pariss");
    QCOMPARE(field.answer_index, 0);
    menu.preview_menu_item->answer_menu->setCurrentIndex(1);
    // The shape covers 700 to 860 across and 600 to 680 down, so this point lies inside it. Moving
    // the item is not yet an answer; the release sent straight to it is what makes the drop, and
    // the answer is then the shape's id.
    text_drag.preview_drag_item->setPos(720, 610);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setButton(Qt::LeftButton);
    s.preview_scene.sendEvent(text_drag.preview_drag_item, &release);
    QCOMPARE(text_drag.answer_text, QString("bw_object-s"));
    // qWait runs the event loop, so timed work set off by the answers can finish before the
    // picture is taken.
    QTest::qWait(bw_time_scale::ms(1200));
    save_scene(s.preview_scene, "answer_items_preview.png");
}

// The test class is declared in this source file, so the code moc makes for it has to be included
// here, after the class.
QTEST_MAIN(tst_answer_items)
#include "tst_answer_items.moc"
