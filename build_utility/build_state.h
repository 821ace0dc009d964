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
    // The content's name without double quotes, for both page titles.
    QString page_title;

    // The screen pages: counters and the build-wide arrays, one entry per page.
    int page_count = 0;
    int prep_page_count = 0;
    QStringList normal_screens;
    QStringList display_first_screens;
    QStringList display_last_screens;
    QStringList g_screen_scores;
    QStringList g_screen_correct_answers;
    QStringList g_screen_user_answers;
    QStringList g_screen_confidence;
    QStringList g_screen_initial_values;
    QStringList g_screen_feedback_criteria;
    QStringList screen_info_feedback_criteria;
    QStringList g_screen_marks_list;
    QStringList g_screen_max_min_list;
    QStringList g_screen_elements_list;
    QStringList g_element_types_list;
    QStringList g_screen_max_selections;
    QStringList g_screen_times;
    QStringList object_names_list;
    QStringList results_text;
    QStringList g_pre_screen_types_list;
    QStringList g_pre_screen_elements_list;
    QStringList g_pre_screen_user_answers;
    QStringList results_pre_test_text;
};
