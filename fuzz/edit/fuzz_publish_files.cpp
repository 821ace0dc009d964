// The built files of a build reply from any bytes, and their export into a
// temporary folder: every kept name is safe, every rejected entry is left
// out, and nothing is written outside the export folder.
#include "bw_publish_files.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QStringList rejected;
    const QList<bw_publish_files::entry> files = bw_publish_files::decode(QString::fromUtf8(bytes), rejected);
    for (const bw_publish_files::entry& file : files)
        if (!bw_publish_files::safe_name(file.name))
            std::abort();

    QTemporaryDir root;
    if (!root.isValid() || files.size() > 50)
        return 0;
    const QString folder = root.path() + QStringLiteral("/export");
    QString failed;
    const bool written = bw_publish_files::export_files(folder, files, failed);
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        // Written: only the folder. Failed: nothing at all, not even the temporary folder.
        if (!written || (path != folder && !path.startsWith(folder + QLatin1Char('/'))))
            std::abort();
    }
    return 0;
}
