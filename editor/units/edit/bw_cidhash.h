#pragma once

#include <QByteArray>
#include <QMultiHash>
#include <QString>

// The content-id hash file "cidhash": a QDataStream (version Qt 5.2) of a
// multi-valued hash from a content id to the ids of its content-edit records.
// Reading is all or nothing: a file that does not read whole is not used.
class bw_cidhash
{
public:
    // Longest id a file may hold; anything longer means the file is damaged.
    static const int max_id_length = 256;

    // False, with the hash empty, when the bytes are not one whole hash.
    static bool read(const QByteArray& bytes, QMultiHash<QString, QString>& hash);
    static QByteArray write(const QMultiHash<QString, QString>& hash);

    static bool read_file(const QString& path, QMultiHash<QString, QString>& hash);
    // Written aside and renamed over the old file.
    static bool write_file(const QString& path, const QMultiHash<QString, QString>& hash);
};
