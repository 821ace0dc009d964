/*
 * Keeps the window alive while a picture is exchanged with the worker. The constructor installs a
 * hook that takes the time waited: zero opens an exchange, a positive value runs events and may
 * show the progress, a negative one closes it. The hook's answer is false once Cancel was pressed,
 * and stays so for later exchanges until idle() clears it.
 */
#include "bw_picture_wait.h"

#include "bw_image_worker.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

namespace
{
bw_picture_wait* in_force = nullptr;
}

bw_picture_wait::bw_picture_wait(QWidget* window, const QString& label, const QString& cancel)
    : QObject(window), window(window), label(label), cancel(cancel), idle_timer(new QTimer(this))
{
    idle_timer->setSingleShot(true);
    idle_timer->setInterval(idle_ms);
    connect(idle_timer, &QTimer::timeout, this, &bw_picture_wait::idle);
    in_force = this;
    bw_image_worker::set_wait_hook([this](qint64 waited) { return waiting(waited); });
}

bw_picture_wait::~bw_picture_wait()
{
    // A newer instance has put its own hook in place, which the end of an older one must not
    // remove.
    if (in_force == this)
    {
        in_force = nullptr;
        bw_image_worker::set_wait_hook(nullptr);
    }
    delete dialog;
}

QProgressDialog* bw_picture_wait::progress() const
{
    return dialog;
}

bool bw_picture_wait::waiting(qint64 waited)
{
    if (waited < 0)
    {
        exchanging = false;
        // Pictures less than idle_ms apart stop this timer again, so they share one progress and
        // one Cancel.
        idle_timer->start();
        return true;
    }
    if (waited == 0)
    {
        exchanging = true;
        idle_timer->stop();
        return !cancelled;
    }
    if (cancelled)
        return false;
    if (!dialog && waited >= shown_after_ms)
    {
        dialog = new QProgressDialog(label, cancel, 0, 0, window);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        connect(dialog, &QProgressDialog::canceled, this, [this] { cancelled = true; });
        dialog->show();
    }
    // Until the progress shows, input waits for the picture; then the
    // progress alone takes it.
    QCoreApplication::processEvents(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    // Read again here, since the events just run may have set it.
    return !cancelled;
}

void bw_picture_wait::idle()
{
    if (exchanging)
        return;
    cancelled = false;
    if (dialog)
        dialog->deleteLater();
    dialog = nullptr;
}
