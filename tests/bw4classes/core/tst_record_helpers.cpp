// Record helpers: text files, folders, identifiers, hundredths, message
// splitting and form bodies.
#include "bw_tag_record.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Gives the permission bits without the file type, or -1 when the path cannot be examined. In a
// test for a single bit, -1 would count as set, so such a check needs to know that the file
// exists.
int mode_of(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}
}

// All tests call static helpers of bw_tag_record or work on records of their own. What they share
// is the temp folder and the state of the process: environment, program folder and file size
// limit. A test that changes one of these puts it back before its checks, since a failing check
// returns at once.
class tst_record_helpers : public QObject
{
    Q_OBJECT

private slots:
    void utf8_text_data();
    void utf8_text();

    void text_file_round_trip_data();
    void text_file_round_trip();
    void read_missing_file_empties_record();
    void write_replaces_whole_file();
    void write_into_missing_folder_fails();
    void write_on_full_disk_fails_and_keeps_old_file_data();
    void write_on_full_disk_fails_and_keeps_old_file();
    void files_in_data_folder_are_private();
    void make_folder_in_data_folder_is_private();

    void folder_path_data();
    void folder_path();
    void folder_path_trailing_separator_once();

    void program_folder_without_application_object();

    void unique_id();

    void hundredths_to_decimal_data();
    void hundredths_to_decimal();

    void split_messages_data();
    void split_messages();
    void split_messages_keeps_position_data();
    void split_messages_keeps_position();
    void split_messages_chunked_equals_whole_data();
    void split_messages_chunked_equals_whole();

    void rejected_input_is_logged_data();
    void rejected_input_is_logged();

    void form_body_to_tags_data();
    void form_body_to_tags();
    void form_body_field_limit_data();
    void form_body_field_limit();

private:
    // One folder serves the whole run and is deleted with the test object. The tests use different
    // file names in it, because a leftover file could otherwise change the result of a later one.
    QTemporaryDir temp;
};

namespace
{
const QChar nul(0);
// Written as a number because the character is invisible: typed into a literal it could get lost
// in an editor without anyone noticing.
const QChar feff(0xFEFF);

// The bytes of a literal, NULs included.
template <int n>
QByteArray bytes(const char (&literal)[n])
{
    // n counts the NUL the compiler adds to a literal, hence n - 1. For "a\0b" n is 4 and the
    // result has 3 bytes, whereas QByteArray("a\0b") would stop at the first NUL and hold 1.
    return QByteArray(literal, n - 1);
}
}

void tst_record_helpers::utf8_text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain text") << QByteArray("<a>1</a>") << QStringLiteral("<a>1</a>");
    // The literal is split before the "e" because a hex escape takes as many hex digits as follow.
    // Joined together, the "e" would become part of the escape. The row with the invalid byte
    // splits before its "b" for the same reason.
    QTest::newRow("multi-byte characters") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe6\xbc\xa2") << QStringLiteral("Grüße 漢");
    QTest::newRow("NUL does not end the text") << bytes("a\0b") << QString(QStringLiteral("a") + nul + QStringLiteral("b"));
    QTest::newRow("NUL first") << bytes("\0x") << QString(nul + QStringLiteral("x"));
    // utf8_text treats a byte-order mark as text wherever it stands. Dropping the mark of a file
    // is the job of read_text_file, so values cut out of a message keep theirs.
    QTest::newRow("leading byte-order mark kept") << QByteArray("\xef\xbb\xbfx") << QString(feff + QStringLiteral("x"));
    QTest::newRow("two leading byte-order marks kept")
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << QString(feff) + feff;
    QTest::newRow("byte-order mark inside kept") << QByteArray("x\xef\xbb\xbf") << QString(QStringLiteral("x") + feff);
    QTest::newRow("invalid byte replaced") << QByteArray("a\xff" "b") << QString(QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    // Two bytes remain of a three-byte character and each becomes one U+FFFD. A decoder that waits
    // for the rest would return just "a" and hide the loss.
    QTest::newRow("cut multi-byte character at the end replaced, not dropped")
        << QByteArray("a\xe6\xbc") << QString(QStringLiteral("a") + QChar(0xFFFD) + QChar(0xFFFD));
    QTest::newRow("empty") << QByteArray() << QString();
}

void tst_record_helpers::utf8_text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Both overloads must agree, the one taking a byte array and the one taking pointer and
    // length.
    QCOMPARE(bw_tag_record::utf8_text(bytes), text);
    QCOMPARE(bw_tag_record::utf8_text(bytes.constData(), bytes.size()), text);
    // A slice of a larger buffer reads only its own bytes.
    const QByteArray framed = "[" + bytes + "]";
    QCOMPARE(bw_tag_record::utf8_text(framed.constData() + 1, bytes.size()), text);
}

void tst_record_helpers::text_file_round_trip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("read_back");

    QTest::newRow("line feeds unchanged") << QByteArray("<a>1</a>\n<b>2</b>\n") << QStringLiteral("<a>1</a>\n<b>2</b>\n");
    // Only a carriage return directly before a line feed is dropped on reading. The next row has
    // one standing alone, which belongs to the value and stays.
    QTest::newRow("carriage return before line feed dropped") << QByteArray("<a>1</a>\r\n<b>2</b>\r\n")
                                                              << QStringLiteral("<a>1</a>\n<b>2</b>\n");
    QTest::newRow("lone carriage return kept") << QByteArray("<a>x\ry</a>") << QStringLiteral("<a>x\ry</a>");
    QTest::newRow("utf-8 text") << QByteArray("<t>Gr\xc3\xbc\xc3\x9f" "e</t>") << QStringLiteral("<t>Grüße</t>");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("NUL kept") << bytes("<a>x\0y</a>\n<b>2</b>")
                              << QString(QStringLiteral("<a>x") + nul + QStringLiteral("y</a>\n<b>2</b>"));
    QTest::newRow("the file's own byte-order mark dropped") << QByteArray("\xef\xbb\xbf<a>1</a>") << QStringLiteral("<a>1</a>");
    // Of two marks at the start of the file just the first is dropped, so the record begins with
    // the second.
    QTest::newRow("a second byte-order mark is text")
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbf<a>1</a>") << QString(feff + QStringLiteral("<a>1</a>"));
    QTest::newRow("byte-order mark inside a value kept")
        << QByteArray("<a>\xef\xbb\xbfx</a>") << QString(QStringLiteral("<a>") + feff + QStringLiteral("x</a>"));
}

void tst_record_helpers::text_file_round_trip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, read_back);
    const QString path = temp.filePath(QStringLiteral("round_trip.txt"));
    {
        // Written as raw bytes, without text mode and without the code under test, so the file
        // holds exactly the row's bytes. The inner block closes it, and so flushes it, before it
        // is read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The record starts with "old" so that the comparison also shows that reading replaces the
    // content and does not append to it.
    bw_tag_record record(QStringLiteral("old"));
    QVERIFY(record.read_text_file(path));
    QCOMPARE(record.data, read_back);

    // Written back, the text comes out byte for byte as UTF-8 with line feeds as they stand.
    QVERIFY(record.write_text_file(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared with read_back and not with the original bytes: what reading dropped, such as a
    // carriage return before a line feed or the file's own byte-order mark, is not restored by
    // writing.
    QCOMPARE(f.readAll(), read_back.toUtf8());
}

void tst_record_helpers::read_missing_file_empties_record()
{
    bw_tag_record record(QStringLiteral("<a>1</a>"));
    // A failed read must also clear the record. Otherwise a caller that ignores the result would
    // go on with the previous content as if it came from the file.
    QVERIFY(!record.read_text_file(temp.filePath(QStringLiteral("no_such_file.txt"))));
    QVERIFY(record.is_empty());
}

void tst_record_helpers::write_replaces_whole_file()
{
    const QString path = temp.filePath(QStringLiteral("replace.txt"));
    // The first text has 24 characters and the second 5. Overwriting without cutting the file
    // would leave "shorth longer first text".
    bw_tag_record record(QStringLiteral("a much longer first text"));
    QVERIFY(record.write_text_file(path));
    record.data = QStringLiteral("short");
    QVERIFY(record.write_text_file(path));
    bw_tag_record back;
    QVERIFY(back.read_text_file(path));
    QCOMPARE(back.data, QStringLiteral("short"));
    // Nothing is left beside the file.
    QCOMPARE(QDir(temp.path()).entryList({QStringLiteral("replace.txt*")}, QDir::Files | QDir::Hidden).size(), 1);
}

void tst_record_helpers::write_on_full_disk_fails_and_keeps_old_file_data()
{
    // Both sizes are above the limit of 1024 bytes set in the test, so both writes have to fail,
    // one when the buffer is flushed and the other while writing.
    QTest::addColumn<int>("size");
    // Small writes stay in the file's buffer until the end; large ones go straight out.
    QTest::newRow("buffered") << 6000;
    QTest::newRow("unbuffered") << 40000;
}

// The disk seems full to this process while the file size limit stands.
void tst_record_helpers::write_on_full_disk_fails_and_keeps_old_file()
{
    QFETCH(int, size);
    const QString file = temp.filePath(QStringLiteral("precious_%1.txt").arg(size));
    // The old content is written before the limit is lowered. It is what must still be there,
    // whole, after the failed write.
    QVERIFY(bw_tag_record(QStringLiteral("precious")).write_text_file(file));

    bw_tag_record big(QString(size, QLatin1Char('x')));
    bool written = true;
    {
        // Going over the file size limit raises SIGXFSZ, which by default ends the process. When
        // the signal is ignored, the write call returns an error instead, which is how a full disk
        // shows itself too.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Copied from the saved limit so that only the soft value changes. Were the hard limit
        // lowered as well, a process without special rights could not raise it again.
        rlimit limit = saved;
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        written = big.write_text_file(file);
        // Put back before any check is made, because the limit holds for every file this process
        // writes, including a test report sent to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    QVERIFY(!written);
    bw_tag_record back;
    QVERIFY(back.read_text_file(file));
    QCOMPARE(back.data, QStringLiteral("precious"));
}

void tst_record_helpers::write_into_missing_folder_fails()
{
    bw_tag_record record(QStringLiteral("x"));
    // write_text_file must fail here and must not make the folders of the path. Creating them is
    // left to make_folder, and the next line checks that not even the first one appeared.
    QVERIFY(!record.write_text_file(temp.filePath(QStringLiteral("missing/folder/file.txt"))));
    QVERIFY(!QFileInfo::exists(temp.filePath(QStringLiteral("missing"))));

    // A path through a plain file fails whoever runs the test.
    const QString file = temp.filePath(QStringLiteral("plain_file"));
    QVERIFY(bw_tag_record(QStringLiteral("y")).write_text_file(file));
    // A component of the path is a plain file, so the system refuses it even to a privileged user,
    // who could get past a mere lack of permission. The old content "y" must be unharmed.
    QVERIFY(!record.write_text_file(file + QStringLiteral("/inside.txt")));
    bw_tag_record back;
    QVERIFY(back.read_text_file(file));
    QCOMPARE(back.data, QStringLiteral("y"));
}

void tst_record_helpers::files_in_data_folder_are_private()
{
    const QString folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");
    QVERIFY(bw_tag_record::make_folder(folder));
    const QString path = folder + QStringLiteral("configuration.bwc");
    // Removed so that the first write has to create the file. This covers the mode given at
    // creation, and the second half of the test covers a file that is there already.
    QFile::remove(path);
    bw_tag_record record(QStringLiteral("secret"));
    QVERIFY(record.write_text_file(path));
    QCOMPARE(mode_of(path), 0600);

    // An existing file is made private again when it is rewritten.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QVERIFY(record.write_text_file(path));
    QCOMPARE(mode_of(path), 0600);

    // Outside the data folder the usual permissions apply.
    const QString outside = temp.filePath(QStringLiteral("public.txt"));
    QVERIFY(record.write_text_file(outside));
    // Tests the owner's read bit alone, because the rest of the mode depends on the umask of
    // whoever runs the test.
    QVERIFY(mode_of(outside) & 0400);
}

void tst_record_helpers::make_folder_in_data_folder_is_private()
{
    const QString base = bw_tag_record::folder_path(0) + QStringLiteral("made_private/");
    // Folders left by an earlier run would be found already there, and their modes would then say
    // nothing about this call.
    QDir(base).removeRecursively();
    QVERIFY(bw_tag_record::make_folder(base + QStringLiteral("one/two/")));
    // One call makes three levels, and each has to be 0700. Setting the mode of the innermost
    // folder alone would leave the outer ones open to listing by others.
    QCOMPARE(mode_of(base), 0700);
    QCOMPARE(mode_of(base + QStringLiteral("one")), 0700);
    QCOMPARE(mode_of(base + QStringLiteral("one/two")), 0700);
    QVERIFY(bw_tag_record::make_folder(base + QStringLiteral("one/two"))); // already there

    QVERIFY(bw_tag_record::make_folder(temp.filePath(QStringLiteral("plain/folder"))));
    QVERIFY(QFileInfo(temp.filePath(QStringLiteral("plain/folder"))).isDir());
    // An empty path names no folder and is reported as a failure, not as one that exists already.
    QVERIFY(!bw_tag_record::make_folder(QString()));
}

void tst_record_helpers::folder_path_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    const QString home = QDir::homePath();
    // The expected path follows the XDG rule: the variable if it is set and not empty, otherwise
    // .local/share in the home folder. The test thus works both in a normal session and in one
    // with a data folder of its own.
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    const QString data = data_home.isEmpty() ? home + QStringLiteral("/.local/share") : QString::fromLocal8Bit(data_home);
    // cleanPath drops a trailing separator and one is then added, so the expected value ends in a
    // single "/" whatever the variable looks like.
    QTest::newRow("0: generic data location") << 0 << QDir::cleanPath(data) + QLatin1Char('/');
    QTest::newRow("1: desktop") << 1 << home + QStringLiteral("/Desktop/");
    // An unknown kind yields "/", not an empty string. A caller that appends a name to it gets a
    // path at the root of the file system.
    QTest::newRow("2: unknown kind") << 2 << QStringLiteral("/");
    QTest::newRow("-1: unknown kind") << -1 << QStringLiteral("/");
}

void tst_record_helpers::folder_path()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const QString path = bw_tag_record::folder_path(kind);
    QCOMPARE(path, expected);
    QVERIFY(path.startsWith(QLatin1Char('/')));
    QVERIFY(!path.contains(QLatin1Char('\\')));
}

void tst_record_helpers::folder_path_trailing_separator_once()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString with_slashes = temp.filePath(QStringLiteral("data_home")) + QStringLiteral("//");
    // The value ends in "//" and the result must end in one "/". That the change takes effect at
    // once shows that folder_path looks at the environment when it is called and does not keep an
    // earlier answer.
    qputenv("XDG_DATA_HOME", with_slashes.toLocal8Bit());
    const QString path = bw_tag_record::folder_path(0);
    // Restored before the comparison, which may return. If the variable was not set it is now set
    // but empty, which folder_path_data counts as the same thing.
    qputenv("XDG_DATA_HOME", saved);
    QCOMPARE(path, temp.filePath(QStringLiteral("data_home")) + QLatin1Char('/'));
}

void tst_record_helpers::program_folder_without_application_object()
{
    // No QCoreApplication here: the folder of the running executable.
    QVERIFY(!QCoreApplication::instance());
    // BW_BIN_DIR comes from the build and must name the folder the test executable lies in. It is
    // compared in canonical form, with symbolic links resolved.
    QCOMPARE(bw_tag_record::program_folder(), QDir(QStringLiteral(BW_BIN_DIR)).canonicalPath());
    // A trailing "/" is removed when the folder is set, so callers can append "/logs/" and the
    // like without doubling it.
    bw_tag_record::set_program_folder(QStringLiteral("/some/folder/"));
    QCOMPARE(bw_tag_record::program_folder(), QStringLiteral("/some/folder"));
    // An empty string takes the override back instead of naming an empty path, and the folder of
    // the executable is used again.
    bw_tag_record::set_program_folder(QString());
    QCOMPARE(bw_tag_record::program_folder(), QDir(QStringLiteral(BW_BIN_DIR)).canonicalPath());
}

void tst_record_helpers::unique_id()
{
    const QString a = bw_tag_record::unique_id(QStringLiteral("in"));
    const QString b = bw_tag_record::unique_id(QStringLiteral("in"));
    // The part after the prefix is a random UUID, version 4: the third group begins with 4 and the
    // fourth with 8, 9, a or b. It is in lower case and has no braces around it.
    const QRegularExpression form(QStringLiteral("^in-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
    // "in-" has 3 characters and the UUID 36, of which 32 are digits and 4 are hyphens.
    QCOMPARE(a.size(), 3 + 36);
    QVERIFY(a != b);
    // The hyphen stays even when the prefix is empty, so such an identifier starts with "-".
    QVERIFY(bw_tag_record::unique_id(QString()).startsWith(QLatin1Char('-')));
}

void tst_record_helpers::hundredths_to_decimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("5") << "5" << "0.05";
    // The sign needs care for amounts below one: -5 divided by 100 is 0 in whole numbers, and the
    // minus would be lost. The result must be "-0.05".
    QTest::newRow("-5") << "-5" << "-0.05";
    QTest::newRow("12345") << "12345" << "123.45";
    QTest::newRow("100") << "100" << "1.00";
    QTest::newRow("0") << "0" << "0.00";
    QTest::newRow("-150") << "-150" << "-1.50";
    // Text that already holds a point is taken as a finished decimal and returned as it stands. It
    // is not divided again, so "1.5" does not become "0.015".
    QTest::newRow("text holding a point: 1.5") << "1.5" << "1.5";
    QTest::newRow("text holding a point: -1.5") << "-1.5" << "-1.5";
    // Empty text counts as zero and is shown with two decimals. The rows after it are not numbers
    // and come back unchanged, so nothing typed by a user is replaced by a zero.
    QTest::newRow("empty text") << "" << "0.00";
    QTest::newRow("letters unchanged") << "abc" << "abc";
    QTest::newRow("trailing letter unchanged") << "12a" << "12a";
    QTest::newRow("two points unchanged") << "1.2.3" << "1.2.3";
    QTest::newRow("minus inside unchanged") << "1-2" << "1-2";
    QTest::newRow("space unchanged") << " 12" << " 12";
    QTest::newRow("point alone unchanged") << "." << ".";
    QTest::newRow("minus and point unchanged") << "-." << "-.";
    QTest::newRow("minus alone unchanged") << "-" << "-";
}

void tst_record_helpers::hundredths_to_decimal()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(bw_tag_record::hundredths_to_decimal(text), expected);
    bool is_number = false;
    const qint64 number = text.toLongLong(&is_number);
    // The overload taking a number is checked with the rows whose text is exactly how that number
    // prints. " 12" is left out by this: it converts to 12, but its expected result is the
    // unchanged text and not "0.12".
    if (is_number && text == QString::number(number))
        QCOMPARE(bw_tag_record::hundredths_to_decimal(number), expected);
}

namespace
{
// The marker ends a message, and a message may hold several elements of the tag. A closing tag
// alone therefore does not complete anything.
const char* const server_marker = "<bw_ed_end>";
const char* const server_tag = "bw_msg";
}

void tst_record_helpers::split_messages_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("tag");
    const QString marker = QString::fromLatin1(server_marker);
    const QString tag = QString::fromLatin1(server_tag);

    QTest::newRow("two messages and the start of a third")
        << QByteArray("<bw_msg>one</bw_msg><bw_ed_end><bw_msg>two</bw_msg>\n<bw_ed_end><bw_msg>thr")
        << QStringList{"one", "two"} << QByteArray("<bw_msg>thr") << marker << tag;
    // The bytes end in the middle of a character. They have to stay in the buffer undecoded,
    // because decoding now would turn the half character into U+FFFD before its other half
    // arrives.
    QTest::newRow("unclosed only message stays byte for byte")
        << QByteArray("<bw_msg>a\xc3") << QStringList{} << QByteArray("<bw_msg>a\xc3") << marker << tag;
    QTest::newRow("complete element waits for its end marker")
        << QByteArray("<bw_msg>done</bw_msg>") << QStringList{} << QByteArray("<bw_msg>done</bw_msg>") << marker << tag;
    QTest::newRow("several elements in one message")
        << QByteArray("<bw_msg>a</bw_msg><bw_msg>b</bw_msg><bw_ed_end>") << QStringList{"a", "b"} << QByteArray() << marker << tag;
    QTest::newRow("text between element and marker not kept")
        << QByteArray("<bw_msg>a</bw_msg>\r\n<bw_ed_end>") << QStringList{"a"} << QByteArray() << marker << tag;
    // An empty element adds no empty string to the list, and it does not stop the splitting: "b"
    // and "c" behind it are still delivered.
    QTest::newRow("empty element skipped, stream goes on")
        << QByteArray("<bw_msg></bw_msg><bw_msg>b</bw_msg><bw_ed_end><bw_msg>c</bw_msg><bw_ed_end>")
        << QStringList{"b", "c"} << QByteArray() << marker << tag;
    // The element is not closed before the marker. The whole piece up to the marker is dropped,
    // and the next piece is read from its own start, so one bad message does not spoil those after
    // it.
    QTest::newRow("piece that does not parse is dropped")
        << QByteArray("<bw_msg>broken<bw_ed_end><bw_msg>ok</bw_msg><bw_ed_end>") << QStringList{"ok"} << QByteArray() << marker << tag;
    QTest::newRow("piece without any element is dropped")
        << QByteArray("garbage<bw_ed_end><bw_msg>ok</bw_msg><bw_ed_end>") << QStringList{"ok"} << QByteArray() << marker << tag;
    QTest::newRow("empty pieces between markers")
        << QByteArray("<bw_ed_end><bw_ed_end><bw_msg>x</bw_msg><bw_ed_end>") << QStringList{"x"} << QByteArray() << marker << tag;
    QTest::newRow("utf-8 values decoded")
        << QByteArray("<bw_msg>Gr\xc3\xbc\xc3\x9f" "e</bw_msg><bw_ed_end>") << QStringList{QStringLiteral("Grüße")}
        << QByteArray() << marker << tag;
    QTest::newRow("other tags ignored")
        << QByteArray("<x>1</x><bw_msg>a</bw_msg><bw_ed_end>") << QStringList{"a"} << QByteArray() << marker << tag;
    QTest::newRow("empty buffer") << QByteArray() << QStringList{} << QByteArray() << marker << tag;
    QTest::newRow("leading byte-order mark in a value kept")
        << QByteArray("<m>\xef\xbb\xbfx</m><e>") << QStringList{QString(feff + QStringLiteral("x"))} << QByteArray()
        << QStringLiteral("<e>") << QStringLiteral("m");
    // The second value is a single NUL. It has length 1, so it is delivered and not skipped like
    // an empty element.
    QTest::newRow("NUL in a value kept")
        << bytes("<bw_msg>a\0b</bw_msg><bw_msg>\0</bw_msg><bw_ed_end>")
        << QStringList{QString(QStringLiteral("a") + nul + QStringLiteral("b")), QString(nul)} << QByteArray() << marker << tag;
    QTest::newRow("line breaks after the last marker wait in the buffer")
        << QByteArray("<bw_msg>a</bw_msg><bw_ed_end>\r\n\n") << QStringList{"a"} << QByteArray("\r\n\n") << marker << tag;
}

void tst_record_helpers::split_messages()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, left);
    QFETCH(QString, marker);
    QFETCH(QString, tag);
    // split_messages removes what it has consumed from the buffer it is given, so the second
    // overload needs a copy taken beforehand.
    QByteArray kept = buffer;
    QCOMPARE(bw_tag_record::split_messages(buffer, marker, tag), messages);
    QCOMPARE(buffer, left);
    // Fed with the position kept, from nothing searched yet: the same.
    qint64 searched = 0;
    QCOMPARE(bw_tag_record::split_messages(kept, marker, tag, searched), messages);
    QCOMPARE(kept, left);
    // What is left holds no whole marker, so all of it counts as searched and the next call can
    // start from there.
    QCOMPARE(searched, qint64(left.size()));
}

void tst_record_helpers::split_messages_keeps_position_data()
{
    QTest::addColumn<QByteArray>("buffer");
    // The number of bytes at the front of the buffer that an earlier call has already looked
    // through. It spares a long message that arrives in many chunks from being searched from its
    // beginning each time.
    QTest::addColumn<qint64>("searched");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<qint64>("searched_after");

    // 29 bytes: 18 for the element and 11 for the marker, which begins at offset 18. The positions
    // in the rows below are counted from this.
    const QByteArray one = "<bw_msg>a</bw_msg><bw_ed_end>";
    QTest::newRow("no marker: all of it searched") << QByteArray("<bw_msg>abc") << qint64(0) << QStringList{}
                                                   << QByteArray("<bw_msg>abc") << qint64(11);
    QTest::newRow("marker straddling the end of the last search found")
        << one << qint64(one.size() - 3) << QStringList{"a"} << QByteArray() << qint64(0);
    // The tightest case. The last search ended at 28, one byte short of the whole marker. The new
    // search must step back by the marker's length less one, 28 - 10 = 18, which is exactly where
    // the marker begins.
    QTest::newRow("marker ending just after the last search found")
        << one << qint64(one.size() - 1) << QStringList{"a"} << QByteArray() << qint64(0);
    // The position claims that all 38 bytes were searched, although a marker lies at offset 18. It
    // must not be found and the buffer must stay as it is, which shows that the position is really
    // used.
    QTest::newRow("bytes searched before are not searched again")
        << one + "<bw_msg>b" << qint64(one.size() + 9) << QStringList{} << one + "<bw_msg>b" << qint64(one.size() + 9);
    // 1000 is more than the 29 bytes present, so the position cannot belong to this buffer.
    // Searching then starts at 0 and finds the message, as it does for the negative position in
    // the next row.
    QTest::newRow("position beyond the buffer starts again")
        << one << qint64(1000) << QStringList{"a"} << QByteArray() << qint64(0);
    QTest::newRow("negative position starts again") << one << qint64(-4) << QStringList{"a"} << QByteArray() << qint64(0);
    // After the first message is cut off, the position is counted in the shortened buffer: 9, the
    // length of the rest, and not 38.
    QTest::newRow("the rest after the last marker counts as searched")
        << one + "<bw_msg>b" << qint64(0) << QStringList{"a"} << QByteArray("<bw_msg>b") << qint64(9);
}

void tst_record_helpers::split_messages_keeps_position()
{
    QFETCH(QByteArray, buffer);
    QFETCH(qint64, searched);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, left);
    QFETCH(qint64, searched_after);
    // The position goes in and comes out through the same argument, so its new value is compared
    // after the call together with the buffer.
    QCOMPARE(bw_tag_record::split_messages(buffer, QString::fromLatin1(server_marker), QString::fromLatin1(server_tag), searched),
             messages);
    QCOMPARE(buffer, left);
    QCOMPARE(searched, searched_after);
}

void tst_record_helpers::split_messages_chunked_equals_whole_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("largest_chunk");
    QTest::addColumn<bool>("keep_position");
    for (quint32 seed = 1; seed <= 6; ++seed)
    {
        // Chunks of up to 3 bytes cut through the marker, the tags and the multi-byte characters,
        // while chunks of up to 97 bytes can hold a whole message. Each is run with and without a
        // kept position.
        QTest::addRow("seed %u, chunks up to 3 bytes", seed) << seed << 3 << false;
        QTest::addRow("seed %u, chunks up to 97 bytes", seed) << seed << 97 << false;
        QTest::addRow("seed %u, chunks up to 3 bytes, position kept", seed) << seed << 3 << true;
        QTest::addRow("seed %u, chunks up to 97 bytes, position kept", seed) << seed << 97 << true;
    }
}

void tst_record_helpers::split_messages_chunked_equals_whole()
{
    QFETCH(quint32, seed);
    QFETCH(int, largest_chunk);
    QFETCH(bool, keep_position);
    // A fixed seed gives the same stream and the same cuts on each run, so a failing row can be
    // repeated.
    QRandomGenerator random(seed);

    // A stream of the local link's messages with multi-byte characters, a few
    // elements per message and a line feed now and then before the marker.
    const QString marker = QStringLiteral("<bwend>");
    const QString tag = QStringLiteral("bw_message");
    // The words hold things that could upset a splitter: another tag, line breaks, a byte-order
    // mark, a NUL and a percent sequence. None of them contains the marker or the tag bw_message,
    // since a value with those could not come back unchanged.
    const QStringList words = {QStringLiteral("plain"), QStringLiteral("Grüße"), QStringLiteral("漢字"),
                               QStringLiteral("<inner>x</inner>"), QStringLiteral("a\nb"), QStringLiteral("€"),
                               QString(feff), QString(nul), QStringLiteral("%00\r\n")};
    QByteArray stream;
    QStringList expected;
    for (int m = 0; m < 60; ++m)
    {
        const int elements = 1 + static_cast<int>(random.bounded(3));
        for (int e = 0; e < elements; ++e)
        {
            // The number and colon keep the value from being empty. An empty element is skipped by
            // split_messages and would be missing from the result while standing in the expected
            // list.
            QString value = QString::number(m) + QLatin1Char(':');
            // Counts down to 0 inclusive, so a start of 0 to 3 adds one to four words.
            for (int w = static_cast<int>(random.bounded(4)); w >= 0; --w)
                value += words.at(static_cast<int>(random.bounded(words.size())));
            stream += "<bw_message>" + value.toUtf8() + "</bw_message>";
            expected << value;
        }
        if (random.bounded(2))
            stream += '\n';
        stream += marker.toUtf8();
    }
    // The stream ends in an open element and in the middle of a character. Both ways of splitting
    // must leave precisely these bytes in the buffer.
    const QByteArray tail = "<bw_message>unfinished \xe6\xbc";
    stream += tail;

    // A copy, because splitting empties it and the stream is needed again for the chunks.
    QByteArray whole = stream;
    const QStringList at_once = bw_tag_record::split_messages(whole, marker, tag);
    QCOMPARE(at_once, expected);
    QCOMPARE(whole, tail);

    QByteArray buffer;
    QStringList in_chunks;
    // Kept across all calls of the loop, since it describes the part of the buffer left over from
    // the call before. Resetting it would still give the right messages but would search that part
    // again.
    qint64 searched = 0;
    for (int at = 0; at < stream.size();)
    {
        // From 1 to largest_chunk bytes. The last chunk may ask for more than is left: mid then
        // returns what there is, and the loop ends because at has passed the end.
        const int size = 1 + static_cast<int>(random.bounded(largest_chunk));
        buffer += stream.mid(at, size);
        at += size;
        in_chunks += keep_position ? bw_tag_record::split_messages(buffer, marker, tag, searched)
                                   : bw_tag_record::split_messages(buffer, marker, tag);
    }
    QCOMPARE(in_chunks, at_once);
    QCOMPARE(buffer, tail);
}

void tst_record_helpers::rejected_input_is_logged_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("line");
    // The length is that of the piece without its marker: "<bw_msg>" is 8 bytes and "broken" 6,
    // together 14. The expected text starts with the separators around the level, so it also
    // checks that the level is 1, a warning.
    QTest::newRow("message piece that does not parse")
        << 0 << "bwlogsep1bwlogsepA received message could not be read and was dropped. Its length in bytes: 14";
    QTest::newRow("hundredths that are not a number")
        << 1 << "bwlogsep1bwlogsepA number of hundredths to show as a decimal is not a number: 12a";
    QTest::newRow("a point without digits")
        << 2 << "bwlogsep1bwlogsepA number of hundredths to show as a decimal is not a number: -.";
}

void tst_record_helpers::rejected_input_is_logged()
{
    QFETCH(int, operation);
    QFETCH(QString, line);
    QTemporaryDir program;
    // The helpers log to a dated category, and such a record is not written when this folder is
    // missing.
    QVERIFY(QDir().mkpath(program.path() + QStringLiteral("/default_path/logs")));
    bw_tag_record::set_program_folder(program.path());
    if (operation == 0)
    {
        // The return value is not needed here. What counts is the record that the call leaves in
        // the log.
        QByteArray buffer("<bw_msg>broken<bw_ed_end>");
        bw_tag_record::split_messages(buffer, QString::fromLatin1(server_marker), QString::fromLatin1(server_tag));
    }
    else
    {
        bw_tag_record::hundredths_to_decimal(operation == 1 ? QStringLiteral("12a") : QStringLiteral("-."));
    }
    // The override is taken back before the checks, so a failing one cannot leave later tests with
    // a program folder that no longer exists.
    bw_tag_record::set_program_folder(QString());
    bw_tag_record log;
    QVERIFY(log.read_text_file(program.path() + QStringLiteral("/default_path/logs/shared_classes_") +
                               QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bwlog")));
    QVERIFY2(log.data.contains(line), qPrintable(log.data));
}

void tst_record_helpers::form_body_to_tags_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("tags");

    // The blank line at its end separates the headers from the body, so every row that uses this
    // head tests the body alone.
    const QString url_head = QStringLiteral("POST /answer HTTP/1.1\r\nHost: 127.0.0.1:5858\r\n"
                                            "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
    // A "+" in the body stands for a space, and a real plus arrives as %2B. The plus signs have to
    // be replaced before the percent sequences are decoded, or the decoded plus would become a
    // space as well.
    QTest::newRow("url-encoded fields") << url_head + "cmd=x&bwdata=a%2Bb+c" << "<cmd>x</cmd><bwdata>a+b c</bwdata>";
    QTest::newRow("url-encoded utf-8") << url_head + "t=Gr%C3%BC%C3%9Fe" << QStringLiteral("<t>Grüße</t>");
    // Only complete sequences of two hex digits are decoded. "%zz" and the cut "%4" stay as text,
    // so nothing the sender wrote is lost.
    QTest::newRow("bad percent sequences kept") << url_head + "a=50%25&b=%zz&c=%4" << "<a>50%</a><b>%zz</b><c>%4</c>";
    QTest::newRow("percent with one good digit kept")
        << url_head + "a=%4z&b=%z4&c=%41" << "<a>%4z</a><b>%z4</b><c>A</c>";
    QTest::newRow("request without blank line is the body") << "a=1&b=2" << "<a>1</a><b>2</b>";
    QTest::newRow("empty value") << url_head + "a=&b=2" << "<a></a><b>2</b>";
    // A name reaches up to the next "=", so the second field is called "flag&b". The "&" is not
    // allowed in a name and the field is dropped, together with the value 2.
    QTest::newRow("field without = swallows the next name") << url_head + "a=1&flag&b=2" << "<a>1</a>";
    QTest::newRow("no = after the last &") << url_head + "a=1&flag" << "<a>1</a>";
    // A name becomes a tag, so it may hold only characters that cannot break one. The plus sign,
    // the percent sign, the point and the empty name are refused here, while "ok_1" passes.
    QTest::newRow("names outside the allowed set dropped")
        << url_head + "bad+name=1&ok_1=2&%3Cx%3E=3&=4&a.b=5" << "<ok_1>2</ok_1>";
    QTest::newRow("64-character name kept, 65 dropped")
        << url_head + QString(64, QLatin1Char('n')) + "=1&" + QString(65, QLatin1Char('m')) + "=2"
        << "<" + QString(64, QLatin1Char('n')) + ">1</" + QString(64, QLatin1Char('n')) + ">";
    // Decoded, the value is "x</a><b>y". Put between <a> and </a> it would end early and bring in
    // a tag b that was never sent as a field. The field is dropped whole, while a value with other
    // tags, as in the next row, is kept.
    QTest::newRow("value holding its own closing tag dropped")
        << url_head + "a=x%3C%2Fa%3E%3Cb%3Ey&c=2" << "<c>2</c>";
    QTest::newRow("value holding other tags kept") << url_head + "a=%3Cb%3E1%3C%2Fb%3E" << "<a><b>1</b></a>";
    QTest::newRow("%00 inside a value kept")
        << url_head + "a=x%00y&b=2" << QString(QStringLiteral("<a>x") + nul + QStringLiteral("y</a><b>2</b>"));
    // The mark comes once percent-encoded and once as a character in the request, and both ways
    // must keep it.
    QTest::newRow("leading byte-order mark of a value kept")
        << url_head + "a=%EF%BB%BFx&b=" + feff + "y"
        << QString(QStringLiteral("<a>") + feff + QStringLiteral("x</a><b>") + feff + QStringLiteral("y</b>"));
    // "a%5Fb" would decode to the allowed name "a_b", but names are not decoded and "%" is not
    // allowed in them, so the field is dropped and only the plain "a_b" counts.
    QTest::newRow("names taken as they stand, not percent-decoded")
        << url_head + "a%5Fb=1&%41=2&a_b=3&A=4" << "<a_b>3</a_b><A>4</A>";
    // The word "boundary=" in the body must not switch to multipart reading. That choice depends
    // on the headers.
    QTest::newRow("boundary in the body only: still url-encoded")
        << url_head + "a=boundary=x&b=2" << "<a>boundary=x</a><b>2</b>";

    // The header names the boundary with four hyphens, and the lines in the body have two more in
    // front, as multipart requires. The last line has another two at its end.
    const QString multipart_head = QStringLiteral("POST /answer HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                  "Content-Type: multipart/form-data; boundary=----XyZ\r\n\r\n");
    const QString part1 = QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"cmd\"\r\n\r\nsave\r\n");
    // Multipart values are not decoded: the plus, the "%41" and the inner line break stay. Only
    // the line break just before the next boundary line belongs to the format and is removed.
    const QString part2 =
        QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"answer\"\r\n\r\na+b %41\r\nline 2\r\n");
    const QString end = QStringLiteral("------XyZ--\r\n");
    QTest::newRow("multipart fields, values as they stand")
        << multipart_head + part1 + part2 + end << "<cmd>save</cmd><answer>a+b %41\r\nline 2</answer>";
    // "filename=" contains "name=" too, so the search must not stop at the wrong one: the field is
    // "f" and not "a.txt". The part's own Content-Type header is not part of the value.
    QTest::newRow("multipart file field named by name=")
        << multipart_head +
               QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                              "Content-Type: text/plain\r\n\r\nfile text\r\n") +
               end
        << "<f>file text</f>";
    QTest::newRow("multipart part without blank line has empty value")
        << multipart_head + QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"e\"\r\n") + end
        << "<e></e>";
    // The same rule as for url-encoded bodies: the value "1</a><b>2" would close its tag early, so
    // the field is dropped and the part after it is still read.
    QTest::newRow("multipart value holding its own closing tag dropped")
        << multipart_head +
               QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1</a><b>2\r\n") + part1 +
               end
        << "<cmd>save</cmd>";
    QTest::newRow("multipart bad name dropped")
        << multipart_head +
               QStringLiteral("------XyZ\r\nContent-Disposition: form-data; name=\"a b\"\r\n\r\n1\r\n") + part1 + end
        << "<cmd>save</cmd>";
    // The boundary counts only in the Content-Type header. Taken from X-Note, it would make this
    // body look like multipart and the field a would be lost.
    QTest::newRow("boundary in another header is not used")
        << QStringLiteral("POST / HTTP/1.1\r\nX-Note: boundary=zz\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n\r\na=1") << "<a>1</a>";
}

void tst_record_helpers::form_body_to_tags()
{
    QFETCH(QString, request);
    QFETCH(QString, tags);
    QCOMPARE(bw_tag_record::form_body_to_tags(request), tags);
}

void tst_record_helpers::form_body_field_limit_data()
{
    QTest::addColumn<bool>("multipart");
    QTest::addRow("url-encoded") << false;
    QTest::addRow("multipart") << true;
}

void tst_record_helpers::form_body_field_limit()
{
    QFETCH(bool, multipart);
    QString request;
    if (multipart)
    {
        request = QStringLiteral("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=--b\r\n\r\n");
        // Sends 201 fields, f0 to f200, which is one more than the limit.
        for (int i = 0; i < 201; ++i)
            request += QStringLiteral("--b\r\nContent-Disposition: form-data; name=\"f%1\"\r\n\r\n%1\r\n").arg(i);
        request += QStringLiteral("--b--\r\n");
    }
    else
    {
        // This request has no Content-Type header, so it also shows that a body is read as
        // url-encoded unless the headers say multipart.
        request = QStringLiteral("POST / HTTP/1.1\r\n\r\n");
        for (int i = 0; i < 201; ++i)
            request += QStringLiteral("%1f%2=%2").arg(i ? QStringLiteral("&") : QString()).arg(i);
    }
    const bw_tag_record result(bw_tag_record::form_body_to_tags(request));
    // Each field closes with a tag beginning "</f", so this counts the fields kept. They are the
    // first 200: f199 is still there, and f200 reads as an empty string because its tag is
    // missing.
    QCOMPARE(result.data.count(QStringLiteral("</f")), 200);
    QCOMPARE(result.get_tag(QStringLiteral("f199")), QStringLiteral("199"));
    QCOMPARE(result.get_tag(QStringLiteral("f200")), QString());
}

// This main makes no QCoreApplication, which program_folder_without_application_object depends on.
// With one of the other Qt Test mains its first check would fail.
QTEST_APPLESS_MAIN(tst_record_helpers)
#include "tst_record_helpers.moc"
