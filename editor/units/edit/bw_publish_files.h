#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The built files of a browser build or an export, as the build utility
// returns them in one text, and their writing into an export folder. The
// names come from another process: each must stay inside the folder it is
// served from or written into.
class bw_publish_files
{
public:
    struct entry
    {
        QString name;       // relative, "buttons/back0.png"
        QByteArray data;
    };

    // A relative name of one or more segments: not empty, no "..", "\\", ":",
    // NUL or empty segment (so no leading or doubled "/").
    static bool safe_name(const QString& name);

    // Entries separated by "bw954_f_marker", each name + "bw392_f_name_mrker" +
    // Base64. Empty entries and entries without the name marker are skipped;
    // an entry with an unsafe name or data that is not strict Base64 goes to
    // rejected (its name as a log line may show it) and is left out.
    static QList<entry> decode(const QString& payload, QStringList& rejected);

    // Writes the files into folder through a temporary folder beside it: a new
    // folder is put in place whole, an existing one gets file by file, its
    // other files left alone. False when anything fails; the folder is then as
    // it was and failed_file names the file (or folder) that could not be
    // written.
    static bool export_files(const QString& folder, const QList<entry>& files, QString& failed_file);

    // A name from outside as a log line may show it.
    static QString shown_name(const QString& name);
};
