// The benchmarks' shared measures and fixtures.
#include "bench_prelude.h"

#include "bw_table.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>

#include <dlfcn.h>

// Supplies timing helpers and test data for the benchmark programs. The timing side drains the Qt
// event queue between measured runs, so it needs an application object to exist first. The data
// side composes tagged text records, and writes such records into tables under a temporary folder
// whose lifetime bounds the tables' files.
double bench_median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and
    // index 2 yields 3. An empty list makes at() throw.
    return values.at(values.size() / 2);
}

const char* bench_allocator()
{
    // Looks for a jemalloc entry point among the symbols loaded in the process; its absence is
    // reported as glibc.
    return dlsym(RTLD_DEFAULT, "mallctl") != nullptr ? "jemalloc" : "glibc";
}

double bench_best_of_three(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run)
    {
        prepare();
        // Events posted by prepare, or by the previous run's work, are delivered before the clock
        // starts; those posted by the last run stay queued on return.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void bench_settle(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents does not deliver deferred deletions, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString bench_installed_tag(const QString& key)
{
    bw_tag_record spec;
    spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    return spec.get_tag(key);
}

bw_table* bench_tables::make(std::unique_ptr<bw_table>& t, const QString& name, const QStringList& records,
                             int block_records)
{
    QDir().mkpath(folder.path() + QLatin1Char('/') + name);
    t = std::make_unique<bw_table>(nullptr, folder.path() + QLatin1Char('/') + name + QLatin1Char('/'), block_records,
                                   name.left(2), encryption_plain, false);
    t->begin_batch();
    for (const QString& r : records)
        t->write_record(r);
    t->end_batch();
    // The caller's t keeps ownership; the returned pointer is valid only until t is reset or
    // reassigned.
    return t.get();
}

std::unique_ptr<bw_table> bench_content_edit_table(const QString& folder)
{
    return std::make_unique<bw_table>(nullptr, folder + QStringLiteral("/content_edit/"), 100, QStringLiteral("screen"),
                                      encryption_enciphered, true);
}

QString bench_screen_record(const QString& content_id, int screen, const std::function<int(int)>& otype,
                            const std::function<QString(int)>& extra, int count)
{
    QString objects;
    for (int i = 0; i < count; ++i)
    {
        const QString id = QStringLiteral("bw_object-%1-%2").arg(screen).arg(i, 4, 10, QLatin1Char('0'));
        // Object 19 lands at left 703 % 600 = 103 and top 1007 % 400 = 207.
        const QString data = QStringLiteral("<otype>") + QString::number(otype(i))
                             + QStringLiteral("</otype><layer>1</layer><position><left>") + QString::number((i * 37) % 600)
                             + QStringLiteral("</left><top>") + QString::number((i * 53) % 400)
                             + QStringLiteral("</top><width>120</width><height>40</height></position>") + extra(i);
        objects += QStringLiteral("\n<") + id + QStringLiteral(">") + data + QStringLiteral("</") + id
                   + QStringLiteral(">\n");
    }
    return QStringLiteral("<bwid>screen-%1-%2</bwid><content_id>%1</content_id><status>1</status><screen_id>%3"
                          "</screen_id><screen_type>0</screen_type><object_list>")
               .arg(content_id)
               .arg(screen)
               .arg(screen, 3, 10, QLatin1Char('0'))
           + objects + QStringLiteral("</object_list>");
}
