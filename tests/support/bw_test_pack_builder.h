#pragma once

#include "bw_test_database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class bw_encrypt;

// Builds download packs and their chunks the way the server sends them:
// a pack is the base64 text of qCompress of the UTF-8 of a run of
// "<bw_chunk>...</bw_chunk>" elements.
class bw_test_pack_builder
{
public:
    // The cipher is used for enciphered block lines only (default keys).
    explicit bw_test_pack_builder(bw_encrypt* cipher);

    static QString pack(const QStringList& chunks, int level = -1);
    static QString pack_text(const QString& text, int level = -1);   // any text, for odd packs
    static QString unpack(const QString& pack);                       // back to the chunk text
    // Hostile packs. `claimed` replaces the length header of a good pack;
    // `bomb` inflates to `inflated` bytes of one repeated chunk-like text
    // (streamed, so building it takes little memory), with a true header.
    static QString with_claimed_size(const QString& pack, quint32 claimed);
    static QString bomb(qint64 inflated);
    // A sound pack of whole blocks of a table that inflates to about `inflated`
    // bytes: 100 lines a block, each line the base64 of a record of
    // `record_size` bytes that compresses well (a few MB of pack for hundreds
    // of MB inflated), deflated as it is made. Records are "<prefix><block>-<line>".
    static QString inflating_pack(qint64 inflated, const QString& table_type = QStringLiteral("users"),
                                  int record_size = 8192);
    // A "sync_update" message whose pack holds `db_names` sync chunks of one
    // table, each naming another server database ("db_0", "db_1", ...) and
    // carrying one change numbered `log_num`.
    static QString scattered_sync_update(const QString& table_type, int db_names, qint64 log_num);

    // Chunks.
    static QString table_chunk(const QString& table_type, qint64 t_num, const QStringList& lines);
    static QString settings_chunk(const QString& settings_record);           // t_num -30
    static QString position_chunk(const QString& table_type, const QString& sync_log_text); // -20
    static QString sync_log_entry(const QString& db_name, const QString& table_name,
                                  qint64 max, qint64 min = 0);
    static QString sync_chunk(const QString& sync_type, const QString& db_name,
                              const QStringList& items);
    static QString min_item(qint64 min);

    // One block line of a record: as it stands (plain, it holds "<bwid>"),
    // base64 of its UTF-8, or "bw8e334bjn" + its cipher text (default keys).
    QString line(const QString& record, bw_test_sync::line_form form) const;
    // Block `number` of a table (the table's lines per block), lines encoded;
    // and all its blocks.
    QStringList block(const bw_test_database& db, const QString& table_type, qint64 number,
                      bw_test_sync::line_form form) const;
    QList<QStringList> blocks(const bw_test_database& db, const QString& table_type,
                              bw_test_sync::line_form form) const;

    // A whole download: the settings chunk, every block of every table, and one
    // sync position chunk per table (max of its change log), dealt in order into
    // `pack_count` packs (at least one chunk each while chunks last).
    QStringList whole_download(const bw_test_database& db, int pack_count,
                               const bw_test_sync& script) const;
    // Ready chunks dealt into packs the same way.
    static QStringList deal(const QStringList& chunks, int pack_count);
    // Sync chunks of the given changes of one table, in the order given
    // (out of order, gaps and repeats are the caller's choice), one chunk.
    static QString sync_chunk_of(const bw_test_database& db, const QString& table_type,
                                 const QList<qint64>& log_nums);
    // The "sync_update" message that carries them in one pack.
    static QString sync_update_message(const bw_test_database& db, const QString& table_type,
                                       const QList<qint64>& log_nums);

private:
    bw_encrypt* cipher;
};
