/*
 * Checks how files of screens are written, read and prepared for pasting, in the enciphered export
 * format and in the older scrambled one. Records are put together as tag text by screen() and
 * object(), packed with the cipher or with old_format_file(), and handed to bw_screen_file. A
 * refused file gives no records and a reason word, which the tests compare exactly. Accepted
 * records go through prepare(), and its output is read back as tags to check new ids, names and
 * references. The cipher and the offset are shared by the tests and must be set up by
 * initTestCase() first.
 */
#include <QtTest>

#include "bw_encrypt.h"
#include "bw_screen_file.h"
#include "bw_tag_record.h"
#include "old_format_writer.h"

class tst_bw_screen_file : public QObject
{
    Q_OBJECT

    bw_encrypt cipher;
    // Filled from the content spec in initTestCase(). The writer and the reader of old-format
    // files must use the same value, so both are given this one.
    int offset = 0;

    // Builds a minimal record. The content id is fixed, so a prepared record that still shows
    // "content-old1" has not been given its new one.
    static QString screen(const QString& bwid, const QString& name, const QString& objects)
    {
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><screen_id>") + name
               + QStringLiteral("</screen_id><content_id>content-old1</content_id><object_list>") + objects
               + QStringLiteral("</object_list>");
    }
    // The id serves as the tag name, so a renewed id has to change in the opening and the closing
    // tag alike.
    static QString object(const QString& id, const QString& body)
    {
        return QStringLiteral("<") + id + QStringLiteral(">") + body + QStringLiteral("</") + id + QStringLiteral(">");
    }
    // Enciphers the records without the checks of write_export(), which refuses bad ids and too
    // many records. The rows for damaged files need just such records.
    QByteArray export_bytes(const QStringList& records)
    {
        return cipher.encrypt_text(records.join(bw_screen_file::separator)).toUtf8();
    }

private slots:
    void initTestCase();
    void export_round_trip();
    void damaged_files_data();
    void damaged_files();
    void whole_ids();
    void whole_ids_in_long_texts_data();
    void whole_ids_in_long_texts();
    void prepare_renews_ids_data();
    void prepare_renews_ids();
    void duplicates_named_past_taken_names_data();
    void duplicates_named_past_taken_names();
    void old_format_data();
    void old_format();
    void old_categories();
    void dotted_ids_data();
    void dotted_ids();
    void categories_element_over_the_id_data();
    void categories_element_over_the_id();
};

void tst_bw_screen_file::initTestCase()
{
    // Qt Test runs this once before the tests and their data functions. That order is needed,
    // because damaged_files_data() already enciphers records while it fills its table.
    cipher.initialize();
    bw_tag_record spec;
    QVERIFY(spec.read_text_file(QStringLiteral(BW_CONTENT_SPEC)));
    offset = int(spec.get_tag_int(QStringLiteral("content_spec.import_v3_screens.scramble_offset")));
    QVERIFY(offset > 0);
}

void tst_bw_screen_file::export_round_trip()
{
    // The check mark lies outside Latin-1, so it comes back intact only if the text is kept as
    // Unicode all the way. The second record covers a screen with an empty object list.
    const QStringList records{screen(QStringLiteral("screen-aaaa1111"), QStringLiteral("001"),
                                     object(QStringLiteral("bw_object-1"), QStringLiteral("<bwml>é ✓</bwml>"))),
                              screen(QStringLiteral("screen-bbbb2222"), QStringLiteral("002"), QString())};
    QString reason;
    const QByteArray bytes = bw_screen_file::write_export(records, cipher, reason);
    QVERIFY(reason.isEmpty());
    QCOMPARE(bw_screen_file::read_export(bytes, cipher, reason), records);
    QVERIFY(reason.isEmpty());

    // What would not read back is not written.
    QStringList too_many;
    // The loop includes max_records itself and so makes one record too many. The padded numbers
    // keep the ids distinct and well formed, which leaves the count as the one thing to refuse.
    for (int i = 0; i <= bw_screen_file::max_records; ++i)
        too_many << screen(QStringLiteral("screen-%1").arg(i, 8, 10, QLatin1Char('0')), QString(), QString());
    QVERIFY(bw_screen_file::write_export(too_many, cipher, reason).isEmpty());
    QCOMPARE(reason, QStringLiteral("too_many_records"));
    QVERIFY(bw_screen_file::write_export({screen(QStringLiteral("e"), QString(), QString())}, cipher, reason).isEmpty());
    QCOMPARE(reason, QStringLiteral("bad_id"));
}

void tst_bw_screen_file::damaged_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString good = screen(QStringLiteral("screen-aaaa1111"), QStringLiteral("001"), QString());
    // Two records with different ids. The replacement is made on a copy, because QString::replace
    // changes the string it is called on and good is used again below.
    const QByteArray whole = export_bytes({good, QString(good).replace(QStringLiteral("aaaa"), QStringLiteral("bbbb"))});

    QTest::newRow("not enciphered") << good.toUtf8() << "not_enciphered";
    // Cut in the middle, the file must be refused as a whole and not read as a shorter list of
    // records.
    QTest::newRow("truncated") << whole.left(whole.size() / 2 + 1) << "not_enciphered";
    // An asterisk is not a Base64 character. A lenient decoder would skip it and get the undamaged
    // file back, so this row fails unless the decoding is strict.
    QByteArray bad = whole;
    bad.insert(bad.size() / 2, "*");
    QTest::newRow("bad base64") << bad << "not_enciphered";
    // The text is properly enciphered, but with other keys, so the reader has to notice that the
    // deciphered result is not its own.
    QTest::newRow("other keys") << cipher.encrypt(good.toUtf8(), QByteArray(558, 'k'), QByteArray(599, 'q'))
                                << "not_enciphered";
    QTest::newRow("empty") << QByteArray() << "no_records";
    // A record without a bwid does not count. Neither of these two has one, so the file is treated
    // as holding no records.
    QTest::newRow("no bwid") << export_bytes({QStringLiteral("<screen_id>1</screen_id>"), QString()}) << "no_records";
    QTest::newRow("one-letter bwid") << export_bytes({screen(QStringLiteral("e"), QString(), QString())}) << "bad_id";
    QTest::newRow("blank in bwid") << export_bytes({screen(QStringLiteral("screen aaaa1111"), QString(), QString())})
                                   << "bad_id";
    // The screen's id is good and the blank is in the object's, which shows that the ids of
    // objects are checked too.
    QTest::newRow("object id not plain")
        << export_bytes({screen(QStringLiteral("screen-aaaa1111"), QString(), object(QStringLiteral("bw_object x"), "1"))})
        << "bad_id";
    QTest::newRow("two screens of one id") << export_bytes({good, good}) << "bad_id";
    // The record is good up to this closing tag. One such tag anywhere in the text is enough to
    // refuse the file.
    QTest::newRow("end marker inside")
        << export_bytes({good + QStringLiteral("</new_screen_data><cmd>x</cmd>")}) << "end_marker";
    // The deciphering succeeds here and the decoding has to fail: 0xC3 needs a continuation byte
    // after it, which 0x28 is not, and 0xFF does not occur in UTF-8 at all.
    QTest::newRow("invalid UTF-8") << cipher.encrypt(good.toUtf8() + "\xC3\x28\xFF") << "not_utf8";
    QStringList many;
    for (int i = 0; i <= bw_screen_file::max_records; ++i)
        many << screen(QStringLiteral("screen-%1").arg(i, 8, 10, QLatin1Char('0')), QString(), QString());
    QTest::newRow("over the record cap") << export_bytes(many) << "too_many_records";
    // One byte over the limit. These bytes are no enciphered export either, yet the size is the
    // reason expected, so it has to be judged before the content.
    QTest::newRow("over the size cap") << QByteArray(int(bw_screen_file::max_file_bytes) + 1, 'A') << "too_large";
}

void tst_bw_screen_file::damaged_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString found;
    // No partial result is allowed: the list is empty even where some of the file's records would
    // be good by themselves.
    QVERIFY(bw_screen_file::read_export(bytes, cipher, found).isEmpty());
    QCOMPARE(found, reason);
}

void tst_bw_screen_file::whole_ids()
{
    // One id is the beginning of another, so a plain search and replace would turn "bw_object-12"
    // into "N12" by luck and "bw_object-123" into "N123" by mistake. Only a whole id may match,
    // which leaves "bw_object-123" as it is.
    const QHash<QString, QString> ids{{QStringLiteral("bw_object-1"), QStringLiteral("N1")},
                                      {QStringLiteral("bw_object-12"), QStringLiteral("N12")},
                                      {QStringLiteral("a.b"), QStringLiteral("AB")}};
    QCOMPARE(bw_screen_file::replace_ids(QStringLiteral("<bw_object-12>bw_object-1,bw_object-12 bw_object-123</bw_object-12>"), ids),
             QStringLiteral("<N12>N1,N12 bw_object-123</N12>"));
    // A dot may join ids or be part of one. In "a.b.c" and "x.a.b" the id "a.b" is bounded by a
    // dot and is replaced; in "a.bc" a further letter follows, so it is a different id.
    QCOMPARE(bw_screen_file::replace_ids(QStringLiteral("object_list.bw_object-1.left a.b.c x.a.b a.bc"), ids),
             QStringLiteral("object_list.N1.left AB.c x.AB a.bc"));
}

void tst_bw_screen_file::whole_ids_in_long_texts_data()
{
    // The text is read in blocks of 64 characters: ids across a block's edge,
    // ids longer than a block, and runs too long to be ids.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replaced");
    // The id has 15 characters. After 60 blanks it takes positions 60 to 74 and so crosses the
    // first edge, at 64.
    const QString id = QStringLiteral("screen-aaaa1111");
    // 10 + 70 = 80 characters, too many for one block wherever the id starts.
    const QString long_id = QStringLiteral("bw_object-") + QString(70, QLatin1Char('b'));
    const QString blanks(60, QLatin1Char(' '));
    const QString run(100, QLatin1Char('x'));
    QTest::newRow("across a block's edge") << blanks + id + QStringLiteral(" end") << blanks + QStringLiteral("S end");
    QTest::newRow("at the end") << blanks + blanks + id << blanks + blanks + QStringLiteral("S");
    QTest::newRow("after a long run") << run + QLatin1Char(' ') + id << run + QStringLiteral(" S");
    // Nothing separates the id from the 100 letters before it, so it is only the tail of a run of
    // 115 characters and stays as it is.
    QTest::newRow("at the end of a long run") << run + id << run + id;
    // The id starts at position 63, the last one of the first block, and the dot that bounds it is
    // at 62. What came before must still be known when the next block is read.
    QTest::newRow("joined by a dot across an edge")
        << blanks + QStringLiteral("ab.") + id + QStringLiteral(".cd") << blanks + QStringLiteral("ab.S.cd");
    QTest::newRow("longer than a block") << QLatin1Char('<') + long_id + QLatin1Char('>') << QStringLiteral("<L>");
    // The run has 81 characters, one more than the id. Matching the first 80 is not enough; the
    // character after them decides.
    QTest::newRow("longer than a block, in a longer run") << long_id + QLatin1Char('b') << long_id + QLatin1Char('b');
    QTest::newRow("longer than a block, twice across edges")
        << blanks + long_id + QLatin1Char(',') + long_id + blanks << blanks + QStringLiteral("L,L") + blanks;
}

void tst_bw_screen_file::whole_ids_in_long_texts()
{
    QFETCH(QString, text);
    QFETCH(QString, replaced);
    // Only the ids the text holds, so that the shortest key is a long one
    // where the text holds no short one.
    QHash<QString, QString> ids;
    // This is a plain substring test, so an id inside a longer run still gets into the table. The
    // rows that expect no replacement depend on that.
    for (const auto& id : {qMakePair(QStringLiteral("screen-aaaa1111"), QStringLiteral("S")),
                           qMakePair(QStringLiteral("bw_object-") + QString(70, QLatin1Char('b')), QStringLiteral("L"))})
        if (text.contains(id.first))
            ids.insert(id.first, id.second);
    QCOMPARE(bw_screen_file::replace_ids(text, ids), replaced);
}

void tst_bw_screen_file::prepare_renews_ids_data()
{
    // The editor prepares what its check of a file read; records already
    // text are read for it then.
    QTest::addColumn<bool>("from_file");
    QTest::newRow("records given") << false;
    QTest::newRow("records checked in a file") << true;
}

void tst_bw_screen_file::prepare_renews_ids()
{
    QFETCH(bool, from_file);
    // Both ways of preparing go through this one lambda, so the checks below hold for plain
    // records and for records read from a file.
    auto prepare = [&](const QStringList& records, const QStringList& taken) {
        if (!from_file)
            return bw_screen_file::prepare(records, QStringLiteral("content-new1"), taken, QStringLiteral("import "),
                                           false);
        QString reason;
        const bw_screen_file::checked found = bw_screen_file::check_export(export_bytes(records), cipher, reason);
        // QVERIFY2 returns without a value when it fails, which a lambda returning the prepared
        // screens cannot do. The inner lambda takes that return; the failure is recorded and the
        // outer one continues.
        [&]() { QVERIFY2(reason.isEmpty(), qPrintable(reason)); }();
        return bw_screen_file::prepare(found, QStringLiteral("content-new1"), taken, QStringLiteral("import "), false);
    };
    // The screens link to each other, so the first one needs the second one's new id before that
    // record's turn comes. Both use the object id "bw_object-a", which is also the beginning of
    // "bw_object-ab".
    const QString one = screen(QStringLiteral("screen-one11111"), QStringLiteral("001"),
                               object(QStringLiteral("bw_object-a"), QStringLiteral("<link>screen-two22222</link>"))
                                   + object(QStringLiteral("bw_object-ab"), QStringLiteral("<group>bw_object-a</group>")));
    const QString two = screen(QStringLiteral("screen-two22222"), QStringLiteral("new name"),
                               object(QStringLiteral("bw_object-a"), QStringLiteral("<link>screen-one11111</link>")));
    // The middle record has no bwid. It is dropped without spoiling the file, so two screens come
    // out and ids.at(1) belongs to the one that was third.
    const bw_screen_file::prepared first =
        prepare({one, QStringLiteral("<screen_id>x</screen_id>"), two}, {QStringLiteral("001")});
    QCOMPARE(first.records.size(), 2);
    const bw_tag_record a(first.records.at(0));
    const bw_tag_record b(first.records.at(1));
    QCOMPARE(a.get_tag(QStringLiteral("bwid")), first.ids.at(0));
    QVERIFY(first.ids.at(0).startsWith(QLatin1String("screen-")));
    QCOMPARE(a.get_tag(QStringLiteral("content_id")), QStringLiteral("content-new1"));
    // A taken name is numbered by the record's place in the file, a free one kept.
    QCOMPARE(a.get_tag(QStringLiteral("screen_id")), QStringLiteral("import 001"));
    QCOMPARE(b.get_tag(QStringLiteral("screen_id")), QStringLiteral("new name"));
    // References follow the new ids; nothing old is left.
    const QStringList a_objects = bw_screen_file::object_names(a.data);
    // The objects keep their order: index 0 is the former "bw_object-a" and index 1 the former
    // "bw_object-ab", whose group must name the first by its new id.
    QCOMPARE(a_objects.size(), 2);
    QCOMPARE(a.get_tag(QStringLiteral("object_list.") + a_objects.at(0) + QStringLiteral(".link")), first.ids.at(1));
    QCOMPARE(a.get_tag(QStringLiteral("object_list.") + a_objects.at(1) + QStringLiteral(".group")), a_objects.at(0));
    QCOMPARE(b.get_tag(QStringLiteral("object_list.") + bw_screen_file::object_names(b.data).at(0) + QStringLiteral(".link")),
             first.ids.at(0));
    // Whole ids: a new random id may begin with an old one.
    for (const QString& old : {QStringLiteral("screen-one11111"), QStringLiteral("screen-two22222"),
                               QStringLiteral("bw_object-a"), QStringLiteral("bw_object-ab")})
        QVERIFY2(bw_screen_file::replace_ids(a.data + b.data, {{old, QString()}}) == a.data + b.data, qPrintable(old));

    // A second preparation of the same records shares no id with the first.
    const bw_screen_file::prepared second = prepare({one, two}, {});
    // Each preparation gives two screen ids and three object ids, and all ten must differ. The
    // object id that both screens used must therefore have become two.
    QSet<QString> seen;
    for (const QString& record : first.records + second.records)
    {
        QStringList ids = bw_screen_file::object_names(record);
        ids << bw_tag_record(record).get_tag(QStringLiteral("bwid"));
        for (const QString& id : qAsConst(ids))
        {
            QVERIFY(!seen.contains(id));
            seen.insert(id);
        }
    }
}

// A duplicate whose name is taken gets "import " and the number of its
// place in the file, or the first number past it that no screen holds yet,
// this paste's own screens included.
void tst_bw_screen_file::duplicates_named_past_taken_names_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first copy") << QStringList{"001"} << QStringList{"001"} << QStringList{"import 001"};
    // The record's place is 1, but "import 001" is taken, so the number goes up to 2.
    QTest::newRow("second copy") << QStringList{"001"} << QStringList{"001", "import 001"} << QStringList{"import 002"};
    QTest::newRow("third copy") << QStringList{"001"} << QStringList{"001", "import 001", "import 002"}
                                << QStringList{"import 003"};
    // The first record gets 1, which is free. The second starts at its own place, 2, finds that
    // number taken and moves on to 3.
    QTest::newRow("a gap is not filled backwards") << QStringList{"001", "002"}
                                                   << QStringList{"001", "002", "import 002"}
                                                   << QStringList{"import 001", "import 003"};
    QTest::newRow("two copies of one name") << QStringList{"001", "001"} << QStringList{"001"}
                                            << QStringList{"import 001", "import 002"};
    // "import 001" is free at first, but the first record is given that name. The second can then
    // no longer keep it and is numbered by its place, 2.
    QTest::newRow("a kept name taken by a later numbering") << QStringList{"001", "import 001"} << QStringList{"001"}
                                                            << QStringList{"import 001", "import 002"};
    QTest::newRow("free names kept") << QStringList{"intro", "end"} << QStringList{"001"}
                                     << QStringList{"intro", "end"};
}

void tst_bw_screen_file::duplicates_named_past_taken_names()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, expected);
    QStringList records;
    for (int i = 0; i < names.size(); ++i)
        records << screen(QStringLiteral("screen-copy%1").arg(i), names.at(i), QString());
    const bw_screen_file::prepared made =
        bw_screen_file::prepare(records, QStringLiteral("content-new1"), taken, QStringLiteral("import "), false);
    QStringList given;
    for (const QString& record : made.records)
        given << bw_tag_record(record).get_tag(QStringLiteral("screen_id"));
    QCOMPARE(given, expected);
}

void tst_bw_screen_file::old_format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("converted");
    // The single marks U+2018, U+2019 and U+201B become an apostrophe, the double ones U+201C,
    // U+201D and U+201F a straight quotation mark, and the low marks U+201A and U+201E a comma.
    QTest::newRow("quotation marks") << QStringLiteral("\u2018a\u2019 \u201Bb \u201Cc\u201D \u201Fd \u201Ae\u201E")
                                     << QStringLiteral("'a' 'b \"c\" \"d ,e,");
    // These characters are removed and not turned into blanks, so the letters on both sides join.
    QTest::newRow("tabs and line breaks") << QStringLiteral("a\tb\nc\r\nd") << QStringLiteral("abcd");
    // The order counts in "c \t d". Once the tab is gone, two blanks stand together and become
    // one; if the blanks were reduced first, two would be left.
    QTest::newRow("runs of blanks") << QStringLiteral("a  b     c \t d") << QStringLiteral("a b c d");
    QTest::newRow("plain") << QStringLiteral("Which one?") << QStringLiteral("Which one?");
}

void tst_bw_screen_file::old_format()
{
    QFETCH(QString, text);
    QFETCH(QString, converted);
    QCOMPARE(bw_screen_file::convert_old_text(text), converted);

    // Through a file (Latin-1 only there): the objects' texts converted, an
    // empty text left alone, the two repairs made.
    if (text.toLatin1() != text.toUtf8())
        return;
    // Only plain ASCII texts get this far, since for them the Latin-1 and the UTF-8 bytes are the
    // same. The second object has an empty bwml and a tab in another tag; the loose style and bwml
    // elements after it are there for the repairs.
    const QString record = screen(QStringLiteral("screen-old11111"), QStringLiteral("1"),
                                  object(QStringLiteral("bw_object-t"), QStringLiteral("<bwml>") + text + QStringLiteral("</bwml>"))
                                      + object(QStringLiteral("bw_object-e"), QStringLiteral("<bwml></bwml><x>a\tb</x>"))
                                      + QStringLiteral("<style>0</style>\n\t<style>1</style><bwml>0<bws>0<bws>M</bwml>"));
    QString reason;
    // The separators at both ends enclose empty pieces, which must not be counted as records.
    const QStringList records = bw_screen_file::read_old_format(
        old_format_file(bw_screen_file::separator + record + bw_screen_file::separator, offset), offset, reason);
    QVERIFY(reason.isEmpty());
    QCOMPARE(records.size(), 1);
    // The repairs are visible as soon as the file is read: of two style elements with only white
    // space between them the first stays, and the bwml that began with 0 begins with 14.
    QVERIFY(records.at(0).contains(QStringLiteral("<style>0</style><bwml>14<bws>0<bws>M</bwml>")));
    // value(0) gives an empty record if nothing was prepared, so the checks below fail and the
    // test does not stop on an index out of range.
    const bw_tag_record prepared(
        bw_screen_file::prepare(records, QStringLiteral("c-1234567"), {}, QStringLiteral("Import "), true).records.value(0));
    const QStringList names = bw_screen_file::object_names(prepared.data);
    QCOMPARE(prepared.get_tag(QStringLiteral("object_list.") + names.value(0) + QStringLiteral(".bwml")), converted);
    // Just the bwml text is converted. The same tab in another tag of the object is kept.
    QCOMPARE(prepared.get_tag(QStringLiteral("object_list.") + names.value(1) + QStringLiteral(".x")), QStringLiteral("a\tb"));
}

void tst_bw_screen_file::old_categories()
{
    auto with_categories = [](const QString& bwid, const QStringList& names) {
        QString cats;
        for (const QString& name : names)
            cats += QStringLiteral("<cat>") + name + QStringLiteral("</cat>");
        return screen(bwid, QStringLiteral("1"), QString()) + QStringLiteral("<export_categories>") + cats
               + QStringLiteral("</export_categories>");
    };
    // One name more than the 30 that are kept for a single screen.
    QStringList many;
    for (int i = 1; i <= 31; ++i)
        many << QStringLiteral("c%1").arg(i);
    const bw_screen_file::prepared prepared = bw_screen_file::prepare(
        {with_categories(QStringLiteral("screen-old11111"), {QStringLiteral("Algebra (3)"), QStringLiteral("Missing")}),
         with_categories(QStringLiteral("screen-old22222"), {QStringLiteral("Missing")}),
         with_categories(QStringLiteral("screen-old33333"), many)},
        QStringLiteral("c-1234567"), {}, QStringLiteral("Import "), true);
    QVERIFY(!prepared.records.at(0).contains(QLatin1String("export_categories")));
    // The names are Algebra, Missing and c1 to c30. Missing counts once although two screens name
    // it, and c31 is over the limit.
    QCOMPARE(prepared.categories.size(), 2 + 30);

    // The content already has one category, Algebra, which holds one screen. A merge must add to
    // it and create only what is not there.
    const bw_tag_record content(QStringLiteral("<bwcats><cat_list>cat-1,</cat_list><cat-1><cat_name>Algebra</cat_name>"
                                               "<force>1</force><s_list>screen-x</s_list></cat-1></bwcats>"));
    const bw_screen_file::category_merge merge = bw_screen_file::merge_categories(prepared.categories, content);
    QVERIFY(merge.added);
    QCOMPARE(merge.cat_list.size(), 1 + 1 + 30);
    // The "(3)" is not part of the name, so "Algebra (3)" finds the existing category. The new
    // screen's id is added behind "screen-x" and no second Algebra is made.
    QCOMPARE(merge.changes.at(0).first, QStringLiteral("bwcats.cat-1.s_list"));
    QCOMPARE(merge.changes.at(0).second, QStringLiteral("screen-x,") + prepared.ids.at(0));
    QCOMPARE(merge.changes.at(1).first, QStringLiteral("bwcats.") + merge.cat_list.at(1));
    // One new category takes both screens that named it, their ids joined by a comma in the order
    // of the records.
    QCOMPARE(merge.changes.at(1).second, QStringLiteral("<cat_name>Missing</cat_name><force>0</force><cat_type>0</cat_type><s_list>")
                                             + prepared.ids.at(0) + QLatin1Char(',') + prepared.ids.at(1)
                                             + QStringLiteral("</s_list><text></text>"));
    // The last change creates c30, which shows that the first 30 names were kept and the one after
    // them dropped.
    QCOMPARE(bw_tag_record(merge.changes.last().second).get_tag(QStringLiteral("cat_name")), QStringLiteral("c30"));
}

// An old file's ids hold dots only where the new ids can be put in their
// place: between two id characters. Any other is refused, so no old id is
// left in a prepared screen.
void tst_bw_screen_file::dotted_ids_data()
{
    QTest::addColumn<QString>("bwid");
    QTest::addColumn<QString>("object_id");
    QTest::addColumn<bool>("refused");
    const QString bwid = QStringLiteral("screen-old11111");
    const QString object_id = QStringLiteral("bw_object-o1");
    QTest::newRow("dots inside") << QStringLiteral("screen.old.1111") << QStringLiteral("bw_object-o.1") << false;
    // The dot is followed by the closing bracket of the tag, so it does not stand between two id
    // characters.
    QTest::newRow("object id ending in a dot") << bwid << QStringLiteral("bw_object-o.") << true;
    QTest::newRow("object id with two dots together") << bwid << QStringLiteral("bw_object-o..1") << true;
    QTest::newRow("screen id starting with a dot") << QStringLiteral(".screen-old1111") << object_id << true;
    QTest::newRow("screen id ending in a dot") << QStringLiteral("screen-old1111.") << object_id << true;
}

void tst_bw_screen_file::dotted_ids()
{
    QFETCH(QString, bwid);
    QFETCH(QString, object_id);
    QFETCH(bool, refused);
    // The screen's id is also used in the object's link, so a dotted id has to be found as a
    // reference and not only in its own tag.
    const QString record =
        screen(bwid, QStringLiteral("1"), object(object_id, QStringLiteral("<bwml>a</bwml><link>") + bwid + QStringLiteral("</link>")));
    QString reason;
    const bw_screen_file::checked found = bw_screen_file::check_old_format(old_format_file(record, offset), offset, reason);
    if (refused)
    {
        QCOMPARE(reason, QStringLiteral("bad_id"));
        QVERIFY(found.records.isEmpty());
        return;
    }
    QVERIFY(reason.isEmpty());
    const bw_screen_file::prepared prepared =
        bw_screen_file::prepare(found, QStringLiteral("c-1234567"), {}, QStringLiteral("Import "), true);
    QCOMPARE(prepared.records.size(), 1);
    const QString out = prepared.records.at(0);
    // Only the row with its dots inside comes this far. Its old ids must be gone from the whole
    // text, also from the link, which now names the new screen id.
    QVERIFY(!out.contains(bwid));
    QVERIFY(!out.contains(object_id));
    const QStringList names = bw_screen_file::object_names(out);
    QCOMPARE(names.size(), 1);
    QCOMPARE(bw_tag_record(out).get_tag(QStringLiteral("object_list.") + names.at(0) + QStringLiteral(".link")),
             prepared.ids.at(0));
}

// A categories element whose first closing tag is misspelt runs over the
// screen's id and content: the prepared record still carries the new ones.
void tst_bw_screen_file::categories_element_over_the_id_data()
{
    QTest::addColumn<QString>("tail");
    QTest::newRow("nothing after") << QString();
    // An unclosed id or content id left behind would read as the start of
    // the new one, up to its closing tag.
    QTest::newRow("unclosed id and content id after") << QStringLiteral("x<bwid>screen-old<content_id>c-old d");
}

void tst_bw_screen_file::categories_element_over_the_id()
{
    QFETCH(QString, tail);
    // The first correctly spelt closing tag is near the end, so an element read from the first
    // opening tag up to there takes in the bwid, the content id and the object list.
    const QString record = QStringLiteral("<export_categories><cat>Geo</cat></export_catgories><bwid>screen-old22222</bwid>"
                                          "<content_id>c-old0000</content_id><object_list><bw_object-o1><bwml>a</bwml>"
                                          "</bw_object-o1></object_list><export_categories><cat>Alg</cat>"
                                          "</export_categories>") + tail;
    const bw_screen_file::prepared prepared =
        bw_screen_file::prepare({record}, QStringLiteral("c-1234567"), {}, QStringLiteral("Import "), true);
    QCOMPARE(prepared.records.size(), 1);
    const bw_tag_record out(prepared.records.at(0));
    // Taking out the categories can take the old id tags with it. The new ones must then be put in
    // and not merely replace text that is there, or get_tag() would find nothing.
    QCOMPARE(out.get_tag(QStringLiteral("bwid")), prepared.ids.at(0));
    QVERIFY(prepared.ids.at(0).startsWith(QLatin1String("screen-")));
    QCOMPARE(out.get_tag(QStringLiteral("content_id")), QStringLiteral("c-1234567"));
    QVERIFY(!out.data.contains(QLatin1String("screen-old22222")));
}

// The tests work on text and bytes alone, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_bw_screen_file)
#include "tst_bw_screen_file.moc"
