#pragma once

// A connection whose clock and timer intervals the test controls, and the
// small helpers the connection tests share.

#include "bw_connect.h"
#include "bw_tag_record.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QtTest>

class test_connect : public bw_connect
{
public:
    test_connect(const QString& record, const QString& folder, const QString& strings, ushort position = 0)
        : bw_connect(nullptr, record, position, folder, strings)
    {
    }

    double scale = 0.01;           // 100 ms ticks become 1 ms, 20 s calls 200 ms
    qint64 clock_offset = 0;       // seconds added to the real clock
    qint64 buffer_limit = 256LL * 1024 * 1024;
    qint64 version_limit = -1;     // -1: the connection's own cap

    int scaled(int milliseconds) const
    {
        return timer_interval(milliseconds);
    }

protected:
    QDateTime current_time() const override
    {
        return QDateTime::currentDateTime().addSecs(clock_offset);
    }
    int timer_interval(int milliseconds) const override
    {
        return qMax(1, int(milliseconds * scale));
    }
    qint64 reply_buffer_limit() const override
    {
        return buffer_limit;
    }
    qint64 version_file_limit() const override
    {
        return version_limit < 0 ? bw_connect::version_file_limit() : version_limit;
    }
};

// The installed connection texts, as the main window hands them over.
inline QString installed_connection_strings()
{
    bw_tag_record spec;
    spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    return spec.get_tag(QStringLiteral("connection_strings"));
}

inline QString text_of(const QString& key)
{
    return bw_tag_record(installed_connection_strings()).get_tag(key);
}

inline QString server_record(quint16 port, const QString& extra = QString(),
                             const QString& address = QStringLiteral("127.0.0.1"))
{
    return QStringLiteral("<connection_name>Test server</connection_name><connection_id>conn-1</connection_id>"
                          "<address>%1</address><port>%2</port><username>alice</username>"
                          "<password>secret</password>")
               .arg(address)
               .arg(port)
           + extra;
}

// The log-on refusals: the server's refusal, the warning text it brings and
// whether the log-on details are asked for again.
inline void add_log_on_refusal_rows()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asks_details");
    QTest::newRow("account inactive") << "log_on_failed_account_inactive" << "account_inactive_warning" << true;
    QTest::newRow("user inactive") << "log_on_failed_user_inactive" << "user_account_inactive" << true;
    QTest::newRow("not recognised") << "log_on_failed" << "username_not_recognized_warning" << true;
    QTest::newRow("too low") << "log_on_failed_too_low" << "log_on_too_low_warning" << true;
    QTest::newRow("too many users") << "log_on_failed_too_many_users" << "log_on_too_many_users_warning" << false;
}

// A fresh folder for the connections' local copies, inside the test's own home.
inline QString fresh_folder(const QString& name)
{
    static int counter = 0;
    const QString home = qEnvironmentVariable("BW_TEST_HOME", QDir::tempPath());
    const QString folder = home + QStringLiteral("/databases/") + name + QLatin1Char('-')
                           + QString::number(++counter) + QLatin1Char('/');
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Runs a real event loop until the condition holds (QTest's waits sleep between
// rounds, which slows timers of a millisecond down tenfold).
template <typename F>
bool wait_until(F condition, int timeout_ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition())
    {
        if (elapsed.elapsed() > timeout_ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

#define BW_WAIT_FOR(condition, timeout_ms) \
    QVERIFY2(wait_until([&] { return bool(condition); }, timeout_ms), #condition)
