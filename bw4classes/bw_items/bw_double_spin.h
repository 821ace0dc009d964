#pragma once

#include <QDoubleSpinBox>
#include <QString>

// A mark box: shows a stored mark in hundredths as marks, and reports changes
// by its row index (no key) or by its key.
class bw_double_spin : public QDoubleSpinBox
{
    Q_OBJECT

public:
    int index = 0;
    QString key;

    bw_double_spin(QWidget* parent, int index, QString key, QString value_text);

signals:
    void mark_value_changed(const int index, double mark);
    void mark_value_changed(const QString key, double mark);
    void mouse_press(const QString key);

public slots:
    void value_changed(double mark);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
