/*
 * Simulates an interrupted write by shortening the finished temporary file, reporting that state,
 * then writing the content again from empty.
 */
#include "bw_write_cut.h"

#include <QFileDevice>

std::function<qint64(const QString& path, qint64 size)> bw_write_cut::where;
std::function<void(const QString& path, qint64 written, qint64 size)> bw_write_cut::reached;

bool bw_write_cut::cut_after_writing(QFileDevice& file, const QString& path, const std::function<bool()>& write_again)
{
    if (!where)
        return true;
    if (!file.flush())
        return false;
    const qint64 size = file.size();
    const qint64 cut = where(path, size);
    // A negative answer means no cut; 0 and the full size are both valid cuts.
    if (cut < 0 || cut > size)
        return true;
    if (!file.resize(cut))
        return false;
    if (reached)
        reached(path, cut, size);
    return file.resize(0) && file.seek(0) && write_again();
}
