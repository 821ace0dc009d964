// Opening a table, its accessors, the line encodings and batches.
#include "bw_table.h"
#include "table_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

const QByteArray bw_table::line_separator("bwv66qk\n\n");
const QString bw_table::cipher_marker = QStringLiteral("bw8e334bjn");
const QString bw_table::index_suffix = QStringLiteral("dbhash");
const QString bw_table::free_rows_suffix = QStringLiteral("dbunused");

namespace
{
// Bounds the search for block files in count_blocks.
const qint64 block_probe_limit = 1000000;
}

QString bw_table::folder_without_slash(QString folder)
{
    // A trailing slash would leave QFileInfo no file name to build base_path from. The root "/" is
    // kept as it is.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString bw_table::bwid_of(const QString& record)
{
    return record.isEmpty() ? QString() : bw_tag_record(record).get_tag(QStringLiteral("bwid"));
}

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
        // Row numbers are worked out in multiples of this, so zero would give blocks that hold no
        // rows.
        lines_per_block = 1;
    }
    if (!table_files::make_folder(folder))
    {
        log(log_fatal, QStringLiteral("Database table does not exist, and cannot be created ") + folder);
        bw_tag_record::stop_program(QStringLiteral("Database stopped because table does not exist"));
    }
    // The files carry the folder's own name: "/data/users" gives "/data/users/users", and block 0
    // is "/data/users/users0.bwdb".
    base_path = folder + QLatin1Char('/') + QFileInfo(folder).fileName();
    open_files();
}

bw_table::~bw_table()
{
    // Finishes an open batch, but its result is lost here; a caller who needs to know whether
    // everything was written calls close first.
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
    // Everything held from the files is dropped first, because end_batch also comes here after a
    // failure, when memory may be ahead of the disk.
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
    // Must run before the index is judged, since it sets short_block, which can overrule an index
    // that passed its own checks.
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
    // An empty index is not accepted even when it passed, so the blocks are looked through for
    // records.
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
        // With 100 lines per block and three blocks, a last block of 40 lines gives 240 rows; if
        // it cannot be read, the count is 300.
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
    // For 100 lines the 99 separators of 9 bytes make 891, so a smaller block before the last is
    // reported. Above 2^40 lines the largest value stands in, which keeps the product from
    // overflowing.
    const qint64 least_size = lines_per_block > (qint64(1) << 40)
                                  ? std::numeric_limits<qint64>::max()
                                  : (lines_per_block - 1) * qint64(line_separator.size());
    qint64 previous_size = 0;
    // Stops at the first missing number, so block files past a gap are not counted here.
    while (block_count < block_probe_limit)
    {
        const QFileInfo block(block_path(block_count));
        if (!block.exists())
            break;
        // The size tested is that of the block before this one, so the last block, which may be
        // partly filled, is exempt. The first short block found is the one kept.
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
    // For a folder "users" this matches "users0.bwdb.aB3xYz" and "usersdbhash.tmp" but not
    // "users0.bwdb". The name is escaped because it may hold characters with a meaning in the
    // pattern, such as a dot.
    const QRegularExpression temporary(
        QStringLiteral("^") + QRegularExpression::escape(name)
        + QStringLiteral("(\\d+\\.bwdb|dbhash|dbunused)\\.([A-Za-z0-9]{6}|tmp)$"));
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (temporary.match(entry).hasMatch())
            QFile::remove(folder + QLatin1Char('/') + entry);
}

QString bw_table::encode_field(QString record)
{
    // A plain line gets no marker; decode_line knows it by "<bwid>", so a record stored this way
    // has to contain that tag.
    if (encoding == encryption_plain)
        return record;
    if (encoding == encryption_enciphered)
    {
        const QString enciphered = cipher.encrypt_text(record);
        // Enciphering failed. The empty result tells the caller so, where the bare marker would
        // look like a stored line.
        if (enciphered.isEmpty() && !record.isEmpty())
            return QString();
        return cipher_marker + enciphered;
    }
    // The base64 alphabet has no "<", so such a line cannot be taken for a plain one.
    return QString::fromLatin1(record.toUtf8().toBase64());
}

QString bw_table::decode_field(QString line)
{
    // Without the ok flag, a line that cannot be deciphered looks the same as an empty one.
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
    // The table's own encoding is not consulted, so lines written under different encodings can
    // stand in one table.
    if (line.startsWith(cipher_marker))
    {
        bool deciphered = false;
        const QByteArray bytes = cipher.decrypt(line.midRef(cipher_marker.size()).toLatin1(), &deciphered);
        if (!deciphered)
        {
            if (ok)
                *ok = false;
            return QString();
        }
        return bw_tag_record::utf8_text(bytes);
    }
    if (bwid_matcher.indexIn(line) >= 0)
        return line;
    return bw_tag_record::utf8_text(QByteArray::fromBase64(line.toLatin1()));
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
    // The blocks have to be on disk before the index files are written, or a crash could leave an
    // index that describes blocks which were not stored.
    if (!table_files::sync_files(folder, unsynced_files) || !table_files::sync_folder(folder))
        batch_failed = true;
    unsynced_files.clear();
    batch = false;
    if (batch_failed)
    {
        batch_failed = false;
        log(log_critical, QStringLiteral("Table batch could not be written whole and the table is read again: ")
                              + base_path);
        // Drops what memory holds in favour of what the files hold; the caller still gets false,
        // even if this reading succeeds.
        open_files();
        return false;
    }
    // Comes before the index is saved, because taking these blocks in makes the index anew.
    if (blocks_past_gap)
        take_in_blocks_past_gap();
    // An index file that still matches memory needs no rewriting.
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
    // The batch ends before closed is set, since writes are refused afterwards. The table counts
    // as closed even when this fails, and a second call returns true, so the first result is the
    // one to check.
    const bool ok = batch ? end_batch() : true;
    closed = true;
    return ok;
}

bool bw_table::is_closed() const
{
    return closed;
}
