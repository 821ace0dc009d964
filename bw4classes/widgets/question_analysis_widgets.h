#pragma once

#include "bw_splitter_handle.h"

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

// The question analysis area of the analysis page and of the content page's
// results tab; the pages build and fill it themselves.
struct question_analysis_widgets
{
    QPointer<QScrollArea> scroll_area;
    QPointer<QWidget> header;
    QPointer<QLabel> title_label;
    QPointer<QLabel> explanation_label;
    QPointer<QLabel> analysed_label;
    QPointer<QLabel> excluded_label;
    QPointer<QComboBox> report_choice;
    QPointer<bw_splitter_handle> handle;
    QList<QPointer<QLabel>> question_labels;
};
