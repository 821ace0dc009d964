#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

// How a table puts its files on disk so that a kill at any moment leaves each
// file old or whole and new, never a mixture; and so that only the user can
// read them, wherever the table lies (records hold passwords).
class table_files
{
public:
    // What goes into a file, written piece by piece so that a block is never
    // held twice in memory.
    using content = std::function<bool(QIODevice&)>;

    static content bytes_content(const QByteArray& bytes);

    // Creates the folder and any missing parents, each the user's only; an
    // existing folder is closed to others too.
    static bool make_folder(const QString& folder);

    // A rename is only durable once its folder is.
    static bool sync_folder(const QString& folder);

    // Every file written below is the user's only.

    // Writes a temporary file, syncs it and renames it over the old one.
    static bool write_whole_file(const QString& path, const content& content);

    // The same without syncing, for a file that did not exist before: nothing
    // acknowledged can be lost with it; sync_files makes it durable later.
    static bool write_new_file_unsynced(const QString& path, const content& content);

    // Makes files written without syncing durable.
    static bool sync_files(const QString& folder, const QStringList& paths);

    // Once this returns true, no crash can bring the file back.
    static bool remove_file_durably(const QString& path, const QString& folder);

    table_files() = delete;
};
