/*
 * Builds bw_pushed_change objects from notice texts and compares the bwid, keys and values read
 * from them with what each data row expects. One table-driven test covers order, nesting, names
 * left out and missing parts; a second builds a notice one key over the limit. Each object is made
 * from its notice alone, so the cases are independent.
 */
#include "bw_pushed_change.h"

#include <QtTest>

// What every page reads of a pushed change: the keys it acts on, in order,
// with their values; keys that are no element name never reach a record.
class tst_pushed_change : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void reads_at_most_500_keys();
};

void tst_pushed_change::keys_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");

    // The data holds status before name, the reverse of the tags, so this row fails if the order
    // is taken from the data.
    QTest::newRow("keys in order with values")
        << QStringLiteral("<bwid>u-1</bwid><tags_changed><tag>name</tag><tag>status</tag></tags_changed>"
                          "<data_changed><status>1</status><name>Ann</name></data_changed>")
        << QStringLiteral("u-1") << QStringList{"name", "status"} << QStringList{"Ann", "1"};
    // The dot steps down one level: edit_rs.read_only finds its value in read_only inside edit_rs.
    QTest::newRow("dotted path kept")
        << QStringLiteral("<bwid>u-1</bwid><tags_changed><tag>edit_rs.read_only</tag></tags_changed>"
                          "<data_changed><edit_rs><read_only>1</read_only></edit_rs></data_changed>")
        << QStringLiteral("u-1") << QStringList{"edit_rs.read_only"} << QStringList{"1"};
    // The first tag has a space and the third unescapes to x<y; the valid name between them must
    // still come through.
    QTest::newRow("keys that are no element name left out")
        << QStringLiteral("<bwid>u-1</bwid><tags_changed><tag>a b</tag><tag>name</tag><tag>x&lt;y</tag></tags_changed>"
                          "<data_changed><name>Ann</name></data_changed>")
        << QStringLiteral("u-1") << QStringList{"name"} << QStringList{"Ann"};
    // A key without data stays in the list and reads as an empty string. QString compares null and
    // empty as equal, so the row does not tell them apart.
    QTest::newRow("value absent") << QStringLiteral("<bwid>u-1</bwid><tags_changed><tag>name</tag></tags_changed>")
                                  << QStringLiteral("u-1") << QStringList{"name"} << QStringList{QString()};
    QTest::newRow("no keys") << QStringLiteral("<bwid>u-2</bwid>") << QStringLiteral("u-2") << QStringList()
                             << QStringList();
    QTest::newRow("empty notice") << QString() << QString() << QStringList() << QStringList();
}

void tst_pushed_change::keys()
{
    QFETCH(QString, notice);
    QFETCH(QString, bwid);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);

    const bw_pushed_change change(notice);
    QCOMPARE(change.bwid, bwid);
    QCOMPARE(change.keys(), keys);
    // The key lists were compared just above, and a mismatch ends the test there. Each row must
    // give as many values as keys, since both are read by the same index.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(change.value(keys.at(i)), values.at(i));
}

void tst_pushed_change::reads_at_most_500_keys()
{
    QString tags;
    // Makes k0 to k500, one more than is read.
    for (int i = 0; i < 501; ++i)
        tags += QStringLiteral("<tag>k%1</tag>").arg(i);
    const bw_pushed_change change(QStringLiteral("<bwid>u-1</bwid><tags_changed>") + tags
                                  + QStringLiteral("</tags_changed>"));
    const QStringList keys = change.keys();
    QCOMPARE(keys.size(), 500);
    // The last key shows which end is cut: k500 is dropped and k0 to k499 stay.
    QCOMPARE(keys.last(), QStringLiteral("k499"));
}

QTEST_MAIN(tst_pushed_change)
#include "tst_pushed_change.moc"
