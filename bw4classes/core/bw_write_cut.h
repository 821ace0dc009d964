#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QFileDevice;

// Where a test stops the program in the middle of writing a file, as a crash
// would. Every write that replaces a file whole asks `where` (the file's path
// and the size of its new content) at which byte to stop; once that many bytes
// of the new content are on disk in the temporary file, it calls `reached`,
// and then goes on as if nothing had happened. Unset, as in the program, a
// write costs one test of an empty function.
class bw_write_cut
{
public:
    static std::function<qint64(const QString& path, qint64 size)> where;
    static std::function<void(const QString& path, qint64 written, qint64 size)> reached;

    // After the whole content of `path` is in `file` (its temporary file):
    // when a cut is asked for, leaves only its first bytes there for
    // `reached`, then writes it whole again with `write_again`.
    static bool cut_after_writing(QFileDevice& file, const QString& path, const std::function<bool()>& write_again);
};
