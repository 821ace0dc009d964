#pragma once

// Runs one of this folder's node scripts (playwright-core driving Debian's
// chromium) while the test's event loop keeps serving its loopback servers.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

struct node_result
{
    bool started = false;
    bool finished = false;
    int exit_code = -1;
    QString output;
};

inline QString browser_folder()
{
    return QStringLiteral(BW_BROWSER_DIR);
}

// Empty when everything the scripts need is there, else what is missing.
inline QString node_missing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("node (Debian's nodejs) is not installed");
    if (!QFileInfo::exists(browser_folder() + QStringLiteral("/node_modules/playwright-core/package.json")))
        return QStringLiteral("run npm ci in tests/browser (the test command does)");
    const QString chromium = qEnvironmentVariable("BW_CHROMIUM", QStringLiteral("/usr/bin/chromium"));
    if (!QFileInfo(chromium).isExecutable())
        return chromium + QStringLiteral(" (Debian's chromium) is not installed");
    return QString();
}

// One chromium shared by every node script the test program runs after start()
// (they connect to it over loopback and each opens a fresh context), instead
// of one started per script; it ends with this object.
class shared_browser
{
public:
    ~shared_browser()
    {
        if (m_host.state() == QProcess::NotRunning)
            return;
        qunsetenv("BW_BROWSER_ENDPOINT");
        m_host.closeWriteChannel();
        if (!m_host.waitForFinished(30000))
        {
            m_host.kill();
            m_host.waitForFinished(10000);
        }
    }

    // Empty once the browser is up, else why not.
    QString start()
    {
        m_host.setWorkingDirectory(browser_folder());
        m_host.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                     {browser_folder() + QStringLiteral("/lib/browser_host.js")});
        if (!m_host.waitForStarted(30000))
            return QStringLiteral("node did not start");
        QElapsedTimer waited;
        waited.start();
        while (!m_host.canReadLine())
        {
            if (m_host.state() == QProcess::NotRunning || waited.elapsed() > 120000)
                return QStringLiteral("the shared chromium did not start: ") +
                       QString::fromUtf8(m_host.readAllStandardOutput() + m_host.readAllStandardError());
            m_host.waitForReadyRead(1000);
        }
        const QByteArray line = m_host.readLine().trimmed();
        if (!line.startsWith("endpoint ws://127.0.0.1:"))
            return QStringLiteral("the shared chromium said ") + QString::fromUtf8(line);
        qputenv("BW_BROWSER_ENDPOINT", line.mid(9));
        return QString();
    }

private:
    QProcess m_host;
};

inline node_result run_node(const QString& script, const QStringList& arguments, int timeout_ms = 420000)
{
    node_result result;
    QProcess node;
    node.setWorkingDirectory(browser_folder());
    node.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&node, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&node, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
               QStringList{browser_folder() + QLatin1Char('/') + script} + arguments);
    result.started = node.waitForStarted(30000);
    if (!result.started)
        return result;
    deadline.start(timeout_ms);
    loop.exec();
    if (node.state() != QProcess::NotRunning)
    {
        node.kill();
        node.waitForFinished(10000);
    }
    else
    {
        result.finished = node.exitStatus() == QProcess::NormalExit;
        result.exit_code = node.exitCode();
    }
    result.output = QString::fromUtf8(node.readAll());
    return result;
}
