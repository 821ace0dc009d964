// Times bw4build building the every-kind screens repeated with new ids to 100
// and to 1,000 screens, for a whole preview (type 5) and a new version
// (type 9), and prints bw4build's own processor seconds (and the wall time
// with the host), its peak memory and the ratio.
// Target: 1,000 screens take at most 11 times as long as 100.
#include "bw_test_build_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace
{
QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void write(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// A fixture folder of count screens: the fixture's screens over and over, each
// copy with ids of its own.
QString make_fixture(const QString& root, int count)
{
    const QString folder = root + QStringLiteral("/n") + QString::number(count);
    QDir().mkpath(folder + QStringLiteral("/screens"));
    const QString fixture = QStringLiteral(BW_FIXTURE);
    const QStringList names = QDir(fixture + QStringLiteral("/screens")).entryList(QDir::Files, QDir::Name);
    QStringList originals;
    for (const QString& name : names)
        originals << read(fixture + QStringLiteral("/screens/") + name);
    QStringList ids;
    for (int i = 0; i < count; ++i)
    {
        QString screen = originals.at(i % originals.size());
        const QString copy = QStringLiteral("k") + QString::number(i);
        screen.replace(QStringLiteral("bw_object-"), QStringLiteral("bw_object-") + copy);
        for (const char* element : {"p1_", "d1_"})
        {
            screen.replace(QStringLiteral("<bw") + QLatin1String(element), QStringLiteral("<bw") + copy + QLatin1String(element));
            screen.replace(QStringLiteral("</bw") + QLatin1String(element), QStringLiteral("</bw") + copy + QLatin1String(element));
        }
        const QString bwid = bw_tag_record(screen).get_tag(QStringLiteral("bwid"));
        const QString id = bwid + QLatin1Char('_') + copy;
        screen.replace(QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid>"), QStringLiteral("<bwid>") + id + QStringLiteral("</bwid>"));
        ids << id;
        write(folder + QStringLiteral("/screens/") + QStringLiteral("%1.txt").arg(i, 5, 10, QLatin1Char('0')), screen);
    }
    QString content = read(fixture + QStringLiteral("/content_record.txt"));
    const QString list = bw_tag_record(content).get_tag(QStringLiteral("screen_list"));
    content.replace(QStringLiteral("<screen_list>") + list + QStringLiteral("</screen_list>"),
                    QStringLiteral("<screen_list>") + ids.join(QLatin1Char(',')) + QStringLiteral("</screen_list>"));
    write(folder + QStringLiteral("/content_record.txt"), content);
    for (const char* name : {"database_settings.txt", "specification.txt"})
        QFile::copy(fixture + QLatin1Char('/') + QLatin1String(name), folder + QLatin1Char('/') + QLatin1String(name));
    return folder;
}

// The children's processor time so far (user and system), in seconds.
double children_cpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct timing
{
    double wall = 0;
    // bw4build's own processor time: the host playing the editor runs in
    // this process and is not counted.
    double build_cpu = 0;
};

timing run(const QString& folder, int publish_type, bool& ok)
{
    bw_test_build_host host;
    host.fixture_folder = folder;
    host.style_folder = QStringLiteral(BW_FIXTURE "/style/");
    host.publish_type = publish_type;
    const double cpu_before = children_cpu();
    QElapsedTimer timer;
    timer.start();
    host.start();
    ok = host.wait_for_end(600000) && host.finished;
    timing t;
    t.wall = timer.elapsed() / 1000.0;
    t.build_cpu = children_cpu() - cpu_before;
    return t;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString small = make_fixture(root.path(), 100);
    const QString large = make_fixture(root.path(), 1000);
    bool all_ok = true;
    for (int type : {5, 9})
    {
        bool ok_small = false;
        bool ok_large = false;
        const timing t_small = run(small, type, ok_small);
        const timing t_large = run(large, type, ok_large);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const double ratio = t_small.build_cpu > 0 ? t_large.build_cpu / t_small.build_cpu : 0;
        std::printf("type %d: bw4build's processor time: 100 screens %.2f s, 1000 screens %.2f s, ratio %.2f "
                    "(target at most 11); wall time with the host %.2f s and %.2f s; "
                    "bw4build peak memory so far %ld KiB%s\n",
                    type, t_small.build_cpu, t_large.build_cpu, ratio, t_small.wall, t_large.wall,
                    long(usage.ru_maxrss), ok_small && ok_large ? "" : " (a build failed)");
        all_ok = all_ok && ok_small && ok_large && ratio <= 11;
    }
    return all_ok ? 0 : 1;
}
