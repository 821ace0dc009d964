#pragma once
// The editor's preview server over a built every-kind site, for the browser
// programs whose runs are scored by the real result calculation.
#include "built_site.h"

#include "bw_preview_serve.h"

#include <QFile>
#include <QString>

// Empty once serve holds the site and listens, else why not. The candidate is
// first_name Lee.
inline QString serve_every_kind(bw_preview_serve& serve, const QString& site, const QString& first_name)
{
    serve.content.data = QStringLiteral("<name>Every kind</name>");
    serve.user.data = QStringLiteral("<first_name>") + first_name + QStringLiteral("</first_name><last_name>Lee</last_name>");
    QFile texts(every_kind_fixture() + QStringLiteral("/specification.txt"));
    if (!texts.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + texts.fileName();
    serve.texts_record.data = QString::fromUtf8(texts.readAll());
    serve.settings.data = QStringLiteral("<date_format_long_no_day>d MMMM yyyy hh:mm</date_format_long_no_day>");
    if (!serve.load_folder(site))
        return QStringLiteral("cannot read ") + site;
    if (!serve.listen())
        return QStringLiteral("cannot listen on loopback");
    return QString();
}
