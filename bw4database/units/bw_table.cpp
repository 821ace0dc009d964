#include "bw_table.h"

#include <QBitArray>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace
{
const QByteArray line_separator_utf8("bwv66qk\n\n");
const QString cipher_marker = QStringLiteral("bw8e334bjn");
const QString index_suffix = QStringLiteral("dbhash");
const QString free_rows_suffix = QStringLiteral("dbunused");
const qint64 block_probe_limit = 1000000;

// A rename is only durable once its folder is; Windows journals it with the file.
bool sync_folder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// What goes into a file, written piece by piece so that a block is never
// held twice in memory.
using file_content = std::function<bool(QIODevice&)>;

file_content bytes_content(const QByteArray& bytes)
{
    return [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); };
}

// The lines joined by the separator, as UTF-8; notes where each line starts.
file_content lines_content(const QStringList& lines, QVector<qint64>& starts, qint64& size)
{
    return [&lines, &starts, &size](QIODevice& device) {
        starts.clear();
        starts.reserve(lines.size());
        size = 0;
        for (int i = 0; i < lines.size(); ++i)
        {
            if (i > 0)
            {
                if (device.write(line_separator_utf8) != line_separator_utf8.size())
                    return false;
                size += line_separator_utf8.size();
            }
            starts.append(size);
            const QByteArray bytes = lines.at(i).toUtf8();
            if (device.write(bytes) != bytes.size())
                return false;
            size += bytes.size();
        }
        return true;
    };
}

// QSaveFile writes a temporary file, syncs it and renames it over the old one,
// so a reader sees the old file or the new one, never a mixture.
bool write_whole_file(const QString& path, const file_content& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Flushed here: commit does not notice a failed flush of buffered bytes.
    if (!content(file) || !file.flush())
    {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

// The same without syncing, for a file that did not exist before: nothing
// acknowledged can be lost with it, and a batch syncs such files all at once
// at its end.
bool write_new_file_unsynced(const QString& path, const file_content& content)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = content(file) && file.flush();
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(std::filesystem::u8path(temporary.toStdString()),
                                std::filesystem::u8path(path.toStdString()), error);
    if (!written || error)
    {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Makes files written without syncing durable.
bool sync_files(const QString& folder, const QStringList& paths)
{
    if (paths.isEmpty())
        return true;
#ifdef Q_OS_LINUX
    // Past a few dozen files one call for the whole file system is cheaper
    // than one per file, though it also writes out other programs' data.
    if (paths.size() > 64)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        return ok;
    }
#else
    Q_UNUSED(folder);
#endif
    for (const QString& path : paths)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
#ifdef Q_OS_WIN
        if (::_commit(file.handle()) != 0)
            return false;
#elif defined(Q_OS_LINUX)
        if (::fdatasync(file.handle()) != 0)
            return false;
#else
        if (::fsync(file.handle()) != 0)
            return false;
#endif
    }
    return true;
}

// Once this returns, no crash can bring the file back.
bool remove_file_durably(const QString& path, const QString& folder)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path) && sync_folder(folder);
}

// Files read "as text": a carriage return before a line feed is dropped.
void drop_carriage_returns(QByteArray& bytes)
{
    if (bytes.contains('\r'))
        bytes.replace("\r\n", "\n");
}

// Where the next separator starts, or -1. Every separator holds a line feed,
// which memchr finds fast; enciphered and base64 lines hold none.
int find_separator(const QByteArray& bytes, int from)
{
    const char* const data = bytes.constData();
    const int size = bytes.size();
    int at = from + 7;
    while (at < size)
    {
        const void* hit = std::memchr(data + at, '\n', size_t(size - at));
        if (!hit)
            return -1;
        const int feed = int(static_cast<const char*>(hit) - data);
        if (feed - 7 >= from && feed + 1 < size && data[feed + 1] == '\n' && std::memcmp(data + feed - 7, "bwv66qk", 7) == 0)
            return feed - 7;
        at = feed + 1;
    }
    return -1;
}

// Byte for byte what QDataStream writes for the hash, which is walked from its
// last entry back to its first; collecting the entries forwards first is much
// cheaper than stepping a hash backwards.
QByteArray serialise_index(const QHash<QString, qint64>& index)
{
    std::vector<QHash<QString, qint64>::const_iterator> entries;
    entries.reserve(size_t(index.size()));
    qint64 total = 4;
    for (auto it = index.constBegin(); it != index.constEnd(); ++it)
    {
        entries.push_back(it);
        total += 4 + 2 * qint64(it.key().size()) + 8;
    }
    QByteArray bytes(int(total), Qt::Uninitialized);
    char* out = bytes.data();
    qToBigEndian<quint32>(quint32(index.size()), out);
    out += 4;
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry)
    {
        const QString& key = (*entry).key();
        qToBigEndian<quint32>(key.isNull() ? 0xFFFFFFFFu : quint32(key.size()) * 2, out);
        out += 4;
        const ushort* units = key.utf16();
        for (int i = 0; i < key.size(); ++i)
        {
            out[2 * i] = char(units[i] >> 8);
            out[2 * i + 1] = char(units[i] & 0xff);
        }
        out += 2 * key.size();
        qToBigEndian<qint64>((*entry).value(), out);
        out += 8;
    }
    return bytes;
}

QByteArray serialise_free_rows(const QList<qint64>& free_rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_2);
    stream << free_rows;
    return bytes;
}

QString folder_without_slash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}
}

// Which rows are taken, while the index and free-rows files are checked: a
// bit per row where the table is of a usual size, a set beyond that.
class bw_table::row_set
{
public:
    explicit row_set(qint64 rows) : use_bits(rows <= (qint64(1) << 28))
    {
        if (use_bits)
            bits.resize(int(rows));
    }
    bool contains(qint64 row) const { return use_bits ? bits.testBit(int(row)) : set.contains(row); }
    void insert(qint64 row)
    {
        if (use_bits)
            bits.setBit(int(row));
        else
            set.insert(row);
    }

private:
    bool use_bits;
    QBitArray bits;
    QSet<qint64> set;
};

bw_table::bw_table(QObject* parent, QString folder_name, qint64 lines_in_block, QString prefix,
                   e_encryption_type encryption, bool keep)
    : QObject(parent),
      bwid_matcher(QStringLiteral("<bwid>")),
      marker_matcher(cipher_marker),
      block_extension(QStringLiteral(".bwdb")),
      id_prefix(prefix),
      lines_per_block(lines_in_block),
      encoding(encryption),
      keep_decoded(keep)
{
    cipher.initialize();
    folder = folder_without_slash(folder_name);
    if (lines_per_block < 1)
    {
        log(log_critical, QStringLiteral("Table opened with fewer than one line per block, one is used: ") + folder);
        lines_per_block = 1;
    }
    if (!bw_tag_record::make_folder(folder) || !QFileInfo(folder).isDir())
    {
        log(log_fatal, QStringLiteral("Database table does not exist, and cannot be created ") + folder);
        bw_tag_record::stop_program(QStringLiteral("Database stopped because table does not exist"));
    }
    base_path = folder + QLatin1Char('/') + QFileInfo(folder).fileName();
    open_files();
}

bw_table::~bw_table()
{
    close();
}

QString bw_table::table_folder() const
{
    return folder + QLatin1Char('/');
}

QString bw_table::block_path(qint64 block) const
{
    return base_path + QString::number(block) + block_extension;
}

void bw_table::log(e_log_level level, const QString& message)
{
    logger.write_log(level, message, log_shared_classes);
}

// Opening: count the blocks, trust the index and free-rows files only when
// they pass every check, else rebuild both from the blocks.
void bw_table::open_files()
{
    current_block = -1;
    lines.clear();
    decoded_lines.clear();
    index.clear();
    free_rows.clear();
    layouts.clear();
    unreadable_blocks.clear();
    block_dirty = false;
    index_file_current = false;
    free_rows_file_current = false;
    unsynced_files.clear();
    index_from_blocks = false;

    remove_stale_temporaries();
    count_rows();

    QString problem;
    bool trusted = read_index_files(problem);
    if (trusted && short_block >= 0)
    {
        trusted = false;
        problem = QStringLiteral("Chunk ") + QString::number(short_block) + QStringLiteral(" in table: ") + base_path
                  + QStringLiteral(" is too small for its lines; the hash file has been recreated");
    }
    if (!trusted && !problem.isEmpty())
        log(log_critical, problem);
    if (trusted && !index.isEmpty())
    {
        index_file_current = true;
        return;
    }
    rebuild({});
}

// row_count from the block files; leaves the last block current.
void bw_table::count_rows()
{
    row_count = 0;
    count_blocks();
    if (block_count > 0)
    {
        const qint64 last = block_count - 1;
        if (read_file(last))
            row_count = last * lines_per_block + qMin<qint64>(lines.size(), lines_per_block);
        else
            row_count = block_count * lines_per_block;   // the unreadable block keeps its rows
    }
}

// Counting looks at each block file anyway, so it also notes a block before
// the last whose size cannot hold its lines: even free lines need their
// separators. That finds a cut or emptied block without reading any.
void bw_table::count_blocks()
{
    block_count = 0;
    short_block = -1;
    const qint64 least_size = lines_per_block > (qint64(1) << 40)
                                  ? std::numeric_limits<qint64>::max()
                                  : (lines_per_block - 1) * qint64(line_separator_utf8.size());
    qint64 previous_size = 0;
    while (block_count < block_probe_limit)
    {
        const QFileInfo block(block_path(block_count));
        if (!block.exists())
            break;
        if (block_count > 0 && short_block < 0 && previous_size < least_size)
            short_block = block_count - 1;
        previous_size = block.size();
        ++block_count;
    }
}

// A kill between writing a temporary file and renaming it leaves the
// temporary behind; it is never part of the table.
void bw_table::remove_stale_temporaries()
{
    const QString name = QFileInfo(folder).fileName();
    const QRegularExpression temporary(
        QStringLiteral("^") + QRegularExpression::escape(name)
        + QStringLiteral("(\\d+\\.bwdb|dbhash|dbunused)\\.([A-Za-z0-9]{6}|tmp)$"));
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (temporary.match(entry).hasMatch())
            QFile::remove(folder + QLatin1Char('/') + entry);
}

// The index file: a quint32 count, then per entry a QString (quint32 byte
// length, UTF-16 big-endian) and a qint64 row. Every count and length is
// checked against what is left of the file before anything is allocated.
bool bw_table::read_index_files(QString& problem)
{
    problem.clear();
    index.clear();
    free_rows.clear();
    free_rows_file_current = false;
    const QString path = base_path + index_suffix;
    if (!QFileInfo::exists(path))
        return false;
    problem = QStringLiteral("The hash file was found but could not be read: ") + base_path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() < 4)
        return false;
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    const quint32 count = qFromBigEndian<quint32>(at);
    at += 4;
    if (qint64(count) * 12 > end - at)
        return false;
    QHash<QString, qint64> read_index;
    read_index.reserve(int(count));
    row_set rows(row_count);
    // Opening has read the last block already, so its rows are checked for
    // free: an indexed row must hold a line.
    const qint64 last_start = current_block >= 0 ? current_block * lines_per_block : row_count;
    for (quint32 i = 0; i < count; ++i)
    {
        if (end - at < 4)
            return false;
        const quint32 length = qFromBigEndian<quint32>(at);
        at += 4;
        if (length == 0 || length == 0xFFFFFFFFu || (length & 1u) || qint64(length) + 8 > end - at)
            return false;
        QString key(int(length / 2), Qt::Uninitialized);
        qFromBigEndian<ushort>(at, key.size(), key.data());
        at += length;
        const qint64 row = qFromBigEndian<qint64>(at);
        at += 8;
        if (row < 0 || row >= row_count || rows.contains(row) || read_index.contains(key))
            return false;
        if (row >= last_start && lines.at(int(row - last_start)).isEmpty())
        {
            problem = QStringLiteral("The hash file names an empty row and has been recreated: ") + base_path
                      + QStringLiteral(" Row: ") + QString::number(row);
            return false;
        }
        read_index.insert(key, row);
        rows.insert(row);
    }
    if (at != end)
        return false;
    if (!read_free_rows_file(rows, problem))
        return false;
    index = read_index;
    problem.clear();
    return true;
}

// The free-rows file: a quint32 count and as many qint64 rows, nothing more;
// none of them may be indexed. A missing file is an empty list.
bool bw_table::read_free_rows_file(const row_set& indexed_rows, QString& problem)
{
    const QString path = base_path + free_rows_suffix;
    if (!QFileInfo::exists(path))
        return true;
    problem = QStringLiteral("The hash file failed a check of unused rows and has been recreated: ") + base_path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        problem = QStringLiteral("The unused file was found but could not be read: ") + base_path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() < 4)
        return false;
    const quint32 count = qFromBigEndian<quint32>(bytes.constData());
    if (qint64(count) * 8 != bytes.size() - 4)
        return false;
    QList<qint64> rows;
    rows.reserve(int(count));
    row_set seen(row_count);
    const qint64 last_start = current_block >= 0 ? current_block * lines_per_block : row_count;
    for (quint32 i = 0; i < count; ++i)
    {
        const qint64 row = qFromBigEndian<qint64>(bytes.constData() + 4 + 8 * i);
        if (row < 0 || row >= row_count || seen.contains(row) || indexed_rows.contains(row))
            return false;
        if (row >= last_start && !lines.at(int(row - last_start)).isEmpty())
            return false;
        seen.insert(row);
        rows.append(row);
    }
    free_rows = rows;
    free_rows_file_current = true;
    return true;
}

// Rebuilding reads every block: an empty line is a free row, a line with a
// bwid goes into the index, a line that decodes to no bwid is cleared.
// Lines that cannot be deciphered are left as they are, neither indexed nor
// free, so nothing unreadable is ever overwritten. An id found on two rows
// keeps the row that known_rows (the index before the rebuild) gives it, else
// its first row: the index knew the last write acknowledged for it.
void bw_table::rebuild(const QHash<QString, qint64>& known_rows)
{
    index.clear();
    free_rows.clear();
    free_rows_file_current = false;
    bool complete = drop_index_file();
    // Rows of blocks already passed that lost their id to a later row.
    QList<qint64> clear_later;
    for (qint64 j = 0; j < block_count; ++j)
    {
        if (!read_file(j))
        {
            complete = false;
            continue;
        }
        const bool last = j == block_count - 1;
        bool changed = false;
        if (!last && lines.size() != lines_per_block)
        {
            log(log_critical, QStringLiteral("Chunk ") + QString::number(j) + QStringLiteral(" in table: ") + base_path
                                  + QStringLiteral(" is not the correct size. It should be: ")
                                  + QString::number(lines_per_block) + QStringLiteral(", but it is: ")
                                  + QString::number(lines.size()));
            while (lines.size() < lines_per_block)
            {
                lines.append(QString());
                changed = true;
            }
        }
        if (lines.size() > lines_per_block)
            log(log_critical, QStringLiteral("Lines beyond the block size are ignored in chunk ") + QString::number(j)
                                  + QStringLiteral(" of table: ") + base_path);
        if (keep_decoded)
            while (decoded_lines.size() < lines.size())
                decoded_lines.append(QString());
        auto clear_line = [&](int k) {
            lines[k] = QString();
            if (keep_decoded)
                decoded_lines[k] = QString();
            free_rows.append(j * lines_per_block + k);
            changed = true;
        };
        const int usable = int(qMin<qint64>(lines.size(), lines_per_block));
        for (int k = 0; k < usable; ++k)
        {
            const qint64 row = j * lines_per_block + k;
            if (lines.at(k).isEmpty())
            {
                free_rows.append(row);
                continue;
            }
            bool ok = true;
            const QString decoded = decode_line(lines.at(k), &ok);
            if (!ok)
            {
                log(log_critical, QStringLiteral("Line in table could not be deciphered and is left as it is. Path: ")
                                      + base_path + QStringLiteral(" Row: ") + QString::number(row));
                continue;
            }
            const QString bwid = decoded.isEmpty() ? QString() : bw_tag_record(decoded).get_tag(QStringLiteral("bwid"));
            if (bwid.isEmpty())
            {
                // Records hold passwords: the log gets the line's length, never its text.
                if (!decoded.isEmpty())
                    log(log_critical, QStringLiteral("Line in table found without bwid. Path: ") + base_path
                                          + QStringLiteral(" Row: ") + QString::number(row)
                                          + QStringLiteral(" Line length: ") + QString::number(decoded.size()));
                clear_line(k);
                continue;
            }
            const auto found = index.find(bwid);
            if (found != index.end())
            {
                qint64 cleared = row;
                if (known_rows.value(bwid, -1) == row)
                {
                    cleared = found.value();
                    found.value() = row;
                    if (keep_decoded)
                        decoded_lines[k] = decoded;
                }
                log(log_critical, QStringLiteral("Line in table repeats a bwid already found and is cleared. Path: ")
                                      + base_path + QStringLiteral(" Row: ") + QString::number(cleared)
                                      + QStringLiteral(" bwid: ") + bwid);
                if (cleared / lines_per_block == j)
                    clear_line(int(cleared - j * lines_per_block));
                else
                    clear_later.append(cleared);
                continue;
            }
            index.insert(bwid, row);
            if (keep_decoded)
                decoded_lines[k] = decoded;
        }
        if (changed && !store_current_block(true))
            complete = false;
    }
    std::sort(clear_later.begin(), clear_later.end());
    for (int i = 0; i < clear_later.size();)
    {
        const qint64 j = clear_later.at(i) / lines_per_block;
        if (!read_file(j))
        {
            // Left as it is, its row is neither indexed nor free.
            complete = false;
            while (i < clear_later.size() && clear_later.at(i) / lines_per_block == j)
                ++i;
            continue;
        }
        for (; i < clear_later.size() && clear_later.at(i) / lines_per_block == j; ++i)
        {
            const int k = int(clear_later.at(i) - j * lines_per_block);
            lines[k] = QString();
            if (keep_decoded && k < decoded_lines.size())
                decoded_lines[k] = QString();
            free_rows.append(clear_later.at(i));
        }
        if (!store_current_block(true))
            complete = false;
    }
    index_from_blocks = true;
    block_writes_at_rebuild = block_writes;
    // While a block cannot be read or written, the index stays unwritten so
    // that the next opening looks at the blocks again. Inside a batch it is
    // written by end_batch, once the batch's blocks are durable.
    if (complete && unreadable_blocks.isEmpty())
    {
        if (!batch)
            save_index_files();
    }
    else
        log(log_critical, QStringLiteral("Table rebuilt without saving its index, a block could not be read or written: ")
                              + base_path);
}

// A row that does not hold what the index or the free list says shows that
// the index file was trusted wrongly: the index and free rows are made again
// from the blocks. False when that cannot help: the table is closed, its
// batch has failed, or nothing was written since the index was last made
// from the blocks.
bool bw_table::rebuild_at_use(qint64 row)
{
    if (closed || (batch && batch_failed))
        return false;
    if (index_from_blocks && block_writes == block_writes_at_rebuild)
        return false;
    if (!flush_dirty_block())
        return false;
    log(log_critical, QStringLiteral("Table row does not match its hash file, which is rebuilt from the blocks: ")
                          + base_path + QStringLiteral(" Row: ") + QString::number(row));
    const QHash<QString, qint64> known_rows = index;
    current_block = -1;
    lines.clear();
    decoded_lines.clear();
    layouts.clear();
    unreadable_blocks.clear();
    count_rows();
    rebuild(known_rows);
    return true;
}

bool bw_table::read_file(qint64 block)
{
    if (block == current_block)
        return true;
    flush_dirty_block();
    current_block = -1;
    lines.clear();
    decoded_lines.clear();
    if (block < 0)
        return false;
    const QString path = block_path(block);
    if (!QFileInfo::exists(path))
    {
        unreadable_blocks.remove(block);
        layouts.remove(block);
        current_block = block;
        return true;
    }
    QFile file(path);
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok)
    {
        bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok)
    {
        log(log_critical, QStringLiteral("Table read_file asked to read a file that could not be read ") + base_path
                              + QString::number(block));
        unreadable_blocks.insert(block);
        layouts.remove(block);
        return false;
    }
    unreadable_blocks.remove(block);
    const qint64 file_size = bytes.size();
    const bool had_carriage_returns = bytes.contains('\r');
    drop_carriage_returns(bytes);

    block_layout layout;
    layout.file_size = file_size;
    int start = 0;
    for (;;)
    {
        const int end = find_separator(bytes, start);
        layout.starts.append(start);
        if (end < 0)
        {
            lines.append(QString::fromUtf8(bytes.constData() + start, bytes.size() - start));
            break;
        }
        lines.append(QString::fromUtf8(bytes.constData() + start, end - start));
        start = end + line_separator_utf8.size();
    }
    // Offsets into a file whose carriage returns were dropped do not match the file.
    if (had_carriage_returns)
        layouts.remove(block);
    else
        layouts.insert(block, layout);
    if (keep_decoded)
        for (int i = 0; i < lines.size(); ++i)
            decoded_lines.append(QString());
    current_block = block;
    return true;
}

// Reads one line of a block that is not current, using the offsets found when
// the block was last read or written. 1: read; 0: not possible, read the
// block instead; -1: the block has no such line.
int bw_table::read_line_direct(qint64 block, qint64 line, QString& stored)
{
    const auto it = layouts.constFind(block);
    if (it == layouts.constEnd())
        return 0;
    const block_layout& layout = it.value();
    if (line >= layout.starts.size())
        return -1;
    const qint64 start = layout.starts.at(int(line));
    const qint64 end = line + 1 < layout.starts.size() ? layout.starts.at(int(line) + 1) - line_separator_utf8.size()
                                                       : layout.file_size;
    QFile file(block_path(block));
    if (!file.open(QIODevice::ReadOnly) || file.size() != layout.file_size || !file.seek(start))
        return 0;
    const QByteArray bytes = file.read(end - start);
    if (bytes.size() != end - start)
        return 0;
    stored = QString::fromUtf8(bytes.constData(), bytes.size());
    return 1;
}

namespace
{
QString bwid_of(const QString& record)
{
    return record.isEmpty() ? QString() : bw_tag_record(record).get_tag(QStringLiteral("bwid"));
}
}

// The index file is trusted at opening without reading the blocks, so every
// read checks that the row holds what the index says; when it does not, the
// index is made again from the blocks and the read tried once more.
QString bw_table::get_record(QString bwid)
{
    for (bool retried = false;; retried = true)
    {
        const auto it = index.constFind(bwid);
        if (it == index.constEnd())
            return QString();
        line_state state = line_state::not_read;
        const QString record = record_at(it.value(), false, state);
        if (state == line_state::not_read)
            return QString();
        if (bwid_of(record) == bwid)
            return record;
        // Never another id's record.
        if (retried || !rebuild_at_use(it.value()))
            return QString();
    }
}

QString bw_table::get_record_at(qint64 row)
{
    for (bool retried = false;; retried = true)
    {
        line_state state = line_state::not_read;
        const QString record = record_at(row, true, state);
        bool matches = state != line_state::missing;
        if (matches && !record.isEmpty())
        {
            const QString bwid = bwid_of(record);
            matches = !bwid.isEmpty() && index.value(bwid, -1) == row;
        }
        if (matches || retried || !rebuild_at_use(row))
            return record;
    }
}

// Walking the rows reads whole blocks; a lookup by id reads just its line
// when the block's layout is known.
QString bw_table::record_at(qint64 row, bool whole_block, line_state& state)
{
    state = line_state::not_read;
    if (row < 0)
        return QString();
    if (row >= row_count)
    {
        log(log_critical, QStringLiteral("Table asked for a record beyond the maximum number of records: ") + base_path
                              + QStringLiteral(" Row: ") + QString::number(row));
        return QString();
    }
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    const QString beyond = QStringLiteral("Table asked for a record beyond the number of lines in the block: ")
                           + base_path + QStringLiteral(" Line number: ") + QString::number(line)
                           + QStringLiteral(" Block number: ") + QString::number(block)
                           + QStringLiteral(" Row number: ") + QString::number(row);
    if (block != current_block && !whole_block)
    {
        QString stored;
        const int found = read_line_direct(block, line, stored);
        if (found == 1)
        {
            state = line_state::read;
            return decode_field(stored);
        }
        if (found == -1)
        {
            log(log_critical, beyond);
            state = line_state::missing;
            return QString();
        }
    }
    if (!read_file(block))
        return QString();
    if (line >= lines.size())
    {
        log(log_critical, beyond);
        state = line_state::missing;
        return QString();
    }
    state = line_state::read;
    if (!keep_decoded)
        return decode_field(lines.at(int(line)));
    while (decoded_lines.size() < lines.size())
        decoded_lines.append(QString());
    QString& decoded = decoded_lines[int(line)];
    if (decoded.isEmpty())
        decoded = decode_field(lines.at(int(line)));
    return decoded;
}

// Makes the row's block current and says whether its line holds that id's record.
bw_table::row_check bw_table::check_row(qint64 row, const QString& bwid)
{
    if (row < 0 || row >= row_count)
        return row_check::missing;
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    if (!read_file(block))
        return row_check::not_read;
    if (line >= lines.size())
        return row_check::missing;
    if (lines.at(int(line)).isEmpty())
        return row_check::empty;
    return stored_bwid(int(line)) == bwid ? row_check::holds_id : row_check::other_record;
}

// The bwid of a line of the current block.
QString bw_table::stored_bwid(int line)
{
    if (keep_decoded && line < decoded_lines.size() && !decoded_lines.at(line).isEmpty())
        return bwid_of(decoded_lines.at(line));
    return bwid_of(decode_field(lines.at(line)));
}

QString bw_table::encode_field(QString record)
{
    if (encoding == encryption_plain)
        return record;
    if (encoding == encryption_enciphered)
    {
        const QString enciphered = cipher.encrypt_text(record);
        if (enciphered.isEmpty() && !record.isEmpty())
            return QString();
        return cipher_marker + enciphered;
    }
    return QString::fromLatin1(record.toUtf8().toBase64());
}

QString bw_table::decode_field(QString line)
{
    return decode_line(line, nullptr);
}

// By content: the marker at the start means enciphered, "<bwid>" anywhere
// means plain, anything else is base64.
QString bw_table::decode_line(const QString& line, bool* ok)
{
    if (ok)
        *ok = true;
    if (line.isEmpty())
        return QString();
    if (line.startsWith(cipher_marker))
    {
        bool deciphered = false;
        const QString text = cipher.decrypt_text(line.midRef(cipher_marker.size()).toLatin1(), &deciphered);
        if (!deciphered)
        {
            if (ok)
                *ok = false;
            return QString();
        }
        return text;
    }
    if (bwid_matcher.indexIn(line) >= 0)
        return line;
    const QByteArray bytes = QByteArray::fromBase64(line.toLatin1());
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString bw_table::write_record(QString record)
{
    if (closed)
    {
        log(log_critical, QStringLiteral("Table asked to write after it was closed: ") + base_path);
        return QString();
    }
    if (batch && batch_failed)
        return QString();
    QString bwid = bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    if (bwid.isEmpty())
    {
        bwid = bw_tag_record::unique_id(id_prefix);
        record = QStringLiteral("\n<bwid>") + bwid + QStringLiteral("</bwid>\n") + record;
    }
    const QString encoded = encode_field(record);
    if (encoded.isEmpty())
    {
        log(log_critical, QStringLiteral("Table could not encode a record and did not write it: ") + base_path);
        return QString();
    }

    bool is_new = true;
    bool from_free_list = false;
    qint64 row = 0;
    qint64 line = 0;
    // The row must be what the index or the free list says it is: the line
    // of this id, or an empty line (or the next line of its block) for a new
    // record. Anything else rebuilds the index from the blocks, once; a free
    // row that is still unusable after that is dropped from the free list.
    for (bool retried = false;;)
    {
        const auto known = index.constFind(bwid);
        is_new = known == index.constEnd();
        from_free_list = is_new && !free_rows.isEmpty();
        row = !is_new ? known.value() : (from_free_list ? free_rows.first() : row_count);
        const qint64 block = row / lines_per_block;
        line = row - block * lines_per_block;
        bool usable = false;
        if (is_new)
        {
            if (!read_file(block))
            {
                log(log_critical, QStringLiteral("Table did not write to a block that could not be read: ") + base_path
                                      + QString::number(block));
                return QString();
            }
            usable = line == lines.size() || (line < lines.size() && lines.at(int(line)).isEmpty());
        }
        else
        {
            const row_check check = check_row(row, bwid);
            if (check == row_check::not_read)
            {
                log(log_critical, QStringLiteral("Table did not write to a block that could not be read: ") + base_path
                                      + QString::number(block));
                return QString();
            }
            // An empty line on the id's own row is still its row and can take it.
            usable = check == row_check::holds_id || (retried && check == row_check::empty);
        }
        // Making a block current may have written the batch's previous block.
        if (batch && batch_failed)
            return QString();
        if (usable)
            break;
        if (!retried)
        {
            retried = true;
            if (rebuild_at_use(row))
                continue;
            if (batch && batch_failed)
                return QString();
            if (!is_new)
                continue;   // once more without a rebuild, so an empty own row is taken
        }
        if (from_free_list)
        {
            log(log_critical, QStringLiteral("Table dropped a free row that does not hold an empty line: ") + base_path
                                  + QStringLiteral(" Row: ") + QString::number(row));
            free_rows.removeFirst();
            free_rows_file_current = false;
            continue;
        }
        log(log_critical, QStringLiteral("Table attempted to write to a block beyond its current size: ") + base_path);
        return QString();
    }

    if (is_new && index_file_current && !drop_index_file())
    {
        log(log_critical, QStringLiteral("Table could not remove its index file before a write: ") + base_path);
        return QString();
    }

    if (keep_decoded)
        while (decoded_lines.size() < lines.size())
            decoded_lines.append(QString());
    const bool appended = line == lines.size();
    QString old_line;
    QString old_decoded;
    if (!appended)
    {
        old_line = lines.at(int(line));
        lines[int(line)] = encoded;
        if (keep_decoded)
        {
            old_decoded = decoded_lines.at(int(line));
            decoded_lines[int(line)] = record;
        }
    }
    else
    {
        lines.append(encoded);
        if (keep_decoded)
            decoded_lines.append(record);
    }
    if (is_new)
    {
        index.insert(bwid, row);
        if (from_free_list)
        {
            free_rows.removeFirst();
            free_rows_file_current = false;
        }
        else
            ++row_count;
    }

    if (batch)
    {
        block_dirty = true;
        return bwid;
    }
    if (!store_current_block(true))
    {
        if (appended)
        {
            lines.removeLast();
            if (keep_decoded)
                decoded_lines.removeLast();
        }
        else
        {
            lines[int(line)] = old_line;
            if (keep_decoded)
                decoded_lines[int(line)] = old_decoded;
        }
        if (is_new)
        {
            index.remove(bwid);
            if (from_free_list)
                free_rows.prepend(row);
            else
                --row_count;
        }
        if (!index_file_current)
            save_index_files();
        return QString();
    }
    if (!index_file_current && !save_index_files())
        return QString();
    return bwid;
}

bool bw_table::remove_record(QString bwid)
{
    for (bool retried = false;; retried = true)
    {
        const auto it = index.constFind(bwid);
        if (it == index.constEnd())
            return false;
        const qint64 row = it.value();
        if (closed || (batch && batch_failed))
            return remove_record_at(row, bwid);
        const row_check check = check_row(row, bwid);
        if (check == row_check::holds_id)
            return remove_record_at(row, bwid);
        if (check == row_check::not_read)
            return false;
        // The row is not this id's: clearing it could take another record.
        if (retried || !rebuild_at_use(row))
            return false;
    }
}

bool bw_table::remove_record_at(qint64 row)
{
    return remove_record_at(row, QString());
}

bool bw_table::remove_record_at(qint64 row, QString bwid)
{
    if (closed)
    {
        log(log_critical, QStringLiteral("Table asked to delete after it was closed: ") + base_path);
        return false;
    }
    if (batch && batch_failed)
        return false;
    if (row < 0)
        return false;
    if (row >= row_count)
    {
        log(log_critical, QStringLiteral("Table asked to delete a record beyond the maximum number of records: ")
                              + base_path);
        return false;
    }
    const qint64 block = row / lines_per_block;
    const qint64 line = row - block * lines_per_block;
    if (!read_file(block) || (batch && batch_failed))
        return false;
    if (line >= lines.size())
    {
        log(log_critical, QStringLiteral("Table asked for a record beyond the number of lines in the block: ")
                              + base_path);
        return false;
    }
    // An empty line is already a free row; freeing it again would hand it out twice.
    if (lines.at(int(line)).isEmpty())
        return false;

    // Only ids that really point at this row leave the index: a wrong bwid
    // must not unhook a record that lives elsewhere.
    QStringList ids;
    if (!bwid.isEmpty() && index.value(bwid, -1) == row)
        ids.append(bwid);
    const QString stored_id = bw_tag_record(decode_field(lines.at(int(line)))).get_tag(QStringLiteral("bwid"));
    if (!stored_id.isEmpty() && stored_id != bwid && index.value(stored_id, -1) == row)
        ids.append(stored_id);

    if (index_file_current && !drop_index_file())
    {
        log(log_critical, QStringLiteral("Table could not remove its index file before a removal: ") + base_path);
        return false;
    }

    const QString old_line = lines.at(int(line));
    const QString old_decoded = keep_decoded && line < decoded_lines.size() ? decoded_lines.at(int(line)) : QString();
    for (const QString& id : ids)
        index.remove(id);
    lines[int(line)] = QString();
    if (keep_decoded && line < decoded_lines.size())
        decoded_lines[int(line)] = QString();
    free_rows.append(row);
    free_rows_file_current = false;

    if (batch)
    {
        block_dirty = true;
        return true;
    }
    if (!store_current_block(true))
    {
        lines[int(line)] = old_line;
        if (keep_decoded && line < decoded_lines.size())
            decoded_lines[int(line)] = old_decoded;
        for (const QString& id : ids)
            index.insert(id, row);
        free_rows.removeLast();
        save_index_files();
        return false;
    }
    return save_index_files();
}

bool bw_table::write_block()
{
    if (closed || current_block < 0)
        return false;
    if (index_file_current && !drop_index_file())
        return false;
    if (!store_current_block(!batch))
        return false;
    block_dirty = false;
    return save_hash();
}

bool bw_table::save_hash()
{
    if (closed)
        return false;
    if (!flush_dirty_block())
        return false;
    return save_index_files();
}

// Writes the current block whole. Inside a batch a new block file is synced,
// and the folder, once at the end; a block file that already holds records is
// always synced before it replaces the old one.
bool bw_table::store_current_block(bool durable)
{
    if (current_block < 0)
        return false;
    block_layout layout;
    const file_content content = lines_content(lines, layout.starts, layout.file_size);
    const QString path = block_path(current_block);
    bool stored = false;
    if (durable)
        stored = write_whole_file(path, content) && sync_folder(folder);
    else if (QFileInfo::exists(path))
        stored = write_whole_file(path, content);
    else
    {
        stored = write_new_file_unsynced(path, content);
        if (stored)
            unsynced_files.append(path);
    }
    if (!stored)
    {
        log(log_critical, QStringLiteral("Table write_block asked to write a file that could not be written: ")
                              + base_path + QString::number(current_block));
        layouts.remove(current_block);
        return false;
    }
    layouts.insert(current_block, layout);
    if (current_block >= block_count)
        block_count = current_block + 1;
    ++block_writes;
    return true;
}

bool bw_table::flush_dirty_block()
{
    if (!block_dirty)
        return true;
    block_dirty = false;
    if (store_current_block(false))
        return true;
    batch_failed = true;
    return false;
}

bool bw_table::drop_index_file()
{
    index_file_current = false;
    if (remove_file_durably(base_path + index_suffix, folder))
        return true;
    log(log_critical, QStringLiteral("Table could not remove its index file: ") + base_path + index_suffix);
    return false;
}

// Free rows first, index last: an index file on disk always stands for a
// table whose blocks and free-rows file are already in place. Neither rename
// needs its folder synced: the blocks are durable already, and an index file
// that a crash takes away only means a rebuild.
bool bw_table::save_index_files()
{
    // An index made without some block's lines would hide its records for
    // good; without an index file the next opening looks at the blocks again.
    if (!unreadable_blocks.isEmpty())
        return true;
    if (!free_rows_file_current)
    {
        const QByteArray bytes = serialise_free_rows(free_rows);
        if (!write_whole_file(base_path + free_rows_suffix, bytes_content(bytes)))
        {
            log(log_critical,
                QStringLiteral("Table save_hash asked to write an unused rows file that could not be written ")
                    + base_path + free_rows_suffix);
            return false;
        }
        free_rows_file_current = true;
    }
    const QByteArray bytes = serialise_index(index);
    if (!write_whole_file(base_path + index_suffix, bytes_content(bytes)))
    {
        log(log_critical, QStringLiteral("Table save_hash asked to write a hash file that could not be written ")
                              + base_path + index_suffix);
        return false;
    }
    index_file_current = true;
    return true;
}

bool bw_table::begin_batch()
{
    if (closed || batch)
        return false;
    batch = true;
    batch_failed = false;
    return true;
}

bool bw_table::end_batch()
{
    if (!batch)
        return false;
    flush_dirty_block();
    if (!sync_files(folder, unsynced_files) || !sync_folder(folder))
        batch_failed = true;
    unsynced_files.clear();
    batch = false;
    if (batch_failed)
    {
        batch_failed = false;
        log(log_critical, QStringLiteral("Table batch could not be written whole and the table is read again: ")
                              + base_path);
        open_files();
        return false;
    }
    if (!index_file_current)
        return save_index_files();
    return true;
}

bool bw_table::in_batch() const
{
    return batch;
}

bool bw_table::close()
{
    if (closed)
        return true;
    const bool ok = batch ? end_batch() : true;
    closed = true;
    return ok;
}

bool bw_table::is_closed() const
{
    return closed;
}

bool bw_table::replace_block_file(QString folder_name, qint64 block, QString table_data)
{
    const QString table = folder_without_slash(folder_name);
    if (block < 0 || !bw_tag_record::make_folder(table))
        return false;
    const QString base = table + QLatin1Char('/') + QFileInfo(table).fileName();
    if (!remove_file_durably(base + index_suffix, table))
        return false;
    const QByteArray bytes = table_data.toUtf8();
    return write_whole_file(base + QString::number(block) + QStringLiteral(".bwdb"), bytes_content(bytes))
           && sync_folder(table);
}
