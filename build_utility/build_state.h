#pragma once

#include "bw_tag_record.h"

#include <QString>
#include <QStringList>

// The values of one build that the set-up prepares and every later stretch of
// the build reads.
struct build_state
{
    bw_tag_record results_template;
    int screen_width = 400;
    int screen_height = 300;
    int control_button_height = 26;
    QStringList screen_list;
    QString screen_reference_html;
    QString background_html;
    bool show_ticks = true;
    bool show_overall_score = true;
    bool show_feedback_rules = true;
    int show_percent_or_score = 2;
    // The content record as it goes back with a published version; the
    // control data stretch removes its administrative elements.
    QString c_record;
};
