#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Placeholders ("__name__") of a page or template filled from a list.
class bw_text_fill
{
public:
    // Every placeholder of the list replaced in one pass, so a value that
    // holds a placeholder's word (author or user text) stays as it is. At one
    // place the first pair of the list that matches wins.
    static QString fill(const QString& text, const QList<QPair<QString, QString>>& values);
};
