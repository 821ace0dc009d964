/*
 * Drives a bw_sparkle through short runs over tree items or buttons and checks the tint after
 * chosen steps. The tests call the timer slot themselves through tick(), so none of them waits for
 * the 100 ms timer. With n entries, tick k leaves tint k / n on entry k % n, and tick 4 x n ends
 * the run in the resting look. Other tests take items, trees or buttons away between ticks and
 * check that the run carries on or ends without touching what has gone.
 */
#include "bw_sparkle.h"
#include "bw_view_button.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace
{

// One tick of the sparkle's 100 ms timer, without waiting for it.
void tick(bw_sparkle& sparkle, int times = 1)
{
    // A failing QVERIFY leaves this helper, not the test that called it, though the failure is
    // still recorded. The direct connection runs the slot before invokeMethod returns, so the
    // caller can look at the colours at once.
    for (int i = 0; i < times; ++i)
        QVERIFY(QMetaObject::invokeMethod(&sparkle, "timer_slot", Qt::DirectConnection));
}

QString background(const QTreeWidgetItem* item)
{
    // An item that was never painted has no brush and gives "none", which keeps it apart from one
    // painted back to white, "#ffffff".
    const QBrush brush = item->background(0);
    return brush.style() == Qt::NoBrush ? QString("none") : brush.color().name();
}

} // namespace

class tst_sparkle : public QObject
{
    Q_OBJECT

private slots:
    void starts_idle();
    void empty_list_does_nothing();
    void one_item_three_tints_then_rest();
    void tint_walks_down_the_items();
    void buttons_get_style_sheets();
    void stop_restores_and_resets();
    void tree_cleared_mid_run();
    void item_taken_out_of_tree_is_left_alone();
    void tint_follows_an_item_that_moves();
    void tree_deleted_mid_run();
    void button_deleted_mid_run();
};

void tst_sparkle::starts_idle()
{
    bw_sparkle sparkle(nullptr);
    QCOMPARE(sparkle.mode, 0);
    QVERIFY(sparkle.timer != nullptr);
    QCOMPARE(sparkle.timer->interval(), 100);
    QVERIFY(!sparkle.timer->isActive());
    QCOMPARE(sparkle.colours.size(), 4);
    QCOMPARE(sparkle.colours.at(0), QColor("#ffffff"));
    // The resting style sheet is a single space, not an empty string; the button tests compare
    // with that same space.
    QCOMPARE(sparkle.style_sheets.at(0), QString(" "));
    QCOMPARE(sparkle.style_sheets.at(2),
             QString("QCommandLinkButton { background-color: #e0ffe0; border-style: outset; }"));
}

void tst_sparkle::empty_list_does_nothing()
{
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({});
    sparkle.start_buttons({});
    QCOMPARE(sparkle.mode, 0);
    QVERIFY(!sparkle.timer->isActive());
    tick(sparkle);
    QCOMPARE(sparkle.pass, 0);
    QCOMPARE(sparkle.position, 0);
}

void tst_sparkle::one_item_three_tints_then_rest()
{
    QTreeWidget tree;
    auto* item = new QTreeWidgetItem(&tree, {"Screen 1"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({item});
    QCOMPARE(sparkle.mode, 1);
    QVERIFY(sparkle.timer->isActive());

    QStringList seen;
    // With one item each tick completes a pass, so the first tick already shows tint 1 and the
    // fourth ends the run.
    for (int i = 0; i < 4; ++i)
    {
        tick(sparkle);
        seen << background(item);
    }
    QCOMPARE(seen, (QStringList{"#e8e8ff", "#e0ffe0", "#ffffd0", "#ffffff"}));
    QVERIFY(!sparkle.timer->isActive());
    QVERIFY(sparkle.items.isEmpty());
    QCOMPARE(sparkle.pass, 0);
    QCOMPARE(sparkle.position, 0);
}

void tst_sparkle::tint_walks_down_the_items()
{
    QTreeWidget tree;
    auto* parent = new QTreeWidgetItem(&tree, {"Version"});
    auto* first = new QTreeWidgetItem(parent, {"Screen 1"});
    auto* second = new QTreeWidgetItem(parent, {"Screen 2"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({first, second});

    // One entry per tick, 4 x n ticks; pass 0 is the resting look, so the
    // visible tint starts once the walk is back at the top.
    QStringList seen;
    // Tick 3 is pass 3 / 2 = 1 at position 3 % 2 = 1, so the second item has the first tint. Tick
    // 1 is still in pass 0 and leaves both items white.
    for (int i = 0; i < 8; ++i)
    {
        tick(sparkle);
        seen << background(first) + "/" + background(second);
    }
    const QStringList expected{"#ffffff/#ffffff", "#e8e8ff/#ffffff", "#ffffff/#e8e8ff", "#e0ffe0/#ffffff",
                               "#ffffff/#e0ffe0", "#ffffd0/#ffffff", "#ffffff/#ffffd0", "#ffffff/#ffffff"};
    QCOMPARE(seen, expected);
    QVERIFY(!sparkle.timer->isActive());
}

void tst_sparkle::buttons_get_style_sheets()
{
    QWidget page;
    auto* first = new bw_view_button("A", &page, "a");
    auto* second = new bw_view_button("B", &page, "b");
    auto* other = new QPushButton("not a view button", &page);
    other->setStyleSheet("QPushButton { color: red; }");
    bw_sparkle sparkle(nullptr);
    sparkle.stop();
    // The null entry and the plain button keep their places in the walk although nothing is
    // painted there, so n is 4 and second sits at position 3.
    sparkle.start_buttons({first, nullptr, other, second});
    QCOMPARE(sparkle.mode, 2);

    const QString tint1 = sparkle.style_sheets.at(1);
    tick(sparkle, 4); // pass 0 walks over the four entries in the resting look
    QCOMPARE(first->styleSheet(), tint1);
    QCOMPARE(second->styleSheet(), QString(" "));
    // Seven ticks in total: 7 / 4 = 1 and 7 % 4 = 3, so the first tint has reached second.
    tick(sparkle, 3);
    QCOMPARE(first->styleSheet(), QString(" "));
    QCOMPARE(second->styleSheet(), tint1);
    QCOMPARE(other->styleSheet(), QString("QPushButton { color: red; }"));
    // The run needs 16 ticks and this makes 23; the surplus ones must change nothing.
    tick(sparkle, 16);
    QVERIFY(!sparkle.timer->isActive());
    QCOMPARE(first->styleSheet(), QString(" "));
    QCOMPARE(second->styleSheet(), QString(" "));
    QCOMPARE(other->styleSheet(), QString("QPushButton { color: red; }"));
    QVERIFY(sparkle.buttons.isEmpty());
}

void tst_sparkle::stop_restores_and_resets()
{
    QTreeWidget tree;
    auto* first = new QTreeWidgetItem(&tree, {"1"});
    auto* second = new QTreeWidgetItem(&tree, {"2"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({first, second});
    // Tick 2 starts pass 1 at position 0, so the stop comes while first is tinted.
    tick(sparkle, 2);
    QCOMPARE(background(first), QString("#e8e8ff"));
    sparkle.stop();
    QVERIFY(!sparkle.timer->isActive());
    QCOMPARE(background(first), QString("#ffffff"));
    QCOMPARE(background(second), QString("#ffffff"));
    QVERIFY(sparkle.items.isEmpty());
    QCOMPARE(sparkle.mode, 1); // left as it was
    // A stop while idle only resets the counters.
    sparkle.pass = 2;
    // The list is empty by now, so stop() has to reset this position without using it to look up
    // an entry.
    sparkle.position = 5;
    sparkle.stop();
    QCOMPARE(sparkle.pass, 0);
    QCOMPARE(sparkle.position, 0);
}

void tst_sparkle::tree_cleared_mid_run()
{
    QTreeWidget tree;
    auto* parent = new QTreeWidgetItem(&tree, {"Version"});
    QList<QTreeWidgetItem*> screens;
    for (int i = 0; i < 5; ++i)
        screens << new QTreeWidgetItem(parent, {QString("Screen %1").arg(i)});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items(screens);
    // Tick 7 of a run over five items is pass 1, position 2: the walk is in the middle of the list
    // when the items go.
    tick(sparkle, 7);
    tree.clear(); // deletes every item the sparkle holds
    // The reset ends the run at once, before a new item can be made where an
    // old one was.
    QVERIFY(!sparkle.timer->isActive());
    QVERIFY(sparkle.items.isEmpty());
    auto* fresh = new QTreeWidgetItem(&tree, {"New version"});
    // Twenty ticks are a whole run over five items, enough for a leftover run to reach every
    // position.
    tick(sparkle, 20);
    QVERIFY(!sparkle.timer->isActive());
    QCOMPARE(background(fresh), QString("none"));

    sparkle.start_items({fresh});
    tick(sparkle);
    tree.clear();
    // Here stop() itself follows the clearing, with no tick between, so its restoring step must
    // cope with items that are gone.
    sparkle.stop();
    QVERIFY(sparkle.items.isEmpty());
}

void tst_sparkle::item_taken_out_of_tree_is_left_alone()
{
    QTreeWidget tree;
    auto* first = new QTreeWidgetItem(&tree, {"1"});
    auto* second = new QTreeWidgetItem(&tree, {"2"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({first, second});
    // Taking an item out hands it to the caller, so it stays alive but belongs to no tree, and the
    // test deletes it at the end.
    QTreeWidgetItem* taken = tree.takeTopLevelItem(1);
    QCOMPARE(taken, second);
    tick(sparkle, 8);
    QCOMPARE(background(second), QString("none"));
    QCOMPARE(background(first), QString("#ffffff"));
    delete taken;
}

void tst_sparkle::tint_follows_an_item_that_moves()
{
    QTreeWidget tree;
    auto* first = new QTreeWidgetItem(&tree, {"1"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({first});
    // A row above it and a deleted neighbour: the run still finds its item.
    auto* above = new QTreeWidgetItem;
    // This moves first from row 0 to row 1, so a remembered row number would now tint the wrong
    // item.
    tree.insertTopLevelItem(0, above);
    delete new QTreeWidgetItem(&tree, {"gone"});
    tick(sparkle);
    QCOMPARE(background(first), QString("#e8e8ff"));
    QCOMPARE(background(above), QString("none"));
    tick(sparkle, 3);
    QCOMPARE(background(first), QString("#ffffff"));
    QVERIFY(!sparkle.timer->isActive());
}

void tst_sparkle::tree_deleted_mid_run()
{
    auto* tree = new QTreeWidget;
    auto* item = new QTreeWidgetItem(tree, {"1"});
    bw_sparkle sparkle(nullptr);
    sparkle.start_items({item});
    tick(sparkle);
    delete tree;
    tick(sparkle, 4);
    QVERIFY(!sparkle.timer->isActive());
}

void tst_sparkle::button_deleted_mid_run()
{
    QWidget page;
    auto* first = new bw_view_button("A", &page, "a");
    auto* second = new bw_view_button("B", &page, "b");
    bw_sparkle sparkle(nullptr);
    sparkle.start_buttons({first, second});
    // Tick 3 is pass 1 at position 1, so second is tinted at the moment it is deleted.
    tick(sparkle, 3);
    QCOMPARE(second->styleSheet(), sparkle.style_sheets.at(1));
    delete second; // a page rebuilt its table during the flash
    tick(sparkle);
    QCOMPARE(first->styleSheet(), sparkle.style_sheets.at(2));
    sparkle.stop();
    QCOMPARE(first->styleSheet(), QString(" "));
}

QTEST_MAIN(tst_sparkle)
#include "tst_sparkle.moc"
