#pragma once

#include "bw_exam_calc.h"

#include <QSet>
#include <QVector>

// What one calculation reads once and fills as it walks the screens.
struct bw_exam_calc::walk_data
{
    QStringList scores;
    QStringList screen_list;
    QStringList times;
    bool classify = true;
    QList<category_tally> tallies;
    // Membership of each tally's screens, so a walk stays linear.
    QVector<QSet<qint64>> tally_screens;
    QStringList types_lists;
    QStringList marks_lists;
    QList<screen_limits> limits;
    QStringList results_texts;
    QStringList feedback_lists;
    QStringList names_lists;
    QStringList answers_lists;
    QStringList confidence;
    QStringList failed;
    // Results texts of the walked screens, joined into the run's texts once
    // the walk ends (also when it is abandoned).
    QStringList passed_texts;
    QStringList failed_texts;
    // Score-mismatch lines, written as the result's "warning" element.
    QString warnings;
    QString feedback_template;
    QString confidence_template;
    bool show_confidence = false;
};
