#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class bw_encrypt;

// The stored file of a published version, "bwcontent/" + name + ".bwef": a
// tagged text, plain or enciphered, with the version's content record, its
// screen records and its style files. Outside data: every name and every byte
// is checked before anything is written.
class bw_version_file
{
public:
    static const int max_style_files = 20000;

    QString content_record;
    QStringList screen_records;
    QString style_data;

    // A name that stays one file inside its folder: not empty, no "/", "\\",
    // "..", NUL or control characters, and no leading ".".
    static bool bare_file_name(const QString& name);

    // A style name: one plain path segment, as the style list shows them.
    static bool plain_segment(const QString& name);

    // False when the bytes are empty, do not decipher, or hold no "<content_record>".
    bool read(const QByteArray& bytes, bw_encrypt& cipher);
    bool read_file(const QString& path, bw_encrypt& cipher);

    // Writes the style files into the folder (which ends with "/"), each
    // replacing a file of the same name; names that are not bare file names and
    // data that is not Base64 are skipped, each with a log line. Returns the
    // number of files written.
    static int write_style_files(const QString& style_data, const QString& folder);
};
