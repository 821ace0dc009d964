/*
 * Checks how table_files writes, removes and syncs files, using real files in a temporary folder.
 * Content is handed over as a callback that writes to a device and reports success, so a test can
 * make it fail half way. Afterwards the disk is read back: the bytes, the number of files left
 * and, on Unix, the permission bits. Each run of a test starts with a fresh folder, so no data row
 * depends on another.
 */
#include "table_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{
#ifdef Q_OS_UNIX
// The mask drops the file type bits, so a regular file's 0100600 becomes 0600. A failed stat gives
// -1, which equals no expected mode.
int mode_of(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// A usual umask while it stands, so that files open to others would show.
class open_umask
{
public:
    // Under 022 a file created with 0666 ends up as 0644 and a folder created with 0777 as 0755.
    // The umask belongs to the whole process, so the destructor restores it even when a failed
    // check returns early.
    open_umask() : saved(::umask(022)) {}
    ~open_umask() { ::umask(saved); }

private:
    mode_t saved;
};
#endif

// A file that cannot be opened reads like an empty one, so the write test checks existence
// separately.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Writes part of its bytes, then fails, as a full disk would.
table_files::content failing_content(const QByteArray& bytes)
{
    // The bytes are captured by copy, so the callback may outlive the argument. Of the 100004
    // bytes used below, it offers 50002 to the device before it returns false.
    return [bytes](QIODevice& device) {
        device.write(bytes.left(bytes.size() / 2));
        return false;
    };
}
}

class tst_table_files : public QObject
{
    Q_OBJECT

private slots:
    void writes_are_whole_or_nothing_data();
    void writes_are_whole_or_nothing();
    void removal();
    void sync_files_data();
    void sync_files();
#ifdef Q_OS_UNIX
    void files_and_folders_are_the_users_only_data();
    void files_and_folders_are_the_users_only();
#endif
};

void tst_table_files::writes_are_whole_or_nothing_data()
{
    QTest::addColumn<bool>("synced");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<bool>("content_ok");
    for (const bool synced : {true, false})
        for (const bool existed : {true, false})
            for (const bool content_ok : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(synced ? "synced" : "unsynced", existed ? "over a file" : "new file",
                                                  content_ok ? "written" : "write fails")))
                    << synced << existed << content_ok;
}

void tst_table_files::writes_are_whole_or_nothing()
{
    QFETCH(bool, synced);
    QFETCH(bool, existed);
    QFETCH(bool, content_ok);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/t0.bwdb");
    const QByteArray old_bytes("old\r\nbytes");
    // The zero byte would cut the content to 3 bytes if it were handled as a C string. The full
    // size is 3 + 1 + 100000 = 100004.
    const QByteArray new_bytes = QByteArray("new") + '\0' + QByteArray(100000, 'n');
    if (existed)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old_bytes);
    }
    const table_files::content content = content_ok ? table_files::bytes_content(new_bytes) : failing_content(new_bytes);
    const bool written = synced ? table_files::write_whole_file(path, content)
                                : table_files::write_new_file_unsynced(path, content);
    // A failed write must change nothing: an existing file keeps its old bytes and a new path
    // stays absent.
    QCOMPARE(written, content_ok);
    QCOMPARE(QFile::exists(path), existed || content_ok);
    QCOMPARE(file_bytes(path), content_ok ? new_bytes : (existed ? old_bytes : QByteArray()));
    // No temporary file is left beside it, whatever happened.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), (existed || content_ok) ? 1 : 0);
}

void tst_table_files::removal()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tdbhash");
    // Removing a file that is not there counts as success.
    QVERIFY(table_files::remove_file_durably(path, dir.path()));
    QVERIFY(table_files::write_whole_file(path, table_files::bytes_content(QByteArray(4, '\0'))));
    QVERIFY(table_files::remove_file_durably(path, dir.path()));
    QVERIFY(!QFile::exists(path));
    // A folder in the file's place cannot be removed as a file.
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!table_files::remove_file_durably(path, dir.path()));
}

void tst_table_files::sync_files_data()
{
    // A row with one_missing needs at least two files, because the test removes the one at index
    // 1.
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("one_missing");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << 0 << false << true;
    QTest::newRow("a few") << 3 << false << true;
    // Past 64 files the whole file system is synced at once.
    QTest::newRow("a few, one missing") << 3 << true << false;
    QTest::newRow("many") << 70 << false << true;
}

void tst_table_files::sync_files()
{
    QFETCH(int, files);
    QFETCH(bool, one_missing);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < files; ++i)
    {
        const QString path = dir.path() + QStringLiteral("/t%1.bwdb").arg(i);
        QVERIFY(table_files::write_new_file_unsynced(path, table_files::bytes_content(QByteArray("line"))));
        paths << path;
    }
    if (one_missing)
        QVERIFY(QFile::remove(paths.at(1)));
    // Only the listed paths decide this result; the folder itself is synced separately below and
    // must succeed even when a file is missing.
    QCOMPARE(table_files::sync_files(dir.path(), paths), expected);
    QVERIFY(table_files::sync_folder(dir.path()));
}

#ifdef Q_OS_UNIX
void tst_table_files::files_and_folders_are_the_users_only_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("old_mode");   // of the file or folder already there, or 0
    QTest::newRow("new folder with new parents") << "folder" << 0;
    QTest::newRow("folder open to others") << "folder" << 0755;
    for (const char* writer : {"whole", "new unsynced"})
    {
        QTest::newRow(qPrintable(QStringLiteral("%1, new file").arg(writer))) << writer << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, over a file open to others").arg(writer))) << writer << 0644;
    }
}

void tst_table_files::files_and_folders_are_the_users_only()
{
    QFETCH(QString, writer);
    QFETCH(int, old_mode);
    open_umask umask;
    QTemporaryDir dir;
    if (writer == "folder")
    {
        const QString folder = dir.path() + QStringLiteral("/db-host/users");
        if (old_mode)
        {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(old_mode)) == 0);
        }
        QVERIFY(table_files::make_folder(folder));
        QCOMPARE(mode_of(folder), 0700);
        // The parent is checked only where make_folder had to create it; in the other row the test
        // made it with mkpath.
        if (!old_mode)
            QCOMPARE(mode_of(dir.path() + QStringLiteral("/db-host")), 0700);
        return;
    }
    const QString path = dir.path() + QStringLiteral("/t0.bwdb");
    // A file there already; for the unsynced writer its stale temporary.
    const QString old_path = writer == "whole" ? path : path + QStringLiteral(".tmp");
    // Opening an existing file keeps its mode, so a writer that merely truncated this one would
    // leave 0644 and fail the last check.
    if (old_mode)
    {
        QFile file(old_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(old_path).constData(), mode_t(old_mode)) == 0);
    }
    const QByteArray bytes("line");
    QVERIFY(writer == "whole" ? table_files::write_whole_file(path, table_files::bytes_content(bytes))
                              : table_files::write_new_file_unsynced(path, table_files::bytes_content(bytes)));
    QCOMPARE(file_bytes(path), bytes);
    QCOMPARE(mode_of(path), 0600);
}
#endif

// The tests need no window system, so a QCoreApplication is enough. The moc file follows because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_table_files)
#include "tst_table_files.moc"
