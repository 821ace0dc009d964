/*
 * Decodes a table's numbered block files into one flat list of rows, then checks that list against
 * the table's index and free-rows files. The constructor does the whole job in a fixed order:
 * blocks first, then the folder listing, then the map from id to row, which the index is compared
 * with, and last the free rows. Most findings are gathered as text and reading goes on, so one bad
 * row does not hide the next. The static function at the end stands apart from this and returns at
 * the first thing wrong in the two sync files.
 */
#include "bw_table_file_reader.h"

#include "bw_encrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace
{
// Stands between rows, not after each one: n separators give n + 1 rows, and an empty block file
// gives one free row.
const QByteArray separator = QByteArrayLiteral("bwv66qk\n\n");
const QString marker = QStringLiteral("bw8e334bjn");

// The value of the first <key> element.
QString element(const QString& text, const QString& key, bool* found = nullptr)
{
    // Plain text search, without nesting: the value ends at the first closing tag after the
    // opening one. In "<max>12</max>" the opening tag has 5 characters and the closing one starts
    // at 7, so 2 characters are taken from 5. `found` tells an empty element from a missing one,
    // as both return empty text.
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    const int at = text.indexOf(open);
    const int end = at < 0 ? -1 : text.indexOf(close, at + open.size());
    if (found)
        *found = end >= 0;
    if (end < 0)
        return QString();
    return text.mid(at + open.size(), end - at - open.size());
}

// Big-endian numbers and UTF-16 strings, as Qt's data stream of Qt 5.2 writes them.
class stream_bytes
{
public:
    explicit stream_bytes(const QByteArray& bytes) : data(bytes) {}
    // Goes from true to false and is not set back, so a caller can make several reads and ask once
    // afterwards.
    bool ok = true;
    bool at_end() const { return at == data.size(); }
    quint32 u32()
    {
        // Checked before a byte is taken, so a read that fails leaves the position where it was.
        if (at + 4 > data.size())
            return ok = false, 0;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | uchar(data.at(at++));
        return v;
    }
    qint64 i64()
    {
        if (at + 8 > data.size())
            return ok = false, 0;
        // Gathered unsigned, so that shifting into the top bit is well defined; eight bytes of FF
        // come back as -1.
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | uchar(data.at(at++));
        return qint64(v);
    }
    QString text()
    {
        // The length counts bytes, not characters: "ab" is stored as 4 and then four bytes. All
        // bits set is how Qt writes a null string, and no bytes follow it.
        const quint32 length = u32();
        if (!ok || length == 0xFFFFFFFFu)
            return QString();
        // An odd length cannot be UTF-16. The sum is made in 64 bits because a damaged length near
        // the top of quint32 would not fit an int.
        if (length % 2 != 0 || at + qint64(length) > data.size())
            return ok = false, QString();
        QString s;
        for (quint32 i = 0; i < length; i += 2, at += 2)
            s.append(QChar(ushort((uchar(data.at(at)) << 8) | uchar(data.at(at + 1)))));
        return s;
    }

private:
    QByteArray data;
    int at = 0;
};
}

bw_table_file_reader::bw_table_file_reader(const QString& folder, qint64 lines_per_block, bw_encrypt& cipher)
{
    // The files carry the folder's own name: folder "x/users" holds "users0.bwdb". fileName() is
    // empty for a path ending in "/", hence the rule against a trailing one.
    const QString name = QFileInfo(folder).fileName();
    const QString base = folder + QLatin1Char('/') + name;
    QStringList problems;
    // Rows as stored: the decoded record, or empty for a free row.
    QList<QString> decoded;
    // `blocks` is both the number of the next file and the count of those read. With files 0, 1
    // and 3, it stops at 2, and file 3 is listed as unread further down.
    while (blocks < 1000000 && QFile::exists(base + QString::number(blocks) + QStringLiteral(".bwdb")))
    {
        QFile file(base + QString::number(blocks) + QStringLiteral(".bwdb"));
        if (!file.open(QIODevice::ReadOnly))
        {
            problems << QStringLiteral("block %1 does not open").arg(blocks);
            break;
        }
        QByteArray bytes = file.readAll();
        // The separator holds bare line feeds, so a file with carriage returns would otherwise not
        // split and would come out as a single row.
        bytes.replace("\r\n", "\n");
        QList<QByteArray> parts;
        for (int at = 0;;)
        {
            const int cut = bytes.indexOf(separator, at);
            parts.append(bytes.mid(at, cut < 0 ? -1 : cut - at));
            if (cut < 0)
                break;
            at = cut + separator.size();
        }
        if (parts.size() > lines_per_block)
            problems << QStringLiteral("block %1 holds %2 lines, more than %3").arg(blocks).arg(parts.size()).arg(lines_per_block);
        // A block before the last holds lines_per_block rows; a short one is
        // padded with free rows when it is read.
        for (int k = 0; k < parts.size(); ++k)
        {
            // A row comes in one of four forms, tried in this order: empty, enciphered behind the
            // marker, plain text with a bwid tag, and otherwise Base64.
            const QString line = QString::fromUtf8(parts.at(k));
            QString record;
            if (line.isEmpty())
                record.clear();
            else if (line.contains(marker))
            {
                bool ok = false;
                record = cipher.decrypt_text(line.mid(marker.size()).toUtf8(), &ok);
                if (!ok)
                    problems << QStringLiteral("block %1 line %2 does not decipher").arg(blocks).arg(k);
            }
            else if (line.contains(QStringLiteral("<bwid>")))
                record = line;
            else
                record = QString::fromUtf8(QByteArray::fromBase64(line.toLatin1()));
            // A free row is an empty line; the editor writes nothing else that reads as empty.
            if (!line.isEmpty() && record.isEmpty())
                problems << QStringLiteral("block %1 line %2 does not decipher to a record").arg(blocks).arg(k);
            decoded.append(record);
        }
        // Counted before the padding, so the file looked for next is the following block. With 100
        // rows a block and 40 in block 0, 60 free rows are added once block 1 is seen to exist,
        // and block 1 starts at row 100.
        ++blocks;
        // Padding of a short block that is not the last: known once the next exists.
        if (QFile::exists(base + QString::number(blocks) + QStringLiteral(".bwdb")))
            while (decoded.size() < blocks * lines_per_block)
                decoded.append(QString());
    }
    rows = decoded.size();

    // Every file of the folder is one of the table's.
    static const QRegularExpression block_name(QStringLiteral("^(\\d+)\\.bwdb$"));
    // Hidden and system files are asked for by name because QDir leaves them out of a plain file
    // listing.
    for (const QString& file : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    {
        const QString rest = file.startsWith(name) ? file.mid(name.size()) : QString();
        const QRegularExpressionMatch m = block_name.match(rest);
        if (m.hasMatch())
        {
            // A number at or above the count lies past the gap where reading stopped, or is the
            // block that did not open.
            if (m.captured(1).toLongLong() >= blocks)
                unread_blocks << file;
            continue;
        }
        if (rest == QLatin1String("dbhash") || rest == QLatin1String("dbunused"))
            continue;
        stray_files << file;
    }

    QHash<QString, qint64> row_of;
    for (qint64 row = 0; row < rows; ++row)
    {
        const QString& record = decoded.at(int(row));
        if (record.isEmpty())
            continue;
        bool found = false;
        const QString id = element(record, QStringLiteral("bwid"), &found).trimmed();
        if (!found || id.isEmpty())
        {
            problems << QStringLiteral("row %1 holds a record without an id").arg(row);
            continue;
        }
        // The format allows it (the last row wins when the index is rebuilt),
        // but a table that is called settled holds each record once.
        if (row_of.contains(id))
            duplicate_ids << QStringLiteral("%1 (rows %2 and %3)").arg(id).arg(row_of.value(id)).arg(row);
        // Replaces an earlier row of the same id, so an id in rows 3, 7 and 9 is reported as 3 and
        // 7, then as 7 and 9, and ends up at 9.
        row_of.insert(id, row);
        records.insert(id, record);
    }

    // The index: when present, it names exactly the rows that hold records.
    QFile hash(base + QStringLiteral("dbhash"));
    bool index_read = false;
    if (hash.exists() && hash.open(QIODevice::ReadOnly))
    {
        stream_bytes in(hash.readAll());
        // Qt streams a hash as a count followed by key and value pairs. The loop also asks `ok`,
        // so a damaged, huge count ends at the end of the data.
        const quint32 count = in.u32();
        QHash<QString, qint64> index;
        for (quint32 i = 0; in.ok && i < count; ++i)
        {
            const QString id = in.text();
            const qint64 row = in.i64();
            if (in.ok)
                index.insert(id, row);
        }
        // Bytes left over after the counted entries also make the index unreadable.
        if (!in.ok || !in.at_end())
            problems << QStringLiteral("the index file does not read");
        else
        {
            index_read = true;
            // Two passes, since each sees what the other cannot: this one finds wrong rows and ids
            // the blocks lack (shown as row -1), the next finds records the index leaves out.
            for (auto it = index.cbegin(); it != index.cend(); ++it)
                if (row_of.value(it.key(), -1) != it.value())
                    problems << QStringLiteral("the index puts %1 in row %2, the blocks in row %3")
                                    .arg(it.key())
                                    .arg(it.value())
                                    .arg(row_of.value(it.key(), -1));
            for (auto it = row_of.cbegin(); it != row_of.cend(); ++it)
                if (!index.contains(it.key()))
                    problems << QStringLiteral("the index lacks %1 of row %2").arg(it.key()).arg(it.value());
        }
    }
    // The free rows: when present beside a read index, rows without a record.
    QFile unused(base + QStringLiteral("dbunused"));
    if (index_read && unused.exists() && unused.open(QIODevice::ReadOnly))
    {
        stream_bytes in(unused.readAll());
        const quint32 count = in.u32();
        QSet<qint64> seen;
        for (quint32 i = 0; in.ok && i < count; ++i)
        {
            const qint64 row = in.i64();
            if (!in.ok)
                break;
            // One past the blocks there are is checked, and the index rebuilt, at opening.
            if (row >= (blocks + 1) * lines_per_block)
                break;
            if (seen.contains(row))
                problems << QStringLiteral("free row %1 is listed twice").arg(row);
            seen.insert(row);
            // Rows past the last line read have no record to clash with, and at() must not be
            // asked for them.
            if (row < rows && !decoded.at(int(row)).isEmpty())
                problems << QStringLiteral("free row %1 holds a record").arg(row);
        }
        if (!in.ok)
            problems << QStringLiteral("the free-rows file does not read");
    }
    // Five problems at most are kept, to stay readable. Duplicates, stray files and unread blocks
    // are not among them, so a caller has to look at those lists too.
    problem = problems.mid(0, 5).join(QStringLiteral("; "));
}

// On an early return the output arguments may be partly filled. `positions` is added to, not
// cleared, so it should come in empty, or old keys count as duplicates.
QString bw_table_file_reader::read_sync_files(const QString& local_folder, bw_encrypt& cipher, QStringList* unsettled,
                                              QMap<QString, qint64>* positions)
{
    // An absent file gives empty text with `ok` true, which is why the callers ask again whether
    // the file exists before judging its content.
    const auto deciphered = [&](const QString& name, bool* ok) {
        QFile file(local_folder + name);
        *ok = true;
        if (!file.exists())
            return QString();
        if (!file.open(QIODevice::ReadOnly))
            return *ok = false, QString();
        return cipher.decrypt_text(file.readAll(), ok);
    };
    bool ok = false;
    const QString cache = deciphered(QStringLiteral("cache.bwc"), &ok);
    if (!ok)
        return QStringLiteral("cache.bwc does not decipher");
    if (QFile::exists(local_folder + QStringLiteral("cache.bwc")))
    {
        static const QRegularExpression date(QStringLiteral("^\\d{14}$"));
        if (!date.match(element(cache, QStringLiteral("last_sync"))).hasMatch())
            return QStringLiteral("cache.bwc has no date of its writing");
        for (int at = cache.indexOf(QStringLiteral("<sync_log>")); at >= 0; at = cache.indexOf(QStringLiteral("<sync_log>"), at + 1))
        {
            const int end = cache.indexOf(QStringLiteral("</sync_log>"), at);
            if (end < 0)
                return QStringLiteral("cache.bwc holds an entry without its end");
            // Cut to this one entry, so that a missing element is not answered from the next
            // entry.
            const QString entry = cache.mid(at, end - at);
            bool number = false;
            const qint64 max = element(entry, QStringLiteral("max")).toLongLong(&number);
            const QString key = element(entry, QStringLiteral("table_name")) + QLatin1Char(' ') + element(entry, QStringLiteral("db_name"));
            if (!number)
                return QStringLiteral("cache.bwc holds %1 without a number").arg(key);
            if (positions)
            {
                // Duplicates are noticed through the caller's map, so without `positions` this
                // check does not run.
                if (positions->contains(key))
                    return QStringLiteral("cache.bwc holds %1 twice").arg(key);
                positions->insert(key, max);
            }
        }
    }
    const QString names = deciphered(QStringLiteral("unsettled.bwc"), &ok);
    if (!ok)
        return QStringLiteral("unsettled.bwc does not decipher");
    if (QFile::exists(local_folder + QStringLiteral("unsettled.bwc")))
    {
        // An element that is present but empty is valid and gives an empty list; only a missing
        // element is an error.
        bool found = false;
        const QString list = element(names, QStringLiteral("unsettled_tables"), &found);
        if (!found)
            return QStringLiteral("unsettled.bwc names no tables");
        if (unsettled)
            *unsettled = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    return QString();
}
