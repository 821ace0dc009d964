#pragma once

#include "bw_tag_record.h"
#include "feedback_criterion.h"
#include "target_shape.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The values of one screen page while its objects are built.
struct screen_build
{
    bw_tag_record screen_record;
    int screen_type = 0;
    QString page_html;
    QString inner_html;
    // The objects the passes read, in order: (name, data record).
    QList<QPair<QString, QString>> objects;
    QStringList results_text_list;
    QStringList results_text_parts;
    bool header_placed = false;
    QStringList published_selections;

    QStringList element_types;
    QStringList element_ids;
    QStringList user_answers;
    QStringList initial_values;
    QStringList correct_answers;
    QStringList element_marks;
    QStringList object_names;

    QList<feedback_criterion> feedback_criteria;
    // Shortened text object id -> its plain text, HTML-escaped.
    QHash<QString, QString> object_texts;
    QStringList picture_link_targets;
    QList<target_shape> target_shapes;
    // Shortened ids some feedback criterion shows.
    QHash<QString, bool> shown_by_feedback;

    bool preparation() const { return screen_type == 1; }
};
