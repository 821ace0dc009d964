// Our local tables against SQLite, one table of bwid and record text, in both
// encodings: plain (encoding 0) against SQLite storing the record text, and
// enciphered (encoding 2, what the editor writes) against SQLite storing the
// same enciphered lines and deciphering them on read, so both sides do the
// same work. Durability is matched: a durable commit per single write
// (SQLite: synchronous EXTRA with a rollback journal, which syncs the folder
// as the tables do) and one transaction against our batch mode.
//
// Targets, for each encoding (the program names each miss and fails):
// - random get_record within 2 times SQLite's indexed lookup at 100,000 records;
// - batch insert within 3.5 times SQLite's time for one transaction: each
//   block of 100 records is a file of its own, every one synced at the
//   batch's end (past 64 files by one sync of the whole file system, which
//   also writes out what other programs left unwritten), where SQLite syncs
//   one file and its journal; it measured 0.9 to 3.0 on a machine busy with
//   other builds, and a figure past 3.5 is a regression;
// - a single durable write within 2 times SQLite's at 1,000 records of 1 KB,
//   and within 20 times at more records or larger ones. The second is the
//   accepted cost of the table's file format: a durable write rewrites the
//   whole index file (its size grows with the records) and its record's whole
//   block file (100 records, 2 MB at 20 KB each) through synced new files and
//   syncs the folder, where SQLite writes a page or two and its journal; such
//   writes measured up to 19 times SQLite's. A figure past these is a
//   regression.
// Opening with the index and the first (cold) pass of lookups are printed
// beside the warm lookups; they have no target.
//
// By default 1,000, 10,000 and 100,000 records of 1 KB and 1,000 and 10,000
// of 20 KB, a few minutes on a laptop; --quick leaves out 100,000.
//
//   bench_database [--quick] [--sizes 1000,10000] [--records 1,20] [--encodings 0,2]
#include "bw_encrypt.h"
#include "bw_table.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

QString make_id()
{
    return QStringLiteral("u-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const char* encoding_name(e_encryption_type encoding)
{
    return encoding == encryption_plain ? "plain" : "enciphered";
}

// Records of about the given size, with varied text.
class record_maker
{
public:
    explicit record_maker(int size)
    {
        static const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ");
        QRandomGenerator random(size);
        for (int p = 0; p < 32; ++p)
        {
            QString text;
            while (text.size() < size)
                text += words.mid(int(random.bounded(words.size() - 6)), 6);
            payloads << text.left(size - 80);
        }
    }
    QString make(const QString& id, int version) const
    {
        return QStringLiteral("<bwid>") + id + QStringLiteral("</bwid><version>") + QString::number(version)
               + QStringLiteral("</version><data>") + payloads.at(int(qHash(id) % uint(payloads.size())))
               + QStringLiteral("</data>");
    }

private:
    QStringList payloads;
};

// SQLite holding what a table line holds: the record text, or the marker and
// the record enciphered with the default keys, deciphered again on reading.
class sqlite_table
{
public:
    sqlite_table(const QString& path, e_encryption_type encoding) : enciphered(encoding == encryption_enciphered)
    {
        if (enciphered)
            cipher.initialize();
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        exec("PRAGMA synchronous=EXTRA");
        exec("PRAGMA journal_mode=DELETE");
        exec("CREATE TABLE IF NOT EXISTS t(bwid TEXT PRIMARY KEY, record TEXT)");
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t(bwid, record) VALUES(?, ?)", -1, &upsert, nullptr);
        sqlite3_prepare_v2(db, "SELECT record FROM t WHERE bwid = ?", -1, &lookup, nullptr);
    }
    ~sqlite_table()
    {
        sqlite3_finalize(upsert);
        sqlite3_finalize(lookup);
        sqlite3_close(db);
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    bool write(const QString& id, const QString& record)
    {
        const QByteArray key = id.toUtf8();
        const QByteArray text = enciphered ? "bw8e334bjn" + cipher.encrypt(record.toUtf8()) : record.toUtf8();
        sqlite3_bind_text(upsert, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, text.constData(), text.size(), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(upsert) == SQLITE_DONE;
        sqlite3_reset(upsert);
        return ok;
    }
    QString get(const QString& id)
    {
        const QByteArray key = id.toUtf8();
        sqlite3_bind_text(lookup, 1, key.constData(), key.size(), SQLITE_TRANSIENT);
        QString result;
        if (sqlite3_step(lookup) == SQLITE_ROW)
            result = column(lookup);
        sqlite3_reset(lookup);
        return result;
    }
    qint64 walk()
    {
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "SELECT record FROM t", -1, &all, nullptr);
        qint64 total = 0;
        while (sqlite3_step(all) == SQLITE_ROW)
            total += column(all).size();
        sqlite3_finalize(all);
        return total;
    }

private:
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* lookup = nullptr;
    bool enciphered = false;
    bw_encrypt cipher;

    QString column(sqlite3_stmt* statement)
    {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const int size = sqlite3_column_bytes(statement, 0);
        if (!enciphered)
            return bw_tag_record::utf8_text(text, size);
        bool ok = false;
        const QByteArray line = QByteArray::fromRawData(text, size);
        return bw_tag_record::utf8_text(cipher.decrypt(line.mid(10), &ok));
    }
};

struct figures
{
    double ours = 0;
    double theirs = 0;
};

QStringList misses;

void print_row(const char* what, int records, int kb, e_encryption_type encoding, const figures& f, const char* unit,
               double target = 0)
{
    const double ratio = f.theirs > 0 ? f.ours / f.theirs : 0;
    QString verdict;
    if (target > 0)
    {
        const bool met = ratio <= target;
        verdict = QStringLiteral("  target <= %1: %2").arg(target).arg(met ? "met" : "MISSED");
        if (!met)
            misses << QStringLiteral("%1, %2 x %3 KB, %4: ratio %5 over the target %6")
                          .arg(what)
                          .arg(records)
                          .arg(kb)
                          .arg(encoding_name(encoding))
                          .arg(ratio, 0, 'f', 2)
                          .arg(target);
    }
    std::printf("%-26s %-10s %7d x %2d KB  ours %10.2f %s  sqlite %10.2f %s  ratio %6.2f%s\n", what,
                encoding_name(encoding), records, kb, f.ours, unit, f.theirs, unit, ratio, qPrintable(verdict));
    std::fflush(stdout);
}

void run(int records, int kb, e_encryption_type encoding, const QString& scratch)
{
    const record_maker maker(kb * 1024);
    std::vector<QString> ids;
    ids.reserve(size_t(records));
    for (int i = 0; i < records; ++i)
        ids.push_back(make_id());
    QRandomGenerator random(uint(records * 31 + kb));
    const QString folder = scratch + QStringLiteral("/users");
    const QString sqlite_path = scratch + QStringLiteral("/users.sqlite");
    auto open_table = [&] { return new bw_table(nullptr, folder, 100, QStringLiteral("u"), encoding, true); };

    // Batch insert: our batch mode against one transaction.
    figures insert;
    {
        std::unique_ptr<bw_table> table(open_table());
        insert.ours = seconds([&] {
            table->begin_batch();
            for (int i = 0; i < records; ++i)
                table->write_record(maker.make(ids[size_t(i)], 0));
            if (!table->end_batch())
                std::printf("batch failed\n");
        });
    }
    {
        sqlite_table sql(sqlite_path, encoding);
        insert.theirs = seconds([&] {
            sql.exec("BEGIN");
            for (int i = 0; i < records; ++i)
                sql.write(ids[size_t(i)], maker.make(ids[size_t(i)], 0));
            sql.exec("COMMIT");
        });
    }
    print_row("batch insert", records, kb, encoding, {insert.ours * 1e3, insert.theirs * 1e3}, "ms", 3.5);

    // Single durable writes: new records and random updates, one commit each.
    const int singles = kb > 1 && records >= 10000 ? 50 : 200;
    figures single_insert;
    figures single_update;
    {
        std::unique_ptr<bw_table> table(open_table());
        single_insert.ours = seconds([&] {
            for (int i = 0; i < singles; ++i)
                table->write_record(maker.make(make_id(), 1));
        });
        single_update.ours = seconds([&] {
            for (int i = 0; i < singles; ++i)
                table->write_record(maker.make(ids[size_t(random.bounded(records))], 2));
        });
    }
    {
        sqlite_table sql(sqlite_path, encoding);
        single_insert.theirs = seconds([&] {
            for (int i = 0; i < singles; ++i)
            {
                const QString id = make_id();
                sql.write(id, maker.make(id, 1));
            }
        });
        single_update.theirs = seconds([&] {
            for (int i = 0; i < singles; ++i)
            {
                const QString& id = ids[size_t(random.bounded(records))];
                sql.write(id, maker.make(id, 2));
            }
        });
    }
    // The index and block files are rewritten whole per write: the format's cost (see above).
    const double durable_target = kb == 1 && records <= 1000 ? 2.0 : 20.0;
    print_row("durable single insert", records, kb, encoding,
              {single_insert.ours / singles * 1e3, single_insert.theirs / singles * 1e3}, "ms", durable_target);
    print_row("durable single update", records, kb, encoding,
              {single_update.ours / singles * 1e3, single_update.theirs / singles * 1e3}, "ms", durable_target);

    // Random lookups by id: opening with the index file and one lookup, the
    // first (cold) pass over the fresh table, which also learns where each
    // block's lines lie, then the same lookups warm.
    const int lookups = std::min(records, 20000);
    std::vector<QString> wanted;
    for (int i = 0; i < lookups; ++i)
        wanted.push_back(ids[size_t(random.bounded(records))]);
    figures open_index;
    figures lookup_first;
    figures lookup;
    figures walk;
    qint64 sink = 0;
    {
        std::unique_ptr<bw_table> opened;
        open_index.ours = seconds([&] {
            opened.reset(open_table());
            sink += opened->get_record(ids[0]).size();
        });
        lookup_first.ours = seconds([&] {
            for (const QString& id : wanted)
                sink += opened->get_record(id).size();
        });
        lookup.ours = seconds([&] {
            for (const QString& id : wanted)
                sink += opened->get_record(id).size();
        });
        walk.ours = seconds([&] {
            for (qint64 row = 0; row < opened->row_count; ++row)
                sink += opened->get_record_at(row).size();
        });
    }
    {
        std::unique_ptr<sqlite_table> sql;
        open_index.theirs = seconds([&] {
            sql.reset(new sqlite_table(sqlite_path, encoding));
            sink += sql->get(ids[0]).size();
        });
        lookup_first.theirs = seconds([&] {
            for (const QString& id : wanted)
                sink += sql->get(id).size();
        });
        lookup.theirs = seconds([&] {
            for (const QString& id : wanted)
                sink += sql->get(id).size();
        });
        walk.theirs = seconds([&] { sink += sql->walk(); });
    }
    print_row("open with index", records, kb, encoding, {open_index.ours * 1e3, open_index.theirs * 1e3}, "ms");
    print_row("random get_record, cold", records, kb, encoding,
              {lookup_first.ours / lookups * 1e6, lookup_first.theirs / lookups * 1e6}, "us");
    print_row("random get_record, warm", records, kb, encoding, {lookup.ours / lookups * 1e6, lookup.theirs / lookups * 1e6},
              "us", records >= 100000 ? 2.0 : 0);
    print_row("row walk", records, kb, encoding, {walk.ours * 1e3, walk.theirs * 1e3}, "ms");

    // Opening without the index file: rebuilt from the blocks. SQLite's
    // nearest is rebuilding its index.
    figures rebuild;
    QFile::remove(folder + QStringLiteral("/usersdbhash"));
    rebuild.ours = seconds([&] { std::unique_ptr<bw_table> table(open_table()); });
    {
        sqlite_table sql(sqlite_path, encoding);
        rebuild.theirs = seconds([&] { sql.exec("REINDEX"); });
    }
    print_row("open with rebuild", records, kb, encoding, {rebuild.ours * 1e3, rebuild.theirs * 1e3}, "ms");
    if (sink == 42)
        std::printf(" ");
}

QList<int> numbers(const QString& list)
{
    QList<int> result;
    for (const QString& s : list.split(QLatin1Char(',')))
        result << s.toInt();
    return result;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{1000, 10000, 100000};
    QList<int> record_kb{1, 20};
    QList<int> encodings{encryption_plain, encryption_enciphered};
    // 100,000 records of 20 KB are 2 GB a side: a run for a big disk, asked for by --sizes.
    bool sizes_given = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args.at(i) == QLatin1String("--quick"))
            sizes = {1000, 10000};
        else if (args.at(i) == QLatin1String("--sizes") && i + 1 < args.size())
        {
            sizes = numbers(args.at(++i));
            sizes_given = true;
        }
        else if (args.at(i) == QLatin1String("--records") && i + 1 < args.size())
            record_kb = numbers(args.at(++i));
        else if (args.at(i) == QLatin1String("--encodings") && i + 1 < args.size())
            encodings = numbers(args.at(++i));
    }
    std::printf("Local tables against SQLite %s (times per operation unless said; ratio = ours / sqlite)\n",
                sqlite3_libversion());
    for (const int encoding : encodings)
        for (const int kb : record_kb)
            for (const int records : sizes)
            {
                if (!sizes_given && kb > 1 && records > 10000)
                    continue;
                QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_database_XXXXXX"));
                run(records, kb, static_cast<e_encryption_type>(encoding), scratch.path());
            }
    if (!misses.isEmpty())
    {
        std::printf("%d target(s) missed:\n", int(misses.size()));
        for (const QString& miss : misses)
            std::printf("  %s\n", qPrintable(miss));
        return 1;
    }
    std::printf("Every target met.\n");
    return 0;
}
