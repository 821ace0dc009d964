#pragma once

#include "results_summary_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

// The results report area of the analysis page and of the content page's
// results tab: a header and eight summaries.
struct results_report_widgets
{
    QPointer<QWidget> header;
    QPointer<QWidget> header_extra; // kept for the pages' layout of the record; not used
    QPointer<QComboBox> report_choice;
    QPointer<QLabel> title_label;
    QPointer<QLabel> analysed_label;
    QPointer<QLabel> excluded_label;
    // Button ids "0_0" to "1_3": current version, then all versions; all, latest, best, first attempts.
    results_summary_widgets current_all;
    results_summary_widgets current_latest;
    results_summary_widgets current_best;
    results_summary_widgets current_first;
    results_summary_widgets all_versions_all;
    results_summary_widgets all_versions_latest;
    results_summary_widgets all_versions_best;
    results_summary_widgets all_versions_first;
    QString content_id;
};
