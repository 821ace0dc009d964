/*
 * Checks what a screen makes of a candidate's answers: the results text, the marks and score bars
 * on the preview, the problem lines for publishing and the score range stored in the record.
 * Helpers write the object data, shown() brings the screen into run mode, the tests set the
 * answers straight on the objects, and build_results_text does the scoring. Marks are whole
 * hundredths in the records and decimals with two places on display, so 100 reads 1.00. Expected
 * wording is mostly taken from the same settings the screen uses, so the tests hold for changed
 * texts.
 */
#include "bw_graphics_button_item.h"
#include "bw_graphics_drag_item.h"
#include "bw_graphics_picture_item.h"
#include "bw_graphics_true_false_item.h"
#include "bw_item_common.h"
#include "bw_score.h"
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QGraphicsSimpleTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using editor = bw_test_content_editor;
using object_list = QList<QPair<QString, QString>>;

namespace
{
// Makes a text object of kind 1, with two fields set to 0 in front of the words. The words go in
// as they are, so a caller can pass characters that the results text has to escape.
QString text(QString words, int top = 20)
{
    return editor::object_data(1, 20, top, 300, 30, "<bwml>0<bws>0<bws>" + words + "</bwml>");
}

// Takes the short id of the linked text and adds the prefix itself. An empty link writes no
// text_link tag at all, which is how the test for a missing linked text gets its case.
QString answer(int kind, QString link, QString marks, int top = 100)
{
    return editor::object_data(kind, 400, top, 120, 30,
                               (link.isEmpty() ? QString() : "<text_link>bw_object-" + link + "</text_link>") + marks);
}

// Both marks are hundredths: button_marks(-25, 50) costs 0.25 when left alone and gains 0.50 when
// pressed.
QString button_marks(int not_selected, int selected)
{
    return QString("<mark_if_not_selected>%1</mark_if_not_selected><mark_if_selected>%2</mark_if_selected>")
        .arg(not_selected)
        .arg(selected);
}

// Joins the answers of a menu or a field into one tag. Inside an entry the text and its mark are
// parted by <q3m>, and the position from 0 is what answer_index refers to for a menu.
QString entries(QStringList texts_and_marks)
{
    return "<marks_array>" + texts_and_marks.join("<b6w>") + "</marks_array>";
}

// Writes one entry for each target shape: {"s1", 100, 2} becomes
// <sid>bw_object-s1</sid><mk>100</mk><tg>2</tg>. The third number goes out as given; the calls
// here use 2 for a shape that counts as a target and 0 for one that does not.
QString drag_entries(QList<std::tuple<QString, int, int>> targets)
{
    QStringList list;
    for (const auto& [sid, mark, ticked] : targets)
        list.append(QString("<sid>bw_object-%1</sid><mk>%2</mk><tg>%3</tg>").arg(sid).arg(mark).arg(ticked));
    return entries(list);
}

// Makes a feedback object of kind 10. The target says what is judged, the condition how, and the
// link names the text to show when the rule applies.
QString feedback(int target, int condition, QString text_link, QString extra = {}, int top = 500)
{
    return editor::object_data(10, 600, top, 60, 60,
                               QString("<fb_target>%1</fb_target><fb_condition>%2</fb_condition>"
                                       "<text_link>bw_object-%3</text_link>")
                                       .arg(target)
                                       .arg(condition)
                                       .arg(text_link)
                                   + extra);
}

// Works on its own copy of the list, so putting the prefix on the ids leaves the caller's list as
// it was.
QString order(QStringList ids)
{
    for (QString& id : ids)
        id = "bw_object-" + id;
    return "<results_text_list>" + ids.join(';') + "</results_text_list>";
}

// Makes the screen, shows it and then enters run mode 3, so a test can set answers on the returned
// screen right away. The extra text goes into the record behind the screen id.
bw_screen* shown(editor& ed, object_list objects, QString extra = {})
{
    QString record = editor::screen_record("S1", objects, "<screen_id>S1</screen_id>" + extra);
    // A screen type in the extra replaces the record's own.
    if (extra.contains("<screen_type>"))
        record.remove("<screen_type>0</screen_type>");
    bw_screen* screen = ed.make_screen(record);
    ed.show(screen);
    screen->set_run_mode(3);
    return screen;
}

// Finds an object by its short id and skips pointers that have gone null. Most callers use the
// result without a check, so the id must be one of the screen's objects.
bw_object* object(bw_screen* screen, QString short_id)
{
    for (const QPointer<bw_object>& o : screen->objects)
        if (o && o->id == "bw_object-" + short_id)
            return o;
    return nullptr;
}

// A file that cannot be opened gives an empty text, so a missing expectation shows up as a failed
// comparison.
QString read_file(QString path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every answer kind, a title, a feedback and a picture the feedback shows.
object_list every_kind()
{
    // The question texts q1 to q5 stand level with the answer objects that link them, while the
    // drag has its own text and two shapes instead. The feedback has target 0 and condition 1, so
    // it applies when the whole score is below the maximum.
    return {{"bw_object-title", text("Capitals & <rivers>")},
            {"bw_object-q1", text("Is Paris the capital?", 60)},
            {"bw_object-q2", text("Press the map", 100)},
            {"bw_object-q3", text("True or false: Lyon is a river", 140)},
            {"bw_object-q4", text("Pick a city", 180)},
            {"bw_object-q5", text("Type the capital", 220)},
            {"bw_object-fbt", text("Look again at the rivers", 260)},
            {"bw_object-s1", editor::object_data(2, 300, 400, 120, 80, "<name>Left box</name>")},
            {"bw_object-s2", editor::object_data(2, 450, 400, 120, 80, "<name>Right box</name>")},
            {"bw_object-b1", answer(4, "q1", button_marks(0, 100), 60)},
            {"bw_object-h1", answer(5, "q2", button_marks(-25, 50), 100)},
            {"bw_object-tf", answer(6, "q3",
                                    "<mark_if_not_selected>0</mark_if_not_selected>"
                                    "<mark_if_true_selected>100</mark_if_true_selected>"
                                    "<mark_if_false_selected>0</mark_if_false_selected>",
                                    140)},
            {"bw_object-m1", answer(7, "q4",
                                    "<mark_if_not_selected>0</mark_if_not_selected>"
                                        + entries({"Paris<q3m>0", "Lyon<q3m>50", "Nice<q3m>100"}),
                                    180)},
            {"bw_object-f1", answer(8, "q5",
                                    "<mark_if_not_selected>0</mark_if_not_selected>"
                                    "<mark_if_unmatched>-50</mark_if_unmatched>"
                                        + entries({"Paris<q3m>100"}),
                                    220)},
            {"bw_object-d1", editor::object_data(9, 20, 400, 100, 40,
                                                 "<bwml>0<bws>0<bws>The Seine</bwml>"
                                                 "<mark_if_not_selected>0</mark_if_not_selected>"
                                                     + drag_entries({{"s1", 100, 2}, {"s2", 0, 0}}))},
            {"bw_object-pic", editor::object_data(3, 600, 300, 60, 60)},
            {"bw_object-fb", feedback(0, 1, "fbt", "<display_link_0>bw_object-pic</display_link_0>")}};
}

// The answers a candidate gave, shown on the items as given.
void answer_every_kind(bw_screen* screen)
{
    // Gives b1 its full 100, tf the false side at 0, m1 its second entry at 50 and d1 100. h1 is
    // left untouched and costs 25. The total is well below the maximum, which the feedback needs.
    object(screen, "b1")->answer_index = 1;
    object(screen, "tf")->answer_index = 2;
    object(screen, "m1")->answer_index = 1;
    bw_object* field = object(screen, "f1");
    // -2 stands for typed text that matches no entry, here marked -50. The text "<b>" also shows
    // whether what a candidate types is escaped in the HTML.
    field->answer_index = -2;
    field->answer_text = "<b>";
    bw_object* drag = object(screen, "d1");
    drag->answer_text = "bw_object-s1";
    // The drag is given its mark along with the shape it was dropped on; for the other kinds the
    // answer alone is set.
    drag->answer_mark = 100;
    // Comes last because it puts the answers just set onto the preview items.
    screen->show_answers(0);
}
}

// Each test makes an editor and a screen of its own, so the tests can run alone or in another
// order; what they share is the time scale.
class tst_screen_results : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bw_time_scale::set_factor(0.01); }
    void every_kind_text();
    void every_kind_marks_and_pictures();
    void problem_codes_data();
    void problem_codes();
    void published_values();
    void feedback_choice_data();
    void feedback_choice();
    void limits_data();
    void limits();
    void long_field_list_counts_100();
    void overall_bar_position_data();
    void overall_bar_position();
    void preparation_screen();
    void no_preview_scene();
    void results_order_moves();
};

// Compares the complete HTML for a screen with all answer kinds against a stored file, so a change
// of a single character in the output fails here. A wanted change means updating that file.
void tst_screen_results::every_kind_text()
{
    editor ed;
    bw_screen* screen = shown(ed, every_kind(), order({"title", "b1", "h1", "tf", "m1", "f1", "d1"}));
    answer_every_kind(screen);
    // As the tests use them, the arguments are: marks on the objects, their style (1 for
    // percentages, 2 for bars), the overall bar, feedback, and publishing instead of preview.
    const QString html = screen->build_results_text(true, 1, true, true, false);
    // QFINDTESTDATA searches from the source and build directories, so the test does not depend on
    // where it is started.
    const QString expected = read_file(QFINDTESTDATA("data/results_every_kind.html"));
    if (html != expected)
    {
        // The text as built, beside the pictures, to compare by eye.
        QDir().mkpath(BW_SCREENSHOT_DIR);
        QFile out(QString(BW_SCREENSHOT_DIR) + "/results_every_kind_actual.html");
        if (out.open(QIODevice::WriteOnly))
            out.write(html.toUtf8());
    }
    QCOMPARE(html, expected);
    // The feedback that applied shows the picture it links.
    QVERIFY(object(screen, "pic")->preview_picture_item->isVisible());
}

// Takes one screen through the mark styles in turn: percentages, bars, no marks, and at last the
// correct answers. Each stage builds on the state the one before left, so the order of the steps
// matters.
void tst_screen_results::every_kind_marks_and_pictures()
{
    editor ed;
    bw_screen* screen = shown(ed, every_kind(), order({"title", "b1", "h1", "tf", "m1", "f1", "d1"}));
    // The pictures wait for the items' fade-in.
    QTRY_COMPARE(object(screen, "title")->preview_item()->self->opacity(), 1.0);
    // Answers are set once the title has faded in, since the pictures saved below would otherwise
    // catch half-transparent items.
    answer_every_kind(screen);
    // The given answer glides the drag onto its target shape.
    QTRY_COMPARE(object(screen, "d1")->preview_drag_item->pos().x(), 300.0 + (120 - object(screen, "d1")->preview_drag_item->boundingRect().toRect().width()) / 2);
    screen->build_results_text(true, 1, true, true, false);
    // A percentage is the mark over the object's own maximum: 50 of 100 gives 50.00% for m1.
    // Negative marks stop at zero, so h1 with -25 and f1 with -50 both read 0.00%.
    const QList<QPair<QString, QString>> labels = {
        {"b1", "100.00%"}, {"h1", "0.00%"}, {"tf", "0.00%"}, {"m1", "50.00%"}, {"f1", "0.00%"}, {"d1", "100.00%"}};
    for (const auto& [id, label] : labels)
    {
        // The id is printed with a failure because the loop would not otherwise tell which object
        // lacks its label.
        bw_item_common* item = object(screen, id)->preview_item();
        QVERIFY2(item && item->mark_label && item->mark_label->isVisible(), qPrintable(id));
        QCOMPARE(item->mark_label->text(), label);
    }
    auto* bar = static_cast<bw_score*>(screen->score_bar);
    QVERIFY(bar && bar->isVisible() && bar->scene() == &ed.preview_scene);

    const QString out = BW_SCREENSHOT_DIR;
    QVERIFY(QDir().mkpath(out));
    QVERIFY(ed.picture(false).save(out + "/screen_preview_answered_percent.png"));
    // Clears the percentages before the other style is built, so the checks that follow see what
    // the second call shows.
    for (const QPointer<bw_object>& o : screen->objects)
        o->hide_result_marks();
    screen->build_results_text(true, 2, true, true, false);
    QVERIFY(object(screen, "m1")->preview_item()->score_bar->isVisible());
    QVERIFY(!object(screen, "m1")->preview_item()->mark_label->isVisible());
    // The pointer comes from the first build, so the second build has to bring back the same bar
    // and not put a new one in its place.
    QVERIFY(bar->isVisible());
    QVERIFY(ed.picture(false).save(out + "/screen_preview_answered_bars.png"));

    // A changed answer hides the overall bar; without it the bar goes.
    object(screen, "b1")->hide_result_marks();
    QVERIFY(!bar->isVisible());
    // With the third argument false the overall bar is removed, not just hidden, and score_bar
    // turns null.
    screen->build_results_text(false, 0, false, true, false);
    QVERIFY(!screen->score_bar);

    screen->set_run_mode(3);
    // Where answer_every_kind passed 0 for the given answers, 2 asks for the correct ones. The two
    // checks read the images that mark them on the true/false item and on the button.
    screen->show_answers(2);
    QVERIFY(object(screen, "tf")->preview_true_false_item->image(4)->isVisible());
    QVERIFY(object(screen, "b1")->preview_button_item->image(3)->isVisible());
    QVERIFY(ed.picture(false).save(out + "/screen_preview_correct_answers.png"));
}

// Each row takes a screen without problems and breaks it in one respect, then lists the codes that
// must be reported, in rising order. The codes are indexes into the key table of the test itself.
void tst_screen_results::problem_codes_data()
{
    QTest::addColumn<object_list>("objects");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QList<int>>("codes");
    // The sound screen: a title listed first, and a button that links its question, can score 1.00
    // and stands in the results list.
    const object_list good = {{"bw_object-title", text("Title")},
                              {"bw_object-q", text("Question", 60)},
                              {"bw_object-b", answer(4, "q", button_marks(0, 100))}};
    QTest::newRow("none") << good << order({"title", "b"}) << QList<int>{};
    QTest::newRow("1 missing linked text") << object_list{{"bw_object-title", text("Title")},
                                                          {"bw_object-b", answer(4, "", button_marks(0, 100))}}
                                           << order({"title", "b"}) << QList<int>{1};
    // Wrapping the list in object_list(good) makes a copy to append to, so the constant list stays
    // intact for the rows below.
    QTest::newRow("2 one text linked twice")
        << (object_list(good) << QPair<QString, QString>{"bw_object-c", answer(4, "q", button_marks(0, 100))})
        << order({"title", "b", "c"}) << QList<int>{2};
    QTest::newRow("3 feedback text missing")
        << (object_list(good) << QPair<QString, QString>{"bw_object-f", feedback(2, 0, "gone")})
        << order({"title", "b"}) << QList<int>{3};
    // Two problems at once: an answer button does not belong on a screen of type 1, and the button
    // stands before the title, so the list does not open with a title text.
    QTest::newRow("4 and 5 buttons on a preparation screen")
        << good << order({"b", "title"}) + "<screen_type>1</screen_type>" << QList<int>{4, 5};
    // Without a list there is neither a title in first place nor an entry for the button, hence
    // both codes.
    QTest::newRow("5 and 7 no results list") << good << QString() << QList<int>{5, 7};
    // Both marks are 0, so no answer can bring the maximum above zero.
    QTest::newRow("6 maximum zero") << object_list{{"bw_object-title", text("Title")},
                                                   {"bw_object-q", text("Question", 60)},
                                                   {"bw_object-b", answer(4, "q", button_marks(0, 0))}}
                                    << order({"title", "b"}) << QList<int>{6};
    QTest::newRow("7 answer object not listed") << good << order({"title"}) << QList<int>{7};
    // The video and the first audio object have no source. The second audio object names a remote
    // file and must not be reported.
    QTest::newRow("8 and 9 media without links")
        << (object_list(good) << QPair<QString, QString>{"bw_object-v", editor::object_data(12, 20, 300)}
                              << QPair<QString, QString>{"bw_object-a", editor::object_data(13, 200, 300)}
                              << QPair<QString, QString>{"bw_object-a2", editor::object_data(
                                                                             13, 400, 300, 60, 60,
                                                                             "<remote_audio>x.mp3</remote_audio>")})
        << order({"title", "b"}) << QList<int>{8, 9};
}

void tst_screen_results::problem_codes()
{
    QFETCH(object_list, objects);
    QFETCH(QString, extra);
    QFETCH(QList<int>, codes);
    editor ed;
    bw_screen* screen = shown(ed, objects, extra);
    // The empty string at index 0 shifts the keys so that a code can be used as the index
    // directly.
    const char* keys[] = {"",
                          "missing_linked_text",
                          "multiple_linked_text_areas",
                          "missing_feedback_text",
                          "answer_elements_in_pretest",
                          "screen_title_missing",
                          "maximum_is_zero",
                          "objects_missing_from_results_text_list",
                          "video_link",
                          "audio_link"};
    QString expected;
    for (int code : codes)
    {
        const QString line = screen->settings.get_tag(QString("publish.") + keys[code]);
        // A missing setting would shorten the expected text unnoticed, so each line is checked
        // before it is used.
        QVERIFY(!line.isEmpty());
        expected += line + "\n";
    }
    // The heading appears only when there is a problem. For codes 4 and 5 the text is the label
    // with " S1", the two lines, and two more line ends; a sound screen gives an empty text.
    if (!expected.isEmpty())
        expected = screen->settings.get_tag("publish.screen_label") + " S1\n" + expected + "\n\n";
    QCOMPARE(screen->build_results_text(false, 0, false, false, true), expected);
    // Publishing highlights nothing; the preview marks the faulty objects red.
    if (codes.contains(1))
    {
        QVERIFY(!object(screen, "b")->preview_item()->highlight_frame->isVisible());
        // The same screen is built again as a preview, which shows that the red frame depends on
        // the call and not on the data alone.
        screen->build_results_text(false, 0, false, true, false);
        QVERIFY(object(screen, "b")->preview_item()->highlight_frame->isVisible());
    }
}

// Publishing stores the reachable score range and the best selections in the screen's own record.
// Button c has a link to a text that stands later in the list than the button itself, which must
// work too.
void tst_screen_results::published_values()
{
    editor ed;
    // The drag's first shape is no target of it: its selection names the shape.
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-s1", editor::object_data(2, 300, 400, 100, 80)},
                               {"bw_object-s2", editor::object_data(2, 450, 400, 100, 80)},
                               {"bw_object-d", editor::object_data(9, 20, 400, 100, 40,
                                                                   "<mark_if_not_selected>-10</mark_if_not_selected>"
                                                                       + drag_entries({{"s1", 0, 0}, {"s2", 100, 2}}))},
                               {"bw_object-b", answer(4, "q", button_marks(-20, 50))},
                               {"bw_object-c", answer(4, "q2", button_marks(0, -30))},
                               {"bw_object-q2", text("Second", 100)}},
                              order({"title", "b", "c", "d"}));
    // Called for what it stores; the returned text is not looked at here.
    screen->build_results_text(false, 0, false, false, true);
    // Maximum: drag 100, b 50, c 0; minimum: drag -10, b -20, c -30.
    QCOMPARE(screen->current_data.get_tag("maximum_score"), QString("150"));
    // The sums are 100 + 50 + 0 = 150 and -10 - 20 - 30 = -60, written as whole hundredths and not
    // as decimals.
    QCOMPARE(screen->current_data.get_tag("minimum_score"), QString("-60"));
    // Names the best answer of each object: the drag with its shape, the button by its id. Button
    // c is left out because its best mark comes from not pressing it. The order is that of the
    // objects in the record, d before b, and not that of the results list.
    QCOMPARE(screen->current_data.get_tag("published_selections"), QString("bw_object-d:bw_object-s2,bw_object-b"));
}

// In the rows on target 0 the number in front of the name is the condition; from "1 object" on it
// is the target. Each row says whether the button is pressed and which of the two texts must then
// appear.
void tst_screen_results::feedback_choice_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("shows_rule");
    QTest::addColumn<bool>("shows_fallback");
    // The screen: one button, 0 or 1.00; the rule's text is A, the fallback's Z.
    QTest::newRow("0 equals max, full") << "<fb_target>0</fb_target><fb_condition>0</fb_condition>" << true << true << false;
    // The button is not pressed, so the score is 0 and not the maximum. No rule applies and the
    // fallback steps in.
    QTest::newRow("0 equals max, not") << "<fb_target>0</fb_target><fb_condition>0</fb_condition>" << false << false << true;
    QTest::newRow("1 below max") << "<fb_target>0</fb_target><fb_condition>1</fb_condition>" << false << true << false;
    QTest::newRow("condition missing counts 1") << "<fb_target>0</fb_target>" << false << true << false;
    QTest::newRow("target missing counts 0") << "<fb_condition>0</fb_condition>" << true << true << false;
    QTest::newRow("2 equals min") << "<fb_target>0</fb_target><fb_condition>2</fb_condition>" << false << true << false;
    // The mark to compare with is given in hundredths, so 100 is the score of the pressed button.
    QTest::newRow("3 equals mark 1") << "<fb_target>0</fb_target><fb_condition>3</fb_condition><fb_mark_1>100</fb_mark_1>"
                                     << true << true << false;
    // The bounds are given as 150 and 50, the higher first; a score of 100 lies between them
    // either way.
    QTest::newRow("4 between, either order")
        << "<fb_target>0</fb_target><fb_condition>4</fb_condition><fb_mark_1>150</fb_mark_1><fb_mark_2>50</fb_mark_2>"
        << true << true << false;
    // The same score of 100 lies outside 0 to 50, so the rule fails and the fallback shows.
    QTest::newRow("4 outside") << "<fb_target>0</fb_target><fb_condition>4</fb_condition><fb_mark_1>0</fb_mark_1>"
                                  "<fb_mark_2>50</fb_mark_2>"
                               << true << false << true;
    QTest::newRow("unknown condition") << "<fb_target>0</fb_target><fb_condition>7</fb_condition>" << true << false
                                       << true;
    // With target 1 the mark of the object named in control_link is judged instead of the screen's
    // total.
    QTest::newRow("1 object")
        << "<fb_target>1</fb_target><fb_condition>0</fb_condition><control_link>bw_object-b</control_link>" << true
        << true << false;
    QTest::newRow("1 object, none named") << "<fb_target>1</fb_target><fb_condition>1</fb_condition>" << false
                                          << false << true;
    // The link leads to a question text, which has no mark. The rule must then fail, although a
    // missing mark read as 0 would be below the maximum.
    QTest::newRow("1 object, not an answer object")
        << "<fb_target>1</fb_target><fb_condition>1</fb_condition><control_link>bw_object-q</control_link>" << false
        << false << true;
    QTest::newRow("2 always") << "<fb_target>2</fb_target><fb_condition>0</fb_condition>" << false << true << false;
    // Two feedbacks with target 3 and no other rule that applies: both show, since one fallback
    // does not displace another.
    QTest::newRow("3 with the fallback") << "<fb_target>3</fb_target>" << true << true << true;
    QTest::newRow("unknown target") << "<fb_target>5</fb_target><fb_condition>1</fb_condition>" << false << false
                                    << true;
}

void tst_screen_results::feedback_choice()
{
    QFETCH(QString, rule);
    QFETCH(bool, selected);
    QFETCH(bool, shows_rule);
    QFETCH(bool, shows_fallback);
    editor ed;
    // The fallback stands before the rule in the record, so taking the first feedback met would
    // show the wrong text. Both link different words, which makes it plain in the HTML which one
    // was chosen.
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-a", text("RULE-TEXT", 300)},
                               {"bw_object-z", text("FALLBACK-TEXT", 340)},
                               {"bw_object-b", answer(4, "q", button_marks(0, 100))},
                               {"bw_object-fz", editor::object_data(10, 600, 100, 60, 60,
                                                                    "<fb_target>3</fb_target>"
                                                                    "<text_link>bw_object-z</text_link>")},
                               {"bw_object-fa", editor::object_data(10, 600, 200, 60, 60,
                                                                    rule + "<text_link>bw_object-a</text_link>")}},
                              order({"title", "b"}));
    object(screen, "b")->answer_index = selected ? 1 : 0;
    const QString html = screen->build_results_text(false, 0, false, true, false);
    QCOMPARE(html.contains("RULE-TEXT"), shows_rule);
    QCOMPARE(html.contains("FALLBACK-TEXT"), shows_fallback);
    // When both texts appear they keep the order of their feedback objects, the fallback first.
    if (shows_rule && shows_fallback)
        QVERIFY(html.indexOf("FALLBACK-TEXT") < html.indexOf("RULE-TEXT"));
    // Feedback switched off says so and shows none.
    const QString off = screen->build_results_text(false, 0, false, false, false);
    QVERIFY(!off.contains("RULE-TEXT") && !off.contains("FALLBACK-TEXT"));
    QVERIFY(off.contains(screen->settings.get_tag("ob_results_text.feedbacks_disabled")));
}

// Builds the rows from a file of scoring cases and keeps those that a single menu can reproduce. A
// case passes the filter when it has one element of type 11 and a score inside its own range.
void tst_screen_results::limits_data()
{
    QTest::addColumn<QList<qint64>>("limits");
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QList<qint64>>("expected");
    QFile file(BW_SCORING_CASES);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray screens = QJsonDocument::fromJson(file.readAll()).object().value("screens").toArray();
    int rows = 0;
    for (const QJsonValue& value : screens)
    {
        const QJsonObject c = value.toObject();
        const QJsonArray elements = c.value("elements").toArray();
        // A menu's score is the mark of its answer; a screen whose score
        // lies inside its range can be built from one menu.
        if (elements.size() != 1 || elements[0].toObject().value("type").toInt() != 11)
            continue;
        const QJsonObject element = elements[0].toObject();
        // The file holds the answer as text, which serves as the index into the marks once it is
        // turned into a number.
        const qint64 raw = element.value("marks").toArray()[element.value("answer").toString().toInt()].toInt();
        QList<qint64> limits;
        for (const QJsonValue& v : c.value("limits").toArray())
            limits.append(v.toInt());
        // The menu built in limits() has the marks limits[1], limits[0] and raw. A raw mark beyond
        // either end would itself become the new maximum or minimum, and the case would no longer
        // be the one described.
        if (raw > limits[0] || raw < limits[1])
            continue;
        QList<qint64> expected;
        for (const QJsonValue& v : c.value("expected").toArray())
            expected.append(v.toInt());
        QTest::newRow(qPrintable(c.value("case").toString())) << limits << raw << expected;
        ++rows;
    }
    // Guards against a changed file or filter that leaves next to no rows, when the test would
    // pass without testing much.
    QVERIFY(rows >= 5);
}

// Turns each case into a screen with one menu and checks the same three numbers, maximum, minimum
// and score, in the bar and in the text.
void tst_screen_results::limits()
{
    QFETCH(QList<qint64>, limits);
    QFETCH(qint64, raw);
    QFETCH(QList<qint64>, expected);
    editor ed;
    // Three marks fix the range: with limits 300 and -100 and a raw mark of 200 the menu runs from
    // -1.00 to 3.00 and scores 2.00. The unselected state carries the minimum.
    const QString menu = answer(7, "q",
                                QString("<mark_if_not_selected>%1</mark_if_not_selected>").arg(limits[1])
                                    + entries({QString("top<q3m>%1").arg(limits[0]), QString("raw<q3m>%1").arg(raw)}));
    // The limits go into the record as decimals, unlike the marks, which are whole hundredths;
    // hence the conversion for limits[3] and limits[4].
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-m", menu}},
                              order({"title", "m"})
                                  + QString("<score_max_type>%1</score_max_type><max_score_limit>%2</max_score_limit>"
                                            "<min_score_limit>%3</min_score_limit>")
                                        .arg(limits[2])
                                        .arg(bw_tag_record::hundredths_to_decimal(limits[3]))
                                        .arg(bw_tag_record::hundredths_to_decimal(limits[4])));
    // Entry 0 is "top", so index 1 picks the "raw" entry.
    object(screen, "m")->answer_index = 1;
    const QString html = screen->build_results_text(false, 0, true, true, false);
    auto* bar = static_cast<bw_score*>(screen->score_bar);
    QVERIFY(bar);
    QCOMPARE(bar->max_label->text(), bw_tag_record::hundredths_to_decimal(expected[0]));
    QCOMPARE(bar->min_label->text(), bw_tag_record::hundredths_to_decimal(expected[1]));
    // The space in front keeps a longer number from matching by its ending, as 11.50 would for
    // 1.50.
    QVERIFY(bar->caption_label->text().endsWith(" " + bw_tag_record::hundredths_to_decimal(expected[2])));
    // The text always gives the raw score, and the limited one follows in brackets only where it
    // differs; the bar shows the limited one alone.
    const QString overall = screen->settings.get_tag("ob_results_text.overall_score") + ": <b>"
                            + bw_tag_record::hundredths_to_decimal(raw) + "</b>";
    QVERIFY2(html.contains(overall), qPrintable(html));
    const QString adjusted = " (" + screen->settings.get_tag("ob_results_text.adjusted_to") + " <b>"
                             + bw_tag_record::hundredths_to_decimal(expected[2]) + "</b>)";
    QCOMPARE(html.contains(adjusted), expected[2] != raw);
    // A full score under its limit fills the bar.
    if (expected[2] == expected[0] && expected[0] != expected[1])
        QCOMPARE(bar->bar->rect().width(), bar->rect().width() - 1);
}

// A field's list is counted up to its 100th entry. The first 100 words are worth 1.00 and the
// remaining 50 are worth 50.00, so a maximum of 1.00 proves that none of the later ones was looked
// at.
void tst_screen_results::long_field_list_counts_100()
{
    editor ed;
    QStringList list;
    for (int i = 0; i < 150; ++i)
        list.append(QString("word%1<q3m>%2").arg(i).arg(i < 100 ? 100 : 5000));
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-f", answer(8, "q",
                                                      "<mark_if_not_selected>0</mark_if_not_selected>"
                                                      "<mark_if_unmatched>0</mark_if_unmatched>"
                                                          + entries(list))}},
                              order({"title", "f"}));
    const QString html = screen->build_results_text(false, 0, false, true, false);
    QVERIFY2(html.contains(screen->settings.get_tag("ob_results_text.maximum") + ": <b>1.00</b>"), qPrintable(html));
}

// The margins are 37 at the sides and 17 above and below. For the right side that gives 800 - 100
// - 37 = 663, for the bottom 600 - 20 - 17 = 563, and the centre is (800 - 100) / 2 = 350.
void tst_screen_results::overall_bar_position_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("place");
    // The bar is 100 by 20 in an 800 by 600 scene.
    QTest::newRow("0 bottom centre") << 0 << QPointF(350, 563);
    QTest::newRow("1 top left") << 1 << QPointF(37, 17);
    QTest::newRow("2 top right") << 2 << QPointF(663, 17);
    QTest::newRow("3 bottom left") << 3 << QPointF(37, 563);
    QTest::newRow("4 bottom right") << 4 << QPointF(663, 563);
}

// Checks the place and size of the overall bar for each position setting, and then that the bar
// leaves the scene together with its screen.
void tst_screen_results::overall_bar_position()
{
    QFETCH(int, position);
    QFETCH(QPointF, place);
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-b", answer(4, "q", button_marks(0, 100))}},
                              order({"title", "b"}));
    // Set before the results are built, because the bar takes its size and place from these
    // settings at that point.
    screen->style_settings = QString("<score><overall_width>100</overall_width><overall_height>20</overall_height>"
                                     "<overall_position>%1</overall_position></score>")
                                 .arg(position);
    object(screen, "b")->answer_index = 1;
    screen->build_results_text(false, 0, true, true, false);
    auto* bar = static_cast<bw_score*>(screen->score_bar);
    QVERIFY(bar);
    // At the place asked for; at the foot lifted by what its caption reaches
    // below the screen, so all it shows lies on the screen.
    QCOMPARE(bar->pos().x(), place.x());
    QVERIFY2(bar->pos().y() <= place.y() && bar->pos().y() >= place.y() - 10, qPrintable(QString::number(bar->pos().y())));
    // The bar's own rectangle does not cover its labels, so the visible parts are united with it
    // before the lower edge is compared with the scene.
    QRectF shown = bar->sceneBoundingRect();
    for (QGraphicsItem* part : bar->childItems())
        if (part->isVisible())
            shown |= part->sceneBoundingRect();
    QVERIFY2(shown.bottom() <= bar->scene()->sceneRect().bottom(), qPrintable(QString::number(shown.bottom())));
    QCOMPARE(bar->area_height, 600);
    // Full marks fill the bar but its last pixel.
    QCOMPARE(bar->bar->rect().width(), 99.0);
    // A hidden screen lets its bar go with the scene's other items.
    ed.show(ed.make_screen(editor::screen_record("S2", {})));
    QVERIFY(!screen->score_bar);
    // The old pointer is compared with the items still in the scene and not followed, since the
    // bar may be on its way out.
    QVERIFY(!ed.preview_scene.items().contains(bar));
    // Items to be removed wait in this list for a while, so the check polls until it is empty.
    QTRY_VERIFY(screen->remove_list.isEmpty());
}

// On a screen of type 1 the score does not count: a button is passed over in the text, a menu is
// still reported with its mark, and a maximum of zero is normal and draws no warning.
void tst_screen_results::preparation_screen()
{
    editor ed;
    bw_screen* screen = shown(ed,
                              {{"bw_object-title", text("Title")},
                               {"bw_object-q", text("Question", 60)},
                               {"bw_object-b", answer(4, "q", button_marks(0, 0))},
                               {"bw_object-m", answer(7, "q2",
                                                      "<mark_if_not_selected>0</mark_if_not_selected>"
                                                          + entries({"One<q3m>0", "Two<q3m>0"}))},
                               {"bw_object-q2", text("Second", 100)}},
                              order({"title", "b", "m"}) + "<screen_type>1</screen_type>");
    // -1 is the menu's state with nothing chosen, which the text reports as not selected.
    object(screen, "m")->answer_index = -1;
    const QString html = screen->build_results_text(false, 0, false, true, false);
    // The button writes nothing; the menu is marked; no zero-maximum warning.
    QVERIFY(!html.contains("Question"));
    QVERIFY(html.contains("<p> Second<br/><i>" + screen->settings.get_tag("ob_results_text.not_selected")
                          + " (0.00 " + screen->settings.get_tag("ob_results_text.out_of") + " 0.00)</i></p>\n"));
    QVERIFY(!html.contains(screen->settings.get_tag("ob_results_text.maximum_is_zero")));
}

// Builds the screen directly, with a null preview scene. There is nothing to draw on, so the text
// comes back empty in preview and in publishing alike, even though the button lacks its linked
// text and would otherwise be reported.
void tst_screen_results::no_preview_scene()
{
    editor ed;
    bw_screen screen(nullptr,
                     editor::screen_record("S1", {{"bw_object-b", answer(4, "", button_marks(0, 100))}},
                                           "<screen_id>S1</screen_id>"),
                     ed.settings_text, QString(), &ed.edit_scene, nullptr, "C1 S1", false);
    QCOMPARE(screen.build_results_text(true, 1, true, true, false), QString());
    QCOMPARE(screen.build_results_text(false, 0, false, false, true), QString());
    // The publishing values are stored all the same.
    QCOMPARE(screen.current_data.get_tag("maximum_score"), QString("100"));
    // Showing answers without a scene lays no overlay.
    screen.show_answers(2);
    // The overlay belongs on the preview, so its pointer must stay null here.
    QVERIFY(!screen.protective_screen);
}

// Moves ids about in the results order. Positions count from 0, and -1 takes the id out; each
// change rewrites the list in the record and goes to the queue.
void tst_screen_results::results_order_moves()
{
    editor ed;
    // The list names "a" twice and one id that no object has. Reading drops the unknown id but
    // keeps the repetition, which the first move then has to clear.
    bw_screen* screen = shown(ed,
                              {{"bw_object-a", text("A")},
                               {"bw_object-b", text("B", 60)},
                               {"bw_object-c", text("C", 100)}},
                              order({"a", "b", "gone", "a"}));
    // The screen drops unknown ids when it reads its list.
    QCOMPARE(screen->results_order, QStringList({"bw_object-a", "bw_object-b", "bw_object-a"}));
    // Position 3 is the end of the three entries, so c is put last; the second "a" goes in the
    // same step, leaving a, b, c.
    screen->update_results_text("bw_object-c", 3);
    QCOMPARE(screen->results_order, QStringList({"bw_object-a", "bw_object-b", "bw_object-c"}));
    QCOMPARE(screen->current_data.get_tag("results_text_list"), QString("bw_object-a;bw_object-b;bw_object-c"));
    screen->update_results_text("bw_object-a", -1);
    QCOMPARE(screen->results_order, QStringList({"bw_object-b", "bw_object-c"}));
    // Puts "a" back at the front, after the call before it had taken it out.
    screen->update_results_text("bw_object-a", 0);
    QCOMPARE(screen->results_order, QStringList({"bw_object-a", "bw_object-b", "bw_object-c"}));
    // No object has this id, so the order must stay as it is instead of gaining an entry that
    // leads nowhere.
    screen->update_results_text("bw_object-nothing", 1);
    QCOMPARE(screen->results_order, QStringList({"bw_object-a", "bw_object-b", "bw_object-c"}));
    const bw_test_content_editor::queue_entry* entry = ed.entry_for("S1");
    QVERIFY(entry);
    // After several moves the queue entry of the screen holds the final order, not the first
    // change sent.
    QCOMPARE(entry->change_data.get_tag("results_text_list"), QString("bw_object-a;bw_object-b;bw_object-c"));
}

// Gives this file a main of its own, so it is built as a test program separate from the one for
// the records.
QTEST_MAIN(tst_screen_results)
#include "tst_screen_results.moc"
