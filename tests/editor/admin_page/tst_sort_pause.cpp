#include "bw_admin_page.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

// Cells written under a sort pause: the rows end in the order the header
// shows, and sorting works afterwards as before.
class tst_sort_pause : public QObject
{
    Q_OBJECT

private slots:
    void rows_end_in_order_data();
    void rows_end_in_order();
};

namespace
{
QStringList column_texts(const QTableWidget& table, int column)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts.append(table.item(row, column) ? table.item(row, column)->text() : QString());
    return texts;
}
} // namespace

void tst_sort_pause::rows_end_in_order_data()
{
    QTest::addColumn<int>("column");      // the column written under the pause
    QTest::addColumn<bool>("add_row");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("another column") << 1 << false << QStringList{"a", "b", "c", "d"};
    QTest::newRow("the sort column") << 0 << false << QStringList{"b", "c", "d", "x0"};
    // A row without cells sorts last.
    QTest::newRow("a row added") << 1 << true << QStringList{"a", "b", "c", "d", ""};
}

void tst_sort_pause::rows_end_in_order()
{
    QFETCH(int, column);
    QFETCH(bool, add_row);
    QFETCH(QStringList, names);
    QTableWidget table(4, 2);
    const QStringList start{"d", "b", "a", "c"};
    for (int row = 0; row < 4; ++row)
    {
        table.setItem(row, 0, new QTableWidgetItem(start.at(row)));
        table.setItem(row, 1, new QTableWidgetItem(QString::number(row)));
    }
    table.setSortingEnabled(true);
    table.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(column_texts(table, 0), (QStringList{"a", "b", "c", "d"}));
    {
        const bw_admin_page::sort_pause pause(&table, true);
        QVERIFY(!table.isSortingEnabled());
        // Written where a sorted table would move the row at once.
        table.item(0, column)->setText(QStringLiteral("x%1").arg(column));
        if (add_row)
            table.insertRow(0);
    }
    QVERIFY(table.isSortingEnabled());
    QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), 0);
    QCOMPARE(table.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(column_texts(table, 0), names);
    // Sorting is on: a name written now moves its row.
    table.item(3, 0)->setText(QStringLiteral("0"));
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("0"));
}

QTEST_MAIN(tst_sort_pause)
#include "tst_sort_pause.moc"
