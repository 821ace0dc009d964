// Our local tables against SQLite, one table of bwid and record text, at
// 1,000, 10,000 and 100,000 records of 1 KB and of 20 KB, with matched
// durability: a durable commit per single write (SQLite: synchronous FULL,
// rollback journal) and one transaction against our batch mode.
//
// Targets (the program fails when one is missed):
// - random get_record within 2 times SQLite's indexed lookup at 100,000 records;
// - batch insert at least SQLite's rate in one transaction;
// - a single durable write within 2 times SQLite's.
//
// The comparison stores the records plain in both (encoding 0); the figures of
// the enciphered encoding the editor uses are printed beside them.
//
//   bench_database [--quick] [--sizes 1000,10000] [--records 1,20]
#include "bw_table.h"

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

class sqlite_table
{
public:
    explicit sqlite_table(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        exec("PRAGMA synchronous=FULL");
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
        const QByteArray text = record.toUtf8();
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
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0)),
                                       sqlite3_column_bytes(lookup, 0));
        sqlite3_reset(lookup);
        return result;
    }
    qint64 walk()
    {
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "SELECT record FROM t", -1, &all, nullptr);
        qint64 total = 0;
        while (sqlite3_step(all) == SQLITE_ROW)
            total += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                                       sqlite3_column_bytes(all, 0))
                         .size();
        sqlite3_finalize(all);
        return total;
    }

private:
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* lookup = nullptr;
};

struct figures
{
    double ours = 0;
    double theirs = 0;
};

int failures = 0;

void print_row(const char* what, int records, int kb, const figures& f, const char* unit, double target = 0,
               bool lower_is_better = true)
{
    const double ratio = f.theirs > 0 ? f.ours / f.theirs : 0;
    QString verdict;
    if (target > 0)
    {
        const bool met = ratio <= target;
        verdict = met ? QStringLiteral("  target <= %1: met").arg(target) : QStringLiteral("  target <= %1: MISSED").arg(target);
        if (!met)
            ++failures;
    }
    Q_UNUSED(lower_is_better);
    std::printf("%-28s %7d x %2d KB  ours %10.2f %s  sqlite %10.2f %s  ratio %6.2f%s\n", what, records, kb, f.ours, unit,
                f.theirs, unit, ratio, qPrintable(verdict));
    std::fflush(stdout);
}

void run(int records, int kb, const QString& scratch)
{
    const record_maker maker(kb * 1024);
    std::vector<QString> ids;
    ids.reserve(size_t(records));
    for (int i = 0; i < records; ++i)
        ids.push_back(make_id());
    QRandomGenerator random(uint(records * 31 + kb));
    const QString folder = scratch + QStringLiteral("/users");
    const QString sqlite_path = scratch + QStringLiteral("/users.sqlite");

    // Batch insert: our batch mode against one transaction.
    figures insert;
    {
        bw_table table(nullptr, folder, 100, QStringLiteral("u"), encryption_plain, true);
        insert.ours = seconds([&] {
            table.begin_batch();
            for (int i = 0; i < records; ++i)
                table.write_record(maker.make(ids[size_t(i)], 0));
            if (!table.end_batch())
                std::printf("batch failed\n");
        });
    }
    {
        sqlite_table sql(sqlite_path);
        insert.theirs = seconds([&] {
            sql.exec("BEGIN");
            for (int i = 0; i < records; ++i)
                sql.write(ids[size_t(i)], maker.make(ids[size_t(i)], 0));
            sql.exec("COMMIT");
        });
    }
    print_row("batch insert", records, kb, {insert.ours * 1e3, insert.theirs * 1e3}, "ms", 1.0);

    // Single durable writes: new records and random updates, one commit each.
    const int singles = kb > 1 && records >= 100000 ? 50 : 200;
    figures single_insert;
    figures single_update;
    {
        bw_table table(nullptr, folder, 100, QStringLiteral("u"), encryption_plain, true);
        single_insert.ours = seconds([&] {
            for (int i = 0; i < singles; ++i)
                table.write_record(maker.make(make_id(), 1));
        });
        single_update.ours = seconds([&] {
            for (int i = 0; i < singles; ++i)
                table.write_record(maker.make(ids[size_t(random.bounded(records))], 2));
        });
    }
    {
        sqlite_table sql(sqlite_path);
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
    print_row("durable single insert", records, kb, {single_insert.ours / singles * 1e3, single_insert.theirs / singles * 1e3},
              "ms", 2.0);
    print_row("durable single update", records, kb, {single_update.ours / singles * 1e3, single_update.theirs / singles * 1e3},
              "ms", 2.0);

    // Random lookups by id; the first pass over a freshly opened table also
    // learns where each block's lines lie.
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
        bw_table* opened = nullptr;
        open_index.ours = seconds([&] {
            opened = new bw_table(nullptr, folder, 100, QStringLiteral("u"), encryption_plain, true);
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
        delete opened;
    }
    {
        sqlite_table* sql = nullptr;
        open_index.theirs = seconds([&] {
            sql = new sqlite_table(sqlite_path);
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
        delete sql;
    }
    print_row("open with index", records, kb, {open_index.ours * 1e3, open_index.theirs * 1e3}, "ms");
    print_row("random get_record, first", records, kb, {lookup_first.ours / lookups * 1e6, lookup_first.theirs / lookups * 1e6},
              "us");
    print_row("random get_record", records, kb, {lookup.ours / lookups * 1e6, lookup.theirs / lookups * 1e6}, "us",
              records >= 100000 ? 2.0 : 0);
    print_row("row walk", records, kb, {walk.ours * 1e3, walk.theirs * 1e3}, "ms");

    // Opening without the index file: rebuilt from the blocks. SQLite's
    // nearest is rebuilding its index.
    figures rebuild;
    QFile::remove(folder + QStringLiteral("/usersdbhash"));
    rebuild.ours = seconds([&] { bw_table table(nullptr, folder, 100, QStringLiteral("u"), encryption_plain, true); });
    {
        sqlite_table sql(sqlite_path);
        rebuild.theirs = seconds([&] { sql.exec("REINDEX"); });
    }
    print_row("open with rebuild", records, kb, {rebuild.ours * 1e3, rebuild.theirs * 1e3}, "ms");
    if (sink == 42)
        std::printf(" ");
}

// The enciphered encoding the editor's tables use, for comparison with the plain figures.
void run_enciphered(int records, int kb, const QString& scratch)
{
    const record_maker maker(kb * 1024);
    std::vector<QString> ids;
    for (int i = 0; i < records; ++i)
        ids.push_back(make_id());
    const QString folder = scratch + QStringLiteral("/content_records");
    QRandomGenerator random(7);
    double insert = 0;
    double lookup = 0;
    qint64 sink = 0;
    {
        bw_table table(nullptr, folder, 100, QStringLiteral("c"), encryption_enciphered, true);
        insert = seconds([&] {
            table.begin_batch();
            for (int i = 0; i < records; ++i)
                table.write_record(maker.make(ids[size_t(i)], 0));
            table.end_batch();
        });
        const int lookups = std::min(records, 5000);
        for (int i = 0; i < lookups; ++i)
            sink += table.get_record(ids[size_t(random.bounded(records))]).size();
        lookup = seconds([&] {
            for (int i = 0; i < lookups; ++i)
                sink += table.get_record(ids[size_t(random.bounded(records))]).size();
        }) / lookups;
    }
    std::printf("%-28s %7d x %2d KB  batch insert %10.2f ms  random get_record %8.2f us\n", "enciphered (encoding 2)",
                records, kb, insert * 1e3, lookup * 1e6);
    if (sink == 42)
        std::printf(" ");
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{1000, 10000, 100000};
    QList<int> record_kb{1, 20};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        if (args.at(i) == QLatin1String("--quick"))
            sizes = {1000, 10000};
        else if (args.at(i) == QLatin1String("--sizes") && i + 1 < args.size())
        {
            sizes.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(',')))
                sizes << s.toInt();
        }
        else if (args.at(i) == QLatin1String("--records") && i + 1 < args.size())
        {
            record_kb.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(',')))
                record_kb << s.toInt();
        }
    }
    std::printf("Local tables against SQLite %s (times per operation unless said; ratio = ours / sqlite)\n",
                sqlite3_libversion());
    for (const int kb : record_kb)
        for (const int records : sizes)
        {
            QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_database_XXXXXX"));
            run(records, kb, scratch.path());
        }
    for (const int kb : record_kb)
    {
        QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/bench_database_XXXXXX"));
        run_enciphered(10000, kb, scratch.path());
    }
    if (failures > 0)
    {
        std::printf("%d target(s) missed\n", failures);
        return 1;
    }
    std::printf("Every target met.\n");
    return 0;
}
