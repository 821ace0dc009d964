/*
 * Kills a separate writer process at random moments and checks that its table on disk still agrees
 * with what it had reported. The writer prints each operation and then its outcome, and from those
 * lines the test keeps, for each id, the set of versions that may be found. After a kill the table
 * is opened in this process, compared with those sets, and the sets are narrowed to what was
 * found; one folder and one map serve all rounds. A second test covers a folder that cannot be
 * created.
 */
#include "bw_table.h"
#include "bw_tag_record.h"
#include "table_checks.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// What an id may hold after a kill: every version that was acknowledged last
// or was being written when the writer died ("" stands for no record).
using outcomes = QHash<QString, QSet<QString>>;

struct operation
{
    QString id;
    QString value;
};

// Words missing from a short line become empty strings, since value() does not fail on a bad
// index. Anything but W gives an empty version, so "P R a" expects no record for a.
operation parse_operation(const QStringList& words)
{
    // "P W id version", "P R id", and the same with "Q".
    operation op;
    op.id = words.value(2);
    op.value = words.value(1) == QLatin1String("W") ? words.value(3) : QString();
    return op;
}

QString writer_program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/table_crash_writer");
}
}

class tst_bw_table_crash : public QObject
{
    Q_OBJECT

private slots:
    void killed_writer_keeps_acknowledged_records();
    void folder_that_cannot_be_made_stops_the_program();
};

void tst_bw_table_crash::killed_writer_keeps_acknowledged_records()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/content_edit");
    // Setting BW_CRASH_SEED repeats the kill counts and writer arguments of a failed run; the
    // exact instant of each kill still depends on timing.
    const quint32 seed = qEnvironmentVariableIsSet("BW_CRASH_SEED") ? quint32(qEnvironmentVariableIntValue("BW_CRASH_SEED"))
                                                                     : 20240611u;
    QRandomGenerator random(seed);
    outcomes allowed;
    // Kill counts run from 0 to 39, averaging 19.5, so 80 rounds should bring about 1560
    // acknowledgements; the end of the test demands more than 400.
    int acknowledged_total = 0;
    int batches_total = 0;
    const int kills = 80;

    for (int round = 0; round < kills; ++round)
    {
        const QString context = QStringLiteral("seed %1, round %2").arg(seed).arg(round);
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(writer_program(), {QStringLiteral("write"), folder, QString::number(seed * 1000 + quint32(round))});
        QVERIFY2(writer.waitForStarted(10000), qPrintable(context));

        // Kill after a random number of acknowledgements; 0 kills it while it
        // is still opening (and perhaps rebuilding) the table.
        const int kill_after = int(random.bounded(40));
        int acknowledged = 0;
        bool in_batch = false;
        bool pending = false;
        operation current;
        QList<operation> batch;
        // Problems are gathered here because a QVERIFY inside the lambda would return only from
        // the lambda and let the test go on.
        QStringList unexpected;

        auto take_line = [&](const QByteArray& raw) {
            const QStringList words = QString::fromUtf8(raw).trimmed().split(QLatin1Char(' '));
            const QString kind = words.value(0);
            if (kind == QLatin1String("P"))
            {
                current = parse_operation(words);
                pending = true;
            }
            else if (kind == QLatin1String("A"))
            {
                allowed[current.id] = {current.value};
                pending = false;
                ++acknowledged;
            }
            else if (kind == QLatin1String("N"))
            {
                // An id not yet in the map counts as having no record, so finding nothing is wrong
                // only when every allowed version is a real one. This answer does not count
                // towards the kill.
                if (!allowed.value(current.id, {QString()}).contains(QString()))
                    unexpected << QStringLiteral("removing %1 found nothing").arg(current.id);
                pending = false;
            }
            else if (kind == QLatin1String("F"))
            {
                unexpected << QStringLiteral("write of %1 refused").arg(current.id);
                pending = true;   // stays uncertain
            }
            else if (kind == QLatin1String("B"))
            {
                in_batch = true;
                batch.clear();
            }
            else if (kind == QLatin1String("Q"))
                batch.append(parse_operation(words));
            else if (kind == QLatin1String("E"))
            {
                in_batch = false;
                if (words.value(1) == QLatin1String("1"))
                {
                    // Going in order lets the last operation on an id win if a batch names it
                    // twice. The whole batch counts as one acknowledgement.
                    for (const operation& op : batch)
                        allowed[op.id] = {op.value};
                    ++acknowledged;
                    ++batches_total;
                }
                else
                {
                    unexpected << QStringLiteral("a batch was not stored");
                    for (const operation& op : batch)
                        allowed[op.id].insert(op.value);
                }
                batch.clear();
            }
        };

        while (acknowledged < kill_after)
        {
            if (!writer.canReadLine() && !writer.waitForReadyRead(20000))
                QFAIL(qPrintable(QStringLiteral("the writer stopped answering, ") + context));
            while (writer.canReadLine() && acknowledged < kill_after)
                take_line(writer.readLine());
        }
        writer.kill();
        // The writer has to be gone before the table is opened below, or two processes would work
        // on the same folder.
        writer.waitForFinished(10000);
        // Lines written before the kill still count.
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                take_line(line);
        acknowledged_total += acknowledged;
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n') + QStringLiteral(", ") + context));

        // The kill may have come before or after the write took effect, so the new version joins
        // the old ones instead of replacing them: {"3"} with a pending 4 becomes {"3", "4"}. An
        // unknown id starts from no record.
        if (pending)
        {
            if (!allowed.contains(current.id))
                allowed[current.id] = {QString()};
            allowed[current.id].insert(current.value);
        }
        // No end line arrived, so an id in the open batch may hold its earlier version or one the
        // batch gave it.
        if (in_batch)
            for (const operation& op : batch)
            {
                if (!allowed.contains(op.id))
                    allowed[op.id] = {QString()};
                allowed[op.id].insert(op.value);
            }

        bw_table table(nullptr, folder, 5, QStringLiteral("k"), encryption_enciphered, true);
        const auto view = table_checks::inspect(table, folder);
        QVERIFY2(view.problems.isEmpty(), qPrintable(view.problems.join('\n') + QStringLiteral(", ") + context));
        for (auto it = view.records.constBegin(); it != view.records.constEnd(); ++it)
        {
            const bw_tag_record found(it.value());
            // The record carries the length of its own pad, so a cut record shows even when its
            // version looks right.
            QVERIFY2(found.get_tag(QStringLiteral("pad")).size() == found.get_tag_int(QStringLiteral("len")),
                     qPrintable(QStringLiteral("record %1 is damaged, ").arg(it.key()) + context));
            QVERIFY2(allowed.contains(it.key()),
                     qPrintable(QStringLiteral("record %1 was never written, ").arg(it.key()) + context));
        }
        // This pass goes by the expected ids, because a lost record would not turn up among the
        // found ones.
        for (auto it = allowed.begin(); it != allowed.end(); ++it)
        {
            const QString found = view.records.contains(it.key())
                                      ? bw_tag_record(view.records.value(it.key())).get_tag(QStringLiteral("v"))
                                      : QString();
            QVERIFY2(it.value().contains(found),
                     qPrintable(QStringLiteral("%1 holds \"%2\", expected one of \"%3\", ")
                                    .arg(it.key(), found, QStringList(it.value().values()).join(QStringLiteral("\", \"")))
                                + context));
            // What survived becomes the only allowed version. If 4 was found out of {"3", "4"}, a
            // later return to 3 fails, unless the writer stores 3 again.
            it.value() = {found};
        }
    }
    // The run must have exercised something.
    QVERIFY(acknowledged_total > kills * 5);
    QVERIFY(batches_total > 0);
}

// A plain file stands where the parent folder would have to be, so the path below it cannot be
// created. NormalExit together with a nonzero code tells a deliberate stop from a crash.
void tst_bw_table_crash::folder_that_cannot_be_made_stops_the_program()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess opener;
    opener.start(writer_program(), {QStringLiteral("open"), blocker.fileName() + QStringLiteral("/users")});
    QVERIFY(opener.waitForFinished(20000));
    QCOMPARE(opener.exitStatus(), QProcess::NormalExit);
    QVERIFY(opener.exitCode() != 0);
    QVERIFY(opener.readAllStandardError().contains("Database stopped because table does not exist"));
}

QTEST_GUILESS_MAIN(tst_bw_table_crash)
#include "tst_bw_table_crash.moc"
