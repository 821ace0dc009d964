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
