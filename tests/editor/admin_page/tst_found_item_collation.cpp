#include "bw_found_item.h"
#include "found_sort_tables.h"

#include <QLocale>
#include <QTableWidget>
#include <QtTest>

// Under a locale that collates (not the C locale of the other tests), a
// found-table cell compares collation keys: it must still order exactly as a
// plain cell's locale-aware comparison does.
class tst_found_item_collation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orders_as_a_plain_cell_data();
    void orders_as_a_plain_cell();
    void table_sort_matches();
    void fill_order_matches();
};

void tst_found_item_collation::initTestCase()
{
    // Before any comparison: the comparison's collator keeps its first locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (QStringLiteral("apple").localeAwareCompare(QStringLiteral("Banana")) > 0)
        QSKIP("this Qt does not collate by locale");
}

void tst_found_item_collation::orders_as_a_plain_cell_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("case before letter") << QStringLiteral("apple") << QStringLiteral("Banana");
    QTest::newRow("case only") << QStringLiteral("item") << QStringLiteral("Item");
    QTest::newRow("accent") << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("ete");
    QTest::newRow("accent against later letter") << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("etz");
    QTest::newRow("umlaut") << QStringLiteral("\u00c4pfel") << QStringLiteral("Apfel");
    QTest::newRow("space") << QStringLiteral("a b") << QStringLiteral("ab");
    QTest::newRow("digits") << QStringLiteral("10") << QStringLiteral("9");
    QTest::newRow("equal") << QStringLiteral("same") << QStringLiteral("same");
    QTest::newRow("empty") << QString() << QStringLiteral("a");
    QTest::newRow("prefix") << QStringLiteral("Item") << QStringLiteral("Item 2");
}

void tst_found_item_collation::orders_as_a_plain_cell()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    const QTableWidgetItem plain_left(left), plain_right(right);
    const bw_found_item found_left(left), found_right(right);
    QCOMPARE(found_left < found_right, plain_left < plain_right);
    QCOMPARE(found_right < found_left, plain_right < plain_left);
}

void tst_found_item_collation::table_sort_matches()
{
    const QStringList names{QStringLiteral("Zeta"),       QStringLiteral("alpha"),  QStringLiteral("Alpha"),
                            QString(),                    QStringLiteral("\u00c9cole"), QStringLiteral("ecole"),
                            QStringLiteral("beta 10"),    QStringLiteral("beta 9"), QStringLiteral("\u00e4rger"),
                            QStringLiteral("Arger"),      QStringLiteral("alpha")};
    found_sort_tables tables(names);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        tables.sort_and_compare(order);
        if (QTest::currentTestFailed())
            return;
    }
    // A changed text sorts by its new key.
    tables.found.item(0, 0)->setText(QStringLiteral("zz"));
    tables.plain.item(0, 0)->setText(QStringLiteral("zz"));
    tables.sort_and_compare(Qt::AscendingOrder);
}

// The order a fill puts its rows in, and the ranks it gives, are the table's
// own: equal names keep their order, empty names come first.
void tst_found_item_collation::fill_order_matches()
{
    check_fill_order();
}

QTEST_MAIN(tst_found_item_collation)
#include "tst_found_item_collation.moc"
