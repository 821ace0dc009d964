#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QTimer;
class QWidget;

// While the editor waits on the picture worker, the window keeps drawing
// and its timers run. When one picture takes more than a moment, a progress
// with Cancel shows, modal to the application, so that nothing else is done
// in the window meanwhile: Cancel leaves the picture waited on, and those
// asked for until the window is idle again, undecoded; they are tried again
// when their item is opened again. The last one made is the one in force.
class bw_picture_wait : public QObject
{
    Q_OBJECT

public:
    bw_picture_wait(QWidget* window, const QString& label, const QString& cancel);
    ~bw_picture_wait() override;
    static constexpr int shown_after_ms = 400;
    // Idle this long, the window has finished asking for pictures.
    static constexpr int idle_ms = 100;
    // The progress while it shows, else null.
    QProgressDialog* progress() const;

private:
    bool waiting(qint64 waited_ms);
    void idle();

    QPointer<QWidget> window;
    QString label;
    QString cancel;
    QPointer<QProgressDialog> dialog;
    QTimer* idle_timer = nullptr;
    bool cancelled = false;
    bool exchanging = false;
};
