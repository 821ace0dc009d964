#pragma once

#include <QAction>
#include <QString>

// A menu action that tells one slot which of many actions fired.
class bw_action : public QAction
{
    Q_OBJECT

public:
    QString id;
    int value = 0;

    bw_action(QString text, QObject* parent, QString id, int value);

signals:
    void view_signal(QString id, int value);

private slots:
    void bw_triggered();
};
