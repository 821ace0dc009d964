#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

// One figure of a results summary: name, value and, for most figures, a bar.
// A plain value: a copy refers to the same widgets, which belong to their panel.
struct results_figure_row
{
    QPointer<QLabel> name_label;
    QPointer<QLabel> value_label;
    QPointer<QProgressBar> bar;
};
