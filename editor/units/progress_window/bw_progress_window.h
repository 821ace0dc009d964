#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QProgressBar;

// A bare progress bar window for the long tasks of a dock's content editor.
class bw_progress_window : public QDialog
{
    Q_OBJECT

public:
    explicit bw_progress_window(QWidget* parent);

    void set_up(int range, QString title);

    QPointer<QProgressBar> progress_bar;
};
