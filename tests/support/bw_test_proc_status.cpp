/*
 * Reads memory figures out of the text of Linux's /proc status files, and lets a measured child
 * program end its event loop once its parent closes the pipe to its standard input.
 */
#include "bw_test_proc_status.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSocketNotifier>
#include <QString>

#include <unistd.h>

namespace
{
// The key must include its colon, as the number is read right behind it: "VmRSS:   1234 kB" leaves
// "1234 kB", whose first word gives 1234.
long status_kb(const QString& path, const char* key)
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}
}

long bw_test_proc_status::kb(qint64 pid, const char* key)
{
    return status_kb(QStringLiteral("/proc/%1/status").arg(pid), key);
}

long bw_test_proc_status::own_kb(const char* key)
{
    return status_kb(QStringLiteral("/proc/self/status"), key);
}

bool bw_test_proc_status::reset_own_peak()
{
    // "5" resets the peak resident size to the current one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void bw_test_proc_status::exit_when_input_closes(QCoreApplication& app)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [&app]() {
        char byte;
        // Reading takes the byte away, or the notifier would fire again at once. A byte that
        // arrives is ignored; 0 is the end of input and a negative result an error, and both end
        // the program.
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.exit(0);
    });
}
