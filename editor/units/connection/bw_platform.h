#pragma once

#include <QByteArray>

// The platform facts the connection reports to the server.
class bw_platform
{
public:
    // The decimal version code sent in every request's User-Agent, from the
    // Windows version code (0x20 gives 9 ... 0xA0 gives 13, anything else 8).
    static QByteArray version_code_for(int windows_version);
    // This machine's code; there is no Windows version elsewhere, which the
    // table counts as "any other code".
    static QByteArray version_code();
};
