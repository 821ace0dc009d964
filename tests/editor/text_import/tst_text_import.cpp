/*
 * Feeds raw bytes to bw_text_import::parse and checks either the cells it returns or the error key
 * it refuses them with. Qt Test runs each _data slot before the slot it is named after, and QFETCH
 * then picks up the columns by name and type, so both must agree. One table covers accepted input
 * under the two rule sets, one covers bytes that are not plain UTF-8 text, and one covers the
 * limits on rows and file size. A refused input must leave no rows behind.
 */
#include "bw_text_import.h"

#include <QtTest>

// QTest::addColumn and QFETCH carry values through QVariant, so the enum must be a declared
// metatype before its first use below, and the macro has to stand outside a namespace.
Q_DECLARE_METATYPE(bw_text_import::rules)

namespace
{
using rows_t = QList<QStringList>;

// Flattens the rows to one string so that a failed QCOMPARE prints both sides in readable form:
// {{"a", "b"}, {"c"}} becomes "[a|b]" and "[c]" on two lines. The brackets keep no rows at all (an
// empty string) apart from one row with an empty cell ("[]").
QString rows_text(const rows_t& rows)
{
    QStringList lines;
    for (const QStringList& cells : rows)
        lines.append(QLatin1Char('[') + cells.join(QLatin1Char('|')) + QLatin1Char(']'));
    return lines.join(QLatin1Char('\n'));
}
}

class tst_text_import : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void not_text_data();
    void not_text();
    void bounds_data();
    void bounds();
};

void tst_text_import::parse_data()
{
    QTest::addColumn<bw_text_import::rules>("rule_set");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<rows_t>("rows");

    const auto users = bw_text_import::rules::users;
    const auto frame = bw_text_import::rules::frame;
    const QByteArray hundred(100, 'n');
    const QByteArray long_name = QByteArray(150, 'n');

    QTest::newRow("users: comma line, six fields")
        << users << QByteArray("Anna,Smith,asmith,secret,Cand,anna@example.org\n")
        << rows_t{{"Anna", "Smith", "asmith", "secret", "Cand", "anna@example.org"}};
    // The empty third field must hold its place, or pw12 would slide from the fourth cell to the
    // third.
    QTest::newRow("users: tab line with an empty field kept")
        << users << QByteArray("Bob\tJones\t\tpw12\tTut\n")
        << rows_t{{"Bob", "Jones", "", "pw12", "Tut"}};
    QTest::newRow("users: comma and tab both separate")
        << users << QByteArray("Bob\tJones,bjones\tpw12\n") << rows_t{{"Bob", "Jones", "bjones", "pw12"}};
    QTest::newRow("users: quoted comma stays in its field")
        << users << QByteArray("\"Smith, Anna\",Jones,ajones,pass\n")
        << rows_t{{"Smith, Anna", "Jones", "ajones", "pass"}};
    // Five separators stand outside the quotes, so six cells are expected: trailing empty fields
    // are kept too.
    QTest::newRow("users: quoted name then a second word")
        << users << QByteArray("\"Smith, Anna\",Lee,,,,\n") << rows_t{{"Smith, Anna", "Lee", "", "", "", ""}};
    // Quotes protect commas only. The tab splits the quoted text, yet the quoted state lasts
    // beyond it, so the comma after cd is still text.
    QTest::newRow("users: quoted tab still separates")
        << users << QByteArray("\"ab\tcd, ef\",ghijk\n") << rows_t{{"ab", "cd, ef", "ghijk"}};
    QTest::newRow("users: unclosed quote dropped, text kept")
        << users << QByteArray("\"Anna,Smith,asmith\n") << rows_t{{"Anna", "Smith", "asmith"}};
    // Unlike usual CSV, a doubled quote does not stand for a literal quote. The sections "a," and
    // "b," touch, so they join into one cell.
    QTest::newRow("users: doubled quotes close and reopen")
        << users << QByteArray("\"a,\"\"b,\",cdefgh\n") << rows_t{{"a,b,", "cdefgh"}};
    // Length decides here, not the number of fields: a,b,c,d has four fields but only seven
    // characters.
    QTest::newRow("users: short line ignored")
        << users << QByteArray("a,b,c,d\nAnna,Smith,asmith\n") << rows_t{{"Anna", "Smith", "asmith"}};
    QTest::newRow("users: long line without separator ignored")
        << users << QByteArray("Anna Smith asmith\nAnna,Smith,asmith\n") << rows_t{{"Anna", "Smith", "asmith"}};
    // A lone CR ends a line just as LF and CRLF do, and blank lines add no empty rows.
    QTest::newRow("users: blank lines and CR line ends")
        << users << QByteArray("\r\nAnna,Smith,asmith\r\n\r\n\rBob,Jones,bjones\r") << rows_t{{"Anna", "Smith", "asmith"}, {"Bob", "Jones", "bjones"}};
    // The literal is split after \xBF because the A of Anna is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("users: byte-order mark dropped")
        << users << QByteArray("\xEF\xBB\xBF" "Anna,Smith,asmith\n") << rows_t{{"Anna", "Smith", "asmith"}};
    QTest::newRow("users: UTF-8 names kept")
        << users << QByteArray("Andr\xC3\xA9,M\xC3\xBCller,amueller\n")
        << rows_t{{QStringLiteral("Andr\u00e9"), QStringLiteral("M\u00fcller"), "amueller"}};
    QTest::newRow("users: 150-character cell cut to 100")
        << users << long_name + ",Smith,asmith\n" << rows_t{{QString::fromLatin1(hundred), "Smith", "asmith"}};
    QTest::newRow("users: no final line end")
        << users << QByteArray("Anna,Smith,asmith") << rows_t{{"Anna", "Smith", "asmith"}};
    // Empty input is a success with no rows, since parse() below also requires ok.
    QTest::newRow("users: empty file") << users << QByteArray() << rows_t{};
    {
        // Past the section limit quotes are only dropped, so commas separate again.
        QByteArray line;
        QStringList cells;
        for (int i = 0; i < bw_text_import::max_quoted_sections; ++i)
        {
            line += "\"x,y\",";
            cells.append(QStringLiteral("x,y"));
        }
        // The loop has used up the limit, so this last section yields two cells instead of one.
        cells << "p" << "q";
        QTest::newRow("users: 201st quoted section splits") << users << line + "\"p,q\"\n" << rows_t{cells};
    }
    QTest::newRow("users: literal marker text stays text")
        << users << QByteArray("bw_comma_marker,Smith\n") << rows_t{{"bw_comma_marker", "Smith"}};

    // Under the frame rules a line needs no separator: Maths alone makes a one-cell row, while ab
    // and x are too short.
    QTest::newRow("frame: short name line kept")
        << frame << QByteArray("Maths\nab\nx\n") << rows_t{{"Maths"}};
    QTest::newRow("frame: three characters is enough")
        << frame << QByteArray("abc,d\n") << rows_t{{"abc", "d"}};
    QTest::newRow("frame: quoted comma then a second word")
        << frame << QByteArray("\"Year 7, group A\",Maths\n") << rows_t{{"Year 7, group A", "Maths"}};
    QTest::newRow("frame: unclosed quote dropped")
        << frame << QByteArray("Year \"7,A\n") << rows_t{{"Year 7", "A"}};
    QTest::newRow("frame: CRLF, blank lines and BOM")
        << frame << QByteArray("\xEF\xBB\xBF" "Group one\r\n\r\nGroup two\r\n") << rows_t{{"Group one"}, {"Group two"}};
    QTest::newRow("frame: long cell cut to 100")
        << frame << long_name + "\tdesc\n" << rows_t{{QString::fromLatin1(hundred), "desc"}};
}

void tst_text_import::parse()
{
    QFETCH(bw_text_import::rules, rule_set);
    QFETCH(QByteArray, bytes);
    QFETCH(rows_t, rows);
    const bw_text_import::result r = bw_text_import::parse(bytes, rule_set);
    QVERIFY(r.ok);
    QCOMPARE(rows_text(r.rows), rows_text(rows));
}

void tst_text_import::not_text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // E9 opens a three-byte sequence in UTF-8, and the comma after it cannot continue one.
    QTest::newRow("Latin-1 accent") << QByteArray("Andr\xE9,Smith,asmith\n");
    // The explicit length keeps the embedded NULs; without it the array would end after the A, at
    // three bytes instead of ten.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE" "A\0,\0B\0\n\0", 10);
    // NUL is valid UTF-8, yet it is refused as well.
    QTest::newRow("NUL byte") << QByteArray("Anna,Smith\0,asmith\n", 19);
    QTest::newRow("cut multibyte sequence") << QByteArray("Anna,Smith,M\xC3");
}

void tst_text_import::not_text()
{
    QFETCH(QByteArray, bytes);
    // The refusal must not depend on the rule set.
    for (const auto rule_set : {bw_text_import::rules::users, bw_text_import::rules::frame})
    {
        const bw_text_import::result r = bw_text_import::parse(bytes, rule_set);
        QVERIFY(!r.ok);
        QCOMPARE(r.error_key, QStringLiteral("import_not_utf8_warning"));
        QVERIFY(r.rows.isEmpty());
    }
}

void tst_text_import::bounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");   // -1: refused as too large
    // Each line takes 20 bytes, so max_rows of them must also fit into max_file_bytes, or the
    // first case would be refused for its size.
    const QByteArray line("Ann,Used,aused,pass\n");
    QTest::newRow("rows at the bound") << line.repeated(bw_text_import::max_rows) << bw_text_import::max_rows;
    QTest::newRow("one row over the bound") << line.repeated(bw_text_import::max_rows + 1) << -1;
    // The file has max_rows + 1 lines, but x is too short to become a row, so only the first line
    // counts.
    QTest::newRow("ignored lines do not count") << (line + QByteArray("x\n").repeated(bw_text_import::max_rows)) << 1;
    QTest::newRow("bytes over the bound") << QByteArray(int(bw_text_import::max_file_bytes) + 1, 'a') << -1;
}

void tst_text_import::bounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    const bw_text_import::result r = bw_text_import::parse(bytes, bw_text_import::rules::users);
    if (rows < 0)
    {
        QVERIFY(!r.ok);
        QCOMPARE(r.error_key, QStringLiteral("import_too_large_warning"));
        QVERIFY(r.rows.isEmpty());
        return;
    }
    QVERIFY(r.ok);
    QCOMPARE(r.rows.size(), rows);
}

QTEST_GUILESS_MAIN(tst_text_import)
#include "tst_text_import.moc"
