#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QProgressBar;

// The bar shown while the connections log off at quit. It ends the program
// itself after about 25 seconds, whatever the connections are doing.
class bw_quit_progress : public QDialog
{
    Q_OBJECT

public:
    bw_quit_progress(QWidget* parent, QString title);

    QPointer<QProgressBar> progress_bar;
    qint16 quit_progress_count = 0;

private slots:
    void update_progress_bar();
};
