#pragma once

#include <QCommandLinkButton>
#include <QString>

// The button in a table row that opens the record with its identifier.
class bw_view_button : public QCommandLinkButton
{
    Q_OBJECT

public:
    QString id;

    bw_view_button(QString text, QWidget* parent, QString id);

signals:
    void view_user_signal(QString id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
