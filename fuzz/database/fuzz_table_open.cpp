// Opens a table over fuzzed files, then reads, writes and removes in it.
//
// Input: one flags byte, then sections separated by "#~#": the index file,
// the free-rows file, then block files 0, 1, ... (at most eight).
// Flags: bit 0 index file present, bit 1 free-rows file present, bits 4-6
// lines per block - 1.
//
// Without an index file the table is rebuilt from its blocks, and a rebuilt
// table must keep every rule (one row per id, free rows empty), before and
// after further writes: that is checked here too. With an index file the
// same holds once every id it names has been read, since reading an id
// checks its row against the blocks.

#include "bw_table.h"
#include "table_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void require_sound(bw_table& table, const QString& folder)
{
    const table_checks::table_view view = table_checks::inspect(table, folder);
    if (!view.problems.isEmpty())
    {
        qWarning("%s", qPrintable(view.problems.join(QLatin1Char('\n'))));
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir root;
    static int counter = 0;
    const QString folder = root.path() + QStringLiteral("/%1/users").arg(++counter);
    QDir().mkpath(folder);
    const QString base = table_checks::base_path(folder);

    const uint8_t flags = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    QList<QByteArray> sections;
    int start = 0;
    while (sections.size() < 10)
    {
        const int end = input.indexOf("#~#", start);
        sections << input.mid(start, end < 0 ? -1 : end - start);
        if (end < 0)
            break;
        start = end + 3;
    }
    const bool index_present = (flags & 1) != 0;
    if (index_present)
        put(base + QStringLiteral("dbhash"), sections.value(0));
    if (flags & 2)
        put(base + QStringLiteral("dbunused"), sections.value(1));
    for (int block = 0; block + 2 < sections.size(); ++block)
        put(base + QString::number(block) + QStringLiteral(".bwdb"), sections.at(block + 2));
    const qint64 lines_per_block = 1 + ((flags >> 4) & 7);

    {
        bw_table table(nullptr, folder, lines_per_block, QStringLiteral("f"), encryption_enciphered, true);
        if (index_present)
        {
            bool ok = false;
            for (const auto& entry : table_checks::read_index_entries(base + QStringLiteral("dbhash"), &ok))
                table.get_record(entry.first);
        }
        require_sound(table, folder);
        for (qint64 row = 0; row < table.row_count && row < 64; ++row)
            table.get_record_at(row);
        table.write_record(QStringLiteral("<bwid>fz1</bwid><v>1</v>"));
        table.write_record(QStringLiteral("<v>no id</v>"));
        table.remove_record_at(0);
        table.begin_batch();
        table.write_record(QStringLiteral("<bwid>fz2</bwid><v>2</v>"));
        table.remove_record(QStringLiteral("fz1"));
        table.write_record(QStringLiteral("<bwid>fz3</bwid><v>3</v>"));
        table.end_batch();
        require_sound(table, folder);
    }
    {
        bw_table again(nullptr, folder, lines_per_block, QStringLiteral("f"), encryption_enciphered, true);
        require_sound(again, folder);
    }
    QDir(root.path() + QStringLiteral("/%1").arg(counter)).removeRecursively();
    return 0;
}
