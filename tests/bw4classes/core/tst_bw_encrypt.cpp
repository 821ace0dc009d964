// The cipher, built with the test key material and run on the test table:
// known-answer vectors computed by make_cipher_vectors.py, not by this code.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace
{
// Bytes come from the caller's generator, so two calls in a row give different data and the order
// of calls decides which. With a fixed seed a failing row can be run again with the same bytes.
// The range is 0 to 255, so zero bytes and bytes above 127 occur too.
QByteArray random_bytes(QRandomGenerator& random, int n)
{
    // The buffer starts with undefined content, which is fine because the loop writes every
    // position before it is returned.
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(random.bounded(256));
    return b;
}

// BW_CIPHER_DATA has to be defined by the build as a string literal. The folder holds both
// bw_enabled.bweset and vectors.txt.
const QString test_table_folder = QStringLiteral(BW_CIPHER_DATA);

// Wraps a table text in the form initialize reads: qCompress output, then base64. The text itself
// is not checked, so the malformed-table rows use it to wrap broken texts as well.
QByteArray make_table_file(const QByteArray& text)
{
    return qCompress(text).toBase64();
}

// A well-formed table text of 256 lines of 256 fields.
QByteArray table_text()
{
    QByteArray text;
    for (int r = 0; r < 256; ++r)
    {
        // The line feed goes before each line but the first, so 256 lines hold 255 line feeds and
        // the text does not end in one. A final line feed would count as a 257th line.
        if (r)
            text += '\n';
        for (int c = 0; c < 256; ++c)
        {
            if (c)
                text += ' ';
            text += QByteArray::number((r + c) % 256, 16);
        }
    }
    return text;
}

// Looks at the alphabet alone: neither the length nor the place of '=' is tested, and an empty
// text passes.
bool is_base64_text(const QByteArray& text)
{
    for (const char c : text)
    {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok)
            return false;
    }
    return true;
}

// The substitution written out plainly, position by position.
QByteArray reference_encrypt(const bw_encrypt& cipher, const QByteArray& plain, const QByteArray& key1,
                             const QByteArray& key2)
{
    // The text is base64 before any table value is added, so position j counts base64 characters,
    // not bytes of the plain text.
    QByteArray b = plain.toBase64();
    for (int j = 0; j < b.size(); ++j)
    {
        // Each key repeats over its own length, and key2 picks the row while key1 picks the
        // column. An empty key would make the remainder divide by zero, so callers pass the
        // default keys explicitly.
        const uchar row = static_cast<uchar>(key2.at(j % key2.size()));
        const uchar column = static_cast<uchar>(key1.at(j % key1.size()));
        // The sum wraps to 8 bits when stored: 0x7a + 0xf0 = 0x16a, kept as 0x6a. The casts to
        // uchar keep a negative char from entering the sum.
        b[j] = static_cast<char>(static_cast<uchar>(b.at(j)) + static_cast<uchar>(cipher.table.at(row).at(column)));
    }
    return b.toBase64();
}
}

// Qt Test calls init and cleanup around every data row, not just once per function, so each row
// gets an empty log and a fresh program folder. What the process itself keeps from earlier rows is
// not reset by the fixture.
class tst_bw_encrypt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void known_answers_data();
    void known_answers();
    void initialised_state();
    void table_shared_between_objects();

    void round_trip_data();
    void round_trip();
    void calls_in_turn_match_reference_data();
    void calls_in_turn_match_reference();
    void output_is_base64_of_base64();
    void empty_input();
    void text_forms_data();
    void text_forms();

    void key_sizes_data();
    void key_sizes();

    void strict_decrypt_data();
    void strict_decrypt();
    void stray_padding_bits_refused_data();
    void stray_padding_bits_refused();
    void lenient_outer_layer_data();
    void lenient_outer_layer();

    void decoding_agrees_with_toolkit_data();
    void decoding_agrees_with_toolkit();

    void not_initialised_refuses();

    void malformed_table_data();
    void malformed_table();
    void missing_table_after_first_initialize_does_not_stop();
    void table_field_forms_data();
    void table_field_forms();

    void key_from_hex_data();
    void key_from_hex();

private:
    // Both log readers give an empty string when the file cannot be opened, so a test cannot tell
    // "nothing logged" from "no log file".
    QString critical_log() const;
    QString any_log() const;

    // Owns the temporary folder of the running test; resetting it deletes the folder with its
    // table copy and logs.
    std::unique_ptr<QTemporaryDir> program;
    // Lies inside the program folder, so it is of use only between init and cleanup.
    QString log_folder;
};

// Runs once before the other tests. The folder must be set before initialize, which looks for the
// table there; later tests rely on this first success when they take the table away.
void tst_bw_encrypt::initTestCase()
{
    // The first initialize of the process must find its table.
    bw_tag_record::set_program_folder(test_table_folder);
    // The object is dropped at the end of the function; what counts for later tests is that the
    // process has been through one successful initialize.
    bw_encrypt first;
    first.initialize();
    QVERIFY(!first.not_initialized);
}

void tst_bw_encrypt::init()
{
    // QFile::copy does not overwrite an existing file, so the copy below depends on this folder
    // being new.
    program = std::make_unique<QTemporaryDir>();
    log_folder = program->path() + QStringLiteral("/default_path/logs/");
    QVERIFY(QDir().mkpath(log_folder));
    // Each test runs in a program folder of its own, holding a copy of the test
    // table and the folder the log writer uses by default.
    QVERIFY(QFile::copy(test_table_folder + QStringLiteral("/bw_enabled.bweset"),
                        program->path() + QStringLiteral("/bw_enabled.bweset")));
    // Switched last, once the table and the log folder are in place.
    bw_tag_record::set_program_folder(program->path());
}

// The program folder setting is cleared before the directory is deleted, so it does not go on
// naming a folder that is gone.
void tst_bw_encrypt::cleanup()
{
    bw_tag_record::set_program_folder(QString());
    program.reset();
}

QString tst_bw_encrypt::critical_log() const
{
    // The name carries the current local date, worked out again at each call.
    QFile f(log_folder + QStringLiteral("critical_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".bwlog"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString tst_bw_encrypt::any_log() const
{
    // Unlike the critical log, this name has no date, so a test can delete the file to start
    // afresh, as key_sizes does.
    QFile f(log_folder + QStringLiteral("latest.bwlog"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void tst_bw_encrypt::known_answers_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("key1");
    QTest::addColumn<QByteArray>("key2");
    QTest::addColumn<QByteArray>("enciphered");

    // Read from the test data folder, because the temporary program folder receives a copy of the
    // table but not of the vectors.
    QFile f(test_table_folder + QStringLiteral("/vectors.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
    {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('|');
        // A line reads name|plain|key1|key2|enciphered. The middle three are hexadecimal and may
        // be empty, while the last is taken as it stands. A wrong field count fails here before
        // at() could run past the list.
        QCOMPARE(fields.size(), 5);
        QTest::newRow(fields.at(0).constData()) << QByteArray::fromHex(fields.at(1)) << QByteArray::fromHex(fields.at(2))
                                                << QByteArray::fromHex(fields.at(3)) << fields.at(4);
        ++rows;
    }
    // Guards against a cut or empty vector file, which would otherwise leave few rows or none and
    // still look like a pass.
    QVERIFY(rows >= 8);
}

void tst_bw_encrypt::known_answers()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, key1);
    QFETCH(QByteArray, key2);
    QFETCH(QByteArray, enciphered);

    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY(!cipher.not_initialized);
    // A vector with both keys empty goes through the overloads without key arguments. If just one
    // is empty, the overloads with keys are called and receive that empty key.
    const bool default_keys = key1.isEmpty() && key2.isEmpty();
    const QByteArray out = default_keys ? cipher.encrypt(plain) : cipher.encrypt(plain, key1, key2);
    QCOMPARE(out, enciphered);

    // Starts as false, so the check below passes only if decrypt sets it.
    bool ok = false;
    const QByteArray back = default_keys ? cipher.decrypt(enciphered, &ok) : cipher.decrypt(enciphered, key1, key2, &ok);
    QVERIFY(ok);
    QCOMPARE(back, plain);
    QCOMPARE(default_keys ? cipher.decrypt(enciphered) : cipher.decrypt(enciphered, key1, key2), plain);
}

void tst_bw_encrypt::initialised_state()
{
    // Constructing the object loads nothing: the outer list already has 256 entries, but each row
    // is empty until initialize.
    bw_encrypt fresh;
    QVERIFY(fresh.not_initialized);
    QVERIFY(fresh.default_key1.isEmpty());
    QVERIFY(fresh.default_key2.isEmpty());
    QCOMPARE(fresh.table.size(), 256);
    for (const QByteArray& row : fresh.table)
        QVERIFY(row.isEmpty());

    fresh.initialize();
    QVERIFY(!fresh.not_initialized);
    // The two default lengths share no common factor, so a pair of key positions comes round again
    // only after 558 * 599 = 334242 characters.
    QCOMPARE(fresh.default_key1.size(), 558);
    QCOMPARE(fresh.default_key2.size(), 599);
    QCOMPARE(fresh.table.size(), 256);
    for (const QByteArray& row : fresh.table)
        QCOMPARE(row.size(), 256);
}

void tst_bw_encrypt::table_shared_between_objects()
{
    bw_encrypt a;
    a.initialize();
    QVERIFY(!a.not_initialized);
    // With the file gone, b can only get its table from what the process still holds from a's
    // initialize.
    QVERIFY(QFile::remove(program->path() + QStringLiteral("/bw_enabled.bweset")));
    bw_encrypt b;
    b.initialize(); // the file is read once per process: b needs it no more
    QVERIFY(!b.not_initialized);
    QCOMPARE(a.table.at(7).constData(), b.table.at(7).constData());

    // Objects stay independent: one object's copy of the table can change
    // without touching the other's.
    a.table[7][0] = static_cast<char>(a.table[7][0] + 1);
    // The write above goes through the non-const operator[], which detaches a's list and row from
    // any shared data, so b keeps the old value.
    QVERIFY(a.table.at(7) != b.table.at(7));
    const QByteArray text = "independent";
    QCOMPARE(b.decrypt(b.encrypt(text)), text);
}

void tst_bw_encrypt::round_trip_data()
{
    // Key lengths 50 to 1999 are used as given. Lengths outside that range are replaced by the
    // default keys in encrypt and decrypt alike, which is why those rows still come back to the
    // same text.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("key1_size");
    QTest::addColumn<int>("key2_size");

    QTest::newRow("short text, shortest keys") << 10 << 50 << 50;
    QTest::newRow("text longer than both keys") << 5000 << 61 << 73;
    QTest::newRow("longest keys") << 4000 << 1999 << 1999;
    QTest::newRow("keys too short: defaults on both sides") << 300 << 49 << 10;
    QTest::newRow("keys too long: defaults on both sides") << 300 << 2000 << 2500;
    QTest::newRow("one byte") << 1 << 100 << 100;
    QTest::newRow("a whole message") << 70000 << 558 << 599;
}

void tst_bw_encrypt::round_trip()
{
    QFETCH(int, size);
    QFETCH(int, key1_size);
    QFETCH(int, key2_size);
    // The seed depends on the row's sizes alone, for example 10 * 31 + 50 = 360 for the first row,
    // so each run sees the same text and keys.
    QRandomGenerator random(static_cast<quint32>(size * 31 + key1_size));
    const QByteArray plain = random_bytes(random, size);
    const QByteArray key1 = random_bytes(random, key1_size);
    const QByteArray key2 = random_bytes(random, key2_size);
    bw_encrypt cipher;
    cipher.initialize();
    const QByteArray enciphered = cipher.encrypt(plain, key1, key2);
    QVERIFY(enciphered != plain.toBase64());
    bool ok = false;
    QCOMPARE(cipher.decrypt(enciphered, key1, key2, &ok), plain);
    QVERIFY(ok);
}

// Rows run one after the other in one process, so each follows calls with
// other keys, other lengths or another table.
void tst_bw_encrypt::calls_in_turn_match_reference_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("key1_size"); // 0: the default keys
    QTest::addColumn<int>("key2_size");
    QTest::addColumn<bool>("change_table");

    QTest::newRow("short, default keys") << 10 << 0 << 0 << false;
    QTest::newRow("longer, default keys") << 5000 << 0 << 0 << false;
    QTest::newRow("other keys") << 300 << 61 << 73 << false;
    // Keys of 50 and 52 bytes repeat together after 1300 positions. 5000 bytes become 6668 base64
    // characters, so the pattern comes round more than five times.
    QTest::newRow("longer than the keys' common period") << 5000 << 50 << 52 << false;
    QTest::newRow("same keys, shorter") << 100 << 50 << 52 << false;
    QTest::newRow("same keys, one byte longer key") << 100 << 50 << 53 << false;
    QTest::newRow("default keys, table changed between calls") << 3000 << 0 << 0 << true;
}

void tst_bw_encrypt::calls_in_turn_match_reference()
{
    QFETCH(int, size);
    QFETCH(int, key1_size);
    QFETCH(int, key2_size);
    QFETCH(bool, change_table);
    QRandomGenerator random(static_cast<quint32>(size * 7 + key2_size));
    bw_encrypt cipher;
    cipher.initialize();
    const QByteArray plain = random_bytes(random, size);
    // Size 0 passes the default keys by name, since reference_encrypt cannot take an empty key.
    const QByteArray key1 = key1_size ? random_bytes(random, key1_size) : cipher.default_key1;
    const QByteArray key2 = key2_size ? random_bytes(random, key2_size) : cipher.default_key2;
    // This call comes before the table change, so anything the cipher might keep from it would be
    // out of date for the second call.
    QCOMPARE(cipher.encrypt(plain, key1, key2), reference_encrypt(cipher, plain, key1, key2));
    if (change_table)
    {
        // Picks the cell used for position 0, so the change is sure to alter the first byte of the
        // outer layer. Changing an arbitrary cell might touch no position at all.
        const uchar row = static_cast<uchar>(key2.at(0));
        const uchar column = static_cast<uchar>(key1.at(0));
        cipher.table[row][column] = static_cast<char>(cipher.table[row][column] + 1);
    }
    // Worked out after the change, so both sides must use the object's table as it is now.
    const QByteArray expected = reference_encrypt(cipher, plain, key1, key2);
    QCOMPARE(cipher.encrypt(plain, key1, key2), expected);
    bool ok = false;
    // Deciphers the reference's output rather than the cipher's own, so an error made alike in
    // encrypt and decrypt cannot cancel itself out.
    QCOMPARE(cipher.decrypt(expected, key1, key2, &ok), plain);
    QVERIFY(ok);
}

void tst_bw_encrypt::output_is_base64_of_base64()
{
    bw_encrypt cipher;
    cipher.initialize();
    // Lengths 0 to 39 cover no text and all three remainders by 3, and so each kind of padding in
    // the inner layer.
    for (int n = 0; n < 40; ++n)
    {
        const QByteArray plain(n, 'x');
        const QByteArray out = cipher.encrypt(plain);
        QVERIFY(is_base64_text(out));
        // The cipher keeps the length of the inner text, so the size follows from base64 alone: 10
        // bytes give 16 characters, then 24.
        QCOMPARE(out.size(), plain.toBase64().toBase64().size());
    }
}

void tst_bw_encrypt::empty_input()
{
    bw_encrypt cipher;
    cipher.initialize();
    // Empty input is a valid case, not a failure: the result is empty and decrypt still reports
    // ok. The comparisons do not tell a null value from an empty one.
    QCOMPARE(cipher.encrypt(QByteArray()), QByteArray());
    bool ok = false;
    QCOMPARE(cipher.decrypt(QByteArray(), &ok), QByteArray());
    QVERIFY(ok);
    QCOMPARE(cipher.encrypt_text(QString()), QString());
    QCOMPARE(cipher.decrypt_text(QByteArray()), QString());
}

void tst_bw_encrypt::text_forms_data()
{
    QTest::addColumn<QString>("text");
    // Built as a QChar and joined on, so the zero character is part of the string and does not end
    // it; the text after it must survive too.
    const QChar nul(0);
    const QChar feff(0xFEFF);
    QTest::newRow("tagged text, multi-byte characters")
        << QStringLiteral("<configuration><name>Grüße 漢字</name></configuration>");
    QTest::newRow("NUL inside a record") << QString(QStringLiteral("<bwid>n1</bwid>a") + nul + QStringLiteral("b"));
    QTest::newRow("NUL before the bwid") << QString(QStringLiteral("<a>") + nul + QStringLiteral("</a><bwid>n2</bwid>"));
    // QString::fromUtf8 drops a leading byte-order mark, so decrypt_text has to keep it by other
    // means. In the next row losing it would leave an empty string.
    QTest::newRow("leading byte-order mark") << QString(feff + QStringLiteral("x"));
    QTest::newRow("only a byte-order mark") << QString(feff);
    QTest::newRow("trailing line breaks") << QStringLiteral("<a>1</a>\r\n\n");
}

void tst_bw_encrypt::text_forms()
{
    QFETCH(QString, text);
    bw_encrypt cipher;
    cipher.initialize();
    const QString enciphered = cipher.encrypt_text(text);
    // The text form must equal enciphering the UTF-8 bytes. Going through Latin-1 loses nothing,
    // as the output is base64.
    QCOMPARE(enciphered.toLatin1(), cipher.encrypt(text.toUtf8()));
    QCOMPARE(cipher.decrypt_text(enciphered.toUtf8()), text);
    bool ok = false;
    QCOMPARE(cipher.decrypt_text(enciphered.toUtf8(), &ok), text);
    QVERIFY(ok);
}

void tst_bw_encrypt::key_sizes_data()
{
    QTest::addColumn<int>("key_size");
    QTest::addColumn<bool>("used");
    // Needed as a column of its own because the two directions differ for an empty key: encrypt
    // logs the wrong size, decrypt replaces the key without a word.
    QTest::addColumn<bool>("warned_by_decrypt");

    QTest::newRow("49 bytes replaced") << 49 << false << true;
    QTest::newRow("50 bytes used") << 50 << true << false;
    QTest::newRow("1999 bytes used") << 1999 << true << false;
    QTest::newRow("2000 bytes replaced") << 2000 << false << true;
    QTest::newRow("empty key replaced, decrypt says nothing") << 0 << false << false;
}

void tst_bw_encrypt::key_sizes()
{
    QFETCH(int, key_size);
    QFETCH(bool, used);
    QFETCH(bool, warned_by_decrypt);
    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY(!cipher.not_initialized);

    const QByteArray plain = "key size check";
    const QByteArray key(key_size, '\x5a');
    const QByteArray other(80, '\x11');
    const QByteArray with_key = cipher.encrypt(plain, key, other);
    const QByteArray with_default = cipher.encrypt(plain, cipher.default_key1, other);
    // If the key was replaced, both calls ran with default_key1 and the outputs are equal; if it
    // was used, they differ.
    QCOMPARE(with_key == with_default, !used);
    const QString warning = QStringLiteral("Wrong key size: ") + QString::number(key_size);
    QCOMPARE(any_log().contains(warning), !used);

    // Removes the warning that encrypt wrote, so the next log check sees just what decrypt adds.
    QFile::remove(log_folder + QStringLiteral("latest.bwlog"));
    QCOMPARE(cipher.decrypt(with_key, key, other), plain);
    QCOMPARE(any_log().contains(warning), warned_by_decrypt);

    // The row key is tested the same way.
    QCOMPARE(cipher.encrypt(plain, other, key) == cipher.encrypt(plain, other, cipher.default_key2), !used);
}

void tst_bw_encrypt::strict_decrypt_data()
{
    // The number selects the branch in strict_decrypt, whose last else takes 3.
    QTest::addColumn<int>("damage");
    QTest::newRow("outer layer not base64") << 0;
    QTest::newRow("outer layer cut short") << 1;
    QTest::newRow("enciphered with other keys") << 2;
    QTest::newRow("plain base64, never enciphered") << 3;
}

void tst_bw_encrypt::strict_decrypt()
{
    QFETCH(int, damage);
    bw_encrypt cipher;
    cipher.initialize();
    const QByteArray plain = "<a>payload that is long enough to tell</a>";
    // For the cut-short case: 42 bytes give 56 inner and 76 outer characters. Without the last 3,
    // 73 remain and decode to 54 inner characters, which is not a multiple of 4, so the inner
    // layer cannot be exact.
    QByteArray input = cipher.encrypt(plain);
    if (damage == 0)
        input = "@@not base64@@";
    else if (damage == 1)
        input.chop(3);
    else if (damage == 2)
        input = cipher.encrypt(plain, QByteArray(60, '\x01'), QByteArray(70, '\x02'));
    else
        input = plain.toBase64().toBase64();

    // Starts as true, and is set so again before each form, to prove that every call clears it on
    // failure.
    bool ok = true;
    QCOMPARE(cipher.decrypt(input, &ok), QByteArray());
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(cipher.decrypt(input, cipher.default_key1, cipher.default_key2, &ok), QByteArray());
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(cipher.decrypt_text(input, &ok), QString());
    QVERIFY(!ok);
    // The plain forms answer as they always did: never the right text.
    QVERIFY(cipher.decrypt(input) != plain);
}

void tst_bw_encrypt::stray_padding_bits_refused_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("one padding character") << QByteArray("abcde");
    QTest::newRow("two padding characters") << QByteArray("abcd");
}

// The inner layer's last character before the padding carries bits that no
// byte uses; only the form the toolkit writes (those bits clear) deciphers.
// The cipher adds a key byte per position, so trying every byte at that
// position of the outer layer tries every inner character there.
void tst_bw_encrypt::stray_padding_bits_refused()
{
    QFETCH(QByteArray, plain);
    bw_encrypt cipher;
    cipher.initialize();
    const QByteArray inner = plain.toBase64();
    // The character just before the padding: index 6, 'U', in "YWJjZGU=" for "abcde", and index 5,
    // 'A', in "YWJjZA==" for "abcd".
    const int last = int(inner.indexOf('=')) - 1;
    QVERIFY(last > 0);
    const QByteArray layer = QByteArray::fromBase64(cipher.encrypt(plain));
    // The cipher changes bytes one for one, so index last means the same place in both layers.
    QCOMPARE(layer.size(), inner.size());
    int same_text = 0;
    // Adding a table value is one to one over 256 byte values, so this loop reaches each inner
    // character once.
    for (int value = 0; value < 256; ++value)
    {
        QByteArray changed = layer;
        changed[last] = char(value);
        bool ok = false;
        const QByteArray out = cipher.decrypt(changed.toBase64(), &ok);
        if (ok && out == plain)
            ++same_text;
    }
    // A decoder that ignored the unused bits would accept four characters for "abcde" ('U' to 'X')
    // and sixteen for "abcd" ('A' to 'P'). The one allowed match is the unchanged byte.
    QCOMPARE(same_text, 1);
}

void tst_bw_encrypt::lenient_outer_layer_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("change"); // of the enciphered text

    QTest::newRow("trailing line feed") << QByteArray("hello") << 0;
    QTest::newRow("trailing carriage return and line feed") << QByteArray("hello") << 1;
    QTest::newRow("line breaks every 76 characters") << QByteArray(500, 'r') << 2;
    QTest::newRow("spaces and tabs inside and around") << QByteArray("<a>payload</a>") << 3;
}

// A stored file may gain a line break or white space; the outer layer is read
// as the toolkit reads base64, the inner layer still tells a wrong key.
void tst_bw_encrypt::lenient_outer_layer()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, change);
    bw_encrypt cipher;
    cipher.initialize();
    const QByteArray enciphered = cipher.encrypt(plain);
    QByteArray input = enciphered;
    if (change == 0)
        input += '\n';
    else if (change == 1)
        input += "\r\n";
    else if (change == 2)
    {
        input.clear();
        // 500 bytes give 892 enciphered characters, so there are 11 full lines and one of 56, each
        // followed by a line break, the last one included.
        for (int at = 0; at < enciphered.size(); at += 76)
            input += enciphered.mid(at, 76) + "\r\n";
    }
    else
        input = " \t" + enciphered.left(5) + " " + enciphered.mid(5, 7) + "\t" + enciphered.mid(12) + "  ";

    bool ok = false;
    QCOMPARE(cipher.decrypt(input, &ok), plain);
    QVERIFY(ok);
    ok = false;
    QCOMPARE(cipher.decrypt_text(input, &ok), QString::fromLatin1(plain));
    QVERIFY(ok);
    QCOMPARE(cipher.decrypt(input), plain);
    // White space must also pass without a log line; on failure the log text is printed.
    QVERIFY2(any_log().isEmpty(), qPrintable(any_log()));
}

void tst_bw_encrypt::decoding_agrees_with_toolkit_data()
{
    QTest::addColumn<QByteArray>("damage"); // applied to a good enciphered text
    // -1 leaves the text alone, and a position past the end is brought back to the end, so 1000
    // means append.
    QTest::addColumn<int>("at");
    QTest::newRow("untouched") << QByteArray() << -1;
    QTest::newRow("line break inside") << QByteArray("\n") << 8;
    QTest::newRow("line break at the end") << QByteArray("\r\n") << 1000;
    QTest::newRow("padding inside") << QByteArray("==") << 12;
    QTest::newRow("character outside the alphabet") << QByteArray("*") << 3;
    QTest::newRow("url-safe characters") << QByteArray("-_") << 5;
    QTest::newRow("one character more") << QByteArray("Q") << 1000;
    QTest::newRow("non-ascii byte") << QByteArray("\xc3\xa9") << 2;
}

// The cipher decodes base64 itself; what it makes of any text must be what
// the toolkit's decoder makes of it.
void tst_bw_encrypt::decoding_agrees_with_toolkit()
{
    QFETCH(QByteArray, damage);
    QFETCH(int, at);
    bw_encrypt cipher;
    cipher.initialize();
    // One, two and three bytes give an inner layer with two, one and no padding characters; the
    // longer text leaves room for damage in the middle.
    for (const QByteArray& plain : {QByteArray("a"), QByteArray("ab"), QByteArray("abc"), QByteArray("<a>payload</a> 12345")})
    {
        QByteArray input = cipher.encrypt(plain);
        // The short texts encipher to 8 characters, so for them positions 8 and 12 both mean the
        // end.
        if (at >= 0)
            input.insert(qMin(at, input.size()), damage);
        // From here the expected result is built with the toolkit's decoder and the table
        // directly, without calling decrypt.
        const QByteArray b = QByteArray::fromBase64(input);
        QByteArray inner(b.size(), Qt::Uninitialized);
        for (int j = 0; j < b.size(); ++j)
        {
            // 599 and 558 are the default key lengths that initialised_state checks; they must
            // change together with the keys.
            const uchar row = static_cast<uchar>(cipher.default_key2.at(j % 599));
            const uchar column = static_cast<uchar>(cipher.default_key1.at(j % 558));
            // Undoes the addition with the same 8-bit wrap: 0x6a - 0xf0 gives 0x7a again.
            inner[j] = static_cast<char>(static_cast<uchar>(b.at(j)) - static_cast<uchar>(cipher.table.at(row).at(column)));
        }
        QCOMPARE(cipher.decrypt(input), QByteArray::fromBase64(inner));
        bool ok = false;
        const QByteArray strict = cipher.decrypt(input, &ok);
        // The outer layer as the toolkit reads it; only the inner one must be exact.
        const bool expected = QByteArray::fromBase64(inner).toBase64() == inner;
        // Damage to the outer layer is not a failure in itself: ok depends on whether the inner
        // text, decoded and encoded again, comes back unchanged.
        QCOMPARE(ok, expected);
        QCOMPARE(strict, ok ? plain : QByteArray());
    }
}

void tst_bw_encrypt::not_initialised_refuses()
{
    bw_encrypt cipher;
    QCOMPARE(cipher.encrypt("x"), QByteArray());
    // The log folder is new for this test, so the count starts at zero.
    QCOMPARE(critical_log().count(QStringLiteral("Encrypt called before initialize.")), 1);
    QCOMPARE(cipher.decrypt("eA=="), QByteArray());
    bool ok = true;
    QCOMPARE(cipher.decrypt("eA==", &ok), QByteArray());
    QVERIFY(!ok);
    QCOMPARE(cipher.encrypt_text(QStringLiteral("x")), QString());
    // One line for each refused call: encrypt, the two decrypt forms and encrypt_text. Decrypt
    // logs the same wording.
    QCOMPARE(critical_log().count(QStringLiteral("Encrypt called before initialize.")), 4);
}

void tst_bw_encrypt::malformed_table_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("line");

    const QByteArray good = table_text();
    // Splitting at line feeds turns the final one into an extra, empty line, hence 257.
    QTest::newRow("line feed after the last line")
        << make_table_file(good + '\n') << "The number of lines in the encryption table is wrong: 257";
    QTest::newRow("carriage returns before line feeds")
        << make_table_file(QByteArray(good).replace("\n", "\r\n")) << "Failed to convert a number in the encryption table: ";
    QByteArray short_line = good;
    short_line.replace("\n2 ", "\n"); // line 2 loses its first field
    QTest::newRow("line of 255 fields") << make_table_file(short_line)
                                        << "Line 2 in the encryption table is this number of characters in length: 255";
    QTest::newRow("field that is not hexadecimal")
        << make_table_file(QByteArray(good).replace(" 3 ", " xz ")) << "Failed to convert a number in the encryption table: ";
    // Text that does not uncompress ends up as an empty table text, which still splits into one
    // empty line. The empty file below gives the same count.
    QTest::newRow("not compressed") << good.toBase64() << "The number of lines in the encryption table is wrong: 1";
    QTest::newRow("empty file") << QByteArray() << "The number of lines in the encryption table is wrong: 1";
}

void tst_bw_encrypt::malformed_table()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    {
        // The inner block ends the life of the file object, so the data is flushed and closed
        // before initialize reads it.
        QFile f(program->path() + QStringLiteral("/bw_enabled.bweset"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY(cipher.not_initialized);
    // The default keys are set even when the table fails to load, so a filled key does not show
    // that the object is ready; not_initialized does.
    QCOMPARE(cipher.default_key1.size(), 558);
    QVERIFY2(critical_log().contains(line), qPrintable(critical_log()));
    QCOMPARE(cipher.encrypt("x"), QByteArray());
}

void tst_bw_encrypt::missing_table_after_first_initialize_does_not_stop()
{
    // Taken away before any initialize in this folder. The table loaded earlier from another
    // folder must not stand in for it.
    QVERIFY(QFile::remove(program->path() + QStringLiteral("/bw_enabled.bweset")));
    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY(cipher.not_initialized);
    QVERIFY(critical_log().contains(
        QStringLiteral("An essential file required for encrypted message processing is missing from this installation: ") +
        program->path()));
    QVERIFY(critical_log().contains(QStringLiteral("bwlogsep2bwlogsep")));
}

void tst_bw_encrypt::table_field_forms_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("leading zeros beyond 16 digits") << QByteArray(" 3 ") << QByteArray(" 000000000000000000003 ");
    QTest::newRow("upper-case letters") << QByteArray(" a ") << QByteArray(" A ");
    // The field has 34 digits, more than a 64-bit number holds, and ends in 03, so its low 8 bits
    // are 3, the value it replaces.
    QTest::newRow("number above 255: low 8 bits") << QByteArray(" 3 ") << QByteArray(" 1234567890abcdef0123456789abcdef03 ");
}

// Fields spelled differently give the same table.
void tst_bw_encrypt::table_field_forms()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    const QByteArray plain_text = table_text();
    QByteArray other_text = plain_text;
    other_text.replace(from, to);
    // Makes sure the pattern was found; otherwise the test would compare a table with itself.
    QVERIFY(other_text != plain_text);
    // Writes the text as a table file in a folder of its own, points the program there and returns
    // the loaded table, or an empty list if writing or loading fails.
    auto load = [&](const QString& folder, const QByteArray& text) {
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/bw_enabled.bweset"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QList<QByteArray>();
        f.write(make_table_file(text));
        f.close();
        bw_tag_record::set_program_folder(folder);
        bw_encrypt cipher;
        cipher.initialize();
        return cipher.not_initialized ? QList<QByteArray>() : cipher.table;
    };
    const QList<QByteArray> expected = load(program->path() + QStringLiteral("/plain"), plain_text);
    // Must come before the comparison: if both loads failed, two empty lists would be equal and
    // the test would pass.
    QCOMPARE(expected.size(), 256);
    QCOMPARE(load(program->path() + QStringLiteral("/other"), other_text), expected);
}

void tst_bw_encrypt::key_from_hex_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("logged");

    QTest::newRow("three bytes") << QByteArray("41 42 43") << QByteArray("ABC") << "";
    // 0x141 keeps its low 8 bits, 0x41, which is 'A'.
    QTest::newRow("low 8 bits") << QByteArray("141") << QByteArray("A") << "";
    // The length is given because the key ends in a zero byte, which would otherwise be taken as
    // the end of the literal.
    QTest::newRow("upper case") << QByteArray("fF 0") << QByteArray("\xff\x00", 2) << "";
    QTest::newRow("leading zeros beyond 16 digits") << QByteArray("00000000000000000041 42") << QByteArray("AB") << "";
    QTest::newRow("long part keeps its low 8 bits") << QByteArray("123456789abcdef0123456789a41") << QByteArray("A") << "";
    // One bad part empties the whole key: the valid 41 before it is not returned.
    QTest::newRow("not hexadecimal")
        << QByteArray("41 zz") << QByteArray() << "Failed to convert a number in the byte array sent as a key: ";
    // The space at the end makes a last part that is empty, and an empty part is not a number.
    // Empty input fails for the same reason.
    QTest::newRow("trailing space")
        << QByteArray("41 ") << QByteArray() << "Failed to convert a number in the byte array sent as a key: ";
    QTest::newRow("empty input")
        << QByteArray() << QByteArray() << "Failed to convert a number in the byte array sent as a key: ";

    QByteArray parts_1999 = "7";
    // Starts at 1 because the first "7" is already there, giving 1999 parts, the longest key
    // accepted.
    for (int i = 1; i < 1999; ++i)
        parts_1999 += " 7";
    QTest::newRow("1999 parts") << parts_1999 << QByteArray(1999, '\x07') << "";
    // The limit itself is refused: 2000 parts already give an empty key, in line with encrypt,
    // which replaces a key of 2000 bytes.
    QTest::newRow("2000 parts: empty key") << parts_1999 + " 7" << QByteArray()
                                           << "The maximum size is 2000 The array has this many parts: 2000";
    QByteArray parts_2500 = parts_1999;
    // Goes on from the 1999 parts copied above and adds 501 more.
    for (int i = 1999; i < 2500; ++i)
        parts_2500 += " 7";
    QTest::newRow("2500 parts: empty key") << parts_2500 << QByteArray()
                                           << "The maximum size is 2000 The array has this many parts: 2500";
}

void tst_bw_encrypt::key_from_hex()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, key);
    QFETCH(QString, logged);
    bw_encrypt cipher;
    // Called without initialize: reading a key needs no table.
    QCOMPARE(cipher.key_from_hex(input), key);
    if (logged.isEmpty())
        QVERIFY(any_log().isEmpty());
    else
        QVERIFY2(any_log().contains(logged), qPrintable(any_log()));
    // No part of a key ever reaches a log line.
    QVERIFY(!any_log().contains(QStringLiteral(" 7 7")));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_bw_encrypt)
#include "tst_bw_encrypt.moc"
