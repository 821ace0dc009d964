#include "bw_found_item.h"
#include "found_sort_tables.h"

#include <QTableWidget>
#include <QtTest>

// A found-table cell must sort exactly as a plain cell of the same value:
// the pages' column orders and the rows previous and next walk depend on it.
class tst_found_item : public QObject
{
    Q_OBJECT

private slots:
    void orders_as_a_plain_cell_data();
    void orders_as_a_plain_cell();
    void follows_a_changed_value();
    void table_sort_matches();
    void fill_order_matches();
    void ranked_cells_sort_as_their_texts();
};

void tst_found_item::orders_as_a_plain_cell_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::newRow("text") << QVariant(QStringLiteral("apple")) << QVariant(QStringLiteral("Banana"));
    QTest::newRow("equal text") << QVariant(QStringLiteral("same")) << QVariant(QStringLiteral("same"));
    QTest::newRow("case only") << QVariant(QStringLiteral("item")) << QVariant(QStringLiteral("Item"));
    QTest::newRow("empty and text") << QVariant(QString()) << QVariant(QStringLiteral("a"));
    QTest::newRow("accents") << QVariant(QStringLiteral("\u00e9t\u00e9")) << QVariant(QStringLiteral("ete"));
    QTest::newRow("digits as text") << QVariant(QStringLiteral("10")) << QVariant(QStringLiteral("9"));
    QTest::newRow("numbers") << QVariant(10) << QVariant(9);
    QTest::newRow("number and text") << QVariant(10) << QVariant(QStringLiteral("9"));
    QTest::newRow("fractions") << QVariant(2.5) << QVariant(2.25);
    QTest::newRow("no value") << QVariant() << QVariant(QStringLiteral("x"));
}

void tst_found_item::orders_as_a_plain_cell()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QTableWidgetItem plain_left, plain_right;
    plain_left.setData(Qt::DisplayRole, left);
    plain_right.setData(Qt::DisplayRole, right);
    bw_found_item found_left, found_right;
    found_left.setData(Qt::DisplayRole, left);
    found_right.setData(Qt::EditRole, right);
    QCOMPARE(found_left < found_right, plain_left < plain_right);
    QCOMPARE(found_right < found_left, plain_right < plain_left);
    // Against a plain cell it still compares by value.
    QCOMPARE(found_left < plain_right, plain_left < plain_right);
}

void tst_found_item::follows_a_changed_value()
{
    bw_found_item first(QStringLiteral("a")), second(QStringLiteral("b"));
    QVERIFY(first < second);
    first.setText(QStringLiteral("c"));
    QVERIFY(second < first);
    first.setData(Qt::DisplayRole, 1);
    second.setData(Qt::DisplayRole, 2);
    QVERIFY(first < second);
    std::unique_ptr<QTableWidgetItem> copy(second.clone());
    QCOMPARE(copy->type(), int(bw_found_item::item_type));
    QVERIFY(!(*copy < second) && !(second < *copy));
}

void tst_found_item::table_sort_matches()
{
    const QStringList names{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Alpha"), QString(),
                            QStringLiteral("\u00c9cole"), QStringLiteral("beta 10"), QStringLiteral("beta 9"),
                            QStringLiteral("alpha")};
    found_sort_tables tables(names);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        tables.sort_and_compare(order);
        if (QTest::currentTestFailed())
            return;
    }
}

// Ranked cells, some of them renamed since and some of another set, sort as
// their texts do.
void tst_found_item::ranked_cells_sort_as_their_texts()
{
    const QStringList names{QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Alpha"), QString(),
                            QStringLiteral("beta 10"), QStringLiteral("beta 9"), QStringLiteral("alpha"),
                            QStringLiteral("Gamma")};
    found_sort_tables tables(names);
    // Ranked in the texts' order, equal texts sharing a rank; the last cell in a set of its own.
    tables.found.sortItems(0, Qt::AscendingOrder);
    const quint64 set = bw_found_item::new_rank_set();
    int rank = 0;
    for (int row = 0; row < tables.found.rowCount() - 1; ++row)
    {
        auto* cell = static_cast<bw_found_item*>(tables.found.item(row, 0));
        if (row > 0 && *tables.found.item(row - 1, 0) < *cell)
            ++rank;
        cell->set_rank(set, rank);
    }
    static_cast<bw_found_item*>(tables.found.item(tables.found.rowCount() - 1, 0))
        ->set_rank(bw_found_item::new_rank_set(), 0);
    // Renamed after ranking: now compared by text, against ranked cells too.
    const int renamed = tables.found.item(1, 1)->text().toInt();
    tables.found.item(1, 0)->setText(QStringLiteral("omega"));
    tables.plain.item(renamed, 0)->setText(QStringLiteral("omega"));
    tables.found.sortItems(1, Qt::AscendingOrder);
    tables.plain.sortItems(1, Qt::AscendingOrder);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        tables.sort_and_compare(order);
        if (QTest::currentTestFailed())
            return;
    }
}

// The order a fill puts its rows in, and the ranks it gives, are the table's
// own: equal names keep their order, empty names come first.
void tst_found_item::fill_order_matches()
{
    check_fill_order();
    if (QTest::currentTestFailed())
        return;
    // A cell holding a number, not a text: compared as the table compares it.
    check_fill_order(4);
}

QTEST_MAIN(tst_found_item)
#include "tst_found_item.moc"
