/*
 * Table-driven checks of bw_author_text::clean, which takes typed text and a list of extra keys
 * and returns the text to store. Each row from clean_data goes through one comparison in clean.
 * The rows fix the border between record tags, which are cut out while the words around them stay,
 * and ordinary HTML or lone brackets, which pass unchanged.
 */
#include "bw_author_text.h"

#include <QtTest>

class tst_author_text : public QObject
{
    Q_OBJECT

private slots:
    void clean_data();
    void clean();
};

void tst_author_text::clean_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("extra_keys");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << "A shape" << QStringList() << "A shape";
    QTest::newRow("closing key") << "</name>x" << QStringList() << "x";
    QTest::newRow("opening key") << "a<marks_array>b" << QStringList() << "ab";
    QTest::newRow("list separator") << "one<b6w>two<q3m>3" << QStringList() << "onetwo3";
    QTest::newRow("paragraph separators") << "a<bwb>b<bws>c" << QStringList() << "abc";
    QTest::newRow("bw prefix") << "<bwid>x</bw_anything>" << QStringList() << "x";
    QTest::newRow("screen key") << "<object_list>" << QStringList() << "";
    // Cutting the inner <b6w> joins the leftover pieces into a new <b6w>, so a single pass would
    // leave a separator in the stored text.
    QTest::newRow("nested after removal") << "<<b6w>b6w>" << QStringList() << "";
    QTest::newRow("html passes") << "<b>bold</b> <i>x</i>" << QStringList() << "<b>bold</b> <i>x</i>";
    QTest::newRow("embedding passes") << "<iframe src=\"v\"></iframe>" << QStringList()
                                      << "<iframe src=\"v\"></iframe>";
    QTest::newRow("lone brackets pass") << "a < b > c" << QStringList() << "a < b > c";
    QTest::newRow("caller's key") << "<label>x</label>" << QStringList{"label"} << "x";
    QTest::newRow("caller's key absent") << "<label>x</label>" << QStringList() << "<label>x</label>";
}

void tst_author_text::clean()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, extra_keys);
    QFETCH(QString, stored);
    QCOMPARE(bw_author_text::clean(typed, extra_keys), stored);
}

QTEST_MAIN(tst_author_text)
#include "tst_author_text.moc"
