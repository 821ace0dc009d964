// The simulation's second reader of the table files: a table the editor wrote
// reads back record for record, and each way the files can disagree with one
// another is named (each row spoils a table of 150 records, 3 removed, in one
// way).
#include "bw_encrypt.h"
#include "bw_table.h"
#include "bw_table_file_reader.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Shared by the two helpers below, so cutting a block and joining it again uses the same bytes.
const QByteArray separator = QByteArrayLiteral("bwv66qk\n\n");

// Cuts a block file at each separator, so the list position of a line is its row in that block. A
// file without a separator comes back as one line, and an empty file as one empty line.
QList<QByteArray> block_lines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    QList<QByteArray> lines;
    for (int at = 0;;)
    {
        const int cut = bytes.indexOf(separator, at);
        lines.append(bytes.mid(at, cut < 0 ? -1 : cut - at));
        if (cut < 0)
            break;
        at = cut + separator.size();
    }
    return lines;
}

// Puts the separator between lines and not after the last, so lines taken from block_lines() and
// left unchanged give back the same bytes.
void write_block_lines(const QString& path, const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines.size(); ++i)
        bytes += (i > 0 ? separator : QByteArray()) + lines.at(i);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}
}

class tst_bw_table_file_reader : public QObject
{
    Q_OBJECT

private slots:
    void spoiled_files_are_named_data();
    void spoiled_files_are_named();
};

void tst_bw_table_file_reader::spoiled_files_are_named_data()
{
    // The first column picks the edit made to the files; the second is a piece of text the summary
    // of the reader's findings must contain. Both empty means no edit and no finding.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("named");
    QTest::newRow("as the editor wrote it") << QString() << QString();
    QTest::newRow("two lines swapped under the index") << QStringLiteral("swap") << QStringLiteral("the index puts");
    QTest::newRow("a line that does not decipher") << QStringLiteral("garble") << QStringLiteral("does not decipher");
    QTest::newRow("a used row listed free") << QStringLiteral("free") << QStringLiteral("holds a record");
    QTest::newRow("the index file cut short") << QStringLiteral("cut_index") << QStringLiteral("index file does not read");
    QTest::newRow("a record in two rows") << QStringLiteral("twice") << QStringLiteral("two rows");
    QTest::newRow("a block number missing") << QStringLiteral("gap") << QStringLiteral("never read");
    QTest::newRow("a file that is none of the table's") << QStringLiteral("stray") << QStringLiteral("stray");
}

void tst_bw_table_file_reader::spoiled_files_are_named()
{
    QFETCH(QString, spoil);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/users");
    QMap<QString, QString> written;
    {
        // The table lives in its own scope, so it is gone before the files are altered and read.
        // With 100 rows a block, 150 records need two files, 0.bwdb and 1.bwdb.
        bw_table table(nullptr, folder, 100, QStringLiteral("u"), encryption_enciphered, true);
        table.begin_batch();
        for (int i = 0; i < 150; ++i)
        {
            const QString record = QStringLiteral("<bwid>u-%1</bwid><name>Name %1</name>").arg(i);
            table.write_record(record);
            written.insert(QStringLiteral("u-%1").arg(i), record);
        }
        // Removed records leave the expected map but keep their rows: 147 records remain while the
        // reader must still count 150 rows.
        for (const int i : {3, 40, 120})
        {
            table.remove_record(QStringLiteral("u-%1").arg(i));
            written.remove(QStringLiteral("u-%1").arg(i));
        }
        QVERIFY(table.end_batch());
    }
    const QString base = folder + QStringLiteral("/users");
    QList<QByteArray> block0 = block_lines(base + QStringLiteral("0.bwdb"));
    // Rows 4 to 7 hold live records and row 3 a removed one. Copying row 4 over row 3 therefore
    // puts one record in two rows, and swapping 5 with 6 leaves the index pointing at the wrong
    // lines.
    if (spoil == QLatin1String("swap"))
        block0.swapItemsAt(5, 6);
    else if (spoil == QLatin1String("garble"))
        block0[7] = QByteArrayLiteral("bw8e334bjn%%%");
    else if (spoil == QLatin1String("twice"))
        block0[3] = block0.at(4);
    if (spoil == QLatin1String("swap") || spoil == QLatin1String("garble") || spoil == QLatin1String("twice"))
        write_block_lines(base + QStringLiteral("0.bwdb"), block0);
    if (spoil == QLatin1String("free"))
    {
        QFile file(base + QStringLiteral("dbunused"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QDataStream out(&file);
        // A fixed stream version keeps the list's encoding independent of the Qt the test is built
        // with.
        out.setVersion(QDataStream::Qt_5_2);
        // Row 3 really is free, but row 41 still holds u-41, which is the contradiction the reader
        // must name.
        out << QList<qint64>{3, 41};
    }
    if (spoil == QLatin1String("cut_index"))
    {
        QFile file(base + QStringLiteral("dbhash"));
        // ReadWrite keeps the contents; WriteOnly alone would empty the file before its size is
        // taken.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 3));
    }
    if (spoil == QLatin1String("gap"))
        QVERIFY(QFile::rename(base + QStringLiteral("1.bwdb"), base + QStringLiteral("2.bwdb")));
    if (spoil == QLatin1String("stray"))
    {
        QFile file(base + QStringLiteral("0.bwdb.tmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    bw_encrypt cipher;
    cipher.initialize();
    const bw_table_file_reader reader(folder, 100, cipher);
    // Joins four kinds of finding with bars, so a clean read gives exactly "|||". The words "two
    // rows", "never read" and "stray" are added here, while the other expected texts must come
    // from the reader's own problem message.
    const QString found = reader.problem + QLatin1Char('|') + reader.duplicate_ids.join(QLatin1Char(' '))
                          + (reader.duplicate_ids.isEmpty() ? QString() : QStringLiteral(" two rows")) + QLatin1Char('|')
                          + (reader.unread_blocks.isEmpty() ? QString() : QStringLiteral("never read")) + QLatin1Char('|')
                          + (reader.stray_files.isEmpty() ? QString() : QStringLiteral("stray"));
    if (named.isEmpty())
    {
        QCOMPARE(found, QStringLiteral("|||"));
        QCOMPARE(reader.records, written);
        QCOMPARE(reader.rows, qint64(150));
    }
    else
        QVERIFY2(found.contains(named), qPrintable(found));
}

QTEST_MAIN(tst_bw_table_file_reader)
#include "tst_bw_table_file_reader.moc"
