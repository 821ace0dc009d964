/*
 * Reads a folder into memory and serves it over http on this machine; url builds addresses from
 * the port that listen opened.
 */
#include "bw_preview_serve.h"

#include "bw_test_built_pages.h"

#include <QDir>

bw_preview_serve::bw_preview_serve(QObject* parent) : QObject(parent), http(this, *this)
{
}

bool bw_preview_serve::load_folder(const QString& folder)
{
    QStringList names;
    QList<QByteArray> data;
    if (!QDir(folder).exists() || !bw_test_built_pages::read_folder(folder, names, data))
        return false;
    // Served names begin with a slash as request paths do, so index.html is served as /index.html.
    for (QString& name : names)
        name.prepend(QLatin1Char('/'));
    http.set_served_files(names, data);
    return true;
}

bool bw_preview_serve::listen(quint16 port)
{
    return http.listen(port);
}

QString bw_preview_serve::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + path;
}
