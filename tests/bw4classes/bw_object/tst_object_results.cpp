/*
 * Puts a bw_object through its results display: tick or cross, mark as text or bar, given and
 * correct answers, feedback links and hiding by a link. Slots that need an object get it from
 * add(), which places it in two shared scenes with a temporary style folder, so initTestCase must
 * first have read the options and written the pictures. Answers are written straight into the
 * object's fields, after set_run_mode where a test calls both, because that call clears them. The
 * checks then look mostly at the preview item. The proportion arithmetic and the score bar are
 * tested on their own.
 */
#include "bw_ask_user.h"
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_field_item.h"
#include "bw_graphics_menu_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_item_common.h"
#include "bw_object.h"
#include "bw_score.h"

#include <QComboBox>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <memory>

namespace
{
// Qt knows the application folder only once the application object exists, so initTestCase calls
// this rather than a member initialiser. It also checks that the text isn't empty.
QString options_text()
{
    bw_tag_record spec;
    spec.read_text_file(QCoreApplication::applicationDirPath() + "/specification.txt");
    return spec.get_tag("content_spec");
}

// Gives the kind, a fixed 120 by 40 place at (100, 80) and the tags a case adds. Going by the rows
// below, 1 is text, 3 a picture, 4 a button, 5 a hotspot, 6 true/false, 7 a menu, 8 a field, 9 a
// drag item and 10 feedback.
QString object_text(int kind, QString extra)
{
    return "<otype>" + QString::number(kind)
           + "</otype><position><left>100</left><top>80</top><width>120</width><height>40</height></position>" + extra;
}

// Tick and cross of different widths, so a test sees which one shows.
void write_picture(QString path, int width)
{
    QImage image(width, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // QVERIFY returns from this helper only: a failed save marks the test as failed, but the
    // caller carries on. The suffix of the path picks the file format.
    QVERIFY(image.save(path));
}

// The fill spans the bar width less one, so 101 and 201 give round numbers: a proportion of 2500
// out of 10000 fills 25 of an item bar. The overall position is missing here because
// score_bar_layout adds it for each row.
const char* const score_settings =
    "<score><width>101</width><height>20</height><overall_width>201</overall_width><overall_height>30</overall_height>"
    "<line_colour>303030</line_colour><fill_colour>ffffff</fill_colour><bar_colour>2e8b57</bar_colour>"
    "<shade_colour>c0c0c0</shade_colour><font_colour>202020</font_colour></score>";

// Once installed, it records the message of a warning, so a test can count warnings and read their
// text.
struct warnings : bw_ask_user
{
    QStringList seen;
    void warning(QWidget*, QString, QString message) override { seen.append(message); }
};
}

class tst_object_results : public QObject
{
    Q_OBJECT

    QTemporaryDir style_dir;
    // Filled once by initTestCase and handed to each object that add() makes.
    QString options;
    QGraphicsScene edit_scene{0, 0, 1200, 800};
    QGraphicsScene preview_scene{0, 0, 1200, 800};
    // Keeps the objects of all slots until the test class goes. Being declared after the scenes,
    // it is destroyed before them, while the scene pointers given to the objects still point to
    // something.
    QList<std::shared_ptr<bw_object>> objects;

    // The reference is to the object on the heap and not to a place in the list, so it stays valid
    // when a later add() makes the list grow. The list never shrinks, so the size gives each
    // object a name of its own.
    bw_object& add(QString text)
    {
        auto object = std::make_shared<bw_object>(nullptr, "bw_object-" + QString::number(objects.size()), text, options,
                                                  &edit_scene, &preview_scene, false);
        // No animation, as the tests check visibility straight away without waiting.
        object->display(animation_none, screen_normal);
        object->set_styles(style_dir.path() + "/", score_settings);
        object->set_updating(false);
        objects.append(object);
        return *object;
    }

private slots:
    // Qt Test calls this before the other slots, and skips them if a check in its own body fails.
    void initTestCase()
    {
        options = options_text();
        QVERIFY(!options.isEmpty());
        // result_marks tells the two pictures apart by these widths, 10 for the tick and 12 for
        // the cross.
        write_picture(style_dir.filePath("tick.png"), 10);
        write_picture(style_dir.filePath("cross.jpg"), 12);
    }

    void result_marks_data();
    void result_marks();
    void proportion_is_wide();
    void missing_tick_warns();
    void correct_answers_data();
    void correct_answers();
    void run_mode_clears_shown_answers();
    void true_false_correct_answer_data();
    void true_false_correct_answer();
    void button_and_true_false_given_answers();
    void score_bar_layout_data();
    void score_bar_layout();
    void feedback_links_data();
    void feedback_links();
    void link_hidden();
};

// The label gives the place of the mark between the lowest and highest the object can award, not
// the mark itself. A field with 0 for no answer, -50 for unmatched and 100 for Paris spans 150, so
// an empty field gets (0 + 50) / 150 = 33.33%. The picture goes by the mark alone: above zero a
// tick, otherwise a cross, and neither without an answer.
void tst_object_results::result_marks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("answer_index");
    QTest::addColumn<QString>("answer_text");
    QTest::addColumn<int>("answer_mark");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("label");

    const QString button = "<mark_if_not_selected>0</mark_if_not_selected><mark_if_selected>100</mark_if_selected>";
    QTest::newRow("button selected") << 4 << button << 1 << "" << 0 << "tick" << "100.00%";
    QTest::newRow("button unselected") << 4 << button << 0 << "" << 0 << "" << "0.00%";
    // Selecting earns 0 where leaving it alone earns 50, so the mark is the lowest of the two and
    // not above zero: a cross and 0.00%.
    QTest::newRow("button selected, no positive mark")
        << 4 << "<mark_if_not_selected>50</mark_if_not_selected><mark_if_selected>0</mark_if_selected>" << 1 << "" << 0
        << "cross" << "0.00%";
    QTest::newRow("hotspot selected") << 5 << button << 1 << "" << 0 << "tick" << "100.00%";
    const QString true_false = "<mark_if_not_selected>0</mark_if_not_selected><mark_if_true_selected>100"
                               "</mark_if_true_selected><mark_if_false_selected>0</mark_if_false_selected>";
    // For true/false, index 1 is true, 2 is false and 0 is no answer.
    QTest::newRow("true/false answered false") << 6 << true_false << 2 << "" << 0 << "cross" << "0.00%";
    QTest::newRow("true/false answered true") << 6 << true_false << 1 << "" << 0 << "tick" << "100.00%";
    QTest::newRow("true/false unanswered") << 6 << true_false << 0 << "" << 0 << "" << "0.00%";
    const QString menu = "<mark_if_not_selected>0</mark_if_not_selected><marks_array>a<q3m>0<b6w>b<q3m>50<b6w>c<q3m>100"
                         "</marks_array>";
    // Menu entries count from 0, so index 1 is b, worth 50 in a range of 0 to 100. Nothing chosen
    // is -1, unlike the 0 of buttons and true/false.
    QTest::newRow("menu second entry") << 7 << menu << 1 << "" << 0 << "tick" << "50.00%";
    QTest::newRow("menu nothing chosen") << 7 << menu << -1 << "" << 0 << "" << "0.00%";
    const QString field = "<mark_if_not_selected>0</mark_if_not_selected><mark_if_unmatched>-50</mark_if_unmatched>"
                          "<marks_array>Paris<q3m>100</marks_array>";
    // In a field, -2 means the text matched no row, -1 that it is empty, and 0 or more is the
    // matching row.
    QTest::newRow("field unmatched") << 8 << field << -2 << "Rome" << 0 << "cross" << "0.00%";
    QTest::newRow("field matched") << 8 << field << 0 << "Paris" << 0 << "tick" << "100.00%";
    QTest::newRow("field empty") << 8 << field << -1 << "" << 0 << "" << "33.33%";
    // The range runs from 20 to 20, which leaves nothing to divide by, so the label says 0.00%.
    // The mark of 20 is still above zero and earns the tick.
    QTest::newRow("all marks equal")
        << 8 << "<mark_if_not_selected>20</mark_if_not_selected><mark_if_unmatched>20</mark_if_unmatched>"
           "<marks_array>a<q3m>20</marks_array>"
        << -2 << "x" << 0 << "tick" << "0.00%";
    // The lowest mark here is 50, so unmatched text gives (50 - 50) / 50 = 0.00%. If a row without
    // text counted as a mark of 0, the label would say 50.00%.
    QTest::newRow("field rows without text count no mark")
        << 8 << "<mark_if_not_selected>50</mark_if_not_selected><mark_if_unmatched>50</mark_if_unmatched>"
           "<marks_array>a<q3m>100</marks_array>"
        << -2 << "x" << 0 << "tick" << "0.00%";
    // This is the one row with an answer_mark other than 0. At -100 it is the lowest mark, and as
    // nothing was placed there is no cross either.
    QTest::newRow("drag not placed") << 9 << "<mark_if_not_selected>-100</mark_if_not_selected>" << -1 << "" << -100
                                     << "" << "0.00%";
}

void tst_object_results::result_marks()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(int, answer_index);
    QFETCH(QString, answer_text);
    QFETCH(int, answer_mark);
    QFETCH(QString, picture);
    QFETCH(QString, label);

    bw_object& object = add(object_text(kind, extra));
    // Has to come before the answer fields are set, as it puts them back to no answer.
    object.set_run_mode(3);
    bw_item_common* item = object.preview_item();
    QVERIFY(item);
    // The menu is moved before the fields are written, so whatever the change of index sets off,
    // the object ends up with the values of the row.
    if (object.preview_menu_item)
        object.preview_menu_item->answer_menu->setCurrentIndex(answer_index);
    object.answer_index = answer_index;
    object.answer_text = answer_text;
    object.answer_mark = answer_mark;

    // The first argument asks for the tick or cross. The second picks how the mark is shown: 0 not
    // at all, 1 as the label, 2 as the bar.
    object.show_result_marks(true, 1);
    QGraphicsPixmapItem* shown = item->result_picture();
    QVERIFY(shown);
    // The picture item is there even for an unanswered object, so visibility is what counts and
    // not the pointer.
    QCOMPARE(shown->isVisible(), !picture.isEmpty());
    if (!picture.isEmpty())
        QCOMPARE(shown->pixmap().width(), picture == "tick" ? 10 : 12);
    QVERIFY(item->mark_label);
    QCOMPARE(item->mark_label->text(), label);
    QVERIFY(item->mark_label->isVisible());

    // A second showing refits the same label; the bar replaces nothing.
    QGraphicsSimpleTextItem* first_label = item->mark_label;
    object.show_result_marks(false, 1);
    QCOMPARE(item->mark_label, first_label);
    object.show_result_marks(false, 2);
    QVERIFY(item->score_bar && item->score_bar->isVisible());

    // Hiding keeps the items, which is why the pointers can still be asked below.
    object.hide_result_marks();
    QVERIFY(!shown->isVisible());
    QVERIFY(!item->mark_label->isVisible());
    QVERIFY(!item->score_bar->isVisible());
}

// The result is in hundredths of a percent, (mark - lowest) * 10000 / (highest - lowest), so 10000
// stands for 100.00%. With these marks the span alone is 4000000000, already too much for a 32-bit
// int.
void tst_object_results::proportion_is_wide()
{
    // Marks near the int limits must not wrap in the product.
    QCOMPARE(bw_object::result_proportion(2000000000, -2000000000, 2000000000), qint64(10000));
    QCOMPARE(bw_object::result_proportion(0, -2000000000, 2000000000), qint64(5000));
    // An empty range gives 0 instead of a division by zero.
    QCOMPARE(bw_object::result_proportion(7, 7, 7), qint64(0));
    // Stored marks at the ends of the 64-bit range.
    const qint64 top = std::numeric_limits<qint64>::max();
    // From end to end the span is 2^64 - 1, which overflows a qint64 even before anything is
    // multiplied.
    const qint64 bottom = std::numeric_limits<qint64>::min();
    QCOMPARE(bw_object::result_proportion(top, bottom, top), qint64(10000));
    QCOMPARE(bw_object::result_proportion(bottom, bottom, top), qint64(0));
    QCOMPARE(bw_object::result_proportion(0, bottom, top), qint64(5000));
}

// Answer 1 earns 100 and so calls for a tick, but the style folder has none. One warning must
// come, ending in the picture's name, and the picture item must stay hidden.
void tst_object_results::missing_tick_warns()
{
    warnings user;
    bw_ask_user::install(&user);
    bw_object& object = add(object_text(4, "<mark_if_selected>100</mark_if_selected>"));
    // Replaces the folder add() has set, which does hold a tick.
    object.set_styles(QDir::tempPath() + "/no_such_style_folder/", score_settings);
    object.answer_index = 1;
    object.show_result_marks(true, 0);
    // Taken out before the checks: a failing QCOMPARE returns at once and would leave a pointer to
    // the local object behind for later tests.
    bw_ask_user::install(nullptr);
    QCOMPARE(user.seen.size(), 1);
    QVERIFY(user.seen[0].endsWith(" tick"));
    QVERIFY(!object.preview_item()->result_picture()->isVisible());
    // With 0 for the mark display, the label isn't even created.
    QVERIFY(!object.preview_item()->mark_label);
}

// The last column is read by kind: a menu index for 7, the text of the field for 8.
void tst_object_results::correct_answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("shown");

    QTest::newRow("menu best entry")
        << 7 << "<mark_if_not_selected>0</mark_if_not_selected><marks_array>a<q3m>0<b6w>b<q3m>100<b6w>c<q3m>50</marks_array>"
        << "1";
    // Entry b is worth 10, the same as choosing nothing. An entry has to be worth more than that
    // to be shown, so the menu goes to -1.
    QTest::newRow("menu none better than nothing")
        << 7 << "<mark_if_not_selected>10</mark_if_not_selected><marks_array>a<q3m>0<b6w>b<q3m>10</marks_array>"
        << "-1";
    QTest::newRow("field best entry")
        << 8 << "<mark_if_unmatched>-50</mark_if_unmatched><marks_array>Paris<q3m>100<b6w>Rome<q3m>200</marks_array>"
        << "Rome";
    // Paris costs 50, but an empty field or any other text costs 100, so it is still the best
    // answer.
    QTest::newRow("field rows without text never chosen")
        << 8 << "<mark_if_not_selected>-100</mark_if_not_selected><mark_if_unmatched>-100</mark_if_unmatched>"
           "<marks_array>Paris<q3m>-50</marks_array>"
        << "Paris";
    // Text that isn't Paris earns 300, and since no single text stands for that, the field is
    // shown empty.
    QTest::newRow("field unmatched best")
        << 8 << "<mark_if_unmatched>300</mark_if_unmatched><marks_array>Paris<q3m>100</marks_array>" << "";
}

// show_answer(1) brings up the candidate's answer and show_answer(2) the best one. Index 0 and the
// word typed differ from the best answer in each row, so one can't pass for the other.
void tst_object_results::correct_answers()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QString, shown);

    bw_object& object = add(object_text(kind, extra));
    object.set_run_mode(3);
    object.answer_index = 0;
    object.answer_text = "typed";
    object.show_answer(1);
    if (kind == 7)
        QCOMPARE(object.preview_menu_item->answer_menu->currentIndex(), 0);
    else
        QCOMPARE(object.preview_field_item->answer_edit->text(), QString("typed"));

    object.show_answer(2);
    if (kind == 7)
        QCOMPARE(object.preview_menu_item->answer_menu->currentIndex(), shown.toInt());
    else
        QCOMPARE(object.preview_field_item->answer_edit->text(), shown);
    // Showing an answer is no answer of the candidate's.
    QCOMPARE(object.answer_index, 0);
    QCOMPARE(object.answer_text, QString("typed"));
}

// The marks are for no answer, true and false, in that order. A choice is shown only if it earns
// more than no answer, and true wins a tie: (0, 1, 1) shows true, (0, 0, 0) neither. In the last
// row -1 beats -5, so a best mark below zero still counts.
void tst_object_results::true_false_correct_answer_data()
{
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("shown");
    QTest::newRow("(0, 1, 1) true") << "0,1,1" << 1;
    QTest::newRow("(0, 1, 2) false") << "0,1,2" << 2;
    QTest::newRow("(2, 1, 1) neither") << "2,1,1" << 0;
    QTest::newRow("(0, 0, 0) neither") << "0,0,0" << 0;
    QTest::newRow("(-5, -1, -3) true") << "-5,-1,-3" << 1;
}

void tst_object_results::true_false_correct_answer()
{
    QFETCH(QString, marks);
    QFETCH(int, shown);
    const QStringList m = marks.split(',');
    bw_object& object = add(object_text(6, "<mark_if_not_selected>" + m[0] + "</mark_if_not_selected><mark_if_true_selected>"
                                               + m[1] + "</mark_if_true_selected><mark_if_false_selected>" + m[2]
                                               + "</mark_if_false_selected>"));
    object.set_run_mode(3);
    // The candidate gets a different answer from the best one, so the pictures have to change
    // between show_answer(2) and show_answer(0).
    object.answer_index = shown == 1 ? 2 : 1;
    object.show_answer(2);
    bw_graphics_true_false_item* item = object.preview_true_false_item;
    // Image 4 marks true and image 5 marks false.
    QCOMPARE(item->image(4)->isVisible(), shown == 1);
    QCOMPARE(item->image(5)->isVisible(), shown == 2);
    // The candidate's answer is kept and shown again.
    object.show_answer(0);
    QCOMPARE(item->image(4)->isVisible(), shown != 1);
    QCOMPARE(item->image(5)->isVisible(), shown == 1);
    // A new run mode hides both marks and sets the stored answer back to 0, which is no answer for
    // this kind.
    object.set_run_mode(3);
    QVERIFY(!item->image(4)->isVisible() && !item->image(5)->isVisible());
    QCOMPARE(object.answer_index, 0);
}

void tst_object_results::button_and_true_false_given_answers()
{
    bw_object& button = add(object_text(4, "<mark_if_selected>100</mark_if_selected>"));
    button.set_run_mode(3);
    // Image 3 is the picture of the selected state. The same pointer is checked throughout, so the
    // button has to switch this item rather than make another.
    QGraphicsPixmapItem* selected = button.preview_button_item->image(3);
    button.answer_index = 1;
    button.show_answer(0);
    QVERIFY(selected->isVisible());
    button.show_pressed(false);
    QVERIFY(!selected->isVisible());
    button.show_pressed(true);
    QVERIFY(selected->isVisible());
    // Mode 2 clears the answer just as mode 3 does in the other tests.
    button.set_run_mode(2);
    QVERIFY(!selected->isVisible());
    QCOMPARE(button.answer_index, 0);
    // The edit item shows no answers.
    button.edit_button_item->show_answer(1);
    QVERIFY(!button.edit_button_item->image(3)->isVisible());
}

// Here the best answers are shown first and the run mode is set afterwards. If the mode left them
// standing, a new run would start with the solution on view.
void tst_object_results::run_mode_clears_shown_answers()
{
    bw_object& menu = add(object_text(7, "<marks_array>a<q3m>0<b6w>b<q3m>100</marks_array>"));
    bw_object& field = add(object_text(8, "<marks_array>Paris<q3m>100</marks_array>"));
    for (bw_object* object : {&menu, &field})
        object->show_answer(2);
    QCOMPARE(menu.preview_menu_item->answer_menu->currentIndex(), 1);
    QCOMPARE(field.preview_field_item->answer_edit->text(), QString("Paris"));
    menu.set_run_mode(3);
    field.set_run_mode(3);
    QCOMPARE(menu.preview_menu_item->answer_menu->currentIndex(), -1);
    QCOMPARE(field.preview_field_item->answer_edit->text(), QString());
    QCOMPARE(menu.answer_index, -1);
    QCOMPARE(field.answer_index, -1);
}

// Overall bars keep 37 from the sides and 17 from top and bottom: 800 - 201 - 37 = 562 and 600 -
// 30 - 17 = 553. Centred, the bar starts at (800 - 201) / 2 = 299.5, which is compared as 300.
void tst_object_results::score_bar_layout_data()
{
    QTest::addColumn<bool>("overall");
    QTest::addColumn<QString>("position_setting");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("proportion");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("filled");

    // Overall bars: 201 by 30 in an 800 by 600 area.
    QTest::newRow("overall bottom centre") << true << "0" << 0 << 10000 << QPoint(300, 553) << 200;
    QTest::newRow("overall top left") << true << "1" << 0 << 0 << QPoint(37, 17) << 0;
    QTest::newRow("overall top right") << true << "2" << 0 << 5000 << QPoint(562, 17) << 100;
    QTest::newRow("overall 3 is bottom left") << true << "3" << 0 << 5000 << QPoint(37, 553) << 100;
    QTest::newRow("overall bottom right") << true << "4" << 0 << 5000 << QPoint(562, 553) << 100;
    // Item bars: 101 by 20 round a 120 by 40 item.
    QTest::newRow("item left") << false << "" << 3 << 10000 << QPoint(-145, -12) << 100;
    // Under the item 14 are left free, 40 + 14 = 54. Above it, the bar of height 20 starts at -40
    // and ends 20 short of the item.
    QTest::newRow("item below") << false << "" << 4 << 2500 << QPoint(0, 54) << 25;
    QTest::newRow("item above") << false << "" << 5 << 0 << QPoint(0, -40) << 0;
    // Only 3, 4 and 5 name another side, so other numbers end up on the right, at 120 + 44 = 164.
    // The left bar keeps the same distance: -145 + 101 = -44.
    QTest::newRow("item 2 is right") << false << "" << 2 << 0 << QPoint(164, -12) << 0;
    QTest::newRow("item 7 is right") << false << "" << 7 << 0 << QPoint(164, -12) << 0;
}

// Marks come in hundredths, so 2550 reads as 25.50. The proportion is passed in by itself and not
// worked out from them: 2550 between -5000 and 10000 would give 5033, yet the fill must follow the
// row.
void tst_object_results::score_bar_layout()
{
    QFETCH(bool, overall);
    QFETCH(QString, position_setting);
    QFETCH(int, position);
    QFETCH(int, proportion);
    QFETCH(QPoint, at);
    QFETCH(int, filled);

    QString settings = score_settings;
    // An overall bar takes its corner from this tag in the settings, an item bar takes its side
    // from the last argument of display_bar.
    settings.replace("</score>", "<overall_position>" + position_setting + "</overall_position></score>");
    bw_score bar(nullptr, overall);
    bar.area_height = 600;
    QVERIFY(!bar.isVisible());
    const int width = overall ? 800 : 120;
    const int height = overall ? 600 : 40;
    bar.display_bar(10000, -5000, 2550, proportion, settings, "Score:", width, height, position);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.pos().toPoint(), at);
    QCOMPARE(static_cast<int>(bar.bar->rect().width()), filled);
    QCOMPARE(bar.max_label->text(), QString("100.00"));
    QCOMPARE(bar.min_label->text(), QString("-50.00"));
    QCOMPARE(bar.caption_label->text(), QString("Score: 25.50"));
    QCOMPARE(bar.min_label->pos().x(), overall ? -30.0 : -25.0);
    QCOMPARE(bar.brush().color(), QColor("#ffffff"));

    // A second display reuses its parts.
    QGraphicsRectItem* first = bar.bar;
    bar.display_bar(10000, -5000, 2550, proportion, settings, "Score:", width, height, position);
    QCOMPARE(bar.bar, first);
    // Parts made anew on the second display would raise this count.
    QCOMPARE(bar.childItems().size(), 5);
}

void tst_object_results::feedback_links_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("feedback without links") << 10 << "" << QStringList();
    // The ids come in the order of the link numbers, not of the record, and the gap at 1 and 2
    // leaves no empty entries.
    QTest::newRow("feedback links in order")
        << 10 << "<display_link_3>d</display_link_3><display_link_0>a</display_link_0>" << QStringList{"a", "d"};
    QTest::newRow("picture takes its first link only")
        << 3 << "<display_link_0>a</display_link_0><display_link_1>b</display_link_1>" << QStringList{"a"};
    QTest::newRow("text has none") << 1 << "<display_link_0>a</display_link_0>" << QStringList();
}

// The flag in the signal is the reverse of the argument: show_feedback_links(true) sends false and
// the other way round. Without links no signal is sent at all.
void tst_object_results::feedback_links()
{
    QFETCH(int, kind);
    QFETCH(QString, extra);
    QFETCH(QStringList, ids);

    bw_object& object = add(object_text(kind, extra));
    // The spy starts after add(), so signals sent while the object is set up don't count.
    QSignalSpy spy(&object, &bw_object::hide_show_fb_obs);
    object.show_feedback_links(true);
    object.show_feedback_links(false);
    if (ids.isEmpty())
    {
        QCOMPARE(spy.size(), 0);
        return;
    }
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy[0][0].toBool(), false);
    QCOMPARE(spy[0][1].toStringList(), ids);
    QCOMPARE(spy[1][0].toBool(), true);
}

// The first argument says whether a link hides the object, the second whether the edit item stays
// in view all the same. So (1, false) hides both items, (1, true) only the preview, and (0, false)
// brings both back.
void tst_object_results::link_hidden()
{
    bw_object& text = add(object_text(1, "<bwml>p<bws>0<bws>Hello</bwml>"));
    bw_object& menu = add(object_text(7, ""));
    QGraphicsItem* preview = text.preview_item()->self;
    QGraphicsItem* edit = text.edit_item()->self;

    text.set_link_hidden(1, false);
    QVERIFY(!preview->isVisible());
    QVERIFY(!edit->isVisible());
    text.set_link_hidden(1, true);
    QVERIFY(!preview->isVisible());
    QVERIFY(edit->isVisible());
    text.set_link_hidden(0, false);
    QVERIFY(preview->isVisible());
    QVERIFY(edit->isVisible());

    // Answer kinds are never hidden by a link.
    menu.set_link_hidden(1, false);
    QVERIFY(menu.preview_item()->self->isVisible());
}

// Makes the application object and runs the slots. The moc file has to be included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_object_results)
#include "tst_object_results.moc"
