#include "bw_preview_serve.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

bw_preview_serve::bw_preview_serve(QObject* parent) : QObject(parent), http(this, *this)
{
}

bool bw_preview_serve::load_folder(const QString& folder)
{
    const QDir root(folder);
    if (!root.exists())
        return false;
    QStringList names;
    QList<QByteArray> data;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        names << QLatin1Char('/') + root.relativeFilePath(path);
        data << file.readAll();
    }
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
