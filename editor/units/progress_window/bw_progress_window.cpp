/*
 * Shows a small dialog holding one progress bar, built once by the constructor; each set_up call
 * then resets the bar, sets its title and text and shows the window.
 */
#include "bw_progress_window.h"

#include <QProgressBar>
#include <QStringList>
#include <QVBoxLayout>

bw_progress_window::bw_progress_window(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    resize(250, 40);
    progress_bar = new QProgressBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_bar);
}

void bw_progress_window::set_up(int range, QString title)
{
    progress_bar->setRange(0, range);
    progress_bar->setValue(0);
    // "Copy<|>files" titles the window Copy and puts files in the bar; without the separator the
    // bar shows its percentage.
    const QStringList parts = title.split(QStringLiteral("<|>"), Qt::KeepEmptyParts);
    setWindowTitle(parts.value(0));
    if (parts.size() > 1)
        progress_bar->setFormat(QStringLiteral(" ") + parts.at(1));
    else
        progress_bar->setFormat(QStringLiteral(" %p%"));
    show();
}
