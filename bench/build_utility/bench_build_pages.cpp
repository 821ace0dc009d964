// Times bw4build building the every-kind screens repeated with new ids to 100
// and to 1,000 screens, for a whole preview (type 5) and a new version
// (type 9), and prints the seconds, bw4build's peak memory and the ratio.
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

double run(const QString& folder, int publish_type, bool& ok)
{
    bw_test_build_host host;
    host.fixture_folder = folder;
    host.style_folder = QStringLiteral(BW_FIXTURE "/style/");
    host.publish_type = publish_type;
    QElapsedTimer timer;
    timer.start();
    host.start();
    ok = host.wait_for_end(600000) && host.finished;
    return timer.elapsed() / 1000.0;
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
        const double t_small = run(small, type, ok_small);
        const double t_large = run(large, type, ok_large);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const double ratio = t_small > 0 ? t_large / t_small : 0;
        std::printf("type %d: 100 screens %.2f s, 1000 screens %.2f s, ratio %.2f (target at most 11), "
                    "bw4build peak memory so far %ld KiB%s\n",
                    type, t_small, t_large, ratio, long(usage.ru_maxrss), ok_small && ok_large ? "" : " (a build failed)");
        all_ok = all_ok && ok_small && ok_large && ratio <= 11;
    }
    return all_ok ? 0 : 1;
}
