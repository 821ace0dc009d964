#pragma once

#include <QLabel>
#include <QString>

// A label that acts as a link when it carries an identifier.
class bw_label : public QLabel
{
    Q_OBJECT

public:
    bool has_id = false;
    QString id;

    bw_label(QString text, QWidget* parent, QString id);

signals:
    void clicked(QString id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
