#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The payloads of build_finished: the list of files, the pack and the style
// data. Each is sized before it is written, so a reply of many large files is
// copied once.
class build_reply
{
public:
    static QByteArray form_1(const QStringList& names, const QList<QByteArray>& data);
    static QByteArray pack(const QStringList& names, const QList<QByteArray>& data);
    // The plain files of the folder (which ends with "/"), in name order.
    static QByteArray style_data(const QString& folder);
    static QStringList style_file_names(const QString& folder);
};
