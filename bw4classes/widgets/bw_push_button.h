#pragma once

#include <QPushButton>
#include <QString>

// A push button whose click names the button, so one slot serves a row of them.
class bw_push_button : public QPushButton
{
    Q_OBJECT

public:
    QString id;
    int value = 0;

    bw_push_button(QString text, QWidget* parent, QString id, int value);

signals:
    void click_signal(QString id, int value);

private slots:
    void bw_triggered();
};
