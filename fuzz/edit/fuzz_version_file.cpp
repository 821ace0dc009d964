// A version file from any bytes, read plain or enciphered, and its style files
// written into a temporary folder: nothing may be written outside that folder.
#include "bw_encrypt.h"
#include "bw_version_file.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bw_encrypt cipher;
    static bool ready = false;
    if (!ready)
    {
        cipher.initialize();
        ready = true;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    bw_version_file file;
    file.read(bytes, cipher);

    QTemporaryDir root;
    if (!root.isValid())
        return 0;
    const QString style_folder = root.path() + QStringLiteral("/bwcontent/v/");
    QDir().mkpath(style_folder);
    // The first bytes themselves are style data too, so names reach the writer.
    bw_version_file::write_style_files(file.style_data, style_folder);
    bw_version_file::write_style_files(QString::fromUtf8(bytes), style_folder);

    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        if (path != root.path() + QStringLiteral("/bwcontent") && path + QLatin1Char('/') != style_folder
            && !path.startsWith(style_folder))
            abort();
        if (path.startsWith(style_folder) && path.mid(style_folder.size()).contains(QLatin1Char('/')))
            abort();
    }
    return 0;
}
