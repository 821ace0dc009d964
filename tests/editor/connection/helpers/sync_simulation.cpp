// Runs the seeded synchronisation simulation outside the test suite, for as
// long as asked, and prints each finding with its seed, its steps and the
// command that replays it.
//   sync_simulation --minutes N [--first-seed S] [--timed-kills]
//   sync_simulation --seed S [--timed-kills [--kill-points P]]   replays one seed
//   sync_simulation --from S --count K                           a range of seeds
// --latest-shapes adds the shapes of the latest round (a second server on the
// same host, failed and cut downloads, log-on dates and objects, kills inside
// a file write); a finding found with them replays with them. --mid-request
// adds the server's actions while a request waits, packs built one by one and
// odd answers to missing_sync_data, and the checks that every download ends
// and that the server's error texts are shown; --no-rare-boost leaves out
// the extra draws of its rarest shapes, as seeds found before them played.
// --settings-changes adds changes of the database settings on the server
// (between sessions, pushed, the administrator's own save), between
// downloads and while a pack waits, and the settings' position.
// A replay makes the timed kills' draws and kills the editor where the
// finding's kill points say, never by the clock. At the end it prints, for
// every choice of the model, how often it was played and how often the
// editor was killed while it was on its way ("CHOICE" lines, then a table).
#include "bw_sync_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>

#include <cstdio>

namespace
{
void print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto value = [&arguments](const QString& name) {
        const int at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
    };
    const bool timed_kills = arguments.contains(QStringLiteral("--timed-kills"));
    const bool latest_shapes = arguments.contains(QStringLiteral("--latest-shapes"));
    const bool mid_request = arguments.contains(QStringLiteral("--mid-request"));
    const bool rare_boost = !arguments.contains(QStringLiteral("--no-rare-boost"));
    const bool settings_changes = arguments.contains(QStringLiteral("--settings-changes"));
    const qint64 minutes = value(QStringLiteral("--minutes")).toLongLong();
    quint32 seed = QRandomGenerator::global()->generate();
    qint64 count = 1;
    if (!value(QStringLiteral("--seed")).isEmpty())
        seed = value(QStringLiteral("--seed")).toUInt();
    else if (!value(QStringLiteral("--from")).isEmpty())
    {
        seed = value(QStringLiteral("--from")).toUInt();
        count = value(QStringLiteral("--count")).toLongLong();
    }
    else if (!value(QStringLiteral("--first-seed")).isEmpty())
        seed = value(QStringLiteral("--first-seed")).toUInt();
    const bool timed_run = minutes > 0;

    if (timed_run)
        print(QStringLiteral("first seed: %1").arg(seed));
    QElapsedTimer clock;
    clock.start();
    qint64 executions = 0;
    qint64 findings = 0;
    QMap<QString, int> played;
    QMap<QString, int> killed_during;
    for (qint64 i = 0; timed_run ? clock.elapsed() < minutes * 60000 : i < count; ++i, ++seed)
    {
        bw_sync_model model(seed, timed_kills);
        model.latest_shapes = latest_shapes;
        model.mid_request_shapes = mid_request;
        model.rare_boost = rare_boost;
        model.settings_shapes = settings_changes;
        if (!timed_run)
        {
            model.timed_kills_fire = false;
            model.kill_points = bw_sync_model::kill_points_from(value(QStringLiteral("--kill-points")));
        }
        const QString failure = model.run();
        ++executions;
        for (auto it = model.played.cbegin(); it != model.played.cend(); ++it)
            played[it.key()] += it.value();
        for (auto it = model.killed_during.cbegin(); it != model.killed_during.cend(); ++it)
            killed_during[it.key()] += it.value();
        if (failure.isEmpty())
        {
            if (!timed_run && count == 1)
                print(QStringLiteral("seed %1 passes; steps:\n  %2").arg(seed).arg(model.steps().join(QStringLiteral("\n  "))));
            continue;
        }
        ++findings;
        print(QStringLiteral("FINDING ") + failure);
        print(QStringLiteral("REPLAY QT_QPA_PLATFORM=offscreen ") + QCoreApplication::applicationFilePath()
              + QLatin1Char(' ') + model.replay_arguments());
    }
    print(QStringLiteral("executions: %1, findings: %2, seconds: %3").arg(executions).arg(findings).arg(clock.elapsed() / 1000));
    // What the run reached: one line per choice, for the script to add up.
    for (const QString& choice : bw_sync_model::choices())
        print(QStringLiteral("CHOICE\t%1\t%2\t%3").arg(choice).arg(played.value(choice)).arg(killed_during.value(choice)));
    if (!timed_run && count > 1)
        print(bw_sync_model::coverage_table(played, killed_during));
    return findings > 0 ? 1 : 0;
}
