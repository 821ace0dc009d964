// Memory while one large pack or reply is taken: a child process downloads a
// pack that inflates to tens of MB from the test server over loopback, or is
// sent a server error of tens of MB, and its peak resident size, read from
// /proc, stays within a few times that size. The exact figures belong to
// bench/sync; these bounds are generous.
#include "bw_sync_fixture.h"
#include "bw_test_pack_builder.h"
#include "bw_test_proc_status.h"
#include "bw_test_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_sync_memory : public QObject
{
    Q_OBJECT

private slots:
    void large_pack_peak_is_bounded_data();
    void large_pack_peak_is_bounded();
    void large_error_reply_peak_is_bounded();

private:
    // Starts the child on the server; its output so far is kept in `output`.
    bool start_child(QProcess& child, bw_test_server& server, const QString& folder, QByteArray& output);
};

bool tst_sync_memory::start_child(QProcess& child, bw_test_server& server, const QString& folder, QByteArray& output)
{
    const QString mode = server.encryption() ? QString() : QStringLiteral("plain");
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&child, &QProcess::readyReadStandardOutput, this, [&]() { output += child.readAllStandardOutput(); });
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sync_memory_child"),
                {QString::number(server.port()), folder, mode});
    return child.waitForStarted(10000)
           && bw_sync_fixture::wait_for(
               [&]() { return output.contains("synced ") || child.state() == QProcess::NotRunning; }, 300000)
           && output.contains("synced ");
}

void tst_sync_memory::large_pack_peak_is_bounded_data()
{
    QTest::addColumn<qint64>("inflated");
    QTest::addColumn<int>("record_size");
    QTest::addColumn<double>("bound");    // times the inflated size

    // Before streaming, a pack cost over twenty times its inflated size.
    QTest::newRow("48 MB of 8 KB records") << qint64(48) * 1024 * 1024 << 8192 << 6.0;
    QTest::newRow("48 MB of 120 KB records") << qint64(48) * 1024 * 1024 << 120 * 1024 << 6.0;
}

void tst_sync_memory::large_pack_peak_is_bounded()
{
    QFETCH(qint64, inflated);
    QFETCH(int, record_size);
    QFETCH(double, bound);

    bw_test_server server;
    QVERIFY(server.start());
    const QString pack = bw_test_pack_builder::inflating_pack(inflated, QStringLiteral("users"), record_size);
    const qint64 actual = bw_test_pack_builder::unpack(pack).toUtf8().size();
    QVERIFY(actual > inflated * 9 / 10);
    server.set_packs({pack});
    QTemporaryDir folder;

    QProcess child;
    QByteArray output;
    QVERIFY2(start_child(child, server, folder.path() + QLatin1Char('/'), output), output.constData());
    const long peak = bw_test_proc_status::kb(child.processId(), "VmHWM:");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    long baseline = -1;
    long long rows = -1;
    for (const QByteArray& line : output.split('\n'))
    {
        if (line.startsWith("baseline "))
            baseline = line.mid(9).toLong();
        if (line.startsWith("synced "))
            rows = line.mid(7).toLongLong();
    }
    QVERIFY(baseline > 0 && peak > 0);
    QVERIFY(rows > 0);
    const double taken = double(peak - baseline) * 1024.0;
    qInfo("pack of %.1f MB inflated: %.1f MB more at the peak, %.2f times",
          double(actual) / 1048576.0, taken / 1048576.0, taken / double(actual));
    QVERIFY2(taken <= bound * double(actual),
             qPrintable(QStringLiteral("peak %1 MB over the baseline").arg(taken / 1048576.0)));
}

// The reply stays in the buffer it came in, deciphered once and made text
// once; the explanation is copied only as far as a message box shows it.
void tst_sync_memory::large_error_reply_peak_is_bounded()
{
    bw_test_server server;
    // Without encryption the reply is its text, and every copy of it shows.
    server.set_encryption(false);
    QVERIFY(server.start());
    QTemporaryDir folder;
    QProcess child;
    QByteArray output;
    QVERIFY2(start_child(child, server, folder.path() + QLatin1Char('/'), output), output.constData());
    const long baseline = bw_test_proc_status::kb(child.processId(), "VmHWM:");

    const int explanation = 40 * 1024 * 1024;
    QVERIFY(server.push(QStringLiteral("<cmd>error</cmd><explanation>") + QString(explanation, QLatin1Char('e'))
                        + QStringLiteral("</explanation>")));
    QVERIFY(bw_sync_fixture::wait_for(
        [&]() { return output.contains("warned ") || child.state() == QProcess::NotRunning; }, 300000));
    QVERIFY2(output.contains("warned "), output.constData());
    const long peak = bw_test_proc_status::kb(child.processId(), "VmHWM:");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);

    const double taken = double(peak - baseline) * 1024.0;
    qInfo("error reply with %.1f MB of explanation: %.1f MB more at the peak, %.2f times",
          explanation / 1048576.0, taken / 1048576.0, taken / explanation);
    // The reply's bytes and its text once (three times its size) and the
    // buffer's growth; the copies made for the warning once took seven times it.
    QVERIFY2(taken <= 5.5 * explanation, qPrintable(QStringLiteral("peak %1 MB more").arg(taken / 1048576.0)));
}

QTEST_MAIN(tst_sync_memory)
#include "tst_sync_memory.moc"
