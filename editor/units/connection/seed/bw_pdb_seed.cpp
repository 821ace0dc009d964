// Writes the personal database's seed settings, db.bweset, from their plain
// twin db.bwset, enciphered with this build's default keys (which come from the
// key generator, so the enciphered file cannot be kept in the repository).
// The standard results template, kept as a readable file, goes in as the
// first template's data with its line ends coded as the settings store them.
// Usage: bw_pdb_seed <plain db.bwset> <db.bweset to write> [results template]
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4)
        return 2;
    bw_tag_record plain;
    if (!plain.read_text_file(args.at(1)))
        return 1;
    if (args.size() == 4)
    {
        bw_tag_record results;
        if (!results.read_text_file(args.at(3)) || results.is_empty())
            return 1;
        QString coded = results.data;
        coded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        coded.replace(QStringLiteral("\n"), QStringLiteral("bw44return67"));
        plain.set_tag(QStringLiteral("results_tempate.t1_data"), coded);
    }
    bw_encrypt cipher;
    cipher.initialize();
    if (cipher.not_initialized)
        return 1;
    bw_tag_record enciphered(cipher.encrypt_text(plain.data));
    QDir().mkpath(QFileInfo(args.at(2)).absolutePath());
    return enciphered.write_text_file(args.at(2)) ? 0 : 1;
}
