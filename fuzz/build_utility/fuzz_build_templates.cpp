// Reads fuzzed bytes as the build template file: deciphered as bw4build
// deciphers it, and taken as an already deciphered text.

#include "build_utility/bw_main_app.h"

#include <cstdint>

namespace
{
bw_encrypt& cipher()
{
    static bw_encrypt c;
    if (c.not_initialized)
        c.initialize();
    return c;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    bw_main_app::read_template_table(bw_tag_record(QString::fromUtf8(input)));
    bool ok = false;
    const QString plain = cipher().decrypt_text(input, &ok);
    if (ok)
        bw_main_app::read_template_table(bw_tag_record(plain));
    return 0;
}
