// The rewriting of the control pages' script: replacements, removable
// variables, renaming and line clean-up.
#include "build_utility/control_script.h"

#include <QSet>
#include <QtTest>

// Checks the control_script functions on short texts against the exact result expected. The
// replacement, removal and clean-up tests are table-driven: Qt Test fills a table from each slot
// ending in _data, then runs the slot of the same name once per row. The renaming tests pass in
// their own number generator, so most new names can be worked out by hand. The last test runs
// process over both pages, with the lists taken from templates.
class tst_control_script : public QObject
{
    Q_OBJECT

private slots:
    void replacements_data();
    void replacements();
    void removed_variables_data();
    void removed_variables();
    void renamed_alike_in_both_pages();
    void renaming_draws_again_for_a_used_number();
    void renaming_beyond_the_list_limit();
    void line_clean_up_data();
    void line_clean_up();
    void lists_of_templates();
};

// Each line is split at its colons: the first part is sought as plain text, inside words too, and
// the second replaces it. Further parts are dropped, and a line with either part empty does
// nothing. Lines work on the result of those before: ab becomes bb, then cc.
void tst_control_script::replacements_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringList{"alpha:beta"} << "x alpha alphabet" << "x beta betabet";
    QTest::newRow("colon in the replacement") << QStringList{"a:b:c"} << "a" << "b";
    QTest::newRow("trailing colon skipped") << QStringList{"a:"} << "a" << "a";
    QTest::newRow("leading colon skipped") << QStringList{":a"} << "a" << "a";
    QTest::newRow("in order") << QStringList{"a:b", "b:c"} << "ab" << "cc";
    QTest::newRow("case-sensitive") << QStringList{"A:b"} << "a" << "a";
}

void tst_control_script::replacements()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    control_script::replace(text, lines);
    QCOMPARE(text, expected);
}

// The cut runs from the var keyword through the first closing brace after it, so the semicolon
// stays. Without a later brace nothing is cut, and a second declaration of the same name is kept.
void tst_control_script::removed_variables_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of two") << QStringList{"dev"} << "a\nvar dev = {\nx: 1\n};\nvar dev = {y: 2};"
                                  << "a\n;\nvar dev = {y: 2};";
    QTest::newRow("no closing brace after it") << QStringList{"dev"} << "}\nvar dev = 1;" << "}\nvar dev = 1;";
    QTest::newRow("absent") << QStringList{"dev"} << "var other = {};" << "var other = {};";
    QTest::newRow("to the first brace, inner ones too") << QStringList{"dev"} << "var dev = {a: {b: 1}};" << "};";
    QTest::newRow("each name once") << QStringList{"a", "b"} << "var a = {};var b = {};var a = {};" << ";;var a = {};";
}

void tst_control_script::removed_variables()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    control_script::remove_vars(text, names);
    QCOMPARE(text, expected);
}

void tst_control_script::renamed_alike_in_both_pages()
{
    // Three names: d is 32767 / 503 = 65, so the numbers lie from 3 to 507.
    QString control = "first second third";
    QString preview = "third first";
    QList<int> draws = {0, 32767, 16000};
    // A draw is divided by d in whole numbers and 3 is added: 0 gives 3, 32767 gives 504 + 3,
    // 16000 gives 246 + 3. The list holds one draw per name, so a fourth call would find it empty.
    const int left = control_script::rename(control, preview, {"first", "second", "third"}, [&] { return draws.takeFirst(); });
    QCOMPARE(left, 0);
    QCOMPARE(control, QStringLiteral("c3 c507 c249"));
    QCOMPARE(preview, QStringLiteral("c249 c3"));

    // With the build's own generator the three numbers are distinct and in range.
    for (int round = 0; round < 50; ++round)
    {
        QString a = "x y z";
        QString b;
        // The mask keeps each draw within 0 to 32767, on which the upper bound of 507 rests.
        control_script::rename(a, b, {"x", "y", "z"}, [] { return std::rand() & 0x7fff; });
        const QStringList names = a.split(' ');
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);
        for (const QString& name : names)
        {
            const int v = name.mid(1).toInt();
            QVERIFY(name.startsWith('c') && v >= 3 && v <= 507);
        }
    }
}

void tst_control_script::renaming_draws_again_for_a_used_number()
{
    QString control = "one two";
    QString preview;
    QList<int> draws = {650, 650, 655, 1300};
    control_script::rename(control, preview, {"one", "two"}, [&] { return draws.takeFirst(); });
    // d = 32767 / 502 = 65: 650 and 655 give 13 again; 1300 gives 23.
    QCOMPARE(control, QStringLiteral("c13 c23"));
    // All four draws are used: one for the first name and three for the second, whose first two
    // hit the taken 13.
    QVERIFY(draws.isEmpty());
}

void tst_control_script::renaming_beyond_the_list_limit()
{
    QStringList names;
    // The closing x keeps any name from being part of another, as n1 would be of n10.
    for (int k = 0; k < control_script::max_scramble_names + 2; ++k)
        names << QStringLiteral("n%1x").arg(k);
    QString control = names.first() + ' ' + names.at(control_script::max_scramble_names - 1) + ' ' + names.last();
    QString preview;
    int next = 0;
    // A generator that walks every value: each draw is fresh.
    const int left = control_script::rename(control, preview, names, [&] { return next++ % 32768; });
    // The names past the limit are counted in the return value and stay unchanged in the text.
    QCOMPARE(left, 2);
    const QStringList words = control.split(' ');
    QVERIFY(words.at(0).startsWith('c'));
    QVERIFY(words.at(1).startsWith('c'));
    QCOMPARE(words.at(2), names.last());
}

// A line loses its leading white space and everything from the first //, even inside a quoted
// string, while a space before the comment stays. Blank lines vanish with their line break.
void tst_control_script::line_clean_up_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("indented statement and comment") << "    x = 1; // note\n" << "x = 1; ";
    QTest::newRow("comment line goes") << "a\n  // only a comment\nb" << "a\nb";
    QTest::newRow("blank lines go") << "a\n\n \t\nb\r\n" << "a\nb";
    QTest::newRow("address cut too") << "u = 'http://x';" << "u = 'http:";
    QTest::newRow("first line a comment") << "// c\na" << "\na";
    QTest::newRow("last line a comment") << "a\n// c" << "a\n";
}

void tst_control_script::line_clean_up()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(control_script::clean_lines(text), expected);
}

void tst_control_script::lists_of_templates()
{
    QCOMPARE(control_script::list_of("a\n\n b \nc"), (QStringList{"a", " b ", "c"}));
    QVERIFY(control_script::list_of(QString()).isEmpty());
    // Every step on both pages, missing lists skipping theirs.
    QString control = "var dev = {};\n  var name = 1; // x\n";
    QString preview = "name";
    QHash<QString, QString> templates{{"control_vars_to_remove", "dev\n"}, {"variable_scramble_list", "name\n"}};
    // A constant generator is enough for one name: 0 / 65 + 3 gives c3. A second name would draw
    // the used number again without end.
    control_script::process(control, preview, templates, [] { return 0; });
    QCOMPARE(control, QStringLiteral(";\nvar c3 = 1; "));
    QCOMPARE(preview, QStringLiteral("c3"));
}

// The class is declared in this source file, so its moc output has to be included here, after the
// class.
QTEST_GUILESS_MAIN(tst_control_script)
#include "tst_control_script.moc"
