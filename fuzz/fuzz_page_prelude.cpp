// The shared set-up of the page fuzz targets.
#include "fuzz_page_prelude.h"

#include "bw_picture_fetch.h"
#include "bw_table.h"
#include "bw_tag_record.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>
#include <vector>

QApplication& fuzz_application(char* name)
{
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

namespace
{
std::vector<void (*)()>& drops_at_end()
{
    static std::vector<void (*)()> drops;
    return drops;
}
} // namespace

void fuzz_page_at_end(void (*drop)())
{
    drops_at_end().push_back(drop);
}

extern "C" void fuzz_replay_end()
{
    // Once: the exit runs each of its registrations.
    static bool ended = false;
    if (ended)
        return;
    ended = true;
    for (void (*drop)() : drops_at_end())
        drop();
    // A dropped page's picture thread may still finish a picture.
    bw_picture_fetch::end_all();
}

void fuzz_page_end_at_exit()
{
    // The exit runs its registrations and the statics' ends in the reverse
    // order of their making: the latest registration runs before every
    // static made until then goes.
    std::atexit(fuzz_replay_end);
}

QString fuzz_installed_tag(const QString& key)
{
    bw_tag_record spec;
    spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    return spec.get_tag(key);
}

bool fuzz_page_input::read(const uint8_t* data, size_t size)
{
    if (size < 1)
        return false;
    mode = data[0];
    parts = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1)).split('\0');
    return true;
}

bw_table* fuzz_page_fixture::table(std::unique_ptr<bw_table>& t, const QString& name, const QStringList& records)
{
    const QString path = folder.path() + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    t = std::make_unique<bw_table>(nullptr, path + QLatin1Char('/'), 100, name.left(2), encryption_plain, false);
    for (const QString& r : records)
        t->write_record(r);
    return t.get();
}

QString fuzz_pushed_type(const QByteArray& part, const char* const* types, int type_count)
{
    return QString::fromLatin1(types[part.isEmpty() ? 0 : uint8_t(part.at(0)) % type_count]);
}

void fuzz_split_pushed_changes(const QList<QByteArray>& parts, const char* const* types, int type_count,
                               QStringList& type_list, QStringList& data_list)
{
    for (int i = 0; i < parts.size(); ++i)
    {
        if (i % 2 == 0)
            type_list.append(fuzz_pushed_type(parts.at(i), types, type_count));
        else
            data_list.append(QString::fromUtf8(parts.at(i)));
    }
}
