/*
 * Builds a throwaway installation for the editor tests from the data beside the test binary, and
 * reads and writes the files the editor keeps. make_program_folder comes first, since it does not
 * copy over files already there; the write functions then replace single files in the result.
 * Paths are worked out at each call, so home has to be set before anything touches the data
 * folder.
 */
#include "main_window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "bw_encrypt.h"
#include "editor_folder_files.h"
#include "bw_tag_record.h"

namespace
{
// The part of each path after from, leading slash included, is appended to the target: with from
// "/a/resources", "/a/resources/img/x.png" leaves "/img/x.png". So from is passed without a
// trailing slash. A file already at the target makes the copy fail.
bool copy_tree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

bool write_file(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}
}

main_window_fixture::main_window_fixture() = default;

QList<quint16> main_window_fixture::free_ports(int count)
{
    QList<quint16> ports;
    for (int n = 0; n < count; ++n)
        ports.append(free_port(ports));
    return ports;
}

// Stops at the first failure and leaves what was copied so far; the two port members then keep
// their old values. A second call after a successful one gives false, because QFile::copy does not
// replace the specification.txt already there.
bool main_window_fixture::make_program_folder(bool with_binary)
{
    if (!program_dir.isValid() || !database_dir.isValid())
        return false;
    const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString folder = program_folder() + QLatin1Char('/');
    for (const char* name : {"specification.txt", "bw_enabled.bweset"})
        if (!QFile::copy(installed + QLatin1String(name), folder + QLatin1String(name)))
            return false;
    if (!copy_tree(installed + QStringLiteral("resources"), folder + QStringLiteral("resources")))
        return false;
    if (with_binary && !QFile::copy(installed + QStringLiteral("bw4editor"), folder + QStringLiteral("bw4editor")))
        return false;
    if (!write_file(folder + QStringLiteral("settings.txt"),
                    QStringLiteral("<db_path>") + database_folder() + QStringLiteral("</db_path>\n")))
        return false;
    const QList<quint16> ports = free_ports(2);
    server_port = ports.at(0);
    preview_port = ports.at(1);
    write_ports(QStringLiteral("<local_server_port>") + QString::number(server_port) +
                QStringLiteral("</local_server_port>\n<local_preview_port>") + QString::number(preview_port) +
                QStringLiteral("</local_preview_port>\n"));
    return true;
}

bool main_window_fixture::add_build_utility(const QString& program_name)
{
    const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString folder = program_folder() + QLatin1Char('/');
    return QFile::copy(installed + QStringLiteral("bw4build"), folder + program_name)
           && QFile::copy(installed + QStringLiteral("build.bwc"), folder + QStringLiteral("build.bwc"));
}

QString main_window_fixture::program_folder() const
{
    return program_dir.path();
}

QString main_window_fixture::database_folder() const
{
    return database_dir.path() + QLatin1Char('/');
}

QString main_window_fixture::data_folder() const
{
    // With home "/tmp/h" the result is "/tmp/h/.local/share/Brenlow/". The branch for an empty
    // home adds no slash of its own and relies on folder_path(0) ending with one.
    if (home.isEmpty())
        return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");
    return home + QStringLiteral("/.local/share/Brenlow/");
}

void main_window_fixture::write_ports(QString text)
{
    write_file(program_folder() + QStringLiteral("/ports.txt"), text);
}

void main_window_fixture::write_specification(QString text)
{
    // Leaves the text form as the only specification in the folder; a missing specification.bwc
    // does not matter here.
    QFile::remove(program_folder() + QStringLiteral("/specification.bwc"));
    write_file(program_folder() + QStringLiteral("/specification.txt"), text);
}

QString main_window_fixture::installed_specification() const
{
    bw_tag_record record;
    record.read_text_file(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
    return record.data;
}

void main_window_fixture::write_configuration(QString text)
{
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(data_folder());
    bw_encrypt cipher;
    cipher.initialize();
    write_file(data_folder() + QStringLiteral("configuration.bwc"), cipher.encrypt_text(text));
}

// An unreadable file sets ok to false and gives an empty string; otherwise ok is handed on to
// decrypt_text.
QString main_window_fixture::read_configuration(bool* ok)
{
    bw_tag_record stored;
    if (!stored.read_text_file(data_folder() + QStringLiteral("configuration.bwc"))) {
        if (ok)
            *ok = false;
        return QString();
    }
    bw_encrypt cipher;
    cipher.initialize();
    return cipher.decrypt_text(stored.data.toUtf8(), ok);
}

void main_window_fixture::clear_data_folder()
{
    // With home empty, this deletes the data folder of the running process itself.
    QDir(data_folder()).removeRecursively();
    QDir().mkpath(data_folder());
}
