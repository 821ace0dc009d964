#pragma once

#include <QString>

// The secret of one user's editors on the local link. The port is open to
// every process on the machine, so a starting editor and the running one know
// each other by a random secret in a file only the user can read, made on the
// first start, rather than by anything another process could learn.
class bw_link_secret
{
public:
    // The file in the user's data folder.
    static QString file_name();
    // 32 random bytes from the system's generator, in hexadecimal.
    static QString make();
    // The secret of the data folder's file; a file that is missing or holds
    // no secret gets a new one, written readable by the user only. When two
    // editors make it at once, both end up with the one that reached the disk
    // first. Empty only when no file can be written there.
    static QString load_or_make(const QString& data_folder);
    // The message text with the secret element added.
    static QString stamp(const QString& message_text, const QString& secret);
    // The secret element of a deciphered message; empty when it has none.
    static QString secret_of(const QString& message_text);
    // True when both are the same non-empty secret; takes as long for every
    // presented secret of a given length.
    static bool matches(const QString& expected, const QString& presented);
};
