#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "bw_shown_text.h"

class QLabel;

// A message box that never blocks: it stays on top, shows one text at a time
// and is hidden again by its button or by an empty text.
class bw_message : public QDialog
{
    Q_OBJECT

public:
    bw_message(QWidget* parent, QString title, QString button_text);

    // A text whose origin is not given is shown as outside text.
    void show_text(QString text, bw_shown_text::e_origin origin = bw_shown_text::outside_text);

    QPointer<QLabel> label;

public slots:
    void make_active();
};
