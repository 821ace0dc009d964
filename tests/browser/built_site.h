#pragma once

// The every-kind fixture built by the real bw4build through the build host,
// written into a folder as an export would be.
#include "bw_test_build_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

inline QString every_kind_fixture()
{
    return QStringLiteral(BW_FIXTURES "/all_kinds");
}

// Builds with the publish type into folder; empty on success, else why not.
inline QString build_site(int publish_type, const QString& folder)
{
    bw_test_build_host host;
    host.fixture_folder = every_kind_fixture();
    host.publish_type = publish_type;
    host.start();
    if (!host.wait_for_end(120000))
        return QStringLiteral("bw4build did not end");
    if (!host.finished)
        return QStringLiteral("the build did not finish: ") + host.failed_info;
    for (int k = 0; k < host.file_names.size(); ++k)
    {
        const QString path = folder + QLatin1Char('/') + host.file_names.at(k);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(host.file_data.at(k)) != host.file_data.at(k).size())
            return QStringLiteral("cannot write ") + path;
    }
    // A copy to look at by hand.
    const QString keep = qEnvironmentVariable("BW_BROWSER_KEEP_SITE");
    if (!keep.isEmpty())
        for (int k = 0; k < host.file_names.size(); ++k)
        {
            const QString path = keep + QLatin1Char('/') + host.file_names.at(k);
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(host.file_data.at(k));
        }
    return QString();
}

inline QString screenshots_folder()
{
    const QString folder = QStringLiteral(BW_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}
