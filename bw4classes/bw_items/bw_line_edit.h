#pragma once

#include <QLineEdit>
#include <QString>

// A text box of a marks-panel row: reports the user's edits with its row.
class bw_line_edit : public QLineEdit
{
    Q_OBJECT

public:
    int index = 0;

    bw_line_edit(QWidget* parent, int index, int unused_index, QString text);

signals:
    void text_edited(const int index, const QString& text);

public slots:
    void text_changed(const QString& t);
};
