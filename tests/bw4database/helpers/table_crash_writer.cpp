// Child process of the table crash test.
//
//   table_crash_writer write <folder> <seed>   writes and removes records at
//       random until it is killed, reporting on stdout, one line each:
//       "P W <id> <version>" / "P R <id>"  an operation is about to start
//       "A" done, "N" nothing to remove, "F" refused
//       "B", then "Q W <id> <version>" / "Q R <id>" per operation, then
//       "E 1" when the batch was stored or "E 0" when it was not
//   table_crash_writer open <folder>           opens a table there and ends.
//
// A line is written only after the operation has returned, so every "A" and
// "E 1" the test reads stands for data the table has promised to keep.

#include "bw_table.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>

namespace
{
void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString make_record(QRandomGenerator& random, const QString& id, const QString& version)
{
    static const QString alphabet = QString::fromUtf8("abcdefghij KLMNOP 0123456789 éüß ✓ 日本");
    QString pad;
    const int length = int(random.bounded(3000));
    pad.reserve(length);
    for (int i = 0; i < length; ++i)
        pad.append(alphabet.at(int(random.bounded(alphabet.size()))));
    return QStringLiteral("<bwid>%1</bwid><v>%2</v><len>%3</len><pad>%4</pad>").arg(id, version).arg(pad.size()).arg(pad);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("open"))
    {
        bw_table table(nullptr, args.at(2), 5, QStringLiteral("k"), encryption_enciphered, true);
        return 0;
    }
    if (args.size() < 4 || args.at(1) != QLatin1String("write"))
        return 2;

    QRandomGenerator random(args.at(3).toUInt());
    bw_table table(nullptr, args.at(2), 5, QStringLiteral("k"), encryption_enciphered, true);
    qint64 counter = 0;
    auto next_version = [&]() { return args.at(3) + QLatin1Char('-') + QString::number(++counter); };
    auto some_id = [&]() { return QStringLiteral("k%1").arg(random.bounded(60)); };

    for (;;)
    {
        if (random.bounded(100) < 12)
        {
            say(QStringLiteral("B"));
            table.begin_batch();
            const int operations = 2 + int(random.bounded(10));
            for (int i = 0; i < operations; ++i)
            {
                const QString id = some_id();
                if (random.bounded(4) == 0)
                {
                    say(QStringLiteral("Q R ") + id);
                    table.remove_record(id);
                }
                else
                {
                    const QString version = next_version();
                    say(QStringLiteral("Q W ") + id + QLatin1Char(' ') + version);
                    table.write_record(make_record(random, id, version));
                }
            }
            say(table.end_batch() ? QStringLiteral("E 1") : QStringLiteral("E 0"));
            continue;
        }
        const QString id = some_id();
        if (random.bounded(4) == 0)
        {
            say(QStringLiteral("P R ") + id);
            say(table.remove_record(id) ? QStringLiteral("A") : QStringLiteral("N"));
        }
        else
        {
            const QString version = next_version();
            say(QStringLiteral("P W ") + id + QLatin1Char(' ') + version);
            say(table.write_record(make_record(random, id, version)) == id ? QStringLiteral("A") : QStringLiteral("F"));
        }
    }
}
