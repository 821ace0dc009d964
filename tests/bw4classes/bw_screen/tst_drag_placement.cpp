/*
 * Checks which drags a screen places on which shapes to reach the best total mark. Each test
 * describes drags and shapes, turns them into a screen record, shows the screen and calls
 * best_drag_answers with two totals and a limit. The totals go in as -100000 and 100000, outside
 * every sum these tests can reach, and come back as the best and worst result. chosen() flattens
 * the returned entries to short strings, so one comparison covers both the order of the drags and
 * their targets.
 */
#include "bw_screen.h"
#include "bw_test_content_editor.h"
#include "bw_time_scale.h"

#include <QtTest>

using editor = bw_test_content_editor;

namespace
{
// Ids are written without the bw_object- prefix, which drag_record adds. not_selected is the mark
// a drag scores while it is not placed; each target pairs a shape id with the mark for landing
// there.
struct drag_spec
{
    QString id;
    int not_selected;
    QList<QPair<QString, int>> targets;
};

// Shapes go into the record before the drags. Every target is written with tg 2, so a test that
// needs another value has to write its record by hand, as the last test does.
QString drag_record(const QList<drag_spec>& drags, QStringList shapes)
{
    QList<QPair<QString, QString>> objects;
    for (const QString& shape : shapes)
        objects.append({"bw_object-" + shape, editor::object_data(2, 400, 300, 100, 100)});
    for (const drag_spec& drag : drags)
    {
        QStringList entries;
        for (const auto& target : drag.targets)
            entries.append(
                QString("<sid>bw_object-%1</sid><mk>%2</mk><tg>2</tg>").arg(target.first).arg(target.second));
        objects.append({"bw_object-" + drag.id, editor::object_data(9, 20, 20, 100, 40,
                                                     QString("<bwml></bwml><mark_if_not_selected>%1</mark_if_not_selected>"
                                                             "<marks_array>%2</marks_array>")
                                                         .arg(drag.not_selected)
                                                         .arg(entries.join("<b6w>")))});
    }
    return editor::screen_record("S1", objects);
}

// Screens read objects by their "bw_object" ids; the tests name them by the rest.
// Objects exist once the screen is shown; showing hands the drags their shapes.
bw_screen* shown(editor& ed, QString record)
{
    bw_screen* screen = ed.make_screen(record);
    ed.show(screen);
    return screen;
}

// A drag on s1 at index 0 reads A:s1:0:1, and one left unplaced reads B:::0 because its target and
// index are empty. The prefix is removed from the whole string, so from both ids.
QStringList chosen(const QList<answer_entry>& entries)
{
    QStringList list;
    for (const answer_entry& e : entries)
        list.append(QString(e.object->id + ":" + e.chosen_target + ":" + e.chosen_index + ":" + (e.chosen ? "1" : "0"))
                        .remove("bw_object-"));
    return list;
}
}

class tst_drag_placement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { bw_time_scale::set_factor(0.01); }
    void three_drags_limit_one();
    void three_drags_without_limit();
    void five_drags_rotate_the_first_four();
    void no_drags_leave_the_totals();
    void targets_not_ticked_are_left_out();
};

void tst_drag_placement::three_drags_limit_one()
{
    editor ed;
    bw_screen* screen = shown(ed, drag_record({{"A", 0, {{"s1", 100}, {"s2", 50}}},
                                                    {"B", 0, {{"s1", 80}}},
                                                    {"C", 0, {{"s2", 30}, {"s1", -40}}}},
                                                   {"s1", "s2"}));
    int best = -100000;
    int worst = 100000;
    const QList<answer_entry> result = screen->best_drag_answers(best, worst, 1);
    // Each pass places only the first drag that can move its mark; the sorted
    // order, tried last, gives A on s1.
    QCOMPARE(best, 100);
    // The lowest total is C on s1 at -40 while A and B stay at 0.
    QCOMPARE(worst, -40);
    QCOMPARE(chosen(result), (QStringList{"A:s1:0:1", "B:::0", "C:::0"}));
    // The gain is measured against the unplaced mark: 100 - 0 for A.
    QCOMPARE(result[0].gain, 100);
    QCOMPARE(result[2].best_mark, 30);
}

void tst_drag_placement::three_drags_without_limit()
{
    editor ed;
    bw_screen* screen = shown(ed, drag_record({{"A", 0, {{"s1", 100}, {"s2", 50}}},
                                                    {"B", 0, {{"s1", 80}}},
                                                    {"C", -10, {{"s2", 30}, {"s1", -40}}}},
                                                   {"s1", "s2"}));
    int best = -100000;
    int worst = 100000;
    const QList<answer_entry> result = screen->best_drag_answers(best, worst, 0);
    // The rotation with C first wins: C on s2 and A on s1, B finds both used
    // (30 + 100 + 0); B first would leave A nothing (80 + 30 + 0).
    QCOMPARE(best, 130);
    QCOMPARE(worst, -40);
    QCOMPARE(chosen(result), (QStringList{"C:s2:0:1", "A:s1:0:1", "B:::0"}));
}

void tst_drag_placement::five_drags_rotate_the_first_four()
{
    editor ed;
    QList<drag_spec> drags;
    // The marks run 50, 40, 30, 20, 10 and all five drags want the one shape, so a single drag can
    // score and D1 is worth most.
    for (int i = 1; i <= 5; ++i)
        drags.append({"D" + QString::number(i), 0, {{"s", 60 - 10 * i}}});
    bw_screen* screen = shown(ed, drag_record(drags, {"s"}));
    int best = -100000;
    int worst = 100000;
    const QList<answer_entry> result = screen->best_drag_answers(best, worst, -1);
    QCOMPARE(best, 50);
    // No mark is below 0, so the worst total is every drag unplaced.
    QCOMPARE(worst, 0);
    QCOMPARE(result.size(), 5);
    QCOMPARE(chosen(result), (QStringList{"D1:s:0:1", "D2:::0", "D3:::0", "D4:::0", "D5:::0"}));
}

void tst_drag_placement::no_drags_leave_the_totals()
{
    editor ed;
    bw_screen* screen = shown(ed, drag_record({}, {"s1"}));
    int best = -100000;
    int worst = 100000;
    QVERIFY(screen->best_drag_answers(best, worst, 2).isEmpty());
    QCOMPARE(best, -100000);
    QCOMPARE(worst, 100000);
}

void tst_drag_placement::targets_not_ticked_are_left_out()
{
    editor ed;
    const QString record = editor::screen_record(
        "S1", {{"bw_object-s1", editor::object_data(2, 400, 300)},
               {"bw_object-A", editor::object_data(9, 20, 20, 100, 40,
                                         "<bwml></bwml><mark_if_not_selected>-50</mark_if_not_selected><marks_array>"
                                         "<sid>bw_object-s1</sid><mk>100</mk><tg>0</tg></marks_array>")}});
    bw_screen* screen = shown(ed, record);
    int best = -100000;
    int worst = 100000;
    const QList<answer_entry> result = screen->best_drag_answers(best, worst, 0);
    // The drag has no target: it stays at its not-placed mark.
    QCOMPARE(best, -50);
    QCOMPARE(worst, -50);
    // The -50 reaches the totals only; with no usable target best_mark keeps its -100000.
    QCOMPARE(result[0].best_mark, -100000);
    QCOMPARE(result[0].target_ids, QStringList());
}

// The class is declared in a source file, so its moc output is included below; without it the meta
// object would be missing at link time.
QTEST_MAIN(tst_drag_placement)
#include "tst_drag_placement.moc"
