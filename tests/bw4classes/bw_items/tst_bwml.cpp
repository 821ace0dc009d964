/*
 * Checks how stored paragraph markup becomes HTML or the content of a text editor, and how the
 * edited document is written back as markup. The formats are built from the settings fixture
 * before the first test, and both the tables of rows and the test bodies read them. Qt calls a
 * _data function first and then runs its test once for each row. In the markup bwb parts
 * paragraphs, bws parts the three fields of a paragraph (style number, character style numbers,
 * text), and bwf parts the runs of the text.
 */
#include "bw_bwml.h"
#include "text_style_fixture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QtTest>

class tst_bwml : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void style_tables();
    void tables_are_shared();
    void html_data();
    void html();
    void round_trip_data();
    void round_trip();
    void editor_content_data();
    void editor_content();
    void lists_in_the_editor();
    void short_paragraph_kept_after_an_edit_data();
    void short_paragraph_kept_after_an_edit();

private:
    // Filled in initTestCase, which QtTest runs before the other tests and their _data functions,
    // and only read afterwards. The index is the style number that a paragraph names in its first
    // field.
    QList<paragraph_style_entry> styles;
};

void tst_bwml::initTestCase()
{
    styles = bw_bwml::style_tables(bw_tag_record(text_style_fixture()));
}

void tst_bwml::style_tables()
{
    QCOMPARE(styles.size(), 4);
    QCOMPARE(styles[2].list_type, 1);
    for (int j = 0; j < styles.size(); ++j)
    {
        // A format carries its own place in the table as user properties: +1 holds the paragraph
        // style, +2 the character style. With them a format can be told apart by number, not just
        // by its looks.
        QCOMPARE(styles[j].block_format.property(QTextFormat::UserProperty + 1).toInt(), j);
        QCOMPARE(styles[j].character_formats.size(), 3);
        for (int k = 0; k < 3; ++k)
        {
            QCOMPARE(styles[j].character_formats[k].property(QTextFormat::UserProperty + 1).toInt(), j);
            QCOMPARE(styles[j].character_formats[k].property(QTextFormat::UserProperty + 2).toInt(), k);
        }
    }
    QVERIFY(styles[0].character_formats[1].fontWeight() > QFont::Normal);
    QVERIFY(styles[0].character_formats[2].fontItalic());
    QVERIFY(styles[1].character_formats[0].fontPointSize() > styles[0].character_formats[0].fontPointSize());

    // Records 0 to 3 and 5: the list stops at the first gap.
    const QString gap = QString(text_style_fixture()).replace("<ps3>", "<ps5>").replace("</ps3>", "</ps5>")
                        + "<ps3><name>x</name><start_tag><p></start_tag><end_tag></p></end_tag></ps3>";
    // The appended record 3 stands behind record 5 in the text, so records must be looked up by
    // number and not taken in text order. 0, 1, 2 and 3 are found, 4 is missing, and the size is
    // 4.
    QCOMPARE(bw_bwml::style_tables(bw_tag_record(gap)).size(), 4);
    // Character styles alone make no table: without a paragraph record 0 the list stays empty.
    QCOMPARE(bw_bwml::style_tables(bw_tag_record("<cs0><name>a</name></cs0>")).size(), 0);
}

void tst_bwml::tables_are_shared()
{
    // The same settings text gives the same formats without building them again.
    const QList<paragraph_style_entry> again = bw_bwml::style_tables(bw_tag_record(text_style_fixture()));
    QCOMPARE(again.size(), styles.size());
    QCOMPARE(again[1].block_format, styles[1].block_format);
    QCOMPARE(again[1].character_formats[2], styles[1].character_formats[2]);
}

void tst_bwml::html_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("expected");
    // The expected HTML is put together from the fixture's own tags. Styles 0 and 1 must share an
    // end tag, since e0 closes a paragraph of style 1 in a row below.
    const QString p0 = styles[0].start_tag;
    const QString e0 = styles[0].end_tag;
    const QString p1 = styles[1].start_tag;
    QTest::newRow("plain") << "0<bws>0<bws>Hello world" << p0 + "Hello world" + e0;
    // The second field holds one character style number for each run, parted by commas: 0 for the
    // first run, 1 for the second, which therefore comes out bold.
    QTest::newRow("character style") << "0<bws>0,1<bws>Hello <bwf>world" << p0 + "Hello <b>world</b>" + e0;
    // A number that is missing, no number, negative or too large counts as character style 0. In
    // the next row x, -1 and 9 all give plain text, as the fixture has just the styles 0 to 2.
    QTest::newRow("runs without numbers") << "0<bws><bws>a<bwf>b" << p0 + "ab" + e0;
    QTest::newRow("bad numbers") << "0<bws>x,-1,9<bws>a<bwf>b<bwf>c" << p0 + "abc" + e0;
    QTest::newRow("less than") << "0<bws>0<bws>a<b" << p0 + "a&lt;b" + e0;
    QTest::newRow("typed entity") << "0<bws>0<bws>&lt;" << p0 + "&amp;lt;" + e0;
    // A paragraph the style lacks is shown in style 0.
    QTest::newRow("style 7 of 4") << "7<bws>0<bws>x" << p0 + "x" + e0;
    QTest::newRow("not a number") << "x<bws>0<bws>x" << p0 + "x" + e0;
    // A paragraph needs all three fields; with two it gives no output, not even an empty
    // paragraph.
    QTest::newRow("two fields") << "0<bws>x" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("style 0 then shown") << "9<bws>0<bws>x<bwb>1<bws>0<bws>y" << p0 + "x" + e0 + "\n" + p1 + "y" + e0;
    // Neighbours of the same list style share one list element, and a change of style closes it. A
    // newline parts the blocks, with none after the last.
    QTest::newRow("one list") << "2<bws>0<bws>a<bwb>2<bws>0<bws>b<bwb>0<bws>0<bws>c"
                              << "<ul type=\"disc\">\n<li>a</li>\n<li>b</li>\n</ul>\n" + p0 + "c" + e0;
    QTest::newRow("bullets then numbers") << "2<bws>0<bws>a<bwb>3<bws>0<bws>b"
                                          << "<ul type=\"disc\">\n<li>a</li>\n</ul>\n<ol type=\"1\">\n<li>b</li>\n</ol>";
}

void tst_bwml::html()
{
    QFETCH(QString, markup);
    QFETCH(QString, expected);
    QCOMPARE(bw_bwml::html(markup, styles), expected);
}

void tst_bwml::round_trip_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "0<bws>0<bws>Hello world" << "0<bws>0<bws>Hello world";
    QTest::newRow("character style") << "0<bws>0,1<bws>Hello <bwf>world" << "0<bws>0,1<bws>Hello <bwf>world";
    QTest::newRow("empty second paragraph") << "0<bws>0<bws>Hi<bwb>2<bws><bws>" << "0<bws>0<bws>Hi<bwb>2<bws><bws>";
    // A text document always has at least one block, so empty markup comes back as one paragraph
    // of style 0 without runs.
    QTest::newRow("empty") << "" << "0<bws><bws>";
    // Written back with the style it names, for a style that has it.
    QTest::newRow("style 7 of 4") << "7<bws>0<bws>x" << "7<bws>0<bws>x";
    QTest::newRow("style field no number") << "x<bws>0<bws>a<bwb>0<bws>0<bws>b" << "x<bws>0<bws>a<bwb>0<bws>0<bws>b";
    // Blanks at the end of a paragraph are cut across runs. The second run is nothing but a blank,
    // so it goes together with its number and 0,1 shrinks to 0.
    QTest::newRow("trailing blank before a blank run") << "0<bws>0,1<bws>a <bwf> " << "0<bws>0<bws>a";
    // The tag has to go before the blanks are cut: in the other order the blank ahead of it would
    // be left at the end.
    QTest::newRow("record tag before the end") << "0<bws>0<bws>a <bwx>" << "0<bws>0<bws>a";
    QTest::newRow("runs without numbers") << "0<bws><bws>a" << "0<bws>0<bws>a";
    QTest::newRow("not a number") << "0<bws>x<bws>a" << "0<bws>0<bws>a";
    QTest::newRow("less than") << "0<bws>0<bws>a<b" << "0<bws>0<bws>a<b";
    QTest::newRow("typed entity") << "0<bws>0<bws>&lt;" << "0<bws>0<bws>&lt;";
    QTest::newRow("neighbours merged") << "0<bws>1,1,1<bws>a<bwf>b<bwf>c" << "0<bws>1<bws>abc";
    QTest::newRow("three blanks") << "0<bws>0<bws>   " << "0<bws><bws>";
    QTest::newRow("blanks and a tab") << "0<bws>0<bws>  \ta   " << "0<bws>0<bws>a";
    // Blanks shrink to one inside a run but are not joined across the border of two runs, so one
    // stays on either side.
    QTest::newRow("inner blanks") << "0<bws>0,1<bws>a   <bwf>  b" << "0<bws>0,1<bws>a <bwf> b";
    // Curly quotes are stored as straight ones, while 0x201E is expected as a comma.
    QTest::newRow("curly quotes") << QString("0<bws>0<bws>") + QChar(0x2018) + "a" + QChar(0x2019) + QChar(0x201C)
                                         + "b" + QChar(0x201D) + QChar(0x201E)
                                  << "0<bws>0<bws>'a'\"b\",";
    QTest::newRow("lists") << "2<bws>0<bws>a<bwb>2<bws>0<bws>b<bwb>3<bws>0<bws>c"
                           << "2<bws>0<bws>a<bwb>2<bws>0<bws>b<bwb>3<bws>0<bws>c";
}

// The second pass starts from the row's expected text, so it also proves that text to be a form
// which writing no longer changes.
void tst_bwml::round_trip()
{
    QFETCH(QString, markup);
    QFETCH(QString, stored);
    QTextEdit editor;
    bw_bwml::fill_editor(&editor, markup, styles);
    QCOMPARE(bw_bwml::markup(editor.document()), stored);
    // What the writer stores reads back unchanged.
    QTextEdit again;
    bw_bwml::fill_editor(&again, stored, styles);
    QCOMPARE(bw_bwml::markup(again.document()), stored);
}

void tst_bwml::editor_content_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("separators removed") << "x<bwb>y<bws>z<bwf>w" << "0<bws>0<bws>xyzw";
    // Taking out the inner bwb joins the halves around it to a new one. A single pass would store
    // a paragraph break nobody typed, so the removal must repeat until no separator is left.
    QTest::newRow("joined separator removed") << "a<bw<bwb>b>c" << "0<bws>0<bws>ac";
    QTest::newRow("record tags removed") << "a</bwml>b" << "0<bws>0<bws>ab";
    QTest::newRow("ordinary html kept") << "<b>x</b>" << "0<bws>0<bws><b>x</b>";
    QTest::newRow("two paragraphs") << "a\nb" << "0<bws>0<bws>a<bwb>0<bws>0<bws>b";
}

void tst_bwml::editor_content()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QTextEdit editor;
    bw_bwml::fill_editor(&editor, "0<bws>0<bws>", styles);
    editor.insertPlainText(typed);
    QCOMPARE(bw_bwml::markup(editor.document()), stored);
}

void tst_bwml::lists_in_the_editor()
{
    QTextEdit editor;
    bw_bwml::fill_editor(&editor, "2<bws>0<bws>a<bwb>2<bws>0<bws>b<bwb>3<bws>0<bws>c<bwb>0<bws>0<bws>d", styles);
    const QTextBlock a = editor.document()->findBlockByNumber(0);
    const QTextBlock b = editor.document()->findBlockByNumber(1);
    const QTextBlock c = editor.document()->findBlockByNumber(2);
    const QTextBlock d = editor.document()->findBlockByNumber(3);
    QVERIFY(a.textList());
    // Equal pointers mean one shared QTextList; two lists of one item each would look alike with
    // bullets, but not with numbers.
    QCOMPARE(a.textList(), b.textList());
    QCOMPARE(a.textList()->count(), 2);
    QCOMPARE(a.textList()->format().style(), QTextListFormat::ListDisc);
    QVERIFY(c.textList());
    // A neighbour with another list style starts a list of its own, even without a plain paragraph
    // between them.
    QVERIFY(c.textList() != a.textList());
    QCOMPARE(c.textList()->format().style(), QTextListFormat::ListDecimal);
    QVERIFY(!d.textList());
}

// A paragraph of fewer than three fields is neither shown nor built, but an
// edit of another paragraph writes it back where it stood.
void tst_bwml::short_paragraph_kept_after_an_edit_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("stored");
    QTest::newRow("last") << "0<bws>0<bws>A<bwb>Orphan text" << "0<bws>0<bws>A!<bwb>Orphan text";
    // Here the short paragraph stands ahead of the first block that is built, and its own bws must
    // survive as well.
    QTest::newRow("first") << "Orphan<bws>x<bwb>0<bws>0<bws>A<bwb>1<bws>0<bws>B"
                           << "Orphan<bws>x<bwb>0<bws>0<bws>A!<bwb>1<bws>0<bws>B";
    QTest::newRow("between") << "0<bws>0<bws>A<bwb>Orphan<bwb>1<bws>0<bws>B"
                             << "0<bws>0<bws>A!<bwb>Orphan<bwb>1<bws>0<bws>B";
    QTest::newRow("two") << "0<bws>0<bws>A<bwb>x<bwb>y<bws>z" << "0<bws>0<bws>A!<bwb>x<bwb>y<bws>z";
}

void tst_bwml::short_paragraph_kept_after_an_edit()
{
    QFETCH(QString, markup);
    QFETCH(QString, stored);
    QTextEdit editor;
    bw_bwml::fill_editor(&editor, markup, styles);
    // Unedited, the markup reads back as it came; no empty line stands in
    // for the paragraph left out.
    QCOMPARE(bw_bwml::markup(editor.document()), markup);
    // The search ignores case, so a short paragraph wrongly built as a block would be hit first in
    // the row that begins with it. Clearing the selection leaves the cursor behind the letter, and
    // the typed mark is added instead of replacing it.
    QTextCursor cursor = editor.document()->find(QStringLiteral("A"));
    QVERIFY(!cursor.isNull());
    cursor.clearSelection();
    editor.setTextCursor(cursor);
    editor.insertPlainText(QStringLiteral("!"));
    QCOMPARE(bw_bwml::markup(editor.document()), stored);
}

QTEST_MAIN(tst_bwml)
#include "tst_bwml.moc"
