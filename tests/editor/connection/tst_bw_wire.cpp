// The stateless wire helpers: byte scans, element bounds, header and path
// checks, version comparison and upload part boundaries.

#include "bw_wire.h"

#include <QtTest>

// Checks the bw_wire functions with tables of rows. Qt Test calls each slot whose name ends in
// _data first, then runs the slot of the same name once per row, so the two names must stay in
// step. A row streams its values in the order of the addColumn calls, and QFETCH picks them up by
// column name and type. No state is kept between rows, and a failing QCOMPARE leaves the slot for
// that row only. Many rows come in pairs on either side of a limit, so that moving the limit by
// one breaks a row.
class tst_bw_wire : public QObject
{
    Q_OBJECT

private slots:
    // The result is the index of the first match, or -1. The end position is exclusive, and -1
    // there means the end of the data.
    void find_in_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expected");
        QTest::newRow("at the start") << QByteArray("<e>abc") << QByteArray("<e>") << 0 << -1 << 0;
        // Each of the first two characters looks like the start of the pattern and fails on the
        // next one; the scan has to go on to index 3.
        QTest::newRow("after a false start") << QByteArray("<<x<e>") << QByteArray("<e>") << 0 << -1 << 3;
        QTest::newRow("at the very end") << QByteArray("abc<e>") << QByteArray("<e>") << 0 << -1 << 3;
        QTest::newRow("missing") << QByteArray("abc<e") << QByteArray("<e>") << 0 << -1 << -1;
        QTest::newRow("before from") << QByteArray("<e>abc") << QByteArray("<e>") << 1 << -1 << -1;
        QTest::newRow("from past the end") << QByteArray("<e>") << QByteArray("<e>") << 10 << -1 << -1;
        // A negative start counts as 0, so the match at index 1 is still found.
        QTest::newRow("negative from") << QByteArray("a<e>") << QByteArray("<e>") << -5 << -1 << 1;
        // The pattern fills indexes 2 to 4, so it needs an end of at least 5. With 4 its last byte
        // is outside and nothing is found; the next row uses 5 and finds it at 2.
        QTest::newRow("cut by to") << QByteArray("ab<e>") << QByteArray("<e>") << 0 << 4 << -1;
        QTest::newRow("ends at to") << QByteArray("ab<e>x") << QByteArray("<e>") << 0 << 5 << 2;
        QTest::newRow("to past the end") << QByteArray("ab<e>") << QByteArray("<e>") << 0 << 99 << 2;
        // The explicit length of 6 is needed: without it QByteArray would stop at the NUL and hold
        // only "a".
        QTest::newRow("holds NUL") << QByteArray("a\0b<e>", 6) << QByteArray("<e>") << 0 << -1 << 3;
        QTest::newRow("empty data") << QByteArray() << QByteArray("<e>") << 0 << -1 << -1;
        // An empty pattern is not found, unlike with QByteArray::indexOf, which would match it at
        // the start position.
        QTest::newRow("empty pattern") << QByteArray("abc") << QByteArray() << 0 << -1 << -1;
    }

    void find_in()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, pattern);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expected);
        QCOMPARE(bw_wire::find_in(data, pattern, from, to), expected);
    }

    // The value is what stands between the tags, the element includes them. Both tags must lie
    // wholly between begin and end.
    void element_range_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("whole") << QByteArray("<m>abc</m>") << 0 << -1 << true << QByteArray("abc")
                               << QByteArray("<m>abc</m>");
        QTest::newRow("empty value") << QByteArray("x<m></m>y") << 0 << -1 << true << QByteArray()
                                     << QByteArray("<m></m>");
        QTest::newRow("first of two") << QByteArray("<m>a</m><m>b</m>") << 0 << -1 << true
                                      << QByteArray("a") << QByteArray("<m>a</m>");
        // The first element takes 8 bytes, so 8 is exactly where the second one begins.
        QTest::newRow("second from its begin") << QByteArray("<m>a</m><m>b</m>") << 8 << -1 << true
                                               << QByteArray("b") << QByteArray("<m>b</m>");
        QTest::newRow("no opening tag") << QByteArray("abc</m>") << 0 << -1 << false << QByteArray()
                                        << QByteArray();
        QTest::newRow("no closing tag") << QByteArray("<m>abc") << 0 << -1 << false << QByteArray()
                                        << QByteArray();
        // A closing tag counts only after the opening one, so having both tags in the data is not
        // enough.
        QTest::newRow("closing before opening") << QByteArray("</m><m>") << 0 << -1 << false
                                                << QByteArray() << QByteArray();
        // The closing tag fills indexes 6 to 9 of the 10 bytes, so an end of 8 cuts it in half.
        QTest::newRow("closing cut by end") << QByteArray("<m>abc</m>") << 0 << 8 << false
                                            << QByteArray() << QByteArray();
    }

    void element_range()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(bool, found);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, element);
        // In the rows -1 stands for the whole data; it is turned into a real size here, before the
        // call.
        if (end < 0)
            end = data.size();
        // No valid position is -1, so a value start that the call leaves unset shows up in the
        // last check of the not-found rows.
        int vb = -1, ve = -1, eb = -1, ee = -1;
        QCOMPARE(bw_wire::element_range(data, begin, end, "<m>", "</m>", &vb, &ve, &eb, &ee), found);
        QCOMPARE(data.mid(vb, ve - vb), value);
        // When nothing is found the value range must still be usable: empty, as compared above,
        // and starting at begin. The element range is not checked in that case.
        if (found)
            QCOMPARE(data.mid(eb, ee - eb), element);
        else
            QCOMPARE(vb, begin);
    }

    // A usable address is the narrower of the two: an empty text and one with a slash fit a header
    // but are no address, and no row has it the other way round.
    void header_and_address_checks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fit_for_header");
        QTest::addColumn<bool>("usable_address");
        QTest::newRow("host and port") << "127.0.0.1:8080" << true << true;
        QTest::newRow("name") << "server.example" << true << true;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("space") << "a b" << false << false;
        // Within a header, the line feed would end the line and turn "Host: x" into a header of
        // its own.
        QTest::newRow("line feed") << "a\nHost: x" << false << false;
        QTest::newRow("carriage return") << "a\rb" << false << false;
        QTest::newRow("tab") << "a\tb" << false << false;
        QTest::newRow("control") << QString("a") + QChar(0x1) << false << false;
        // The NUL is appended as a QChar because a plain literal would end at it.
        QTest::newRow("NUL") << QString("a") + QChar(0) << false << false;
        QTest::newRow("angle brackets") << "a<b>" << false << false;
        QTest::newRow("slash") << "a/b" << true << false;
        QTest::newRow("no-break space") << QString("a") + QChar(0xA0) + "b" << false << false;
    }

    void header_and_address_checks()
    {
        QFETCH(QString, value);
        QFETCH(bool, fit_for_header);
        QFETCH(bool, usable_address);
        QCOMPARE(bw_wire::fit_for_header(value), fit_for_header);
        QCOMPARE(bw_wire::usable_address(value), usable_address);
    }

    // The three checks differ in strictness: in these rows, whatever passes as an id or as a
    // version name is also a plain component.
    void path_checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("component");
        QTest::addColumn<bool>("id");
        QTest::addColumn<bool>("version_name");
        QTest::newRow("plain") << "abc_1-2" << true << true << true;
        QTest::newRow("with a dot") << "style.css" << true << false << true;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("dot") << "." << false << false << false;
        QTest::newRow("dot dot") << ".." << false << false << false;
        QTest::newRow("hidden") << ".hidden" << false << false << false;
        // Two dots in a row are refused even inside a name, where they do not mean the parent
        // folder.
        QTest::newRow("dots inside") << "a..b" << false << false << false;
        QTest::newRow("slash") << "a/b" << false << false << false;
        QTest::newRow("backslash") << "a\\b" << false << false << false;
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false << false << false;
        QTest::newRow("line feed") << "a\nb" << false << false << false;
        // In Perl-style expressions $ also matches before a final line feed, so a check built on
        // it would let this name through.
        QTest::newRow("trailing line feed") << "abc\n" << false << false << false;
        QTest::newRow("delete character") << QString("a") + QChar(0x7f) + "b" << false << false << false;
        QTest::newRow("space") << "a b" << true << false << true;
        QTest::newRow("accented") << QString::fromUtf8("caf\xc3\xa9") << true << false << true;
        QTest::newRow("128 letters") << QString(128, 'a') << true << true << true;
        QTest::newRow("129 letters") << QString(129, 'a') << true << true << true;
        // An id may have up to 200 characters; the next row, with 201, is refused as an id only.
        QTest::newRow("200 letters") << QString(200, 'a') << true << true << true;
        QTest::newRow("201 letters") << QString(201, 'a') << true << false << true;
        // A version name leaves room for ".bwef" within a file name's 255 bytes.
        QTest::newRow("250 letters") << QString(250, 'a') << true << false << true;
        // With the 5 bytes of ".bwef" this makes 256, one too many; 250 letters make exactly 255.
        QTest::newRow("251 letters") << QString(251, 'a') << true << false << false;
        // The limit counts UTF-8 bytes, not characters: this letter takes 2 bytes, so 125 of them
        // make 250 and still fit, while 126 make 252 and do not.
        QTest::newRow("250 bytes accented") << QString(125, QChar(0xe9)) << true << false << true;
        QTest::newRow("252 bytes accented") << QString(126, QChar(0xe9)) << true << false << false;
        // 255 is the longest plain component; the next row is one over.
        QTest::newRow("255 letters") << QString(255, 'a') << true << false << false;
        QTest::newRow("256 letters") << QString(256, 'a') << false << false << false;
    }

    void path_checks()
    {
        QFETCH(QString, name);
        QFETCH(bool, component);
        QFETCH(bool, id);
        QFETCH(bool, version_name);
        QCOMPARE(bw_wire::plain_component(name), component);
        QCOMPARE(bw_wire::plain_id(name), id);
        QCOMPARE(bw_wire::version_file_name(name), version_name);
    }

    // The accepted form is "db-" and then groups of 8, 4, 4, 4 and 12 hexadecimal digits in either
    // case, with nothing before or after.
    void database_folder_id_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("expected");
        QTest::newRow("lower case") << "db-0a1b2c3d-0000-4000-8000-00000000abcd" << true;
        QTest::newRow("upper case") << "db-0A1B2C3D-0000-4000-8000-00000000ABCD" << true;
        QTest::newRow("no prefix") << "0a1b2c3d-0000-4000-8000-00000000abcd" << false;
        QTest::newRow("short") << "db-123" << false;
        QTest::newRow("with a tail") << "db-0a1b2c3d-0000-4000-8000-00000000abcd/../x" << false;
        QTest::newRow("not hexadecimal") << "db-0a1b2c3g-0000-4000-8000-00000000abcd" << false;
        // QUuid::toString() adds braces by default, so an id made from it needs them removed.
        QTest::newRow("braces") << "db-{0a1b2c3d-0000-4000-8000-00000000abcd}" << false;
        QTest::newRow("line feed after") << "db-0a1b2c3d-0000-4000-8000-00000000abcd\n" << false;
    }

    void database_folder_id()
    {
        QFETCH(QString, id);
        QFETCH(bool, expected);
        QCOMPARE(bw_wire::database_folder_id(id), expected);
    }

    void compare_versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("comparable");
        QTest::newRow("equal") << "4.3.000" << "4.3.0" << 0 << true;
        QTest::newRow("lower") << "4.3.000" << "4.3.001" << -1 << true;
        // Parts compare as numbers: 10 is above 9, although as text "4.10" would sort before
        // "4.9".
        QTest::newRow("higher") << "4.10" << "4.9" << 1 << true;
        QTest::newRow("first part decides") << "5.0" << "4.99" << 1 << true;
        QTest::newRow("missing parts are 0") << "4.3" << "4.3.0.0" << 0 << true;
        QTest::newRow("longer and higher") << "4.3" << "4.3.0.1" << -1 << true;
        QTest::newRow("spaces around") << " 4.3 " << "4.3" << 0 << true;
        QTest::newRow("not a number") << "4.3" << "4.x" << 0 << false;
        // The first parts already decide, 5 against 4, yet the unreadable later part still makes
        // the pair not comparable.
        QTest::newRow("not a number after a difference") << "5.0" << "4.x" << 0 << false;
        // An empty part is an error and is not read as 0, or this row would compare as equal.
        QTest::newRow("empty part") << "4..3" << "4.0.3" << 0 << false;
        QTest::newRow("empty") << "" << "4.3" << 0 << false;
    }

    void compare_versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QFETCH(bool, comparable);
        // Starts as the opposite of what is expected, so the row fails if the call does not set
        // it.
        bool ok = !comparable;
        QCOMPARE(bw_wire::compare_versions(a, b, &ok), expected);
        QCOMPARE(ok, comparable);
        if (comparable)
        {
            // Swapping the arguments must flip the sign: "4.10" against "4.9" gives 1, the other
            // way round -1.
            QCOMPARE(bw_wire::compare_versions(b, a, &ok), -expected);
            QVERIFY(ok);
        }
    }

    // Positions count QChar units, and a character outside the basic plane takes two of them. A
    // cut between its halves moves forward past the second; other positions stay as they are.
    void part_boundary_data()
    {
        const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");  // one character, two halves
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("expected");
        QTest::newRow("between plain characters") << "abcd" << 2 << 2;
        QTest::newRow("before a pair") << "a" + pair << 1 << 1;
        // The units are "a" at 0, the pair at 1 and 2, and "b" at 3. A cut at 2 would split the
        // pair, so it moves to 3.
        QTest::newRow("inside a pair") << "a" + pair + "b" << 2 << 3;
        QTest::newRow("after a pair") << "a" + pair + "b" << 3 << 3;
        QTest::newRow("start") << pair << 0 << 0;
        // The position equals the text's length, so there is no unit at it to look at.
        QTest::newRow("end") << pair << 2 << 2;
        // A low half without a high half before it is no pair, so the position does not move.
        QTest::newRow("lone low half") << QString(QChar(0xDE00)) + "a" << 0 << 0;
    }

    void part_boundary()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, expected);
        QCOMPARE(bw_wire::part_boundary(text, position), expected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// for the test to link.
QTEST_MAIN(tst_bw_wire)
#include "tst_bw_wire.moc"
