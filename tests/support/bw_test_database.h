#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One logged change of the server's data, as a sync chunk carries it.
class bw_test_change
{
public:
    QString table_type;         // "users", ... or "settings"
    qint64 log_num = -1;        // 0, 1, 2 ... per table
    QString bwid;
    QStringList tags;           // changed keys, or "create", or "delete_record"
    QString data_changed;       // the new values under the same keys, or the whole record

    // The content of one "bw_sync_data" element:
    // "<bwid>..</bwid><log_num>..</log_num><tags_changed><tag>..</tag>..</tags_changed>"
    // "<data_changed>..</data_changed>".
    QString item() const;
};

// The server's own copy of its tables and its change log; the editor's local
// tables are compared against it after a download or a push.
//
// Records are tagged texts that hold their "bwid". Every change made through
// create/change/remove is applied here and logged with the next number of its
// table (the first change of a table is 0, so a table never changed has max -1).
class bw_test_database
{
public:
    QString db_name = QStringLiteral("bw_test_db");    // "bw_db_name" of sync chunks
    // The database settings record (table chunk -30, sync type "settings").
    // Filled with a plain record of more than 200 characters at construction.
    QString settings;

    bw_test_database();

    // "accounts", "content_records", "content_edit", "usergroups", "users".
    static QStringList table_types();
    // Lines of one block file: accounts 1000, the others 100.
    static int lines_per_block(const QString& table_type);

    // Records, without logging (the state before a whole download).
    void set_record(const QString& table_type, const QString& record);
    QString record(const QString& table_type, const QString& bwid) const;
    QStringList bwids(const QString& table_type) const;     // in order of first insertion
    int count(const QString& table_type) const;
    void clear();
    // Made-up records for sizeable downloads: `count` records of about
    // `record_size` characters, ids of the table's form (prefix, "-", a UUID-like
    // text ending in the record's number), appended after those already there.
    void fill(const QString& table_type, int count, int record_size = 1024);
    static QString id_prefix(const QString& table_type);   // "ac", "c", "screen", "ug", "u"

    // Logged changes, applied to the copy here. Each returns its log number.
    qint64 create(const QString& table_type, const QString& record);
    qint64 change(const QString& table_type, const QString& bwid,
                  const QStringList& tags, const QString& data_changed);
    qint64 remove(const QString& table_type, const QString& bwid);
    qint64 change_settings(const QStringList& tags, const QString& data_changed);
    // A change logged as given (hostile or odd items); not applied here.
    qint64 log_raw(const QString& table_type, const QString& bwid,
                   const QStringList& tags, const QString& data_changed);

    qint64 max(const QString& table_type) const;            // last log number, -1 when none
    QList<bw_test_change> changes(const QString& table_type) const;
    bw_test_change change_at(const QString& table_type, qint64 log_num) const;   // log_num -1 when unknown

    // Check numbers over a record, as the editor sends them for changed objects:
    // "total" over the values of the keys, "s_total" over runs of elements.
    static QString check_total(const QString& record, const QStringList& keys);
    static QString check_s_total(const QString& record, const QStringList& keys);
    static QStringList check_keys(const QString& kind);   // "u", "g", "c", "s", "a", "objects"

private:
    QHash<QString, QMap<QString, QString>> tables;
    QHash<QString, QStringList> order;
    QHash<QString, QList<bw_test_change>> log;
};

// Faults for one pack of a download.
enum class bw_test_pack_fault
{
    none,
    wrong_number,   // "data_package" names another pack number
    unprocessable,  // the pack holds a chunk with an unknown transfer
    not_compressed, // base64 of a length header and bytes that are not a zlib stream
    huge_claim,     // a good pack whose length header claims almost 2 GB
    bomb,           // a true length header over a stream that inflates to bomb_size bytes
    silence         // no reply to that "send_pack"
};

// The server's synchronisation script (bw_test_server::sync()).
class bw_test_sync
{
public:
    enum class line_form { plain, base64, enciphered };

    int packs = 3;                          // packs of a whole download (at least 1 when there is data)
    line_form lines = line_form::enciphered;// how block lines are written
    bool settings_chunk = true;             // send the settings record (-30) first
    bool position_chunks = true;            // send each table's sync position (-20) last
    // How the positions go: one chunk per table sent, each holding that
    // table's entry; or one chunk, named after the first table sent, holding
    // the entries of every table of the server's log, sent or not.
    enum class position_form { per_table, whole_log };
    position_form positions = position_form::per_table;
    // Tables of a whole download sent as their position alone, without their blocks.
    QStringList positions_alone;
    // Not empty: "send_whole_database" brings only these tables ("settings"
    // among them for the settings record), as a server that reads the sent
    // sync log may.
    QStringList whole_tables;
    // "sync_database" with nothing newer than the editor's max: no packs.
    // With newer changes: sync chunks of them, dealt into `packs` packs.
    // Faults by pack number, each used once (a repeated request gets the good pack).
    QMap<int, bw_test_pack_fault> faults;
    QString status_information = QStringLiteral("<status_text>server ready</status_text>");
    // A trimmed change log: a table's changes numbered below its entry here are
    // gone from the log, so "sync_database" sends none of them and
    // "missing_sync_data" finds none of them. A whole download is unchanged.
    QMap<QString, qint64> trimmed_below;
    // false: "missing_sync_data" gets a "sync_missing_data" that holds
    // nothing, whatever the log has.
    bool answer_missing = true;
    qint64 bomb_size = qint64(1) << 30;     // inflated size of a `bomb` pack
};
