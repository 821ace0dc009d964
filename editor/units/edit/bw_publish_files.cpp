/*
 * Unpacks a text payload into named files and exports them to a folder in such a way that a
 * failure part way can be rolled back. decode sorts the payload into usable files and rejected
 * names; export_files then writes everything into a temporary folder beside the target before it
 * touches the target. A new target appears by one rename of that folder. An existing one gets its
 * files moved in one at a time, while the files they replace wait in a second temporary folder for
 * a possible undo. Both folders are in the target's parent because a rename cannot cross file
 * systems.
 */
#include "bw_publish_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace
{

// Matched letter for letter. Each file in the payload is entry_marker, its name, name_marker, then
// its data in base64.
const QString entry_marker = QStringLiteral("bw954_f_marker");
const QString name_marker = QStringLiteral("bw392_f_name_mrker");

// Creates the missing folders of relative (segments joined by "/") under base,
// recording each one made so a failure can take them away again.
bool make_folders(const QString& base, const QString& relative, QStringList& created)
{
    QString path = base;
    for (const QString& segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    {
        path += QLatin1Char('/') + segment;
        const QFileInfo info(path);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(path))
            return false;
        // Parents are recorded before their children, which lets undo remove them by walking the
        // list backwards.
        created << path;
    }
    return true;
}

// "a/b/c.png" gives "a/b"; a name without a slash gives an empty string, which callers take as no
// folder to make.
QString folder_of(const QString& name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash);
}

bool write_flushed(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // fsync only covers what the system has been given, so Qt's own buffer has to be flushed
    // first.
    if (file.write(data) != data.size() || !file.flush())
        return false;
    // On disk before the rename makes it visible under its own name.
    if (::fsync(file.handle()) != 0)
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

// Unlike QFile::rename, this replaces a file already at the destination. It also moves a whole
// folder in one step, which a fresh export relies on.
bool rename_path(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool bw_publish_files::safe_name(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    // Empty segments are refused, which rules out "/a" (an absolute path), "a//b" and "a/" as well
    // as any step up through "..".
    for (const QString& segment : name.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".."))
            return false;
    return true;
}

// For messages only, not for paths: cuts the name to 200 characters and turns control characters
// such as tabs and line breaks into "?".
QString bw_publish_files::shown_name(const QString& name)
{
    QString shown = name.left(200);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return shown;
}

QList<bw_publish_files::entry> bw_publish_files::decode(const QString& payload, QStringList& rejected)
{
    QList<entry> files;
    for (const QString& item : payload.split(entry_marker, Qt::SkipEmptyParts))
    {
        const QStringList parts = item.split(name_marker, Qt::SkipEmptyParts);
        // An item with no name or no data leaves a single part and is passed over, appearing in
        // neither list. So is any text before the first marker.
        if (parts.size() < 2)
            continue;
        const QString& name = parts.at(0);
        const auto decoded = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // Latin-1 turns characters beyond it into "?", which the strict decoding refuses.
        bool latin1 = true;
        for (const QChar c : parts.at(1))
            if (c.unicode() > 0xff)
                latin1 = false;
        // More than two parts means a second name_marker within one item, so where the data ends
        // is unclear and the item is rejected.
        if (!safe_name(name) || !decoded || !latin1 || parts.size() > 2)
        {
            rejected << shown_name(name);
            continue;
        }
        files.append({name, decoded.decoded});
    }
    return files;
}

// On false, failed_file holds the path to report, given as it would be in the target and not in
// the temporary folder; on true it is empty.
bool bw_publish_files::export_files(const QString& folder_in, const QList<entry>& files, QString& failed_file)
{
    // Cleaning drops a trailing slash: for "/out/site/" the later fileName() would otherwise be
    // empty and absolutePath() would be the folder itself, not its parent.
    const QString target = QDir::cleanPath(QDir(folder_in).absolutePath());
    const QFileInfo target_info(target);
    failed_file.clear();
    if (target_info.exists() && !target_info.isDir())
    {
        failed_file = target;
        return false;
    }
    // Checked here too, since the list need not have come from decode.
    for (const entry& file : files)
        if (!safe_name(file.name))
        {
            failed_file = target + QLatin1Char('/') + shown_name(file.name);
            return false;
        }
    // Settled before anything is created; it decides between one rename of the whole folder and
    // moving file by file.
    const bool fresh = !target_info.exists();

    // In a folder that is there already, a file must not meet a folder of its
    // name, nor a folder on its way meet a file: found before anything moves.
    QStringList names;
    // Each name is moved once. With a repeated name the later data overwrites the earlier in the
    // temporary folder, and a second move would find its source already gone.
    QSet<QString> seen;
    for (const entry& file : files)
        if (!seen.contains(file.name))
        {
            seen.insert(file.name);
            names << file.name;
        }
    if (!fresh)
        for (const QString& name : qAsConst(names))
        {
            const QString path = target + QLatin1Char('/') + name;
            if (QFileInfo(path).isDir())
            {
                failed_file = path;
                return false;
            }
            QString prefix = target;
            const QStringList segments = name.split(QLatin1Char('/'));
            // Stops before the last segment, which is the file itself: for "a/b/c.png" it looks at
            // "a" and "a/b".
            for (int i = 0; i + 1 < segments.size(); ++i)
            {
                prefix += QLatin1Char('/') + segments.at(i);
                const QFileInfo info(prefix);
                if (info.exists() && !info.isDir())
                {
                    failed_file = path;
                    return false;
                }
            }
        }

    const QString parent = target_info.absolutePath();
    if (!QDir().mkpath(parent))
    {
        failed_file = parent;
        return false;
    }
    // For "/out/site" this is "/out/.site-export-" plus a random ending. It is deleted when the
    // function returns, so the early returns below need no cleanup of their own.
    QTemporaryDir temp(parent + QStringLiteral("/.") + target_info.fileName() + QStringLiteral("-export-XXXXXX"));
    if (!temp.isValid())
    {
        failed_file = target;
        return false;
    }
    QStringList unused;
    // The "buttons" folder is made even when no file goes into it, both here and in an existing
    // target.
    if (!make_folders(temp.path(), QStringLiteral("buttons"), unused))
    {
        failed_file = target + QStringLiteral("/buttons");
        return false;
    }
    // All data is written and synced before the target changes, so a full disk shows up here while
    // the old files are still in place.
    for (const entry& file : files)
    {
        const QString folder = folder_of(file.name);
        if ((!folder.isEmpty() && !make_folders(temp.path(), folder, unused))
            || !write_flushed(temp.path() + QLatin1Char('/') + file.name, file.data))
        {
            failed_file = target + QLatin1Char('/') + file.name;
            return false;
        }
    }

    if (fresh)
    {
        if (!rename_path(temp.path(), target))
        {
            failed_file = target;
            return false;
        }
        // The folder now stands under the target's name, so there is nothing left at the temporary
        // path to remove.
        temp.setAutoRemove(false);
        return true;
    }

    // Holds the replaced files until the function returns; after a success they are deleted with
    // it.
    QTemporaryDir old_files(parent + QStringLiteral("/.") + target_info.fileName() + QStringLiteral("-old-XXXXXX"));
    if (!old_files.isValid())
    {
        failed_file = target;
        return false;
    }
    QStringList created;
    struct moved
    {
        QString destination;
        QString kept;           // where the file it replaced waits; empty when none
    };
    QList<moved> done;
    // Files go first, newest first, because rmdir only removes empty folders. Each new file is
    // deleted and the one it replaced, if any, is moved back. Only folders listed in created are
    // removed, so those that were there before stay.
    auto undo = [&]() {
        for (int i = done.size() - 1; i >= 0; --i)
        {
            QFile::remove(done.at(i).destination);
            if (!done.at(i).kept.isEmpty())
                rename_path(done.at(i).kept, done.at(i).destination);
        }
        for (int i = created.size() - 1; i >= 0; --i)
            QDir().rmdir(created.at(i));
    };
    if (!make_folders(target, QStringLiteral("buttons"), created))
    {
        failed_file = target + QStringLiteral("/buttons");
        undo();
        return false;
    }
    for (int i = 0; i < names.size(); ++i)
    {
        const QString& name = names.at(i);
        const QString destination = target + QLatin1Char('/') + name;
        const QString folder = folder_of(name);
        if (!folder.isEmpty() && !make_folders(target, folder, created))
        {
            failed_file = destination;
            undo();
            return false;
        }
        moved step{destination, QString()};
        if (QFileInfo::exists(destination))
        {
            // Named by index, so "a/x.png" and "b/x.png" cannot collide in this flat folder.
            step.kept = old_files.path() + QLatin1Char('/') + QString::number(i);
            if (!rename_path(destination, step.kept))
            {
                failed_file = destination;
                undo();
                return false;
            }
        }
        if (!rename_path(temp.path() + QLatin1Char('/') + name, destination))
        {
            // This step is not in done yet, so undo would not know of it: the kept file has to be
            // put back here first.
            if (!step.kept.isEmpty())
                rename_path(step.kept, destination);
            failed_file = destination;
            undo();
            return false;
        }
        // Recorded only after both renames have worked, so undo handles finished moves only.
        done.append(step);
    }
    return true;
}
