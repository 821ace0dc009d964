/*
 * Tests bw_table, which keeps records as lines in numbered block files, with an index file from id
 * to row and a file of free rows beside them. A test typically makes a folder, writes through a
 * table or plants bytes there, opens the table again and compares its answers, the raw files and
 * the problems found by table_checks::inspect. Tables live in inner scopes where the files must be
 * closed before they are examined or opened again. initTestCase has to come first, because the
 * byte-for-byte index comparisons depend on the hash seed it sets.
 */
#include "bw_encrypt.h"
#include "bw_table.h"
#include "bw_tag_record.h"
#include "table_checks.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{
// Stands between the lines of a block file, with none after the last line, so a block of n lines
// holds n - 1 separators. A test that counts 3 of them has found four lines.
const QByteArray separator("bwv66qk\n\n");

// A missing file and an empty one both give an empty array, so tests that care whether a file is
// there ask QFileInfo::exists as well.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A failing QVERIFY returns from this helper, not from the calling test. The QFile closes on
// return, so a table opened next sees the whole content.
void put_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives "<bwid>a</bwid><v>1</v>" for a and 1. Nothing is escaped, so a test can pass a value that
// holds separator parts or markers as they are.
QString record(const QString& id, const QString& value)
{
    return QStringLiteral("<bwid>") + id + QStringLiteral("</bwid><v>") + value + QStringLiteral("</v>");
}

// Builds an index file by hand in the layout Qt uses for a streamed hash: a 32-bit count, then for
// each entry the key and a 64-bit row. A single entry r1 takes 4 + 4 + 4 + 8 = 20 bytes, as the
// key is a 32-bit byte length and two UTF-16 units. Unlike a hash, the list may hold the same id
// twice. A negative count means the true number of entries.
QByteArray index_bytes(const QList<QPair<QString, qint64>>& entries, qint64 count = -1)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << quint32(count < 0 ? entries.size() : count);
    for (const auto& entry : entries)
        stream << entry.first << entry.second;
    return bytes;
}

// Builds a free-rows file: a 32-bit count and then 64-bit rows, so {3, 6} takes 20 bytes. Passing
// a count other than the default writes a count that disagrees with the rows that follow.
QByteArray free_bytes(const QList<qint64>& rows, qint64 count = -1)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << quint32(count < 0 ? rows.size() : count);
    for (const qint64 row : rows)
        stream << row;
    return bytes;
}

// The copy must sit in a folder called fixture too, because a table names its files after its
// folder: fixture0.bwdb, fixturedbhash and so on. Working on a copy keeps the shared test data
// unchanged.
QString copy_fixture(const QTemporaryDir& dir)
{
    const QString folder = dir.path() + QStringLiteral("/fixture");
    QDir().mkpath(folder);
    const QDir source(QStringLiteral(BW_TEST_DATA "/fixture"));
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), folder + QLatin1Char('/') + name);
    return folder;
}

// Log lines of the tables go under a program folder of the test's own while
// this stands.
class log_capture
{
public:
    log_capture()
    {
        // The logs folder and the copied file are in place before the program folder is switched,
        // so they are there for the first line a table logs.
        QDir().mkpath(dir.path() + "/default_path/logs");
        QFile::copy(QCoreApplication::applicationDirPath() + "/bw_enabled.bweset", dir.path() + "/bw_enabled.bweset");
        bw_tag_record::set_program_folder(dir.path());
    }
    // The destructor body runs before the member dir is destroyed, so the program folder no longer
    // points there when the temporary folder is removed.
    ~log_capture() { bw_tag_record::set_program_folder(QString()); }
    QString folder() const { return dir.path(); }
    // Reads the log file named after today's date, such as one ending in 20300131.bwlog, and gives
    // an empty array when no such file was written.
    QByteArray text() const
    {
        return file_bytes(dir.path() + "/default_path/logs/shared_classes_"
                          + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".bwlog");
    }

private:
    QTemporaryDir dir;
};

#ifdef Q_OS_LINUX
// Files of this process cannot grow past the limit while it stands: the disk
// seems full for anything larger.
class file_size_limit
{
public:
    // Writing past the limit raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with an error instead, which is what the table has to handle. The
    // signal stays ignored after the limit is lifted.
    explicit file_size_limit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // Lowers the soft limit alone. The hard limit stays as it was, so the destructor may raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    rlimit saved{};
};
#endif
}

// Qt Test runs the private slots in the order they are declared, so a new test has to be listed
// here. A slot ending in _data supplies rows for the slot of the same name, which then runs once
// per row and takes its columns with QFETCH.
class tst_bw_table : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fixture_reads_back();
    void fixture_is_written_again_identically();
    void writes_produce_the_fixture();

    void index_file_is_the_hash_as_qt_streams_it();
    void new_folder_gives_empty_files();
    void rows_fill_blocks_in_order();
    void record_without_bwid_gets_one();
    void removal_frees_the_row_once();
    void removal_with_another_id_keeps_that_record();
    void rows_out_of_range_read_empty();
    void folder_accessor_ends_with_slash();

    void decode_field_reads_by_content_data();
    void decode_field_reads_by_content();
    void encode_field_by_encoding_data();
    void encode_field_by_encoding();

    void missing_block_ends_the_count();
    void blocks_past_a_gap_join_indexed();
    void empty_block_file_is_one_free_row();
    void rebuild_after_index_removed();
    void rebuild_repairs_blocks();
    void line_without_bwid_is_logged_without_its_text();
    void records_survive_whole_data();
    void records_survive_whole();

    void damaged_files_lead_to_rebuild_data();
    void damaged_files_lead_to_rebuild();
    void damaged_block_under_intact_index_data();
    void damaged_block_under_intact_index();
    void unusable_free_row_is_dropped();
    void unreadable_block_is_not_overwritten();

    void closed_table_refuses_writes();
    void batch_writes_index_once();
    void batch_of_updates_keeps_index();
    void batch_misuse_is_refused();
    void close_ends_open_batch();
    void replace_block_file_forces_rebuild();
    void block_files_but_those_kept_go_data();
    void block_files_but_those_kept_go();
#ifdef Q_OS_UNIX
    void files_are_the_users_only_data();
    void files_are_the_users_only();
#endif

#ifdef Q_OS_LINUX
    void failed_block_write_keeps_old_file();
    void failed_index_write_keeps_record_findable();
    void failed_batch_reads_table_again();
#endif

private:
    // Ten records r0..r9 over three blocks of four lines, r3 and r6 removed.
    QString make_sample(const QTemporaryDir& dir);
    QStringList sample_ids() const;
};

void tst_bw_table::initTestCase()
{
    // The index file lists a hash in Qt's iteration order; a fixed seed makes
    // that order, and so the bytes, the same on every run.
    qSetGlobalQHashSeed(0);
    // Tests write enciphered tables and also forge enciphered lines with a bw_encrypt of their
    // own. When this check fails, Qt Test runs none of the other tests, rather than reporting the
    // same cause many times over.
    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY2(!cipher.not_initialized, "the cipher table file must be beside the test");
}

void tst_bw_table::fixture_reads_back()
{
    QTemporaryDir dir;
    const QString folder = copy_fixture(dir);
    // The fixture holds three rows per block, so its four rows lie in two blocks: a1 at row 0, a
    // free row 1, b2 at row 2, and c3 at row 3, the first line of block 1. The line of b2 is
    // base64, and the table is opened as plain on purpose, since reading goes by what a line
    // holds.
    bw_table table(nullptr, folder, 3, QStringLiteral("fx"), encryption_plain, false);
    QCOMPARE(table.row_count, qint64(4));
    QCOMPARE(table.get_record(QStringLiteral("a1")), QStringLiteral("<bwid>a1</bwid><name>Ann</name>"));
    QCOMPARE(table.get_record(QStringLiteral("b2")), QStringLiteral("<bwid>b2</bwid><name>Bob</name>"));
    QCOMPARE(table.get_record(QStringLiteral("c3")), QString::fromUtf8("<bwid>c3</bwid><name>Zoë ✓</name>"));
    QCOMPARE(table.get_record_at(1), QString());
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(view.records.size(), 3);
    // A valid index is trusted, not rebuilt: the files are untouched.
    QCOMPARE(file_bytes(folder + "/fixturedbhash"), file_bytes(BW_TEST_DATA "/fixture/fixturedbhash"));
}

void tst_bw_table::fixture_is_written_again_identically()
{
    QTemporaryDir dir;
    const QString folder = copy_fixture(dir);
    {
        bw_table table(nullptr, folder, 3, QStringLiteral("fx"), encryption_plain, true);
        // Each block is read and written back with no record changed. The base64 line of b2 must
        // come out as it went in although this table is set to plain, so an untouched line is not
        // encoded anew.
        QVERIFY(table.read_file(0));
        QVERIFY(table.write_block());
        QVERIFY(table.read_file(1));
        QVERIFY(table.write_block());
        // The index bytes match only because the hash seed is fixed, which makes the entries come
        // out in the same order as in the stored fixture.
        QVERIFY(table.save_hash());
    }
    for (const QString name : {"fixture0.bwdb", "fixture1.bwdb", "fixturedbhash", "fixturedbunused"})
        QVERIFY2(file_bytes(folder + '/' + name) == file_bytes(BW_TEST_DATA "/fixture/" + name), qPrintable(name));
}

void tst_bw_table::writes_produce_the_fixture()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/fixture");
    {
        // Three tables in turn write into one folder, each closed before the next opens. Rows are
        // given out in order: a1 gets 0, x9 gets 1, b2 gets 2 in base64, and c3 gets 3 in the
        // second block.
        bw_table plain(nullptr, folder, 3, QStringLiteral("fx"), encryption_plain, false);
        QCOMPARE(plain.write_record(QStringLiteral("<bwid>a1</bwid><name>Ann</name>")), QStringLiteral("a1"));
        QCOMPARE(plain.write_record(QStringLiteral("<bwid>x9</bwid><name>Gone</name>")), QStringLiteral("x9"));
    }
    {
        bw_table base64(nullptr, folder, 3, QStringLiteral("fx"), encryption_base64, false);
        QCOMPARE(base64.write_record(QStringLiteral("<bwid>b2</bwid><name>Bob</name>")), QStringLiteral("b2"));
    }
    {
        bw_table plain(nullptr, folder, 3, QStringLiteral("fx"), encryption_plain, false);
        QCOMPARE(plain.write_record(QString::fromUtf8("<bwid>c3</bwid><name>Zoë ✓</name>")), QStringLiteral("c3"));
        // Removing x9 last leaves row 1 as an empty line and puts it in the free-rows file.
        // Removed earlier, its row would have been taken by the next new record and the files
        // would differ from the fixture.
        QVERIFY(plain.remove_record(QStringLiteral("x9")));
    }
    for (const QString name : {"fixture0.bwdb", "fixture1.bwdb", "fixturedbhash", "fixturedbunused"})
        QVERIFY2(file_bytes(folder + '/' + name) == file_bytes(BW_TEST_DATA "/fixture/" + name), qPrintable(name));
    // Two blocks, the index and the free rows: a temporary or backup file left behind by the
    // writes would make this count larger.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
}

void tst_bw_table::index_file_is_the_hash_as_qt_streams_it()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/accounts");
    QHash<QString, qint64> expected;
    {
        bw_table table(nullptr, folder, 1000, QStringLiteral("ac"), encryption_plain, false);
        // The batch saves the index once at its end instead of after each of the 3000 writes.
        QVERIFY(table.begin_batch());
        for (int i = 0; i < 3000; ++i)
        {
            // The ids come out scattered but never repeat, because 10007 is prime and i stays
            // below it: i = 1 gives ac-7919 and i = 2 gives 15838 - 10007, so ac-5831. A repeat
            // would replace a record and make the row differ from i.
            const QString id = QStringLiteral("ac-%1").arg(i * 7919 % 10007);
            QCOMPARE(table.write_record(record(id, QString())), id);
            expected.insert(id, i);
        }
        QVERIFY(table.end_batch());
    }
    QByteArray streamed;
    // The same pairs, inserted in the same order, are streamed by Qt itself. Stream format Qt_5_2
    // and the fixed seed are both needed for the bytes to agree with the file.
    QDataStream stream(&streamed, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << expected;
    QVERIFY(file_bytes(folder + "/accountsdbhash") == streamed);
}

void tst_bw_table::new_folder_gives_empty_files()
{
    QTemporaryDir dir;
    // The parent folder deep does not exist either, so the table has to create the whole path.
    const QString folder = dir.path() + QStringLiteral("/deep/users");
    bw_table table(nullptr, folder, 100, QStringLiteral("u"), encryption_enciphered, true);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(table.row_count, qint64(0));
    // Four zero bytes are a 32-bit count of 0 with nothing after it. Both files exist from the
    // start, while the first block file waits for a record.
    QCOMPARE(file_bytes(folder + "/usersdbhash"), QByteArray(4, '\0'));
    QCOMPARE(file_bytes(folder + "/usersdbunused"), QByteArray(4, '\0'));
    QVERIFY(!QFileInfo::exists(folder + "/users0.bwdb"));
}

void tst_bw_table::rows_fill_blocks_in_order()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    bw_table table(nullptr, folder, 2, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(table.write_record(record("a", "1")), QStringLiteral("a"));
    QCOMPARE(file_bytes(folder + "/t0.bwdb"), record("a", "1").toUtf8());
    QCOMPARE(table.write_record(record("b", "2")), QStringLiteral("b"));
    QCOMPARE(table.write_record(record("c", "3")), QStringLiteral("c"));
    QCOMPARE(table.row_count, qint64(3));
    QCOMPARE(file_bytes(folder + "/t0.bwdb"), record("a", "1").toUtf8() + separator + record("b", "2").toUtf8());
    QCOMPARE(file_bytes(folder + "/t1.bwdb"), record("c", "3").toUtf8());
    // Replacing keeps the row.
    QCOMPARE(table.write_record(record("b", "new")), QStringLiteral("b"));
    QCOMPARE(table.get_record_at(1), record("b", "new"));
    QCOMPARE(table.row_count, qint64(3));
    // Parts of the separator inside a plain record do not split it.
    const QString tricky = record("b", "bwv66qk\nz\nbwv66qk\n");
    // The value holds the separator's letters twice, but a z or a tag follows the first line feed
    // each time, so the full separator never occurs and the record remains allowed in a plain
    // table.
    QCOMPARE(table.write_record(tricky), QStringLiteral("b"));
    bw_table again(nullptr, folder, 2, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(again.get_record_at(1), tricky);
    QCOMPARE(again.get_record_at(2), record("c", "3"));
}

void tst_bw_table::record_without_bwid_gets_one()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/usergroups");
    bw_table table(nullptr, folder, 100, QStringLiteral("ug"), encryption_enciphered, true);
    const QString id = table.write_record(QStringLiteral("<name>group</name>"));
    QVERIFY(id.startsWith(QStringLiteral("ug-")));
    // The prefix and its dash take 3 characters; 36 is the length of a UUID written without
    // braces.
    QCOMPARE(id.size(), 3 + 36);
    const QString stored = table.get_record(id);
    // The new id is put in front of the record, on a line of its own with line feeds around it,
    // and the record's own text follows unchanged.
    QCOMPARE(stored, QStringLiteral("\n<bwid>") + id + QStringLiteral("</bwid>\n<name>group</name>"));
    QVERIFY(file_bytes(folder + "/usergroups0.bwdb").startsWith("bw8e334bjn"));
}

void tst_bw_table::removal_frees_the_row_once()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    bw_table table(nullptr, folder, 3, QStringLiteral("t"), encryption_enciphered, true);
    // Three rows per block put a, b and c at rows 0 to 2 and d at row 3, in block 1.
    for (const QString id : {"a", "b", "c", "d"})
        QVERIFY(!table.write_record(record(id, id)).isEmpty());
    QVERIFY(table.remove_record(QStringLiteral("b")));
    QVERIFY(table.remove_record_at(3));
    QVERIFY(!table.remove_record(QStringLiteral("b")));
    // A row already free is not freed a second time.
    QVERIFY(!table.remove_record_at(1));
    QVERIFY(!table.remove_record_at(1, QStringLiteral("b")));
    QCOMPARE(table.get_record_at(1), QString());
    // Two separators still mean three lines: removing b emptied its line but kept its place, so
    // the row numbers after it stay valid.
    QCOMPARE(file_bytes(folder + "/t0.bwdb").count(separator), 2);
    // The oldest free row is taken first, and each free row only once.
    QCOMPARE(table.write_record(record("e", "e")), QStringLiteral("e"));
    QCOMPARE(table.write_record(record("f", "f")), QStringLiteral("f"));
    QCOMPARE(table.write_record(record("g", "g")), QStringLiteral("g"));
    QCOMPARE(table.get_record_at(1), record("e", "e"));
    QCOMPARE(table.get_record_at(3), record("f", "f"));
    QCOMPARE(table.get_record_at(4), record("g", "g"));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(view.records.size(), 5);
}

void tst_bw_table::removal_with_another_id_keeps_that_record()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    bw_table table(nullptr, folder, 3, QStringLiteral("t"), encryption_plain, false);
    table.write_record(record("a", "1"));
    table.write_record(record("b", "2"));
    // Row 0 holds a, but the id given is b, whose record lies at row 1. The row decides what is
    // removed, and the index entry of b has to survive, since it points elsewhere.
    QVERIFY(table.remove_record_at(0, QStringLiteral("b")));
    QCOMPARE(table.get_record(QStringLiteral("a")), QString());
    QCOMPARE(table.get_record(QStringLiteral("b")), record("b", "2"));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
}

void tst_bw_table::rows_out_of_range_read_empty()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    bw_table table(nullptr, folder, 3, QStringLiteral("t"), encryption_plain, false);
    table.write_record(record("a", "1"));
    QCOMPARE(table.get_record_at(-1), QString());
    QCOMPARE(table.get_record_at(1), QString());
    // This row number does not fit in 32 bits, so range checks and block arithmetic have to be
    // done in 64 bits.
    QCOMPARE(table.get_record_at(Q_INT64_C(5000000000)), QString());
    QCOMPARE(table.get_record(QStringLiteral("nobody")), QString());
    QVERIFY(!table.remove_record_at(-1));
    QVERIFY(!table.remove_record_at(Q_INT64_C(5000000000)));
    QVERIFY(!table.remove_record(QStringLiteral("nobody")));
}

void tst_bw_table::folder_accessor_ends_with_slash()
{
    QTemporaryDir dir;
    // The file names come from the last part of the folder, content_edit, and not from the fourth
    // argument, which here is deliberately another word. That argument serves as the prefix of
    // generated ids.
    bw_table table(nullptr, dir.path() + QStringLiteral("/content_edit"), 100, QStringLiteral("screen"),
                   encryption_enciphered, true);
    QCOMPARE(table.table_folder(), dir.path() + QStringLiteral("/content_edit/"));
    // A slash given at the end must be neither doubled in the accessor nor lead to an empty file
    // name.
    bw_table again(nullptr, dir.path() + QStringLiteral("/content_edit/"), 100, QStringLiteral("screen"),
                   encryption_enciphered, true);
    QCOMPARE(again.table_folder(), dir.path() + QStringLiteral("/content_edit/"));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/content_edit/content_editdbhash")));
}

void tst_bw_table::decode_field_reads_by_content_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    bw_encrypt cipher;
    cipher.initialize();
    // The text has letters outside ASCII, so a decoder that took the bytes for Latin-1 would be
    // noticed.
    const QString text = QString::fromUtf8("<bwid>x</bwid><t>Zoë</t>");
    QTest::newRow("enciphered with the marker") << QStringLiteral("bw8e334bjn") + cipher.encrypt_text(text) << text;
    QTest::newRow("plain with bwid") << text << text;
    QTest::newRow("base64") << QString::fromLatin1(text.toUtf8().toBase64()) << text;
    // The NUL is joined on as a QChar, and the checks compare whole strings, so a step in decoding
    // that stops at the first zero would lose the rest of the record.
    const QString with_nul = QStringLiteral("<bwid>n</bwid><t>a") + QChar(0) + QStringLiteral("b</t>");
    QTest::newRow("base64 with a NUL inside") << QString::fromLatin1(with_nul.toUtf8().toBase64()) << with_nul;
    const QString nul_first = QStringLiteral("<a>") + QChar(0) + QStringLiteral("</a><bwid>n2</bwid>");
    QTest::newRow("enciphered with a NUL inside") << QStringLiteral("bw8e334bjn") + cipher.encrypt_text(with_nul) << with_nul;
    QTest::newRow("enciphered with a NUL before the bwid")
        << QStringLiteral("bw8e334bjn") + cipher.encrypt_text(nul_first) << nul_first;
    // A UTF-8 decoder may swallow a leading U+FEFF as a byte-order mark; here it is part of the
    // record and must come back.
    const QString bom_first = QChar(0xFEFF) + text;
    QTest::newRow("enciphered with a leading byte-order mark")
        << QStringLiteral("bw8e334bjn") + cipher.encrypt_text(bom_first) << bom_first;
    QTest::newRow("base64 with a leading byte-order mark") << QString::fromLatin1(bom_first.toUtf8().toBase64())
                                                           << bom_first;
    QTest::newRow("empty") << QString() << QString();
    // The marker counts at the start of a line. Further in, it is ordinary text, so this line must
    // not be sent through the cipher.
    const QString marked = QStringLiteral("<bwid>y</bwid><t>see bw8e334bjn here</t>");
    QTest::newRow("marker inside a plain record") << marked << marked;
    QTest::newRow("marker with text that does not decipher") << QStringLiteral("bw8e334bjn@@not base64@@") << QString();
}

void tst_bw_table::decode_field_reads_by_content()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The table is set to plain for every row, which shows that its own setting has no part in
    // reading.
    bw_table table(nullptr, dir.path() + QStringLiteral("/t"), 10, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(table.decode_field(line), expected);
}

void tst_bw_table::encode_field_by_encoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << 0 << QString() << true;
    QTest::newRow("base64") << 1 << QString() << false;
    QTest::newRow("enciphered") << 2 << QStringLiteral("bw8e334bjn") << false;
    // A value outside the three known encodings falls back to base64; the test therefore expects
    // the same line for 7 as for 1.
    QTest::newRow("unknown value writes base64") << 7 << QString() << false;
}

void tst_bw_table::encode_field_by_encoding()
{
    QFETCH(int, encoding);
    QFETCH(QString, prefix);
    QFETCH(bool, plain);
    QTemporaryDir dir;
    bw_table table(nullptr, dir.path() + QStringLiteral("/t"), 10, QStringLiteral("t"),
                   static_cast<e_encryption_type>(encoding), false);
    const QString text = QString::fromUtf8("<bwid>x</bwid><t>Zoë</t>");
    const QString line = table.encode_field(text);
    QVERIFY(line.startsWith(prefix));
    // Works in both directions: a plain line has to equal the text, and an encoded one has to
    // differ from it.
    QCOMPARE(line == text, plain);
    if (encoding == 1 || encoding == 7)
        QCOMPARE(line, QString::fromLatin1(text.toUtf8().toBase64()));
    QCOMPARE(table.decode_field(line), text);
    // Written lines never hold the separator's line feeds.
    if (!plain)
        QVERIFY(!line.contains('\n'));
}

void tst_bw_table::missing_block_ends_the_count()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    QDir().mkpath(folder);
    // Block 1 is missing between two files that exist. Counting stops at the first missing number,
    // so block 0 gives two rows and the record in block 2 is not visible.
    put_bytes(folder + "/t0.bwdb", record("a", "1").toUtf8() + separator + record("b", "2").toUtf8());
    put_bytes(folder + "/t2.bwdb", record("c", "3").toUtf8());
    bw_table table(nullptr, folder, 2, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(table.row_count, qint64(2));
    QCOMPARE(table.get_record(QStringLiteral("c")), QString());
    // The next record starts block 1, which then replaces nothing of block 2.
    QCOMPARE(table.write_record(record("d", "4")), QStringLiteral("d"));
    QCOMPARE(table.get_record_at(2), record("d", "4"));
    QCOMPARE(file_bytes(folder + "/t2.bwdb"), record("c", "3").toUtf8());
}

// Block files past a missing number (a download cut off leaves them) are out
// of sight; once a write fills the gap the next opening counts them, so the
// index the write leaves must hold their records, or they would stand in the
// table unindexed (found by the sync simulation).
void tst_bw_table::blocks_past_a_gap_join_indexed()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    QDir().mkpath(folder);
    // With block 0 missing the count is 0, though blocks 1 and 2 hold lines. With two rows per
    // block, x and y belong at rows 2 and 3 and z at row 4 once they come into sight.
    put_bytes(folder + "/t1.bwdb", record("x", "1").toUtf8() + separator + record("y", "2").toUtf8());
    put_bytes(folder + "/t2.bwdb", record("z", "3").toUtf8());
    {
        bw_table table(nullptr, folder, 2, QStringLiteral("t"), encryption_enciphered, true);
        QCOMPARE(table.row_count, qint64(0));
        QCOMPARE(table.write_record(record("a", "4")), QStringLiteral("a"));
        // The write of a creates block 0 and closes the gap, and the table that wrote it must
        // already find y without being opened again.
        QCOMPARE(table.get_record(QStringLiteral("y")), record("y", "2"));
    }
    QVERIFY(QFileInfo::exists(folder + "/tdbhash"));
    // Opened with the index in place, so these reads depend on the entries for x, y and z that
    // were saved in it.
    bw_table table(nullptr, folder, 2, QStringLiteral("t"), encryption_enciphered, true);
    const QList<QPair<QString, QString>> stored = {{"a", "4"}, {"x", "1"}, {"y", "2"}, {"z", "3"}};
    for (const auto& r : stored)
        QCOMPARE(table.get_record(r.first), record(r.first, r.second));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
}

void tst_bw_table::empty_block_file_is_one_free_row()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    QDir().mkpath(folder);
    // Splitting an empty file gives one empty line, which is a free row. The first record
    // therefore fills row 0 and the count stays at 1.
    put_bytes(folder + "/t0.bwdb", QByteArray());
    bw_table table(nullptr, folder, 5, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(table.row_count, qint64(1));
    QCOMPARE(table.write_record(record("a", "1")), QStringLiteral("a"));
    QCOMPARE(table.row_count, qint64(1));
    QCOMPARE(file_bytes(folder + "/t0.bwdb"), record("a", "1").toUtf8());
}

void tst_bw_table::rebuild_after_index_removed()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    // The index is removed while the free-rows file stays, which is enough to make the next
    // opening read both again from the blocks.
    QVERIFY(QFile::remove(folder + "/usersdbhash"));
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(QStringList(view.records.keys()).size(), sample_ids().size());
    for (const QString& id : sample_ids())
        QCOMPARE(table.get_record(id), record(id, id));
    bool ok = false;
    const QList<qint64> free_rows = table_checks::read_free_rows(folder + "/usersdbunused", &ok);
    QVERIFY(ok);
    QCOMPARE(free_rows, (QList<qint64>{3, 6}));
}

void tst_bw_table::rebuild_repairs_blocks()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    QDir().mkpath(folder);
    // Block 0: a record, a line without bwid, a second copy of a, a record.
    // Block 1 is short (two lines), block 2 is the last.
    put_bytes(folder + "/t0.bwdb", record("a", "1").toUtf8() + separator + "<v>no id</v>" + separator
                                       + record("a", "copy").toUtf8() + separator + record("b", "2").toUtf8());
    // One separator makes two lines, c and an empty one, where the block size asks for four. It
    // must be filled up because block 2 follows: row numbers are worked out from the full size, so
    // d has to stay at row 8.
    put_bytes(folder + "/t1.bwdb", record("c", "3").toUtf8() + separator);
    put_bytes(folder + "/t2.bwdb", record("d", "4").toUtf8() + separator + record("e", "5").toUtf8() + separator
                                       + QByteArray() + separator + record("f", "6").toUtf8() + separator
                                       + record("extra", "7").toUtf8());
    bw_table table(nullptr, folder, 4, QStringLiteral("t"), encryption_plain, false);
    // Two full blocks and the four lines that count in block 2. The line extra would be a fifth
    // there and lies beyond the block, so it is dropped and cannot be found.
    QCOMPARE(table.row_count, qint64(12));
    // Of two lines with the same id, the first met in row order stays, and the later one at row 2
    // becomes free.
    QCOMPARE(table.get_record(QStringLiteral("a")), record("a", "1"));
    QCOMPARE(table.get_record_at(1), QString());
    QCOMPARE(table.get_record_at(2), QString());
    QCOMPARE(table.get_record(QStringLiteral("extra")), QString());
    // The short block was filled up to its size with free rows.
    QCOMPARE(file_bytes(folder + "/t1.bwdb").count(separator), 3);
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(QSet<QString>(view.records.keyBegin(), view.records.keyEnd()),
             (QSet<QString>{"a", "b", "c", "d", "e", "f"}));
    bool ok = false;
    // Row 1 had no bwid and row 2 was a repeat; 5 was empty, 6 and 7 were added to fill block 1,
    // and 10 was empty in block 2.
    QCOMPARE(table_checks::read_free_rows(folder + "/tdbunused", &ok), (QList<qint64>{1, 2, 5, 6, 7, 10}));
}

void tst_bw_table::line_without_bwid_is_logged_without_its_text()
{
    log_capture logs;
    const QString folder = logs.folder() + "/t";
    QDir().mkpath(folder);
    const QByteArray secret = "<user>ann</user><password>hunter2</password>";
    // The planted line is base64, so the check also covers text that the table has to decode
    // before it can look for a bwid.
    put_bytes(folder + "/t0.bwdb", record("a", "1").toUtf8() + separator + secret.toBase64());
    {
        bw_table table(nullptr, folder, 4, QStringLiteral("t"), encryption_plain, false);
        QCOMPARE(table.get_record_at(1), QString());
        QCOMPARE(table.get_record(QStringLiteral("a")), record("a", "1"));
    }
    const QByteArray log = logs.text();
    // The length logged is that of the decoded text, 44, and not of the 60 characters of base64 in
    // the file. Length and row are enough to find the line without showing what it held.
    const QString expected = QStringLiteral("Line in table found without bwid. Path: ") + folder
                             + QStringLiteral("/t Row: 1 Line length: %1").arg(secret.size());
    QVERIFY2(QString::fromUtf8(log).contains(expected), log.constData());
    QVERIFY2(!log.contains("hunter2"), log.constData());
}

void tst_bw_table::records_survive_whole_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("written");
    // Empty when the record is stored; else the reason the log gives.
    QTest::addColumn<QString>("refusal");
    const QString nul(QChar(0));
    const QString bom(QChar(0xFEFF));
    const char* names[] = {"plain", "base64", "enciphered"};
    // Seven cases for each of three encodings make 21 rows. The loop number is later cast to the
    // encoding type, so the order of the names has to follow it: 0 plain, 1 base64, 2 enciphered.
    for (int encoding = 0; encoding < 3; ++encoding)
    {
        const QString name = QString::fromLatin1(names[encoding]);
        QTest::newRow(qPrintable(name + ", NUL inside")) << encoding << "<bwid>s</bwid>a" + nul + "b" << QString();
        QTest::newRow(qPrintable(name + ", NUL before the bwid")) << encoding << "<a>" + nul + "</a><bwid>s</bwid>"
                                                                  << QString();
        QTest::newRow(qPrintable(name + ", leading byte-order mark")) << encoding << bom + "<bwid>s</bwid>x" << QString();
        QTest::newRow(qPrintable(name + ", CR LF inside")) << encoding << QStringLiteral("<bwid>s</bwid><t>a\r\nb\r\n</t>")
                                                           << QString();
        // Base64 and enciphered lines never hold these, so any record can.
        const bool plain = encoding == 0;
        // A plain record with the whole separator in it would be split in two at the next reading,
        // so it has to be refused. The other encodings turn the text into characters that cannot
        // form the separator.
        QTest::newRow(qPrintable(name + ", block separator inside"))
            << encoding << QStringLiteral("<bwid>s</bwid><t>bwv66qk\n\nhunter2</t>")
            << (plain ? QStringLiteral("the block separator") : QString());
        // Writing is stricter than reading: decode_field accepts a marker in the middle of a plain
        // line, but a plain table refuses to store one wherever it stands.
        QTest::newRow(qPrintable(name + ", cipher marker inside"))
            << encoding << QStringLiteral("<bwid>s</bwid><t>hunter2 bw8e334bjn</t>")
            << (plain ? QStringLiteral("the cipher marker") : QString());
        QTest::newRow(qPrintable(name + ", cipher marker first"))
            << encoding << QStringLiteral("bw8e334bjn<bwid>s</bwid><t>hunter2</t>")
            << (plain ? QStringLiteral("the cipher marker") : QString());
    }
}

// A record between two others in a block of three: written, read, read again
// after reopening and after a rebuild, and found byte for byte on disk; or
// refused with nothing written, its neighbours whole.
void tst_bw_table::records_survive_whole()
{
    QFETCH(int, encoding);
    QFETCH(QString, written);
    QFETCH(QString, refusal);
    // Has to stand before the table is made, so that refusals are logged under its folder. The
    // table lies in the same temporary folder and goes away with it.
    log_capture logs;
    const QString folder = logs.folder() + "/users";
    const QString block0 = folder + "/users0.bwdb";
    const auto type = static_cast<e_encryption_type>(encoding);
    QStringList expected{record("r0", "0")};
    {
        bw_table table(nullptr, folder, 3, QStringLiteral("u"), type, true);
        QCOMPARE(table.write_record(expected.first()), QStringLiteral("r0"));
        const QByteArray before = file_bytes(block0);
        if (refusal.isEmpty())
        {
            QCOMPARE(table.write_record(written), QStringLiteral("s"));
            expected << written;
        }
        else
        {
            QCOMPARE(table.write_record(written), QString());
            // The file is compared with the bytes taken just before, so a refused write must not
            // even have rewritten the block.
            QCOMPARE(file_bytes(block0), before);
            QCOMPARE(table.row_count, qint64(1));
        }
        // When s was stored it has row 1 and r2 completes block 0; when it was refused, r2 and r3
        // move up into rows 1 and 2. Either way the first three expected records are the lines of
        // block 0.
        for (const QString id : {"r2", "r3", "r4"})
        {
            QCOMPARE(table.write_record(record(id, id)), id);
            expected << record(id, id);
        }
        QCOMPARE(table.get_record(QStringLiteral("s")), refusal.isEmpty() ? written : QString());
    }
    const QByteArray log = logs.text();
    if (!refusal.isEmpty())
    {
        const QString line = QStringLiteral("Table refused a plain record that holds ") + refusal + QStringLiteral(": ")
                             + folder + QStringLiteral("/users Record length: %1").arg(written.size());
        QVERIFY2(QString::fromUtf8(log).contains(line), log.constData());
    }
    QVERIFY2(!log.contains("hunter2"), log.constData());

    // Each line of block 0 as it lies on disk, decoded apart from the table.
    auto stored_records = [&]() {
        bw_encrypt cipher;
        cipher.initialize();
        QStringList found;
        const QByteArray bytes = file_bytes(block0);
        for (int start = 0;;)
        {
            const int end = bytes.indexOf(separator, start);
            const QByteArray line = bytes.mid(start, end < 0 ? -1 : end - start);
            QByteArray raw = line;
            if (type == encryption_base64)
                raw = QByteArray::fromBase64(line);
            else if (type == encryption_enciphered && line.startsWith("bw8e334bjn"))
                raw = cipher.decrypt(line.mid(10));
            found << bw_tag_record::utf8_text(raw);
            if (end < 0)
                return found;
            start = end + separator.size();
        }
    };
    // The first round opens with the index as it was saved, the second removes it and so forces a
    // rebuild from the blocks. Both must give the same records and leave the same lines on disk.
    for (const bool rebuilt : {false, true})
    {
        if (rebuilt)
            QVERIFY(QFile::remove(folder + "/usersdbhash"));
        bw_table table(nullptr, folder, 3, QStringLiteral("u"), type, true);
        for (const QString& stored : expected)
            QCOMPARE(table.get_record(table_checks::bwid_of(stored)), stored);
        const auto view = table_checks::inspect(table, folder);
        QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
        QCOMPARE(view.records.size(), expected.size());
        QCOMPARE(stored_records(), expected.mid(0, 3));
    }
}

// Record ri lies at row i, four rows to a block: r0 r1 r2 and a free row in block 0, r4 r5, a free
// row and r7 in block 1, r8 r9 in block 2. Removed rows keep their places, so the row count stays
// 10 with 8 records. The table closes on return, which leaves the index and the free rows {3, 6}
// complete on disk.
QString tst_bw_table::make_sample(const QTemporaryDir& dir)
{
    const QString folder = dir.path() + QStringLiteral("/users");
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    for (int i = 0; i < 10; ++i)
        table.write_record(record(QStringLiteral("r%1").arg(i), QStringLiteral("r%1").arg(i)));
    table.remove_record(QStringLiteral("r3"));
    table.remove_record(QStringLiteral("r6"));
    return folder;
}

// Kept in row order, because callers cut it by position: entries 0 to 2 are block 0, 3 to 5 are
// block 1, and 6 and 7 are block 2. Changing the sample means checking each mid() call that relies
// on this.
QStringList tst_bw_table::sample_ids() const
{
    return {"r0", "r1", "r2", "r4", "r5", "r7", "r8", "r9"};
}

void tst_bw_table::damaged_files_lead_to_rebuild_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("present");
    // False where the damaged file is a folder that cannot be replaced.
    QTest::addColumn<bool>("rewritten");
    const QStringList all = sample_ids();
    for (const char* name :
         {"index truncated", "index empty file", "index huge count", "index huge key length", "index odd key length",
          "index null key", "index row out of range", "index negative row", "index duplicate id", "index two ids on one row",
          "index row also free", "index trailing bytes", "free rows truncated", "free rows huge count",
          "free row out of range", "free row negative", "free row twice", "free row indexed"})
        QTest::newRow(name) << QString::fromLatin1(name) << all << true;
    QTest::newRow("index unreadable") << QStringLiteral("index unreadable") << all << false;
    QTest::newRow("free rows unreadable") << QStringLiteral("free rows unreadable") << all << false;
    QTest::newRow("block with extra lines") << QStringLiteral("block with extra lines") << all << true;
    QTest::newRow("block repeating an id") << QStringLiteral("block repeating an id") << all << true;
    // Block 1 is cut to its first two lines, so r7 is lost while r4 and r5 remain; r8 and r9 in
    // the next block must not move.
    QTest::newRow("block short in the middle") << QStringLiteral("block short in the middle")
                                               << (all.mid(0, 3) + QStringList{"r4", "r5"} + all.mid(6)) << true;
    // The cut falls 20 bytes into the line of r5. What is left of it cannot be read as a record,
    // and r7 after it is gone, so of block 1 just r4 survives.
    QTest::newRow("block truncated inside a line") << QStringLiteral("block truncated inside a line")
                                                   << (QStringList{"r0", "r1", "r2", "r4", "r8", "r9"}) << true;
}

void tst_bw_table::damaged_files_lead_to_rebuild()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, present);
    QFETCH(bool, rewritten);
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QString index_path = folder + "/usersdbhash";
    const QString free_path = folder + "/usersdbunused";
    const QByteArray index = file_bytes(index_path);
    const QByteArray free_rows = file_bytes(free_path);
    bool ok = false;
    const auto entries = table_checks::read_index_entries(index_path, &ok);
    QVERIFY(ok);
    // Writes the true index again with the row of one id changed, so the file is well formed and
    // just its meaning is wrong.
    auto with_row = [&](const QString& id, qint64 row) {
        auto changed = entries;
        for (auto& entry : changed)
            if (entry.first == id)
                entry.second = row;
        return index_bytes(changed);
    };
    // A folder in place of the file can be neither opened for reading nor replaced by a file, and
    // unlike a change of permissions this holds for the root user as well.
    auto turn_into_folder = [](const QString& path) {
        QFile::remove(path);
        QDir().mkpath(path);
    };

    // Bytes 0 to 3 of the index are the count and bytes 4 to 7 the length of the first key. The
    // huge values must be rejected before memory is set aside for them; a length of 3 cannot hold
    // 2-byte units, and ffffffff is how Qt streams a null string. Other cases are well formed but
    // contradict the table: row 400 of ten, r1 sharing row 0 with r0, or the free row 3 given to
    // an id.
    if (damage == "index truncated")
        put_bytes(index_path, index.left(index.size() / 2));
    else if (damage == "index empty file")
        put_bytes(index_path, QByteArray());
    else if (damage == "index huge count")
        put_bytes(index_path, QByteArray::fromHex("fffffff0") + index.mid(4));
    else if (damage == "index huge key length")
        put_bytes(index_path, index.left(4) + QByteArray::fromHex("7ffffff0") + index.mid(8));
    else if (damage == "index odd key length")
        put_bytes(index_path, index.left(4) + QByteArray::fromHex("00000003") + index.mid(8));
    else if (damage == "index null key")
        put_bytes(index_path, index.left(4) + QByteArray::fromHex("ffffffff") + index.mid(8));
    else if (damage == "index row out of range")
        put_bytes(index_path, with_row("r1", 400));
    else if (damage == "index negative row")
        put_bytes(index_path, with_row("r1", -5));
    else if (damage == "index duplicate id")
        put_bytes(index_path, index_bytes(entries + decltype(entries){{"r1", 3}}));
    else if (damage == "index two ids on one row")
        put_bytes(index_path, with_row("r1", 0));
    else if (damage == "index row also free")
        put_bytes(index_path, index_bytes(entries + decltype(entries){{"r3", 3}}));
    else if (damage == "index trailing bytes")
        put_bytes(index_path, index + "xyz12");
    else if (damage == "index unreadable")
        turn_into_folder(index_path);
    else if (damage == "free rows truncated")
        put_bytes(free_path, free_rows.left(free_rows.size() - 4));
    else if (damage == "free rows huge count")
        put_bytes(free_path, free_bytes({3, 6}, 0x7fffffff));
    else if (damage == "free row out of range")
        put_bytes(free_path, free_bytes({3, 6, 99}));
    else if (damage == "free row negative")
        put_bytes(free_path, free_bytes({3, -1}));
    else if (damage == "free row twice")
        put_bytes(free_path, free_bytes({3, 3, 6}));
    else if (damage == "free row indexed")
        put_bytes(free_path, free_bytes({3, 6, 0}));
    else if (damage == "free rows unreadable")
        turn_into_folder(free_path);
    else
    {
        // The remaining cases damage a block, and the missing index makes the opening read the
        // blocks again.
        QFile::remove(index_path);
        const QString block0 = folder + "/users0.bwdb";
        const QString block1 = folder + "/users1.bwdb";
        if (damage == "block with extra lines")
        {
            // Block 0 already has its four lines, so zz would be a fifth. Row 4 belongs to the
            // first line of block 1, so the surplus lines have to be dropped and zz is not among
            // the expected ids.
            bw_encrypt cipher;
            cipher.initialize();
            const QByteArray extra = "bw8e334bjn" + cipher.encrypt_text(record("zz", "zz")).toLatin1();
            put_bytes(block0, file_bytes(block0) + separator + extra + separator + separator);
        }
        else if (damage == "block repeating an id")
        {
            // Row 3 (free) gets a copy of row 1's line.
            QList<QByteArray> parts;
            QByteArray bytes = file_bytes(block0);
            int start = 0;
            for (int i = 0; i < 4; ++i)
            {
                // For the fourth line there is no further separator, so end is -1 and the rest of
                // the file is taken; the start computed after that is no longer used.
                const int end = bytes.indexOf(separator, start);
                parts << bytes.mid(start, end < 0 ? -1 : end - start);
                start = end + separator.size();
            }
            parts[3] = parts[1];
            put_bytes(block0, parts.join(separator));
        }
        else if (damage == "block short in the middle")
        {
            const QByteArray bytes = file_bytes(block1);
            // Position of the second separator. Cutting there keeps two lines and drops the
            // separator itself, which would otherwise add an empty third line.
            const int second = bytes.indexOf(separator, bytes.indexOf(separator) + 1);
            put_bytes(block1, bytes.left(second));
        }
        else if (damage == "block truncated inside a line")
        {
            const QByteArray bytes = file_bytes(block1);
            // Keeps the first line and its separator, then 20 bytes of the next: the ten of the
            // marker and ten of enciphered text.
            put_bytes(block1, bytes.left(bytes.indexOf(separator) + separator.size() + 20));
        }
    }

    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    // The set is compared both ways, so a record that should have been lost or dropped would be
    // noticed as well as one that is missing.
    QCOMPARE(QSet<QString>(view.records.keyBegin(), view.records.keyEnd()),
             QSet<QString>(present.begin(), present.end()));
    for (const QString& id : present)
        QCOMPARE(table.get_record(id), record(id, id));
    if (rewritten)
    {
        // What was damaged has been written again from the blocks.
        const auto rebuilt = table_checks::read_index_entries(index_path, &ok);
        QVERIFY(ok);
        QCOMPARE(rebuilt.size(), present.size());
        table_checks::read_free_rows(free_path, &ok);
        QVERIFY(ok);
    }
    // The table goes on working; where its index cannot be written, a write
    // is stored in its block but not reported as done.
    QCOMPARE(table.write_record(record("new", "new")), rewritten ? QStringLiteral("new") : QString());
    QCOMPARE(table.get_record(QStringLiteral("new")), record("new", "new"));
    // The new record must not have been put on a row that is in use, also in the cases where no
    // index could be saved.
    const auto after = table_checks::inspect(table, folder);
    QVERIFY2(after.problems.isEmpty(), qPrintable(after.problems.join('\n')));
}

void tst_bw_table::damaged_block_under_intact_index_data()
{
    QTest::addColumn<QString>("damage");
    // Ids that read back right after opening, and after six new records.
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QStringList>("kept");
    // 0: reading by id before the new records are written; 1: walking the
    // rows first; 2: writing first; 3: writing first, in a batch.
    QTest::addColumn<int>("order");
    // The lists below are cut by position: mid(3) leaves out block 0, mid(2) starts at r2, and
    // mid(0, 6) ends with r7.
    const QStringList all = sample_ids();
    const QStringList without_block0 = all.mid(3);
    const QStringList without_r1 = QStringList{"r0"} + all.mid(2);
    const QStringList without_r8 = all.mid(0, 6) + QStringList{"r9"};
    const struct
    {
        const char* damage;
        QStringList readable;
        QStringList kept;
    } cases[] = {
        {"block cut after its first line", QStringList{"r0"} + all.mid(3), QStringList{"r0"} + all.mid(3)},
        {"block emptied", without_block0, without_block0},
        // Blocks 1 and 2 are out of sight until new records fill block 1 again.
        {"middle block deleted", all.mid(0, 3), all.mid(0, 3) + QStringList{"r8", "r9"}},
        {"line emptied", without_r1, without_r1},
        {"line emptied in the last block", without_r8, without_r8},
        // The older copy of r5 gives way to the row the index knew.
        {"line holding an older copy of another record", without_r1, without_r1},
    };
    const char* orders[] = {", reading first", ", walking first", ", writing first", ", writing first in a batch"};
    // Six kinds of damage in four orders give 24 rows. The order matters because the table may
    // first notice the damage in a read by id, in a walk, or in a write, and has to end in the
    // same state.
    for (const auto& c : cases)
        for (int order = 0; order < 4; ++order)
            QTest::newRow(qPrintable(QString::fromLatin1(c.damage) + QString::fromLatin1(orders[order])))
                << QString::fromLatin1(c.damage) << c.readable << c.kept << order;
}

// The index and free-rows files are sound, but a block no longer holds what
// they say. Nothing may read as another record, and writes must go on.
void tst_bw_table::damaged_block_under_intact_index()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, readable);
    QFETCH(QStringList, kept);
    QFETCH(int, order);
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QString block0 = folder + "/users0.bwdb";
    // Gives the lines of a block without separators; an empty file gives one empty line. Joining
    // the list with the separator yields the same bytes again, so a test can change one line and
    // leave the rest as it was.
    auto block_lines = [](const QString& path) {
        QList<QByteArray> parts;
        const QByteArray bytes = file_bytes(path);
        for (int start = 0;;)
        {
            const int end = bytes.indexOf(separator, start);
            parts << bytes.mid(start, end < 0 ? -1 : end - start);
            if (end < 0)
                return parts;
            start = end + separator.size();
        }
    };
    if (damage == "block cut after its first line")
        put_bytes(block0, block_lines(block0).first());
    else if (damage == "block emptied")
        put_bytes(block0, QByteArray());
    else if (damage == "middle block deleted")
        QVERIFY(QFile::remove(folder + "/users1.bwdb"));
    else if (damage == "line emptied")
    {
        QList<QByteArray> parts = block_lines(block0);
        parts[1] = QByteArray();
        put_bytes(block0, parts.join(separator));
    }
    else if (damage == "line holding an older copy of another record")
    {
        bw_encrypt cipher;
        cipher.initialize();
        QList<QByteArray> parts = block_lines(block0);
        // Row 1, where r1 was, now holds a record of r5 that comes before the true one at row 5.
        // Taking the first line found would bring back the older value, so the value is made
        // different to tell them apart.
        parts[1] = "bw8e334bjn" + cipher.encrypt_text(record("r5", "older")).toLatin1();
        put_bytes(block0, parts.join(separator));
    }
    else if (damage == "line emptied in the last block")
    {
        const QString block2 = folder + "/users2.bwdb";
        QList<QByteArray> parts = block_lines(block2);
        parts[0] = QByteArray();
        put_bytes(block2, parts.join(separator));
    }
    // The case depends on the index being there: without it the opening would rebuild at once and
    // the damage would not be met later.
    QVERIFY(QFileInfo::exists(folder + "/usersdbhash"));

    QStringList written;
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    // Ids that are not expected must read as empty, not as some other record. The wrong ones are
    // collected so that a failure names them all.
    auto read_all = [&](const QStringList& present) {
        QStringList wrong;
        for (const QString& id : sample_ids())
        {
            const QString expected = present.contains(id) ? record(id, id) : QString();
            if (table.get_record(id) != expected)
                wrong << id;
        }
        return wrong;
    };
    // Notes each id as written even when the write was refused; the callers check the refused list
    // first, and the later reads rely on it being empty.
    auto write_new = [&]() {
        QStringList refused;
        for (int i = 1; i <= 6; ++i)
        {
            const QString id = QStringLiteral("n%1").arg(i);
            if (table.write_record(record(id, id)) != id)
                refused << id;
            written << id;
        }
        return refused;
    };
    if (order == 0)
    {
        const QStringList wrong = read_all(readable);
        QVERIFY2(wrong.isEmpty(), qPrintable("read wrongly: " + wrong.join(' ')));
    }
    else if (order == 1)
    {
        QStringList walked;
        // The row count is asked for again at each step, because a read that meets the damage can
        // rebuild the table and change it.
        for (qint64 row = 0; row < table.row_count; ++row)
        {
            const QString found = table.get_record_at(row);
            const QString id = table_checks::bwid_of(found);
            // In the sample the value equals the id, so the older copy of r5 would fail here
            // although its id is valid.
            if (!found.isEmpty() && found != record(id, id))
                QFAIL(qPrintable(QStringLiteral("row %1 holds %2").arg(row).arg(found)));
            if (!found.isEmpty())
                walked << id;
        }
        // Row order is also the order of the sample list, so the lists can be compared directly.
        QCOMPARE(walked, readable);
    }
    if (order == 3)
        QVERIFY(table.begin_batch());
    const QStringList refused = write_new();
    QVERIFY2(refused.isEmpty(), qPrintable("refused: " + refused.join(' ')));
    if (order == 3)
        QVERIFY(table.end_batch());
    const QStringList wrong = read_all(kept);
    QVERIFY2(wrong.isEmpty(), qPrintable("read wrongly after writing: " + wrong.join(' ')));
    for (const QString& id : written)
        QCOMPARE(table.get_record(id), record(id, id));

    const QSet<QString> expected = QSet<QString>(kept.begin(), kept.end()) + QSet<QString>(written.begin(), written.end());
    auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(QSet<QString>(view.records.keyBegin(), view.records.keyEnd()), expected);
    // A second opening shows that the repaired state reached the files and was not just in the
    // memory of the first table.
    bw_table again(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    view = table_checks::inspect(again, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(QSet<QString>(view.records.keyBegin(), view.records.keyEnd()), expected);
}

void tst_bw_table::unusable_free_row_is_dropped()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    QVERIFY(QFile::remove(folder + "/usersdbhash"));
    // Opening rebuilds from the blocks; then block 0 is cut under the open
    // table, so rebuilding again would find nothing new, and its free row 3
    // is gone.
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    const QString block0 = folder + "/users0.bwdb";
    const QByteArray bytes = file_bytes(block0);
    // Leaves the line of r0 alone in block 0. Rows 1 and 2, known to the open table as r1 and r2,
    // and the free row 3 no longer have a line.
    put_bytes(block0, bytes.left(bytes.indexOf(separator)));
    QCOMPARE(table.write_record(record("n1", "n1")), QStringLiteral("n1"));
    // Row 3 comes first among the free rows but its line is gone, so the table gives it up and
    // uses row 6 in block 1.
    QCOMPARE(table.get_record_at(6), record("n1", "n1"));
    QCOMPARE(table.write_record(record("n2", "n2")), QStringLiteral("n2"));
    // No free row is left, so n2 extends the table: ten rows were counted, which makes the next
    // one row 10, the third line of block 2.
    QCOMPARE(table.get_record_at(10), record("n2", "n2"));
    bool ok = false;
    QCOMPARE(table_checks::read_free_rows(folder + "/usersdbunused", &ok), QList<qint64>());
    QVERIFY(ok);
    // The blocks have changed since, so a read of a cut row rebuilds: the
    // cut rows become free and nothing reads as another record.
    QCOMPARE(table.get_record(QStringLiteral("r1")), QString());
    QCOMPARE(table.get_record(QStringLiteral("r0")), record("r0", "r0"));
    QCOMPARE(table_checks::read_free_rows(folder + "/usersdbunused", &ok), (QList<qint64>{1, 2, 3}));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    // Of the eight sample records r1 and r2 were cut off, and two new ones were added.
    QCOMPARE(view.records.size(), 6 + 2);
}

void tst_bw_table::unreadable_block_is_not_overwritten()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QString block1 = folder + "/users1.bwdb";
    QFile::remove(block1);
    // With a folder under its name, block 1 exists but cannot be read, unlike a missing block,
    // which would end the count.
    QDir().mkpath(block1);
    QFile::remove(folder + "/usersdbhash");
    {
        bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
        // The unreadable block still counts with its full four rows, 4 + 4 + 2, so that r8 stays
        // at row 8.
        QCOMPARE(table.row_count, qint64(10));
        QCOMPARE(table.get_record(QStringLiteral("r0")), record("r0", "r0"));
        QCOMPARE(table.get_record(QStringLiteral("r8")), record("r8", "r8"));
        QCOMPARE(table.get_record(QStringLiteral("r4")), QString());
        QCOMPARE(table.get_record_at(5), QString());
        QVERIFY(!table.remove_record_at(5));
        // Row 6 of block 1 was free, but the free row is not known without the
        // block, so the new record goes elsewhere.
        QCOMPARE(table.write_record(record("n1", "n1")), QStringLiteral("n1"));
        QCOMPARE(table.write_record(record("n2", "n2")), QStringLiteral("n2"));
        // Outside block 1 the sample has three open places: the free row 3, and rows 10 and 11 at
        // the end of block 2. These writes are reported as done even though no index is saved.
        QCOMPARE(table.write_record(record("n3", "n3")), QStringLiteral("n3"));
        // Still a folder, so none of the writes tried to put a file in its place.
        QVERIFY(QFileInfo(block1).isDir());
        for (qint64 row = 4; row < 8; ++row)
            QCOMPARE(table.get_record_at(row), QString());
    }
    // The index is not saved while a block cannot be read, so once the block
    // can be read again its records come back.
    QVERIFY(!QFileInfo::exists(folder + "/usersdbhash"));
}

void tst_bw_table::closed_table_refuses_writes()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/t");
    bw_table table(nullptr, folder, 4, QStringLiteral("t"), encryption_plain, false);
    table.write_record(record("a", "1"));
    // After close() the calls that change files give false or an empty id, including the low-level
    // write_block and save_hash. Reading goes on working.
    QVERIFY(table.close());
    QVERIFY(table.is_closed());
    QCOMPARE(table.write_record(record("b", "2")), QString());
    QVERIFY(!table.remove_record(QStringLiteral("a")));
    QVERIFY(!table.remove_record_at(0));
    QVERIFY(!table.begin_batch());
    QVERIFY(!table.write_block());
    QVERIFY(!table.save_hash());
    QCOMPARE(table.get_record(QStringLiteral("a")), record("a", "1"));
    QCOMPARE(file_bytes(folder + "/t0.bwdb"), record("a", "1").toUtf8());
}

void tst_bw_table::batch_writes_index_once()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QString index_path = folder + "/usersdbhash";
    {
        bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
        QVERIFY(table.begin_batch());
        QVERIFY(table.in_batch());
        QCOMPARE(table.write_record(record("b0", "b0")), QStringLiteral("b0"));
        // The first new record changes the rows, so the saved index is out of date and goes away
        // until the batch ends. If the process stopped here, the next opening would find no index
        // and rebuild from the blocks.
        QVERIFY(!QFileInfo::exists(index_path));
        for (int i = 1; i < 9; ++i)
            QVERIFY(!table.write_record(record(QStringLiteral("b%1").arg(i), "x")).isEmpty());
        QVERIFY(table.remove_record(QStringLiteral("r0")));
        // Inside the batch the table answers from its own state, so new and removed records show
        // although no index on disk knows them.
        QCOMPARE(table.get_record(QStringLiteral("b8")), record("b8", "x"));
        QCOMPARE(table.get_record(QStringLiteral("r0")), QString());
        QVERIFY(!QFileInfo::exists(index_path));
        QVERIFY(table.end_batch());
        QVERIFY(!table.in_batch());
        QVERIFY(QFileInfo::exists(index_path));
    }
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    // Eight sample records, nine new ones, and r0 removed. The removal comes after the writes, so
    // row 0 stays free and reads as empty.
    QCOMPARE(view.records.size(), 8 + 9 - 1);
    QCOMPARE(table.get_record(QStringLiteral("b0")), record("b0", "b0"));
    QCOMPARE(table.get_record_at(0), QString());
}

void tst_bw_table::batch_of_updates_keeps_index()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QByteArray index = file_bytes(folder + "/usersdbhash");
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    QVERIFY(table.begin_batch());
    for (const QString& id : sample_ids())
        QCOMPARE(table.write_record(record(id, "changed")), id);
    // Replacing records moves no row, so the index on disk stays right throughout.
    QCOMPARE(file_bytes(folder + "/usersdbhash"), index);
    QVERIFY(table.end_batch());
    QCOMPARE(file_bytes(folder + "/usersdbhash"), index);
    // Opened with a slash at the end, which must lead to the same files.
    bw_table again(nullptr, folder + "/", 4, QStringLiteral("u"), encryption_enciphered, true);
    for (const QString& id : sample_ids())
        QCOMPARE(again.get_record(id), record(id, "changed"));
}

void tst_bw_table::batch_misuse_is_refused()
{
    QTemporaryDir dir;
    bw_table table(nullptr, dir.path() + "/t", 4, QStringLiteral("t"), encryption_plain, false);
    QVERIFY(!table.end_batch());
    QVERIFY(table.begin_batch());
    // The refused second begin must leave the first batch open, so the next end_batch still
    // succeeds and just the one after it fails.
    QVERIFY(!table.begin_batch());
    QVERIFY(table.end_batch());
    QVERIFY(!table.end_batch());
}

void tst_bw_table::close_ends_open_batch()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/t";
    {
        // The batch is left open when the table goes out of scope, so its destructor has to finish
        // the batch and save the index.
        bw_table table(nullptr, folder, 4, QStringLiteral("t"), encryption_plain, false);
        QVERIFY(table.begin_batch());
        for (int i = 0; i < 6; ++i)
            table.write_record(record(QStringLiteral("k%1").arg(i), "v"));
    }
    QVERIFY(QFileInfo::exists(folder + "/tdbhash"));
    bw_table table(nullptr, folder, 4, QStringLiteral("t"), encryption_plain, false);
    // Six records with four rows to a block use two blocks; k5 is the second line of block 1, so
    // the last block in use was written as well.
    QCOMPARE(table.row_count, qint64(6));
    QCOMPARE(table.get_record(QStringLiteral("k5")), record("k5", "v"));
}

void tst_bw_table::replace_block_file_forces_rebuild()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    bw_encrypt cipher;
    cipher.initialize();
    const QString line = QStringLiteral("bw8e334bjn") + cipher.encrypt_text(record("p", "p"));
    // The new text of block 1 has four lines: the record p, two that hold a single line feed, and
    // an empty one. Lines with nothing but a line feed must count as free rows too.
    QVERIFY(bw_table::replace_block_file(folder, 1, line + QStringLiteral("bwv66qk\n\n\nbwv66qk\n\n\nbwv66qk\n\n")));
    QVERIFY(!QFileInfo::exists(folder + "/usersdbhash"));
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    QCOMPARE(table.get_record(QStringLiteral("p")), record("p", "p"));
    // The block was replaced as a whole, so its former records are gone, while block 2 with r8 is
    // as before.
    QCOMPARE(table.get_record(QStringLiteral("r4")), QString());
    QCOMPARE(table.get_record(QStringLiteral("r8")), record("r8", "r8"));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
}

void tst_bw_table::block_files_but_those_kept_go_data()
{
    QTest::addColumn<QList<qint64>>("kept");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<qint64>("rows");
    // Block 0 gives four rows for three records, as row 3 is free.
    QTest::newRow("block 0 kept") << QList<qint64>{0} << QStringList{"r0", "r1", "r2"} << qint64(4);
    QTest::newRow("none kept") << QList<qint64>{} << QStringList{} << qint64(0);
    QTest::newRow("all kept") << QList<qint64>{0, 1, 2} << sample_ids() << qint64(10);
}

// A table loaded whole keeps only the blocks that came: the others, and the
// index that knew them, go; the next opening sees only what is left.
void tst_bw_table::block_files_but_those_kept_go()
{
    QFETCH(QList<qint64>, kept);
    QFETCH(QStringList, present);
    QFETCH(qint64, rows);
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    QList<qint64> stale;
    for (const qint64 n : {0, 1, 2})
        if (!kept.contains(n))
            stale.append(n);
    // The list of block numbers is expected in rising order, the order in which stale was filled.
    QCOMPARE(bw_table::block_files_except(folder, kept), stale);
    QVERIFY(bw_table::remove_block_files_except(folder, kept));
    QCOMPARE(bw_table::block_files_except(folder, kept), QList<qint64>());
    for (const qint64 n : {0, 1, 2})
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/users%1.bwdb").arg(n)), kept.contains(n));
    // The index goes when at least one block file was removed. With nothing removed it is still
    // right and stays.
    QCOMPARE(QFileInfo::exists(folder + "/usersdbhash"), stale.isEmpty());
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    QCOMPARE(table.row_count, rows);
    for (const QString& id : sample_ids())
        QCOMPARE(table.get_record(id).isEmpty(), !present.contains(id));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
}

#ifdef Q_OS_UNIX
void tst_bw_table::files_are_the_users_only_data()
{
    // True where the table folder, its parent and a file are there already,
    // open to others, as an earlier version left them.
    QTest::addColumn<bool>("left_open");
    QTest::newRow("new table outside the data folder") << false;
    QTest::newRow("table left open to others") << true;
}

// Wherever a table lies, records hold passwords: every file the table writes,
// whichever way, is the user's only, and so is every folder it makes.
void tst_bw_table::files_are_the_users_only()
{
    QFETCH(bool, left_open);
    // With this umask, files made the ordinary way would be 0644 and folders 0755, so the strict
    // modes found below must come from the table. The destructor restores the former mask even
    // when a check ends the test early.
    struct open_umask
    {
        mode_t saved = ::umask(022);
        ~open_umask() { ::umask(saved); }
    } umask;
    // Gives the permission bits, or -1 when the path cannot be examined, which no expected mode
    // equals.
    auto mode_of = [](const QString& path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    QTemporaryDir dir;
    const QString parent = dir.path() + "/db-host";
    const QString folder = parent + "/users";
    if (left_open)
    {
        QVERIFY(QDir().mkpath(folder));
        put_bytes(folder + "/users0.bwdb", record("old", "old").toUtf8());
        // The modes are set outright rather than left to the umask, so the starting point is
        // certain.
        for (const QString& path : {parent, folder})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder + "/users0.bwdb").constData(), 0644) == 0);
    }
    {
        bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
        // Single writes, a removal, and a batch that starts new blocks unsynced.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!table.write_record(record(QStringLiteral("s%1").arg(i), "s")).isEmpty());
        QVERIFY(table.remove_record(QStringLiteral("s1")));
        QVERIFY(table.begin_batch());
        // A new table ends with 5 + 12 - 1 = 16 rows, as the row of s1 is used again, and so fills
        // blocks 0 to 3 exactly. With the record old there are 17 rows and a block 4.
        for (int i = 0; i < 12; ++i)
            QVERIFY(!table.write_record(record(QStringLiteral("b%1").arg(i), "b")).isEmpty());
        QVERIFY(table.end_batch());
    }
    // Goes through the static way of writing a block, which must set the same modes, and takes the
    // index away for the opening below.
    QVERIFY(bw_table::replace_block_file(folder, 5, QStringLiteral("bwv66qk\n\n")));
    {
        // Opening without an index file rebuilds it.
        bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
        QCOMPARE(table.get_record(QStringLiteral("b11")), record("b11", "b"));
    }
    // Hidden files are listed as well, so a leftover temporary file with a dotted name would be
    // checked too.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(names.contains("users3.bwdb") && names.contains("usersdbhash") && names.contains("usersdbunused"));
    for (const QString& name : names)
        QVERIFY2(mode_of(folder + '/' + name) == 0600, qPrintable(name));
    // The table's own folder is closed to others even when it was there before with 0755.
    QCOMPARE(mode_of(folder), 0700);
    // A parent that was there already is the concern of whoever made it.
    QCOMPARE(mode_of(parent), left_open ? 0755 : 0700);
}
#endif

#ifdef Q_OS_LINUX
void tst_bw_table::failed_block_write_keeps_old_file()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    const QByteArray block2 = file_bytes(folder + "/users2.bwdb");
    bool ok = false;
    const auto entries = table_checks::read_index_entries(folder + "/usersdbhash", &ok);
    {
        bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
        const QString big(200000, QLatin1Char('x'));
        {
            // Ends with the inner braces, so the checks and the small write below run without it.
            // The value of 200000 characters is far beyond the 64 KiB allowed.
            file_size_limit limit(64 * 1024);
            QCOMPARE(table.write_record(record("big", big)), QString());
            // Two ways to fail: big needs a new row, while r9 has one in block 2 and would be
            // replaced. In both the former state has to remain.
            QCOMPARE(table.write_record(record("r9", big)), QString());
        }
        QCOMPARE(table.get_record(QStringLiteral("big")), QString());
        QCOMPARE(table.get_record(QStringLiteral("r9")), record("r9", "r9"));
        QCOMPARE(table.row_count, qint64(10));
        QCOMPARE(file_bytes(folder + "/users2.bwdb"), block2);
        // The index file was put back, so nothing needs rebuilding.
        const auto restored = table_checks::read_index_entries(folder + "/usersdbhash", &ok);
        QVERIFY(ok);
        using entry_set = QSet<QPair<QString, qint64>>;
        // Compared as sets, because a hash may list the same entries in another order once one was
        // added and taken out again.
        QCOMPARE(entry_set(restored.begin(), restored.end()), entry_set(entries.begin(), entries.end()));
        QCOMPARE(table.write_record(record("small", "s")), QStringLiteral("small"));
    }
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    // The eight sample records and small; neither large value left a trace.
    QCOMPARE(view.records.size(), 9);
}

void tst_bw_table::failed_index_write_keeps_record_findable()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/t";
    const QString long_id = QString(60, QLatin1Char('i'));
    {
        bw_table table(nullptr, folder, 10, QStringLiteral("t"), encryption_plain, false);
        QVERIFY(table.begin_batch());
        // Each id has 61 to 63 characters and takes 134 to 138 bytes in the index with its length
        // and row. The 800 entries come to 110184 bytes, above the limit of 65536, while a block
        // of ten such records stays under 1 KB.
        for (int i = 0; i < 800; ++i)
            table.write_record(QStringLiteral("<bwid>%1%2</bwid>").arg(long_id).arg(i));
        QVERIFY(table.end_batch());
        QVERIFY(QFileInfo(folder + "/tdbhash").size() > 64 * 1024);
        // Declared after the table, so it is destroyed first and the limit is lifted before the
        // table closes.
        file_size_limit limit(64 * 1024);
        // The block is small enough, the index is not: the record is stored
        // but the write is not reported as done.
        QCOMPARE(table.write_record(record("late", "l")), QString());
        // An index that lacks the new record must not stay behind. With none there, the next
        // opening reads the blocks and finds late.
        QVERIFY(!QFileInfo::exists(folder + "/tdbhash"));
    }
    bw_table table(nullptr, folder, 10, QStringLiteral("t"), encryption_plain, false);
    QCOMPARE(table.get_record(QStringLiteral("late")), record("late", "l"));
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    QCOMPARE(view.records.size(), 801);
}

void tst_bw_table::failed_batch_reads_table_again()
{
    QTemporaryDir dir;
    const QString folder = make_sample(dir);
    bw_table table(nullptr, folder, 4, QStringLiteral("u"), encryption_enciphered, true);
    QVERIFY(table.begin_batch());
    {
        file_size_limit limit(64 * 1024);
        // small goes to the free row 3 in block 0, where r0 lies too. Both writes return their ids
        // while the block is still in memory, so inside a batch an id is no promise until
        // end_batch gives true.
        QCOMPARE(table.write_record(record("small", "s")), QStringLiteral("small"));
        QCOMPARE(table.write_record(record("r0", QString(100000, QLatin1Char('y')))), QStringLiteral("r0"));
        // Moving on to another block writes block 0, which fails; the batch
        // takes nothing more.
        QCOMPARE(table.get_record(QStringLiteral("r9")), record("r9", "r9"));
        QCOMPARE(table.write_record(record("after", "a")), QString());
        QVERIFY(!table.end_batch());
    }
    // The table shows what its files hold: block 0 kept its old lines.
    QCOMPARE(table.get_record(QStringLiteral("r0")), record("r0", "r0"));
    QCOMPARE(table.get_record(QStringLiteral("after")), QString());
    const auto view = table_checks::inspect(table, folder);
    QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n')));
    // The failure belongs to that batch alone: once it has ended, the table accepts writes again.
    QCOMPARE(table.write_record(record("later", "l")), QStringLiteral("later"));
}
#endif

// Starts with a QCoreApplication and no window system. The application object is needed, since
// log_capture asks it for the program's own folder.
QTEST_GUILESS_MAIN(tst_bw_table)
#include "tst_bw_table.moc"
