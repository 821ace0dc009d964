/*
 * Fills a bar by one step per timer tick and ends the application when the count passes last_tick.
 * The constructor starts the timer, and update_progress_bar counts its ticks, moves the bar, then
 * stops the timer and schedules the quit.
 */
#include "bw_quit_progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
const int last_tick = 250;       // 100 ms ticks: about 25 seconds
const int tick_interval = 100;
const int quit_delay = 100;
}

bw_quit_progress::bw_quit_progress(QWidget* parent, QString title)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    resize(250, 40);
    setWindowTitle(title);

    progress_bar = new QProgressBar(this);
    progress_bar->setTextVisible(false);
    progress_bar->setRange(0, last_tick);
    progress_bar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_bar);

    // The dialog must stay the parent: update_progress_bar finds the timer again through
    // findChild.
    auto* timer = new QTimer(this);
    timer->setInterval(tick_interval);
    connect(timer, &QTimer::timeout, this, &bw_quit_progress::update_progress_bar);
    timer->start();
}

void bw_quit_progress::update_progress_bar()
{
    ++quit_progress_count;
    if (progress_bar)
        progress_bar->setValue(quit_progress_count);
    // The bar is full at 250; tick 251 ends the program.
    if (quit_progress_count > last_tick) {
        // Connections that have not finished by now are not waited for.
        if (auto* timer = findChild<QTimer*>())
            timer->stop();
        qInstallMessageHandler(nullptr);
        QTimer::singleShot(quit_delay, qApp, &QCoreApplication::quit);
    }
}
