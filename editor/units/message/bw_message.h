#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;

// A message box that never blocks: it stays on top, shows one text at a time
// and is hidden again by its button or by an empty text.
class bw_message : public QDialog
{
    Q_OBJECT

public:
    bw_message(QWidget* parent, QString title, QString button_text);

    void show_text(QString text);

    QPointer<QLabel> label;

public slots:
    void make_active();
};
