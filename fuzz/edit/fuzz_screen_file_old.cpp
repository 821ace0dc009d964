// Files of the older editor from any bytes, and the screens converted from
// what passes: either a reason and no record, or records whose screen and
// object ids are all new. An input starting with "P" is taken as the plain
// text of such a file and scrambled first, so the checks behind it are reached.
#include "bw_screen_file.h"
#include "fuzz_screen_file_check.h"
#include "old_format_writer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int offset = 3;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (bytes.startsWith('P'))
        bytes = old_format_file(QString::fromLatin1(bytes.mid(1)), offset);
    QString reason;
    check_screen_records(bw_screen_file::check_old_format(bytes, offset, reason), reason, true);
    return 0;
}
