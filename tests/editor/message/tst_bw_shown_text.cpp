// How a text from a server, a file or another user is shown: cut to its
// greatest length, given places to wrap, and escaped inside our own rich text.

#include <QLabel>
#include <QtTest>

#include "bw_shown_text.h"

namespace
{
// U+200B has no width and draws nothing, but a line may wrap at it. The tests take it as the mark
// that shown() puts into long runs.
const QChar zero_width_space(0x200B);

// The parameter is a copy, so remove() can work in place without touching the caller's string.
// With the marks gone, expected values need not say where the breaks fall.
QString without_breaks(QString text)
{
    return text.remove(zero_width_space);
}
}

class tst_bw_shown_text : public QObject
{
    Q_OBJECT

private slots:
    void shown_data();
    void shown();
    void long_runs_get_places_to_wrap();
    void escaped();
    void set_label_data();
    void set_label();
};

void tst_bw_shown_text::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString words = QStringLiteral("word ").repeated(400);   // 2000 characters
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("rich markup stays as it is") << QStringLiteral("<img width='16000' height='16000'>")
                                                << QStringLiteral("<img width='16000' height='16000'>");
    QTest::newRow("2000 characters are not cut") << words << words;
    // The limit includes the marker: 1997 characters and three dots make 2000. Those 1997 are 399
    // whole words (1995 characters) and "wo", so the result ends in "wo...".
    QTest::newRow("2001 characters are cut to 2000 with the marker")
        << words + QLatin1Char('x') << words.left(1997) + QStringLiteral("...");
    QTest::newRow("far longer texts too")
        << QStringLiteral("word ").repeated(100000) << words.left(1997) + QStringLiteral("...");
    // A character of two code units just before the cut is kept whole or not at all.
    const QString surrogate_pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The 998 repeats fill 1996 code units, so the pair sits at positions 1996 and 1997 and a
    // plain cut after 1997 units would part its halves. It is dropped whole, which leaves 1996 + 3
    // = 1999 units.
    QTest::newRow("no half character at the cut")
        << QStringLiteral("a ").repeated(998) + surrogate_pair + QStringLiteral("tail")
        << QStringLiteral("a ").repeated(998) + QStringLiteral("...");
}

void tst_bw_shown_text::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QString result = bw_shown_text::shown(text);
    QCOMPARE(without_breaks(result), expected);
    // The length is taken without the break marks, so a result holding many of them may be longer
    // than maximum_length.
    QVERIFY(without_breaks(result).size() <= bw_shown_text::maximum_length);
}

void tst_bw_shown_text::long_runs_get_places_to_wrap()
{
    const QString run(5000, QLatin1Char('W'));
    const QString result = bw_shown_text::shown(run);
    QCOMPARE(without_breaks(result), run.left(1997) + QStringLiteral("..."));
    // No stretch without a place to wrap is longer than 40 characters.
    for (const QString& piece : result.split(zero_width_space))
        QVERIFY2(piece.size() <= 40, qPrintable(QString::number(piece.size())));
    // Ordinary words are left alone.
    const QString sentence = QStringLiteral("The server did not answer in time.");
    // Compared without without_breaks(), so a single added mark would fail here.
    QCOMPARE(bw_shown_text::shown(sentence), sentence);
    // A break never falls inside a character of two code units.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100);
    // split() gives an empty piece for a mark at either end or beside another mark. The isEmpty()
    // check rules those out and must come first, because at() needs a character to read.
    for (const QString& piece : bw_shown_text::shown(faces).split(zero_width_space))
        QVERIFY(!piece.isEmpty() && !piece.at(piece.size() - 1).isHighSurrogate() && !piece.at(0).isLowSurrogate());
}

void tst_bw_shown_text::escaped()
{
    // Single quotes come through unchanged; only the angle brackets and the ampersand are
    // replaced.
    QCOMPARE(bw_shown_text::escaped(QStringLiteral("<a href='http://x'>Session expired</a> & more")),
             QStringLiteral("&lt;a href='http://x'&gt;Session expired&lt;/a&gt; &amp; more"));
    QVERIFY(bw_shown_text::escaped(QStringLiteral("<").repeated(5000)).startsWith(QStringLiteral("&lt;")));
}

void tst_bw_shown_text::set_label_data()
{
    QTest::addColumn<int>("origin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");

    const QString image = QStringLiteral("<img width='16000' height='16000'>");
    QTest::newRow("outside text is plain") << int(bw_shown_text::outside_text) << image << int(Qt::PlainText) << image;
    QTest::newRow("outside text is cut") << int(bw_shown_text::outside_text) << QStringLiteral("ab ").repeated(1000)
                                         << int(Qt::PlainText)
                                         << QStringLiteral("ab ").repeated(1000).left(1997) + QStringLiteral("...");
    QTest::newRow("own text keeps its format") << int(bw_shown_text::own_text) << QStringLiteral("<b>Saved</b>")
                                               << int(Qt::AutoText) << QStringLiteral("<b>Saved</b>");
}

void tst_bw_shown_text::set_label()
{
    QFETCH(int, origin);
    QFETCH(QString, text);
    QFETCH(int, format);
    QFETCH(QString, shown);

    QLabel label;
    // The label starts in a format that no row expects, so the check of textFormat() passes only
    // if set_label() sets the format itself, for own text as well as outside text.
    label.setTextFormat(Qt::RichText);
    bw_shown_text::set_label(&label, text, static_cast<bw_shown_text::e_origin>(origin));
    QCOMPARE(int(label.textFormat()), format);
    QCOMPARE(without_breaks(label.text()), shown);
}

// QLabel is a widget and needs the QApplication that QTEST_MAIN creates. The moc include follows
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_bw_shown_text)
#include "tst_bw_shown_text.moc"
