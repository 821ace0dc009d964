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

    QTableWidget plain;
    QTableWidget found;
};
