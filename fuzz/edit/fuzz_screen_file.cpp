// Export and paste files from any bytes, and the screens made ready from what
// passes: either a reason and no record, or records whose screen and object
// ids are all new. An input starting with "P" is taken as the plain text of a
// file and enciphered first, so the checks behind the cipher are reached too.
#include "bw_encrypt.h"
#include "bw_screen_file.h"
#include "bw_tag_record.h"
#include "fuzz_screen_file_check.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bw_encrypt cipher;
    if (cipher.not_initialized)
        cipher.initialize();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (bytes.startsWith('P'))
        bytes = cipher.encrypt(bytes.mid(1));
    QString reason;
    check_screen_records(bw_screen_file::check_export(bytes, cipher, reason), reason, false);
    return 0;
}
