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

    // A notice kept above whatever is shown next, an empty text too, until
    // the person closes the box or the notice is taken away (""). A line
    // already held is not added again.
    void hold_text(QString text);

    QPointer<QLabel> label;

public slots:
    void make_active();

private:
    QString held;
    QString message;
    bw_shown_text::e_origin message_origin = bw_shown_text::outside_text;
    void show_all();
    void closed();
};
