// Reading several elements in one pass gives, key for key, what reading each
// element on its own gives: the live updates read both ways.

#include <QtTest>

#include "bw_tag_fields.h"
#include "bw_tag_record.h"

// Holds bw_tag_fields to the results of bw_tag_record, which serves as the reference. Each row
// supplies only a text; the test builds both readers from it and compares them key by key, as
// strings and as numbers. No expected values are written down, so a change in how bw_tag_record
// reads a text changes what is demanded of bw_tag_fields as well.
class tst_bw_tag_fields : public QObject
{
    Q_OBJECT

private slots:
    void values_are_those_of_get_tag_data();
    void values_are_those_of_get_tag();
};

// Qt Test takes this slot as the data source of values_are_those_of_get_tag() because of the
// "_data" ending, so the two names must change together.
void tst_bw_tag_fields::values_are_those_of_get_tag_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("an update of a running test")
        << QStringLiteral("<bwid>u1</bwid><ruid>r-u1</ruid><udn>Ann Lee</udn><exam_name>Maths</exam_name>"
                          "<exam_status>1</exam_status><logged_in>1</logged_in><progress>45.25</progress>");
    QTest::newRow("empty text") << QString();
    QTest::newRow("no elements") << QStringLiteral("just < words > and </ stray marks");
    QTest::newRow("empty values") << QStringLiteral("<bwid></bwid><udn></udn>");
    QTest::newRow("first element wins") << QStringLiteral("<bwid>a</bwid><bwid>b</bwid>");
    QTest::newRow("a key's name inside a longer one")
        << QStringLiteral("<bwid2>x</bwid2><bwidx>y</bwidx><bwid>z</bwid><xbwid>w</xbwid>");
    QTest::newRow("stray closing tag before the element") << QStringLiteral("</udn><udn>Ann</udn>");
    QTest::newRow("opening tag without a close") << QStringLiteral("<udn>Ann<bwid>u1</bwid>");
    QTest::newRow("the first opening tag has no close, a later one has")
        << QStringLiteral("<bwid>u1</bwid><udn>Ann<udn>Bob");
    QTest::newRow("nested elements") << QStringLiteral("<lrs><bwid>u1<udn>Ann</udn></bwid></lrs><udn>Bob</udn>");
    QTest::newRow("the same element inside itself") << QStringLiteral("<udn>a<udn>b</udn>c</udn>");
    // The elements overlap: udn holds "<bwid>" and bwid holds "</udn>", so a single pass may not
    // assume proper nesting.
    QTest::newRow("tags back to back") << QStringLiteral("<udn><bwid></udn></bwid>");
    QTest::newRow("a truncated tag at the end") << QStringLiteral("<bwid>u1</bwid><udn>Ann</udn");
    QTest::newRow("a lone '<' at the end") << QStringLiteral("<bwid>u1</bwid><");
    QTest::newRow("numbers as records hold them")
        << QStringLiteral("<bwid>12</bwid><udn>-3</udn><exam_name> 4</exam_name><lrs>99999999999</lrs>"
                          "<progress>0x10</progress>");
    QTest::newRow("markup and other scripts in a value")
        << QStringLiteral("<udn>&lt;b&gt; \u00e9\u4e2d <i></udn><exam_name>a</b>c</exam_name>");
}

void tst_bw_tag_fields::values_are_those_of_get_tag()
{
    QFETCH(QString, text);
    const bw_tag_record record(text);
    const bw_tag_fields fields(text, {QLatin1String("bwid"), QLatin1String("udn"), QLatin1String("exam_name"),
                                      QLatin1String("missing"), QLatin1String("lrs"), QLatin1String("progress")});
    // Values are fetched by index, so this list must keep the order of the keys given to the
    // constructor above.
    const QStringList keys{QStringLiteral("bwid"), QStringLiteral("udn"),    QStringLiteral("exam_name"),
                           QStringLiteral("missing"), QStringLiteral("lrs"), QStringLiteral("progress")};
    for (int i = 0; i < keys.size(); ++i)
    {
        const QString expected = record.get_tag(keys.at(i));
        const QString value = fields.value(i);
        // QString treats a null and an empty string as equal, so nullness is compared separately;
        // this keeps a missing element apart from an empty one.
        QVERIFY2(value == expected && value.isNull() == expected.isNull(),
                 qPrintable(keys.at(i) + QStringLiteral(": ") + value + QStringLiteral(" / ") + expected));
        QCOMPARE(fields.number(i, -7), record.get_tag_int(keys.at(i), -7));
    }
    // An index just outside either end of the key list gives a null string.
    QVERIFY(fields.value(-1).isNull());
    QVERIFY(fields.value(keys.size()).isNull());
}

QTEST_GUILESS_MAIN(tst_bw_tag_fields)
#include "tst_bw_tag_fields.moc"
