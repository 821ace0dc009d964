#include "table_files.h"

#include "bw_tag_record.h"
#include "bw_write_cut.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

table_files::content table_files::bytes_content(const QByteArray& bytes)
{
    return [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); };
}

bool table_files::make_folder(const QString& folder)
{
    return bw_tag_record::make_folder(folder, true) && QFileInfo(folder).isDir();
}

// Windows journals a rename with the file, so only Unix syncs the folder.
bool table_files::sync_folder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// QSaveFile writes a temporary file, syncs it and renames it over the old one,
// so a reader sees the old file or the new one, never a mixture.
bool table_files::write_whole_file(const QString& path, const content& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file takes the old file's mode; set it before a byte is written.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    {
        file.cancelWriting();
        file.commit();
        return false;
    }
    // Flushed here: commit does not notice a failed flush of buffered bytes.
    const auto write_content = [&file, &content]() { return content(file) && file.flush(); };
    if (!write_content() || !bw_write_cut::cut_after_writing(file, path, write_content))
    {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool table_files::write_new_file_unsynced(const QString& path, const content& content)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
#ifdef Q_OS_UNIX
    // Created the user's only, not made so afterwards.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::fchmod(fd, 0600) != 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        QFile::remove(temporary);
        return false;
    }
#else
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
#endif
    const auto write_content = [&file, &content]() { return content(file) && file.flush(); };
    const bool written = write_content() && bw_write_cut::cut_after_writing(file, path, write_content);
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(std::filesystem::u8path(temporary.toStdString()),
                                std::filesystem::u8path(path.toStdString()), error);
    if (!written || error)
    {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool table_files::sync_files(const QString& folder, const QStringList& paths)
{
    if (paths.isEmpty())
        return true;
#ifdef Q_OS_LINUX
    // Past a few dozen files one call for the whole file system is cheaper
    // than one per file, though it also writes out other programs' data.
    if (paths.size() > 64)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = ::syncfs(fd) == 0;
        ::close(fd);
        return ok;
    }
#else
    Q_UNUSED(folder);
#endif
    for (const QString& path : paths)
    {
        // A file that has gone is not made again, empty, by opening it.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return false;
#ifdef Q_OS_WIN
        if (::_commit(file.handle()) != 0)
            return false;
#elif defined(Q_OS_LINUX)
        if (::fdatasync(file.handle()) != 0)
            return false;
#else
        if (::fsync(file.handle()) != 0)
            return false;
#endif
    }
    return true;
}

bool table_files::remove_file_durably(const QString& path, const QString& folder)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path) && sync_folder(folder);
}
