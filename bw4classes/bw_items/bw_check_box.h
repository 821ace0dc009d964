#pragma once

#include <QCheckBox>
#include <QString>

// A check box that reports its changes and its focus with a row key.
class bw_check_box : public QCheckBox
{
    Q_OBJECT

public:
    QString key;

    bw_check_box(QString text, QWidget* parent, QString key, int state);

signals:
    void state_value_changed(const QString key, int state);
    void mouse_press(const QString key);

public slots:
    void state_changed(int state);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
