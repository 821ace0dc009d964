#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include "bw_push_button.h"
#include "bw_tag_record.h"
#include "bw_tool_button.h"

// One running or paused test on the user's own page. The widgets belong to
// the panel; the row only points at them.
struct live_row
{
    QString bwid;
    QString ruid;
    QPointer<QLabel> exam_label;
    QPointer<bw_tool_button> name_button;
    QPointer<QLabel> log_on_label;
    QPointer<QLabel> started_label;
    QPointer<QLabel> last_contact_label;
    QPointer<QLabel> percent_label;
    QPointer<QProgressBar> progress_bar;
    QPointer<bw_push_button> pause_button;
    QPointer<bw_push_button> finish_button;
    bw_tag_record data;
    bool has_widgets = false;
};
