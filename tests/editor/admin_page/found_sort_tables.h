#pragma once
// Two tables of the same names, one of plain cells and one of found cells,
// each row numbered in a second column, so their sorted orders can be compared.
#include "bw_found_item.h"

#include <QTableWidget>
#include <QtTest>

struct found_sort_tables
{
    explicit found_sort_tables(const QStringList& names) : plain(names.size(), 2), found(names.size(), 2)
    {
        for (int row = 0; row < names.size(); ++row)
        {
            plain.setItem(row, 0, new QTableWidgetItem(names.at(row)));
            plain.setItem(row, 1, new QTableWidgetItem(QString::number(row)));
            found.setItem(row, 0, new bw_found_item(names.at(row)));
            found.setItem(row, 1, new bw_found_item(QString::number(row)));
        }
    }

    // Sorts both by the names; QCOMPARE fails the calling test on a difference.
    void sort_and_compare(Qt::SortOrder order)
    {
        plain.sortItems(0, order);
        found.sortItems(0, order);
        for (int row = 0; row < plain.rowCount(); ++row)
            QCOMPARE(found.item(row, 1)->text(), plain.item(row, 1)->text());
    }

    // The order a fill computes for the found cells, ranked, against the
    // plain table's own sort; then a sort by the row numbers and back by the
    // names, which compares the ranks. Both tables must be in their first order.
    void sort_order_and_compare(Qt::SortOrder order)
    {
        QVector<QTableWidgetItem*> cells;
        for (int row = 0; row < found.rowCount(); ++row)
            cells.append(found.item(row, 0));
        const QVector<int> computed = bw_found_item::sort_order(cells, order == Qt::AscendingOrder, true);
        plain.sortItems(0, order);
        QCOMPARE(computed.size(), plain.rowCount());
        for (int row = 0; row < plain.rowCount(); ++row)
            QCOMPARE(QString::number(computed.at(row)), plain.item(row, 1)->text());
        for (int column : {1, 0})
        {
            plain.sortItems(column, order);
            found.sortItems(column, order);
            for (int row = 0; row < plain.rowCount(); ++row)
                QCOMPARE(found.item(row, 1)->text(), plain.item(row, 1)->text());
        }
    }

    QTableWidget plain;
    QTableWidget found;
};

// The order a fill puts its rows in, and the ranks it gives, against the
// table's own sort in both orders, over names with repeats and empty ones;
// `number_at` >= 0 puts a number, not a text, in that row of both tables.
inline void check_fill_order(int number_at = -1)
{
    const QStringList names{QStringLiteral("Zeta"),    QStringLiteral("alpha"),  QStringLiteral("Alpha"),
                            QString(),                 QStringLiteral("\u00c9cole"), QStringLiteral("ecole"),
                            QStringLiteral("beta 10"), QStringLiteral("beta 9"), QStringLiteral("alpha"),
                            QString(),                 QStringLiteral("\u00e4rger"), QStringLiteral("Arger")};
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        found_sort_tables tables(names);
        if (number_at >= 0)
        {
            tables.plain.item(number_at, 0)->setData(Qt::DisplayRole, 7);
            tables.found.item(number_at, 0)->setData(Qt::DisplayRole, 7);
        }
        tables.sort_order_and_compare(order);
        if (QTest::currentTestFailed())
            return;
    }
}
