// Packs and changes that a hostile or broken server could send: names that
// would lead out of the local folder, ids and tag names that would move or
// forge records, oversized and lying packs. None may change anything but what
// a sound pack would, and no pack text may reach a log line.
#include "bw_sync_fixture.h"
#include "bw_table.h"
#include "bw_test_pack_builder.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <memory>

namespace
{
const QString users = QStringLiteral("users");
const QString db_name = QStringLiteral("bw_test_db");
// Used as the payload of records and fields in the packs below. cleanup() looks for it in the
// editor log after each row, so a message that quotes pack content fails the test even when the
// pack was rightly refused.
const QString secret = QStringLiteral("SECRET_PACK_TEXT");

// Stands for a path under the test's own folder, known only once a test runs.
QString root_placeholder()
{
    // QtTest calls a _data function before init(), so root is still null while the rows are built.
    // table_chunk_names() swaps this marker for a real absolute path under root.
    return QStringLiteral("(root)");
}

// Builds one change by plain concatenation, with no escaping, so markup in an id, a tag name or
// the data reaches the connection exactly as a row wrote it.
QString item(const QString& bwid, qint64 log_num, const QStringList& tags, const QString& data_changed)
{
    QString tag_text;
    for (const QString& t : tags)
        tag_text += QStringLiteral("<tag>") + t + QStringLiteral("</tag>");
    return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><log_num>") + QString::number(log_num)
           + QStringLiteral("</log_num><tags_changed>") + tag_text + QStringLiteral("</tags_changed><data_changed>")
           + data_changed + QStringLiteral("</data_changed>");
}

// Wraps the changes in one sync chunk and makes that the pack's only chunk, so what a test sees
// can come only from these changes.
QString sync_pack(const QString& sync_type, const QString& db, const QStringList& items)
{
    return bw_test_pack_builder::pack({bw_test_pack_builder::sync_chunk(sync_type, db, items)});
}

// qCompress's form with a length of our choosing in front of a real zlib stream
// of `size` zero bytes, made in pieces so the test itself stays small.
QString zero_pack(qint64 size, quint32 claimed)
{
    // Zero initialisation matters here: null zalloc, zfree and opaque make zlib use its own
    // allocator, and deflateInit reads them.
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray out(4, '\0');
    // The length goes in front as four bytes, highest first, as qCompress writes it. A claim of
    // 300 MB is 0x12C00000, so the bytes are 12 C0 00 00.
    out[0] = char(claimed >> 24);
    out[1] = char(claimed >> 16);
    out[2] = char(claimed >> 8);
    out[3] = char(claimed);
    const QByteArray zeros(1 << 20, '\0');
    char buffer[65536];
    qint64 left = size;
    int flush = Z_NO_FLUSH;
    do
    {
        // Each pass feeds at most 1 MiB of the shared zero block. The pass that brings left to 0
        // also switches to Z_FINISH: 1000 bytes take one pass, 300 MB take 300 passes with
        // Z_FINISH on the last alone.
        const qint64 piece = qMin<qint64>(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(piece);
        // A completely filled buffer means deflate may hold more output, so it is called again
        // until it leaves room. Stopping earlier would drop compressed bytes, and in the last pass
        // the end of the stream.
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof(buffer);
            deflate(&stream, flush);
            out.append(buffer, int(sizeof(buffer) - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    // Base64 makes the binary stream plain ASCII, which a QString carries without loss.
    return QString::fromLatin1(out.toBase64());
}
}

// Feeds packs straight into a connection that never goes online and checks what they leave behind.
// Before each test or data row, init() makes a fresh folder and connection and seeds three users
// through a sound pack. The test then hands over a bad pack and compares records, files on disk
// and the sync log, in memory and as stored, with the seeded state. Afterwards cleanup() searches
// the editor log for the secret text. The seeded sync position, 10, is what the change numbers in
// the tests count from.
class tst_sync_hostile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void table_chunk_names_data();
    void table_chunk_names();
    void block_with_too_many_lines();
    void empty_lines_stay_free_rows();
    void inflated_size_is_capped_data();
    void inflated_size_is_capped();
    void hostile_changes_data();
    void hostile_changes();
    void sync_chunk_names_data();
    void sync_chunk_names();
    void sync_positions_with_hostile_entries();
    void huge_gap_is_bounded();
    void block_lines_keep_their_bytes_data();
    void block_lines_keep_their_bytes();
    void change_values_keep_their_bytes();
    void no_local_folder_writes_nothing();

private:
    void seed_users();

    // Declared before c, so that if both are still set when the object is destroyed, the
    // connection goes first and its folder after it.
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<sync_test_connect> c;
};

void tst_sync_hostile::init()
{
    root = std::make_unique<QTemporaryDir>();
    // The connection's folder lies below this subfolder, so a table name that climbs out of it
    // still lands under root, where file_listing(root) would show the stray file.
    QDir(root->path()).mkpath(QStringLiteral("connections"));
    // Port 9 on loopback: nothing here ever connects.
    c = std::make_unique<sync_test_connect>(9, root->path() + QStringLiteral("/connections/"));
    c->choose_local_folder();
    // The tests build file paths from local_folder, so an empty one, or one outside root, must
    // stop the run here, before anything is written.
    QVERIFY(!c->local_data.local_folder.isEmpty());
    QVERIFY(c->local_data.local_folder.startsWith(root->path() + QStringLiteral("/connections/")));
    seed_users();
    bw_sync_fixture::start_editor_log();
}

void tst_sync_hostile::cleanup()
{
    QVERIFY(!bw_sync_fixture::editor_log().contains(secret));
    // The connection keeps its files under root, so it is released first. Resetting root then
    // deletes the folder with all its contents.
    c.reset();
    root.reset();
}

// Puts u-1, u-2 and u-3, with first names "First 1" to "First 3", in block 0 and sets the users
// position to 10. A change numbered 11 is therefore the next in order. The data goes through
// process_download_package, as the bad packs do, so a fault in handling sound packs shows up here
// first.
void tst_sync_hostile::seed_users()
{
    QStringList lines;
    for (int i = 1; i <= 3; ++i)
        lines.append(bw_sync_fixture::user_record(QStringLiteral("u-%1").arg(i), QStringLiteral("First %1").arg(i)));
    const QString pack = bw_test_pack_builder::pack(
        {bw_test_pack_builder::table_chunk(users, 0, lines),
         bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db_name, users, 10))});
    QVERIFY(c->process_download_package(pack));
    // Opens the tables so that users_table is set. The tests dereference that pointer without a
    // check of their own, hence the QVERIFY that follows.
    c->open_table(QStringLiteral("all"));
    QVERIFY(c->users_table);
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-2")), lines.at(1));
}

// The rows name the bad table or block. The outcome is the same for each: the pack is refused,
// counted once as wrong and leaves no file.
void tst_sync_hostile::table_chunk_names_data()
{
    QTest::addColumn<QString>("table_type");
    QTest::addColumn<QString>("t_num");

    QTest::newRow("parent folder") << QStringLiteral("../escape") << QStringLiteral("0");
    QTest::newRow("through a table folder") << QStringLiteral("users/../../escape") << QStringLiteral("0");
    QTest::newRow("absolute path") << root_placeholder() << QStringLiteral("0");
    // open_table() takes this word, as seed_users() shows, but a chunk must name a single table.
    QTest::newRow("every table at once") << QStringLiteral("all") << QStringLiteral("0");
    QTest::newRow("settings is no table folder") << QStringLiteral("settings") << QStringLiteral("0");
    QTest::newRow("empty") << QString() << QStringLiteral("0");
    QTest::newRow("block number past what a table counts") << users << QStringLiteral("1000000");
    // The largest signed 64-bit value: it parses as a number, yet adding to it or multiplying it
    // by a row count would overflow.
    QTest::newRow("block number far out") << users << QStringLiteral("9223372036854775807");
    QTest::newRow("negative block number") << users << QStringLiteral("-5");
    // The secret stands in the number field, so a message that quotes the unreadable number would
    // be caught in cleanup().
    QTest::newRow("block number that is no number") << users << secret;
}

void tst_sync_hostile::table_chunk_names()
{
    QFETCH(QString, table_type);
    QFETCH(QString, t_num);
    if (table_type == root_placeholder())
        table_type = root->path() + QStringLiteral("/escape");

    const QStringList before = bw_sync_fixture::file_listing(root->path());
    const quint16 wrong_before = c->wrong_pack_count;
    // Written out by hand because t_num has to carry any text, while the builder's table_chunk is
    // handed plain numbers elsewhere in these tests. The record reuses the id u-1, so a chunk
    // wrongly accepted would also show in the seeded record.
    const QString chunk = QStringLiteral("<bw_chunk><transfer>table</transfer><table_type>") + table_type
                          + QStringLiteral("</table_type><t_num>") + t_num + QStringLiteral("</t_num><table_data>")
                          + bw_sync_fixture::user_record(QStringLiteral("u-1"), secret)
                          + QStringLiteral("</table_data></bw_chunk>");
    QVERIFY(!c->process_download_package(bw_test_pack_builder::pack({chunk})));
    // The sum is an int, so the cast gives QCOMPARE two values of one type and wraps from 65535 to
    // 0 as the counter does.
    QCOMPARE(c->wrong_pack_count, quint16(wrong_before + 1));
    QCOMPARE(bw_sync_fixture::file_listing(root->path()), before);
    // A refused chunk leaves the table open and as it was.
    QVERIFY(c->users_table);
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-1")),
             bw_sync_fixture::user_record(QStringLiteral("u-1"), QStringLiteral("First 1")));
}

// 101 lines is one more than the 100 rows that empty_lines_stay_free_rows() gives its bw_table.
// Block 1 is not seeded, so even a partly written block would add a file to the listing.
void tst_sync_hostile::block_with_too_many_lines()
{
    QStringList lines;
    for (int i = 0; i < 101; ++i)
        lines.append(bw_sync_fixture::user_record(QStringLiteral("u-x%1").arg(i), secret));
    const QStringList before = bw_sync_fixture::file_listing(root->path());
    QVERIFY(!c->process_download_package(bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(users, 1, lines)})));
    QCOMPARE(bw_sync_fixture::file_listing(root->path()), before);
    QVERIFY(bw_sync_fixture::editor_log().contains(QStringLiteral("Block with too many lines")));
    bw_sync_fixture::start_editor_log();
}

// An empty line in a block is a row without a record, and it must keep its place: dropping it
// would shift the rows after it. Row 2 comes as base64 and row 0 as plain text, and both must be
// stored in the same enciphered form.
void tst_sync_hostile::empty_lines_stay_free_rows()
{
    const QStringList lines = {bw_sync_fixture::user_record(QStringLiteral("u-a"), QStringLiteral("A")), QString(),
                               QString::fromLatin1(bw_sync_fixture::user_record(QStringLiteral("u-c"), QStringLiteral("C"))
                                                       .toUtf8()
                                                       .toBase64()),
                               QString()};
    QVERIFY(c->process_download_package(bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(users, 0, lines)})));
    QFile block(c->local_data.local_folder + QStringLiteral("users/users0.bwdb"));
    QVERIFY(block.open(QIODevice::ReadOnly));
    const QStringList stored = QString::fromUtf8(block.readAll()).split(QStringLiteral("bwv66qk\n\n"));
    // Four rows are joined by three separators: u-a, nothing, u-c, nothing. The last row is empty,
    // so the text ends with a separator and the split still gives four parts.
    QCOMPARE(stored.size(), 4);
    QVERIFY(stored.at(0).startsWith(QStringLiteral("bw8e334bjn")));
    QCOMPARE(stored.at(1), QString());
    QVERIFY(stored.at(2).startsWith(QStringLiteral("bw8e334bjn")));
    QCOMPARE(stored.at(3), QString());

    qint64 used = 0;
    const QMap<QString, QString> records = bw_sync_fixture::local_records(c->local_data.local_folder, users, &used);
    QCOMPARE(used, qint64(2));
    // QMap returns its keys sorted, so the order of this comparison does not depend on the order
    // of rows in the file.
    QCOMPARE(records.keys(), QStringList({QStringLiteral("u-a"), QStringLiteral("u-c")}));
    // A free row takes the next new record.
    c->open_table(users);
    bw_table table(nullptr, c->local_data.local_folder + users, 100, QStringLiteral("u"), encryption_enciphered, true);
    table.write_record(bw_sync_fixture::user_record(QStringLiteral("u-new"), QStringLiteral("New")));
    // Rows count from 0. Rows 0 and 2 are taken by u-a and u-c, so the new record goes into row 1
    // and not after the end of the block.
    QCOMPARE(table.get_record_at(1), bw_sync_fixture::user_record(QStringLiteral("u-new"), QStringLiteral("New")));
}

// Size is what the stream really inflates to, claimed is what its prefix says. The rows set the
// two against each other so that neither can be the only thing checked.
void tst_sync_hostile::inflated_size_is_capped_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<quint32>("claimed");

    // Only 1000 bytes are inside, so the claim alone must not lead to a 4 GB allocation.
    QTest::newRow("claims 4 GB") << qint64(1000) << quint32(0xFFFFFFFFu);
    QTest::newRow("claims what it holds, 300 MB") << qint64(300) * 1024 * 1024 << quint32(300u * 1024 * 1024);
    // The prefix looks harmless, so the limit has to hold while the data is being inflated.
    QTest::newRow("claims 1 KB, holds 300 MB") << qint64(300) * 1024 * 1024 << quint32(1024);
    QTest::newRow("claims nothing, holds 300 MB") << qint64(300) * 1024 * 1024 << quint32(0);
}

void tst_sync_hostile::inflated_size_is_capped()
{
    QFETCH(qint64, size);
    QFETCH(quint32, claimed);
    const QStringList before = bw_sync_fixture::file_listing(root->path());
    // Deflate shrinks zeros about a thousandfold, so 300 MB arrive as a pack of a few hundred
    // kilobytes. A limit on the size of the pack as received would not stop it.
    QVERIFY(!c->process_download_package(zero_pack(size, claimed)));
    QCOMPARE(bw_sync_fixture::file_listing(root->path()), before);
    QVERIFY(bw_sync_fixture::editor_log().contains(
        QStringLiteral("process_download_package sent NULL data or data that failed to uncompress")));
    bw_sync_fixture::start_editor_log();
}

// Each change is numbered 11, the one after the seeded 10, so it is handled at once and not held
// back behind a gap. Every row leaves u2_after empty, meaning u-2 must come through untouched.
void tst_sync_hostile::hostile_changes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("u2_after");     // empty: u-2 as it was
    QTest::addColumn<QString>("u1_first_name");
    QTest::addColumn<QString>("stray_id");     // an id that must not appear

    const QString u2 = QStringLiteral("u-2");
    // The change is addressed to u-1 but its record says u-2. Neither may be written: u-2 keeps
    // its text and u-1 stays "First 1".
    QTest::newRow("create under another item's id")
        << item(QStringLiteral("u-1"), 11, {QStringLiteral("create")}, bw_sync_fixture::user_record(u2, secret))
        << QString() << QStringLiteral("First 1") << QString();
    QTest::newRow("create without an id in the record")
        << item(QStringLiteral("u-5"), 11, {QStringLiteral("create")}, QStringLiteral("<first_name>") + secret + QStringLiteral("</first_name>"))
        << QString() << QStringLiteral("First 1") << QStringLiteral("u-5");
    QTest::newRow("id that is a path")
        << item(QStringLiteral("../../u-2"), 11, {QStringLiteral("create")}, bw_sync_fixture::user_record(QStringLiteral("../../u-2"), secret))
        << QString() << QStringLiteral("First 1") << QStringLiteral("../../u-2");
    // In a comma-separated list this id would read as two, u-1 and u-2. hostile_changes()
    // therefore also checks that changed_object_bwid_list does not contain it.
    QTest::newRow("id with a comma")
        << item(QStringLiteral("u-1,u-2"), 11, {QStringLiteral("create")}, bw_sync_fixture::user_record(QStringLiteral("u-1,u-2"), secret))
        << QString() << QStringLiteral("First 1") << QStringLiteral("u-1,u-2");
    // Only the bwid tag is ignored. The first_name tag of the same change still applies, so the
    // name becomes "Ann" while the id stays u-1.
    QTest::newRow("tag bwid")
        << item(QStringLiteral("u-1"), 11, {QStringLiteral("bwid"), QStringLiteral("first_name")},
                QStringLiteral("<bwid>u-2</bwid><first_name>Ann</first_name>"))
        << QString() << QStringLiteral("Ann") << QString();
    QTest::newRow("tag path ending in bwid")
        << item(QStringLiteral("u-1"), 11, {QStringLiteral("extra.bwid"), QStringLiteral("first_name")},
                QStringLiteral("<extra><bwid>u-2</bwid></extra><first_name>Ann</first_name>"))
        << QString() << QStringLiteral("Ann") << QString();
    // The first four names are refused one by one and the fifth is sound, so "Ann" must arrive.
    // Pasted between angle brackets, the first name would close its element and open another.
    QTest::newRow("tag names that are not element names")
        << item(QStringLiteral("u-1"), 11,
                {QStringLiteral("first_name></first_name><x"), QStringLiteral("a b"), QStringLiteral(".first_name"),
                 QStringLiteral("first_name..x"), QStringLiteral("first_name")},
                QStringLiteral("<first_name>Ann</first_name>"))
        << QString() << QStringLiteral("Ann") << QString();
    // The nested u-2 stands before the record's own id, so a search for the first bwid in the text
    // would find the wrong one. The change has no effect, and u-1 keeps "First 1".
    QTest::newRow("value that carries another id")
        << item(QStringLiteral("u-1"), 11, {QStringLiteral("create")},
                QStringLiteral("<first_name><bwid>u-2</bwid></first_name><bwid>u-1</bwid>"))
        << QString() << QStringLiteral("First 1") << QString();
    QTest::newRow("removal of another record through a path")
        << item(QStringLiteral("u-1/../u-2"), 11, {QStringLiteral("delete_record")}, QString())
        << QString() << QStringLiteral("First 1") << QString();
}

void tst_sync_hostile::hostile_changes()
{
    QFETCH(QString, change);
    QFETCH(QString, u2_after);
    QFETCH(QString, u1_first_name);
    QFETCH(QString, stray_id);

    const QString u2_before = c->users_table->get_record(QStringLiteral("u-2"));
    const QString u3_before = c->users_table->get_record(QStringLiteral("u-3"));
    // The return value is left unchecked. What counts is the state afterwards, including the sync
    // position compared at the end.
    c->process_download_package(sync_pack(users, db_name, {change}));

    QCOMPARE(c->users_table->get_record(QStringLiteral("u-2")), u2_after.isEmpty() ? u2_before : u2_after);
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-3")), u3_before);
    const QString u1 = c->users_table->get_record(QStringLiteral("u-1"));
    QCOMPARE(bw_tag_record(u1).get_tag(QStringLiteral("bwid")), QStringLiteral("u-1"));
    QCOMPARE(bw_tag_record(u1).get_tag(QStringLiteral("first_name")), u1_first_name);
    if (!stray_id.isEmpty())
        QVERIFY(c->users_table->get_record(stray_id).isEmpty());
    QVERIFY(!c->local_data.changed_object_bwid_list.contains(QStringLiteral("u-1,u-2")));
    // Every record holds its own id, and only the tables' own files exist.
    qint64 used = 0;
    const QMap<QString, QString> records = bw_sync_fixture::local_records(c->local_data.local_folder, users, &used);
    // local_records() keys its map by id while used counts the filled rows. Two rows with the same
    // id would fall together in the map and make it smaller than used.
    QCOMPARE(qint64(records.size()), used);
    for (const QString& file : bw_sync_fixture::file_listing(root->path()))
        QVERIFY2(file.startsWith(root->path() + QStringLiteral("/connections")), qPrintable(file));
    // The number counts either way: nothing waits for it.
    QCOMPARE(c->local_data.sync_list.size(), 1);
    QCOMPARE(c->local_data.sync_list.at(0).max, qint64(11));
}

void tst_sync_hostile::sync_chunk_names_data()
{
    QTest::addColumn<QString>("sync_type");
    QTest::addColumn<QString>("db");

    // Written into the sync log as it stands, this type would end the table_name element and add a
    // max of 99.
    QTest::newRow("type that breaks out of the sync log") << QStringLiteral("users</table_name><max>99</max>") << db_name;
    QTest::newRow("type that is a path") << QStringLiteral("../users") << db_name;
    QTest::newRow("unknown type") << QStringLiteral("results") << db_name;
    // The same trick through the database name: it closes db_name and starts a table_name of its
    // own.
    QTest::newRow("database name with tags") << users << QStringLiteral("x</db_name><table_name>users");
    QTest::newRow("database name with a line feed") << users << QStringLiteral("x\ny");
}

// The change itself is sound and would rename u-1, so only the bad type or database name can be
// what stops it. Unlike in hostile_changes(), its number must not count either: the stored
// position stays at 10 and does not become 11.
void tst_sync_hostile::sync_chunk_names()
{
    QFETCH(QString, sync_type);
    QFETCH(QString, db);
    const QString before = bw_sync_fixture::stored_sync_log(*c);
    const QString u1 = c->users_table->get_record(QStringLiteral("u-1"));
    c->process_download_package(
        sync_pack(sync_type, db, {item(QStringLiteral("u-1"), 11, {QStringLiteral("first_name")},
                                       QStringLiteral("<first_name>") + secret + QStringLiteral("</first_name>"))}));
    QCOMPARE(c->users_table->get_record(QStringLiteral("u-1")), u1);
    QCOMPARE(c->local_data.sync_list.size(), 1);
    const QList<sync_table_entry> stored = c->parse_sync_log(bw_sync_fixture::stored_sync_log(*c));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).table_name, users);
    QCOMPARE(stored.at(0).max, qint64(10));
    // section() with 0, 0 gives the text before the first last_sync tag, so that tag's value and
    // whatever follows it are left out of the comparison.
    QCOMPARE(bw_sync_fixture::stored_sync_log(*c).section(QStringLiteral("<last_sync>"), 0, 0),
             before.section(QStringLiteral("<last_sync>"), 0, 0));
}

// The chunk belongs to users but lists three positions: one with markup in the database name, one
// with a path as table name and one sound entry for accounts. Only accounts may reach the stored
// log, and the two bad entries must not spoil it.
void tst_sync_hostile::sync_positions_with_hostile_entries()
{
    const QString positions = bw_test_pack_builder::sync_log_entry(QStringLiteral("a<b"), users, 500)
                              + bw_test_pack_builder::sync_log_entry(db_name, QStringLiteral("../users"), 500)
                              + bw_test_pack_builder::sync_log_entry(db_name, QStringLiteral("accounts"), 7);
    QVERIFY(c->process_download_package(bw_test_pack_builder::pack({bw_test_pack_builder::position_chunk(users, positions)})));
    QList<sync_table_entry> stored = c->parse_sync_log(bw_sync_fixture::stored_sync_log(*c));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).table_name, QStringLiteral("accounts"));
    // Another table's position brings none of its changes: they are missing.
    QCOMPARE(stored.at(0).max, qint64(-1));
    const sync_table_entry* accounts = sync_table_entry::find(c->local_data.sync_list, QStringLiteral("accounts"), db_name);
    QVERIFY(accounts);
    // Change numbers start at 0, so position 7 stands for the eight changes 0 to 7. With none of
    // them here, the stored max is -1, one below the first number.
    QCOMPARE(accounts->items.size(), 8);
    for (const sync_log_item& item : accounts->items)
        QVERIFY(item.missing);
}

// The change jumps from 10 to four trillion. Holding one missing item per skipped number, as is
// done for accounts above, would use up memory, so the gap has to be refused before the list is
// filled.
void tst_sync_hostile::huge_gap_is_bounded()
{
    const QString far = item(QStringLiteral("u-1"), 4000000000000LL, {QStringLiteral("first_name")},
                             QStringLiteral("<first_name>Far</first_name>"));
    c->process_download_package(sync_pack(users, db_name, {far}));
    QCOMPARE(c->local_data.sync_list.size(), 1);
    const sync_table_entry& entry = c->local_data.sync_list.at(0);
    QCOMPARE(entry.max, qint64(10));
    // Nothing is held or counted missing: the table is left out of the sync
    // log on disk, so the next log-on downloads it whole.
    QVERIFY(entry.items.isEmpty());
    // Memory and disk differ on purpose: the entry in sync_list still says 10, while stored_max()
    // gives -2 for users.
    QCOMPARE(bw_sync_fixture::stored_max(*c, users), qint64(-2));
    QVERIFY(!c->users_table->get_record(QStringLiteral("u-1")).contains(QStringLiteral("Far")));
    QVERIFY(bw_sync_fixture::editor_log().contains(QStringLiteral("leave too many missing")));
    bw_sync_fixture::start_editor_log();
}

void tst_sync_hostile::block_lines_keep_their_bytes_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("base64");

    // QString and QByteArray carry a NUL as an ordinary character, but code that treats the line
    // as a C string would stop after the "a".
    const QString nul = QStringLiteral("<bwid>u-n</bwid><first_name>a") + QChar(0) + QStringLiteral("b</first_name>");
    // U+FEFF becomes the bytes EF BB BF in UTF-8. Decoding the line to a QString and encoding it
    // again could lose them at the start, so the base64 line has to be used as bytes.
    const QString bom = QChar(0xFEFF) + QStringLiteral("<bwid>u-b</bwid><first_name>b</first_name>");
    QTest::newRow("NUL in a plain line") << nul << false;
    QTest::newRow("NUL in a base64 line") << nul << true;
    QTest::newRow("leading byte-order mark in a base64 line") << bom << true;
}

// A block line is enciphered from its bytes as they came: nothing cut at a
// NUL, no byte-order mark dropped.
void tst_sync_hostile::block_lines_keep_their_bytes()
{
    QFETCH(QString, record);
    QFETCH(bool, base64);
    const QString line = base64 ? QString::fromLatin1(record.toUtf8().toBase64()) : record;
    QVERIFY(c->process_download_package(bw_test_pack_builder::pack({bw_test_pack_builder::table_chunk(users, 2, {line})})));
    QFile block(c->local_data.local_folder + QStringLiteral("users/users2.bwdb"));
    QVERIFY(block.open(QIODevice::ReadOnly));
    const QByteArray stored = block.readAll();
    QVERIFY(stored.startsWith("bw8e334bjn"));
    // The ten characters skipped are the marker checked just above. The block holds a single line,
    // so no separator follows and the rest is all cipher text. Comparing bytes, not strings, shows
    // a lost NUL or byte-order mark.
    QCOMPARE(c->cipher.decrypt(stored.mid(10)), record.toUtf8());
}

// Sends the same awkward characters as a changed value. They must survive both in the stored
// settings and in the text passed on with data_change_signal.
void tst_sync_hostile::change_values_keep_their_bytes()
{
    const QString value = QChar(0xFEFF) + QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    QSignalSpy changes(c.get(), &bw_connect::data_change_signal);
    // No position was seeded for settings, so the first change there has number 0.
    c->process_download_package(sync_pack(QStringLiteral("settings"), db_name,
                                          {item(QStringLiteral("s-1"), 0, {QStringLiteral("create")},
                                                QStringLiteral("<note>") + value + QStringLiteral("</note>"))}));
    QCOMPARE(c->local_data.db_settings.get_tag(QStringLiteral("note")), value);
    QCOMPARE(changes.size(), 1);
    // The second signal argument is a string list. value(0) gives an empty string if the list is
    // empty, so the check then fails without an index out of range.
    QVERIFY(changes.at(0).at(1).toStringList().value(0).contains(value));
}

// A connection whose address names no local folder refuses packs: nothing
// lands in the current folder, and a download fails at its first pack.
void tst_sync_hostile::no_local_folder_writes_nothing()
{
    QTemporaryDir current;
    const QString before_current = QDir::currentPath();
    // With an empty local_folder, a path such as "users/users0.bwdb" would be relative and resolve
    // against the current folder. Moving to an empty temporary folder makes such a file visible.
    QVERIFY(QDir::setCurrent(current.path()));
    QDir(root->path()).mkpath(QStringLiteral("other"));
    const QString folder = root->path() + QStringLiteral("/other/");
    sync_test_connect d(nullptr,
                        QStringLiteral("<connection_name>no folder</connection_name><connection_id>nf</connection_id>"
                                       "<address>127.0.0.1/x</address><port>9</port><username>tester</username>"
                                       "<password>secret</password>"),
                        0, folder, bw_sync_fixture::connection_strings());
    // A sound pack with settings, a table block and a position, so that all three kinds of content
    // are offered and only the absent folder can be the reason for refusing it.
    const QString pack = bw_test_pack_builder::pack(
        {bw_test_pack_builder::settings_chunk(QStringLiteral("<db_name>nf</db_name>")),
         bw_test_pack_builder::table_chunk(users, 0, {bw_sync_fixture::user_record(QStringLiteral("u-1"), secret)}),
         bw_test_pack_builder::position_chunk(users, bw_test_pack_builder::sync_log_entry(db_name, users, 3))});

    const bool processed = d.process_download_package(pack);

    // A download: its first pack fails it at once.
    d.state = connected;
    d.synchronising = true;
    d.packs_expected = 3;
    QSignalSpy warnings(&d, &bw_connect::warning_message);
    d.data_package_reply(bw_tag_record(QStringLiteral("<pack_number>0</pack_number><bw_data>") + pack
                                       + QStringLiteral("</bw_data>")));
    const QStringList written = bw_sync_fixture::file_listing(current.path());
    const QStringList in_folder = bw_sync_fixture::file_listing(folder);
    // The current folder is restored before the checks. A failed QVERIFY returns at once, which
    // would leave the process in a folder that is deleted with current.
    QVERIFY(QDir::setCurrent(before_current));

    QVERIFY(!processed);
    QCOMPARE(written, QStringList());
    QCOMPARE(in_folder, QStringList());
    QVERIFY(d.local_data.local_folder.isEmpty());
    QVERIFY(!d.synchronising);
    QCOMPARE(d.packs_received, qint64(0));
    QCOMPARE(d.state, disconnected);
    QCOMPARE(warnings.size(), 1);
    // The message is the connection name, " - ", the advice text, then a space and the address.
    // Exactly one is expected, so a single failed download does not warn twice.
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("no folder - ")
                                                  + d.string_for(QStringLiteral("download_failed_advice"))
                                                  + QStringLiteral(" 127.0.0.1/x"));
    QVERIFY(bw_sync_fixture::editor_log().contains(QStringLiteral("no local folder")));
}

// The Q_OBJECT class is defined in this source file and not in a header, so the generated moc code
// has to be included after it.
QTEST_MAIN(tst_sync_hostile)
#include "tst_sync_hostile.moc"
