#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>
#include <QtGlobal>

#include <functional>

#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "e_encryption_type.h"

// One local table: records of tagged text, one per row, kept in numbered block
// files of a fixed number of lines, with an index from bwid to row and a list
// of free rows.
//
// Every file is replaced whole through a temporary file. A write that changes
// the index first removes the index file and writes it again last, so a table
// whose index file is missing is rebuilt from its blocks at the next opening;
// that is how a table survives being killed at any moment.
//
// Batch mode (begin_batch ... end_batch) is for many writes in a row: the
// blocks are written when the batch moves to another block, and the index and
// free-rows files once at the end. A write inside a batch is durable only once
// end_batch has returned true.
class bw_table : public QObject
{
    Q_OBJECT

public:
    // Rows used and free; rows 0 to row_count - 1 exist. Read it to walk the rows.
    qint64 row_count = 0;

    bw_table(QObject* parent, QString folder, qint64 lines_per_block, QString id_prefix,
             e_encryption_type encoding, bool keep_decoded);
    ~bw_table() override;

    QString get_record(QString bwid);
    QString get_record_at(qint64 row);
    QString write_record(QString record);
    bool remove_record(QString bwid);
    bool remove_record_at(qint64 row, QString bwid);
    bool remove_record_at(qint64 row);

    // Makes that block current; false when its file exists but cannot be read.
    bool read_file(qint64 block);
    // Writes the current block, then save_hash; false when a file was not written.
    bool write_block();
    // Writes the free-rows file, then the index file; false when either was not written.
    bool save_hash();

    QString encode_field(QString record);
    QString decode_field(QString line);

    // The folder of the table's files, ending in "/".
    QString table_folder() const;

    // Starts a batch; false when the table is closed or a batch is already open.
    bool begin_batch();
    // Writes what the batch left in memory, then the free-rows and index files,
    // all durably. False when anything could not be written; the table is then
    // read again from its files, so that it shows what is really stored.
    bool end_batch();
    bool in_batch() const;

    // Ends an open batch; afterwards every write and removal is refused.
    bool close();
    bool is_closed() const;

    // Replaces block file n of the table in folder, removing the table's index
    // file first so that the next opening rebuilds the index and free rows;
    // for loading whole blocks while the table is not open.
    static bool replace_block_file(QString folder, qint64 block, QString table_data);
    static bool replace_block_file(QString folder, qint64 block, const QByteArray& table_data);
    // The numbers of the block files of the table in folder, but those kept.
    static QList<qint64> block_files_except(QString folder, const QList<qint64>& kept);
    // Removes the table's index file, then its block files but those kept, so
    // that the next opening rebuilds the index and free rows from the blocks
    // left; for a table loaded whole while it is not open.
    static bool remove_block_files_except(QString folder, const QList<qint64>& kept);
    // The same for block numbers already listed: the index file first, then
    // the blocks from the last, `removed` told after each. Stops at the first
    // file that cannot be removed.
    static bool remove_block_files(QString folder, QList<qint64> blocks,
                                   const std::function<void(qint64)>& removed = {});

private:
    static const QByteArray line_separator;   // between the lines of a block file
    static const QString cipher_marker;       // in front of an enciphered line
    static const QString index_suffix;
    static const QString free_rows_suffix;

    static QString folder_without_slash(QString folder);
    static QString bwid_of(const QString& record);

    // Where the lines of one block start in its file, for reading one line
    // without reading the whole block.
    struct block_layout
    {
        qint64 file_size = 0;
        QVector<qint64> starts;
    };

    // What reading one row found.
    enum class line_state
    {
        read,           // the line exists (it may be empty)
        missing,        // the block has fewer lines than the row needs
        not_read        // row out of range, or its block cannot be read
    };

    // Whether an indexed row holds that id's record.
    enum class row_check
    {
        holds_id,
        missing,
        empty,
        other_record,
        not_read
    };

    QString base_path;
    QStringMatcher bwid_matcher;
    QStringMatcher marker_matcher;
    QStringList lines;
    QStringList decoded_lines;
    QString block_extension;
    QString id_prefix;
    qint64 lines_per_block = 1;
    qint64 current_block = -1;
    qint64 last_direct_block = -1;    // block of the last single-line read
    QList<qint64> free_rows;
    QHash<QString, qint64> index;
    e_encryption_type encoding = encryption_enciphered;
    bool keep_decoded = false;
    bw_encrypt cipher;

    QString folder;
    qint64 block_count = 0;
    bool index_file_current = false;   // the index file on disk matches memory
    bool free_rows_file_current = false;
    QStringList unsynced_files;        // new block files a batch has not synced yet
    bool batch = false;
    bool batch_failed = false;
    bool block_dirty = false;          // the current block differs from its file (batch only)
    bool closed = false;
    // The index was last made from the blocks, and block_writes then stood at
    // block_writes_at_rebuild: rebuilding again from unchanged blocks would
    // find the same.
    bool index_from_blocks = false;
    qint64 block_writes = 0;
    qint64 block_writes_at_rebuild = -1;
    qint64 short_block = -1;           // a block before the last too small for its lines, or -1
    QSet<qint64> unreadable_blocks;
    QHash<qint64, block_layout> layouts;
    bw_tag_record logger;

    void open_files();
    void count_rows();
    void count_blocks();
    void remove_stale_temporaries();
    class row_set;
    bool read_index_files(QString& problem);
    bool read_free_rows_file(const row_set& indexed_rows, QString& problem);
    void rebuild(const QHash<QString, qint64>& known_rows);
    bool rebuild_at_use(qint64 row);
    void rebuild_from_files();
    QString record_at(qint64 row, bool whole_block, line_state& state);
    row_check check_row(qint64 row, const QString& bwid);
    QString stored_bwid(int line);
    int read_line_direct(qint64 block, qint64 line, QString& stored);
    QString decode_line(const QString& line, bool* ok);
    QString block_path(qint64 block) const;
    bool store_current_block(bool durable);
    bool flush_dirty_block();
    // A new block filled the first missing number and block files stand
    // past it: they are counted, and the index made from the blocks again.
    bool blocks_past_gap = false;
    void take_in_blocks_past_gap();
    bool drop_index_file();
    bool save_index_files();
    void log(e_log_level level, const QString& message);
};
