// Screen selection with scripted draws: forced and general picks, pools,
// shuffling, numeric order and the out-of-range positions the seam can give.
#include "exam_calc_test_kit.h"

#include <QtTest>

// Feeds screen selection from a table in which each row scripts the random draws, so the picked
// list, the number of draws and the log are exact. The helpers build the tagged settings text,
// select_data() pairs it with scripted positions and shuffle values, and select() hands both to a
// scripted_calc before calling select_screens. The log collector is shared by the rows, so
// select() clears it first.
class tst_bw_exam_calc_select : public QObject
{
    Q_OBJECT

private slots:
    void select_data();
    void select();

private:
    calc_log logs;
};

namespace
{
QString cat(const char* type, const char* force, const char* screens, const char* name = "c")
{
    return element("cat", element("cat_name", name) + element("cat_type", type) + element("cat_force", force) +
                              element("s_list", screens));
}

// The count covers the random picks alone; first and last screens come on top of it, as the row
// with a count of 0 shows.
QString random_selection(int count, const char* uncategorised, const QString& cats)
{
    return element("screen_selection_type", "1") + element("random_select_number", QString::number(count)) +
           element("non_category_screens", uncategorised) + element("screen_cats", cats);
}
}

void tst_bw_exam_calc_select::select_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("list");
    // Counting the draws tells a pool that was drawn from apart from one whose last screen was
    // taken without a draw, which the list alone can't show.
    QTest::addColumn<int>("position_calls");
    QTest::addColumn<QStringList>("log");

    const QList<int> none;
    const QString first_last = element("display_first_screens", "1") + element("display_last_screens", "9");

    QTest::newRow("all normal screens in number order")
        << element("normal_screens", "12,3,7") << none << none << "3,7,12" << 0 << QStringList();
    QTest::newRow("numbers across a thousand") << element("normal_screens", "1001,999,1000") << none << none
                                               << "999,1000,1001" << 0 << QStringList();
    QTest::newRow("leading zeros") << element("normal_screens", "007,0012,010,000") << none << none << "0,7,10,12" << 0
                                   << QStringList();
    QTest::newRow("empty last list adds nothing")
        << element("display_first_screens", "1") + element("normal_screens", "3,7") + element("display_last_screens", "")
        << none << none << "1,3,7" << 0 << QStringList();
    QTest::newRow("empty normal list names no screen")
        << first_last + element("normal_screens", "") << none << none << "1,9" << 0 << QStringList();
    QTest::newRow("empty entries inside the normal list")
        << element("normal_screens", "4,,2") << none << none << "2,4" << 0 << QStringList();
    // Screens 3, 7 and 12 get the keys 500, 20 and 3000. As text these sort 20, 3000, 500, giving
    // 7,12,3; a numeric sort would give 7,3,12.
    QTest::newRow("shuffle sorts the keys as text")
        << element("normal_screens", "3,7,12") + element("random_order", "1") << none << QList<int>{500, 20, 3000}
        << "7,12,3" << 0 << QStringList();
    QTest::newRow("shuffle keeps first and last")
        << first_last + element("normal_screens", "3,7") + element("random_order", "2") << none << QList<int>{9, 10}
        << "1,7,3,9" << 0 << QStringList();

    QTest::newRow("random selection of none")
        << first_last + element("normal_screens", "2,3") + random_selection(0, "2,3", cat("0", "1", "4")) << none << none
        << "1,9" << 0 << QStringList();
    // Position 1 in the forced pool 5,6 takes 6, then position 0 in the uncategorised pool 2,3
    // takes 2. The list comes out in number order, not pick order.
    QTest::newRow("forced picks before general picks")
        << random_selection(2, "2,3", cat("0", "1", "5,6")) << QList<int>{1, 0} << none << "2,6" << 2 << QStringList();
    // The first category has 5 alone and takes it. That leaves 6 alone in the second, and 2 alone
    // for the general pick, so three screens are picked without a draw.
    QTest::newRow("a screen in two categories is picked once")
        << random_selection(3, "2", cat("0", "1", "5") + cat("0", "1", "5,6")) << none << none << "2,5,6" << 0
        << QStringList();
    QTest::newRow("a one-screen pool draws nothing")
        << random_selection(1, "", cat("0", "1", "4")) << none << none << "4" << 0 << QStringList();
    // General picks go round the pools: position 0 takes 2 from 2,3, then 4 and 3 are each alone
    // in their pool and need no draw. Selection ends at three screens although ten were asked for.
    QTest::newRow("pools run out") << random_selection(10, "2,3", cat("0", "0", "4")) << QList<int>{0, 0} << none
                                   << "2,3,4" << 1 << QStringList();
    // The first pool gives 5 by a draw and 6 without one, and its third forced pick finds nothing.
    // Position 1 then takes 8, and the general pass adds the remaining 7.
    QTest::newRow("a force above the pool's screens")
        << random_selection(10, "", cat("0", "3", "5,6") + cat("0", "1", "7,8")) << QList<int>{0, 1} << none
        << "5,6,7,8" << 2 << QStringList();
    QTest::newRow("category type 1 passed over")
        << random_selection(5, "2", cat("1", "1", "5") + cat("0", "0", "6")) << none << none << "2,6" << 0
        << QStringList();
    // Two draws at position 0 take 5 and then 6. The count of 2 is now met, so the third forced
    // pick and the uncategorised screen 2 are dropped.
    QTest::newRow("forced picks reach the count")
        << random_selection(2, "2", cat("0", "3", "5,6,7")) << QList<int>{0, 0} << none << "5,6" << 2 << QStringList();
    // Keys are handed out in pick order: 3 is picked first and gets 7, then 2 gets 5, so sorting
    // gives 2,3. Keys given in number order would yield 3,2.
    QTest::newRow("general picks shuffled")
        << random_selection(2, "2,3", "") + element("random_order", "1") << QList<int>{1} << QList<int>{7, 5}
        << "2,3" << 1 << QStringList();
    // A forced position past the end is moved to the last screen, and one below zero, as in the
    // next row, to the first. The pick still counts, but a message is logged.
    QTest::newRow("forced position above the pool corrected")
        << random_selection(1, "", cat("0", "1", "5,6,7")) << QList<int>{7} << none << "7" << 1
        << QStringList{"Screen force allocation selected a screen outside the range of available screens: 5 6 7 "
                       "Position: 7 Random: 7 Demoniator: 16383. Problem corrected."};
    QTest::newRow("forced position below the pool corrected")
        << random_selection(1, "", cat("0", "1", "5,6")) << QList<int>{-2} << none << "5" << 1
        << QStringList{"Screen force allocation selected a screen outside the range of available screens: 5 6 "
                       "Position: -2 Random: -2 Demoniator: 32767. Problem corrected."};
    // A bad general position is not corrected: -1 drops the rest of that pass, so pool 4,5 gets no
    // turn. The next pass starts again at 2,3, where position 1 takes 3, and position 0 then takes
    // 4 from 4,5.
    QTest::newRow("general position outside ends the pass")
        << random_selection(2, "2,3", cat("0", "0", "4,5")) << QList<int>{-1, 1, 0} << none << "3,4" << 3
        << QStringList{"Screen force allocation selected a screen outside the range of available screens in selecting "
                       "rest. Position: -1, Demoninator: 32767, Random: -1, All categories size: 2, Content: Quiz, "
                       "Version: 4"};
    QTest::newRow("every pass ended early")
        << random_selection(1, "2,3", "") << QList<int>{5} << none << "" << 1
        << QStringList{"Screen force allocation selected a screen outside the range of available screens in selecting "
                       "rest. Position: 5, Demoninator: 32767, Random: 5, All categories size: 2, Content: Quiz, "
                       "Version: 4"};
}

void tst_bw_exam_calc_select::select()
{
    QFETCH(QString, info);
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, values);
    QFETCH(QString, list);
    QFETCH(int, position_calls);
    QFETCH(QStringList, log);

    logs.clear();
    preview_run_record run;
    run.screens_info.data = info;
    run.content_record.data = element("name", "Quiz");
    // The log must show the content record's name with this record's current_version, so "Old"
    // would reveal a name read from the wrong record.
    run.version_record.data = element("name", "Old") + element("current_version", "4");
    // Selection has to replace an earlier list even when it picks no screen.
    run.screen_number_list = QStringLiteral("stale");
    scripted_calc calc;
    calc.positions = positions;
    calc.values = values;
    calc.select_screens(run);
    QCOMPARE(run.screen_number_list, list);
    QCOMPARE(calc.position_calls, position_calls);
    QStringList expected;
    for (const QString& line : log)
        expected << "shared_classes|2|" + line;
    QCOMPARE(logs.messages(), expected);
}

QTEST_GUILESS_MAIN(tst_bw_exam_calc_select)
#include "tst_bw_exam_calc_select.moc"
