// Tagged text: single elements, paths, typed values, lists, series.
#include "bw_tag_record.h"

#include <QtTest>

// Pins down how tagged text is read and changed, mostly through tables in which a "_data" slot
// feeds the test of the same name. Lookups take the first opening tag and then the first closing
// tag after it, and a dotted key descends one element per part. Changes are checked against the
// complete resulting text, so line feeds and untouched neighbours count too. The series tests
// share a position variable with the record, which moves it past each element found and leaves it
// alone when nothing is found.
class tst_bw_tag_record : public QObject
{
    Q_OBJECT

private slots:
    void constructors();

    void get_tag_data();
    void get_tag();

    void get_tag_int_data();
    void get_tag_int();
    void get_tag_double_data();
    void get_tag_double();

    void lists_data();
    void lists();
    void get_tag_utf8();

    void set_tag_data();
    void set_tag();
    void set_tag_numbers_data();
    void set_tag_numbers();

    void remove_tag_data();
    void remove_tag();
    void take_tag_data();
    void take_tag();

    void read_tag_at_series();
    void read_tag_at_stray_closing_tag();
    void read_tag_at_out_of_range_position();
    void next_element_series();
    void next_element_nothing_left();
    void stray_closing_tag_does_not_hide_a_value_just_written();
};

void tst_bw_tag_record::constructors()
{
    bw_tag_record empty;
    QVERIFY(empty.is_empty());
    QVERIFY(empty.log_path.isEmpty());
    QVERIFY(empty.log_suffix.isEmpty());

    bw_tag_record text(QStringLiteral("<a>1</a>"));
    QCOMPARE(text.data, QStringLiteral("<a>1</a>"));
    QVERIFY(!text.is_empty());

    text.log_suffix = QStringLiteral(" (x)");
    text.log_path = QStringLiteral("/p/");
    const bw_tag_record copy(text);
    QCOMPARE(copy.data, text.data);
    QCOMPARE(copy.log_suffix, text.log_suffix);
    QCOMPARE(copy.log_path, text.log_path);

    // Setting a null value still writes the element, giving "<x></x>" and a line feed, so the
    // record is no longer empty.
    bw_tag_record set;
    set.set_tag(QStringLiteral("x"), QString());
    QVERIFY(!set.is_empty());
}

// Missing, unclosed and empty elements all expect "", and the comparison does not tell a null
// string from an empty one. A caller who must know whether an element exists cannot learn it from
// these rows.
void tst_bw_tag_record::get_tag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first of repeated elements") << "<a>1</a><a>2</a>" << "a" << "1";
    QTest::newRow("nested element found by plain key") << "<a><b>1</b></a>" << "b" << "1";
    QTest::newRow("value holding tagged text") << "<a><b>1</b></a>" << "a" << "<b>1</b>";
    QTest::newRow("missing key") << "<a>1</a>" << "b" << "";
    QTest::newRow("keys are case-sensitive") << "<A>1</A>" << "a" << "";
    QTest::newRow("missing closing tag") << "<a>1" << "a" << "";
    QTest::newRow("empty value") << "<a></a>" << "a" << "";
    QTest::newRow("text between elements ignored") << "<a>1</a>\n<b>2</b>\n" << "b" << "2";
    QTest::newRow("line feeds inside a value kept") << "<a>x\ny</a>" << "a" << "x\ny";
    // A search for "</a>" from the start of the text would find the one at 0, ahead of the opening
    // tag at 4. The value is "1" only because the closing tag is sought after the opening one.
    QTest::newRow("stray closing tag before the element")
        << "</a><a>1</a>" << "a" << "1";
    // The opening tag is matched with its closing bracket, so "<ab>" does not count as the start
    // of "a".
    QTest::newRow("key that is a prefix of another") << "<ab>1</ab><a>2</a>" << "a" << "2";
    QTest::newRow("path into nested element") << "<a><c>1</c></a><b>2</b>" << "a.c" << "1";
    // An element "b" does exist, but outside "a". Each level is sought only in the value of the
    // level before, so the result is empty rather than "2".
    QTest::newRow("path level sought only inside its parent") << "<a><c>1</c></a><b>2</b>" << "a.b" << "";
    QTest::newRow("path with missing first level") << "<b><c>1</c></b>" << "a.c" << "";
    QTest::newRow("three-level path") << "<a><b><c>deep</c></b></a>" << "a.b.c" << "deep";
    // An empty path part is not skipped: "a..b" does not fall back to "a.b", which would give "1".
    QTest::newRow("path with empty part") << "<a><b>1</b></a>" << "a..b" << "";
    QTest::newRow("unicode value") << QStringLiteral("<t>Grüße 漢字</t>") << "t" << QStringLiteral("Grüße 漢字");
    QTest::newRow("empty text") << "" << "a" << "";
}

void tst_bw_tag_record::get_tag()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const bw_tag_record record(text);
    QCOMPARE(record.get_tag(key), expected);
    QCOMPARE(record.data, text);
}

// A value counts only if the whole of it, apart from surrounding white space, is an integer. "12x"
// and "1.5" therefore give the default rather than 12 or 1.
void tst_bw_tag_record::get_tag_int_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("default_value");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("plain number") << "42" << qint64(7) << qint64(42);
    QTest::newRow("negative") << "-5" << qint64(7) << qint64(-5);
    QTest::newRow("white space around") << " 12 " << qint64(7) << qint64(12);
    QTest::newRow("trailing letters give default") << "12x" << qint64(7) << qint64(7);
    QTest::newRow("empty gives default") << "" << qint64(7) << qint64(7);
    QTest::newRow("decimal gives default") << "1.5" << qint64(7) << qint64(7);
    QTest::newRow("64-bit value") << "9000000000" << qint64(0) << qint64(9000000000LL);
    // The value lies above the largest qint64, 9223372036854775807, and yields the default instead
    // of a clipped or wrapped number.
    QTest::newRow("overflow gives default") << "99999999999999999999" << qint64(3) << qint64(3);
}

void tst_bw_tag_record::get_tag_int()
{
    QFETCH(QString, value);
    QFETCH(qint64, default_value);
    QFETCH(qint64, expected);
    const bw_tag_record record(QStringLiteral("<n>") + value + QStringLiteral("</n>"));
    QCOMPARE(record.get_tag_int(QStringLiteral("n"), default_value), expected);
    // The rows that fall back to their default also check a key that is absent, this time without
    // passing a default, which must give 0.
    if (expected == default_value)
        QCOMPARE(record.get_tag_int(QStringLiteral("missing")), qint64(0));
}

void tst_bw_tag_record::get_tag_double_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal") << "2.5" << 2.5;
    QTest::newRow("negative with exponent") << "-1e3" << -1000.0;
    QTest::newRow("integer") << "3" << 3.0;
    QTest::newRow("comma is no decimal point") << "2,5" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    // Qt's own text conversion accepts "nan" and "inf" as numbers, so get_tag_double() has to turn
    // them away itself to return the default here.
    QTest::newRow("not a number text") << "nan" << -1.0;
    QTest::newRow("infinity text") << "inf" << -1.0;
    // 1e999 is beyond the range of a double, which ends near 1.8e308, and is treated like text
    // that is no number.
    QTest::newRow("overflow") << "1e999" << -1.0;
    QTest::newRow("letters") << "abc" << -1.0;
}

void tst_bw_tag_record::get_tag_double()
{
    QFETCH(QString, value);
    QFETCH(double, expected);
    const bw_tag_record record(QStringLiteral("<d>") + value + QStringLiteral("</d>"));
    QCOMPARE(record.get_tag_double(QStringLiteral("d"), -1.0), expected);
}

void tst_bw_tag_record::lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("all_parts");
    QTest::addColumn<QStringList>("non_empty_parts");

    // Splitting an empty value still yields one empty part, so a loop over get_tag_list() runs
    // once for a missing key. The variant that skips empty parts gives an empty list.
    QTest::newRow("missing key") << "" << "l" << "," << QStringList{QString()} << QStringList{};
    QTest::newRow("empty parts") << "<l>1,,2</l>" << "l" << "," << QStringList{"1", "", "2"} << QStringList{"1", "2"};
    // The value splits as "a", token, "b", token, so the end of the text after the last token adds
    // a third, empty part. The first "b" belongs to the token, not to the "a" before it.
    QTest::newRow("multi-character token") << "<l>abwv66qkbbwv66qk</l>" << "l" << "bwv66qk"
                                           << QStringList{"a", "b", ""} << QStringList{"a", "b"};
    QTest::newRow("token is case-sensitive") << "<l>aXbxc</l>" << "l" << "x" << QStringList{"aXb", "c"}
                                             << QStringList{"aXb", "c"};
    QTest::newRow("path key") << "<o><l>a|b</l></o>" << "o.l" << "|" << QStringList{"a", "b"} << QStringList{"a", "b"};
}

void tst_bw_tag_record::lists()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, separator);
    QFETCH(QStringList, all_parts);
    QFETCH(QStringList, non_empty_parts);
    const bw_tag_record record(text);
    QCOMPARE(record.get_tag_list(key, separator), all_parts);
    QCOMPARE(record.get_tag_list_skip_empty(key, separator), non_empty_parts);
}

void tst_bw_tag_record::get_tag_utf8()
{
    const bw_tag_record record(QStringLiteral("<t>é</t>"));
    // The two bytes are the UTF-8 form of U+00E9; a Latin-1 conversion would give the single byte
    // E9.
    QCOMPARE(record.get_tag_utf8(QStringLiteral("t")), QByteArray("\xc3\xa9"));
}

// An element that is not there is appended with a line feed after it, while an existing one has
// only its value exchanged. Repeated writes of one key therefore do not pile up line feeds.
void tst_bw_tag_record::set_tag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("append to empty record") << "" << "x" << "1" << "<x>1</x>\n";
    QTest::newRow("replace where it stands, no second line feed") << "<x>1</x>\n" << "x" << "2" << "<x>2</x>\n";
    QTest::newRow("first element replaced at the start") << "<x>1</x><y>2</y>" << "x" << "3" << "<x>3</x><y>2</y>";
    QTest::newRow("only the first of repeated elements") << "<x>1</x><x>2</x>" << "x" << "3" << "<x>3</x><x>2</x>";
    QTest::newRow("empty key changes nothing") << "<x>1</x>" << "" << "2" << "<x>1</x>";
    QTest::newRow("empty value") << "<x>1</x>" << "x" << "" << "<x></x>";
    // The missing parent is created around the child. Both levels are appended, so each brings its
    // own line feed: one after "</b>" inside "a", and one after "</a>".
    QTest::newRow("path on empty record") << "" << "a.b" << "1" << "<a><b>1</b>\n</a>\n";
    QTest::newRow("path into existing parent")
        << "<a><b>1</b><c>2</c></a>" << "a.c" << "3" << "<a><b>1</b><c>3</c></a>";
    QTest::newRow("three-level path") << "" << "a.b.c" << "v" << "<a><b><c>v</c>\n</b>\n</a>\n";
    QTest::newRow("stray closing tag: existing element replaced")
        << "</x><x>1</x>" << "x" << "2" << "</x><x>2</x>";
}

void tst_bw_tag_record::set_tag()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    bw_tag_record record(text);
    record.set_tag(key, value);
    QCOMPARE(record.data, expected);
    // The empty key wrote nothing, so that row has no value to read back.
    if (!key.isEmpty())
        QCOMPARE(record.get_tag(key), value);
}

void tst_bw_tag_record::set_tag_numbers_data()
{
    // One double column carries the numbers for all three setters; 9000000000 is far below 2^53
    // and so passes through it exactly.
    QTest::addColumn<int>("kind"); // 0 qint64, 1 int, 2 double
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("64-bit") << 0 << 9000000000.0 << "9000000000";
    QTest::newRow("negative int widened") << 1 << -42.0 << "-42";
    QTest::newRow("zero") << 1 << 0.0 << "0";
    QTest::newRow("double 0.1") << 2 << 0.1 << "0.1";
    QTest::newRow("double 2.0") << 2 << 2.0 << "2";
    QTest::newRow("double 1e20") << 2 << 1e20 << "1e+20";
    // Doubles are written with ten significant digits, so 3.14159265358979 is rounded to
    // 3.141592654 and does not survive a write and a read unchanged.
    QTest::newRow("double pi") << 2 << 3.14159265358979 << "3.141592654";
    QTest::newRow("double 0.5") << 2 << 0.5 << "0.5";
}

void tst_bw_tag_record::set_tag_numbers()
{
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, expected);
    bw_tag_record record;
    const QString key = QStringLiteral("n");
    // The casts choose the overload: the first branch calls the qint64 form and the second the int
    // form, which must give the same kind of text.
    if (kind == 0)
        record.set_tag_int(key, static_cast<qint64>(number));
    else if (kind == 1)
        record.set_tag_int(key, static_cast<int>(number));
    else
        record.set_tag_double(key, number);
    QCOMPARE(record.get_tag(key), expected);
}

// The result is the position at which the removed element began. It is 0 for an element at the
// very start and also 0 when nothing was removed, so a 0 alone does not tell the two apart.
void tst_bw_tag_record::remove_tag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QString>("after");

    QTest::newRow("element at the start") << "<a>1</a>\n<b>2</b>" << "a" << qint64(0) << "\n<b>2</b>";
    // "<a>1</a>" has 8 characters and the line feed is the ninth, so "b" begins at 9. Its own line
    // feed stays behind, which leaves two in a row.
    QTest::newRow("element later, line feed kept") << "<a>1</a>\n<b>2</b>\n" << "b" << qint64(9) << "<a>1</a>\n\n";
    QTest::newRow("missing element") << "<a>1</a>" << "b" << qint64(0) << "<a>1</a>";
    QTest::newRow("only the first of repeated") << "<a>1</a><a>2</a>" << "a" << qint64(0) << "<a>2</a>";
    QTest::newRow("missing closing tag changes nothing") << "<a>1" << "a" << qint64(0) << "<a>1";
    // Unlike get_tag() and take_tag(), remove_tag() does not read a dot as a path. It removes the
    // element literally named "a.b", which begins at 15, after "<a><b>1</b></a>", and leaves the
    // nested "b" in place.
    QTest::newRow("dot taken literally") << "<a><b>1</b></a><a.b>2</a.b>" << "a.b" << qint64(15) << "<a><b>1</b></a>";
    QTest::newRow("stray closing tag before the element") << "</a><a>1</a>" << "a" << qint64(4) << "</a>";
}

void tst_bw_tag_record::remove_tag()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(qint64, result);
    QFETCH(QString, after);
    bw_tag_record record(text);
    QCOMPARE(record.remove_tag(key), result);
    QCOMPARE(record.data, after);
}

// take_tag() returns the value and removes the element in one call, and follows dotted paths. The
// enclosing elements stay, and a path that breaks off at any level leaves the text as it was.
void tst_bw_tag_record::take_tag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");

    QTest::newRow("plain key") << "<a>1</a><b>2</b>" << "a" << "1" << "<b>2</b>";
    QTest::newRow("missing key") << "<a>1</a>" << "b" << "" << "<a>1</a>";
    QTest::newRow("path removes the inner element")
        << "<o><a>1</a><b>2</b></o>\n" << "o.a" << "1" << "<o><b>2</b></o>\n";
    QTest::newRow("three-level path")
        << "<o><p><a>1</a><b>2</b></p></o>" << "o.p.b" << "2" << "<o><p><a>1</a></p></o>";
    QTest::newRow("path with missing inner element") << "<o><a>1</a></o>" << "o.b" << "" << "<o><a>1</a></o>";
    QTest::newRow("path with missing outer element") << "<a>1</a>" << "o.a" << "" << "<a>1</a>";
    // The "a" ahead of the parent has the same name and comes first in the text, yet only the one
    // inside "o" is taken. The parent remains as an empty element.
    QTest::newRow("path leaves same key outside the parent")
        << "<a>0</a><o><a>1</a></o>" << "o.a" << "1" << "<a>0</a><o></o>";
}

void tst_bw_tag_record::take_tag()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, after);
    bw_tag_record record(text);
    QCOMPARE(record.take_tag(key), value);
    QCOMPARE(record.data, after);
}

// The position is both input and output: it says where to start and comes back just past the
// closing tag. Each element here is 8 characters long, so it goes 0, 8, 16 and then stays at 16
// when no further element follows.
void tst_bw_tag_record::read_tag_at_series()
{
    const bw_tag_record record(QStringLiteral("<v>1</v><v>2</v>"));
    qint64 position = 0;
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QStringLiteral("1"));
    QCOMPARE(position, qint64(8));
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QStringLiteral("2"));
    QCOMPARE(position, qint64(16));
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QString());
    QCOMPARE(position, qint64(16));

    // The overloads the pages call: key first, 64-bit or int position.
    qint64 p64 = 0;
    QCOMPARE(record.read_tag_at(QStringLiteral("v"), p64), QStringLiteral("1"));
    QCOMPARE(p64, qint64(8));
    int p = 8;
    QCOMPARE(record.read_tag_at(QStringLiteral("v"), p), QStringLiteral("2"));
    QCOMPARE(p, 16);
    QCOMPARE(record.read_tag_at(QStringLiteral("v"), p), QString());
    QCOMPARE(p, 16);

    // A loop over a series of changes, as the pages write it.
    const bw_tag_record changes(QStringLiteral("<tag>a</tag>\n<tag>b</tag>\n<tag>c</tag>\n"));
    QStringList seen;
    int q = 0;
    // The line feeds between elements are passed over by the search, so q goes 12, 25, 38. The
    // loop stops at the first empty result, which means an element with an empty value would end
    // it just as the end of the series does.
    for (QString v = changes.read_tag_at(QStringLiteral("tag"), q); !v.isEmpty(); v = changes.read_tag_at(QStringLiteral("tag"), q))
        seen << v;
    QCOMPARE(seen, (QStringList{"a", "b", "c"}));
}

void tst_bw_tag_record::read_tag_at_stray_closing_tag()
{
    // The closing tag is sought after the opening tag, not from the position.
    const bw_tag_record record(QStringLiteral("</v><v>1</v>"));
    qint64 position = 0;
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QStringLiteral("1"));
    QCOMPARE(position, qint64(12));
}

// A position before the start or beyond the text of 8 characters finds nothing and is handed back
// unchanged, not moved to the nearest valid place.
void tst_bw_tag_record::read_tag_at_out_of_range_position()
{
    const bw_tag_record record(QStringLiteral("<v>1</v>"));
    qint64 position = -3;
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QString());
    QCOMPARE(position, qint64(-3));
    position = 100;
    QCOMPARE(record.read_tag_at(position, QStringLiteral("v")), QString());
    QCOMPARE(position, qint64(100));
}

// Elements are found by the beginning of their name, and those with other names, such as "other",
// are passed over.
void tst_bw_tag_record::next_element_series()
{
    const bw_tag_record record(QStringLiteral("<item1>a</item1>\n<other>x</other><item2>b</item2>"));
    qint64 position = 0;
    QString name = QStringLiteral("item");
    QCOMPARE(record.next_element(position, name), QStringLiteral("a"));
    QCOMPARE(name, QStringLiteral("item1"));
    // The first call replaced the prefix with the full name "item1". Without this reset the next
    // search would look for names beginning with "item1" and miss "item2".
    name = QStringLiteral("item");
    QCOMPARE(record.next_element(position, name), QStringLiteral("b"));
    QCOMPARE(name, QStringLiteral("item2"));
    const qint64 end = position;
    name = QStringLiteral("item");
    QCOMPARE(record.next_element(position, name), QString());
    QCOMPARE(position, end);

    // The form with the prefix as its own argument.
    const bw_tag_record objects(QStringLiteral("<object_list><bw_object12>x</bw_object12><bw_object3>y</bw_object3></object_list>"));
    // Here the prefix stays untouched and the full name goes to a separate variable, so no reset
    // is needed between calls. The elements are found inside "object_list" and come in text order,
    // 12 before 3, not sorted by number.
    int p = 0;
    QString full;
    QCOMPARE(objects.next_element(QStringLiteral("bw_object"), p, full), QStringLiteral("x"));
    QCOMPARE(full, QStringLiteral("bw_object12"));
    QCOMPARE(objects.next_element(QStringLiteral("bw_object"), p, full), QStringLiteral("y"));
    QCOMPARE(full, QStringLiteral("bw_object3"));
    const int last = p;
    QCOMPARE(objects.next_element(QStringLiteral("bw_object"), p, full), QString());
    QCOMPARE(p, last);
}

// An opening tag that fits the prefix but has no closing tag counts as nothing found, just like a
// prefix that does not occur. In both cases the position stays at 0.
void tst_bw_tag_record::next_element_nothing_left()
{
    const bw_tag_record record(QStringLiteral("<item1>a"));
    qint64 position = 0;
    QString name = QStringLiteral("item");
    QCOMPARE(record.next_element(position, name), QString());
    QCOMPARE(position, qint64(0));
    name = QStringLiteral("none");
    QCOMPARE(record.next_element(position, name), QString());
    QCOMPARE(position, qint64(0));
}

// Free text in one element may hold the closing tag of another key. Writing, reading, replacing
// and taking "x" must all work past the "</x>" inside the note.
void tst_bw_tag_record::stray_closing_tag_does_not_hide_a_value_just_written()
{
    bw_tag_record record(QStringLiteral("<note>a </x> in text</note>"));
    record.set_tag(QStringLiteral("x"), QStringLiteral("5"));
    QCOMPARE(record.get_tag(QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(record.get_tag_int(QStringLiteral("x")), qint64(5));
    record.set_tag(QStringLiteral("x"), QStringLiteral("6"));
    QCOMPARE(record.get_tag(QStringLiteral("x")), QStringLiteral("6"));
    // The second write must find the element appended by the first and replace its value; a single
    // "<x>" shows that it did not append another.
    QCOMPARE(record.data.count(QStringLiteral("<x>")), 1);
    QCOMPARE(record.take_tag(QStringLiteral("x")), QStringLiteral("6"));
    // The line feed that set_tag() added when appending is not part of the element, so it remains
    // after the element is taken.
    QCOMPARE(record.data, QStringLiteral("<note>a </x> in text</note>\n"));
}

// This main creates no application object; the record is tested as plain text handling without
// one.
QTEST_APPLESS_MAIN(tst_bw_tag_record)
#include "tst_bw_tag_record.moc"
