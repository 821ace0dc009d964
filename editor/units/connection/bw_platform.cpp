/*
 * Turns the host's Windows version into the short text code reported to the server, through one
 * lookup that other platforms also use.
 */
#include "bw_platform.h"

#include <QSysInfo>

QByteArray bw_platform::version_code_for(int windows_version)
{
    switch (windows_version)
    {
    case 0x20: return QByteArrayLiteral("9");
    case 0x30: return QByteArrayLiteral("10");
    case 0x80: return QByteArrayLiteral("11");
    case 0x90: return QByteArrayLiteral("12");
    case 0xA0: return QByteArrayLiteral("13");
    default: return QByteArrayLiteral("8");
    }
}

QByteArray bw_platform::version_code()
{
#ifdef Q_OS_WIN
    // QSysInfo::WindowsVersion is deprecated in Qt 5, so the warning is silenced around it.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return version_code_for(static_cast<int>(QSysInfo::WindowsVersion));
    QT_WARNING_POP
#else
    return version_code_for(0);
#endif
}
