// The escape table of posted answers: the page's copy of it, and reading back
// what was never escaped. The shared scoring cases hold the answers.
#include "bw_answer_escape.h"

#include <QtTest>

class tst_bw_answer_escape : public QObject
{
    Q_OBJECT

private slots:
    void table_for_the_page();
    void unescape_data();
    void unescape();
};

void tst_bw_answer_escape::table_for_the_page()
{
    QCOMPARE(bw_answer_escape::script_table(),
             QStringLiteral("[['\"','__bw_d_quote__',0],['\\'','__bw_s_quote__',0],[',','__bw_comma__',0],"
                            "[' ','__bw_space__',0],['+','__bw_plus__',0],['\\n','__bw_return__',0],"
                            "['<','__bw_lt__',0],['b','__bw_b__',1]]"));
}

void tst_bw_answer_escape::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a word cut short") << "x__bw_comm" << "x__bw_comm";
    QTest::newRow("an unknown word") << "__bw_tab__" << "__bw_tab__";
    QTest::newRow("words back to back") << "__bw_lt____bw_space__" << "< ";
    QTest::newRow("one underscore before a word") << "___bw_plus__" << "_+";
    QTest::newRow("a word's tail is text") << "__bw_comma__bw_d_quote__" << ",bw_d_quote__";
}

// Left to right: a word's end is never the start of another.
void tst_bw_answer_escape::unescape()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QCOMPARE(bw_answer_escape::unescape(text), read);
}

QTEST_GUILESS_MAIN(tst_bw_answer_escape)
#include "tst_bw_answer_escape.moc"
