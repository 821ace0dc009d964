#pragma once

#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Marks the words of the last help search in the page shown.
class bw_syntax_highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit bw_syntax_highlighter(QObject* parent);

    QStringList words;
    QTextCharFormat format;

protected:
    void highlightBlock(const QString& text) override;
};
