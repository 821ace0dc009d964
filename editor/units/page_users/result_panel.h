#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include "bw_label.h"

// One pause of a result and its resume, if any.
class pause_row
{
public:
    QPointer<QLabel> pause_title;
    QPointer<QLabel> pause_value;
    QPointer<QLabel> resume_title;
    QPointer<QLabel> resume_value;
};

// One category score of a result.
class category_row
{
public:
    QPointer<QLabel> category_title;
    QPointer<QLabel> name;
    QPointer<QLabel> score_title;
    QPointer<QLabel> score_value;
    QPointer<QLabel> percent_label;
    QPointer<QProgressBar> bar;
};

// The widgets of one result panel in the results area. The panel's number is
// its position in the page's panel list and the id of every link in it.
// Every widget is guarded: the area deletes them later in the event loop, and
// a section that is not built stays empty.
class result_panel
{
public:
    QString ruid;
    QPointer<QWidget> widget;
    QPointer<QGridLayout> grid;

    // Summary, always visible.
    QPointer<bw_label> name_link;
    QPointer<QLabel> start_time;
    QPointer<QLabel> percent;
    QPointer<QLabel> pass_level;
    QPointer<QProgressBar> bar;

    QPointer<QLabel> marks_title;
    QPointer<QLabel> score_title;
    QPointer<QLabel> score_value;
    QPointer<QLabel> max_title;
    QPointer<QLabel> max_value;
    QPointer<QLabel> min_title;
    QPointer<QLabel> min_value;

    QPointer<QLabel> dates_title;
    QPointer<QLabel> started_title;
    QPointer<QLabel> started_value;
    QPointer<QLabel> ended_title;
    QPointer<QLabel> ended_value;
    QPointer<QLabel> duration_title;
    QPointer<QLabel> duration_value;
    QPointer<QLabel> version_title;
    QPointer<QLabel> version_value;

    QList<pause_row> pauses;

    QPointer<QLabel> force_finish_title;
    QPointer<QLabel> force_finish_user_title;
    QPointer<QLabel> force_finish_user;
    QPointer<QLabel> force_finish_time_title;
    QPointer<QLabel> force_finish_time;

    QPointer<QLabel> categories_title;
    QList<category_row> categories;

    QPointer<QLabel> confidence_title;
    QPointer<QLabel> confidence_ratings_title;
    QPointer<QLabel> confidence_ratings;
    QPointer<QLabel> confidence_unrated_title;
    QPointer<QLabel> confidence_unrated;

    QPointer<QLabel> verification_title;
    QPointer<QLabel> verifier_title;
    QPointer<QLabel> verifier_value;
    QPointer<QLabel> form_of_id_title;
    QPointer<QLabel> form_of_id_value;
    QPointer<QLabel> verifier_explanation_title;
    QPointer<QLabel> verifier_explanation_value;

    QPointer<QLabel> completer_title;
    QPointer<QLabel> filled_in_title;
    QPointer<QLabel> filled_in_value;

    QPointer<QLabel> amended_title;
    QPointer<QLabel> amender_title;
    QPointer<QLabel> amender_value;
    QPointer<QLabel> amended_changed_title;
    QPointer<QLabel> amended_changed_value;     // rich text
    QPointer<QLabel> amended_date_title;
    QPointer<QLabel> amended_date_value;
    QPointer<QLabel> amended_explanation_title;
    QPointer<QLabel> amended_explanation_value;

    // Cancel link and form.
    QPointer<bw_label> cancel_link;
    QPointer<QLabel> cancel_explanation_title;
    QPointer<QLineEdit> cancel_explanation;
    QPointer<bw_label> cancel_send_link;
    QPointer<QLabel> cancel_explanation_text;

    // The last cancel or restore.
    QPointer<QLabel> cancel_info_title;
    QPointer<QLabel> cancel_by_title;
    QPointer<QLabel> cancel_by_value;
    QPointer<QLabel> cancel_date_title;
    QPointer<QLabel> cancel_date_value;
    QPointer<QLabel> cancel_info_explanation_title;
    QPointer<QLabel> cancel_info_explanation_value;

    // Restore link and form.
    QPointer<bw_label> resurrect_link;
    QPointer<bw_label> resurrect_send_link;
    QPointer<QLabel> resurrect_explanation_text;

    // Amend link and form.
    QPointer<bw_label> amend_link;
    QPointer<QLabel> amend_level_title;
    QPointer<QComboBox> amend_level;
    QPointer<QLabel> amend_percent_title;
    QPointer<QDoubleSpinBox> amend_percent;
    QPointer<QLabel> amend_explanation_title;
    QPointer<QLineEdit> amend_explanation;
    QPointer<bw_label> amend_send_link;

    // The amended rows while the result has no amendment.
    QList<QPointer<QWidget>> amended_group;

    QPointer<QLabel> notes_title;
    QPointer<QLabel> notes_value;

    // Everything that opens and closes under the name link.
    QList<QPointer<QWidget>> details;
    QList<QPointer<QWidget>> cancel_form;
    QList<QPointer<QWidget>> resurrect_form;
    QList<QPointer<QWidget>> amend_form;

    QPointer<QFrame> bottom_frame;
    // Position of the result in the stored results; -1 for a no-result panel.
    int index = -1;
};
