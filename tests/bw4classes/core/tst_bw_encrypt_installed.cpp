// The cipher as built, with the table the build installs beside the binaries,
// and the orderly stop when that table is missing.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

// Checks the cipher against the table file that must lie beside the test binary, then what happens
// when no table can be found. The first test runs in this process: one object enciphers, and both
// it and a second object must read the text back. The second test starts a child program, because
// the stop it looks for ends the whole process, and judges it by exit status, output and log file.
class tst_bw_encrypt_installed : public QObject
{
    Q_OBJECT

private slots:
    void installed_table_loads();
    void missing_table_stops_the_program();
};

void tst_bw_encrypt_installed::installed_table_loads()
{
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/bw_enabled.bweset")));
    bw_encrypt cipher;
    cipher.initialize();
    QVERIFY(!cipher.not_initialized);
    QCOMPARE(cipher.default_key1.size(), 558);
    QCOMPARE(cipher.default_key2.size(), 599);
    // The second key is longer, 599 against 558, so it is cut to equal length; otherwise the sizes
    // alone would make the two differ.
    QVERIFY(cipher.default_key1 != cipher.default_key2.left(558));
    const QString text = QStringLiteral("<bwid>u-1</bwid><password>Grüße</password>");
    const QString enciphered = cipher.encrypt_text(text);
    QVERIFY(!enciphered.contains(QStringLiteral("password")));
    bool ok = false;
    QCOMPARE(cipher.decrypt_text(enciphered.toUtf8(), &ok), text);
    QVERIFY(ok);

    // Another object of the same build reads what this one wrote.
    bw_encrypt other;
    other.initialize();
    QCOMPARE(other.decrypt_text(enciphered.toUtf8()), text);
}

void tst_bw_encrypt_installed::missing_table_stops_the_program()
{
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/default_path/logs")));
    QProcess child;
    child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/bw_encrypt_stop_child"));
    child.setArguments({folder.path()});
    child.start();
    // This is also false when the child could not be started, so a missing helper program fails
    // here.
    QVERIFY(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());

    // An orderly end: no signal (no abort, no core), a failure status.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // An exit code has meaning only after a normal exit, hence the order of these two checks.
    QVERIFY(child.exitCode() != 0);
    QVERIFY2(out.contains(QStringLiteral("handler fatal: App stopped because of missing encrypted message processing file.")),
             qPrintable(out + err));
    QVERIFY(!out.contains(QStringLiteral("went on")));

    // The fatal log line came first.
    QFile critical(folder.path() + QStringLiteral("/default_path/logs/critical_") +
                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bwlog"));
    QVERIFY(critical.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(critical.readAll());
    QVERIFY2(line.contains(QStringLiteral("bwlogsep3bwlogsepAn essential file required for encrypted message processing is "
                                          "missing from this installation: ") +
                           folder.path()),
             qPrintable(line));
}

// This main creates a QCoreApplication, which applicationDirPath() needs.
QTEST_GUILESS_MAIN(tst_bw_encrypt_installed)
#include "tst_bw_encrypt_installed.moc"
