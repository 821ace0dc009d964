// The log of the toolkit's messages: line format per message type, and a log
// file that must exist when the run starts.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "log_message_handler.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Gives an empty text for a file that cannot be opened as well, so a test that expects no output
// must make sure the file exists.
QString read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Creates the file, or empties one that is there. It is closed again on return, before the handler
// opens it.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
}

// Calls log_message_handler directly, without installing it in Qt, and reads back the file named
// to start_message_log. The order matters: the file has to exist before start_message_log is given
// its path, or later messages are dropped.
class tst_log_message_handler : public QObject
{
    Q_OBJECT

private:
    // Shared by the test methods, so each of them uses file names of its own. It is deleted with
    // the test object.
    QTemporaryDir folder;

private slots:
    // Runs after every test method and data row, and clears the path so that later messages do not
    // reach an old file.
    void cleanup() { start_message_log(QString()); }

    void line_format_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("after_time");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("\tthe text\n\n");
        QTest::newRow("information") << int(QtInfoMsg) << QStringLiteral("\tthe text\n\n");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("\tthe text\n\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("\tCritical: the text\n\n");
        // Calling the handler directly makes a fatal message testable: Qt ends the program after
        // its handler returns, not inside it.
        QTest::newRow("fatal: the time runs into the text") << int(QtFatalMsg) << QStringLiteral("the text\n\n");
    }

    void line_format()
    {
        QFETCH(int, type);
        QFETCH(QString, after_time);
        // The row's name becomes the file name, which gives each message type a fresh file.
        const QString path = folder.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag()) +
                             QStringLiteral(".log");
        QVERIFY(touch(path));
        start_message_log(path);
        log_message_handler(QtMsgType(type), QMessageLogContext(), QStringLiteral("the text"));
        // The second call shows that lines are appended and the first one is not overwritten.
        log_message_handler(QtMsgType(type), QMessageLogContext(), QStringLiteral("the text"));

        const QString text = read_all(path);
        static const QRegularExpression time(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
        // The time takes 19 characters. For a debug message 11 more follow (tab, 8 letters, two
        // line ends), so a line has 30 and the file 60.
        const int line_length = 19 + after_time.size();
        QCOMPARE(text.size(), 2 * line_length);
        for (int n = 0; n < 2; ++n) {
            const QString line = text.mid(n * line_length, line_length);
            QVERIFY2(time.match(line).hasMatch(), qPrintable(line));
            // The pattern checks the digits alone and would accept month 13; parsing shows that it
            // is a real date and time.
            QVERIFY(QDateTime::fromString(line.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
            QCOMPARE(line.mid(19), after_time);
        }
    }

    void written_as_utf8()
    {
        const QString path = folder.path() + QStringLiteral("/utf8.log");
        QVERIFY(touch(path));
        start_message_log(path);
        log_message_handler(QtWarningMsg, QMessageLogContext(), QStringLiteral("Grüße ✓"));
        QVERIFY(read_all(path).endsWith(QStringLiteral("\tGrüße ✓\n\n")));
    }

    void silent_when_the_file_came_too_late()
    {
        const QString path = folder.path() + QStringLiteral("/late.log");
        start_message_log(path);
        // The file is created after the log was started. Its appearance must not switch the log
        // on.
        QVERIFY(touch(path));
        log_message_handler(QtWarningMsg, QMessageLogContext(), QStringLiteral("dropped"));
        QCOMPARE(read_all(path), QString());
    }

    void silent_without_a_path()
    {
        start_message_log(QString());
        log_message_handler(QtWarningMsg, QMessageLogContext(), QStringLiteral("dropped"));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("dropped")).isEmpty());
    }

    void a_file_that_cannot_be_opened_drops_the_line()
    {
        // Root writes through any permission, so the line is written from a
        // child that runs as an unprivileged user when the test runs as root.
        QTemporaryDir shared;
        // A temporary directory is open to its owner alone. Others need to read and enter it, or
        // the unprivileged child could not see the file.
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                         | QFileDevice::ExeOther));
        const QString path = shared.path() + QStringLiteral("/locked.log");
        QVERIFY(touch(path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child leaves through _exit on every path. Returning would run the rest of the test a
        // second time, and the destructors would delete the folders the parent still uses.
        if (child == 0)
        {
            if (geteuid() == 0)
            {
                const struct passwd* nobody = getpwnam("nobody");
                // Groups are given up before the user, because after setuid the process no longer
                // has the right to change them.
                if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0
                    || setuid(nobody->pw_uid) != 0)
                    _exit(2);
            }
            // The check below would mean nothing if this user could write, or
            // could not see the file at all.
            if (!QFile::exists(path) || QFile(path).open(QIODevice::Append))
                _exit(3);
            // Reached when the file exists but cannot be appended to, so the start succeeds in
            // finding it and the write is what fails.
            start_message_log(path);
            log_message_handler(QtWarningMsg, QMessageLogContext(), QStringLiteral("dropped"));
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // False if a signal ended the child, so a crash in the handler fails the test here.
        QVERIFY(WIFEXITED(status));
        // 2 means the user could not be changed, 3 that the file was writable or out of sight, 0
        // that the handler returned normally.
        QCOMPARE(WEXITSTATUS(status), 0);
        // The parent may still read the file, so an empty text means that nothing was written.
        QCOMPARE(read_all(path), QString());
    }
};

QTEST_GUILESS_MAIN(tst_log_message_handler)
#include "tst_log_message_handler.moc"
