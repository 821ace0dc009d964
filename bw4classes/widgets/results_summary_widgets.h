#pragma once

#include "bw_push_button.h"
#include "results_figure_row.h"

#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// The widgets of one results summary, built and filled by bw_results.
struct results_summary_widgets
{
    QPointer<QWidget> panel;
    QPointer<QGridLayout> grid;
    results_figure_row percent_correct;
    results_figure_row pass_rate;
    QPointer<QLabel> pass_categories_label;
    QList<results_figure_row> pass_category_rows;
    results_figure_row num_results;
    QPointer<QLabel> screen_categories_label;
    QList<results_figure_row> screen_category_rows;
    QPointer<QLabel> explanation_label;
    QPointer<QLabel> explanation;
    int explanation_row = -1;
    QPointer<bw_push_button> results_button;
    QPointer<QLabel> footer_label;
    QString button_id; // set by the page before building
};
