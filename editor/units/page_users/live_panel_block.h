#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include "bw_label.h"
#include "bw_tag_record.h"

// The shown user's test in progress in the view tab: the place the panel
// goes, the widgets the first live data makes and the data last received.
// Every widget is guarded: the panel is taken down while a link's own click
// may still be on the stack.
struct live_panel_block
{
    QString bwid;
    QPointer<QWidget> container;
    QPointer<QGridLayout> grid;
    QPointer<QLabel> title_label;
    QPointer<QProgressBar> progress_bar;
    QPointer<QLabel> test_name_label;
    QPointer<QLabel> state_label;
    QPointer<QLabel> last_contact_label;
    QPointer<QLabel> logged_on_label;
    QPointer<QLabel> started_label;
    QPointer<QLabel> percent_label;
    QPointer<bw_label> pause_link;
    QPointer<bw_label> finish_link;
    QPointer<QFrame> line;
    bw_tag_record data;
    QString ruid;
};
