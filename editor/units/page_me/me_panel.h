#pragma once

#include <QGridLayout>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "bw_splitter_handle.h"

// One panel of the user's own page: its frame in the splitter, the grid its
// rows go into, the handle that paints its heading and the figures the heading
// shows.
struct me_panel
{
    QPointer<QWidget> widget;
    QPointer<QVBoxLayout> layout;
    QPointer<QGridLayout> grid;
    QPointer<bw_splitter_handle> heading;
    int count_1 = 0;
    int count_2 = 0;
    int count_3 = 0;
    bool shown = false;
    QString text;
    // The heading last built from a number: every update refreshes the
    // headings, and most change no count.
    QString numbered_from;
    QString numbered_number;
    QString numbered_text;
};
