#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

// One paragraph style of a text item, index = paragraph style number. The
// formats carry the numbers the markup needs: UserProperty + 1 holds the
// paragraph style, UserProperty + 2 the character style. The editor's plan of
// one paragraph is an entry too: its style's block format and list type, one
// character format per run and the document position where each run ends.
class paragraph_style_entry
{
public:
    QString name;
    QString start_tag;
    QString end_tag;
    QStringList character_start_tags;
    QStringList character_end_tags;
    QTextBlockFormat block_format;
    int list_type = 0;
    QList<QTextCharFormat> character_formats;
    QList<int> run_ends;
};
