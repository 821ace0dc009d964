#pragma once

#include "bw_tag_record.h"
#include "results_figure_row.h"
#include "results_summary_widgets.h"

#include <QAnimationGroup>
#include <QObject>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QString>

// Builds the widgets of one results summary and fills them from a results
// text. The page owns the animation group: it stops and clears the group,
// fills every summary into it and starts it once, so all bars grow together.
class bw_results : public QObject
{
    Q_OBJECT

public:
    explicit bw_results(QObject* parent);

    // spec: the page's texts ("percent_correct_label" ... "progress_bar_style_sheet", "default_green").
    void build_panel(results_summary_widgets& summary, QWidget* parent, bw_tag_record spec);
    void fill_panel(results_summary_widgets& summary, QString results, QPointer<QAnimationGroup> group,
                    QString style_sheet);
    void fill_panel(results_summary_widgets& summary, QString results, QPointer<QParallelAnimationGroup> group,
                    QString style_sheet);
    // For a group held without a guard (or none): also keeps the guarded forms
    // unambiguous for a plain pointer argument.
    void fill_panel(results_summary_widgets& summary, QString results, QAnimationGroup* group, QString style_sheet);

    void add_figure_row(results_summary_widgets& summary, results_figure_row& row, QString name, bool with_bar,
                        bw_tag_record spec);
    // Without a group the bar takes its value at once.
    void fill_figure_row(results_figure_row& row, QString figure, QPointer<QAnimationGroup> group,
                         QString style_sheet);
};
