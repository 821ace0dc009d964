// The content-id hash from any bytes: either a whole hash, which reads back
// the same after writing, or nothing.
#include "bw_cidhash.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QMultiHash<QString, QString> hash;
    if (!bw_cidhash::read(bytes, hash))
    {
        if (!hash.isEmpty())
            abort();
        return 0;
    }
    QMultiHash<QString, QString> again;
    if (!bw_cidhash::read(bw_cidhash::write(hash), again) || again != hash)
        abort();
    return 0;
}
